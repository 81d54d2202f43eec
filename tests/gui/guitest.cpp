/*
 * Runs a GUI test program with its user folders redirected into a scratch directory. main creates
 * that directory and a first user folder before gtest and Qt start, and a listener then switches
 * to a new numbered folder as each test starts. The current folder is kept in a global that tests
 * read through UserFolder. Screenshots go to a fixed build folder instead, so they outlive the
 * scratch directory, which is dropped once the application object is gone.
 */
#include "tests/gui/guitest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QSettings>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "tests/fixtures/fixtures.h"

namespace {

std::unique_ptr<CScratchDir> g_root;
std::string g_userFolder;
int g_testNumber = 0;

// HOME, the XDG folders and QSettings in a fresh folder, so that no test
// reads or writes the user's own settings and files or sees another test's.
void UseFreshUserFolders() {
    namespace fs = std::filesystem;
    // The counter is raised first, so main's own call takes "user1" and the first test gets
    // "user2". g_root must exist by now.
    fs::path home = g_root->Path() / ("user" + std::to_string(++g_testNumber));
    struct Sub {
        const char* variable;
        const char* folder;
    };
    const Sub subs[] = {{"XDG_CONFIG_HOME", ".config"},
                        {"XDG_DATA_HOME", ".local/share"},
                        {"XDG_CACHE_HOME", ".cache"},
                        {"XDG_STATE_HOME", ".local/state"},
                        {"XDG_RUNTIME_DIR", "runtime"}};
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    for (const Sub& s : subs) {
        fs::path p = home / s.folder;
        fs::create_directories(p);
        setenv(s.variable, p.c_str(), 1);
    }
    // Replacing the mode leaves owner access alone, whatever the umask gave; Qt expects a runtime
    // folder of mode 0700.
    fs::permissions(home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    QString config = QString::fromStdString((home / ".config").string());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    g_userFolder = home.string();
}

// The offscreen platform says what it cannot do (raise a window, grab the
// keyboard); those lines tell nothing about the tests.
QtMessageHandler g_previousHandler = nullptr;

void FilterMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.startsWith(QLatin1String("This plugin does not support"))) return;
    if (g_previousHandler)
        g_previousHandler(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

// gtest reports the start before it builds the fixture, so constructors and SetUp already see the
// new folder.
class CUserFolderListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { UseFreshUserFolders(); }
};

std::string TestFileName(const std::string& name) {
    std::string base = "screenshot";
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        base = std::string(info->test_suite_name()) + "_" + info->name();
    std::string file = base + "_" + name + ".png";
    // Parameterised tests have slashes in their names: "Table/SurfaceCell" becomes
    // "Table_SurfaceCell", which keeps the picture in one flat folder.
    for (char& c : file)
        if (c == '/' || c == ' ') c = '_';
    return file;
}

}  // namespace

namespace guitest {

std::string ScreenshotDir() {
    std::filesystem::create_directories(MAREVISK_SCREENSHOT_DIR);
    return MAREVISK_SCREENSHOT_DIR;
}

std::string SaveScreenshot(const QPixmap& pixmap, const std::string& name) {
    std::string path = (std::filesystem::path(ScreenshotDir()) / TestFileName(name)).string();
    // A failed save fails the test but does not stop it, and the path is returned all the same.
    EXPECT_TRUE(pixmap.save(QString::fromStdString(path), "PNG")) << path;
    return path;
}

std::string SaveScreenshot(QWidget* widget, const std::string& name) {
    return SaveScreenshot(widget->grab(), name);
}

std::string UserFolder() { return g_userFolder; }

}  // namespace guitest

int main(int argc, char** argv) {
    // Qt reads this variable while QApplication is constructed, so it has to be set earlier.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    g_root = std::make_unique<CScratchDir>();
    UseFreshUserFolders();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new CUserFolderListener);
    int result;
    {
        // The inner scope destroys the application while its user folder still exists; g_root is
        // released afterwards.
        QApplication app(argc, argv);
        g_previousHandler = qInstallMessageHandler(FilterMessages);
        result = RUN_ALL_TESTS();
    }
    g_root.reset();
    return result;
}
