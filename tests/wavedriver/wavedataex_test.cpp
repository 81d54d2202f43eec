// The wave driver's calls into the wave library, checked against the recording stand-in.
#include "core/wavedataex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/coordtrans.h"
#include "platform/base/saturate.h"
#include "tests/wavedriver/fakewavelib.h"
#include "tests/wavedriver/wavedriver_test.h"

namespace {

using Names = std::vector<std::string>;

// Holds a new driver for each test and clears the fake first, because the fake is shared by the
// whole process and would otherwise still hold the previous test's calls and results.
class WaveDriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetFake();
        w = std::make_unique<CWaveDataEx>();
    }
    // Brings the driver to the point where ProcessBurst can run: set-up, then records, then
    // processing parameters. SetupProcessing already calls the library, so tests that compare the
    // call list reset the fake after this.
    void Prepare(int32_t coord, int beams, int32_t method, int samples, int cells,
                 int16_t base = 100) {
        w->Setup(DriverSetup(coord, beams));
        FeedRecords(*w, samples, cells, base);
        WaveProcParRecord p = DefaultProcPar();
        p.method = method;
        w->SetupProcessing(p);
    }
    std::unique_ptr<CWaveDataEx> w;
};

// ---------------------------------------------------------------------------
// Set-up

struct CoordCase {
    int32_t method;
    int32_t setup;
    int32_t expected;
};

// Does not derive from WaveDriverTest, so its test body resets the fake and builds the driver
// itself.
class CoordinateChoice : public ::testing::TestWithParam<CoordCase> {};

TEST_P(CoordinateChoice, MethodAndRecordedSystemGiveTheLibrarySystem) {
    const CoordCase& c = GetParam();
    ResetFake();
    auto w = std::make_unique<CWaveDataEx>();
    w->Setup(DriverSetup(c.setup));
    WaveProcParRecord p = DefaultProcPar();
    p.method = c.method;
    w->SetupProcessing(p);
    EXPECT_EQ(w->GetProcessingCoordinateSystem(), c.expected);
    // SetupProcessing makes exactly these two calls, configuration first. The assertion must stop
    // the test on a mismatch, since the next line indexes the first call.
    ASSERT_EQ(Fake().Names(), (Names{"QV3RTSetInstrumentConfig", "QV3RTSetProcPar"}));
    const auto config = FakeWaveLib::As<WaveLibInstrumentConfig>(Fake().calls[0]);
    EXPECT_EQ(Val(config.coordinateSystem), c.expected);
}

// The rows amount to three rules: SUV gives ENU whatever was recorded, both MLM methods give BEAM,
// and PUV or no method keeps the recorded system. A transform is needed when the result differs
// from the recorded system.
INSTANTIATE_TEST_SUITE_P(Table, CoordinateChoice,
                         ::testing::Values(CoordCase{kWaveProcSuv, kCoordXyz, kCoordEnu},
                                           CoordCase{kWaveProcSuv, kCoordBeam, kCoordEnu},
                                           CoordCase{kWaveProcSuv, kCoordEnu, kCoordEnu},
                                           CoordCase{kWaveProcMlmAst, kCoordBeam, kCoordBeam},
                                           CoordCase{kWaveProcMlmAst, kCoordEnu, kCoordBeam},
                                           CoordCase{kWaveProcMlmAst, kCoordXyz, kCoordBeam},
                                           CoordCase{kWaveProcMlm, kCoordEnu, kCoordBeam},
                                           CoordCase{kWaveProcMlm, kCoordBeam, kCoordBeam},
                                           CoordCase{kWaveProcPuv, kCoordEnu, kCoordEnu},
                                           CoordCase{kWaveProcPuv, kCoordXyz, kCoordXyz},
                                           CoordCase{kWaveProcNone, kCoordBeam, kCoordBeam}));

TEST_F(WaveDriverTest, MlmIncludesBeamsOneToFour) {
    w->Setup(DriverSetup(kCoordBeam));
    // The three masks have all five bits, only the fifth, and only the first two. Each ends as 15,
    // which is 1 + 2 + 4 + 8, so the choice is replaced and not merely masked: 16 & 15 would give
    // 0.
    for (int32_t chosen : {31, 16, 3}) {
        ResetFake();
        WaveProcParRecord p = DefaultProcPar();
        p.method = kWaveProcMlm;
        p.beamsIncluded = chosen;
        w->SetupProcessing(p);
        EXPECT_EQ(Val(w->GetProcPar().beamsIncluded), 15);
        // The library has to receive the same value as the driver reports, so the logged record is
        // checked besides the getter.
        const auto lib = FakeWaveLib::As<WaveLibProcPar>(*Fake().Of("QV3RTSetProcPar").at(0));
        EXPECT_EQ(Val(lib.beamsIncluded), 15);
    }
    // Going back to the default method restores 31, so the forced 15 must not stick in the driver
    // between two calls of SetupProcessing.
    WaveProcParRecord p = DefaultProcPar();
    w->SetupProcessing(p);
    EXPECT_EQ(Val(w->GetProcPar().beamsIncluded), 31);
}

