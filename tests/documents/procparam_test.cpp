/*
 * Checks three groups of settings, for profile processing, wave processing and viewing, from their
 * defaults to the byte layouts they are stored in. Most tests set fields on an object, pass it
 * through Store and perhaps Load, and compare the result with bytes or values written out by hand.
 * Two further tests fill packed records and read them back by offset, so a field that moves is
 * noticed even if its name stays. The last two derive values: wave settings from the words of a
 * user block, and an averaging interval in seconds from the view settings. The tests share no
 * state; each builds its own objects.
 */
#include "documents/procparam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#include "tests/fixtures/blockwriter.h"

namespace {

// Serialize works in both directions and the archive decides which: one made without bytes
// collects what is written. The object is taken by value because the same Serialize also changes
// its object when reading, so temporaries and const objects can be passed here.
template <class T>
std::vector<uint8_t> Store(T obj) {
    CArchive ar;
    obj.Serialize(ar);
    return ar.Bytes();
}

// Reads a T from stored bytes through the reading form of the archive. T must be default
// constructible, since Serialize fills an existing object.
template <class T>
T Load(const std::vector<uint8_t>& bytes) {
    CArchive ar(bytes.data(), bytes.size());
    T obj;
    obj.Serialize(ar);
    // Nothing may be left over, so a field that is written but not read fails here, even where the
    // values read look right. EXPECT is used because ASSERT needs a function that returns void.
    EXPECT_EQ(ar.Remaining(), 0u);
    return obj;
}

// A value of a packed record, read at its offset.
template <class V, class R>
V At(const R& record, size_t offset) {
    V v;
    // The records are packed, so a float can start at an odd offset such as 25 or 57; copying the
    // bytes avoids an unaligned access through a cast pointer.
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&record) + offset, sizeof v);
    return v;
}

// An archive of doubles, ints and 4-byte booleans in the given order.
struct ArchiveWriter {
    CArchive ar;
    ArchiveWriter& D(double v) {
        ar.WriteF64(v);
        return *this;
    }
    ArchiveWriter& I(int32_t v) {
        ar.WriteI32(v);
        return *this;
    }
};

}  // namespace

// The exact comparisons of doubles hold because the defaults are plain constants, not computed
// values. Other tests lean on these numbers: a value that is not finite falls back to them on
// loading, and the record tests expect them in fields left alone.
TEST(ProcParam, Defaults) {
    const CProfProcParam p;
    EXPECT_EQ(p.EchoSpikeThresholdDb, 70.0);
    EXPECT_EQ(p.LowSnrThresholdDb, 3.0);
    EXPECT_EQ(p.VelocityVariationStdDevs, 5.0);
    EXPECT_EQ(p.SidelobeFraction, 0.9);
    EXPECT_EQ(p.SidelobeFraction2, 0.9);
    EXPECT_EQ(p.SidelobeReference, 0);
    EXPECT_FALSE(p.RemoveTiltEffects);
    EXPECT_FALSE(p.BeamRejectionEnabled);
    EXPECT_EQ(p.BeamsUsedMask, 7);
    EXPECT_TRUE(p.SidelobeTestEnabled && p.LowSnrTestEnabled && p.EchoSpikeTestEnabled &&
                p.VelocityVariationTestEnabled && p.CorrelationTestEnabled);
    EXPECT_EQ(p.CorrelationThresholdPercent, 50);
    EXPECT_EQ(p.CompassOffsetDeg, 0.0);
    EXPECT_EQ(p.PressureOffset, 0.0);

    const CWaveProcParam w;
    EXPECT_EQ(w.WaveMethod, 4);
    EXPECT_EQ(w.StartFrequency, 0.02);
    EXPECT_EQ(w.EndFrequency, 0.49);
    EXPECT_EQ(w.AstStartFrequency, 0.02);
    EXPECT_EQ(w.AstEndFrequency, 0.99);
    EXPECT_EQ(w.FrequencyStep, 0.01);
    EXPECT_EQ(w.MountingHeight, 0.5);
    EXPECT_EQ(w.CompassOffsetDeg, 0.0);
    EXPECT_EQ(w.Smoothing, 64);
    EXPECT_EQ(w.Smoothing2, 64);
    EXPECT_EQ(w.SpectrumType, 2);
    EXPECT_EQ(w.DirectionBeamMask, 31);
    EXPECT_EQ(w.WaveLibraryValue, 90);
    EXPECT_EQ(w.PressureOffset, 0.0);
    EXPECT_TRUE(w.WaveLibraryFlag);
    EXPECT_EQ(w.WaveCellMinDepthPercent, 80.0);
    EXPECT_EQ(w.AstDetection, 0);

    const CViewSettings v;
    EXPECT_EQ(v.AveragingMode, 0);
    EXPECT_EQ(v.AveragingHours, 0);
    EXPECT_EQ(v.AveragingMinutes, 1);
    EXPECT_EQ(v.AveragingSeconds, 0);
    EXPECT_EQ(v.AveragingSamples, 1);
    EXPECT_EQ(v.ShowDataGaps, 0);
    EXPECT_EQ(v.AnalogInput1Scale, 1.0);
    EXPECT_EQ(v.AnalogInput2Scale, 1.0);
    EXPECT_EQ(v.PlaybackRateMs, 500);
    EXPECT_EQ(v.PlaybackStep, 1);
    EXPECT_EQ(v.MountingDepth, -1.0);
    EXPECT_EQ(v.DepthAxis, 0);
    EXPECT_EQ(v.Downlooking, 0);

    // SetDefaults undoes every change.
    CProfProcParam changed;
    changed.LowSnrThresholdDb = 9.0;
    changed.CorrelationTestEnabled = false;
    changed.SetDefaults();
    // Compares whole objects, so it covers the fields that were not changed above as well as the
    // two that were.
    EXPECT_EQ(changed, p);
}

