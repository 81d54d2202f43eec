// The wave library on synthetic bursts of known sea states, fed call by call as the driver
// does. The expectations are those of linear wave theory, not of the library's code.
// The records are packed: their wider fields go to the comparison macros, which take
// references, as values (+field).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/wavelib/Tessalinax.h"
#include "tests/fixtures/wavesynth.h"

namespace {

// Peak periods are compared as frequencies against this step, because the bins are evenly spaced
// in frequency and not in period: from 0.10 to 0.11 Hz the period falls from 10 s to 9.1 s.
constexpr double kFreqStep = 0.01;

// The library holds its state behind free functions, so after this returns a test can still call
// the KVGet functions and read the same burst, until the next one is fed.
WaveLibResults RunBurst(const SynthBurst& burst) {
    WaveLibResults r;
    FeedBurst(burst, r);
    return r;
}

// The driver's wave-cell index: the last cell below the wave-cell position.
int SurfaceCellIndex(float cellPos, double blankingM, double cellSizeM, int cells) {
    // With 0.5 m blanking and 1 m cells, a position of 7.2 m gives 6.7, cut to 6 and so index 5,
    // whose centre at 6.5 m is the last one not beyond 7.2 m.
    int k = static_cast<int>(std::trunc((cellPos - blankingM) / cellSizeM));
    // Clamping before the subtraction keeps the index within 0 to cells - 1, so a position short
    // of the first cell still gives index 0. It needs at least one cell.
    k = std::clamp(k, 1, cells);
    return k - 1;
}

// Every value either missing or within what the processed records can encode.
void ExpectEncodable(const WaveLibResults& r) {
    // The value -9 marks a missing result and is exact in a float, so == is reliable. A NaN fails
    // both halves of each condition below and is caught as well. The upper limits are 65534 steps
    // of 0.001 or 0.01, one short of the largest 16-bit number.
    const WaveParameters& p = r.par;
    for (float h : {p.hm0, p.h3, p.h10, p.hmax, p.hmean})
        EXPECT_TRUE(h == -9.0f || (h >= 0.0f && h <= 65.534f)) << h;
    for (float t : {p.tm02, p.tp, p.tz, p.t3, p.t10, p.tmax})
        EXPECT_TRUE(t == -9.0f || (t >= 0.0f && t <= 655.34f)) << t;
    // The upper end is exclusive: a direction that comes out as 360 has to be wrapped to 0.
    for (float d : {p.dirTp, p.sprTp, p.mdir}) EXPECT_TRUE(d == -9.0f || (d >= 0.0f && d < 360.0f));
    EXPECT_TRUE(p.ui == -9.0f || (p.ui >= 0.0f && p.ui <= 1.0f));
    EXPECT_TRUE(p.cellPos == -9.0f || (p.cellPos >= 0.0f && p.cellPos <= 655.34f));
    // This is the sensor that was really used, which can differ from the one selected when the
    // library falls back to another.
    EXPECT_TRUE(p.spec == 0 || p.spec == 1 || p.spec == 3);
    EXPECT_GE(+p.waves, 0);
    EXPECT_LE(+p.waves, 65535);
    EXPECT_TRUE(r.current.speed == -9.0f ||
                (r.current.speed >= 0.0f && r.current.speed <= 65.534f));
    EXPECT_TRUE(r.current.direction == -9.0f ||
                (r.current.direction >= 0.0f && r.current.direction < 360.0f));
    // These arrays have no upper limit, so the finiteness test is what rejects an infinity; v >= 0
    // alone would let it through.
    for (int k : {0, 5, 6}) {
        for (int i = 0; i < kWaveLibSpectrumValues; ++i) {
            const float v = r.spectrum.values[k][i];
            EXPECT_TRUE(v == -9.0f || (v >= 0.0f && std::isfinite(v))) << k << " " << i;
        }
    }
    // The scaled words are decoded by multiplying with this number, so a zero would turn a whole
    // spectrum into zeros.
    for (int i = 0; i < 3; ++i) EXPECT_GE(+r.scaled.multiplier[i], 1);
    // Directional arrays: coefficients within [-1, 1], directions within [0, 360).
    for (int k = kWaveArrayA1; k <= kWaveArrayB2; ++k)
        for (int i = 0; i < kWaveLibSpectrumValues; ++i) {
            const float v = r.spectrum.values[k][i];
            EXPECT_TRUE(v == -9.0f || (v >= -1.0f && v <= 1.0f)) << k << " " << i << " " << v;
        }
    for (int k : {kWaveArrayDirection, kWaveArraySpread})
        for (int i = 0; i < kWaveLibSpectrumValues; ++i) {
            const float v = r.spectrum.values[k][i];
            EXPECT_TRUE(v == -9.0f || (v >= 0.0f && v < 360.0f)) << k << " " << i << " " << v;
        }
    for (int f = 0; f < kWaveLibSpectrumValues; ++f)
        for (int d = 0; d < kWaveLibDirections; ++d) {
            // The directional spectrum is reached through a pointer and read without a check;
            // callers make sure that the burst was processed before they come here.
            const float v = r.direction->values[f][d];
            EXPECT_TRUE(v == -9.0f || (v >= 0.0f && std::isfinite(v))) << f << " " << d;
        }
}

// ---------------------------------------------------------------------------------------------
// A monochromatic wave of amplitude a: Hm0 = 2 sqrt(2) a, H1/3 = Hmax = 2 a, Tp its period.

struct MonoCase {
    // Becomes the suffix of the test's name, so it must be unique within the suite and hold only
    // letters, digits and underscores.
    const char* name;
    int32_t selected;
    // Whether the synthetic instrument has surface tracking at all; the velocity case runs without
    // it.
    bool withAst;
    // Kept apart from the selection so that a case can also describe a fallback to another sensor.
    int32_t expectedSpec;
};

class Monochromatic : public ::testing::TestWithParam<MonoCase> {};

// For a = 0.5 m and f = 0.1037 Hz the targets are Hm0 = 1.414 m, H1/3 = Hmax = 1.0 m and a mean
// period of 9.64 s. Spectral and wave-by-wave results are checked together, so an error in either
// path shows.
TEST_P(Monochromatic, RecoversHeightAndPeriod) {
    const MonoCase& c = GetParam();
    // The frequency lies between the bins at 0.10 and 0.11 Hz on purpose of the check below: the
    // peak may land on either and still be within one step.
    const double a = 0.5, f = 0.1037;
    SynthInstrument inst;
    inst.withAst = c.withAst;
    SynthBurst burst = SynthesiseBurst(SynthSea::Monochromatic(a, f, 40.0), inst);
    burst.par.spectrumSelected = c.selected;
    const WaveLibResults r = RunBurst(burst);
    ASSERT_TRUE(r.processed);
    EXPECT_EQ(+r.par.spec, c.expectedSpec);
    // Hm0 is four times the standard deviation of the surface, and a sine of amplitude a has a /
    // sqrt(2), which gives 2 sqrt(2) a.
    EXPECT_NEAR(r.par.hm0, 2.0 * std::sqrt(2.0) * a, 0.03 * 2.0 * std::sqrt(2.0) * a);
    EXPECT_NEAR(1.0 / r.par.tp, f, kFreqStep);
    EXPECT_NEAR(r.par.h3, 2.0 * a, 0.03 * 2.0 * a);
    EXPECT_NEAR(r.par.hmax, 2.0 * a, 0.04 * 2.0 * a);  // the largest of many: a little noise
    EXPECT_NEAR(r.par.tz, 1.0 / f, 0.02 / f);
    // Tm02 weights the energy by the frequency squared, so a little energy leaking to high
    // frequencies shortens it; hence the wider 5 %.
    EXPECT_NEAR(r.par.tm02, 1.0 / f, 0.05 / f);
    // About one wave per period over the burst.
    EXPECT_NEAR(r.par.waves, inst.samples / burst.samplingHz * f, 2.0);
    // Only these three bits must be clear; other quality bits may be set without failing the test.
    EXPECT_EQ(r.par.err & (kWaveErrWhiteNoise | kWaveErrUnreliable | kWaveErrNeverProcessed), 0);
    ExpectEncodable(r);
}

INSTANTIATE_TEST_SUITE_P(
    Sensors, Monochromatic,
    ::testing::Values(MonoCase{"SurfaceTracking", kWaveSpecAst, true, kWaveSpecAst},
                      MonoCase{"Pressure", kWaveSpecPressure, true, kWaveSpecPressure},
                      MonoCase{"Velocity", kWaveSpecVelocity, false, kWaveSpecVelocity}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// A JONSWAP sea from each sensor: Hm0 and Tm02 within 5 %, Tp within one frequency bin.

struct SeaCase {
    const char* name;
    int32_t selected;
    // Water depth, from which the test also derives the number of cells.
    double depthM;
    double tp;
    int32_t coordinateSystem;
};

class JonswapSea : public ::testing::TestWithParam<SeaCase> {};

TEST_P(JonswapSea, RecoversSpectralParameters) {
    const SeaCase& c = GetParam();
    SynthInstrument inst;
    inst.depthM = c.depthM;
    // One cell per metre of water, so the 6 m case has 6 cells and the 15 m case 15.
    inst.cells = static_cast<int>(c.depthM);
    inst.coordinateSystem = c.coordinateSystem;
    inst.headingDeg = 70.0;
    // 2048 samples at 2 Hz span 1024 s.
    const double duration = inst.samples / 2.0;
    // The sea's energy, from 0.03 to 0.49 Hz, stays inside the analysed band that starts at 0.02
    // Hz, so the height computed from the sea's own components is a fair target.
    const SynthSea sea = SynthSea::Jonswap(1.6, c.tp, 0.03, 0.49, duration, 11, 200.0);
    SynthBurst burst = SynthesiseBurst(sea, inst);
    burst.par.spectrumSelected = c.selected;
    const WaveLibResults r = RunBurst(burst);
    ASSERT_TRUE(r.processed);
    EXPECT_EQ(+r.par.spec, c.selected);
    EXPECT_NEAR(r.par.hm0, sea.Hm0(), 0.05 * sea.Hm0());
    EXPECT_NEAR(r.par.tm02, sea.Tm02(), 0.05 * sea.Tm02());
    EXPECT_NEAR(1.0 / r.par.tp, sea.peakHz, kFreqStep);
    EXPECT_EQ(r.par.err & (kWaveErrWhiteNoise | kWaveErrUnreliable | kWaveErrNeverProcessed), 0);
    // Depth from the mean pressure and the mounting height.
    EXPECT_NEAR(r.par.mpres, (c.depthM - 0.5) * 1025.0 * 9.80665 / 1.0e4, 0.01);
    ExpectEncodable(r);
}

// The pressure signal at the bed fades with depth, and faster for short waves, so its case uses
// shallow water and a long 12 s period. Surface tracking does not depend on that decay and takes
// the deepest water and the shortest period.
INSTANTIATE_TEST_SUITE_P(
    Sensors, JonswapSea,
    ::testing::Values(SeaCase{"Pressure", kWaveSpecPressure, 6.0, 12.0, kWaveCoordBeam},
                      SeaCase{"BeamVelocity", kWaveSpecVelocity, 12.0, 10.0, kWaveCoordBeam},
                      SeaCase{"EnuVelocity", kWaveSpecVelocity, 12.0, 10.0, kWaveCoordEnu},
                      SeaCase{"SurfaceTracking", kWaveSpecAst, 15.0, 8.0, kWaveCoordBeam}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The sampling-rate codes: 0 = 0.75 Hz, 1 = 1 Hz, 2 = 2 Hz, higher codes are Hz. A wrong rate
// would scale every period.

class SamplingRate : public ::testing::TestWithParam<int32_t> {};

// The same 1024 samples last about 1365 s at 0.75 Hz but 256 s at 4 Hz, which still holds about 30
// waves of 0.12 Hz. Reading the 1 Hz code as 2 Hz would halve the 8.33 s period and fail both
// period checks.
TEST_P(SamplingRate, PeriodsFollowTheCode) {
    SynthInstrument inst;
    inst.samplingRateCode = GetParam();
    inst.samples = 1024;
    const double f = 0.12;
    SynthBurst burst = SynthesiseBurst(SynthSea::Monochromatic(0.4, f), inst);
    // At 0.75 Hz the Nyquist frequency is 0.375 Hz, so an axis up to 0.49 Hz would ask for
    // frequencies that the samples cannot show.
    burst.par.endFrequencyHz = 0.35f;  // below the slowest rate's Nyquist frequency
    const WaveLibResults r = RunBurst(burst);
    ASSERT_TRUE(r.processed);
    EXPECT_NEAR(1.0 / r.par.tp, f, kFreqStep);
    EXPECT_NEAR(r.par.tz, 1.0 / f, 0.02 / f);
    EXPECT_NEAR(r.par.hm0, 2.0 * std::sqrt(2.0) * 0.4, 0.03 * 2.0 * std::sqrt(2.0) * 0.4);
}

INSTANTIATE_TEST_SUITE_P(Codes, SamplingRate, ::testing::Values(0, 1, 2, 4));

TEST(WaveBurst, PressureOffsetAndLeadingEdgeDetection) {
    // Absolute pressure with the atmosphere in it, taken off by the offset.
    SynthInstrument inst;
    SynthBurst burst = SynthesiseBurst(SynthSea::Monochromatic(0.5, 0.1), inst);
    // Has to run before the burst is altered: its mean pressure and its surface distance are the
    // references for the two later runs.
    const WaveLibResults gauge = RunBurst(burst);
    for (auto& p : burst.profiles)
        if (p.present) p.pressureDbar += 10.1325f;
    // The offset is added to each pressure, so taking the atmosphere off needs a negative value.
    burst.par.pressureOffsetDbar = -10.1325f;
    // With pressure selected, the height too is computed from the shifted samples, so a wrong
    // offset could not hide behind surface tracking.
    burst.par.spectrumSelected = kWaveSpecPressure;
    const WaveLibResults absolute = RunBurst(burst);
    ASSERT_TRUE(absolute.processed);
    EXPECT_NEAR(absolute.par.mpres, gauge.par.mpres, 0.002);
    EXPECT_NEAR(absolute.par.hm0, 2.0 * std::sqrt(2.0) * 0.5, 0.03 * 2.0 * std::sqrt(2.0) * 0.5);
    // Leading-edge detection reads the other distance (5 cm shorter in the synthetic burst).
    burst.par.astDetection = 1;
    // The pressure change of the previous step is still in force; against that run, only the
    // detection method differs.
    const WaveLibResults edge = RunBurst(burst);
    ASSERT_TRUE(edge.processed);
    EXPECT_NEAR(edge.par.ast, gauge.par.ast - 0.05, 0.002);
}

// ---------------------------------------------------------------------------------------------

TEST(WaveBurst, TenPercentGapsAreFilledAndCounted) {
    SynthInstrument inst;
    inst.gapShare = 0.10;
    const double duration = inst.samples / 2.0;
    const SynthSea sea = SynthSea::Jonswap(1.2, 9.0, 0.03, 0.49, duration, 3);
    // The same sea and gap share are used for each sensor, so the gap filling is tested separately
    // on distance, pressure and velocity.
    for (int32_t selected : {kWaveSpecAst, kWaveSpecPressure, kWaveSpecVelocity}) {
        SynthBurst burst = SynthesiseBurst(sea, inst);
        burst.par.spectrumSelected = selected;
        const WaveLibResults r = RunBurst(burst);
        ASSERT_TRUE(r.processed) << selected;
        EXPECT_EQ(+r.par.spec, selected);
        // 0.10 * 2048 is 204.8, rounded to 205. Filled gaps must still be reported as missing.
        EXPECT_EQ(+r.par.missing, 205);  // 10 % of 2048
        EXPECT_EQ(r.par.err & kWaveErrNeverProcessed, 0);
        // Twice the tolerance used for a burst without gaps, because the filled samples are only
        // estimates.
        EXPECT_NEAR(r.par.hm0, sea.Hm0(), 0.10 * sea.Hm0()) << selected;
        EXPECT_NEAR(1.0 / r.par.tp, sea.peakHz, kFreqStep) << selected;
        ExpectEncodable(r);
    }
}

// With a calm sea the noise is all that each sensor records, and its energy is spread evenly over
// the frequencies instead of gathering at a peak. The burst is still processed; the flag is what
// tells a reader not to trust its heights.
TEST(WaveBurst, PureNoiseIsFlaggedAsWhiteNoise) {
    SynthInstrument inst;
    inst.pressureNoiseDbar = 0.02;
    inst.astNoiseM = 0.05;
    inst.velocityNoiseMs = 0.05;
    for (int32_t selected : {kWaveSpecAst, kWaveSpecPressure, kWaveSpecVelocity}) {
        SynthBurst burst = SynthesiseBurst(SynthSea::Calm(), inst);
        burst.par.spectrumSelected = selected;
        const WaveLibResults r = RunBurst(burst);
        ASSERT_TRUE(r.processed);
        EXPECT_NE(r.par.err & kWaveErrWhiteNoise, 0) << selected;
        ExpectEncodable(r);
    }
}

TEST(WaveBurst, BandEstimatesSplitTheEnergyAtTwoTenthsOfAHertz) {
    // Swell at 0.08 Hz and a wind sea at 0.3 Hz: each band holds one of them.
    SynthInstrument inst;
    inst.depthM = 14.0;
    inst.cells = 12;
    SynthSea sea;
    // The first two numbers of each component are its frequency in Hz and its amplitude in m. The
    // two frequencies lie well to either side of the 0.2 Hz split, so leakage across it stays
    // small.
    sea.components = {{0.08, 0.6, 0.1, 0.0}, {0.3, 0.2, 1.0, 90.0}};
    const SynthBurst burst = SynthesiseBurst(sea, inst);
    const WaveLibResults r = RunBurst(burst);
    ASSERT_TRUE(r.processed);
    const double total = r.par.hm0;
    const double low = r.bands[0].hm0, high = r.bands[1].hm0;
    // Energies add, and Hm0 squared is proportional to energy: about 2.88 from the swell and 0.32
    // from the wind sea make 3.2, or a total Hm0 of 1.79 m. The tight tolerance would expose
    // energy counted twice or dropped at the shared limit.
    EXPECT_NEAR(low * low + high * high, total * total, 1e-4 * total * total);
    EXPECT_NEAR(low, 2.0 * std::sqrt(2.0) * 0.6, 0.03 * 2.0 * std::sqrt(2.0) * 0.6);
    EXPECT_NEAR(high, 2.0 * std::sqrt(2.0) * 0.2, 0.05 * 2.0 * std::sqrt(2.0) * 0.2);
    EXPECT_NEAR(1.0 / r.bands[0].tp, 0.08, kFreqStep);
    EXPECT_NEAR(1.0 / r.bands[1].tp, 0.3, kFreqStep);
    EXPECT_FLOAT_EQ(r.bands[0].lowFrequencyHz, 0.02f);
    EXPECT_FLOAT_EQ(r.bands[0].highFrequencyHz, 0.2f);
    EXPECT_FLOAT_EQ(r.bands[1].lowFrequencyHz, 0.2f);
    EXPECT_FLOAT_EQ(r.bands[1].highFrequencyHz, 0.49f);
    EXPECT_EQ(+r.bands[0].spectrumType, +r.par.spec);
    // A third call starts over with the first band.
    WaveBandEstimate again{};
    // The library remembers which band comes next, and feeding the burst has already fetched both.
    // Another call placed before this one would make it return the second band.
    KVGetBandEst(&again);
    EXPECT_FLOAT_EQ(again.hm0, r.bands[0].hm0);
}

// Each percentage must pick the highest cell whose centre stays under that share of the distance
// to the surface. At 80 % the limit lies between 7.2 m (trough) and 7.6 m (mean level), at 20 %
// between 1.8 and 1.9 m.
TEST(WaveBurst, WaveCellFollowsTheMinimumDepthPercentage) {
    SynthInstrument inst;  // 10 m of water, instrument 0.5 m above the bed, 10 cells of 1 m
    const double a = 0.5;
    for (float pct : {80.0f, 50.0f, 20.0f}) {
        SynthBurst burst = SynthesiseBurst(SynthSea::Monochromatic(a, 0.1), inst);
        burst.par.waveCellMinDepthPercent = pct;
        const WaveLibResults r = RunBurst(burst);
        ASSERT_TRUE(r.processed);
        // The shallowest distance lies between the trough's 9.0 m and the pressure's 9.5 m.
        const int index =
            SurfaceCellIndex(r.par.cellPos, inst.blankingM, inst.cellSizeM, inst.cells);
        // The centre of cell 0 lies one full cell size beyond the blanking distance, hence index +
        // 1; this is the inverse of SurfaceCellIndex.
        const double centre = inst.blankingM + (index + 1) * inst.cellSizeM;
        EXPECT_LE(centre, pct / 100.0 * 9.5) << pct;
        // The next cell up must already be past the lowest possible limit, which shows that no
        // higher cell was passed over.
        EXPECT_GT(centre + inst.cellSizeM, pct / 100.0 * 9.0) << pct;
        // The same index after the processed file's 0.01 m rounding.
        const float rounded = std::round(r.par.cellPos * 100.0f) / 100.0f;
        // The index comes from a truncation, so a position sitting just on a cell boundary could
        // drop to the cell below once it is rounded to centimetres; the library's position must
        // leave room for that.
        EXPECT_EQ(SurfaceCellIndex(rounded, inst.blankingM, inst.cellSizeM, inst.cells), index);
        EXPECT_FLOAT_EQ(r.preprocess->waveCellPositionM, r.par.cellPos);
    }
}

TEST(WaveBurst, PreprocessBufferHoldsTheCleanedBurst) {
    SynthInstrument inst;
    inst.gapShare = 0.05;
    SynthBurst burst = SynthesiseBurst(SynthSea::Monochromatic(0.5, 0.1), inst);
    const WaveLibResults r = RunBurst(burst);
    ASSERT_TRUE(r.processed);
    const WaveLibPreprocessBuffer& b = *r.preprocess;
    // Gaps are filled in place and not dropped, so the count stays that of the whole burst and
    // sample i still belongs to profile i.
    EXPECT_EQ(+b.count, inst.samples);
    EXPECT_FLOAT_EQ(b.preset1, 1.25f);
    EXPECT_FLOAT_EQ(b.preset2, 2.0f);
    EXPECT_EQ(+b.preset3, 0);
    for (int i = 0; i < b.count; ++i) {
        const PreprocessedSample& s = b.samples[i];
        // Gaps are filled: every distance and pressure lies within the wave's reach.
        EXPECT_NEAR(s.value[3], 9.5, 0.6) << i;
        // 9.5 m of sea water is about 9.55 dbar, and a 0.5 m wave moves that by at most about 0.5
        // dbar. A gap left at zero would fall far outside.
        EXPECT_NEAR(s.value[4], 9.5 * 1025.0 * 9.80665 / 1.0e4, 0.6) << i;
        EXPECT_LT(std::fabs(s.value[5]), 1.0f);
    }
    EXPECT_EQ(b.samples[0].byte[0], burst.profiles[0].amplitude[0][0]);
    EXPECT_EQ(b.samples[1].byte[4], 90);
}

// The current must come out the same whichever coordinate system the velocities were recorded in.
TEST(WaveBurst, MeanCurrentOfTheWaveCell) {
    struct Case {
        int32_t coord;
        double heading;
    };
    // The beam and XYZ cases have a heading, so a missing or reversed rotation to east and north
    // would turn the 120 degrees. ENU data is already in earth axes.
    for (const Case c :
         {Case{kWaveCoordBeam, 30.0}, Case{kWaveCoordEnu, 0.0}, Case{kWaveCoordXyz, 250.0}}) {
        SynthInstrument inst;
        inst.coordinateSystem = c.coord;
        inst.headingDeg = c.heading;
        inst.currentSpeedMs = 0.4;
        inst.currentTowardsDeg = 120.0;
        // The waves travel towards 300 degrees, exactly against the current, so any wave motion
        // left in the mean would show up in its speed.
        SynthBurst burst =
            SynthesiseBurst(SynthSea::Jonswap(1.0, 8.0, 0.03, 0.49, 1024, 5, 300.0), inst);
        burst.par.method = kWaveMethodPuv;  // the driver keeps the recorded system
        const WaveLibResults r = RunBurst(burst);
        ASSERT_TRUE(r.processed);
        EXPECT_NEAR(r.current.speed, 0.4, 0.02) << c.coord;
        EXPECT_NEAR(r.current.direction, 120.0, 2.0) << c.coord;
        // Components on request: east and north.
        MeanBurstCurrent comp{};
        // This field is a request and must be set before the call. With 0 the two numbers that
        // come back are no longer speed and direction but components: here about 0.346 m/s east
        // and -0.2 m/s north.
        comp.polar = 0;
        KVGetMeanBurstCurrent(&comp);
        EXPECT_NEAR(comp.speed, 0.4 * std::sin(120.0 * 3.14159265358979 / 180.0), 0.02);
        EXPECT_NEAR(comp.direction, 0.4 * std::cos(120.0 * 3.14159265358979 / 180.0), 0.02);
    }
}

TEST(WaveBurst, SurfaceTrackingSpikesAreRemovedAndTheirLossCounted) {
    const SynthSea sea = SynthSea::Jonswap(1.4, 9.0, 0.03, 0.49, 1024, 9);
    // A few false echoes: removed, counted, and the sea is still measured by surface tracking.
    {
        SynthInstrument inst;
        // 40 of 2048 samples is about 2 %, few enough to keep surface tracking in use.
        inst.astSpikes = 40;
        const WaveLibResults r = RunBurst(SynthesiseBurst(sea, inst));
        ASSERT_TRUE(r.processed);
        EXPECT_EQ(+r.par.spec, kWaveSpecAst);
        EXPECT_NEAR(r.par.hm0, sea.Hm0(), 0.05 * sea.Hm0());
        EXPECT_EQ(r.par.err & kWaveErrAstHighLoss, 0);
        // The range leaves room for a few spikes that pass as waves and for good neighbours that
        // are removed along with a spike.
        EXPECT_GE(+r.par.bad, 36);
        EXPECT_LE(+r.par.bad, 60);
        EXPECT_NEAR(r.par.ast, 9.5, 0.05);  // not pulled down by the false echoes
    }
    // Many: the loss is flagged, and the optimised choice turns to pressure.
    {
        SynthInstrument inst;
        // About 15 % of the samples, enough to raise the loss flag.
        inst.astSpikes = 300;
        SynthBurst burst = SynthesiseBurst(sea, inst);
        const WaveLibResults r = RunBurst(burst);
        ASSERT_TRUE(r.processed);
        EXPECT_NE(r.par.err & kWaveErrAstHighLoss, 0);
        EXPECT_EQ(+r.par.spec, kWaveSpecPressure);
        // The fallback must still measure the same sea, since the false echoes touch only the
        // surface distance.
        EXPECT_NEAR(r.par.hm0, sea.Hm0(), 0.05 * sea.Hm0());
        // An explicit selection takes precedence over the fallback, even with the same high loss.
        burst.par.spectrumSelected = kWaveSpecAst;  // asked for, it is still used
        EXPECT_EQ(+RunBurst(burst).par.spec, kWaveSpecAst);
    }
}

TEST(WaveBurst, ScaledSpectraDecodeToTheEnergySpectra) {
    SynthInstrument inst;
    const WaveLibResults r =
        RunBurst(SynthesiseBurst(SynthSea::Jonswap(1.5, 9.0, 0.03, 0.49, 1024, 2), inst));
    ASSERT_TRUE(r.processed);
    EXPECT_EQ(r.spectrum.present, 7);
    // From 0.02 to 0.49 Hz in steps of 0.01 Hz is 47 steps, so 48 frequencies; the
    // surface-tracking axis reaches further and has 98.
    EXPECT_EQ(+r.spectrum.frequencies, 48);
    EXPECT_EQ(+r.spectrum.astFrequencies, 98);
    struct Row {
        int array;
        std::vector<uint16_t> scaled;  // an aligned copy of the packed words
        int mult;
        int count;
    };
    // The count n is in 16-bit words, not bytes. The copy goes through memcpy because the packed
    // source may lie at an address where reading a uint16_t directly is not allowed.
    auto words = [](const void* p, std::size_t n) {
        std::vector<uint16_t> v(n);
        std::memcpy(v.data(), p, n * sizeof(uint16_t));
        return v;
    };
    // Surface tracking has 400 words where the others have 200. The loop over rows checks only the
    // first 200 of them, so this copy is kept for the check of the rest at the end.
    const std::vector<uint16_t> ast = words(r.scaled.ast, 400);
    for (const Row& row :
         {Row{kWaveArrayPressure, words(r.scaled.pressure, 200), r.scaled.multiplier[0], 48},
          Row{kWaveArrayVelocity, words(r.scaled.velocity, 200), r.scaled.multiplier[1], 48},
          Row{kWaveArrayAst, ast, r.scaled.multiplier[2], 98}}) {
        // Starts at 0, so a spectrum that is missing throughout (-9 everywhere) fails the next
        // assertion and cannot pass unnoticed by skipping every comparison.
        double top = 0.0;
        for (int i = 0; i < row.count; ++i)
            top = std::max(top, double(r.spectrum.values[row.array][i]));
        ASSERT_GT(top, 0.0);
        for (int i = 0; i < row.count; ++i) {
            const float v = r.spectrum.values[row.array][i];
            if (v == -9.0f) {
                // The word 0xFFFF is reserved for missing values, so it must appear exactly where
                // the float is -9 and nowhere else.
                EXPECT_EQ(row.scaled[i], 0xFFFF);
                continue;
            }
            ASSERT_NE(row.scaled[i], 0xFFFF);
            // The multiplier is in units of 0.0001 and sets the full scale: 20000 means that 65535
            // stands for 2.0, so a word of 32768 decodes to about 1.0.
            EXPECT_NEAR(row.scaled[i] * double(row.mult) * 0.0001 / 65535.0, v, 2e-5 * row.mult);
        }
        // Entries past the last frequency must be marked missing; left at zero they would read as
        // measured calm.
        for (int i = row.count; i < 200; ++i) EXPECT_EQ(row.scaled[i], 0xFFFF);
    }
    for (int i = 98; i < 400; ++i) EXPECT_EQ(ast[static_cast<std::size_t>(i)], 0xFFFF);
}

// ---------------------------------------------------------------------------------------------
// Quality flags, each raised by the condition it names and by nothing else in a clean burst.

struct FlagCase {
    const char* name;
    // The bit of the error word that this case must raise.
    int32_t bit;
    // Called twice: with a null burst before the synthesis, to change the instrument, and with the
    // finished burst afterwards, to change its records. A case that touches the burst must
    // therefore check the pointer first; one that changes only the instrument has its effect in
    // the first call.
    void (*spoil)(SynthInstrument&, SynthBurst*);
};

class QualityFlag : public ::testing::TestWithParam<FlagCase> {};

TEST_P(QualityFlag, RaisedByItsCondition) {
    const FlagCase& c = GetParam();
    const SynthSea sea = SynthSea::Jonswap(1.0, 9.0, 0.03, 0.49, 1024, 4);
    // The clean burst's bits, once for all cases.
    static const int32_t cleanErr = [&sea] {
        // Runs only when the static is first initialised, so the local sea captured by reference
        // is still alive. Later cases reuse the result, which is valid because they all build the
        // same sea.
        const WaveLibResults ok = RunBurst(SynthesiseBurst(sea, SynthInstrument{}));
        // -1 stands for a clean burst that was not processed; it is checked before the bits are,
        // since it has every bit set.
        return ok.processed ? +ok.par.err : -1;
    }();
    ASSERT_NE(cleanErr, -1);
    // Without this, a bit that is set for every burst would pass as raised by the case's
    // condition.
    EXPECT_EQ(cleanErr & c.bit, 0);
    SynthInstrument inst;
    c.spoil(inst, nullptr);
    SynthBurst burst = SynthesiseBurst(sea, inst);
    c.spoil(inst, &burst);
    const WaveLibResults r = RunBurst(burst);
    ASSERT_TRUE(r.processed);
    EXPECT_NE(r.par.err & c.bit, 0);
    ExpectEncodable(r);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, QualityFlag,
    ::testing::Values(FlagCase{"NoPressure", kWaveErrNoPressure,
                               [](SynthInstrument& i, SynthBurst*) { i.withPressure = false; }},
                      FlagCase{"LowPressure", kWaveErrLowPressure,
                               [](SynthInstrument&, SynthBurst* b) {
                                   if (b)
                                       for (auto& p : b->profiles) p.pressureDbar = 0.4f;
                               }},
                      FlagCase{"LowAmplitude", kWaveErrLowAmplitude,
                               [](SynthInstrument& i, SynthBurst*) { i.amplitudeCounts = 33; }},
                      FlagCase{"CloseToClip", kWaveErrCloseToClip,
                               [](SynthInstrument& i, SynthBurst*) { i.velocityRangeMs = 0.5; }},
                      FlagCase{"HighTilt", kWaveErrHighTilt,
                               [](SynthInstrument&, SynthBurst* b) {
                                   if (b)
                                       for (auto& p : b->profiles) p.pitchDeg = 18.0f;
                               }},
                      FlagCase{"AstOutOfBounds", kWaveErrAstOutOfBounds,
                               [](SynthInstrument&, SynthBurst* b) {
                                   if (b)
                                       b->header.astWindowStartCounts =
                                           600;  // window begins above the surface
                               }},
                      FlagCase{"LowPressurePeak", kWaveErrLowPressurePeak,
                               [](SynthInstrument& i, SynthBurst*) {
                                   // By linear theory a 9 s wave keeps only about a tenth of its
                                   // surface pressure amplitude at a depth of 60 m, which the
                                   // added pressure noise can then drown.
                                   i.depthM = 60.0;  // the waves hardly reach the bed
                                   i.cells = 12;
                                   // Larger cells let 12 of them reach 48 m up the deeper water
                                   // column.
                                   i.cellSizeM = 4.0;
                                   i.pressureNoiseDbar = 0.1;
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

TEST(WaveLibCalls, ProcessIsFalseOnlyWithNothingToProcess) {
    // The library keeps its inputs between calls, so each step below changes one input and relies
    // on what the earlier steps have set.
    const SynthBurst burst = SynthesiseBurst(SynthSea::Monochromatic(0.5, 0.1), SynthInstrument{});
    // A header without samples.
    QV3RTSetInstrumentConfig(&burst.config);
    QV3RTSetProcPar(&burst.par);
    // The header starts a new burst. The test depends on this to drop any samples that an earlier
    // test in the same process has left behind.
    QV3RTSetWaveHeader(&burst.header);
    EXPECT_FALSE(KVProcess());
    WaveParameters p{};
    // The getter still answers after a failed run, with missing values and the flag, so stale
    // results of an earlier burst do not come through.
    KVGetWavePar(&p);
    EXPECT_NE(p.err & kWaveErrNeverProcessed, 0);
    EXPECT_FLOAT_EQ(p.hm0, -9.0f);
    EXPECT_FLOAT_EQ(p.tp, -9.0f);
    // Samples, but the instrument configuration withdrawn.
    for (const auto& s : burst.profiles) QV3RTSetWaveSampleProfile(&s);
    // Null has a meaning here: it takes the configuration away. That sets this call apart from
    // those in NullPointersAreIgnored.
    QV3RTSetInstrumentConfig(nullptr);
    EXPECT_FALSE(KVProcess());
    // A frequency axis that cannot be built.
    QV3RTSetInstrumentConfig(&burst.config);
    WaveLibProcPar bad = burst.par;
    // A step of zero gives no next frequency, so no axis can be laid out from the start to the
    // end.
    bad.frequencyStepHz = 0.0f;
    QV3RTSetProcPar(&bad);
    EXPECT_FALSE(KVProcess());
    // Everything present: processed, without the preprocessing call.
    QV3RTSetProcPar(&burst.par);
    // The samples set further up are still there: the refused runs did not discard them, and
    // putting the settings right is enough.
    EXPECT_TRUE(KVProcess());
    KVGetWavePar(&p);
    EXPECT_EQ(p.err & kWaveErrNeverProcessed, 0);
    // Even a burst of missing samples is processed, and marked.
    SynthInstrument inst;
    // A burst in which every sample is missing differs from one without samples: it has a length,
    // so KVProcess succeeds and reports all 2048 as missing.
    inst.gapShare = 1.0;
    const WaveLibResults r = RunBurst(SynthesiseBurst(SynthSea::Monochromatic(0.5, 0.1), inst));
    ASSERT_TRUE(r.processed);
    EXPECT_EQ(+r.par.missing, inst.samples);
    EXPECT_NE(r.par.err & kWaveErrUnreliable, 0);
    EXPECT_FLOAT_EQ(r.par.hm0, -9.0f);
    ExpectEncodable(r);
}

// Most of these calls return nothing to check, so the test passes by getting through them without
// a crash. A processed burst is in place first, so the getters have results they could try to
// write.
TEST(WaveLibCalls, NullPointersAreIgnored) {
    const WaveLibResults r =
        RunBurst(SynthesiseBurst(SynthSea::Monochromatic(0.5, 0.1), SynthInstrument{}));
    ASSERT_TRUE(r.processed);
    // Null pointers are ignored by every call.
    KVSetSpectraUsed(nullptr);
    // The one call here whose outcome is checked: without coefficients it must report failure.
    EXPECT_FALSE(KVSetFourierCoefficientSpectra(nullptr));
    KVGetFullWaveDirSpectrum(nullptr);
    KVGetFullDirSpectraWithEnergy(nullptr);
    KVGetWavePar(nullptr);
    KVGetWaveSpectrum(nullptr);
    KVGetBandEst(nullptr);
    KVGetMeanBurstCurrent(nullptr);
    KVGetScaledEnergySpecAllType(nullptr);
    QV3RTSetWaveSampleProfile(nullptr);
    QV3RTPreProcess(10, nullptr);
}

}  // namespace

// Hostile set-ups and samples: no crash, no exception, and every value still encodable.
TEST(WaveLibCalls, HostileInputStaysWithinTheRecords) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    using Spoil = void (*)(SynthBurst&, float, float);
    // The entries capture nothing and so convert to plain function pointers. All share one
    // signature and receive the NaN and the infinity, whether they use them or not.
    const Spoil spoils[] = {
        [](SynthBurst& b, float n, float) {
            for (auto& p : b.profiles) p.pressureDbar = n;
        },
        [](SynthBurst& b, float, float i) {
            for (auto& p : b.profiles) p.astDistanceM = i;
        },
        [](SynthBurst& b, float n, float) {
            for (auto& p : b.profiles) p.headingDeg = p.pitchDeg = p.rollDeg = n;
        },
        [](SynthBurst& b, float, float) {
            b.header.cells = 100000;  // more than a profile holds
            // The count in each profile is raised as well as the one in the header, so neither can
            // serve to limit the other.
            for (auto& p : b.profiles) p.cells = 65535;
        },
        [](SynthBurst& b, float, float) { b.header.cells = -3; },
        [](SynthBurst& b, float n, float) { b.header.cellSizeM = n; },
        [](SynthBurst& b, float, float) { b.config.samplingRateCode = -5; },
        [](SynthBurst& b, float, float) { b.config.beams = 9; },
        [](SynthBurst& b, float, float) { b.par.smoothingBins = b.par.smoothingBins2 = -4; },
        [](SynthBurst& b, float, float) { b.par.frequencyStepHz = 1e-6f; },  // capped at 200
        [](SynthBurst& b, float, float) { b.par.startFrequencyHz = 0.0f; },
        [](SynthBurst& b, float, float) { b.par.mountingHeightM = 50.0f; },  // above the surface
        [](SynthBurst& b, float, float) { b.par.waveCellMinDepthPercent = 500.0f; },
        [](SynthBurst& b, float, float i) { b.par.pressureOffsetDbar = -i; },
        [](SynthBurst& b, float, float) { b.profiles.resize(3); },
        [](SynthBurst& b, float, float) {
            for (auto& m : b.config.beamMatrixQ12) m = 0;  // no beam directions
        },
        [](SynthBurst& b, float, float) {
            b.par.method = kWaveMethodPuv;
            // At this size adding 360 does not change a float at all, so wrapping the angle by
            // repeated addition would never end.
            b.par.directionalOffsetDeg = -1e30f;
        },
        [](SynthBurst& b, float n, float) {
            b.par.method = kWaveMethodSuv;
            // Every comparison with NaN is false, so a range check on the offset can let it
            // through into each direction.
            b.par.directionalOffsetDeg = n;
        },
        [](SynthBurst& b, float, float) {
            // The lowest 16-bit value: its negation does not fit into 16 bits. It fills one cell
            // of all four rows.
            for (auto& p : b.profiles)
                for (int row = 0; row < 4; ++row) p.velocityMmS[row][3] = -32768;
        },
    };
    const SynthBurst base =
        SynthesiseBurst(SynthSea::Monochromatic(0.5, 0.1), SynthInstrument{.samples = 512});
    for (std::size_t k = 0; k < std::size(spoils); ++k) {
        // A fresh copy each time, so that the damage of one entry does not add to the next.
        SynthBurst burst = base;
        spoils[k](burst, nan, inf);
        WaveLibResults r;
        FeedBurst(burst, r);
        // Names the entry in any failure reported from ExpectEncodable, which does not know which
        // one is running.
        SCOPED_TRACE(k);
        // Refusing the burst is an acceptable answer too; only results that are handed out have to
        // be encodable.
        if (r.processed) ExpectEncodable(r);
    }
    // A burst longer than the library keeps: the rest is ignored.
    SynthBurst longBurst = base;
    // The library still holds the settings of the last spoilt burst, so all three are set again
    // before the samples.
    QV3RTSetInstrumentConfig(&longBurst.config);
    QV3RTSetProcPar(&longBurst.par);
    QV3RTSetWaveHeader(&longBurst.header);
    for (int i = 0; i < 40; ++i)
        for (const auto& p : longBurst.profiles) QV3RTSetWaveSampleProfile(&p);
    auto buffer = std::make_unique<WaveLibPreprocessBuffer>();
    // The count asked for is the 20480 samples sent, more than are kept, so the number reported
    // back must be cut to the library's limit.
    QV3RTPreProcess(40 * 512, buffer.get());
    EXPECT_EQ(+buffer->count, kWaveLibMaxSamples);
    EXPECT_TRUE(KVProcess());
}
