/*
 * Lets the user edit whole-number warning levels held in public members. showEvent() copies the
 * members to the edits through OnInitDialog(), and accept() goes the other way, parsing every text
 * before it changes any member. A refused number or a Cancel therefore leaves the members as they
 * were.
 */
#include "app/importsettingsdlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <charconv>

#include "platform/base/userprompt.h"

bool ParseDialogInt(const std::string& text, int32_t& value) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return false;
    size_t end = text.find_last_not_of(" \t") + 1;
    if (text[begin] == '+') ++begin;  // from_chars takes no plus sign
    // A lone "+" ends here, since nothing is left after the sign.
    if (begin >= end) return false;
    int32_t v = 0;
    const auto [ptr, ec] = std::from_chars(text.data() + begin, text.data() + end, v);
    // from_chars stops at the first character it cannot use, so the end must have been reached:
    // "12a" and "1 2" fail, and 2147483648 is out of range. On failure value stays untouched.
    if (ec != std::errc() || ptr != text.data() + end) return false;
    value = v;
    return true;
}

CImportSettingsDlg::CImportSettingsDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Data validation"));
    auto* group = new QGroupBox(QStringLiteral("Warning levels"), this);
    auto* form = new QFormLayout(group);
    auto addRow = [&](const char* text, QLineEdit*& edit) {
        edit = new QLineEdit(group);
        edit->setMaximumWidth(90);
        auto* label = new QLabel(QString::fromUtf8(text), group);
        label->setBuddy(edit);
        form->addRow(label, edit);
        return label;
    };
    addRow("&Checksum errors:", m_pChecksumEdit);
    addRow("&Out of synch errors:", m_pOutOfSyncEdit);
    m_pSnrLabel = addRow("&SNR threshold errors:", m_pSnrEdit);
    addRow("&Time gap errors:", m_pTimeGapEdit);
    // The SNR check has no level of its own to set; its field keeps its value.
    m_pSnrLabel->hide();
    // The hidden edit still takes part in accept(); it parses because OnInitDialog() put a number
    // there.
    m_pSnrEdit->hide();

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(group, 1);
    layout->addWidget(buttons, 0, Qt::AlignTop);
}

void CImportSettingsDlg::OnInitDialog() {
    m_pChecksumEdit->setText(QString::number(m_nChecksumErrors));
    m_pOutOfSyncEdit->setText(QString::number(m_nOutOfSyncErrors));
    m_pSnrEdit->setText(QString::number(m_nSnrErrors));
    m_pTimeGapEdit->setText(QString::number(m_nTimeGapErrors));
}

void CImportSettingsDlg::showEvent(QShowEvent* event) {
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored. Filling the edits then would throw away what the user has typed.
    if (!event->spontaneous()) OnInitDialog();
    QDialog::showEvent(event);
}

void CImportSettingsDlg::accept() {
    struct Field {
        QLineEdit* edit;
        int32_t* member;
    };
    const Field fields[] = {{m_pChecksumEdit, &m_nChecksumErrors},
                            {m_pOutOfSyncEdit, &m_nOutOfSyncErrors},
                            {m_pSnrEdit, &m_nSnrErrors},
                            {m_pTimeGapEdit, &m_nTimeGapErrors}};
    // values runs parallel to fields, and the members are written only after the whole loop has
    // passed.
    int32_t values[4] = {};
    for (size_t i = 0; i < std::size(fields); ++i) {
        if (!ParseDialogInt(fields[i].edit->text().toStdString(), values[i])) {
            ShowMessage(kNotAnInteger, PromptButtons::Ok, PromptIcon::Warning);
            fields[i].edit->setFocus();
            fields[i].edit->selectAll();
            return;
        }
    }
    for (size_t i = 0; i < std::size(fields); ++i) *fields[i].member = values[i];
    QDialog::accept();
}
