// COndrelGUIDoc: the workspace file.
#include "documents/appservices.h"
#include "documents/ondrelguidoc.h"
#include "documents/workspacefile.h"
#include "platform/base/userprompt.h"

namespace {

// The application's loading-workspace state for the lifetime of the object:
// views created meanwhile take their graphs from the file and make no
// default ones.
class CLoadingWorkspace {
  public:
    CLoadingWorkspace() : m_app(GetApp()) { m_app.m_bLoadingWorkspace = true; }
    ~CLoadingWorkspace() { m_app.m_bLoadingWorkspace = false; }
    CLoadingWorkspace(const CLoadingWorkspace&) = delete;
    CLoadingWorkspace& operator=(const CLoadingWorkspace&) = delete;

  private:
    CAppServices& m_app;
};

}  // namespace

void COndrelGUIDoc::Serialize(CArchive& ar) {
    CTemplateRegistry& templates = GetApp().m_templates;
    if (ar.IsStoring()) {
        WriteWorkspace(ar, *this, templates);
        return;
    }
    CLoadingWorkspace loading;
    SWorkspaceDescription description;
    try {
        description = ReadWorkspaceDescription(ar, templates);
    } catch (const CWorkspaceVersionError& e) {
        // Refused, not taken as done: the file does not become the
        // workspace's path, so a later Save cannot overwrite it with an
        // empty workspace.
        ShowMessage(kIncompatibleWorkspaceMessage, PromptButtons::Ok);
        throw CLoadRefused(e.what());
    }
    if (!ApplyWorkspaceDescription(description, *this, templates))
        throw CArchiveError(CArchiveError::BadFormat, "documents of the workspace not created");
    m_bRestoredFromFile = true;
}
