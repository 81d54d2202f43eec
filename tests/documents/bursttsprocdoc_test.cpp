// The processed wave document: its load of a processed file, the processed
// bursts, their values and spectra, and the spectrogram.
#include "documents/bursttsprocdoc.h"

#include <gtest/gtest.h>

#include "documents/burstvalues.h"
#include "tests/documents/wavedoctest.h"

using namespace wavedoctest;

namespace {

const FixtureClock kStart{2021, 2, 3, 0, 0, 0};

FixtureClock Hour(int k) { return FixtureClockAfter(kStart, 3600 * static_cast<int64_t>(k)); }

class ProcDoc : public WaveDocTest {
  protected:
    // A processed file of bursts at the given hours, opened; the index
    // built.
    void Load(const std::vector<int>& hours, const char* name = "site_B0.klb",
              const std::function<void(int, FixtureWaveBurst&)>& edit = nullptr) {
        std::vector<FixtureWaveBurst> bursts;
        for (int k : hours) {
            bursts.push_back(ProcessedBurst(Hour(k), k));
            if (edit) edit(k, bursts.back());
        }
        path = dir.File(name);
        ASSERT_TRUE(WriteProcessedFile(path, bursts));
        ASSERT_TRUE(Open(doc, path));
        const int ids[] = {kWaveHm0};
        count = doc.GetTimeSeries(CBurstTSDoc::kProcessedIndexType, 1, ids, &times, &values);
    }

