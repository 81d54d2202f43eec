/*
 * Drives the document framework through its public calls: templates make documents with frames and
 * views, documents pass updates to views, and documents are stored to and read from archives and
 * files. A test usually builds a Fixture, adds the templates it needs to the recording application
 * and then opens, closes or serializes documents through them. The saved title is the whole
 * payload of a test document, so comparing titles shows which record reached which document and in
 * what order. Other results are read from the log that the views share, from scripted prompts and
 * from the raw archive bytes.
 */
#include "documents/document.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "documents/mydocument.h"
#include "documents/workspacerecords.h"
#include "platform/base/userprompt.h"
#include "tests/documents/recordingapp.h"
#include "tests/fixtures/fixtures.h"

namespace {

// A data document of a chosen class name whose workspace data is its saved
// title.
class CTestDoc : public CMyDocument {
  public:
    // The class name is given per object, so this one C++ type can stand for the documents of
    // every template kind.
    explicit CTestDoc(std::string cls) : m_class(std::move(cls)) {}
    const char* GetRuntimeClassName() const override { return m_class.c_str(); }
    // The counter goes up before a byte is read or written, so a load that throws halfway still
    // counts. Zero therefore means that this function was not reached at all.
    void Serialize(CArchive& ar) override {
        ++m_serialized;
        if (ar.IsStoring())
            ar.WriteString(m_strSavedTitle);
        else
            m_strSavedTitle = ar.ReadString();
    }
    // GetRuntimeClassName returns a pointer into this string, so it must not change while a caller
    // holds that pointer.
    std::string m_class;
    // Raised both by Serialize and by the record function that Fixture registers, so it covers the
    // file path as well as the workspace block path.
    int m_serialized = 0;
};

// A view that logs its updates as "<name> <hint>".
class CLogView : public CView {
  public:
    // The log is held by reference so that several views write into one list and the order between
    // them can be compared. It must exist for as long as updates are sent.
    CLogView(std::vector<std::string>& log, std::string name) : m_log(log), m_name(name) {}
    void OnUpdate(CView* sender, int64_t hint, void* object) override {
        m_log.push_back(m_name + " " + std::to_string(hint));
        m_lastSender = sender;
        m_lastObject = object;
    }
    std::vector<std::string>& m_log;
    std::string m_name;
    // Each update overwrites the sender and the object, so a test sees just those of the latest
    // call.
    CView* m_lastSender = nullptr;
    void* m_lastObject = nullptr;
};

// A child frame that counts how often it is shown, and with a second view.
class CTestChildFrame : public CMDIChildWnd {
  public:
    // The base class makes the first view, so the constructor keeps the rest: 3 views leave 2
    // extra. A value of 1 or less adds none.
    explicit CTestChildFrame(int views) : m_extraViews(views - 1) {}
    bool OnCreateClient(CCreateContext& context) override {
        if (!CMDIChildWnd::OnCreateClient(context)) return false;
        // The extra views are made from the same context as the first one, which attaches them to
        // the same document and draws them from the same view factory.
        for (int i = 0; i < m_extraViews; ++i) CreateView(context);
        return true;
    }
    void ShowWindow(int cmd) override {
        // The command is recorded and then still passed on, so the placement read back from the
        // frame reflects it.
        m_shows.push_back(cmd);
        CMDIChildWnd::ShowWindow(cmd);
    }
    int m_extraViews;
    std::vector<int> m_shows;
};

struct Fixture {
    // The record of a test document in a workspace block is its saved title.
    Fixture() {
        // One record kind is registered for each block class name, with a function that reads the
        // title and one that applies it. The registrations are kept in a member so that they live
        // as long as the fixture, and they exist even for kinds whose template a test never adds.
        for (EDocTemplate kind : kWorkspaceBlockOrder)
            records.push_back(std::make_unique<CDocumentRecordRegistration>(
                GetDocTemplateInfo(kind).documentClass,
                MakeDocumentRecordKind<CTestDoc>([](CArchive& ar) { return ar.ReadString(); },
                                                 [](CTestDoc& doc, const std::string& title) {
                                                     doc.m_strSavedTitle = title;
                                                     // Counted here too, so that a test can prove that a
                                                     // refused block applied no record to a document.
                                                     ++doc.m_serialized;
                                                     return true;
                                                 })));
    }

