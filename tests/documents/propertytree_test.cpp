/*
 * Builds instrument data files in memory from fixture fields, decodes them into a CFileInfo, fills
 * a CPropertyTree from that and compares the captions and values with written-out expectations.
 * Most tests follow one path: Spec gives the default fields of a family, a case changes a few of
 * them, Build encodes the blocks, Load decodes them, and Fill makes the categories and rows. A
 * case can change the data before encoding, to test the decoding as well, or after it, to test the
 * formatting of a value alone. The beam angle is a global that loading may overwrite and filling
 * depends on, so the fixture saves and restores it around each test. The last tests fill one tree
 * several times, or build it by hand, to pin which categories stay expanded.
 */
#include "documents/propertytree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "conversion/fileconverter.h"
#include "core/seawater.h"
#include "platform/base/clock.h"
#include "platform/base/userprompt.h"
#include "tests/fixtures/blockwriter.h"
#include "tests/fixtures/classicfile.h"
#include "tests/fixtures/configtext.h"
#include "tests/fixtures/fixtures.h"
#include "tests/fixtures/planheaderwriter.h"
#include "tests/fixtures/qv3rtwriter.h"
#include "tests/fixtures/rawrecording.h"

namespace {

using Captions = std::vector<std::string>;
using Rows = std::vector<std::pair<std::string, std::string>>;

// The three blocks of a data file, as the fixture writer makes them.
struct FileSpec {
    // Kept beside the blocks because the file writer and the head block both take it when the file
    // is built. The block fields below were chosen for this family when the spec was made;
    // changing the number later does not change them.
    int family;
    HardwareBlockFields hardware;
    HeadBlockFields head;
    UserBlockFields user;
};

// The starting point of the classic cases: the fixture defaults of one family. A case then states
// just what differs from them, so a changed fixture default can move expected values in many
// tables below.
FileSpec Spec(int family) {
    return {family, FixtureHardwareFields(family), FixtureHeadFields(family),
            FixtureUserFields(family)};
}

// Encodes the fields as they are at the time of the call. Edits to the spec must come before it;
// changing the spec afterwards has no effect on the returned bytes.
std::vector<uint8_t> Build(const FileSpec& s) {
    CClassicFileWriter w(s.family);
    w.Hardware(MakeHardwareBlock(s.hardware))
        .Head(MakeHeadBlock(s.head, s.family))
        .User(MakeUserBlock(s.user));
    return w.Build();
}

// Nothing is opened under this path, since the bytes come from memory. The statistics category
// splits it at the last slash into the name "Deploy_A0.klp" and the path "/data/site/", both of
// which are expected below.
constexpr const char* kPath = "/data/site/Deploy_A0.klp";

// The header of a data file as the program reads it. The two families whose
// files have no data streams are refused by the header reader; their blocks
// are decoded the same way without it.
void Load(const std::vector<uint8_t>& file, CFileInfo& info) {
    // The header reader goes first, so files it accepts take the program's own route. The branch
    // below runs when it refuses, and repeats the decoding by hand from fixed offsets.
    if (!info.ReadHeader(file.data(), file.size())) {
        // Guards the raw pointers built from the offsets below. A fatal assertion returns from
        // this helper alone, which is why it returns void; the calling test is marked as failed
        // but goes on.
        ASSERT_GE(file.size(), CFileInfo::kTextRecordOffset);
        ASSERT_EQ(
            1, info.m_conf.SetBlocks(file.data() + CFileInfo::kHardwareOffset, kHardwareBlockSize,
                                     file.data() + CFileInfo::kHeadOffset, kHeadBlockSize,
                                     file.data() + CFileInfo::kUserOffset, kUserBlockSize));
        // The blocks must be decoded before this step, because the deployment model is derived
        // from them. The tree tests then read or edit that model through m_config.
        info.m_config.FromUserConfig(info.m_conf, 0);
        // The beam angle is a global and not part of the file info, so it has to follow the file
        // just loaded. A test that wants another angle must set it after this call.
        g_beamAngleDeg = info.m_conf.GetBeamAngle();
    }
    // Set after reading, as the header reader gets bytes and a size but no file name. This also
    // gives a file read back from disk the fixed name the tests expect.
    info.m_path = kPath;
}

// A plan file of a newer instrument: the three blocks with the converted
// serial, then the configuration-text record.
std::vector<uint8_t> NewerPlanFile(uint16_t planFlags) {
    // It has the same family as the classic wave instrument, so the family number cannot be what
    // tells the two apart. The serial and the appended text are what this function adds.
    FileSpec s = Spec(kFamilyWave);
    s.hardware.serial = "QV3RTWA";
    // The word at offset 466 carries the flags that choose the plan to show: 0 for main averages,
    // 0x10 for alternate averages, 0x8 and 0x20 for bursts. In the classic files of the tests
    // below, the same word decides the CRC row.
    s.user.words.push_back({466, planFlags});
    std::vector<uint8_t> f = Build(s);
    const std::vector<uint8_t> text = CQv3rtWriter::StringRecord(0x10, Qv3rtConfigTextSample());
    // The text record has to come directly after the encoded blocks. Inserting it anywhere else
    // would shift the blocks away from the offsets at which they are read.
    f.insert(f.end(), text.begin(), text.end());
    return f;
}

// Returns a reference into the tree, so the tree must outlive its use. The search covers the top
// level and stops at the first match.
const CPropertyItem& Category(const CPropertyTree& t, const char* caption) {
    // An empty item to return on failure: the reference stays valid and the failure is reported
    // without ending the test. Looking up a row in it gives null, so a caller that dereferences
    // the result directly relies on the category being there.
    static const CPropertyItem kNone;
    for (const CPropertyItem& c : t.GetCategories())
        if (c.caption == caption) return c;
    ADD_FAILURE() << "no category " << caption;
    return kNone;
}

// Serves the top level and the children of a category alike, because both are vectors of items.
// The order is kept, so comparing the result checks the sequence of rows as well as their
// presence.
Captions CaptionsOf(const std::vector<CPropertyItem>& nodes) {
    Captions out;
    for (const CPropertyItem& n : nodes) out.push_back(n.caption);
    return out;
}

// Takes direct children alone and ignores anything nested below them. The counters under a stream
// item therefore need a second call on that item.
Rows RowsOf(const CPropertyItem& category) {
    Rows out;
    for (const CPropertyItem& n : category.children) out.emplace_back(n.caption, n.value);
    return out;
}

// The value of a row, or null when the category has no such row.
const std::string* ValueOf(const CPropertyItem& category, const std::string& caption) {
    // The first match wins. The pointer leads into the category's own storage and is valid only
    // while the tree lives and is not filled again.
    for (const CPropertyItem& n : category.children)
        if (n.caption == caption) return &n.value;
    return nullptr;
}

// The first list is taken by value, so the shared caption constants stay as they are while calls
// are nested. The second list goes behind the first, and the argument order is thus the expected
// row order.
Captions Join(Captions a, const Captions& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Works on a copy and removes each equal caption; a caption that is not in the list leaves the
// copy unchanged. The velocimeter cases use it to drop \"#Pings per burst\" from the common tail.
Captions Without(Captions a, const std::string& caption) {
    std::erase(a, caption);
    return a;
}

// Kept apart from the tail because not every instrument has these rows at this place. The
// velocimeter and the high-resolution profiler list their analog inputs and power output among
// their own rows, so they join the tail alone.
const Captions kSensorPowerRows = {"Power output", "Analog input 1", "Analog input 2"};
// The end of the user settings in each family case below, with one row removed for the
// velocimeter. A row added here changes the expectation of all those cases at once.
const Captions kCommonTail = {"Powerlevel",
                              "Coordinate system",
                              "Sound speed",
                              "Salinity",
                              "Distance between pings",
                              "#Beams",
                              "#Pings per burst",
                              "Software version",
                              "Deployment name",
                              "Wrap mode",
                              "Deployment time",
                              "Comments",
                              "Start command",
                              "CRC download"};
// Built from the two lists above when the program starts. Constants like these are initialised in
// the order in which they stand in the file, so this line must stay below both.
const Captions kCommonRows = Join(kSensorPowerRows, kCommonTail);
// Shared by the profiler, the wave instrument and the long-range profiler. The high-resolution
// profiler has an order of its own and spells its list out in full.
const Captions kProfilerHead = {"Profile interval", "#Cells",           "Cell size",
                                "Average interval", "Measurement load", "Transmit pulse length",
                                "Blanking distance"};
// Split from the remaining velocimeter rows because \"Samples per burst\" comes between the two
// parts when the instrument samples in bursts, and is missing when it samples continuously.
const Captions kVelocimeterHead = {"Sampling rate", "Nominal velocity range", "Burst interval"};
const Captions kVelocimeterRows = {
    "Sampling volume", "Measurement load", "Transmit length", "Receive length", "Analog output",
    "Analog input 1",  "Analog input 2",   "Power output",    "Output format",  "Velocity scaling"};
// \"Wave - Cell size\" is left out on purpose: it is missing when a wave instrument with surface
// tracking places the cell itself. The other cases append it.
const Captions kWaveRows = {"Wave measurements", "Wave - Interval", "Wave - #Samples",
                            "Wave - Sampling rate"};

class PropertyTreeTest : public ::testing::Test {
  protected:
    // Loading a file and CheckValues both write the global angle. Without this pair of methods,
    // the angle of one test would carry over into the next and change its vertical distances.
    void SetUp() override { m_angle = g_beamAngleDeg; }
    void TearDown() override { g_beamAngleDeg = m_angle; }

    // The file info is destroyed on return while the tree lives on, so the tests that use this
    // also depend on the tree keeping its own captions and values. Tests that edit the model or
    // fill one tree twice call Load themselves.
    CPropertyTree Filled(const std::vector<uint8_t>& file) {
        CFileInfo info;
        Load(file, info);
        CPropertyTree tree;
        tree.Fill(info);
        return tree;
    }

    CScriptedPrompt m_prompt;
    CFixedClock m_clock{WallClock::time_point(std::chrono::seconds(1750000000))};

  private:
    // SetUp replaces this value before each test body, so TearDown restores the saved angle and
    // not this number.
    double m_angle = 25.0;
};

// ---- Which categories ----

TEST_F(PropertyTreeTest, CategoriesByKindOfFile) {
    // There are two layouts. The classic one has four categories in this order; the newer one
    // shares the statistics with it and shows system information and deployment in place of the
    // other three.
    const Captions classic = {kStatisticsCategory, kUserSettingsCategory, kHardwareCategory,
                              kHeadCategory};
    const Captions newer = {kStatisticsCategory, kSystemInformationCategory, kDeploymentCategory};
    FileSpec hr = Spec(kFamilyProfiler);
    // The option word alone turns the profiler into a high-resolution one; the family number stays
    // the same. The category list must not change with it, although the user settings do.
    hr.hardware.optionWord = kOptionHighResolution;
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        Captions expected;
    };
    // The wave instrument and the newer plan file are both made from the wave family and still
    // expect different lists. The plan header comes from another writer but must give the same
    // categories as the plan file.
    const Case cases[] = {
        {"single-point meter", Build(Spec(kFamilyPointCurrentMeter)), classic},
        {"velocimeter", Build(Spec(kFamilyVelocimeter)), classic},
        {"profiler", Build(Spec(kFamilyProfiler)), classic},
        {"high-resolution profiler", Build(hr), classic},
        {"wave instrument", Build(Spec(kFamilyWave)), classic},
        {"small current meter", Build(Spec(kFamilySmallCurrentMeter)), classic},
        {"long-range profiler", Build(Spec(kFamilyLongRangeProfiler)), classic},
        {"laboratory velocimeter", Build(Spec(kFamilyLabVelocimeter)), classic},
        {"newer plan file", NewerPlanFile(0), newer},
        {"plan header", MakePlanHeader(DefaultPlanHeaderFields()), newer},
    };
    for (const Case& c : cases) {
        const CPropertyTree tree = Filled(c.file);
        EXPECT_EQ(c.expected, CaptionsOf(tree.GetCategories())) << c.what;
        // A fresh tree starts with each category collapsed and each of its rows read-only. The
        // loop stops at the rows and does not look at the counters nested under a stream item.
        for (const CPropertyItem& category : tree.GetCategories()) {
            EXPECT_TRUE(category.isCategory) << c.what;
            EXPECT_FALSE(category.expanded) << c.what << " " << category.caption;
            for (const CPropertyItem& item : category.children) {
                EXPECT_FALSE(item.isCategory);
                EXPECT_FALSE(item.editable) << c.what << " " << item.caption;
            }
        }
    }
}

// Checks the tree against a file the program itself makes: a raw recording is written, its plan is
// extracted by the converter, and the result is read back. The other newer files in these tests
// are built directly by fixtures.
TEST_F(PropertyTreeTest, PlanFileExtractedFromANewerRecording) {
    CScratchDir dir;
    const std::string raw = dir.File("Dep.qv3rt");
    CRawRecordingWriter w;
    w.Config(RawConfigSpec()).Ping(kRawAverageId, RawPingFields());
    ASSERT_TRUE(w.WriteFile(raw));
    std::vector<CDataFile> plans;
    ASSERT_TRUE(CFileConverter::ExtractPlans(raw, 0, 1, &plans, nullptr));
    // Must be fatal, because the first entry is used right after it.
    ASSERT_EQ(1u, plans.size());
    std::ifstream in(plans[0].m_path, std::ios::binary);
    // The braces make this a variable: with parentheses, the line could be read as a function
    // declaration. The stream iterators copy each byte, since they do not skip white space, and
    // the file is opened in binary mode so that no byte is translated.
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};

