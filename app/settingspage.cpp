/*
 * Gives the settings pages their life cycle and the exchange between controls and members. Create
 * builds the controls once, then loads and shows the values; user edits and clicks are read back
 * through UpdateData, and OnKillActive stores them when the page is left. One DoDataExchange
 * serves both directions, chosen by m_bSaveAndValidate, and the first refused text stops the rest
 * of the pass. m_bBusy keeps the handlers from running again while one of them or an exchange is
 * at work.
 */
#include "app/settingspage.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <charconv>
#include <string>

#include "app/importsettingsdlg.h"
#include "platform/base/format.h"
#include "platform/base/numparse.h"
#include "platform/base/userprompt.h"

namespace {

// The digits a double shows with: all that a double holds exactly.
constexpr int kDoubleDigits = 15;
// The width of the pages' number edits, px.
constexpr int kEditWidth = 70;

std::string TextOf(const QLineEdit* edit) { return edit->text().toStdString(); }

void SetText(QLineEdit* edit, const std::string& text) {
    edit->setText(QString::fromStdString(text));
}

// A refused text: the message, then the control gets the focus with its
// text selected, so that the user corrects it.
void Refuse(CDataExchange& dx, QLineEdit* edit, const std::string& message) {
    dx.m_bFailed = true;
    ShowMessage(message, PromptButtons::Ok, PromptIcon::Warning);
    edit->setFocus();
    edit->selectAll();
}

// from_chars takes neither blanks nor a plus sign, so both are stripped first: " +12 " is read
// from its third character and gives 12. A lone "+", "-5", "12a" and 4294967296, which is one too
// many for 32 bits, all fail and leave the value untouched.
bool ParseDialogUnsigned(const std::string& text, uint32_t& value) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return false;
    const size_t end = text.find_last_not_of(" \t") + 1;
    if (text[begin] == '+') ++begin;
    if (begin >= end) return false;
    uint32_t v = 0;
    const auto [ptr, ec] = std::from_chars(text.data() + begin, text.data() + end, v);
    if (ec != std::errc() || ptr != text.data() + end) return false;
    value = v;
    return true;
}

}  // namespace

std::string IntegerRangeMessage(int32_t min, int32_t max) {
    return StrFormat("Please enter an integer between %d and %d.", min, max);
}

// A refused text leaves the member as it was, since the result is assigned only after parsing
// succeeds. The other overloads keep to this too.
void ExchangeText(CDataExchange& dx, QLineEdit* edit, int32_t& value) {
    if (dx.m_bFailed || !edit) return;
    if (!dx.m_bSaveAndValidate) {
        SetText(edit, StrFormat("%d", value));
        return;
    }
    int32_t v = 0;
    if (!ParseDialogInt(TextOf(edit), v)) return Refuse(dx, edit, kEnterIntegerMessage);
    value = v;
}

void ExchangeText(CDataExchange& dx, QLineEdit* edit, uint32_t& value) {
    if (dx.m_bFailed || !edit) return;
    if (!dx.m_bSaveAndValidate) {
        SetText(edit, StrFormat("%u", value));
        return;
    }
    uint32_t v = 0;
    if (!ParseDialogUnsigned(TextOf(edit), v))
        return Refuse(dx, edit, kEnterPositiveIntegerMessage);
    value = v;
}

void ExchangeText(CDataExchange& dx, QLineEdit* edit, double& value) {
    if (dx.m_bFailed || !edit) return;
    if (!dx.m_bSaveAndValidate) {
        // The g format drops trailing zeros, and 15 digits show 0.1 as 0.1, where 17 would give
        // 0.10000000000000001.
        SetText(edit, StrFormat("%.*g", kDoubleDigits, value));
        return;
    }
    double v = 0.0;
    if (!ParseWholeNumber(TextOf(edit), &v)) return Refuse(dx, edit, kEnterNumberMessage);
    value = v;
}

// Both limits are allowed values. They are tested only when reading: a member outside them is
// still shown as it is.
void ExchangeText(CDataExchange& dx, QLineEdit* edit, int32_t& value, int32_t min, int32_t max) {
    if (dx.m_bFailed || !edit) return;
    if (!dx.m_bSaveAndValidate) return ExchangeText(dx, edit, value);
    int32_t v = 0;
    if (!ParseDialogInt(TextOf(edit), v) || v < min || v > max)
        return Refuse(dx, edit, IntegerRangeMessage(min, max));
    value = v;
}

void ExchangeCheck(CDataExchange& dx, QAbstractButton* box, int32_t& value) {
    if (dx.m_bFailed || !box) return;
    if (dx.m_bSaveAndValidate)
        value = box->isChecked() ? 1 : 0;
    else
        box->setChecked(value != 0);
}

