/*
 * Moves the wave parameters between the sheet's CWaveProcParam and the controls, with the page's
 * members as the stage between them. LoadSettings fills the members, UpdateControls bends them to
 * what the instrument allows and writes them to the controls, and StoreSettings puts them back
 * into the parameters. A click or a finished edit repeats the middle part: controls read, members
 * corrected, controls refilled. Without a parameter block from Bind nothing is loaded or stored.
 */
#include "app/procwaveppg.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/procsettingspsh.h"

namespace {

// The track bar's positions and the smoothing each stands for.
constexpr int32_t kSmoothingSteps[] = {16, 32, 64, 128};
// The spectrum radios in order and the code each stores: pressure,
// velocity, surface track, optimised.
constexpr int32_t kSpectrumCodes[] = {0, 1, 3, 2};
// The methods (radio index + 1).
constexpr int32_t kMethodPuv = 1;
constexpr int32_t kMethodSuv = 2;
constexpr int32_t kMethodMlm = 3;
constexpr int32_t kMethodMlmst = 4;
// The spectrum radios by index.
constexpr int32_t kSpectrumPressure = 0;
constexpr int32_t kSpectrumAst = 2;
constexpr int32_t kSpectrumOptimised = 3;
// The slanted beams (the boxes of beams 1 to 4).
constexpr size_t kSlantedBeams = 4;

// The layout comes back through the reference, which the next call overwrites, so a group's
// widgets must be added before another group is made.
QGroupBox* Group(const char* title, QWidget* parent, QLayout*& layout, bool vertical = true) {
    auto* group = new QGroupBox(QString::fromUtf8(title), parent);
    if (vertical)
        layout = new QVBoxLayout(group);
    else
        layout = new QGridLayout(group);
    return group;
}

}  // namespace

void CProcWavePpg::SetInstrument(int32_t familyCode, bool surfaceTracking, double maxFrequency) {
    m_nFamily = familyCode;
    m_bSurfaceTracking = surfaceTracking;
    m_dMaxFrequency = maxFrequency;
}

// The larger stored value decides, and one between two steps goes up to the next: 16 and 50 give
// 50, which is not above 64, so position 3. Anything above 64 gives 4. StoreSettings writes one
// value into both fields, so that pair is stored as 64 and 64.
int32_t CProcWavePpg::SmoothingPosition(int32_t smoothing, int32_t smoothing2) {
    const int32_t larger = std::max(smoothing, smoothing2);
    for (int32_t i = 0; i < 3; ++i)
        if (larger <= kSmoothingSteps[i]) return i + 1;
    return 4;
}

// A position outside 1 .. 4 counts as 4, which keeps the index inside the table.
int32_t CProcWavePpg::SmoothingOfPosition(int32_t position) {
    return position >= 1 && position <= 3 ? kSmoothingSteps[position - 1] : kSmoothingSteps[3];
}

// The last radio is reached without a test: code 2 misses the first three entries (0, 1, 3) and
// gives 3. A code that is not in the table gives 3 too, and is then stored as 2.
int32_t CProcWavePpg::SpectrumRadio(int32_t code) {
    for (int32_t i = 0; i < 3; ++i)
        if (kSpectrumCodes[i] == code) return i;
    return 3;
}

// The range check also catches the -1 that ExchangeRadio leaves when no radio is checked.
int32_t CProcWavePpg::SpectrumCode(int32_t radio) {
    return radio >= 0 && radio <= 3 ? kSpectrumCodes[radio] : kSpectrumCodes[3];
}

void CProcWavePpg::LoadSettings() {
    if (!m_pParam) return;
    const CWaveProcParam& p = *m_pParam;
    m_nMethod = p.WaveMethod - 1;
    m_nSpectrum = SpectrumRadio(p.SpectrumType);
    // Bit 0 is beam 1: a mask of 7 checks beams 1 to 3 and clears 4 and 5.
    for (size_t i = 0; i < m_beams.size(); ++i) m_beams[i] = (p.DirectionBeamMask >> i) & 1;
    m_nSmoothingPosition = SmoothingPosition(p.Smoothing, p.Smoothing2);
    m_nAstDetection = p.AstDetection;
    m_dWaveCellDepth = p.WaveCellMinDepthPercent;
    m_dStartFrequency = p.StartFrequency;
    m_dFrequencyStep = p.FrequencyStep;
    m_dEndFrequency = p.EndFrequency;
    m_dCompassOffset = p.CompassOffsetDeg;
    m_dPressureOffset = p.PressureOffset;
    m_dMountingHeight = p.MountingHeight;
}

