// Collecting wave bursts from header and sample records.
#include "core/wavedata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "tests/fixtures/waverecords.h"

namespace {

// The 25 degree beam angle goes into the expected cell position. Tests that need three beams or
// surface tracking change a copy of this setup.
WaveDataSetup FourBeamSetup() {
    WaveDataSetup s;
    s.fileType = 3;
    s.beams = 4;
    s.beamAngle = 25.0;
    s.blanking = 50.0;
    s.cellSize = 1.0;
    return s;
}

// Passes the whole record on. With present false the sample counts as missing, and with a null
// time the burst takes its time from the header record's own clock.
bool Add(CWaveData& w, const FixtureBytes& r, bool present = true,
         const SYSTEMTIME* time = nullptr) {
    return w.AddRecord(time, r.data(), r.size(), present);
}

// Numbers the values in sequence so that each beam and cell can be recognised: k is beam * cells +
// cell. With two cells and base -1000, beam 3 cell 1 is k = 7, so its velocity is -993 and its
// correlation 57. For 200 cells the byte values wrap modulo 256.
FixtureWaveSample Sample(int beams, int cells, int16_t base) {
    FixtureWaveSample s;
    s.beams = beams;
    s.cells = cells;
    for (int k = 0; k < beams * cells; ++k) {
        s.velocity.push_back(static_cast<int16_t>(base + k));
        s.amplitude.push_back(static_cast<uint8_t>(100 + k));
        s.correlation.push_back(static_cast<uint8_t>(50 + k));
    }
    return s;
}

class WaveDataTest : public ::testing::Test {
  protected:
    // Setup has to come before the first header, because the header's beam count is taken from it.
    void SetUp() override {
        w = std::make_unique<CWaveData>();
        w->Setup(FourBeamSetup());
    }
    std::unique_ptr<CWaveData> w;
};

// A sample count as the header record announces it, and the count the burst should then expect.
struct CountCase {
    uint16_t announced;
    int32_t expected;
};

class SampleCountAdjust : public ::testing::TestWithParam<CountCase> {};

TEST_P(SampleCountAdjust, HeaderCountGoesDownToAPowerOfTwo) {
    CWaveData w;
    w.Setup(FourBeamSetup());
    FixtureWaveHeader h;
    h.samples = GetParam().announced;
    ASSERT_TRUE(Add(w, WaveHeaderRecord(h)));
    // Among these cases 2400 drops to 2048 and 16383 to 8192, while 300 stays as it is although it
    // is no power of two.
    EXPECT_EQ(w.GetHeader().sampleCount, GetParam().expected);
    // The adjusted count is written back to the setup too, so both places agree on the length of
    // the burst.
    EXPECT_EQ(w.GetSetup().samplesPerBurst, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Counts, SampleCountAdjust,
                         ::testing::Values(CountCase{2400, 2048}, CountCase{16384, 16384},
                                           CountCase{20000, 16384}, CountCase{300, 300},
                                           CountCase{513, 512}, CountCase{1023, 512},
                                           CountCase{1024, 1024}, CountCase{16383, 8192},
                                           CountCase{0, 0}));

TEST_F(WaveDataTest, HeaderValuesAreScaled) {
    FixtureWaveHeader h;
    h.clock = FixtureClock{2021, 3, 4, 5, 6, 7};
    h.minPressure = 1000;
    h.maxPressure = 2000;
    h.flags = 0x04 | 0x01;  // minimum above 65.535 dbar, sample scale 0.2
    h.astWindowStart = 16384;
    h.heading = 12345;
    h.pitch = -150;
    h.temperature = -210;
    h.astWindowOffset = 150;
    h.cells = 300;  // more than the store holds per beam
    ASSERT_TRUE(Add(*w, WaveHeaderRecord(h)));
    const WaveHeaderValues& v = w->GetHeader();
    // The flag adds 65.535 to the minimum only: 1000 becomes 1.0 + 65.535 = 66.535, and the
    // maximum of 2000 stays at 2.0.
    EXPECT_DOUBLE_EQ(v.minPressure, 1000 * 0.001 + 65.535);
    EXPECT_NEAR(v.minPressure, 66.535, 1e-12);
    EXPECT_DOUBLE_EQ(v.maxPressure, 2.0);
    EXPECT_DOUBLE_EQ(v.astWindowStart, 375.0);
    // The window start is projected through the beam angle. The divisor is the number of degrees
    // in a radian, so the result is 375 * cos(25°), about 339.87.
    EXPECT_NEAR(v.cellPosition, 375.0 * std::cos(25.0 / 57.29577951308232), 1e-9);
    EXPECT_DOUBLE_EQ(v.heading, 123.45);
    EXPECT_DOUBLE_EQ(v.pitch, -1.5);
    EXPECT_DOUBLE_EQ(v.temperature, -2.1);
    EXPECT_DOUBLE_EQ(v.astWindowOffset, 1.5);
    EXPECT_EQ(v.cells, 256);
    EXPECT_EQ(v.beams, 4);
    EXPECT_DOUBLE_EQ(v.blanking, 50.0);
    EXPECT_DOUBLE_EQ(w->GetSampleScale(), 0.2);
    EXPECT_EQ(w->GetRecordTime().wYear, 2021);
    EXPECT_EQ(w->GetBurstTime().wSecond, 7);

    // A time given by the caller wins for the burst, but the record's own clock is still decoded
    // and kept apart from it.
    SYSTEMTIME caller{};
    caller.wYear = 1999;
    ASSERT_TRUE(Add(*w, WaveHeaderRecord(h), true, &caller));
    EXPECT_EQ(w->GetBurstTime().wYear, 1999);
    EXPECT_EQ(w->GetRecordTime().wYear, 2021);
}

TEST_F(WaveDataTest, SamplesAreDecodedAndTheBurstCompletes) {
    FixtureWaveHeader h;
    h.samples = 3;
    h.cells = 2;
    ASSERT_TRUE(Add(*w, WaveHeaderRecord(h)));
    FixtureWaveSample s = Sample(4, 2, -1000);
    s.pressure = 10.5f;
    s.astDistance = 9.75f;
    s.leDistance = 9.5f;
    s.astQuality = 77;
    s.astTimeOffset = -12;
    s.heading = 9000;
    s.pitch = -250;
    s.roll = 130;
    ASSERT_TRUE(Add(*w, WaveSampleRecord(s)));
    ASSERT_TRUE(Add(*w, WaveSampleRecord(s)));
    EXPECT_FALSE(w->IsBurstComplete());
    ASSERT_TRUE(Add(*w, WaveSampleRecord(s)));
    EXPECT_TRUE(w->IsBurstComplete());
    EXPECT_TRUE(w->IsBurstValid());
    EXPECT_EQ(w->GetMissing(), 0);

    // Samples count from 0, so this is the third and last one.
    const WaveSample* p = w->GetSample(2);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->present, 1);
    EXPECT_FLOAT_EQ(p->velocity[0][0], -1.0f);
    // Raw velocities are multiplied by 0.001. This is value 1 of the sequence that starts at
    // -1000, and the last one, value 7, is -993.
    EXPECT_FLOAT_EQ(p->velocity[0][1], static_cast<float>(-999) * 0.001f);
    EXPECT_FLOAT_EQ(p->velocity[3][1], static_cast<float>(-993) * 0.001f);
    EXPECT_EQ(p->amplitude[1][0], 102);
    EXPECT_EQ(p->correlation[3][1], 57);
    EXPECT_FLOAT_EQ(p->pressure, 10.5f);
    EXPECT_FLOAT_EQ(p->astDistance, 9.75f);
    EXPECT_EQ(p->astQuality, 77);
    EXPECT_EQ(p->astTimeOffset, -12);
    EXPECT_FLOAT_EQ(p->heading, 90.0f);
    EXPECT_FLOAT_EQ(p->pitch, -2.5f);
    EXPECT_FLOAT_EQ(p->roll, 1.3f);
    // The last sample is a pointer into the store itself, not a copy.
    EXPECT_EQ(w->GetLastSample(), p);

    // After completion a sample changes nothing until the next header.
    ASSERT_TRUE(Add(*w, WaveSampleRecord(Sample(4, 2, 5))));
    // The extra sample was accepted with true but neither counted nor stored, so the return value
    // doesn't show whether a sample was used.
    EXPECT_EQ(w->GetReceived(), 3);
    EXPECT_FLOAT_EQ(w->GetSample(2)->velocity[0][0], -1.0f);

    // A new header starts over with a zeroed store.
    ASSERT_TRUE(Add(*w, WaveHeaderRecord(h)));
    EXPECT_FALSE(w->IsBurstComplete());
    EXPECT_EQ(w->GetReceived(), 0);
    EXPECT_FLOAT_EQ(w->GetSample(0)->velocity[0][0], 0.0f);
    EXPECT_EQ(w->GetSample(0)->present, 0);
}

TEST_F(WaveDataTest, ShortBurstIsNeverComplete) {
    FixtureWaveHeader h;
    h.samples = 5;
    ASSERT_TRUE(Add(*w, WaveHeaderRecord(h)));
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(Add(*w, WaveSampleRecord(Sample(4, 4, 1))));
    // Four of the five announced samples came, all of them present. The burst stays open, and an
    // open burst isn't valid.
    EXPECT_FALSE(w->IsBurstComplete());
    EXPECT_FALSE(w->IsBurstValid());
}

TEST_F(WaveDataTest, ZeroSampleHeaderNeverCompletes) {
    FixtureWaveHeader h;
    h.samples = 0;
    ASSERT_TRUE(Add(*w, WaveHeaderRecord(h)));
    // These return true although the burst has no room for them. They aren't counted either, so
    // the received count can't reach past the announced zero.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Add(*w, WaveSampleRecord(Sample(4, 4, 1))));
    EXPECT_FALSE(w->IsBurstComplete());
    EXPECT_EQ(w->GetReceived(), 0);
    EXPECT_EQ(w->GetMissing(), 0);
}

// A new header leaves no byte of the bursts before it in the store, whatever
// their cells, gaps, filled gaps or copies.
TEST_F(WaveDataTest, NewHeaderClearsEveryByteOfThePreviousBursts) {
    w->SetGapFilling(true);
    auto other = std::make_unique<CWaveData>();
    other->Setup(FourBeamSetup());
    FixtureWaveHeader wide;
    wide.samples = 4;
    // 200 cells per beam against the 5 of the other burst. After the copy, clearing just the width
    // of the current burst would leave cells 5 to 199 behind.
    wide.cells = 200;
    ASSERT_TRUE(Add(*other, WaveHeaderRecord(wide)));
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(Add(*other, WaveSampleRecord(Sample(4, 200, 3))));
    FixtureWaveHeader h;
    h.samples = 6;
    h.cells = 5;
    ASSERT_TRUE(Add(*w, WaveHeaderRecord(h)));
    ASSERT_TRUE(Add(*w, WaveSampleRecord(Sample(4, 5, 7))));
    ASSERT_TRUE(Add(*w, WaveSampleRecord(Sample(4, 5, 7)), false));  // filled from the first
    ASSERT_TRUE(Add(*w, WaveSampleRecord(Sample(4, 5, 9))));
    const WaveSample zero{};
    // The first pass follows a burst with a filled gap, the second a copy of the wide store. Both
    // end in a fresh header, which must wipe whatever was there.
    for (bool copied : {false, true}) {
        if (copied) w->Copy(*other);  // a store of wider rows
        ASSERT_TRUE(Add(*w, WaveHeaderRecord(h)));
        // Looks at eight samples, more than either burst holds, so the space behind the received
        // ones is covered as well.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(std::memcmp(w->GetSample(i), &zero, sizeof zero), 0) << copied << " " << i;
    }
}

TEST_F(WaveDataTest, MissingSampleCountsButBurstStaysValid) {
    FixtureWaveHeader h;
    h.samples = 2;
    ASSERT_TRUE(Add(*w, WaveHeaderRecord(h)));
    ASSERT_TRUE(Add(*w, WaveSampleRecord(Sample(4, 4, 7))));
    // A missing sample still takes its place in the burst: the count reaches 2 of 2 and the slot
    // stays zero.
    ASSERT_TRUE(Add(*w, WaveSampleRecord(Sample(4, 4, 7)), false));
    EXPECT_TRUE(w->IsBurstComplete());
    // Without gap filling the share of missing samples doesn't matter. The same one of two spoils
    // the burst in the next test, where filling is on.
    EXPECT_TRUE(w->IsBurstValid());
    EXPECT_EQ(w->GetMissing(), 1);
    EXPECT_EQ(w->GetSample(1)->present, 0);
    EXPECT_FLOAT_EQ(w->GetSample(1)->velocity[0][0], 0.0f);
}

TEST_F(WaveDataTest, GapFillingCopiesThePredecessor) {
    w->SetGapFilling(true);
    FixtureWaveHeader h;
    h.samples = 2;
    ASSERT_TRUE(Add(*w, WaveHeaderRecord(h)));
    ASSERT_TRUE(Add(*w, WaveSampleRecord(Sample(4, 4, 7))));
    // This record's own values, starting at 9, are not used. The slot takes 0.007 from the sample
    // before, and present stays 0 so that a filled sample can be told from a measured one.
    ASSERT_TRUE(Add(*w, WaveSampleRecord(Sample(4, 4, 9)), false));
    EXPECT_FLOAT_EQ(w->GetSample(1)->velocity[0][0], 0.007f);
    EXPECT_EQ(w->GetSample(1)->present, 0);
    // One missing of two is more than 10 percent.
    EXPECT_TRUE(w->IsBurstComplete());
    EXPECT_FALSE(w->IsBurstValid());
}

TEST_F(WaveDataTest, ThreeBeamSamplesUseTheSetupBeamCount) {
    WaveDataSetup s = FourBeamSetup();
    s.beams = 3;
    // Replaces the fixture's setup and must run before the header that picks up the new beam
    // count.
    w->Setup(s);
    FixtureWaveHeader h;
    h.samples = 1;
    h.cells = 2;
    ASSERT_TRUE(Add(*w, WaveHeaderRecord(h)));
    EXPECT_EQ(w->GetHeader().beams, 3);
    ASSERT_TRUE(Add(*w, WaveSampleRecord(Sample(3, 2, 100))));
    const WaveSample* p = w->GetSample(0);
    // The setup's beam count decides how the values are split: beam 2 cell 1 is value 5, so 105 *
    // 0.001 = 0.105. The row of the fourth beam stays zero.
    EXPECT_FLOAT_EQ(p->velocity[2][1], 0.105f);
    EXPECT_EQ(p->amplitude[2][1], 105);
    EXPECT_EQ(p->correlation[0][0], 50);
    EXPECT_FLOAT_EQ(p->velocity[3][0], 0.0f);
}

TEST_F(WaveDataTest, ClassicSamplesFillCellZeroOfEachBeam) {
    FixtureWaveHeader h;
    h.samples = 2;
    h.cells = 1;
    h.heading = 4500;  // 0.01 degrees
    h.pitch = -120;
    h.roll = 340;
    h.astWindowOffset = 250;  // 2.5 m
    ASSERT_TRUE(Add(*w, WaveHeaderRecord(h)));
    FixtureClassicWaveSample s;
    s.pressure = 7250;  // 7.25 dbar above the offset
    s.distance = 1500;
    s.analogInput = 999;
    s.velocity[0] = -250;
    s.velocity[1] = 100;
    s.velocity[2] = 7;
    s.velocity[3] = 1234;
    s.amplitude[0] = 80;
    s.amplitude[3] = 91;
    ASSERT_TRUE(Add(*w, ClassicWaveSampleRecord(0x30, s)));
    const WaveSample* p = w->GetSample(0);
    EXPECT_EQ(p->present, 1);
    EXPECT_FLOAT_EQ(p->velocity[0][0], -0.25f);
    EXPECT_FLOAT_EQ(p->velocity[2][0], 0.007f);
    EXPECT_FLOAT_EQ(p->velocity[3][0], 1.234f);  // no surface tracking: four velocities
    EXPECT_EQ(p->amplitude[0][0], 80);
    EXPECT_EQ(p->amplitude[3][0], 91);
    // The header's window offset is added to the sample's pressure: 7250 * 0.001 + 250 * 0.01 =
    // 9.75.
    EXPECT_FLOAT_EQ(p->pressure, 9.75f);
    EXPECT_FLOAT_EQ(p->astDistance, 0.0f);  // a spare word
    EXPECT_EQ(p->astQuality, 0);
    EXPECT_FLOAT_EQ(p->heading, 45.0f);  // the header's attitude
    EXPECT_FLOAT_EQ(p->pitch, -1.2f);
    EXPECT_FLOAT_EQ(p->roll, 3.4f);
    EXPECT_FALSE(w->IsBurstComplete());
    ASSERT_TRUE(Add(*w, ClassicWaveSampleRecord(0x30, s)));
    EXPECT_TRUE(w->IsBurstComplete());
    EXPECT_TRUE(w->IsBurstValid());
}

TEST_F(WaveDataTest, SuvSamplesCarryAttitudeAndSurfaceTracking) {
    WaveDataSetup setup = FourBeamSetup();
    // With this flag the fourth velocity and amplitude carry surface tracking data, so beam 3 of
    // the store stays zero. In the test before, without the flag, they were ordinary beam values.
    setup.astFlag = 1;
    w->Setup(setup);
    FixtureWaveHeader h;
    h.samples = 1;
    h.cells = 1;
    h.flags = 0x01;  // attitude bytes in 0.2 degrees
    h.astWindowOffset = 100;
    ASSERT_TRUE(Add(*w, WaveHeaderRecord(h)));
    FixtureClassicWaveSample s;
    s.heading = -905;  // 0.1 degrees
    s.pitch = -10;
    s.roll = 25;
    s.pressure = 500;
    s.distance = 8125;
    s.velocity[0] = 11;
    s.velocity[2] = -33;
    s.velocity[3] = 8200;  // the second AST distance, not a velocity
    s.amplitude[2] = 60;
    s.amplitude[3] = 88;  // the AST quality
    // Samples with this id bring their own heading, pitch and roll, unlike id 0x30 above, which
    // takes them from the header.
    ASSERT_TRUE(Add(*w, ClassicWaveSampleRecord(0x36, s)));
    const WaveSample* p = w->GetSample(0);
    EXPECT_FLOAT_EQ(p->velocity[0][0], 0.011f);
    EXPECT_FLOAT_EQ(p->velocity[2][0], -0.033f);
    EXPECT_FLOAT_EQ(p->velocity[3][0], 0.0f);
    EXPECT_EQ(p->amplitude[2][0], 60);
    EXPECT_EQ(p->amplitude[3][0], 0);
    EXPECT_EQ(p->astQuality, 88);
    // Distance and pressure are both raised by the window offset of 100 * 0.01 = 1.0: 8.125
    // becomes 9.125 and 0.5 becomes 1.5. The distance is the first one, 8125, and not the 8200
    // from the velocity slot.
    EXPECT_FLOAT_EQ(p->astDistance, 9.125f);
    EXPECT_FLOAT_EQ(p->pressure, 1.5f);
    EXPECT_FLOAT_EQ(p->heading, -90.5f);
    // The header flag sets the step for pitch and roll: -10 * 0.2 = -2.0 and 25 * 0.2 = 5.0. The
    // heading keeps its step of 0.1 degrees.
    EXPECT_FLOAT_EQ(p->pitch, -2.0f);
    EXPECT_FLOAT_EQ(p->roll, 5.0f);
    EXPECT_TRUE(w->IsBurstComplete());
}

TEST_F(WaveDataTest, ClassicSampleTooShortForItsFieldsIsRefused) {
    FixtureWaveHeader h;
    h.samples = 2;
    ASSERT_TRUE(Add(*w, WaveHeaderRecord(h)));
    // The same record passes below as not present, so it is refused for lacking the fields and not
    // for its framing.
    EXPECT_FALSE(Add(*w, CRecordBuilder(0x30, 20).Finish()));
    EXPECT_EQ(w->GetReceived(), 0);
    // Not present: nothing is read, the sample counts as missing.
    EXPECT_TRUE(Add(*w, CRecordBuilder(0x30, 20).Finish(), false));
    EXPECT_EQ(w->GetMissing(), 1);
}

TEST_F(WaveDataTest, SampleThatDoesNotFitIsRefused) {
    FixtureWaveHeader h;
    h.samples = 2;
    h.cells = 4;
    ASSERT_TRUE(Add(*w, WaveHeaderRecord(h)));
    // Two cells' worth for a burst of four cells.
    EXPECT_FALSE(Add(*w, WaveSampleRecord(Sample(4, 2, 1))));
    EXPECT_EQ(w->GetReceived(), 0);
    // Not present: nothing is read, the sample counts as missing.
    EXPECT_TRUE(Add(*w, WaveSampleRecord(Sample(4, 2, 1)), false));
    EXPECT_EQ(w->GetMissing(), 1);
}

TEST_F(WaveDataTest, InvalidRecordsChangeNothing) {
    FixtureWaveHeader h;
    h.samples = 4;
    ASSERT_TRUE(Add(*w, WaveHeaderRecord(h)));
    FixtureBytes bad = WaveSampleRecord(Sample(4, 4, 1));
    // A single changed bit in the last byte must be enough for refusal, although id and size are
    // still right.
    bad[bad.size() - 1] ^= 0x01;
    EXPECT_FALSE(Add(*w, bad));
    // Cut short: the record's size word reaches past the bytes given.
    FixtureBytes good = WaveSampleRecord(Sample(4, 4, 1));
    EXPECT_FALSE(w->AddRecord(nullptr, good.data(), good.size() - 2, true));
    // A header too short for its fields.
    FixtureBytes tiny = CRecordBuilder(0x31, 20).Finish();
    EXPECT_FALSE(Add(*w, tiny));
    EXPECT_EQ(w->GetReceived(), 0);
    // Still the count of the first header, so the short header was refused before it could start a
    // new burst.
    EXPECT_EQ(w->GetHeader().sampleCount, 4);
    // Known ids of other kinds pass without change.
    EXPECT_TRUE(Add(*w, CRecordBuilder(0x12, 42).Finish()));
    EXPECT_EQ(w->GetReceived(), 0);
}

TEST_F(WaveDataTest, CopyAndResetKeepTheRightParts) {
    FixtureWaveHeader h;
    h.samples = 1;
    ASSERT_TRUE(Add(*w, WaveHeaderRecord(h)));
    ASSERT_TRUE(Add(*w, WaveSampleRecord(Sample(4, 4, 42))));
    auto other = std::make_unique<CWaveData>();
    *other = *w;
    // The target had no setup of its own. The assignment brings over the setup, the state of the
    // burst and the samples together.
    EXPECT_TRUE(other->IsBurstComplete());
    EXPECT_FLOAT_EQ(other->GetSample(0)->velocity[0][0], 0.042f);
    EXPECT_EQ(other->GetSetup().beams, 4);

    // Goes further than a new header, which keeps the setup: Reset puts the file type back to -1
    // as well as clearing the burst.
    w->Reset();
    EXPECT_EQ(w->GetSetup().fileType, -1);
    EXPECT_FALSE(w->IsBurstComplete());
    EXPECT_FLOAT_EQ(w->GetSample(0)->velocity[0][0], 0.0f);
    // The samples lie in one contiguous row of 16384, so pointer arithmetic between them works and
    // any slot can be read without a burst. The first index past the end gives null.
    EXPECT_EQ(w->GetSample(16383), w->GetSample(0) + 16383);
    EXPECT_EQ(w->GetSample(16384), nullptr);
}

}  // namespace
