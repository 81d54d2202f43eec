// The "User Settings" category: the deployment settings of a classic
// instrument as its deployment model holds them, by family.
//
// Units of the model: blanking, transmit, receive and ping distances and the
// Z-cell blanking in cm along the beam; cell sizes, pulse distance, ranges and
// the stage offset in m; intervals in s.
#include <cmath>
#include <iterator>
#include <string>

#include "core/datarecord.h"
#include "core/seawater.h"
#include "core/systemtime.h"
#include "documents/propertytree.h"
#include "documents/propertytree_rows.h"
#include "platform/base/format.h"

using namespace propertyrows;

namespace {

// Bundles what the row functions need, since function pointers cannot capture. Most rows read the
// decoded model; those whose value is taken from the stored configuration itself go through conf.
// Both are references and must outlive the pass over the rows.
struct SettingsSource {
    const CConfig& model;
    const CKvConf& conf;
    int family;
    // The second family is optional; its default of -1 relies on no instrument family having that
    // code.
    bool FamilyIn(int a, int b = -1) const { return family == a || family == b; }
    // Shared by two conditions below, so that the wave cell row and the AST window rows of the
    // wave family depend on the same mode.
    bool WaveCellModeZero() const { return model.waveCellPositionMode == 0; }
};
using SettingsRow = PropertyRow<SettingsSource>;

// Whole centimetres of a length in m. The lengths come in 0.01 m steps, so a
// product just below the whole number is the binary form of that number and
// counts as it.
int TruncatedCm(double metres) { return static_cast<int>(std::trunc(metres * 100.0 + 1e-6)); }

// Cuts and does not round: 0.296 m shows as "29 cm". The small addition in TruncatedCm matters for
// a length such as 0.29 m, whose product with 100 is 28.999999999999996 in binary; without it the
// text would be "28 cm".
std::string CellSizeText(double metres) { return StrFormat("%d cm", TruncatedCm(metres)); }

// A blanking distance in cm along the beam, shown vertically in 0.05 m steps.
std::string BlankingStepText(double blankingCm) {
    // There are 20 steps of 0.05 m in a metre. A vertical distance of 0.37 m gives 7.4 steps,
    // which round to 7 and show as "0.35 m". The conversion to vertical comes before the rounding,
    // so that the steps lie on the vertical scale.
    return MetresText(Nearest(ToVerticalDistance(blankingCm * 0.01) * 20.0) * 0.05);
}

// A length in cm shown in m to the centimetre.
std::string CentimetresAsMetres(double cm) { return MetresText(Nearest(cm) * 0.01); }

// Any value other than 0 counts as on.
std::string SwitchValue(int on) { return SwitchText(on != 0); }
// Stricter than SwitchValue: only 1 counts as on, so a setting of 2 shows "DISABLED". The two are
// not interchangeable for fields that can hold more than 0 and 1.
std::string EnabledWhenOne(int setting) { return SwitchText(setting == 1); }

// The high-rate velocimeter's nominal velocity ranges, by index; an index
// beyond the table is shown as its number.
constexpr const char* kNominalVelocityRanges[] = {"7.00", "4.00", "2.00", "1.00",
                                                  "0.30", "0.10", "0.01"};
std::string NominalVelocityRangeText(int index) {
    // The cast keeps the comparison signed; against the unsigned size a mixed comparison would
    // convert the index. Index 1 gives 4.00 m/s, while 7, the first beyond the table, shows as
    // "7".
    if (index < 0 || index >= static_cast<int>(std::size(kNominalVelocityRanges)))
        return NumberText(index);
    // The plus-minus sign, U+00B1.
    return StrFormat("\u00B1 %s m/s", kNominalVelocityRanges[index]);
}

// The average-interval field of the high-rate velocimeter holds 512 / rate.
std::string VelocimeterSamplingRateText(int averageField) {
    // Guards the division below; a field of 0 has no rate to show.
    if (averageField == 0) return "N/A";
    // Integer division: a field of 8 gives 64 Hz, and 3 gives 170 Hz with the fraction dropped.
    return StrFormat("%d Hz", 512 / averageField);
}

// The velocimeter reads the same field as the other families but names its codes differently: 1 is
// "SLOW" here and "STANDARD" in AnalogInputText. Keep the two tables apart.
const char* VelocimeterAnalogInputText(int mode) {
    static const char* const kTexts[] = {"NONE", "SLOW", "FAST"};
    return TableText(kTexts, mode, "NONE");
}

// Used by the common rows. The high-resolution rows do not use it, since they know only "PROFILE"
// for 1 and "NONE" for the rest.
const char* AnalogInputText(int mode) {
    static const char* const kTexts[] = {"NONE", "STANDARD", "WAVE"};
    return TableText(kTexts, mode, "NONE");
}

// Codes 2 and 1 name a rate directly. For any other code the head frequency decides, with the
// limit at 410 kHz: code 0 gives "1 Hz" at 600000 Hz and "0.75 Hz" at 400000 Hz.
std::string WaveSamplingRateText(const CConfig& m) {
    if (m.waveSamplingRateCode == 2) return "0.75 Hz";
    if (m.waveSamplingRateCode == 1) return "2 Hz";
    return m.frequencyHz >= 410000.0 ? "1 Hz" : "0.75 Hz";
}

// The same mode also selects which one of the distance to the bottom, the distance to the surface
// and the requested velocity range appears in the high-resolution rows. Their conditions cover 0,
// 1 and everything else, just as the texts do, so a change here must be matched there.
const char* OrientationText(int mode) {
    static const char* const kTexts[] = {"DOWNLOOKING", "UPLOOKING SHALLOW WATER"};
    return TableText(kTexts, mode, "UPLOOKING DEEP WATER");
}

// CKvConf::GetSoftwareVersion scales user word 72 by 0.0001; the rows work
// on the word.
int SoftwareVersionWord(const CKvConf& k) {
    // Rounded and not cast, because the scaled double may lie slightly below the true value, and a
    // cast would then give a word one too small and with it a different beta number.
    return static_cast<int>(std::lround(k.GetSoftwareVersion() * 10000.0));
}

// The last two decimal digits of the word are the beta number and the digits above them the
// version: 13600 gives "1.36" and 13604 gives "1.36 Beta4". A word of 0 means that no version is
// stored.
std::string SoftwareVersionText(int v) {
    if (v == 0) return "N/A";
    const int beta = v % 100;
    if (beta == 0) return StrFormat("%.2lf", v / 10000.0);
    // The beta is subtracted before the division so that it cannot round the version up: 13699
    // must give "1.36 Beta99", while 1.3699 printed to two decimals would read 1.37.
    return StrFormat("%.2lf Beta%d", (v - beta) / 10000.0, beta);
}

// The one fixed date-time form of the texts the program writes.
std::string DeploymentTimeText(double oleDate) {
    SYSTEMTIME st;
    // The conversion fails for a date it cannot represent; st is then not used, and the fixed
    // invalid-date text is shown instead.
    if (!COleDateTime(oleDate).GetAsSystemTime(st)) return kInvalidDateTimeText;
    return FormatDateTimeText(st);
}

// Code and text are paired because the codes have a gap between 10 and 20, which rules out a table
// indexed by the code.
struct StartCommand {
    int code;
    const char* text;
};
constexpr StartCommand kStartCommands[] = {
    {0, "Sensors only"},
    {1, "Serial output only"},
    {2, "Serial output with recorder"},
    {3, "Recorder deployment"},
    {4, "Append"},
    {5, "Test"},
    {6, "Probe check"},
    {7, "Range check"},
    {8, "Stage check"},
    {9, "SDI-12"},
    {10, "Single wave burst"},
    {20, "None"},
};
// A code without an entry, such as 11, shows as its number, so an unexpected setting remains
// visible in the pane.
std::string StartCommandText(int code) {
    for (const StartCommand& c : kStartCommands)
        if (c.code == code) return c.text;
    return NumberText(code);
}

// Plan-file flags: bit 1 tells that bit 0 holds the CRC download state.
std::string CrcDownloadText(int flags) {
    // The validity bit has to be tested first: flags 3 give "ON" and 2 give "OFF", but 1 gives
    // "Unknown" although bit 0 is set.
    if ((flags & 0x2) == 0) return "Unknown";
    return OnOffText((flags & 0x1) != 0);
}

// ---- Values that several families show alike ----

std::string MeasurementIntervalValue(const SettingsSource& s) {
    return SecondsText(s.model.measurementInterval);
}
// A named function instead of a lambda in a row, as are its neighbours, so that several family
// tables can point to the same one and show the value alike.
std::string AverageIntervalValue(const SettingsSource& s) {
    return SecondsText(s.model.averageInterval);
}
std::string MeasurementLoadValue(const SettingsSource& s) {
    return PercentText(s.model.measurementLoad);
}
std::string TransmitPulseLengthValue(const SettingsSource& s) {
    // Rounds to the nearest centimetre: 37.4 cm shows as "0.37 m".
    return CentimetresAsMetres(s.model.transmitLengthCm);
}
std::string VerticalCellSizeValue(const SettingsSource& s) {
    // The stored size lies along the beam, so it is converted to vertical first; cutting to whole
    // centimetres before that would add a second loss.
    return CellSizeText(ToVerticalDistance(s.model.cellSize));
}
std::string BlankingStepValue(const SettingsSource& s) {
    // For the families that show blanking vertically in steps. The point meter shows it along the
    // beam and unstepped, and the high-resolution profiler vertically but without the steps.
    return BlankingStepText(s.model.blankingCm);
}
std::string CompassUpdateRateValue(const SettingsSource& s) {
    return SecondsText(s.model.compassUpdateRate);
}
std::string DiagnosticsSwitchValue(const SettingsSource& s) {
    return SwitchValue(s.model.diagnosticsEnabled);
}
// The diagnostics interval and the wave interval share the configuration's
// 32-bit word.
std::string DiagnosticsIntervalValue(const SettingsSource& s) {
    // Also serves the "Wave - Interval" row. In the profiler table the two uses exclude each other
    // by family, so the shared word appears there under one caption only.
    return SecondsText(static_cast<int>(s.conf.GetDiagnosticsInterval()));
}
// The diagnostics samples value, an average interval for the families other
// than the single-point meter.
std::string DiagnosticsAverageValue(const SettingsSource& s) {
    return SecondsText(s.model.diagnosticsSamples);
}
// The diagnostics cell-or-beams value: a number of beams for the families
// other than the single-point meter.
std::string DiagnosticsBeamsValue(const SettingsSource& s) {
    return NumberText(s.model.diagnosticsCellOrBeams);
}
std::string DiagnosticsPingsValue(const SettingsSource& s) {
    return NumberText(s.model.diagnosticsPings);
}
std::string PowerOutputValue(const SettingsSource& s) {
    // The power output setting is on only when it is exactly 1, unlike the diagnostics and wave
    // switches, which accept any value that is not 0.
    return EnabledWhenOne(s.model.powerOutputEnabled);
}

// ---- Family rows ----

const SettingsRow kPointMeterRows[] = {
    {"Measurement interval", MeasurementIntervalValue},
    {"Sampling rate",
     [](const SettingsSource& s) -> std::string {
         // Read from the stored configuration and not from the model, as the single flag that
         // separates the 4 Hz setting from the rest.
         return s.conf.IsSamplingRate4Hz() ? "4 Hz" : "NORMAL";
     }},
    {"Average interval", AverageIntervalValue},
    {"Measurement load", MeasurementLoadValue},
    {"Transmit pulse length", TransmitPulseLengthValue},
    {"Blanking distance",
     [](const SettingsSource& s) { return MetresText(s.model.blankingCm * 0.01); }},
    {"Compass update rate", CompassUpdateRateValue},
    {"Diagnostics measurements", DiagnosticsSwitchValue},
    {"Diag - Interval", DiagnosticsIntervalValue},
    {"Diag - #Samples",
     [](const SettingsSource& s) { return NumberText(s.model.diagnosticsSamples); }},
    {"Diag - Cell number",
     [](const SettingsSource& s) { return NumberText(s.model.diagnosticsCellOrBeams); }},
    {"Diag - #Pings", DiagnosticsPingsValue},
};

// This family reuses general fields with meanings of its own; the average interval, for one, is
// the source of its sampling rate. It also lists its power output and analog inputs itself, and
// ShowsSensorPower keeps the common rows from repeating them.
const SettingsRow kVelocimeterRows[] = {
    {"Sampling rate",
     [](const SettingsSource& s) { return VelocimeterSamplingRateText(s.model.averageInterval); }},
    {"Nominal velocity range",
     [](const SettingsSource& s) { return NominalVelocityRangeText(s.model.velocityRangeIndex); }},
    {"Burst interval",
     [](const SettingsSource& s) -> std::string {
         // No samples per burst means continuous sampling, so the stored interval has no meaning
         // and is not shown. The next row tests the same value and disappears in that case; keep
         // the two in step.
         if (s.conf.GetSamplesPerBurst() == 0) return "CONTINUOUS";
         return SecondsText(s.model.measurementInterval);
     }},
    {"Samples per burst",
     [](const SettingsSource& s) { return NumberText(s.conf.GetSamplesPerBurst()); },
     [](const SettingsSource& s) { return s.conf.GetSamplesPerBurst() != 0; }},
    {"Sampling volume",
     [](const SettingsSource& s) {
         // The volume spans the transmitted pulse and the receive window.
         const double volumeCm = s.model.transmitLengthCm + s.model.receiveLengthCm;
         // Hundredths of a centimetre are tenths of a millimetre, so this rounds to 0.1 mm: 1.49
         // cm becomes 149 and shows as "14.9 mm".
         return StrFormat("%.1lf mm", Nearest(volumeCm * 100.0) * 0.1);
     }},
    {"Measurement load", MeasurementLoadValue},
    {"Transmit length",
     [](const SettingsSource& s) {
         // The same rounding to 0.1 mm as for the sampling volume, applied to the transmitted part
         // alone. The receive length in the next row is shown in metres to the centimetre.
         return StrFormat("%.1lf mm", Nearest(s.model.transmitLengthCm * 100.0) * 0.1);
     }},
    {"Receive length",
     [](const SettingsSource& s) { return CentimetresAsMetres(s.model.receiveLengthCm); }},
    {"Analog output",
     [](const SettingsSource& s) { return EnabledWhenOne(s.model.analogOutputEnabled); }},
    {"Analog input 1",
     [](const SettingsSource& s) -> std::string {
         // Needs the velocimeter's own table; the common one would name the same code differently.
         return VelocimeterAnalogInputText(s.model.analogInput1Type);
     }},
    {"Analog input 2",
     [](const SettingsSource& s) -> std::string {
         return VelocimeterAnalogInputText(s.model.analogInput2Type);
     }},
    {"Power output", PowerOutputValue},
    {"Output format",
     [](const SettingsSource& s) -> std::string {
         // The result is compared with 1 and not taken as true or false, so any other value falls
         // to the second text.
         return s.conf.IsAdvOutputFormat() == 1 ? "ADV" : "ZUNDEL";
     }},
    {"Velocity scaling",
     [](const SettingsSource& s) -> std::string {
         return s.conf.IsVelocityScalingTenthMm() ? "0.1 mm" : "1 mm";
     }},
};

// Gates the three Z-cell rows together, so that they appear or vanish as a group.
bool HasZCell(const SettingsSource& s) { return s.model.zCellEnabled != 0; }
// Gates the diagnostics rows of the profiler table. HasWaves covers the other two families that
// use the table, so a file shows either the diagnostics group or the wave group.
bool IsLongRange(const SettingsSource& s) { return s.family == kFamilyLongRangeProfiler; }
bool HasWaves(const SettingsSource& s) { return s.FamilyIn(kFamilyProfiler, kFamilyWave); }
// The profiler shows its wave cell size regardless of the mode; the wave family shows it only in
// position mode 0.
bool ShowsWaveCell(const SettingsSource& s) {
    return s.family == kFamilyProfiler || (s.family == kFamilyWave && s.WaveCellModeZero());
}
// All three conditions must hold for the AST window, first peak and threshold rows. The SUV mode
// row has a condition of its own, which leaves out the cell position mode and can therefore appear
// without the others.
bool ShowsAstWindow(const SettingsSource& s) {
    return s.family == kFamilyWave && s.WaveCellModeZero() && s.model.astOption != 0;
}

// Shared by the profiler, wave and long-range families, whose differences lie in the row
// conditions. Rows without a condition appear for all three. The ordinary cell size is converted
// to vertical and cut to whole centimetres, while the Z-cell size is cut in the same way but taken
// as stored.
const SettingsRow kProfilerRows[] = {
    {"Profile interval", MeasurementIntervalValue},
    {"#Cells", [](const SettingsSource& s) { return NumberText(s.model.cells); }},
    {"Cell size", VerticalCellSizeValue},
    {"Average interval", AverageIntervalValue},
    {"Measurement load", MeasurementLoadValue},
    {"Transmit pulse length", TransmitPulseLengthValue},
    {"Blanking distance", BlankingStepValue},
    {"Z-cell - Cell size", [](const SettingsSource& s) { return CellSizeText(s.model.zCellSize); },
     HasZCell},
    {"Z-cell - Blanking distance",
     [](const SettingsSource& s) { return CentimetresAsMetres(s.model.zCellBlankingCm); },
     HasZCell},
    {"Z-cell - Powerlevel",
     [](const SettingsSource& s) -> std::string { return PowerLevelText(s.model.powerLevel2); },
     HasZCell},
    {"Compass update rate", CompassUpdateRateValue},
    {"Diagnostics measurements", DiagnosticsSwitchValue, IsLongRange},
    {"Diag - Interval", DiagnosticsIntervalValue, IsLongRange},
    {"Diag - Average interval", DiagnosticsAverageValue, IsLongRange},
    {"Diag - #Beams", DiagnosticsBeamsValue, IsLongRange},
    {"Diag - #Pings", DiagnosticsPingsValue, IsLongRange},
    {"Distance measurements",
     [](const SettingsSource& s) { return SwitchValue(s.model.distanceMeasurement); },
     [](const SettingsSource& s) { return s.family == kFamilyProfiler; }},
    {"Wave measurements", [](const SettingsSource& s) { return SwitchValue(s.model.waveEnabled); },
     HasWaves},
    {"Wave - Interval", DiagnosticsIntervalValue, HasWaves},
    {"Wave - #Samples",
     [](const SettingsSource& s) { return NumberText(s.conf.GetWaveNumberOfSamples()); }, HasWaves},
    {"Wave - Sampling rate", [](const SettingsSource& s) { return WaveSamplingRateText(s.model); },
     HasWaves},
    {"Wave - Cell size",
     [](const SettingsSource& s) {
         // Rounded to the centimetre before formatting, halves away from zero: 1.994 m becomes 199
         // and shows as "1.99 m".
         return MetresText(Nearest(s.model.waveCellSize * 100.0) * 0.01);
     },
     ShowsWaveCell},
    {"Wave - AST windows start",
     [](const SettingsSource& s) { return MetresText(s.model.astWindowStart); }, ShowsAstWindow},
    {"Wave - AST windows size",
     [](const SettingsSource& s) { return StrFormat("%.2lf", s.model.astWindowSize); },
     ShowsAstWindow},
    {"Wave - AST find first peak",
     [](const SettingsSource& s) { return SwitchValue(s.model.astFindFirstPeak); }, ShowsAstWindow},
    {"Wave - AST quality threshold",
     [](const SettingsSource& s) { return NumberText(s.model.astThreshold); }, ShowsAstWindow},
    {"Wave - AST SUV mode", [](const SettingsSource& s) { return SwitchValue(s.model.suvEnabled); },
     [](const SettingsSource& s) { return s.family == kFamilyWave && s.model.astOption != 0; }},
};

// The high-resolution profiler chooses its pulse distance by the mounting:
// hrLagMode 0 from the distance to the bottom, 1 from the distance to the
// surface, otherwise from a requested velocity range.
const SettingsRow kHighResolutionRows[] = {
    {"Measurement interval", MeasurementIntervalValue},
    {"Cell size", VerticalCellSizeValue},
    {"Orientation",
     [](const SettingsSource& s) -> std::string { return OrientationText(s.model.hrLagMode); }},
    {"Distance to bottom",
     [](const SettingsSource& s) { return MetresText(s.model.hrProfileRange); },
     [](const SettingsSource& s) { return s.model.hrLagMode == 0; }},
    {"Distance to surface",
     [](const SettingsSource& s) { return MetresText(s.model.hrProfileRange2); },
     [](const SettingsSource& s) { return s.model.hrLagMode == 1; }},
    {"Requested vel.range",
     [](const SettingsSource& s) { return MetresText(s.model.hrVelocityRange); },
     [](const SettingsSource& s) { return s.model.hrLagMode != 0 && s.model.hrLagMode != 1; }},
    {"Pulse distance",
     [](const SettingsSource& s) {
         // The stored distance is in metres along the beam, so only the conversion to vertical is
         // needed and no change of unit.
         return MetresText(ToVerticalDistance(s.model.pulseDistanceLag1));
     }},
    {"Profile range", [](const SettingsSource& s) { return MetresText(s.model.profileRange); }},
    {"Horiz. vel. range",
     [](const SettingsSource& s) {
         return StrFormat("%.2lf m/s", s.model.horizontalVelocityRange);
     }},
    {"Vert. vel. range",
     [](const SettingsSource& s) { return StrFormat("%.2lf m/s", s.model.verticalVelocityRange); }},
    {"Number of cells", [](const SettingsSource& s) { return NumberText(s.model.cells); }},
    {"Average interval", AverageIntervalValue},
    {"Blanking distance",
     [](const SettingsSource& s) {
         // Converted to vertical while still in centimetres, then scaled to metres. It is shown to
         // the centimetre, without the 0.05 m steps that BlankingStepText applies for the other
         // profilers.
         return MetresText(ToVerticalDistance(s.model.blankingCm) * 0.01);
     }},
    {"Measurement load",
     [](const SettingsSource& s) { return PercentText(s.model.measurementLoadHr); }},
    {"Reduced power first ping",
     [](const SettingsSource& s) -> std::string { return OnOffText(s.model.hrBits68a != 0); }},
    {"Samples per burst",
     [](const SettingsSource& s) -> std::string {
         // Outside burst mode the row stays in place with "N/A" and does not disappear, so the
         // stored count is not mistaken for an active setting. The sampling rate row does the
         // same.
         if (!s.model.burstMode) return "N/A";
         return NumberText(s.model.samplesPerBurst);
     }},
    {"Sampling rate (Hz)",
     [](const SettingsSource& s) -> std::string {
         if (!s.model.burstMode) return "N/A";
         // The model holds a code and not a rate; CConfig translates it, and the unit stands in
         // the caption.
         return NumberText(CConfig::GetSamplingRateHz(s.model.samplingRateCode));
     }},
    {"Analog input #1",
     [](const SettingsSource& s) -> std::string {
         // Only type 1 has a name for this family; codes 2 and up read "NONE" here, though
         // AnalogInputText would name 2 "WAVE".
         return s.model.analogInput1Type == 1 ? "PROFILE" : "NONE";
     }},
    {"Analog input #2",
     [](const SettingsSource& s) -> std::string {
         return s.model.analogInput2Type == 1 ? "PROFILE" : "NONE";
     }},
    {"Power output", PowerOutputValue},
};

// No row here has a condition, so the diagnostics and stage details are listed even while their
// switch shows "DISABLED". The stage power level goes through the same code table as the
// instrument's own power level.
const SettingsRow kSmallMeterRows[] = {
    {"Measurement interval", MeasurementIntervalValue},
    {"Average interval", AverageIntervalValue},
    {"Cell size", VerticalCellSizeValue},
    {"Blanking distance", BlankingStepValue},
    {"Measurement load", MeasurementLoadValue},
    {"Diagnostics measurements", DiagnosticsSwitchValue},
    {"Diag - Interval", DiagnosticsIntervalValue},
    {"Diag - Average interval", DiagnosticsAverageValue},
    {"Diag - #Beams", DiagnosticsBeamsValue},
    {"Diag - #Pings", DiagnosticsPingsValue},
    // The wave switch of this family switches the stage measurements.
    {"Stage measurements",
     [](const SettingsSource& s) { return SwitchValue(s.model.waveEnabled); }},
    {"Stage - Powerlevel",
     [](const SettingsSource& s) -> std::string { return PowerLevelText(s.model.stagePingMode); }},
    {"Stage - Offset",
     [](const SettingsSource& s) { return MetresText(s.model.stageCellPosition); }},
    {"Stage - Average interval",
     [](const SettingsSource& s) { return SecondsText(s.model.stageAverageInterval); }},
    {"Stage - Quality threshold",
     [](const SettingsSource& s) { return NumberText(s.model.stageQualityThreshold); }},
    {"Stage - #Pings",
     [](const SettingsSource& s) { return NumberText(s.model.smallMeterWord444); }},
};

// ---- Rows of every family ----

bool ShowsSensorPower(const SettingsSource& s) {
    // Prevents duplicates: the velocimeter and high-resolution tables already contain the power
    // output and both analog inputs. The laboratory velocimeter has no table of its own and is not
    // excluded, so it gets these rows from here.
    return s.family != kFamilyVelocimeter && !s.model.highResolution;
}

// Appended after the family's table, and the only rows for a family without one. A row added here
// appears for every family, so give it a condition if some family's table already shows the value.
const SettingsRow kCommonRows[] = {
    {"Power output", PowerOutputValue, ShowsSensorPower},
    {"Analog input 1",
     [](const SettingsSource& s) -> std::string {
         return AnalogInputText(s.model.analogInput1Type);
     },
     ShowsSensorPower},
    {"Analog input 2",
     [](const SettingsSource& s) -> std::string {
         return AnalogInputText(s.model.analogInput2Type);
     },
     ShowsSensorPower},
    {"Powerlevel",
     [](const SettingsSource& s) -> std::string { return PowerLevelText(s.model.powerLevel); }},
    {"Coordinate system",
     [](const SettingsSource& s) -> std::string {
         return CoordinateSystemText(s.model.coordinateSystem);
     }},
    {"Sound speed",
     [](const SettingsSource& s) -> std::string {
         // Only a setting of 1 means that the user fixed the speed; for any other value the stored
         // speed is ignored. A fixed speed is cut to whole metres per second.
         if (s.model.userSoundSpeed != 1) return "MEASURED";
         return StrFormat("%d m/s", static_cast<int>(s.model.soundSpeed));
     }},
    {"Salinity",
     [](const SettingsSource& s) -> std::string {
         // Depends on the same zero word that makes the software version row read "N/A": without a
         // stored version the salinity field is not shown as a value.
         if (SoftwareVersionWord(s.conf) == 0) return "N/A";
         return StrFormat("%.1lf ppt", s.model.salinity);
     }},
    {"Distance between pings",
     [](const SettingsSource& s) { return CentimetresAsMetres(s.model.pingDistanceCm); }},
    {"#Beams", [](const SettingsSource& s) { return NumberText(s.model.beams); }},
    {"#Pings per burst", [](const SettingsSource& s) { return NumberText(s.model.pingsPerBurst); },
     [](const SettingsSource& s) { return s.family != kFamilyVelocimeter; }},
    {"Software version",
     [](const SettingsSource& s) { return SoftwareVersionText(SoftwareVersionWord(s.conf)); }},
    {"Deployment name",
     [](const SettingsSource& s) { return Latin1ToUtf8(s.conf.GetDeploymentName()); }},
    {"Wrap mode",
     [](const SettingsSource& s) -> std::string { return OnOffText(s.model.wrapMode == 1); }},
    {"Deployment time",
     [](const SettingsSource& s) { return DeploymentTimeText(s.conf.GetDeploymentTime()); }},
    {"Comments", [](const SettingsSource& s) { return Latin1ToUtf8(s.conf.GetComments()); }},
    {"Start command",
     [](const SettingsSource& s) { return StartCommandText(s.conf.GetStartCommand()); }},
    {"CRC download",
     [](const SettingsSource& s) { return CrcDownloadText(s.conf.GetPlanFileFlags()); }},
};

}  // namespace