    CRecordingApp app;
    std::vector<std::unique_ptr<CDocumentRecordRegistration>> records;
    std::vector<std::string> updates;
    // Shared by all templates of the fixture, so view names run on in creation order across
    // documents and templates.
    int viewsMade = 0;

    ViewFactory Views() {
        // The factory captures the fixture itself, not a copy, so it must not be called after the
        // fixture is gone. The number is raised before use, which makes the first view "v1".
        return [this] {
            return std::make_unique<CLogView>(updates, "v" + std::to_string(++viewsMade));
        };
    }
    // Returns a template that belongs to the application's list; callers just borrow the pointer.
    // The class name is copied into the document factory because the local string ends with this
    // function while the template keeps the factory for later calls.
    CMyMultiDocTemplate* Add(EDocTemplate kind, int viewsPerFrame = 1) {
        const std::string cls = GetDocTemplateInfo(kind).documentClass;
        return app.m_templates.Add(
            kind, std::make_unique<CMyMultiDocTemplate>(
                      kDocTemplateResource, [cls] { return std::make_unique<CTestDoc>(cls); },
                      [viewsPerFrame] { return std::make_unique<CTestChildFrame>(viewsPerFrame); },
                      Views()));
    }
    // The five data and page templates.
    void AddBlockTemplates() {
        for (EDocTemplate kind : kWorkspaceBlockOrder) Add(kind);
    }
};

// An unchecked cast: it holds for documents made by the factories in these tests, which all create
// CTestDoc.
CTestDoc* AsTest(CDocument* d) { return static_cast<CTestDoc*>(d); }

// Keeps the order of the list it is given, which is what the ordering tests compare. A null entry
// would be dereferenced.
std::vector<std::string> Titles(const std::vector<CDocument*>& docs) {
    std::vector<std::string> out;
    for (CDocument* d : docs) out.push_back(static_cast<CMyDocument*>(d)->m_strSavedTitle);
    return out;
}

// Times on one fixed day, so that cases differ just in the time of day. The day of the week keeps
// its default.
CSystemTime At(int h, int m, int s, int ms) {
    CSystemTime t;
    t.wYear = 2024;
    t.wMonth = 3;
    t.wDay = 1;
    t.wHour = static_cast<uint16_t>(h);
    t.wMinute = static_cast<uint16_t>(m);
    t.wSecond = static_cast<uint16_t>(s);
    t.wMilliseconds = static_cast<uint16_t>(ms);
    return t;
}

}  // namespace

// ---------------------------------------------------------------------------
// Templates: create, list, close, show.

TEST(DocTemplate, NewDocumentsAreUntitledWithTheNextNumberAndGetFrameAndView) {
    Fixture f;
    CMyMultiDocTemplate* t = f.Add(EDocTemplate::ContTS);
    EXPECT_EQ(t->GetDocString(CMultiDocTemplate::docName), "Untitled");
    EXPECT_EQ(t->GetDocString(CMultiDocTemplate::filterName), "Workspaces (*.qpw)");
    EXPECT_EQ(t->GetDocString(CMultiDocTemplate::filterExt), ".qpw");

    // A null path asks for a new document instead of reading a file. The second argument decides
    // whether its frame is shown, as the visibility checks below confirm.
    CDocument* a = t->OpenDocumentFile(nullptr, true);
    CDocument* b = t->OpenDocumentFile(nullptr, false);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetTitle(), "Untitled1");
    EXPECT_EQ(b->GetTitle(), "Untitled2");
    // Uses up number 3 without making a document, so the next title is "Untitled4" although it is
    // the third document. Numbering follows a counter and not the size of the list.
    t->IncrementUntitledCount();
    EXPECT_EQ(t->OpenDocumentFile(nullptr)->GetTitle(), "Untitled4");

    ASSERT_EQ(a->GetFrames().size(), 1u);
    CFrameWnd* frame = a->GetFrames()[0];
    EXPECT_TRUE(frame->IsChildFrame());
    EXPECT_EQ(frame->GetWindowText(), "Untitled1");
    EXPECT_TRUE(frame->IsWindowVisible());
    EXPECT_FALSE(b->GetFrames()[0]->IsWindowVisible());
    ASSERT_EQ(a->GetViews().size(), 1u);
    EXPECT_EQ(a->GetViews()[0]->GetParentFrame(), frame);
    EXPECT_EQ(a->GetViews()[0]->GetDocument(), a);
    // Each view's initial update is an update with hint 0.
    EXPECT_EQ(f.updates, (std::vector<std::string>{"v1 0", "v2 0", "v3 0"}));
    EXPECT_EQ(a->GetDocTemplate(), t);
}

