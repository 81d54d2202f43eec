// Validation of a deployment model: silent clamps, corrections with a notice
// and the first out-of-range setting with a message naming the limit.
//
// A model decoded from a file (decodeMode 1) keeps the file's intervals: the
// corrections that move the measurement, average, wave, diagnostics or
// seasonal intervals apply when planning only, and so do the notices shown
// about them.
#include <algorithm>
#include <cmath>

#include "core/config.h"
#include "core/config_internal.h"
#include "core/seawater.h"
#include "core/textutil.h"
#include "platform/base/format.h"
#include "platform/base/saturate.h"
#include "platform/base/userprompt.h"
#include "resources/strings.h"

namespace {

constexpr double kDegPerRad = 57.29577951308232;

// The string-table text of an id used as a printf format.
template <class... Args>
std::string Fmt(int id, Args... args) {
    // The arguments must match the specifiers of the table text in type and order, since nothing
    // checks them at compile time; that is why callers cast 16-bit intervals to int and pass
    // limits as double where the text prints a decimal. A text that cannot be loaded gives an
    // empty string, because formatting through a null pointer would be undefined.
    const char* format = LoadResString(static_cast<unsigned>(id));
    if (format == nullptr) return std::string();
    return StrFormat(format, args...);
}

std::string Text(int id) { return ComposeMessage(id, nullptr); }

// Texts that are not in the string table.
constexpr const char* kIntervalNotice =
    "Please note that the measurement interval will be\r"
    "changed to its minimum allowed value.";
constexpr const char* kExtendedRange = "Extended range not possible,\rpulse distance is too short.";
constexpr const char* kZCellSizeFormat =
    "Invalid Z-cell size.\r\rValid range is %.1lf - %.1lf m.\r";
constexpr const char* kZCellBlankingFormat =
    "Invalid Z-cell blanking distance.\r\rValid range is %.2lf - %.1lf m.\r";

// Frequency band of the profiler rules: 0 below 410 kHz, 1 below 610 kHz,
// 2 below 1010 kHz, 3 at and above.
int Band(double f) { return f < kBand410k ? 0 : f < kBand610k ? 1 : f < kBand1010k ? 2 : 3; }

// Rounds an interval up to a whole multiple of the measurement interval.
int64_t RoundUpToMultiple(int64_t value, int64_t step) {
    if (step <= 0) return value;
    // The sum is taken before the integer division, so an exact multiple stays as it is: 130 with
    // a step of 60 gives 189 / 60 = 3, hence 180, while 120 stays 120. A step of zero has already
    // returned, which keeps a zero measurement interval from dividing by zero.
    return (value + step - 1) / step * step;
}

}  // namespace

// Holds one message at a time: a later call replaces both id and text. The validators rely on
// this, storing warnings first and letting a later warning or the refusal that stops the check
// take their place. Id 0 goes with texts that are not in the string table.
void CConfig::SetMessage(int id, std::string text) {
    s_lastMessageId = id;
    s_lastMessage = std::move(text);
}

// Shows whatever SetMessage stored last, so it has to follow that call directly and come before
// the validators clear the text for their planning checks.
void CConfig::ShowNotice() {
    if (!decodeMode) ShowMessage(s_lastMessage);
}

bool CConfig::CheckDiagnosticsSamples() {
    // Both directions, with diagnostics on in a model from a file.
    if (!diagnosticsEnabled || !settingsGiven) return true;
    // The arithmetic is done in int, so an average longer than the interval gives a negative
    // number that is raised to 0 instead of wrapping. With an interval of 600 and an average of
    // 60, up to 535 samples fit.
    const int free = std::max(0, measurementInterval - averageInterval - 5);
    if (diagnosticsSamples > free) {
        SetMessage(2128, Fmt(2128, static_cast<int>(measurementInterval),
                             static_cast<int>(averageInterval), free));
        return false;
    }
    if (diagnosticsSamples > diagnosticsInterval) {
        SetMessage(2335, Fmt(2335, diagnosticsInterval, diagnosticsInterval));
        return false;
    }
    return true;
}

// Returns 0 when the model can be used and 1 when a setting stops it. A result of 0 may still
// leave a warning in the last message, so callers need to look at both. The model itself is
// changed on the way, which means the corrected values stay even when a later check refuses it.
int32_t CConfig::Validate() {
    s_lastMessageId = 0;
    measurementLoad = std::min<int16_t>(measurementLoad, 100);
    if (batteryCapacity <= 0.0001) batteryCapacity = 1.0;
    if (salinity < 0.0) salinity = 0.0;

    // Families 2 and 3 share one set of rules, and ValidateProfiler tells them apart again by the
    // family number. Any number outside 1 to 6 is checked as a single point instrument.
    switch (family) {
        case 1:
            return ValidateVelocimeter();
        case 2:
        case 3:
            return ValidateProfiler();
        case 4:
            return ValidateSmallMeter();
        case 5:
            return ValidateLongRange();
        case 6:
            return ValidateLabVelocimeter();
        default:
            return ValidateSinglePoint();
    }
}