bool CProcWavePpg::StoreSettings() {
    if (!m_pParam) return true;
    CWaveProcParam& p = *m_pParam;
    // The track bar is read as it stands: keys move it without a handler.
    if (m_pSmoothing) m_nSmoothingPosition = m_pSmoothing->value();
    p.WaveMethod = m_nMethod + 1;
    p.SpectrumType = SpectrumCode(m_nSpectrum);
    p.DirectionBeamMask = 0;
    for (size_t i = 0; i < m_beams.size(); ++i)
        if (m_beams[i]) p.DirectionBeamMask |= 1 << i;
    p.Smoothing = p.Smoothing2 = SmoothingOfPosition(m_nSmoothingPosition);
    p.AstDetection = m_nAstDetection;
    p.WaveCellMinDepthPercent = m_dWaveCellDepth;
    p.StartFrequency = p.AstStartFrequency = m_dStartFrequency;
    // AstEndFrequency starts equal to the end and is replaced below in one case. With surface
    // tracking, a maximum and an end of 0.5 Hz and a step of 0.01 Hz, it becomes 2 * 0.5 + 0.01 =
    // 1.01 Hz. An end of 0.48 Hz is 0.02 from that maximum, more than kEndAtMaximum, and stays as
    // it is.
    p.EndFrequency = p.AstEndFrequency = m_dEndFrequency;
    // The surface track resolves the waves up to twice the end frequency
    // when the spectrum runs to the instrument's maximum.
    if (m_bSurfaceTracking && std::fabs(m_dEndFrequency - m_dMaxFrequency) <= kEndAtMaximum)
        p.AstEndFrequency = 2.0 * m_dEndFrequency + m_dFrequencyStep;
    p.FrequencyStep = m_dFrequencyStep;
    p.CompassOffsetDeg = m_dCompassOffset;
    p.PressureOffset = m_dPressureOffset;
    p.MountingHeight = m_dMountingHeight;
    // Comes last, so that the new offsets are in the parameters when the sheet shares them.
    if (CProcSettingsPsh* sheet = GetParentSheet()) sheet->SyncOffsets();
    return true;
}

// Replaces the base version, whose plain refill would leave out the locks and limits. Create calls
// it after BuildControls, so UpdateControls finds its widgets.
bool CProcWavePpg::OnInitDialog() {
    LoadSettings();
    UpdateControls();
    return true;
}

// Loads again at each activation, so that an offset changed through another page shows here.
bool CProcWavePpg::OnSetActive() {
    LoadSettings();
    UpdateControls();
    return CSettingsPage::OnSetActive();
}

void CProcWavePpg::EnableRadios(const std::vector<QAbstractButton*>& radios,
                                std::initializer_list<bool> on) {
    size_t i = 0;
    for (bool enabled : on)
        if (i < radios.size()) radios[i++]->setEnabled(enabled);
}