// Appends one category: the rows of the stored family first, then the common ones. The family
// comes from m_family and not from the model passed in, so Fill or SetFamily must have set it
// beforehand.
void CPropertyTree::AddUserSettings(const CConfig& model, const CKvConf& conf) {
    // The reference stays valid to the end of the function, because the rows go into this
    // category's own children and no further category is appended here.
    CPropertyItem& category = AddCategory(kUserSettingsCategory, false);
    const SettingsSource source{model, conf, m_family};
    switch (m_family) {
        case kFamilyPointCurrentMeter:
            AddPropertyRows(category, kPointMeterRows, source);
            break;
        case kFamilyVelocimeter:
            AddPropertyRows(category, kVelocimeterRows, source);
            break;
        case kFamilyProfiler:
        case kFamilyWave:
        case kFamilyLongRangeProfiler:
            // The high-resolution option replaces the whole profiler table for these three
            // families; it does not add to it. Wave, Z-cell and diagnostics rows are therefore
            // absent for such an instrument.
            if (model.highResolution)
                AddPropertyRows(category, kHighResolutionRows, source);
            else
                AddPropertyRows(category, kProfilerRows, source);
            break;
        case kFamilySmallCurrentMeter:
            AddPropertyRows(category, kSmallMeterRows, source);
            break;
        default:  // the laboratory velocimeter and unknown codes
            break;
    }
    // Runs after every branch, the default included, so a file with an unknown family code still
    // shows its general settings.
    AddPropertyRows(category, kCommonRows, source);
    // Restores the state that SaveExpandedState took from the previous tree; until here the
    // category has been marked collapsed.
    category.expanded = m_expansion.userSettings;
}
