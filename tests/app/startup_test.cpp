// Start-up of the program: name, version, profile, templates, frame,
// sheets, the command line, the start-up dialog and the numeric locale.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTest>
#include <clocale>
#include <cstring>
#include <fstream>

#include "app/fennickstartupdlg.h"
#include "app/procsettingspsh.h"
#include "documents/ondrelguidoc.h"
#include "tests/app/apptest.h"
#include "tests/fixtures/fixtures.h"
#include "tests/gui/guitest.h"

using apptest::CStartedApp;

TEST(Startup, StateAfterConstruction) {
    COndrelGUIApp app;
    EXPECT_EQ(&GetApp(), &app);
    EXPECT_EQ(GetGUIApp(), &app);
    EXPECT_TRUE(app.m_bReadingDataSet);
    EXPECT_FALSE(app.m_bLoadingWorkspace);
    EXPECT_EQ(app.m_nBeams, 3);
    EXPECT_EQ(app.m_pWorkspaceDoc, nullptr);
    EXPECT_EQ(app.m_pMainFrame, nullptr);
    EXPECT_EQ(app.m_nChecksumErrorLevel, 50);
    EXPECT_EQ(app.m_nOutOfSyncErrorLevel, 10);
    EXPECT_EQ(app.m_nTimeGapErrorLevel, 500);
    EXPECT_EQ(app.m_nSnrErrorLevel, 10);
}

TEST(Startup, NameVersionAndHelpFile) {
    EXPECT_EQ(FormatVersionText(10128), "Version 1.01.28");
    EXPECT_EQ(FormatVersionText(20005), "Version 2.00.05");
    EXPECT_EQ(MakeHelpFilePath("/opt/marevisk/bin/marevisk", "Marevisk"),
              "/opt/marevisk/bin/Marevisk.chm");
    EXPECT_EQ(MakeHelpFilePath("marevisk", "Marevisk"), "Marevisk.chm");

    COndrelGUIApp app;
    app.InitNameAndVersion();
    EXPECT_EQ(app.m_strAppName, "Marevisk");
    EXPECT_EQ(app.m_nVersion, 10128);
    EXPECT_EQ(app.m_strVersion, "Version 1.01.28");
    EXPECT_EQ(app.m_strHelpFilePath,
              QCoreApplication::applicationDirPath().toStdString() + "/Marevisk.chm");
}

TEST(Startup, WithoutArgumentAnEmptyWorkspace) {
    apptest::SuppressStartupDialog();
    // Qt takes the locale from the environment; the program then sets the
    // numbers' locale back to "C".
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    CStartedApp s;
    ASSERT_TRUE(s.started);
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_TRUE(s.prompt.Texts().empty());

    COndrelGUIApp& app = s.app;
    ASSERT_NE(app.m_pWorkspaceDoc, nullptr);
    EXPECT_EQ(app.m_pWorkspaceDoc->GetTitle(), "Untitled1");
    EXPECT_FALSE(app.m_pWorkspaceDoc->IsModified());
    EXPECT_EQ(app.m_pWorkspaceDoc->m_pMainFrame, app.m_pMainFrame);
    EXPECT_EQ(s.Frame().GetWindowText(), "Marevisk - [Untitled1] - v1.01.28");
    EXPECT_EQ(s.Frame().windowTitle(), QStringLiteral("Marevisk - [Untitled1] - v1.01.28"));
    EXPECT_TRUE(s.Frame().isVisible());
    EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("Veskor"));
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Marevisk"));

    // The six templates in their order, all on document string 129; the
    // workspace's has no frame, the others have child frames.
    const std::vector<CMyMultiDocTemplate*> templates = app.m_templates.GetTemplates();
    ASSERT_EQ(templates.size(), 6u);
    CMyMultiDocTemplate* const expected[] = {app.m_pWorkspaceTemplate,   app.m_pContTSTemplate,
                                             app.m_pBurstTSTemplate,     app.m_pContTSProcTemplate,
                                             app.m_pBurstTSProcTemplate, app.m_pHtmlPageTemplate};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(templates[i], expected[i]) << i;
        EXPECT_EQ(templates[i]->GetResourceId(), 129u);
        EXPECT_EQ(templates[i]->GetDocString(CMultiDocTemplate::filterName), "Workspaces (*.qpw)");
    }
    EXPECT_EQ(app.m_pWorkspaceTemplate->GetDocumentCount(), 1u);
    EXPECT_EQ(app.m_pWorkspaceTemplate->GetFirstDocument(), app.m_pWorkspaceDoc);

    // The two sheets exist, hidden: processing with the current and wave
    // pages, view settings with the averaging page.
    ASSERT_NE(app.m_pProcSettingsSheet, nullptr);
    ASSERT_NE(app.m_pViewSettingsSheet, nullptr);
    EXPECT_EQ(app.m_pProcSettingsSheet, app.m_procSettingsSheet.data());
    EXPECT_EQ(app.m_procSettingsSheet->GetPageFlags(), 12u);
    EXPECT_EQ(app.m_viewSettingsSheet->GetPageFlags(), 1u);
    EXPECT_FALSE(app.m_procSettingsSheet->isVisible());
    EXPECT_FALSE(app.m_viewSettingsSheet->isVisible());
    EXPECT_EQ(app.m_procSettingsSheet->windowTitle(), QStringLiteral("Processing Settings"));
    EXPECT_EQ(app.m_procSettingsSheet->parentWidget(), &s.Frame());

    guitest::SaveScreenshot(&s.Frame(), "main");
}

