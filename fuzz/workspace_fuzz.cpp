// Fuzzes the workspace file reader: the whole stream with the template
// blocks, the records of the data and page documents and, inside them, the
// views' records with their counts, texts, cells and state blocks (the
// stand-ins of the tests, which have the program's class names and record
// shapes). A file that reads is applied, creating its documents, frames
// and views, then written again; what was written must read back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "documents/ondrelguidoc.h"
#include "documents/workspacefile.h"
#include "fuzz/fuzzsupport.h"
#include "tests/documents/recordingapp.h"
#include "tests/fixtures/documents/workspacefixture.h"

namespace {

// One application and workspace for the whole run: the workspace document
// is large, and a load only sets its settings and creates documents.
struct SFuzzApp {
    SFuzzApp() {
        AddStandInTemplates(app.m_templates);
        ws = app.NewWorkspace();
    }
    void Reset() {
        for (EDocTemplate kind : kWorkspaceBlockOrder)
            app.m_templates.Get(kind)->CloseAllDocuments(false);
        ApplyWorkspaceSettings(SWorkspaceSettings{}, *ws);
    }
    CRecordingApp app;
    COndrelGUIDoc* ws = nullptr;
};

// Reads the bytes into the emptied workspace; true when they read, with out
// holding them written again.
bool ReadAndStore(SFuzzApp& f, const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    f.Reset();
    f.app.m_log.clear();
    try {
        CArchive in(data, size);
        f.ws->Serialize(in);
    } catch (const CArchiveError&) {
        return false;
    }
    CArchive again;
    f.ws->Serialize(again);
    out = again.Bytes();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CStandInWorkspaceKinds kinds;
    static SFuzzApp app;
    fuzzsupport::Prompt();
    std::vector<uint8_t> stored;
    if (!ReadAndStore(app, data, size, stored)) return 0;
    std::vector<uint8_t> again;
    if (!ReadAndStore(app, stored.data(), stored.size(), again) || again != stored)
        __builtin_trap();
    return 0;
}
