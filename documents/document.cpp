/*
 * Creates, loads, saves and closes documents together with their frames and views, without
 * touching a real window. OpenDocumentFile is the main path: the template makes the document, then
 * a frame whose views attach to it, then loads or initialises the data, and only then runs the
 * views' initial updates. Closing takes the document out of its template before its frames and
 * data go. Owning pointers run from template to document to frame to view; the plain pointers back
 * are cleared when a view leaves its document or a document its template. UpdateAllViews and the
 * loops over all documents work on copies, because the calls they make may change the lists.
 */
#include "documents/document.h"

#include <algorithm>
#include <utility>

#include "core/splitpath.h"
#include "documents/appservices.h"
#include "platform/base/fileerror.h"
#include "platform/base/userprompt.h"
#include "resources/strings.h"

namespace {

// The messages of the framework's own failures.
constexpr const char* kFailedToOpen = "Failed to open document.";
constexpr const char* kUnexpectedFormat = "Unexpected file format.";
constexpr const char* kFailedToSave = "Failed to save document.";
constexpr const char* kUntitled = "Untitled";

template <class T>
void EraseValue(std::vector<T*>& v, const T* p) {
    v.erase(std::remove(v.begin(), v.end(), p), v.end());
}

}  // namespace

// ---------------------------------------------------------------------------

void WritePlacement(CArchive& ar, const WINDOWPLACEMENT& wp) {
    // Signed coordinates go out as their bit pattern: -1 becomes 0xFFFFFFFF and is read back as
    // -1. Eleven words of 4 bytes make up the 44 bytes.
    const uint32_t words[] = {wp.length,
                              wp.flags,
                              wp.showCmd,
                              static_cast<uint32_t>(wp.ptMinPosition.x),
                              static_cast<uint32_t>(wp.ptMinPosition.y),
                              static_cast<uint32_t>(wp.ptMaxPosition.x),
                              static_cast<uint32_t>(wp.ptMaxPosition.y),
                              static_cast<uint32_t>(wp.rcNormalPosition.left),
                              static_cast<uint32_t>(wp.rcNormalPosition.top),
                              static_cast<uint32_t>(wp.rcNormalPosition.right),
                              static_cast<uint32_t>(wp.rcNormalPosition.bottom)};
    for (uint32_t w : words) ar.WriteU32(w);
}

// Reads the fields in the order WritePlacement lists them; a change to one needs the same change
// to the other, or everything behind it in the archive shifts.
WINDOWPLACEMENT ReadPlacement(CArchive& ar) {
    WINDOWPLACEMENT wp;
    wp.length = ar.ReadU32();
    wp.flags = ar.ReadU32();
    wp.showCmd = ar.ReadU32();
    wp.ptMinPosition.x = ar.ReadI32();
    wp.ptMinPosition.y = ar.ReadI32();
    wp.ptMaxPosition.x = ar.ReadI32();
    wp.ptMaxPosition.y = ar.ReadI32();
    wp.rcNormalPosition.left = ar.ReadI32();
    wp.rcNormalPosition.top = ar.ReadI32();
    wp.rcNormalPosition.right = ar.ReadI32();
    wp.rcNormalPosition.bottom = ar.ReadI32();
    return wp;
}

// ---------------------------------------------------------------------------
// CView

CView::~CView() {
    // Without this the document would keep a dangling pointer and call it in its next
    // UpdateAllViews. The pointer is null when no document was attached or the document went
    // first.
    if (m_pDocument) m_pDocument->RemoveView(this);
}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CView*, int64_t, void*) {}

void CView::Serialize(CArchive&) {}

// ---------------------------------------------------------------------------
// CFrameWnd

CFrameWnd::~CFrameWnd() {
    // Views go in reverse order of creation, each leaving its document.
    m_pActiveView = nullptr;
    while (!m_views.empty()) m_views.pop_back();
}

// An empty view class means a frame without a view and counts as success, while a factory that
// returns null fails the frame. An active view that is already set stays.
bool CFrameWnd::OnCreateClient(CCreateContext& context) {
    if (!context.m_newViewClass) return true;
    CView* view = CreateView(context);
    if (!view) return false;
    if (!m_pActiveView) m_pActiveView = view;
    return true;
}