TEST(DocTemplate, DocumentListIsNewestFirstAndCloseAllEmptiesTheTemplate) {
    Fixture f;
    CMyMultiDocTemplate* t = f.Add(EDocTemplate::ContTS);
    for (const char* name : {"A", "B", "C"})
        AsTest(t->OpenDocumentFile(nullptr))->m_strSavedTitle = name;
    // The list starts with a stale null entry to show that GetDocumentList replaces the contents.
    // If it appended, Titles would meet the null.
    std::vector<CDocument*> list = {nullptr};
    t->GetDocumentList(list);
    EXPECT_EQ(Titles(list), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(Titles(t->GetDocuments()), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(AsTest(t->GetFirstDocument())->m_strSavedTitle, "A");

    // Index 1 is "B" in creation order. Closing deletes the document and takes it out of the
    // template's list, so pointers to it are dead from here on.
    t->GetDocuments()[1]->OnCloseDocument();
    EXPECT_EQ(Titles(t->GetDocuments()), (std::vector<std::string>{"A", "C"}));
    t->CloseAllDocuments(false);
    EXPECT_EQ(t->GetDocumentCount(), 0u);
    EXPECT_EQ(t->GetFirstDocument(), nullptr);
}

TEST(DocTemplate, LifetimeHandleExpiresWhenTheDocumentIsClosed) {
    Fixture f;
    CMyMultiDocTemplate* t = f.Add(EDocTemplate::ContTS);
    CDocument* kept = t->OpenDocumentFile(nullptr);
    CDocument* closed = t->OpenDocumentFile(nullptr);
    // The handles are taken before anything closes, because a closed document can no longer be
    // asked for one. A weak handle lets a holder of a plain pointer find out that the document is
    // gone without keeping it alive.
    const std::weak_ptr<const void> keptHandle = kept->GetLifetimeHandle();
    const std::weak_ptr<const void> closedHandle = closed->GetLifetimeHandle();
    closed->OnCloseDocument();
    EXPECT_TRUE(closedHandle.expired());
    EXPECT_FALSE(keptHandle.expired());
    t->CloseAllDocuments(false);
    EXPECT_TRUE(keptHandle.expired());
}

TEST(DocTemplate, ClosingTheLastFrameClosesTheDocumentOtherFramesOnlyGo) {
    Fixture f;
    CMyMultiDocTemplate* t = f.Add(EDocTemplate::BurstTS);
    CDocument* doc = t->OpenDocumentFile(nullptr);
    // A second window on an existing document takes two steps: the frame is created for the
    // document, then its initial update is run.
    CFrameWnd* second = t->CreateNewFrame(doc);
    t->InitialUpdateFrame(second, doc);
    ASSERT_EQ(doc->GetFrames().size(), 2u);
    // Two frames of one document are numbered in their titles.
    EXPECT_EQ(doc->GetFrames()[0]->GetWindowText(), "Untitled1:1");
    EXPECT_EQ(second->GetWindowText(), "Untitled1:2");
    EXPECT_EQ(doc->GetViews().size(), 2u);

    // The frame takes its view with it, and with one frame left the ":1" suffix disappears from
    // the remaining title.
    doc->CloseFrame(second);
    EXPECT_EQ(doc->GetFrames().size(), 1u);
    EXPECT_EQ(doc->GetViews().size(), 1u);
    EXPECT_EQ(doc->GetFrames()[0]->GetWindowText(), "Untitled1");
    EXPECT_EQ(t->GetDocumentCount(), 1u);
    // This was the last frame, so the document is deleted too. After this call the test asks the
    // template and no longer touches the document pointer.
    doc->CloseFrame(doc->GetFrames()[0]);
    EXPECT_EQ(t->GetDocumentCount(), 0u);
}

TEST(DocTemplate, ShowFramesShowsChildFramesOncePerView) {
    Fixture f;
    CMyMultiDocTemplate* t = f.Add(EDocTemplate::ContTSProc, 2);
    CDocument* doc = t->OpenDocumentFile(nullptr, false);
    auto* frame = static_cast<CTestChildFrame*>(doc->GetFrames()[0]);
    // Drops whatever creation recorded, so that the list holds just the calls made by ShowFrames.
    frame->m_shows.clear();
    t->ShowFrames(SW_SHOWMAXIMIZED);
    // One frame with two views is shown twice, because the walk goes over views and does not skip
    // a frame it has already shown.
    EXPECT_EQ(frame->m_shows, (std::vector<int>{SW_SHOWMAXIMIZED, SW_SHOWMAXIMIZED}));
    WINDOWPLACEMENT wp;
    ASSERT_TRUE(frame->GetWindowPlacement(wp));
    EXPECT_EQ(wp.showCmd, static_cast<uint32_t>(SW_SHOWMAXIMIZED));
    EXPECT_EQ(wp.length, 44u);
}

TEST(DocTemplate, TemplateWithoutFrameClassMakesFramelessDocuments) {
    CRecordingApp app;
    // The template stands alone, outside the application's list, and has neither a frame factory
    // nor a view factory. Documents can still be made, while CreateNewFrame has nothing to build
    // and returns null.
    CMyMultiDocTemplate t(
        kDocTemplateResource, [] { return std::make_unique<CTestDoc>("X"); }, nullptr, nullptr);
    CDocument* doc = t.OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->GetFrames().empty());
    EXPECT_EQ(t.CreateNewFrame(doc), nullptr);
    // Closing a frameless document deletes it at once.
    doc->OnCloseDocument();
    EXPECT_EQ(t.GetDocumentCount(), 0u);
}

// ---------------------------------------------------------------------------
// Views as observers.

TEST(DocumentViews, UpdateAllViewsReachesEveryViewButTheSenderInOrder) {
    Fixture f;
    CMyMultiDocTemplate* t = f.Add(EDocTemplate::ContTS, 3);
    CDocument* doc = t->OpenDocumentFile(nullptr);
    // Removes the three initial updates with hint 0, leaving just the two broadcasts below.
    f.updates.clear();
    int object = 0;
    doc->UpdateAllViews(nullptr, 1);
    // The sender is the view at index 1, so "v2" is left out while "v1" and "v3" receive hint 2
    // with the object's address.
    doc->UpdateAllViews(doc->GetViews()[1], 2, &object);
    EXPECT_EQ(f.updates, (std::vector<std::string>{"v1 1", "v2 1", "v3 1", "v1 2", "v3 2"}));
    auto* v3 = static_cast<CLogView*>(doc->GetViews()[2]);
    EXPECT_EQ(v3->m_lastSender, doc->GetViews()[1]);
    EXPECT_EQ(v3->m_lastObject, &object);
}

TEST(DocumentViews, ViewsLeaveTheirDocumentWhenDestroyedAndTitlesReachFrames) {
    CRecordingApp app;
    std::vector<std::string> log;
    // Declared before the view and the frame that refer to it, so it is destroyed after them and
    // their views can still leave it.
    CDocument doc;
    auto view = std::make_unique<CLogView>(log, "loose");
    // Adding a view this way registers it without taking ownership; the test still holds it and
    // destroys it below, which must remove it from the document's list.
    doc.AddView(view.get());
    CFrameWnd frame;
    frame.AddView(std::make_unique<CLogView>(log, "framed"), &doc);
    doc.UpdateAllViews(nullptr, 7);
    EXPECT_EQ(log, (std::vector<std::string>{"loose 7", "framed 7"}));
    view.reset();
    EXPECT_EQ(doc.GetViews().size(), 1u);

    auto owned = std::make_unique<CFrameWnd>();
    // The document takes ownership of the frame, so the returned pointer is the one to use
    // afterwards; the moved-from owner is empty.
    CFrameWnd* f = doc.AddFrame(std::move(owned));
    doc.SetTitle("site:curr(raw)");
    EXPECT_EQ(f->GetWindowText(), "site:curr(raw)");
}

// ---------------------------------------------------------------------------
// CMyDocument.

TEST(MyDocument, FramePlacementNeedsAViewInAChildFrame) {
    Fixture f;
    CMyDocument doc;
    WINDOWPLACEMENT wp;
    // An arbitrary marker: it must survive the failed read, which shows that GetFramePlacement
    // leaves the caller's structure alone when it finds no child frame.
    wp.flags = 77;
    EXPECT_EQ(doc.FindChildFrame(), nullptr);
    EXPECT_FALSE(doc.GetFramePlacement(wp));
    EXPECT_EQ(wp.flags, 77u);
    EXPECT_FALSE(doc.SetFramePlacement(wp));

    // A view in a plain frame does not count; one in a child frame does.
    CFrameWnd plain;
    plain.AddView(std::make_unique<CLogView>(f.updates, "p"), &doc);
    EXPECT_EQ(doc.FindChildFrame(), nullptr);
    CMDIChildWnd child;
    child.AddView(std::make_unique<CLogView>(f.updates, "c"), &doc);
    EXPECT_EQ(doc.FindChildFrame(), &child);

    // The structure is compared as a whole afterwards, so the fields left at their defaults must
    // come back unchanged as well.
    WINDOWPLACEMENT set;
    set.showCmd = SW_SHOWMAXIMIZED;
    set.rcNormalPosition = {10, 20, 300, 400};
    EXPECT_TRUE(doc.SetFramePlacement(set));
    WINDOWPLACEMENT got;
    EXPECT_TRUE(doc.GetFramePlacement(got));
    EXPECT_EQ(got, set);
}

// Eleven four-byte values make the 44 bytes: length, flags and show command, then two points and
// one rectangle. The first point starts at byte 12 and the rectangle at byte 28, so its right edge
// fills bytes 36 to 39. For 0x01020304 these are 04 03 02 01, lowest byte first.
TEST(MyDocument, PlacementIsFortyFourLittleEndianBytes) {
    WINDOWPLACEMENT wp;
    wp.flags = 2;
    wp.showCmd = 3;
    wp.ptMinPosition = {-1, -2};
    wp.ptMaxPosition = {5, 6};
    wp.rcNormalPosition = {10, 20, 0x01020304, -40};
    CArchive out;
    WritePlacement(out, wp);
    ASSERT_EQ(out.Bytes().size(), 44u);
    EXPECT_EQ(out.Bytes()[0], 44);
    EXPECT_EQ(out.Bytes()[12], 0xFF);  // -1
    EXPECT_EQ(out.Bytes()[36], 0x04);
    EXPECT_EQ(out.Bytes()[39], 0x01);
    CArchive in(out.Bytes().data(), out.Bytes().size());
    EXPECT_EQ(ReadPlacement(in), wp);
}

TEST(MyDocument, IsTimeInRange) {
    const CSystemTime noon = At(12, 0, 0, 0);
    const CSystemTime late = At(12, 0, 0, 900);
    // A default time counts as null. With a null as start, end or tested time the answer is false,
    // even when all three are null and therefore equal.
    const CSystemTime null;
    struct Case {
        CSystemTime t, start, end;
        bool ignoreMs;
        bool in;
    } cases[] = {
        {noon, noon, noon, false, true},
        {late, At(11, 0, 0, 0), noon, true, true},    // milliseconds ignored
        {late, At(11, 0, 0, 0), noon, false, false},  // milliseconds count
        {At(10, 59, 59, 999), At(11, 0, 0, 0), noon, false, false},
        {At(12, 0, 0, 1), At(11, 0, 0, 0), noon, false, false},
        {noon, null, noon, false, false},
        {noon, noon, null, true, false},
        {null, null, null, true, false},
    };
    // Both ends belong to the range: noon lies within noon to noon. With an end of 12:00:00.000,
    // the time 12:00:00.900 is inside when milliseconds are ignored and outside when they count,
    // and 12:00:00.001 is already too late.
    for (const Case& c : cases)
        EXPECT_EQ(CMyDocument::IsTimeInRange(c.t, c.start, c.end, c.ignoreMs), c.in)
            << c.t.Format() << " in " << c.start.Format() << " .. " << c.end.Format();
    // The day of the week plays no part.
    CSystemTime other = noon;
    other.wDayOfWeek = 4;
    EXPECT_TRUE(CMyDocument::IsTimeInRange(other, noon, noon, false));
}

// ---------------------------------------------------------------------------
// The template block of the workspace file.

TEST(TemplateBlock, EmptyTemplateWritesTheCountZeroAndZeroReadsNothingANegativeCountIsDamage) {
    Fixture f;
    f.AddBlockTemplates();
    CArchive out;
    f.app.m_templates.Get(EDocTemplate::ContTS)->Serialize(out);
    EXPECT_EQ(out.Bytes(), (std::vector<uint8_t>{0, 0, 0, 0}));

    // Two counts in a row, 0 and then -1 as a signed value, followed by one spare byte. The first
    // read must take exactly four of the nine bytes, leaving five; the second meets the negative
    // count and throws.
    const uint8_t bytes[] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'x'};
    CArchive in(bytes, sizeof bytes);
    f.app.m_templates.Get(EDocTemplate::ContTS)->Serialize(in);
    EXPECT_EQ(in.Remaining(), 5u);
    EXPECT_THROW(f.app.m_templates.Get(EDocTemplate::ContTS)->Serialize(in), CArchiveError);
    for (CMyMultiDocTemplate* t : f.app.m_templates.GetTemplates())
        EXPECT_EQ(t->GetDocumentCount(), 0u);
}