TEST_F(WaveDriverTest, InstrumentConfigAndParametersCarryTheSetup) {
    w->Setup(DriverSetup(kCoordBeam, 3));
    // The header announces 2400 samples while one is fed. That is enough here, because the
    // configuration is sent by SetupProcessing and does not wait for a complete burst; the library
    // is expected to see 2048.
    FeedRecords(*w, 1, 2, 0, 2400);  // the header's count becomes the set-up's
    WaveProcParRecord p = DefaultProcPar();
    p.mountingHeight = 0.75f;
    p.directionalOffset = 12.5f;
    p.smoothingBins = 32;
    p.pressureOffset = -0.25f;
    p.waveCellMinDepth = 70.0f;
    p.astDetection = 1;
    p.directionFrom = 0;
    w->SetupProcessing(p);

    // The configuration is the first logged call and the parameters the second, so both are read
    // by position. The comparisons are exact, which means the values have to arrive without an
    // extra rounding step.
    const auto c = FakeWaveLib::As<WaveLibInstrumentConfig>(Fake().calls.at(0));
    EXPECT_EQ(Val(c.pings), 7);
    EXPECT_EQ(Val(c.samplingRateCode), 2);
    EXPECT_EQ(Val(c.samplesPerBurst), 2048);
    EXPECT_EQ(Val(c.acousticFrequencyHz), 1000000.0f);
    EXPECT_EQ(Val(c.beamAngleDeg), 25.0f);
    EXPECT_EQ(Val(c.forwarded[0]), 1.5f);
    EXPECT_EQ(Val(c.forwarded[3]), -4.0f);
    EXPECT_EQ(Val(c.constant16), 16);
    EXPECT_EQ(Val(c.beams), 3);
    // Matrix elements are in Q12 fixed point, where 4096 stands for 1.0. Elements 0, 4 and 8 are
    // the diagonal of the three-by-three matrix, so this set-up carries the identity.
    EXPECT_EQ(Val(c.beamMatrixQ12[0]), 4096);
    EXPECT_EQ(Val(c.beamMatrixQ12[4]), 4096);
    EXPECT_EQ(Val(c.beamMatrixQ12[8]), 4096);
    EXPECT_EQ(Val(c.beamMatrixQ12[1]), 0);
    EXPECT_EQ(Val(c.cellSizeM), 1.0f);
    EXPECT_EQ(Val(c.velocityRangeMs), 2.5f);
    EXPECT_EQ(Val(c.reserved88), 0);

    const auto l = FakeWaveLib::As<WaveLibProcPar>(Fake().calls.at(1));
    EXPECT_EQ(Val(l.method), 4);
    EXPECT_EQ(Val(l.startFrequencyHz), 0.02f);
    EXPECT_EQ(Val(l.endFrequencyHz), 0.49f);
    EXPECT_EQ(Val(l.frequencyStepHz), 0.01f);
    EXPECT_EQ(Val(l.mountingHeightM), 0.75f);
    EXPECT_EQ(Val(l.directionalOffsetDeg), 12.5f);
    EXPECT_EQ(Val(l.smoothingBins), 32);
    EXPECT_EQ(Val(l.smoothingBins2), 64);
    EXPECT_EQ(Val(l.spectrumSelected), 2);
    EXPECT_EQ(Val(l.directionCount), 90);
    EXPECT_EQ(Val(l.pressureOffsetDbar), -0.25f);
    EXPECT_EQ(Val(l.directionFrom), 0);
    EXPECT_EQ(Val(l.waveCellMinDepthPercent), 70.0f);
    EXPECT_EQ(Val(l.astDetection), 1);
}

TEST_F(WaveDriverTest, FrequencyAxesOfTheDefaults) {
    w->Setup(DriverSetup(kCoordBeam));
    w->SetupProcessing(DefaultProcPar());
    // From 0.02 to 0.49 in steps of 0.01 there are 47 steps and so 48 points. The second axis runs
    // on to 0.99, which gives 97 steps and 98 points.
    EXPECT_EQ(w->GetFrequencyCount(), 48);
    EXPECT_EQ(w->GetAstFrequencyCount(), 98);
    EXPECT_EQ(Val(w->GetFrequencyAxis()[0]), 0.02f);
    EXPECT_EQ(Val(w->GetFrequencyAxis()[47]), 0.49f);
    // Index 47 is the last point; the slot after it has to be zero.
    EXPECT_EQ(Val(w->GetFrequencyAxis()[48]), 0.0f);
    // The expected value is computed in single precision as index times step plus start, because
    // adding the step repeatedly could differ in the last bit and the comparison is exact.
    EXPECT_EQ(Val(w->GetAstFrequencyAxis()[97]), 97.0f * 0.01f + 0.02f);
}

struct CountCase {
    float start, end, step;
    int32_t capacity;
    int32_t expected;
};

class FrequencyCountRule : public ::testing::TestWithParam<CountCase> {};

// The rule is a static function of range, step and capacity, so it is tested without a driver or
// the fake.
TEST_P(FrequencyCountRule, NearestIntegerPlusOneWithinCapacity) {
    const CountCase& c = GetParam();
    EXPECT_EQ(CWaveDataEx::FrequencyCount(c.start, c.end, c.step, c.capacity), c.expected);
}

