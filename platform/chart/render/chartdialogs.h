// The chart window's own dialogs: customisation and export.
//
// Both are window-modal and open without blocking; each writes into the
// chart's model or files only when the user presses its button.
#pragma once

#include <QDialog>

class CChartWindow;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

// Titles, grid lines, markers on the lines and the annotations.
class CChartCustomizeDialog : public QDialog {
  public:
    explicit CChartCustomizeDialog(CChartWindow* chart);
    // Writes the choices into the chart and redraws it.
    void Apply();

    QLineEdit* TitleEdit() const { return m_title; }
    QComboBox* GridCombo() const { return m_grid; }
    QCheckBox* MarkersCheck() const { return m_markers; }

  private:
    CChartWindow* m_chart;
    QLineEdit* m_title;
    QLineEdit* m_subtitle;
    QComboBox* m_grid;
    QCheckBox* m_markers;
    QCheckBox* m_annotations;
};

// The picture to a file (PNG, JPEG, BMP, SVG, PDF) or the clipboard, or the
// data as text.
class CChartExportDialog : public QDialog {
  public:
    // The formats in the order of the list; the last is the data as text.
    enum Format { Png, Jpeg, Bmp, Svg, Pdf, Text };

    explicit CChartExportDialog(CChartWindow* chart);
    // Exports as chosen; false (and a message) when it fails.
    bool Export();

    QComboBox* FormatCombo() const { return m_format; }
    QRadioButton* FileRadio() const { return m_toFile; }
    QRadioButton* ClipboardRadio() const { return m_toClipboard; }
    QLineEdit* PathEdit() const { return m_path; }
    QSpinBox* WidthSpin() const { return m_width; }
    QSpinBox* HeightSpin() const { return m_height; }

  private:
    void UpdateControls();
    void Browse();

    CChartWindow* m_chart;
    QComboBox* m_format;
    QRadioButton* m_toFile;
    QRadioButton* m_toClipboard;
    QLineEdit* m_path;
    QSpinBox* m_width;
    QSpinBox* m_height;
};
