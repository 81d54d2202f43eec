#include "documents/mydocument.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

namespace {

// Every entry of a block holds at least its class name: the one-byte length
// prefix and the characters of the shortest of the five names.
size_t MinBlockEntryBytes() {
    size_t shortest = std::string::npos;
    for (EDocTemplate kind : kWorkspaceBlockOrder)
        shortest = std::min(shortest,
                            std::char_traits<char>::length(GetDocTemplateInfo(kind).documentClass));
    return 1 + shortest;
}

}  // namespace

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
    WINDOWPLACEMENT taken;
    if (!frame->GetWindowPlacement(taken)) return false;
    wp = taken;
    return true;
}

bool CMyDocument::SetFramePlacement(const WINDOWPLACEMENT& wp) {
    CFrameWnd* frame = FindChildFrame();
    return frame && frame->SetWindowPlacement(wp);
}

std::vector<CView*> CMyDocument::FindFrameViews(const CFrameWnd* frame,
                                                std::span<const char* const> viewClasses) {
    std::vector<CView*> out;
    if (!frame) return out;
    const std::vector<CView*> views = frame->GetViews();
    for (const char* cls : viewClasses)
        for (CView* view : views)
            if (std::string_view(view->GetRuntimeClassName()) == cls) {
                out.push_back(view);
                break;
            }
    return out;
}

CFrameWnd* CMyDocument::OpenFurtherFrame() {
    CMultiDocTemplate* tmpl = GetDocTemplate();
    if (!tmpl) return nullptr;
    CFrameWnd* frame = tmpl->CreateNewFrame(this);
    if (frame) tmpl->InitialUpdateFrame(frame, this, true);
    return frame;
}

void CMyDocument::SerializeFrameViews(CArchive& ar, const char* countedView,
                                      std::span<const char* const> frameViews) {
    const int32_t viewsPerFrame = static_cast<int32_t>(frameViews.size());
    if (ar.IsStoring()) {
        m_strSavedTitle = GetTitle();
        ar.WriteString(m_strSavedTitle);
        WritePlacement(ar, m_framePlacement);
        std::vector<CFrameWnd*> frames;
        for (CView* view : GetViews())
            if (std::string_view(view->GetRuntimeClassName()) == countedView)
                frames.push_back(view->GetParentFrame());
        const int32_t count = static_cast<int32_t>(frames.size());
        ar.WriteI32(count);
        ar.WriteI32(count * viewsPerFrame);
        for (CFrameWnd* frame : frames)
            for (CView* view : FindFrameViews(frame, frameViews)) view->Serialize(ar);
        return;
    }
    m_strSavedTitle = ar.ReadString();
    m_framePlacement = ReadPlacement(ar);
    const int32_t count = ar.ReadI32();
    (void)ar.ReadI32();
    if (count > 1 && static_cast<uint64_t>(count - 1) > ar.Remaining())
        throw CArchiveError(CArchiveError::BadFormat, "frame count beyond its bytes");
    for (int32_t i = 0; i < count; ++i) {
        const std::vector<CFrameWnd*> frames = GetFrames();
        CFrameWnd* frame =
            static_cast<size_t>(i) < frames.size() ? frames[static_cast<size_t>(i)] : nullptr;
        if (!frame) {
            // A count that the bytes left cannot hold ends here, before a
            // frame is opened for it.
            if (ar.Remaining() == 0)
                throw CArchiveError(CArchiveError::EndOfFile, "frames beyond the end");
            frame = OpenFurtherFrame();
        }
        if (!frame) throw CArchiveError(CArchiveError::BadFormat, "cannot open a frame");
        for (CView* view : FindFrameViews(frame, frameViews)) view->Serialize(ar);
    }
}

bool CMyDocument::IsTimeInRange(const CSystemTime& time, const CSystemTime& start,
                                const CSystemTime& end, bool ignoreMilliseconds) {
    if (time.IsNull() || start.IsNull() || end.IsNull()) return false;
    CSystemTime t(time);
    if (ignoreMilliseconds) t.wMilliseconds = 0;
    return !(t < start) && !(t > end);
}

// ---------------------------------------------------------------------------
// CMyMultiDocTemplate

void CMyMultiDocTemplate::GetDocumentList(std::vector<CDocument*>& list) const {
    list.clear();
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
    return kDocTemplates[static_cast<size_t>(kind)];
}

CTemplateRegistry::~CTemplateRegistry() { Clear(); }

CMyMultiDocTemplate* CTemplateRegistry::Add(EDocTemplate kind,
                                            std::unique_ptr<CMyMultiDocTemplate> tmpl) {
    auto& slot = m_templates[static_cast<size_t>(kind)];
    slot = std::move(tmpl);
    if (slot) slot->m_pRegistry = this;
    return slot.get();
}

CMyMultiDocTemplate* CTemplateRegistry::Get(EDocTemplate kind) const {
    return m_templates[static_cast<size_t>(kind)].get();
}

CMyMultiDocTemplate* CTemplateRegistry::FindBlockTemplate(const std::string& documentClass) const {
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
    for (EDocTemplate kind : kWorkspaceBlockOrder) {
        CMyMultiDocTemplate* tmpl = Get(kind);
        if (ar.IsLoading())
            LoadBlock(ar);
        else if (tmpl)
            tmpl->Serialize(ar);
        else
            ar.WriteI32(0);
    }
}

void CTemplateRegistry::LoadBlock(CArchive& ar) {
    const int32_t count = ar.ReadI32();
    if (count <= 0) return;
    if (static_cast<uint64_t>(count) > ar.Remaining() / MinBlockEntryBytes())
        throw CArchiveError(CArchiveError::BadFormat, "template block count beyond its bytes");
    for (int32_t i = 0; i < count; ++i) {
        const std::string name = ar.ReadString();
        CMyMultiDocTemplate* tmpl = FindBlockTemplate(name);
        if (!tmpl) throw CArchiveError(CArchiveError::BadFormat, "unknown document class " + name);
        CDocument* doc = tmpl->OpenDocumentFile(nullptr, true);
        if (!doc) throw CArchiveError(CArchiveError::BadFormat, "cannot create a " + name);
        doc->Serialize(ar);
        // Stored newest first: each document read goes to the head of its
        // template, which gives back the order the documents had.
        tmpl->MoveDocumentToFront(doc);
    }
}

void CTemplateRegistry::CloseAllDocuments(bool endSession) {
    for (CMyMultiDocTemplate* t : GetTemplates()) t->CloseAllDocuments(endSession);
}

bool CTemplateRegistry::SaveAllModified() {
    for (CMyMultiDocTemplate* t : GetTemplates())
        if (!t->SaveAllModified()) return false;
    return true;
}

void CTemplateRegistry::Clear() {
    // Newest template first, each with its documents.
    for (auto it = m_templates.rbegin(); it != m_templates.rend(); ++it) it->reset();
}