// 0.025 / 0.01 is 2.5, which rounds to 3 and gives 4 points; 0.024 gives 2.4, then 2, then 3
// points. A zero or negative step and a reversed range give 0. A range of 10 would need 1001
// points and is cut to the capacity. In the last row the quotient overflows single precision, so
// the limit has to be applied before any conversion to an integer.
INSTANTIATE_TEST_SUITE_P(Table, FrequencyCountRule,
                         ::testing::Values(CountCase{0.02f, 0.49f, 0.01f, 200, 48},
                                           CountCase{0.02f, 0.99f, 0.01f, 400, 98},
                                           CountCase{0.0f, 0.025f, 0.01f, 200, 4},  // 2.5 up
                                           CountCase{0.0f, 0.024f, 0.01f, 200, 3},
                                           CountCase{0.02f, 0.49f, 0.0f, 200, 0},
                                           CountCase{0.02f, 0.49f, -0.01f, 200, 0},
                                           CountCase{0.49f, 0.02f, 0.01f, 200, 0},
                                           CountCase{0.0f, 10.0f, 0.01f, 200, 200},
                                           CountCase{0.0f, 10.0f, 0.01f, 400, 400},
                                           CountCase{0.0f, 1e30f, 1e-30f, 400, 400}));

TEST_F(WaveDriverTest, BadStepGivesEmptyAxesAndEmptyLines) {
    w->Setup(DriverSetup(kCoordBeam));
    WaveProcParRecord p = DefaultProcPar();
    // With a zero step there is no frequency to print. The first two formatters still end their
    // line, while the full-spectrum text has no lines at all and is empty.
    p.frequencyStep = 0.0f;
    w->SetupProcessing(p);
    EXPECT_EQ(w->GetFrequencyCount(), 0);
    EXPECT_EQ(w->GetAstFrequencyCount(), 0);
    EXPECT_EQ(w->FormatDirectionLine(), "\n");
    EXPECT_EQ(w->FormatFrequencyAxis("%7.2f", false), "\n");
    EXPECT_EQ(w->FormatFullDirSpectrumLines(), "");
}

// ---------------------------------------------------------------------------
// Processing a burst

TEST_F(WaveDriverTest, IncompleteBurstMakesNoLibraryCall) {
    w->Setup(DriverSetup(kCoordBeam));
    // The header announces four samples and three are fed, so the burst stays incomplete.
    FeedRecords(*w, 3, 2, 100, 4);
    w->SetupProcessing(DefaultProcPar());
    // Drops the calls made by SetupProcessing, so that an empty log speaks for ProcessBurst alone.
    ResetFake();
    w->ProcessBurst(true);
    EXPECT_TRUE(Fake().calls.empty());
    EXPECT_EQ(w->IsResultValid(), 0);
}

TEST_F(WaveDriverTest, CallSequenceOfABurst) {
    // Data recorded in BEAM with an MLM method stay in BEAM, so no coordinate transform takes part
    // in this sequence.
    Prepare(kCoordBeam, 4, kWaveProcMlmAst, 3, 2);
    ResetFake();
    Fake().preprocessCount = 3;
    // Results are prepared after the reset, which would wipe them, and before ProcessBurst, which
    // fetches them.
    Fake().par.hm0 = 1.25f;
    Fake().current.speed = 0.3f;
    Fake().bands[0].hm0 = 1.0f;
    Fake().bands[1].hm0 = 0.5f;
    Fake().scaled.multiplier[0] = 9;

    w->ProcessBurst(false);
    // The profile call appears three times because the burst has three samples, and the band call
    // twice, once for each band. The header must come first and the getters follow KVProcess.
    const Names burst = {"QV3RTSetWaveHeader",
                         "QV3RTSetWaveSampleProfile",
                         "QV3RTSetWaveSampleProfile",
                         "QV3RTSetWaveSampleProfile",
                         "QV3RTPreProcess",
                         "KVProcess",
                         "KVGetWavePar",
                         "KVGetMeanBurstCurrent",
                         "KVGetWaveSpectrum",
                         "KVGetBandEst",
                         "KVGetBandEst",
                         "KVGetScaledEnergySpecAllType"};
    EXPECT_EQ(Fake().Names(), burst);
    EXPECT_NE(w->IsResultValid(), 0);
    EXPECT_EQ(w->GetProfilesPassed(), 3);
    EXPECT_EQ(w->GetProcessedBursts(), 1);

    const FakeWaveCall& pre = *Fake().Of("QV3RTPreProcess").at(0);
    EXPECT_EQ(Val(pre.profiles), 3);
    // The size is asserted before the copies below, which read all twelve bytes.
    ASSERT_EQ(pre.bytes.size(), 12u);
    // The logged bytes are two floats followed by a 32-bit integer at offset 8.
    float presets[2];
    int32_t preset3 = -1;
    std::memcpy(presets, pre.bytes.data(), 8);
    std::memcpy(&preset3, pre.bytes.data() + 8, 4);
    EXPECT_EQ(presets[0], 1.25f);
    EXPECT_EQ(presets[1], 2.0f);
    EXPECT_EQ(preset3, 0);
    // This reads the logged input: the driver sets polar to 1 before the call, to choose the form
    // of the answer. The fake preserves that word, so the driver's result shows 1 as well.
    EXPECT_EQ(FakeWaveLib::As<MeanBurstCurrent>(*Fake().Of("KVGetMeanBurstCurrent").at(0)).polar,
              1);

    EXPECT_EQ(Val(w->GetPreprocessBuffer().count), 3);
    EXPECT_EQ(Val(w->GetWaveParameters().hm0), 1.25f);
    EXPECT_EQ(Val(w->GetMeanBurstCurrent().speed), 0.3f);
    EXPECT_EQ(Val(w->GetMeanBurstCurrent().polar), 1);
    EXPECT_EQ(Val(w->GetBandEstimate(0).hm0), 1.0f);
    EXPECT_EQ(Val(w->GetBandEstimate(1).hm0), 0.5f);
    EXPECT_EQ(Val(w->GetScaledEnergySpectra().multiplier[0]), 9);

    // With the full directional spectrum it is fetched after the energy spectrum.
    ResetFake();
    Fake().fullDirValue = 0.125f;
    // The same burst is processed again without new records, so the stored samples must survive
    // processing. The burst counter goes from 1 to 2.
    w->ProcessBurst(true);
    Names withDir = burst;
    // Index 9 is the place right after KVGetWaveSpectrum and before the first KVGetBandEst.
    withDir.insert(withDir.begin() + 9, "KVGetFullWaveDirSpectrum");
    EXPECT_EQ(Fake().Names(), withDir);
    // This is the last element of the 200 by 90 array, so the whole block has to be fetched.
    EXPECT_EQ(Val(w->GetFullDirSpectrum().values[199][89]), 0.125f);
    EXPECT_EQ(w->GetProcessedBursts(), 2);
}

