/*
 * Fills the deployment model with defaults for each instrument family and converts between the
 * instrument's stored count words and physical values or table indices. Init clears the option
 * flags, then runs SetDefaults for each family code. SetDefaults writes the common fields, lets
 * one family's case override them, and ends with a recalculation in planning mode. The conversions
 * read family, frequencyHz and highResolution from the model, so these must be set before a
 * conversion is called. Most frequency limits lie 10 kHz above a round value, which puts a 400 kHz
 * head in the band below 410000.
 */
#include "core/config.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/config_internal.h"
#include "core/seawater.h"
#include "core/systemtime.h"
#include "platform/base/saturate.h"

// Shared by all models: every Init replaces it, and the constructor's Init sets it to null.
void* CConfig::s_messageModule = nullptr;
std::string CConfig::s_lastMessage;
int CConfig::s_lastMessageId = 0;

double CurrentOleDate() {
    COleDateTime now = COleDateTime::GetCurrentTime();
    return now.GetStatus() == COleDateTime::valid ? now.m_dt : 0.0;
}

double AddDaysToOleDate(double date, double days) {
    // An OLE date below 0 keeps its day in the whole part and its time of day
    // as the positive fraction: -1.25 is 29 December 1899, 06:00. Work on a
    // continuous day count and go back.
    double whole = std::trunc(date);
    // Turns the time of day around so that days can be added: -1.25 has whole -1 and becomes -1 +
    // 0.25 = -0.75. Adding 0.5 gives -0.25.
    double linear = date >= 0.0 ? date : whole + (whole - date);
    linear += days;
    if (linear >= 0.0) return linear;
    // The way back for a day count below 0: -0.25 has day -1 and fraction 0.75, so the result is
    // -1.75, 29 December 1899, 18:00.
    double day = std::floor(linear);
    return day - (linear - day);
}

CConfig::CConfig() { Init(nullptr); }

CConfig::~CConfig() = default;

void CConfig::Init(void* module) {
    s_messageModule = module;
    // The options are cleared before any SetDefaults call because its cases branch on
    // highResolution, longRangeOption and qv3rtMode; a flag left set would select other defaults.
    astOption = 0;
    highResolution = 0;
    longRangeOption = 0;
    immEnabled = immDeviceId = immTransmitPowerLow = immAsciiFormat = 0;
    hydrolabInput = 0;
    qv3rtMode = 0;
    distanceMeasurement = 0;
    advDataFormat = 0;
    SetWaveProcessingDefaults();
    // Every family once, so that each family-specific field holds its default,
    // and family 0 last: a new model is a single-point current meter.
    for (int32_t f = 0; f <= 6; ++f) SetDefaults(3, f, 2000000.0, 0, 0);
    // Puts back the shared fields that families 1 to 6 have overwritten; family 6, for one, leaves
    // frequencyHz at 10 MHz.
    SetDefaults(3, 0, 2000000.0, 0, 0);
}

void CConfig::SetWaveProcessingDefaults() {
    waveParameters = 1;
    waveBandParameters = 0;
    onboardWaveProcessing = 0;
    distanceFromBottom = 0.5;
    bandSeparationFrequency = 0.2;
    waveProcFlag0 = 0;
    waveProcFlag4 = 0;
    energySpectra = 0;
    fourierCoefficients = 0;
    waveSerialOutput = 0;
    SetWaveProcessingDefaultsSecondHalf();
}

void CConfig::SetWaveProcessingDefaultsSecondHalf() {
    pressureOffset = 0.0;
    compassOffset = 0.0;
    waveStartFrequency = 0.02;
    waveFrequencyStep = 0.01;
    // Splits at the same 410 kHz as the default wave sampling code, so the end stays just under
    // GetMaxWaveFrequency: 0.49 under 0.5 for code 0, 0.37 under 0.375 for code 2. Frequency and
    // suvEnabled are read as they stand at the call.
    waveEndFrequency = frequencyHz >= 410000.0 ? 0.49 : 0.37;
    waveSpectrumType = 2;
    waveProcessingMethod = suvEnabled ? 2 : 4;
    waveSmoothing = 64;
    waveBeamMask = 15;
}

// The sizes for families 2 to 5 are chosen as vertical distances by frequency and then converted
// to along-beam distances, the unit of cellSize. A 1 MHz head of family 3 starts from 1.0 m, a 2
// MHz head from 0.5 m.
double CConfig::GetDefaultCellSize() const {
    const double f = frequencyHz;
    switch (family) {
        case 2:
        case 3: {
            double v = f < 410000.0 ? 2.5 : f < 610000.0 ? 2.0 : f < 1010000.0 ? 1.0 : 0.5;
            return ToAlongBeamDistanceDigits(v, 5);
        }
        case 4:
            return ToAlongBeamDistance(f < 610000.0 ? 2.0 : 1.0);
        case 5:
            return ToAlongBeamDistance(f < 210000.0 ? 5.0 : 2.0);
        default:
            return 1.0;
    }
}

