// The document/view base of the program: documents, the views that observe
// them, the frames that hold the views, and the templates that create, list
// and close the documents of one kind.
//
// Nothing here knows a window system. A frame and a view are plain objects
// that keep what the documents ask of them (title, placement, show state);
// the GUI derives its frames and views from them and puts real windows
// behind those calls. Ownership: a template owns its documents, a document
// owns its frames, a frame owns its views; a view registers with the
// document it shows, which updates its views in the order they were added.
//
// Workspace-file forms go through CArchive; a load that runs short or meets
// damaged data throws CArchiveError, which ends the load (OnOpenDocument
// catches it).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/archive.h"

class CDocument;
class CFrameWnd;
class CMultiDocTemplate;
class CView;

// Thrown by a Serialize that has already told the user why the file cannot
// be read: OnOpenDocument then fails without a message of its own.
class CLoadRefused : public CArchiveError {
  public:
    explicit CLoadRefused(const std::string& what) : CArchiveError(BadFormat, what) {}
};

// ---------------------------------------------------------------------------
// Window placement and show commands, with the values the workspace file
// stores and the main frame's view modes use.

struct POINT {
    int32_t x = 0;
    int32_t y = 0;
};

struct RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// The placement of a frame: eleven 32-bit words, stored as they are.
struct WINDOWPLACEMENT {
    uint32_t length = 44;
    uint32_t flags = 0;
    uint32_t showCmd = 0;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};
static_assert(sizeof(WINDOWPLACEMENT) == 44);

inline bool operator==(const WINDOWPLACEMENT& a, const WINDOWPLACEMENT& b) {
    return a.length == b.length && a.flags == b.flags && a.showCmd == b.showCmd &&
           a.ptMinPosition.x == b.ptMinPosition.x && a.ptMinPosition.y == b.ptMinPosition.y &&
           a.ptMaxPosition.x == b.ptMaxPosition.x && a.ptMaxPosition.y == b.ptMaxPosition.y &&
           a.rcNormalPosition.left == b.rcNormalPosition.left &&
           a.rcNormalPosition.top == b.rcNormalPosition.top &&
           a.rcNormalPosition.right == b.rcNormalPosition.right &&
           a.rcNormalPosition.bottom == b.rcNormalPosition.bottom;
}

// The 44 bytes of a placement, words little-endian in field order.
void WritePlacement(CArchive& ar, const WINDOWPLACEMENT& wp);
WINDOWPLACEMENT ReadPlacement(CArchive& ar);

// Show commands, numbered as the frames' placements store them.
enum ShowCommand : int {
    SW_HIDE = 0,
    SW_SHOWNORMAL = 1,
    SW_SHOWMINIMIZED = 2,
    SW_SHOWMAXIMIZED = 3,
    SW_SHOWNOACTIVATE = 4,
    SW_SHOW = 5,
    SW_MINIMIZE = 6,
    SW_SHOWMINNOACTIVE = 7,
    SW_SHOWNA = 8,
    SW_RESTORE = 9,
};

// ---------------------------------------------------------------------------
// Creation functions: what a template makes for a new document.

using DocumentFactory = std::function<std::unique_ptr<CDocument>()>;
using FrameFactory = std::function<std::unique_ptr<CFrameWnd>()>;
using ViewFactory = std::function<std::unique_ptr<CView>()>;

// What a frame is created for: its document, its template and the class of
// its main view.
struct CCreateContext {
    CDocument* m_pCurrentDoc = nullptr;
    CMultiDocTemplate* m_pNewDocTemplate = nullptr;
    ViewFactory m_newViewClass;
};

// ---------------------------------------------------------------------------

class CView {
  public:
    CView() = default;
    // Leaves its document.
    virtual ~CView();
    CView(const CView&) = delete;
    CView& operator=(const CView&) = delete;

    virtual const char* GetRuntimeClassName() const { return "CView"; }

    CDocument* GetDocument() const { return m_pDocument; }
    CFrameWnd* GetParentFrame() const { return m_pFrame; }

    // Once, when its frame is first shown: an update with no sender, hint 0.
    virtual void OnInitialUpdate();
    // The document changed. sender is the view that caused it (null for the
    // document itself); hint and object say what changed, by the document's
    // own numbering. The base does nothing.
    virtual void OnUpdate(CView* sender, int64_t hint, void* object);
    virtual void Serialize(CArchive& ar);

  private:
    friend class CDocument;
    friend class CFrameWnd;
    CDocument* m_pDocument = nullptr;
    CFrameWnd* m_pFrame = nullptr;
};

