#include "documents/appservices.h"

#include "documents/ondrelguidoc.h"
#include "platform/base/userprompt.h"

namespace {

// The application before one is installed: state as after construction,
// services that do nothing.
class CNullAppServices : public CAppServices {
  public:
    bool ProcessData() override { return false; }
    void UpdatePropertiesPane(const CFileInfo&) override {}
    bool DoPromptFileName(std::string&, bool, const CMultiDocTemplate*) override { return false; }
    void AddToRecentFileList(const std::string&) override {}
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
};

CAppServices* g_app = nullptr;

CAppServices& NullApp() {
    static CNullAppServices app;
    return app;
}

}  // namespace

bool CAppServices::AppliesReadingDefaults() const {
    return m_bReadingDataSet && !(m_pWorkspaceDoc && m_pWorkspaceDoc->IsRestoredFromFile());
}

CAppServices& GetApp() { return g_app ? *g_app : NullApp(); }

CAppServices* SetApp(CAppServices* app) {
    CAppServices* previous = g_app;
    g_app = app;
    return previous;
}

void CAppServices::ShowOutOfMemoryMessage(int lastError) const {
    if (lastError != ENOMEM) return;
    ShowMessage(
        "Not enough memory.\nConsider installing the 64-bit version of " + m_strAppName + ".",
        PromptButtons::Ok, PromptIcon::Warning);
}

void ReportReadProgress(int percent) {
    if (CProgressWindow* frame = GetApp().m_pMainFrame) frame->StepProgress(percent);
}
