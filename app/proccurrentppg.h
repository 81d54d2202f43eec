// The current-data quality-control page of the processing sheet: edits the
// sheet's copy of the workspace's CProfProcParam.
//
// The side-lobe fraction shows as a percentage, and the entered percentage
// goes into both side-lobe fractions. The velocity-variation threshold shows
// as a whole number. Beam rejection is a radio group over the rejection
// switch and the mask of the beams used; only "Use all beams" is visible, so
// a rejection already stored stays selected on its hidden radio and is
// written back unchanged, and clicking "Use all beams" clears it.
#pragma once

#include <cstdint>
#include <vector>

#include "app/settingspage.h"
#include "documents/procparam.h"

class CProcCurrentPpg : public CSettingsPage {
  public:
    static constexpr const char* kCaption = "Current Data Quality Control";
    CProcCurrentPpg() : CSettingsPage(kCaption) {}

    void Bind(CProfProcParam* param) { m_pParam = param; }

    void LoadSettings() override;
    // The members into the parameters, then the offsets shared with the
    // wave page.
    bool StoreSettings() override;
    bool OnSetActive() override;

    // The rejection radio of a switch and mask (0 "Use all beams" for a
    // switch that is off or a mask of no single rejected beam), and the
    // switch and mask of a radio.
    static int32_t BeamRejectionRadio(bool enabled, int32_t mask);
    static void BeamRejectionOf(int32_t radio, bool& enabled, int32_t& mask);

    int32_t m_nLowSnrTest = 0;
    double m_dLowSnrDb = 0.0;
    int32_t m_nSidelobeTest = 0;
    double m_dSidelobePercent = 0.0;
    int32_t m_nSidelobeReference = 0;  // 0 surface, 1 bottom
    int32_t m_nCorrelationTest = 0;
    uint32_t m_nCorrelationPercent = 0;
    double m_dCompassOffset = 0.0;
    double m_dPressureOffset = 0.0;
    int32_t m_nRemoveTilt = 0;
    int32_t m_nVelocityTest = 0;
    int32_t m_nVelocityStdDevs = 0;
    int32_t m_nEchoSpikeTest = 0;
    double m_dEchoSpikeDb = 0.0;
    int32_t m_nBeamRejection = 0;

    QAbstractButton* m_pLowSnrBox = nullptr;
    QLineEdit* m_pLowSnrEdit = nullptr;
    QAbstractButton* m_pSidelobeBox = nullptr;
    QLineEdit* m_pSidelobeEdit = nullptr;
    std::vector<QAbstractButton*> m_referenceRadios;
    QAbstractButton* m_pCorrelationBox = nullptr;
    QLineEdit* m_pCorrelationEdit = nullptr;
    QLineEdit* m_pCompassEdit = nullptr;
    QLineEdit* m_pPressureEdit = nullptr;
    QAbstractButton* m_pRemoveTiltBox = nullptr;
    QAbstractButton* m_pVelocityBox = nullptr;
    QLineEdit* m_pVelocityEdit = nullptr;
    QAbstractButton* m_pEchoSpikeBox = nullptr;
    QLineEdit* m_pEchoSpikeEdit = nullptr;
    std::vector<QAbstractButton*> m_rejectionRadios;

  protected:
    void BuildControls() override;
    void DoDataExchange(CDataExchange& dx) override;
    // Nothing is read while the compass offset holds a lone "-".
    void OnEditChange(QLineEdit* edit, bool focusLost) override;

  private:
    CProfProcParam* m_pParam = nullptr;
};
