/*
 * Gives the four view-settings pages their controls and moves values between those controls and
 * the bound settings object. Each page loads the settings into its members, exchanges the members
 * with its controls, and stores them back on request. The pages write separate fields, so several
 * of them can be bound to one settings object without overwriting each other's values. Loading and
 * storing do nothing while no settings are bound.
 */
#include "app/procviewppg.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// A page's layout: its controls at the top left, the rest of the page left
// empty as the sheet grows.
QVBoxLayout* PageLayout(QWidget* page) {
    // Passing the page to the constructor installs the layout on it, so this may be called once
    // for each page.
    auto* layout = new QVBoxLayout(page);
    layout->setAlignment(Qt::AlignTop);
    return layout;
}

// The group is created as a child of the page, which owns it from then on.
QGroupBox* NewGroup(const char* title, QWidget* page) {
    return new QGroupBox(QString::fromUtf8(title), page);
}

}  // namespace

// ---- Averaging ----

void CProcAvgPpg::LoadSettings() {
    // Leaves the members at their present values when the page is not bound.
    if (!m_pSettings) return;
    m_nMode = m_pSettings->AveragingMode;
    m_nSamples = m_pSettings->AveragingSamples;
    m_nHours = m_pSettings->AveragingHours;
    m_nMinutes = m_pSettings->AveragingMinutes;
    m_nSeconds = m_pSettings->AveragingSeconds;
    m_nShowDataGaps = m_pSettings->ShowDataGaps;
}

bool CProcAvgPpg::StoreSettings() {
    // An unbound page reports success, because it has no value that could be refused.
    if (!m_pSettings) return true;
    // The sample count and the duration are both stored whatever the mode is, so the values of an
    // unselected mode are kept.
    m_pSettings->AveragingMode = m_nMode;
    m_pSettings->AveragingSamples = m_nSamples;
    m_pSettings->AveragingHours = m_nHours;
    m_pSettings->AveragingMinutes = m_nMinutes;
    m_pSettings->AveragingSeconds = m_nSeconds;
    m_pSettings->ShowDataGaps = m_nShowDataGaps;
    return true;
}

void CProcAvgPpg::BuildControls() {
    // Each edit gets the same fixed width, since it shares its line with a radio and labels.
    auto edit = [this] {
        QLineEdit* e = NewEdit();
        e->setFixedWidth(50);
        return e;
    };
    // One line per radio; the edits of a radio follow it on its line.
    auto line = [](std::initializer_list<QWidget*> widgets) {
        // The row starts without a parent. Adding it to the page's layout later makes the page the
        // owner of the row and of its widgets.
        auto* row = new QHBoxLayout;
        for (QWidget* w : widgets) row->addWidget(w);
        // The stretch at the end pushes the widgets to the left at their natural width.
        row->addStretch(1);
        return row;
    };
    // The order is the meaning of AveragingMode: 0 averages over a number of samples, 1 is hourly,
    // 2 is daily and 3 averages over the hours, minutes and seconds. Reordering the radios would
    // change what stored settings select.
    m_modeRadios = {NewRadio("&Average over"), NewRadio("&Hourly mean values"),
                    NewRadio("&Daily mean values"), NewRadio("A&verage over")};
    // The edits must exist before the rows are put together below, because the rows take the
    // pointers by value.
    m_pSamplesEdit = edit();
    m_pHoursEdit = edit();
    m_pMinutesEdit = edit();
    m_pSecondsEdit = edit();
    m_pShowDataGapsBox = NewCheckBox("&Show data gaps");
    QVBoxLayout* layout = PageLayout(this);
    layout->addLayout(line({m_modeRadios[0], m_pSamplesEdit, NewLabel("sample(s)")}));
    layout->addLayout(line({m_modeRadios[1]}));
    layout->addLayout(line({m_modeRadios[2]}));
    layout->addLayout(line({m_modeRadios[3], m_pHoursEdit, NewLabel("hours"), m_pMinutesEdit,
                            NewLabel("minutes"), m_pSecondsEdit, NewLabel("seconds")}));
    layout->addSpacing(8);
    layout->addWidget(m_pShowDataGapsBox);
}

// Runs in both directions according to dx. All edits are exchanged whichever radio is selected.
void CProcAvgPpg::DoDataExchange(CDataExchange& dx) {
    ExchangeRadio(dx, m_modeRadios, m_nMode);
    ExchangeText(dx, m_pSamplesEdit, m_nSamples);
    ExchangeText(dx, m_pHoursEdit, m_nHours);
    ExchangeText(dx, m_pMinutesEdit, m_nMinutes);
    ExchangeText(dx, m_pSecondsEdit, m_nSeconds);
    ExchangeCheck(dx, m_pShowDataGapsBox, m_nShowDataGaps);
}

