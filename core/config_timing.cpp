// Conversions between the instrument timing counts and centimetres, and
// between pings per burst and the measurement load.
//
// Every division by a word that can come from a file (frequency, beams,
// distance between pings, average interval, transmit length) is guarded: a
// zero divisor gives a zero quotient, so a count becomes 0 and a ping count
// falls to its lower limit instead of an undefined value.
#include <algorithm>
#include <cmath>

#include "core/config.h"
#include "core/config_internal.h"
#include "platform/base/saturate.h"

// Converts timing counts to centimetres and back, and trades pings per burst against load and
// averaging interval. The instrument family picks the unit size, with the high-resolution flag and
// frequency band refining it for some families. Counts to centimetres mostly round down and
// centimetres to counts mostly round up, so a floored length tends to lead back to the count it
// came from. The ping and load methods read the configured frequency directly, while the
// conversions take one as an argument. Nothing here changes the configuration, so the methods can
// be called in any order once its fields are set.
double CConfig::ReceiveCountLength(double f) { return SafeDivide(750.0, f * 4.0 / 255.0); }

// Metres per transmit count, which works out as 12000 / f: 0.024 m at 500,000 Hz.
double CConfig::TransmitCountLength(double f) { return SafeDivide(750.0, f / 16.0); }

// ---- counts -> cm ----

double CConfig::TransmitCountsToCm(uint16_t n, double frequency) const {
    const double f = Freq(frequency);
    switch (family) {
        case 1:
            return FloorHundredths(n * 0.2);
        case 5:
            return std::floor(n * kPingCountCm);
        case 6:
            return FloorHundredths(n * 0.03);
        default:
            break;
    }
    // The count length is in metres, hence the factor 100. At 500,000 Hz without high resolution,
    // 3 counts give 7.2 and the floor makes it 7 cm; TransmitCmToCounts then gets 7 / 2.4 = 2.92
    // and returns 3 again.
    if (highResolution) return RoundHundredths(TransmitCountLength(f) * n * 100.0);
    return std::floor(TransmitCountLength(f) * n * 100.0);
}

// The count b covers the transmit length as well as the blanking, so the transmit part is
// converted from a and subtracted. That part is already rounded for its family before the
// subtraction. The result is negative when b spans less than the transmit length.
double CConfig::BlankingCountsToCm(uint16_t a, uint16_t b, double frequency) const {
    const double f = Freq(frequency);
    const double transmit = TransmitCountsToCm(a, f);
    switch (family) {
        case 1:
            return FloorHundredths(b * kPingCountCm - transmit);
        case 6:
            return FloorHundredths(b * 0.075 - transmit);
        default:
            break;
    }
    // Family 5 keeps the ordinary ping count unit even with high resolution set, and
    // BlankingCmToCounts makes the same exception. The unit is 1.35 cm below the band limit and
    // 0.675 cm from it upwards.
    if (highResolution && family != 5) {
        const double unit = f < kBand1010k ? 0.675 * 2.0 : 0.675;
        return RoundHundredths(b * unit - transmit);
    }
    return std::floor(b * kPingCountCm - transmit);
}

double CConfig::ReceiveCountsToCm(uint16_t n, double frequency) const {
    const double f = Freq(frequency);
    switch (family) {
        case 1:
            // Equals 640 counts per metre, the same scale as 480000 / 750 in ReceiveCmToCounts.
            // Ten counts give 1.5625, cut to 1.56 cm, and the way back computes 9.984 and rounds
            // up to 10.
            return FloorHundredths(n * 0.15625);
        case 5:
            return f < kBand210k ? std::floor(n * 22.20625) : std::floor(n * 9.075);
        case 6:
            return FloorHundredths(n * 0.075);
        default:
            break;
    }
    if (highResolution) return RoundHundredths(n * (f < kBand1010k ? 0.675 * 2.0 : 0.675));
    return std::floor(ReceiveCountLength(f) * n * 100.0);
}

// The frequency is unused because the ping unit depends on the family alone; the parameter keeps
// the signature in line with the other conversions.
double CConfig::PingCountsToCm(uint16_t n, double /*frequency*/) const {
    switch (family) {
        case 1:
            return FloorHundredths(n * kPingCountCm);
        case 5:
            return std::floor(n * kPingCountCm);
        case 6:
            return FloorHundredths(n * 0.075);
        default:
            break;
    }
    if (highResolution) return std::round(n * kPingCountCm);
    return std::floor(n * kPingCountCm);
}

// ---- cm -> counts ----

uint16_t CConfig::TransmitCmToCounts(double x, double frequency) const {
    const double f = Freq(frequency);
    switch (family) {
        case 1:
            return SaturateCast<uint16_t>(std::ceil(x / 100.0 * 500.0));
        case 5:
            return SaturateCast<uint16_t>(std::ceil(x / 100.0 / kPingCountM));
        case 6:
            // This is 3333.3 counts per metre, the inverse of the 0.03 cm unit in
            // TransmitCountsToCm; the two must change together.
            return SaturateCast<uint16_t>(std::ceil(x / 100.0 * 10000000.0 / 3000.0));
        default:
            break;
    }
    const double v = SafeDivide(x / 100.0, TransmitCountLength(f));
    if (highResolution || f < kBand410k) return RoundSaturate<uint16_t>(v);
    return SaturateCast<uint16_t>(std::ceil(v));
}

