// The data windows of the demonstration data set as the program shows them:
// every frame with its main view and the chart views of its panes, the
// frame's messages reaching those views, and a workspace of these frames
// saved, opened and saved again.
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QMdiArea>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/childframe.h"
#include "documents/bursttsdoc.h"
#include "documents/charts/bursttsview.h"
#include "documents/charts/conttsview.h"
#include "documents/charts/pecontourview.h"
#include "documents/charts/profileview.h"
#include "documents/conttsdoc.h"
#include "documents/ondrelguidoc.h"
#include "documents/workspacerecords.h"
#include "platform/chart/chartmodel.h"
#include "platform/chart/render/chartwindow.h"
#include "tests/app/apptest.h"
#include "tests/fixtures/fixtures.h"
#include "tests/gui/guitest.h"
#include "tools/demo/demodataset.h"

namespace {

using apptest::CStartedApp;
using namespace chart;

// The demonstration data set, written once for the program.
const SDemoDataSet& Demo() {
    static CScratchDir dir;
    static const SDemoDataSet set = [] {
        SDemoDataSet s;
        std::string error;
        EXPECT_TRUE(WriteDemoDataSet(dir.File("demo"), s, error)) << error;
        return s;
    }();
    return set;
}

std::vector<char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The templates of the four data documents, in the order of kFrameLayouts.
std::vector<CMyMultiDocTemplate*> DataTemplates(COndrelGUIApp& app) {
    return {app.m_pContTSTemplate, app.m_pContTSProcTemplate, app.m_pBurstTSTemplate,
            app.m_pBurstTSProcTemplate};
}

CChildFrame* FrameOf(CDocument* doc) {
    return doc && !doc->GetFrames().empty() ? dynamic_cast<CChildFrame*>(doc->GetFrames()[0])
                                            : nullptr;
}

// Lets the frames lay themselves out and the views paint (the contour's
// cells are prepared at their paint) and the messages posted meanwhile run.
void Settle(QWidget* w) {
    for (int k = 0; k < 4; ++k) {
        w->grab();
        QTest::qWait(5);
    }
}

// Makes a document's frame the active one, as a click on its tab does.
CChildFrame* Activate(CStartedApp& s, CDocument* doc) {
    CChildFrame* frame = FrameOf(doc);
    if (!frame) return nullptr;
    s.Frame().GetMdiArea()->setActiveSubWindow(frame);
    Settle(&s.Frame());
    return frame;
}

int PointsOf(CView* view) {
    auto* chart = dynamic_cast<CPEView*>(view);
    CPEGraph* graph = chart ? chart->GetFirstGraph() : nullptr;
    return graph && graph->GetChart() ? graph->GetChart()->PointCount() : 0;
}

// The application with its main window at a size that shows the charts
// well, the demonstration workspace opened in it.
struct CDemoApp : CStartedApp {
    explicit CDemoApp(const std::string& workspace) {
        Frame().resize(1400, 900);
        Settle(&Frame());
        opened = app.OpenWorkspaceOrEmpty(workspace);
        Settle(&Frame());
    }
    bool opened = false;
};

// The demonstration opened, and the window of a template's first document
// in front.
struct CDemoWindow : CDemoApp {
    explicit CDemoWindow(CMyMultiDocTemplate* COndrelGUIApp::*tmpl)
        : CDemoApp(Demo().workspacePath) {
        if (opened) frame = Activate(*this, (app.*tmpl)->GetFirstDocument());
    }
    CChildFrame* frame = nullptr;
};

CChartModel* ChartOf(CView* view) {
    auto* chart = dynamic_cast<CPEView*>(view);
    CPEGraph* graph = chart ? chart->GetFirstGraph() : nullptr;
    return graph ? graph->GetChart() : nullptr;
}

// The pixel of a point of a chart's data in its window.
QPoint PixelOf(CChartModel& chart, double x, double y) {
    double px = 0, py = 0;
    EXPECT_TRUE(chart.ConvertCoordinates(0, px, py, x, y, false, false, true));
    return QPoint(static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py)));
}

}  // namespace

