// The data windows' frame: toolbars, panes and their views, the buttons
// each instrument records data for, playback through the profiles, the
// routing of commands and the views' queued messages.
#include "app/childframe.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QTest>
#include <QToolBar>
#include <memory>
#include <vector>

#include "app/procsettingspsh.h"
#include "documents/bursttsdoc.h"
#include "documents/bursttsprocdoc.h"
#include "documents/charts/pecontourview.h"
#include "documents/conttsdoc.h"
#include "documents/htmlpagedoc.h"
#include "documents/ondrelguidoc.h"
#include "resources/commands.h"
#include "tests/app/apptest.h"
#include "tests/fixtures/currentplanfile.h"
#include "tests/fixtures/documents/planfilewriter.h"
#include "tests/fixtures/fixtures.h"
#include "tests/gui/guitest.h"

namespace {

// A view of a class of the program's, by name, that takes some commands
// and sends the views' messages.
class CFakeView : public QLabel, public CView, public CCommandTarget {
    Q_OBJECT

  public:
    // Each id gets a handler that only appends the id to ran, so a test sees which view took a
    // command and how often. The handlers hold this, so the view must stay where it was created;
    // the factories here make it on the heap for that.
    CFakeView(const char* className, std::vector<unsigned> commands) : m_className(className) {
        setText(QString::fromUtf8(className));
        setAlignment(Qt::AlignCenter);
        setMinimumSize(120, 60);
        for (unsigned id : commands) m_commands.Add(id, [this, id] { ran.push_back(id); });
    }
    const char* GetRuntimeClassName() const override { return m_className; }

    // Ids in the order they ran. Tests compare the whole list, so a command delivered twice fails
    // as surely as one not delivered.
    std::vector<unsigned> ran;

  signals:
    // The kind comes first, then the four limits. The time-series class logs the same five values
    // in that order, with the kind turned into a double.
    void VisibleRangeChanged(int kind, double xMin, double xMax, double yMin, double yMax);
    void GoToIndexRequested(int index);
    void CellMarkersChanged(int quantity);
    void TimeMarkersChanged();

  private:
    // Only the pointer is kept, so the name must outlive the view. The tests pass string literals.
    const char* m_className;
};

// What the frame asked of the views' classes.
struct SViewLog {
    // The lambdas registered in SetUp fill these lists, not the views. An entry therefore shows
    // that the frame called a class's operation, and the entry is the class name it was registered
    // under.
    std::vector<std::string> reloads;
    std::vector<int> positions;
    // One row for each syncAxes call: kind, then the four limits. A range of kind 2 from 1 to 2
    // and 3 to 4 gives {2, 1, 2, 3, 4}.
    std::vector<std::vector<double>> ranges;
    std::vector<int> cellMarkers;
    int timeMarkers = 0;
    // Each entry reads "pane class->main view class", written when the frame links a pane's view
    // to the main view.
    std::vector<std::string> links;
};

// The spacing of the profiles that OpenCurrent writes. The same constant sets the end of the time
// range it asks for, so the two stay in step.
constexpr int kInterval = 60;  // s

// Counts from the default fixture clock, the same base the plan's profiles use, so At(60) is the
// time of the second profile.
CSystemTime At(int seconds) { return FixtureTime(FixtureClockAfter(FixtureClock{}, seconds)); }

// Waits for a condition as the event loop runs, up to a limit.
template <class Condition>
bool WaitFor(Condition done, int limitMs) {
    // Polls every 10 ms. qWait runs the event loop, so timers fire and queued messages arrive
    // meanwhile. The condition is evaluated once more on return, so one that comes true during the
    // last wait still counts.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) QTest::qWait(10);
    return done();
}

// A started application with logging view classes, new for each test. The order of the members
// matters: prompt is declared before app and so outlives it, and templates is declared last and so
// goes first. The registered lambdas hold a pointer to this fixture, which is why TearDown takes
// the classes out again.
class ChildFrame : public ::testing::Test {
  protected:
    void SetUp() override {
        // Has to come before InitInstance, because the setting it writes is what keeps the
        // start-up dialog from opening there.
        apptest::SuppressStartupDialog();
        QApplication::setQuitOnLastWindowClosed(false);
        ASSERT_TRUE(app.InitInstance({QStringLiteral("marevisk")}));
        app.m_pMainWnd->resize(1100, 760);
        // Builds the operations of a pane's class. The name and the commands are captured by
        // value, since the operations are called long after SetUp has returned, and every view
        // created gets its own copy of the commands.
        auto paneClass = [this](const char* name, std::vector<unsigned> commands) {
            CChildFrame::SViewClass ops;
            ops.create = [name, commands] { return std::make_unique<CFakeView>(name, commands); };
            ops.reloadGraph = [this, name](CView&) { log.reloads.push_back(name); };
            ops.linkMainView = [this, name](CView&, CView* main) {
                log.links.push_back(std::string(name) + "->" + main->GetRuntimeClassName());
            };
            return ops;
        };
        // The one class with syncAxes and cellMarkersChanged, so log.ranges and log.cellMarkers
        // tell of the time-series pane alone. Its views also take command 32968.
        CChildFrame::SViewClass timeSeries = paneClass("CContTSView", {32968});
        timeSeries.syncAxes = [this](CView&, int kind, double a, double b, double c, double d) {
            log.ranges.push_back({double(kind), a, b, c, d});
        };
        timeSeries.cellMarkersChanged = [this](CView&, int q) { log.cellMarkers.push_back(q); };
        CChildFrame::RegisterViewClass("CContTSView", timeSeries);
        // The one class that counts timeMarkersChanged, so log.timeMarkers tells how often the
        // profile pane was told.
        CChildFrame::SViewClass profile = paneClass("CProfileView", {});
        profile.timeMarkersChanged = [this](CView&) { ++log.timeMarkers; };
        CChildFrame::RegisterViewClass("CProfileView", profile);
        CChildFrame::RegisterViewClass("CBurstView", paneClass("CBurstView", {33030}));
        CChildFrame::RegisterViewClass("CBurstProcView", paneClass("CBurstProcView", {33046}));
        CChildFrame::RegisterViewClass("CBurstContourView",
                                       paneClass("CBurstContourView", {33048}));
        // Registered without create, because this is a main view and the document template makes
        // it. It has no reloadGraph either, so its name does not turn up in log.reloads;
        // log.positions is what it leaves behind.
        CChildFrame::SViewClass contour;
        contour.showPosition = [this](CView&, int index) { log.positions.push_back(index); };
        CChildFrame::RegisterViewClass("CPEContourView", contour);
    }
    void TearDown() override {
        // Templates go while the application and the view classes still exist. Unregistering then
        // drops the lambdas that point into this fixture; a later test's frames would otherwise
        // call into a destroyed object.
        templates.clear();
        CChildFrame::UnregisterViewClasses();
    }

