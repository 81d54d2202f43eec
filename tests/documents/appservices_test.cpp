/*
 * Checks the application object that the rest of the program reaches through GetApp. Constructing
 * an application installs it and destroying it brings back the one before, so the tests build a
 * recording application on the stack and read its log of calls. Progress reports, wait cursors and
 * the memory message all go through whichever application is installed at that moment, and with
 * none alive GetApp gives one that does nothing.
 */
#include "documents/appservices.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/base/userprompt.h"
#include "tests/documents/recordingapp.h"

TEST(AppServices, StateAfterConstruction) {
    CRecordingApp app;
    const CAppServices& s = app;
    EXPECT_TRUE(s.m_bReadingDataSet);
    EXPECT_FALSE(s.m_bLoadingWorkspace);
    EXPECT_FALSE(s.m_bQv3rtPlatform);
    EXPECT_FALSE(s.m_bSerialSuffixA);
    EXPECT_EQ(s.m_nBeams, 3);
    EXPECT_TRUE(s.m_planStart.IsNull());
    EXPECT_TRUE(s.m_spanTo.IsNull());
    EXPECT_EQ(s.m_pWorkspaceDoc, nullptr);
    for (const SDocTemplateInfo& t : kDocTemplates) EXPECT_EQ(s.m_templates.Get(t.kind), nullptr);
}

TEST(AppServices, InstalledWhileAliveAndNestedAppsRestoreTheirPredecessor) {
    {
        CRecordingApp outer;
        EXPECT_EQ(&GetApp(), &outer);
        {
            CRecordingApp inner;
            EXPECT_EQ(&GetApp(), &inner);
        }
        EXPECT_EQ(&GetApp(), &outer);
    }
    // The application that does nothing: no main frame, no sheets.
    EXPECT_EQ(GetApp().m_pMainFrame, nullptr);
    EXPECT_EQ(GetApp().m_pProcSettingsSheet, nullptr);
    EXPECT_FALSE(GetApp().ProcessData());
    ReportReadProgress(50);  // reaches no frame, and does not fail
}

TEST(AppServices, ReadProgressStepsTheMainFrame) {
    CRecordingApp app;
    ReportReadProgress(0);
    ReportReadProgress(37);
    ReportReadProgress(100);
    EXPECT_EQ(app.m_log, (std::vector<std::string>{"Step 0", "Step 37", "Step 100"}));
    // Without a main frame the report is dropped: the log keeps its three steps.
    app.m_pMainFrame = nullptr;
    ReportReadProgress(5);
    EXPECT_EQ(app.m_log.size(), 3u);
}

TEST(AppServices, OutOfMemoryMessageOnlyForTheOutOfMemoryError) {
    CRecordingApp app;
    CScriptedPrompt prompt;
    app.ShowOutOfMemoryMessage(ENOENT);
    app.ShowOutOfMemoryMessage(0);
    EXPECT_TRUE(prompt.Entries().empty());
    app.ShowOutOfMemoryMessage(ENOMEM);
    ASSERT_EQ(prompt.Entries().size(), 1u);
    EXPECT_EQ(prompt.Entries()[0].text,
              "Not enough memory.\nConsider installing the 64-bit version of Marevisk.");
    EXPECT_EQ(prompt.Entries()[0].buttons, PromptButtons::Ok);
    // Without an argument the calling thread's last error decides.
    errno = ENOMEM;
    // The call reads errno itself, so nothing may come between the assignment and it.
    app.ShowOutOfMemoryMessage();
    EXPECT_EQ(prompt.Entries().size(), 2u);
}

TEST(AppServices, WaitCursorPairsBeginAndEnd) {
    CRecordingApp app;
    {
        CWaitCursor outer;
        CWaitCursor inner;
    }
    // The log can't tell inner from outer; it shows that the calls nest and balance.
    EXPECT_EQ(app.m_log, (std::vector<std::string>{"Wait", "Wait", "EndWait", "EndWait"}));
}

TEST(AppServices, PageFlagSets) {
    EXPECT_EQ(kPagesProcessing, 12u);
    // The sets are bit masks: 51 is the wave view's 50 plus the lowest bit.
    EXPECT_EQ(kPagesCurrentView, 51u);
    EXPECT_EQ(kPagesWaveView, 50u);
}