// Every data window shows the main view and pane views of its document's
// layout, each with data.
TEST(DataWindows, EveryPaneShowsItsChart) {
    apptest::SuppressStartupDialog();
    CDemoApp s(Demo().workspacePath);
    ASSERT_TRUE(s.started);
    ASSERT_TRUE(s.opened);
    const char* shot[] = {"current", "current_processed", "waves", "waves_processed"};
    const std::vector<CMyMultiDocTemplate*> templates = DataTemplates(s.app);
    for (size_t t = 0; t < templates.size(); ++t) {
        const SFrameLayout& layout = kFrameLayouts[t];
        SCOPED_TRACE(layout.documentClass);
        CDocument* doc = templates[t]->GetFirstDocument();
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(std::string(doc->GetRuntimeClassName()), layout.documentClass);
        CChildFrame* frame = Activate(s, doc);
        ASSERT_NE(frame, nullptr);
        // A current window's profile pane shows the profile at the current
        // position once the document has moved to one.
        if (t < 2) {
            frame->OnNext();
            Settle(&s.Frame());
        }
        ASSERT_NE(frame->GetMainView(), nullptr);
        EXPECT_EQ(std::string(frame->GetMainView()->GetRuntimeClassName()), layout.views[0]);
        for (size_t p = 0; p < CChildFrame::kPanes.size(); ++p) {
            const unsigned pane = CChildFrame::kPanes[p];
            const char* expected = layout.views[p + 1];
            CView* view = frame->GetPaneView(pane);
            if (!expected) {
                EXPECT_EQ(view, nullptr) << pane;
                EXPECT_FALSE(frame->GetPane(pane)->isVisible()) << pane;
                continue;
            }
            ASSERT_NE(view, nullptr) << pane;
            EXPECT_EQ(std::string(view->GetRuntimeClassName()), expected);
            EXPECT_TRUE(frame->GetPane(pane)->isVisible()) << pane;
            EXPECT_GT(PointsOf(view), 0) << expected;
        }
        guitest::SaveScreenshot(&s.Frame(), shot[t]);
    }
}

// A zoom of a current window's contour reaches its time-series and profile
// panes; stepping to the next profile shows that profile in the profile
// pane.
TEST(DataWindows, CurrentWindowMessagesReachThePanes) {
    apptest::SuppressStartupDialog();
    CDemoWindow s(&COndrelGUIApp::m_pContTSTemplate);
    CChildFrame* frame = s.frame;
    ASSERT_NE(frame, nullptr);
    auto* doc = static_cast<CContTSDoc*>(frame->GetActiveDocument());
    auto* contour = dynamic_cast<CPEContourView*>(frame->GetMainView());
    auto* series = dynamic_cast<CContTSView*>(frame->GetPaneView(CChildFrame::kPaneTimeSeries));
    auto* profile = dynamic_cast<CProfileView*>(frame->GetPaneView(CChildFrame::kPaneProfile));
    ASSERT_TRUE(contour && series && profile);
    // Linked to the frame's main view.
    EXPECT_EQ(series->GetContourView(), contour);
    EXPECT_EQ(profile->GetContourView(), contour);

    // A zoom box drawn on the contour in profile selection.
    frame->OnSelectProfile();
    EXPECT_EQ(contour->GetSelectionMode(), CChildFrame::kSelectProfile);
    CChartModel* chart = ChartOf(contour);
    ASSERT_NE(chart, nullptr);
    auto* window = dynamic_cast<QWidget*>(chart->Host());
    ASSERT_NE(window, nullptr);
    const CContourData& d = contour->GetContourData();
    auto cell = [&](int column, int row) {
        return PixelOf(*chart, d.GetX0() + (column + 0.5) * d.GetXStep(),
                       d.GetY0() + (row + 0.5) * d.GetYStep());
    };
    const QPoint from = cell(10, 2), to = cell(40, 7);
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    QTest::mouseMove(window, from + QPoint(20, -10));
    QTest::mouseMove(window, to);
    QTest::mouseRelease(window, Qt::LeftButton, {}, to);
    ASSERT_TRUE(contour->IsZoomed());
    Settle(&s.Frame());
    const SVisibleRange& range = contour->GetVisibleRange();
    EXPECT_LT(range.xMin, range.xMax);
    CPEGraph* seriesGraph = series->GetFirstGraph();
    CPEGraph* profileGraph = profile->GetFirstGraph();
    ASSERT_TRUE(seriesGraph && profileGraph);
    // The time series shows the zoom's time span, the profile its depths.
    EXPECT_EQ(seriesGraph->m_x.min, range.xMin);
    EXPECT_EQ(seriesGraph->m_x.max, range.xMax);
    EXPECT_EQ(profileGraph->m_y.min, range.yMin);
    EXPECT_EQ(profileGraph->m_y.max, range.yMax);
    guitest::SaveScreenshot(&s.Frame(), "zoomed");
    ASSERT_TRUE(contour->OnCmdMsg(CPEView::kCmdZoomOut));
    Settle(&s.Frame());

    // Next: the contour marks the current profile and the profile pane
    // shows it, one profile of the cells' values.
    EXPECT_EQ(PointsOf(profile), 0);
    for (int expected : {1, 2}) {
        frame->OnNext();
        Settle(&s.Frame());
        EXPECT_EQ(doc->GetCurrentProfile(), expected);
        ASSERT_GE(contour->GetCurrentPositionMarker(), 0);
        const CPEAnnotation* mark =
            contour->GetFirstGraph()->m_vertAnnotations.GetAt(contour->GetCurrentPositionMarker());
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->m_text, "|TP" + std::to_string(expected + 1));
        CChartModel* p = ChartOf(profile);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->SubsetCount(), 1);
        EXPECT_EQ(p->PointCount(), doc->GetNumberOfCells());
    }
}