// Inverse of BlankingCountsToCm: the transmit length x is added back to the blanking b before
// dividing, since the stored count spans both. The units here are in metres, so 0.0135 matches
// 1.35 cm there.
uint16_t CConfig::BlankingCmToCounts(double b, double x, double frequency) const {
    const double f = Freq(frequency);
    if (family == 6) return SaturateCast<uint16_t>(std::ceil((b + x) / 100.0 / 0.00075));
    if (highResolution && family != 1 && family != 5) {
        const double unit = f < kBand1010k ? 0.0135 : 0.00675;
        return RoundSaturate<uint16_t>((b + x) / 100.0 / unit);
    }
    const double v = (b + x) / 100.0 / kPingCountM;
    if (f < kBand410k) return RoundSaturate<uint16_t>(v);
    return SaturateCast<uint16_t>(std::ceil(v));
}

uint16_t CConfig::ReceiveCmToCounts(double x, double frequency) const {
    const double f = Freq(frequency);
    switch (family) {
        case 1:
            return SaturateCast<uint16_t>(std::ceil(x / 100.0 * 480000.0 / 750.0));
        case 5:
            return SaturateCast<uint16_t>(
                std::ceil(x / 100.0 / (f < kBand210k ? 0.2220625 : 0.09075)));
        case 6:
            return SaturateCast<uint16_t>(std::ceil(x / 100.0 * 1000000.0 / 750.0));
        default:
            break;
    }
    if (highResolution) {
        const double unit = f < kBand1010k ? 0.0135 : 0.00675;
        return RoundSaturate<uint16_t>(x / unit / 100.0);
    }
    const double v = SafeDivide(x / 100.0, ReceiveCountLength(f));
    // Family 4 rounds down, so the converted length does not exceed the request. At 1,000,000 Hz a
    // count is 4.78 cm, and 50 cm is 10.46 counts: 10 for family 4, 11 for the other families that
    // reach this point.
    if (family == 4) return SaturateCast<uint16_t>(std::floor(v));
    return SaturateCast<uint16_t>(std::ceil(v));
}

uint16_t CConfig::PingCmToCounts(double x, double /*frequency*/) const {
    if (family == 6) return SaturateCast<uint16_t>(std::ceil(x / 100.0 / 0.00075));
    if (highResolution && family != 1 && family != 5)
        return RoundSaturate<uint16_t>(x / 100.0 / kPingCountM);
    return SaturateCast<uint16_t>(std::ceil(x / 100.0 / kPingCountM));
}

uint16_t CConfig::T5ValueToCounts(double v) { return SaturateCast<uint16_t>(std::ceil(v)); }

// ---- loads ----

int16_t CConfig::LoadFromPings(uint16_t p, int32_t b, int32_t s) const {
    const double f = frequencyHz;
    double load = 0.0;
    switch (family) {
        case 2:
        case 3:
            if (f < kBand410k)
                load = family == 3 ? b * 100.0 / 3.0 * p * 0.5 : b * 100.0 / 3.0 * p / 3.0;
            else if (f < kBand610k)
                load = b * 100.0 / 3.0 * p * 0.25;
            else if (f < kBand1010k)
                load = b * 100.0 / 3.0 * p * 0.125;
            else
                load = b * 100.0 / 3.0 * p / 23.0;
            break;
        case 4:
            if (f < kBand610k)
                load = b * 100.0 * 0.5 * p * 0.25;
            else if (f < kBand1010k)
                load = b * 100.0 * 0.5 * p * 0.125;
            else
                load = b * 100.0 * 0.5 * p / 24.0;
            break;
        case 5:
            load = f < kBand210k ? p * 100.0 * 0.5 : p * 100.0 / 6.0;
            break;
        default:
            load = s ? b * 100.0 / 3.0 * p / 6.0 : b * 100.0 / 3.0 * p / 23.0;
            break;
    }
    return RoundSaturate<int16_t>(load);
}

