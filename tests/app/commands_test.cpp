// The application's commands: the table binds them, their update handlers
// enable and check them, and what they open for the user goes through one
// opener.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/tipofthedaydlg.h"
#include "documents/ondrelguidoc.h"
#include "platform/base/atomicfile.h"
#include "tests/app/apptest.h"
#include "tests/fixtures/fixtures.h"
#include "tests/gui/guitest.h"

namespace {

namespace fs = std::filesystem;
using apptest::CStartedApp;

// A started application whose URL opener records the addresses and opens nothing on the machine.
// The opener reads openResult at each call, so a test can make opening fail halfway through.
struct CCommands : ::testing::Test {
    CCommands() {
        apptest::SuppressStartupDialog();
        // Made in the body and not as a plain member, because the application starts in the
        // constructor of CStartedApp and the start-up dialog must be switched off before that.
        s = std::make_unique<CStartedApp>();
        s->app.m_urlOpener = [this](const QUrl& url) {
            opened.push_back(url);
            return openResult;
        };
    }
    COndrelGUIApp& app() { return s->app; }
    // Asks for a command's state without running it. Whether any handler was found is left in
    // handled, which holds the answer of the latest call, so read it after State and before the
    // next one.
    CCmdUI State(unsigned id) {
        CCmdUI ui(id);
        handled = s->Frame().OnCmdMsg(id, &ui);
        return ui;
    }
    void Touch(const std::string& path, fs::file_time_type time) {
        // The stream is a temporary and is closed at the end of this statement. It has to be
        // closed before the time is set, since a later write would change the time again.
        std::ofstream(path) << "notes";
        fs::last_write_time(path, time);
    }

    std::unique_ptr<CStartedApp> s;
    std::vector<QUrl> opened;
    bool openResult = true;
    bool handled = false;
    CScratchDir dir;
};

}  // namespace

TEST_F(CCommands, EveryEntryHasItsHandler) {
    ASSERT_TRUE(s->started);
    // The casts give the list one element type, which the loop over a braced list needs. No data
    // are open here, so these commands must be enabled without any.
    for (unsigned id :
         {unsigned(ID_FILE_NEW), unsigned(ID_FILE_OPEN), unsigned(ID_FILE_SAVE_WORKSPACE),
          unsigned(ID_FILE_SAVE_WORKSPACE_AS), unsigned(ID_FILE_OPEN_DATA_FILE),
          unsigned(ID_DATA_VALIDATION), unsigned(ID_EXPORT_RAW_DATA), unsigned(ID_TIP_OF_THE_DAY),
          unsigned(ID_WEB_SUPPORT), unsigned(ID_WEB_HOME_PAGE), unsigned(ID_WEB_FAQ),
          unsigned(ID_RELEASE_NOTES), unsigned(ID_STARTUP_DIALOG), unsigned(ID_APP_ABOUT),
          unsigned(ID_APP_EXIT)}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(State(id).IsEnabled());
        EXPECT_TRUE(handled);
    }
    // Enabled only with data: the plan, the processed export, the settings.
    for (unsigned id : {unsigned(ID_LOAD_MEASUREMENT_PLAN), unsigned(ID_EXPORT_PROCESSED_DATA),
                        unsigned(ID_PROCESSING_SETTINGS)}) {
        SCOPED_TRACE(id);
        // Disabled but still handled: the command has its handler, and the handler turns it off.
        EXPECT_FALSE(State(id).IsEnabled());
        EXPECT_TRUE(handled);
    }
}

TEST_F(CCommands, WebPages) {
    ASSERT_TRUE(s->started);
    s->Frame().RouteCommand(ID_WEB_SUPPORT);
    s->Frame().RouteCommand(ID_WEB_HOME_PAGE);
    s->Frame().RouteCommand(ID_WEB_FAQ);
    // The whole list is compared, so a page opened twice or out of order fails too.
    EXPECT_EQ(opened, (std::vector<QUrl>{QUrl("https://www.veskor.example/support-1"),
                                         QUrl(kDefaultHomePageUrl),
                                         QUrl("https://www.veskor.example/faq")}));
    // A page that does not open says nothing.
    openResult = false;
    s->Frame().RouteCommand(ID_WEB_FAQ);
    EXPECT_TRUE(s->prompt.Texts().empty());
}

