// The start-up dialog, the about box, the data-validation dialog and the
// message boxes behind the user prompt.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/aboutdlg.h"
#include "app/fennickstartupdlg.h"
#include "app/filefilter.h"
#include "app/importsettingsdlg.h"
#include "app/messageboxprompt.h"
#include "documents/ondrelguidoc.h"
#include "tests/app/apptest.h"
#include "tests/gui/guitest.h"

using apptest::CStartedApp;

// The short version is checked by itself first because the dialog's title line is expected to
// contain it: "Version 1.01.28" becomes "v1.01.28", which then stands between the program name and
// "(x64)". A text without the leading word, such as "1.0", comes back unchanged.
TEST(AboutDlg, Texts) {
    EXPECT_EQ(ShortVersionText("Version 1.01.28"), "v1.01.28");
    EXPECT_EQ(ShortVersionText("1.0"), "1.0");
    CAboutDlg dlg(nullptr, "Marevisk", "Version 1.01.28");
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Marevisk"));
    EXPECT_EQ(dlg.m_pTitle->text(), QStringLiteral("Marevisk v1.01.28 (x64)"));
    EXPECT_TRUE(dlg.m_pTitle->font().bold());
    EXPECT_EQ(dlg.m_pDescription->text(),
              QStringLiteral("Current and Wave data display and analysis program."));
    EXPECT_TRUE(dlg.m_pMailLink->text().contains(QStringLiteral("mailto:support@veskor.example")));
    EXPECT_TRUE(dlg.m_pWebLink->text().contains(QStringLiteral("https://www.veskor.example")));
    EXPECT_TRUE(dlg.m_pWebLink->openExternalLinks());
    dlg.show();
    // Lets the event loop run for a moment, so that the dialog has been laid out and painted
    // before its picture is taken.
    QTest::qWait(10);
    guitest::SaveScreenshot(&dlg, "about");
}

TEST(AboutDlg, RunsFromItsCommand) {
    // Has to come before CStartedApp, which starts the program as it is constructed.
    apptest::SuppressStartupDialog();
    CStartedApp s;
    ASSERT_TRUE(s.started);
    QString title;
    // The handler is set up before the command is routed, because a modal dialog holds
    // RouteCommand until it closes. If no dialog opens, the title stays empty and the comparison
    // below fails.
    apptest::OnNextModal([&](QDialog* d) { title = d->windowTitle(); });
    s.Frame().RouteCommand(ID_APP_ABOUT);
    EXPECT_EQ(title, QStringLiteral("Marevisk"));
}

// These defaults hold only while the profile has no stored choices; values left behind by an
// earlier dialog would change which boxes start checked.
TEST(StartupDlg, FirstRun) {
    CFennickStartupDlg dlg(nullptr, "Marevisk", "");
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Welcome to Marevisk"));
    EXPECT_EQ(dlg.m_pShowCheck->text(),
              QStringLiteral("&Show this dialog each time Marevisk is started."));
    EXPECT_EQ(dlg.m_pDataFileRadio->text(), QStringLiteral("&Open a data file"));
    EXPECT_EQ(dlg.m_pWorkspaceRadio->text(), QStringLiteral("Open an existing &workspace"));
    EXPECT_TRUE(dlg.m_bShowAtStartup);
    EXPECT_TRUE(dlg.m_pShowCheck->isChecked());
    EXPECT_TRUE(dlg.m_pDataFileRadio->isChecked());
    EXPECT_TRUE(dlg.m_pWorkspaceEdit->text().isEmpty());
    EXPECT_TRUE(dlg.findChild<QLabel*>() != nullptr);
    dlg.show();
    QTest::qWait(10);
    guitest::SaveScreenshot(&dlg, "startup");
}