TEST(Startup, TheNewWorkspaceCommandCountsOn) {
    apptest::SuppressStartupDialog();
    CStartedApp s;
    ASSERT_TRUE(s.started);
    s.app.m_pWorkspaceDoc->SetModifiedFlag(true);
    // The save question; No closes the workspace.
    s.prompt.QueueAnswer(PromptAnswer::No);
    EXPECT_TRUE(s.Frame().RouteCommand(ID_FILE_NEW));
    ASSERT_EQ(s.prompt.Texts().size(), 1u);
    EXPECT_EQ(s.prompt.Texts()[0], "Save changes to Untitled1?");
    EXPECT_EQ(s.app.m_pWorkspaceDoc->GetTitle(), "Untitled2");
    EXPECT_EQ(s.app.m_pWorkspaceTemplate->GetDocumentCount(), 1u);
    EXPECT_EQ(s.Frame().GetWindowText(), "Marevisk - [Untitled2] - v1.01.28");

    // Cancel keeps the workspace that is open.
    s.app.m_pWorkspaceDoc->SetModifiedFlag(true);
    COndrelGUIDoc* kept = s.app.m_pWorkspaceDoc;
    s.prompt.QueueAnswer(PromptAnswer::Cancel);
    s.Frame().RouteCommand(ID_FILE_NEW);
    EXPECT_EQ(s.app.m_pWorkspaceDoc, kept);
    EXPECT_EQ(kept->GetTitle(), "Untitled2");
    EXPECT_TRUE(kept->IsModified());
}

// A workspace named on the command line that cannot be read: the reason,
// then an empty workspace, and the program runs.
TEST(Startup, AMissingWorkspaceLeavesAnEmptyOne) {
    apptest::SuppressStartupDialog();
    CScratchDir dir;
    const std::string missing = dir.File("gone.qpw");
    CStartedApp s({QString::fromStdString(missing)});
    ASSERT_TRUE(s.started);
    ASSERT_EQ(s.prompt.Texts().size(), 1u);
    EXPECT_EQ(s.prompt.Texts()[0], "Failed to open document.");
    ASSERT_NE(s.app.m_pWorkspaceDoc, nullptr);
    EXPECT_EQ(s.app.m_pWorkspaceDoc->GetTitle(), "Untitled1");
    EXPECT_TRUE(s.app.m_pWorkspaceDoc->GetPathName().empty());
    EXPECT_EQ(s.app.m_pWorkspaceTemplate->GetDocumentCount(), 1u);
    EXPECT_TRUE(s.app.GetRecentFiles().empty());
    EXPECT_EQ(s.Frame().GetWindowText(), "Marevisk - [Untitled1] - v1.01.28");
}

TEST(Startup, OptionsOnTheCommandLineNameNoWorkspace) {
    apptest::SuppressStartupDialog();
    CStartedApp s({QStringLiteral("-reverse")});
    ASSERT_TRUE(s.started);
    EXPECT_TRUE(s.prompt.Texts().empty());
    EXPECT_EQ(s.app.m_pWorkspaceDoc->GetTitle(), "Untitled1");
}