// Derives the lowest usable measurement load from t3, the sampling rate and the velocity range,
// then checks that a burst fits its interval. With t3 = 10 and 8 Hz, u is 327680 / 240 rounded up,
// 1366; p = 26 then gives 2600 / 1366, a minimum load of 2. A second lag halves u to 683 and
// raises the minimum to 4.
int32_t CConfig::ValidateVelocimeter() {
    int64_t u = SaturateCast<int64_t>(std::ceil(SafeDivide(t3 * 32768.0, samplingRateHz * 30.0)));
    if (lag2 != 0) u /= 2;
    if (!decodeMode) measurementInterval = std::min<uint16_t>(measurementInterval, 32400);
    s_lastMessage.clear();

    const int32_t v = velocityRangeIndex;
    const double p = (v >= 0 && v <= 2) ? 16.0 : v == 5 ? 36.0 : v == 6 ? 140.0 : 26.0;
    // u can be 0 here, because halving a u of 1 for the second lag truncates, so this division
    // goes through SafeDivide as well.
    const int16_t minimum = RoundSaturate<int16_t>(SafeDivide(p * 100.0, static_cast<double>(u)));
    // Only a plan whose settings were not given is refused for a low load. In every other case the
    // load is raised to the minimum and message 2106 stays behind as a warning, unless one of the
    // checks below replaces it.
    if (measurementLoad < minimum) {
        if (!decodeMode && !settingsGiven) {
            SetMessage(2105, ComposeMessage(2104, nullptr, 2105, nullptr));
            return 1;
        }
        SetMessage(2106, Text(2106));
        measurementLoad = minimum;
    }
    t4 = std::min<uint16_t>(t4, 200);

    if (burstMode) {
        // With the IMU on, codes 4 and 6 use these rates in place of samplingRateHz, and the
        // length of the burst follows from them.
        double rate = samplingRateHz;
        if (imuEnabled && samplingRateCode == 4) rate = 15.55;
        if (imuEnabled && samplingRateCode == 6) rate = 61.7;
        // The burst is rounded up to a whole number before the margin of 5 is added. At 15.55 Hz,
        // 1000 samples take 64.3, counted as 65, so the measurement interval must be at least 70.
        const double burst = std::ceil(SafeDivide(samplesPerBurst, rate));
        if (burst + 5.0 > measurementInterval) {
            SetMessage(2107, Text(2107));
            return 1;
        }
    }
    if (analogInput1Type == 1 && analogInput2Type == 1) {
        SetMessage(2108, Text(2108));
        return 1;
    }
    return 0;
}