CView* CFrameWnd::CreateView(CCreateContext& context) {
    if (!context.m_newViewClass) return nullptr;
    std::unique_ptr<CView> view = context.m_newViewClass();
    if (!view) return nullptr;
    return AddView(std::move(view), context.m_pCurrentDoc);
}

// The frame pointer and the ownership are set before the view joins the document, so a view found
// in the document's list already knows its frame; CollectFramesByMainView relies on that.
CView* CFrameWnd::AddView(std::unique_ptr<CView> view, CDocument* doc) {
    if (!view) return nullptr;
    CView* p = view.get();
    p->m_pFrame = this;
    m_views.push_back(std::move(view));
    if (doc) doc->AddView(p);
    return p;
}

std::vector<CView*> CFrameWnd::GetViews() const {
    std::vector<CView*> out;
    out.reserve(m_views.size());
    for (const auto& v : m_views) out.push_back(v.get());
    return out;
}

void CFrameWnd::InitialUpdateFrame(CDocument* doc, bool visible) {
    // A document set earlier by CreateNewFrame or AddFrame stays; doc only fills the gap.
    if (doc && !m_pDocument) m_pDocument = doc;
    // A view's initial update may add further views: walk by index.
    for (size_t i = 0; i < m_views.size(); ++i) m_views[i]->OnInitialUpdate();
    if (visible) ActivateFrame();
    OnUpdateFrameTitle();
}

void CFrameWnd::ActivateFrame(int showCmd) { ShowWindow(showCmd == -1 ? SW_SHOW : showCmd); }

void CFrameWnd::ShowWindow(int showCmd) {
    // The placement keeps the command as the frame's state; SW_SHOW and the
    // like keep the state the frame had, but make it visible.
    switch (showCmd) {
        case SW_HIDE:
        case SW_SHOWNORMAL:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMAXIMIZED:
            m_placement.showCmd = static_cast<uint32_t>(showCmd);
            break;
        // Minimising commands are folded into one stored state: 6 and 7 both become 2, as
        // SW_RESTORE (9) becomes 1 below.
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            m_placement.showCmd = SW_SHOWMINIMIZED;
            break;
        case SW_RESTORE:
            m_placement.showCmd = SW_SHOWNORMAL;
            break;
        default:
            // SW_SHOW on a maximised frame leaves 3 in place; on a hidden one 0 becomes 1, so that
            // IsWindowVisible turns true.
            if (m_placement.showCmd == SW_HIDE) m_placement.showCmd = SW_SHOWNORMAL;
            break;
    }
}

bool CFrameWnd::IsWindowVisible() const { return m_placement.showCmd != SW_HIDE; }

bool CFrameWnd::GetWindowPlacement(WINDOWPLACEMENT& wp) const {
    wp = m_placement;
    wp.length = sizeof(WINDOWPLACEMENT);
    return true;
}

bool CFrameWnd::SetWindowPlacement(const WINDOWPLACEMENT& wp) {
    m_placement = wp;
    return true;
}

void CFrameWnd::SetWindowText(const std::string& text) { m_windowText = text; }

void CFrameWnd::OnUpdateFrameTitle() {
    if (!m_pDocument) return;
    std::string text = m_pDocument->GetTitle();
    // With the title "Data" and number 2 the text is "Data:2"; a lone frame has number 0 and shows
    // the bare title.
    if (m_nWindow > 0) text += ":" + std::to_string(m_nWindow);
    SetWindowText(text);
}

// ---------------------------------------------------------------------------
// CDocument

CDocument::~CDocument() {
    // Frames go first, while their views can still leave through RemoveView. What then stays in
    // m_views is owned elsewhere and only loses its pointer, so its later destructor does not
    // reach back to this document.
    DestroyFrames();
    for (CView* v : m_views) v->m_pDocument = nullptr;
    m_views.clear();
}

void CDocument::SetTitle(const std::string& title) {
    m_strTitle = title;
    UpdateFrameCounts();
}

void CDocument::SetPathName(const std::string& path, bool addToMru) {
    m_strPathName = path;
    CSplitPath split(path.c_str());
    SetTitle(split.GetFnameExt());
    if (addToMru) GetApp().AddToRecentFileList(path);
}

