// The records of the documents and views inside a workspace file, and how
// each kind of document and view reads and takes them.
//
// A workspace file is read in two steps: the whole file is first read into
// plain values, checked as it goes, before any document, frame or view
// exists; only a file that read completely is then applied, creating the
// documents with their frames and views and handing each its record. A
// damaged file therefore creates nothing.
//
// Every kind of document and every kind of view that stores something in
// the workspace file registers, under its class name, two functions:
//   parse  reads its record from the archive into a plain value, checking
//          every count, length and index against the bytes left and its
//          own limit; it throws CArchiveError on damage and touches nothing
//          else;
//   apply  gives such a value to a document or view of that class that has
//          just been created; false when the object cannot take it.
// Storing is the object's own Serialize, which must write exactly what its
// parse reads. A view class that registers nothing stores nothing, as the
// base view does, and its record is read as empty.
//
// Registration is process-wide, like the class library's table of run-time
// classes:
//
//   // in the class's own source, beside its constructor (so that the
//   // static object is linked wherever the class is):
//   const CDocumentRecordRegistration kRecord(
//       "CContTSDoc", FramedDocumentRecordKind("CContTSDoc"));
//   const CViewRecordRegistration kViewRecord(
//       "CContTSView", MakeViewRecordKind<CContTSView>(&ParseGraphList, &ApplyGraphList));
//
// The typed forms take parse as Record(CArchive&) and apply as
// bool(Doc&, const Record&) / bool(View&, const Record&), for any plain,
// movable Record; the object handed to apply is checked to be a Doc / View.
// A registration lasts as long as its object and puts back what was
// registered under the name before, so a test can stand in for a class.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "documents/document.h"
#include "platform/base/archive.h"

class CMyDocument;
class CTemplateRegistry;

// ---------------------------------------------------------------------------
// Limits of what a workspace file may hold. A value beyond its limit marks
// the file as damaged, whatever bytes remain.

struct WorkspaceLimits {
    // Documents in one template block.
    static constexpr int32_t kBlockEntries = 256;
    // Frames of one data document.
    static constexpr int32_t kFramesPerDocument = 64;
    // Characters of a path, a title, a label or any other stored text.
    static constexpr size_t kStringLength = 1u << 20;
    // The chart records, as the graphs' own readers check them: graphs of
    // one view, stacked axes of one graph, subsets of one axis (one per
    // depth cell), annotations of one list, depth cells, and the bytes of
    // one chart state block.
    static constexpr int32_t kGraphsPerView = 16;
    static constexpr int32_t kAxesPerGraph = 16;
    static constexpr int32_t kSubsetsPerAxis = 256;
    static constexpr int32_t kAnnotationsPerList = 16;
    static constexpr int32_t kCells = 256;
    static constexpr uint32_t kChartStateBytes = 1u << 20;
};

// ---------------------------------------------------------------------------
// Bounded reading. Each throws CArchiveError (BadFormat) for a value beyond
// its limits and (EndOfFile) when the bytes run short.

// An int32 count of items that take at least minItemBytes each: refused
// when negative, above limit, or more than the bytes left can hold.
int32_t ReadBoundedCount(CArchive& ar, int32_t limit, size_t minItemBytes);
// The archive's list count (16 bits, or 0xFFFF and 32 bits), checked alike.
uint32_t ReadBoundedListCount(CArchive& ar, uint32_t limit, size_t minItemBytes);
// An int32 that must lie in [min, max] (an index, a cell, a kind).
int32_t ReadBoundedInt(CArchive& ar, int32_t min, int32_t max);
// An archive string of at most limit characters.
std::string ReadBoundedString(CArchive& ar, size_t limit = WorkspaceLimits::kStringLength);
// A block stored as its unsigned 32-bit byte count and the bytes.
std::vector<uint8_t> ReadBoundedBlock(CArchive& ar, uint32_t limit);
// Refuses the file as damaged.
[[noreturn]] void ThrowDamaged(const std::string& what);

// ---------------------------------------------------------------------------
// Records and their kinds.

// A record read from the file: a plain value of its kind.
class CWorkspaceRecord {
  public:
    virtual ~CWorkspaceRecord() = default;
};