TEST(ProcParam, ArchiveFormsFieldByField) {
    CProfProcParam p;
    p.EchoSpikeThresholdDb = 71.5;
    p.LowSnrThresholdDb = 2.5;
    p.VelocityVariationStdDevs = 4.0;
    p.SidelobeFraction = 0.8;
    p.SidelobeFraction2 = 0.7;
    p.SidelobeReference = 1;
    p.RemoveTiltEffects = true;
    p.BeamRejectionEnabled = true;
    p.BeamsUsedMask = 13;
    p.SidelobeTestEnabled = false;
    p.LowSnrTestEnabled = true;
    p.EchoSpikeTestEnabled = false;
    p.VelocityVariationTestEnabled = true;
    p.CompassOffsetDeg = -12.5;
    p.PressureOffset = 0.25;
    p.CorrelationTestEnabled = false;
    p.CorrelationThresholdPercent = 60;
    ArchiveWriter expected;
    // The order here is the stored order. The two offsets come after the first four test switches,
    // and the correlation switch and its percentage close the form.
    expected.D(71.5).D(2.5).D(4.0).D(0.8).D(0.7).I(1).I(1).I(1).I(13).I(0).I(1).I(0).I(1);
    expected.D(-12.5).D(0.25).I(0).I(60);
    const std::vector<uint8_t> bytes = Store(p);
    // 7 doubles and 10 four-byte values: 56 + 40 = 96.
    EXPECT_EQ(bytes.size(), 96u);
    EXPECT_EQ(bytes, expected.ar.Bytes());
    EXPECT_EQ(Load<CProfProcParam>(bytes), p);

    CWaveProcParam w;
    w.WaveMethod = 2;
    w.StartFrequency = 0.03;
    w.EndFrequency = 0.45;
    w.AstStartFrequency = 0.04;
    w.AstEndFrequency = 0.91;
    w.FrequencyStep = 0.02;
    w.MountingHeight = 1.5;
    w.CompassOffsetDeg = 3.0;
    w.Smoothing = 32;
    w.Smoothing2 = 16;
    w.SpectrumType = 3;
    w.DirectionBeamMask = 15;
    w.WaveLibraryValue = -5;
    w.PressureOffset = -0.5;
    w.WaveLibraryFlag = false;
    w.WaveCellMinDepthPercent = 70.0;
    w.AstDetection = 1;
    ArchiveWriter we;
    we.I(2).D(0.03).D(0.45).D(0.04).D(0.91).D(0.02).D(1.5).D(3.0);
    we.I(32).I(16).I(3).I(15).I(-5).D(-0.5).I(0).D(70.0).I(1);
    // 9 doubles and 8 four-byte values: 72 + 32 = 104.
    EXPECT_EQ(Store(w).size(), 104u);
    EXPECT_EQ(Store(w), we.ar.Bytes());
    EXPECT_EQ(Load<CWaveProcParam>(Store(w)), w);

    CViewSettings v;
    v.AveragingMode = 3;
    v.AveragingHours = 1;
    v.AveragingMinutes = 2;
    v.AveragingSeconds = 3;
    v.AveragingSamples = 4;
    v.ShowDataGaps = 1;
    v.AnalogInput1Scale = 2.5;
    v.AnalogInput2Scale = -1.0;
    v.PlaybackRateMs = 250;
    v.PlaybackStep = 3;
    v.MountingDepth = 12.0;
    v.DepthAxis = 1;
    v.Downlooking = 1;
    ArchiveWriter ve;
    ve.I(3).I(1).I(2).I(3).I(4).I(1).D(2.5).D(-1.0).I(250).I(3).D(12.0).I(1).I(1);
    // 3 doubles and 10 four-byte values: 24 + 40 = 64.
    EXPECT_EQ(Store(v).size(), 64u);
    EXPECT_EQ(Store(v), ve.ar.Bytes());
    EXPECT_EQ(Load<CViewSettings>(Store(v)), v);

    // Defaults survive the round trip byte for byte.
    EXPECT_EQ(Store(Load<CProfProcParam>(Store(CProfProcParam()))), Store(CProfProcParam()));
    // Also shows that bringing values into range on the way leaves the defaults as they are; a
    // default outside its own range would come back as different bytes.
    EXPECT_EQ(Store(Load<CWaveProcParam>(Store(CWaveProcParam()))), Store(CWaveProcParam()));
    EXPECT_EQ(Store(Load<CViewSettings>(Store(CViewSettings()))), Store(CViewSettings()));
}