void CDocument::AddView(CView* view) {
    // A view already here is not added twice, so UpdateAllViews calls it once; a view of another
    // document leaves that one first.
    if (!view || view->m_pDocument == this) return;
    if (view->m_pDocument) view->m_pDocument->RemoveView(view);
    view->m_pDocument = this;
    m_views.push_back(view);
}

void CDocument::RemoveView(CView* view) {
    if (!view || view->m_pDocument != this) return;
    EraseValue(m_views, view);
    view->m_pDocument = nullptr;
}

void CDocument::UpdateAllViews(CView* sender, int64_t hint, void* object) {
    // A snapshot, checked before each call: an update may close views.
    const std::vector<CView*> views = m_views;
    for (CView* v : views) {
        if (v == sender) continue;
        // Only the pointer value is looked up, so a view deleted by an earlier call is skipped
        // without being touched.
        if (std::find(m_views.begin(), m_views.end(), v) == m_views.end()) continue;
        v->OnUpdate(sender, hint, object);
    }
}

std::vector<CFrameWnd*> CDocument::GetFrames() const {
    std::vector<CFrameWnd*> out;
    out.reserve(m_frames.size());
    for (const auto& f : m_frames) out.push_back(f.get());
    return out;
}

CFrameWnd* CDocument::AddFrame(std::unique_ptr<CFrameWnd> frame) {
    if (!frame) return nullptr;
    CFrameWnd* p = frame.get();
    p->m_pDocument = this;
    m_frames.push_back(std::move(frame));
    UpdateFrameCounts();
    return p;
}

void CDocument::CloseFrame(CFrameWnd* frame) {
    auto it = std::find_if(m_frames.begin(), m_frames.end(),
                           [frame](const auto& f) { return f.get() == frame; });
    if (it == m_frames.end()) return;
    // The last frame takes the document with it. OnCloseDocument may delete this object, so no
    // member may be used after it.
    if (m_frames.size() == 1) {
        if (CanCloseFrame(frame)) OnCloseDocument();
        return;
    }
    // Taken out of the list before it is destroyed, so code that runs while its views go no longer
    // finds the frame in GetFrames.
    std::unique_ptr<CFrameWnd> closing = std::move(*it);
    m_frames.erase(it);
    closing.reset();
    UpdateFrameCounts();
}

void CDocument::UpdateFrameCounts() {
    const bool numbered = m_frames.size() > 1;
    int n = 0;
    for (const auto& f : m_frames) {
        // A single frame gets 0. Three frames get 1, 2 and 3; when the second closes, the
        // remaining two become 1 and 2.
        f->m_nWindow = numbered ? ++n : 0;
        f->OnUpdateFrameTitle();
    }
}

void CDocument::DestroyFrames() {
    // The frames move to a local list, so GetFrames is already empty while they are destroyed. A
    // second call finds nothing to do, as when the destructor follows OnCloseDocument.
    std::vector<std::unique_ptr<CFrameWnd>> frames = std::move(m_frames);
    m_frames.clear();
    while (!frames.empty()) frames.pop_back();
}

void CDocument::Serialize(CArchive&) {}

