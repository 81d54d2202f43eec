// COndrelGUIDoc: the header reports that the exports leave beside their
// files (".hdr" of the raw export, ".whr" of the processed exports).
//
// A report names the source, gives the export's statistics, the hardware
// and deployment configuration and, file by file, the columns of every file
// that the export chose. Other tools read these files, so every line keeps
// its layout to the blank; numbers go through the locale-free formatting
// layer and times through CSystemTime::Format, the one date form of the text
// files.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "documents/ondrelguidoc.h"
#include "platform/base/format.h"
#include "platform/base/saturate.h"

namespace {

// Assembles fixed-layout text reports by appending to one string. COndrelGUIDoc's methods choose
// which parts to print from the flags and the instrument configuration, and the helpers and column
// lists above them turn each choice into numbered lines. This separator opens with a line end
// because the text before it, such as a bracketed file name or the last line of a beam list, is
// often left unterminated. Text that already ends its line gets a blank line before the dashes
// instead.
constexpr std::string_view kDashLine =
    "\n---------------------------------------------------------------------\n";

// One column of a data-file description. unit: nullptr for a column without
// one (the name is not padded), "" for a name padded without a unit.
struct Column {
    // Both members are bare pointers and the struct owns nothing, so the characters must stay
    // alive as long as the Column is used. String literals meet this for the constant lists; a
    // name built at run time has to be held by the caller.
    const char* name;
    const char* unit;
};
using Columns = std::vector<Column>;

// Column names without a unit are not padded; with one, the name is padded
// to this width and the unit follows in parentheses.
constexpr int kColumnNameWidth = 33;

// " 1   Name                             (unit)": the label right-aligned in
// two characters and three blanks; the classic profile tables write labels
// of two digits as a blank, the digits and two blanks.
void AppendColumnLine(std::string& out, std::string_view label, const Column& c,
                      bool wideLabels = false, bool lineEnd = true) {
    // Both layouts put the name at offset 5. Label "10" gives " 10  " here and "10   " in the
    // other branch, while "1" gives " 1   " in both, so wideLabels makes a difference only from
    // the tenth column on.
    if (wideLabels && label.size() >= 2) {
        out += ' ';
        out += label;
        out += "  ";
    } else {
        // The size test also guards the subtraction: it is unsigned, and a label longer than two
        // characters would wrap to a huge count.
        if (label.size() < 2) out.append(2 - label.size(), ' ');
        out += label;
        out += "   ";
    }
    out += c.name;
    // A null unit ends the name without trailing blanks, while an empty one still pads it.
    // "DateTime" with "" is therefore followed by 25 blanks and no parentheses.
    if (c.unit) {
        const std::string_view name(c.name);
        // A name of 33 characters or more gets no padding, and its unit follows at once. For
        // "Pressure", 8 characters plus 25 blanks bring the opening parenthesis to offset 38 of
        // the line, behind the five characters of the label part.
        if (name.size() < kColumnNameWidth) out.append(kColumnNameWidth - name.size(), ' ');
        if (*c.unit) {
            out += '(';
            out += c.unit;
            out += ')';
        }
    }
    if (lineEnd) out += '\n';
}

// The columns numbered from 1.
void AppendColumns(std::string& out, const Columns& columns, bool wideLabels = false) {
    // Numbering belongs to the call, so two lists that must count on from each other have to be
    // joined before they come here. Two calls in a row both start at 1, which the profile
    // description relies on for its header and cell parts.
    int n = 0;
    for (const Column& c : columns) AppendColumnLine(out, std::to_string(++n), c, wideLabels);
}

// Concatenates the parts in argument order, and that order becomes the column numbering in the
// report. Only the pointers are copied, not the text. Some constants below are built with this at
// start-up from other constants; within one source file these are initialized from top to bottom,
// so a list must stay below the lists it joins.
Columns Join(std::initializer_list<Columns> parts) {
    Columns all;
    for (const Columns& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// ---- The lists ----

const Columns kDate = {{"Month", "1-12"}, {"Day", "1-31"},    {"Year", nullptr},
                       {"Hour", "0-23"},  {"Minute", "0-59"}, {"Second", "0-59"}};
// Differs from kDate only in the range of the seconds, which here have three decimals.
const Columns kDateMs = {{"Month", "1-12"}, {"Day", "1-31"},    {"Year", nullptr},
                         {"Hour", "0-23"},  {"Minute", "0-59"}, {"Second", "0-59.999"}};
const Columns kCounters = {{"Burst counter", nullptr}, {"Ensemble counter", nullptr}};
// Shared by the three sensor lists below, so a change here renumbers the columns behind it in the
// .sen description and in the .dat headers as well.
const Columns kSensorHead = {{"Error code", nullptr},  {"Status code", nullptr},
                             {"Battery voltage", "V"}, {"Soundspeed", "m/s"},
                             {"Heading", "degrees"},   {"Pitch", "degrees"},
                             {"Roll", "degrees"}};
const Columns kPressure = {{"Pressure", "dbar"}};
// Takes the place of kPressure in the sensor list. It has two columns instead of one, so the
// temperature moves from number 15 to number 16.
const Columns kDistance = {{"Distance", "m"}, {"Distance Quality", "counts"}};
const Columns kSensorTail = {
    {"Temperature", "degrees C"}, {"Analog input 1", nullptr}, {"Analog input 2", nullptr}};
const Columns kBeamsCells = {{"Number of beams", nullptr}, {"Number of cells", nullptr}};

// 17 columns: 6 for the date, 7 for the head, the pressure and 3 for the tail. In a profile header
// kBeamsCells follows as numbers 18 and 19.
Columns SensorList() { return Join({kDate, kSensorHead, kPressure, kSensorTail}); }
Columns SensorListWithDistance() { return Join({kDate, kSensorHead, kDistance, kSensorTail}); }
// The two counters come directly after the date, as 7 and 8, and push the error code to 9. The
// list ends at 19.
Columns SensorListWithCounters() {
    return Join({kDateMs, kCounters, kSensorHead, kPressure, kSensorTail});
}

// Describes the .hr2 file. Its 15 columns are the date followed by velocity, amplitude and
// correlation for three beams, without counters or cell columns.
const Columns kHrList = {{"Month", "1-12"},
                         {"Day", "1-31"},
                         {"Year", nullptr},
                         {"Hour", "0-23"},
                         {"Minute", "0-59"},
                         {"Second", "0-59.999"},
                         {"Velocity (Beam1)", "m/s"},
                         {"Velocity (Beam2)", "m/s"},
                         {"Velocity (Beam3)", "m/s"},
                         {"Amplitude (Beam1)", "counts"},
                         {"Amplitude (Beam2)", "counts"},
                         {"Amplitude (Beam3)", "counts"},
                         {"Correlation (Beam1)", "%"},
                         {"Correlation (Beam2)", "%"},
                         {"Correlation (Beam3)", "%"}};

// One label names the beam, the axis and the compass direction together, so the same text serves
// whichever coordinate system the data was stored in.
const Columns kVelocityEnu3 = {{"Velocity (Beam1|X|East)", "m/s"},
                               {"Velocity (Beam2|Y|North)", "m/s"},
                               {"Velocity (Beam3|Z|Up)", "m/s"}};
const Columns kVelocityEnu4 = Join({kVelocityEnu3, {{"Velocity (Beam4|Z2|Up2)", "m/s"}}});
const Columns kAmplitude3 = {{"Amplitude (Beam1)", "counts"},
                             {"Amplitude (Beam2)", "counts"},
                             {"Amplitude (Beam3)", "counts"}};
const Columns kAmplitude4 = Join({kAmplitude3, {{"Amplitude (Beam4)", "counts"}}});
const Columns kCorrelation3 = {
    {"Correlation (Beam1)", "%"}, {"Correlation (Beam2)", "%"}, {"Correlation (Beam3)", "%"}};
const Columns kCorrelation4 = Join({kCorrelation3, {{"Correlation (Beam4)", "%"}}});
const Columns kCellStart = {{"Cell number", nullptr}, {"Cell position", "m"}};
const Columns kSpeedDirection = {{"Speed", "m/s"}, {"Direction", "degrees"}};
// Closes a cell description. The leading blank and the line end are part of the text, so callers
// add neither.
constexpr std::string_view kRepeated = " ...repeated for all cells in profile.\n";

// ".dat": "Header...", the header columns, (a blank line), "Velocity
// profile..." and the columns of one cell.
void AppendProfileList(std::string& out, const Columns& header, bool blankLine, const Columns& cell,
                       bool wideLabels) {
    // The header goes out with normal labels even when wideLabels is set; that choice reaches only
    // the cell columns. Both parts are numbered from 1.
    out += "Header...\n";
    AppendColumns(out, header);
    if (blankLine) out += '\n';
    out += "Velocity profile...\n";
    AppendColumns(out, cell, wideLabels);
    out += kRepeated;
}

// The per-beam files: quantity, beam label and unit of each beam.
struct BeamList {
    // The labels array has four entries and is indexed without a check in AppendBeamList, so the
    // beam index passed there must be 0 to 3.
    const char* quantity;
    const char* labels[4];
    const char* unit;
};
const BeamList kVelocityBeams = {
    "Velocity", {"Beam1|X|East", "Beam2|Y|North", "Beam3|Z|Up", "Beam4|Z2|Up2"}, "m/s"};
const BeamList kAmplitudeBeams = {"Amplitude", {"Beam1", "Beam2", "Beam3", "Beam4"}, "counts"};
const BeamList kCorrelationBeams = {"Correlation", {"Beam1", "Beam2", "Beam3", "Beam4"}, "%"};

// Two cells, two lines of dots and the last cell n; with the counters first
// (numbered 1 and 2) the cells are numbered 3, 4 and n. Without counters
// the cells start at firstCell (0 for a Z-cell head). The list ends without
// a line end unless lineEnd.
void AppendBeamList(std::string& out, const BeamList& list, int beam, bool counters, int firstCell,
                    bool lineEnd) {
    int number = 1;
    if (counters) {
        for (const Column& c : kCounters) AppendColumnLine(out, std::to_string(number++), c);
        // Overrides the caller's value: once the counters lead the line, the cells are named from
        // 1 even if a Z-cell head asked for 0.
        firstCell = 1;
    }
    // Builds the name with the beam label in parentheses, for example "Amplitude Cell 2 (Beam3)".
    // AppendColumnLine then pads it and adds the unit in a second pair of parentheses.
    auto name = [&](const std::string& cell) {
        return StrFormat("%s Cell %s (%s)", list.quantity, cell.c_str(), list.labels[beam]);
    };
    for (int k = 0; k < 2; ++k) {
        // Column keeps just the pointer, so this string has to live until AppendColumnLine has
        // copied the characters into out.
        const std::string text = name(std::to_string(firstCell + k));
        AppendColumnLine(out, std::to_string(number++), {text.c_str(), list.unit});
    }
    out += "     .\n     .\n";
    const std::string last = name("n");
    // Without a line end here, the separator of the next section supplies it. With one, a blank
    // line appears before that separator, or the report ends on a finished line.
    AppendColumnLine(out, "n", {last.c_str(), list.unit}, false, lineEnd);
}

const Columns kCsvList = {{"DateTime", ""},
                          {"Battery voltage", "V"},
                          {"Heading", "degrees"},
                          {"Pitch", "degrees"},
                          {"Roll", "degrees"},
                          {"Pressure", "dbar"},
                          {"Temperature", "degrees C"},
                          {"Analog input 1", nullptr},
                          {"Analog input 2", nullptr},
                          {"Speed cell 1", "m/s"},
                          {"Direction cell 1", "degrees"}};

// 25 columns, used when qv3rtMode is zero. Unlike the short form it carries the cell position, the
// pressure range, the noise amplitudes of four beams and the AST window.
const Columns kBurstHeaderLong = {{"Month", "1-12"},
                                  {"Day", "1-31"},
                                  {"Year", nullptr},
                                  {"Hour", "0-23"},
                                  {"Minute", "0-59"},
                                  {"Second", "0-59"},
                                  {"Burst counter", nullptr},
                                  {"No of wave data records", nullptr},
                                  {"Cell position", "m"},
                                  {"Battery voltage", "V"},
                                  {"Soundspeed", "m/s"},
                                  {"Heading", "degrees"},
                                  {"Pitch", "degrees"},
                                  {"Roll", "degrees"},
                                  {"Minimum pressure", "dbar"},
                                  {"Maximum pressure", "dbar"},
                                  {"Temperature", "degrees C"},
                                  {"CellSize", "m"},
                                  {"Noise amplitude beam 1", "counts"},
                                  {"Noise amplitude beam 2", "counts"},
                                  {"Noise amplitude beam 3", "counts"},
                                  {"Noise amplitude beam 4", "counts"},
                                  {"AST window start", "m"},
                                  {"AST window size", "m"},
                                  {"AST window offset", "m"}};

// The newer instruments' burst header: 13 columns, and the temperature
// numbered 13 again.
void AppendBurstHeaderShort(std::string& out) {
    // The joined list ends with "Roll" as number 13. The temperature stays out of it because
    // AppendColumns would label it 14; its label is given by hand below.
    const Columns columns = Join({kDate,
                                  {{"Burst counter", nullptr},
                                   {"No of wave data records", nullptr},
                                   {"Battery voltage", "V"},
                                   {"Soundspeed", "m/s"},
                                   {"Heading", "degrees"},
                                   {"Pitch", "degrees"},
                                   {"Roll", "degrees"}}});
    AppendColumns(out, columns);
    AppendColumnLine(out, "13", {"Temperature", "degrees C"});
}

// The per-record part of the .wad description when qv3rtMode is set. It ends with the numbers of
// beams and cells at 18 and 19; the columns of one cell follow in kNewerBurstCell, numbered from 1
// again.
const Columns kNewerBurstHeader = {{"Month", "1-12"},
                                   {"Day", "1-31"},
                                   {"Year", nullptr},
                                   {"Hour", "0-23"},
                                   {"Minute", "0-59"},
                                   {"Second", "0-59.999"},
                                   {"Burst counter", nullptr},
                                   {"Ensemble counter", nullptr},
                                   {"Pressure", "dbar"},
                                   {"LE Distance", "m"},
                                   {"LE Quality", "counts"},
                                   {"AST Distance", "m"},
                                   {"AST Quality", "counts"},
                                   {"Heading", "degrees"},
                                   {"Pitch", "degrees"},
                                   {"Roll", "degrees"},
                                   {"AST time offset", "100us"},
                                   {"Number of beams", nullptr},
                                   {"Number of cells", nullptr}};
// The amplitudes are written out here because the unit is dB, while kAmplitude4 gives counts. The
// order of the 16 columns matches the cell part of the .dat description for the same instruments.
const Columns kNewerBurstCell = Join({kCellStart,
                                      kVelocityEnu4,
                                      {{"Amplitude (Beam1)", "dB"},
                                       {"Amplitude (Beam2)", "dB"},
                                       {"Amplitude (Beam3)", "dB"},
                                       {"Amplitude (Beam4)", "dB"}},
                                      kCorrelation4,
                                      kSpeedDirection});

// The burst samples, by include-velocity-time, surface tracking, SUV and
// family.
const Columns kAstDistances = {{"Pressure", "dbar"},
                               {"AST Distance1 (Beam4)", "m"},
                               {"AST Distance2 (Beam4)", "m"},
                               {"AST Quality (Beam4)", "counts"}};
const Columns kAttitude = {{"Heading", "degrees"}, {"Pitch", "degrees"}, {"Roll", "degrees"}};
const Columns kVelocityEnuComponents = {
    {"Velocity (East)", "m/s"}, {"Velocity (North)", "m/s"}, {"Velocity (Up)", "m/s"}};
const Columns kAnalog = {{"Analog input", nullptr}};
const Columns kPressureSpareAnalog = {
    {"Pressure", "dbar"}, {"Spare", nullptr}, {"Analog input", nullptr}};
const Columns kVelocityBeam3 = {
    {"Velocity (Beam1)", "m/s"}, {"Velocity (Beam2)", "m/s"}, {"Velocity (Beam3)", "m/s"}};
const Columns kVelocityBeam4 = Join({kVelocityBeam3, {{"Velocity (Beam4)", "m/s"}}});

// Picks the layout by priority: surface tracking with SUV, surface tracking alone, the profiler
// family, then everything else. suv has no effect without ast, and profiler has none with it. For
// example ast and suv without timed give 2 counters, 4 distance columns, 3 attitude, 3 velocity
// and 3 amplitude columns, 15 in total.
Columns BurstSampleList(bool timed, bool ast, bool suv, bool profiler) {
    // The date and the counters exclude each other in these lists: timed files start with six date
    // columns, the others with two counters. Both operands are constants of the same type, so the
    // reference binds to one of them without a copy.
    const Columns& lead = timed ? kDate : kCounters;
    if (ast && suv)
        return Join({lead, kAstDistances, kAttitude, kVelocityEnuComponents, kAmplitude3});
    // Without SUV there is no attitude, and one analog column stands in its place. The velocity
    // labels also depend on timed: the combined beam and axis names for timed files, plain beam
    // names otherwise. The layout has 17 columns when timed and 13 when not.
    if (ast)
        return Join(
            {lead, kAstDistances, kAnalog, timed ? kVelocityEnu3 : kVelocityBeam3, kAmplitude3});
    if (profiler) {
        // The timed profiler layout stops after the velocities and lists no amplitudes, giving 6 +
        // 3 + 3 + 1 = 13 columns. The untimed one below also comes to 13, since it has four fewer
        // lead columns but adds four amplitude columns.
        if (timed)
            return Join({lead, kPressureSpareAnalog, kVelocityEnu3, {{"Velocity (N/A)", "m/s"}}});
        return Join({lead,
                     kPressureSpareAnalog,
                     kVelocityEnu3,
                     {{"Velocity (N/A)", "m/s"}},
                     kAmplitude3,
                     {{"Amplitude (N/A)", "counts"}}});
    }
    // Timed files use the combined labels for the first three velocities but the plain "Beam4" for
    // the fourth, which is why kVelocityEnu4 with its "Beam4|Z2|Up2" does not fit here.
    if (timed)
        return Join({lead,
                     kPressureSpareAnalog,
                     kVelocityEnu3,
                     {{"Velocity (Beam4)", "m/s"}},
                     kAmplitude4});
    return Join({lead, kPressureSpareAnalog, kVelocityBeam4, kAmplitude4});
}

// The unit slot can carry any short remark: for the spectrum type it holds the meaning of the
// codes, which ends up in the parentheses where a unit would stand. Doubled blanks inside names
// are part of the line layout.
const Columns kWaveParameterList = {{"Month", "1-12"},
                                    {"Day", "1-31"},
                                    {"Year", nullptr},
                                    {"Hour", "0-23"},
                                    {"Minute", "0-59"},
                                    {"Second", "0-59"},
                                    {"Spectrum type", "0-Pressure, 1-Velocity, 3-AST"},
                                    {"Significant height (Hm0)", "m"},
                                    {"Mean 1/3 height (H3)", "m"},
                                    {"Mean 1/10 height (H10)", "m"},
                                    {"Maximum height (Hmax)", "m"},
                                    {"Mean Height (Hmean)", "m"},
                                    {"Mean  period (Tm02)", "s"},
                                    {"Peak period (Tp)", "s"},
                                    {"Mean zerocrossing period (Tz)", "s"},
                                    {"Mean 1/3 Period (T3)", "s"},
                                    {"Mean 1/10 Period (T10)", "s"},
                                    {"Maximum Period (Tmax)", "s"},
                                    {"Peak direction (DirTp)", "deg"},
                                    {"Directional spread (SprTp)", "deg"},
                                    {"Mean direction (Mdir)", "deg"},
                                    {"Unidirectivity index", nullptr},
                                    {"Mean Pressure", "dbar"},
                                    {"Mean AST distance", "m"},
                                    {"Mean AST distance (Ice)", "m"},
                                    {"No Detects", nullptr},
                                    {"Bad Detects", nullptr},
                                    {"Number of Zero-Crossings", nullptr},
                                    {"Current speed (wave cell)", "m/s"},
                                    {"Current direction (wave cell)", "degrees"},
                                    {"Error Code", nullptr}};

// ".was" and ".wdr": the frequency line, then the values of frequencies 1,
// 2 and n.
void AppendSpectrumText(std::string& out, const char* quantity, const char* unit) {
    // A label of two blanks already fills the label width, so the frequency line starts with five
    // blanks and shows no number. It keeps its alignment with the value lines, which count from 1.
    AppendColumnLine(out, "  ", {"Frequency Riduvi", "Hz"});
    AppendColumnLine(out, "1", {quantity, unit});
    AppendColumnLine(out, "2", {quantity, unit});
    out += "     .\n     .\n";
    AppendColumnLine(out, "n", {quantity, unit});
}

// Fixed text, copied into the report without formatting. The 90 columns follow from steps of 4
// degrees, 0 to 356. The default grid gives 48 rows up to 0.49 Hz and 98 rows up to 0.99 Hz.
constexpr std::string_view kFullDirSpectrumText =
    "Full Directional Spectrum:\n"
    "Each row is one frequency, with a matching start frequency\n"
    "and frequency step as the data in the energy file *.WAS\n"
    "(Note: Energy spectra for AST data can extend to a higher end\n"
    "frequency if configured in the processing settings).\n"
    "Default frequency is 0.02:0.01:[0.49 or 0.99] Hz \n"
    "Each column is dicretized by 4 degrees 0:4:356 degrees\n"
    " Burst 1  [rows = # frequencies]x[90 columns]   (Normalized-Energy/degree)\n"
    " Burst 2\n"
    "       .\n"
    "       .\n"
    " Burst n\n";

void AppendFourierText(std::string& out) {
    out += "Fourier Coefficients:\n";
    // Writes four lines for one burst, in the order A1, B1, A2, B2. The number is passed as text
    // so that the same code can print the placeholder burst "n".
    auto burst = [&out](const char* number) {
        for (const char* c : {"A1", "B1", "A2", "B2"})
            out += StrFormat(" Burst %s  %s [rows = # frequencies]\n", number, c);
    };
    burst("1");
    out += "       .\n       .\n";
    burst("n");
}

// 20 columns: the four-beam blocks of velocity, amplitude and correlation start at 9, 13 and 17.
const Columns kAstTimeSeriesList = {{"Burst counter", nullptr},
                                    {"Ensemble counter", nullptr},
                                    {"AST distance", "m"},
                                    {"Pressure", "dBar"},
                                    {"AST cell position", "m"},
                                    {"Heading", "degrees"},
                                    {"Pitch", "degrees"},
                                    {"Roll", "degrees"},
                                    {"AST cell velocity (Beam 1)", "m/s"},
                                    {"AST cell velocity (Beam 2)", "m/s"},
                                    {"AST cell velocity (Beam 3)", "m/s"},
                                    {"AST cell velocity (Beam 4)", "m/s"},
                                    {"AST cell amplitude (Beam 1)", "counts"},
                                    {"AST cell amplitude (Beam 2)", "counts"},
                                    {"AST cell amplitude (Beam 3)", "counts"},
                                    {"AST cell amplitude (Beam 4)", "counts"},
                                    {"AST cell correlation (Beam 1)", "%"},
                                    {"AST cell correlation (Beam 2)", "%"},
                                    {"AST cell correlation (Beam 3)", "%"},
                                    {"AST cell correlation (Beam 4)", "%"}};

// The date takes 1 to 6, the spectrum type is 7 and the limits of the band are 8 and 9. The list
// is joined at start-up, so kDate has to be defined above it.
const Columns kWaveBandList = Join({kDate,
                                    {{"Spectrum type", "0-Pressure, 1-Velocity, 3-AST"},
                                     {"Low frequency", "Hz"},
                                     {"High frequency", "Hz"},
                                     {"Significant height (Hm0)", "m"},
                                     {"Mean  period (Tm02)", "s"},
                                     {"Peak period (Tp)", "s"},
                                     {"Peak direction (DirTp)", "deg"},
                                     {"Directional spread (SprTp)", "deg"},
                                     {"Mean direction (Mdir)", "deg"},
                                     {"Error Code", nullptr}}});

// Processed and raw export flags of the described files.
enum : uint32_t {
    // The values are single bits tested against the caller's mask, so several files can be
    // described in one report. The order of the sections comes from the sequence of tests in
    // BuildDataFileFormatReport, not from the values: the wave burst files at 0x40 appear after
    // the NMEA file at 0x10000.
    kFlagVelocity = 0x2,
    kFlagAmplitude = 0x4,
    kFlagSensor = 0x8,
    kFlagWaveBurst = 0x40,
    kFlagCorrelation = 0x800,
    kFlagProfile = 0x1000,
    kFlagCsv = 0x2000,
    kFlagNmea = 0x10000,
    kFlagWaveParameters = 0x100000,
    kFlagEnergySpectrum = 0x200000,
    kFlagDirectionSpectrum = 0x400000,
    kFlagFullDirSpectrum = 0x800000,
    kFlagFourier = 0x1000000,
    kFlagAstTimeSeries = 0x2000000,
    kFlagWaveForce = 0x4000000,
    kFlagWaveBands = 0x10000000,
};

const char* YesNo(bool b) { return b ? "YES" : "NO"; }

const char* CoordinateSystemName(int32_t system) {
    // Any value other than 0 and 1, negative ones included, prints as "BEAM".
    return system == 0 ? "ENU" : system == 1 ? "XYZ" : "BEAM";
}

}  // namespace

std::string COndrelGUIDoc::BuildHeaderReport(const std::string& base, uint32_t flags,
                                             bool waveStatistics) {
    // The result covers the name line, the statistics and the hardware configuration. The
    // description of the data files is built separately by BuildDataFileFormatReport.
    std::string ext = m_rawFileInfo.GetExt();
    if (!m_bRawFileFound) {
        // Must run before the parts below are built, because they read m_rawFileInfo in either
        // case. The extension is then taken from the processed file, so that the name line shows
        // the source that was really found.
        CopyProcessedConfigToRaw();
        ext = m_processedFileInfo.GetExt();
    }
    // No line end follows the bracket, since the dashed line brings its own.
    std::string out = "[" + base + ext + "]";
    out += kDashLine;
    out += BuildStatisticsReport(flags, waveStatistics);
    out += BuildHardwareReport(m_rawFileInfo.m_conf, m_rawFileInfo.m_qv3rtConfig);
    out += '\n';
    return out;
}

std::string COndrelGUIDoc::BuildStatisticsReport(uint32_t flags, bool waveStatistics) {
    std::string out;
    // Compares the whole mask and does not test a bit: a mask of 1 prints N/A, while 3 goes on to
    // the real counts. The wave burst lines are left out in the first case too.
    if (flags == 1) {
        out += "Number of measurements                N/A\n";
        out += "Number of checksum errors             N/A\n";
    } else {
        out += StrFormat("Number of measurements                %d\n", m_nMeasurementCount);
        out += StrFormat("Number of checksum errors             %d\n", m_nChecksumErrorCount);
        if (waveStatistics && m_nWaveBurstCount > 0) {
            out += StrFormat("Number of wave bursts                 %d\n", m_nWaveBurstCount);
            out += StrFormat("Number of bad bursts                  %d\n", m_nBadBurstCount);
        }
        // Tested apart from the burst count, so skipped bursts are reported even if no burst was
        // counted.
        if (waveStatistics && m_nSkippedBurstCount > 0)
            out += StrFormat("Number of skipped bursts              %d\n", m_nSkippedBurstCount);
    }
    // Before any run or export accepted a record, the raw file's record span
    // stands for the window.
    const CDataInfo& s1 = m_rawFileInfo.m_stream1;
    const CDataInfo& s2 = m_rawFileInfo.m_stream2;
    // The fallback is stored in the members, so building this report changes the document and
    // later readers see the filled window. A time that is already set is kept. Stream 1 is
    // preferred; if both streams are null the member stays null and the line shows N/A.
    if (m_firstTimeInWindow.IsNull())
        m_firstTimeInWindow =
            s1.m_firstRecordTime.IsNull() ? s2.m_firstRecordTime : s1.m_firstRecordTime;
    // Decided independently of the first time, so the two ends of the window can come from
    // different streams.
    if (m_lastTimeInWindow.IsNull())
        m_lastTimeInWindow =
            s1.m_lastRecordTime.IsNull() ? s2.m_lastRecordTime : s1.m_lastRecordTime;
    auto timeLine = [&out](const char* title, const CSystemTime& t) {
        out += title;
        // The null test comes first, so Format is not called on a null time.
        out += t.IsNull() ? std::string("N/A") : t.Format();
        out += '\n';
    };
    timeLine("Time of first measurement             ", m_firstTimeInWindow);
    timeLine("Time of last measurement              ", m_lastTimeInWindow);
    return out;
}

std::string COndrelGUIDoc::BuildHardwareReport(const CKvConf& conf, const CQv3rtConfig& q) {
    std::string out = "\nHardware configuration";
    out += kDashLine;
    // The precision ends the copy after kQv3rtTextSize characters even if no terminating zero
    // turns up before that.
    out += StrFormat("Instrument name                       %.*s\n", kQv3rtTextSize,
                     q.m_instrumentName);
    out += StrFormat("Serial number                         %d\n", q.m_serialNumber);
    // Integer division drops the remainder, so 600500 prints as 600 kHz.
    out += StrFormat("Head frequency                        %d kHz\n", q.m_headFrequency / 1000);
    // Three numbers form one version text: 2, 14 and 3 print as "2.14_3".
    out += StrFormat("Firmware version                      %d.%d_%d\n", q.m_fpgaVersion,
                     q.m_firmwareVersion, q.m_firmwareMinorVersion);
    out += StrFormat("Pressure sensor                       %s\n", YesNo(q.m_hasPressureSensor));
    out += StrFormat("Compass                               %s\n", YesNo(q.m_hasCompass));
    out += StrFormat("Tilt sensor                           %s\n", YesNo(q.m_hasTiltSensor));
    out += StrFormat("Temperature sensor                    %s\n", YesNo(q.m_hasTemperatureSensor));
    out += StrFormat("Number of head beams                  %d\n", q.m_headBeams);

    out += "\nDeployment configuration";
    out += kDashLine;
    const unsigned planFlags = conf.GetPlanFileFlags();
    // Bit 0x10 selects the second plan. The same index is used for the plan, burst and average
    // settings below, which keeps the printed values from mixing two plans.
    const int plan = (planFlags & 0x10) ? 1 : 0;
    const Qv3rtPlanSettings& p = q.m_plan[plan];
    // Exactly 0.0 stands for a measured sound speed. Any other value is printed as an integer, and
    // the saturating cast keeps a value outside the int range from being undefined behaviour.
    const std::string soundSpeed = p.soundVelocity == 0.0
                                       ? std::string("MEASURED")
                                       : StrFormat("%d m/s", SaturateCast<int>(p.soundVelocity));
    out += StrFormat("Sound speed                           %s\n", soundSpeed.c_str());
    out += StrFormat("Salinity                              %.1lf ppt\n", p.salinity);
    out += StrFormat("Frequency                             %d kHz\n", p.frequency / 1000);
    // Without a vertical beam the middle text is empty but its blanks remain: 4 beams of 4 print
    // as "4  (4)", and 4 beams plus a vertical one, configured as 5, as "4 + vertical (5)".
    auto beamsLine = [&out](int beams, bool vertical, int configured) {
        out += StrFormat("Number of beams                       %d %s (%d)\n", beams,
                         vertical ? "+ vertical" : "", configured);
    };
    // Either of the bits 0x20 and 0x08 is enough to print the burst settings. Only one of the two
    // blocks appears: burst settings win whenever one of these bits is set, and average settings
    // are printed when neither is.
    if (planFlags & 0x28) {
        const Qv3rtBurstSettings& b = q.m_burst[plan];
        beamsLine(q.GetBurstNumberOfBeams(plan), q.HasBurstVerticalBeam(plan), b.beams);
        out += StrFormat("Blanking distance                     %.2lf m\n", b.blanking);
        out += StrFormat("Number of cells                       %d\n", b.cells);
        out += StrFormat("Cell size                             %.2lf m\n", b.cellSize);
        out += StrFormat("Power level                           %d dB\n", b.powerLevel);
        out += StrFormat("Number of pings                       %d\n", b.pings);
        // The interval comes from the plan, while the lines around it come from the burst
        // settings.
        out += StrFormat("Measurement interval                  %d sec\n", p.burstInterval);
        out += StrFormat("Sampling rate                         %d Hz\n", b.samplingRate);
        out += StrFormat("Number of samples                     %d\n", b.samples);
        out += StrFormat("Coordinate system                     %s\n",
                         CoordinateSystemName(b.coordSystem));
        out += StrFormat("Velocity range                        %.2lf m/s\n", b.velocityRange);
    } else {
        const Qv3rtAverageSettings& a = q.m_average[plan];
        beamsLine(q.GetAverageNumberOfBeams(plan), q.HasAverageVerticalBeam(plan), a.beams);
        out += StrFormat("Blanking distance                     %.2lf m\n", a.blanking);
        out += StrFormat("Number of cells                       %d\n", a.cells);
        out += StrFormat("Cell size                             %.2lf m\n", a.cellSize);
        out +=
            StrFormat("Multiplexing                          %s\n", a.multiplexing ? "ON" : "OFF");
        // The setting is inverted on output: broad bandwidth on means long range mode off.
        out += StrFormat("Long range mode                       %s\n",
                         a.broadBandwidth ? "OFF" : "ON");
        out += StrFormat("Power level                           %d dB\n", a.powerLevel);
        out += StrFormat("Number of pings                       %d\n", a.pings);
        // Two different intervals follow each other: the plan's time between measurements and, on
        // the next line, the averaging time from the average settings.
        out += StrFormat("Measurement interval                  %d sec\n", p.averageInterval);
        out += StrFormat("Average interval                      %d sec\n", a.averageInterval);
        out += StrFormat("Coordinate system                     %s\n",
                         CoordinateSystemName(a.coordSystem));
        out += StrFormat("Velocity range                        %.2lf m/s\n", a.velocityRange);
    }
    return out;
}

std::string COndrelGUIDoc::BuildDataFileFormatReport(const std::string& base, uint32_t flags,
                                                     bool rawPings) const {
    // The layout is chosen from m_config, not from the m_conf and m_qv3rtConfig that the hardware
    // report prints.
    const CConfig& m = m_rawFileInfo.m_config;
    const int beams = m.beams;
    const bool hr = m.highResolution != 0;
    const bool zCell = m.zCellEnabled != 0;
    const bool newer = m.qv3rtMode != 0;
    const bool timed = m_nIncludeVelocityTime != 0;
    // High-resolution data and raw pings both carry burst and ensemble counters in their lines.
    // This one value controls the beam files and, unless distance measurement is on, the sensor
    // file.
    const bool counters = hr || rawPings;

    std::string out;
    // With flags 0 no test below succeeds either, so the result is an empty string. The title has
    // no line end because the first section starts with the dashed line.
    if (flags != 0) out += "\nData file format";
    // Opens a section with the separator and the file name. The suffix has to bring the rest of
    // the name line including its line end, as nothing is added after it.
    auto section = [&](const char* suffix) {
        out += kDashLine;
        out += '[';
        out += base;
        out += suffix;
    };
    static const char* const kVelocitySuffix[] = {".v1]\n", ".v2]\n", ".v3]\n", ".v4]\n"};
    static const char* const kAmplitudeSuffix[] = {".a1]\n", ".a2]\n", ".a3]\n", ".a4]\n"};
    static const char* const kCorrelationSuffix[] = {".c1]\n", ".c2]\n", ".c3]\n", ".c4]\n"};
    // With a Z cell the first two cells are named 0 and 1 instead of 1 and 2. This reaches the
    // velocity and amplitude files; the correlation files pass a fixed 1.
    const int firstCell = zCell ? 0 : 1;

    if (flags & kFlagVelocity) {
        // Two limits apply: beams gives the number of files, and 4 is the size of the suffix and
        // label tables. A head with 5 beams would still get four sections.
        for (int k = 0; k < 4 && k < beams; ++k) {
            section(kVelocitySuffix[k]);
            AppendBeamList(out, kVelocityBeams, k, counters, firstCell, false);
        }
        // The .hr2 file has no flag of its own and is described along with the velocity files.
        if (hr) {
            section(".hr2]\n");
            AppendColumns(out, kHrList);
        }
    }
    if (flags & kFlagAmplitude) {
        for (int k = 0; k < 4 && k < beams; ++k) {
            section(kAmplitudeSuffix[k]);
            AppendBeamList(out, kAmplitudeBeams, k, counters, firstCell, false);
        }
    }
    // The flag alone is not enough: without high resolution and without qv3rtMode the correlation
    // files are skipped silently.
    if ((flags & kFlagCorrelation) && (hr || newer)) {
        for (int k = 0; k < 4 && k < beams; ++k) {
            section(kCorrelationSuffix[k]);
            // A line end follows only the fourth beam of a file set without counters.
            // High-resolution data has counters, so this happens just for the newer instruments
            // without raw pings; the next separator then stands after a blank line.
            AppendBeamList(out, kCorrelationBeams, k, counters, 1, k == 3 && !counters);
        }
    }
    if (flags & kFlagSensor) {
        section(".sen]\n");
        // Distance measurement is tested first and wins over the counters, so that list has
        // neither the counters nor the pressure column.
        AppendColumns(out, m.distanceMeasurement ? SensorListWithDistance()
                           : counters            ? SensorListWithCounters()
                                                 : SensorList());
    }
    if (flags & kFlagProfile) {
        section(".dat]\n");
        // High resolution is tested before the instrument generation and decides the layout on its
        // own. Its cell part has 13 measured columns followed by six spares numbered 14 to 19; the
        // parentheses in Columns(6, ...) are what make six copies of the one column.
        if (hr) {
            AppendProfileList(out, Join({SensorListWithCounters(), kBeamsCells}), true,
                              Join({kCellStart, kVelocityEnu3, kAmplitude3, kCorrelation3,
                                    kSpeedDirection, Columns(6, Column{"Spare", nullptr})}),
                              true);
        } else if (!newer) {
            // This cell list has exactly 10 columns, so the wide label form shows only on the last
            // one, as " 10  Direction".
            AppendProfileList(out, Join({SensorList(), kBeamsCells}), true,
                              Join({kCellStart, kVelocityEnu3, kAmplitude3, kSpeedDirection}),
                              true);
        } else {
            // The raw-ping header is spelled out instead of using SensorListWithCounters, because
            // that list gives the seconds with decimals while this one uses the whole seconds of
            // kDate. It has 21 columns against 19 without raw pings.
            const Columns header =
                rawPings
                    ? Join({kDate, kCounters, kSensorHead, kPressure, kSensorTail, kBeamsCells})
                    : Join({SensorList(), kBeamsCells});
            // The newer layout has no blank line between the two parts and uses the normal labels,
            // so its tenth column starts with "10   " and not " 10  ".
            AppendProfileList(
                out, header, false,
                Join({kCellStart, kVelocityEnu4, kAmplitude4, kCorrelation4, kSpeedDirection}),
                false);
        }
        out += '\n';
    }
    if (flags & kFlagCsv) {
        section(".csv]\n");
        AppendColumns(out, kCsvList);
        // The numbers are fixed text that refers to the last two entries of kCsvList.
        out += "10-11 repeated for all cells in profile.\n\n";
    }
    if (flags & kFlagNmea) {
        section(".nmea]\n");
        out += " Refer to Interface Guide for format description.\n\n";
    }
    // One flag describes two files, the burst headers and the samples. For the newer instruments
    // the sample layout is fixed; timed, surface tracking, SUV and family matter only in the older
    // branch.
    if (flags & kFlagWaveBurst) {
        section(".whd]\n");
        if (newer)
            AppendBurstHeaderShort(out);
        else
            AppendColumns(out, kBurstHeaderLong);
        out += '\n';
        section(".wad]\n");
        if (newer) {
            out += "Header...\n";
            AppendColumns(out, kNewerBurstHeader);
            out += "Velocity profile...\n";
            AppendColumns(out, kNewerBurstCell);
            out += kRepeated;
        } else {
            AppendColumns(out, BurstSampleList(timed, m.astOption != 0, m.suvEnabled != 0,
                                               m.family == kFamilyProfiler));
        }
        out += '\n';
    }
    if (flags & kFlagWaveParameters) {
        section(".wap]\n");
        AppendColumns(out, kWaveParameterList);
        out += '\n';
    }
    if (flags & kFlagEnergySpectrum) {
        section(".was]\n");
        // The spectrum files share one text layout, so only the quantity and the unit are passed.
        // The dots and the line for "n" stand for the remaining frequencies.
        AppendSpectrumText(out, "Power Spectrum", "m^2/Hz");
        out += '\n';
    }
    if (flags & kFlagDirectionSpectrum) {
        section(".wdr]\n");
        AppendSpectrumText(out, "Directional Spectrum", "deg");
        out += '\n';
    }
    if (flags & kFlagFullDirSpectrum) {
        section(".wds]\n");
        out += kFullDirSpectrumText;
        out += '\n';
    }
    // Adds a single line that names the import format, without a column list.
    if (flags & kFlagWaveForce) {
        section(".wft\n");
        out += "Format for WaveForce Tecknologies Wariduvi import\n\n";
    }
    if (flags & kFlagFourier) {
        section(".wcf]\n");
        AppendFourierText(out);
        out += '\n';
    }
    // The list is printed in full whatever the number of beams, so four-beam columns appear for
    // heads with fewer beams too.
    if (flags & kFlagAstTimeSeries) {
        section(".wst]\n");
        AppendColumns(out, kAstTimeSeriesList);
        out += '\n';
    }
    if (flags & kFlagWaveBands) {
        section(".wbd\n");
        AppendColumns(out, kWaveBandList);
        out += '\n';
    }
    return out;
}