// A frame: a window that holds views of one document. The base keeps the
// window's state in members; the GUI's frames override the calls that
// reach a real window.
class CFrameWnd {
  public:
    CFrameWnd() = default;
    // Destroys its views.
    virtual ~CFrameWnd();
    CFrameWnd(const CFrameWnd&) = delete;
    CFrameWnd& operator=(const CFrameWnd&) = delete;

    // True for a child frame of the main window (a data window).
    virtual bool IsChildFrame() const { return false; }

    // Builds the frame's views; the base creates one view of the context's
    // class. False when the frame cannot be built.
    virtual bool OnCreateClient(CCreateContext& context);
    // A view of the context's class, owned by this frame and shown on the
    // context's document; null when the context names no view class.
    CView* CreateView(CCreateContext& context);
    // Takes a view into the frame and attaches it to doc (when not null).
    CView* AddView(std::unique_ptr<CView> view, CDocument* doc);
    // The frame's views in the order they were added.
    std::vector<CView*> GetViews() const;
    CView* GetActiveView() const { return m_pActiveView; }
    void SetActiveView(CView* view) { m_pActiveView = view; }
    CDocument* GetActiveDocument() const { return m_pDocument; }

    // Every view's OnInitialUpdate, then the frame shown when visible.
    virtual void InitialUpdateFrame(CDocument* doc, bool visible);
    // Shows the frame; -1 shows it as it is (SW_SHOW).
    virtual void ActivateFrame(int showCmd = -1);

    // The window calls. The base stores the values: the placement's show
    // command follows ShowWindow, and a placement set is read back as set.
    virtual void ShowWindow(int showCmd);
    virtual bool IsWindowVisible() const;
    virtual bool GetWindowPlacement(WINDOWPLACEMENT& wp) const;
    virtual bool SetWindowPlacement(const WINDOWPLACEMENT& wp);
    virtual void SetWindowText(const std::string& text);
    virtual std::string GetWindowText() const { return m_windowText; }

    // The document's title changed: the window text becomes the title,
    // followed by ":n" when the document has several frames (n numbers this
    // frame from 1).
    virtual void OnUpdateFrameTitle();
    // 0 when the document has one frame, else this frame's number.
    int GetWindowNumber() const { return m_nWindow; }

  private:
    friend class CDocument;
    friend class CMultiDocTemplate;
    CDocument* m_pDocument = nullptr;
    std::vector<std::unique_ptr<CView>> m_views;
    CView* m_pActiveView = nullptr;
    std::string m_windowText;
    WINDOWPLACEMENT m_placement;
    int m_nWindow = 0;
};

// A frame inside the main window: the frame of every data document.
class CMDIChildWnd : public CFrameWnd {
  public:
    bool IsChildFrame() const override { return true; }
};

// ---------------------------------------------------------------------------

class CDocument {
  public:
    CDocument() = default;
    // Destroys its frames (and with them their views) and detaches every
    // other view.
    virtual ~CDocument();
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    // The class name that the workspace file stores for the document.
    virtual const char* GetRuntimeClassName() const { return "CDocument"; }