    CBurstTSProcDoc doc;
    std::string path;
    int count = 0;
    const double* times = nullptr;
    const float* values = nullptr;
};

// Its record span is under a second, yet the file is whole: one slot that
// shows its burst.
TEST_F(ProcDoc, AFileOfOneBurstShowsIt) {
    Load({0}, "one.klb");
    EXPECT_TRUE(prompt.Texts().empty());
    ASSERT_EQ(count, 1);
    EXPECT_FLOAT_EQ(values[0], 1.0f);
    EXPECT_DOUBLE_EQ(times[0], DateOf(Hour(0)));
    ASSERT_TRUE(doc.LoadShownProcessedBurst());
    EXPECT_FLOAT_EQ(doc.GetValue(0, kWaveTp), 8.0f);
}

TEST_F(ProcDoc, ProcessedFileWithACapitalExtensionIsRecognised) {
    Load({0, 1, 2}, "SITE_B0.KLB");
    EXPECT_EQ(workspace->m_processedFileInfo.m_stream2.m_recordId, 0x60);
    EXPECT_EQ(workspace->m_processedFileInfo.m_path, path);
    EXPECT_TRUE(workspace->m_rawFileInfo.m_path.empty());
    EXPECT_EQ(doc.GetTitle(), "SITE_B0:wave");
    ASSERT_EQ(count, 3);
    EXPECT_FLOAT_EQ(values[0], 1.0f);
    EXPECT_FLOAT_EQ(values[2], 1.2f);
    EXPECT_DOUBLE_EQ(times[1], DateOf(Hour(1)));
    // The wave parameters come from the file, and the wave record is set up
    // with them.
    EXPECT_EQ(workspace->m_waveProcParam.WaveMethod, 4);
    EXPECT_DOUBLE_EQ(workspace->m_waveProcParam.AstEndFrequency, 0.99);
    EXPECT_EQ(doc.GetWaveData().GetFrequencyCount(), 48);
}

TEST_F(ProcDoc, TheShownBurstIsItsRecordsOfOneClock) {
    Load({0, 1, 2});
    doc.GoToBurst(1);
    ASSERT_TRUE(doc.LoadShownProcessedBurst());
    EXPECT_FLOAT_EQ(doc.GetValue(0, kWaveHm0), 1.1f);
    EXPECT_FLOAT_EQ(doc.GetValue(0, kWaveTp), 9.0f);
    EXPECT_FLOAT_EQ(doc.GetValue(0, kWaveDirTp), 90.0f);
    EXPECT_FLOAT_EQ(doc.GetValue(5, kWavePressureSpectrum), 0.1f);
    EXPECT_FLOAT_EQ(doc.GetValue(97, kWaveAstSpectrum), 0.2f);
    EXPECT_EQ(doc.GetValue(48, kWavePressureSpectrum), -99999.0f);
    EXPECT_EQ(doc.GetValue(98, kWaveAstSpectrum), -99999.0f);
    // The used spectrum follows the parameters' spectrum type (3 here).
    EXPECT_FLOAT_EQ(doc.GetValue(60, kWaveUsedSpectrum), 0.2f);
    EXPECT_EQ(CSystemTime(doc.GetWaveData().GetBurstTime()), TimeOf(Hour(1)));
    EXPECT_NE(doc.GetWaveData().IsResultValid(), 0);
    // Without an index nothing is read.
    CBurstTSProcDoc fresh;
    ASSERT_TRUE(Open(fresh, path));
    EXPECT_FALSE(fresh.LoadShownProcessedBurst());
}

TEST_F(ProcDoc, BurstQualityAndParameterValues) {
    Load({0, 1}, "q.klb", [](int, FixtureWaveBurst& b) {
        b.parameters.err = (1 << 0) | (1 << 11);
        b.parameters.missing = 128;
        b.parameters.bad = 32;
        b.parameters.hmax = -9.0f;    // missing in the library's coding
        b.parameters.sprTp = 150.0f;  // no spread
        b.parameters.mdir = 149.5f;
        b.parameters.cellPos = -9.0f;
    });
    ASSERT_TRUE(doc.LoadShownProcessedBurst());
    EXPECT_FLOAT_EQ(doc.GetValue(0, kWaveFirstFlag), 1.0f);     // 203: bit 0
    EXPECT_EQ(doc.GetValue(0, kWaveFirstFlag + 1), -99999.0f);  // 204: bit 1 clear
    EXPECT_FLOAT_EQ(doc.GetValue(0, kWaveLastFlag), 12.0f);     // 214: bit 11
    EXPECT_EQ(doc.GetValue(0, kWaveHmax), -99999.0f);
    EXPECT_EQ(doc.GetValue(0, kWaveSprTp), -99999.0f);
    EXPECT_FLOAT_EQ(doc.GetValue(0, kWaveMeanDirection), 149.5f);
    EXPECT_EQ(doc.GetValue(0, kWaveCellPos), -99999.0f);
    EXPECT_FLOAT_EQ(doc.GetValue(0, kWaveCellPosition), -9.0f);  // 108 as it is
    // Percent of twice the samples per burst (8).
    EXPECT_FLOAT_EQ(doc.GetValue(0, kWaveMissingSamples), 800.0f);
    EXPECT_FLOAT_EQ(doc.GetValue(0, kWaveBadSamples), 200.0f);
}

TEST_F(ProcDoc, ABurstTheLibraryNeverProcessedIsNoResult) {
    Load({0, 1}, "bad.klb",
         [](int k, FixtureWaveBurst& b) { b.parameters.err = k == 0 ? (1 << 5) : 0; });
    ASSERT_TRUE(doc.LoadShownProcessedBurst());
    EXPECT_EQ(doc.GetWaveData().IsResultValid(), 0);
    doc.GoToBurst(-6);
    ASSERT_TRUE(doc.LoadShownProcessedBurst());
    EXPECT_NE(doc.GetWaveData().IsResultValid(), 0);
}

TEST_F(ProcDoc, MethodFourSpectrumRunsOverTheSurfaceTrackingAxis) {
    Load({0, 1});
    const int ids[] = {kWavePressureSpectrum, kWaveAstSpectrum};
    const float* x = nullptr;
    const float* y = nullptr;
    ASSERT_EQ(doc.GetSpectrum(2, ids, &x, &y), 98);
    for (int i = 0; i < 48; ++i) {
        EXPECT_FLOAT_EQ(x[i], static_cast<float>(i * 0.01 + 0.02)) << i;
        EXPECT_FLOAT_EQ(y[i], 0.1f) << i;
    }
    for (int i = 48; i < 98; ++i) {
        EXPECT_FLOAT_EQ(x[i], static_cast<float>(i * 0.01 + 0.02)) << i;
        EXPECT_EQ(y[i], -99999.0f) << i;
    }
    // Surface tracking on its own axis, all 98.
    EXPECT_FLOAT_EQ(x[98 + 97], 0.99f);
    EXPECT_FLOAT_EQ(y[98 + 97], 0.2f);
    // Another method: the ordinary axis.
    workspace->m_waveProcParam.WaveMethod = 3;
    ASSERT_EQ(doc.GetSpectrum(2, ids, &x, &y), 48);
    EXPECT_FLOAT_EQ(x[47], 0.49f);
}

TEST_F(ProcDoc, SpectraOutOfBoundsOrTooSpreadAreMissing) {
    Load({0, 1}, "b.klb", [](int, FixtureWaveBurst& b) { b.parameters.err = 1 << 6; });
    const int ids[] = {kWaveAstSpectrum, kWaveSpread};
    const float* x = nullptr;
    const float* y = nullptr;
    ASSERT_EQ(doc.GetSpectrum(2, ids, &x, &y), 98);
    EXPECT_EQ(y[0], -99999.0f);
    // The AST direction spectrum needs the surface tracking in bounds.
    double scale = 0.0;
    const float *f = nullptr, *d = nullptr, *v = nullptr;
    EXPECT_EQ(doc.GetDirectionSpectrum(37, kWaveAstSpectrum, &scale, &f, &d, &v), 0);
    EXPECT_EQ(f, nullptr);
    EXPECT_GT(doc.GetDirectionSpectrum(37, kWavePressureSpectrum, &scale, &f, &d, &v), 0);
}

TEST_F(ProcDoc, DirectionSpectrumOfTheStoredCoefficients) {
    Load({0, 1});
    double scale = 0.0;
    const float *f = nullptr, *d = nullptr, *v = nullptr;
    ASSERT_EQ(doc.GetDirectionSpectrum(37, kWavePressureSpectrum, &scale, &f, &d, &v), 48);
    // Direction-major: direction j of frequency i at j x 48 + i.
    EXPECT_FLOAT_EQ(f[0], 0.02f);
    EXPECT_FLOAT_EQ(f[36 * 48 + 47], 0.49f);
    EXPECT_FLOAT_EQ(d[0], 0.0f);
    EXPECT_FLOAT_EQ(d[36 * 48], 360.0f);
    float largest = 0.0f;
    for (int k = 0; k < 37 * 48; ++k) {
        EXPECT_GE(v[k], 0.0f);
        largest = std::max(largest, v[k]);
    }
    // The step: nearest, not up.
    EXPECT_DOUBLE_EQ(scale, DirectionSpectrumScale(largest, 37, false));
    // Fewer than two directions have no direction bins.
    EXPECT_EQ(doc.GetDirectionSpectrum(1, kWavePressureSpectrum, &scale, &f, &d, &v), 0);
}

TEST_F(ProcDoc, AFileWithoutSpectraGivesNone) {
    Load({0, 1}, "none.klb", [](int, FixtureWaveBurst& b) { b.spectrum.present = 0; });
    ASSERT_EQ(count, 2);
    EXPECT_FALSE(doc.LoadShownProcessedBurst());
    const int ids[] = {kWavePressureSpectrum};
    const float* x = nullptr;
    const float* y = nullptr;
    EXPECT_EQ(doc.GetSpectrum(1, ids, &x, &y), 0);
    double scale = 0.0;
    const float *f = nullptr, *d = nullptr, *v = nullptr;
    for (int id : {kWavePressureSpectrum, kWaveVelocitySpectrum, kWaveAstSpectrum})
        EXPECT_EQ(doc.GetDirectionSpectrum(37, id, &scale, &f, &d, &v), 0) << id;
}

TEST_F(ProcDoc, DirectionAndSpreadComeFromTheStoredCoefficients) {
    Load({0, 1});
    ASSERT_TRUE(doc.LoadShownProcessedBurst());
    ASSERT_TRUE(doc.SetFourierCoefficients());
    // r1 = 0.5 for every frequency: a spread of sqrt(2 (1 - r1)) = 1 rad.
    EXPECT_NEAR(doc.GetValue(3, kWaveSpread), 57.2958f, 0.01f);
    EXPECT_GE(doc.GetValue(3, kWaveDirection), 0.0f);
}

// The burst spectrum's mean direction and spread per frequency, which the
// file does not store, come from the stored coefficients: a1 = 0.6, b1 = 0
// is a sea travelling towards the east (from the west), with a spread of
// sqrt(2 (1 - 0.6)) rad; frequency 2 has no coefficients and no direction.
TEST_F(ProcDoc, TheSpectrumShowsTheDirectionOfTheStoredCoefficients) {
    Load({0, 1}, "dir.klb", [](int, FixtureWaveBurst& b) {
        for (int i = 0; i < 48; ++i) {
            b.spectrum.values[kWaveArrayA1][i] = 0.6f;
            b.spectrum.values[kWaveArrayB1][i] = 0.0f;
        }
        for (int a = kWaveArrayA1; a <= kWaveArrayB2; ++a) b.spectrum.values[a][2] = -9.0f;
    });
    workspace->m_waveProcParam.WaveMethod = 3;
    const int ids[] = {kWaveDirection, kWaveSpread};
    struct Case {
        int flag;  // the library's "from" switch
        float direction;
    };
    for (const Case c : {Case{0, 90.0f}, Case{1, 270.0f}}) {
        SCOPED_TRACE(c.flag);
        workspace->m_waveProcParam.WaveLibraryFlag = c.flag;
        const float* x = nullptr;
        const float* y = nullptr;
        ASSERT_EQ(doc.GetSpectrum(2, ids, &x, &y), 48);
        for (int i : {0, 1, 47}) {
            EXPECT_NEAR(y[i], c.direction, 0.01f) << i;
            EXPECT_NEAR(y[48 + i], 51.2469f, 0.01f) << i;
        }
        EXPECT_EQ(y[2], -99999.0f);
        EXPECT_EQ(y[48 + 2], -99999.0f);
    }
}

TEST_F(ProcDoc, FrequencyAxisOfTheSpectrogram) {
    Load({0, 1});
    CWaveProcParam& p = workspace->m_waveProcParam;
    p.WaveMethod = 4;
    EXPECT_DOUBLE_EQ(doc.GetStartFrequency(), p.AstStartFrequency);
    EXPECT_DOUBLE_EQ(doc.GetEndFrequency(), 0.99);
    EXPECT_EQ(doc.GetProcessingMethod(), 4);
    p.WaveMethod = 1;
    EXPECT_DOUBLE_EQ(doc.GetEndFrequency(), 0.49);
    EXPECT_DOUBLE_EQ(doc.GetFrequencyStep(), 0.01);
    EXPECT_EQ(doc.GetFrequencyCount(), 48);
    p.FrequencyStep = 0.0;
    EXPECT_EQ(doc.GetFrequencyCount(), 0);
}

class Spectrogram : public ProcDoc {
  protected:
    // The rows of the pressure spectrum over hours [0, last], frequencies 0
    // to 9.
    int Rows(int lastHour, float binStep, float frequencyStep = 1.0f) {
        rowTimes.assign(64, 0.0);
        rowValues.assign(64 * 10, 1.0f);
        int rows = -1;
        EXPECT_TRUE(doc.GetSpectrogram(kWavePressureSpectrum, 0, 9, TimeOf(Hour(0)),
                                       TimeOf(Hour(lastHour)), binStep, frequencyStep, rowTimes,
                                       rowValues, &rows));
        return rows;
    }
    std::vector<double> rowTimes;
    std::vector<float> rowValues;
};

TEST_F(Spectrogram, BinStepTwoWritesEverySecondSlot) {
    Load({0, 1, 2, 3, 4, 5});
    ASSERT_EQ(Rows(5, 2.0f), 3);
    EXPECT_DOUBLE_EQ(rowTimes[0], DateOf(Hour(0)));
    EXPECT_DOUBLE_EQ(rowTimes[1], DateOf(Hour(2)));
    EXPECT_DOUBLE_EQ(rowTimes[2], DateOf(Hour(4)));
    EXPECT_FLOAT_EQ(rowValues[0], 0.1f);
    EXPECT_FLOAT_EQ(rowValues[29], 0.1f);
    // With bin step 1 every burst, in order, none twice.
    ASSERT_EQ(Rows(5, 1.0f), 6);
    for (int r = 0; r < 6; ++r) EXPECT_DOUBLE_EQ(rowTimes[r], DateOf(Hour(r))) << r;
}

TEST_F(Spectrogram, MissingBurstsGiveGapRows) {
    Load({0, 3, 4});
    doc.m_viewSettings.ShowDataGaps = 1;
    ASSERT_EQ(Rows(4, 1.0f), 5);
    const double expected[] = {DateOf(Hour(0)), DateOf(Hour(1)), DateOf(Hour(2)), DateOf(Hour(3)),
                               DateOf(Hour(4))};
    for (int r = 0; r < 5; ++r) EXPECT_DOUBLE_EQ(rowTimes[r], expected[r]) << r;
    for (int j = 0; j < 10; ++j) {
        EXPECT_FLOAT_EQ(rowValues[j], 0.1f);
        EXPECT_EQ(rowValues[10 + j], -99999.0f);
        EXPECT_EQ(rowValues[20 + j], -99999.0f);
        EXPECT_FLOAT_EQ(rowValues[30 + j], 0.1f);
    }
    // Without gaps shown a gap row keeps only what is negative of the
    // following burst: nothing here.
    doc.m_viewSettings.ShowDataGaps = 0;
    ASSERT_EQ(Rows(4, 1.0f), 5);
    for (int j = 0; j < 10; ++j) EXPECT_FLOAT_EQ(rowValues[10 + j], 0.0f);
}

TEST_F(Spectrogram, FrequencyStepThinsTheRows) {
    Load({0, 1});
    ASSERT_EQ(Rows(1, 1.0f, 2.5f), 2);
    // Ten frequencies by 2.5: rows of four, values from frequencies 0, 3,
    // 5 and 8.
    EXPECT_FLOAT_EQ(rowValues[4], 0.1f);
    EXPECT_FLOAT_EQ(rowValues[8], 1.0f);  // beyond the two rows of four
}

TEST_F(Spectrogram, RowsStopWhereTheBlocksAreFull) {
    Load({0, 1, 2, 3});
    rowTimes.assign(2, 0.0);
    rowValues.assign(100, 0.0f);
    int rows = 0;
    ASSERT_TRUE(doc.GetSpectrogram(kWavePressureSpectrum, 0, 9, TimeOf(Hour(0)), TimeOf(Hour(3)),
                                   1.0f, 1.0f, rowTimes, rowValues, &rows));
    EXPECT_EQ(rows, 2);
    // No burst from the start time on.
    EXPECT_FALSE(doc.GetSpectrogram(kWavePressureSpectrum, 0, 9, TimeOf(Hour(5)), TimeOf(Hour(6)),
                                    1.0f, 1.0f, rowTimes, rowValues, &rows));
}

TEST_F(Spectrogram, TheUsedSpectrumIsRelativeToItsLargest) {
    Load({0, 1}, "u.klb", [](int, FixtureWaveBurst& b) {
        b.parameters.spec = 0;
        b.scaled.pressure[2] = 4000;  // 0.4
    });
    rowTimes.assign(4, 0.0);
    rowValues.assign(40, 0.0f);
    int rows = 0;
    ASSERT_TRUE(doc.GetSpectrogram(kWaveUsedSpectrum2, 0, 9, TimeOf(Hour(0)), TimeOf(Hour(0)), 1.0f,
                                   1.0f, rowTimes, rowValues, &rows));
    ASSERT_EQ(rows, 1);
    EXPECT_FLOAT_EQ(rowValues[2], 1.0f);
    EXPECT_FLOAT_EQ(rowValues[0], 0.25f);
}

}  // namespace