TEST(TemplateBlock, StoresNewestFirstAndLoadingKeepsTheListOrder) {
    Fixture f;
    f.AddBlockTemplates();
    CMyMultiDocTemplate* t = f.app.m_templates.Get(EDocTemplate::ContTS);
    AsTest(t->OpenDocumentFile(nullptr))->m_strSavedTitle = "A";
    AsTest(t->OpenDocumentFile(nullptr))->m_strSavedTitle = "B";
    CArchive out;
    t->Serialize(out);
    // The count as four bytes, then for each document its class name and its title, each behind a
    // length byte. One record is 1 + 10 + 1 + 1 = 13 bytes, so two of them and the count make 30.
    // "B" comes first because it is the newest.
    const std::vector<uint8_t> expected = {2,   0,   0,   0,   10,  'C', 'C', 'o', 'n', 't',
                                           'T', 'S', 'D', 'o', 'c', 1,   'B', 10,  'C', 'C',
                                           'o', 'n', 't', 'T', 'S', 'D', 'o', 'c', 1,   'A'};
    EXPECT_EQ(out.Bytes(), expected);

    t->CloseAllDocuments(false);
    f.app.m_bLoadingWorkspace = true;
    CArchive in(out.Bytes().data(), out.Bytes().size());
    t->Serialize(in);
    EXPECT_EQ(in.Remaining(), 0u);
    // The block holds B before A, yet the list must end up as A, B. Plain appending would turn the
    // order round on each load, and the next save would write different bytes.
    EXPECT_EQ(Titles(t->GetDocuments()), (std::vector<std::string>{"A", "B"}));
    for (CDocument* d : t->GetDocuments()) EXPECT_EQ(d->GetFrames().size(), 1u);
    // Saving again writes the same bytes.
    CArchive again;
    t->Serialize(again);
    EXPECT_EQ(again.Bytes(), expected);
}