// The order matters: method, spectrum and beams are corrected first, then the frequencies, and the
// controls are filled last from the corrected members. Before Create it must do nothing, because
// the beam boxes it indexes do not exist yet.
void CProcWavePpg::UpdateControls() {
    if (!IsCreated()) return;
    int32_t method = m_nMethod + 1;
    if (m_nFamily != kWaveFamily) {
        // Profilers measure waves from pressure and three beams only.
        method = kMethodPuv;
        EnableRadios(m_methodRadios, {true, false, false, false});
        EnableRadios(m_spectrumRadios, {true, false, false, false});
        // The members are set as well as the controls locked, since locking alone does not change
        // a choice and StoreSettings writes the members.
        m_nSpectrum = kSpectrumPressure;
        m_beams = {1, 1, 1, 0, 0};
        for (QAbstractButton* box : m_beamBoxes) box->setEnabled(false);
    } else if (m_bSurfaceTracking) {
        EnableRadios(m_methodRadios, {false, true, false, true});
        if (method == kMethodSuv) {
            EnableRadios(m_spectrumRadios, {false, false, true, true});
            // Pressure and velocity are locked under SUV, so either of them moves to the surface
            // track.
            if (m_nSpectrum < kSpectrumAst) m_nSpectrum = kSpectrumAst;
            m_beams[3] = 1;
            m_beamBoxes[3]->setEnabled(false);
        } else {
            // Any method but SUV ends here, including one loaded that this instrument does not
            // offer. The box of beam 4 has to be freed again, as SUV may have locked it.
            method = kMethodMlmst;
            EnableRadios(m_spectrumRadios, {true, true, true, true});
            m_beamBoxes[3]->setEnabled(true);
        }
    } else {
        method = kMethodMlm;
        EnableRadios(m_methodRadios, {false, false, true, false});
        EnableRadios(m_spectrumRadios, {true, false, false, false});
        if (m_nSpectrum == kSpectrumAst) m_nSpectrum = kSpectrumOptimised;
    }

    m_beamBoxes[4]->show();
    m_pAstDetectionGroup->show();
    for (QAbstractButton* r : m_detectionRadios) r->show();
    m_pWaveCellEdit->show();
    m_pWaveCellLabel->show();

    const double maxFrequency = m_dMaxFrequency;
    if (m_dStartFrequency >= m_dEndFrequency) {
        m_dStartFrequency = kMinFrequency;
        m_dEndFrequency = kResetEndFrequency;
    }
    // The value is raised to the lower limit, then cut to the maximum, so the maximum wins if the
    // two conflict. With a maximum of 0.5 Hz, an end of 0.8 becomes 0.5 and a step of 0 becomes
    // 0.005.
    auto limit = [maxFrequency](double v, double low) {
        return std::min(std::max(v, low), maxFrequency);
    };
    m_dStartFrequency = limit(m_dStartFrequency, kMinFrequency);
    m_dEndFrequency = limit(m_dEndFrequency, kMinFrequency);
    m_dFrequencyStep = limit(m_dFrequencyStep, kMinFrequencyStep);

    // The local method is the stored code, the member the radio index, hence the minus one. The
    // refill does not call OnClick or OnEditChange, as the signals behind them come from user
    // actions.
    m_nMethod = method - 1;
    UpdateData(false);
}

void CProcWavePpg::BuildControls() {
    QLayout* layout = nullptr;
    QGroupBox* methods = Group("Method", this, layout);
    // Qt makes radios exclude each other among the children of one parent, so each set needs its
    // own group box. Their order is the radio index.
    m_methodRadios = {NewRadio("P&UV (Ferrinda/Zundel)", methods),
                      NewRadio("SU&V (Kelm/AST)", methods), NewRadio("&MLM (Kelm)", methods),
                      NewRadio("M&LMST (Kelm/AST)", methods)};
    for (QAbstractButton* r : m_methodRadios) layout->addWidget(r);

    QGroupBox* spectra = Group("Spectrum", this, layout);
    m_spectrumRadios = {NewRadio("&Pressure based", spectra), NewRadio("Vel&ocity based", spectra),
                        NewRadio("&AST based", spectra), NewRadio("Optimi&zed", spectra)};
    for (QAbstractButton* r : m_spectrumRadios) layout->addWidget(r);

    QGroupBox* direction = Group("Direction", this, layout);
    m_beamBoxes = {NewCheckBox("Beam&1", direction), NewCheckBox("Beam&2", direction),
                   NewCheckBox("Beam&3", direction), NewCheckBox("Beam&4", direction),
                   NewCheckBox("Beam&5", direction)};
    for (QAbstractButton* b : m_beamBoxes) layout->addWidget(b);

    QGroupBox* smoothing = Group("&Smoothing", this, layout, false);
    auto* smoothingGrid = static_cast<QGridLayout*>(layout);
    m_pSmoothing = new QSlider(Qt::Horizontal, smoothing);
    m_pSmoothing->setRange(1, 4);
    m_pSmoothing->setPageStep(1);
    m_pSmoothing->setTickPosition(QSlider::TicksBelow);
    m_pSmoothing->setTickInterval(1);
    // The slider is no button, so OnClick gets null and passes over the beam rule.
    connect(m_pSmoothing, &QSlider::sliderReleased, this, [this] { OnClick(nullptr); });
    smoothingGrid->addWidget(NewLabel("Low", nullptr, smoothing), 0, 0);
    smoothingGrid->addWidget(m_pSmoothing, 0, 1);
    smoothingGrid->addWidget(NewLabel("High", nullptr, smoothing), 0, 2);
    // The marks under the ticks, evenly spread as the ticks are.
    auto* marks = new QHBoxLayout;
    const int handle =
        m_pSmoothing->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, m_pSmoothing) / 2;
    marks->setContentsMargins(handle / 2, 0, handle / 2, 0);
    const char* markTexts[] = {"16", "32", "64", "128"};
    for (int i = 0; i < 4; ++i) {
        if (i) marks->addStretch(1);
        marks->addWidget(NewLabel(markTexts[i], nullptr, smoothing));
    }
    smoothingGrid->addLayout(marks, 1, 1);
    smoothingGrid->setColumnStretch(1, 1);

    QGroupBox* detection = Group("AST detection", this, layout);
    m_pAstDetectionGroup = detection;
    m_detectionRadios = {NewRadio("Ma&x peak", detection), NewRadio("Lead&ing edge", detection)};
    for (QAbstractButton* r : m_detectionRadios) layout->addWidget(r);

    // This layout has no parent widget yet, so AddEditRow creates the labels and edits on the page
    // itself.
    auto* edits = new QGridLayout;
    m_pWaveCellEdit = AddEditRow(edits, 0, "&Wave cell min depth (%):");
    // AddEditRow returns only the edit; its label is fetched from column 0 of the same row.
    m_pWaveCellLabel = qobject_cast<QLabel*>(edits->itemAtPosition(0, 0)->widget());
    m_pStartEdit = AddEditRow(edits, 1, "S&tart frequency (Hz):");
    m_pStepEdit = AddEditRow(edits, 2, "&Frequency step (Hz):");
    m_pEndEdit = AddEditRow(edits, 3, "&End frequency (Hz):");
    m_pCompassEdit = AddEditRow(edits, 4, "&Compass offset (deg):");
    m_pPressureEdit = AddEditRow(edits, 5, "P&ressure offset (m):");
    m_pMountingHeightEdit = AddEditRow(edits, 6, "Mou&nting Height (m):");
    edits->setRowStretch(7, 1);

    auto* grid = new QGridLayout(this);
    grid->addWidget(methods, 0, 0);
    grid->addWidget(spectra, 1, 0);
    grid->addWidget(direction, 0, 1);
    grid->addWidget(detection, 1, 1);
    grid->addLayout(edits, 0, 2, 2, 1);
    grid->addWidget(smoothing, 2, 0, 1, 3);
    grid->setRowStretch(3, 1);
}