TEST(ProcParam, ShortArchiveThrowsAndANonZeroBooleanIsTrue) {
    std::vector<uint8_t> bytes = Store(CProfProcParam());
    // One byte less leaves the last value, the correlation percentage, with three of its four
    // bytes, so the read has to throw instead of making up the rest.
    bytes.pop_back();
    CArchive shortAr(bytes.data(), bytes.size());
    CProfProcParam p;
    EXPECT_THROW(p.Serialize(shortAr), CArchiveError);

    std::vector<uint8_t> w = Store(CWaveProcParam());
    // Offset 88 follows from the stored order: the method (4), seven doubles (56), five ints (20)
    // and the pressure offset (8). It is the low byte of the four.
    w[88] = 7;  // WaveLibraryFlag, stored as 0 or 1, read as not zero
    w[89] = 0;
    EXPECT_TRUE(Load<CWaveProcParam>(w).WaveLibraryFlag);
    w[88] = 0;
    EXPECT_FALSE(Load<CWaveProcParam>(w).WaveLibraryFlag);
}

// Two rules are at work. A finite number outside its range goes to the nearer limit, while NaN and
// either infinity have no usable nearest value and become the field's default.
TEST(ProcParam, ValuesFromAFileAreBroughtIntoTheirRanges) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    CProfProcParam p;
    p.EchoSpikeThresholdDb = nan;
    p.LowSnrThresholdDb = -4.0;
    p.VelocityVariationStdDevs = 1e9;
    p.SidelobeFraction = 1.5;
    // Minus infinity gives the default 0.9, not the lower limit, unlike the finite -4.0 above,
    // which becomes 0.
    p.SidelobeFraction2 = -inf;
    p.SidelobeReference = 7;
    p.BeamsUsedMask = -1;
    p.CorrelationThresholdPercent = 300;
    p.CompassOffsetDeg = 720.0;
    p.PressureOffset = -100.0;
    const CProfProcParam lp = Load<CProfProcParam>(Store(p));
    EXPECT_EQ(lp.EchoSpikeThresholdDb, 70.0);
    EXPECT_EQ(lp.LowSnrThresholdDb, 0.0);
    EXPECT_EQ(lp.VelocityVariationStdDevs, 6553.5);
    EXPECT_EQ(lp.SidelobeFraction, 1.0);
    EXPECT_EQ(lp.SidelobeFraction2, 0.9);
    EXPECT_EQ(lp.SidelobeReference, 1);
    EXPECT_EQ(lp.BeamsUsedMask, 0);
    EXPECT_EQ(lp.CorrelationThresholdPercent, 100);
    EXPECT_EQ(lp.CompassOffsetDeg, 360.0);
    EXPECT_EQ(lp.PressureOffset, -32.768);

    CWaveProcParam w;
    w.WaveMethod = 0;
    w.StartFrequency = -1.0;
    w.EndFrequency = nan;
    w.FrequencyStep = 0.001;
    w.MountingHeight = -2.0;
    w.SpectrumType = 9;
    // Masks are limited as numbers, not bit by bit: 64 becomes 31, where masking with 31 would
    // give 0. In the same way -1 in the beams-used mask above becomes 0, not all bits set.
    w.DirectionBeamMask = 64;
    w.AstDetection = -3;
    w.WaveCellMinDepthPercent = 150.0;
    w.WaveLibraryValue = 12345;  // carried as it is
    const CWaveProcParam lw = Load<CWaveProcParam>(Store(w));
    EXPECT_EQ(lw.WaveMethod, 1);
    EXPECT_EQ(lw.StartFrequency, 0.0);
    EXPECT_EQ(lw.EndFrequency, 0.49);
    EXPECT_EQ(lw.FrequencyStep, 0.005);
    EXPECT_EQ(lw.MountingHeight, 0.0);
    EXPECT_EQ(lw.SpectrumType, 3);
    EXPECT_EQ(lw.DirectionBeamMask, 31);
    EXPECT_EQ(lw.AstDetection, 0);
    EXPECT_EQ(lw.WaveCellMinDepthPercent, 100.0);
    EXPECT_EQ(lw.WaveLibraryValue, 12345);

    // Smoothing takes the next value of its list; beyond 64 it is 128.
    const int smoothing[][2] = {{-5, 16}, {0, 16},  {16, 16},  {17, 32},   {32, 32},
                                {33, 64}, {64, 64}, {65, 128}, {128, 128}, {100000, 128}};
    // Both smoothing fields get the same input, since they follow the same rule. The inputs sit on
    // each step and just past it: 16 stays, 17 goes up to 32.
    for (const auto& s : smoothing) {
        CWaveProcParam x;
        x.Smoothing = s[0];
        x.Smoothing2 = s[0];
        const CWaveProcParam lx = Load<CWaveProcParam>(Store(x));
        EXPECT_EQ(lx.Smoothing, s[1]) << s[0];
        EXPECT_EQ(lx.Smoothing2, s[1]) << s[0];
    }

    CViewSettings v;
    v.PlaybackRateMs = -10;
    v.PlaybackStep = 100000;
    v.AnalogInput1Scale = nan;
    v.MountingDepth = inf;
    const CViewSettings lv = Load<CViewSettings>(Store(v));
    EXPECT_EQ(lv.PlaybackRateMs, 0);
    EXPECT_EQ(lv.PlaybackStep, 32768);
    EXPECT_EQ(lv.AnalogInput1Scale, 1.0);
    EXPECT_EQ(lv.MountingDepth, -1.0);
}