// Works in two stages. The first corrects the model and runs for files too, apart from the
// interval changes; the second compares it with limits and runs when planning only. Within the
// second stage a warning is stored and the check goes on, while a value beyond a hard limit
// returns 1 at once, so the first such value is the one reported.
int32_t CConfig::ValidateProfiler() {
    const double f = frequencyHz;
    const int band = Band(f);
    const bool wave = family == 3;

    // 1-3: clamps and the interval the inductive modem needs.
    if (zCellEnabled) cells = std::max<int16_t>(cells, 2);
    if (!decodeMode) {
        // The average is cut to the measurement interval before the modem and wave rules, because
        // both build their sums on it.
        averageInterval = std::min(averageInterval, measurementInterval);
        if (immEnabled) {
            // The modem needs 60 on top of the average. An average of 120 in an interval of 150
            // gives 180, and the interval is raised to that.
            int32_t needed =
                std::max(averageInterval + 60, static_cast<int32_t>(measurementInterval));
            if (!settingsGiven) {
                // Without given settings the average is derived anew from the enlarged interval.
                // It may come out longer than before, so the need for 60 more is worked out a
                // second time.
                averageInterval = DefaultAverageInterval(SaturateInt<uint16_t>(needed));
                needed = std::max(needed, averageInterval + 60);
            }
            if (needed > measurementInterval) {
                measurementInterval = SaturateInt<uint16_t>(needed);
                SetMessage(2154, Text(2154));
                ShowNotice();
            }
        }
    }
    compassUpdateRate = std::min(compassUpdateRate, measurementInterval);

    // 4: wave bursts.
    if (!waveEnabled) {
        // Onboard processing depends on wave measurements, so a leftover flag is dropped when they
        // are off.
        onboardWaveProcessing = 0;
    } else {
        waveSamples = std::min(waveSamples, 65535);
        if (!decodeMode) {
            const uint16_t before = measurementInterval;
            // With no wave samples there is no burst to fit in, and both intervals become the
            // average plus 10, even when the measurement interval was longer before.
            if (waveSamples == 0) {
                measurementInterval = SaturateInt<uint16_t>(averageInterval + 10);
                waveInterval = measurementInterval;
            } else {
                // The floor of 60 also guarantees a step above zero for the rounding below.
                measurementInterval = std::max<uint16_t>(measurementInterval, 60);
                double rate = 1.0;
                if ((wave && f < kBand410k) || waveSamplingRateCode == 2)
                    rate = 0.75;
                else if (waveSamplingRateCode == 1)
                    rate = 2.0;
                const int64_t extra = onboardWaveProcessing ? 110 : 10;
                // Time for the samples, the overhead and one average. 1024 samples at 0.75 Hz take
                // 1365; with 10 extra and an average of 60 that makes 1435, which a measurement
                // interval of 600 rounds up to a wave interval of 1800.
                const int64_t burst =
                    SaturateCast<int64_t>(std::trunc(waveSamples / rate)) + extra + averageInterval;
                // Kept in 64 bits because rounding up a wave interval near the top of int32_t
                // would overflow; the result is saturated when it is stored.
                int64_t w = std::max<int64_t>({waveInterval, measurementInterval, burst});
                waveInterval = SaturateInt<int32_t>(RoundUpToMultiple(w, measurementInterval));
            }
            // The notice concerns the measurement interval alone. A changed wave interval is
            // stored silently.
            if (measurementInterval != before) {
                SetMessage(0, kIntervalNotice);
                ShowNotice();
            }
        }
    }

    // 5-6: adjustments.
    if (suvEnabled) {
        // Runs before the analog check at the end, so inputs of type 2 or 3 released here no
        // longer count as a conflict there.
        coordinateSystem = 0;
        if (analogInput1Type == 2 || analogInput1Type == 3) analogInput1Type = 0;
        if (analogInput2Type == 2 || analogInput2Type == 3) analogInput2Type = 0;
    }
    if (hrLagMode == 2 && hrVelocityRange > (f >= kBand1010k ? 0.25 : 0.5))
        extendedVelocityRange = 1;
    // Has to follow the rule above, so that a range switched on by the lag mode also limits the
    // sampling rate code to 4.
    if (extendedVelocityRange) samplingRateCode = std::min(samplingRateCode, 4);
    t3Lag2 = SaturateInt<uint16_t>(std::min<int32_t>(t3Lag2, 3 * CellSizeToCounts(cellSize)));

    // The last step of each accepted path, for plans and files alike. At most one analog input may
    // have a type above 1. The sync flag is touched in a decoded model only, where it is reset if
    // the average does not fill the whole measurement interval.
    auto analogCheck = [&]() -> int32_t {
        if (analogInput1Type > 1 && analogInput2Type > 1) {
            SetMessage(2120, ComposeMessage(2122, nullptr, 2120, nullptr));
            return 1;
        }
        if (decodeMode && measurementInterval != averageInterval) syncFlag1 = 0;
        return 0;
    };
    // A decoded model leaves here, so none of the limits below can refuse a file that was already
    // recorded.
    if (decodeMode) return analogCheck();

    // 7: planning checks.
    s_lastMessage.clear();
    // The weakest of the warnings: being stored first, it survives only if nothing below has
    // anything to report.
    if (immEnabled && immTransmitPowerLow) SetMessage(2155, Text(2155));

    // Blanking is stored in centimetres and the cell size in metres. Both are converted to
    // vertical distances before they meet the limits, so the limits and the numbers in the
    // messages are vertical metres. High resolution asks for three digits because its cell limits
    // are whole millimetres.
    const double b = highResolution ? ToVerticalDistanceDigits(blankingCm * 0.01, 3)
                                    : ToVerticalDistance(blankingCm * 0.01);
    const double c =
        highResolution ? ToVerticalDistanceDigits(cellSize, 3) : ToVerticalDistance(cellSize);
    const double range = cells * c;
    static constexpr double kBlankingWarn[] = {1.0, 0.5, 0.4, 0.1};

    if (highResolution) {
        const bool high = f >= kBand1010k;
        // The stored text joins two table entries, the limit from 2109 and the closing part from
        // 2110, and the id kept is 2110.
        if (b < kBlankingWarn[band]) SetMessage(2110, Fmt(2109, kBlankingWarn[band]) + Text(2110));
        if (hrVelocityRange > horizontalVelocityRange) SetMessage(2332, Text(2332));
        if (cells > 128) {
            SetMessage(2147, Fmt(2147, 128));
            return 1;
        }
        const double bLow = high ? 0.03 : 0.2, bHigh = high ? 1.5 : 3.0;
        if (b < bLow || b > bHigh) {
            SetMessage(2112, Fmt(2112, bLow, bHigh));
            return 1;
        }
        // The cell limits are held in millimetres as int because message 2146 is formatted with
        // integers; the comparison scales them to metres.
        const int cLowMm = high ? 7 : 20, cHighMm = high ? 150 : 300;
        if (c < cLowMm * 0.001 || c > cHighMm * 0.001 || t3 == 0) {
            SetMessage(2146, Fmt(2146, cLowMm, cHighMm));
            return 1;
        }
        const double k = high ? 1000000.0 / 9.0 : 500000.0 / 9.0;
        // Comes to about 2.99 m from 1010 kHz up and 5.97 m below. At the higher frequencies 128
        // cells of 0.03 m, 3.84 m in all, are therefore refused although the cell count alone is
        // allowed.
        const double maxRange = std::cos(25.0 / kDegPerRad) * (750.0 / k) * 488.0;
        if (range > maxRange) {
            SetMessage(2115, Fmt(2114, maxRange) + Text(2115));
            return 1;
        }
        // The burst is rounded to the nearest whole number and must end at least 2 before the
        // interval does: 1024 samples at 4 Hz take 256 and need an interval of 258.
        if (burstMode == 1 &&
            std::round(static_cast<double>(samplesPerBurst) / GetSamplingRateHz(samplingRateCode)) >
                measurementInterval - 2) {
            SetMessage(2107, Text(2107));
            return 1;
        }
        // The product of three settings is formed in 64 bits so that large values cannot overflow.
        // Too little averaging work is a refusal, and the message depends on whether burst mode is
        // on.
        const int64_t work = static_cast<int64_t>(t3) * pingsPerBurst * averageInterval;
        if (work < (high ? 12 : 15)) {
            const int id = burstMode ? 2153 : 2145;
            SetMessage(id, Text(id));
            return 1;
        }
        // This sum and the one for the second lag are compared with the top of a signed 16-bit
        // number. Exceeding it only leaves a warning. A cell of 128 counts gives a factor of 1.0,
        // so 10 pings over an average of 3300 make 33000 and trigger it.
        if (std::trunc((CellSizeToCounts(cellSize) + 128) / 256.0 * pingsPerBurst *
                       averageInterval) > 32766.0)
            SetMessage(2148, Text(2148));
        if (lag2 != 0 && static_cast<int64_t>(t3Lag2) * pingsPerBurst * averageInterval > 32767)
            SetMessage(2149, Text(2149));
        // The extended range needs at least 5 cm of blanking for the second lag. The flag may have
        // been set by the lag mode rule above, not only by the user.
        if (extendedVelocityRange && blankingLag2Cm < 5.0) {
            SetMessage(0, kExtendedRange);
            return 1;
        }
        return analogCheck();
    }

    // 8: planning checks without high resolution.
    static constexpr double kCellWarn[] = {1.0, 1.0, 0.5, 0.1};
    // These tables are indexed by band. Between a hard limit and its warning value a setting is
    // accepted with a warning: in band 1 a cell of 0.6 m lies above the stop at 0.5 and below the
    // warning at 1.0.
    static constexpr double kBlankLow[] = {1.0, 0.3, 0.2, 0.05};
    static constexpr double kBlankHigh[] = {40.0, 40.0, 15.0, 8.0};
    static constexpr double kCellLow[] = {1.0, 0.5, 0.25, 0.1};
    static constexpr double kCellHigh[] = {8.0, 8.0, 4.0, 2.0};
    const double rangeWarn = band == 0   ? (wave ? 100.0 : 70.0)
                             : band == 1 ? 40.0
                             : band == 2 ? 25.0
                                         : 10.0;
    // Family 3 is given more range in band 0 only. A profile of 80 m there warns for family 2,
    // whose warning starts above 70, and passes silently for family 3.
    const double rangeStop = band == 0   ? (wave ? 120.0 : 100.0)
                             : band == 1 ? 70.0
                             : band == 2 ? 40.0
                                         : 20.0;

    // The three warnings share id 2110 and overwrite each other, so a long range wins over a small
    // cell, and a small cell over short blanking.
    if (b < kBlankingWarn[band]) SetMessage(2110, Fmt(2109, kBlankingWarn[band]) + Text(2110));
    if (c < kCellWarn[band]) SetMessage(2110, Fmt(2130, kCellWarn[band]) + Text(2110));
    if (range > rangeWarn) SetMessage(2110, Fmt(2111, rangeWarn) + Text(2110));
    if (cells > 96) {
        SetMessage(2131, Fmt(2131, 96));
        return 1;
    }
    if (b < kBlankLow[band] || b > kBlankHigh[band]) {
        SetMessage(2112, Fmt(2112, kBlankLow[band], kBlankHigh[band]));
        return 1;
    }
    if (c < kCellLow[band] || c > kCellHigh[band]) {
        SetMessage(2113, Fmt(2113, kCellLow[band], kCellHigh[band]));
        return 1;
    }
    if (range > rangeStop) {
        SetMessage(2115, Fmt(2114, rangeStop) + Text(2115));
        return 1;
    }
    if (zCellEnabled) {
        // The Z-cell size and blanking are compared as stored, without the conversion to vertical
        // distance used for the other cells.
        if (zCellSize < 0.4 || zCellSize > 1.5) {
            SetMessage(0, StrFormat(kZCellSizeFormat, 0.4, 1.5));
            return 1;
        }
        const double zb = zCellBlankingCm * 0.01;
        if (zb < 0.1 || zb > 2.5) {
            SetMessage(0, StrFormat(kZCellBlankingFormat, 0.1, 2.5));
            return 1;
        }
    }
    if (!waveEnabled) return analogCheck();

    if (wave) {
        // The checks up to the one for zero samples only warn. They come before the wave limits so
        // that a refusal there replaces their text.
        if (averageInterval < 55) {
            const int id = astOption ? 2320 : 2319;
            SetMessage(id, Fmt(id, 55));
        }
        const double heightWarn = band == 0 ? 100.0 : band == 1 ? 55.0 : 35.0;
        if (maxWaveHeight > heightWarn) SetMessage(2321, Fmt(2321, heightWarn));
        if (!astOption) {
            const double positionWarn = f < kBand610k ? 45.0 : 25.0;
            if (waveCellPositionMode == 0 && waveCellPosition * 0.01 > positionWarn)
                SetMessage(2308, Fmt(2309, positionWarn) + Text(2308));
        } else if (waveCellPositionMode == 0 && astFindFirstPeak &&
                   (astThreshold < 70 || astThreshold > 110)) {
            // A threshold outside 70 to 110 is only questioned here; the refusal below starts
            // under 50. A threshold of 60 therefore passes with this warning.
            SetMessage(2311, Text(2322) + Fmt(2311, 70, 110));
        }
    }
    if (waveSamples == 0) SetMessage(2327, Text(2327));

    if (wave) {
        static constexpr double kHeightLow[] = {20.0, 5.0, 2.0};
        static constexpr double kHeightHigh[] = {120.0, 70.0, 40.0};
        // The wave tables of family 3 have three rows, and band 3 shares the last one. Without the
        // cap it would read past their end.
        const int hb = std::min(band, 2);
        if (maxWaveHeight < kHeightLow[hb] || maxWaveHeight > kHeightHigh[hb]) {
            SetMessage(2315, Fmt(2315, kHeightLow[hb], kHeightHigh[hb]));
            return 1;
        }
        // Cell size, position and window are checked in position mode 0 only; the other modes skip
        // them all.
        if (waveCellPositionMode == 0) {
            static constexpr double kWaveCellLow[] = {1.0, 1.0, 0.5};
            static constexpr double kWaveCellHigh[] = {4.4, 8.0, 4.0};
            const double wcs = waveCellSize;
            if (wcs < kWaveCellLow[hb] || wcs > kWaveCellHigh[hb]) {
                SetMessage(2116, Fmt(2116, kWaveCellLow[hb], kWaveCellHigh[hb]));
                return 1;
            }
            if (!astOption) {
                const bool low = f < kBand610k;
                // The lower limit grows with the cell: below 610 kHz a cell of 2 m must lie at 2.5
                // m or deeper into the range, up to 70 m.
                const double pLow = wcs + (low ? 0.5 : 0.3), pHigh = low ? 70.0 : 40.0;
                const double position = waveCellPosition * 0.01;
                if (position < pLow || position > pHigh) {
                    SetMessage(2117, Fmt(2117, pLow, pHigh));
                    return 1;
                }
            } else {
                static constexpr double kStartTop[] = {100.5, 60.0, 40.0};
                static constexpr double kSizeLow[] = {4.0, 2.0, 1.0};
                // The allowed start also depends on the wave cell: in row 1 a cell of 2 m leaves
                // 2.1 to 58 m.
                const double sLow = wcs + 0.1, sHigh = kStartTop[hb] - wcs;
                if (astWindowStart < sLow || astWindowStart > sHigh) {
                    SetMessage(2317, Fmt(2317, sLow, sHigh));
                    return 1;
                }
                // The largest window shrinks as its start moves out. In row 1 a start of 40 m
                // allows 40 m, while a start of 30 m would allow 60 and is cut to 47. Checking the
                // start first keeps this maximum from falling below the smallest size.
                double zHigh = hb == 0   ? 120.0 - astWindowStart
                               : hb == 1 ? (60.0 - astWindowStart) * 2.0
                                         : (42.0 - astWindowStart) * 2.0;
                zHigh = std::min(zHigh, 47.0);
                if (astWindowSize < kSizeLow[hb] || astWindowSize > zHigh) {
                    SetMessage(2316, Fmt(2316, kSizeLow[hb], zHigh));
                    return 1;
                }
                if (astFindFirstPeak && astThreshold < 50) {
                    SetMessage(2318, Fmt(2318, 50));
                    return 1;
                }
            }
        }
    } else {
        static constexpr double kWaveLow[] = {2.0, 2.0, 1.0, 0.5};
        static constexpr double kWaveHigh[] = {4.4, 8.0, 4.0, 2.0};
        // For family 2 the wave cell may not be smaller than the profile cell: in band 2 with
        // profile cells of 1.5 m the lower limit is 1.5 m, not 1.0.
        const double low = std::max(c, kWaveLow[band]);
        if (waveCellSize < low || waveCellSize > kWaveHigh[band]) {
            SetMessage(2116, Fmt(2116, low, kWaveHigh[band]));
            return 1;
        }
    }
    // With waves on, the average must leave at least 2 of the measurement interval free, so equal
    // intervals, allowed without waves, are refused.
    if (measurementInterval < averageInterval + 2) {
        SetMessage(2121, ComposeMessage(2104, nullptr, 2121, nullptr));
        return 1;
    }
    return analogCheck();
}