// The store is cleared lazily between bursts: a burst of fewer cells after a
// longer, wider one, with a missing sample, hands the library nothing of the
// burst before it.
TEST_F(WaveDriverTest, ABurstAfterALongerOneCarriesOnlyItsOwnValues) {
    // Fills six samples of five cells with values from 700 up, which would stand out if they
    // leaked into the second burst.
    Prepare(kCoordBeam, 4, kWaveProcMlmAst, 6, 5, 700);
    w->ProcessBurst(false);
    FixtureWaveHeader h;
    h.samples = 3;
    h.cells = 2;
    const FixtureBytes hr = WaveHeaderRecord(h);
    ASSERT_TRUE(w->AddRecord(nullptr, hr.data(), hr.size(), true));
    FixtureWaveSample s;
    s.beams = 4;
    s.cells = 2;
    s.pressure = 3.0f;
    // Eight values are four beams of two cells, stored beam by beam: beam b, cell c holds 10 + 2b
    // + c, so beam 3, cell 1 is 17.
    for (int k = 0; k < 8; ++k) {
        s.velocity.push_back(static_cast<int16_t>(10 + k));
        s.amplitude.push_back(20);
        s.correlation.push_back(30);
    }
    const FixtureBytes sr = WaveSampleRecord(s);
    ASSERT_TRUE(w->AddRecord(nullptr, sr.data(), sr.size(), true));
    // The record carries good values, but the last argument marks it as missing. It still takes
    // its place as the second of the three samples, and its contents must not be used.
    ASSERT_TRUE(w->AddRecord(nullptr, sr.data(), sr.size(), false));  // missing
    ASSERT_TRUE(w->AddRecord(nullptr, sr.data(), sr.size(), true));
    ResetFake();
    w->ProcessBurst(false);
    const auto profiles = Fake().Of("QV3RTSetWaveSampleProfile");
    ASSERT_EQ(profiles.size(), 3u);
    for (size_t i = 0; i < profiles.size(); ++i) {
        // The pointers from Of stay valid through this loop because nothing calls the library in
        // it. The copied record is kept on the heap.
        const auto p = std::make_unique<WaveLibSampleProfile>(
            FakeWaveLib::As<WaveLibSampleProfile>(*profiles[i]));
        const bool present = i != 1;
        EXPECT_EQ(Val(p->present), present ? 1 : 0) << i;
        EXPECT_EQ(Val(p->pressureDbar), present ? 3.0f : 0.0f) << i;
        EXPECT_EQ(Val(p->astDistanceM), 0.0f) << i;
        for (int b = 0; b < 4; ++b)
            for (int c = 0; c < 5; ++c) {
                const bool own = present && c < 2;
                // Through m/s in single precision, truncated on the way back.
                const float ms = static_cast<float>(10 + 2 * b + c) * 0.001f;
                const int16_t mmS = own ? static_cast<int16_t>(ms * 1000.0f) : 0;
                EXPECT_EQ(Val(p->velocityMmS[b][c]), mmS) << i << b << c;
                EXPECT_EQ(Val(p->amplitude[b][c]), own ? 20 : 0) << i << b << c;
                EXPECT_EQ(Val(p->correlation[b][c]), own ? 30 : 0) << i << b << c;
            }
    }
    // Read back as a whole, the store holds the same.
    EXPECT_EQ(w->GetSample(1)->velocity[0][0], 0.0f);
    // Sample 2 was present, and its beam 3, cell 1 was fed as 17 mm/s, hence 0.017 m/s.
    EXPECT_FLOAT_EQ(w->GetSample(2)->velocity[3][1], 0.017f);
    // Cell 4 and sample 4 were written by the first burst and lie outside the second, so reading
    // them directly must give zero too.
    EXPECT_EQ(w->GetSample(2)->velocity[0][4], 0.0f);
    EXPECT_EQ(w->GetSample(4)->pressure, 0.0f);
}

