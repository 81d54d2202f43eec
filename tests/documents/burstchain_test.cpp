// The whole road of a wave burst: a synthetic recording, its extraction into
// a plan file, a processing run into the processed file, and the processed
// wave document, whose wave parameters per burst are those the raw wave
// document computes on the fly for the same burst.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "documents/bursttsdoc.h"
#include "documents/bursttsprocdoc.h"
#include "documents/burstvalues.h"
#include "tests/documents/wavedoctest.h"

using namespace wavedoctest;

namespace {

const FixtureClock kStart{2023, 3, 4, 0, 0, 0};

TEST_F(WaveDocTest, ProcessedBurstsEqualTheRawDocumentsOnTheFlyResults) {
    SynthInstrument inst;
    inst.samples = 1024;
    inst.cells = 6;
    inst.velocityRangeMs = 1.25;
    const std::vector<SynthSea> seas = {
        SynthSea::Jonswap(1.2, 8.0, 0.05, 0.45, 512.0, 3, 60.0).WithSpread(6.0),
        SynthSea::Monochromatic(0.4, 0.12, 200.0),
        SynthSea::Jonswap(0.7, 6.0, 0.05, 0.45, 512.0, 5, 300.0).WithSpread(4.0),
    };
    const std::string plan = ExtractSynthPlan(dir, inst, seas, 3600, kStart);
    ASSERT_FALSE(plan.empty());

    // The data set as the open-data road reads it: the raw wave document
    // loads the plan and sets the wave parameters from it.
    ASSERT_TRUE(workspace->LocateDataFiles(plan));
    CBurstTSDoc raw;
    ASSERT_TRUE(Open(raw, plan));
    const int ids[] = {kWaveBattery};
    ASSERT_EQ(raw.GetTimeSeries(CBurstTSDoc::kRawIndexType, 1, ids, nullptr, nullptr), 3);
    ASSERT_NE(workspace->m_rawFileInfo.m_config.astOption, 0);
    ASSERT_EQ(workspace->m_waveProcParam.WaveMethod, 4);

    // What the raw document gives for each burst, with the parameters the
    // run takes.
    std::vector<float> hm0, tp, dirTp, h3;
    // The mean direction and spread per frequency of each burst.
    std::vector<std::vector<float>> direction(3), spread(3);
    for (int k = 0; k < 3; ++k) {
        raw.GoToBurst(k);
        ASSERT_TRUE(raw.LoadCurrentBurst()) << k;
        ASSERT_TRUE(raw.ProcessShownBurst()) << k;
        for (int i = 0; i < raw.GetWaveData().GetFrequencyCount(); ++i) {
            direction[static_cast<size_t>(k)].push_back(raw.GetValue(i, kWaveDirection));
            spread[static_cast<size_t>(k)].push_back(raw.GetValue(i, kWaveSpread));
        }
        hm0.push_back(raw.GetValue(0, kWaveHm0));
        tp.push_back(raw.GetValue(0, kWaveTp));
        dirTp.push_back(raw.GetValue(0, kWaveDirTp));
        h3.push_back(raw.GetValue(0, kWaveH3));
        EXPECT_NEAR(hm0.back(), seas[static_cast<size_t>(k)].Hm0(),
                    0.15 * seas[static_cast<size_t>(k)].Hm0())
            << k;
    }

    // The processing run, then the processed wave document.
    ASSERT_TRUE(workspace->ProcessRawFile(nullptr, ProcessingRunOptions{1}));
    const std::string processed = workspace->GetProcessedFilePath();
    CBurstTSProcDoc doc;
    ASSERT_TRUE(Open(doc, processed));
    const int params[] = {kWaveHm0, kWaveTp};
    const float* values = nullptr;
    ASSERT_EQ(doc.GetTimeSeries(CBurstTSDoc::kProcessedIndexType, 2, params, nullptr, &values), 3);
    for (int k = 0; k < 3; ++k) {
        // The processed file keeps heights to the millimetre and periods and
        // directions to the hundredth, cut off toward zero.
        EXPECT_NEAR(values[k], hm0[static_cast<size_t>(k)], 0.0011) << k;
        EXPECT_NEAR(values[3 + k], tp[static_cast<size_t>(k)], 0.011) << k;
        doc.GoToBurst(k);
        ASSERT_TRUE(doc.LoadShownProcessedBurst()) << k;
        EXPECT_NEAR(doc.GetValue(0, kWaveHm0), hm0[static_cast<size_t>(k)], 0.0011) << k;
        EXPECT_NEAR(doc.GetValue(0, kWaveTp), tp[static_cast<size_t>(k)], 0.011) << k;
        EXPECT_NEAR(doc.GetValue(0, kWaveDirTp), dirTp[static_cast<size_t>(k)], 0.011) << k;
        EXPECT_NEAR(doc.GetValue(0, kWaveH3), h3[static_cast<size_t>(k)], 0.0011) << k;
        EXPECT_NE(doc.GetWaveData().IsResultValid(), 0) << k;
        // The file stores no direction per frequency: the one the stored
        // Fourier coefficients give is the run's, to their last digit.
        const std::vector<float>& dir = direction[static_cast<size_t>(k)];
        ASSERT_EQ(doc.GetWaveData().GetFrequencyCount(), static_cast<int>(dir.size())) << k;
        int directions = 0;
        for (size_t i = 0; i < dir.size(); ++i) {
            const int f = static_cast<int>(i);
            const float d = doc.GetValue(f, kWaveDirection);
            if (dir[i] >= 0.0f) {
                ++directions;
                const float turn = std::fabs(d - dir[i]);
                EXPECT_LT(std::min(turn, 360.0f - turn), 0.05f) << k << " " << i;
            } else {
                EXPECT_LT(d, 0.0f) << k << " " << i;
            }
            EXPECT_NEAR(doc.GetValue(f, kWaveSpread), spread[static_cast<size_t>(k)][i], 0.05f)
                << k << " " << i;
        }
        EXPECT_GE(directions, 20) << k;
    }
}

}  // namespace
