// The chart view base on Qt's offscreen platform: its graph factory and
// layout, the notifications reaching its handlers, the popup menu, the
// selection modes, the zoom command and the scaling dialog.
#include "documents/charts/peview.h"

#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <vector>

#include "platform/chart/render/chartwindow.h"
#include "tests/gui/guitest.h"

using namespace chart;

namespace {

// A view that notes which handlers ran.
class CNotedView : public CPEView {
  public:
    void OnChartClick(CPEGraph* graph) override {
        log.push_back("click " + std::to_string(graph->m_controlId));
    }
    void OnChartMouseMove(CPEGraph* graph) override {
        log.push_back("move " + std::to_string(graph->m_controlId));
    }
    void OnUpdate(CView*, int64_t hint, void*) override {
        log.push_back("update " + std::to_string(hint));
    }
    std::vector<std::string> log;
};

CChartWindow* WindowOf(CPEGraph* g) { return dynamic_cast<CChartWindow*>(g->GetChart()->Host()); }

// A graph with one axis of one series, so that its scales can be fixed.
CPEGraph* AddSeriesGraph(CPEView& view, int row, int column) {
    CPEGraph* g = view.AddGraph(row, column, kObjectGraph, &CPEView::NewGraph<CPEGraph>);
    if (!g) return nullptr;
    g->SetupChart();
    CPEAxis* a = g->AddAxis(0, -1);
    a->SetLabels("Speed (m/s)");
    a->AddSubset(0)->SetStyle("Speed", 0x008000, 0x008000, 0, 0, 3);
    g->ApplyAxes();
    CChartModel* c = g->GetChart();
    c->SetInt(kPoints, 3);
    c->SetArray(kXData, {0, 1, 2});
    c->SetArray(kYData, {0.5, 1.5, 1.0});
    g->Reinitialize();
    return g;
}

}  // namespace

TEST(ChartView, FactoryAndLayoutOnTheGrid) {
    CPEView view;
    view.resize(401, 301);
    view.show();
    CPEGraph* a = view.AddGraph(0, 0, kObjectGraph, &CPEView::NewGraph<CPEGraph>);
    CPEGraph* b = view.AddGraph(1, 1, kObjectGraph, &CPEView::NewGraph<CPEGraph>);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->m_controlId, 3000);
    EXPECT_EQ(b->m_controlId, 3001);
    EXPECT_EQ(view.GetGridRows(), 2);
    EXPECT_EQ(view.GetGridColumns(), 2);
    EXPECT_EQ(view.GetFirstGraph(), a);
    EXPECT_EQ(view.FindGraph(b->GetChart()), b);
    // The window is made over the whole client area, then laid out.
    view.resize(402, 302);
    view.resize(401, 301);
    EXPECT_EQ(WindowOf(b)->geometry(), QRect(200, 150, 200, 150));
    EXPECT_EQ(WindowOf(a)->geometry(), QRect(0, 0, 200, 150));
    EXPECT_EQ(view.AddGraph(0, CPEGraph::kMaxGridCells, kObjectGraph, &CPEView::NewGraph<CPEGraph>),
              nullptr);
}

TEST(ChartView, NotificationsReachTheHandlersOfTheGraphThatSentThem) {
    CNotedView view;
    view.resize(600, 400);
    view.show();
    CPEGraph* g = AddSeriesGraph(view, 0, 0);
    ASSERT_NE(g, nullptr);
    CChartWindow* w = WindowOf(g);
    QRect plot = w->AxisRectAt(0)->rect();
    QTest::mouseMove(w, plot.center());
    QTest::mouseClick(w, Qt::LeftButton, {}, plot.center());
    EXPECT_EQ(view.log, (std::vector<std::string>{"move 3000", "click 3000"}));
    // A chart that is not the view's reaches nothing.
    CChartModel stranger;
    view.OnChartNotify(stranger, kNotifyClick);
    EXPECT_EQ(view.log.size(), 2u);
}

// Nothing happens on a menu choice until the chart has prepared its menu
// (and so named the axis under the cursor); then the choices act.
TEST(ChartView, PopupMenuChoices) {
    CNotedView view;
    view.resize(600, 400);
    view.show();
    CPEGraph* g = AddSeriesGraph(view, 0, 0);
    CChartModel* c = g->GetChart();
    EXPECT_EQ(view.GetAxisAtCursor(), -1);
    c->SetInt(kMenuItemChosen, 0);
    view.OnChartNotify(*c, kNotifyMenuCommand);
    EXPECT_TRUE(view.log.empty());

    view.OnChartNotify(*c, kNotifyMenuPrepare);
    EXPECT_EQ(view.GetAxisAtCursor(), 0);
    view.OnChartNotify(*c, kNotifyMenuCommand);
    EXPECT_EQ(view.log, std::vector<std::string>{"update 1"});

    // Fixed scaling toggles the check mark and the axis's scales.
    c->SetInt(kMenuItemChosen, 2);
    view.OnChartNotify(*c, kNotifyMenuCommand);
    double state = 0;
    c->GetElement2(kMenuItemState, 2, 0, &state);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(g->GetAxis(0)->m_leftMode, kScaleModeMinMax);
    view.OnChartNotify(*c, kNotifyMenuCommand);
    EXPECT_EQ(g->GetAxis(0)->m_leftMode, kScaleModeAuto);

    // Scaling... opens one dialog; asking again gives the same.
    c->SetInt(kMenuItemChosen, 3);
    view.OnChartNotify(*c, kNotifyMenuCommand);
    QDialog* dlg = view.GetScalingDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(view.OpenScalingDialog(g, 0, {}), dlg);
    guitest::SaveScreenshot(dlg, "scaling");
    dlg->reject();
    EXPECT_EQ(view.GetScalingDialog(), nullptr);

    // The chart's own dialogs.
    c->SetInt(kMenuItemChosen, 6);
    view.OnChartNotify(*c, kNotifyMenuCommand);
    ASSERT_NE(WindowOf(g)->OpenDialog(), nullptr);
    WindowOf(g)->OpenDialog()->close();
}

