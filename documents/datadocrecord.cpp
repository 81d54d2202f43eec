/*
 * Stores and loads a data document's part of the workspace file and gathers the views that belong
 * to it. Storing writes title and placement, then lets the views of each whole frame write
 * themselves; loading opens frames until the stored count is reached and lets the views read in
 * turn. The caller's collect function fixes that order, so it has to give the same sequence when
 * storing and loading.
 */
#include "documents/datadocrecord.h"

#include <cstring>

namespace {

// The least a frame stores: its main view's graph count.
constexpr size_t kMinFrameBytes = 4;

// Matches the exact class name, so a view of a derived class that reports its own name does not
// count.
bool IsClass(const CView* view, const char* name) {
    return view && std::strcmp(view->GetRuntimeClassName(), name) == 0;
}

}  // namespace

std::vector<FrameViews> CollectFramesByMainView(const CDocument& doc, const char* mainClass,
                                                const std::vector<const char*>& paneClasses) {
    std::vector<FrameViews> frames;
    for (CView* main : doc.GetViews()) {
        if (!IsClass(main, mainClass)) continue;
        FrameViews views{main};
        const CFrameWnd* frame = main->GetParentFrame();
        if (!frame) continue;
        const std::vector<CView*> inFrame = frame->GetViews();
        for (const char* pane : paneClasses) {
            for (CView* v : inFrame) {
                if (IsClass(v, pane)) {
                    views.push_back(v);
                    break;
                }
            }
        }
        // The main view counts as one, so two pane classes need three views; a pane class that was
        // not found leaves the total short.
        if (views.size() == paneClasses.size() + 1) frames.push_back(std::move(views));
    }
    return frames;
}

void SerializeDataDocumentRecord(CArchive& ar, CMyDocument& doc, int viewsPerFrame,
                                 const std::function<std::vector<FrameViews>()>& collect,
                                 const std::function<bool()>& addFrame) {
    if (ar.IsStoring()) {
        doc.m_strSavedTitle = doc.GetTitle();
        ar.WriteString(doc.m_strSavedTitle);
        WritePlacement(ar, doc.m_framePlacement);
        const std::vector<FrameViews> frames = collect();
        ar.WriteI32(static_cast<int32_t>(frames.size()));
        ar.WriteI32(static_cast<int32_t>(frames.size()) * viewsPerFrame);
        for (const FrameViews& f : frames)
            for (CView* v : f) v->Serialize(ar);
        return;
    }
    doc.m_strSavedTitle = ar.ReadString();
    doc.m_framePlacement = ReadPlacement(ar);
    const int32_t count = ar.ReadI32();
    ar.ReadI32();  // the number of views, known from the count
    // Dividing the bytes left avoids an overflowing product: 10 bytes allow 10 / 4 = 2 frames, so
    // a count of 3 is refused before a frame is opened.
    if (count < 0 || static_cast<uint64_t>(count) > ar.Remaining() / kMinFrameBytes)
        throw CArchiveError(CArchiveError::BadFormat, "frame count beyond its bytes");
    if (count == 0) return;
    // The template opened the first frame with the document.
    for (size_t have = collect().size(); have < static_cast<size_t>(count); ++have)
        if (!addFrame()) throw CArchiveError(CArchiveError::BadFormat, "cannot open a frame");
    // Collected afresh, since the loop above only counts successful addFrame calls and a new frame
    // may still lack a pane.
    const std::vector<FrameViews> frames = collect();
    if (frames.size() < static_cast<size_t>(count))
        throw CArchiveError(CArchiveError::BadFormat, "frames without their views");
    for (int32_t i = 0; i < count; ++i)
        for (CView* v : frames[static_cast<size_t>(i)]) v->Serialize(ar);
}

void CreateDefaultGraphsOfViews(const CDocument& doc) {
    for (CView* v : doc.GetViews())
        if (auto* g = dynamic_cast<CDefaultGraphView*>(v)) g->CreateDefaultGraph();
}
