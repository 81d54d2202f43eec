#include "documents/htmlpagedoc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documents/ondrelguidoc.h"
#include "platform/base/userprompt.h"
#include "tests/documents/recordingapp.h"
#include "tests/fixtures/documents/workspacefixture.h"

namespace {

constexpr const char* kHome = "file:///usr/share/veskor/home.html";

// The application with its home page in the profile.
class CHomePageApp : public CRecordingApp {
  public:
    std::string GetHomePageUrl() const override { return kHome; }
};

// A workspace whose page template makes the real page documents, in plain
// child frames with a page view of the base; without frames, documents that
// have none.
struct PageWorkspace {
    explicit PageWorkspace(bool frames = true) {
        FrameFactory frame;
        ViewFactory view;
        if (frames) {
            frame = [] { return std::make_unique<CMDIChildWnd>(); };
            view = [] { return std::make_unique<CHtmlView>(); };
        }
        app.m_templates.Add(EDocTemplate::HtmlPage,
                            std::make_unique<CMyMultiDocTemplate>(
                                kDocTemplateResource, &CHtmlPageDoc::CreateObject, frame, view));
        ws = app.NewWorkspace();
    }
    void Load(const std::vector<uint8_t>& bytes) {
        CArchive in(bytes.data(), bytes.size());
        ws->Serialize(in);
    }
    std::vector<uint8_t> Store() {
        CArchive out;
        ws->Serialize(out);
        return out.Bytes();
    }
    std::vector<CHtmlPageDoc*> Pages() const {
        std::vector<CDocument*> list;
        app.m_templates.Get(EDocTemplate::HtmlPage)->GetDocumentList(list);
        std::vector<CHtmlPageDoc*> pages;
        for (CDocument* d : list) pages.push_back(dynamic_cast<CHtmlPageDoc*>(d));
        return pages;
    }

    CHomePageApp app;
    COndrelGUIDoc* ws = nullptr;
};

WINDOWPLACEMENT Placement(int32_t left, int32_t top, uint32_t show) {
    WINDOWPLACEMENT wp;
    wp.flags = 2;
    wp.showCmd = show;
    wp.ptMinPosition = {-1, -1};
    wp.ptMaxPosition = {-8, -31};
    wp.rcNormalPosition = {left, top, left + 640, top + 480};
    return wp;
}

FixtureDocument Page(std::string title, std::string url, const WINDOWPLACEMENT& wp) {
    FixtureDocument d;
    d.documentClass = CHtmlPageDoc::kClassName;
    d.title = std::move(title);
    d.url = std::move(url);
    d.placement = wp;
    return d;
}

}  // namespace

TEST(HtmlPageDoc, NewDocumentShowsTheHomePage) {
    CHomePageApp app;
    CHtmlPageDoc doc;
    EXPECT_EQ(doc.m_strSavedTitle, "Veskor Home");
    EXPECT_EQ(doc.m_strURL, kHome);
    EXPECT_TRUE(doc.OnNewDocument());
    // Without a view there is nothing to show.
    doc.ShowPage();
    EXPECT_EQ(doc.GetTitle(), "");
    // With the base application the default address.
    CRecordingApp plain;
    EXPECT_EQ(CHtmlPageDoc().m_strURL, kDefaultHomePageUrl);
}

TEST(HtmlPageDoc, WorkspaceRestoresUrlTitleAndPlacement) {
    FixtureWorkspace w;
    // Newest first.
    w.blocks[0] = {
        Page("Tide tables", "https://example.org/tides?site=7&day=2", Placement(30, 40, 1)),
        Page("Manual", "file:///opt/manual/index.html", Placement(5, 6, 3))};
    const std::vector<uint8_t> bytes = WriteFixtureWorkspace(w).bytes;

    PageWorkspace s;
    CScriptedPrompt prompt;
    s.Load(bytes);
    EXPECT_TRUE(prompt.Texts().empty());
    const std::vector<CHtmlPageDoc*> pages = s.Pages();
    ASSERT_EQ(pages.size(), 2u);
    for (size_t i = 0; i < pages.size(); ++i) {
        const FixtureDocument& e = w.blocks[0][i];
        ASSERT_NE(pages[i], nullptr);
        EXPECT_EQ(pages[i]->m_strURL, e.url);
        EXPECT_EQ(pages[i]->m_strSavedTitle, e.title);
        // The page was shown: its view went to the address, the document
        // took the page's title, its frame the placement.
        EXPECT_EQ(pages[i]->GetTitle(), e.title);
        ASSERT_EQ(pages[i]->GetViews().size(), 1u);
        EXPECT_EQ(static_cast<CHtmlView*>(pages[i]->GetViews()[0])->GetLocationURL(), e.url);
        CFrameWnd* frame = pages[i]->FindChildFrame();
        ASSERT_NE(frame, nullptr);
        WINDOWPLACEMENT wp;
        ASSERT_TRUE(frame->GetWindowPlacement(wp));
        EXPECT_EQ(wp, e.placement);
        EXPECT_EQ(frame->GetWindowText(), e.title);
    }
    // Stored again: the record as the file had it, byte for byte.
    EXPECT_EQ(s.Store(), bytes);

    // A frame moved since: the placement stored is the frame's.
    const WINDOWPLACEMENT moved = Placement(300, 200, 1);
    pages[1]->FindChildFrame()->SetWindowPlacement(moved);
    w.blocks[0][1].placement = moved;
    EXPECT_EQ(s.Store(), WriteFixtureWorkspace(w).bytes);
}

