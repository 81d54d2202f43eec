// The recalculation of the deployment model: automatic settings, timing words
// from the settings (planning), distances from the stored words (decoding),
// velocity ranges and the budget step.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/config.h"
#include "core/config_internal.h"
#include "core/seawater.h"
#include "platform/base/saturate.h"

namespace {

constexpr double kDegPerRad = 57.29577951308232;
// The velocity-range formulas use the nominal 25 degree beam, whatever head.
const double kSin25 = std::sin(25.0 / kDegPerRad);

// Carrier and clock of the high-resolution profiler's lags.
struct LagClock {
    // Only the ratio k / carrier enters the lag formulas, in VelocityRangeLag and
    // UpdateVelocityRanges alike. It is 1/18 for both clocks below, so a change to one member of a
    // pair moves the lags unless the other follows.
    double carrier;
    double k;
};
// Planning (VelocityRangeLag) and reading back (UpdateVelocityRanges) must take the clock from
// here, or a planned lag would not return the range it was made for. A frequency of exactly 1010
// kHz belongs to the upper band.
LagClock HighResolutionClock(double f) {
    if (f >= kBand1010k) return {2000000.0, 1000000.0 / 9.0};
    return {1000000.0, 500000.0 / 9.0};
}

// Load table of the high-rate velocimeter: the pings of a velocity range.
double VelocimeterLoadPings(int32_t v) {
    // Ranges 3 and 4 share the final 26 with every index outside 0-6, so an unknown range still
    // gives a non-zero ping count for the load divisions.
    if (v >= 0 && v <= 2) return 16.0;
    if (v == 5) return 36.0;
    if (v == 6) return 140.0;
    return 26.0;
}

}  // namespace

// ---- automatic settings ----

uint16_t CConfig::DefaultAverageInterval(uint16_t interval) const {
    uint16_t limit = 60;
    // The cap depends on family and band: an interval of 120 in family 3 at 400 kHz gives 90, at
    // 600 kHz it gives 60. Intervals below the cap pass unchanged, so the average is not longer
    // than the measurement interval.
    if (family == 3 && frequencyHz < kBand410k) limit = 90;
    if (family == 5 && frequencyHz < kBand210k) limit = 100;
    return std::min(interval, limit);
}

uint16_t CConfig::DefaultCompassUpdateRate() const {
    // The std::min keeps a measurement interval of 0 at 0; an interval of 600 gives 1 here. Choice
    // 0 in the other families skips both tests and ends with the full measurement interval.
    if (compassRateChoice == 0 && (family == 0 || family == 2 || family == 5))
        return std::min<uint16_t>(measurementInterval, 1);
    if (compassRateChoice == 1) return std::min<uint16_t>(measurementInterval, 2);
    return measurementInterval;
}

// The table values are metres before the beam conversion, and the factor 100 makes them
// centimetres. The bands are tested with <, so a head at exactly 410 kHz takes the next, shorter
// blanking. The 35 cm of the remaining families is used as it stands, without a beam conversion.
double CConfig::DefaultBlankingCm() const {
    const double f = frequencyHz;
    switch (family) {
        case 2:
        case 3: {
            double v = f < kBand410k ? 1.0 : f < kBand610k ? 0.5 : f < kBand1010k ? 0.4 : 0.2;
            return ToAlongBeamDistance(v) * 100.0;
        }
        case 4: {
            double v = f < kBand610k ? 2.0 : f < kBand1010k ? 1.0 : 0.5;
            return ToAlongBeamDistance(v) * 100.0;
        }
        case 5:
            return ToAlongBeamDistance(f < kBand210k ? 2.0 : 1.0) * 100.0;
        default:
            return 35.0;
    }
}

double CConfig::DefaultSalinity() const {
    if (family == 0 || family == 5) return powerChoice == 0 ? 0.0 : 35.0;
    // The choice that means fresh water (salinity 0) differs within family 2: index 0 of
    // rangeChoice in high resolution, index 1 otherwise. Families 0 and 5 read powerChoice
    // instead.
    if (family == 2) {
        if (highResolution) return rangeChoice == 0 ? 0.0 : 35.0;
        return rangeChoice == 1 ? 0.0 : 35.0;
    }
    return 35.0;
}

int32_t CConfig::GetAutomaticPowerLevel() const {
    const double range = cells * cellSize + blankingCm * 0.01;
    const double f = frequencyHz / 1000000.0;
    // The cell-size term; a cell size of 0 (or less) has no logarithm.
    const double cellTerm = cellSize > 0.0 ? SafeDivide(10.0 * std::log10(cellSize), f) : 0.0;
    // The comparisons are strict, so a value equal to a limit falls to the next lower level. A
    // result at or above c gives 0.
    auto byLimits = [](double v, double a, double b, double c) {
        return v < a ? 3 : v < b ? 2 : v < c ? 1 : 0;
    };
    // The additions shrink with frequency because f is in MHz here: choice 0 adds 2 m at 1 MHz but
    // 5 m at 0.4 MHz, which moves the setup towards a lower level number.
    auto withAdditions = [&](double r) {
        if (rangeChoice == 0) return r + SafeDivide(2.0, f);
        if (rangeChoice == 3) return r + SafeDivide(4.0, f);
        return r;
    };
    switch (family) {
        case 1:
            if (velocityRangeIndex == 5 || velocityRangeIndex == 6) return 2;
            return (powerChoice == 2 || powerChoice == 3) ? 2 : 0;
        case 2: {
            if (rangeChoice == 2) return 0;
            const double v = withAdditions(range) - cellTerm;
            if (frequencyHz < kBand410k) return byLimits(v, 25, 30, 40);
            if (frequencyHz < kBand610k) return byLimits(v, 20, 25, 30);
            if (frequencyHz < kBand1010k) return byLimits(v, 10, 13, 15);
            return byLimits(v, 4, 5.5, 7);
        }
        case 3:
            return (range - cellTerm) < 15.0 ? 1 : 0;
        case 4: {
            if (stageSurfaceFlag) return 0;
            const double v = range - cellTerm;
            if (frequencyHz < kBand610k) return byLimits(v, 20, 25, 30);
            if (frequencyHz < kBand1010k) return byLimits(v, 10, 13, 15);
            return byLimits(v, 4, 5.5, 7);
        }
        case 5: {
            if (rangeChoice == 2) return 0;
            const double v = withAdditions(range) - cellTerm;
            if (frequencyHz >= kBand210k) return byLimits(v, 30, 40, 50);
            return byLimits(v, 50, 80, 100);
        }
        case 6:
            return velocityRangeIndex == 5 ? 3 : 0;
        default:
            if (rangeChoice == 0) return 0;
            if (powerChoice == 0) return 3;
            if (powerChoice == 1 || powerChoice == 2) return 2;
            return 0;
    }
}