    // A template of a document class with its main view.
    CMyMultiDocTemplate& Template(DocumentFactory document, const char* mainView,
                                  std::vector<unsigned> commands = {}) {
        // Each call adds a template of its own. The vector holds pointers, so the reference
        // returned stays valid when later calls make the vector grow.
        templates.push_back(std::make_unique<CMyMultiDocTemplate>(
            kDocTemplateResource, std::move(document), app.ChildFrameFactory(),
            [mainView, commands] { return std::make_unique<CFakeView>(mainView, commands); }));
        return *templates.back();
    }
    // A current document on a plan of that many one-minute profiles, shown
    // (in the program's contour view, or in a view standing in for it).
    CContTSDoc* OpenCurrent(int profiles, bool contourView = false) {
        // Writes the plan first, then opens an empty document with its frame, and reads the data
        // into it last. With 4 profiles the clocks are 0, 60, 120 and 180 s, and the range asked
        // for runs from 0 to 240 s, which takes in the last profile.
        CCurrentPlanWriter w(FixtureCurrentPlan{});
        for (int i = 0; i < profiles; ++i) {
            FixtureProfile p(3, 4);
            p.clock = FixtureClockAfter(FixtureClock{}, i * kInterval);
            w.Profile(p);
        }
        // The counter gives each plan its own file name, so a test can open two documents without
        // the second overwriting the data of the first.
        const std::string path = dir.File("plan" + std::to_string(++plans) + ".klp");
        EXPECT_TRUE(w.WriteTo(path));
        CMyMultiDocTemplate* tmpl = nullptr;
        if (contourView) {
            // Added by hand because Template always creates a CFakeView, and this case needs the
            // program's own view.
            templates.push_back(std::make_unique<CMyMultiDocTemplate>(
                kDocTemplateResource, &CContTSDoc::CreateObject, app.ChildFrameFactory(),
                [] { return std::make_unique<CPEContourView>(); }));
            tmpl = templates.back().get();
        } else {
            // The fake goes by the contour view's class name, so the frame finds the operations
            // registered for it. Command 33002 is its own, which lets a test tell the main view
            // from the panes.
            tmpl = &Template(&CContTSDoc::CreateObject, "CPEContourView", {33002});
        }
        // A null path makes a document without a file. The frame, its toolbars and its panes
        // therefore exist before any data are read.
        auto* doc = static_cast<CContTSDoc*>(tmpl->OpenDocumentFile(nullptr, true));
        CSystemTime from, to;
        EXPECT_TRUE(doc->OpenDataFile(path, At(0), At(profiles * kInterval), from, to, nullptr));
        // The frame and its views were made on an empty document, so they are told of the data
        // only now.
        doc->UpdateAllViews(nullptr, 1);
        return doc;
    }
    // The first frame of the document. Null for a null document, one without frames, or a frame of
    // another class.
    static CChildFrame* FrameOf(CDocument* doc) {
        return doc && !doc->GetFrames().empty() ? dynamic_cast<CChildFrame*>(doc->GetFrames()[0])
                                                : nullptr;
    }
    // Null when the main view is not a CFakeView, as after OpenCurrent with contourView set.
    static CFakeView* MainViewOf(CChildFrame* frame) {
        return dynamic_cast<CFakeView*>(frame->GetActiveView());
    }
    // Asks whether the toolbar would show if the frame's inner window did. Plain isVisible would
    // also depend on the windows around it, and so on whether they have been shown yet.
    static bool Shown(CChildFrame* frame, unsigned toolbar) {
        return frame->GetToolbar(toolbar)->isVisibleTo(frame->GetInnerWindow());
    }

