/*
 * Turns a loaded data file's information into the caption and value texts of the properties tree.
 * Fill drives it: it saves which categories are open, empties the tree, stores the family and then
 * appends the categories in display order, the statistics first and the rest by instrument kind.
 * Apart from the statistics, a category is a table of rows whose function pointers format one
 * source object and may hide the row; AddPropertyRows walks such a table from top to bottom. The
 * category functions read m_expansion, and some read m_family, so both must be set before they
 * run. A reference to a category holds only until the next category is appended.
 */
#include "documents/propertytree.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>

#include "core/datarecord.h"
#include "documents/propertytree_rows.h"
#include "platform/base/format.h"

// The returned reference points into the children vector, so a further Add on the same parent may
// move the item and leave the reference dangling. Adding to the returned item itself is fine,
// since that grows a different vector; AddStreamItem relies on this.
CPropertyItem& CPropertyItem::Add(std::string itemCaption, std::string itemValue) {
    CPropertyItem& item = children.emplace_back();
    item.caption = std::move(itemCaption);
    item.value = std::move(itemValue);
    return item;
}

// ---- Value texts shared by the categories ----

namespace propertyrows {

// Latin-1 byte values equal the Unicode code points 0 to 255, so no table is needed: a byte below
// 0x80 stays as it is and any other becomes two bytes. Example: 0xE9 gives 0xC0 | 3 = 0xC3, then
// 0x80 | 0x29 = 0xA9. The reserve covers plain ASCII; the string grows by itself when there are
// more bytes.
std::string Latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        // Where char is signed, a byte from 0x80 up would be negative, pass the test below as
        // ASCII and shift wrongly; the unsigned copy prevents both.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string NumberText(int value) { return StrFormat("%d", value); }
std::string SecondsText(int seconds) { return StrFormat("%d sec", seconds); }
std::string PercentText(int percent) { return StrFormat("%d %%", percent); }
std::string MetresText(double metres) { return StrFormat("%.2lf m", metres); }

// Two entries suffice because the fallback serves code 2 and any code outside the table, negative
// ones included.
const char* CoordinateSystemText(int code) {
    static const char* const kTexts[] = {"ENU", "XYZ"};
    return TableText(kTexts, code, "BEAM");
}

const char* PowerLevelText(int code) {
    static const char* const kTexts[] = {"HIGH", "HIGH-", "LOW+", "LOW"};
    return TableText(kTexts, code, "HIGH");
}

const char* SwitchText(bool on) { return on ? "ENABLED" : "DISABLED"; }
const char* YesNoText(bool yes) { return yes ? "YES" : "NO"; }
const char* OnOffText(bool on) { return on ? "ON" : "OFF"; }
// Returns a double so that callers can scale the result straight back: they multiply by the number
// of steps per unit, round here, and multiply by the step size.
double Nearest(double value) { return std::round(value); }

}  // namespace propertyrows

using namespace propertyrows;