TEST(TemplateBlock, EachClassNameChoosesItsOwnTemplate) {
    Fixture f;
    f.AddBlockTemplates();
    CArchive out;
    out.WriteI32(2);
    out.WriteString("CContTSDoc");
    out.WriteString("first");
    out.WriteString("CBurstTSProcDoc");
    out.WriteString("second");
    CArchive in(out.Bytes().data(), out.Bytes().size());
    // The block is read through a template that matches neither record. The class name in front of
    // a record picks the template that receives the document, so the reading template itself stays
    // empty.
    f.app.m_templates.Get(EDocTemplate::HtmlPage)->Serialize(in);
    EXPECT_EQ(f.app.m_templates.Get(EDocTemplate::HtmlPage)->GetDocumentCount(), 0u);
    EXPECT_EQ(Titles(f.app.m_templates.Get(EDocTemplate::ContTS)->GetDocuments()),
              (std::vector<std::string>{"first"}));
    EXPECT_EQ(Titles(f.app.m_templates.Get(EDocTemplate::BurstTSProc)->GetDocuments()),
              (std::vector<std::string>{"second"}));
}

TEST(TemplateBlock, RefusesUnknownClassesMissingTemplatesAndCountsBeyondTheBytes) {
    struct Case {
        const char* what;
        int32_t count;
        std::vector<std::string> names;
    } cases[] = {
        {"unknown class", 1, {"CSomethingElse"}},
        {"case differs", 1, {"CContTsDoc"}},
        {"the workspace document", 1, {"COndrelGUIDoc"}},
        {"count beyond the bytes", 1000000, {"CContTSDoc"}},
        {"count just beyond the bytes", 3, {"CContTSDoc"}},
    };
    for (const Case& c : cases) {
        // A new fixture for each case keeps documents left by one refusal from affecting the next.
        Fixture f;
        f.AddBlockTemplates();
        CArchive out;
        out.WriteI32(c.count);
        for (const std::string& n : c.names) {
            out.WriteString(n);
            out.WriteString("t");
        }
        CArchive in(out.Bytes().data(), out.Bytes().size());
        // The case with count 3 holds one complete, valid record. The loop below shows that even
        // this one is not applied to any remaining document when the block as a whole is refused.
        EXPECT_THROW(f.app.m_templates.Get(EDocTemplate::ContTS)->Serialize(in), CArchiveError)
            << c.what;
        // Nothing was read by another document's reader.
        for (CMyMultiDocTemplate* t : f.app.m_templates.GetTemplates())
            for (CDocument* d : t->GetDocuments()) EXPECT_EQ(AsTest(d)->m_serialized, 0) << c.what;
    }
    // A known class whose template was never created.
    Fixture f;
    // The fixture has registered a record kind for CHtmlPageDoc, so the class is known and the
    // refusal must come from the absent template.
    f.Add(EDocTemplate::ContTS);
    CArchive out;
    out.WriteI32(1);
    out.WriteString("CHtmlPageDoc");
    out.WriteString("t");
    CArchive in(out.Bytes().data(), out.Bytes().size());
    EXPECT_THROW(f.app.m_templates.Get(EDocTemplate::ContTS)->Serialize(in), CArchiveError);
}