// The distance limits apply when planning only, but the time budget at the end also applies to a
// decoded model. The bands differ from those of the profilers: there are three, split at 610 and
// 1010 kHz.
int32_t CConfig::ValidateSmallMeter() {
    const double f = frequencyHz;
    if (!decodeMode) {
        averageInterval = std::min(averageInterval, measurementInterval);
        stageAverageInterval = std::min<uint16_t>(stageAverageInterval, 120);
    }
    if (!decodeMode) {
        s_lastMessage.clear();
        const int band = f < kBand610k ? 0 : f < kBand1010k ? 1 : 2;
        static constexpr double kBlankWarn[] = {0.5, 0.4, 0.1};
        static constexpr double kCellWarn[] = {1.0, 0.2, 0.1};
        static constexpr double kRangeWarn[] = {40.0, 25.0, 10.0};
        static constexpr double kBlankLow[] = {0.3, 0.2, 0.05};
        static constexpr double kBlankHigh[] = {40.0, 15.0, 8.0};
        static constexpr double kCellLow[] = {0.5, 0.2, 0.1};
        static constexpr double kCellHigh[] = {8.0, 8.0, 4.0};
        static constexpr double kRangeStop[] = {70.0, 40.0, 20.0};
        const double b = ToVerticalDistance(blankingCm * 0.01);
        const double c = ToVerticalDistance(cellSize);
        const double range = cells * c;
        if (b < kBlankWarn[band]) SetMessage(2110, Fmt(2109, kBlankWarn[band]) + Text(2110));
        if (c < kCellWarn[band]) SetMessage(2110, Fmt(2130, kCellWarn[band]) + Text(2110));
        if (range > kRangeWarn[band]) SetMessage(2110, Fmt(2111, kRangeWarn[band]) + Text(2110));
        if (b < kBlankLow[band] || b > kBlankHigh[band]) {
            SetMessage(2112, Fmt(2112, kBlankLow[band], kBlankHigh[band]));
            return 1;
        }
        if (c < kCellLow[band] || c > kCellHigh[band]) {
            SetMessage(2113, Fmt(2113, kCellLow[band], kCellHigh[band]));
            return 1;
        }
        if (range > kRangeStop[band]) {
            SetMessage(2115, Fmt(2114, kRangeStop[band]) + Text(2115));
            return 1;
        }
    }
    // Adds up what has to fit in one interval. An average of 120, a stage average of 60 and 20
    // diagnostics samples need 120 + 65 + 22 = 207. The stage average was capped at 120 above,
    // before it enters this sum.
    int32_t needed = averageInterval;
    if (waveEnabled) needed += 5 + stageAverageInterval;
    if (diagnosticsEnabled) needed += diagnosticsSamples + 2;
    if (measurementInterval < needed) {
        SetMessage(2123, ComposeMessage(2104, nullptr, 2123, nullptr));
        return 1;
    }
    return 0;
}