    CScriptedPrompt prompt;
    COndrelGUIApp app;
    CScratchDir dir;
    int plans = 0;
    SViewLog log;
    std::vector<std::unique_ptr<CMyMultiDocTemplate>> templates;
};

}  // namespace

TEST_F(ChildFrame, ToolbarsAndPanes) {
    CContTSDoc* doc = OpenCurrent(3);
    CChildFrame* frame = FrameOf(doc);
    ASSERT_NE(frame, nullptr);
    // Matched by index with the names below. Toolbars 214 and 221 share a title, so the id and not
    // the title tells them apart.
    const unsigned ids[] = {208, 210, 211, 212, 213, 214, 221, 228};
    const char* names[] = {"Current",         "Profile",       "Wave header",   "Wave burst",
                           "Wave parameters", "Wave spectrum", "Wave spectrum", "Dir spectrum"};
    for (size_t i = 0; i < std::size(ids); ++i) {
        QToolBar* bar = frame->GetToolbar(ids[i]);
        ASSERT_NE(bar, nullptr) << ids[i];
        EXPECT_EQ(bar->windowTitle().toStdString(), names[i]);
    }
    EXPECT_EQ(frame->GetInnerWindow()->toolBarArea(frame->GetToolbar(208)), Qt::LeftToolBarArea);
    EXPECT_EQ(frame->GetInnerWindow()->toolBarArea(frame->GetToolbar(210)), Qt::RightToolBarArea);
    // A toolbar's separators are actions in Qt too, so the count takes in any there are.
    EXPECT_EQ(frame->GetToolbar(208)->actions().size(), 34);
    EXPECT_EQ(frame->GetButton(33048)->toolTip(), "AST direction spectrum");
    EXPECT_EQ(frame->GetButton(33048)->text(), "ASTdirection spectrum");

    // A current document: its two toolbars; the profile pane, no contour.
    EXPECT_TRUE(Shown(frame, 208));
    EXPECT_TRUE(Shown(frame, 210));
    for (unsigned id : {211u, 212u, 213u, 214u, 221u, 228u}) EXPECT_FALSE(Shown(frame, id)) << id;
    EXPECT_EQ(frame->GetPane(32792)->windowTitle(), "Timeseries");
    EXPECT_EQ(frame->GetPane(32793)->windowTitle(), "Profile");
    // The pane exists for every document and is only hidden here. No view is made for it, as the
    // null GetPaneView(32794) further down shows.
    EXPECT_TRUE(frame->GetPane(32794)->isHidden());
    // The panes' views came with the panes, on the frame's document.
    CView* series = frame->GetPaneView(32792);
    CView* profile = frame->GetPaneView(32793);
    ASSERT_NE(series, nullptr);
    ASSERT_NE(profile, nullptr);
    EXPECT_STREQ(series->GetRuntimeClassName(), "CContTSView");
    EXPECT_STREQ(profile->GetRuntimeClassName(), "CProfileView");
    EXPECT_EQ(series->GetDocument(), doc);
    EXPECT_EQ(series->GetParentFrame(), frame);
    EXPECT_EQ(frame->GetPaneView(32794), nullptr);
    // The order in which the panes are linked is not part of the check. The number is: a third
    // link, say from the hidden pane, would fail the comparison.
    std::sort(log.links.begin(), log.links.end());
    EXPECT_EQ(log.links, (std::vector<std::string>{"CContTSView->CPEContourView",
                                                   "CProfileView->CPEContourView"}));
    EXPECT_EQ(frame->GetMainView(), frame->GetActiveView());
    // As the user sees it once the window has been laid out.
    QCoreApplication::processEvents();
    // Looks at the button's widget, not the action's flag, so it needs the layout that the event
    // loop has just done. HiddenButtonsFollowThePlan covers the flags.
    EXPECT_FALSE(frame->GetToolbar(208)->widgetForAction(frame->GetButton(32979))->isVisible());
    guitest::SaveScreenshot(app.m_pMainWnd, "current");
}