    const CPropertyTree tree = Filled(file);
    EXPECT_EQ((Captions{kStatisticsCategory, kSystemInformationCategory, kDeploymentCategory}),
              CaptionsOf(tree.GetCategories()));
    const CPropertyItem& system = Category(tree, kSystemInformationCategory);
    // These values come from the configuration inside the recording and not from the sample text
    // of NewerPlanFile, whose instrument name reads \"WAVE PROFILER 1000\".
    EXPECT_EQ("WAVE PROFILER", *ValueOf(system, "Instrument name"));
    EXPECT_EQ("1203", *ValueOf(system, "Serial number"));
    EXPECT_EQ("1000 kHz", *ValueOf(system, "Head frequency"));
    // The extracted file has a name of its own on disk, but Load puts the fixed path in its place.
    // This line therefore checks how the path is split, not how the converter names its files.
    EXPECT_EQ("Deploy_A0.klp", *ValueOf(Category(tree, kStatisticsCategory), "Name"));
}

// ---- User Settings ----

TEST_F(PropertyTreeTest, UserSettingsRowsByFamily) {
    // Each case gives the complete list, so an extra, missing or moved row fails. A null file
    // function leaves the fixture fields as they are.
    struct Case {
        const char* what;
        int family;
        std::function<void(FileSpec&)> file;
        Captions expected;
    };
    const Case cases[] = {
        {"single-point meter", kFamilyPointCurrentMeter, nullptr,
         Join({"Measurement interval", "Sampling rate", "Average interval", "Measurement load",
               "Transmit pulse length", "Blanking distance", "Compass update rate",
               "Diagnostics measurements", "Diag - Interval", "Diag - #Samples",
               "Diag - Cell number", "Diag - #Pings"},
              kCommonRows)},
        {"continuous velocimeter: no samples per burst, no sensor power, no pings",
         kFamilyVelocimeter, nullptr,
         Join(Join(kVelocimeterHead, kVelocimeterRows), Without(kCommonTail, "#Pings per burst"))},
        {"velocimeter sampling in bursts", kFamilyVelocimeter,
         [](FileSpec& s) {
             // A non-zero count at offset 452 makes the velocimeter sample in bursts, which adds
             // \"Samples per burst\" behind the burst interval. The fixture default is continuous
             // sampling, where the row is missing.
             s.user.words.push_back({452, 100});
         },
         Join(Join(Join(kVelocimeterHead, {"Samples per burst"}), kVelocimeterRows),
              Without(kCommonTail, "#Pings per burst"))},
        {"profiler", kFamilyProfiler, nullptr,
         Join(Join(Join(kProfilerHead, {"Compass update rate", "Distance measurements"}),
                   Join(kWaveRows, {"Wave - Cell size"})),
              kCommonRows)},
        {"profiler with a Z-cell", kFamilyProfiler, [](FileSpec& s) { s.user.modeBits2 = 0x8000; },
         Join(Join(Join(kProfilerHead,
                        {"Z-cell - Cell size", "Z-cell - Blanking distance", "Z-cell - Powerlevel",
                         "Compass update rate", "Distance measurements"}),
                   Join(kWaveRows, {"Wave - Cell size"})),
              kCommonRows)},
        {"wave instrument without surface tracking", kFamilyWave, nullptr,
         Join(Join(Join(kProfilerHead, {"Compass update rate"}),
                   Join(kWaveRows, {"Wave - Cell size"})),
              kCommonRows)},
        {"wave instrument with surface tracking, wave cell placed by hand", kFamilyWave,
         [](FileSpec& s) { s.hardware.optionWord = kOptionAst; },
         Join(Join(Join(kProfilerHead, {"Compass update rate"}),
                   Join(kWaveRows, {"Wave - Cell size", "Wave - AST windows start",
                                    "Wave - AST windows size", "Wave - AST find first peak",
                                    "Wave - AST quality threshold", "Wave - AST SUV mode"})),
              kCommonRows)},
        {"wave instrument with surface tracking, wave cell placed by the instrument", kFamilyWave,
         [](FileSpec& s) {
             // Both settings are needed. The option brings in the surface tracking rows; the mode
             // word at 436 then takes away the wave cell size, the window rows, the first peak and
             // the quality threshold, so that just the SUV mode is left of them.
             s.hardware.optionWord = kOptionAst;
             s.user.words.push_back({436, 0x0006});
         },
         Join(Join(Join(kProfilerHead, {"Compass update rate"}),
                   Join(kWaveRows, {"Wave - AST SUV mode"})),
              kCommonRows)},
        {"long-range profiler", kFamilyLongRangeProfiler, nullptr,
         Join(Join(kProfilerHead,
                   {"Compass update rate", "Diagnostics measurements", "Diag - Interval",
                    "Diag - Average interval", "Diag - #Beams", "Diag - #Pings"}),
              kCommonRows)},
        {"high-resolution profiler, upward looking in shallow water", kFamilyProfiler,
         [](FileSpec& s) { s.hardware.optionWord = kOptionHighResolution; },
         Join({"Measurement interval", "Cell size", "Orientation", "Distance to surface",
               "Pulse distance", "Profile range", "Horiz. vel. range", "Vert. vel. range",
               "Number of cells", "Average interval", "Blanking distance", "Measurement load",
               "Reduced power first ping", "Samples per burst", "Sampling rate (Hz)",
               "Analog input #1", "Analog input #2", "Power output"},
              kCommonTail)},
        {"small current meter", kFamilySmallCurrentMeter, nullptr,
         Join({"Measurement interval", "Average interval", "Cell size", "Blanking distance",
               "Measurement load", "Diagnostics measurements", "Diag - Interval",
               "Diag - Average interval", "Diag - #Beams", "Diag - #Pings", "Stage measurements",
               "Stage - Powerlevel", "Stage - Offset", "Stage - Average interval",
               "Stage - Quality threshold", "Stage - #Pings"},
              kCommonRows)},
        {"laboratory velocimeter: the common rows only", kFamilyLabVelocimeter, nullptr,
         kCommonRows},
    };
    for (const Case& c : cases) {
        FileSpec s = Spec(c.family);
        // The test for an empty function is required, because calling an empty std::function
        // throws std::bad_function_call.
        if (c.file) c.file(s);
        const CPropertyTree tree = Filled(Build(s));
        // Shows that the family survived encoding and decoding. If it did not, the list compared
        // below would belong to another instrument.
        EXPECT_EQ(c.family, tree.GetFamily()) << c.what;
        EXPECT_EQ(c.expected, CaptionsOf(Category(tree, kUserSettingsCategory).children)) << c.what;
    }
}