int32_t CConfig::ValidateLongRange() {
    const bool low = frequencyHz < kBand210k;
    if (!decodeMode) averageInterval = std::min(averageInterval, measurementInterval);
    compassUpdateRate = std::min(compassUpdateRate, measurementInterval);
    if (!decodeMode && diagnosticsEnabled) {
        // The diagnostics interval must hold an average, the samples and a margin of 5, and is a
        // multiple of the measurement interval. An average of 60 with 600 samples needs 665, which
        // becomes 900 with an interval of 300.
        int64_t d = std::max<int64_t>({diagnosticsInterval,
                                       int64_t{averageInterval} + diagnosticsSamples + 5,
                                       measurementInterval});
        diagnosticsInterval = SaturateInt<int32_t>(RoundUpToMultiple(d, measurementInterval));
    }
    if (!decodeMode && seasonalSampling) {
        // All three intervals are raised to 3 so that the shortest less 2 still leaves an average
        // of at least 1. Intervals of 600, 300 and 120 limit the average to 118, since the same
        // average has to fit in each season.
        measurementInterval = std::max<uint16_t>(measurementInterval, 3);
        seasonInterval1 = std::max<uint16_t>(seasonInterval1, 3);
        seasonInterval2 = std::max<uint16_t>(seasonInterval2, 3);
        const int32_t shortest = std::min({measurementInterval, seasonInterval1, seasonInterval2});
        averageInterval = SaturateInt<uint16_t>(std::min<int32_t>(averageInterval, shortest - 2));
        const double now = CurrentOleDate();
        // Midnight of today; a date before 1899-12-30 keeps its day in the
        // whole part.
        const double today = std::trunc(now);
        // The start is moved first and the end is then compared with the moved start, so the
        // season can be empty but never reversed.
        if (seasonStart < today) seasonStart = today;
        if (seasonEnd < today) seasonEnd = today;
        if (seasonEnd < seasonStart) seasonEnd = seasonStart;
    }
    if (!decodeMode) {
        s_lastMessage.clear();
        // One value warns for both blanking and cell size. Blanking from 1 to 2 m below 210 kHz is
        // accepted with the warning; for the cell size the value equals the hard limit further
        // down, so that warning always gives way to the refusal.
        const double limit = low ? 2.0 : 1.0;
        const double b = ToVerticalDistance(blankingCm * 0.01);
        const double c = ToVerticalDistance(cellSize);
        const double range = cells * c;
        if (b < limit) SetMessage(2110, Fmt(2109, limit) + Text(2110));
        if (c < limit) SetMessage(2110, Fmt(2130, limit) + Text(2110));
        const double rangeWarn = low ? 200.0 : 100.0;
        if (range > rangeWarn) SetMessage(2110, Fmt(2111, rangeWarn) + Text(2110));
        const double bHigh = low ? 80.0 : 30.0;
        if (b < 1.0 || b > bHigh) {
            SetMessage(2112, Fmt(2112, 1.0, bHigh));
            return 1;
        }
        const double cLow = low ? 2.0 : 1.0, cHigh = low ? 20.0 : 10.0;
        if (c < cLow || c > cHigh) {
            SetMessage(2113, Fmt(2113, cLow, cHigh));
            return 1;
        }
        const double rangeStop = low ? 350.0 : 200.0;
        if (range > rangeStop) {
            SetMessage(2115, Fmt(2114, rangeStop) + Text(2115));
            return 1;
        }
    }
    // From here on the checks cover decoded models as well.
    if (analogInput1Type > 1 && analogInput2Type > 1) {
        SetMessage(2120, ComposeMessage(2122, nullptr, 2120, nullptr));
        return 1;
    }
    if (!CheckDiagnosticsSamples()) return 1;
    if (decodeMode && measurementInterval != averageInterval) syncFlag1 = 0;
    return 0;
}

