// The demonstration data set that ./run.sh writes and opens.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/childframe.h"
#include "core/fileinfo.h"
#include "documents/bursttsdoc.h"
#include "documents/burstvalues.h"
#include "documents/conttsdoc.h"
#include "documents/graphdata.h"
#include "documents/ondrelguidoc.h"
#include "platform/base/userprompt.h"
#include "tests/app/apptest.h"
#include "tests/documents/recordingapp.h"
#include "tests/fixtures/fixtures.h"
#include "tests/gui/guitest.h"
#include "tools/demo/demodataset.h"

namespace {

std::vector<uint8_t> ReadHead(const std::string& path, size_t bytes) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> data(bytes);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(bytes));
    data.resize(static_cast<size_t>(in.gcount()));
    return data;
}

// The mean of a series over its bins.
double MeanOf(const CGraphData& data, int type) {
    const float* values = nullptr;
    const int n = data.GetSeries(nullptr, &values, type, 0);
    double sum = 0;
    for (int i = 0; i < n && values; ++i) sum += values[i];
    return n > 0 ? sum / n : 0.0;
}

// A data document of a plan file read whole, with the workspace of the
// data set that the reads take their settings from.
template <class Doc>
struct COpenedPlan {
    explicit COpenedPlan(const std::string& path) {
        opened = app.NewWorkspace()->LocateDataFiles(path) &&
                 doc.OpenDataFile(path, CSystemTime(), CSystemTime(), from, to, nullptr);
    }
    CScriptedPrompt prompt;
    CRecordingApp app;
    Doc doc;
    CSystemTime from, to;
    bool opened = false;
};

}  // namespace

// Three days of profiles, each plan at its own interval, and the attitude
// the deployment was written with, as the program reads it back.
TEST(Demo, PlansHoldTheDeployment) {
    CScratchDir dir;
    SDemoDataSet set;
    std::string error;
    ASSERT_TRUE(WriteDemoDataSet(dir.File("demo"), set, error)) << error;
    ASSERT_EQ(set.planFiles.size(), 2u);
    struct Case {
        const std::string& plan;
        int profiles;
        int interval;  // s
        double pitch, roll;
    };
    // The bursts' attitude is the synthetic instrument's, level.
    const Case cases[] = {{set.planFiles[0], 3 * 144, 600, 1.2, -0.8},
                          {set.planFiles[1], 3 * 24, 3600, 0.0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plan);
        COpenedPlan<CContTSDoc> plan(c.plan);
        ASSERT_TRUE(plan.opened);
        CContTSDoc& doc = plan.doc;
        EXPECT_EQ(doc.GetProfileCount(), c.profiles);
        EXPECT_EQ(doc.GetBinCount(), c.profiles);
        EXPECT_EQ(doc.GetBinInterval(), c.interval);
        const CGraphData& data = doc.GetGraphData();
        EXPECT_NEAR(MeanOf(data, CGraphData::kHeading), 123.4, 0.1);
        EXPECT_NEAR(MeanOf(data, CGraphData::kPitch), c.pitch, 0.1);
        EXPECT_NEAR(MeanOf(data, CGraphData::kRoll), c.roll, 0.1);
        EXPECT_NEAR(MeanOf(data, CGraphData::kTemperature), 11.5, 0.1);
    }
    // The waves' header: the same compass.
    COpenedPlan<CBurstTSDoc> waves(set.dataPath);
    ASSERT_TRUE(waves.opened);
    const int ids[] = {kWaveHeading};
    const float* headings = nullptr;
    const int bursts =
        waves.doc.GetTimeSeries(CBurstTSDoc::kRawIndexType, 1, ids, nullptr, &headings);
    ASSERT_EQ(bursts, 3 * 24);
    ASSERT_NE(headings, nullptr);
    for (int i = 0; i < bursts; ++i) EXPECT_NEAR(headings[i], 123.4, 0.5) << i;
}

TEST(Demo, LivesInTheUsersDataFolder) {
    // The test's own user folders stand in for the user's.
    EXPECT_EQ(DefaultDemoFolder(), guitest::UserFolder() + "/.local/share/Veskor/Marevisk/Demo");
}

// What ./run.sh does: the data set written under the user's data folder,
// then the program started on its workspace.
TEST(Demo, WrittenAndOpened) {
    SDemoDataSet set;
    std::string error;
    ASSERT_TRUE(WriteDemoDataSet(DefaultDemoFolder(), set, error)) << error;
    EXPECT_TRUE(std::filesystem::is_regular_file(set.rawPath));
    EXPECT_TRUE(std::filesystem::is_regular_file(set.workspacePath));
    ASSERT_EQ(set.planFiles.size(), 2u);
    EXPECT_EQ(std::filesystem::path(set.planFiles[0]).filename(), "Demo_A0.klp");
    EXPECT_EQ(std::filesystem::path(set.planFiles[1]).filename(), "Demo_B0.klp");
    // The workspace opens the burst plan: current profiles and waves.
    EXPECT_EQ(set.dataPath, set.planFiles[1]);
    const std::vector<uint8_t> head = ReadHead(set.dataPath, 64 * 1024);
    CFileInfo info;
    ASSERT_TRUE(info.ReadHeader(head.data(), head.size()));
    EXPECT_TRUE(info.m_conf.IsWaveMeasurementEnabled());

    // Processed: the processed file belongs to the plan.
    EXPECT_EQ(set.processedPath,
              std::filesystem::path(set.dataPath).replace_extension(".klb").string());
    EXPECT_TRUE(COndrelGUIDoc::FilesBelongTogether(set.dataPath, set.processedPath));

    apptest::SuppressStartupDialog();
    apptest::CStartedApp s({QString::fromStdString(set.workspacePath)});
    ASSERT_TRUE(s.started);
    EXPECT_TRUE(s.prompt.Texts().empty());
    ASSERT_NE(s.app.m_pWorkspaceDoc, nullptr);
    EXPECT_EQ(s.app.m_pWorkspaceDoc->GetPathName(), set.workspacePath);
    EXPECT_EQ(s.app.m_pWorkspaceDoc->GetDataFilePath(), set.dataPath);
    EXPECT_TRUE(s.app.m_pWorkspaceDoc->m_bRawFileFound);
    EXPECT_TRUE(s.app.m_pWorkspaceDoc->m_bProcessedFileFound);
    // Every kind of data has its window: raw and processed, currents and
    // waves, the last read in front.
    for (CMyMultiDocTemplate* t : {s.app.m_pContTSTemplate, s.app.m_pBurstTSTemplate,
                                   s.app.m_pContTSProcTemplate, s.app.m_pBurstTSProcTemplate})
        EXPECT_EQ(t->GetDocumentCount(), 1u);
    ASSERT_NE(s.Frame().GetActiveChildFrame(), nullptr);
    EXPECT_EQ(s.Frame().GetActiveChildFrame()->GetActiveDocument(),
              s.app.m_pBurstTSProcTemplate->GetFirstDocument());
    EXPECT_EQ(s.Frame().GetWindowText(), "Marevisk - [Demo.qpw] - v1.01.28");
    s.Frame().resize(1100, 700);
    QTest::qWait(50);  // the chart lays itself out and paints its cells
    guitest::SaveScreenshot(&s.Frame(), "main");
}