TEST(ProcParam, QualitySettingsRecord) {
    // The size holds only without padding: the last switch is the single byte at offset 40, and
    // the float at 25 follows a single byte directly.
    static_assert(sizeof(CurrentQcSettings) == 41);
    CurrentQcSettings r;
    // The fill is neither 0 nor 1, so a switch that ToQualitySettings leaves unwritten shows up
    // instead of passing by chance. The checks below cover all 41 bytes.
    std::memset(&r, 0xEE, sizeof r);
    CProfProcParam().ToQualitySettings(r);
    EXPECT_EQ(At<float>(r, 0), 3.0f);    // low SNR
    EXPECT_EQ(At<int32_t>(r, 4), 0);     // side-lobe reference
    // The expected value is a float literal because the record holds the double narrowed to float;
    // 0.9f and 0.9 are not equal.
    EXPECT_EQ(At<float>(r, 8), 0.9f);    // side-lobe fraction
    EXPECT_EQ(At<float>(r, 12), 0.9f);   // second fraction
    EXPECT_EQ(At<float>(r, 16), 70.0f);  // echo spike
    EXPECT_EQ(At<float>(r, 20), 5.0f);   // velocity variation
    EXPECT_EQ(At<uint8_t>(r, 24), 50);   // correlation
    EXPECT_EQ(At<float>(r, 25), 0.0f);   // compass offset
    EXPECT_EQ(At<uint8_t>(r, 29), 0);    // remove tilt
    EXPECT_EQ(At<uint8_t>(r, 30), 0);    // beam rejection
    EXPECT_EQ(At<int32_t>(r, 31), 7);    // beams used
    EXPECT_EQ(At<uint8_t>(r, 35), 0);    // compass switch
    for (size_t i = 36; i <= 40; ++i) EXPECT_EQ(At<uint8_t>(r, i), 1) << i;

    CProfProcParam p;
    p.LowSnrThresholdDb = 2.25;
    p.SidelobeReference = 1;
    // Set directly, without a trip through Load, so it is not limited to 100 before it reaches its
    // single byte.
    p.CorrelationThresholdPercent = 300;
    p.RemoveTiltEffects = true;
    p.BeamRejectionEnabled = true;
    p.BeamsUsedMask = 14;
    p.EchoSpikeTestEnabled = false;
    p.CorrelationTestEnabled = false;
    // Negative and just past the switch's limit, to show that the size of the offset counts and
    // not its sign.
    p.CompassOffsetDeg = -0.0002;
    p.ToQualitySettings(r);
    EXPECT_EQ(At<float>(r, 0), 2.25f);
    EXPECT_EQ(At<int32_t>(r, 4), 1);
    EXPECT_EQ(At<uint8_t>(r, 24), 44);  // the low byte of 300
    EXPECT_EQ(At<float>(r, 25), -0.0002f);
    EXPECT_EQ(At<uint8_t>(r, 29), 1);
    EXPECT_EQ(At<uint8_t>(r, 30), 1);
    EXPECT_EQ(At<int32_t>(r, 31), 14);
    EXPECT_EQ(At<uint8_t>(r, 35), 1);
    EXPECT_EQ(At<uint8_t>(r, 38), 0);  // echo-spike test
    EXPECT_EQ(At<uint8_t>(r, 40), 0);  // correlation test

    // The compass switch: more than 0.0001 degrees either way.
    for (auto [offset, on] : {std::pair{0.00005, 0}, std::pair{0.0002, 1}, std::pair{-0.0002, 1},
                              std::pair{0.0001, 0}, std::pair{0.0, 0}}) {
        CProfProcParam c;
        c.CompassOffsetDeg = offset;
        c.ToQualitySettings(r);
        EXPECT_EQ(At<uint8_t>(r, 35), on) << offset;
    }
}

