/*
 * Moves the quality-control settings between a bound CProfProcParam and the page's controls in two
 * stages. LoadSettings turns the parameters into plain members and UpdateData(false) shows them;
 * in the other direction DoDataExchange fills the members and StoreSettings writes them to the
 * parameters. Units and types change in the load and store stage, so each conversion there has its
 * inverse in the other method. The controls must be built before an exchange, because
 * DoDataExchange uses the pointers that BuildControls sets.
 */
#include "app/proccurrentppg.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/procsettingspsh.h"
#include "platform/base/saturate.h"

namespace {

// The beam-rejection radios: the mask of the beams used with one beam
// rejected (bit 0 = beam 1), by radio index from 1.
constexpr int32_t kRejectionMasks[] = {14, 13, 11, 7};
// Holds one text more than there are masks: index 0 stands for no rejection and has no mask, so
// radio n goes with mask n - 1. The order of both arrays must stay in step.
constexpr const char* kRejectionTexts[] = {"Use &all beams", "Reject beam &1", "Reject beam &2",
                                           "Reject beam &3", "Reject beam &4"};

}  // namespace

// Searches the masks for an exact match. With the switch on, mask 13 (binary 1101, beam 2 left
// out) is found at i = 1 and gives radio 2, "Reject beam 2". A mask such as 12, which leaves out
// two beams, matches nothing and gives 0.
int32_t CProcCurrentPpg::BeamRejectionRadio(bool enabled, int32_t mask) {
    if (!enabled) return 0;
    for (int32_t i = 0; i < 4; ++i)
        if (kRejectionMasks[i] == mask) return i + 1;
    return 0;
}

// The inverse of BeamRejectionRadio: radio 3 gives true and mask 11. Any radio outside 1 to 4,
// including a negative one, gives false and mask 0, so the array is not indexed out of range.
void CProcCurrentPpg::BeamRejectionOf(int32_t radio, bool& enabled, int32_t& mask) {
    enabled = radio >= 1 && radio <= 4;
    mask = enabled ? kRejectionMasks[radio - 1] : 0;
}

void CProcCurrentPpg::LoadSettings() {
    // An unbound page keeps its member values.
    if (!m_pParam) return;
    const CProfProcParam& p = *m_pParam;
    m_nLowSnrTest = p.LowSnrTestEnabled ? 1 : 0;
    m_dLowSnrDb = p.LowSnrThresholdDb;
    m_nSidelobeTest = p.SidelobeTestEnabled ? 1 : 0;
    // A stored fraction of 0.1 shows as 10; StoreSettings multiplies by 0.01 to get back.
    m_dSidelobePercent = p.SidelobeFraction * 100.0;
    m_nSidelobeReference = p.SidelobeReference;
    m_nCorrelationTest = p.CorrelationTestEnabled ? 1 : 0;
    // The member is unsigned while the parameter is not, so both directions go through SaturateInt
    // instead of a plain cast.
    m_nCorrelationPercent = SaturateInt<uint32_t>(p.CorrelationThresholdPercent);
    m_dCompassOffset = p.CompassOffsetDeg;
    m_dPressureOffset = p.PressureOffset;
    m_nRemoveTilt = p.RemoveTiltEffects ? 1 : 0;
    m_nVelocityTest = p.VelocityVariationTestEnabled ? 1 : 0;
    // Shown as a whole number of standard deviations.
    m_nVelocityStdDevs = SaturateCast<int32_t>(p.VelocityVariationStdDevs);
    m_nEchoSpikeTest = p.EchoSpikeTestEnabled ? 1 : 0;
    m_dEchoSpikeDb = p.EchoSpikeThresholdDb;
    // The switch and the mask fold into one radio index, which StoreSettings unfolds again.
    m_nBeamRejection = BeamRejectionRadio(p.BeamRejectionEnabled, p.BeamsUsedMask);
}