TEST_F(ChildFrame, WaveDocumentsToolbarsAndPanes) {
    // One wave document class with what its frame must show. The lists shown and column hold the
    // same toolbars, but column is in screen order: the second case has 214 above 213. A null
    // seriesView means the time-series pane gets no view.
    struct Case {
        DocumentFactory document;
        const char* mainView;
        std::vector<unsigned> shown;
        std::vector<unsigned> column;  // top to bottom at the right
        const char* seriesView;
    };
    const Case cases[] = {
        {&CBurstTSDoc::CreateObject,
         "CBurstTSView",
         {211, 212, 221, 228},
         {211, 212, 221, 228},
         "CBurstView"},
        {&CBurstTSProcDoc::CreateObject,
         "CPEContourView",
         {213, 214, 221, 228},
         {214, 213, 221, 228},
         nullptr},
    };
    for (const Case& c : cases) {
        // The documents are opened without data, so the toolbars and panes checked here follow
        // from the class of the document alone.
        CDocument* doc = Template(c.document, c.mainView).OpenDocumentFile(nullptr, true);
        CChildFrame* frame = FrameOf(doc);
        ASSERT_NE(frame, nullptr);
        // Goes through all eight toolbars, so one that shows without belonging to the document is
        // caught as well.
        for (unsigned id : {208u, 210u, 211u, 212u, 213u, 214u, 221u, 228u}) {
            const bool shown = std::find(c.shown.begin(), c.shown.end(), id) != c.shown.end();
            EXPECT_EQ(Shown(frame, id), shown) << c.mainView << " " << id;
        }
        // Each toolbar of the column below the one before it.
        int y = -1;
        // The start value -1 lets the first toolbar sit at the very top. The comparison is strict,
        // so two toolbars side by side in one row fail.
        for (unsigned id : c.column) {
            QToolBar* bar = frame->GetToolbar(id);
            EXPECT_EQ(frame->GetInnerWindow()->toolBarArea(bar), Qt::RightToolBarArea);
            EXPECT_GT(bar->geometry().top(), y) << id;
            y = bar->geometry().top();
        }
        EXPECT_EQ(frame->GetPane(32793)->windowTitle(), "Energy spectrum");
        EXPECT_EQ(frame->GetPane(32794)->windowTitle(), "Spectrum contour");
        EXPECT_FALSE(frame->GetPane(32794)->isHidden());
        // Both views are used through their pointers next, so a null one has to end the test here.
        ASSERT_TRUE(frame->GetPaneView(32793) && frame->GetPaneView(32794)) << c.mainView;
        EXPECT_STREQ(frame->GetPaneView(32793)->GetRuntimeClassName(), "CBurstProcView");
        EXPECT_STREQ(frame->GetPaneView(32794)->GetRuntimeClassName(), "CBurstContourView");
        if (c.seriesView)
            EXPECT_STREQ(frame->GetPaneView(32792)->GetRuntimeClassName(), c.seriesView);
        else
            EXPECT_EQ(frame->GetPaneView(32792), nullptr);
        // The view sheet is the wave document's; the processing sheet
        // shows the wave page.
        EXPECT_EQ(app.m_viewSettingsSheet->GetBoundDocument(), doc);
        // Wave documents give the sheet 3 pages where current documents give 4, and processing
        // page 1 where those give 0; see ActivationBindsTheViewSheet.
        EXPECT_EQ(app.m_viewSettingsSheet->GetPageCount(), 3);
        EXPECT_EQ(app.m_procSettingsSheet->GetActiveIndex(), 1);
    }
    QCoreApplication::processEvents();
    guitest::SaveScreenshot(app.m_pMainWnd, "wave");
}

TEST_F(ChildFrame, WebPageHasNeitherPanesNorToolbars) {
    // Opened first so that the sheet is already bound when the web page's frame becomes the active
    // one.
    CContTSDoc* data = OpenCurrent(2);
    CDocument* page =
        Template(&CHtmlPageDoc::CreateObject, "CHtmlView").OpenDocumentFile(nullptr, true);
    CChildFrame* frame = FrameOf(page);
    ASSERT_NE(frame, nullptr);
    for (unsigned pane : CChildFrame::kPanes) EXPECT_TRUE(frame->GetPane(pane)->isHidden()) << pane;
    for (unsigned id : {208u, 210u, 211u, 212u, 213u, 214u, 221u, 228u})
        EXPECT_FALSE(Shown(frame, id)) << id;
    // The sheets stay with the data document.
    EXPECT_EQ(app.m_viewSettingsSheet->GetBoundDocument(), data);
}