namespace {

// ---- Data File Statistics ----

struct StreamCaption {
    // The id is compared with CDataInfo::m_recordId. The ids are sparse, which is why the tables
    // are searched and not indexed.
    int32_t recordId;
    const char* caption;
};
constexpr StreamCaption kFirstStreamCaptions[] = {
    {1, "Current Data"},  {32, "Profile Data"}, {33, "Profile Data"},
    {36, "Profile Data"}, {42, "Profile Data"}, {43, "Profile Data"},
};
// Kept apart from the first table because the two streams are looked up separately: id 49 in the
// first stream would get that stream's fallback, not "Wave Data".
constexpr StreamCaption kSecondStreamCaptions[] = {
    {49, "Wave Data"},
    {96, "Wave Data"},
    {128, "Diagnostics Data"},
};

// The array reference lets the compiler supply the table length, so a row can be added to either
// table without touching a count.
template <size_t N>
const char* StreamCaptionOf(const StreamCaption (&table)[N], int32_t recordId,
                            const char* unknown) {
    for (const StreamCaption& row : table)
        if (row.recordId == recordId) return row.caption;
    // The caller chooses the text for an id that is not in the table: the first stream is then
    // left without a caption, the second is captioned "N/A".
    return unknown;
}

// The stream node shows the selected count as its value and carries the counters as children. The
// counter indices are not contiguous (0, 1, 2 and 5), so use the named constants and not a running
// index.
void AddStreamItem(CPropertyItem& category, const char* caption, const CDataInfo& stream) {
    CPropertyItem& item = category.Add(caption, StrFormat("%d samples", stream.m_selectedCount));
    item.Add("# Valid meas", NumberText(stream.m_counters[kValidMeasurementsCounter]));
    item.Add("# Checksum errors", NumberText(stream.m_counters[kChecksumErrorsCounter]));
    item.Add("# Sync errors", NumberText(stream.m_counters[kSyncErrorsCounter]));
    item.Add("# Time gaps", NumberText(stream.m_counters[kTimeGapsCounter]));
}

// ---- System Information and Deployment configuration ----

// Plan-file flags of a plan taken from the newer platform's configuration.
constexpr int kPlanFlagBurst = 0x08;
// This bit picks the plan, while either burst bit picks the burst rows. The two choices are
// independent: flags 0x30 show the burst rows of plan 1, and 0x10 alone shows the average rows of
// plan 1.
constexpr int kPlanFlagAlternate = 0x10;
constexpr int kPlanFlagBurst2 = 0x20;

// What the row functions of the newer platform receive. One index selects the matching entry of
// the plan, average and burst arrays, so rows of different tables cannot mix two plans. It holds a
// reference to the configuration and must not outlive it.
struct SystemSource {
    const CQv3rtConfig& config;
    int plan;  // 0 main, 1 alternate
    const Qv3rtPlanSettings& Plan() const { return config.m_plan[plan]; }
    const Qv3rtAverageSettings& Average() const { return config.m_average[plan]; }
    const Qv3rtBurstSettings& Burst() const { return config.m_burst[plan]; }
};
using SystemRow = PropertyRow<SystemSource>;

// The instrument name field up to its terminator.
std::string InstrumentName(const CQv3rtConfig& c) {
    // The field may be filled to its last byte without a terminator, so the scan below is bounded
    // by the field size, and the text is passed on with its length instead of as a C string.
    const char* name = c.m_instrumentName;
    size_t n = 0;
    while (n < sizeof c.m_instrumentName && name[n] != '\0') ++n;
    return Latin1ToUtf8(std::string_view(name, n));
}

// The value member is a plain function pointer that returns std::string, so a lambda here may
// capture nothing and must have exactly that return type. This is why those that return a const
// char* text spell out the type. Frequencies are divided as integers from Hz to kHz: 1000000 shows
// as "1000 kHz".
const SystemRow kSystemRows[] = {
    {"Instrument name", [](const SystemSource& s) { return InstrumentName(s.config); }},
    {"Serial number", [](const SystemSource& s) { return NumberText(s.config.m_serialNumber); }},
    {"Head frequency",
     [](const SystemSource& s) { return StrFormat("%d kHz", s.config.m_headFrequency / 1000); }},
    {"Firmware version",
     [](const SystemSource& s) {
         return StrFormat("%d.%d_%d", s.config.m_fpgaVersion, s.config.m_firmwareVersion,
                          s.config.m_firmwareMinorVersion);
     }},
    {"Pressure sensor",
     [](const SystemSource& s) -> std::string { return YesNoText(s.config.m_hasPressureSensor); }},
    {"Compass",
     [](const SystemSource& s) -> std::string { return YesNoText(s.config.m_hasCompass); }},
    {"Tilt sensor",
     [](const SystemSource& s) -> std::string { return YesNoText(s.config.m_hasTiltSensor); }},
    {"Temperature sensor",
     [](const SystemSource& s) -> std::string {
         return YesNoText(s.config.m_hasTemperatureSensor);
     }},
    {"Number of beams", [](const SystemSource& s) { return NumberText(s.config.m_headBeams); }},
};

// Rows shown for the chosen plan whether it measures bursts or averages; AddSystemInformation puts
// them ahead of the rows of the measurement kind.
const SystemRow kPlanRows[] = {
    {"Sound speed",
     [](const SystemSource& s) -> std::string {
         // A stored speed of exactly 0 stands for a measured speed. Any other value is cut to
         // whole metres per second, so 1500.9 shows as "1500 m/s".
         const double speed = s.Plan().soundVelocity;
         if (speed == 0.0) return "MEASURED";
         return StrFormat("%d m/s", static_cast<int>(speed));
     }},
    {"Salinity", [](const SystemSource& s) { return StrFormat("%.1lf ppt", s.Plan().salinity); }},
    {"Frequency",
     [](const SystemSource& s) { return StrFormat("%d kHz", s.Plan().frequency / 1000); }},
};

// The number in parentheses is the channels field as stored, next to the beam count that the
// configuration works out. Example: 4 beams with a vertical one and a channels field of 5 give "4
// + vertical (5)".
std::string BeamsText(int beams, bool vertical, int channels) {
    return StrFormat("%d %s (%d)", beams, vertical ? "+ vertical" : "", channels);
}

// These rows read the burst settings, except the measurement interval, which belongs to the plan.
const SystemRow kBurstPlanRows[] = {
    {"Number of beams",
     [](const SystemSource& s) {
         return BeamsText(s.config.GetBurstNumberOfBeams(s.plan),
                          s.config.HasBurstVerticalBeam(s.plan), s.Burst().channels);
     }},
    {"Blanking distance", [](const SystemSource& s) { return MetresText(s.Burst().blanking); }},
    {"Number of cells", [](const SystemSource& s) { return NumberText(s.Burst().cells); }},
    {"Cell size", [](const SystemSource& s) { return MetresText(s.Burst().cellSize); }},
    {"Power level", [](const SystemSource& s) { return StrFormat("%d dB", s.Burst().powerLevel); }},
    {"Number of pings", [](const SystemSource& s) { return NumberText(s.Burst().pings); }},
    {"Measurement interval",
     [](const SystemSource& s) { return SecondsText(s.Plan().burstInterval); }},
    {"Sampling rate",
     [](const SystemSource& s) { return StrFormat("%d Hz", s.Burst().samplingRate); }},
    {"Number of samples", [](const SystemSource& s) { return NumberText(s.Burst().samples); }},
    {"Coordinate system",
     [](const SystemSource& s) -> std::string {
         return CoordinateSystemText(s.Burst().coordSystem);
     }},
    {"Velocity range",
     [](const SystemSource& s) { return StrFormat("%.2lf m/s", s.Burst().velocityRange); }},
};

// The counterpart of the burst rows. It shows two intervals from different places: the measurement
// interval from the plan and the average interval from the average settings. Long range mode is
// the inverse of the broadBandwidth flag, so a set flag shows "OFF".
const SystemRow kAveragePlanRows[] = {
    {"Number of beams",
     [](const SystemSource& s) {
         return BeamsText(s.config.GetAverageNumberOfBeams(s.plan),
                          s.config.HasAverageVerticalBeam(s.plan), s.Average().channels);
     }},
    {"Blanking distance", [](const SystemSource& s) { return MetresText(s.Average().blanking); }},
    {"Number of cells", [](const SystemSource& s) { return NumberText(s.Average().cells); }},
    {"Cell size", [](const SystemSource& s) { return MetresText(s.Average().cellSize); }},
    {"Multiplexing",
     [](const SystemSource& s) -> std::string { return OnOffText(s.Average().multiplexing); }},
    {"Long range mode",
     [](const SystemSource& s) -> std::string { return OnOffText(!s.Average().broadBandwidth); }},
    {"Power level",
     [](const SystemSource& s) { return StrFormat("%d dB", s.Average().powerLevel); }},
    {"Number of pings", [](const SystemSource& s) { return NumberText(s.Average().pings); }},
    {"Measurement interval",
     [](const SystemSource& s) { return SecondsText(s.Plan().averageInterval); }},
    {"Average interval",
     [](const SystemSource& s) { return SecondsText(s.Average().averageInterval); }},
    {"Coordinate system",
     [](const SystemSource& s) -> std::string {
         return CoordinateSystemText(s.Average().coordSystem);
     }},
    {"Velocity range",
     [](const SystemSource& s) { return StrFormat("%.2lf m/s", s.Average().velocityRange); }},
};

// ---- Hardware Configuration ----

struct HardwareSource {
    // Held by reference: the source is built for one pass over the rows and must not be kept after
    // the configuration is gone.
    const CKvConf& conf;
    int family;
    double firmware;  // CKvConf::GetFirmwareVersion
    // Gate for the sync signal, serial output and resend rows, which neither kind of velocimeter
    // shows.
    bool SyncFamily() const {
        return family != kFamilyVelocimeter && family != kFamilyLabVelocimeter;
    }
    // Both calibration rows depend on this. The firmware test comes first, so the calibration
    // query is made only for firmware 3.0 or later.
    bool Calibrated() const { return firmware >= 3.0 && conf.HasAnalogInputCalibration(); }
};
using HardwareRow = PropertyRow<HardwareSource>;

// The revisions are lettered from A; a word beyond Z is shown as its number.
std::string RevisionLetter(int revision) {
    // Revision 0 gives "A", 2 gives "C" and 25 gives "Z"; 26 shows as "26", and a negative value
    // shows as its number too.
    if (revision >= 0 && revision < 26) return std::string(1, static_cast<char>('A' + revision));
    return NumberText(revision);
}

// The option the firmware text names after it: the first that applies.
const char* FirmwareSuffix(const HardwareSource& s) {
    // The order matters: the plain AST test stands after the two more specific options, because an
    // instrument that meets both would otherwise show only " AST". Each text starts with a space
    // since it is appended directly to the version string.
    const CKvConf& k = s.conf;
    if (k.IsWaveProcessingOption()) return " AST WAVEPROC";
    if (k.IsIceOption()) return " AST ICE";
    if (k.IsAstInstrument()) return " AST";
    if (s.family == kFamilyLabVelocimeter && k.IsPlusOption()) return " PLUS";
    if (s.family == kFamilyProfiler && k.IsHighResolutionOption()) return " HR";
    return "";
}

// CKvConf::GetPowerOutput: 1 a 12 V output, 2 a 5 V output, 0 the battery.
const char* PowerOutputText(int code) {
    static const char* const kTexts[] = {"BATTERY", "12V", "5V"};
    return TableText(kTexts, code, "BATTERY");
}

// The value of a sync delay at which its row is left out. A delay of 0 is a real setting and shows
// as "0 sec".
constexpr int kDelayNotSet = 0xFF;

// The third member decides whether a row appears, and the value function runs only after it has
// agreed. The firmware limits leave a gap on purpose of the conditions alone: 1.9 shows the
// internal code version, 2.5 shows neither that nor the power output, and 3.0 shows the power
// output. The serial output delay is hidden at 0 and the resends at 1 or less.
const HardwareRow kHardwareRows[] = {
    {"Serial number",
     [](const HardwareSource& s) { return Latin1ToUtf8(s.conf.GetSerialNumber()); }},
    {"Internal code version",
     [](const HardwareSource& s) { return NumberText(s.conf.GetInternalCodeVersion()); },
     [](const HardwareSource& s) { return s.firmware < 2.0; }},
    {"Hardware revision",
     [](const HardwareSource& s) { return RevisionLetter(s.conf.GetHardwareRevision()); }},
    {"Recorder size",
     [](const HardwareSource& s) {
         // At most 20 bits of 64 KB units: the megabytes fit an int.
         return StrFormat("%d MB", static_cast<int>(s.conf.GetRecorderSizeBytes() >> 20));
     }},
    {"Firmware version",
     [](const HardwareSource& s) {
         return Latin1ToUtf8(s.conf.GetFirmwareVersionString()) + FirmwareSuffix(s);
     }},
    {"Revision number",
     [](const HardwareSource& s) { return NumberText(s.conf.GetHardwareRevision()); }},
    {"Velocity range",
     [](const HardwareSource& s) -> std::string {
         return s.conf.IsHighVelocityRange() ? "HIGH" : "NORMAL";
     },
     [](const HardwareSource& s) { return s.family != kFamilyVelocimeter; }},
    {"Power output",
     [](const HardwareSource& s) -> std::string {
         return PowerOutputText(s.conf.GetPowerOutput());
     },
     [](const HardwareSource& s) { return s.firmware >= 3.0; }},
    {"Analog in#1 calib (a0, a1)",
     [](const HardwareSource& s) {
         return StrFormat("%d, %d", s.conf.GetAnalogInput1CalibrationA0(),
                          s.conf.GetAnalogInput1CalibrationA1());
     },
     [](const HardwareSource& s) { return s.Calibrated(); }},
    {"Analog in#2 calib (a0, a1)",
     [](const HardwareSource& s) {
         return StrFormat("%d, %d", s.conf.GetAnalogInput2CalibrationA0(),
                          s.conf.GetAnalogInput2CalibrationA1());
     },
     [](const HardwareSource& s) { return s.Calibrated(); }},
    {"Sync signal data out delay",
     [](const HardwareSource& s) { return SecondsText(s.conf.GetSyncDataOutDelay()); },
     [](const HardwareSource& s) {
         return s.SyncFamily() && s.conf.GetSyncDataOutDelay() != kDelayNotSet;
     }},
    {"Sync signal power down delay",
     [](const HardwareSource& s) { return SecondsText(s.conf.GetSyncPowerDownDelay()); },
     [](const HardwareSource& s) {
         return s.SyncFamily() && s.conf.GetSyncPowerDownDelay() != kDelayNotSet;
     }},
    {"Serial output delay",
     [](const HardwareSource& s) { return StrFormat("%d msec", s.conf.GetSerialOutputDelay()); },
     [](const HardwareSource& s) { return s.SyncFamily() && s.conf.GetSerialOutputDelay() != 0; }},
    {"Number of resends",
     [](const HardwareSource& s) { return NumberText(s.conf.GetNumberOfResends()); },
     [](const HardwareSource& s) { return s.SyncFamily() && s.conf.GetNumberOfResends() > 1; }},
};

// ---- Head Configuration ----

using HeadRow = PropertyRow<CKvConf>;

// The rows take the configuration itself as their source, with no wrapper. The head frequency is
// printed undivided here, unlike the Hz values of the newer platform. The caption "Serial number"
// also occurs in the hardware category, which Fill adds earlier, so a Find for it returns the
// hardware one.
const HeadRow kHeadRows[] = {
    {"Pressure sensor",
     [](const CKvConf& k) -> std::string { return YesNoText(k.HasPressureSensor()); }},
    {"Compass", [](const CKvConf& k) -> std::string { return YesNoText(k.HasCompass()); }},
    {"Tilt sensor", [](const CKvConf& k) -> std::string { return YesNoText(k.HasTiltSensor()); }},
    {"Head frequency", [](const CKvConf& k) { return StrFormat("%d kHz", k.GetHeadFrequency()); }},
    {"Serial number", [](const CKvConf& k) { return Latin1ToUtf8(k.GetHeadSerialNumber()); }},
    {"# Beams", [](const CKvConf& k) { return NumberText(k.GetHeadNumberOfBeams()); }},
};

// Tests a node before its children and finishes a node's subtree before going on to its sibling.
// With two streams, "# Time gaps" therefore finds the item of the first one. The pointer leads
// into the tree itself and is void after the next Fill.
const CPropertyItem* FindIn(const std::vector<CPropertyItem>& nodes, std::string_view caption) {
    for (const CPropertyItem& node : nodes) {
        if (node.caption == caption) return &node;
        if (const CPropertyItem* found = FindIn(node.children, caption)) return found;
    }
    return nullptr;
}

}  // namespace