// The high-resolution profiler's mounting names the distance that sets its
// pulse distance, right after the orientation.
TEST_F(PropertyTreeTest, HighResolutionOrientationAndItsDistance) {
    FileSpec s = Spec(kFamilyProfiler);
    s.hardware.optionWord = kOptionHighResolution;
    CFileInfo info;
    // One file is enough here: the cases change the decoded model and fill a new tree each time,
    // so the mode need not be encoded in the blocks.
    Load(Build(s), info);
    struct Case {
        int mode;
        const char* orientation;
        const char* distance;
    };
    // Mode 5 gives the same captions as mode 2, so a number beyond the named modes is treated as
    // deep water and does not leave the row empty or drop it.
    const Case cases[] = {
        {0, "DOWNLOOKING", "Distance to bottom"},
        {1, "UPLOOKING SHALLOW WATER", "Distance to surface"},
        {2, "UPLOOKING DEEP WATER", "Requested vel.range"},
        {5, "UPLOOKING DEEP WATER", "Requested vel.range"},
    };
    for (const Case& c : cases) {
        info.m_config.hrLagMode = c.mode;
        // Mode-dependent inputs get fixed values in each round, so that the cases differ in the
        // mode alone. The checks below look at the captions of the distances, not at these
        // numbers.
        info.m_config.hrProfileRange = 3.5;
        info.m_config.hrProfileRange2 = 4.25;
        info.m_config.hrVelocityRange = 0.5;
        CPropertyTree tree;
        tree.Fill(info);
        const Rows rows = RowsOf(Category(tree, kUserSettingsCategory));
        ASSERT_GE(rows.size(), 4u);
        // Rows 0 and 1 are the measurement interval and the cell size, so the orientation is row
        // 2. The position is part of the check: the distance must follow it, and the pulse
        // distance must follow that.
        EXPECT_EQ(rows[2], (std::pair<std::string, std::string>{"Orientation", c.orientation}));
        EXPECT_EQ(rows[3].first, c.distance) << c.mode;
        EXPECT_EQ(rows[4].first, "Pulse distance") << c.mode;
    }
}

// One row's value after the file's blocks (and, for the derived values, the
// deployment model) were set as the case says; null: the row is not shown.
struct ValueCase {
    const char* what;
    int family;
    // Runs before encoding, so the change passes through the block writer and the decoder. Options
    // that decide which rows exist, such as high resolution, are set here.
    std::function<void(FileSpec&)> file;
    // Runs after decoding, on the model the tree reads. It can set values the blocks might not
    // hold exactly, such as a cell of 0.58 m or a range index of -1, and so tests the formatting
    // by itself.
    std::function<void(CConfig&)> model;
    const char* category;
    const char* caption;
    const char* expected;
};

// Runs each case from a fresh spec, file info and tree, so no case can affect another. The order
// inside matters: edit the fields, build and load, edit the model, set the angle, fill.
void CheckValues(const std::vector<ValueCase>& cases, double beamAngle) {
    for (const ValueCase& c : cases) {
        FileSpec s = Spec(c.family);
        if (c.file) c.file(s);
        CFileInfo info;
        Load(Build(s), info);
        if (c.model) c.model(info.m_config);
        // Must come after Load, which can set the angle from the file, and before Fill, which uses
        // it for the vertical distances. The fixture puts the old value back when the test ends.
        g_beamAngleDeg = beamAngle;
        CPropertyTree tree;
        tree.Fill(info);
        // If the category itself is missing, Category reports a failure. A case that expects no
        // row can therefore not pass just because the whole category is gone.
        const std::string* value = ValueOf(Category(tree, c.category), c.caption);
        // The three branches keep the null pointers apart: an expected absence, an unexpected
        // absence and a real comparison. A value is read only when the row was found.
        if (!c.expected) {
            EXPECT_EQ(nullptr, value) << c.what << ": " << c.caption;
        } else if (!value) {
            ADD_FAILURE() << c.what << ": no row " << c.caption;
        } else {
            EXPECT_EQ(c.expected, *value) << c.what << ": " << c.caption;
        }
    }
}

// No case here edits anything, so these are the values of the plain fixture files as they come out
// of encoding and decoding. The velocimeter's \"102 Hz\" shows the rate losing its fraction: 512
// divided by an average field of 5 is 102.4.
TEST_F(PropertyTreeTest, UserSettingsOfTheFixtureFiles) {
    const char* U = kUserSettingsCategory;
    const int F0 = kFamilyPointCurrentMeter, F1 = kFamilyVelocimeter, F2 = kFamilyProfiler,
              F3 = kFamilyWave, F4 = kFamilySmallCurrentMeter, F5 = kFamilyLongRangeProfiler;
    CheckValues(
        {
            {"point meter", F0, nullptr, nullptr, U, "Measurement interval", "5 sec"},
            {"point meter", F0, nullptr, nullptr, U, "Average interval", "5 sec"},
            {"point meter", F0, nullptr, nullptr, U, "Sampling rate", "NORMAL"},
            {"point meter", F0, nullptr, nullptr, U, "Diagnostics measurements", "DISABLED"},
            {"point meter", F0, nullptr, nullptr, U, "Diag - Interval", "10800 sec"},
            {"point meter", F0, nullptr, nullptr, U, "Power output", "DISABLED"},
            {"point meter", F0, nullptr, nullptr, U, "Analog input 1", "NONE"},
            {"point meter", F0, nullptr, nullptr, U, "Powerlevel", "HIGH"},
            {"point meter", F0, nullptr, nullptr, U, "Coordinate system", "ENU"},
            {"point meter", F0, nullptr, nullptr, U, "Sound speed", "MEASURED"},
            {"point meter", F0, nullptr, nullptr, U, "Salinity", "N/A"},
            {"point meter", F0, nullptr, nullptr, U, "#Beams", "3"},
            {"point meter", F0, nullptr, nullptr, U, "#Pings per burst", "5"},
            {"point meter", F0, nullptr, nullptr, U, "Software version", "N/A"},
            {"point meter", F0, nullptr, nullptr, U, "Deployment name", "NONAME"},
            {"point meter", F0, nullptr, nullptr, U, "Wrap mode", "ON"},
            {"point meter", F0, nullptr, nullptr, U, "Deployment time", "2024-01-01 00:00:00"},
            {"point meter", F0, nullptr, nullptr, U, "Comments", "N/A"},
            {"point meter", F0, nullptr, nullptr, U, "Start command", "Sensors only"},
            {"point meter", F0, nullptr, nullptr, U, "CRC download", "Unknown"},
            {"velocimeter", F1, nullptr, nullptr, U, "Sampling rate", "102 Hz"},
            {"velocimeter", F1, nullptr, nullptr, U, "Burst interval", "CONTINUOUS"},
            {"velocimeter", F1, nullptr, nullptr, U, "Analog output", "DISABLED"},
            {"velocimeter", F1, nullptr, nullptr, U, "Output format", "ZUNDEL"},
            {"velocimeter", F1, nullptr, nullptr, U, "Velocity scaling", "1 mm"},
            {"profiler", F2, nullptr, nullptr, U, "Profile interval", "5 sec"},
            {"profiler", F2, nullptr, nullptr, U, "#Cells", "20"},
            {"profiler", F2, nullptr, nullptr, U, "Distance measurements", "DISABLED"},
            {"profiler", F2, nullptr, nullptr, U, "Wave measurements", "DISABLED"},
            {"profiler", F2, nullptr, nullptr, U, "Wave - Interval", "10800 sec"},
            {"profiler", F2, nullptr, nullptr, U, "Wave - Sampling rate", "1 Hz"},
            {"wave instrument", F3, nullptr, nullptr, U, "#Cells", "20"},
            {"wave instrument", F3, nullptr, nullptr, U, "Wave - #Samples", "0"},
            {"small meter", F4, nullptr, nullptr, U, "Stage measurements", "DISABLED"},
            {"small meter", F4, nullptr, nullptr, U, "#Beams", "2"},
            {"long-range profiler", F5, nullptr, nullptr, U, "#Cells", "40"},
            {"long-range profiler", F5, nullptr, nullptr, U, "Diag - Interval", "10800 sec"},
        },
        25.0);
}

