// The raw wave document on a plan file extracted from a recording of
// synthetic seas: the wave record is set up from the file, and the shown
// burst processed on the fly gives the sea it was made from.
#include <gtest/gtest.h>

#include <cmath>

#include "documents/bursttsdoc.h"
#include "documents/burstvalues.h"
#include "tests/documents/wavedoctest.h"

using namespace wavedoctest;

namespace {

const FixtureClock kStart{2022, 9, 1, 6, 0, 0};

SynthInstrument Instrument() {
    SynthInstrument inst;
    inst.samples = 1024;
    inst.cells = 8;
    inst.velocityRangeMs = 1.25;  // the configuration text's
    return inst;
}

class SynthPlan : public WaveDocTest {
  protected:
    void SetUp() override {
        WaveDocTest::SetUp();
        path = ExtractSynthPlan(dir, Instrument(), seas, 3600, kStart);
        ASSERT_FALSE(path.empty());
        ASSERT_TRUE(Open(doc, path));
        const int ids[] = {kWaveBattery};
        ASSERT_EQ(doc.GetTimeSeries(0x31, 1, ids, nullptr, nullptr), 2);
    }

    const std::vector<SynthSea> seas = {SynthSea::Monochromatic(0.5, 0.1, 40.0),
                                        SynthSea::Monochromatic(0.3, 0.125, 200.0)};
    std::string path;
    CBurstTSDoc doc;
};

TEST_F(SynthPlan, TheWaveRecordIsSetUpFromThePlanFile) {
    ASSERT_TRUE(doc.IsQv3rtInstrument());
    ASSERT_TRUE(doc.IsAstInstrument());
    const WaveDataSetup& s = doc.GetWaveData().GetSetup();
    const SynthInstrument inst = Instrument();
    EXPECT_EQ(s.fileType, 3);
    EXPECT_EQ(s.samplingRateCode, 2);  // Hz, for the newer platform
    EXPECT_EQ(s.samplesPerBurst, 1024);
    EXPECT_DOUBLE_EQ(s.frequency, 1000000.0);
    EXPECT_DOUBLE_EQ(s.beamAngle, 25.0);
    EXPECT_DOUBLE_EQ(s.forwarded[1], 90.0);
    EXPECT_DOUBLE_EQ(s.forwarded[3], 270.0);
    EXPECT_EQ(s.coordinateSystem, 2);
    EXPECT_EQ(s.beams, 4);
    EXPECT_NEAR(s.cellSize, inst.cellSizeM, 1e-9);
    EXPECT_NEAR(s.blanking, inst.blankingM * 100.0, 1e-9);
    EXPECT_DOUBLE_EQ(s.planValue, 1.25);
    EXPECT_EQ(s.astFlag, 1);
    EXPECT_DOUBLE_EQ(doc.GetSampleInterval(), 0.5);
    // The reading defaults of the newer platform at 2 Hz.
    EXPECT_DOUBLE_EQ(workspace->m_waveProcParam.EndFrequency, 0.99);
    EXPECT_EQ(workspace->m_waveProcParam.WaveMethod, 4);
}

TEST_F(SynthPlan, TheShownBurstGivesItsSea) {
    for (int k = 0; k < 2; ++k) {
        // The spectra process the burst that the sample series read.
        doc.GoToBurst(k);
        const int none[] = {kWavePressureSpectrum};
        EXPECT_EQ(doc.GetSpectrum(1, none, nullptr, nullptr), 0);
        ASSERT_TRUE(doc.LoadCurrentBurst());
        const int ids[] = {kWavePressureSpectrum, kWaveAstSpectrum, kWaveSpread};
        const float* x = nullptr;
        const float* y = nullptr;
        const int f = doc.GetSpectrum(3, ids, &x, &y);
        ASSERT_EQ(f, 98) << k;
        const WaveParameters& p = doc.GetWaveData().GetWaveParameters();
        EXPECT_EQ(Val(p.err) & (kWaveFlagUnreliable | kWaveFlagNeverProcessed), 0) << k;
        EXPECT_NEAR(doc.GetValue(0, kWaveHm0), seas[k].Hm0(), 0.1 * seas[k].Hm0()) << k;
        EXPECT_NEAR(doc.GetValue(0, kWaveTp), 1.0 / seas[k].peakHz, 1.0) << k;
        // The surface-tracking spectrum peaks at the sea's frequency.
        int peak = 0;
        for (int i = 1; i < f; ++i)
            if (y[f + i] > y[f + peak]) peak = i;
        EXPECT_NEAR(x[f + peak], seas[k].peakHz, 0.015) << k;
    }
    // Its directional spectrum: 37 directions of the ordinary axis.
    doc.GoToBurst(0);
    ASSERT_TRUE(doc.LoadCurrentBurst());
    double scale = 0.0;
    const float *f = nullptr, *d = nullptr, *v = nullptr;
    const int n = doc.GetDirectionSpectrum(37, kWaveAstSpectrum, &scale, &f, &d, &v);
    ASSERT_EQ(n, doc.GetWaveData().GetFrequencyCount());
    EXPECT_GT(scale, 0.0);
    EXPECT_NE(scale, 0.25);
}

TEST_F(SynthPlan, SampleSeriesOfTheNewerPlatformAreNotDoubled) {
    doc.GoToBurst(1);
    const int ids[] = {kWaveSamplePressure, kWaveAstCorrelation, kWaveAstDistance};
    const double* t = nullptr;
    const float* v = nullptr;
    ASSERT_EQ(doc.GetBurstSeries(3, ids, &t, &v), 1024);
    EXPECT_NEAR(t[1] - t[0], 0.5 / 86400.0, 1e-10);
    EXPECT_DOUBLE_EQ(t[0], DateOf(FixtureClockAfter(kStart, 3600)));
    // Pressure near the instrument's depth; surface-tracking distance and
    // correlation from the processed burst.
    EXPECT_NEAR(v[10], 9.5, 1.0);
    EXPECT_NE(v[1024 + 10], -99999.0f);
    EXPECT_GE(v[1024 + 10], 0.0f);
    EXPECT_NEAR(v[2048 + 10], 9.5, 1.0);
}

}  // namespace
