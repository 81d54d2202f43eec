// The support request: the log file's headers, the mail handed to xdg-email
// (a stub of it records what it was given), and the menu entry that goes
// when there is no xdg-email.
#include "app/supportmail.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "documents/ondrelguidoc.h"
#include "platform/base/atomicfile.h"
#include "resources/strings.h"
#include "tests/app/apptest.h"
#include "tests/fixtures/fixtures.h"
#include "tests/gui/guitest.h"

namespace {

namespace fs = std::filesystem;

// The PATH for the lifetime of the object.
class CSearchPath {
  public:
    explicit CSearchPath(const std::string& path) {
        if (const char* p = std::getenv("PATH")) m_previous = p;
        setenv("PATH", path.c_str(), 1);
    }
    ~CSearchPath() { setenv("PATH", m_previous.c_str(), 1); }

  private:
    std::string m_previous;
};

// A stand-in xdg-email in a folder of its own: it writes its arguments,
// each ended by a zero byte, to "argv" beside itself (completed by a
// rename, so that a file seen is whole) and ends with the exit code given.
// It runs with that folder alone as PATH, so it names every program it
// uses by its full path.
std::string WriteMailStub(const fs::path& folder, int exitCode) {
    fs::create_directories(folder);
    const fs::path stub = folder / "xdg-email";
    std::ofstream(stub) << "#!/bin/sh\n"
                           "out=\"${0%/*}/argv\"\n"
                           ": > \"$out.part\"\n"
                           "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$out.part\"; done\n"
                           "/bin/mv \"$out.part\" \"$out\"\n"
                           "exit "
                        << exitCode << "\n";
    fs::permissions(stub, fs::perms::owner_all);
    return (folder / "argv").string();
}

// The arguments the stub recorded, once it has ended (the application no
// longer holds its process).
std::vector<std::string> WaitForArguments(const std::string& file, CMainFrame& frame) {
    [&] { QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QString::fromStdString(file)), 10000); }();
    [&] { QTRY_VERIFY_WITH_TIMEOUT(frame.findChildren<QProcess*>().isEmpty(), 10000); }();
    std::vector<std::string> args;
    if (!fs::exists(file)) return args;
    const std::vector<uint8_t> bytes = ReadWholeFile(file);
    std::string arg;
    for (uint8_t b : bytes) {
        if (b == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += static_cast<char>(b);
        }
    }
    fs::remove(file);
    return args;
}

std::string ReadText(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// The items of the menu bar's Help menu: texts, "-" for a separator.
std::vector<std::string> HelpMenuItems(CMainFrame& frame) {
    std::vector<std::string> items;
    for (QAction* top : frame.menuBar()->actions())
        if (top->menu() && top->text() == QStringLiteral("&Help"))
            for (QAction* a : top->menu()->actions())
                items.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    return items;
}

const std::vector<std::string> kHelpWithSupport = {"&Contents and Index",
                                                   "&Tip of the Day",
                                                   "Startup &Dialog...",
                                                   "&Release Notes",
                                                   "-",
                                                   "Veskor on the &Web",
                                                   "-",
                                                   "Technical &Support...",
                                                   "-",
                                                   "&About Marevisk..."};

}  // namespace

TEST(SupportRequest, EntryGoesWithItsDoubledSeparatorWithoutXdgEmail) {
    CScratchDir dir;
    fs::create_directories(dir.Path() / "bin");
    CSearchPath path((dir.Path() / "bin").string());
    apptest::SuppressStartupDialog();
    apptest::CStartedApp s;
    ASSERT_TRUE(s.started);
    std::vector<std::string> without = kHelpWithSupport;
    without.erase(without.begin() + 6, without.begin() + 8);
    EXPECT_EQ(HelpMenuItems(s.Frame()), without);
    // Off both menus, the data windows' one too.
    EXPECT_TRUE(s.Frame().GetCommandActions(ID_TECHNICAL_SUPPORT).empty());
    // Further updates change nothing.
    s.Frame().UpdateCommandUI();
    EXPECT_EQ(HelpMenuItems(s.Frame()), without);
}

