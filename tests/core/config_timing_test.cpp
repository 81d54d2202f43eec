/*
 * Checks the arithmetic that turns timing counts into centimetres and back, relates ping counts to
 * the measurement load and the averaging time, and picks a default distance between pings. Model
 * builds a CConfig from a family, a frequency and a resolution flag, and the tests call the
 * conversions on it directly, without Recalculate or Validate. Ping counts also depend on the
 * transmit length and ping distance, which Model leaves alone, so the worked cases write the ones
 * they need before the call. The expected values are grouped by family and frequency because both
 * the units and the rounding change with them.
 */
#include <gtest/gtest.h>

#include "core/config.h"
#include "core/seawater.h"

namespace {

CConfig Model(int family, double frequency, int highResolution = 0) {
    CConfig c;
    c.family = family;
    c.frequencyHz = frequency;
    c.highResolution = highResolution;
    return c;
}

}  // namespace

TEST(ConfigTiming, CountsToCentimetres) {
    struct Case {
        int family;
        int hr;
        double frequency;
        uint16_t transmit, blankT2, receive, ping;
        double transmitCm, blankCm, receiveCm, pingCm;
    };
    const Case cases[] = {
        // Profiler at 1 MHz: transmit counts 750 / 62 500 m, receive U = 0.0478125 m.
        {2, 0, 1000000.0, 10, 40, 20, 1000, 12.0, 79.0, 95.0, 2288.0},
        // High-rate velocimeter: fixed units, floored to 0.01.
        {1, 0, 6000000.0, 2, 16, 7, 100, 0.4, 36.22, 1.09, 228.88},
        // Laboratory velocimeter.
        {6, 0, 10000000.0, 6, 50, 7, 100, 0.18, 3.57, 0.52, 7.5},
        // Long-range profiler above and below 210 kHz.
        {5, 0, 250000.0, 10, 100, 100, 100, 22.0, 206.0, 907.0, 228.0},
        {5, 0, 190000.0, 10, 100, 100, 100, 22.0, 206.0, 2220.0, 228.0},
        // High-resolution profiler at 2 MHz: 0.675 cm counts, rounded.
        {2, 1, 2000000.0, 3, 10, 5, 300, 1.8, 4.95, 3.38, 687.0},
    };
    for (const Case& k : cases) {
        CConfig c = Model(k.family, k.frequency, k.hr);
        SCOPED_TRACE(testing::Message() << "family " << k.family << " at " << k.frequency);
        EXPECT_NEAR(c.TransmitCountsToCm(k.transmit), k.transmitCm, 1e-9);
        // Blanking needs the transmit count as well, because blankT2 also spans the transmit time.
        // In the first row 40 counts of 2.2888 cm make 91.55, less 12.0 of transmit gives 79.55,
        // cut to 79.
        EXPECT_NEAR(c.BlankingCountsToCm(k.transmit, k.blankT2), k.blankCm, 1e-9);
        EXPECT_NEAR(c.ReceiveCountsToCm(k.receive), k.receiveCm, 1e-9);
        EXPECT_NEAR(c.PingCountsToCm(k.ping), k.pingCm, 1e-9);
    }
}

TEST(ConfigTiming, CentimetresToCountsRoundOrCeilByBand) {
    CConfig c = Model(2, 1000000.0);
    EXPECT_EQ(c.TransmitCmToCounts(110.338), 92);  // 1.10338 / 0.012 = 91.9, raised
    // The transmit length is added back before dividing, the reverse of BlankingCountsToCm: (44.14
    // + 110.338) / 2.2888 = 67.49, raised to 68.
    EXPECT_EQ(c.BlankingCmToCounts(44.14, 110.338), 68);
    // 110.338 / 4.78125 = 23.08, so raising gives 24 where rounding would give 23.
    EXPECT_EQ(c.ReceiveCmToCounts(110.338), 24);
    EXPECT_EQ(c.PingCmToCounts(3100.0), 1355);
    // Below 410 kHz the transmit and blanking words are rounded, not raised.
    CConfig low = Model(3, 400000.0);
    EXPECT_EQ(low.TransmitCmToCounts(275.84), 92);
    EXPECT_EQ(low.BlankingCmToCounts(110.34, 275.84), 169);
    // A frequency argument overrides the model's (the Z-cell words use 2 MHz).
    EXPECT_EQ(c.TransmitCmToCounts(50.0, 2000000.0), 84);
    EXPECT_EQ(CConfig::T5ValueToCounts(127.2), 128);
    // The velocimeters' fixed units.
    CConfig v = Model(1, 6000000.0);
    EXPECT_EQ(v.TransmitCmToCounts(0.4), 2);
    // Seven counts were given as 1.09 cm in the table above, after flooring; the way back must
    // still land on 7 and not lose a count.
    EXPECT_EQ(v.ReceiveCmToCounts(1.09), 7);
}