TEST(ProcParam, WaveParameterRecord) {
    // Fifteen 4-byte... fields
    static_assert(sizeof(WaveProcParRecord) == 65);
    WaveProcParRecord r;
    std::memset(&r, 0xEE, sizeof r);
    CWaveProcParam w;
    w.WaveMethod = 3;
    w.MountingHeight = 2.5;
    w.CompassOffsetDeg = -7.5;
    w.Smoothing2 = 128;
    w.PressureOffset = 0.125;
    w.WaveLibraryFlag = false;
    w.AstDetection = 1;
    w.ToProcParRecord(r);
    EXPECT_EQ(At<int32_t>(r, 0), 3);
    // The values run in the stored order from offset 4: the four frequency limits, the step, the
    // mounting height and the compass offset. Those not set above are defaults narrowed to float.
    const float floats[] = {0.02f, 0.49f, 0.02f, 0.99f, 0.01f, 2.5f, -7.5f};
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(At<float>(r, 4 + 4 * i), floats[i]) << i;
    const int32_t ints[] = {64, 128, 2, 31, 90};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(At<int32_t>(r, 32 + 4 * i), ints[i]) << i;
    EXPECT_EQ(At<float>(r, 52), 0.125f);
    EXPECT_EQ(At<uint8_t>(r, 56), 0);
    EXPECT_EQ(At<float>(r, 57), 80.0f);
    EXPECT_EQ(At<int32_t>(r, 61), 1);
    // Writes the same record again with the flag's default of true, so the byte at 56 has to
    // change from 0 to 1.
    CWaveProcParam().ToProcParRecord(r);
    EXPECT_EQ(At<uint8_t>(r, 56), 1);
}