bool CProcCurrentPpg::StoreSettings() {
    // Without parameters there is nothing to store, and that counts as success.
    if (!m_pParam) return true;
    CProfProcParam& p = *m_pParam;
    p.LowSnrTestEnabled = m_nLowSnrTest != 0;
    p.LowSnrThresholdDb = m_dLowSnrDb;
    p.SidelobeTestEnabled = m_nSidelobeTest != 0;
    p.SidelobeFraction = m_dSidelobePercent * 0.01;
    // Copied from the value just computed, so the two fractions are identical after each store.
    p.SidelobeFraction2 = p.SidelobeFraction;
    p.SidelobeReference = m_nSidelobeReference;
    p.CorrelationTestEnabled = m_nCorrelationTest != 0;
    p.CorrelationThresholdPercent = SaturateInt<int32_t>(m_nCorrelationPercent);
    p.CompassOffsetDeg = m_dCompassOffset;
    p.PressureOffset = m_dPressureOffset;
    p.RemoveTiltEffects = m_nRemoveTilt != 0;
    p.VelocityVariationTestEnabled = m_nVelocityTest != 0;
    p.VelocityVariationStdDevs = m_nVelocityStdDevs;
    p.EchoSpikeTestEnabled = m_nEchoSpikeTest != 0;
    p.EchoSpikeThresholdDb = m_dEchoSpikeDb;
    // Passes the parameter fields as the output arguments, so radio 0 clears the switch and also
    // sets the mask to 0.
    BeamRejectionOf(m_nBeamRejection, p.BeamRejectionEnabled, p.BeamsUsedMask);
    // Must come after the offsets are written above, since the sheet copies them from the
    // parameters and not from this page. A page taken out of its sheet has no parent and skips
    // this.
    if (CProcSettingsPsh* sheet = GetParentSheet()) sheet->SyncOffsets();
    return true;
}

bool CProcCurrentPpg::OnSetActive() {
    // Loads again on each activation, because SyncOffsets may have changed the offsets in the
    // parameters while the other page was active. The members must be fresh before
    // UpdateData(false) shows them.
    LoadSettings();
    UpdateData(false);
    return CSettingsPage::OnSetActive();
}

