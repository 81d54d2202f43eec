// The main frame: title, menus and commands, layout and placement in the
// profile, tabs, view modes, and the data windows' frames in the document
// area.
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "app/childframe.h"
#include "documents/ondrelguidoc.h"
#include "tests/app/apptest.h"
#include "tests/gui/guitest.h"

using apptest::CStartedApp;

namespace {

// Runs each test against a whole started program. Restart replaces that program, so a reference or
// pointer taken from Frame or App before it must not be used afterwards.
class MainFrame : public ::testing::Test {
  protected:
    void SetUp() override {
        // Comes before the start, so that no dialog waits for a user during the test.
        apptest::SuppressStartupDialog();
        s = std::make_unique<CStartedApp>();
        ASSERT_TRUE(s->started);
    }
    CMainFrame& Frame() { return s->Frame(); }
    COndrelGUIApp& App() { return s->app; }
    // Ends this run as the user does, then starts the program again.
    void Restart() {
        // Closing the window first ends the run the way a user would, which is when the next run's
        // settings have to be in the profile. The reset is needed as well: in the assignment
        // alone, the new program would be built while the old one still existed.
        Frame().close();
        s.reset();
        s = std::make_unique<CStartedApp>();
        ASSERT_TRUE(s->started);
    }
    std::unique_ptr<CStartedApp> s;
};

// Returns the texts with their ampersands, so the expected lists spell out the shortcut letters
// too.
QStringList MenuTitles(QMenuBar* bar) {
    QStringList titles;
    for (QAction* a : bar->actions()) titles << a->text();
    return titles;
}

// A view that is a widget, for documents of a test template.
class CWidgetView : public QLabel, public CView {
  public:
    CWidgetView() { setText(QStringLiteral("view")); }
    // Keeps the hint of each update in order, so a test can see which one came last.
    void OnUpdate(CView*, int64_t hint, void*) override { hints.push_back(hint); }
    std::vector<int64_t> hints;
};

}  // namespace

TEST_F(MainFrame, WorkspaceTitle) {
    struct Case {
        const char* before;
        const char* after;
    };
    // The text before " - [" is kept and the rest is built anew from the document's title and the
    // version. "Name - [old]" therefore becomes "Name - [Site A] - v1.01.28" and does not collect
    // a second bracket.
    const Case cases[] = {
        {"Workspace1", "Workspace1 - [Site A] - v1.01.28"},
        {"Name - [old]", "Name - [Site A] - v1.01.28"},
    };
    App().m_pWorkspaceDoc->SetTitle("Site A");
    for (const Case& c : cases) {
        Frame().SetWindowText(c.before);
        Frame().UpdateWorkspaceTitle();
        EXPECT_EQ(Frame().GetWindowText(), c.after) << c.before;
        // The frame's own text and Qt's window title must not drift apart.
        EXPECT_EQ(Frame().windowTitle().toStdString(), c.after);
    }
}

