// The tip-of-the-day dialog: one tip of the tips file at a time, the next on
// request, and whether to show tips at start-up (kept in the profile,
// "TipOfTheDay/StartUp", shown by the command's check mark).
//
// The tips file is a text file of one tip a line; empty lines are skipped.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;

class CTipOfTheDayDlg : public QDialog {
  public:
    // What the dialog shows when the file holds no tip or cannot be read.
    static constexpr const char* kNoTipsText = "The tips file could not be read.";

    CTipOfTheDayDlg(QWidget* parent, const std::string& tipsPath);

    // The show-at-start-up choice as the profile holds it (on when never set).
    static bool IsShownAtStartup();
    // Shows the next tip, after the last one the first again.
    void OnNextTip();
    // Both buttons close the dialog; the check-box's choice is stored.
    void done(int result) override;

    const std::vector<std::string>& GetTips() const { return m_tips; }
    int GetCurrentTip() const { return m_nCurrentTip; }

    QLabel* m_pTipText = nullptr;
    QCheckBox* m_pShowCheck = nullptr;
    QPushButton* m_pNextButton = nullptr;

  private:
    void ShowTip();
    std::vector<std::string> m_tips;
    int m_nCurrentTip = 0;
};

// The lines of a tips file, without their line ends; blank lines left out.
std::vector<std::string> ReadTipsFile(const std::string& path);