TEST_F(WaveDriverTest, NoResultsWhenTheLibraryHasNone) {
    Prepare(kCoordBeam, 4, kWaveProcMlmAst, 2, 2);
    ResetFake();
    Fake().processResult = false;
    // A recognisable value is prepared so that the zero checked at the end shows that the
    // parameters were not fetched after KVProcess returned false.
    Fake().par.hm0 = 7.0f;
    w->ProcessBurst(true);
    EXPECT_EQ(Fake().Names().back(), "KVProcess");
    EXPECT_EQ(w->IsResultValid(), 0);
    EXPECT_EQ(w->GetProcessedBursts(), 0);
    EXPECT_EQ(Val(w->GetWaveParameters().hm0), 0.0f);
}

TEST_F(WaveDriverTest, BurstHeaderAndProfilesWithoutTransform) {
    w->Setup(DriverSetup(kCoordBeam));
    FixtureWaveHeader h;
    // The raw header words are scaled integers: battery and sound speed in tenths, angles and
    // temperature in hundredths. So 125 becomes 12.5 V, 15001 becomes 1500.1 m/s, 27000 becomes
    // 270 degrees and -300 becomes -3 degrees.
    h.astWindowStart = 1234;
    h.battery = 125;
    h.soundSpeed = 15001;
    h.heading = 27000;
    h.pitch = -300;
    h.roll = 450;
    h.temperature = 1234;
    h.cellSizeCounts = 77;
    h.noise[0] = 21;
    h.noise[3] = 24;
    FeedRecords(*w, 2, 3, -500, 0, &h);
    w->SetupProcessing(DefaultProcPar());
    ResetFake();
    w->ProcessBurst(false);

    // BEAM data go out unchanged, so header and profiles can be compared directly with what was
    // fed.
    const auto hdr = FakeWaveLib::As<WaveLibBurstHeader>(*Fake().Of("QV3RTSetWaveHeader").at(0));
    EXPECT_EQ(Val(hdr.samples), 2);
    EXPECT_EQ(Val(hdr.astWindowStartCounts), 1234);
    EXPECT_EQ(Val(hdr.batteryV), 12.5f);
    EXPECT_EQ(Val(hdr.soundSpeedMs), 1500.1f);
    EXPECT_EQ(Val(hdr.headingDeg), 270.0f);
    EXPECT_EQ(Val(hdr.pitchDeg), -3.0f);
    EXPECT_EQ(Val(hdr.rollDeg), 4.5f);
    EXPECT_EQ(Val(hdr.temperatureC), 12.34f);
    EXPECT_EQ(Val(hdr.cellSizeCounts), 77);
    EXPECT_EQ(Val(hdr.noise[0]), 21);
    EXPECT_EQ(Val(hdr.noise[3]), 24);
    EXPECT_EQ(Val(hdr.setupFlag), 0);
    EXPECT_EQ(Val(hdr.reserved39), 0.0f);
    EXPECT_EQ(Val(hdr.blankingM), 0.5f);
    EXPECT_EQ(Val(hdr.cellSizeM), 1.0f);
    EXPECT_EQ(Val(hdr.cells), 3);
    // The field is an unsigned 16-bit word, so an offset of -3 is carried as 65533 and has to be
    // compared in that form.
    EXPECT_EQ(Val(hdr.astTimeOffset), static_cast<uint16_t>(-3));

    const auto profiles = Fake().Of("QV3RTSetWaveSampleProfile");
    ASSERT_EQ(profiles.size(), 2u);
    const auto p =
        std::make_unique<WaveLibSampleProfile>(FakeWaveLib::As<WaveLibSampleProfile>(*profiles[1]));
    EXPECT_EQ(Val(p->present), 1);
    EXPECT_EQ(Val(p->cells), 3);
    EXPECT_EQ(Val(p->pressureDbar), 10.0f + 0.01f);
    EXPECT_EQ(Val(p->astDistanceM), 9.0f);
    EXPECT_EQ(Val(p->leDistanceM), 8.5f);
    EXPECT_EQ(Val(p->headingDeg), 45.0f);
    EXPECT_EQ(Val(p->pitchDeg), 1.0f);
    EXPECT_EQ(Val(p->rollDeg), -2.0f);
    // The mm/s words go through m/s in single precision and are truncated on the way back.
    for (int b = 0; b < 4; ++b)
        for (int c = 0; c < 3; ++c) {
            // The fed word is -500 + 100b + c, so beam 3, cell 2 is -198 mm/s. Negative values
            // matter here because the conversion truncates toward zero and does not round down.
            const float ms = static_cast<float>(-500 + b * 100 + c) * 0.001f;
            EXPECT_EQ(Val(p->velocityMmS[b][c]), static_cast<int16_t>(ms * 1000.0f)) << b << c;
            EXPECT_EQ(Val(p->amplitude[b][c]), 10 + b);
            EXPECT_EQ(Val(p->correlation[b][c]), 90 - c);
        }
    for (int b = 0; b < 4; ++b) {
        // Cell 3 is the first one past the three recorded cells; unused cells must reach the
        // library as zero.
        EXPECT_EQ(Val(p->velocityMmS[b][3]), 0);
        EXPECT_EQ(Val(p->amplitude[b][255]), 0);
    }
}