TEST_F(MainFrame, MenusToolbarsAndPane) {
    // With no data window open, the frame has the short menu; DataWindowsInTheDocumentArea shows
    // the longer one.
    EXPECT_EQ(Frame().GetMenuId(), IDR_MAINFRAME);
    EXPECT_EQ(MenuTitles(Frame().menuBar()), (QStringList{"&File", "&View", "&Help"}));
    QToolBar* standard = Frame().GetToolbar(IDR_MAINFRAME);
    QToolBar* data = Frame().GetToolbar(IDR_DATA_TOOLBAR);
    ASSERT_NE(standard, nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(standard->windowTitle(), QStringLiteral("Standard"));
    EXPECT_EQ(data->windowTitle(), QStringLiteral("Data"));
    EXPECT_EQ(Frame().toolBarArea(standard), Qt::TopToolBarArea);
    EXPECT_EQ(Frame().toolBarArea(data), Qt::TopToolBarArea);
    // No break before the data toolbar means that it shares a row with the standard one.
    EXPECT_FALSE(Frame().toolBarBreak(data));

    QDockWidget* pane = Frame().GetPropertiesPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->windowTitle(), QStringLiteral("Properties"));
    EXPECT_EQ(Frame().dockWidgetArea(pane), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(pane->isVisible());

    // The document area shows its windows as tabs along the bottom.
    EXPECT_EQ(Frame().GetMdiArea()->viewMode(), QMdiArea::TabbedView);
    EXPECT_EQ(Frame().GetMdiArea()->tabPosition(), QTabWidget::South);
    EXPECT_TRUE(Frame().AreTabsShown());
    EXPECT_EQ(Frame().GetTabAlignment(), CMainFrame::kTabBottom);
    EXPECT_EQ(Frame().GetTheme(), unsigned(ID_THEME_OFFICE2003));

    // Items: text, shortcut, prompt; the about item names the program.
    QAction* newItem = nullptr;
    // A command can have several actions, one per menu or toolbar. The one whose parent is a menu
    // is wanted here, as the texts below are those of the menu item.
    for (QAction* a : Frame().GetCommandActions(ID_FILE_NEW))
        if (qobject_cast<QMenu*>(a->parent()) && !newItem) newItem = a;
    ASSERT_NE(newItem, nullptr);
    EXPECT_EQ(newItem->text(), QStringLiteral("&New Workspace"));
    EXPECT_EQ(newItem->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    EXPECT_EQ(newItem->statusTip(), QStringLiteral("Create a new workspace"));
    // The toolbar's action is told apart by its icon and parent and is checked by its tool tip.
    // Any other action of the command must show the program's name.
    for (QAction* a : Frame().GetCommandActions(ID_APP_ABOUT))
        if (!a->icon().isNull() && a->parent() == standard) {
            EXPECT_EQ(a->toolTip(), QStringLiteral("About"));
        } else {
            EXPECT_EQ(a->text(), QStringLiteral("&About Marevisk..."));
        }
    // Ctrl+S saves the workspace.
    bool saveFound = false;
    // One action with the shortcut is enough, so the results are joined with or.
    for (QAction* a : Frame().GetCommandActions(ID_FILE_SAVE_WORKSPACE))
        saveFound |= a->shortcut() == QKeySequence(QStringLiteral("Ctrl+S"));
    EXPECT_TRUE(saveFound);

    // A menu prompt goes to the message pane and leaves the others in view.
    QStatusTipEvent tip(QStringLiteral("Create a new workspace"));
    // sendEvent returns only after the event was handled, so the pane can be read on the next
    // line.
    QApplication::sendEvent(&Frame(), &tip);
    EXPECT_EQ(Frame().GetMessagePane()->text(), QStringLiteral("Create a new workspace"));
    EXPECT_TRUE(Frame().GetCompanyPane()->isVisible());
}

TEST_F(MainFrame, CommandsWithoutAHandlerAreDisabled) {
    // The help file has no viewer here: its command is not handled.
    for (QAction* a : Frame().GetCommandActions(ID_HELP_CONTENTS)) EXPECT_FALSE(a->isEnabled());
    for (QAction* a : Frame().GetCommandActions(ID_APP_ABOUT)) EXPECT_TRUE(a->isEnabled());
    // False tells the caller that nothing took the command, which is also why its actions are
    // grey.
    EXPECT_FALSE(Frame().RouteCommand(ID_HELP_CONTENTS));
    // Show Tabs needs an active data window.
    for (QAction* a : Frame().GetCommandActions(ID_SHOW_TABS)) EXPECT_FALSE(a->isEnabled());
}

TEST_F(MainFrame, TabAlignment) {
    // The chosen alignment again changes nothing.
    Frame().SetTabPosition(CMainFrame::kTabBottom);
    // The tabs start at the bottom, so the call above repeats the present alignment and must not
    // hide or move them.
    EXPECT_TRUE(Frame().AreTabsShown());
    Frame().HideTabs();
    // Hiding the tabs switches the document area to free windows; there is no separate flag in Qt
    // for it.
    EXPECT_EQ(Frame().GetMdiArea()->viewMode(), QMdiArea::SubWindowView);
    Frame().SetTabPosition(CMainFrame::kTabBottom);
    // Choosing the alignment already in force does not bring hidden tabs back, unlike the change
    // to the top below.
    EXPECT_FALSE(Frame().AreTabsShown());
    // Another alignment while hidden shows them there.
    Frame().SetTabPosition(CMainFrame::kTabTop);
    EXPECT_TRUE(Frame().AreTabsShown());
    EXPECT_EQ(Frame().GetMdiArea()->tabPosition(), QTabWidget::North);
    // The alignment commands carry radio marks.
    CCmdUI top(ID_TABS_ALIGN_TOP), bottom(ID_TABS_ALIGN_BOTTOM);
    // With a CCmdUI the frame is asked for the command's state and does not carry it out, so the
    // tabs stay at the top for both questions.
    Frame().OnCmdMsg(ID_TABS_ALIGN_TOP, &top);
    Frame().OnCmdMsg(ID_TABS_ALIGN_BOTTOM, &bottom);
    EXPECT_TRUE(top.m_bRadio);
    // m_checked is optional, so comparing it with a filled optional also fails when no handler has
    // set the mark.
    EXPECT_EQ(top.m_checked, std::optional<bool>(true));
    EXPECT_EQ(bottom.m_checked, std::optional<bool>(false));
    // Show Tabs toggles.
    Frame().ShowTabs();
    // ShowTabs takes no argument and turns the present state round: shown to hidden here, and back
    // again below.
    EXPECT_FALSE(Frame().AreTabsShown());
    Frame().ShowTabs();
    EXPECT_TRUE(Frame().AreTabsShown());
}

TEST_F(MainFrame, ViewModeCarriesIntoTheNextRun) {
    // The mode of a first run. The test has to pick another one, or it could not tell a stored
    // mode from the default.
    EXPECT_EQ(Frame().GetViewMode(), CMainFrame::kViewImport);
    Frame().RouteCommand(ID_VIEWMODE_HISTORY);
    EXPECT_EQ(Frame().GetViewMode(), CMainFrame::kViewHistory);
    Restart();
    EXPECT_EQ(Frame().GetViewMode(), CMainFrame::kViewHistory);
    CCmdUI history(ID_VIEWMODE_HISTORY), import(ID_VIEWMODE_IMPORT);
    // Asked after the restart, so the marks must follow the mode that was read back and not only a
    // click.
    Frame().OnCmdMsg(ID_VIEWMODE_HISTORY, &history);
    Frame().OnCmdMsg(ID_VIEWMODE_IMPORT, &import);
    EXPECT_EQ(history.m_checked, std::optional<bool>(true));
    EXPECT_EQ(import.m_checked, std::optional<bool>(false));
}

TEST_F(MainFrame, LayoutAndPlacementKeptInTheProfile) {
    // Leaves any maximized state first, so that the rectangle set next is that of the normal
    // window.
    Frame().showNormal();
    Frame().setGeometry(60, 50, 700, 450);
    QToolBar* data = Frame().GetToolbar(IDR_DATA_TOOLBAR);
    // The toolbar is already in the frame, so this moves it to the left and does not add a second
    // one.
    Frame().addToolBar(Qt::LeftToolBarArea, data);
    Frame().GetPropertiesPane()->hide();
    // Lets the pending move, resize and layout events run before the frame is closed and its state
    // stored.
    QTest::qWait(10);
    Restart();
    {
        // Looks at the stored values themselves, in a block of its own so that the profile object
        // is gone before the frame is used again.
        CProfile profile;
        EXPECT_FALSE(profile.value(kProfileCommandBars).toByteArray().isEmpty());
        EXPECT_FALSE(profile.value(kProfileNormalLayout).toByteArray().isEmpty());
        EXPECT_FALSE(profile.value(kProfileWindowPosition).toByteArray().isEmpty());
        // The view mode was not touched in this test and is still the one of the first run.
        EXPECT_EQ(profile.value(kProfileViewMode).toInt(), 0);
    }
    // The toolbar is fetched anew, since the pointer taken above belonged to the frame that
    // Restart destroyed.
    EXPECT_EQ(Frame().toolBarArea(Frame().GetToolbar(IDR_DATA_TOOLBAR)), Qt::LeftToolBarArea);
    EXPECT_FALSE(Frame().GetPropertiesPane()->isVisible());
    EXPECT_EQ(Frame().geometry(), QRect(60, 50, 700, 450));
    // The pane comes back with its command.
    Frame().RouteCommand(ID_PANE_PROPERTIES);
    EXPECT_TRUE(Frame().GetPropertiesPane()->isVisible());
}

TEST_F(MainFrame, PlacementOffEveryScreenComesBack) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    Frame().showNormal();
    // Far beyond the right and bottom edges, as if the window had been left on a screen that is no
    // longer connected.
    Frame().setGeometry(screen.right() + 3000, screen.bottom() + 2000, 640, 400);
    QTest::qWait(10);
    Restart();
    const QRect placed = Frame().geometry();
    // The whole frame must lie on the screen, not just a corner of it, and the next check shows
    // that it was moved and not shrunk.
    EXPECT_TRUE(screen.contains(placed)) << placed.x() << "," << placed.y();
    EXPECT_EQ(placed.size(), QSize(640, 400));
    guitest::SaveScreenshot(&Frame(), "main");
}

TEST(ClampToScreens, Table) {
    // Two screens side by side: the second begins at x 1920, ends at 3200 and is 56 pixels less
    // high.
    const QList<QRect> two = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    struct Case {
        QRect window;
        QRect placed;
    };
    // The screen that shows most of the window is chosen, or the first if none does, and the
    // window is pushed inside it. At 5000,3000 it goes to 1920-800=1120 and 1080-600=480. At
    // 2500,900 it goes to 3200-800=2400 and 1024-600=424 on the second. At x 1700 only 220 of its
    // 800 pixels are on the first screen, so it moves right to 1920. The last one is larger than
    // the screen and takes the screen's size.
    const Case cases[] = {
        {QRect(100, 100, 800, 600), QRect(100, 100, 800, 600)},     // on a screen: kept
        {QRect(5000, 3000, 800, 600), QRect(1120, 480, 800, 600)},  // off all: onto the first
        {QRect(-900, -700, 800, 600), QRect(0, 0, 800, 600)},
        {QRect(2500, 900, 800, 600), QRect(2400, 424, 800, 600)},  // mostly on the second
        {QRect(1700, 100, 800, 600), QRect(1920, 100, 800, 600)},  // more on the second
        {QRect(10, 10, 4000, 3000), QRect(0, 0, 1920, 1080)},      // larger: shrunk
    };
    for (const Case& c : cases) EXPECT_EQ(ClampToScreens(c.window, two), c.placed) << c.window.x();
    // With no screens to compare with, the rectangle comes back as it was.
    EXPECT_EQ(ClampToScreens(QRect(5, 5, 10, 10), {}), QRect(5, 5, 10, 10));
}

// Data windows: a frame in the document area per document, titled by it,
// with the document menu while one is active; the close box closes the
// document once the close event has returned.
TEST_F(MainFrame, DataWindowsInTheDocumentArea) {
    // A template of the test's own: real documents and the program's real child frames, but a
    // plain label as the view, so no data file is needed.
    CMyMultiDocTemplate tmpl(kDocTemplateResource, &CMyDocument::CreateObject,
                             App().ChildFrameFactory(),
                             [] { return std::make_unique<CWidgetView>(); });
    // No path means a new document, which gets the name "Untitled1".
    CDocument* doc = tmpl.OpenDocumentFile(nullptr, true);
    ASSERT_NE(doc, nullptr);
    QMdiArea* area = Frame().GetMdiArea();
    ASSERT_EQ(area->subWindowList().size(), 1);
    auto* frame = dynamic_cast<CChildFrame*>(area->subWindowList()[0]);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Untitled1"));
    // The view in the centre of the frame's own window, among its toolbars
    // and panes.
    EXPECT_EQ(frame->widget(), frame->GetInnerWindow());
    EXPECT_NE(dynamic_cast<CWidgetView*>(frame->GetInnerWindow()->centralWidget()), nullptr);
    EXPECT_EQ(Frame().GetActiveChildFrame(), frame);
    EXPECT_EQ(Frame().GetMenuId(), IDR_DOCUMENT);
    EXPECT_EQ(MenuTitles(Frame().menuBar()),
              (QStringList{"&File", "&View", "&Processing", "&Data", "&Window", "&Help"}));
    QTabBar* tabs = Frame().GetTabBar();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Untitled1"));
    for (QAction* a : Frame().GetCommandActions(ID_SHOW_TABS)) EXPECT_TRUE(a->isEnabled());

    // A second window of the document: both numbered, the views reload.
    Frame().RouteCommand(ID_WINDOW_NEW);
    // The command opens another frame on the same document and makes no second document; that is
    // why the titles are numbered 1 and 2.
    ASSERT_EQ(area->subWindowList().size(), 2);
    EXPECT_EQ(area->subWindowList()[0]->windowTitle(), QStringLiteral("Untitled1:1"));
    EXPECT_EQ(area->subWindowList()[1]->windowTitle(), QStringLiteral("Untitled1:2"));
    // The cast holds because the template's factory makes only CWidgetView objects. Hint 1 must be
    // the last update each view got, in the old window as well as the new one.
    for (CView* v : doc->GetViews()) EXPECT_EQ(static_cast<CWidgetView*>(v)->hints.back(), 1);
    guitest::SaveScreenshot(&Frame(), "main");

    // Closing one window keeps the document; closing the last closes it.
    area->subWindowList()[1]->close();
    // The close is finished only after its event has returned, so the event loop has to run before
    // the windows are counted.
    QTest::qWait(20);
    ASSERT_EQ(area->subWindowList().size(), 1);
    EXPECT_TRUE(tmpl.HasDocument(doc));
    // With one window left the number goes away again.
    EXPECT_EQ(area->subWindowList()[0]->windowTitle(), QStringLiteral("Untitled1"));
    area->subWindowList()[0]->close();
    QTest::qWait(20);
    // The last window takes its document with it, and with nothing active the frame returns to its
    // short menu.
    EXPECT_EQ(tmpl.GetDocumentCount(), 0u);
    EXPECT_TRUE(area->subWindowList().isEmpty());
    EXPECT_EQ(Frame().GetMenuId(), IDR_MAINFRAME);
}

TEST_F(MainFrame, FramePlacementAndShowCommands) {
    CMyMultiDocTemplate tmpl(kDocTemplateResource, &CMyDocument::CreateObject,
                             App().ChildFrameFactory(),
                             [] { return std::make_unique<CWidgetView>(); });
    CDocument* doc = tmpl.OpenDocumentFile(nullptr, true);
    ASSERT_NE(doc, nullptr);
    auto* frame = dynamic_cast<CChildFrame*>(Frame().GetMdiArea()->subWindowList()[0]);
    ASSERT_NE(frame, nullptr);
    // With tabs each window fills the document area, so a position of its own can be tested only
    // in the free view.
    Frame().HideTabs();
    WINDOWPLACEMENT wp;
    wp.showCmd = SW_SHOWNORMAL;
    // The four values are left, top, right and bottom, while QRect takes a width and a height:
    // 310-10=300 and 220-20=200.
    wp.rcNormalPosition = {10, 20, 310, 220};
    EXPECT_TRUE(frame->SetWindowPlacement(wp));
    EXPECT_EQ(frame->geometry(), QRect(10, 20, 300, 200));
    WINDOWPLACEMENT back;
    EXPECT_TRUE(frame->GetWindowPlacement(back));
    // 44 bytes is the size of the Win32 structure: three 4-byte numbers, two points of 8 bytes and
    // a rectangle of 16.
    EXPECT_EQ(back.length, 44u);
    EXPECT_EQ(back.showCmd, unsigned(SW_SHOWNORMAL));
    EXPECT_EQ(back.rcNormalPosition.right, 310);
    EXPECT_EQ(back.rcNormalPosition.bottom, 220);
    // A damaged rectangle moves nothing.
    wp.rcNormalPosition = {INT32_MIN, 0, INT32_MAX, 100};
    // The width from INT32_MIN to INT32_MAX does not fit in 32 bits. Such a rectangle is ignored
    // and the frame stays where it was.
    frame->SetWindowPlacement(wp);
    EXPECT_EQ(frame->geometry(), QRect(10, 20, 300, 200));
    frame->ShowWindow(SW_SHOWMAXIMIZED);
    EXPECT_TRUE(frame->isMaximized());
    frame->ShowWindow(SW_MINIMIZE);
    EXPECT_TRUE(frame->isMinimized());
    // Hiding is checked through Qt and through the frame's own IsWindowVisible, which have to
    // agree.
    frame->ShowWindow(SW_HIDE);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(frame->IsWindowVisible());
    // The template is local to the test and goes before the program does, so its documents and
    // their frames are closed while it still exists.
    tmpl.CloseAllDocuments(false);
}

// A right click on a tab makes its window the active one and opens the tab
// popup, whose commands act on the tabs.
TEST_F(MainFrame, TabPopup) {
    CMyMultiDocTemplate tmpl(kDocTemplateResource, &CMyDocument::CreateObject,
                             App().ChildFrameFactory(),
                             [] { return std::make_unique<CWidgetView>(); });
    ASSERT_NE(tmpl.OpenDocumentFile(nullptr, true), nullptr);
    ASSERT_NE(tmpl.OpenDocumentFile(nullptr, true), nullptr);
    Frame().resize(800, 500);
    QTest::qWait(20);
    QMdiArea* area = Frame().GetMdiArea();
    ASSERT_EQ(area->subWindowList().size(), 2);
    // The window opened last is active. The click below goes to the first tab, so a change of the
    // active window can be seen.
    EXPECT_EQ(area->activeSubWindow(), area->subWindowList()[1]);
    QTabBar* tabs = Frame().GetTabBar();
    ASSERT_NE(tabs, nullptr);

    QStringList items;
    // The popup may keep control inside the click until it is closed, so a timer has to operate
    // it. The timer is started before the click for that reason.
    auto* timer = new QTimer(&Frame());
    QObject::connect(timer, &QTimer::timeout, [&items, timer] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // The popup may not be open at the first tick; the timer simply tries again 5 ms later.
        if (!popup) return;
        // Stopped before the key press, so that a further tick cannot read the items a second
        // time.
        timer->stop();
        for (QAction* a : popup->actions())
            if (!a->isSeparator()) items << a->text();
        for (QAction* a : popup->actions())
            if (a->text() == QStringLiteral("Align Top")) popup->setActiveAction(a);
        // Return triggers the item made active above and closes the popup, as a user at the
        // keyboard would do it.
        QTest::keyClick(popup, Qt::Key_Return);
    });
    timer->start(5);
    // Tab 0 belongs to the first window, which is not the active one at this point.
    QTest::mouseClick(tabs, Qt::RightButton, {}, tabs->tabRect(0).center());
    QTest::qWait(20);
    // Separators were left out when the texts were gathered, so only the commands and their order
    // are compared.
    EXPECT_EQ(items, (QStringList{"Align Top", "Align Bottom", "Align Left", "Align Right",
                                  "Hide Tabs", "&New Window"}));
    EXPECT_EQ(area->activeSubWindow(), area->subWindowList()[0]);
    // The tabs started at the bottom, so the top alignment shows that the chosen item was carried
    // out and not merely listed.
    EXPECT_EQ(Frame().GetTabAlignment(), CMainFrame::kTabTop);
    EXPECT_EQ(area->tabPosition(), QTabWidget::North);
    tmpl.CloseAllDocuments(false);
}
