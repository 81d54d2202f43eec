/*
 * Asks for a depth cell number and shows the distance that belongs to it. The caller fills in the
 * cell count, numbering base, step and offset, then calls DoModal, which sets the spin range and
 * the first distance before the dialog runs. Changes of the spin box lead to UpdateDistance, which
 * reads the number, computes the distance and writes both back. After a result of 1, m_cellNumber
 * holds the choice in the caller's numbering.
 */
#include "documents/charts/depthcelldlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/base/format.h"
#include "platform/base/userprompt.h"

namespace {

// The edit with its up-down buttons: the buttons count as the spin
// control, the text as the edit.
class CCellSpinBox : public QSpinBox {
  public:
    explicit CCellSpinBox(CDepthCellDlg* dlg) : m_dlg(dlg) {}
    // The dialog must be told before the base call: valueChanged fires inside it, and
    // OnCellNumberChange tests m_spinChanged at that moment.
    void stepBy(int steps) override {
        m_dlg->OnSpinDeltaPos();
        QSpinBox::stepBy(steps);
    }

  private:
    CDepthCellDlg* m_dlg;
};

}  // namespace

CDepthCellDlg::CDepthCellDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Depth cell"));
    m_spin = new CCellSpinBox(this);
    m_spin->setObjectName(QStringLiteral("1083"));
    m_spin->setAlignment(Qt::AlignCenter);
    m_spin->setGroupSeparatorShown(false);
    // A provisional range; OnInitDialog narrows it to the file's cells.
    m_spin->setRange(0, kMaxCellNumber);
    m_distanceEdit = new QLineEdit;
    m_distanceEdit->setObjectName(QStringLiteral("1085"));
    m_distanceEdit->setReadOnly(true);
    m_distanceEdit->setAlignment(Qt::AlignCenter);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Cell no.")), 0, 0);
    grid->addWidget(m_spin, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Dist (m)")), 1, 0);
    grid->addWidget(m_distanceEdit, 1, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { accept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(new QLabel(QStringLiteral("(Distance is in meters from transducer head)")));
    layout->addWidget(buttons);
    // Only the buttons and the end of an edit change the value: typing
    // alone does not.
    m_spin->setKeyboardTracking(false);
    connect(m_spin, &QSpinBox::valueChanged, this, [this] { OnCellNumberChange(); });
    connect(m_spin, &QSpinBox::editingFinished, this, [this] { OnCellNumberKillFocus(); });
}

// Set the public fields before this call, as OnInitDialog reads them. Any way out other than OK
// gives 2.
int CDepthCellDlg::DoModal() {
    OnInitDialog();
    return exec() == QDialog::Accepted ? 1 : 2;
}

void CDepthCellDlg::OnInitDialog() {
    m_spin->blockSignals(true);
    // Twenty cells give 0 to 19 or 1 to 20; a count of zero still leaves one valid number. The
    // range precedes the value because setValue clamps to it.
    if (m_zeroBased)
        m_spin->setRange(0, std::max(m_cells - 1, 0));
    else
        m_spin->setRange(1, std::max(m_cells, 1));
    m_spin->setValue(m_cellNumber);
    m_spin->blockSignals(false);
    UpdateDistance();
}

bool CDepthCellDlg::UpdateData(bool save) {
    if (!save) {
        // Signals are blocked so that writing the value does not call OnCellNumberChange again.
        m_spin->blockSignals(true);
        m_spin->setValue(m_cellNumber);
        m_spin->blockSignals(false);
        m_distanceEdit->setText(QString::fromStdString(StrFormat("%.15g", m_distance)));
        return true;
    }
    int cell = m_spin->value();
    if (cell < 0 || cell > kMaxCellNumber) {
        ShowMessage(StrFormat("Please enter an integer between 0 and %d.", kMaxCellNumber),
                    PromptButtons::Ok, PromptIcon::Warning);
        m_spin->setFocus();
        return false;
    }
    m_cellNumber = cell;
    return true;
}

void CDepthCellDlg::UpdateDistance() {
    if (!UpdateData(true)) return;
    // Cell 4 with a step of 0.5 and an offset of 0.3 gives 2.3; with a positive m_surfaceRef of 10
    // the result is counted from there, 7.7.
    double d = m_cellNumber * m_cellStep + m_firstCellOffset;
    m_distance = m_surfaceRef > 0.0 ? m_surfaceRef - d : d;
    UpdateData(false);
}

void CDepthCellDlg::OnCellNumberChange() {
    if (m_spinChanged) UpdateDistance();
    // Cleared each time, so one notice covers one value change.
    m_spinChanged = 0;
}

void CDepthCellDlg::accept() {
    // Stores the number before closing, so that the caller finds it in m_cellNumber.
    if (UpdateData(true)) QDialog::accept();
}