TEST_F(ChildFrame, ActivationBindsTheViewSheet) {
    CContTSDoc* first = OpenCurrent(2);
    // Opening a document activates its frame, so the sheet moves to the second one without any
    // further call.
    CContTSDoc* second = OpenCurrent(2);
    EXPECT_EQ(app.m_viewSettingsSheet->GetBoundDocument(), second);
    EXPECT_EQ(app.m_viewSettingsSheet->GetPageCount(), 4);
    EXPECT_EQ(app.m_procSettingsSheet->GetActiveIndex(), 0);
    // Activation takes effect within the call: the sheet is checked at once, with no turn of the
    // event loop between.
    app.m_pMainWnd->GetMdiArea()->setActiveSubWindow(FrameOf(first));
    EXPECT_EQ(app.m_viewSettingsSheet->GetBoundDocument(), first);
}

TEST_F(ChildFrame, HiddenButtonsFollowThePlan) {
    CChildFrame* frame = FrameOf(OpenCurrent(2));
    // The flag of the action itself. It does not depend on whether the toolbar or the window is on
    // screen.
    auto hidden = [frame](unsigned id) { return !frame->GetButton(id)->isVisible(); };
    struct Case {
        // The two application fields that decide, newer for m_bQv3rtPlatform and beams for
        // m_nBeams. Buttons in neither list are not checked for that case.
        bool newer;
        int beams;
        std::vector<unsigned> hidden;
        std::vector<unsigned> shown;
    };
    // The cases run in order on one frame, so each also checks the change from the one before.
    // Button 33013 is shown, hidden, shown and hidden again: it needs the newer platform and 4
    // beams. Button 32985 is hidden in the second case only, as it needs just the newer platform,
    // and 33001 is the reverse, shown in that case only.
    const Case cases[] = {
        {true, 4, {33001, 33027, 33028, 33029}, {32979, 32983, 32985, 32989, 32992, 33013, 33033}},
        {false,
         3,
         {32979, 32983, 32985, 32986, 32987, 32988, 32989, 32992, 33013, 33017, 33019, 33022, 33023,
          33033},
         {33001, 33027, 33028, 33029, 32984, 33018}},
        // A plan that records them shows them again.
        {true, 4, {33001}, {32979, 32985, 33013, 33019, 33033}},
        {true, 3, {33001, 32979, 32983, 32988, 33013, 33017, 33022}, {32985, 33019, 33033}},
    };
    for (const Case& c : cases) {
        app.m_bQv3rtPlatform = c.newer;
        app.m_nBeams = c.beams;
        // The fields are set directly, which tells the frame nothing. Activation is the step that
        // works out the buttons again.
        frame->OnMDIActivate();
        for (unsigned id : c.hidden) EXPECT_TRUE(hidden(id)) << c.newer << c.beams << " " << id;
        for (unsigned id : c.shown) EXPECT_FALSE(hidden(id)) << c.newer << c.beams << " " << id;
    }
}

TEST_F(ChildFrame, PlaybackStepsAndStopsAtTheEnd) {
    CContTSDoc* doc = OpenCurrent(4);
    CChildFrame* frame = FrameOf(doc);
    ASSERT_EQ(doc->GetProfileCount(), 4);
    // The interval checked below comes from this setting, so a changed default stops the test here
    // and not at a puzzling later line.
    ASSERT_EQ(doc->m_viewSettings.PlaybackRateMs, 500);
    frame->OnPlay();
    EXPECT_EQ(frame->GetPlayState(), CChildFrame::kPlaying);
    EXPECT_EQ(frame->GetTimerId(), CChildFrame::kPlaybackTimerId);
    EXPECT_EQ(frame->GetTimerInterval(), 500);
    // The timer moves the document by itself.
    EXPECT_TRUE(WaitFor([doc] { return doc->GetCurrentProfile() == 1; }, 3000));
    // Called directly so the test need not wait 500 ms a step. The event loop does not run between
    // these calls, so the real timer adds no step of its own. Profile 1 becomes 2, then 3, the
    // last of the four, and playback is still on.
    frame->OnTimer();
    frame->OnTimer();
    EXPECT_EQ(doc->GetCurrentProfile(), 3);
    EXPECT_EQ(frame->GetPlayState(), CChildFrame::kPlaying);
    // The step past the last profile stops and shows the first again.
    frame->OnTimer();
    EXPECT_EQ(doc->GetCurrentProfile(), 0);
    EXPECT_EQ(frame->GetPlayState(), CChildFrame::kStopped);
    // Id 0 means that no timer is running.
    EXPECT_EQ(frame->GetTimerId(), 0);

    // By the playback step.
    doc->m_viewSettings.PlaybackStep = 2;
    // Starts from profile 0 with a step of 2: the first tick goes to 2, and the next would go to
    // 4, past the last index 3, so playback stops and returns to 0.
    frame->OnPlay();
    frame->OnTimer();
    EXPECT_EQ(doc->GetCurrentProfile(), 2);
    frame->OnTimer();
    EXPECT_EQ(doc->GetCurrentProfile(), 0);
    EXPECT_EQ(frame->GetPlayState(), CChildFrame::kStopped);
    // Each step reloads the profile pane and tells the contour view; a step
    // past the end stays on the last profile, then the stop goes to the
    // first.
    QCoreApplication::processEvents();
    EXPECT_EQ(log.positions, (std::vector<int>{1, 2, 3, 3, 0, 2, 3, 0}));
    // One reload for each entry of log.positions, including the clamped step and the return to the
    // first profile.
    EXPECT_EQ(std::count(log.reloads.begin(), log.reloads.end(), "CProfileView"), 8);
}