// The velocities the driver hands over when it transforms: the same transform set up with
// the set-up's system, matrix and beam count, saturated into the word.
std::vector<int16_t> ExpectedTransformed(const WaveDataSetup& s, int32_t target, int beams,
                                         double heading, double pitch, double roll,
                                         const std::vector<int16_t>& in) {
    CCoordTrans t;
    // A failed expectation here marks the calling test as failed but lets the helper run on to its
    // return.
    EXPECT_TRUE(t.SetupQ12(s.coordinateSystem, target, s.beamMatrix, 0, beams));
    EXPECT_TRUE(t.SetAttitude(heading, pitch, roll));
    double v[4] = {};
    // The value passes through single precision before it becomes a double, since computing in
    // double throughout could change the last digit of the result. With three beams the fourth
    // element stays 0.
    for (int b = 0; b < beams; ++b) v[b] = static_cast<double>(static_cast<float>(in[b]) * 0.001f);
    // Input and output are the same array, so the transform has to allow working in place.
    EXPECT_TRUE(t.Transform(v, v));
    std::vector<int16_t> out(4, 0);
    // Saturation keeps a value outside the 16-bit range at its limit: 45254 becomes 32767 instead
    // of wrapping round.
    for (int b = 0; b < beams; ++b) out[b] = SaturateCast<int16_t>(v[b] * 1000.0);
    return out;
}

TEST_F(WaveDriverTest, ThreeBeamBurstIsTransformedWithThreeBeams) {
    WaveDataSetup s = DriverSetup(kCoordBeam, 3);
    // A plain three-beam geometry (any invertible matrix does).
    const int16_t m[9] = {6000, -3000, -3000, 0, 5196, -5196, 1500, 1500, 1500};
    std::copy(std::begin(m), std::end(m), s.beamMatrix);
    w->Setup(s);
    FeedRecords(*w, 1, 2, 300);
    WaveProcParRecord p = DefaultProcPar();
    p.method = kWaveProcSuv;
    w->SetupProcessing(p);
    // The test means nothing without a transform, so it stops unless SUV has turned the recorded
    // BEAM data into ENU.
    ASSERT_EQ(w->GetProcessingCoordinateSystem(), kCoordEnu);
    ResetFake();
    w->ProcessBurst(false);
    const auto profiles = Fake().Of("QV3RTSetWaveSampleProfile");
    ASSERT_EQ(profiles.size(), 1u);
    const auto got =
        std::make_unique<WaveLibSampleProfile>(FakeWaveLib::As<WaveLibSampleProfile>(*profiles[0]));
    // The attitude is taken from the driver's own decoded header, which gives the expected
    // transform the same angles as the burst.
    const WaveHeaderValues& h = w->GetHeader();
    for (int c = 0; c < 2; ++c) {
        // Beam b, cell c was fed as 300 + 100b + c, so beam 2, cell 1 is 501 before its passage
        // through m/s. Each cell is transformed as one vector over the three beams.
        std::vector<int16_t> in;
        for (int b = 0; b < 3; ++b)
            in.push_back(
                static_cast<int16_t>(static_cast<float>(300 + b * 100 + c) * 0.001f * 1000.0f));
        const auto want = ExpectedTransformed(s, kCoordEnu, 3, h.heading, h.pitch, h.roll, in);
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(Val(got->velocityMmS[b][c]), want[b]) << b << " " << c;
        // The profile has room for four beams; the row without a beam has to stay zero.
        EXPECT_EQ(Val(got->velocityMmS[3][c]), 0);
        EXPECT_NE(Val(got->velocityMmS[0][c]), in[0]);  // it was transformed
    }
}

TEST_F(WaveDriverTest, TransformedVelocitiesSaturate) {
    // XYZ to ENU by a heading of 45 degrees: two components of 32 m/s give one of 45 m/s.
    w->Setup(DriverSetup(kCoordXyz, 4));
    FixtureWaveHeader h;
    // The heading is in hundredths of a degree, so 4500 is 45 degrees.
    h.heading = 4500;
    h.samples = 1;
    h.cells = 1;
    const FixtureBytes hr = WaveHeaderRecord(h);
    ASSERT_TRUE(w->AddRecord(nullptr, hr.data(), hr.size(), true));
    FixtureWaveSample s;
    s.cells = 1;
    // At 45 degrees the two equal components add up in one axis to 32000 times the square root of
    // 2, about 45255, beyond the 32767 that fits. In the other axis they cancel to about 0.
    s.velocity = {32000, 32000, 0, 0};
    const FixtureBytes sr = WaveSampleRecord(s);
    ASSERT_TRUE(w->AddRecord(nullptr, sr.data(), sr.size(), true));
    WaveProcParRecord p = DefaultProcPar();
    // SUV asks for ENU, which forces the transform of these XYZ data.
    p.method = kWaveProcSuv;
    w->SetupProcessing(p);
    ResetFake();
    w->ProcessBurst(false);
    const auto got = std::make_unique<WaveLibSampleProfile>(
        FakeWaveLib::As<WaveLibSampleProfile>(*Fake().Of("QV3RTSetWaveSampleProfile").at(0)));
    const int16_t e = got->velocityMmS[0][0], n = got->velocityMmS[1][0];
    const bool eSaturated = e == 32767 || e == -32768;
    const bool nSaturated = n == 32767 || n == -32768;
    // Exactly one component must be at a limit. Which axis it is, and its sign, depend on the
    // heading convention, so the test leaves both open.
    EXPECT_TRUE(eSaturated != nSaturated) << e << " " << n;
    // The cancelling component may be a few mm/s off zero through rounding.
    EXPECT_LT(std::abs(eSaturated ? n : e), 5);
}