TEST(SupportRequest, AttachesTheLogFileAsOneArgument) {
    CScratchDir dir;
    const std::string argvFile = WriteMailStub(dir.Path() / "bin", 0);
    CSearchPath path((dir.Path() / "bin").string());
    // A data folder whose path holds blanks, quotes and shell characters.
    const fs::path data = fs::path(guitest::UserFolder()) / "my data \"quoted\" it's $HOME; `x`";
    fs::create_directories(data);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    apptest::SuppressStartupDialog();
    apptest::CStartedApp s;
    ASSERT_TRUE(s.started);
    EXPECT_EQ(HelpMenuItems(s.Frame()), kHelpWithSupport);
    const std::vector<QAction*> items = s.Frame().GetCommandActions(ID_TECHNICAL_SUPPORT);
    ASSERT_EQ(items.size(), 2u);
    for (QAction* a : items) {
        EXPECT_TRUE(a->isEnabled());
        EXPECT_EQ(a->statusTip(), QStringLiteral("Send request for support"));
    }

    COndrelGUIDoc* ws = s.app.m_pWorkspaceDoc;
    ws->m_strDataFilePath = "/data/site a/deploy.klp";
    ws->SetModifiedFlag(true);
    const std::string log = (data / "Veskor" / "Marevisk" / "OndrelLog.log").string();
    EXPECT_EQ(s.app.m_logFile.GetLogPath(), log);
    EXPECT_FALSE(fs::exists(log));

    ASSERT_TRUE(s.Frame().RouteCommand(ID_TECHNICAL_SUPPORT));
    // The workspace as it was, whatever the mail client does.
    EXPECT_TRUE(ws->IsModified());
    EXPECT_EQ(ws->m_strDataFilePath, "/data/site a/deploy.klp");
    EXPECT_EQ(WaitForArguments(argvFile, s.Frame()),
              (std::vector<std::string>{"--attach", log, "--subject", "Support request - Marevisk",
                                        "--body", kSupportMailNote, "support@veskor.example"}));
    EXPECT_TRUE(s.prompt.Texts().empty());
    EXPECT_FALSE(s.app.m_logFile.IsOpen());
    const std::string first = ReadText(log);
    EXPECT_EQ(first.rfind("Date: ", 0), 0u);
    EXPECT_NE(first.find("\r\nSystem: "), std::string::npos);
    EXPECT_NE(first.find(" Processor(s), "), std::string::npos);
    EXPECT_NE(first.find("\r\nQt " + std::string(qVersion()) + ", Marevisk Version 1.01.28\r\n"),
              std::string::npos);

    // A second request appends a second header after the first.
    ws->SetModifiedFlag(false);
    ASSERT_TRUE(s.Frame().RouteCommand(ID_TECHNICAL_SUPPORT));
    EXPECT_FALSE(ws->IsModified());
    EXPECT_EQ(ws->m_strDataFilePath, "/data/site a/deploy.klp");
    EXPECT_EQ(WaitForArguments(argvFile, s.Frame()).at(1), log);
    const std::string both = ReadText(log);
    const std::string second = both.substr(std::min(first.size(), both.size()));
    EXPECT_EQ(both.substr(0, first.size()), first);
    EXPECT_EQ(second.rfind("Date: ", 0), 0u);
    // The same machine: the same lines after the date.
    EXPECT_EQ(second.substr(std::min(second.find("\r\n"), second.size())),
              first.substr(first.find("\r\n")));
    EXPECT_TRUE(s.prompt.Texts().empty());
}

TEST(SupportRequest, MailClientThatFailsSaysSo) {
    CScratchDir dir;
    const std::string argvFile = WriteMailStub(dir.Path() / "bin", 4);
    CSearchPath path((dir.Path() / "bin").string());
    apptest::SuppressStartupDialog();
    apptest::CStartedApp s;
    ASSERT_TRUE(s.started);
    s.Frame().RouteCommand(ID_TECHNICAL_SUPPORT);
    EXPECT_EQ(WaitForArguments(argvFile, s.Frame()).size(), 7u);
    EXPECT_EQ(s.prompt.Texts(), std::vector<std::string>{LoadResString(kMailFailedStringId)});
}

// A log file that cannot be written ends the request: no mail, no message.
TEST(SupportRequest, LogThatCannotBeWrittenSendsNothing) {
    CScratchDir dir;
    const std::string argvFile = WriteMailStub(dir.Path() / "bin", 0);
    CSearchPath path((dir.Path() / "bin").string());
    apptest::SuppressStartupDialog();
    apptest::CStartedApp s;
    ASSERT_TRUE(s.started);
    // The log's place is taken by a folder.
    fs::create_directories(s.app.m_logFile.GetLogPath());
    COndrelGUIDoc* ws = s.app.m_pWorkspaceDoc;
    ws->m_strDataFilePath = "/data/deploy.klp";
    s.Frame().RouteCommand(ID_TECHNICAL_SUPPORT);
    EXPECT_EQ(ws->m_strDataFilePath, "/data/deploy.klp");
    EXPECT_FALSE(ws->IsModified());
    EXPECT_TRUE(s.Frame().findChildren<QProcess*>().isEmpty());
    EXPECT_FALSE(fs::exists(argvFile));
    EXPECT_TRUE(s.prompt.Texts().empty());
}

TEST(SupportRequest, MenuItemRemovalTakesADoubledSeparator) {
    // Items by text, "-" a separator; the item "X" is taken off.
    struct Case {
        std::vector<const char*> before;
        std::vector<const char*> after;
    };
    const Case cases[] = {
        {{"A", "-", "X", "-", "B"}, {"A", "-", "B"}},
        {{"-", "X", "-"}, {"-"}},
        {{"X", "-", "B"}, {"B"}},
        {{"A", "-", "X"}, {"A"}},
        {{"A", "X", "B"}, {"A", "B"}},
        {{"A", "X", "-", "B"}, {"A", "-", "B"}},
        {{"A", "-", "X", "B"}, {"A", "-", "B"}},
        {{"X"}, {}},
    };
    for (const Case& c : cases) {
        QMenu menu;
        QAction* x = nullptr;
        for (const char* item : c.before) {
            if (std::string(item) == "-")
                menu.addSeparator();
            else if (std::string(item) == "X")
                x = menu.addAction(QStringLiteral("X"));
            else
                menu.addAction(QString::fromUtf8(item));
        }
        RemoveMenuItem(&menu, x);
        std::vector<std::string> after;
        for (QAction* a : menu.actions())
            after.push_back(a->isSeparator() ? "-" : a->text().toStdString());
        EXPECT_EQ(after, std::vector<std::string>(c.after.begin(), c.after.end()))
            << c.before.size();
    }
}
