// The wave-processing page of the processing sheet: edits the sheet's copy
// of the workspace's CWaveProcParam.
//
// What the page offers follows the instrument of the data file, which the
// sheet gives it (family code, surface-tracking flag, maximum wave
// frequency): a profiler that is not the wave instrument (family 3) is
// processed with PUV on the pressure spectrum and beams 1 to 3, all locked;
// the wave instrument with surface tracking offers SUV and MLMST, without it
// only MLM. Frequencies are kept in 0.02 Hz .. the maximum (the step in
// 0.005 Hz .. the maximum), and a start at or above the end resets both to
// 0.02 and 0.49 Hz first. Of the four slanted beams at most one may be left
// out of the direction estimate. Units: Hz, degrees, metres, percent.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "app/settingspage.h"
#include "documents/procparam.h"

class QLabel;
class QSlider;
class QWidget;

class CProcWavePpg : public CSettingsPage {
  public:
    static constexpr const char* kCaption = "Wave Parameters";
    // The family code of the wave instrument.
    static constexpr int32_t kWaveFamily = 3;
    // The frequency limits of the page, Hz.
    static constexpr double kMinFrequency = 0.02;
    static constexpr double kResetEndFrequency = 0.49;
    static constexpr double kMinFrequencyStep = 0.005;
    // How near the end frequency must lie to the maximum for the surface
    // track's spectrum to reach beyond it, Hz.
    static constexpr double kEndAtMaximum = 0.005;

    CProcWavePpg() : CSettingsPage(kCaption) {}

    void Bind(CWaveProcParam* param) { m_pParam = param; }
    // The instrument of the data file (until given: 3, off, 0.5 Hz).
    void SetInstrument(int32_t familyCode, bool surfaceTracking, double maxFrequency);

    void LoadSettings() override;
    // The members into the parameters (smoothing into both values, the
    // start and end into the surface track's too), then the offsets shared
    // with the current page.
    bool StoreSettings() override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    // Locks what the instrument does not allow, brings the frequencies into
    // their limits and refills the controls.
    void UpdateControls();

    // Smoothing as the track bar shows it (1 .. 4) and as stored.
    static int32_t SmoothingPosition(int32_t smoothing, int32_t smoothing2);
    static int32_t SmoothingOfPosition(int32_t position);
    // The spectrum radio of a spectrum code and back.
    static int32_t SpectrumRadio(int32_t code);
    static int32_t SpectrumCode(int32_t radio);

    int32_t m_nFamily = kWaveFamily;
    bool m_bSurfaceTracking = false;
    double m_dMaxFrequency = 0.5;

    int32_t m_nMethod = 0;    // radio index: method - 1
    int32_t m_nSpectrum = 0;  // radio index
    std::array<int32_t, 5> m_beams = {};
    int32_t m_nSmoothingPosition = 1;
    int32_t m_nAstDetection = 0;
    double m_dWaveCellDepth = 0.0;
    double m_dStartFrequency = 0.0;
    double m_dFrequencyStep = 0.0;
    double m_dEndFrequency = 0.0;
    double m_dCompassOffset = 0.0;
    double m_dPressureOffset = 0.0;
    double m_dMountingHeight = 0.0;

    std::vector<QAbstractButton*> m_methodRadios;    // PUV, SUV, MLM, MLMST
    std::vector<QAbstractButton*> m_spectrumRadios;  // pressure, velocity, AST, optimised
    std::vector<QAbstractButton*> m_beamBoxes;
    QSlider* m_pSmoothing = nullptr;
    QWidget* m_pAstDetectionGroup = nullptr;
    std::vector<QAbstractButton*> m_detectionRadios;
    QLineEdit* m_pWaveCellEdit = nullptr;
    QLabel* m_pWaveCellLabel = nullptr;
    QLineEdit* m_pStartEdit = nullptr;
    QLineEdit* m_pStepEdit = nullptr;
    QLineEdit* m_pEndEdit = nullptr;
    QLineEdit* m_pCompassEdit = nullptr;
    QLineEdit* m_pPressureEdit = nullptr;
    QLineEdit* m_pMountingHeightEdit = nullptr;

  protected:
    void BuildControls() override;
    void DoDataExchange(CDataExchange& dx) override;
    // A focus loss that read the controls also runs UpdateControls.
    void OnEditChange(QLineEdit* edit, bool focusLost) override;
    // After the controls are read, the beam rule and UpdateControls.
    void OnClick(QAbstractButton* button) override;

  private:
    void EnableRadios(const std::vector<QAbstractButton*>& radios, std::initializer_list<bool> on);

    CWaveProcParam* m_pParam = nullptr;
};