// Cases work on the model, at an angle whose cosine is 0.5. A blanking of 74 cm becomes 0.37 m,
// which is 7.4 steps of 0.05 m and rounds to 7 steps, or 0.35 m; 76 cm gives 7.6 steps, so 8, or
// 0.40 m. The high-resolution profiler does not use the steps: 38 cm gives 0.19 m.
TEST_F(PropertyTreeTest, UserSettingsValueRules) {
    // Not each length is turned to the vertical. A profiler cell of 0.58 m is shown as 29 cm, but
    // a Z-cell of 0.57 m stays 57 cm, a wave cell of 2.346 m is shown as 2.35 m, and the point
    // meter's 35 cm blanking stays 0.35 m.
    const char* U = kUserSettingsCategory;
    // The laboratory velocimeter is used for the common rows because it has no other user
    // settings, so nothing specific to a family can get in the way. The analog inputs show why the
    // family matters: type 2 reads FAST on a velocimeter, WAVE here and NONE on a high-resolution
    // profiler.
    const int F0 = kFamilyPointCurrentMeter, F1 = kFamilyVelocimeter, F2 = kFamilyProfiler,
              F3 = kFamilyWave, F4 = kFamilySmallCurrentMeter, F6 = kFamilyLabVelocimeter;
    // The two options go in as file edits because they decide which rows the tree has. Without
    // them, the high-resolution and surface tracking captions would not be found at all. Each
    // replaces the whole option word.
    const auto hr = [](FileSpec& s) { s.hardware.optionWord = kOptionHighResolution; };
    const auto ast = [](FileSpec& s) { s.hardware.optionWord = kOptionAst; };
    // The beam angle of 60 degrees halves every distance on its way to the
    // vertical.
    CheckValues(
        {
            // Vertical blanking in 0.05 m steps for the profilers and the small meter.
            {"0.37 m vertical", F2, nullptr, [](CConfig& m) { m.blankingCm = 74.0; }, U,
             "Blanking distance", "0.35 m"},
            {"0.38 m vertical", F2, nullptr, [](CConfig& m) { m.blankingCm = 76.0; }, U,
             "Blanking distance", "0.40 m"},
            {"small meter 0.37 m", F4, nullptr, [](CConfig& m) { m.blankingCm = 74.0; }, U,
             "Blanking distance", "0.35 m"},
            {"point meter, along the beam", F0, nullptr, [](CConfig& m) { m.blankingCm = 35.0; }, U,
             "Blanking distance", "0.35 m"},
            {"high resolution, vertical", F2, hr, [](CConfig& m) { m.blankingCm = 38.0; }, U,
             "Blanking distance", "0.19 m"},
            {"point meter transmit", F0, nullptr, [](CConfig& m) { m.transmitLengthCm = 74.6; }, U,
             "Transmit pulse length", "0.75 m"},
            // Whole centimetres of a vertical cell of 0.29 m, a product just
            // under 29 in binary.
            {"cell 0.29 m", F2, nullptr, [](CConfig& m) { m.cellSize = 0.58; }, U, "Cell size",
             "29 cm"},
            {"cell 0.29 m", F4, nullptr, [](CConfig& m) { m.cellSize = 0.58; }, U, "Cell size",
             "29 cm"},
            {"Z-cell size", F2, [](FileSpec& s) { s.user.modeBits2 = 0x8000; },
             [](CConfig& m) { m.zCellSize = 0.57; }, U, "Z-cell - Cell size", "57 cm"},
            {"Z-cell blanking", F2, [](FileSpec& s) { s.user.modeBits2 = 0x8000; },
             [](CConfig& m) { m.zCellBlankingCm = 40.4; }, U, "Z-cell - Blanking distance",
             "0.40 m"},
            {"Z-cell power", F2, [](FileSpec& s) { s.user.modeBits2 = 0x8000; },
             [](CConfig& m) { m.powerLevel2 = 3; }, U, "Z-cell - Powerlevel", "LOW"},
            {"wave cell", F2, nullptr, [](CConfig& m) { m.waveCellSize = 2.346; }, U,
             "Wave - Cell size", "2.35 m"},
            // The velocimeter's sampling rate is 512 / the average field.
            {"rate field 0", F1, nullptr, [](CConfig& m) { m.averageInterval = 0; }, U,
             "Sampling rate", "N/A"},
            {"rate field 64", F1, nullptr, [](CConfig& m) { m.averageInterval = 64; }, U,
             "Sampling rate", "8 Hz"},
            {"range index 0", F1, nullptr, [](CConfig& m) { m.velocityRangeIndex = 0; }, U,
             "Nominal velocity range", "\u00B1 7.00 m/s"},
            {"range index 6", F1, nullptr, [](CConfig& m) { m.velocityRangeIndex = 6; }, U,
             "Nominal velocity range", "\u00B1 0.01 m/s"},
            {"range index 7", F1, nullptr, [](CConfig& m) { m.velocityRangeIndex = 7; }, U,
             "Nominal velocity range", "7"},
            {"range index -1", F1, nullptr, [](CConfig& m) { m.velocityRangeIndex = -1; }, U,
             "Nominal velocity range", "-1"},
            {"sampling volume", F1, nullptr,
             [](CConfig& m) {
                 // The sampling volume is the sum of both lengths in millimetres: 0.75 cm + 1.5 cm
                 // = 2.25 cm, shown as 22.5 mm. On their own, the transmit length is given as 7.5
                 // mm, but the receive length in metres: 0.015 is rounded to 0.02 m.
                 m.transmitLengthCm = 0.75;
                 m.receiveLengthCm = 1.5;
             },
             U, "Sampling volume", "22.5 mm"},
            {"transmit length", F1, nullptr, [](CConfig& m) { m.transmitLengthCm = 0.75; }, U,
             "Transmit length", "7.5 mm"},
            {"receive length", F1, nullptr, [](CConfig& m) { m.receiveLengthCm = 1.5; }, U,
             "Receive length", "0.02 m"},
            {"fast input", F1, nullptr, [](CConfig& m) { m.analogInput1Type = 2; }, U,
             "Analog input 1", "FAST"},
            {"slow input", F1, nullptr, [](CConfig& m) { m.analogInput2Type = 1; }, U,
             "Analog input 2", "SLOW"},
            {"analog output", F1, nullptr, [](CConfig& m) { m.analogOutputEnabled = 1; }, U,
             "Analog output", "ENABLED"},
            // Wave sampling rate by code and head frequency.
            {"wave code 2", F2, nullptr, [](CConfig& m) { m.waveSamplingRateCode = 2; }, U,
             "Wave - Sampling rate", "0.75 Hz"},
            {"wave code 1", F2, nullptr, [](CConfig& m) { m.waveSamplingRateCode = 1; }, U,
             "Wave - Sampling rate", "2 Hz"},
            {"wave code 0 below 410 kHz", F3, nullptr,
             [](CConfig& m) {
                 // Code 0 is the one whose rate depends on the head frequency, so both values must
                 // be set. This case lies below the limit.
                 m.waveSamplingRateCode = 0;
                 m.frequencyHz = 400000.0;
             },
             U, "Wave - Sampling rate", "0.75 Hz"},
            {"wave code 0 at 410 kHz", F3, nullptr,
             [](CConfig& m) {
                 m.waveSamplingRateCode = 0;
                 // Exactly on the limit, which belongs to the upper range: 410 kHz gives 1 Hz,
                 // where 400 kHz gives 0.75 Hz.
                 m.frequencyHz = 410000.0;
             },
             U, "Wave - Sampling rate", "1 Hz"},
            {"AST window size", F3, ast, [](CConfig& m) { m.astWindowSize = 4.0; }, U,
             "Wave - AST windows size", "4.00"},
            {"AST window start", F3, ast, [](CConfig& m) { m.astWindowStart = 10.0; }, U,
             "Wave - AST windows start", "10.00 m"},
            {"AST SUV", F3, ast, [](CConfig& m) { m.suvEnabled = 1; }, U, "Wave - AST SUV mode",
             "ENABLED"},
            // High-resolution values.
            {"no bursts", F2, hr, [](CConfig& m) { m.burstMode = 0; }, U, "Samples per burst",
             "N/A"},
            {"no bursts", F2, hr, [](CConfig& m) { m.burstMode = 0; }, U, "Sampling rate (Hz)",
             "N/A"},
            {"bursts", F2, hr,
             [](CConfig& m) {
                 // Burst mode has to be on for the count to be shown. With mode 0 the row stays in
                 // the list but reads \"N/A\", unlike the velocimeter's row, which disappears.
                 m.burstMode = 1;
                 m.samplesPerBurst = 1024;
             },
             U, "Samples per burst", "1024"},
            {"bursts at 8 Hz", F2, hr,
             [](CConfig& m) {
                 m.burstMode = 1;
                 // The row shows the rate that belongs to the code and not the code itself: 3 is
                 // shown as 8. The unit is in the caption, so the value has none.
                 m.samplingRateCode = 3;
             },
             U, "Sampling rate (Hz)", "8"},
            {"load", F2, hr, [](CConfig& m) { m.measurementLoadHr = 57; }, U, "Measurement load",
             "57 %"},
            {"pulse distance", F2, hr, [](CConfig& m) { m.pulseDistanceLag1 = 1.5; }, U,
             "Pulse distance", "0.75 m"},
            {"profile input", F2, hr, [](CConfig& m) { m.analogInput1Type = 1; }, U,
             "Analog input #1", "PROFILE"},
            {"other input", F2, hr, [](CConfig& m) { m.analogInput2Type = 2; }, U,
             "Analog input #2", "NONE"},
            {"reduced power", F2, hr, [](CConfig& m) { m.hrBits68a = 1; }, U,
             "Reduced power first ping", "ON"},
            {"full power", F2, hr, [](CConfig& m) { m.hrBits68a = 0; }, U,
             "Reduced power first ping", "OFF"},
            {"velocity ranges", F2, hr, [](CConfig& m) { m.horizontalVelocityRange = 1.234; }, U,
             "Horiz. vel. range", "1.23 m/s"},
            // Small current meter.
            {"stage power", F4, nullptr, [](CConfig& m) { m.stagePingMode = 2; }, U,
             "Stage - Powerlevel", "LOW+"},
            {"stage offset", F4, nullptr, [](CConfig& m) { m.stageCellPosition = 0.25; }, U,
             "Stage - Offset", "0.25 m"},
            {"stage pings", F4, nullptr, [](CConfig& m) { m.smallMeterWord444 = 40; }, U,
             "Stage - #Pings", "40"},
            // Common rows.
            {"power 0", F6, nullptr, [](CConfig& m) { m.powerLevel = 0; }, U, "Powerlevel", "HIGH"},
            {"power 1", F6, nullptr, [](CConfig& m) { m.powerLevel = 1; }, U, "Powerlevel",
             "HIGH-"},
            {"power 2", F6, nullptr, [](CConfig& m) { m.powerLevel = 2; }, U, "Powerlevel", "LOW+"},
            {"power 3", F6, nullptr, [](CConfig& m) { m.powerLevel = 3; }, U, "Powerlevel", "LOW"},
            {"XYZ", F6, nullptr, [](CConfig& m) { m.coordinateSystem = 1; }, U, "Coordinate system",
             "XYZ"},
            {"BEAM", F6, nullptr, [](CConfig& m) { m.coordinateSystem = 2; }, U,
             "Coordinate system", "BEAM"},
            {"user sound speed", F6, nullptr,
             [](CConfig& m) {
                 // Mode 1 shows the speed entered by the user. The fraction is cut off and not
                 // rounded: 1500.9 gives 1500 m/s.
                 m.userSoundSpeed = 1;
                 m.soundSpeed = 1500.9;
             },
             U, "Sound speed", "1500 m/s"},
            {"sound speed mode 2", F6, nullptr,
             [](CConfig& m) {
                 // Mode 2 reads as measured, although a speed is stored. A non-zero mode is thus
                 // not enough to have the stored number shown.
                 m.userSoundSpeed = 2;
                 m.soundSpeed = 1500.9;
             },
             U, "Sound speed", "MEASURED"},
            {"ping distance", F6, nullptr, [](CConfig& m) { m.pingDistanceCm = 123.5; }, U,
             "Distance between pings", "1.24 m"},
            {"wrap mode 0", F6, nullptr, [](CConfig& m) { m.wrapMode = 0; }, U, "Wrap mode", "OFF"},
            {"wrap mode 2", F6, nullptr, [](CConfig& m) { m.wrapMode = 2; }, U, "Wrap mode", "OFF"},
            {"power output", F6, nullptr, [](CConfig& m) { m.powerOutputEnabled = 1; }, U,
             "Power output", "ENABLED"},
            {"standard input", F6, nullptr, [](CConfig& m) { m.analogInput1Type = 1; }, U,
             "Analog input 1", "STANDARD"},
            {"wave input", F6, nullptr, [](CConfig& m) { m.analogInput2Type = 2; }, U,
             "Analog input 2", "WAVE"},
            {"diagnostics", F0, nullptr, [](CConfig& m) { m.diagnosticsEnabled = 1; }, U,
             "Diagnostics measurements", "ENABLED"},
        },
        60.0);
}

