/*
 * Turns the bytes of document and view records into checked plain values, and later hands those
 * values to documents and views. ReadTemplateBlock finds each document's parser in the
 * process-wide registry; for framed documents that parser is ReadFramedDocument, which calls
 * ParseViewRecord for each view slot. ApplyTemplateBlocks mirrors this path through
 * ApplyFramedDocument and ApplyViewRecord. Both steps look kinds up by class name, so the kinds
 * registered at reading must still be registered at applying. StoreFramedDocument writes the
 * sequence that ReadFramedDocument expects, and a change to one needs the same change in the
 * other.
 */
#include "documents/workspacerecords.h"

#include <algorithm>
#include <exception>
#include <string_view>

#include "documents/mydocument.h"

namespace {

// Every entry of a block holds at least its class name: the one-byte length
// prefix and the characters of the shortest of the five names.
size_t MinBlockEntryBytes() {
    // Starts at the largest size_t, so the first name measured replaces it.
    size_t shortest = std::string::npos;
    for (EDocTemplate kind : kWorkspaceBlockOrder)
        shortest = std::min(shortest,
                            std::char_traits<char>::length(GetDocTemplateInfo(kind).documentClass));
    return 1 + shortest;
}

// Puts a kind under a name and hands back what was there. The old entry is erased before the new
// one goes in because emplace leaves an existing key untouched. A kind without both functions
// tests false and is not stored, so passing one just removes the name.
template <class Kind>
Kind Exchange(std::map<std::string, Kind>& kinds, const std::string& name, Kind kind) {
    Kind previous;
    auto it = kinds.find(name);
    if (it != kinds.end()) {
        previous = std::move(it->second);
        kinds.erase(it);
    }
    if (kind) kinds.emplace(name, std::move(kind));
    return previous;
}

// The pointer leads into the map itself: it survives changes to other names, but not the
// replacement or removal of its own entry.
template <class Kind>
const Kind* Find(const std::map<std::string, Kind>& kinds, const std::string& name) {
    auto it = kinds.find(name);
    return it == kinds.end() ? nullptr : &it->second;
}

// Compares the characters, not the pointers. A null view or a null name, as in the unused fourth
// slot of a three-view layout, matches nothing.
bool HasClass(const CView* view, const char* name) {
    return view && name && std::string_view(view->GetRuntimeClassName()) == name;
}

}  // namespace

// ---------------------------------------------------------------------------
// Bounded reading

void ThrowDamaged(const std::string& what) {
    throw CArchiveError(CArchiveError::BadFormat, "damaged workspace file: " + what);
}

namespace {

// Divides the bytes left instead of multiplying the count, so a huge count cannot overflow the
// test. With 100 bytes left and items of at least 12, 100 / 12 gives 8: a count of 8 passes and 9
// throws. A minItemBytes of 0 skips this test and leaves only the limit.
void CheckCount(uint64_t n, uint64_t limit, size_t minItemBytes, const CArchive& ar) {
    if (n > limit) ThrowDamaged("count above its limit");
    if (minItemBytes && n > ar.Remaining() / minItemBytes)
        ThrowDamaged("count beyond the bytes left");
}

}  // namespace

int32_t ReadBoundedCount(CArchive& ar, int32_t limit, size_t minItemBytes) {
    const int32_t n = ar.ReadI32();
    // Tested before the cast to unsigned, where -1 would turn into an enormous count. A negative
    // limit is raised to 0 below for the same reason, and then admits only an empty list.
    if (n < 0) ThrowDamaged("negative count");
    CheckCount(static_cast<uint64_t>(n), static_cast<uint64_t>(std::max(limit, 0)), minItemBytes,
               ar);
    return n;
}

uint32_t ReadBoundedListCount(CArchive& ar, uint32_t limit, size_t minItemBytes) {
    const uint32_t n = ar.ReadCount();
    CheckCount(n, limit, minItemBytes, ar);
    return n;
}

int32_t ReadBoundedInt(CArchive& ar, int32_t min, int32_t max) {
    const int32_t v = ar.ReadI32();
    if (v < min || v > max) ThrowDamaged("value out of its range");
    return v;
}

std::string ReadBoundedString(CArchive& ar, size_t limit) {
    // The archive takes no more characters than it holds; the limit is
    // checked on what it gave.
    std::string s = ar.ReadString();
    if (s.size() > limit) ThrowDamaged("text longer than its limit");
    return s;
}