TEST(TemplateBlock, TheFiveBlocksInFileOrder) {
    Fixture f;
    f.AddBlockTemplates();
    AsTest(f.app.m_templates.Get(EDocTemplate::BurstTS)->OpenDocumentFile(nullptr))
        ->m_strSavedTitle = "w";
    AsTest(f.app.m_templates.Get(EDocTemplate::HtmlPage)->OpenDocumentFile(nullptr))
        ->m_strSavedTitle = "h";
    CArchive out;
    // The blocks follow one another without names or separators, and an empty template still
    // writes its zero count. Position alone tells a reader which block it is in, so the order is
    // part of the format.
    f.app.m_templates.SerializeBlocks(out);
    CArchive check(out.Bytes().data(), out.Bytes().size());
    // HtmlPage, ContTS, BurstTS, ContTSProc, BurstTSProc.
    EXPECT_EQ(check.ReadI32(), 1);
    EXPECT_EQ(check.ReadString(), "CHtmlPageDoc");
    EXPECT_EQ(check.ReadString(), "h");
    EXPECT_EQ(check.ReadI32(), 0);
    EXPECT_EQ(check.ReadI32(), 1);
    EXPECT_EQ(check.ReadString(), "CBurstTSDoc");
    EXPECT_EQ(check.ReadString(), "w");
    EXPECT_EQ(check.ReadI32(), 0);
    EXPECT_EQ(check.ReadI32(), 0);
    EXPECT_EQ(check.Remaining(), 0u);

    // Emptied before reading back, so the titles compared below can come just from the archive.
    f.app.m_templates.CloseAllDocuments(false);
    CArchive in(out.Bytes().data(), out.Bytes().size());
    f.app.m_templates.SerializeBlocks(in);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(Titles(f.app.m_templates.Get(EDocTemplate::BurstTS)->GetDocuments()),
              (std::vector<std::string>{"w"}));
    EXPECT_EQ(Titles(f.app.m_templates.Get(EDocTemplate::HtmlPage)->GetDocuments()),
              (std::vector<std::string>{"h"}));
}

