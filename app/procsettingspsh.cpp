#include "app/procsettingspsh.h"

CProcSettingsPsh::CProcSettingsPsh(uint32_t pageFlags, QWidget* parent)
    : QDialog(parent), m_nPageFlags(pageFlags) {
    setWindowTitle(QString::fromUtf8(kInitialCaption));
    setModal(false);
}

void CProcSettingsPsh::Init(CMyDocument* doc, uint32_t pageFlags) {
    if (!doc) return;
    m_nPageFlags = pageFlags;
}

void CProcSettingsPsh::ShowSheet() { show(); }

void CProcSettingsPsh::SetActivePage(int index) { m_nActivePage = index; }
