// The start-up dialog: open a data file or an existing workspace, and
// whether to show the dialog at each start. Its two settings live in the
// profile ("StartupDlg": "StartUp", stored inverted, and "Selection").
#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QToolButton;

class CFennickStartupDlg : public QDialog {
  public:
    enum Selection { kOpenDataFile = 0, kOpenWorkspace = 1 };
    // The file dialog's filter of the browse button.
    static constexpr const char* kWorkspaceFilter =
        "Workspaces (*.qpw) | *.qpw; | All Files (*.*) | *.*; ||";

    // Reads both settings; the workspace path starts as the most recent
    // workspace. appName names the program in the caption and the check-box.
    CFennickStartupDlg(QWidget* parent, const std::string& appName,
                       const std::string& recentWorkspace);

    // OK: takes the choices from the controls and stores them ("StartUp" 1
    // when the check-box is cleared, 0 when set).
    void accept() override;
    // Cancel: stores "StartUp" as it was read, whatever the check-box shows;
    // "Selection" stays.
    void reject() override;

    bool m_bShowAtStartup = true;
    int m_nSelection = kOpenDataFile;
    std::string m_strWorkspacePath;

    QRadioButton* m_pDataFileRadio = nullptr;
    QRadioButton* m_pWorkspaceRadio = nullptr;
    QLineEdit* m_pWorkspaceEdit = nullptr;
    QToolButton* m_pBrowseButton = nullptr;
    QCheckBox* m_pShowCheck = nullptr;

  private:
    void OnBrowse();
    bool m_bShowAtStartupLoaded = true;
};