// A first start shows the start-up dialog; once its check-box was cleared
// with OK, the next start shows nothing.
TEST(Startup, TheStartupDialogFollowsItsSetting) {
    bool shown = false;
    QString next;
    apptest::OnNextModal([&](QDialog* dialog) {
        auto* dlg = dynamic_cast<CFennickStartupDlg*>(dialog);
        ASSERT_NE(dlg, nullptr);
        shown = true;
        EXPECT_TRUE(dlg->m_pDataFileRadio->isChecked());
        dlg->m_pShowCheck->setChecked(false);
        // "Open a data file" asks for the file next; cancelled here.
        apptest::OnNextModal([&](QDialog* d) { next = d->windowTitle(); });
        dlg->accept();
    });
    {
        CStartedApp s;
        ASSERT_TRUE(s.started);
        EXPECT_TRUE(shown);
        EXPECT_EQ(next, QStringLiteral("Select data file to open"));
        EXPECT_EQ(CProfile().value(kProfileStartUp).toInt(), 1);
    }
    CStartedApp again;
    ASSERT_TRUE(again.started);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Its command carries no check mark now.
    CCmdUI ui(ID_STARTUP_DIALOG);
    ASSERT_TRUE(again.Frame().OnCmdMsg(ID_STARTUP_DIALOG, &ui));
    EXPECT_EQ(ui.m_checked, std::optional<bool>(false));
}

TEST(Startup, ExitClosesTheWorkspaceAfterTheSaveQuestion) {
    apptest::SuppressStartupDialog();
    CStartedApp s;
    ASSERT_TRUE(s.started);
    s.app.m_pWorkspaceDoc->SetModifiedFlag(true);
    s.prompt.QueueAnswer(PromptAnswer::Cancel);
    s.Frame().RouteCommand(ID_APP_EXIT);
    EXPECT_TRUE(s.Frame().isVisible());
    EXPECT_NE(s.app.m_pWorkspaceDoc, nullptr);

    s.prompt.QueueAnswer(PromptAnswer::No);
    s.Frame().RouteCommand(ID_APP_EXIT);
    EXPECT_FALSE(s.Frame().isVisible());
    EXPECT_EQ(s.app.m_pWorkspaceDoc, nullptr);
    EXPECT_EQ(s.app.m_pWorkspaceTemplate->GetDocumentCount(), 0u);
    EXPECT_EQ(s.prompt.Texts(), (std::vector<std::string>{"Save changes to Untitled1?",
                                                          "Save changes to Untitled1?"}));
}

// The recent workspaces: four, the newest first, kept in the profile and
// shown on the File menu in place of its placeholder.
TEST(Startup, RecentWorkspaces) {
    apptest::SuppressStartupDialog();
    {
        CStartedApp s;
        ASSERT_TRUE(s.started);
        for (const char* p :
             {"/w/a.qpw", "/w/b.qpw", "/w/c.qpw", "/w/d.qpw", "/w/e.qpw", "/w/c.qpw"})
            s.app.AddToRecentFileList(p);
        EXPECT_EQ(s.app.GetRecentFiles(),
                  (std::vector<std::string>{"/w/c.qpw", "/w/e.qpw", "/w/d.qpw", "/w/b.qpw"}));
    }
    CStartedApp s;
    ASSERT_TRUE(s.started);
    EXPECT_EQ(s.app.GetRecentWorkspacePath(), "/w/c.qpw");
    ASSERT_EQ(s.app.GetRecentFiles().size(), 4u);
    QMenu* file = s.Frame().menuBar()->actions()[0]->menu();
    ASSERT_NE(file, nullptr);
    emit file->aboutToShow();
    QStringList items;
    for (QAction* a : file->actions())
        if (a->isVisible() && !a->isSeparator()) items << a->text();
    EXPECT_TRUE(items.contains(QStringLiteral("&1 /w/c.qpw")));
    EXPECT_TRUE(items.contains(QStringLiteral("&4 /w/b.qpw")));
    EXPECT_FALSE(items.contains(QStringLiteral("Recent File")));
    // A recent workspace that is gone: its reason, and an empty workspace.
    EXPECT_TRUE(s.Frame().RouteCommand(ID_FILE_MRU_FILE1 + 1));
    EXPECT_EQ(s.prompt.Texts(), std::vector<std::string>{"Failed to open document."});
    EXPECT_EQ(s.app.m_pWorkspaceDoc->GetTitle(), "Untitled2");
}