// The first refused edit sets m_bFailed, and the calls after it do nothing. Radios, boxes and
// slider come before the edits, so they are taken even when a number is refused, while that
// number's member and those after it keep their values.
void CProcWavePpg::DoDataExchange(CDataExchange& dx) {
    ExchangeRadio(dx, m_methodRadios, m_nMethod);
    ExchangeRadio(dx, m_spectrumRadios, m_nSpectrum);
    for (size_t i = 0; i < m_beams.size(); ++i) ExchangeCheck(dx, m_beamBoxes[i], m_beams[i]);
    if (!dx.m_bFailed) {
        if (dx.m_bSaveAndValidate)
            m_nSmoothingPosition = m_pSmoothing->value();
        else
            m_pSmoothing->setValue(m_nSmoothingPosition);
    }
    ExchangeRadio(dx, m_detectionRadios, m_nAstDetection);
    ExchangeText(dx, m_pWaveCellEdit, m_dWaveCellDepth);
    ExchangeText(dx, m_pStartEdit, m_dStartFrequency);
    ExchangeText(dx, m_pStepEdit, m_dFrequencyStep);
    ExchangeText(dx, m_pEndEdit, m_dEndFrequency);
    ExchangeText(dx, m_pCompassEdit, m_dCompassOffset);
    ExchangeText(dx, m_pPressureEdit, m_dPressureOffset);
    ExchangeText(dx, m_pMountingHeightEdit, m_dMountingHeight);
}

// Typing only reads the values; the limits wait until the focus leaves. Otherwise the first
// character of 0.3, a 0, would be raised to 0.02 and the text replaced while the user types.
void CProcWavePpg::OnEditChange(QLineEdit* edit, bool focusLost) {
    if (IsLoneMinus(edit)) return;
    if (UpdateData(true) && focusLost) UpdateControls();
}

// With beam 1 out, clearing beam 2 sets 1, 3 and 4 again, so that only 2 is out. UpdateControls
// follows because it shows the result.
void CProcWavePpg::OnClick(QAbstractButton* button) {
    UpdateData(true);
    // At most one of the four slanted beams may be left out: clearing one
    // checks the other three. The vertical beam is free.
    for (size_t i = 0; i < kSlantedBeams; ++i)
        if (button && button == m_beamBoxes[i] && !m_beams[i])
            for (size_t j = 0; j < kSlantedBeams; ++j)
                if (j != i) m_beams[j] = 1;
    UpdateControls();
}
