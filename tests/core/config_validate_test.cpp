/*
 * Checks the limits and corrections that CConfig applies to a deployment's settings. Planned
 * builds a model from the defaults and marks its settings as given; a test then changes a few
 * fields and runs Recalculate or Validate. The outcome shows in up to three places: the return
 * value (1 stops, 0 continues), the text from the static GetLastMessage, and notices recorded by
 * the fixture's prompt. The message text and the beam angle are shared by the whole process, so
 * the fixture resets them before each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/config.h"
#include "core/seawater.h"
#include "platform/base/userprompt.h"

namespace {

// Both the blanking warning and the range warning end with this text. The messages break lines
// with a bare \r, which the comparisons must match exactly.
constexpr const char* kBlankingAware =
    "Please be aware that this setting may give\rerrors in the velocity.";

// A new fixture object is made for each test, so the prompt starts without entries from an earlier
// one.
class ConfigValidate : public ::testing::Test {
  protected:
    void SetUp() override {
        g_beamAngleDeg = 25.0;
        // The result is dropped on purpose: the call clears out a text left by an earlier test.
        CConfig::GetLastMessage();
    }
    CScriptedPrompt prompt;
};

// A planned model whose settings the user has given (no automatic settings).
CConfig Planned(int family, double frequency, int highResolution = 0) {
    CConfig c;
    // Set before SetDefaults so that the defaults are worked out for the right mode.
    c.highResolution = highResolution;
    c.SetDefaults(3, family, frequency, 0, 0);
    CConfig::GetLastMessage();
    // Written after SetDefaults, so the value holds whatever the defaults put there.
    c.settingsGiven = 1;
    return c;
}

// Blanking in cm along the beam for a vertical blanking in m.
double BlankingFor(double verticalM) { return ToAlongBeamDistance(verticalM) * 100.0; }

}  // namespace

TEST_F(ConfigValidate, ProfilerBlankingAndCellLimits) {
    struct Case {
        const char* name;
        double vertical;
        int cells;
        int result;
        std::string message;
    };
    // Each row has one expected text, which also fixes the order of the checks. At 0.1 m the stop
    // appears without the 0.4 m warning, and 97 cells report the cell count although 41 cells of
    // the same size already exceed the range.
    const Case cases[] = {
        {"warns below 0.4 m", 0.3, 8, 0,
         std::string("The blanking distance is less than 0.40 m.\r\r") + kBlankingAware},
        {"stops below 0.2 m", 0.1, 8, 1,
         "Invalid blanking distance.\r\rValid range is 0.20 - 15.0 m.\r"},
        {"97 cells", 0.5, 97, 1, "The maximum number of cells is 96."},
        {"range warning", 0.5, 26, 0,
         std::string("The profiling range is greater than 25.00 m.\r\r") + kBlankingAware},
        {"range stop", 0.5, 41, 1,
         "The profile range is greater than 40.0 m.\rPlease reduce the cell size or number of "
         "cells."},
    };
    for (const Case& k : cases) {
        CConfig c = Planned(2, 1000000.0);
        c.blankingCm = BlankingFor(k.vertical);
        c.cells = static_cast<int16_t>(k.cells);
        // A warning returns 0 yet still leaves a message, so the result and the text are checked
        // separately.
        EXPECT_EQ(c.Recalculate(), k.result) << k.name;
        EXPECT_EQ(CConfig::GetLastMessage(), k.message) << k.name;
    }
}

TEST_F(ConfigValidate, CellSizeRangeOfEachBand) {
    struct Case {
        double frequency;
        double vertical;
        std::string message;
    };
    const Case cases[] = {
        {300000.0, 0.9, "Invalid cell size.\r\rValid range is 1.00 - 8.00 m.\r"},
        {500000.0, 9.0, "Invalid cell size.\r\rValid range is 0.50 - 8.00 m.\r"},
        {2000000.0, 0.05, "Invalid cell size.\r\rValid range is 0.10 - 2.00 m.\r"},
    };
    for (const Case& k : cases) {
        CConfig c = Planned(2, k.frequency);
        // Two cells keep the profile short (18 m even with 9 m cells), so that the cell size is
        // what gets refused.
        c.cells = 2;
        // The limits in the messages are vertical, while cellSize is held along the beam.
        c.cellSize = ToAlongBeamDistanceDigits(k.vertical, 5);
        EXPECT_EQ(c.Recalculate(), 1) << k.frequency;
        EXPECT_EQ(CConfig::GetLastMessage(), k.message) << k.frequency;
    }
}

TEST_F(ConfigValidate, HighResolutionLimits) {
    CConfig c = Planned(2, 2000000.0, 1);
    c.cells = 129;
    EXPECT_EQ(c.Validate(), 1);
    EXPECT_EQ(CConfig::GetLastMessage(),
              "The maximum number of cells is 128.\r\rPlease reduce the pulse distance or "
              "increase the cell size.");
    // The cell-size range is printed in whole millimetres.
    c = Planned(2, 2000000.0, 1);
    c.cells = 10;
    c.cellSize = ToAlongBeamDistanceDigits(0.2, 5);
    EXPECT_EQ(c.Validate(), 1);
    EXPECT_EQ(CConfig::GetLastMessage(), "Invalid cell size.\r\rValid range is 7 - 150 mm.\r");
    c = Planned(2, 1000000.0, 1);
    c.cells = 10;
    // The cell size itself is not assigned here; clearing t3 is the change that has to bring the
    // cell size error.
    c.t3 = 0;
    EXPECT_EQ(c.Validate(), 1);
    EXPECT_EQ(CConfig::GetLastMessage(), "Invalid cell size.\r\rValid range is 20 - 300 mm.\r");
}

TEST_F(ConfigValidate, WaveCellPositionRange) {
    CConfig c = Planned(3, 600000.0);
    c.waveCellPositionMode = 0;
    c.waveCellSize = 1.0;
    c.astWindowStart = 1.5;  // a fixed cell sits at the window start less its size: 0.5 m
    EXPECT_EQ(c.Recalculate(), 1);
    // The position is derived by Recalculate and kept in centimetres, whereas the message gives
    // its range in metres. It is stored even though the check then fails.
    EXPECT_NEAR(c.waveCellPosition, 50.0, 1e-9);
    EXPECT_EQ(CConfig::GetLastMessage(),
              "Invalid cell position.\r\rValid range is 1.50 - 70.00 m.\r");
}

TEST_F(ConfigValidate, WaveDepthRange) {
    CConfig c = Planned(3, 1000000.0);
    c.maxWaveHeight = 50.0;
    EXPECT_EQ(c.Validate(), 1);
    EXPECT_EQ(CConfig::GetLastMessage(), "Invalid depth.\r\rValid range is 2.0 - 40.0 m.\r");
}

TEST_F(ConfigValidate, SerialCtInputCorrectsTheIntervalsWithNotices) {
    const std::string notice =
        "Please note that the average interval will be\rchanged to allow for serial CT "
        "measurements.";
    CConfig c = Planned(0, 2000000.0);
    c.serialCtInput = 1;
    c.averageInterval = 10;
    // Only the averaging interval is too short here: it goes from 10 to 15, and 600 s leaves ample
    // room, so a single notice appears.
    c.Recalculate();
    EXPECT_EQ(c.averageInterval, 15);
    EXPECT_EQ(c.measurementInterval, 600);
    ASSERT_EQ(prompt.Texts(), std::vector<std::string>{notice});

    prompt.Clear();
    // The first call changed the field to 15, so it is shortened again to bring back the conflict.
    c.averageInterval = 10;
    c.measurementInterval = 16;
    c.Recalculate();
    EXPECT_EQ(c.averageInterval, 15);
    // The measurement interval must exceed the corrected averaging interval by 2 s: 15 + 2 = 17,
    // so 16 is raised. This second correction shows the same notice text.
    EXPECT_EQ(c.measurementInterval, 17);
    EXPECT_EQ(prompt.Texts(), (std::vector<std::string>{notice, notice}));
}

TEST_F(ConfigValidate, DecodingShowsNoNotice) {
    CConfig c = Planned(0, 2000000.0);
    c.serialCtInput = 1;
    c.averageInterval = 10;
    c.measurementInterval = 16;
    // With decodeMode set, the same intervals as above stay as they are and nothing is shown.
    c.decodeMode = 1;
    c.Recalculate();
    EXPECT_EQ(c.averageInterval, 10);
    EXPECT_EQ(c.measurementInterval, 16);
    EXPECT_TRUE(prompt.Entries().empty());
}

TEST_F(ConfigValidate, WaveBurstWithoutSamplesShortensTheInterval) {
    CConfig c = Planned(3, 600000.0);
    c.waveSamples = 0;
    c.Validate();
    EXPECT_EQ(c.measurementInterval, c.averageInterval + 10);
    EXPECT_EQ(c.waveInterval, c.measurementInterval);
    ASSERT_EQ(prompt.Texts().size(), 1u);
    EXPECT_EQ(prompt.Texts()[0],
              "Please note that the measurement interval will be\rchanged to its minimum allowed "
              "value.");
}

TEST_F(ConfigValidate, WaveIntervalRoundsUpToWholeMeasurementIntervals) {
    CConfig c = Planned(3, 600000.0);
    c.measurementInterval = 600;
    c.averageInterval = 60;
    c.waveInterval = 0;
    c.waveSamples = 2048;  // 2048 s at 1 Hz + 10 + 60
    c.Validate();
    // 2048 + 10 + 60 = 2118 s, which is 3.53 measurement intervals of 600 s; rounded up to 4 that
    // makes 2400. A wave interval of 0 is filled in this way without a notice.
    EXPECT_EQ(c.waveInterval, 2400);
    EXPECT_TRUE(prompt.Entries().empty());
}

TEST_F(ConfigValidate, DiagnosticsMessagesPrintIntegers) {
    CConfig c = Planned(5, 250000.0);
    c.measurementInterval = 100;
    c.averageInterval = 60;
    c.diagnosticsEnabled = 1;
    c.diagnosticsSamples = 40;
    // Decoding suppresses corrections and notices, but a broken limit still returns 1 with its
    // message.
    c.decodeMode = 1;
    EXPECT_EQ(c.Validate(), 1);
    EXPECT_EQ(CConfig::GetLastMessage(),
              "The maximum number of diagnostic samples\rwith a measurement interval of 100 "
              "s\rand an averaging interval of 60 s is 35.\r\rPlease reduce the number of "
              "samples\ror disable diagnostics.");
    // 30 samples fit the limit of 35 (100 - 60 - 5), so the check moves on to the diagnostics
    // interval, where 20 s allows only 20.
    c.diagnosticsSamples = 30;
    c.diagnosticsInterval = 20;
    EXPECT_EQ(c.Validate(), 1);
    EXPECT_EQ(CConfig::GetLastMessage(),
              "The maximum number of diagnostic samples\rwith a diagnostics interval of 20 s is "
              "20.\r\rPlease reduce the number of samples\ror increase the interval.");
}

TEST_F(ConfigValidate, SmallMeterNeedsTimeForStageAndDiagnostics) {
    CConfig c = Planned(4, 1000000.0);
    c.measurementInterval = 150;
    c.averageInterval = 120;
    c.stageAverageInterval = 60;
    // The two averaging intervals need 120 + 60 = 180 s, more than the 150 s available.
    EXPECT_EQ(c.Validate(), 1);
    EXPECT_EQ(CConfig::GetLastMessage(),
              "Invalid configuration!\r\rMeasurement interval too short or\raveraging "
              "interval(s) too long.");
}

TEST_F(ConfigValidate, VelocimeterLoadTooLow) {
    CConfig c;
    c.SetDefaults(3, 1, 0.0, 0, 0);
    CConfig::GetLastMessage();
    c.measurementLoad = 1;
    c.settingsGiven = 0;
    // With settingsGiven at 0 the low load is refused and left unchanged, which is why the second
    // call on the same object still finds something to raise.
    EXPECT_EQ(c.Validate(), 1);
    EXPECT_EQ(CConfig::GetLastMessage(),
              "Invalid configuration!\r\rPlease increase the velocity range\r or reduce the "
              "sampling rate.");
    // From a file the load is raised with a notice instead.
    c.settingsGiven = 1;
    EXPECT_EQ(c.Validate(), 0);
    EXPECT_GT(c.measurementLoad, 1);
    EXPECT_EQ(CConfig::GetLastMessage(),
              "Please note that the Measurement load\rwas increased to match the sampling "
              "rate\rand velocity range.");
}

TEST_F(ConfigValidate, AnalogInputsBothInWaveMode) {
    CConfig c = Planned(2, 1000000.0);
    // The two inputs hold different type values, 2 and 3, and both count as wave mode.
    c.analogInput1Type = 2;
    c.analogInput2Type = 3;
    c.decodeMode = 1;
    EXPECT_EQ(c.Validate(), 1);
    EXPECT_EQ(CConfig::GetLastMessage(),
              "The analog inputs can not\rboth be in wave mode.\r\rPlease change the setting.");
}

TEST_F(ConfigValidate, StartClamps) {
    CConfig c = Planned(0, 2000000.0);
    c.measurementLoad = 250;
    c.batteryCapacity = 0.0;
    c.salinity = -3.0;
    // Validate writes to the object: out-of-range values are pulled to the nearest limit (250 to
    // 100, 0.0 to 1.0, -3.0 to 0.0) instead of being refused.
    c.Validate();
    EXPECT_EQ(c.measurementLoad, 100);
    EXPECT_EQ(c.batteryCapacity, 1.0);
    EXPECT_EQ(c.salinity, 0.0);
}