// ---- The tree ----

const CPropertyItem* CPropertyTree::Find(std::string_view caption) const {
    return FindIn(m_categories, caption);
}

// Later calls may reallocate m_categories, so a caller must finish with the returned reference
// before it appends another category.
CPropertyItem& CPropertyTree::AddCategory(const char* caption, bool expanded) {
    CPropertyItem& category = m_categories.emplace_back();
    category.caption = caption;
    category.isCategory = true;
    category.expanded = expanded;
    return category;
}

// Must run while the old nodes still exist, since the flags that the widget wrote live only in
// them.
void CPropertyTree::SaveExpandedState() {
    // A category that is not in the tree counts as collapsed. After a file of the newer platform
    // has been shown, the user settings, hardware and head categories therefore start collapsed
    // for the next classic file.
    const auto expanded = [this](const char* caption) {
        const CPropertyItem* node = Find(caption);
        return node != nullptr && node->expanded;
    };
    // The whole structure is replaced, so no flag from an earlier fill remains. A new remembered
    // category needs a member here as well as in CPropertyExpansion.
    m_expansion = {
        .statistics = expanded(kStatisticsCategory),
        .userSettings = expanded(kUserSettingsCategory),
        .hardware = expanded(kHardwareCategory),
        .head = expanded(kHeadCategory),
        .systemInformation = expanded(kSystemInformationCategory),
    };
}

