// The web page view on Qt WebEngine inside the program: a workspace's page
// shown in its child frame, a new page on the home page of the profile, and
// an address from a file that may not be shown replaced by the home page.
//
// The browser engine needs its helper process and a platform it can draw
// on; where it cannot load a page the tests are skipped and say why.
#include "app/htmlpageview.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QMainWindow>
#include <QMdiArea>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/childframe.h"
#include "app/mainframe.h"
#include "app/ondrelguiapp.h"
#include "app/profile.h"
#include "platform/base/userprompt.h"
#include "tests/fixtures/currentplanfile.h"
#include "tests/fixtures/documents/workspacefixture.h"
#include "tests/fixtures/fixtures.h"
#include "tests/gui/guitest.h"

#if defined(__SANITIZE_ADDRESS__)
// The browser engine's own library is not built for the sanitizer: its
// allocations are freed with other sizes than they were made with, and it
// keeps objects to the end of the process. Our code in this program is
// checked as everywhere else.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\nleak:libudev.so\n";
}
#endif

namespace {

namespace fs = std::filesystem;

// Empty when the browser engine loads a page here; else why it does not.
const std::string& WebEngineUnavailable() {
    static const std::string reason = [] {
        PrepareWebEngine();
        QWebEngineView probe;
        probe.resize(200, 100);
        QSignalSpy loaded(&probe, &QWebEngineView::loadFinished);
        probe.setHtml(QStringLiteral("<p>probe</p>"));
        if (!loaded.wait(30000))
            return std::string("Qt WebEngine loaded no page within 30 s on this platform");
        if (!loaded.first().first().toBool())
            return std::string("Qt WebEngine could not load a page on this platform");
        return std::string();
    }();
    return reason;
}

// A local page of one colour with a heading.
QUrl WritePage(const fs::path& file, const char* heading, const char* colour) {
    std::ofstream(file) << "<html><head><title>" << heading
                        << "</title></head><body style=\"background:" << colour << "\"><h1>"
                        << heading
                        << "</h1><p>High water 04:12, 16:37</p></body>"
                           "</html>\n";
    return QUrl::fromLocalFile(QString::fromStdString(file.string()));
}

// The program as main() starts it, with its web view.
struct CStartedProgram {
    explicit CStartedProgram(const QStringList& arguments = {}) {
        CProfile().setValue(kProfileStartUp, 1);
        QApplication::setQuitOnLastWindowClosed(false);
        app.m_htmlPageViewFactory = &CHtmlPageView::CreateObject;
        started = app.InitInstance(QStringList{QStringLiteral("marevisk")} + arguments);
    }
    std::vector<CHtmlPageDoc*> Pages() const {
        std::vector<CDocument*> list;
        app.m_pHtmlPageTemplate->GetDocumentList(list);
        std::vector<CHtmlPageDoc*> pages;
        for (CDocument* d : list) pages.push_back(dynamic_cast<CHtmlPageDoc*>(d));
        return pages;
    }
    CScriptedPrompt prompt;
    COndrelGUIApp app;
    bool started = false;
};

CHtmlPageView* ViewOf(CHtmlPageDoc* doc) {
    return doc && !doc->GetViews().empty() ? dynamic_cast<CHtmlPageView*>(doc->GetViews()[0])
                                           : nullptr;
}

// A workspace file in dir whose page block holds the pages, on a data set
// that exists: a plan file of three profiles, which the workspace reads.
std::string WriteWorkspace(const CScratchDir& dir, const std::vector<FixtureDocument>& pages) {
    const std::string plan = dir.File("site_B0.klp");
    FixtureCurrentPlan newer;
    newer.newer = true;
    CCurrentPlanWriter writer(newer);
    for (int i = 0; i < 3; ++i) {
        FixtureProfile p(newer.beams, newer.cells);
        p.clock = FixtureClockAfter(FixtureClock{}, 60 * i);
        writer.Ping(p, 1);
    }
    EXPECT_TRUE(writer.WriteTo(plan));
    FixtureWorkspace w;
    w.dataFilePath = w.rawFilePath = plan;
    w.blocks[0] = pages;
    const std::vector<uint8_t> bytes = WriteFixtureWorkspace(w).bytes;
    const std::string path = dir.File("site.qpw");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

FixtureDocument Page(const char* title, const std::string& url) {
    FixtureDocument d;
    d.documentClass = CHtmlPageDoc::kClassName;
    d.title = title;
    d.url = url;
    d.placement.showCmd = SW_SHOWMAXIMIZED;
    d.placement.rcNormalPosition = {20, 20, 620, 420};
    return d;
}

class HtmlPageView : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!WebEngineUnavailable().empty()) GTEST_SKIP() << WebEngineUnavailable();
        home = WritePage(dir.Path() / "home.html", "Veskor", "#204080");
        CProfile().setValue(kProfileHomePage, home.toString());
    }
    CScratchDir dir;
    QUrl home;
};

}  // namespace