TEST_F(ChildFrame, PlayTwicePauseThenPlay) {
    CContTSDoc* doc = OpenCurrent(4);
    CChildFrame* frame = FrameOf(doc);
    frame->OnPlay();
    // Changed while playing, to show that a second OnPlay leaves the running timer alone: the
    // interval stays 500. The new rate is read when playback starts again after the pause, which
    // gives 200.
    doc->m_viewSettings.PlaybackRateMs = 200;
    frame->OnPlay();
    EXPECT_EQ(frame->GetTimerInterval(), 500);
    EXPECT_EQ(frame->GetPlayState(), CChildFrame::kPlaying);
    frame->OnPause();
    EXPECT_EQ(frame->GetPlayState(), CChildFrame::kPaused);
    EXPECT_EQ(frame->GetTimerId(), 0);
    frame->OnPlay();
    EXPECT_EQ(frame->GetTimerInterval(), 200);
    // A rate of 0 ms still leaves the event loop room.
    frame->OnPause();
    doc->m_viewSettings.PlaybackRateMs = 0;
    frame->OnPlay();
    EXPECT_EQ(frame->GetTimerInterval(), CChildFrame::kMinTimerIntervalMs);
    frame->OnStop();
    EXPECT_EQ(frame->GetPlayState(), CChildFrame::kStopped);
    EXPECT_EQ(frame->GetTimerInterval(), 0);
}

TEST_F(ChildFrame, NavigationCommands) {
    CContTSDoc* doc = OpenCurrent(5);
    CMainFrame& main = *app.m_pMainWnd;
    struct Case {
        unsigned command;
        int profile;
    };
    // Each case starts from the profile the one before left, so the order counts. With five
    // profiles the last is 4; previous gives 3, first 0, and two steps forward 1 and 2.
    const Case cases[] = {{ID_PLAY_LAST, 4},
                          {ID_PLAY_PREVIOUS, 3},
                          {ID_PLAY_FIRST, 0},
                          {ID_PLAY_NEXT, 1},
                          {ID_PLAY_NEXT, 2}};
    for (const Case& c : cases) {
        EXPECT_TRUE(main.RouteCommand(c.command)) << c.command;
        EXPECT_EQ(doc->GetCurrentProfile(), c.profile) << c.command;
    }
    // Only a step past the end changes the state.
    EXPECT_EQ(FrameOf(doc)->GetPlayState(), CChildFrame::kStopped);
    // With a CCmdUI the route only asks for the command's state. Playback does not start, which is
    // why stop is still the checked one below.
    CCmdUI play(ID_PLAY_PLAY);
    ASSERT_TRUE(main.OnCmdMsg(ID_PLAY_PLAY, &play));
    EXPECT_TRUE(play.IsEnabled());
    // Compared as an optional, so a handler that never set the check mark fails too, not only one
    // that set it to true.
    EXPECT_EQ(play.m_checked, std::optional<bool>(false));
    CCmdUI stop(ID_PLAY_STOP);
    main.OnCmdMsg(ID_PLAY_STOP, &stop);
    EXPECT_EQ(stop.m_checked, std::optional<bool>(true));
}

TEST_F(ChildFrame, StopOnADocumentWithoutProfiles) {
    auto* doc =
        Template(&CContTSDoc::CreateObject, "CPEContourView").OpenDocumentFile(nullptr, true);
    CChildFrame* frame = FrameOf(doc);
    ASSERT_EQ(static_cast<CContTSDoc*>(doc)->GetProfileCount(), 0);
    // With no profiles the very first tick is already past the end and must stop playback.
    frame->OnPlay();
    frame->OnTimer();
    EXPECT_EQ(frame->GetPlayState(), CChildFrame::kStopped);
    // There is no first or last profile to go to, so these calls must leave the frame stopped and
    // do no more.
    frame->OnStop();
    frame->OnLast();
    EXPECT_EQ(frame->GetPlayState(), CChildFrame::kStopped);
}

