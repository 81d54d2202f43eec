/*
 * Finds and places the child frames of documents, tests record times against a wanted span, and
 * carries documents to and from the workspace archive. Storing runs from the registry through each
 * block's template to its documents, which write their own data. Loading goes back to the registry
 * even when a template is asked, because the stored class name decides where a document belongs.
 * Reading a block and creating its documents are separate steps, and a failure of the second
 * becomes a CArchiveError.
 */
#include "documents/mydocument.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "documents/workspacerecords.h"

// ---------------------------------------------------------------------------
// CMyDocument

void CMyDocument::Serialize(CArchive&) {}

CFrameWnd* CMyDocument::FindChildFrame() const {
    for (CView* view : GetViews()) {
        CFrameWnd* frame = view->GetParentFrame();
        if (frame && frame->IsChildFrame()) return frame;
    }
    return nullptr;
}

bool CMyDocument::GetFramePlacement(WINDOWPLACEMENT& wp) const {
    CFrameWnd* frame = FindChildFrame();
    if (!frame) return false;
    // Filled as a local first, so a failed window call cannot leave wp partly overwritten.
    WINDOWPLACEMENT taken;
    if (!frame->GetWindowPlacement(taken)) return false;
    wp = taken;
    return true;
}

bool CMyDocument::SetFramePlacement(const WINDOWPLACEMENT& wp) {
    CFrameWnd* frame = FindChildFrame();
    return frame && frame->SetWindowPlacement(wp);
}

bool CMyDocument::IsTimeInRange(const CSystemTime& time, const CSystemTime& start,
                                const CSystemTime& end, bool ignoreMilliseconds) {
    if (time.IsNull() || start.IsNull() || end.IsNull()) return false;
    CSystemTime t(time);
    if (ignoreMilliseconds) t.wMilliseconds = 0;
    // The bounds keep their milliseconds: with them ignored for time, 10:00:00.700 counts as
    // 10:00:00.000 and lies before a start of 10:00:00.500.
    return !(t < start) && !(t > end);
}

bool CMyDocument::IsSingleInstantFile(const CSystemTime& first, const CSystemTime& last,
                                      const CSystemTime& start, const CSystemTime& stop) {
    if (first.IsNull() || last.IsNull()) return false;
    const int64_t spread = last.DiffMilliseconds(first);
    // A spread of 999 ms divides to 0 and passes, 1000 ms gives 1 and fails. The sign needs its
    // own test, since -500 / 1000 also truncates to 0.
    if (spread < 0 || spread / 1000 >= 1) return false;
    return IsTimeInRange(first, start, stop, true);
}

// ---------------------------------------------------------------------------
// CMyMultiDocTemplate

void CMyMultiDocTemplate::GetDocumentList(std::vector<CDocument*>& list) const {
    list.clear();
    // Inserting at the front reverses the template's order: A, B, C becomes C, B, A.
    for (CDocument* doc : GetDocuments()) list.insert(list.begin(), doc);
}

void CMyMultiDocTemplate::ShowFrames(int showCmd) {
    for (CDocument* doc : GetDocuments())
        for (CView* view : doc->GetViews()) {
            CFrameWnd* frame = view->GetParentFrame();
            if (frame && frame->IsChildFrame()) frame->ShowWindow(showCmd);
        }
}

void CMyMultiDocTemplate::Serialize(CArchive& ar) {
    if (ar.IsLoading()) {
        // Class names are resolved through the registry, so a template that was never added to one
        // can store a block but not load it.
        if (!m_pRegistry)
            throw CArchiveError(CArchiveError::BadFormat, "template block without templates");
        m_pRegistry->LoadBlock(ar);
        return;
    }
    std::vector<CDocument*> list;
    GetDocumentList(list);
    ar.WriteI32(static_cast<int32_t>(list.size()));
    for (CDocument* doc : list) {
        ar.WriteString(doc->GetRuntimeClassName());
        doc->Serialize(ar);
    }
}

// ---------------------------------------------------------------------------
// CTemplateRegistry

const SDocTemplateInfo& GetDocTemplateInfo(EDocTemplate kind) {
    // The enum value is the row index, so the rows of kDocTemplates must stay in enum order.
    return kDocTemplates[static_cast<size_t>(kind)];
}

CTemplateRegistry::~CTemplateRegistry() { Clear(); }

CMyMultiDocTemplate* CTemplateRegistry::Add(EDocTemplate kind,
                                            std::unique_ptr<CMyMultiDocTemplate> tmpl) {
    auto& slot = m_templates[static_cast<size_t>(kind)];
    // Replacing a template destroys the one held before, so pointers to it from Get or
    // GetTemplates end here. A null tmpl empties the slot and makes Add return null.
    slot = std::move(tmpl);
    if (slot) slot->m_pRegistry = this;
    return slot.get();
}

CMyMultiDocTemplate* CTemplateRegistry::Get(EDocTemplate kind) const {
    return m_templates[static_cast<size_t>(kind)].get();
}

CMyMultiDocTemplate* CTemplateRegistry::FindBlockTemplate(const std::string& documentClass) const {
    // A known class name still gives null while its template has not been added.
    for (EDocTemplate kind : kWorkspaceBlockOrder)
        if (documentClass == GetDocTemplateInfo(kind).documentClass) return Get(kind);
    return nullptr;
}

std::vector<CMyMultiDocTemplate*> CTemplateRegistry::GetTemplates() const {
    std::vector<CMyMultiDocTemplate*> out;
    for (const auto& t : m_templates)
        if (t) out.push_back(t.get());
    return out;
}

void CTemplateRegistry::SerializeBlocks(CArchive& ar) {
    if (ar.IsLoading()) {
        // All five blocks are read before any document is created.
        std::array<std::vector<SDocumentEntry>, kWorkspaceBlockOrder.size()> blocks;
        for (auto& block : blocks) block = ReadTemplateBlock(ar, *this);
        if (!ApplyTemplateBlocks(blocks, *this))
            throw CArchiveError(CArchiveError::BadFormat, "documents of the workspace not created");
        return;
    }
    for (EDocTemplate kind : kWorkspaceBlockOrder) {
        // Blocks carry no template id and a load reads a fixed number of them, so a missing
        // template must still write an empty block to keep the later ones in place.
        if (CMyMultiDocTemplate* tmpl = Get(kind))
            tmpl->Serialize(ar);
        else
            ar.WriteI32(0);
    }
}

void CTemplateRegistry::LoadBlock(CArchive& ar) {
    const std::vector<SDocumentEntry> block = ReadTemplateBlock(ar, *this);
    // The single block is passed as a sequence of one, taking the same path as a whole workspace.
    if (!ApplyTemplateBlocks({&block, 1}, *this))
        throw CArchiveError(CArchiveError::BadFormat, "documents of the block not created");
}

void CTemplateRegistry::CloseAllDocuments(bool endSession) {
    for (CMyMultiDocTemplate* t : GetTemplates()) t->CloseAllDocuments(endSession);
}

bool CTemplateRegistry::SaveAllModified() {
    // The first refusal ends the loop: later templates are not asked, and what earlier ones saved
    // stays saved.
    for (CMyMultiDocTemplate* t : GetTemplates())
        if (!t->SaveAllModified()) return false;
    return true;
}

void CTemplateRegistry::Clear() {
    // Newest template first, each with its documents.
    for (auto it = m_templates.rbegin(); it != m_templates.rend(); ++it) it->reset();
}
