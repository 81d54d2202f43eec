// Web page documents in the program, without the browser engine (its view
// is tested in test_webview): the settings command while a page is active,
// and a page's frame placed from a workspace file.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMdiArea>
#include <QScreen>
#include <filesystem>
#include <fstream>

#include "app/childframe.h"
#include "documents/htmlpagedoc.h"
#include "documents/ondrelguidoc.h"
#include "tests/app/apptest.h"
#include "tests/fixtures/documents/workspacefixture.h"
#include "tests/fixtures/fixtures.h"

namespace {

// The program with the real page documents, in child frames with a page
// view that shows nothing, and plain documents in frames without a view in
// the place of the raw current ones.
class CPageApp : public COndrelGUIApp {
  protected:
    void CreateDocTemplates() override {
        COndrelGUIApp::CreateDocTemplates();
        m_templates.Add(EDocTemplate::ContTS, std::make_unique<CMyMultiDocTemplate>(
                                                  kDocTemplateResource, &CMyDocument::CreateObject,
                                                  ChildFrameFactory(), nullptr));
        m_templates.Add(EDocTemplate::HtmlPage,
                        std::make_unique<CMyMultiDocTemplate>(
                            kDocTemplateResource, &CHtmlPageDoc::CreateObject, ChildFrameFactory(),
                            [] { return std::make_unique<CHtmlView>(); }));
    }
};

struct CStartedPageApp {
    explicit CStartedPageApp(const QStringList& arguments = {}) {
        apptest::SuppressStartupDialog();
        QApplication::setQuitOnLastWindowClosed(false);
        started = app.InitInstance(QStringList{QStringLiteral("marevisk")} + arguments);
    }
    CMainFrame& Frame() { return *app.m_pMainWnd; }
    bool SettingsEnabled() {
        Frame().UpdateCommandUI();
        const std::vector<QAction*> items = Frame().GetCommandActions(ID_PROCESSING_SETTINGS);
        EXPECT_FALSE(items.empty());
        bool enabled = !items.empty();
        for (QAction* a : items) enabled = enabled && a->isEnabled();
        return enabled;
    }
    CScriptedPrompt prompt;
    CPageApp app;
    bool started = false;
};

}  // namespace

TEST(HtmlPageInTheProgram, SettingsCommandDisabledWhileAPageIsActive) {
    CStartedPageApp s;
    ASSERT_TRUE(s.started);
    EXPECT_FALSE(s.SettingsEnabled());  // no data window

    CDocument* data = s.app.m_pContTSTemplate->OpenDocumentFile(nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(s.SettingsEnabled());

    CDocument* page = s.app.m_pHtmlPageTemplate->OpenDocumentFile(nullptr);
    ASSERT_NE(dynamic_cast<CHtmlPageDoc*>(page), nullptr);
    ASSERT_EQ(s.Frame().GetActiveChildFrame()->GetActiveDocument(), page);
    EXPECT_FALSE(s.SettingsEnabled());

    static_cast<CChildFrame*>(data->GetFrames().front())->ActivateFrame();
    ASSERT_EQ(s.Frame().GetActiveChildFrame()->GetActiveDocument(), data);
    EXPECT_TRUE(s.SettingsEnabled());
    // Averaged data have no settings to change.
    s.app.m_pWorkspaceDoc->m_bAveragedData = true;
    EXPECT_FALSE(s.SettingsEnabled());
}

// A page's placement from a file is applied as far as the screens that
// exist can show it; the document keeps the one it read.
TEST(HtmlPageInTheProgram, RestoredPlacementClampedToTheScreens) {
    CScratchDir dir;
    const std::string plan = dir.File("site_B0.klp");
    std::ofstream(plan, std::ios::binary) << std::string(1024, 'k');
    FixtureWorkspace w;
    w.dataFilePath = w.rawFilePath = plan;
    FixtureDocument page;
    page.documentClass = CHtmlPageDoc::kClassName;
    page.title = "Tide tables";
    page.url = "https://example.org/tides";
    page.placement.showCmd = SW_SHOWNORMAL;
    FixtureDocument far = page, near = page;
    far.placement.rcNormalPosition = {-5000, 20000, -5000 + 4000, 20000 + 3000};
    near.placement.rcNormalPosition = {10, 20, 310, 220};
    w.blocks[0] = {far, near};
    const std::string path = dir.File("site.qpw");
    const std::vector<uint8_t> bytes = WriteFixtureWorkspace(w).bytes;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));

    CStartedPageApp s;
    ASSERT_TRUE(s.started);
    // Windows as they are placed, not as tabs.
    s.Frame().HideTabs();
    ASSERT_TRUE(s.app.OpenWorkspaceOrEmpty(path));
    EXPECT_TRUE(s.prompt.Texts().empty());
    std::vector<CDocument*> list;
    s.app.m_pHtmlPageTemplate->GetDocumentList(list);
    ASSERT_EQ(list.size(), 2u);

    QList<QRect> screens;
    for (QScreen* screen : QGuiApplication::screens()) screens << screen->availableGeometry();
    ASSERT_FALSE(screens.isEmpty());
    const RECT& f = far.placement.rcNormalPosition;
    const QRect clamped =
        ClampToScreens(QRect(f.left, f.top, f.right - f.left, f.bottom - f.top), screens);
    const struct {
        const FixtureDocument& stored;
        QRect shown;
    } expected[] = {{far, clamped}, {near, QRect(10, 20, 300, 200)}};
    for (size_t i = 0; i < list.size(); ++i) {
        auto* doc = dynamic_cast<CHtmlPageDoc*>(list[i]);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->m_framePlacement, expected[i].stored.placement);
        EXPECT_EQ(doc->m_strURL, "https://example.org/tides");
        WINDOWPLACEMENT wp;
        ASSERT_TRUE(doc->GetFramePlacement(wp));
        const RECT& r = wp.rcNormalPosition;
        EXPECT_EQ(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), expected[i].shown) << i;
    }
    // Nowhere outside the screens.
    bool inside = false;
    for (const QRect& screen : screens) inside = inside || screen.contains(clamped);
    EXPECT_TRUE(inside);
}