TEST_F(WaveDriverTest, FailedTransformSetupEndsTheBurstAfterItsHeader) {
    // XYZ to BEAM needs the inverse of the beam matrix, and this one has none.
    WaveDataSetup s = DriverSetup(kCoordXyz, 4);
    std::fill(std::begin(s.beamMatrix), std::end(s.beamMatrix), int16_t{0});
    w->Setup(s);
    FeedRecords(*w, 2, 2);
    WaveProcParRecord p = DefaultProcPar();
    // This method asks for BEAM while the data are XYZ, so the driver has to go through the
    // inverse matrix.
    p.method = kWaveProcMlmAst;
    w->SetupProcessing(p);
    ResetFake();
    w->ProcessBurst(true);
    // The header is sent before the transform is set up, so it is the one call left in the log. No
    // profile may follow, and KVProcess must not run on a burst without samples.
    EXPECT_EQ(Fake().Names(), (Names{"QV3RTSetWaveHeader"}));
    EXPECT_EQ(w->IsResultValid(), 0);
}

// ---------------------------------------------------------------------------
// Hand-back calls and the surface cell

TEST_F(WaveDriverTest, FullDirectionalSpectraFromTheChosenSpectrum) {
    w->Setup(DriverSetup(kCoordBeam));
    FeedRecords(*w, 1, 1);
    w->SetupProcessing(DefaultProcPar());
    // The two counts differ so that the checks can tell which one limited the copy.
    Fake().spectrum.frequencies = 3;
    Fake().spectrum.astFrequencies = 5;
    for (int i = 0; i < 200; ++i) {
        // Rows 0, 5 and 6 start at 1, 100 and 1000, so the first copied value tells which row was
        // used. They are filled to the end, beyond both counts, so that copying too many values
        // would show.
        Fake().spectrum.values[0][i] = 1.0f + i;
        Fake().spectrum.values[5][i] = 100.0f + i;
        Fake().spectrum.values[6][i] = 1000.0f + i;
    }
    // Fetches the spectrum into the driver, which the later hand-back calls work from.
    w->ProcessBurst(false);
    ASSERT_NE(w->IsResultValid(), 0);

    struct Case {
        int32_t type;
        int32_t count;
        float first;
    };
    // Type 2 ("Optimized") and 3 use the surface-tracking spectrum; negative the selected one.
    for (const Case& c : {Case{0, 3, 1.0f}, Case{1, 3, 100.0f}, Case{2, 5, 1000.0f},
                          Case{3, 5, 1000.0f}, Case{-1, 5, 1000.0f}}) {
        // The reset also empties the fake's spectrum, so the values checked below can come only
        // from the driver's own copy.
        ResetFake();
        Fake().energyDirValue = 0.5f;
        w->ComputeFullDirSpectra(c.type);
        EXPECT_EQ(Fake().Names(),
                  (Names{"KVSetSpectraUsed", "KVSetFourierCoefficientSpectra",
                         "KVGetFullWaveDirSpectrum", "KVGetFullDirSpectraWithEnergy"}));
        const auto used = FakeWaveLib::As<SpectraUsed>(Fake().calls[0]);
        EXPECT_EQ(Val(used.type), c.type < 0 ? 2 : c.type);
        EXPECT_EQ(Val(used.frequencies), 3);
        EXPECT_EQ(Val(used.astFrequencies), 5);
        EXPECT_EQ(Val(used.values[0]), c.first);
        // The last value follows from the count: for type 1 it is 100 + 3 - 1 = 102, for type 2 it
        // is 1000 + 5 - 1 = 1004. The slot after it must be zero although the source row goes on.
        EXPECT_EQ(Val(used.values[c.count - 1]), c.first + static_cast<float>(c.count - 1));
        EXPECT_EQ(Val(used.values[c.count]), 0.0f);
        const auto block = FakeWaveLib::As<WaveSpectrumBlock>(Fake().calls[1]);
        // The second call hands back the driver's complete spectrum block, whichever type was
        // chosen.
        EXPECT_EQ(Val(block.values[6][4]), 1004.0f);
        EXPECT_EQ(Val(w->GetFullDirSpectraWithEnergy().values[10][10]), 0.5f);
    }

    ResetFake();
    // Without an argument the method passes the library's answer through and fetches nothing, so
    // the log shows just the two hand-backs.
    Fake().fourierResult = false;
    EXPECT_FALSE(w->SetFourierCoefficientSpectra());
    Fake().fourierResult = true;
    EXPECT_TRUE(w->SetFourierCoefficientSpectra());
    EXPECT_EQ(Fake().Names(),
              (Names{"KVSetFourierCoefficientSpectra", "KVSetFourierCoefficientSpectra"}));

    // Taking the directions back: only the direction and spread arrays of
    // the library's block, and only after a hand-back it took.
    ResetFake();
    for (int i = 0; i < 200; ++i) {
        Fake().spectrum.values[8][i] = 90.0f + i;
        Fake().spectrum.values[9][i] = 20.0f;
        // Row 6 gets a false value that must not be taken over, while rows 8 and 9 hold the
        // directions and spreads that should be.
        Fake().spectrum.values[6][i] = -1.0f;
    }
    Fake().fourierResult = false;
    EXPECT_FALSE(w->SetFourierCoefficientSpectra(true));
    // The library refused the hand-back, so the prepared direction 90 + 3 = 93 must not have
    // arrived.
    EXPECT_NE(Val(w->GetSpectrum().values[8][3]), 93.0f);
    Fake().fourierResult = true;
    EXPECT_TRUE(w->SetFourierCoefficientSpectra(true));
    // One fetch follows two hand-backs, which shows that the refused one did not lead to a fetch.
    EXPECT_EQ(Fake().Names(), (Names{"KVSetFourierCoefficientSpectra",
                                     "KVSetFourierCoefficientSpectra", "KVGetWaveSpectrum"}));
    EXPECT_EQ(Val(w->GetSpectrum().values[8][3]), 93.0f);
    EXPECT_EQ(Val(w->GetSpectrum().values[9][199]), 20.0f);
    // The energy value still dates from the processed burst: 1000 + 4, not the -1 prepared above.
    EXPECT_EQ(Val(w->GetSpectrum().values[6][4]), 1004.0f);
}

