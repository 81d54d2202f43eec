// The settings sheet of the processing parameters and of a data document's
// view settings: modeless and hidden until a command shows it. The
// application keeps two for its whole life, bound again to each document
// read.
#pragma once

#include <QDialog>
#include <cstdint>

#include "documents/appservices.h"

class CProcSettingsPsh : public QDialog, public CSettingsSheet {
  public:
    // The caption until the first Init.
    static constexpr const char* kInitialCaption = "Processing Settings";

    CProcSettingsPsh(uint32_t pageFlags, QWidget* parent);

    void Init(CMyDocument* doc, uint32_t pageFlags) override;
    void ShowSheet() override;
    void SetActivePage(int index) override;

    uint32_t GetPageFlags() const { return m_nPageFlags; }
    int GetActivePage() const { return m_nActivePage; }

  private:
    uint32_t m_nPageFlags;
    int m_nActivePage = 0;
};