bool CDocument::OnNewDocument() {
    DeleteContents();
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnOpenDocument(const std::string& path) {
    DeleteContents();
    SetModifiedFlag(true);
    const char* failure = nullptr;
    try {
        CArchive ar = CArchive::LoadFromFile(path);
        if (ar.Remaining() != 0) Serialize(ar);
    } catch (const CLoadRefused&) {
        // CLoadRefused derives from CArchiveError, so its handler has to stand first; behind the
        // general one the user would get a second message.
        DeleteContents();
        return false;
    } catch (const CArchiveError&) {
        failure = kUnexpectedFormat;
    } catch (const CFileError&) {
        failure = kFailedToOpen;
    }
    if (failure) {
        ShowMessage(failure, PromptButtons::Ok, PromptIcon::Warning);
        DeleteContents();
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnSaveDocument(const std::string& path) {
    try {
        // The whole document goes into the archive first. If Serialize throws, SaveToFile is not
        // reached and the file at path is not written.
        CArchive ar;
        Serialize(ar);
        ar.SaveToFile(path);
    } catch (const CArchiveError&) {
        ShowMessage(kFailedToSave, PromptButtons::Ok, PromptIcon::Warning);
        return false;
    } catch (const CFileError&) {
        ShowMessage(kFailedToSave, PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

void CDocument::OnCloseDocument() {
    // Owned by the template: taken from it here and deleted on return.
    std::unique_ptr<CDocument> self;
    // From here on HasDocument no longer finds the document, and self keeps it alive until the
    // last statement has run. Without a template self stays null and whoever owns the document has
    // to delete it.
    if (m_pDocTemplate) self = m_pDocTemplate->RemoveDocument(this);
    DestroyFrames();
    DeleteContents();
}

bool CDocument::SaveModified() {
    if (!IsModified()) return true;
    const std::string name = m_strTitle.empty() ? std::string(kUntitled) : m_strTitle;
    switch (ShowMessage("Save changes to " + name + "?", PromptButtons::YesNoCancel,
                        PromptIcon::Warning)) {
        case PromptAnswer::Cancel:
            return false;
        case PromptAnswer::Yes:
            // A failed save or a cancelled name prompt gives false, which holds up the close just
            // as Cancel does.
            return DoFileSave();
        default:
            return true;
    }
}

bool CDocument::CanCloseFrame(CFrameWnd* frame) {
    for (const auto& f : m_frames)
        if (f.get() != frame) return true;
    return SaveModified();
}

bool CDocument::DoFileSave() { return DoSave(m_strPathName); }

bool CDocument::DoSave(const std::string& path, bool replace) {
    std::string name = path;
    if (name.empty()) {
        name = m_strTitle;
        if (m_pDocTemplate) {
            const std::string ext = m_pDocTemplate->GetDocString(CMultiDocTemplate::filterExt);
            // A title "Data1" and an extension ".abc" give the proposal "Data1.abc"; a title that
            // already has an extension keeps its own.
            if (!ext.empty() && CSplitPath(name.c_str()).GetExt().empty()) name += ext;
        }
        if (!GetApp().DoPromptFileName(name, true, m_pDocTemplate)) return false;
    }
    if (!OnSaveDocument(name)) return false;
    // Reached only after a successful save, so a failure leaves path and title as they were.
    // SetPathName also puts the path on the recent-file list.
    if (replace) SetPathName(name);
    return true;
}

// ---------------------------------------------------------------------------
// CMultiDocTemplate

CMultiDocTemplate::CMultiDocTemplate(unsigned resourceId, DocumentFactory document,
                                     FrameFactory frame, ViewFactory view)
    : m_nIDResource(resourceId),
      m_documentClass(std::move(document)),
      m_frameClass(std::move(frame)),
      m_viewClass(std::move(view)) {}

CMultiDocTemplate::~CMultiDocTemplate() {
    // Newest first, each detached before it goes.
    while (!m_docList.empty()) {
        // Moved out before the list shrinks. The document is destroyed at the end of each pass,
        // when neither the list nor its template pointer links the two any more.
        std::unique_ptr<CDocument> doc = std::move(m_docList.back());
        m_docList.pop_back();
        doc->m_pDocTemplate = nullptr;
    }
}

std::string CMultiDocTemplate::GetDocString(DocStringIndex index) const {
    const char* text = LoadResString(m_nIDResource);
    if (!text) return {};
    std::string s(text);
    size_t start = 0;
    // Each step skips one line break. For "A\nB\nC" and index 1, start moves to 2, the next break
    // is at 3, and the result is "B". An index beyond the last part gives an empty string.
    for (int i = 0; i < index; ++i) {
        const size_t nl = s.find('\n', start);
        if (nl == std::string::npos) return {};
        start = nl + 1;
    }
    const size_t end = s.find('\n', start);
    return s.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::vector<CDocument*> CMultiDocTemplate::GetDocuments() const {
    std::vector<CDocument*> out;
    out.reserve(m_docList.size());
    for (const auto& d : m_docList) out.push_back(d.get());
    return out;
}

CDocument* CMultiDocTemplate::GetFirstDocument() const {
    return m_docList.empty() ? nullptr : m_docList.front().get();
}

// Compares addresses only and does not follow doc, so CloseAllDocuments can ask about a document
// that an earlier close has deleted.
bool CMultiDocTemplate::HasDocument(const CDocument* doc) const {
    return std::any_of(m_docList.begin(), m_docList.end(),
                       [doc](const auto& d) { return d.get() == doc; });
}

CDocument* CMultiDocTemplate::AddDocument(std::unique_ptr<CDocument> doc) {
    if (!doc) return nullptr;
    doc->m_pDocTemplate = this;
    m_docList.push_back(std::move(doc));
    return m_docList.back().get();
}

// Gives null for a document that is not listed. A caller that drops the result destroys the
// document at once, which is how OpenDocumentFile discards one that failed.
std::unique_ptr<CDocument> CMultiDocTemplate::RemoveDocument(CDocument* doc) {
    auto it = std::find_if(m_docList.begin(), m_docList.end(),
                           [doc](const auto& d) { return d.get() == doc; });
    if (it == m_docList.end()) return nullptr;
    std::unique_ptr<CDocument> out = std::move(*it);
    m_docList.erase(it);
    out->m_pDocTemplate = nullptr;
    return out;
}

void CMultiDocTemplate::MoveDocumentToFront(CDocument* doc) {
    auto it = std::find_if(m_docList.begin(), m_docList.end(),
                           [doc](const auto& d) { return d.get() == doc; });
    // Rotating just this stretch keeps the order of the others: moving C in A, B, C, D gives C, A,
    // B, D.
    if (it != m_docList.end()) std::rotate(m_docList.begin(), it, it + 1);
}

CDocument* CMultiDocTemplate::CreateNewDocument() {
    if (!m_documentClass) return nullptr;
    return AddDocument(m_documentClass());
}

CFrameWnd* CMultiDocTemplate::CreateNewFrame(CDocument* doc) {
    if (!doc || !m_frameClass) return nullptr;
    std::unique_ptr<CFrameWnd> frame = m_frameClass();
    if (!frame) return nullptr;
    // Set before OnCreateClient so that views made there can reach the document through their
    // frame; AddFrame sets it again when it takes ownership.
    frame->m_pDocument = doc;
    CCreateContext context;
    context.m_pCurrentDoc = doc;
    context.m_pNewDocTemplate = this;
    context.m_newViewClass = m_viewClass;
    // The local pointer destroys the frame here, and views it had already attached leave the
    // document with it.
    if (!frame->OnCreateClient(context)) return nullptr;
    return doc->AddFrame(std::move(frame));
}

void CMultiDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, bool visible) {
    if (frame) frame->InitialUpdateFrame(doc, visible);
}

CDocument* CMultiDocTemplate::OpenDocumentFile(const char* path, bool visible) {
    CDocument* doc = CreateNewDocument();
    if (!doc) return nullptr;
    CFrameWnd* frame = nullptr;
    if (m_frameClass) {
        // The frame and its views come before the data, because a Serialize may load into them, as
        // SerializeDataDocumentRecord does.
        frame = CreateNewFrame(doc);
        if (!frame) {
            RemoveDocument(doc);
            return nullptr;
        }
    }
    if (!path) {
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            RemoveDocument(doc);
            return nullptr;
        }
        // Counted only once the document has come up, so a failed one does not use up its number:
        // with the counter at 0 the next title still ends in 1.
        ++m_nUntitledCount;
    } else {
        if (!doc->OnOpenDocument(path)) {
            RemoveDocument(doc);
            return nullptr;
        }
        // Follows the load, so the file name replaces a title that Serialize may have set.
        doc->SetPathName(path);
    }
    // Comes last so that the views' first update already finds the loaded data.
    InitialUpdateFrame(frame, doc, visible);
    return doc;
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* doc) const {
    if (!doc) return;
    std::string name = GetDocString(docName);
    if (name.empty()) name = kUntitled;
    doc->SetTitle(name + std::to_string(m_nUntitledCount + 1));
}

void CMultiDocTemplate::CloseAllDocuments(bool) {
    // A snapshot: each close takes its document out of the list, and may
    // close others.
    for (CDocument* doc : GetDocuments())
        if (HasDocument(doc)) doc->OnCloseDocument();
}

bool CMultiDocTemplate::SaveAllModified() {
    // Stops at the first refusal, and documents saved before it stay saved. HasDocument skips one
    // that has gone during an earlier prompt.
    for (CDocument* doc : GetDocuments())
        if (HasDocument(doc) && !doc->SaveModified()) return false;
    return true;
}

void CMultiDocTemplate::Serialize(CArchive&) {}