// Overwrites the settings of the current family with its defaults. The recalculations call it when
// settingsGiven is not set, in decode mode too, and before the timing words are computed or
// decoded. Within a case the order matters: the power level is derived from the blanking, and some
// flags from the average interval.
void CConfig::ApplyAutomaticSettings() {
    const double f = frequencyHz;
    auto noAnalog = [this] {
        analogInput1Type = analogInput2Type = 0;
        powerOutputEnabled = 0;
    };
    switch (family) {
        case 1:
            // The lengths are chosen as counts, 2 and 7, and kept in centimetres, because
            // ComputeTimingWords derives t1 and t3 from the centimetre values.
            transmitLengthCm = TransmitCountsToCm(2);
            receiveLengthCm = ReceiveCountsToCm(7);
            measurementLoadAuto = 1;
            powerLevel = GetAutomaticPowerLevel();
            analogOutputRangeIndex = 3;
            compassUpdateRate = 1;
            analogOutputEnabled = 0;
            wrapMode = 0;
            syncOutputOther = syncInputBit9 = syncInputBit8 = 0;
            noAnalog();
            break;
        case 2:
            averageInterval = DefaultAverageInterval(measurementInterval);
            coordinateSystem = 0;
            blankingCm = DefaultBlankingCm();
            wrapMode = 0;
            salinity = DefaultSalinity();
            zCellBlankingCm = 40.0;
            soundSpeed = 1525.0;
            userSoundSpeed = 0;
            noAnalog();
            if (!highResolution) {
                measurementLoadAuto = 1;
                compassUpdateRate = DefaultCompassUpdateRate();
                // Must follow the assignment of blankingCm above, since the blanking is part of
                // the range that selects the level.
                powerLevel = GetAutomaticPowerLevel();
                waveEnabled = 0;
                waveCellSize = f < kBand610k ? 4.0 : f < kBand1010k ? 2.0 : 1.0;
                waveSamplingRateCode = 0;
                waveSamples = 1024;
                waveInterval = 6 * measurementInterval;
            } else {
                // With the automatic load off, ComputeTimingWords takes the pings from
                // HighResolutionPings at a load of 100 instead of from PingsFromAverage.
                measurementLoadAuto = 0;
                measurementLoad = 100;
                powerLevel = 1;
                powerLevel2 = 0;
                // Replaces the default blanking set above for both modes. The argument is already
                // in centimetres, so the factor 100 of DefaultBlankingCm is absent.
                blankingCm = ToAlongBeamDistance(f < kBand1010k ? 40.0 : 10.0);
                hrLagDistance1 = hrProfileRange2 * 0.5;
                hrLagDistance0 = hrProfileRange + 0.1;
                // hrLagMode selects what fixes the pulse distance: the profile range plus 0.1 m
                // (0), half of the second profile range (1), or the wanted velocity range (any
                // other value). RecalculateProfiler relies on the same meaning when it shortens a
                // distance that holds too many cells.
                if (hrLagMode == 0)
                    pulseDistanceLag1 = ToAlongBeamDistanceDigits(hrLagDistance0, 5);
                else if (hrLagMode == 1)
                    pulseDistanceLag1 = ToAlongBeamDistanceDigits(hrLagDistance1, 5);
                else
                    pulseDistanceLag1 = LagToPulseDistance(VelocityRangeLag(hrVelocityRange));
                beams = 3;
                samplesPerBurst = 512;
                burstMode = 0;
                samplingRateCode = 0;
            }
            break;
        case 3:
            // With waves enabled the average ends 5 s before the interval does: 60 gives 55, and
            // 120 at 400 kHz gives 115, then capped to 90. The subtraction is signed, so an
            // interval below 5 is negative before the saturation to 16 bits.
            averageInterval = DefaultAverageInterval(
                waveEnabled ? SaturateInt<uint16_t>(measurementInterval - 5) : measurementInterval);
            blankingCm = DefaultBlankingCm();
            measurementLoadAuto = 1;
            compassUpdateRate = suvEnabled ? 1 : measurementInterval;
            powerLevel = GetAutomaticPowerLevel();
            soundSpeed = 1525.0;
            salinity = 35.0;
            waveCellPositionPercent = 90;
            waveCellPositionFixed = f < kBand410k ? 95 : 90;
            coordinateSystem = 0;
            userSoundSpeed = 0;
            wrapMode = 0;
            astFlag24b5 = 0;
            waveCellPositionMode = 2;
            astWindowStart = 10.0;
            astWindowSize = 4.0;
            astThreshold = 100;
            astFindFirstPeak = 0;
            noAnalog();
            break;
        case 4:
            measurementLoadAuto = 1;
            coordinateSystem = 1;
            powerLevel = GetAutomaticPowerLevel();
            // The limits are inclusive: a range of exactly 5 m still gives mode 3, 5.1 m gives
            // mode 2, and beyond 10 m the mode is 0.
            stagePingMode = stageMaxRange <= 5.0    ? 3
                            : stageMaxRange <= 8.0  ? 2
                            : stageMaxRange <= 10.0 ? 1
                                                    : 0;
            userSoundSpeed = 0;
            soundSpeed = 1525.0;
            salinity = 0.0;
            diagnosticsEnabled = 0;
            diagnosticsInterval = 86400;
            diagnosticsSamples = 10;
            wrapMode = 0;
            noAnalog();
            break;
        case 5: {
            averageInterval = DefaultAverageInterval(measurementInterval);
            blankingCm = DefaultBlankingCm();
            powerLevel = GetAutomaticPowerLevel();
            diagnosticsSamples = 20;
            wrapMode = 0;
            diagnosticsEnabled = 0;
            diagnosticsInterval = 43200;
            noAnalog();
            delayedStart = 0;
            delayedStartSeconds = 10;
            seasonalSampling = 0;
            // Depends on the clock at the time of the call, so a second call can move the season.
            // The end is counted from the start, which therefore has to be set first.
            seasonStart = AddDaysToOleDate(CurrentOleDate(), 1.0);
            seasonEnd = AddDaysToOleDate(seasonStart, 120.0);
            seasonInterval1 = seasonInterval2 = measurementInterval;
            // The long-range option runs without an automatic load; ComputeTimingWords then fixes
            // its profile at one ping and leaves the load settings aside.
            if (!longRangeOption) {
                measurementLoadAuto = 1;
                compassUpdateRate = DefaultCompassUpdateRate();
                salinity = DefaultSalinity();
            } else {
                measurementLoadAuto = 0;
                salinity = 35.0;
                compassUpdateRate = 1;
                longRangeLevel436 = 0;
            }
            coordinateSystem = 0;
            soundSpeed = 1525.0;
            userSoundSpeed = 0;
            break;
        }
        case 6:
            measurementLoadAuto = 1;
            compassUpdateRate = 1;
            wrapMode = 0;
            noAnalog();
            break;
        default:
            averageInterval = DefaultAverageInterval(measurementInterval);
            measurementLoadAuto = 1;
            blankingCm = DefaultBlankingCm();
            compassUpdateRate = DefaultCompassUpdateRate();
            userSoundSpeed = 0;
            soundSpeed = 1525.0;
            salinity = DefaultSalinity();
            powerLevel = GetAutomaticPowerLevel();
            diagnosticsSamples = 20;
            wrapMode = 0;
            advDataFormat = 0;
            coordinateSystem = 0;
            diagnosticsInterval = 43200;
            // Diagnostics need at least 20 s left after the average and a margin of 5 s: an
            // interval of 600 with an average of 60 leaves 535 and enables them, 80 leaves 15 and
            // does not. The arithmetic is in int, so an interval of 60 gives -5 rather than
            // wrapping. averageInterval must already be set.
            diagnosticsEnabled = (measurementInterval - averageInterval - 5 >= 20) ? 1 : 0;
            serialCtInput = 0;
            hydrolabInput = 0;
            noAnalog();
            break;
    }
}