TEST(ProcParam, WaveSettingsFromTheDataFile) {
    UserBlockFields u;
    // Each pair is a byte offset in the block and a 16-bit word. Frequencies and the pressure
    // offset are in thousandths (30 gives 0.03, 250 gives 0.25), the mounting height and compass
    // offset in tenths. The compass word is signed: 0xFFEC is -20, which gives -2.0.
    u.words = {{384, 2},      {386, 30}, {388, 400}, {390, 25}, {392, 810}, {394, 20}, {396, 15},
               {398, 0xFFEC}, {400, 32}, {402, 32},  {404, 1},  {406, 7},   {410, 250}};
    CKvConf conf;
    const FixtureBlock block = MakeUserBlock(u);
    ASSERT_EQ(conf.SetUserBlock(block.data(), block.size()), 1);

    CWaveProcParam w;
    // These two start away from their defaults, so the checks below prove that SetFromConfig
    // resets them and does not just leave them alone.
    w.WaveCellMinDepthPercent = 55.0;
    w.AstDetection = 1;
    w.SetFromConfig(conf);
    EXPECT_EQ(w.WaveMethod, 2);
    // The scaled values are compared with a tolerance of a few units in the last place, since
    // scaling a word need not give the same double as the literal.
    EXPECT_DOUBLE_EQ(w.StartFrequency, 0.03);
    EXPECT_DOUBLE_EQ(w.EndFrequency, 0.4);
    EXPECT_DOUBLE_EQ(w.AstStartFrequency, 0.025);
    EXPECT_DOUBLE_EQ(w.AstEndFrequency, 0.81);
    EXPECT_DOUBLE_EQ(w.FrequencyStep, 0.02);
    EXPECT_DOUBLE_EQ(w.MountingHeight, 1.5);
    EXPECT_DOUBLE_EQ(w.CompassOffsetDeg, -2.0);
    EXPECT_EQ(w.Smoothing, 32);
    EXPECT_EQ(w.Smoothing2, 32);
    EXPECT_EQ(w.SpectrumType, 1);
    EXPECT_EQ(w.DirectionBeamMask, 7);
    EXPECT_DOUBLE_EQ(w.PressureOffset, 0.25);
    // Not stored in the file: their defaults.
    EXPECT_EQ(w.WaveCellMinDepthPercent, 80.0);
    EXPECT_EQ(w.AstDetection, 0);
    EXPECT_EQ(w.WaveLibraryValue, 90);
    EXPECT_TRUE(w.WaveLibraryFlag);

    // A step of 1 mHz and a smoothing of 0 in the file are brought into range.
    u.words = {{384, 9}, {394, 1}, {402, 0}};
    const FixtureBlock bad = MakeUserBlock(u);
    ASSERT_EQ(conf.SetUserBlock(bad.data(), bad.size()), 1);
    // The same object is filled again, so the values of the first block have to give way. Method 9
    // is limited to 4, the highest allowed.
    w.SetFromConfig(conf);
    EXPECT_EQ(w.WaveMethod, 4);
    EXPECT_EQ(w.FrequencyStep, 0.005);
    EXPECT_EQ(w.Smoothing, 16);
}

// Mode 0 multiplies the samples by the argument (6 * 600 = 3600), mode 1 is an hour, mode 2 a day,
// and mode 3 adds up hours, minutes and seconds (2 h and 30 s give 7230). Another mode, such as 7,
// gives the argument itself.
TEST(ProcParam, AveragingInterval) {
    // The result does not drop below the argument a: five minutes with a = 600 give 600, and zero
    // samples also give 600. It stops at the largest 32-bit int too: 2000000 * 3600 is 7200000000,
    // which would overflow, so 2147483647 is expected.
    struct Case {
        int mode, hours, minutes, seconds, samples, a, expected;
    } cases[] = {
        {0, 0, 1, 0, 6, 600, 3600},
        {3, 0, 5, 0, 1, 600, 600},
        {1, 0, 1, 0, 1, 600, 3600},
        {2, 0, 1, 0, 1, 100000, 100000},
        {7, 0, 1, 0, 1, 600, 600},
        {0, 0, 1, 0, 0, 600, 600},
        {3, 2, 0, 30, 1, 60, 7230},
        {1, 0, 1, 0, 1, 7200, 7200},
        {2, 0, 1, 0, 1, 600, 86400},
        {0, 0, 0, 0, 2000000, 3600, 2147483647},
        {3, 2000000, 0, 0, 1, 1, 2147483647},
    };
    for (const Case& c : cases) {
        CViewSettings v;
        v.AveragingMode = c.mode;
        v.AveragingHours = c.hours;
        v.AveragingMinutes = c.minutes;
        v.AveragingSeconds = c.seconds;
        v.AveragingSamples = c.samples;
        EXPECT_EQ(v.GetAveragingInterval(c.a), c.expected)
            << "mode " << c.mode << " a " << c.a << " samples " << c.samples;
    }
}