// ---- Analog inputs ----

void CProcAnalogInPpg::LoadSettings() {
    // The two scales are copied without conversion, so the edits show the stored factors
    // themselves.
    if (!m_pSettings) return;
    m_dScale1 = m_pSettings->AnalogInput1Scale;
    m_dScale2 = m_pSettings->AnalogInput2Scale;
}

bool CProcAnalogInPpg::StoreSettings() {
    if (!m_pSettings) return true;
    m_pSettings->AnalogInput1Scale = m_dScale1;
    m_pSettings->AnalogInput2Scale = m_dScale2;
    return true;
}

// The edits belong to a grid inside the group, and only the group goes into the page's layout.
void CProcAnalogInPpg::BuildControls() {
    QGroupBox* group = NewGroup("Scaling", this);
    auto* grid = new QGridLayout(group);
    m_pScale1Edit = AddEditRow(grid, 0, "Analog input &1:");
    m_pScale2Edit = AddEditRow(grid, 1, "Analog input &2:");
    PageLayout(this)->addWidget(group);
}

void CProcAnalogInPpg::DoDataExchange(CDataExchange& dx) {
    ExchangeText(dx, m_pScale1Edit, m_dScale1);
    ExchangeText(dx, m_pScale2Edit, m_dScale2);
}

// ---- Playback ----

void CProcPlaybackPpg::LoadSettings() {
    // Both values are copied unchanged; their limits are applied in DoDataExchange and not here.
    if (!m_pSettings) return;
    m_nRateMs = m_pSettings->PlaybackRateMs;
    m_nStep = m_pSettings->PlaybackStep;
}

bool CProcPlaybackPpg::StoreSettings() {
    if (!m_pSettings) return true;
    m_pSettings->PlaybackRateMs = m_nRateMs;
    m_pSettings->PlaybackStep = m_nStep;
    return true;
}

void CProcPlaybackPpg::BuildControls() {
    // Created without a parent, because the page takes its layout from PageLayout; addLayout then
    // hands the grid over to it.
    auto* grid = new QGridLayout;
    m_pRateEdit = AddEditRow(grid, 0, "&Rate (ms):");
    m_pStepEdit = AddEditRow(grid, 1, "&Interval:");
    PageLayout(this)->addLayout(grid);
}

void CProcPlaybackPpg::DoDataExchange(CDataExchange& dx) {
    // The rate and the step are exchanged with a lower and an upper bound, unlike the other fields
    // in these pages.
    ExchangeText(dx, m_pRateEdit, m_nRateMs, kMinValue, kMaxValue);
    ExchangeText(dx, m_pStepEdit, m_nStep, kMinValue, kMaxValue);
}

// ---- Mounting ----

void CProcMountingPpg::LoadSettings() {
    // The two switches are held as integers in the settings as well, so they are copied directly.
    if (!m_pSettings) return;
    m_nDownlooking = m_pSettings->Downlooking;
    m_nDepthAxis = m_pSettings->DepthAxis;
    m_dMountingDepth = m_pSettings->MountingDepth;
}

bool CProcMountingPpg::StoreSettings() {
    if (!m_pSettings) return true;
    // The depth is stored even when the depth axis is switched off, so it is still there when the
    // axis is switched on again.
    m_pSettings->Downlooking = m_nDownlooking;
    m_pSettings->DepthAxis = m_nDepthAxis;
    m_pSettings->MountingDepth = m_dMountingDepth;
    return true;
}

void CProcMountingPpg::BuildControls() {
    QGroupBox* group = NewGroup("Profile axis", this);
    auto* grid = new QGridLayout(group);
    m_pDownlookingBox = NewCheckBox("Do&wnlooking", group);
    m_pDepthAxisBox = NewCheckBox("&Depth axis", group);
    // The check boxes span both columns, while the depth row below uses one for its label and one
    // for its edit.
    grid->addWidget(m_pDownlookingBox, 0, 0, 1, 2);
    grid->addWidget(m_pDepthAxisBox, 1, 0, 1, 2);
    m_pMountingDepthEdit = AddEditRow(grid, 2, "&Mounting depth (m):");
    PageLayout(this)->addWidget(group);
}

// The check boxes go through ExchangeCheck and the depth through ExchangeText. BuildControls must
// have run first, since the pointers are null until then.
void CProcMountingPpg::DoDataExchange(CDataExchange& dx) {
    ExchangeCheck(dx, m_pDownlookingBox, m_nDownlooking);
    ExchangeCheck(dx, m_pDepthAxisBox, m_nDepthAxis);
    ExchangeText(dx, m_pMountingDepthEdit, m_dMountingDepth);
}