void ExchangeRadio(CDataExchange& dx, const std::vector<QAbstractButton*>& group, int32_t& value) {
    if (dx.m_bFailed) return;
    if (dx.m_bSaveAndValidate) {
        // Stays -1 when no radio is checked, so callers must expect it; the third radio gives 2.
        value = -1;
        for (size_t i = 0; i < group.size(); ++i)
            if (group[i]->isChecked()) value = static_cast<int32_t>(i);
        return;
    }
    // Exclusive radios cannot all be cleared while one is checked: the
    // group stops being exclusive for the moment.
    for (size_t i = 0; i < group.size(); ++i) {
        QAbstractButton* radio = group[i];
        const bool exclusive = radio->autoExclusive();
        radio->setAutoExclusive(false);
        // A value of -1, or one past the end of the group, clears all the radios.
        radio->setChecked(value >= 0 && static_cast<size_t>(value) == i);
        radio->setAutoExclusive(exclusive);
    }
}

// ---------------------------------------------------------------------------

CSettingsPage::CSettingsPage(const char* caption) : m_caption(caption) {}

QString CSettingsPage::GetCaption() const { return QString::fromUtf8(m_caption); }

void CSettingsPage::Create() {
    if (m_bCreated) return;
    // Set before the controls are filled, because UpdateData does nothing while it is false.
    m_bCreated = true;
    // Built while hidden, so that the controls show with the page at once
    // (children added to a page on screen would show only later).
    const bool visible = isVisible();
    if (visible) hide();
    BuildControls();
    OnInitDialog();
    if (visible) show();
}

bool CSettingsPage::OnInitDialog() {
    LoadSettings();
    UpdateData(false);
    return true;
}

bool CSettingsPage::OnSetActive() { return true; }

// A refused text returns false before anything is stored. After storing, the controls are filled
// again, so an entry such as "+5" then reads 5.
bool CSettingsPage::OnKillActive() {
    if (!UpdateData(true)) return false;
    StoreSettings();
    UpdateData(false);
    return true;
}

// Before Create there are no controls to read or fill, and that counts as success.
bool CSettingsPage::UpdateData(bool saveAndValidate) {
    if (!m_bCreated) return true;
    CFlagScope busy(m_bBusy);
    CDataExchange dx(saveAndValidate);
    DoDataExchange(dx);
    return !dx.m_bFailed;
}

bool IsLoneMinus(const QLineEdit* edit) { return edit && edit->text() == QStringLiteral("-"); }

void CSettingsPage::OnEditChange(QLineEdit* edit, bool) {
    // A negative number being typed is not refused at its sign.
    if (!IsLoneMinus(edit)) UpdateData(true);
}

void CSettingsPage::OnClick(QAbstractButton*) { UpdateData(true); }

QLineEdit* CSettingsPage::NewEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent ? parent : this);
    // textEdited comes only from the user's typing, not from setText, so filling the controls does
    // not call OnEditChange.
    connect(edit, &QLineEdit::textEdited, this, [this, edit] {
        if (m_bBusy) return;
        CFlagScope busy(m_bBusy);
        OnEditChange(edit, false);
    });
    // The filter is what reports the loss of focus to OnEditChange, as textEdited covers typing
    // alone.
    edit->installEventFilter(this);
    return edit;
}

// Connects to clicked and not to toggled, since setChecked during a refill sends toggled but not
// clicked.
QAbstractButton* CSettingsPage::Watch(QAbstractButton* button) {
    connect(button, &QAbstractButton::clicked, this, [this, button] {
        if (m_bBusy) return;
        CFlagScope busy(m_bBusy);
        OnClick(button);
    });
    return button;
}

QLabel* CSettingsPage::NewLabel(const char* text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent ? parent : this);
    if (buddy) label->setBuddy(buddy);
    return label;
}

QLineEdit* CSettingsPage::AddEditRow(QGridLayout* grid, int row, const char* label) {
    // A grid that is not yet set on a widget has no parent widget; the page then takes the label
    // and the edit.
    QWidget* parent = grid->parentWidget() ? grid->parentWidget() : this;
    QLineEdit* edit = NewEdit(parent);
    edit->setFixedWidth(kEditWidth);
    // With the edit as its buddy, the label's & letter moves the focus to the edit.
    grid->addWidget(NewLabel(label, edit, parent), row, 0);
    grid->addWidget(edit, row, 1);
    // Label and edit stay together; the room left goes to the right.
    grid->setColumnStretch(2, 1);
    return edit;
}

QAbstractButton* CSettingsPage::NewCheckBox(const char* text, QWidget* parent) {
    return Watch(new QCheckBox(QString::fromUtf8(text), parent ? parent : this));
}

QAbstractButton* CSettingsPage::NewRadio(const char* text, QWidget* parent) {
    return Watch(new QRadioButton(QString::fromUtf8(text), parent ? parent : this));
}

bool CSettingsPage::eventFilter(QObject* watched, QEvent* event) {
    // The focus also leaves when a handler opens a message or moves it; m_bBusy is set then, and
    // the event is passed on without another read.
    if (event->type() == QEvent::FocusOut && !m_bBusy)
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            CFlagScope busy(m_bBusy);
            OnEditChange(edit, true);
        }
    return QWidget::eventFilter(watched, event);
}