struct CellCase {
    float cellPos;
    int expected;
};

class SurfaceCell : public ::testing::TestWithParam<CellCase> {};

TEST_P(SurfaceCell, LastCellBelowTheWaveCell) {
    ResetFake();
    auto w = std::make_unique<CWaveDataEx>();
    w->Setup(DriverSetup(kCoordBeam));  // blanking 0.5 m, cells of 1 m
    FeedRecords(*w, 1, 10);
    w->SetupProcessing(DefaultProcPar());
    // The position is part of the fetched wave parameters, so it must be set before ProcessBurst.
    Fake().par.cellPos = GetParam().cellPos;
    w->ProcessBurst(false);
    EXPECT_EQ(w->GetSurfaceCellIndex(), GetParam().expected);
}

// The rows agree with this rule: take the whole cells between blanking and position, subtract one,
// and keep the result within 0 to 9. For 3.7 that is 3.2, then 3, then 2. 10.4 gives 9.9 and index
// 8, while 10.6 gives 10.1 and index 9. 55 is held at the last of the ten cells, and 0.2, 1.4 and
// -9 at the first.
INSTANTIATE_TEST_SUITE_P(Table, SurfaceCell,
                         ::testing::Values(CellCase{0.2f, 0}, CellCase{1.4f, 0}, CellCase{3.7f, 2},
                                           CellCase{10.4f, 8}, CellCase{10.6f, 9},
                                           CellCase{55.0f, 9}, CellCase{-9.0f, 0}));

TEST_F(WaveDriverTest, SurfaceCellWithoutCellsIsZero) {
    WaveDataSetup s = DriverSetup(kCoordBeam);
    // A cell size of zero cannot be divided by, so the index has to fall back to 0. With cells of
    // 1 m the same position of 5.0 would give 3.
    s.cellSize = 0.0;
    w->Setup(s);
    FeedRecords(*w, 1, 10);
    w->SetupProcessing(DefaultProcPar());
    Fake().par.cellPos = 5.0f;
    w->ProcessBurst(false);
    EXPECT_EQ(w->GetSurfaceCellIndex(), 0);
}

TEST_F(WaveDriverTest, CopyTakesBurstAndResults) {
    Prepare(kCoordBeam, 4, kWaveProcMlmAst, 2, 2);
    Fake().par.hm0 = 2.5f;
    w->ProcessBurst(false);
    // The target is a new driver without set-up or records, so what the checks find in it came
    // with the assignment.
    auto other = std::make_unique<CWaveDataEx>();
    *other = *w;
    EXPECT_NE(other->IsResultValid(), 0);
    EXPECT_EQ(Val(other->GetWaveParameters().hm0), 2.5f);
    EXPECT_EQ(other->GetFrequencyCount(), 48);
    EXPECT_EQ(Val(other->GetFrequencyAxis()[47]), 0.49f);
    EXPECT_TRUE(other->IsBurstComplete());
    EXPECT_EQ(Val(other->GetProcPar().method), kWaveProcMlmAst);

    // Reset clears the results, the burst counter and the frequency axis, so SetupProcessing has
    // to run again before the axis can be used.
    w->Reset();
    EXPECT_EQ(w->IsResultValid(), 0);
    EXPECT_EQ(w->GetProcessedBursts(), 0);
    EXPECT_EQ(w->GetFrequencyCount(), 0);
    EXPECT_EQ(Val(w->GetWaveParameters().hm0), 0.0f);
}

}  // namespace