void CPropertyTree::Fill(const CFileInfo& info) {
    SaveExpandedState();
    // Only now may the nodes go, as their expanded flags have just been copied. This invalidates
    // every pointer and reference into the old tree.
    m_categories.clear();
    // Stored before the branches below, because the user settings choose their table by it and the
    // hardware rows test it.
    m_family = info.m_config.family;
    AddDataFileStatistics(info);
    if (info.m_conf.IsQv3rtInstrument()) {
        AddSystemInformation(info.m_conf, info.m_qv3rtConfig);
    } else {
        AddUserSettings(info.m_config, info.m_conf);
        AddHardwareConfiguration(info.m_conf);
        AddHeadConfiguration(info.m_conf);
    }
}

namespace {

// The span in the one fixed date form of the program, to the second.
std::string SpanTimeText(const CSystemTime& t) {
    // A null time gets the invalid-date text and is not passed to the formatter.
    return t.IsNull() ? std::string(kInvalidDateTimeText) : FormatDateTimeText(t);
}

}  // namespace

void CPropertyTree::AddDataFileStatistics(const CFileInfo& info) {
    CPropertyItem& category = AddCategory(kStatisticsCategory, m_expansion.statistics);
    category.Add("Name", info.GetFnameExt());
    category.Add("Path", info.GetDriveDir());
    // Both ends of the span come from the first stream's selection, also when a second stream is
    // listed.
    category.Add("Start", SpanTimeText(info.m_stream1.m_selectionStart));
    category.Add("Stop", SpanTimeText(info.m_stream1.m_selectionStop));
    AddStreamItem(category, StreamCaptionOf(kFirstStreamCaptions, info.m_stream1.m_recordId, ""),
                  info.m_stream1);
    // The deployment settings decide whether the second stream is listed, not its sample count; an
    // enabled stream without data still appears, with "0 samples".
    if (info.m_config.waveEnabled || info.m_config.diagnosticsEnabled)
        AddStreamItem(category,
                      StreamCaptionOf(kSecondStreamCaptions, info.m_stream2.m_recordId, "N/A"),
                      info.m_stream2);
}