TEST_F(HtmlPageView, WorkspacePageShownInItsFrame) {
    const QUrl tides = WritePage(dir.Path() / "tides.html", "Tides at site A", "#cce0f0");
    CStartedProgram s({QString::fromStdString(
        WriteWorkspace(dir, {Page("Tide tables", tides.toString().toStdString())}))});
    ASSERT_TRUE(s.started);
    EXPECT_TRUE(s.prompt.Texts().empty());
    const std::vector<CHtmlPageDoc*> pages = s.Pages();
    ASSERT_EQ(pages.size(), 1u);
    CHtmlPageView* view = ViewOf(pages[0]);
    ASSERT_NE(view, nullptr);

    // The page of the file replaced the home page of the view's first
    // update, and the document has the page's stored title.
    EXPECT_EQ(view->GetLocationURL(), tides.toString().toStdString());
    QTRY_COMPARE_WITH_TIMEOUT(view->url(), tides, 20000);
    EXPECT_EQ(pages[0]->GetTitle(), "Tide tables");
    auto* frame = dynamic_cast<CChildFrame*>(view->GetParentFrame());
    ASSERT_NE(frame, nullptr);
    // The page in the centre of the frame's own window.
    EXPECT_EQ(frame->GetInnerWindow()->centralWidget(), view);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Tide tables"));
    // The data set's window opened after the page: the page's is brought
    // to the front.
    frame->ActivateFrame();

    // Drawn: the page's own background fills the middle of the view.
    const QPoint middle(view->width() / 2, view->height() / 2);
    QTRY_COMPARE_WITH_TIMEOUT(view->grab().toImage().pixelColor(middle), QColor("#cce0f0"), 20000);
    guitest::SaveScreenshot(s.app.m_pMainWnd, "page");
}

TEST_F(HtmlPageView, NewPageShowsTheHomePage) {
    CStartedProgram s;
    ASSERT_TRUE(s.started);
    auto* doc = dynamic_cast<CHtmlPageDoc*>(s.app.m_pHtmlPageTemplate->OpenDocumentFile(nullptr));
    ASSERT_NE(doc, nullptr);
    CHtmlPageView* view = ViewOf(doc);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(doc->GetTitle(), "Veskor Home");
    EXPECT_EQ(view->GetLocationURL(), home.toString().toStdString());
    QTRY_COMPARE_WITH_TIMEOUT(view->url(), home, 20000);
    const QPoint middle(view->width() / 2, view->height() / 2);
    QTRY_COMPARE_WITH_TIMEOUT(view->grab().toImage().pixelColor(middle), QColor("#204080"), 20000);
    guitest::SaveScreenshot(view, "home");
}

TEST_F(HtmlPageView, ScriptAddressFromAFileShowsTheHomePage) {
    CStartedProgram s({QString::fromStdString(
        WriteWorkspace(dir, {Page("Tide tables", "javascript:document.body.style.background='red'"),
                             Page("Archive", "ftp://example.org/pub/")}))});
    ASSERT_TRUE(s.started);
    const std::vector<CHtmlPageDoc*> pages = s.Pages();
    ASSERT_EQ(pages.size(), 2u);
    for (CHtmlPageDoc* doc : pages) {
        CHtmlPageView* view = ViewOf(doc);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(doc->m_strURL, home.toString().toStdString());
        EXPECT_EQ(view->GetLocationURL(), home.toString().toStdString());
        QTRY_COMPARE_WITH_TIMEOUT(view->url(), home, 20000);
    }
}