// ---------------------------------------------------------------------------
// Saving and opening through the framework.

TEST(DocumentFiles, SaveModifiedAsksAndSavesOnYes) {
    Fixture f;
    CScratchDir dir;
    CMyMultiDocTemplate* t = f.Add(EDocTemplate::ContTS);
    CTestDoc* doc = AsTest(t->OpenDocumentFile(nullptr));
    doc->m_strSavedTitle = "kept";
    EXPECT_TRUE(doc->SaveModified());  // not modified: no question

    CScriptedPrompt prompt;
    doc->SetModifiedFlag();
    // The result tells the caller whether it may go on. Cancel gives false; No gives true without
    // saving and leaves the document modified, which is why the later call asks again.
    prompt.QueueAnswer(PromptAnswer::Cancel);
    EXPECT_FALSE(doc->SaveModified());
    prompt.QueueAnswer(PromptAnswer::No);
    EXPECT_TRUE(doc->SaveModified());
    ASSERT_EQ(prompt.Texts().size(), 2u);
    EXPECT_EQ(prompt.Texts()[0], "Save changes to Untitled1?");
    EXPECT_EQ(prompt.Entries()[0].buttons, PromptButtons::YesNoCancel);

    // Yes without a path asks for a name, proposing the title with ".qpw".
    prompt.QueueAnswer(PromptAnswer::Yes);
    // Queued before the call, because SaveModified asks for the file name while it is still
    // running.
    f.app.QueueFileName(dir.File("saved.qpw"));
    EXPECT_TRUE(doc->SaveModified());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetPathName(), dir.File("saved.qpw"));
    EXPECT_EQ(doc->GetTitle(), "saved.qpw");
    // The name prompt is followed by one more log entry, the addition to the recent files, so it
    // is the second from the end.
    EXPECT_EQ(f.app.m_log[f.app.m_log.size() - 2], "PromptSave Untitled1.qpw");
    EXPECT_EQ(f.app.m_log.back(), "Recent " + dir.File("saved.qpw"));

    // The file opens into a new document of the template.
    CTestDoc* opened = AsTest(t->OpenDocumentFile(dir.File("saved.qpw").c_str()));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->m_strSavedTitle, "kept");
    EXPECT_FALSE(opened->IsModified());
}