TEST(StartupDlg, OkStoresBothChoices) {
    {
        CFennickStartupDlg dlg(nullptr, "Marevisk", "/data/site.qpw");
        EXPECT_EQ(dlg.m_pWorkspaceEdit->text(), QStringLiteral("/data/site.qpw"));
        dlg.m_pShowCheck->setChecked(false);
        dlg.m_pWorkspaceRadio->setChecked(true);
        dlg.accept();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.m_nSelection, CFennickStartupDlg::kOpenWorkspace);
        EXPECT_EQ(dlg.m_strWorkspacePath, "/data/site.qpw");
    }
    // The first dialog has been destroyed by now, so the values read here come from the profile
    // and not from its controls.
    CProfile profile;
    // The stored flag is the reverse of the check box: 1 means the dialog is not shown again, so
    // clearing the box stores 1. A selection of 1 brings back the workspace button in the next
    // dialog.
    EXPECT_EQ(profile.value(kProfileStartUp).toInt(), 1);
    EXPECT_EQ(profile.value(kProfileSelection).toInt(), 1);
    CFennickStartupDlg next(nullptr, "Marevisk", "");
    EXPECT_FALSE(next.m_bShowAtStartup);
    EXPECT_TRUE(next.m_pWorkspaceRadio->isChecked());
}

// Both controls are moved away from their defaults before the reject, so a choice that leaked
// through would show: the cleared box would be stored as 1, and the selection would exist in the
// profile.
TEST(StartupDlg, CancelKeepsTheSettingAsItWasRead) {
    {
        CFennickStartupDlg dlg(nullptr, "Marevisk", "");
        dlg.m_pShowCheck->setChecked(false);
        dlg.m_pWorkspaceRadio->setChecked(true);
        dlg.reject();
    }
    // The flag is compared as text below because toInt gives 0 for an absent value too; only the
    // text "0" shows that the entry was really created.
    CProfile profile;
    // An absent value is created as 0: still shown; the choice is not stored.
    EXPECT_EQ(profile.value(kProfileStartUp).toString(), QStringLiteral("0"));
    EXPECT_FALSE(profile.contains(kProfileSelection));
    CFennickStartupDlg next(nullptr, "Marevisk", "");
    EXPECT_TRUE(next.m_bShowAtStartup);
}

// The start-up dialog's command: with an empty path the workspace choice
// opens nothing it could read, and the user keeps an empty workspace.
TEST(StartupDlg, WorkspaceChoiceWithAnEmptyPath) {
    apptest::SuppressStartupDialog();
    CStartedApp s;
    ASSERT_TRUE(s.started);
    // A failed ASSERT in this handler returns from the handler only; the rest of the test still
    // runs.
    apptest::OnNextModal([](QDialog* d) {
        auto* dlg = dynamic_cast<CFennickStartupDlg*>(d);
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(dlg->m_pWorkspaceEdit->text().isEmpty());
        dlg->m_pWorkspaceRadio->setChecked(true);
        dlg->accept();
    });
    s.Frame().RouteCommand(ID_STARTUP_DIALOG);
    // Comparing the whole list also proves that the failure is reported once, with no second
    // message.
    EXPECT_EQ(s.prompt.Texts(), std::vector<std::string>{"Failed to open document."});
    ASSERT_NE(s.app.m_pWorkspaceDoc, nullptr);
    // One document without a path: the failed open leaves neither zero workspaces nor a second one
    // beside the first.
    EXPECT_EQ(s.app.m_pWorkspaceTemplate->GetDocumentCount(), 1u);
    EXPECT_TRUE(s.app.m_pWorkspaceDoc->GetPathName().empty());
}

