/*
 * Exercises Recalculate, which keeps a model's physical settings, stored timing words and derived
 * limits consistent. With decodeMode 0 it plans, turning distances into words; with decodeMode 1
 * it takes the words as given and works the distances out from them. The usual order is
 * SetDefaults, which fills and plans the model, then changes to a few fields, then a
 * recalculation. Some tests call a single step, such as UpdateBudget or Validate, on its own.
 * Round trips and random words check that planning and decoding agree and tolerate odd input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/config.h"
#include "core/seawater.h"
#include "platform/base/userprompt.h"

namespace {

class ConfigRecalc : public ::testing::Test {
  protected:
    // Distances along the beam are divided by the cosine of this process-wide angle, which another
    // test in the same process may have changed.
    void SetUp() override { g_beamAngleDeg = 25.0; }
    CScriptedPrompt prompt;
};

// A model as a file decoder leaves it: the settings are given, the distances
// follow from the stored words.
void Decode(CConfig& c) {
    c.settingsGiven = 1;
    // The flag stays at 1 afterwards, so a test that wants to plan with the same model has to set
    // it back to 0 first.
    c.decodeMode = 1;
    c.Recalculate();
}

}  // namespace

TEST_F(ConfigRecalc, WaveCellAndAstWindowFollowTheWaveHeight) {
    CConfig c;
    c.SetDefaults(3, 3, 600000.0, 0, 0);
    ASSERT_NE(c.waveCellPositionMode, 0);
    c.settingsGiven = 1;
    c.maxWaveHeight = 20.0;
    c.Recalculate();
    // 20 m x 0.12 = 2.4 m, which is inside the limits for 600 kHz.
    EXPECT_NEAR(c.waveCellSize, 2.4, 1e-12);
    EXPECT_NEAR(c.waveCellPosition, 1560.0, 1e-9);
    // The window runs from 15.1 m to 15.1 + 9.8 = 24.9 m, which centres it on the 20 m wave
    // height.
    EXPECT_NEAR(c.astWindowStart, 15.1, 1e-12);
    EXPECT_NEAR(c.astWindowSize, 9.8, 1e-12);
    EXPECT_EQ(c.astFindFirstPeak, 0);
}

TEST_F(ConfigRecalc, WaveCellSizeLimitsByBand) {
    struct Case {
        double frequency, height, cell;
    };
    // h x 0.12 limited to 1-4 m below 410 kHz, 1-8 m below 610 kHz, 0.5-4 m above.
    const Case cases[] = {{400000.0, 50.0, 4.0},
                          {400000.0, 5.0, 1.0},
                          {600000.0, 50.0, 6.0},
                          {1000000.0, 50.0, 4.0},
                          {1000000.0, 3.0, 0.5}};
    // At 400 kHz a height of 50 m gives 6 m, cut to 4, and 5 m gives 0.6 m, raised to 1. At 600
    // kHz the same 6 m is within the limits and stays.
    for (const Case& k : cases) {
        CConfig c;
        c.SetDefaults(3, 3, k.frequency, 0, 0);
        c.settingsGiven = 1;
        c.maxWaveHeight = k.height;
        c.Recalculate();
        EXPECT_NEAR(c.waveCellSize, k.cell, 1e-12) << k.frequency << " " << k.height;
    }
}

TEST_F(ConfigRecalc, VelocimeterLoadOfTheVelocityRange) {
    struct Case {
        int index;
        int16_t load;
    };
    // round(p x 100 / q): 140 / 200 -> 70, 16 / 44 -> 36, 36 / 44 -> 82, 26 / 110 -> 24.
    const Case cases[] = {{6, 70}, {0, 36}, {5, 82}, {9, 24}};
    for (const Case& k : cases) {
        CConfig c;
        c.SetDefaults(3, 1, 0.0, 0, 0);
        // Index 9 lies beyond the 0 to 6 that lags map to. It takes the 26 / 110 case and still
        // gets a load.
        c.velocityRangeIndex = k.index;
        c.Recalculate();
        EXPECT_EQ(c.measurementLoad, k.load) << k.index;
    }
}

TEST_F(ConfigRecalc, HighResolutionLoadOfThePings) {
    CConfig c;
    // Only UpdateBudget runs in this test, so the fields it reads are set by hand and no planning
    // step changes the pings in between.
    c.highResolution = 1;
    c.family = 2;
    c.frequencyHz = 2000000.0;
    c.t5Value = 512.0;
    c.beams = 3;
    c.pingsPerBurst = 10;
    c.UpdateBudget();
    EXPECT_EQ(c.measurementLoadHr, 25);  // ceil(1 x 1 x 100 x 10 / 41)
    c.frequencyHz = 1000000.0;
    c.UpdateBudget();
    EXPECT_EQ(c.measurementLoadHr, 50);  // / 20 below 1010 kHz
    c.t5Value = 0.0;                     // a zero T5 cannot divide
    c.UpdateBudget();
    EXPECT_EQ(c.measurementLoadHr, 0);
    c.highResolution = 0;
    c.measurementLoad = 42;
    c.UpdateBudget();
    EXPECT_EQ(c.measurementLoadHr, 42);
}

TEST_F(ConfigRecalc, WaveInstrumentPingIntervalAtLowFrequency) {
    for (double f : {300000.0, 400000.0}) {
        CConfig c;
        c.SetDefaults(3, 3, f, 0, 0);
        EXPECT_GE(c.t4, 5112) << f;
        // A raised ping interval word must carry over to the distance, or the two would describe
        // different intervals.
        EXPECT_EQ(c.pingDistanceCm, c.PingCountsToCm(c.t4));
    }
    // With surface tracking the ping interval word is fixed by band.
    CConfig a;
    // Set before SetDefaults, since that call already plans the ping interval.
    a.astOption = 1;
    a.SetDefaults(3, 3, 600000.0, 0, 0);
    EXPECT_EQ(a.t4, 0xFFF);
    a.SetDefaults(3, 3, 1000000.0, 0, 0);
    EXPECT_EQ(a.t4, 0x7FF);
}

TEST_F(ConfigRecalc, HighResolutionLagsAndExtendedRange) {
    CConfig c;
    c.highResolution = 1;
    c.SetDefaults(3, 2, 2000000.0, 0, 0);
    c.settingsGiven = 1;
    c.extendedVelocityRange = 1;
    c.pulseDistanceLag1 = 0.6;
    c.beams = 1;  // many pings: the limit of 64 applies before halving
    c.Recalculate();
    EXPECT_EQ(c.lag1, 88);  // trunc(0.6 x 24e6 / 162 000)
    // Lag 2 uses a third of the lag 1 distance, 0.6 / 3 = 0.2 m. Both lags are cut, not rounded:
    // 29.63 becomes 29.
    EXPECT_EQ(c.lag2, 29);  // trunc(0.2 x 24e6 / 162 000)
    EXPECT_EQ(c.pingsPerBurst, 32);
    // The cell count is in 1/256 steps, and the shift keeps just the whole units.
    EXPECT_EQ(c.t3, c.CellSizeToCounts(c.cellSize) >> 8);
    // The velocity ranges follow lag 2: K x 750 x 0.5 / (29 x 2e6), over sin 25 degrees.
    const double vertical = (1000000.0 / 9.0) * 750.0 * 0.5 / (29 * 2000000.0);
    // With a lag 2 of 29 the vertical range is 0.7184, rounded to 0.72 m/s. The horizontal one
    // divides the unrounded value by the sine: 1.69986 becomes 1.70.
    EXPECT_NEAR(c.verticalVelocityRange, std::round(vertical * 100.0) * 0.01, 1e-12);
    EXPECT_NEAR(c.horizontalVelocityRange,
                std::round(vertical / std::sin(25.0 / 57.29577951308232) * 100.0) * 0.01, 1e-12);

    // The same model is used again, so the lag 2 of the first pass must be cleared, the ping count
    // must return to 64 and the lag 2 words must equal those of lag 1.
    c.extendedVelocityRange = 0;
    c.Recalculate();
    EXPECT_EQ(c.lag2, 0);
    EXPECT_EQ(c.pingsPerBurst, 64);
    EXPECT_EQ(c.t1Lag2, c.t1);
    EXPECT_EQ(c.t3Lag2, c.t3);
}

TEST_F(ConfigRecalc, NewerInstrumentModeSkipsValidation) {
    CConfig c;
    c.SetQv3rtMode(true);
    c.SetDefaults(3, 0, 0.0, 0, 0);
    c.settingsGiven = 1;
    c.serialCtInput = 1;
    c.averageInterval = 10;
    // The return of 0, the unchanged average interval and the empty prompt together show that the
    // settings were neither corrected nor reported.
    EXPECT_EQ(c.Recalculate(), 0);
    EXPECT_EQ(c.averageInterval, 10);
    EXPECT_TRUE(prompt.Entries().empty());
}

TEST_F(ConfigRecalc, StoredFastT5Decodes) {
    CConfig c;
    c.SetDefaults(3, 0, 0.0, 0, 0);
    // Written after SetDefaults, which plans this word itself and would replace the value.
    c.t5 = 128;
    c.fastSampling = 1;
    Decode(c);
    EXPECT_EQ(c.t5Value, 128.0);
    // The fast single-point meter counts its pings per 6 instead of 23.
    EXPECT_EQ(c.measurementLoad, c.LoadFromPings(c.pingsPerBurst, c.beams, 1));
}

TEST_F(ConfigRecalc, ZCellPingsSeeTheLongerPingDistance) {
    CConfig c;
    // The fourth argument enables the Z cell. The ASSERT below confirms it, as the ping counts
    // mean nothing without it.
    c.SetDefaults(3, 2, 1000000.0, 1, 0);
    ASSERT_EQ(c.zCellEnabled, 1);
    // The extra 1000 cm goes into the ping count only; the ping interval word still encodes the
    // plain distance.
    EXPECT_EQ(c.t4, c.PingCmToCounts(c.pingDistanceCm));
    EXPECT_EQ(c.pingsPerBurst,
              c.PingsFromAverage(c.averageInterval, c.beams, 0, c.pingDistanceCm + 1000.0));
    c.settingsGiven = 1;
    c.measurementLoadAuto = 0;
    c.measurementLoad = 100;
    c.Recalculate();
    EXPECT_EQ(c.pingsPerBurst, c.PingsFromLoad(100, c.beams, 0, c.pingDistanceCm + 1000.0));
    // Shows that the longer distance really changes the count, so the comparison above cannot pass
    // with the distance ignored.
    EXPECT_NE(c.pingsPerBurst, c.PingsFromLoad(100, c.beams, 0));
}

TEST_F(ConfigRecalc, ProfilerDefaultsPlanConsistentWords) {
    CConfig c;
    c.SetDefaults(3, 2, 1000000.0, 0, 0);
    EXPECT_EQ(c.cells, 20);
    // The cell size is held along the beam: 1 m vertical / cos 25 degrees = 1.10338 m. The profile
    // range below uses the vertical size, hence 20 x 1.0.
    EXPECT_NEAR(c.cellSize, 1.10338, 1e-12);
    EXPECT_NEAR(c.blankingCm, 44.0, 1e-9);  // 0.4 m vertical -> 0.44 m along the beam
    EXPECT_EQ(c.averageInterval, 60);
    EXPECT_EQ(c.t5, 512);
    EXPECT_EQ(c.timingFlag68b2, 1);
    EXPECT_DOUBLE_EQ(c.profileRange, 20 * 1.0);
    EXPECT_EQ(c.measurementLoad, c.LoadFromPings(c.pingsPerBurst, c.beams, 0));
}

TEST_F(ConfigRecalc, PlanningThenDecodingGivesTheDistancesBack) {
    struct Case {
        int family;
        double frequency;
    };
    const Case cases[] = {{2, 400000.0},  {2, 600000.0}, {2, 1000000.0}, {2, 2000000.0},
                          {3, 400000.0},  {3, 600000.0}, {3, 1000000.0}, {4, 600000.0},
                          {4, 2000000.0}, {5, 190000.0}, {5, 250000.0},  {0, 2000000.0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "family " << k.family << " at " << k.frequency);
        CConfig plan;
        plan.SetDefaults(3, k.family, k.frequency, 0, 0);
        // The copy carries the planned words over as a file would; Decode then replaces the
        // distances with those worked out from the words.
        CConfig read = plan;
        // A file holds the cell size as a count, so it goes through the count once to pick up the
        // same rounding.
        read.cellSize = read.CountsToCellSize(plan.CellSizeToCounts(plan.cellSize));
        Decode(read);
        // One count of each word, in cm.
        const double transmitCount =
            read.TransmitCountsToCm(plan.t1 + 1) - read.TransmitCountsToCm(plan.t1);
        const double pingCount = 2.288818359375;
        // Words hold whole counts, so a distance can come back off by a step. The blanking
        // tolerance below allows a step of both words, and the extra 1.0 cm leaves room for
        // rounding.
        EXPECT_NEAR(read.transmitLengthCm, plan.transmitLengthCm, transmitCount + 1.0);
        EXPECT_NEAR(read.blankingCm, plan.blankingCm, pingCount + transmitCount + 1.0);
        // 256 counts make one cell unit, so the division by 256 below gives the size of one count.
        // The added 0.01 m allows for sizes kept to the centimetre.
        const double cellCount = plan.CountsToCellSize(256) * 1.0;  // 1/256 steps, in m
        EXPECT_NEAR(read.cellSize, plan.cellSize, cellCount / 256.0 + 0.01);
    }
}

TEST_F(ConfigRecalc, DecodingTwiceGivesTheSameModel) {
    for (int family = 0; family <= 6; ++family) {
        for (int hr = 0; hr <= (family == 2 ? 1 : 0); ++hr) {
            CConfig c;
            c.highResolution = hr;
            c.SetDefaults(3, family, family == 5 ? 250000.0 : 1000000.0, 0, 0);
            Decode(c);
            // The reference is the first decoded state, not the planned one, since decoding may
            // shift distances by a rounding step. A further shift would let a model drift with
            // repeated decoding.
            CConfig once = c;
            Decode(c);
            EXPECT_TRUE(c == once) << "family " << family << " hr " << hr;
        }
    }
    EXPECT_TRUE(prompt.Entries().empty());
}

TEST_F(ConfigRecalc, DecodingKeepsTheFileIntervals) {
    struct Case {
        int family;
        double frequency;
    };
    const Case cases[] = {
        {0, 2000000.0}, {2, 1000000.0}, {3, 600000.0}, {5, 250000.0}, {6, 10000000.0}};
    for (const Case& k : cases) {
        CConfig c;
        c.SetDefaults(3, k.family, k.frequency, 0, 0);
        // These values do not fit together: an average of 3000 is longer than the interval of 30.
        // Decoding must still keep them, since they state what the file holds and are not a plan.
        c.measurementInterval = 30;
        c.averageInterval = 3000;
        c.waveInterval = 17;
        c.diagnosticsEnabled = 1;
        c.diagnosticsInterval = 7;
        c.diagnosticsSamples = 0;
        c.serialCtInput = 1;
        c.immEnabled = 1;
        Decode(c);
        EXPECT_EQ(c.measurementInterval, 30) << k.family;
        EXPECT_EQ(c.averageInterval, 3000) << k.family;
        EXPECT_EQ(c.waveInterval, 17) << k.family;
        EXPECT_EQ(c.diagnosticsInterval, 7) << k.family;
    }
    // A bursting high-resolution profiler keeps its stored average interval too.
    CConfig h;
    h.highResolution = 1;
    h.SetDefaults(3, 2, 2000000.0, 0, 0);
    h.burstMode = 1;
    h.averageInterval = 30;
    h.measurementInterval = 60;
    Decode(h);
    EXPECT_EQ(h.averageInterval, 30);
    EXPECT_TRUE(prompt.Entries().empty());
}

TEST_F(ConfigRecalc, RandomStoredWordsNeverBreakTheDecoding) {
    // The fixed seed repeats the same engine output on each run. The standard leaves the mapping
    // done by the distributions to the library, so another standard library may try other values.
    std::mt19937 rng(20261221);
    std::uniform_int_distribution<int> word(0, 0xFFFF);
    // Draws 0 to 3, so a comparison with zero is true about one time in four. It switches options
    // on and forces some fields to zero.
    std::uniform_int_distribution<int> small(0, 3);
    const double frequencies[] = {0.0,       190000.0,  250000.0, 400000.0, 600000.0,
                                  1000000.0, 2000000.0, 1e300,    -5.0};
    // The loop makes no assertions. It fails through a crash, a hang or a sanitizer report, such
    // as an integer division by zero or a bad table index would cause.
    for (int i = 0; i < 3000; ++i) {
        CConfig c;
        c.highResolution = small(rng) == 0;
        c.astOption = small(rng) == 0;
        c.longRangeOption = small(rng) == 0;
        c.family = word(rng) % 8;
        c.frequencyHz = frequencies[word(rng) % 9];
        auto w = [&] { return static_cast<uint16_t>(word(rng)); };
        // The comma operator evaluates from left to right, so the fields take their draws in a
        // fixed order.
        c.t1 = w(), c.t2 = w(), c.t3 = w(), c.t4 = small(rng) ? w() : 0, c.t5 = w();
        c.t1Lag2 = w(), c.t2Lag2 = w(), c.t3Lag2 = w();
        c.lag1 = small(rng) ? w() : 0, c.lag2 = small(rng) ? w() : 0;
        c.averageInterval = small(rng) ? w() : 0;
        c.measurementInterval = w();
        c.pingsPerBurst = w();
        c.zCellT1 = w(), c.zCellT2 = w();
        c.waveTransmitCounts = w(), c.waveBlankingCounts = w();
        // The cast makes words above 32767 negative, so negative beam and cell counts are tried as
        // well.
        c.beams = static_cast<int16_t>(w());
        c.cells = static_cast<int16_t>(w());
        // Has to follow the family, frequency and high-resolution settings above, since the
        // conversion depends on them.
        c.cellSize = small(rng) ? c.CountsToCellSize(w()) : 0.0;
        c.samplingRateHz = small(rng) ? w() : 0.0;
        // Covers -2 to 67, and the velocity index below covers -1 to 7, so both run past either
        // end of their tables.
        c.samplingRateCode = word(rng) % 70 - 2;
        c.velocityRangeIndex = word(rng) % 9 - 1;
        c.diagnosticsEnabled = small(rng) == 0;
        c.diagnosticsSamples = w();
        c.diagnosticsInterval = w();
        c.burstMode = small(rng) == 0;
        c.samplesPerBurst = w();
        c.imuEnabled = small(rng) == 0;
        c.waveEnabled = small(rng) == 0;
        c.waveSamples = w();
        c.extendedVelocityRange = small(rng) == 0;
        c.t5Value = w();
        c.onboardWaveProcessing = small(rng) == 0;
        Decode(c);
        Decode(c);
        // Planning from the same words must not break either.
        c.decodeMode = 0;
        c.Recalculate();
    }
}

TEST_F(ConfigRecalc, VelocityRangesOfTheVelocimeters) {
    struct Case {
        int family;
        int index;
        uint16_t lag1;
        double vertical, horizontal;
    };
    // 1500 / (lag x 50) for the high-rate, 1500 / (lag x 40) for the laboratory
    // velocimeter; horizontal 3.5 times that; both to 0.01 m/s.
    const Case cases[] = {{1, 0, 12, 2.5, 8.75},
                          {1, 4, 130, 0.23, 0.81},
                          {1, 6, 2000, 0.02, 0.05},
                          {6, 3, 140, 0.27, 0.94},
                          {6, 0, 25, 1.5, 5.25}};
    for (const Case& k : cases) {
        CConfig c;
        c.SetDefaults(3, k.family, 0.0, 0, 0);
        c.velocityRangeIndex = k.index;
        c.Recalculate();
        EXPECT_EQ(c.lag1, k.lag1) << k.family << " " << k.index;
        EXPECT_NEAR(c.verticalVelocityRange, k.vertical, 1e-12) << k.family << " " << k.index;
        // The horizontal value comes from the unrounded vertical one. At lag 2000 the vertical
        // range is 0.015, rounded to 0.02, and 0.015 x 3.5 = 0.0525 gives 0.05; starting from 0.02
        // would give 0.07.
        EXPECT_NEAR(c.horizontalVelocityRange, k.horizontal, 1e-12) << k.family << " " << k.index;
    }
    // Other families keep the ranges they had.
    CConfig p;
    p.SetDefaults(3, 2, 1000000.0, 0, 0);
    EXPECT_EQ(p.verticalVelocityRange, 100.0);
}

TEST_F(ConfigRecalc, ExtendedVelocityRangeThreshold) {
    struct Case {
        double frequency, velocity;
        int extended;
    };
    const Case cases[] = {
        {2000000.0, 0.25, 0}, {2000000.0, 0.26, 1}, {1000000.0, 0.5, 0}, {1000000.0, 0.51, 1}};
    for (const Case& k : cases) {
        CConfig c;
        c.highResolution = 1;
        c.SetDefaults(3, 2, k.frequency, 0, 0);
        c.hrLagMode = 2;
        c.hrVelocityRange = k.velocity;
        // Cleared so that a 1 can come only from Validate, called alone here. The limit itself
        // does not yet extend the range: 0.25 m/s at 2 MHz and 0.5 m/s at 1 MHz.
        c.extendedVelocityRange = 0;
        c.decodeMode = 1;
        c.Validate();
        EXPECT_EQ(c.extendedVelocityRange, k.extended) << k.frequency << " " << k.velocity;
    }
}

TEST_F(ConfigRecalc, AutomaticPowerLevel) {
    CConfig s;
    // The columns are range choice, power choice and expected level.
    const int spm[][3] = {{0, 0, 0}, {1, 0, 3}, {1, 1, 2}, {1, 2, 2}, {1, 3, 0}};
    for (const auto& k : spm) {
        s.rangeChoice = k[0];
        s.powerChoice = k[1];
        EXPECT_EQ(s.GetAutomaticPowerLevel(), k[2]) << k[0] << " " << k[1];
    }
    // Profiler at 1 MHz: range + 2 / f - 10 log10(cell) / f against 10, 13, 15.
    CConfig p;
    p.SetDefaults(3, 2, 1000000.0, 0, 0);
    // The columns are cells and expected level. More cells reach further, and the level number
    // falls from 3 to 0 as the sum passes the three limits.
    const int profiler[][2] = {{5, 3}, {9, 2}, {10, 1}, {20, 0}};
    for (const auto& k : profiler) {
        // Changed without a recalculation, so the level has to be worked out from the cells and
        // cell size as they stand.
        p.cells = static_cast<int16_t>(k[0]);
        EXPECT_EQ(p.GetAutomaticPowerLevel(), k[1]) << k[0] << " cells";
    }
    p.rangeChoice = 2;
    EXPECT_EQ(p.GetAutomaticPowerLevel(), 0);
    // A zero cell size has no logarithm: the term is left out.
    p.rangeChoice = 0;
    // The logarithm of 0 is minus infinity, which would push the sum past the three limits and
    // give level 0 instead of 3.
    p.cellSize = 0.0;
    p.cells = 1;
    EXPECT_EQ(p.GetAutomaticPowerLevel(), 3);
}