template <class T>
class TWorkspaceRecord : public CWorkspaceRecord {
  public:
    explicit TWorkspaceRecord(T v) : value(std::move(v)) {}
    T value;
};

using RecordParser = std::function<std::unique_ptr<CWorkspaceRecord>(CArchive&)>;

struct SDocumentRecordKind {
    RecordParser parse;
    std::function<bool(CDocument&, const CWorkspaceRecord&)> apply;
    explicit operator bool() const { return parse && apply; }
};

struct SViewRecordKind {
    RecordParser parse;
    std::function<bool(CView&, const CWorkspaceRecord&)> apply;
    // Writes the record of a view of the class that its frame does not hold
    // (a pane never shown), as a view without graphs writes it, so that the
    // frame's records read back in their order; null writes nothing.
    std::function<void(CArchive&)> writeAbsent;
    explicit operator bool() const { return parse && apply; }
};

namespace workspace_detail {
template <class Target, class Parse, class Apply, class Base>
std::pair<RecordParser, std::function<bool(Base&, const CWorkspaceRecord&)>> Wrap(Parse parse,
                                                                                  Apply apply) {
    using Record = std::decay_t<std::invoke_result_t<Parse&, CArchive&>>;
    RecordParser p = [parse](CArchive& ar) -> std::unique_ptr<CWorkspaceRecord> {
        return std::make_unique<TWorkspaceRecord<Record>>(parse(ar));
    };
    auto a = [apply](Base& object, const CWorkspaceRecord& record) -> bool {
        auto* target = dynamic_cast<Target*>(&object);
        auto* typed = dynamic_cast<const TWorkspaceRecord<Record>*>(&record);
        return target && typed && apply(*target, typed->value);
    };
    return {std::move(p), std::move(a)};
}
}  // namespace workspace_detail

template <class Doc, class Parse, class Apply>
SDocumentRecordKind MakeDocumentRecordKind(Parse parse, Apply apply) {
    auto [p, a] =
        workspace_detail::Wrap<Doc, Parse, Apply, CDocument>(std::move(parse), std::move(apply));
    return {std::move(p), std::move(a)};
}

template <class View, class Parse, class Apply>
SViewRecordKind MakeViewRecordKind(Parse parse, Apply apply,
                                   std::function<void(CArchive&)> writeAbsent = {}) {
    auto [p, a] =
        workspace_detail::Wrap<View, Parse, Apply, CView>(std::move(parse), std::move(apply));
    return {std::move(p), std::move(a), std::move(writeAbsent)};
}

// The kinds registered by class name.
class CWorkspaceRecordRegistry {
  public:
    static CWorkspaceRecordRegistry& Instance();

    // Registers a kind under a class name (an empty kind removes it) and
    // returns the kind registered there before.
    SDocumentRecordKind SetKind(const std::string& documentClass, SDocumentRecordKind kind);
    SViewRecordKind SetKind(const std::string& viewClass, SViewRecordKind kind);
    // Null when none is registered.
    const SDocumentRecordKind* FindDocumentKind(const std::string& documentClass) const;
    const SViewRecordKind* FindViewKind(const std::string& viewClass) const;

  private:
    std::map<std::string, SDocumentRecordKind> m_documents;
    std::map<std::string, SViewRecordKind> m_views;
};

// A registration for the lifetime of the object.
template <class Kind>
class TRecordRegistration {
  public:
    TRecordRegistration(std::string className, Kind kind)
        : m_class(std::move(className)),
          m_previous(CWorkspaceRecordRegistry::Instance().SetKind(m_class, std::move(kind))) {}
    ~TRecordRegistration() {
        CWorkspaceRecordRegistry::Instance().SetKind(m_class, std::move(m_previous));
    }
    TRecordRegistration(const TRecordRegistration&) = delete;
    TRecordRegistration& operator=(const TRecordRegistration&) = delete;

  private:
    std::string m_class;
    Kind m_previous;
};

using CDocumentRecordRegistration = TRecordRegistration<SDocumentRecordKind>;
using CViewRecordRegistration = TRecordRegistration<SViewRecordKind>;