// Scales the vertical size of the current cell by the frequency relative to 2 MHz, so cellSize
// must be set first. A vertical 1.0 m at 1 MHz gives 0.5 m; results are held within 0.4 to 2.0 m.
double CConfig::GetDefaultZCellSize() const {
    double v = ToVerticalDistance(cellSize) * frequencyHz / 2000000.0;
    return std::clamp(v, 0.4, 2.0);
}

// Families 0, 1 and 6 use a fixed frequency and ignore the argument; a code outside 1 to 6 gets
// the family 0 values. Fields that neither the common part nor the chosen case writes keep what an
// earlier call left there.
void CConfig::SetDefaults(int16_t beamCount, int32_t familyCode, double frequency, int32_t zCell,
                          int32_t /*profilerOption: always 0 in this system*/) {
    family = familyCode;
    headBeams = beamCount;
    // headBeams keeps the count as given, while beams is raised to at least 3, or 1 in qv3rtMode.
    // Family 4 replaces it with 2 below.
    beams = std::max<int16_t>(beamCount, qv3rtMode ? 1 : 3);
    cells = 1;
    cellSize = 1.0;
    waveSamplesPerRecord = 42;
    batteryCapacity = 50.0;
    verticalVelocityRange = horizontalVelocityRange = 100.0;
    fastSampling = 0;
    waveEnabled = 0;

    switch (family) {
        case 1:
            frequencyHz = 6000000.0;
            samplingRateCode = 3;
            velocityRangeIndex = 4;
            burstMode = 0;
            samplesPerBurst = 10;
            soundSpeed = 1525.0;
            salinity = 35.0;
            measurementInterval = 600;
            coordinateSystem = 0;
            userSoundSpeed = 0;
            powerChoice = 0;
            imuEnabled = 0;
            imuDataType = 3;
            deploymentDays = 1.0;
            break;
        case 2:
            zCellEnabled = zCell;
            frequencyHz = frequency;
            if (highResolution) {
                measurementInterval = 1;
                // cells stays at the common value 1 in this branch, and zCellSize is left alone.
                cellSize = ToAlongBeamDistanceDigits(frequency >= 1010000.0 ? 0.03 : 0.05, 5);
                hrVelocityRange = 0.25;
                hrProfileRange = 2.0;
                hrProfileRange2 = 2.0;
                hrLagMode = 1;
                extendedVelocityRange = 0;
                rangeChoice = 0;
                deploymentDays = 1.0;
            } else {
                measurementInterval = 600;
                cells = 20;
                cellSize = GetDefaultCellSize();
                // Must follow the cellSize assignment, from which it is derived.
                zCellSize = GetDefaultZCellSize();
                compassRateChoice = 2;
                rangeChoice = 0;
                deploymentDays = 30.0;
            }
            break;
        case 3:
            frequencyHz = frequency;
            if (frequency < 410000.0) {
                measurementInterval = 900;
                cells = 40;
            } else {
                measurementInterval = 600;
                cells = 20;
            }
            cellSize = GetDefaultCellSize();
            waveEnabled = 1;
            // Both fields take the same code here. In qv3rtMode the second one is a true rate,
            // which GetMaxWaveFrequency halves: 1 gives 0.5.
            waveSamplingRateCode = waveSamplingRateHz = frequency >= 410000.0 ? 0 : 2;
            if (qv3rtMode) waveSamplingRateHz = 1;
            waveSamples = 1024;
            astReserveDistance = 10.0;
            // Needs the interval chosen above: 900 s gives 5400 s, 600 s gives 3600 s.
            waveInterval = 6 * measurementInterval;
            maxWaveHeight = frequency < 410000.0 ? 80.0 : frequency < 610000.0 ? 40.0 : 20.0;
            suvEnabled = 0;
            iceEnabled = 0;
            batteryCapacity = 540.0;
            deploymentDays = 30.0;
            break;
        case 4:
            frequencyHz = frequency;
            beams = 2;
            cells = 3;
            measurementInterval = 300;
            averageInterval = 120;
            cellSize = GetDefaultCellSize();
            blankingCm = DefaultBlankingCm();
            stageMaxRange = 10.0;
            waveEnabled = 1;
            stageAverageInterval = 60;
            stageQualityThreshold = 150;
            stageCellPosition = 0.0;
            stageSurfaceFlag = 0;
            deploymentDays = 30.0;
            break;
        case 5:
            frequencyHz = frequency;
            if (longRangeOption) {
                measurementInterval = 1;
                cells = 40;
                fastSampling = 1;
            } else {
                measurementInterval = 600;
                cells = frequency < 210000.0 ? 30 : 40;
                compassRateChoice = 2;
                rangeChoice = 0;
            }
            cellSize = GetDefaultCellSize();
            batteryCapacity = 540.0;
            deploymentDays = 30.0;
            break;
        case 6:
            frequencyHz = 10000000.0;
            samplingRateCode = 25;  // the laboratory velocimeter keeps its rate in Hz
            velocityRangeIndex = 3;
            soundSpeed = 1525.0;
            fieldProbe = 0;
            coordinateSystem = 1;
            userSoundSpeed = 0;
            salinity = 0.0;
            // With no frequency argument the conversion uses frequencyHz, so these two lines must
            // come after its assignment in this case.
            transmitLengthCm = TransmitCountsToCm(6);
            receiveLengthCm = ReceiveCountsToCm(7);
            powerLevel = 0;
            velocimeterPowerFlag = 1;
            velocimeterFlag20b10 = 1;
            syncOutputOther = syncInputBit9 = syncInputBit8 = 0;
            analogOutputEnabled = 0;
            analogOutputRangeIndex = 3;
            burstMode = 0;
            measurementInterval = 600;
            samplesPerBurst = 10;
            powerChoice = 0;
            deploymentDays = 1.0;
            break;
        default:
            frequencyHz = 2000000.0;
            measurementInterval = 600;
            compassRateChoice = 1;
            rangeChoice = 1;
            powerChoice = 1;
            deploymentDays = 30.0;
            break;
    }

    settingsGiven = 0;
    // Selects planning, so that Recalculate derives the timing words from the settings just
    // written instead of replacing distances with those of old words.
    decodeMode = 0;
    ApplyAutomaticSettings();
    ComputeTimingWords();
    // The defaulted operator== compares this field too, so two models filled at different moments
    // can differ by it alone.
    deploymentTime = CurrentOleDate();
    // Clears the whole array, not just the first character, since operator== compares every byte.
    std::memset(deploymentName, 0, sizeof deploymentName);
    std::memset(comments, 0, sizeof comments);
    Recalculate();
}