std::vector<uint8_t> ReadBoundedBlock(CArchive& ar, uint32_t limit) {
    const uint32_t n = ar.ReadU32();
    if (n > limit) ThrowDamaged("block larger than its limit");
    // Both tests come before the vector is sized, so a damaged length cannot cause an allocation
    // larger than the limit or the archive's remaining bytes.
    if (n > ar.Remaining()) ThrowDamaged("block beyond the bytes left");
    std::vector<uint8_t> bytes(n);
    ar.ReadBytes(bytes.data(), n);
    return bytes;
}

// ---------------------------------------------------------------------------
// The registry

CWorkspaceRecordRegistry& CWorkspaceRecordRegistry::Instance() {
    // Built on the first call, so static registration objects in other sources can use it in
    // whatever order they are initialised. Each of them calls this while being constructed, so the
    // registry is complete before they are and is destroyed after them.
    static CWorkspaceRecordRegistry registry;
    return registry;
}

SDocumentRecordKind CWorkspaceRecordRegistry::SetKind(const std::string& documentClass,
                                                      SDocumentRecordKind kind) {
    return Exchange(m_documents, documentClass, std::move(kind));
}

SViewRecordKind CWorkspaceRecordRegistry::SetKind(const std::string& viewClass,
                                                  SViewRecordKind kind) {
    return Exchange(m_views, viewClass, std::move(kind));
}

const SDocumentRecordKind* CWorkspaceRecordRegistry::FindDocumentKind(
    const std::string& documentClass) const {
    return Find(m_documents, documentClass);
}

const SViewRecordKind* CWorkspaceRecordRegistry::FindViewKind(const std::string& viewClass) const {
    return Find(m_views, viewClass);
}

std::unique_ptr<CWorkspaceRecord> ParseViewRecord(const std::string& viewClass, CArchive& ar) {
    const SViewRecordKind* kind = CWorkspaceRecordRegistry::Instance().FindViewKind(viewClass);
    // A class without a kind consumes no bytes. Null therefore means only that nothing was stored,
    // since a parser that returns null is treated as damage below.
    if (!kind) return nullptr;
    std::unique_ptr<CWorkspaceRecord> record = kind->parse(ar);
    if (!record) ThrowDamaged("unreadable record of a " + viewClass);
    return record;
}

bool ApplyViewRecord(CView& view, const CWorkspaceRecord* record) {
    if (!record) return true;
    // Looked up by the view's actual class, not by the name under which the record was parsed. A
    // record whose view class has no kind is refused, and so is one whose type does not fit the
    // kind's apply.
    const SViewRecordKind* kind =
        CWorkspaceRecordRegistry::Instance().FindViewKind(view.GetRuntimeClassName());
    return kind && kind->apply(view, *record);
}

// ---------------------------------------------------------------------------
// Template blocks