// A raw wave window: a step moves every pane to the next burst and the
// wave header view's cursor onto it; a click on the header view picks a
// burst for the whole window.
TEST(DataWindows, WaveWindowFollowsTheBurst) {
    apptest::SuppressStartupDialog();
    CDemoWindow s(&COndrelGUIApp::m_pBurstTSTemplate);
    CChildFrame* frame = s.frame;
    ASSERT_NE(frame, nullptr);
    auto* doc = static_cast<CBurstTSDoc*>(frame->GetActiveDocument());
    auto* header = dynamic_cast<CBurstTSView*>(frame->GetMainView());
    ASSERT_NE(header, nullptr);
    CChartModel* headerChart = ChartOf(header);
    ASSERT_NE(headerChart, nullptr);
    auto subtitle = [](CView* view) {
        CChartModel* chart = ChartOf(view);
        return chart ? chart->GetText(kSubTitle) : std::string();
    };
    auto cursorAt = [&] {
        double x = 0;
        return headerChart->GetElement(kVertLineAnnotation, 0, &x) ? x : -1.0;
    };
    const unsigned panes[] = {CChildFrame::kPaneTimeSeries, CChildFrame::kPaneProfile,
                              CChildFrame::kPaneSpectrumContour};
    std::vector<std::string> before;
    for (unsigned pane : panes) before.push_back(subtitle(frame->GetPaneView(pane)));
    const std::vector<double> firstSamples = [&] {
        CChartModel* c = ChartOf(frame->GetPaneView(CChildFrame::kPaneTimeSeries));
        return std::vector<double>{c->XValue(0, 0), c->XValue(0, 1)};
    }();

    frame->OnNext();
    Settle(&s.Frame());
    EXPECT_EQ(doc->GetCurrentBurst(), 1);
    EXPECT_EQ(cursorAt(), headerChart->XValue(0, 1));
    // The burst samples start an hour later; the spectra are the next
    // burst's.
    CChartModel* samples = ChartOf(frame->GetPaneView(CChildFrame::kPaneTimeSeries));
    EXPECT_NEAR(samples->XValue(0, 0) - firstSamples[0], 1.0 / 24, 1e-6);
    for (size_t i = 1; i < std::size(panes); ++i)
        EXPECT_NE(subtitle(frame->GetPaneView(panes[i])), before[i]) << panes[i];

    // Profile selection: a click on the header chart at the fifth burst.
    frame->OnSelectProfile();
    auto* window = dynamic_cast<QWidget*>(headerChart->Host());
    ASSERT_NE(window, nullptr);
    double y = 0;
    headerChart->GetElement(kYData, 4, &y);
    const QPoint at = PixelOf(*headerChart, headerChart->XValue(0, 4), y);
    QTest::mouseMove(window, at);
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    Settle(&s.Frame());
    EXPECT_EQ(doc->GetCurrentBurst(), 4);
    EXPECT_EQ(cursorAt(), headerChart->XValue(0, 4));
    EXPECT_NEAR(samples->XValue(0, 0) - firstSamples[0], 4.0 / 24, 1e-6);
}

// A workspace of the four data windows with their panes, saved, opened and
// saved again, gives the same bytes; the views read their graphs back.
TEST(DataWindows, WorkspaceOfTheWindowsRoundTrips) {
    apptest::SuppressStartupDialog();
    CScratchDir dir;
    const std::string first = dir.File("first.qpw"), second = dir.File("second.qpw");
    auto showAll = [](CDemoApp& s) {
        for (CMyMultiDocTemplate* t : DataTemplates(s.app)) Activate(s, t->GetFirstDocument());
    };
    {
        CDemoApp s(Demo().workspacePath);
        ASSERT_TRUE(s.opened);
        showAll(s);
        ASSERT_TRUE(s.app.m_pWorkspaceDoc->OnSaveDocument(first));
    }
    {
        CDemoApp s(first);
        ASSERT_TRUE(s.opened);
        EXPECT_TRUE(s.prompt.Texts().empty());
        const std::vector<CMyMultiDocTemplate*> templates = DataTemplates(s.app);
        for (size_t t = 0; t < templates.size(); ++t) {
            ASSERT_EQ(templates[t]->GetDocumentCount(), 1u);
            CChildFrame* frame = FrameOf(templates[t]->GetFirstDocument());
            ASSERT_NE(frame, nullptr);
            for (size_t p = 0; p < CChildFrame::kPanes.size(); ++p)
                if (kFrameLayouts[t].views[p + 1]) {
                    CView* view = frame->GetPaneView(CChildFrame::kPanes[p]);
                    ASSERT_NE(view, nullptr) << kFrameLayouts[t].views[p + 1];
                    EXPECT_NE(dynamic_cast<CPEView*>(view)->GetFirstGraph(), nullptr)
                        << kFrameLayouts[t].views[p + 1];
                }
        }
        showAll(s);
        ASSERT_TRUE(s.app.m_pWorkspaceDoc->OnSaveDocument(second));
    }
    const std::vector<char> a = ReadBytes(first), b = ReadBytes(second);
    EXPECT_GT(a.size(), ReadBytes(Demo().workspacePath).size());
    EXPECT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b);
}