// Powers of two: code 3 is 8 Hz and code 6 is 64 Hz. Codes outside 0 to 6 give 1, so family 6,
// whose samplingRateCode is already in Hz, must not be passed through here.
int32_t CConfig::GetSamplingRateHz(int32_t code) {
    return (code >= 0 && code <= 6) ? (1 << code) : 1;
}

double CConfig::GetMaxWaveFrequency() const {
    if (qv3rtMode) return waveSamplingRateHz * 0.5;
    switch (waveSamplingRateCode) {
        case 1:
            return 1.0;
        case 2:
            return 0.375;
        default:
            return 0.5;
    }
}

// The same index means different ranges by family: 2 is 1.0 in family 6 and 2.0 elsewhere. An
// index outside the table gives 0.3, the entry of the default index (3 in family 6, 4 in family
// 1).
double CConfig::GetNominalVelocityRange(int32_t index) const {
    static constexpr double kLab[] = {4.0, 2.5, 1.0, 0.3, 0.1, 0.03};
    static constexpr double kOther[] = {7.0, 4.0, 2.0, 1.0, 0.3, 0.1, 0.01};
    if (family == 6) return (index >= 0 && index <= 5) ? kLab[index] : 0.3;
    return (index >= 0 && index <= 6) ? kOther[index] : 0.3;
}

double CConfig::GetAnalogOutputRange(int32_t index) {
    switch (index) {
        case 0:
            return 7.0;
        case 1:
            return 2.5;
        case 2:
            return 1.0;
        default:
            return 0.3;
    }
}

// One count is 750 * 216 / 24000000 = 0.00675 m, doubled below 1.01 MHz: a lag of 100 is 0.675 m
// or 1.35 m.
double CConfig::LagToPulseDistance(uint16_t lag) const {
    double d = lag * 750.0 * 216.0 / 24000000.0;
    return frequencyHz < 1010000.0 ? d * 2.0 : d;
}

// Inverse of CellSizeToCounts up to rounding; the branches and constants of the two must change
// together. At 2 MHz a plain profiler's 1.0 m is stored as 10708 counts, which read back as
// 0.99995 and round to 1.00.
double CConfig::CountsToCellSize(uint16_t c) const {
    const double f = frequencyHz;
    if (family == 4) {
        const double u = ReceiveCountLength(f);
        // This family rounds down to a whole centimetre, unlike the others.
        return std::floor(u * c / 256.0 * 100.0) * 0.01;
    }
    if (family == 5) {
        const double unit = f >= 210000.0 ? 0.09075 : 0.2220625;
        return RoundHundredths(c / 256.0 * unit);
    }
    if (highResolution) {
        const double k = f >= 1010000.0 ? 162000.0 : 324000.0;
        // 6144000000 is 256 * 24000000. The finer rounding suits cells of a few centimetres: 1138
        // counts at 2 MHz give 0.0300 m.
        return RoundTenThousandths(c / 6144000000.0 * k);
    }
    return RoundHundredths(ReceiveCountLength(f) * c / 256.0);
}