// ---- helpers of the timing words ----

uint16_t CConfig::DiagnosticsPingsForWaveRate() const {
    // Takes the smaller of a fixed limit per head and the pings that the ping distance leaves time
    // for. Rate code 1 halves both, except that the fixed limit of 4 stays for families other than
    // 2 and 3. pingDistanceCm has to be final before the call.
    const bool twoHz = waveSamplingRateCode == 1;
    const double f = frequencyHz;
    int32_t limit = 4;
    int32_t b = beams;
    if (family == 2) {
        if (f >= kBand1010k)
            limit = twoHz ? 12 : 24;
        else if (f >= kBand610k)
            limit = twoHz ? 4 : 8;
        else
            limit = twoHz ? 2 : 4;
    } else if (family == 3) {
        // Family 3 reckons with four beams whatever the head has, which lowers the time-based
        // count.
        limit = astOption ? (twoHz ? 2 : 4) : (twoHz ? 3 : 6);
        b = 4;
    }
    double result = limit;
    if (!astOption) {
        // Example for family 2 at 1 MHz, three beams and a rate code other than 1: a ping distance
        // of 4000 cm gives 74000 / 12000 = 6.17, floored to 6 and below the limit of 8. At 2500 cm
        // the time allows 9, so 8 remains. The tracking option skips this and keeps the fixed
        // limit.
        const double time = std::floor(SafeDivide(twoHz ? 37000.0 : 74000.0, b * pingDistanceCm));
        result = std::min(result, time);
    }
    // At least one ping is returned, even when the distance is too long for the rate.
    return SaturateCast<uint16_t>(std::max(result, 1.0));
}

// The inverse of the high-resolution branch of UpdateVelocityRanges. A horizontal range of 1.0 m/s
// gives 49.3, truncated to 49, which reads back as 1.01. Truncating shortens the lag, so the range
// is not cut below the wanted one except by rounding.
uint16_t CConfig::VelocityRangeLag(double v) const {
    const LagClock c = HighResolutionClock(frequencyHz);
    return SaturateCast<uint16_t>(
        std::trunc(SafeDivide(1500.0 / (2.0 * c.carrier) * c.k, kSin25 * v * 2.0)));
}

// Counts the whole cells between the end of blanking plus transmit pulse and the pulse distance.
// At 2 MHz with 10 cm blanking, a 2 cm pulse, 2 cm cells and a distance of 1.13 m this is (1.13 -
// 0.12) / 0.02 = 50.5, so 50 cells. The near zone counts as at least 7 or 14 cm, and the result is
// at least 1.
int16_t CConfig::HighResolutionCellCount() const {
    double y = blankingCm + transmitLengthCm;
    y = std::max(y, frequencyHz >= kBand1010k ? 7.0 : 14.0);
    const double n = std::floor(SafeDivide(pulseDistanceLag1 - y * 0.01, cellSize));
    return std::max<int16_t>(SaturateCast<int16_t>(n), 1);
}

// Inverts HighResolutionCellCount: 50 cells of 2 cm behind a 12 cm near zone need 1.12 m. The
// near-zone minimum must stay the same in both, or the shortened distance would no longer hold the
// requested cells.
double CConfig::HighResolutionPulseDistance(int32_t n) const {
    double y = blankingCm + transmitLengthCm;
    y = std::max(y, frequencyHz >= kBand1010k ? 7.0 : 14.0);
    return RoundThousandths(n * cellSize + y * 0.01);
}

// Pings within T counts of 1/512 s: the smaller of the load limit and the travel-time limit, less
// a deduction that grows with cells and lags (m). Example at 2 MHz with L 100, b 3, n 50, d 200, T
// 512 and m 1: the load allows 41, the time 125, the deduction is 4.5, and 36.5 is floored to 36.
// With m 2 it is 32.
uint16_t CConfig::HighResolutionPings(int32_t L, int32_t b, int32_t n, double d, double T,
                                      int32_t m) const {
    // The pings per second that count as full load with three beams. UpdateBudget inverts the
    // calculation and must use the same pair of values.
    const double k = frequencyHz < kBand1010k ? 20.0 : 41.0;
    const double byLoad = b == 0 ? 0.0 : L * k / 100.0 * 3.0 / b;
    // 75000 cm/s is half of the nominal 1500 m/s, because the sound travels the ping distance out
    // and back.
    const double byTime = SafeDivide(SafeDivide(75000.0, b), d);
    const double pings =
        std::min(byLoad, byTime) * T / 512.0 - SafeDivide(SafeDivide(n * 18.0 * m * 512.0, T), d);
    return SaturateCast<uint16_t>(std::floor(std::max(1.0, pings)));
}

// ---- timing words from the settings ----