// These cases change the encoded fields, so they test where a value sits in the blocks and how it
// is unpacked. The version word 12345 splits into 1, 23 and 45 and reads \"1.23 Beta45\"; 12300
// leaves 0 at the end, so the beta part is dropped.
TEST_F(PropertyTreeTest, UserSettingsFromTheConfigurationWords) {
    const char* U = kUserSettingsCategory;
    const int F0 = kFamilyPointCurrentMeter, F1 = kFamilyVelocimeter, F2 = kFamilyProfiler;
    // Start command codes without a name are shown as numbers: 9, 10 and 20 have texts, while 11
    // and 21 appear as they are. In the word at 466, bit 0x2 says that the CRC state is known and
    // bit 0x1 is the state itself, so 0x1 alone still reads \"Unknown\".
    const auto word = [](size_t offset, uint16_t value) {
        // Offset and value are captured by copy, because the returned function runs after this one
        // has ended. The word is added to the list of the spec, so words the fixture has put there
        // remain in it.
        return [offset, value](FileSpec& s) { s.user.words.push_back({offset, value}); };
    };
    CheckValues(
        {
            {"beta version", F2, word(72, 12345), nullptr, U, "Software version", "1.23 Beta45"},
            {"release version", F2, word(72, 12300), nullptr, U, "Software version", "1.23"},
            {"salinity with a version", F2,
             [](FileSpec& s) {
                 // The version word goes in together with the salinity; in the plain fixture files
                 // of the point meter both rows read \"N/A\". The raw salinity is in tenths, so
                 // 355 gives 35.5 ppt.
                 s.user.words.push_back({72, 12300});
                 s.user.salinityRaw = 355;
             },
             nullptr, U, "Salinity", "35.5 ppt"},
            {"start command 9", F2, word(464, 9), nullptr, U, "Start command", "SDI-12"},
            {"start command 10", F2, word(464, 10), nullptr, U, "Start command",
             "Single wave burst"},
            {"start command 11", F2, word(464, 11), nullptr, U, "Start command", "11"},
            {"start command 20", F2, word(464, 20), nullptr, U, "Start command", "None"},
            {"start command 21", F2, word(464, 21), nullptr, U, "Start command", "21"},
            {"CRC state known, off", F2, word(466, 0x2), nullptr, U, "CRC download", "OFF"},
            {"CRC state known, on", F2, word(466, 0x3), nullptr, U, "CRC download", "ON"},
            {"CRC state unknown", F2, word(466, 0x1), nullptr, U, "CRC download", "Unknown"},
            {"deployment time", F2,
             [](FileSpec& s) {
                 // Two decimal digits are packed in each byte, in the order minute, second, day,
                 // hour, year, month. 0x30 0x15 0x14 0x09 0x26 0x05 is therefore 09:30:15 on day
                 // 14 of month 5 in year 26, shown with the century added.
                 const uint8_t clock[6] = {0x30, 0x15, 0x14, 0x09, 0x26, 0x05};
                 std::copy(std::begin(clock), std::end(clock), s.user.deploymentClock);
             },
             nullptr, U, "Deployment time", "2026-05-14 09:30:15"},
            {"4 Hz sampling", F0, [](FileSpec& s) { s.user.t5 = 0x80; }, nullptr, U,
             "Sampling rate", "4 Hz"},
            {"ADV format", F1, [](FileSpec& s) { s.user.modeBits |= 0x8; }, nullptr, U,
             "Output format", "ADV"},
            {"0.1 mm scaling", F1, [](FileSpec& s) { s.user.modeBits |= 0x10; }, nullptr, U,
             "Velocity scaling", "0.1 mm"},
            {"bursts", F1, word(452, 100), nullptr, U, "Burst interval", "5 sec"},
            {"bursts", F1, word(452, 100), nullptr, U, "Samples per burst", "100"},
            {"continuous", F1, nullptr, nullptr, U, "Samples per burst", nullptr},
            {"name and comments in Latin-1", F2,
             [](FileSpec& s) {
                 // The file holds one byte per character, and the tree must give UTF-8: the byte
                 // E9 becomes U+00E9, which takes two bytes. The escape ends by itself here
                 // because the letter t is not a hexadecimal digit.
                 s.user.deploymentName = "S\xE9te";
                 s.user.comments =
                     "12\xB0"
                     "C";
             },
             nullptr, U, "Deployment name", "S\u00E9te"},
            {"comments in Latin-1", F2,
             [](FileSpec& s) {
                 // The literal is split because C is a hexadecimal digit. Written in one piece,
                 // the escape would run on to \\xB0C, which does not fit in a char; the two halves
                 // are joined after the escapes have been read.
                 s.user.comments =
                     "12\xB0"
                     "C";
             },
             nullptr, U, "Comments", "12\u00B0C"},
        },
        25.0);
}

