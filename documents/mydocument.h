// The program's own layer over the document/view base: the base of every
// document that shows data in a child frame (CMyDocument), the template that
// writes its documents into the workspace file and shows their frames
// (CMyMultiDocTemplate), and the registry of the six templates.
//
// A template block of the workspace file: the number of documents (int32),
// then for each document, newest first, its class name (archive string) and
// the document's own data. Loading creates each document, with its frame
// and view, in the template that its class name names, whichever template
// reads the block, and gives it its record. The block is read whole before
// any document is created (documents/workspacerecords.h): a class name that
// names none of the five data and page classes, a negative count or one
// larger than its limit or the remaining bytes, or a record that does not
// read ends the load as a damaged file (CArchiveError) with nothing created;
// a document that cannot be created ends it too, with the documents of the
// load closed again. The documents loaded are put back in their template in
// the order they had when the block was stored.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/systemtime.h"
#include "documents/document.h"

// The resource id of the six templates' shared document string.
inline constexpr unsigned kDocTemplateResource = 129;

class CMyDocument : public CDocument {
  public:
    static constexpr const char* kClassName = "CMyDocument";
    static std::unique_ptr<CDocument> CreateObject() { return std::make_unique<CMyDocument>(); }
    const char* GetRuntimeClassName() const override { return kClassName; }

    // Writes and reads nothing; the derived documents store their own data.
    void Serialize(CArchive& ar) override;

    // The parent frame of the first view that sits in a child frame; null
    // when there is none.
    CFrameWnd* FindChildFrame() const;
    // The child frame's placement; false (wp untouched) without a child
    // frame or when the window call fails.
    bool GetFramePlacement(WINDOWPLACEMENT& wp) const;
    // Applies a placement to the child frame; false without one or when the
    // window call fails.
    bool SetFramePlacement(const WINDOWPLACEMENT& wp);

    // True when time lies in the closed window [start, end], compared field
    // by field from year to milliseconds; with ignoreMilliseconds the time's
    // milliseconds count as 0. False when any of the three is the null time.
    static bool IsTimeInRange(const CSystemTime& time, const CSystemTime& start,
                              const CSystemTime& end, bool ignoreMilliseconds);
    // A file whose records all lie within one second (a plan of one burst or
    // one profile) has a record span shorter than the second a selection
    // needs, yet it is whole: true when its records [first, last] span under
    // a second and the wanted span [start, stop] holds the first of them
    // (milliseconds ignored), so that it is read as one slot.
    static bool IsSingleInstantFile(const CSystemTime& first, const CSystemTime& last,
                                    const CSystemTime& start, const CSystemTime& stop);

    // The title that a derived document stores in the workspace file and
    // builds its window title from; empty after construction.
    std::string m_strSavedTitle;
    // The placement of the document's child frame as last taken or to be
    // restored; stored as 44 raw bytes by the derived documents.
    WINDOWPLACEMENT m_framePlacement;
};

class CTemplateRegistry;

class CMyMultiDocTemplate : public CMultiDocTemplate {
  public:
    using CMultiDocTemplate::CMultiDocTemplate;

    // Empties list, then fills it with the documents, newest first.
    void GetDocumentList(std::vector<CDocument*>& list) const;
    // One more for the number that the next untitled document gets.
    void IncrementUntitledCount() { ++m_nUntitledCount; }
    // Shows, with the show command, the parent frame of every view of every
    // document that sits in a child frame (a frame with several views is
    // shown once per view).
    void ShowFrames(int showCmd);

    // The template block (see the top of this file).
    void Serialize(CArchive& ar) override;

    // The registry that resolves the class names of a block; set when the
    // template is added to one.
    CTemplateRegistry* GetRegistry() const { return m_pRegistry; }

  private:
    friend class CTemplateRegistry;
    CTemplateRegistry* m_pRegistry = nullptr;
};

// The six templates, in the order of their creation at start-up.
enum class EDocTemplate : int {
    Workspace = 0,
    ContTS,
    BurstTS,
    ContTSProc,
    BurstTSProc,
    HtmlPage,
};
inline constexpr int kDocTemplateCount = 6;

struct SDocTemplateInfo {
    EDocTemplate kind;
    const char* name;           // the template's name
    const char* documentClass;  // the class name of its documents
    bool hasFrame;              // its documents show in child frames
};

// One row per template, in creation order.
inline constexpr std::array<SDocTemplateInfo, kDocTemplateCount> kDocTemplates = {{
    {EDocTemplate::Workspace, "Workspace", "COndrelGUIDoc", false},
    {EDocTemplate::ContTS, "ContTS", "CContTSDoc", true},
    {EDocTemplate::BurstTS, "BurstTS", "CBurstTSDoc", true},
    {EDocTemplate::ContTSProc, "ContTSProc", "CContTSProcDoc", true},
    {EDocTemplate::BurstTSProc, "BurstTSProc", "CBurstTSProcDoc", true},
    {EDocTemplate::HtmlPage, "HtmlPage", "CHtmlPageDoc", true},
}};

// The templates whose blocks the workspace file holds, in file order. The
// workspace document itself is never written into a block.
inline constexpr std::array<EDocTemplate, 5> kWorkspaceBlockOrder = {
    EDocTemplate::HtmlPage, EDocTemplate::ContTS, EDocTemplate::BurstTS, EDocTemplate::ContTSProc,
    EDocTemplate::BurstTSProc};

const SDocTemplateInfo& GetDocTemplateInfo(EDocTemplate kind);

// Owns the templates: what the class library's document manager is to them.
class CTemplateRegistry {
  public:
    CTemplateRegistry() = default;
    ~CTemplateRegistry();
    CTemplateRegistry(const CTemplateRegistry&) = delete;
    CTemplateRegistry& operator=(const CTemplateRegistry&) = delete;

    // Takes the template of a kind (replacing one added before).
    CMyMultiDocTemplate* Add(EDocTemplate kind, std::unique_ptr<CMyMultiDocTemplate> tmpl);
    // Null until added.
    CMyMultiDocTemplate* Get(EDocTemplate kind) const;
    // The template whose documents have this class name, among the five of
    // the workspace blocks (compared case-sensitively); null for any other.
    CMyMultiDocTemplate* FindBlockTemplate(const std::string& documentClass) const;
    // The templates that exist, in creation order.
    std::vector<CMyMultiDocTemplate*> GetTemplates() const;

    // The five blocks of the workspace file in file order. Storing, a
    // template that does not exist writes the count 0; loading reads all
    // five before it creates a document.
    void SerializeBlocks(CArchive& ar);
    // Reads one template block (whichever template it belongs to) and
    // creates its documents.
    void LoadBlock(CArchive& ar);

    // Every document of every template, as the class library's close-all
    // and save-all do.
    void CloseAllDocuments(bool endSession);
    bool SaveAllModified();
    // Deletes the templates and their documents.
    void Clear();

  private:
    std::array<std::unique_ptr<CMyMultiDocTemplate>, kDocTemplateCount> m_templates;
};