TEST(ConfigTiming, ConversionsSurviveZeroFrequencyAndHugeDistances) {
    // The units are derived from the frequency, so a zero frequency must yield zero in both
    // directions instead of a division by zero.
    CConfig c = Model(2, 0.0);
    EXPECT_EQ(c.TransmitCountsToCm(100), 0.0);
    EXPECT_EQ(c.ReceiveCountsToCm(100), 0.0);
    EXPECT_EQ(c.TransmitCmToCounts(100.0), 0);
    EXPECT_EQ(c.ReceiveCmToCounts(100.0), 0);
    CConfig d = Model(2, 2000000.0);
    // Counts are 16-bit words: too large a distance stops at 65535 instead of wrapping, and a
    // negative one stops at 0.
    EXPECT_EQ(d.PingCmToCounts(1e12), 65535);
    EXPECT_EQ(d.TransmitCmToCounts(-5.0), 0);
}

TEST(ConfigTiming, LoadFromPings) {
    struct Case {
        int family;
        double frequency;
        uint16_t pings;
        int beams, fast;
        int16_t load;
    };
    const Case cases[] = {
        {2, 1000000.0, 10, 3, 0, 125}, {2, 2000000.0, 23, 3, 0, 100}, {2, 300000.0, 3, 3, 0, 100},
        {3, 300000.0, 2, 3, 0, 100},   {3, 500000.0, 4, 3, 0, 100},   {0, 2000000.0, 23, 3, 0, 100},
        {0, 2000000.0, 6, 3, 1, 100},  {4, 600000.0, 4, 2, 0, 100},   {4, 2000000.0, 24, 2, 0, 100},
        {5, 250000.0, 6, 4, 0, 100},   {5, 190000.0, 2, 4, 0, 100},   {0, 2000000.0, 1, 3, 0, 4},
    };
    for (const Case& k : cases) {
        CConfig c = Model(k.family, k.frequency);
        // The first row shows that the load is not capped at 100: 10 pings against 8 at full load
        // give 125. In the last row 1 ping of 23 is 4.35 percent, returned as 4.
        EXPECT_EQ(c.LoadFromPings(k.pings, k.beams, k.fast), k.load)
            << k.family << " at " << k.frequency;
    }
}

TEST(ConfigTiming, PingsFromLoadAndAverage) {
    CConfig c = Model(2, 1000000.0);
    c.transmitLengthCm = 110.34;
    c.pingDistanceCm = 3100.0;
    // min(25 000 / 3210.34 = 7.79, 3 / 3 x 100 x 8 / 100 = 8), time limit 7: 7.
    EXPECT_EQ(c.PingsFromLoad(100, 3, 0), 7);
    // A longer distance between pings: 25 000 / 4210.34 = 5.94, rounded to 6.
    EXPECT_EQ(c.PingsFromLoad(100, 3, 0, 4100.0), 6);
    // min(trunc((150 / 110.34)^2 x 90 / 60) + 1 = 3, 24 / 3 = 8): 3.
    EXPECT_EQ(c.PingsFromAverage(60, 3, 0), 3);

    CConfig p = Model(0, 2000000.0);
    p.pingDistanceCm = 1000.0;
    EXPECT_EQ(p.PingsFromAverage(60, 3, 0), 1);  // 50 / 60 + 1 = 1
    EXPECT_EQ(p.PingsFromAverage(1, 3, 0), 23);  // min(51, 69 / 3)
    EXPECT_EQ(p.PingsFromLoad(100, 3, 0), 23);

    CConfig r = Model(5, 250000.0);
    r.transmitLengthCm = 220.0;
    r.pingDistanceCm = 12000.0;
    EXPECT_EQ(r.PingsFromLoad(1, 3, 0), 2);  // at least 2 for the long-range profiler
}

TEST(ConfigTiming, ZeroDivisorsGiveTheLowestPingCount) {
    CConfig c = Model(2, 1000000.0);
    c.transmitLengthCm = 0.0;
    c.pingDistanceCm = 0.0;
    // No beams, no averaging time and no distance would each be a divisor of zero; the result
    // falls back to the family's lowest count, 1 here and 2 for family 5.
    EXPECT_EQ(c.PingsFromLoad(100, 0, 0), 1);
    EXPECT_EQ(c.PingsFromAverage(0, 0, 0), 1);
    CConfig r = Model(5, 250000.0);
    EXPECT_EQ(r.PingsFromAverage(0, 0, 0, 0.0), 2);
    CConfig p = Model(0, 2000000.0);
    EXPECT_EQ(p.PingsFromAverage(0, 0, 0), 1);
}

TEST(ConfigTiming, DefaultPingDistance) {
    CConfig c = Model(2, 1000000.0);
    // q = 0.0478125 x 1500 + 2000 + 110 + 44 + 350 = 2575.7; the floor 3100 wins.
    EXPECT_DOUBLE_EQ(c.DefaultPingDistanceCm(20, 1.0, 110.0, 44.0, 3), 3100.0);
    // The first two arguments multiply to 40 x 1.0 m = 4000 cm, so the sum is 4615.7 and exceeds
    // the 3100 floor that decided the case above.
    EXPECT_DOUBLE_EQ(c.DefaultPingDistanceCm(40, 1.0, 110.0, 44.0, 3),
                     0.0478125 * 1500.0 + 4000.0 + 110.0 + 44.0 + 350.0 + 40.0);
    CConfig r = Model(5, 190000.0);
    EXPECT_EQ(r.DefaultPingDistanceCm(40, 5.0, 500.0, 200.0, 3), 37000.0);
    CConfig p = Model(0, 2000000.0);
    EXPECT_EQ(p.DefaultPingDistanceCm(1, 1.0, 75.0, 35.0, 3), 1000.0);
}
