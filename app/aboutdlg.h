// The about box: the program's name, version and description, and links to
// the maker's web site and support mail.
#pragma once

#include <QDialog>
#include <string>

class QLabel;

class CAboutDlg : public QDialog {
  public:
    // The maker's addresses and the notice line: settings of the build.
    static constexpr const char* kWebSite = "https://www.veskor.example";
    static constexpr const char* kWebSiteText = "www.veskor.example";
    static constexpr const char* kSupportMail = "support@veskor.example";
    static constexpr const char* kNotice = "Copyright \xC2\xA9 Veskor. All rights reserved.";
    static constexpr const char* kDescription =
        "Current and Wave data display and analysis program.";

    // The caption is the application name; the title line the name, the
    // version with "Version " as "v", and " (x64)".
    CAboutDlg(QWidget* parent, const std::string& appName, const std::string& versionText);

    QLabel* m_pTitle = nullptr;
    QLabel* m_pDescription = nullptr;
    QLabel* m_pNotice = nullptr;
    QLabel* m_pWebLink = nullptr;
    QLabel* m_pMailLink = nullptr;
};

// "Version 1.01.28" as "v1.01.28": every "Version " becomes "v".
std::string ShortVersionText(const std::string& versionText);