TEST(ChartView, ZoomOutIsEnabledOnlyWhileZoomed) {
    CPEView view;
    view.resize(600, 400);
    view.show();
    CPEGraph* g = AddSeriesGraph(view, 0, 0);
    CChartModel* c = g->GetChart();
    CCmdUI ui(CPEView::kCmdZoomOut);
    ASSERT_TRUE(view.OnUpdateCmdUI(ui));
    EXPECT_EQ(ui.m_enabled, false);
    const double box[4] = {0.5, 1.5, 0, 0};
    g->SetZoom(kZoomHorizontal, box);
    view.OnChartNotify(*c, kNotifyZoomIn);
    ASSERT_TRUE(view.OnUpdateCmdUI(ui));
    EXPECT_EQ(ui.m_enabled, true);
    ASSERT_TRUE(view.OnCmdMsg(CPEView::kCmdZoomOut));
    EXPECT_EQ(c->GetInt(kZoomed), 0);
    view.OnUpdateCmdUI(ui);
    EXPECT_EQ(ui.m_enabled, false);
    // The chart's own Undo Zoom reaches the command too.
    g->SetZoom(kZoomHorizontal, box);
    view.OnChartNotify(*c, kNotifyZoomIn);
    view.OnChartNotify(*c, kNotifyZoomOut);
    EXPECT_FALSE(view.IsZoomed());
    EXPECT_EQ(c->GetInt(kZoomed), 0);
    // Export is always enabled; other ids are not the view's.
    CCmdUI exp(CPEView::kCmdExportGraphData);
    ASSERT_TRUE(view.OnUpdateCmdUI(exp));
    EXPECT_EQ(exp.m_enabled, true);
    EXPECT_FALSE(view.OnCmdMsg(12345));
    CCmdUI other(12345), print(CPEView::kCmdPrint);
    EXPECT_FALSE(view.OnUpdateCmdUI(other));
    EXPECT_TRUE(view.OnUpdateCmdUI(print));
    EXPECT_FALSE(print.m_enabled.has_value());
}

TEST(ChartView, SelectionModesSetTheCursor) {
    CPEView view;
    view.resize(600, 400);
    view.show();
    view.SetSelectionMode(CPEView::kSelectProfile);  // no graph: stored only
    EXPECT_EQ(view.GetSelectionMode(), 2);
    CPEGraph* g = AddSeriesGraph(view, 0, 0);
    CChartModel* c = g->GetChart();
    struct Case {
        int mode, cursor, control;
    };
    const Case cases[] = {{1, 4, 1}, {2, 1, 1}, {0, 0, 0}};
    for (const Case& k : cases) {
        c->SetInt(kCursorPoint, 7);
        int light = c->LightReinitCount();
        view.SetSelectionMode(k.mode);
        EXPECT_EQ(c->GetInt(kCursorMode), k.cursor);
        EXPECT_EQ(c->GetInt(kMouseCursorControl), k.control);
        EXPECT_EQ(c->GetInt(kCursorPoint), 0);
        EXPECT_EQ(c->LightReinitCount(), light + 1);
    }
    // Another mode only puts the cursor on the first point.
    c->SetInt(kCursorPoint, 7);
    view.SetSelectionMode(5);
    EXPECT_EQ(c->GetInt(kCursorMode), 0);
    EXPECT_EQ(c->GetInt(kCursorPoint), 0);
}

// A click on a data point moves the cursor there while it is a line cursor.
TEST(ChartView, HotSpotMovesALineCursor) {
    CPEView view;
    view.resize(600, 400);
    view.show();
    CPEGraph* g = AddSeriesGraph(view, 0, 0);
    CChartModel* c = g->GetChart();
    c->SetInt(kCursorMode, kCursorModeVertLine);
    c->SetArray(kHotSpotData, {double(kHotSpotPoint), 0, 2});
    view.OnChartNotify(*c, kNotifyHotSpot);
    EXPECT_EQ(c->GetInt(kCursorPoint), 2);
    EXPECT_EQ(c->GetInt(kCursorMode), kCursorModeVertLine);
    c->SetInt(kCursorMode, kCursorModePoint);
    c->SetArray(kHotSpotData, {double(kHotSpotPoint), 0, 1});
    view.OnChartNotify(*c, kNotifyHotSpot);
    EXPECT_EQ(c->GetInt(kCursorPoint), 2);
    guitest::SaveScreenshot(&view, "view");
}

// The view ends its chart windows and graphs; a scaling dialog open on one
// of them closes without calling back.
TEST(ChartView, DestroyingTheViewClosesItsScalingDialog) {
    QPointer<QDialog> dlg;
    {
        CPEView view;
        view.resize(600, 400);
        view.show();
        CPEGraph* g = AddSeriesGraph(view, 0, 0);
        dlg = view.OpenScalingDialog(g, 0, {});
        ASSERT_NE(dlg, nullptr);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg.isNull());
}
