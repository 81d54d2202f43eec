// "Depth cell" (dialog 178): one depth cell of a profile picked by its
// number, with its distance from the transducer head shown beside it.
//
// The caller fills the numbering, the number of cells, the surface
// reference, the cell step and the first-cell offset (m) and the first cell
// number, runs DoModal, and on OK reads the cell number. The distance is
// cell x step + offset, or the surface reference minus that when the
// reference is positive. Spinning updates the distance at once; typing
// updates it when the edit loses the focus.
#pragma once

#include <QDialog>

class QLineEdit;
class QSpinBox;

class CDepthCellDlg : public QDialog {
  public:
    static constexpr int kTemplateId = 178;
    // The cell numbers the data exchange accepts.
    static constexpr int kMaxCellNumber = 128;

    explicit CDepthCellDlg(QWidget* parent);

    // OnInitDialog, then the modal run: 1 for OK, 2 for Cancel.
    int DoModal();
    // The spin range and position, then the distance.
    void OnInitDialog();
    // Controls to fields (true) or fields to controls; false, after its
    // message, for a cell number outside 0 .. 128.
    bool UpdateData(bool save);
    void UpdateDistance();
    void OnSpinDeltaPos() { m_spinChanged = 1; }
    void OnCellNumberChange();
    void OnCellNumberKillFocus() { UpdateDistance(); }

    QSpinBox* CellSpin() const { return m_spin; }
    QLineEdit* DistanceEdit() const { return m_distanceEdit; }

    int m_spinChanged = 0;
    int m_zeroBased = 0;  // cells numbered from 0 (files with a Z-cell)
    int m_cells = 128;
    double m_surfaceRef = 0.0;
    double m_cellStep = 1.0;
    double m_firstCellOffset = 1.0;
    int m_cellNumber = 0;
    double m_distance = 0.0;

  private:
    void accept() override;

    QSpinBox* m_spin;
    QLineEdit* m_distanceEdit;
};