namespace {

// Settings of the profiler's distance measurement, in the order the user
// block stores them.
constexpr uint16_t kDistanceSettings[12] = {0xFFA4, 0xFFA4, 0xFFA4, 0xFFA4, 0xFFC3, 0xFFE1,
                                            0x0000, 0x001F, 0x003E, 0x005C, 0x007B, 0x0099};

void StoreWordsLE(uint8_t* out, const uint16_t* words, int count) {
    for (int i = 0; i < count; ++i) {
        // The bytes are written one by one, low byte first, so the block does not depend on the
        // host's byte order: 0xFFA4 becomes A4 FF. The output needs 2 * count bytes.
        out[2 * i] = static_cast<uint8_t>(words[i] & 0xFF);
        out[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
    }
}

}  // namespace

// The planning direction: derives the timing words, ping counts and fixed fields of the family
// from the settings. It also writes some settings back, such as beams, lengths and blanking, so
// that they agree with the words. It can run again after a setting changes, as RecalculateProfiler
// does.
void CConfig::ComputeTimingWords() {
    const double f = frequencyHz;
    constexpr double kZCellFrequency = 2000000.0;
    timingFlag68b2 = 1;
    longRangeBit58b15 = 0;
    // Both blocks are cleared for every family, so words from an earlier configuration do not
    // survive. Family 2 without high resolution refills the first, family 6 the second.
    std::memset(distanceSettings, 0, sizeof distanceSettings);
    std::memset(velocimeterWords468, 0, sizeof velocimeterWords468);

    // The Z-cell words use a fixed 2 MHz instead of the head's frequency. RecalculateProfiler
    // decodes them with the same constant, and the two must agree.
    auto zCellWords = [&] {
        const double zx = zCellSize * 100.0;
        zCellT1 = TransmitCmToCounts(zx, kZCellFrequency);
        zCellT2 = BlankingCmToCounts(zCellBlankingCm, zx, kZCellFrequency);
        zCellT3 = ReceiveCmToCounts(zx, kZCellFrequency);
    };
    // Compares the intervals at the moment of the call, so averageInterval must have its final
    // value by then.
    auto syncOnEqualIntervals = [&] { syncFlag1 = measurementInterval == averageInterval ? 1 : 0; };

    switch (family) {
        case 1: {
            static constexpr uint16_t kLag1[] = {12, 20, 30, 50, 130, 300, 2000};
            static constexpr uint16_t kLag2[] = {24, 40, 60, 130};
            const int32_t v = velocityRangeIndex;
            beams = headBeams;
            // The second lag exists for the ranges 0-3 and is 0 for the others. An index outside
            // the table falls back to 130 and 0 instead of reading past the end.
            lag1 = (v >= 0 && v <= 6) ? kLag1[v] : 130;
            lag2 = (v >= 0 && v <= 3) ? kLag2[v] : 0;
            // The word counts 1/512 s: a rate of 64 Hz gives 8, and samplingRateHz below is read
            // back from the word as 512 / 8 = 64.
            averageInterval = static_cast<uint16_t>(512 / GetSamplingRateHz(samplingRateCode));
            pingsPerBurst = 1;
            system43 = 0;
            imuByte26 = 0x11;
            imuByte27 = 0x0F;
            t1 = TransmitCmToCounts(transmitLengthCm);
            t1Lag2 = 2;
            t2 = 16;
            t3 = ReceiveCmToCounts(receiveLengthCm);
            // RecalculateVelocimeter has set measurementLoad just before from the same ping table,
            // so this recovers the intended t4 apart from rounding.
            t4 = RoundSaturate<uint16_t>(
                SafeDivide(VelocimeterLoadPings(v) * 100.0, measurementLoad));
            t5 = 512;
            // t2 is fixed at 16, so the blanking is a result here: it is read back from the words
            // and replaces the earlier value.
            blankingCm = BlankingCountsToCm(t1, t2);
            pingDistanceCm = PingCountsToCm(t4);
            t5Value = 512.0;
            syncFlag1 = 1;
            syncFlag3 = 1;
            diagnosticsEnabled = 0;
            diagnosticsInterval = 43200;
            diagnosticsSamples = 20;
            diagnosticsCellOrBeams = 1;
            diagnosticsPings = 20;
            samplingRateHz = SafeDivide(512.0, averageInterval);
            break;
        }
        case 2:
            if (!highResolution) {
                system43 = 0;
                // The distance measurement makes the timing count four beams, while the stored
                // number of beams stays as it is.
                const int32_t b = distanceMeasurement ? 4 : beams;
                transmitLengthCm = receiveLengthCm = cellSize * 100.0;
                pingDistanceCm =
                    DefaultPingDistanceCm(cells, cellSize, transmitLengthCm, blankingCm, b);
                t5Value = 512.0;
                EncodeTimingDistances();
                syncFlag3 = 1;
                syncOnEqualIntervals();
                zCellWords();
                powerLevel2 = std::min(powerLevel + 1, 3);
                // The Z-cell ping comes on top of the profile's: its pings see
                // 10 m more between pings, the stored distance does not.
                const double d = zCellEnabled ? pingDistanceCm + 1000.0 : pingDistanceCm;
                // The average interval sets the pings when the load is automatic, otherwise the
                // requested load does. In both cases RecalculateProfiler afterwards derives
                // measurementLoad from the resulting count.
                pingsPerBurst = measurementLoadAuto
                                    ? PingsFromAverage(averageInterval, b, fastSampling, d)
                                    : PingsFromLoad(measurementLoad, b, fastSampling, d);
                distanceLag2 = 1;
                distanceLag1 = f < kBand1010k ? 50 : 30;
                StoreWordsLE(distanceSettings, kDistanceSettings, 12);
                profilerBit58b7 = 0;
                diagnosticsPings = DiagnosticsPingsForWaveRate();
                const double waveX = waveCellSize * 100.0;
                waveCellPosition = f < kBand410k    ? 200.0
                                   : f < kBand610k  ? 100.0
                                   : f < kBand1010k ? 50.0
                                                    : 20.0;
                wavePowerLevel = 3;
                waveTransmitCounts = TransmitCmToCounts(waveX);
                waveBlankingCounts = BlankingCmToCounts(waveCellPosition, waveX);
                // The factor 256 stores the cell size with eight fractional bits, finer than the
                // plain receive word would allow.
                waveCellSizeCounts = ReceiveCmToCounts(waveX * 256.0);
                waveWord448 = waveWord450 = 0;
                astWindowSizeCounts = 0;
                lag1 = lag2 = 0;
                diagnosticsCellOrBeams = 1;
            } else {
                distanceMeasurement = 0;
                system43 = 30;
                const double x = cellSize * 100.0;
                transmitLengthCm = receiveLengthCm = x;
                // The ping distance exceeds the pulse distance by 10 m, or 5 m in the upper band,
                // plus 57 cm. A pulse distance of 1.12 m at 2 MHz gives 612 + 57 = 669 cm.
                pingDistanceCm = (pulseDistanceLag1 + (f < kBand1010k ? 10.0 : 5.0)) * 100.0 + 57.0;
                t1 = TransmitCmToCounts(x);
                t2 = BlankingCmToCounts(blankingCm, x);
                t3 = ReceiveCmToCounts(x);
                t4 = PingCmToCounts(pingDistanceCm);
                syncFlag3 = 1;
                syncOnEqualIntervals();
                zCellWords();
                compassUpdateRate = averageInterval;
                // In burst mode a count period is one sample: 8 Hz gives 64. Otherwise it is a
                // full second. It must be set before the pings, which are scaled by t5Value.
                t5 = burstMode ? static_cast<uint16_t>(512 / GetSamplingRateHz(samplingRateCode))
                               : 512;
                t5Value = t5;
                if (measurementLoadAuto) {
                    pingsPerBurst = PingsFromAverage(averageInterval, beams, fastSampling);
                } else {
                    pingsPerBurst =
                        HighResolutionPings(measurementLoad, beams, cells, pingDistanceCm, t5Value,
                                            extendedVelocityRange ? 2 : 1);
                }
                // The integer division gives a minimum of 3 pings for an average of 1, one for 2
                // or 3, and none beyond. The zero interval is tested first because it would divide
                // by zero.
                const uint16_t lowest =
                    burstMode ? 2 : (averageInterval == 0 ? 0 : 3 / averageInterval);
                pingsPerBurst = std::min<uint16_t>(std::max(pingsPerBurst, lowest), 64);
                // Replaces the t3 computed above by the whole-count part of the finer cell-size
                // word. The receive length is then read back, so it reflects what the word can
                // hold.
                t3 = static_cast<uint16_t>(CellSizeToCounts(cellSize) >> 8);
                receiveLengthCm = ReceiveCountsToCm(t3);
                const double lagDivisor = f < kBand1010k ? 324000.0 : 162000.0;
                // In the upper band a metre is about 148.1 lag counts, below it half as many: 1.12
                // m truncates to 165 or 82. The second lag belongs to a third of the distance, 55
                // or 27 counts here.
                lag1 =
                    SaturateCast<uint16_t>(std::trunc(pulseDistanceLag1 * 24000000.0 / lagDivisor));
                lag2 = extendedVelocityRange
                           ? SaturateCast<uint16_t>(
                                 std::trunc(pulseDistanceLag1 / 3.0 * 24000000.0 / lagDivisor))
                           : 0;
                // Two lags share the pings, so each gets half. This comes after the cap of 64,
                // which leaves at most 32 per lag.
                if (lag2 != 0) pingsPerBurst = static_cast<uint16_t>(pingsPerBurst / 2);
                // The second lag gets a shorter pulse, at most 5 or 3 cm, and its own blanking and
                // receive words. Without the extended range it repeats the words of the first lag,
                // so t3 must already have its replaced value.
                if (extendedVelocityRange) {
                    const bool low = f < kBand1010k;
                    t1Lag2 = TransmitCmToCounts(std::min(x, low ? 5.0 : 3.0));
                    // The lag-2 blanking word is kept in 16-bit arithmetic.
                    t2Lag2 = static_cast<uint16_t>(lag2 - t1 -
                                                   TransmitCmToCounts(x + (low ? 4.0 : 2.0)));
                    t3Lag2 = std::min<uint16_t>(static_cast<uint16_t>(lag1 / 6),
                                                TransmitCmToCounts(low ? 20.0 : 10.0));
                } else {
                    t1Lag2 = t1;
                    t2Lag2 = t2;
                    t3Lag2 = t3;
                }
                blankingLag2Cm = BlankingCountsToCm(t1Lag2, t2Lag2);
                powerLevel2 = 0;
                hrBits68a = 1;
                hrBits68b = 0;
            }
            break;
        case 3: {
            beams = headBeams;
            transmitLengthCm = receiveLengthCm = cellSize * 100.0;
            pingDistanceCm =
                DefaultPingDistanceCm(cells, cellSize, transmitLengthCm, blankingCm, beams);
            t5Value = 512.0;
            t1 = TransmitCmToCounts(transmitLengthCm);
            t2 = BlankingCmToCounts(blankingCm, transmitLengthCm);
            t3 = ReceiveCmToCounts(receiveLengthCm);
            if (astOption && waveEnabled && f >= kBand410k) {
                // The surface tracking needs its fixed ping interval.
                t4 = f < kBand610k ? 0xFFF : 0x7FF;
                pingDistanceCm = PingCountsToCm(t4);
            } else {
                t4 = PingCmToCounts(pingDistanceCm);
                // Below 410 kHz the ping word is at least 5112 counts, about 117 m. The distance
                // is read back from the word because the ping counts below depend on it.
                if (f < kBand410k) {
                    t4 = std::max<uint16_t>(t4, 0x13F8);
                    pingDistanceCm = PingCountsToCm(t4);
                }
            }
            t5 = 512;
            pingsPerBurst = measurementLoadAuto
                                ? PingsFromAverage(averageInterval, beams, fastSampling)
                                : PingsFromLoad(measurementLoad, beams, fastSampling);
            // Waves take part of the interval, so equal intervals alone do not set the flag in
            // this family.
            syncFlag1 = (waveEnabled == 0 && measurementInterval == averageInterval) ? 1 : 0;
            syncFlag3 = 1;
            waveFlag68b0 = waveFlag68b1 = 0;
            diagnosticsPings = (!astOption || f >= kBand610k) ? DiagnosticsPingsForWaveRate() : 2;
            const double waveX = waveCellSize * 100.0;
            wavePowerLevel = 0;
            waveTransmitCounts = TransmitCmToCounts(waveX);
            // Mode 0 puts the wave cell one cell size below the start of the tracking window: a
            // start of 10 m and a 2 m cell give 800 cm. In the other modes the position is set by
            // RecalculateProfiler before this call.
            if (waveCellPositionMode == 0)
                waveCellPosition = (astWindowStart - waveCellSize) * 100.0;
            waveBlankingCounts = BlankingCmToCounts(waveCellPosition, waveX);
            waveCellSizeCounts = ReceiveCmToCounts(waveX * 256.0);
            // Rounds up to whole wave cells: a reserve of 2 m with 2 m cells gives (2 + 8 + 2) / 2
            // = 6. The lower limit of 1 catches settings that would give none.
            astWord450 = std::max(SaturateCast<int32_t>(std::ceil(SafeDivide(
                                      astReserveDistance + 8.0 + waveCellSize, waveCellSize))),
                                  1);
            waveWord448 = waveWord450 = 0;
            // The window is counted in steps of about 2.39 cm and truncated: 4 m becomes 167.
            astWindowSizeCounts = SaturateCast<uint16_t>(std::trunc(astWindowSize / 0.02390625));
            lag1 = lag2 = 0;
            diagnosticsCellOrBeams = 0;
            // Settings that were given keep their wave processing values; otherwise this sets
            // defaults at each planning run.
            if (!settingsGiven) SetWaveProcessingDefaultsSecondHalf();
            break;
        }
        case 4: {
            beams = headBeams;
            // The cell size is first limited to what a 16-bit cell-size word can express. Unlike
            // the other profilers, this family transmits for half of the receive length.
            receiveLengthCm = std::min(cellSize * 100.0, CountsToCellSize(0xFFFF) * 100.0);
            transmitLengthCm = receiveLengthCm / 2.0;
            pingDistanceCm =
                DefaultPingDistanceCm(cells, cellSize, transmitLengthCm, blankingCm, beams);
            t5Value = 512.0;
            EncodeTimingDistances();
            pingsPerBurst = measurementLoadAuto
                                ? PingsFromAverage(averageInterval, beams, fastSampling)
                                : PingsFromLoad(measurementLoad, beams, fastSampling);
            syncOnEqualIntervals();
            syncFlag3 = 1;
            diagnosticsCellOrBeams = 4;
            // The diagnostics count uses its own full load and four beams, with a ping distance
            // worked out for four beams, independent of the profile's settings.
            diagnosticsPings = PingsFromLoad(
                100, 4, fastSampling,
                DefaultPingDistanceCm(cells, cellSize, transmitLengthCm, blankingCm, 4));
            smallMeterWord446 = 5;
            smallMeterWord448 = 416;
            smallMeterWord444 = 40;
            lag1 = lag2 = 0;
            break;
        }
        case 5:
            beams = headBeams;
            transmitLengthCm = receiveLengthCm = cellSize * 100.0;
            pingDistanceCm =
                DefaultPingDistanceCm(cells, cellSize, transmitLengthCm, blankingCm, beams);
            t5Value = longRangeOption ? 256.0 : 512.0;
            if (longRangeOption) {
                longRangeBit436b0 = 1;
                longRangeBit436b1 = 0;
                std::fill(std::begin(longRangeBits24), std::end(longRangeBits24), 0);
                longRangeWord26 = longRangeWord28 = 0;
                longRangeValueA = longRangeValueB = 10.0;
                longRangeWord448 = longRangeWord450 = 0;
                longRangeWord440 = TransmitCmToCounts(1000.0);
                longRangeWord442 = BlankingCmToCounts(500.0, 1000.0);
                // Ping distance for a fixed second setup: 25 cells of 10 m with a 10 m pulse and 5
                // m blanking, matching the lengths encoded in the two words above.
                longRangeWord454 =
                    PingCmToCounts(DefaultPingDistanceCm(25, 10.0, 1000.0, 500.0, beams));
            }
            EncodeTimingDistances();
            if (longRangeOption)
                pingsPerBurst = 1;
            else
                pingsPerBurst = measurementLoadAuto
                                    ? PingsFromAverage(averageInterval, beams, fastSampling)
                                    : PingsFromLoad(measurementLoad, beams, fastSampling);
            syncFlag3 = 1;
            diagnosticsCellOrBeams = 1;
            diagnosticsPings = 2;
            syncOnEqualIntervals();
            break;
        case 6: {
            static constexpr uint16_t kLag1[] = {25, 40, 70, 140, 300, 500};
            static constexpr uint16_t kLag2[] = {70, 140, 160, 300, 600, 1000};
            static constexpr uint16_t kLag1Probe2[] = {35, 55, 55, 155, 325, 550};
            static constexpr uint16_t kLag2Probe2[] = {60, 150, 140, 320, 625, 1050};
            const int32_t v = velocityRangeIndex;
            // Guards the four tables together. They must stay the same length, six entries, or the
            // fallback values no longer cover every other index.
            const bool known = v >= 0 && v <= 5;
            beams = headBeams;
            lag1 = known ? kLag1[v] : 140;
            lag2 = known ? kLag2[v] : 140;
            lag1Probe2 = known ? kLag1Probe2[v] : 150;
            lag2Probe2 = known ? kLag2Probe2[v] : 320;
            pingsPerBurst = 1;
            system43 = 0;
            samplingRateHz = samplingRateCode;
            // The laboratory velocimeter keeps its rate in Hz in the rate code.
            averageInterval = samplingRateCode == 0
                                  ? 0
                                  : SaturateCast<uint16_t>(std::trunc(50000.0 / samplingRateCode));
            t1 = t1Lag2 = TransmitCmToCounts(transmitLengthCm);
            t2 = 50;
            t3 = ReceiveCmToCounts(receiveLengthCm);
            // The ping has to outlast the longest lag of either probe. Range 0 has lags up to 70,
            // giving t4 = 195, or 255 with the field probe; an unknown range uses 320 and gives
            // 445.
            const int largest = std::max({lag1, lag2, lag1Probe2, lag2Probe2});
            t4 = SaturateInt<uint16_t>(largest + (fieldProbe ? 185 : 125));
            t5 = 512;
            blankingCm = BlankingCountsToCm(t1, t2);
            pingDistanceCm = PingCountsToCm(t4);
            t5Value = t5;
            velocimeterBit58b11 = velocimeterBit58b10 = velocimeterBit20b3 = 0;
            velocimeterBit58b12Clear = velocimeterBit58b14 = velocimeterBit22b1 = 0;
            velocimeterBit58b15 = 0;
            static constexpr uint16_t kWords468[4] = {200, 200, 200, 200};
            StoreWordsLE(velocimeterWords468, kWords468, 4);
            diagnosticsSamples = 20;
            system44 = 6;
            syncFlag1 = 1;
            syncFlag3 = 1;
            diagnosticsEnabled = 0;
            velocimeterLevel22 = velocimeterPowerFlag ? 2 : 3;
            diagnosticsInterval = 43200;
            diagnosticsCellOrBeams = 1;
            diagnosticsPings = 20;
            break;
        }
        default:
            // Lengths and ping distance are fixed for the remaining families and do not follow the
            // cell settings; fast sampling shortens the count period to a quarter.
            transmitLengthCm = receiveLengthCm = 75.0;
            pingDistanceCm = 1000.0;
            t5Value = fastSampling ? 128.0 : 512.0;
            EncodeTimingDistances();
            beams = headBeams;
            pingsPerBurst = measurementLoadAuto
                                ? PingsFromAverage(averageInterval, beams, fastSampling)
                                : PingsFromLoad(measurementLoad, beams, fastSampling);
            syncFlag3 = 1;
            diagnosticsCellOrBeams = 1;
            diagnosticsPings = 20;
            syncOnEqualIntervals();
            lag1 = lag2 = 0;
            break;
    }
}

// ---- the recalculation ----

void CConfig::RecalculateVelocimeter() {
    const double p = VelocimeterLoadPings(velocityRangeIndex);
    if (!settingsGiven) {
        ApplyAutomaticSettings();
    } else {
        // With given settings the stored words are the source: the lengths are taken from t1 and
        // t3 first, because ComputeTimingWords encodes both words again from the lengths.
        transmitLengthCm = TransmitCountsToCm(t1);
        receiveLengthCm = ReceiveCountsToCm(t3);
    }
    if (!decodeMode) {
        const int32_t v = velocityRangeIndex;
        // The ping word aimed at, from which the load follows. Range 0: 1600 / 44 rounds to a load
        // of 36, and ComputeTimingWords turns that into t4 = 44. Range 6: 14000 / 200 gives 70 and
        // t4 = 200.
        const double q = (v >= 0 && v <= 5) ? 44.0 : v == 6 ? 200.0 : 110.0;
        measurementLoad = RoundSaturate<int16_t>(p * 100.0 / q);
        ComputeTimingWords();
        return;
    }
    transmitLengthCm = TransmitCountsToCm(t1);
    receiveLengthCm = ReceiveCountsToCm(t3);
    pingDistanceCm = PingCountsToCm(t4);
    t5Value = t5;
    samplingRateHz = SafeDivide(512.0, averageInterval);
    samplingRateCode = AverageWordToRateCode(averageInterval);
    // The range must be recovered from the lag before the load, because the load table is indexed
    // with it.
    velocityRangeIndex = LagToVelocityRangeIndex(lag1);
    measurementLoad =
        RoundSaturate<int16_t>(SafeDivide(VelocimeterLoadPings(velocityRangeIndex) * 100.0, t4));
    blankingCm = BlankingCountsToCm(t1, t2);
}

void CConfig::RecalculateProfiler() {
    int32_t limit = decodeMode ? 128 : 64;
    if (highResolution) {
        if (decodeMode) {
            transmitLengthCm = TransmitCountsToCm(t1);
            blankingCm = BlankingCountsToCm(t1, t2);
        }
        // Bursts average over one second; a file keeps its own average
        // interval, so this applies to planning only.
        if (burstMode == 1 && !decodeMode) averageInterval = 1;
        limit = 128;
        if (!decodeMode) compassUpdateRate = averageInterval;
    }
    // Runs before the words are planned or decoded. In decode mode the distances set here are
    // replaced by those of the stored words further down.
    if (!settingsGiven) ApplyAutomaticSettings();

    int32_t loadBeams = beams;
    if (family == 2) {
        // The Z cell takes precedence over the distance measurement and counts at most three beams
        // for the load.
        if (zCellEnabled)
            loadBeams = std::min<int32_t>(beams, 3);
        else if (distanceMeasurement)
            loadBeams = 4;
    }

    if (!decodeMode) {
        // Places wave cell and tracking window from the expected wave height, replacing automatic
        // values. It must precede ComputeTimingWords, which encodes them. For 10 m at 1 MHz the
        // cell is 1.2 m, the position 780 cm, the window start 9 - 1.2 - 0.5 = 7.3 m and its size
        // 5.4 m.
        if (family == 3 && waveCellPositionMode != 0) {
            const double h = maxWaveHeight;
            const double f = frequencyHz;
            astFindFirstPeak = 0;
            double low = 1.0, high = 4.0;
            if (f >= kBand610k) {
                low = 0.5;
                high = 4.0;
            } else if (f >= kBand410k) {
                high = 8.0;
            }
            waveCellSize = std::clamp(h * 0.12, low, high);
            waveCellPosition = h * 0.78 * 100.0;
            astWindowStart = h * 0.9 - waveCellSize - 0.5;
            astWindowSize = (h - astWindowStart) * 2.0;
        }
        ComputeTimingWords();
        if (!highResolution) {
            measurementLoad = LoadFromPings(pingsPerBurst, loadBeams, fastSampling);
        } else {
            cells = HighResolutionCellCount();
            // When the pulse distance holds more than 128 cells, modes 0 and 1 shorten it to fit
            // exactly that many and update the matching user distance. In mode 2 the distance
            // follows from the velocity range, so just the number of cells is cut.
            if (cells > limit) {
                cells = static_cast<int16_t>(limit);
                if (hrLagMode != 2) {
                    pulseDistanceLag1 = HighResolutionPulseDistance(limit);
                    const double vertical = ToVerticalDistanceDigits(pulseDistanceLag1, 3);
                    if (hrLagMode == 0)
                        hrLagDistance0 = vertical;
                    else if (hrLagMode == 1)
                        hrLagDistance1 = vertical;
                    // The lags, the ping distance and the pings all depend on the pulse distance,
                    // so the words are computed a second time.
                    ComputeTimingWords();
                }
            }
        }
    } else {
        DecodeTimingDistances();
        if (!highResolution) {
            constexpr double kZCellFrequency = 2000000.0;
            const double zTransmit = TransmitCountsToCm(zCellT1, kZCellFrequency);
            zCellBlankingCm = BlankingCountsToCm(zCellT1, zCellT2, kZCellFrequency);
            // Planning gives the Z cell equal transmit and cell lengths, so its size can be read
            // from the transmit word, rounded to whole centimetres to remove the counting error.
            zCellSize = std::round(zTransmit) * 0.01;
            waveCellPosition = BlankingCountsToCm(waveTransmitCounts, waveBlankingCounts);
            if (family == 3) wavePowerLevel = 0;
            measurementLoad = LoadFromPings(pingsPerBurst, loadBeams, fastSampling);
            if (onboardWaveProcessing) suvEnabled = waveProcessingMethod == 2 ? 1 : 0;
            // Inverts the 0.78 of the planning: a position of 780 cm gives 10 m. The word is
            // quantised, so the height is rounded to whole metres.
            maxWaveHeight = std::round(waveCellPosition * 0.01 / 0.78);
        } else {
            blankingLag2Cm = BlankingCountsToCm(t1Lag2, t2Lag2);
            pulseDistanceLag1 = LagToPulseDistance(lag1);
        }
    }
    // Counts again with the final lengths and distance. Rounding the pulse distance to millimetres
    // can shift the floored quotient by one, so the cap is applied again.
    if (highResolution && !decodeMode)
        cells = std::min<int16_t>(static_cast<int16_t>(limit), HighResolutionCellCount());
}

// The blanking word depends on the transmit length as well as the blanking, so both must be set,
// with the other three distances, before this is called. DecodeTimingDistances is the reverse
// step.
void CConfig::EncodeTimingDistances() {
    t1 = TransmitCmToCounts(transmitLengthCm);
    t2 = BlankingCmToCounts(blankingCm, transmitLengthCm);
    t3 = ReceiveCmToCounts(receiveLengthCm);
    t4 = PingCmToCounts(pingDistanceCm);
    t5 = T5ValueToCounts(t5Value);
}

// Overwrites the distances with the values the words stand for, so rounding in the words becomes
// visible. The blanking needs t1 as well as t2.
void CConfig::DecodeTimingDistances() {
    transmitLengthCm = TransmitCountsToCm(t1);
    blankingCm = BlankingCountsToCm(t1, t2);
    receiveLengthCm = ReceiveCountsToCm(t3);
    pingDistanceCm = PingCountsToCm(t4);
    t5Value = t5;
}

void CConfig::RecalculateOther() {
    if (!settingsGiven) ApplyAutomaticSettings();
    if (!decodeMode) {
        ComputeTimingWords();
    } else {
        DecodeTimingDistances();
        if (family == 5)
            waveCellPosition = BlankingCountsToCm(waveTransmitCounts, waveBlankingCounts);
    }
    // Runs in both modes after the words are known, so the load shows the pings in use and not the
    // requested figure.
    measurementLoad = LoadFromPings(pingsPerBurst, beams, fastSampling);
}

void CConfig::RecalculateLabVelocimeter() {
    // In planning, too, the lengths come from the stored words, because ComputeTimingWords
    // rebuilds t1 and t3 from them.
    transmitLengthCm = TransmitCountsToCm(t1);
    receiveLengthCm = ReceiveCountsToCm(t3);
    if (decodeMode) {
        blankingCm = BlankingCountsToCm(t1, t2);
        pingDistanceCm = PingCountsToCm(t4);
        t5Value = t5;
        // The rate in Hz is 50 000 / the average-interval word; a zero word
        // gives no rate.
        samplingRateCode = averageInterval == 0 ? 0 : static_cast<int32_t>(50000 / averageInterval);
        samplingRateHz = samplingRateCode;
        velocityRangeIndex = LagToVelocityRangeIndex(lag1);
    } else {
        ComputeTimingWords();
    }
}

// Runs the recalculation of the family, then validation, then the budget, which needs the final
// lags and pings. The budget is updated even when Validate reports a problem, and the return value
// is Validate's result. In qv3rtMode validation is skipped and the result is 0.
int32_t CConfig::Recalculate() {
    switch (family) {
        case 1:
            RecalculateVelocimeter();
            break;
        case 2:
        case 3:
            RecalculateProfiler();
            break;
        case 6:
            RecalculateLabVelocimeter();
            break;
        default:
            RecalculateOther();
            break;
    }
    const int32_t result = qv3rtMode ? 0 : Validate();
    UpdateBudget();
    return result;
}

// ---- velocity ranges and budget ----

void CConfig::UpdateVelocityRanges() {
    double vertical;
    if (family == 1) {
        if (lag1 == 0) return;  // no lag, no range: keep the previous values
        // A lag of 50 gives 1500 / 2500 = 0.6 m/s vertical and, with the factor 3.5 below, 2.1 m/s
        // horizontal.
        vertical = 1500.0 / (lag1 * 24000000.0 / 480000.0);
    } else if (family == 6) {
        if (lag1 == 0) return;
        vertical = 1500.0 / (lag1 * 40000000.0 / 1000000.0);
    } else if ((family == 2 || family == 3) && highResolution) {
        const LagClock c = HighResolutionClock(frequencyHz);
        // The extended range is set by the second, shorter lag. Being about a third of the first,
        // it gives roughly three times the range.
        const uint16_t lag = extendedVelocityRange ? lag2 : lag1;
        if (lag == 0) return;
        vertical = c.k * 750.0 * 0.5 / (lag * c.carrier);
        horizontalVelocityRange = RoundHundredths(vertical / kSin25);
        verticalVelocityRange = RoundHundredths(vertical);
        return;
    } else {
        return;
    }
    // The horizontal range is taken from the unrounded vertical value, so the rounding error is
    // not multiplied by 3.5.
    horizontalVelocityRange = RoundHundredths(3.5 * vertical);
    verticalVelocityRange = RoundHundredths(vertical);
}

void CConfig::UpdateBudget() {
    UpdateVelocityRanges();
    if (!highResolution) {
        measurementLoadHr = measurementLoad;
    } else {
        const double k = frequencyHz < kBand1010k ? 20.0 : 41.0;
        // Reverses the load limit of HighResolutionPings and rounds up: 36 pings with three beams
        // at 2 MHz and t5Value 512 give 87.8, reported as 88.
        measurementLoadHr = SaturateCast<int16_t>(
            std::ceil(SafeDivide(512.0, t5Value) * (beams / 3.0) * 100.0 * pingsPerBurst / k));
    }
    if (family == 0 || family == 2 || family == 3 || family == 4 || family == 5) {
        // The cell size is converted from along the beam to vertical before it is multiplied by
        // the cells. Family 4 then adds its blanking, converted from centimetres to metres; the
        // other families report the cells alone.
        const double c =
            highResolution ? ToVerticalDistanceDigits(cellSize, 3) : ToVerticalDistance(cellSize);
        profileRange = cells * c;
        if (family == 4) profileRange += ToVerticalDistance(blankingCm) * 0.01;
    }
}