void CProcCurrentPpg::BuildControls() {
    // Lays out one test as a row: its switch in column 0 and its threshold in column 1. The two
    // pointers are taken by reference, so the call sets the page's members.
    auto checkedEdit = [this](QGridLayout* grid, int row, const char* text, QAbstractButton*& box,
                              QLineEdit*& edit) {
        box = NewCheckBox(text, grid->parentWidget());
        edit = NewEdit(grid->parentWidget());
        edit->setMaximumWidth(60);
        grid->addWidget(box, row, 0);
        grid->addWidget(edit, row, 1);
    };

    auto* range = new QGroupBox(QStringLiteral("Profiling range limits"), this);
    auto* rangeGrid = new QGridLayout(range);
    checkedEdit(rangeGrid, 0, "Low SNR &threshold (dB):", m_pLowSnrBox, m_pLowSnrEdit);
    checkedEdit(rangeGrid, 1, "Side&lobe rejection (%)", m_pSidelobeBox, m_pSidelobeEdit);
    // The boundary of the side-lobe test: radios of their own group.
    auto* boundary = new QWidget(range);
    auto* boundaryRow = new QHBoxLayout(boundary);
    boundaryRow->setContentsMargins(20, 0, 0, 0);
    // The order is the stored value: index 0 is surface and index 1 is bottom, as in
    // m_nSidelobeReference.
    m_referenceRadios = {NewRadio("&Surface", boundary), NewRadio("&Bottom", boundary)};
    for (QAbstractButton* r : m_referenceRadios) boundaryRow->addWidget(r);
    boundaryRow->addStretch(1);
    // Spans both columns, so the radios sit under the side-lobe row without widening its label
    // column.
    rangeGrid->addWidget(boundary, 2, 0, 1, 2);
    checkedEdit(rangeGrid, 3, "Lo&w correlation threshold (%):", m_pCorrelationBox,
                m_pCorrelationEdit);

    auto* coordinates = new QGroupBox(QStringLiteral("Coordinate system"), this);
    auto* coordinateGrid = new QGridLayout(coordinates);
    m_pCompassEdit = AddEditRow(coordinateGrid, 0, "&Compass offset (deg):");
    m_pPressureEdit = AddEditRow(coordinateGrid, 1, "&Pressure offset (m):");
    m_pRemoveTiltBox = NewCheckBox("&Remove tilt effects", coordinates);
    coordinateGrid->addWidget(m_pRemoveTiltBox, 2, 0, 1, 2);

    auto* fish = new QGroupBox(QStringLiteral("Fish rejection"), this);
    auto* fishGrid = new QGridLayout(fish);
    checkedEdit(fishGrid, 0, "&Velocity variations (#Stdev):", m_pVelocityBox, m_pVelocityEdit);
    checkedEdit(fishGrid, 1, "&Echo spikes (dB):", m_pEchoSpikeBox, m_pEchoSpikeEdit);

    auto* beams = new QGroupBox(QStringLiteral("Beam rejection"), this);
    auto* beamColumn = new QVBoxLayout(beams);
    // Emptied first so that the position in the vector equals the radio index that
    // BeamRejectionRadio returns.
    m_rejectionRadios.clear();
    for (const char* text : kRejectionTexts) {
        m_rejectionRadios.push_back(NewRadio(text, beams));
        beamColumn->addWidget(m_rejectionRadios.back());
    }
    // Only "Use all beams" is offered; a stored rejection keeps its radio.
    for (size_t i = 1; i < m_rejectionRadios.size(); ++i) m_rejectionRadios[i]->hide();
    beamColumn->addStretch(1);

    auto* grid = new QGridLayout(this);
    grid->addWidget(range, 0, 0);
    grid->addWidget(coordinates, 0, 1);
    grid->addWidget(fish, 1, 0);
    grid->addWidget(beams, 1, 1);
    // The empty third row takes the spare height, which keeps the groups at the top when the sheet
    // grows.
    grid->setRowStretch(2, 1);
}

// One list serves both directions, with dx deciding which way the values go. Each control is
// paired with the member that LoadSettings and StoreSettings use, so a new setting needs a line
// here and in both of those.
void CProcCurrentPpg::DoDataExchange(CDataExchange& dx) {
    ExchangeCheck(dx, m_pLowSnrBox, m_nLowSnrTest);
    ExchangeText(dx, m_pLowSnrEdit, m_dLowSnrDb);
    ExchangeCheck(dx, m_pSidelobeBox, m_nSidelobeTest);
    ExchangeText(dx, m_pSidelobeEdit, m_dSidelobePercent);
    ExchangeRadio(dx, m_referenceRadios, m_nSidelobeReference);
    ExchangeCheck(dx, m_pCorrelationBox, m_nCorrelationTest);
    ExchangeText(dx, m_pCorrelationEdit, m_nCorrelationPercent);
    ExchangeText(dx, m_pCompassEdit, m_dCompassOffset);
    ExchangeText(dx, m_pPressureEdit, m_dPressureOffset);
    ExchangeCheck(dx, m_pRemoveTiltBox, m_nRemoveTilt);
    ExchangeCheck(dx, m_pVelocityBox, m_nVelocityTest);
    ExchangeText(dx, m_pVelocityEdit, m_nVelocityStdDevs);
    ExchangeCheck(dx, m_pEchoSpikeBox, m_nEchoSpikeTest);
    ExchangeText(dx, m_pEchoSpikeEdit, m_dEchoSpikeDb);
    ExchangeRadio(dx, m_rejectionRadios, m_nBeamRejection);
}

void CProcCurrentPpg::OnEditChange(QLineEdit* edit, bool focusLost) {
    // Typing -5 passes through "-", which is not yet a number. Returning before the base class
    // handles the change leaves the half-typed text alone until a digit follows.
    if (IsLoneMinus(m_pCompassEdit)) return;
    CSettingsPage::OnEditChange(edit, focusLost);
}