TEST(DocumentFiles, CancelledNameEmptyFileAndDamagedFile) {
    Fixture f;
    CScratchDir dir;
    CMyMultiDocTemplate* t = f.Add(EDocTemplate::ContTS);
    CTestDoc* doc = AsTest(t->OpenDocumentFile(nullptr));
    EXPECT_FALSE(doc->DoFileSave());  // no name given

    // An empty file is opened without reading anything.
    std::FILE* e = std::fopen(dir.File("empty.qpw").c_str(), "wb");
    ASSERT_NE(e, nullptr);
    std::fclose(e);
    EXPECT_TRUE(doc->OnOpenDocument(dir.File("empty.qpw")));
    EXPECT_EQ(doc->m_serialized, 0);

    // A string prefix that claims more bytes than the file holds.
    std::FILE* d = std::fopen(dir.File("damaged.qpw").c_str(), "wb");
    ASSERT_NE(d, nullptr);
    // The prefix promises 200 characters but one byte follows. The archive error must end as a
    // message and a false result instead of leaving OnOpenDocument as an exception.
    std::fputc(200, d);
    std::fputc('x', d);
    std::fclose(d);
    CScriptedPrompt prompt;
    EXPECT_FALSE(doc->OnOpenDocument(dir.File("damaged.qpw")));
    EXPECT_EQ(prompt.Texts(), (std::vector<std::string>{"Unexpected file format."}));
    // A failed open must return null and leave no half-made document in the template, so the count
    // is compared with the one taken here.
    const size_t before = t->GetDocumentCount();
    EXPECT_EQ(t->OpenDocumentFile(dir.File("missing.qpw").c_str()), nullptr);
    EXPECT_EQ(t->GetDocumentCount(), before);
    EXPECT_EQ(prompt.Texts().back(), "Failed to open document.");
}