// The record of a view of that class: its kind's parse, or null (an empty
// record) when the class registers nothing.
std::unique_ptr<CWorkspaceRecord> ParseViewRecord(const std::string& viewClass, CArchive& ar);
// Gives a view its record through the kind of the view's own class; a null
// record gives nothing and succeeds. False when the view cannot take it.
bool ApplyViewRecord(CView& view, const CWorkspaceRecord* record);

// ---------------------------------------------------------------------------
// Template blocks: an int32 count, then for each document (newest first)
// its class name and its record.

struct SDocumentEntry {
    std::string documentClass;
    std::unique_ptr<CWorkspaceRecord> record;
};

// Reads one block. Refused: a negative count, a count beyond the limit or
// the bytes, a class name that is not one of the five data and page
// classes, names a template that does not exist in templates, or has no
// registered kind.
std::vector<SDocumentEntry> ReadTemplateBlock(CArchive& ar, const CTemplateRegistry& templates);
// Creates each entry's document, with its frame and views, in the template
// that its class names, and applies its record; the documents of a
// template end up in the order they had when the block was stored. On a
// failure the documents created here are closed again and false is
// returned.
bool ApplyTemplateBlocks(std::span<const std::vector<SDocumentEntry>> blocks,
                         CTemplateRegistry& templates);

// ---------------------------------------------------------------------------
// The record of a data document shown in child frames: its saved title,
// the 44-byte frame placement, the number of frames, that number times the
// views per frame, and then frame by frame the record of each of the
// frame's views, in the order of its layout below.

struct SFrameLayout {
    const char* documentClass;
    // The views of one frame in stored order; the first is the frame's main
    // view, whose count is the frame count.
    std::array<const char*, 4> views;
    int viewsPerFrame;
};

inline constexpr std::array<SFrameLayout, 4> kFrameLayouts = {{
    {"CContTSDoc", {"CPEContourView", "CContTSView", "CProfileView", nullptr}, 3},
    {"CContTSProcDoc", {"CPEContourView", "CContTSView", "CProfileView", nullptr}, 3},
    {"CBurstTSDoc", {"CBurstTSView", "CBurstView", "CBurstProcView", "CBurstContourView"}, 4},
    {"CBurstTSProcDoc",
     {"CPEContourView", "CBurstTSProcView", "CBurstProcView", "CBurstContourView"},
     4},
}};

// Null for a class that is not shown in such frames.
const SFrameLayout* FindFrameLayout(const std::string& documentClass);

struct SFramedDocumentRecord {
    std::string savedTitle;
    WINDOWPLACEMENT placement;
    int32_t frameCount = 0;
    // frameCount x viewsPerFrame records, frame by frame; null where the
    // view's class stores nothing.
    std::vector<std::unique_ptr<CWorkspaceRecord>> views;
};

// The views of each frame of the document, in stored order: for every view
// of the document whose class is the layout's main view, the views of its
// frame of the layout's classes (null where the frame has none).
std::vector<std::vector<CView*>> CollectFrameViews(const CDocument& doc,
                                                   const SFrameLayout& layout);

SFramedDocumentRecord ReadFramedDocument(CArchive& ar, const SFrameLayout& layout);
// The title copy becomes the document's title, then the record is written.
void StoreFramedDocument(CArchive& ar, CMyDocument& doc, const SFrameLayout& layout);
// Takes the title copy and placement, opens (frame count - 1) further
// frames (with addFrame, or else through the document's template, shown)
// and gives each view its record.
bool ApplyFramedDocument(CMyDocument& doc, const SFramedDocumentRecord& record,
                         const SFrameLayout& layout,
                         const std::function<CFrameWnd*(CMyDocument&)>& addFrame = {});
// The document's record in its frames' layout (its class's row of
// kFrameLayouts; nothing for a class without one): stored, or read and
// applied with addFrame as above. A record that cannot be applied throws
// as damaged.
void SerializeFramedDocument(CArchive& ar, CMyDocument& doc,
                             const std::function<CFrameWnd*(CMyDocument&)>& addFrame = {});
// The kind of a class of kFrameLayouts (documents derived from
// CMyDocument); addFrame as above.
SDocumentRecordKind FramedDocumentRecordKind(const std::string& documentClass,
                                             std::function<CFrameWnd*(CMyDocument&)> addFrame = {});
