/*
 * Keeps the one pointer through which the document layer reaches its application. While it is
 * null, a do-nothing object takes its place. GetApp tests the pointer on each call, so a reference
 * kept from earlier does not follow a later SetApp.
 */
#include "documents/appservices.h"

#include "documents/ondrelguidoc.h"
#include "platform/base/userprompt.h"

namespace {

CAppServices* g_app = nullptr;

// The application before one is installed.
CAppServices& NullApp() {
    // Built on first use and then shared, so state written to it before an application is
    // installed is not carried over.
    static CQuietAppServices app;
    return app;
}

}  // namespace

bool CQuietAppServices::ProcessData() { return false; }
void CQuietAppServices::UpdatePropertiesPane(const CFileInfo&) {}
bool CQuietAppServices::DoPromptFileName(std::string&, bool, const CMultiDocTemplate*) {
    return false;
}
void CQuietAppServices::AddToRecentFileList(const std::string&) {}
void CQuietAppServices::BeginWaitCursor() {}
void CQuietAppServices::EndWaitCursor() {}

bool CAppServices::AppliesReadingDefaults() const {
    // With no workspace document the flag alone decides.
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