    const std::string& GetTitle() const { return m_strTitle; }
    // Sets the title and lets every frame update its window text.
    virtual void SetTitle(const std::string& title);
    const std::string& GetPathName() const { return m_strPathName; }
    // Sets the path; the title becomes the file name. With addToMru the
    // application's recent-file list gets the path.
    virtual void SetPathName(const std::string& path, bool addToMru = true);
    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }

    CMultiDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    // Views, in the order they were attached.
    const std::vector<CView*>& GetViews() const { return m_views; }
    // Attaches a view that some frame or test owns; it leaves on destruction.
    void AddView(CView* view);
    void RemoveView(CView* view);
    // Every view but the sender gets OnUpdate(sender, hint, object), in
    // order. A view that a call removes is not called afterwards.
    void UpdateAllViews(CView* sender, int64_t hint = 0, void* object = nullptr);

    // Frames, in creation order.
    std::vector<CFrameWnd*> GetFrames() const;
    CFrameWnd* AddFrame(std::unique_ptr<CFrameWnd> frame);
    // Closes one frame as its close box does: the last frame closes the
    // document (after CanCloseFrame), any other is destroyed.
    void CloseFrame(CFrameWnd* frame);
    // Numbers the frames for their titles and updates them.
    void UpdateFrameCounts();

    // Framework operations.
    virtual void Serialize(CArchive& ar);
    // Empties the document's data; the base has none.
    virtual void DeleteContents() {}
    // DeleteContents, not modified; true.
    virtual bool OnNewDocument();
    // DeleteContents, then the whole file read through Serialize (an empty
    // file is not given to Serialize). A file or archive error shows a
    // message (none for CLoadRefused) and gives false, after DeleteContents.
    virtual bool OnOpenDocument(const std::string& path);
    // Serialize into an archive written atomically to path; not modified
    // afterwards. A failure shows a message and gives false.
    virtual bool OnSaveDocument(const std::string& path);
    // Destroys the frames, empties the document and deletes it when its
    // template owns it. The caller must not use the document afterwards.
    virtual void OnCloseDocument();
    // When modified, asks "Save changes to <title>?" (Yes, No, Cancel): Yes
    // saves (false when that fails), No gives true, Cancel false.
    virtual bool SaveModified();
    // Before the last frame closes: SaveModified. Other frames: true.
    virtual bool CanCloseFrame(CFrameWnd* frame);

    // A handle that expires when the document is destroyed: what a window
    // that may outlive the document (a modeless sheet) keeps in place of a
    // pointer.
    std::weak_ptr<const void> GetLifetimeHandle() const { return m_lifetime; }

    // Saves under the document's path, asking for one when there is none.
    bool DoFileSave();
    // Saves under path; an empty path asks for a name first (false when
    // none is given). With replace the document takes the new path.
    bool DoSave(const std::string& path, bool replace = true);

  private:
    friend class CMultiDocTemplate;
    void DestroyFrames();

    std::string m_strTitle;
    std::string m_strPathName;
    bool m_bModified = false;
    CMultiDocTemplate* m_pDocTemplate = nullptr;
    std::vector<CView*> m_views;
    std::vector<std::unique_ptr<CFrameWnd>> m_frames;
    std::shared_ptr<const void> m_lifetime = std::make_shared<char>(0);
};

// ---------------------------------------------------------------------------

// The template of one kind of document: its document, frame and view
// classes and the documents it owns, in creation order.
class CMultiDocTemplate {
  public:
    // Substrings of the document string (the string-table text of the
    // resource id, split at '\n').
    enum DocStringIndex {
        windowTitle = 0,
        docName = 1,
        fileNewName = 2,
        filterName = 3,
        filterExt = 4,
        regFileTypeId = 5,
        regFileTypeName = 6,
    };

    // frame and view may be empty: documents of such a template have no
    // frame.
    CMultiDocTemplate(unsigned resourceId, DocumentFactory document, FrameFactory frame,
                      ViewFactory view);
    // Deletes the documents that are left.
    virtual ~CMultiDocTemplate();
    CMultiDocTemplate(const CMultiDocTemplate&) = delete;
    CMultiDocTemplate& operator=(const CMultiDocTemplate&) = delete;

    unsigned GetResourceId() const { return m_nIDResource; }
    std::string GetDocString(DocStringIndex index) const;

    size_t GetDocumentCount() const { return m_docList.size(); }
    // The documents, oldest first.
    std::vector<CDocument*> GetDocuments() const;
    CDocument* GetFirstDocument() const;
    bool HasDocument(const CDocument* doc) const;

    // A new document of the template's class, added to its list; null when
    // the template makes none.
    CDocument* CreateNewDocument();
    // A new frame with its views for doc, owned by doc; null when the
    // template has no frame class or the frame cannot be built.
    CFrameWnd* CreateNewFrame(CDocument* doc);
    void InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, bool visible = true);
    // Without a path a new untitled document ("Untitled" and the next
    // number); with one, the document read from that file. Creates the
    // frame and its views, then shows them when visible. Null on failure,
    // with nothing of the new document left.
    virtual CDocument* OpenDocumentFile(const char* path, bool visible = true);
    // The title a new document gets: the document name and the untitled
    // counter plus one.
    void SetDefaultTitle(CDocument* doc) const;

    // OnCloseDocument of every document.
    void CloseAllDocuments(bool endSession);
    // SaveModified of every document until one answers false.
    bool SaveAllModified();

    // Hands a document over: it leaves the list and the caller owns it.
    std::unique_ptr<CDocument> RemoveDocument(CDocument* doc);
    // Moves a document to the head of the list.
    void MoveDocumentToFront(CDocument* doc);

    // The template's block of the workspace file; the base stores nothing.
    virtual void Serialize(CArchive& ar);

  protected:
    CDocument* AddDocument(std::unique_ptr<CDocument> doc);

    unsigned m_nIDResource;
    int m_nUntitledCount = 0;

  private:
    DocumentFactory m_documentClass;
    FrameFactory m_frameClass;
    ViewFactory m_viewClass;
    std::vector<std::unique_ptr<CDocument>> m_docList;
};
