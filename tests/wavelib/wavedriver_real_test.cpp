// The wave driver against the real wave library: a synthetic burst written as burst header
// and sample records, collected and processed by CWaveDataEx.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/wavedataex.h"
#include "tests/fixtures/waverecords.h"
#include "tests/fixtures/wavesynth.h"

namespace {

// A copy of a packed record's field, for the test macros that take references.
template <class T>
constexpr T Val(T v) {
    return v;
}

// Follows the order a driver client must keep: Setup, then the burst header, then the samples
// until the burst is complete, then SetupProcessing and ProcessBurst, and only then the result
// getters.
TEST(WaveDriverOnLibrary, SyntheticBurstGivesItsHeight) {
    SynthInstrument inst;
    inst.samples = 1024;
    const SynthSea sea = SynthSea::Monochromatic(0.5, 0.1037, 40.0);
    const SynthBurst burst = SynthesiseBurst(sea, inst);

    // Every geometry and rate field is copied from the synthetic burst, so the driver decodes the
    // records with the same set-up that produced them.
    WaveDataSetup s;
    s.fileType = 3;
    s.pings = burst.config.pings;
    s.samplingRateCode = burst.config.samplingRateCode;
    s.samplesPerBurst = burst.config.samplesPerBurst;
    s.frequency = burst.config.acousticFrequencyHz;
    s.beamAngle = burst.config.beamAngleDeg;
    for (int i = 0; i < 4; ++i) s.forwarded[i] = burst.config.forwarded[i];
    s.coordinateSystem = burst.config.coordinateSystem;
    s.beams = burst.config.beams;
    for (int i = 0; i < 16; ++i) s.beamMatrix[i] = burst.config.beamMatrixQ12[i];
    s.blanking = burst.header.blankingM * 100.0;  // cm
    s.cellSize = burst.header.cellSizeM;
    s.planValue = burst.config.velocityRangeMs;

    auto w = std::make_unique<CWaveDataEx>();
    w->Setup(s);

    const FixtureBytes hr = SynthBurstHeaderRecord(burst, FixtureClock{});
    ASSERT_TRUE(w->AddRecord(nullptr, hr.data(), hr.size(), true));

    const std::vector<FixtureBytes> samples = SynthBurstSampleRecords(burst, s.beams);
    ASSERT_EQ(samples.size(), burst.profiles.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        const FixtureBytes& r = samples[i];
        // A missing profile is still handed over, only marked false, so the driver's sample count
        // keeps pace with the burst and it can become complete.
        ASSERT_TRUE(w->AddRecord(nullptr, r.data(), r.size(), burst.profiles[i].present != 0));
    }
    ASSERT_TRUE(w->IsBurstComplete());
    ASSERT_TRUE(w->IsBurstValid());

    WaveProcParRecord par{};
    par.method = 4;
    par.startFrequency = 0.02f;
    par.endFrequency = 0.49f;
    par.astStartFrequency = 0.02f;
    par.astEndFrequency = 0.99f;
    par.frequencyStep = 0.01f;
    par.mountingHeight = static_cast<float>(inst.mountingHeightM);
    par.smoothingBins = 64;
    par.smoothingBins2 = 64;
    par.spectrumSelected = 2;
    par.beamsIncluded = 31;
    par.count = 90;
    par.directionFrom = 1;
    par.waveCellMinDepth = 80.0f;
    w->SetupProcessing(par);
    w->ProcessBurst(false);

    ASSERT_NE(w->IsResultValid(), 0);
    // No gaps were asked for, so all 1024 synthesised samples must pass.
    EXPECT_EQ(w->GetProfilesPassed(), 1024);
    const float hm0 = w->GetWaveParameters().hm0;
    EXPECT_GT(hm0, 0.0f);
    // An amplitude of 0.5 m gives Hm0 = 2 sqrt(2) * 0.5, about 1.41 m, so results from about 1.27
    // to 1.56 m are accepted.
    EXPECT_NEAR(hm0, sea.Hm0(), 0.1 * sea.Hm0());
    EXPECT_GT(Val(w->GetSpectrum().frequencies), 0);
}

}  // namespace
