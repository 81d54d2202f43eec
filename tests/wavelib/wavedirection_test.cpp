// Directional analysis of the wave library on synthetic seas of known direction and spread:
// long-crested waves, a cos-2s spread, two wave systems, and the hand-back of a stored
// coefficient block. Compass directions are "from" unless a test says otherwise.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/wavelib/Tessalinax.h"
#include "tests/fixtures/wavesynth.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

double AngleDiff(double a, double b) { return std::fabs(std::remainder(a - b, 360.0)); }

double BinHz(int i) { return 0.02 + 0.01 * i; }

// Coefficients within [-1, 1], directions within [0, 360), else missing.
void ExpectDirectionalEncodable(const WaveLibResults& r) {
    for (int k = kWaveArrayA1; k <= kWaveArrayB2; ++k)
        for (int i = 0; i < kWaveLibSpectrumValues; ++i) {
            const float v = r.spectrum.values[k][i];
            EXPECT_TRUE(v == -9.0f || (v >= -1.0f && v <= 1.0f)) << k << " " << i << " " << v;
        }
    for (int i = 0; i < kWaveLibSpectrumValues; ++i) {
        const float d = r.spectrum.values[kWaveArrayDirection][i];
        EXPECT_TRUE(d == -9.0f || (d >= 0.0f && d < 360.0f)) << d;
    }
    for (float d : {r.par.dirTp, r.par.mdir, r.bands[0].mdir, r.bands[1].mdir})
        EXPECT_TRUE(d == -9.0f || (d >= 0.0f && d < 360.0f)) << d;
    EXPECT_TRUE(r.par.ui == -9.0f || (r.par.ui >= 0.0f && r.par.ui <= 1.0f));
}

// The bins whose spectrum used holds at least `share` of its peak.
std::vector<int> EnergeticBins(const WaveLibResults& r, double share) {
    const int array = r.par.spec == kWaveSpecPressure   ? kWaveArrayPressure
                      : r.par.spec == kWaveSpecVelocity ? kWaveArrayVelocity
                                                        : kWaveArrayAst;
    float top = 0.0f;
    for (int i = 0; i < r.spectrum.frequencies; ++i)
        top = std::max(top, +r.spectrum.values[array][i]);
    std::vector<int> bins;
    for (int i = 0; i < r.spectrum.frequencies; ++i)
        if (r.spectrum.values[array][i] >= share * top) bins.push_back(i);
    return bins;
}

struct MethodCase {
    const char* name;
    int32_t method;
    int32_t coord;
    double heading;
};

const MethodCase kMethods[] = {
    {"PUV", kWaveMethodPuv, kWaveCoordBeam, 30.0},
    {"SUV", kWaveMethodSuv, kWaveCoordEnu, 0.0},
    {"MLM", kWaveMethodMlm, kWaveCoordBeam, 250.0},
    {"MLM_AST", kWaveMethodMlmAst, kWaveCoordBeam, 0.0},
    {"PUV_XYZ", kWaveMethodPuv, kWaveCoordXyz, 120.0},
};

SynthBurst DirectionalBurst(const MethodCase& m, const SynthSea& sea, unsigned seed = 7) {
    SynthInstrument inst;
    inst.coordinateSystem = m.coord;
    inst.headingDeg = m.heading;
    inst.seed = seed;
    SynthBurst burst = SynthesiseBurst(sea, inst);
    burst.par.method = m.method;
    return burst;
}

// ---------------------------------------------------------------------------------------------

class LongCrested : public ::testing::TestWithParam<MethodCase> {};