TEST(ImportSettingsDlg, LevelsThroughTheCommand) {
    apptest::SuppressStartupDialog();
    CStartedApp s;
    ASSERT_TRUE(s.started);
    // The value differs from those of the three visible fields, so a mix-up between levels would
    // be noticed after OK.
    s.app.m_nSnrErrorLevel = 17;
    apptest::OnNextModal([](QDialog* d) {
        auto* dlg = dynamic_cast<CImportSettingsDlg*>(d);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Data validation"));
        EXPECT_EQ(dlg->m_pChecksumEdit->text(), QStringLiteral("50"));
        EXPECT_EQ(dlg->m_pOutOfSyncEdit->text(), QStringLiteral("10"));
        EXPECT_EQ(dlg->m_pTimeGapEdit->text(), QStringLiteral("500"));
        EXPECT_FALSE(dlg->m_pSnrEdit->isVisible());
        EXPECT_FALSE(dlg->m_pSnrLabel->isVisible());
        // A child widget counts as visible only while its dialog is on screen. This check shows
        // that the dialog is, so the two fields above are hidden in their own right.
        EXPECT_TRUE(dlg->m_pChecksumEdit->isVisible());
        guitest::SaveScreenshot(dlg, "validation");
        // Surrounding blanks and an explicit plus sign are accepted: " -25 " is stored as -25 and
        // "+900" as 900. The out-of-sync field is left alone and must come back as 10.
        dlg->m_pChecksumEdit->setText(QStringLiteral(" -25 "));
        dlg->m_pTimeGapEdit->setText(QStringLiteral("+900"));
        dlg->accept();
    });
    s.Frame().RouteCommand(ID_DATA_VALIDATION);
    EXPECT_EQ(s.app.m_nChecksumErrorLevel, -25);
    EXPECT_EQ(s.app.m_nOutOfSyncErrorLevel, 10);
    EXPECT_EQ(s.app.m_nTimeGapErrorLevel, 900);
    // The hidden level keeps its value through OK.
    EXPECT_EQ(s.app.m_nSnrErrorLevel, 17);

    // Cancel takes nothing back.
    apptest::OnNextModal([](QDialog* d) {
        auto* dlg = dynamic_cast<CImportSettingsDlg*>(d);
        ASSERT_NE(dlg, nullptr);
        // The second dialog is filled from the level that the first OK stored, written without the
        // blanks that were typed.
        EXPECT_EQ(dlg->m_pChecksumEdit->text(), QStringLiteral("-25"));
        dlg->m_pChecksumEdit->setText(QStringLiteral("1"));
        dlg->reject();
    });
    s.Frame().RouteCommand(ID_DATA_VALIDATION);
    EXPECT_EQ(s.app.m_nChecksumErrorLevel, -25);
}

TEST(ImportSettingsDlg, ANonNumberKeepsTheDialogOpen) {
    CScriptedPrompt prompt;
    CImportSettingsDlg dlg(nullptr);
    dlg.m_nOutOfSyncErrors = 10;
    dlg.show();
    dlg.m_pOutOfSyncEdit->setText(QStringLiteral("12x"));
    // A refused accept reports the text, leaves the dialog open and does not touch the member,
    // which still holds 10. The same dialog can then be corrected and accepted.
    dlg.accept();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(prompt.Texts(), std::vector<std::string>{"Please enter an integer."});
    EXPECT_EQ(dlg.m_nOutOfSyncErrors, 10);
    dlg.m_pOutOfSyncEdit->setText(QStringLiteral("12"));
    dlg.accept();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.m_nOutOfSyncErrors, 12);
}