int32_t CConfig::ValidateLabVelocimeter() {
    // The clamp keeps the division below away from zero. The code doubles as the rate in Hz, and
    // the resulting average runs from 50000 at code 1 to 2000 at code 25, which fits in 16 bits.
    samplingRateCode = std::clamp(samplingRateCode, 1, 25);
    samplingRateHz = samplingRateCode;
    if (!decodeMode) averageInterval = static_cast<uint16_t>(50000 / samplingRateCode);
    if (!velocimeterFlag20b10) syncInputBit9 = 1;
    s_lastMessage.clear();
    return 0;
}

// The corrections for modem, serial CT and Hydrolab inputs run in turn, each starting from the
// intervals the previous one left, and may lengthen them further. The limits come after them, and
// the diagnostics check is last because it needs the final intervals.
int32_t CConfig::ValidateSinglePoint() {
    if (!decodeMode) {
        averageInterval = std::min(averageInterval, measurementInterval);
        if (diagnosticsEnabled) {
            int64_t d = std::max<int64_t>({diagnosticsInterval,
                                           int64_t{averageInterval} + diagnosticsSamples + 5,
                                           measurementInterval});
            diagnosticsInterval = SaturateInt<int32_t>(RoundUpToMultiple(d, measurementInterval));
        }
        if (immEnabled) {
            const int32_t samples = diagnosticsEnabled ? diagnosticsSamples : 0;
            // Diagnostics samples are part of the modem's time here, unlike in the profiler rules:
            // an average of 60 with 100 samples needs an interval of 220.
            int32_t needed = std::max<int32_t>(averageInterval + 60 + samples, measurementInterval);
            if (!settingsGiven) {
                averageInterval = DefaultAverageInterval(SaturateInt<uint16_t>(needed));
                needed = std::max<int32_t>(needed, averageInterval + 60 + samples);
            }
            if (needed > measurementInterval) {
                measurementInterval = SaturateInt<uint16_t>(needed);
                SetMessage(2154, Text(2154));
                ShowNotice();
            }
        }
        if (serialCtInput) {
            // The serial CT sensor needs 15 s of averaging and 2 s to report.
            if (averageInterval < 15) {
                averageInterval = 15;
                measurementInterval = std::max<uint16_t>(measurementInterval, 15);
                SetMessage(2314, Text(2314));
                ShowNotice();
            }
            // Tested separately because the step above raises the interval only to 15. An average
            // and interval of 10 become 15 and 15 there and end as 15 and 17 here, with a notice
            // for each change.
            if (measurementInterval < averageInterval + 2) {
                measurementInterval = SaturateInt<uint16_t>(averageInterval + 2);
                SetMessage(2314, Text(2314));
                ShowNotice();
            }
        }
    }
    compassUpdateRate = std::min(compassUpdateRate, measurementInterval);
    if (hydrolabInput) {
        if (!decodeMode) {
            // Raised without a notice. An average of 58 plus 2 gives a shortest interval of 60.
            averageInterval = std::max<uint16_t>(averageInterval, 58);
            measurementInterval =
                std::max<uint16_t>(measurementInterval, SaturateInt<uint16_t>(averageInterval + 2));
        }
        // Set after the general limit on the compass rate, which it overrides, and also for a
        // decoded model.
        compassUpdateRate = 1;
    }
    if (!decodeMode) {
        s_lastMessage.clear();
        if (immEnabled && immTransmitPowerLow) SetMessage(2155, Text(2155));
        // Used as stored, without conversion to a vertical distance.
        const double blank = blankingCm * 0.01;
        if (blank < 0.35 || blank > 5.0) {
            SetMessage(2112, Fmt(2112, 0.35, 5.0));
            return 1;
        }
        // Multiplied as double so that large settings cannot overflow an integer. The limit itself
        // is allowed: 23 pings at 1000 cm with 3 beams give exactly 69000 and pass.
        if (static_cast<double>(pingsPerBurst) * pingDistanceCm * beams > 69000.0) {
            SetMessage(2126, ComposeMessage(2104, nullptr, 2126, nullptr));
            return 1;
        }
        // The shortest ping distance grows with the transmit length and falls with the number of
        // beams: 100 cm with 3 beams needs 100 / 0.198, about 505 cm.
        if (pingDistanceCm < SafeDivide(transmitLengthCm, beams * 0.066)) {
            SetMessage(2127, ComposeMessage(2104, nullptr, 2127, nullptr));
            return 1;
        }
    }
    if (!CheckDiagnosticsSamples()) return 1;
    if (decodeMode && measurementInterval != averageInterval) syncFlag1 = 0;
    return 0;
}