TEST(HtmlPageDoc, EmptyBlockWritesOnlyItsCount) {
    PageWorkspace s;
    const FixtureWorkspaceFile expected = WriteFixtureWorkspace(FixtureWorkspace{});
    const std::vector<uint8_t> bytes = s.Store();
    EXPECT_EQ(bytes, expected.bytes);
    // The page block is the first: four bytes of 0 where it starts, and the
    // next block right after them.
    const size_t at = expected.at.at("block0");
    ASSERT_EQ(expected.at.at("block1"), at + 4);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + 4),
              std::vector<uint8_t>(4, 0));

    // And back: no document.
    PageWorkspace back;
    back.Load(bytes);
    EXPECT_TRUE(back.Pages().empty());
}

// A document that has no frame keeps the placement it read, applies it to
// nothing and stores it again as it was.
TEST(HtmlPageDoc, PlacementWithoutFrameKeptNotApplied) {
    FixtureWorkspace w;
    w.blocks[0] = {Page("Tide tables", "https://example.org/tides", Placement(-4000, 9000, 3))};
    const std::vector<uint8_t> bytes = WriteFixtureWorkspace(w).bytes;

    PageWorkspace s(false);
    s.Load(bytes);
    const std::vector<CHtmlPageDoc*> pages = s.Pages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0]->GetFrames().empty());
    EXPECT_EQ(pages[0]->FindChildFrame(), nullptr);
    EXPECT_EQ(pages[0]->m_framePlacement, w.blocks[0][0].placement);
    EXPECT_EQ(pages[0]->m_strURL, "https://example.org/tides");
    // Nothing shown without a view: the title stays the document's own.
    EXPECT_NE(pages[0]->GetTitle(), "Tide tables");
    EXPECT_EQ(s.Store(), bytes);
}

// Addresses that a page from a file may not show become the home page; the
// file keeps nothing of them when it is saved again.
TEST(HtmlPageDoc, UrlsThatMayNotBeShownBecomeTheHomePage) {
    struct Case {
        const char* url;
        bool shown;
    };
    const Case cases[] = {
        {"http://example.org/", true},
        {"https://example.org/a?b=c#d", true},
        {"HTTPS://EXAMPLE.ORG/", true},
        {"file:///opt/manual/index.html", true},
        {"file://localhost/opt/manual/index.html", true},
        {"File:/opt/manual/index.html", true},
        {"javascript:alert(document.cookie)", false},
        {"JavaScript:alert(1)", false},
        {"ftp://example.org/pub/data.klp", false},
        {"file://server/share/page.html", false},
        {"file:relative.html", false},
        {"data:text/html,<script>alert(1)</script>", false},
        {"about:blank", false},
        {"mailto:someone@example.org", false},
        {" https://example.org/", false},
        {"http", false},
        {"/opt/manual/index.html", false},
        {"", false},
    };
    FixtureWorkspace w;
    for (const Case& c : cases) {
        EXPECT_EQ(CHtmlPageDoc::IsShowableUrl(c.url), c.shown) << c.url;
        w.blocks[0].push_back(Page("page", c.url, Placement(0, 0, 1)));
    }

    PageWorkspace s;
    s.Load(WriteFixtureWorkspace(w).bytes);
    const std::vector<CHtmlPageDoc*> pages = s.Pages();
    ASSERT_EQ(pages.size(), std::size(cases));
    for (size_t i = 0; i < pages.size(); ++i) {
        const std::string expected = cases[i].shown ? cases[i].url : kHome;
        EXPECT_EQ(pages[i]->m_strURL, expected) << cases[i].url;
        EXPECT_EQ(static_cast<CHtmlView*>(pages[i]->GetViews()[0])->GetLocationURL(), expected)
            << cases[i].url;
        w.blocks[0][i].url = expected;
    }
    EXPECT_EQ(s.Store(), WriteFixtureWorkspace(w).bytes);
}