// ---- Hardware and head ----

TEST_F(PropertyTreeTest, HardwareAndHeadConfiguration) {
    // Hardware and head rows come straight from the blocks, so each case is a file edit and none
    // touches the model. Several captions, such as \"Serial number\", occur in both categories,
    // which is why a case names its category.
    const char* H = kHardwareCategory;
    const char* D = kHeadCategory;
    const int F1 = kFamilyVelocimeter, F2 = kFamilyProfiler, F6 = kFamilyLabVelocimeter;
    // Wraps a function that edits the hardware block as one that edits the whole spec, which is
    // the type the table needs. The inner function is captured by copy, because it must live as
    // long as the table entry.
    const auto hw = [](std::function<void(HardwareBlockFields&)> f) {
        return [f](FileSpec& s) { f(s.hardware); };
    };
    // Captures just the pointer, so the text must outlive the table. The string literals passed
    // below do.
    const auto firmware = [](const char* text) {
        return [text](FileSpec& s) { s.hardware.firmware = text; };
    };
    // Calibration rows need both the status bit 0x8 and newer firmware: the same bit with 1.90
    // shows none. The four numbers check the signs: the first offset must stay negative, while
    // 65535 must not turn into -1.
    const auto calibrated = [](FileSpec& s) {
        s.hardware.firmware = "3.10";
        s.hardware.statusBits = 0x8;
        s.hardware.analog1A0 = -5;
        s.hardware.analog1A1 = 300;
        s.hardware.analog2A0 = 7;
        s.hardware.analog2A1 = 65535;
    };
    // Status bits are read independently: 0x1 is the high velocity range, 0x2 is 12V, 0x4 is 5V,
    // and with neither supply bit the output is the battery. The recorder size counts sixteen
    // units to the megabyte, so 48 is 3 MB. A stored head frequency of 200 is shown as 190 kHz.
    CheckValues(
        {
            {"fixture", F2, nullptr, nullptr, H, "Serial number", "JQN 0007"},
            {"fixture", F2, nullptr, nullptr, H, "Firmware version", "3.41"},
            {"fixture", F2, nullptr, nullptr, H, "Recorder size", "0 MB"},
            {"fixture", F2, nullptr, nullptr, H, "Velocity range", "NORMAL"},
            {"fixture", F2, nullptr, nullptr, H, "Power output", "BATTERY"},
            {"fixture", F2, nullptr, nullptr, H, "Internal code version", nullptr},
            {"fixture", F2, nullptr, nullptr, H, "Sync signal data out delay", nullptr},
            {"fixture", F2, nullptr, nullptr, H, "Serial output delay", nullptr},
            {"fixture", F2, nullptr, nullptr, H, "Number of resends", nullptr},
            {"fixture", F2, nullptr, nullptr, H, "Analog in#1 calib (a0, a1)", nullptr},
            // Firmware 3.1 with calibration, 1.9 without the newer rows.
            {"3.1 calibrated", F2, calibrated, nullptr, H, "Analog in#1 calib (a0, a1)", "-5, 300"},
            {"3.1 calibrated", F2, calibrated, nullptr, H, "Analog in#2 calib (a0, a1)",
             "7, 65535"},
            {"3.1 calibrated", F2, calibrated, nullptr, H, "Power output", "BATTERY"},
            {"3.1 calibrated", F2, calibrated, nullptr, H, "Internal code version", nullptr},
            {"1.9", F2,
             [](FileSpec& s) {
                 // The older firmware has the row for the internal code version; 3.10 and the
                 // fixture's 3.41 do not. The firmware text thus decides which hardware rows exist
                 // and is not just displayed.
                 s.hardware.firmware = "1.90";
                 s.hardware.internalCodeVersion = 7;
                 s.hardware.statusBits = 0x8;
             },
             nullptr, H, "Internal code version", "7"},
            {"1.9", F2, firmware("1.90"), nullptr, H, "Power output", nullptr},
            {"1.9 calibrated", F2,
             [](FileSpec& s) {
                 // Takes the calibration bit from the newer case but changes the firmware, so that
                 // the missing row can be put down to the version.
                 s.hardware.firmware = "1.90";
                 s.hardware.statusBits = 0x8;
             },
             nullptr, H, "Analog in#1 calib (a0, a1)", nullptr},
            // Power output and velocity range from the status bits.
            {"12 V", F2, hw([](HardwareBlockFields& h) { h.statusBits = 0x2; }), nullptr, H,
             "Power output", "12V"},
            {"5 V", F2, hw([](HardwareBlockFields& h) { h.statusBits = 0x4; }), nullptr, H,
             "Power output", "5V"},
            {"high range", F2, hw([](HardwareBlockFields& h) { h.statusBits = 0x1; }), nullptr, H,
             "Velocity range", "HIGH"},
            {"velocimeter", F1, nullptr, nullptr, H, "Velocity range", nullptr},
            // Revisions are lettered from A; beyond Z the number stands.
            {"revision 0", F2, hw([](HardwareBlockFields& h) { h.hardwareRevision = 0; }), nullptr,
             H, "Hardware revision", "A"},
            {"revision 2", F2, hw([](HardwareBlockFields& h) { h.hardwareRevision = 2; }), nullptr,
             H, "Hardware revision", "C"},
            {"revision 2", F2, hw([](HardwareBlockFields& h) { h.hardwareRevision = 2; }), nullptr,
             H, "Revision number", "2"},
            {"revision 25", F2, hw([](HardwareBlockFields& h) { h.hardwareRevision = 25; }),
             nullptr, H, "Hardware revision", "Z"},
            {"revision 26", F2, hw([](HardwareBlockFields& h) { h.hardwareRevision = 26; }),
             nullptr, H, "Hardware revision", "26"},
            {"recorder", F2, hw([](HardwareBlockFields& h) { h.recorderSizeLow = 48; }), nullptr, H,
             "Recorder size", "3 MB"},
            // Firmware suffixes: the first option that applies.
            {"wave processing", F2,
             hw([](HardwareBlockFields& h) { h.optionWord = kOptionWaveProcessing; }), nullptr, H,
             "Firmware version", "3.41 AST WAVEPROC"},
            {"ice", F2, hw([](HardwareBlockFields& h) { h.optionWord = kOptionIce; }), nullptr, H,
             "Firmware version", "3.41 AST ICE"},
            {"surface tracking", F2, hw([](HardwareBlockFields& h) { h.optionWord = kOptionAst; }),
             nullptr, H, "Firmware version", "3.41 AST"},
            {"high resolution", F2,
             hw([](HardwareBlockFields& h) { h.optionWord = kOptionHighResolution; }), nullptr, H,
             "Firmware version", "3.41 HR"},
            {"plus", F6, hw([](HardwareBlockFields& h) { h.analog2A1 = kPlusOptionWord; }), nullptr,
             H, "Firmware version", "3.41 PLUS"},
            {"plus on a profiler", F2,
             hw([](HardwareBlockFields& h) { h.analog2A1 = kPlusOptionWord; }), nullptr, H,
             "Firmware version", "3.41"},
            // Delays of the families that synchronise.
            {"sync delays", F2, hw([](HardwareBlockFields& h) {
                 // The two delays must stay apart, so they get different numbers; equal ones would
                 // hide a swap. The same edit comes again in the next case because each case
                 // checks one row.
                 h.syncDataOutDelay = 3;
                 h.syncPowerDownDelay = 4;
             }),
             nullptr, H, "Sync signal data out delay", "3 sec"},
            {"sync delays", F2, hw([](HardwareBlockFields& h) {
                 h.syncDataOutDelay = 3;
                 h.syncPowerDownDelay = 4;
             }),
             nullptr, H, "Sync signal power down delay", "4 sec"},
            {"velocimeter delays", F1, hw([](HardwareBlockFields& h) { h.syncDataOutDelay = 3; }),
             nullptr, H, "Sync signal data out delay", nullptr},
            {"serial output", F2, hw([](HardwareBlockFields& h) { h.serialOutput = 0x30FA; }),
             nullptr, H, "Serial output delay", "250 msec"},
            {"serial output", F2, hw([](HardwareBlockFields& h) { h.serialOutput = 0x30FA; }),
             nullptr, H, "Number of resends", "3"},
            {"one resend", F2, hw([](HardwareBlockFields& h) { h.serialOutput = 0x10FA; }), nullptr,
             H, "Number of resends", nullptr},
            {"lab velocimeter output", F6,
             hw([](HardwareBlockFields& h) { h.serialOutput = 0x30FA; }), nullptr, H,
             "Serial output delay", nullptr},
            // Head.
            {"fixture", F2, nullptr, nullptr, D, "Pressure sensor", "YES"},
            {"fixture", F2, nullptr, nullptr, D, "Compass", "YES"},
            {"fixture", F2, nullptr, nullptr, D, "Tilt sensor", "YES"},
            {"fixture", F2, nullptr, nullptr, D, "Head frequency", "1000 kHz"},
            {"fixture", F2, nullptr, nullptr, D, "Serial number", "APR 1001"},
            {"fixture", F2, nullptr, nullptr, D, "# Beams", "3"},
            {"no sensors", F2, [](FileSpec& s) { s.head.configBits = 0x2; }, nullptr, D,
             "Pressure sensor", "NO"},
            {"no sensors", F2, [](FileSpec& s) { s.head.configBits = 0x2; }, nullptr, D,
             "Tilt sensor", "NO"},
            {"stored 200 kHz", F2, [](FileSpec& s) { s.head.frequencyKhz = 200; }, nullptr, D,
             "Head frequency", "190 kHz"},
        },
        25.0);
}

