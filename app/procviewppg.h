// The view-settings pages of the settings sheet: averaging (current
// documents only), analog inputs, playback and mounting. All four edit the
// sheet's copy of one data document's CViewSettings, and load it only when
// their controls are built.
#pragma once

#include <cstdint>
#include <vector>

#include "app/settingspage.h"
#include "documents/procparam.h"

class QAbstractButton;
class QLineEdit;

class CProcViewPpg : public CSettingsPage {
  public:
    using CSettingsPage::CSettingsPage;
    // The settings the page edits (the sheet's copy).
    void Bind(CViewSettings* settings) { m_pSettings = settings; }

  protected:
    CViewSettings* m_pSettings = nullptr;
};

class CProcAvgPpg : public CProcViewPpg {
  public:
    static constexpr const char* kCaption = "Averaging";
    CProcAvgPpg() : CProcViewPpg(kCaption) {}

    void LoadSettings() override;
    bool StoreSettings() override;

    // Averaging mode as the radio index: 0 a number of samples, 1 hourly,
    // 2 daily, 3 a fixed interval.
    int32_t m_nMode = 0;
    int32_t m_nSamples = 1;
    int32_t m_nHours = 0;
    int32_t m_nMinutes = 0;
    int32_t m_nSeconds = 0;
    int32_t m_nShowDataGaps = 0;

    std::vector<QAbstractButton*> m_modeRadios;
    QLineEdit* m_pSamplesEdit = nullptr;
    QLineEdit* m_pHoursEdit = nullptr;
    QLineEdit* m_pMinutesEdit = nullptr;
    QLineEdit* m_pSecondsEdit = nullptr;
    QAbstractButton* m_pShowDataGapsBox = nullptr;

  protected:
    void BuildControls() override;
    void DoDataExchange(CDataExchange& dx) override;
};

class CProcAnalogInPpg : public CProcViewPpg {
  public:
    static constexpr const char* kCaption = "Analog Inputs";
    CProcAnalogInPpg() : CProcViewPpg(kCaption) {}

    void LoadSettings() override;
    bool StoreSettings() override;

    double m_dScale1 = 1.0;
    double m_dScale2 = 1.0;
    QLineEdit* m_pScale1Edit = nullptr;
    QLineEdit* m_pScale2Edit = nullptr;

  protected:
    void BuildControls() override;
    void DoDataExchange(CDataExchange& dx) override;
};

class CProcPlaybackPpg : public CProcViewPpg {
  public:
    static constexpr const char* kCaption = "Playback Control";
    // What the rate and the interval edits take.
    static constexpr int32_t kMinValue = 0;
    static constexpr int32_t kMaxValue = 32768;
    CProcPlaybackPpg() : CProcViewPpg(kCaption) {}

    void LoadSettings() override;
    bool StoreSettings() override;

    int32_t m_nRateMs = 500;
    int32_t m_nStep = 1;
    QLineEdit* m_pRateEdit = nullptr;
    QLineEdit* m_pStepEdit = nullptr;

  protected:
    void BuildControls() override;
    void DoDataExchange(CDataExchange& dx) override;
};

class CProcMountingPpg : public CProcViewPpg {
  public:
    // The page's caption is the profile's, whose axis it sets.
    static constexpr const char* kCaption = "Profile";
    CProcMountingPpg() : CProcViewPpg(kCaption) {}

    void LoadSettings() override;
    bool StoreSettings() override;

    int32_t m_nDownlooking = 0;
    int32_t m_nDepthAxis = 0;
    double m_dMountingDepth = -1.0;  // m
    QAbstractButton* m_pDownlookingBox = nullptr;
    QAbstractButton* m_pDepthAxisBox = nullptr;
    QLineEdit* m_pMountingDepthEdit = nullptr;

  protected:
    void BuildControls() override;
    void DoDataExchange(CDataExchange& dx) override;
};