TEST(ImportSettingsDlg, WholeNumbers) {
    struct Case {
        const char* text;
        bool ok;
        // Compared only when ok is true; the zeros in the refused rows are fillers.
        int32_t value;
    };
    // The limits matter most here: 2147483647 is the largest int32_t, and one more is refused
    // instead of wrapping to a negative number. A sign needs its digits directly after it, so "-
    // 1" and "+" fail although outer blanks are allowed.
    const Case cases[] = {
        {"50", true, 50},
        {" 7 ", true, 7},
        {"-3", true, -3},
        {"+4", true, 4},
        {"2147483647", true, INT32_MAX},
        {"2147483648", false, 0},
        {"", false, 0},
        {"1.5", false, 0},
        {"abc", false, 0},
        {"- 1", false, 0},
        {"+", false, 0},
    };
    for (const Case& c : cases) {
        int32_t v = 0;
        EXPECT_EQ(ParseDialogInt(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(MessageBoxPrompt, BoxOfEachForm) {
    // A lone carriage return and a CR LF pair each count as one line break, so the two returns
    // after "a" give an empty line, while the pair after "b" gives a single break.
    EXPECT_EQ(MessageLines("a\r\rb\r\nc"), "a\n\nb\nc");
    struct Case {
        PromptButtons buttons;
        QMessageBox::StandardButtons standard;
        QMessageBox::StandardButton first;
    };
    const Case cases[] = {
        {PromptButtons::Ok, QMessageBox::Ok, QMessageBox::Ok},
        {PromptButtons::OkCancel, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok},
        {PromptButtons::YesNo, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes},
        {PromptButtons::YesNoCancel, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
         QMessageBox::Yes},
        {PromptButtons::RetryCancel, QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry},
    };
    // MakeMessageBox is given no title; the window title expected below is the application name,
    // so it is set first.
    QCoreApplication::setApplicationName(QStringLiteral("Marevisk"));
    for (const Case& c : cases) {
        auto box = CMessageBoxPrompt::MakeMessageBox(
            "Extracted plan files already exist.\r\rDo you want to re-extract?", c.buttons,
            PromptIcon::Question, nullptr);
        EXPECT_EQ(
            box->text(),
            QStringLiteral("Extracted plan files already exist.\n\nDo you want to re-extract?"));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Marevisk"));
        EXPECT_EQ(box->standardButtons(), c.standard);
        // defaultButton returns a pointer, so the expected button is looked up in the same box.
        EXPECT_EQ(box->defaultButton(), box->button(c.first));
        EXPECT_EQ(box->icon(), QMessageBox::Question);
    }
    EXPECT_EQ(CMessageBoxPrompt::AnswerOf(QMessageBox::No, PromptButtons::YesNo), PromptAnswer::No);
    EXPECT_EQ(CMessageBoxPrompt::AnswerOf(QMessageBox::Retry, PromptButtons::RetryCancel),
              PromptAnswer::Retry);
    // Closed without a button: the answer that does nothing.
    EXPECT_EQ(CMessageBoxPrompt::AnswerOf(0, PromptButtons::YesNo), PromptAnswer::No);
    // Where the form has a Cancel button, closing the box means Cancel and not No; a box with only
    // Ok has no other answer to give.
    EXPECT_EQ(CMessageBoxPrompt::AnswerOf(0, PromptButtons::YesNoCancel), PromptAnswer::Cancel);
    EXPECT_EQ(CMessageBoxPrompt::AnswerOf(0, PromptButtons::Ok), PromptAnswer::Ok);
}

// The layers' messages reach the user as a box, and the button pressed is
// their answer.
TEST(MessageBoxPrompt, AsksThroughTheUserPrompt) {
    CMessageBoxPrompt prompt;
    // Constructing the prompt is enough to make it the current one, which is how ShowMessage below
    // reaches it without being passed it.
    EXPECT_EQ(&GetUserPrompt(), &prompt);
    QString shown;
    apptest::OnNextModal([&](QDialog* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        ASSERT_NE(box, nullptr);
        shown = box->text();
        guitest::SaveScreenshot(box, "question");
        // The click ends the box, which lets the waiting ShowMessage call return with the matching
        // answer. The text is copied out beforehand because the box is not available to the test
        // afterwards.
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(ShowMessage("Extracted plan files already exist.\r\rDo you want to re-extract?",
                          PromptButtons::YesNo, PromptIcon::Question),
              PromptAnswer::No);
    EXPECT_EQ(shown,
              QStringLiteral("Extracted plan files already exist.\n\nDo you want to re-extract?"));
}

// The program's form alternates names and patterns between bars and ends with a double bar; Qt's
// form joins the entries with ";;" and separates patterns with blanks. "*.*" turns into "*", which
// also matches names without a dot.
TEST(FileFilter, ProgramFormToQtForm) {
    EXPECT_EQ(QtFileFilter("Workspaces (*.qpw) | *.qpw; | All Files (*.*) | *.*; ||"),
              QStringLiteral("Workspaces (*.qpw);;All Files (*)"));
    EXPECT_EQ(QtFileFilter("Data Files (*.klp;*.klb;*.hbf) | *.klp;*.klb;*.hbf; | All Files (*.*) "
                           "| *.*; ||"),
              QStringLiteral("Data Files (*.klp *.klb *.hbf);;All Files (*)"));
    // An empty filter stays empty, without a stray separator.
    EXPECT_EQ(QtFileFilter(""), QString());
}