TEST_F(ChildFrame, CommandsReachPanesViewDocumentAndFrame) {
    CContTSDoc* doc = OpenCurrent(2);
    CChildFrame* frame = FrameOf(doc);
    auto* series = dynamic_cast<CFakeView*>(frame->GetPaneView(32792));
    ASSERT_NE(series, nullptr);
    // A null CCmdUI runs the command. It reaches the pane's view although the main view is the
    // active one.
    EXPECT_TRUE(frame->OnCmdMsg(32968, nullptr));
    EXPECT_EQ(series->ran, std::vector<unsigned>{32968});
    EXPECT_TRUE(frame->OnCmdMsg(33002, nullptr));
    EXPECT_EQ(MainViewOf(frame)->ran, std::vector<unsigned>{33002});

    struct Case {
        // Handled and enabled are separate answers: {true, false} is a command that finds a
        // handler which then greys it out, as for the burst views this frame does not have.
        unsigned id;
        bool handled;
        bool enabled;
    };
    const Case cases[] = {
        {32968, true, true},   // the time-series view's
        {32969, true, true},   // the range of an existing time-series view
        {33030, true, false},  // the burst view's range: no such view here
        {33048, true, false},
        {32876, true, true},  // the document's processing settings
        {32908, true, true},  // and view settings
        {33127, true, true},  // its data gaps
        {ID_SHOW_RAW_PINGS, true, true},
        {ID_PLAY_NEXT, true, true},  // a contour main view plays
    };
    // Through the whole route: the frame, the main frame, the application.
    for (const Case& c : cases) {
        CCmdUI ui(c.id);
        EXPECT_EQ(app.m_pMainWnd->OnCmdMsg(c.id, &ui), c.handled) << c.id;
        EXPECT_EQ(ui.IsEnabled(), c.enabled) << c.id;
    }
    // Averaged data are not processed again.
    app.m_pWorkspaceDoc->m_bAveragedData = true;
    // A new CCmdUI for each question, since the object keeps the state that a handler has set on
    // it. The command stays handled; only its enabled state changes.
    CCmdUI settings(32876);
    EXPECT_TRUE(app.m_pMainWnd->OnCmdMsg(32876, &settings));
    EXPECT_FALSE(settings.IsEnabled());
    // Put back before the next command, so that it runs on ordinary data again.
    app.m_pWorkspaceDoc->m_bAveragedData = false;
    // The View menu's command reaches the document, which shows its view
    // settings.
    EXPECT_TRUE(app.m_pMainWnd->RouteCommand(ID_VIEW_SETTINGS));
    EXPECT_TRUE(app.m_viewSettingsSheet->isVisible());
    EXPECT_EQ(app.m_viewSettingsSheet->GetBoundDocument(), doc);
}

