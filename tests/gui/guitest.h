// What every GUI test program shares: its main, Qt's offscreen platform, user
// folders of its own, and screenshots.
//
// A program linked with marevisk_guitest gets a main that selects the
// offscreen platform (unless QT_QPA_PLATFORM is set), points HOME, the XDG
// folders, QSettings and so QStandardPaths at a fresh temporary folder for
// each test, creates the QApplication and runs the tests. Pictures saved
// with SaveScreenshot land in <build>/screenshots/, named after the test, so
// that a person can look at what the tests showed.
#pragma once

#include <string>

class QPixmap;
class QWidget;

namespace guitest {

// The folder of the screenshots; created when missing.
std::string ScreenshotDir();
// Saves the widget as it paints now (or a picture) as
// <Suite>_<Test>_<name>.png; returns the file's path.
std::string SaveScreenshot(QWidget* widget, const std::string& name);
std::string SaveScreenshot(const QPixmap& pixmap, const std::string& name);
// The running test's user folder (HOME and the XDG folders lie in it).
std::string UserFolder();

}  // namespace guitest