TEST_P(LongCrested, DirectionRecoveredFromAndTo) {
    const MethodCase& m = GetParam();
    for (double from : {0.0, 90.0, 225.0}) {
        SCOPED_TRACE(from);
        const SynthSea sea = SynthSea::Jonswap(1.5, 9.0, 0.05, 0.35, 1024, 3, from + 180.0);
        SynthBurst burst = DirectionalBurst(m, sea);
        WaveLibResults r;
        FeedBurst(burst, r);
        ASSERT_TRUE(r.processed);
        ExpectDirectionalEncodable(r);
        EXPECT_LE(AngleDiff(r.par.dirTp, from), 3.0) << r.par.dirTp;
        EXPECT_LE(AngleDiff(r.par.mdir, from), 3.0) << r.par.mdir;
        EXPECT_GT(+r.par.ui, 0.95f);
        EXPECT_LT(+r.par.sprTp, 10.0f);
        for (int i : EnergeticBins(r, 0.1)) {
            EXPECT_LE(AngleDiff(r.spectrum.values[kWaveArrayDirection][i], from), 3.0) << i;
            // The distribution: non-negative, adding up to 1 over its 4-degree columns, and
            // largest in the column of the true direction.
            double sum = 0.0;
            int peak = 0;
            for (int d = 0; d < kWaveLibDirections; ++d) {
                const float v = r.direction->values[i][d];
                EXPECT_GE(v, 0.0f);
                sum += v * 4.0;
                if (v > r.direction->values[i][peak]) peak = d;
            }
            EXPECT_NEAR(sum, 1.0, 1e-4) << i;
            EXPECT_LE(AngleDiff(4.0 * peak, from), 4.0) << i;
        }
        // "To": the opposite direction, from the same burst.
        burst.par.directionFrom = 0;
        WaveLibResults to;
        FeedBurst(burst, to);
        ASSERT_TRUE(to.processed);
        EXPECT_LE(AngleDiff(to.par.dirTp, from + 180.0), 3.0) << to.par.dirTp;
        EXPECT_LE(AngleDiff(to.par.mdir, from + 180.0), 3.0) << to.par.mdir;
        // The compass offset is added to every direction.
        burst.par.directionFrom = 1;
        burst.par.directionalOffsetDeg = 10.0f;
        WaveLibResults turned;
        FeedBurst(burst, turned);
        ASSERT_TRUE(turned.processed);
        EXPECT_LE(AngleDiff(turned.par.mdir, from + 10.0), 3.0) << turned.par.mdir;
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, LongCrested, ::testing::ValuesIn(kMethods),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

class Spread : public ::testing::TestWithParam<MethodCase> {};

TEST_P(Spread, CosTwoSGivesItsFirstOrderSpread) {
    const MethodCase& m = GetParam();
    const double s = 10.0, from = 160.0;
    const SynthSea sea =
        SynthSea::Jonswap(1.5, 9.0, 0.05, 0.35, 1024, 4, from + 180.0).WithSpread(s);
    WaveLibResults r;
    FeedBurst(DirectionalBurst(m, sea), r);
    ASSERT_TRUE(r.processed);
    ExpectDirectionalEncodable(r);
    const double r1 = s / (s + 1.0);
    const double spread = std::sqrt(2.0 * (1.0 - r1)) * 180.0 / kPi;  // 24.4 degrees
    for (int i : EnergeticBins(r, 0.25)) {
        const double a1 = r.spectrum.values[kWaveArrayA1][i];
        const double b1 = r.spectrum.values[kWaveArrayB1][i];
        EXPECT_NEAR(std::hypot(a1, b1), r1, 0.05) << i;
        EXPECT_NEAR(r.spectrum.values[kWaveArraySpread][i], spread, 5.0) << i;
        EXPECT_LE(AngleDiff(r.spectrum.values[kWaveArrayDirection][i], from), 5.0) << i;
    }
    // A single-peaked sea gives a single-peaked distribution near its direction (for a broad
    // sea the top is flat, and where it lies follows small differences between the first- and
    // second-order directions).
    for (int i : EnergeticBins(r, 0.5)) {
        int peak = 0, maxima = 0;
        for (int d = 0; d < kWaveLibDirections; ++d) {
            const float v = r.direction->values[i][d];
            if (v > r.direction->values[i][peak]) peak = d;
            if (v > r.direction->values[i][(d + 89) % 90] &&
                v >= r.direction->values[i][(d + 1) % 90])
                ++maxima;
        }
        EXPECT_EQ(maxima, 1) << i;
        EXPECT_LE(AngleDiff(4.0 * peak, from), 12.0) << i;
    }
    EXPECT_NEAR(r.par.sprTp, spread, 5.0);
    EXPECT_NEAR(r.par.ui, r1, 0.05);
}

// A single-peaked symmetric sea gives a distribution that peaks at its direction, whatever
// the method: live, with energy, and from the coefficients handed back. The estimated
// second-order direction differs from the first-order one by a degree or so (sampling), which
// the broad top of this sea's distribution would turn into several degrees.
TEST_P(Spread, DistributionPeaksAtTheSeasDirection) {
    const MethodCase& m = GetParam();
    for (double from : {160.0, 20.0, 250.0}) {
        SCOPED_TRACE(from);
        const SynthSea sea =
            SynthSea::Jonswap(1.5, 9.0, 0.05, 0.35, 1024, 4, from + 180.0).WithSpread(10.0);
        WaveLibFullRun run;
        RunBurstFully(DirectionalBurst(m, sea), run);
        ASSERT_TRUE(run.live.processed);
        ASSERT_TRUE(run.handedBack);
        ASSERT_GT(+run.live.par.tp, 0.0f);
        const int bin = static_cast<int>(std::lround((1.0 / run.live.par.tp - 0.02) / 0.01));
        ASSERT_GE(bin, 0);
        const auto peak = [bin](const auto& spectrum) {
            int p = 0;
            for (int d = 0; d < kWaveLibDirections; ++d)
                if (spectrum.values[bin][d] > spectrum.values[bin][p]) p = d;
            return 4.0 * p;
        };
        EXPECT_LE(AngleDiff(peak(*run.live.direction), from), 3.0);
        EXPECT_LE(AngleDiff(peak(*run.energy), from), 3.0);
        EXPECT_LE(AngleDiff(peak(*run.backDirection), from), 3.0);
        EXPECT_LE(AngleDiff(peak(*run.backEnergy), from), 3.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, Spread, ::testing::ValuesIn(kMethods),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Waves from opposite sides in like measure at the peak leave no direction: the first-order
// coefficients there are short, and the direction-ambiguity bit says so (in the band words
// too). One sea alone, or no method, never raises it.

class Ambiguity : public ::testing::TestWithParam<MethodCase> {};

TEST_P(Ambiguity, OppositeSeasAtThePeakRaiseTheBit) {
    const MethodCase& m = GetParam();
    const SynthSea east = SynthSea::Jonswap(1.2, 9.0, 0.05, 0.35, 1024, 11, 90.0);
    const SynthSea west = SynthSea::Jonswap(1.2, 9.0, 0.05, 0.35, 1024, 12, 270.0);
    struct Case {
        SynthSea sea;
        int32_t method;
        bool ambiguous;
    };
    for (const Case& c : {Case{east.With(west), m.method, true}, Case{east, m.method, false},
                          Case{east.With(west), kWaveMethodNone, false}}) {
        SCOPED_TRACE(c.ambiguous);
        SynthBurst burst = DirectionalBurst(m, c.sea);
        burst.par.method = c.method;
        WaveLibResults r;
        FeedBurst(burst, r);
        ASSERT_TRUE(r.processed);
        const int32_t expected = c.ambiguous ? kWaveErrDirectionAmbiguity : 0;
        EXPECT_EQ(r.par.err & kWaveErrDirectionAmbiguity, expected);
        for (const WaveBandEstimate& b : r.bands)
            EXPECT_EQ(b.errorWord & kWaveErrDirectionAmbiguity, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, Ambiguity, ::testing::ValuesIn(kMethods),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

TEST(WaveDirection, TwoSystemsAreFoundAtTheirFrequencies) {
    const double swellFrom = 300.0, seaFrom = 45.0;
    const SynthSea swell = SynthSea::Jonswap(1.0, 12.0, 0.05, 0.11, 1024, 5, swellFrom + 180.0);
    const SynthSea wind = SynthSea::Jonswap(0.8, 4.5, 0.21, 0.34, 1024, 6, seaFrom + 180.0);
    for (const MethodCase& m : {kMethods[1], kMethods[2]}) {
        SCOPED_TRACE(m.name);
        WaveLibResults r;
        FeedBurst(DirectionalBurst(m, swell.With(wind)), r);
        ASSERT_TRUE(r.processed);
        ExpectDirectionalEncodable(r);
        const auto dir = [&](int i) { return r.spectrum.values[kWaveArrayDirection][i]; };
        for (int i : {6, 7}) EXPECT_LE(AngleDiff(dir(i), swellFrom), 5.0) << BinHz(i);
        for (int i : {20, 22}) EXPECT_LE(AngleDiff(dir(i), seaFrom), 5.0) << BinHz(i);
        // The bands split at 0.2 Hz: each has its own system's direction.
        EXPECT_LE(AngleDiff(r.bands[0].mdir, swellFrom), 5.0) << r.bands[0].mdir;
        EXPECT_LE(AngleDiff(r.bands[1].mdir, seaFrom), 5.0) << r.bands[1].mdir;
        EXPECT_LE(AngleDiff(r.bands[0].dirTp, swellFrom), 5.0) << r.bands[0].dirTp;
        EXPECT_LE(AngleDiff(r.bands[1].dirTp, seaFrom), 5.0) << r.bands[1].dirTp;
    }
}

// A burst stored as the processed records store it (coefficients as v x 32767 in 16 bits, no
// direction or spread arrays) and handed back gives the live burst's directional spectra.
TEST(WaveDirection, ReloadedCoefficientsGiveTheLiveSpectra) {
    const SynthSea sea = SynthSea::Jonswap(1.5, 9.0, 0.05, 0.35, 1024, 8, 20.0).WithSpread(6.0);
    WaveLibResults live;
    FeedBurst(DirectionalBurst(kMethods[3], sea), live);
    ASSERT_TRUE(live.processed);
    auto liveEnergy = std::make_unique<FullDirSpectraWithEnergy>();
    KVGetFullDirSpectraWithEnergy(liveEnergy.get());

    // Something else runs through the library in between.
    WaveLibResults other;
    FeedBurst(DirectionalBurst(kMethods[0], SynthSea::Monochromatic(0.4, 0.12, 90.0)), other);
    ASSERT_TRUE(other.processed);

    auto stored = std::make_unique<WaveSpectrumBlock>(live.spectrum);
    for (int k = kWaveArrayA1; k <= kWaveArrayB2; ++k)
        for (int i = 0; i < kWaveLibSpectrumValues; ++i) {
            const float v = stored->values[k][i];
            stored->values[k][i] =
                v == -9.0f ? -9.0f : static_cast<float>(std::lround(v * 32767.0) / 32767.0);
        }
    for (int i = 0; i < kWaveLibSpectrumValues; ++i)
        stored->values[kWaveArrayDirection][i] = stored->values[kWaveArraySpread][i] = -9.0f;
    // As the driver: the spectrum used, then the coefficients, then both spectra.
    auto used = std::make_unique<SpectraUsed>();
    used->type = live.par.spec;
    used->frequencies = stored->frequencies;
    used->astFrequencies = stored->astFrequencies;
    const int array = used->type == 0 ? 0 : used->type == 1 ? 5 : 6;
    for (int i = 0; i < kWaveLibSpectrumValues; ++i) used->values[i] = stored->values[array][i];
    KVSetSpectraUsed(used.get());
    ASSERT_TRUE(KVSetFourierCoefficientSpectra(stored.get()));
    auto reloaded = std::make_unique<FullWaveDirSpectrum>();
    auto reloadedEnergy = std::make_unique<FullDirSpectraWithEnergy>();
    KVGetFullWaveDirSpectrum(reloaded.get());
    KVGetFullDirSpectraWithEnergy(reloadedEnergy.get());
    int rows = 0;
    for (int f = 0; f < kWaveLibSpectrumValues; ++f) {
        float top = 0.0f, topEnergy = 0.0f;
        for (int d = 0; d < kWaveLibDirections; ++d) {
            top = std::max(top, +live.direction->values[f][d]);
            topEnergy = std::max(topEnergy, +liveEnergy->values[f][d]);
        }
        if (live.direction->values[f][0] != -9.0f) ++rows;
        for (int d = 0; d < kWaveLibDirections; ++d) {
            EXPECT_NEAR(reloaded->values[f][d], live.direction->values[f][d], 2e-3 * top + 1e-7)
                << f << " " << d;
            EXPECT_NEAR(reloadedEnergy->values[f][d], liveEnergy->values[f][d],
                        2e-3 * topEnergy + 1e-9)
                << f << " " << d;
        }
    }
    EXPECT_GT(rows, 10);
    // The direction and spread arrays are filled again from the coefficients.
    auto back = std::make_unique<WaveSpectrumBlock>();
    KVGetWaveSpectrum(back.get());
    for (int i = 0; i < kWaveLibSpectrumValues; ++i) {
        for (int k : {kWaveArrayDirection, kWaveArraySpread}) {
            const float l = live.spectrum.values[k][i], b = back->values[k][i];
            if (l == -9.0f)
                EXPECT_FLOAT_EQ(b, -9.0f);
            else
                EXPECT_LE(AngleDiff(b, l), 0.05) << k << " " << i;
        }
    }
}

TEST(WaveDirection, NoDirectionsWithoutAMethod) {
    SynthBurst burst = DirectionalBurst(kMethods[0], SynthSea::Monochromatic(0.5, 0.1, 90.0));
    burst.par.method = kWaveMethodNone;
    WaveLibResults r;
    FeedBurst(burst, r);
    ASSERT_TRUE(r.processed);
    EXPECT_GT(+r.par.hm0, 0.0f);
    for (float v : {r.par.dirTp, r.par.sprTp, r.par.mdir, r.par.ui}) EXPECT_FLOAT_EQ(v, -9.0f);
    for (int k = kWaveArrayDirection; k <= kWaveArrayB2; ++k)
        for (int i = 0; i < kWaveLibSpectrumValues; ++i)
            EXPECT_FLOAT_EQ(r.spectrum.values[k][i], -9.0f);
    for (int d = 0; d < kWaveLibDirections; ++d) EXPECT_FLOAT_EQ(r.direction->values[8][d], -9.0f);
}

// Handed-back coefficients outside [-1, 1] or not finite count as missing.
TEST(WaveDirection, HandBackTakesOnlyCoefficientsOfADistribution) {
    auto block = std::make_unique<WaveSpectrumBlock>();
    block->frequencies = 3;
    block->astFrequencies = 3;
    for (int k = 0; k < kWaveLibSpectrumArrays; ++k)
        for (int i = 0; i < kWaveLibSpectrumValues; ++i) block->values[k][i] = -9.0f;
    const float coef[3][4] = {{0.0f, 0.9f, -0.7f, 0.0f},  // towards the north
                              {1.5f, 0.0f, 0.0f, 0.0f},
                              {std::nanf(""), 0.0f, 0.0f, 0.0f}};
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 4; ++k) block->values[kWaveArrayA1 + k][i] = coef[i][k];
        block->values[kWaveArrayAst][i] = 2.0f;
    }
    const WaveLibProcPar par = DefaultWaveProcPar();  // "From", spectrum "Optimized" (AST)
    QV3RTSetProcPar(&par);
    ASSERT_TRUE(KVSetFourierCoefficientSpectra(block.get()));
    auto dist = std::make_unique<FullWaveDirSpectrum>();
    auto energy = std::make_unique<FullDirSpectraWithEnergy>();
    KVGetFullWaveDirSpectrum(dist.get());
    KVGetFullDirSpectraWithEnergy(energy.get());
    // Travelling towards the north: from 180 degrees.
    int peak = 0;
    for (int d = 0; d < kWaveLibDirections; ++d)
        if (dist->values[0][d] > dist->values[0][peak]) peak = d;
    EXPECT_EQ(peak, 45);
    EXPECT_FLOAT_EQ(energy->values[0][peak], 2.0f * dist->values[0][peak]);
    for (int f : {1, 2, 3, 199}) {
        EXPECT_FLOAT_EQ(dist->values[f][0], -9.0f) << f;
        EXPECT_FLOAT_EQ(energy->values[f][0], -9.0f) << f;
    }
    auto back = std::make_unique<WaveSpectrumBlock>();
    KVGetWaveSpectrum(back.get());
    EXPECT_NEAR(back->values[kWaveArrayDirection][0], 180.0f, 1e-3);
    EXPECT_NEAR(back->values[kWaveArraySpread][0], std::sqrt(0.2) * 180.0 / kPi, 1e-3);
    EXPECT_FLOAT_EQ(back->values[kWaveArrayDirection][1], -9.0f);
    // Counts beyond the arrays are refused.
    block->frequencies = 201;
    EXPECT_FALSE(KVSetFourierCoefficientSpectra(block.get()));
    EXPECT_FALSE(KVSetFourierCoefficientSpectra(nullptr));
}

}  // namespace