uint16_t CConfig::PingsFromLoad(int32_t L, int32_t b, int32_t s, double pingDistance) const {
    const double f = frequencyHz;
    const double x = transmitLengthCm;
    // A negative distance selects the configured one; zero counts as a real argument and drives
    // the distance limits to 0.
    const double d = pingDistance < 0.0 ? pingDistanceCm : pingDistance;
    double base = 0.0;
    switch (family) {
        case 2:
        case 3: {
            double k = f < kBand410k    ? (family == 3 ? 2.0 : 3.0)
                       : f < kBand610k  ? 4.0
                       : f < kBand1010k ? 8.0
                                        : 23.0;
            // Inverts LoadFromPings, then caps the result by distance. For family 3 in the lowest
            // band, L = 50 with 3 beams gives 1 ping.
            base = std::min(SafeDivide(25000.0, x + d), SafeDivide(3.0, b) * (L * k / 100.0));
            break;
        }
        case 4: {
            double k = f < kBand610k ? 4.0 : f < kBand1010k ? 8.0 : 24.0;
            base = SafeDivide(2.0, b) * (L * k / 100.0);
            break;
        }
        case 5:
            base = std::min(SafeDivide(75000.0, x + d),
                            f < kBand210k ? L * 2.0 / 100.0 : L * 6.0 / 100.0);
            break;
        default:
            base = SafeDivide(3.0, b) * (s ? L * 6.0 / 100.0 : L * 23.0 / 100.0);
            break;
    }
    if (family == 5) {
        // The lower limit of 2 is applied last and overrides the distance cap: d = 40000 allows
        // only 1 ping, yet 2 is returned.
        base = std::max(std::min(base, std::floor(SafeDivide(74000.0, d))), 2.0);
    } else {
        // Beams share the distance budget, so 3 beams at 10000 cm allow floor(2.47) = 2 pings.
        base = std::min(base, std::floor(SafeDivide(74000.0, b * d)));
    }
    return RoundSaturate<uint16_t>(std::max(base, 1.0));
}

uint16_t CConfig::PingsFromAverage(int32_t A, int32_t b, int32_t s, double pingDistance) const {
    const double f = frequencyHz;
    const double x = transmitLengthCm;
    const double d = pingDistance < 0.0 ? pingDistanceCm : pingDistance;
    // 50 / A and k / b are integer divisions; a zero divisor gives 0.
    auto idiv = [](int32_t n, int32_t m) { return m == 0 ? 0 : n / m; };
    double base = 0.0;
    switch (family) {
        case 2:
        case 3: {
            // k / b is the ping count at full load, so k is three times the divisor for the same
            // band in LoadFromPings, and twice it for family 4. Change both methods together.
            double c;
            int32_t k;
            if (f < kBand410k) {
                c = 375.0;
                k = family == 3 ? 6 : 9;
            } else if (f < kBand610k) {
                c = 250.0;
                k = 12;
            } else if (f < kBand1010k) {
                c = 150.0;
                k = 24;
            } else {
                c = 75.0;
                k = 69;
            }
            const double r = SafeDivide(c, x);
            // Pings grow with the inverse square of the transmit length and fall with A. In the
            // lowest band x = 125 gives r = 3, and A = 600 gives trunc(1.35) + 1 = 2. The added 1
            // keeps a long interval from yielding zero.
            base = std::min(std::trunc(r * r * SafeDivide(90.0, A)) + 1.0,
                            static_cast<double>(idiv(k, b)));
            break;
        }
        case 4: {
            int32_t k = f < kBand610k ? 8 : f < kBand1010k ? 16 : 48;
            // Integer division makes this a step function: A = 10 gives up to 6 pings, and an A
            // above 50 gives 1. More beams than k makes the second term 0, which the final lower
            // limit lifts to 1.
            base = std::min(idiv(50, A) + 1, idiv(k, b));
            break;
        }
        case 5: {
            const double r = SafeDivide(f < kBand210k ? 750.0 : 300.0, x);
            base =
                std::min(std::trunc(r * r * SafeDivide(90.0, A)) + 1.0, f < kBand210k ? 2.0 : 6.0);
            break;
        }
        default:
            base = std::min(idiv(50, A) + 1, idiv(s ? 18 : 69, b));
            break;
    }
    if (family == 5) {
        base = std::max(std::min(base, std::floor(SafeDivide(74000.0, d))), 2.0);
    } else {
        const double limit = (family == 3 && f < kBand410k) ? 74951.0 : 74000.0;
        base = std::min(base, std::floor(SafeDivide(limit, b * d)));
    }
    return RoundSaturate<uint16_t>(std::max(base, 1.0));
}

double CConfig::DefaultPingDistanceCm(int32_t n, double s, double x, double b, int32_t m) const {
    const double f = frequencyHz;
    // Far end of the profile in centimetres: n cells of s metres, plus x and b, which are already
    // in centimetres.
    const double r = n * s * 100.0 + x + b;
    switch (family) {
        case 2:
        case 3:
        case 4: {
            // Adds the length of 15 receive counts (metres times 100 times 15) and a fixed 350 cm
            // beyond the profile end.
            const double q = ReceiveCountLength(f) * 1500.0 + r + 350.0;
            double a, low;
            if (f < kBand410k) {
                a = 160.0;
                low = 8000.0;
            } else if (f < kBand610k) {
                a = 80.0;
                low = 6000.0;
            } else if (f < kBand1010k) {
                a = 40.0;
                low = 3100.0;
            } else {
                a = 20.0;
                low = 1000.0;
            }
            // The largest of three demands wins: reach plus band margin, band minimum, and a term
            // from transmit length spread over m. At 2,000,000 Hz with r = 1070, x = 50 and m = 1
            // they are about 1475.9, 1000 and 825, so 1475.9 is returned unrounded.
            return std::max({q + a, low, SafeDivide((x + 5.0) * 15.0, m)});
        }
        case 5:
            return f < kBand210k ? 37000.0 : std::max(r + 1000.0, 12000.0);
        default:
            return 1000.0;
    }
}
