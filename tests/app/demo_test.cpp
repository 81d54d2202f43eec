// The demonstration data set that ./run.sh writes and opens.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/childframe.h"
#include "core/fileinfo.h"
#include "documents/ondrelguidoc.h"
#include "tests/app/apptest.h"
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

}  // namespace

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