// The value tables look rows up by caption and cannot see their order. This test sets enough
// fields for the optional rows of newer firmware to appear together, then compares the whole
// sequence.
TEST_F(PropertyTreeTest, HardwareRowsInOrder) {
    FileSpec s = Spec(kFamilyProfiler);
    s.hardware.firmware = "3.10";
    s.hardware.statusBits = 0x8;
    s.hardware.syncDataOutDelay = 3;
    s.hardware.syncPowerDownDelay = 4;
    // The word holds two numbers: the top hexadecimal digit 3 is the number of resends, and the
    // remaining 0x0FA is a delay of 250 msec. With a top digit of 1 the resend row would be left
    // out, so the list needs a larger one.
    s.hardware.serialOutput = 0x30FA;
    const CPropertyTree tree = Filled(Build(s));
    EXPECT_EQ(
        (Captions{"Serial number", "Hardware revision", "Recorder size", "Firmware version",
                  "Revision number", "Velocity range", "Power output", "Analog in#1 calib (a0, a1)",
                  "Analog in#2 calib (a0, a1)", "Sync signal data out delay",
                  "Sync signal power down delay", "Serial output delay", "Number of resends"}),
        CaptionsOf(Category(tree, kHardwareCategory).children));
    EXPECT_EQ((Captions{"Pressure sensor", "Compass", "Tilt sensor", "Head frequency",
                        "Serial number", "# Beams"}),
              CaptionsOf(Category(tree, kHeadCategory).children));
}

// ---- Data File Statistics ----

CSystemTime Time(int y, int mo, int d, int h, int mi, int s) {
    // The month is counted from 1, so 5 is May, as the dates expected in the statistics show.
    return CSystemTime(COleDateTime(y, mo, d, h, mi, s));
}

TEST_F(PropertyTreeTest, StatisticsOfTheStreams) {
    CFileInfo info;
    Load(Build(Spec(kFamilyWave)), info);
    // Start and stop are set on the first stream alone, and the rows expected below show these
    // times. The second stream is left without a selection range.
    info.m_stream1.m_selectionStart = Time(2024, 5, 14, 9, 30, 15);
    info.m_stream1.m_selectionStop = Time(2024, 5, 15, 21, 0, 0);
    info.m_stream1.m_selectedCount = 145;
    // The arguments are shown by position: first the valid measurements, then checksum errors,
    // then sync errors, and the sixth is the time gaps. The fourth and fifth have no row. The four
    // visible ones get different numbers, so that a mix-up would show.
    info.m_stream1.SetCounters(140, 3, 2, -1, -1, 5);
    info.m_stream2.m_selectedCount = 12;
    // A counter of -1 must be shown as 0, not as a negative number.
    info.m_stream2.SetCounters(12, -1, -1, -1, -1, -1);
    // Makes the second stream appear. Its samples are not enough: with waves and diagnostics both
    // off, the item is missing, as the next test shows.
    info.m_config.waveEnabled = 1;
    CPropertyTree tree;
    tree.Fill(info);
    const CPropertyItem& stats = Category(tree, kStatisticsCategory);
    EXPECT_EQ((Rows{{"Name", "Deploy_A0.klp"},
                    {"Path", "/data/site/"},
                    {"Start", "2024-05-14 09:30:15"},
                    {"Stop", "2024-05-15 21:00:00"},
                    {"Profile Data", "145 samples"},
                    {"Wave Data", "12 samples"}}),
              RowsOf(stats));
    // Must stop the test here, since the two stream items are taken by index below. Comparing the
    // rows above is not fatal and would let the test run on.
    ASSERT_EQ(6u, stats.children.size());
    EXPECT_EQ((Rows{{"# Valid meas", "140"},
                    {"# Checksum errors", "3"},
                    {"# Sync errors", "2"},
                    {"# Time gaps", "5"}}),
              RowsOf(stats.children[4]));
    EXPECT_EQ((Rows{{"# Valid meas", "12"},
                    {"# Checksum errors", "0"},
                    {"# Sync errors", "0"},
                    {"# Time gaps", "0"}}),
              RowsOf(stats.children[5]));
}

TEST_F(PropertyTreeTest, StreamCaptionsByRecordType) {
    struct Case {
        int32_t first, second;
        int wave, diagnostics;
        const char* firstCaption;
        const char* secondCaption;  // null: no second stream item
    };
    // Either flag, waves or diagnostics, brings in the second item; its record number then chooses
    // the caption. Unknown numbers are treated differently: the first stream gets an empty
    // caption, as for 16 and 34, and the second gets \"N/A\", as for 50 and 0.
    const Case cases[] = {
        {1, 128, 0, 1, "Current Data", "Diagnostics Data"},
        {32, 49, 1, 0, "Profile Data", "Wave Data"},
        {33, 96, 1, 0, "Profile Data", "Wave Data"},
        {36, 128, 0, 0, "Profile Data", nullptr},
        {42, 50, 1, 0, "Profile Data", "N/A"},
        {43, 49, 1, 1, "Profile Data", "Wave Data"},
        {16, 17, 0, 0, "", nullptr},
        {34, 0, 0, 1, "", "N/A"},
    };
    CFileInfo info;
    Load(Build(Spec(kFamilyProfiler)), info);
    for (const Case& c : cases) {
        // The file info is shared by the cases, so each round sets both record numbers and both
        // flags. Leaving one out would let the previous case decide the result.
        info.m_stream1.m_recordId = c.first;
        info.m_stream2.m_recordId = c.second;
        info.m_config.waveEnabled = c.wave;
        info.m_config.diagnosticsEnabled = static_cast<int16_t>(c.diagnostics);
        CPropertyTree tree;
        tree.Fill(info);
        const std::vector<CPropertyItem>& rows = Category(tree, kStatisticsCategory).children;
        // Name, path, start and stop always come first, so the stream items begin at index 4. The
        // check is fatal because the rows are indexed right after it.
        ASSERT_EQ(c.secondCaption ? 6u : 5u, rows.size()) << c.first;
        EXPECT_EQ(c.firstCaption, rows[4].caption) << c.first;
        if (c.secondCaption) {
            EXPECT_EQ(c.secondCaption, rows[5].caption) << c.second;
        }
        // The four counter rows belong to a stream item whatever its caption is, so even an item
        // with an empty caption or \"N/A\" must have them.
        for (size_t i = 4; i < rows.size(); ++i)
            EXPECT_EQ(
                (Captions{"# Valid meas", "# Checksum errors", "# Sync errors", "# Time gaps"}),
                CaptionsOf(rows[i].children));
    }
}

// ---- System information of the newer instruments ----

