// The data-validation dialog: the four warning levels of the data checks.
// The caller puts the application's levels in before it runs and takes them
// back on OK only. The SNR level is kept but not shown.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

class QLineEdit;
class QLabel;

class CImportSettingsDlg : public QDialog {
  public:
    // What a field that holds no whole number says (the dialog stays open).
    static constexpr const char* kNotAnInteger = "Please enter an integer.";

    explicit CImportSettingsDlg(QWidget* parent);

    // The edits show the members.
    void OnInitDialog();
    // Takes the four numbers from the edits; a field that is not a whole
    // number is reported and the dialog stays open.
    void accept() override;

    int32_t m_nChecksumErrors = 0;
    int32_t m_nOutOfSyncErrors = 0;
    int32_t m_nSnrErrors = 0;
    int32_t m_nTimeGapErrors = 0;

    QLineEdit* m_pChecksumEdit = nullptr;
    QLineEdit* m_pOutOfSyncEdit = nullptr;
    QLineEdit* m_pSnrEdit = nullptr;
    QLineEdit* m_pTimeGapEdit = nullptr;
    QLabel* m_pSnrLabel = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
};

// A signed whole number of 32 bits, with blanks around it allowed; false for
// anything else.
bool ParseDialogInt(const std::string& text, int32_t& value);