// The release notes beside the program: the "*ReadMe.txt" written last; of
// equal times the first by name.
TEST_F(CCommands, ReleaseNotes) {
    ASSERT_TRUE(s->started);
    // Only the folder of this path matters to the search; no help file is ever written there.
    app().m_strHelpFilePath = dir.File("Marevisk.chm");
    s->Frame().RouteCommand(ID_RELEASE_NOTES);
    EXPECT_EQ(s->prompt.Texts(), std::vector<std::string>{COndrelGUIApp::kReleaseNotesNotFound});
    EXPECT_TRUE(opened.empty());

    const fs::file_time_type t = fs::file_time_type::clock::now() - std::chrono::hours(24);
    // The candidates against the base time t: Old is an hour earlier and loses. A and B are equal,
    // so A wins by name, and its different case still matches. The .bak file is later but has the
    // wrong ending, and the directory is the newest of all but is not a file.
    Touch(dir.File("Old ReadMe.txt"), t - std::chrono::hours(1));
    Touch(dir.File("B_ReadMe.txt"), t);
    Touch(dir.File("A_readme.TXT"), t);
    Touch(dir.File("ReadMe.txt.bak"), t + std::chrono::hours(1));
    fs::create_directory(dir.File("Newer ReadMe.txt"));
    EXPECT_EQ(app().FindReleaseNotes(), dir.File("A_readme.TXT"));
    // One second later is enough to win, although C comes after A by name.
    Touch(dir.File("C_ReadMe.txt"), t + std::chrono::seconds(1));
    EXPECT_EQ(app().FindReleaseNotes(), dir.File("C_ReadMe.txt"));

    s->prompt.Clear();
    s->Frame().RouteCommand(ID_RELEASE_NOTES);
    EXPECT_TRUE(s->prompt.Texts().empty());
    EXPECT_EQ(opened, std::vector<QUrl>{
                          QUrl::fromLocalFile(QString::fromStdString(dir.File("C_ReadMe.txt")))});
    openResult = false;
    s->Frame().RouteCommand(ID_RELEASE_NOTES);
    // Unlike a web page, notes that do not open are reported, by file name without the folder.
    EXPECT_EQ(s->prompt.Texts(), std::vector<std::string>{"C_ReadMe.txt\rUnable to open file."});
}

// The tips file lives in the user's data folder, made with four placeholder
// tips when it is missing; the program's folder stays untouched.
TEST_F(CCommands, TipOfTheDay) {
    ASSERT_TRUE(s->started);
    const std::string path = app().GetTipsFilePath();
    EXPECT_EQ(path, guitest::UserFolder() + "/.local/share/Veskor/Marevisk/WrenloTips.txt");
    ASSERT_FALSE(fs::exists(path));
    // The check mark follows the dialog's own check box: it is on at first, and off once the
    // dialog has been accepted with the box cleared.
    EXPECT_EQ(State(ID_TIP_OF_THE_DAY).m_checked, std::optional<bool>(true));

    std::vector<std::string> shown;
    apptest::OnNextModal([&](QDialog* d) {
        auto* dlg = dynamic_cast<CTipOfTheDayDlg*>(d);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Tip of the Day"));
        // Reads the text before each click, so five rounds over four tips show the wrap from the
        // last tip to the first.
        for (int i = 0; i < 5; ++i) {
            shown.push_back(dlg->m_pTipText->text().toStdString());
            dlg->m_pNextButton->click();
        }
        guitest::SaveScreenshot(dlg, "tip");
        dlg->m_pShowCheck->setChecked(false);
        dlg->accept();
    });
    s->Frame().RouteCommand(ID_TIP_OF_THE_DAY);
    EXPECT_EQ(shown, (std::vector<std::string>{"Tip #1", "Tip #2", "Tip #3", "Tip #4", "Tip #1"}));
    // Read as bytes, so the carriage returns at the line ends are checked as well.
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "Tip #1\r\nTip #2\r\nTip #3\r\nTip #4\r\n");
    EXPECT_FALSE(fs::exists(
        (fs::path(QCoreApplication::applicationDirPath().toStdString()) / "WrenloTips.txt")));
    EXPECT_EQ(State(ID_TIP_OF_THE_DAY).m_checked, std::optional<bool>(false));

    // A file of the user's own is read as it is.
    { std::ofstream(path, std::ios::binary) << "\r\nFirst tip\r\n\r\n  \nSecond tip"; }
    // Empty lines and lines of blanks are dropped, and the last line counts without a line end.
    EXPECT_EQ(ReadTipsFile(path), (std::vector<std::string>{"First tip", "Second tip"}));
    // With no file at its path the dialog shows its own text and turns Next off. Making the
    // placeholder file is not the work of its constructor.
    CTipOfTheDayDlg dlg(nullptr, dir.File("none.txt"));
    EXPECT_EQ(dlg.m_pTipText->text(), QString::fromUtf8(CTipOfTheDayDlg::kNoTipsText));
    EXPECT_FALSE(dlg.m_pNextButton->isEnabled());
}

// The export entries run the export dialogs of the workspace's data.
TEST_F(CCommands, ExportEntriesRunTheirDialogs) {
    ASSERT_TRUE(s->started);
    std::vector<QString> titles;
    for (unsigned id : {unsigned(ID_EXPORT_RAW_DATA), unsigned(ID_EXPORT_PROCESSED_DATA)}) {
        // The helper serves one dialog, so it is set up again for each command. The lambda leaves
        // the dialog open and the helper rejects it, which lets OnCmdMsg return.
        apptest::OnNextModal([&](QDialog* d) { titles.push_back(d->windowTitle()); });
        // Run as the menu item does, whatever the item's state.
        app().OnCmdMsg(id, nullptr);
    }
    EXPECT_EQ(titles, (std::vector<QString>{QStringLiteral("Export Raw Data"),
                                            QStringLiteral("Export Processed Data")}));
}