std::vector<SDocumentEntry> ReadTemplateBlock(CArchive& ar, const CTemplateRegistry& templates) {
    const int32_t count =
        ReadBoundedCount(ar, WorkspaceLimits::kBlockEntries, MinBlockEntryBytes());
    std::vector<SDocumentEntry> entries;
    // The count has already passed its checks, so this reserves at most kBlockEntries entries.
    entries.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        SDocumentEntry entry;
        entry.documentClass = ReadBoundedString(ar);
        // Only the five data and page classes, compared case-sensitively,
        // and only those the program has a template and a reader for.
        if (!templates.FindBlockTemplate(entry.documentClass))
            ThrowDamaged("unknown document class " + entry.documentClass);
        const SDocumentRecordKind* kind =
            CWorkspaceRecordRegistry::Instance().FindDocumentKind(entry.documentClass);
        if (!kind) ThrowDamaged("no reader for " + entry.documentClass);
        entry.record = kind->parse(ar);
        if (!entry.record) ThrowDamaged("unreadable record of a " + entry.documentClass);
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool ApplyTemplateBlocks(std::span<const std::vector<SDocumentEntry>> blocks,
                         CTemplateRegistry& templates) {
    std::vector<CDocument*> created;
    // Opens one entry's document, applies its record and moves it to the front. For entries stored
    // as C, B, A the template's order becomes C, then B C, then A B C.
    auto take = [&](const SDocumentEntry& entry) -> bool {
        CMyMultiDocTemplate* tmpl = templates.FindBlockTemplate(entry.documentClass);
        const SDocumentRecordKind* kind =
            CWorkspaceRecordRegistry::Instance().FindDocumentKind(entry.documentClass);
        // Tested before the document is opened, so an entry refused here leaves nothing to close.
        if (!tmpl || !kind || !entry.record) return false;
        CDocument* doc = tmpl->OpenDocumentFile(nullptr, true);
        if (!doc) return false;
        // Noted before the record is applied, so that a document whose apply fails or throws is
        // also in the list to be closed.
        created.push_back(doc);
        if (!kind->apply(*doc, *entry.record)) return false;
        // Stored newest first: each document goes to the head of its
        // template, which gives back the order the documents had.
        tmpl->MoveDocumentToFront(doc);
        return true;
    };
    bool ok = true;
    try {
        for (const std::vector<SDocumentEntry>& block : blocks)
            for (const SDocumentEntry& entry : block)
                if (!(ok = take(entry))) break;
    } catch (const std::exception&) {
        // An exception leaves both loops at once; the documents opened up to then are closed
        // below, just as after a false result.
        ok = false;
    }
    if (!ok) {
        // Newest first, each closed by its template.
        for (auto it = created.rbegin(); it != created.rend(); ++it)
            if ((*it)->GetDocTemplate()) (*it)->OnCloseDocument();
    }
    return ok;
}

// ---------------------------------------------------------------------------
// Documents in child frames

const SFrameLayout* FindFrameLayout(const std::string& documentClass) {
    for (const SFrameLayout& layout : kFrameLayouts)
        if (documentClass == layout.documentClass) return &layout;
    return nullptr;
}

std::vector<std::vector<CView*>> CollectFrameViews(const CDocument& doc,
                                                   const SFrameLayout& layout) {
    std::vector<std::vector<CView*>> frames;
    for (CView* main : doc.GetViews()) {
        if (!HasClass(main, layout.views[0])) continue;
        // Each main view gives one row of fixed width. Slots start as null and stay so where no
        // view is found, which keeps a slot's index equal to its position in the layout. A main
        // view without a parent frame still yields a row, with only slot 0 filled.
        std::vector<CView*> slots(static_cast<size_t>(layout.viewsPerFrame), nullptr);
        slots[0] = main;
        if (CFrameWnd* frame = main->GetParentFrame()) {
            // A frame may also hold views of other documents, so the search below checks the
            // document as well as the class, and takes the first match.
            const std::vector<CView*> views = frame->GetViews();
            for (size_t i = 1; i < slots.size(); ++i)
                for (CView* v : views)
                    if (v->GetDocument() == &doc && HasClass(v, layout.views[i])) {
                        slots[i] = v;
                        break;
                    }
        }
        frames.push_back(std::move(slots));
    }
    return frames;
}

SFramedDocumentRecord ReadFramedDocument(CArchive& ar, const SFrameLayout& layout) {
    SFramedDocumentRecord r;
    r.savedTitle = ReadBoundedString(ar);
    r.placement = ReadPlacement(ar);
    // The views of a frame may store nothing at all, so the frames are
    // bounded by their own limit; each view's record by its own reader.
    r.frameCount = ReadBoundedCount(ar, WorkspaceLimits::kFramesPerDocument, 0);
    // The number of views: frames times views per frame, which the frames
    // already say.
    (void)ar.ReadI32();
    // Every slot adds an element, null for a class without a kind, so the record of view v in
    // frame f is always at f * n + v. ApplyFramedDocument relies on that index.
    const size_t n = static_cast<size_t>(layout.viewsPerFrame);
    r.views.reserve(static_cast<size_t>(r.frameCount) * n);
    for (int32_t f = 0; f < r.frameCount; ++f)
        for (size_t v = 0; v < n; ++v) r.views.push_back(ParseViewRecord(layout.views[v], ar));
    return r;
}

void StoreFramedDocument(CArchive& ar, CMyDocument& doc, const SFrameLayout& layout) {
    doc.m_strSavedTitle = doc.GetTitle();
    ar.WriteString(doc.m_strSavedTitle);
    WritePlacement(ar, doc.m_framePlacement);
    std::vector<std::vector<CView*>> frames = CollectFrameViews(doc, layout);
    // No more frames than a load reads back.
    if (frames.size() > static_cast<size_t>(WorkspaceLimits::kFramesPerDocument))
        frames.resize(static_cast<size_t>(WorkspaceLimits::kFramesPerDocument));
    // Taken after the cut above, so the two numbers written agree with the records that follow:
    // two frames of three views give 2 and then 6.
    const auto count = static_cast<int32_t>(frames.size());
    ar.WriteI32(count);
    ar.WriteI32(count * layout.viewsPerFrame);
    for (const std::vector<CView*>& frame : frames)
        for (size_t i = 0; i < frame.size(); ++i) {
            // The reader parses a record for every slot whose class has a kind, whether or not the
            // frame held that view. An empty slot therefore goes through writeAbsent where the
            // kind has one, to keep the later records in step.
            if (frame[i]) {
                frame[i]->Serialize(ar);
            } else if (const SViewRecordKind* kind =
                           CWorkspaceRecordRegistry::Instance().FindViewKind(layout.views[i])) {
                if (kind->writeAbsent) kind->writeAbsent(ar);
            }
        }
}

bool ApplyFramedDocument(CMyDocument& doc, const SFramedDocumentRecord& record,
                         const SFrameLayout& layout,
                         const std::function<CFrameWnd*(CMyDocument&)>& addFrame) {
    doc.m_strSavedTitle = record.savedTitle;
    doc.m_framePlacement = record.placement;
    // Starts at 1 because the document is expected to have its first frame already: a count of 3
    // opens two more, and a count of 0 or 1 opens none.
    for (int32_t i = 1; i < record.frameCount; ++i) {
        CFrameWnd* frame = nullptr;
        if (addFrame) {
            // A given addFrame replaces the template path completely, so the initial update of the
            // new frame is left to it too.
            frame = addFrame(doc);
        } else if (CMultiDocTemplate* tmpl = doc.GetDocTemplate()) {
            frame = tmpl->CreateNewFrame(&doc);
            if (frame) tmpl->InitialUpdateFrame(frame, &doc, true);
        }
        if (!frame) return false;
    }
    // Collected only after the further frames are open, since rows taken earlier would lack their
    // views.
    const std::vector<std::vector<CView*>> frames = CollectFrameViews(doc, layout);
    const size_t n = static_cast<size_t>(layout.viewsPerFrame);
    // Six records at three views per frame make two stored frames. The loop stops at the shorter
    // of the stored and the actual frames; views beyond that keep their initial state.
    const size_t stored = record.views.size() / n;
    for (size_t f = 0; f < frames.size() && f < stored; ++f)
        for (size_t v = 0; v < n; ++v)
            if (CView* view = frames[f][v])
                if (!ApplyViewRecord(*view, record.views[f * n + v].get())) return false;
    return true;
}

void SerializeFramedDocument(CArchive& ar, CMyDocument& doc,
                             const std::function<CFrameWnd*(CMyDocument&)>& addFrame) {
    const SFrameLayout* layout = FindFrameLayout(doc.GetRuntimeClassName());
    // Without a layout nothing is read or written, so the archive position stays the same in both
    // directions.
    if (!layout) return;
    if (ar.IsStoring()) {
        StoreFramedDocument(ar, doc, *layout);
        return;
    }
    // The whole record is read before the document is touched, so damage found while parsing
    // leaves the document as it was.
    const SFramedDocumentRecord record = ReadFramedDocument(ar, *layout);
    if (!ApplyFramedDocument(doc, record, *layout, addFrame))
        ThrowDamaged("frames of the document");
}

SDocumentRecordKind FramedDocumentRecordKind(const std::string& documentClass,
                                             std::function<CFrameWnd*(CMyDocument&)> addFrame) {
    const SFrameLayout* layout = FindFrameLayout(documentClass);
    // An empty kind, which removes the name from the registry if it is registered.
    if (!layout) return {};
    // Both functions keep the layout pointer for as long as the kind lives, which works because it
    // points into the constant table kFrameLayouts.
    return MakeDocumentRecordKind<CMyDocument>(
        [layout](CArchive& ar) { return ReadFramedDocument(ar, *layout); },
        [layout, addFrame = std::move(addFrame)](CMyDocument& doc, const SFramedDocumentRecord& r) {
            return ApplyFramedDocument(doc, r, *layout, addFrame);
        });
}
