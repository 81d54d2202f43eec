// The chart export dialog (dialog 234) of the contour view: what to export
// (format), where to (clipboard, file or printer) and in which size unit.
//
// The caller sets the fields, runs the dialog and decides from the fields
// what is exported. The controls follow the choices (UpdateControls): a
// picture goes to the clipboard or the printer, the data as text to the
// clipboard or a file; the size controls stay disabled, and the DPI list is
// shown only.
#pragma once

#include <QDialog>
#include <map>
#include <string>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;

class CPEExportDlg : public QDialog {
  public:
    static constexpr int kTemplateId = 234;
    enum Destination { kClipboard = 0, kFile = 1, kPrinter = 2 };
    enum Format { kEmf = 0, kWmf = 1, kBmp = 2, kJpg = 3, kPng = 4, kTextData = 5 };
    enum Unit { kPixels = 0, kMillimetres = 1, kInches = 2, kPoints = 3 };

    explicit CPEExportDlg(QWidget* parent);

    // Fields to controls, the DPI list, and the controls that follow the
    // fields; then the modal run: 1 for Export, 2 for Cancel.
    int DoModal();
    void OnInitDialog();
    void UpdateControls();
    // Controls to fields (true) or fields to controls; false, after its
    // message, for a size that is no number.
    bool UpdateData(bool save);
    // A save-file dialog for the data file; the chosen path goes into the
    // field.
    void OnBrowse();

    QWidget* Control(int id) const;
    QComboBox* DpiCombo() const { return m_dpi; }

    int m_largeFont = 0;
    std::string m_filePath;
    double m_height = 0.0;
    double m_width = 0.0;
    int m_destination = -1;
    int m_format = -1;
    int m_sizeUnit = -1;

  private:
    void Changed();
    void Show(const std::vector<int>& ids, bool show);
    void Enable(const std::vector<int>& ids, bool enable);
    void SetText(int id, const char* text);
    void PrinterLayout();

    std::map<int, QWidget*> m_controls;
    QButtonGroup* m_formats;
    QButtonGroup* m_destinations;
    QButtonGroup* m_units;
    QComboBox* m_dpi;
    bool m_updating = false;
};