uint16_t CConfig::CellSizeToCounts(double s) const {
    // The counts are 1/256 of a count length. A cell size whose count does not
    // fit 16 bits saturates rather than wrapping into a small cell.
    const double f = frequencyHz;
    // SafeDivide is needed because the count length is 0 when the frequency is 0.
    if (family == 4 || (family != 5 && !highResolution))
        return RoundSaturate<uint16_t>(SafeDivide(s * 256.0, ReceiveCountLength(f)));
    if (family == 5)
        return RoundSaturate<uint16_t>(s * 256.0 / (f >= 210000.0 ? 0.09075 : 0.2220625));
    const double k = f >= 1010000.0 ? 162000.0 : 324000.0;
    return RoundSaturate<uint16_t>(s * 256.0 * 24000000.0 / k);
}

// Longer lags mean smaller velocity ranges, so the index rises with the lag. A lag beyond the last
// band falls back to the index whose nominal range is 0.3.
int32_t CConfig::LagToVelocityRangeIndex(uint16_t lag) const {
    if (family == 6) {
        if (lag < 26) return 0;
        if (lag < 41) return 1;
        if (lag < 71) return 2;
        if (lag < 141) return 3;
        if (lag <= 300) return 4;
        if (lag <= 500) return 5;
        return 3;
    }
    if (lag < 13) return 0;
    if (lag < 21) return 1;
    if (lag < 31) return 2;
    if (lag < 51) return 3;
    if (lag <= 130) return 4;
    if (lag <= 300) return 5;
    if (lag <= 2000) return 6;
    return 4;
}

// The upper edge of each band times its rate is 512: words up to 8 give code 6 (64 Hz), up to 16
// code 5 (32 Hz). A word of 20 gives code 4; anything above 256 gives code 0.
int32_t CConfig::AverageWordToRateCode(uint16_t w) {
    if (w < 9) return 6;
    if (w < 17) return 5;
    if (w < 33) return 4;
    if (w < 65) return 3;
    if (w < 129) return 2;
    if (w < 257) return 1;
    return 0;
}

// Rounds up to the next power of two: 5 samples give code 3, which is 8. Counts above 64 give code
// 0, as do 0 and negative ones.
int32_t CConfig::SamplesToRateCode(int32_t n) {
    if (n < 2) return 0;
    if (n < 3) return 1;
    if (n < 5) return 2;
    if (n < 9) return 3;
    if (n < 17) return 4;
    if (n < 33) return 5;
    if (n < 65) return 6;
    return 0;
}

namespace {

// The indices with a nominal range of 0.3 or less use a tenth of the reference; these are 3 to 5
// in family 6 and 4 to 6 elsewhere.
double AnalogReference(int32_t family, int32_t v) {
    if (family == 6) return (v >= 3 && v <= 5) ? 838860.8 : 8388608.0;
    return (v >= 4 && v <= 6) ? 3355443.2 : 33554432.0;
}

}  // namespace

int32_t CConfig::ScaleWordToAnalogRange(uint16_t s, int32_t v) const {
    // A scale word of 0 stands for an unbounded quotient: the widest range.
    if (s == 0) return 0;
    // The rounding is needed because the stored word was itself rounded. In family 6 with v = 3,
    // range 3 is stored as 2796, and 838860.8 / 2796 = 300.02; unrounded, it would miss the 300
    // limit and come back as range 2.
    double q = std::round(AnalogReference(family, v) / s);
    if (q <= 300.0) return 3;
    if (q <= 1000.0) return 2;
    if (q <= 2500.0) return 1;
    return 0;
}

// Reading the word back takes the same velocity index, since that picks the reference. A quotient
// too large for 16 bits is held at 65535 instead of wrapping to a small word.
uint16_t CConfig::AnalogRangeToScaleWord(int32_t rangeIndex, int32_t v) const {
    return RoundSaturate<uint16_t>(AnalogReference(family, v) /
                                   (GetAnalogOutputRange(rangeIndex) * 1000.0));
}

const char* CConfig::GetPowerLevelName(int32_t level) {
    switch (level) {
        case 0:
            return "HIGH";
        case 1:
            return "HIGH -";
        case 2:
            return "LOW +";
        default:
            return "LOW";
    }
}

// The swap leaves the shared text empty, so a second call returns an empty string; s_lastMessageId
// is not reset.
std::string CConfig::GetLastMessage() {
    std::string text;
    text.swap(s_lastMessage);
    return text;
}