TEST_F(PropertyTreeTest, SystemInformationOfTheParsedConfiguration) {
    // These rows are expected to match the sample configuration text. The five beams are those of
    // the instrument; a single plan may use fewer, as the deployment test shows with four.
    const CPropertyTree tree = Filled(NewerPlanFile(0));
    EXPECT_EQ((Rows{{"Instrument name", "WAVE PROFILER 1000"},
                    {"Serial number", "1203"},
                    {"Head frequency", "1000 kHz"},
                    {"Firmware version", "177.2205_3"},
                    {"Pressure sensor", "YES"},
                    {"Compass", "YES"},
                    {"Tilt sensor", "YES"},
                    {"Temperature sensor", "YES"},
                    {"Number of beams", "5"}}),
              RowsOf(Category(tree, kSystemInformationCategory)));
}

TEST_F(PropertyTreeTest, DeploymentOfThePlanTheFlagsName) {
    struct Case {
        const char* what;
        uint16_t flags;
        Rows expected;
    };
    // The kind of plan decides the rows. Averages have multiplexing, long range mode and an
    // average interval; bursts have a sampling rate and a number of samples instead. The two
    // spaces in \"4  (1234)\" belong to the text, at the place where the other plans have \"+
    // vertical\".
    const Case cases[] = {
        {"main plan, averages",
         0x0,
         {{"Sound speed", "MEASURED"},
          {"Salinity", "35.0 ppt"},
          {"Frequency", "1000 kHz"},
          {"Number of beams", "4  (1234)"},
          {"Blanking distance", "0.50 m"},
          {"Number of cells", "20"},
          {"Cell size", "1.00 m"},
          {"Multiplexing", "OFF"},
          {"Long range mode", "ON"},
          {"Power level", "-20 dB"},
          {"Number of pings", "60"},
          {"Measurement interval", "600 sec"},
          {"Average interval", "120 sec"},
          {"Coordinate system", "ENU"},
          {"Velocity range", "2.50 m/s"}}},
        {"alternate plan, averages",
         0x10,
         {{"Sound speed", "1500 m/s"},
          {"Salinity", "30.5 ppt"},
          {"Frequency", "1000 kHz"},
          {"Number of beams", "4 + vertical (12345)"},
          {"Blanking distance", "1.00 m"},
          {"Number of cells", "30"},
          {"Cell size", "2.00 m"},
          {"Multiplexing", "ON"},
          {"Long range mode", "OFF"},
          {"Power level", "0 dB"},
          {"Number of pings", "30"},
          {"Measurement interval", "900 sec"},
          {"Average interval", "60 sec"},
          {"Coordinate system", "BEAM"},
          {"Velocity range", "5.00 m/s"}}},
        {"main plan, bursts",
         0x8,
         {{"Sound speed", "MEASURED"},
          {"Salinity", "35.0 ppt"},
          {"Frequency", "1000 kHz"},
          {"Number of beams", "4 + vertical (12345)"},
          {"Blanking distance", "0.40 m"},
          {"Number of cells", "10"},
          {"Cell size", "0.50 m"},
          {"Power level", "-10 dB"},
          {"Number of pings", "1"},
          {"Measurement interval", "3600 sec"},
          {"Sampling rate", "4 Hz"},
          {"Number of samples", "2048"},
          {"Coordinate system", "XYZ"},
          {"Velocity range", "1.25 m/s"}}},
    };
    for (const Case& c : cases) {
        const CPropertyTree tree = Filled(NewerPlanFile(c.flags));
        EXPECT_EQ(c.expected, RowsOf(Category(tree, kDeploymentCategory))) << c.what;
    }
    // Bursts of the second kind name a burst plan too.
    const CPropertyTree second = Filled(NewerPlanFile(0x20));
    // Expects the same sample count as the main burst plan. Average plans have no such row, so
    // finding it shows that a burst plan was chosen; the direct dereference relies on that.
    EXPECT_EQ("2048", *ValueOf(Category(second, kDeploymentCategory), "Number of samples"));
}

// ---- Expansion across fills ----

void SetExpanded(CPropertyTree& tree, const char* caption, bool expanded) {
    // Stands in for the user opening or closing a node. It reaches categories and their direct
    // rows, and sets each node with the caption, not just the first.
    for (CPropertyItem& c : tree.GetCategories()) {
        if (c.caption == caption) c.expanded = expanded;
        for (CPropertyItem& item : c.children)
            if (item.caption == caption) item.expanded = expanded;
    }
}

Captions Expanded(const CPropertyTree& tree) {
    // Lists a category before its own rows, in tree order, so the expected lists must follow that
    // order too. Nodes below the rows are not visited.
    Captions out;
    for (const CPropertyItem& c : tree.GetCategories()) {
        if (c.expanded) out.push_back(c.caption);
        for (const CPropertyItem& item : c.children)
            if (item.expanded) out.push_back(item.caption);
    }
    return out;
}

// One tree is used throughout, because each fill first has to save the state of the nodes on show
// and then apply it to the new ones. The three files are loaded beforehand; the order of the fills
// is what is tested.
TEST_F(PropertyTreeTest, ExpansionSurvivesAFill) {
    CFileInfo profiler, wave, newer;
    Load(Build(Spec(kFamilyProfiler)), profiler);
    Load(Build(Spec(kFamilyWave)), wave);
    Load(NewerPlanFile(0), newer);

    CPropertyTree tree;
    tree.Fill(profiler);
    EXPECT_TRUE(Expanded(tree).empty());
    SetExpanded(tree, kHardwareCategory, true);
    // Both files are classic, so the hardware category exists before and after the fill, and its
    // state can be carried from one to the other.
    tree.Fill(wave);
    EXPECT_EQ(Captions{kHardwareCategory}, Expanded(tree));

    SetExpanded(tree, kStatisticsCategory, true);
    SetExpanded(tree, kUserSettingsCategory, true);
    SetExpanded(tree, kHeadCategory, true);
    SetExpanded(tree, "Profile Data", true);  // a stream item starts collapsed again
    tree.Fill(profiler);
    EXPECT_EQ(
        (Captions{kStatisticsCategory, kUserSettingsCategory, kHardwareCategory, kHeadCategory}),
        Expanded(tree));

    tree.Fill(newer);
    // The two layouts share the statistics category alone. It stays expanded; the other three have
    // no place in the new tree.
    EXPECT_EQ(Captions{kStatisticsCategory}, Expanded(tree));
    SetExpanded(tree, kSystemInformationCategory, true);
    SetExpanded(tree, kDeploymentCategory, true);
    tree.Fill(newer);
    // Both newer categories were expanded, but the deployment comes back collapsed: its state is
    // not carried over a fill.
    EXPECT_EQ((Captions{kStatisticsCategory, kSystemInformationCategory}), Expanded(tree));

    // The classic categories were not shown, so nothing of them was kept.
    tree.Fill(profiler);
    EXPECT_EQ(Captions{kStatisticsCategory}, Expanded(tree));
    // The kept state is that of the last save, made when the final fill began with the newer file
    // still on show. System information is therefore still recorded as expanded. Hardware became
    // false one fill earlier, when the tree had no such category to read it from.
    const CPropertyExpansion& kept = tree.GetExpansion();
    EXPECT_TRUE(kept.statistics);
    EXPECT_TRUE(kept.systemInformation);
    EXPECT_FALSE(kept.hardware);
}

TEST_F(PropertyTreeTest, SavedStateTakesTheFirstNodeOfEachCaption) {
    CPropertyTree tree;
    // References to categories are used only until the next one is added, because growing the
    // vector can move its elements. Keep that order when extending this test.
    CPropertyItem& first = tree.GetCategories().emplace_back();
    first.caption = "Other";
    first.isCategory = true;
    // This row has the caption of a category but lies inside another one. The search goes into the
    // children before moving on to the next category, so it meets this row first, and its
    // collapsed state counts.
    first.Add(kHeadCategory, "").expanded = false;  // found first: collapsed
    CPropertyItem& second = tree.GetCategories().emplace_back();
    second.caption = kHeadCategory;
    second.isCategory = true;
    // Expanded, but later in the search, so it must not be used. If the search looked at the top
    // level first, the head state would come out as true.
    second.expanded = true;
    CPropertyItem& third = tree.GetCategories().emplace_back();
    third.caption = "More";
    third.isCategory = true;
    // Two levels below its category, which shows that the search is not limited to categories and
    // their rows. Add returns the new child, so the calls can be chained downwards.
    third.Add("Item", "").Add(kUserSettingsCategory, "").expanded = true;
    // Called directly, as no fill takes place here. A caption found nowhere in the tree, like that
    // of the statistics, is saved as collapsed.
    tree.SaveExpandedState();
    EXPECT_FALSE(tree.GetExpansion().head);
    EXPECT_TRUE(tree.GetExpansion().userSettings);
    EXPECT_FALSE(tree.GetExpansion().statistics);
    // Compares addresses and not contents, since two nodes have this caption and only the first
    // may be returned.
    EXPECT_EQ(&tree.GetCategories()[0].children[0], tree.Find(kHeadCategory));
    EXPECT_EQ(nullptr, tree.Find("Nothing"));
}

}  // namespace