TEST_F(ChildFrame, ViewMessagesAreQueued) {
    CContTSDoc* doc = OpenCurrent(5);
    CChildFrame* frame = FrameOf(doc);
    // The signals come from the main view, while their effects are looked for in the document and
    // in the panes' operations. The frame stands between them.
    CFakeView* main = MainViewOf(frame);
    emit main->GoToIndexRequested(3);
    emit main->VisibleRangeChanged(2, 1.0, 2.0, 3.0, 4.0);
    emit main->CellMarkersChanged(5);
    emit main->TimeMarkersChanged();
    // Nothing before the sender's handler has returned.
    EXPECT_EQ(doc->GetCurrentProfile(), 0);
    EXPECT_TRUE(log.ranges.empty());
    EXPECT_TRUE(log.cellMarkers.empty());
    EXPECT_EQ(log.timeMarkers, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(doc->GetCurrentProfile(), 3);
    EXPECT_EQ(log.ranges, (std::vector<std::vector<double>>{{2.0, 1.0, 2.0, 3.0, 4.0}}));
    EXPECT_EQ(log.cellMarkers, std::vector<int>{5});
    EXPECT_EQ(log.timeMarkers, 1);
    // The frame's own posts, after clearing markers.
    frame->OnClearProfileGraphs();
    // Each of the two calls posts one message, the first for the time markers and this one for the
    // cell markers. Both counts go from 1 to 2, but only after the event loop has run.
    frame->OnClearTimeseriesGraphs();
    EXPECT_EQ(log.timeMarkers, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(log.timeMarkers, 2);
    EXPECT_EQ(log.cellMarkers.size(), 2u);
}

TEST_F(ChildFrame, ShowRawPingsNeedsPings) {
    CContTSDoc* doc = OpenCurrent(2);
    CChildFrame* frame = FrameOf(doc);
    // The condition the test rests on: with one ping per ensemble there are no raw pings to show,
    // so the request has to leave both the frame's and the document's flag off.
    ASSERT_EQ(doc->GetPingsPerEnsemble(), 1);
    frame->OnShowRawPings();
    EXPECT_FALSE(frame->IsShowRawPings());
    EXPECT_FALSE(doc->m_bShowRawPings);
    // Counted over the whole test, opening the document included, so one reload too many fails as
    // well.
    EXPECT_EQ(std::count(log.reloads.begin(), log.reloads.end(), "CContTSView"), 1);
    app.m_pWorkspaceDoc->m_bAveragedData = true;
    CCmdUI ui(ID_SHOW_RAW_PINGS);
    frame->OnCmdMsg(ID_SHOW_RAW_PINGS, &ui);
    EXPECT_FALSE(ui.IsEnabled());
}

TEST_F(ChildFrame, CustomizeShowsAndHidesToolbars) {
    CChildFrame* frame = FrameOf(OpenCurrent(2));
    ASSERT_TRUE(Shown(frame, 208));
    // Set up before the command is routed, because RouteCommand does not return until the dialog
    // is closed. A failed ASSERT leaves only this lambda; OnNextModal then rejects the dialog, so
    // the test goes on and does not hang.
    apptest::OnNextModal([](QDialog* dialog) {
        QList<QCheckBox*> boxes = dialog->findChildren<QCheckBox*>();
        // One box for each toolbar, in the order of the ids in ToolbarsAndPanes: box 0 is 208 and
        // box 2 is 211, the two checked at the end.
        ASSERT_EQ(boxes.size(), 8);
        EXPECT_EQ(boxes[0]->text(), "Current");
        EXPECT_TRUE(boxes[0]->isChecked());
        EXPECT_FALSE(boxes[2]->isChecked());
        boxes[0]->setChecked(false);
        boxes[2]->setChecked(true);
        dialog->accept();
    });
    EXPECT_TRUE(app.m_pMainWnd->RouteCommand(ID_CUSTOMIZE));
    EXPECT_FALSE(Shown(frame, 208));
    EXPECT_TRUE(Shown(frame, 211));
}

TEST_F(ChildFrame, WithTheContourView) {
    CContTSDoc* doc = OpenCurrent(6, true);
    CChildFrame* frame = FrameOf(doc);
    auto* contour = dynamic_cast<CPEContourView*>(frame->GetMainView());
    // Null if the frame had a CFakeView here, so this also proves that the program's own view is
    // in use.
    ASSERT_NE(contour, nullptr);
    CPEContourGraph* graph = contour->GetContourGraph();
    ASSERT_NE(graph, nullptr);
    CMainFrame& main = *app.m_pMainWnd;

    // The selection mode reaches the view.
    EXPECT_TRUE(main.RouteCommand(ID_SELECT_PROFILE));
    EXPECT_EQ(frame->GetSelectionMode(), CChildFrame::kSelectProfile);
    EXPECT_EQ(contour->GetSelectionMode(), CChildFrame::kSelectProfile);
    // The same command again switches the mode off.
    EXPECT_TRUE(main.RouteCommand(ID_SELECT_PROFILE));
    EXPECT_EQ(contour->GetSelectionMode(), CChildFrame::kSelectNone);

    // A step marks the current profile in the contour, once posted.
    CCmdUI clear(ID_CLEAR_PROFILE_GRAPHS);
    main.OnCmdMsg(ID_CLEAR_PROFILE_GRAPHS, &clear);
    EXPECT_FALSE(clear.IsEnabled());
    EXPECT_TRUE(main.RouteCommand(ID_PLAY_NEXT));
    // Still empty right after the command, since the mark is made by a posted message and the
    // event loop has not run yet.
    EXPECT_EQ(graph->m_vertAnnotations.GetCount(), 0);
    // The view tells the frame in turn, which tells the profile pane.
    EXPECT_TRUE(WaitFor([&] { return log.timeMarkers == 1; }, 1000));
    EXPECT_EQ(graph->m_vertAnnotations.GetCount(), 1);
    clear = CCmdUI(ID_CLEAR_PROFILE_GRAPHS);
    main.OnCmdMsg(ID_CLEAR_PROFILE_GRAPHS, &clear);
    EXPECT_TRUE(clear.IsEnabled());
    EXPECT_TRUE(main.RouteCommand(ID_CLEAR_PROFILE_GRAPHS));
    // Clearing empties the graph within the call. Only the notice to the profile pane is posted,
    // hence the wait on the next check.
    EXPECT_EQ(graph->m_vertAnnotations.GetCount(), 0);
    EXPECT_TRUE(WaitFor([&] { return log.timeMarkers == 2; }, 1000));

    // The quantity commands are the contour view's.
    EXPECT_TRUE(main.RouteCommand(33003));
    EXPECT_EQ(graph->GetQuantity(), 1);
    QCoreApplication::processEvents();
    guitest::SaveScreenshot(app.m_pMainWnd, "contour");
}

TEST_F(ChildFrame, LoadingWorkspaceShowsFramesMaximised) {
    // Set around the opening alone. The frame reads it as it is being shown, and stays maximised
    // after the flag is off again.
    app.m_bLoadingWorkspace = true;
    CDocument* doc =
        Template(&CContTSDoc::CreateObject, "CPEContourView").OpenDocumentFile(nullptr, true);
    app.m_bLoadingWorkspace = false;
    EXPECT_TRUE(FrameOf(doc)->isMaximized());
}

#include "childframe_test.moc"