void CPropertyTree::AddSystemInformation(const CKvConf& conf, const CQv3rtConfig& config) {
    const int flags = conf.GetPlanFileFlags();
    // Yields 0 or 1 and nothing else, so the index stays within the two plans whatever other bits
    // the flags hold.
    const SystemSource source{config, (flags & kPlanFlagAlternate) ? 1 : 0};
    const bool burst = (flags & (kPlanFlagBurst | kPlanFlagBurst2)) != 0;

    // The category reference is used up within this statement; the AddCategory call that follows
    // may move the node.
    AddPropertyRows(AddCategory(kSystemInformationCategory, m_expansion.systemInformation),
                    kSystemRows, source);
    // Always starts collapsed, since CPropertyExpansion has no member for it.
    CPropertyItem& deployment = AddCategory(kDeploymentCategory, false);
    AddPropertyRows(deployment, kPlanRows, source);
    if (burst)
        AddPropertyRows(deployment, kBurstPlanRows, source);
    else
        AddPropertyRows(deployment, kAveragePlanRows, source);
}

void CPropertyTree::AddHardwareConfiguration(const CKvConf& conf) {
    // The firmware version is fetched once here, as several row conditions compare it.
    const HardwareSource source{conf, m_family, conf.GetFirmwareVersion()};
    AddPropertyRows(AddCategory(kHardwareCategory, m_expansion.hardware), kHardwareRows, source);
}

void CPropertyTree::AddHeadConfiguration(const CKvConf& conf) {
    AddPropertyRows(AddCategory(kHeadCategory, m_expansion.head), kHeadRows, conf);
}
