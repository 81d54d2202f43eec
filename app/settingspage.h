// The base of the settings sheet's pages, and the exchange of values
// between a page's controls and its member variables.
//
// A page holds one member per control. Saving reads every control into its
// member in the page's exchange order; a text that cannot be converted (or
// lies outside its range) is refused with the standard message, its member
// keeps the old value (those exchanged before it are already updated), the
// control gets the focus and the exchange stops there. Loading writes the
// members into the controls.
//
// The page's controls are built on its first activation (Create), which
// then runs OnInitDialog. Every edit's change (as the user types) and focus
// loss, and every box's and radio's click, runs a change handler that reads
// all controls into the members at once; the pages refine what their
// handlers do.
#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

#include "app/flagscope.h"

class CProcSettingsPsh;
class QAbstractButton;
class QGridLayout;
class QLabel;
class QLineEdit;

class CDataExchange {
  public:
    explicit CDataExchange(bool saveAndValidate) : m_bSaveAndValidate(saveAndValidate) {}
    // True: controls into members; false: members into controls.
    const bool m_bSaveAndValidate;
    // Set by the first exchange that refused its control's text; the later
    // exchanges of the same pass do nothing.
    bool m_bFailed = false;
};

// The standard messages of a refused text.
inline constexpr const char* kEnterIntegerMessage = "Please enter an integer.";
inline constexpr const char* kEnterNumberMessage = "Please enter a number.";
inline constexpr const char* kEnterPositiveIntegerMessage = "Please enter a positive integer.";
// "Please enter an integer between <min> and <max>."
std::string IntegerRangeMessage(int32_t min, int32_t max);

// An edit's whole text as a number: ints as "%d", unsigned as "%u",
// doubles with 15 significant digits ("%.15g").
void ExchangeText(CDataExchange& dx, QLineEdit* edit, int32_t& value);
void ExchangeText(CDataExchange& dx, QLineEdit* edit, uint32_t& value);
void ExchangeText(CDataExchange& dx, QLineEdit* edit, double& value);
// An int that must lie in [min, max].
void ExchangeText(CDataExchange& dx, QLineEdit* edit, int32_t& value, int32_t min, int32_t max);
// A check box as 0 or 1.
void ExchangeCheck(CDataExchange& dx, QAbstractButton* box, int32_t& value);
// The index of the checked radio of a group (-1 when none is); loading an
// index outside the group clears them all.
void ExchangeRadio(CDataExchange& dx, const std::vector<QAbstractButton*>& group, int32_t& value);

// The text of the edit is exactly "-".
bool IsLoneMinus(const QLineEdit* edit);

class CSettingsPage : public QWidget {
  public:
    // caption: the text of the page's tab.
    explicit CSettingsPage(const char* caption);

    QString GetCaption() const;
    // The sheet the page stands in (null until it is added to one).
    CProcSettingsPsh* GetParentSheet() const { return m_pSheet; }
    void SetParentSheet(CProcSettingsPsh* sheet) { m_pSheet = sheet; }

    // Builds the controls once and runs OnInitDialog.
    void Create();
    bool IsCreated() const { return m_bCreated; }

    // The fields of the bound parameter object into the members.
    virtual void LoadSettings() = 0;
    // The members back into the bound parameter object; true.
    virtual bool StoreSettings() = 0;

    // LoadSettings, then the controls filled from the members.
    virtual bool OnInitDialog();
    // The page becomes the active one; true.
    virtual bool OnSetActive();
    // The page is being left: the controls read with validation (false,
    // and the page stays, when a text is refused), StoreSettings, the
    // controls refilled.
    virtual bool OnKillActive();

    // Controls into members (saving) or members into controls; false when
    // a text was refused.
    bool UpdateData(bool saveAndValidate = true);

  protected:
    // Creates the page's controls and layout.
    virtual void BuildControls() = 0;
    // Exchanges every control with its member, in the page's order.
    virtual void DoDataExchange(CDataExchange& dx) = 0;

    // The change handlers. The base reads all controls, but not while the
    // edit that changed holds a lone "-" (a negative number being typed).
    virtual void OnEditChange(QLineEdit* edit, bool focusLost);
    virtual void OnClick(QAbstractButton* button);

    // Control helpers: an edit, a box or a radio whose changes reach the
    // handlers, and a label with its mnemonic bound to a control.
    QLineEdit* NewEdit(QWidget* parent = nullptr);
    QAbstractButton* Watch(QAbstractButton* button);
    QLabel* NewLabel(const char* text, QWidget* buddy = nullptr, QWidget* parent = nullptr);
    // A labelled edit on a row of a grid: the label in column 0, the edit
    // in column 1.
    QLineEdit* AddEditRow(QGridLayout* grid, int row, const char* label);
    QAbstractButton* NewCheckBox(const char* text, QWidget* parent = nullptr);
    QAbstractButton* NewRadio(const char* text, QWidget* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    CProcSettingsPsh* m_pSheet = nullptr;
    const char* m_caption;
    bool m_bCreated = false;
    // A handler or an exchange runs: the focus loss that a refusal's
    // message causes, and the texts that loading writes, start no other.
    bool m_bBusy = false;
};
