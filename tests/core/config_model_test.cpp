/*
 * Checks the model's defaults, its lookup tables and its conversions between physical values and
 * stored words. Tests either call SetDefaults for a given head and family, or set the few fields
 * that a conversion reads and call it directly. Edge values are covered along with normal ones:
 * indices past a table, zero words, zero frequency and values too large for 16 bits. The beam
 * angle is a global, so the fixture resets it before each test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/config.h"
#include "core/seawater.h"
#include "platform/base/clock.h"
#include "platform/base/userprompt.h"

namespace {

// Every test starts from the nominal 25 degree head.
class ConfigModel : public ::testing::Test {
  protected:
    void SetUp() override { g_beamAngleDeg = 25.0; }
    // As a fixture member it exists before the test body builds its first model, so notices raised
    // during construction are recorded too.
    CScriptedPrompt prompt;
};

}  // namespace

TEST_F(ConfigModel, NewObjectIsASinglePointMeterWithOneCell) {
    CConfig c;
    EXPECT_EQ(c.family, 0);
    EXPECT_EQ(c.frequencyHz, 2000000.0);
    EXPECT_EQ(c.cells, 1);
    EXPECT_EQ(c.cellSize, 1.0);
    EXPECT_EQ(c.beams, 3);
    EXPECT_EQ(c.measurementInterval, 600);
    // Every family's specific fields hold their defaults after Init.
    EXPECT_EQ(c.waveSamples, 1024);
    EXPECT_EQ(c.stageQualityThreshold, 150);
    EXPECT_EQ(c.hrProfileRange, 0.0);  // high resolution was off while Init ran
    EXPECT_EQ(c.waveParameters, 1);
    EXPECT_EQ(c.waveSmoothing, 64);
    EXPECT_EQ(c.deploymentName[0], '\0');
    // Planning a new model asks the user nothing.
    EXPECT_TRUE(prompt.Entries().empty());
}

TEST_F(ConfigModel, MinimumBeamsDependOnNewerInstrumentMode) {
    CConfig c;
    c.SetDefaults(2, 2, 1000000.0, 0, 0);
    EXPECT_EQ(c.beams, 3);
    EXPECT_EQ(c.headBeams, 2);
    CConfig q;
    // The mode has to be set before SetDefaults, which applies the minimum: a two-beam head gives
    // 3 beams without the mode and stays at 2 with it.
    q.SetQv3rtMode(true);
    q.SetDefaults(2, 2, 1000000.0, 0, 0);
    EXPECT_EQ(q.beams, 2);
}

TEST_F(ConfigModel, MaxWaveFrequency) {
    CConfig c;
    c.SetDefaults(3, 3, 400000.0, 0, 0);
    EXPECT_EQ(c.waveSamplingRateCode, 2);
    EXPECT_EQ(c.GetMaxWaveFrequency(), 0.375);
    c.SetDefaults(3, 3, 600000.0, 0, 0);
    EXPECT_EQ(c.GetMaxWaveFrequency(), 0.5);
    CConfig q;
    q.SetQv3rtMode(true);
    q.SetDefaults(3, 3, 400000.0, 0, 0);
    EXPECT_EQ(q.waveSamplingRateHz, 1);
    // In this mode the limit follows the rate in hertz and is half of it, so 2 Hz gives 1.0.
    q.waveSamplingRateHz = 2;
    EXPECT_EQ(q.GetMaxWaveFrequency(), 1.0);
}

TEST_F(ConfigModel, SamplingRateAndRangeTables) {
    const int rates[] = {1, 2, 4, 8, 16, 32, 64};
    for (int code = 0; code < 7; ++code) EXPECT_EQ(CConfig::GetSamplingRateHz(code), rates[code]);
    // A code outside 0 to 6 yields 1 Hz instead of reading past the table.
    EXPECT_EQ(CConfig::GetSamplingRateHz(7), 1);
    EXPECT_EQ(CConfig::GetSamplingRateHz(-1), 1);

    CConfig c;
    EXPECT_EQ(c.GetNominalVelocityRange(0), 7.0);
    EXPECT_EQ(c.GetNominalVelocityRange(6), 0.01);
    EXPECT_EQ(c.GetNominalVelocityRange(7), 0.3);
    // Family 6 has one range fewer: index 6, which gives 0.01 for family 0, already falls back to
    // 0.3 here.
    c.family = 6;
    EXPECT_EQ(c.GetNominalVelocityRange(0), 4.0);
    EXPECT_EQ(c.GetNominalVelocityRange(5), 0.03);
    EXPECT_EQ(c.GetNominalVelocityRange(6), 0.3);
    EXPECT_EQ(CConfig::GetAnalogOutputRange(1), 2.5);
    EXPECT_EQ(CConfig::GetAnalogOutputRange(9), 0.3);
    EXPECT_STREQ(CConfig::GetPowerLevelName(1), "HIGH -");
    EXPECT_STREQ(CConfig::GetPowerLevelName(7), "LOW");
}

TEST_F(ConfigModel, LagAndRateCodeBoundaries) {
    struct Case {
        int family;
        uint16_t lag;
        int index;
    };
    // Rows come in pairs around each limit, and the limit itself belongs to the lower index: 12
    // gives 0, 13 gives 1. Past the last limit the index drops back, to 4 for family 0 and to 3
    // for family 6.
    const Case cases[] = {
        {0, 12, 0},  {0, 13, 1},  {0, 20, 1},  {0, 21, 2},  {0, 30, 2},  {0, 31, 3},   {0, 50, 3},
        {0, 51, 4},  {0, 130, 4}, {0, 131, 5}, {0, 300, 5}, {0, 301, 6}, {0, 2000, 6}, {0, 2001, 4},
        {6, 25, 0},  {6, 26, 1},  {6, 40, 1},  {6, 41, 2},  {6, 70, 2},  {6, 71, 3},   {6, 140, 3},
        {6, 141, 4}, {6, 300, 4}, {6, 301, 5}, {6, 500, 5}, {6, 501, 3},
    };
    CConfig c;
    for (const Case& k : cases) {
        c.family = k.family;
        EXPECT_EQ(c.LagToVelocityRangeIndex(k.lag), k.index) << k.family << " lag " << k.lag;
    }
    // The rate code of the average word inverts 512 / 2^code.
    for (int code = 0; code <= 6; ++code)
        EXPECT_EQ(CConfig::AverageWordToRateCode(static_cast<uint16_t>(512 >> code)), code);
    // A zero word takes the highest code, 6. The 257 below shows that a word between two powers of
    // two goes with the larger one, 512, and so gets code 0.
    EXPECT_EQ(CConfig::AverageWordToRateCode(0), 6);
    EXPECT_EQ(CConfig::AverageWordToRateCode(257), 0);
    // Sample counts round up to the next power of two, so 17 shares code 5 with 32. The counts 0
    // and 65, just outside 1 to 64, give 0.
    const int samples[][2] = {{1, 0},  {2, 1},  {3, 2},  {4, 2},  {5, 3},  {16, 4},
                              {17, 5}, {32, 5}, {33, 6}, {64, 6}, {65, 0}, {0, 0}};
    for (const auto& s : samples) EXPECT_EQ(CConfig::SamplesToRateCode(s[0]), s[1]) << s[0];
}

TEST_F(ConfigModel, AnalogScaleWord) {
    CConfig c;
    // Reference 33 554 432 for velocity index 0: 7 m/s gives 4793.49 -> 4793.
    EXPECT_EQ(c.AnalogRangeToScaleWord(0, 0), 4793);
    // The word lost its fraction when it was rounded, and 33 554 432 / 4793 is 7000.7 mm/s, so the
    // way back has to accept a near match.
    EXPECT_EQ(c.ScaleWordToAnalogRange(4793, 0), 0);
    for (int index = 0; index < 4; ++index)
        EXPECT_EQ(c.ScaleWordToAnalogRange(c.AnalogRangeToScaleWord(index, 4), 4), index);
    // A zero word cannot divide: the widest range.
    EXPECT_EQ(c.ScaleWordToAnalogRange(0, 0), 0);
    // The laboratory velocimeter has its own reference: 8 388 608 / 300.
    c.family = 6;
    EXPECT_EQ(c.AnalogRangeToScaleWord(3, 0), 27962);
}

TEST_F(ConfigModel, PulseDistanceOfALag) {
    CConfig c;
    c.frequencyHz = 2000000.0;
    // At 2 MHz a lag of 88 is 0.594 m; halving the frequency doubles it to 1.188 m.
    EXPECT_DOUBLE_EQ(c.LagToPulseDistance(88), 88 * 750.0 * 216.0 / 24000000.0);
    c.frequencyHz = 1000000.0;
    EXPECT_DOUBLE_EQ(c.LagToPulseDistance(88), 2 * 88 * 750.0 * 216.0 / 24000000.0);
}

TEST_F(ConfigModel, CellSizeCountsTable) {
    struct Case {
        int family;
        int highResolution;
        double frequency;
        double cellSize;
        uint16_t counts;
        double back;
    };
    const Case cases[] = {
        // U = 750 / (4 000 000 / 255) = 0.0478125 m: 5354 counts read back as 0.99995 m.
        {2, 0, 1000000.0, 1.0, 5354, 1.00},
        {3, 0, 600000.0, 2.0, 6425, 2.00},
        // Family 4 floors to the centimetre.
        {4, 0, 1000000.0, 1.0, 5354, 0.99},
        {5, 0, 250000.0, 2.0, 5642, 2.00},
        {5, 0, 190000.0, 5.0, 5764, 5.00},
        // High resolution counts 1/256 of 162 000 / 24e6 m (324 000 below 1010 kHz).
        {2, 1, 2000000.0, 0.0331, 1255, 0.0331},
        {2, 1, 1000000.0, 0.0552, 1047, 0.0552},
    };
    for (const Case& k : cases) {
        CConfig c;
        c.family = k.family;
        c.highResolution = k.highResolution;
        c.frequencyHz = k.frequency;
        EXPECT_EQ(c.CellSizeToCounts(k.cellSize), k.counts) << k.family << " " << k.frequency;
        EXPECT_NEAR(c.CountsToCellSize(k.counts), k.back, 1e-12) << k.family << " " << k.frequency;
    }
}

TEST_F(ConfigModel, CellSizeCountsSaturateAndSurviveZeroFrequency) {
    CConfig c;
    c.family = 2;
    c.frequencyHz = 2000000.0;
    // 8 m at 2 MHz is 85 667 counts: saturated, not wrapped into a small cell.
    EXPECT_EQ(c.CellSizeToCounts(8.0), 65535);
    EXPECT_EQ(c.CellSizeToCounts(-1.0), 0);
    // Converting NaN or -1.0 to an unsigned integer is undefined behaviour in C++, so such inputs
    // have to be caught before the cast.
    EXPECT_EQ(c.CellSizeToCounts(std::nan("")), 0);
    // The cell unit is a distance divided by the frequency, so zero has to be caught in both
    // directions.
    c.frequencyHz = 0.0;
    EXPECT_EQ(c.CellSizeToCounts(1.0), 0);
    EXPECT_EQ(c.CountsToCellSize(5354), 0.0);
}

TEST_F(ConfigModel, OleDateAdditionCountsTimeForwardBeforeDayZero) {
    // -0.5 is 30 December 1899 12:00; a day later is 31 December 12:00 (1.5).
    EXPECT_DOUBLE_EQ(AddDaysToOleDate(-0.5, 1.0), 1.5);
    // -1.25 is 29 December 06:00; a day earlier is 28 December 06:00 (-2.25).
    EXPECT_DOUBLE_EQ(AddDaysToOleDate(-1.25, -1.0), -2.25);
    EXPECT_DOUBLE_EQ(AddDaysToOleDate(45000.25, 120.0), 45120.25);
}

TEST_F(ConfigModel, DeploymentAndSeasonDatesComeFromTheClock) {
    // 2026-12-21 00:00 UTC is OLE day 46377.
    CFixedClock clock(WallClock::time_point(std::chrono::seconds(1797811200)));
    CConfig c;
    c.SetDefaults(3, 5, 250000.0, 0, 0);
    EXPECT_DOUBLE_EQ(c.deploymentTime, 46377.0);
    // The season starts one day after the deployment and lasts 120 days: 46377 + 1 + 120 = 46498.
    EXPECT_DOUBLE_EQ(c.seasonStart, 46378.0);
    EXPECT_DOUBLE_EQ(c.seasonEnd, 46498.0);
}
