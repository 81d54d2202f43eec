// Start-up with a workspace file on the command line: the documents it
// holds come back; one that cannot be read, or whose data set is gone, is
// reported and an empty workspace takes its place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "documents/ondrelguidoc.h"
#include "tests/app/apptest.h"
#include "tests/fixtures/documents/workspacefixture.h"
#include "tests/fixtures/fixtures.h"
#include "tests/gui/guitest.h"

namespace {

// The program with stand-ins for the documents that a workspace file holds.
class CStandInApp : public COndrelGUIApp {
  protected:
    void CreateDocTemplates() override {
        COndrelGUIApp::CreateDocTemplates();
        AddStandInTemplates(m_templates);
    }
};

struct CStartedStandInApp {
    explicit CStartedStandInApp(const std::string& workspace) {
        apptest::SuppressStartupDialog();
        QApplication::setQuitOnLastWindowClosed(false);
        started = app.InitInstance({QStringLiteral("marevisk"), QString::fromStdString(workspace)});
    }
    size_t DocumentCount() const {
        size_t n = 0;
        for (EDocTemplate kind : kWorkspaceBlockOrder)
            n += app.m_templates.Get(kind)->GetDocumentCount();
        return n;
    }
    CStandInWorkspaceKinds kinds;
    CScriptedPrompt prompt;
    CStandInApp app;
    bool started = false;
};

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A workspace of every kind of document on a data set in the folder: a plan
// file that exists.
FixtureWorkspace SiteWorkspace(const CScratchDir& dir) {
    FixtureWorkspace w = SampleFixtureWorkspace();
    const std::string plan = dir.File("site_B0.klp");
    WriteBytes(plan, std::vector<uint8_t>(1024, 0xA5));
    w.dataFilePath = w.rawFilePath = w.rawInfo.path = plan;
    w.processedFilePath = w.processedInfo.path = dir.File("site_B0.klb");
    return w;
}

void ExpectEmptyWorkspace(CStartedStandInApp& s) {
    ASSERT_TRUE(s.started);
    ASSERT_NE(s.app.m_pWorkspaceDoc, nullptr);
    EXPECT_EQ(s.app.m_pWorkspaceDoc->GetTitle(), "Untitled1");
    EXPECT_TRUE(s.app.m_pWorkspaceDoc->GetPathName().empty());
    EXPECT_TRUE(s.app.m_pWorkspaceDoc->GetDataFilePath().empty());
    EXPECT_EQ(s.app.m_pWorkspaceTemplate->GetDocumentCount(), 1u);
    EXPECT_EQ(s.DocumentCount(), 0u);
    EXPECT_FALSE(s.app.m_bLoadingWorkspace);
    EXPECT_EQ(s.app.m_pMainWnd->GetWindowText(), "Marevisk - [Untitled1] - v1.01.28");
}

}  // namespace

TEST(WorkspaceOnTheCommandLine, DocumentsRestored) {
    CScratchDir dir;
    const FixtureWorkspace w = SiteWorkspace(dir);
    const std::string path = dir.File("site.qpw");
    WriteBytes(path, WriteFixtureWorkspace(w).bytes);

    CStartedStandInApp s(path);
    ASSERT_TRUE(s.started);
    EXPECT_TRUE(s.prompt.Texts().empty());
    COndrelGUIDoc* ws = s.app.m_pWorkspaceDoc;
    ASSERT_NE(ws, nullptr);
    EXPECT_EQ(ws->GetPathName(), path);
    EXPECT_EQ(ws->GetTitle(), "site.qpw");
    EXPECT_TRUE(ws->IsModified());
    EXPECT_EQ(s.app.m_pMainWnd->GetWindowText(), "Marevisk - [site.qpw] - v1.01.28");
    EXPECT_EQ(s.app.GetRecentWorkspacePath(), path);
    EXPECT_FALSE(s.app.m_bLoadingWorkspace);

    // The data set is located anew; the saved parameters stay.
    EXPECT_EQ(ws->GetDataFilePath(), w.dataFilePath);
    EXPECT_EQ(ws->GetRawFilePath(), w.dataFilePath);
    EXPECT_TRUE(ws->m_bRawFileFound);
    EXPECT_FALSE(ws->m_bProcessedFileFound);
    EXPECT_EQ(ws->m_profProcParam, w.prof);
    EXPECT_EQ(ws->m_waveProcParam, w.wave);
    EXPECT_EQ(ws->m_viewSettings, w.view);

    // Every document with its frames and views, in its template's order.
    const FixtureWorkspace restored = DescribeStandInDocuments(s.app.m_templates);
    EXPECT_EQ(restored.blocks, w.blocks);
    EXPECT_GT(s.DocumentCount(), 0u);
}

TEST(WorkspaceOnTheCommandLine, DataSetGone) {
    CScratchDir dir;
    FixtureWorkspace w = SiteWorkspace(dir);
    w.dataFilePath = dir.File("moved_B0.klp");
    const std::string path = dir.File("site.qpw");
    WriteBytes(path, WriteFixtureWorkspace(w).bytes);

    CStartedStandInApp s(path);
    EXPECT_EQ(s.prompt.Texts(),
              std::vector<std::string>{"The data set of the workspace " + path +
                                       " was not found.\r\rAn empty workspace is opened instead."});
    ExpectEmptyWorkspace(s);
}

// A file that cannot be read says why once; nothing of it is kept.
TEST(WorkspaceOnTheCommandLine, UnreadableFiles) {
    CScratchDir dir;
    const FixtureWorkspace good = SiteWorkspace(dir);
    FixtureWorkspace newer = good;
    newer.version = 111;
    std::vector<uint8_t> cut = WriteFixtureWorkspace(good).bytes;
    cut.resize(cut.size() / 2);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    const Case cases[] = {
        {"newer.qpw", WriteFixtureWorkspace(newer).bytes,
         "Invalid or incompatible workspace file!"},
        {"cut.qpw", cut, "Unexpected file format."},
    };
    for (const Case& c : cases) {
        const std::string path = dir.File(c.name);
        WriteBytes(path, c.bytes);
        CStartedStandInApp s(path);
        EXPECT_EQ(s.prompt.Texts(), std::vector<std::string>{c.message}) << c.name;
        ExpectEmptyWorkspace(s);
    }
}
