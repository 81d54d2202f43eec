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

TEST(WaveDriverOnLibrary, SyntheticBurstGivesItsHeight) {
    SynthInstrument inst;
    inst.samples = 1024;
    const SynthSea sea = SynthSea::Monochromatic(0.5, 0.1037, 40.0);
    const SynthBurst burst = SynthesiseBurst(sea, inst);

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

    FixtureWaveHeader h;
    h.samples = burst.header.samples;
    h.cells = static_cast<uint16_t>(burst.header.cells);
    h.astWindowStart = burst.header.astWindowStartCounts;
    h.battery = static_cast<uint16_t>(std::lround(burst.header.batteryV * 10.0));
    h.soundSpeed = static_cast<uint16_t>(std::lround(burst.header.soundSpeedMs * 10.0));
    h.heading = static_cast<uint16_t>(std::lround(burst.header.headingDeg * 100.0));
    h.cellSizeCounts = burst.header.cellSizeCounts;
    for (int b = 0; b < 4; ++b) h.noise[b] = static_cast<uint8_t>(burst.header.noise[b]);
    const FixtureBytes hr = WaveHeaderRecord(h);
    ASSERT_TRUE(w->AddRecord(nullptr, hr.data(), hr.size(), true));

    const int beams = s.beams, cells = burst.header.cells;
    for (const WaveLibSampleProfile& p : burst.profiles) {
        FixtureWaveSample x;
        x.beams = beams;
        x.cells = cells;
        x.pressure = p.pressureDbar;
        x.astDistance = p.astDistanceM;
        x.leDistance = p.leDistanceM;
        x.heading = static_cast<uint16_t>(std::lround(p.headingDeg * 100.0));
        x.pitch = static_cast<int16_t>(std::lround(p.pitchDeg * 100.0));
        x.roll = static_cast<int16_t>(std::lround(p.rollDeg * 100.0));
        for (int b = 0; b < beams; ++b)
            for (int c = 0; c < cells; ++c) {
                x.velocity.push_back(Val(p.velocityMmS[b][c]));
                x.amplitude.push_back(Val(p.amplitude[b][c]));
                x.correlation.push_back(Val(p.correlation[b][c]));
            }
        const FixtureBytes r = WaveSampleRecord(x);
        ASSERT_TRUE(w->AddRecord(nullptr, r.data(), r.size(), p.present != 0));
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
    EXPECT_EQ(w->GetProfilesPassed(), 1024);
    const float hm0 = w->GetWaveParameters().hm0;
    EXPECT_GT(hm0, 0.0f);
    EXPECT_NEAR(hm0, sea.Hm0(), 0.1 * sea.Hm0());
    EXPECT_GT(Val(w->GetSpectrum().frequencies), 0);
}

}  // namespace
