/*
 * Tiles one widget with chart windows and turns what the charts report into calls of virtual
 * handlers. AddGraph builds a graph with this view as its chart parent and widens the grid, and
 * OnSize then places the windows. OnChartNotify finds the graph from its chart model and picks the
 * handler from kNotifications. The popup menu works in steps: one notification stores the axis
 * under the cursor in m_axisAtCursor, and a later one acts on that axis. View commands and the
 * selection mode apply to the first graph only.
 */
#include "documents/charts/peview.h"

#include <QResizeEvent>
#include <algorithm>
#include <iterator>

#include "platform/chart/render/chartwindow.h"

using namespace chart;

namespace {

// The custom items of the popup menu (CPEGraph::EnablePopupOptions).
enum MenuItem {
    // The values are places in the popup menu, compared with kMenuItemChosen and used as the index
    // into kMenuItemState. Places 1 and 4 are separators, so the numbering has gaps and must stay
    // in step with the menu.
    kItemRefresh = 0,
    kItemFixedScaling = 2,
    kItemScaling = 3,
    kItemCustomization = 5,
    kItemExportData = 6,
    kItemPrint = 7,
};

// The chart notifications with a handler of their own.
struct SNotifyEntry {
    int code;
    // Calling through this pointer is still a virtual call, so a subclass's override runs although
    // the table names CPEView's member.
    void (CPEView::*handler)(CPEGraph*);
};
// Codes missing from this table are ignored. kNotifyLayoutChanged is left out because its handler
// also takes the control id and so has another signature.
constexpr SNotifyEntry kNotifications[] = {
    {3953, &CPEView::OnChartNotify3953},
    {kNotifyHotSpot, &CPEView::OnChartHotSpot},
    {kNotifyRightButton, &CPEView::OnChartNotify3955},
    {kNotifyMenuPrepare, &CPEView::OnChartNotify3956},
    {3957, &CPEView::OnChartNotify3957},
    {kNotifyZoomIn, &CPEView::OnChartZoomIn},
    {kNotifyZoomOut, &CPEView::OnChartZoomOut},
    {kNotifyCustomizeDone, &CPEView::OnChartNotify3968},
    {kNotifyMouseMove, &CPEView::OnChartMouseMove},
    {3970, &CPEView::OnChartNotify3970},
    {kNotifyClick, &CPEView::OnChartClick},
    {3972, &CPEView::OnChartNotify3972},
    {3973, &CPEView::OnChartNotify3973},
    {kNotifyExportDone, &CPEView::OnChartNotify3974},
    {3975, &CPEView::OnChartNotify3975},
    {3976, &CPEView::OnChartNotify3976},
    {3977, &CPEView::OnChartNotify3977},
    {3978, &CPEView::OnChartNotify3978},
    {3979, &CPEView::OnChartNotify3979},
    {kNotifyMenuCommand, &CPEView::OnChartMenuCommand},
    {kNotifyHorzZoom, &CPEView::OnChartHorzZoom},
    {kNotifyVertZoom, &CPEView::OnChartVertZoom},
};

}  // namespace

CPEView::CPEView(QWidget* parent) : QWidget(parent) {}

CPEView::~CPEView() {
    // The dialog must not call back into a view that is going.
    if (m_scalingDialog) {
        m_scalingDialog->SetView(nullptr);
        delete m_scalingDialog.data();
    }
    // Deleting a graph leaves its chart window alone, so each window is ended here while its graph
    // can still reach it.
    for (auto& g : m_graphs) g->DestroyChart();
    m_graphs.clear();
}

// A graph joins the list only once its chart exists. On failure the unique_ptr frees it and the
// grid keeps its size, and a notification sent during creation finds no graph and is dropped. The
// new window gets its cell at the next OnSize.
CPEGraph* CPEView::AddGraph(int row, int column, int objectType, GraphClass graphClass) {
    if (!graphClass || row < 0 || column < 0 || row >= CPEGraph::kMaxGridCells ||
        column >= CPEGraph::kMaxGridCells)
        return nullptr;
    std::unique_ptr<CPEGraph> graph = graphClass();
    if (!graph) return nullptr;
    // Graphs are only ever appended, so the count gives unique ids: the third graph gets 3000 + 2
    // = 3002.
    const int id = kFirstControlId + GetGraphCount();
    if (!graph->CreateChart(objectType, this, id)) return nullptr;
    graph->SetGridPosition(row, column);
    // The grid only grows, to hold the farthest cell used: a graph at row 1, column 0 makes it two
    // rows by one column.
    m_gridRows = std::max(m_gridRows, row + 1);
    m_gridColumns = std::max(m_gridColumns, column + 1);
    m_graphs.push_back(std::move(graph));
    return m_graphs.back().get();
}

CPEGraph* CPEView::GetFirstGraph() const {
    return m_graphs.empty() ? nullptr : m_graphs.front().get();
}

CPEGraph* CPEView::GetGraph(int index) const {
    if (index < 0 || index >= GetGraphCount()) return nullptr;
    return m_graphs[static_cast<size_t>(index)].get();
}

CPEGraph* CPEView::FindGraph(const CChartModel* chart) const {
    // A graph without a chart window has a null model, so without this test a null search would
    // match it.
    if (!chart) return nullptr;
    for (const auto& g : m_graphs)
        if (g->GetChart() == chart) return g.get();
    return nullptr;
}

// ---------------------------------------------------------------- chart windows

CChartModel* CPEView::CreateChartWindow(int objectType, uint32_t style, const ChartRect& rect,
                                        int controlId) {
    // Only the model is handed back and the window is not kept here; it is ended later through the
    // graph's DestroyChart.
    auto* window = new CChartWindow(this, this, objectType, controlId);
    window->setGeometry(rect.left, rect.top, std::max(rect.Width(), 0), std::max(rect.Height(), 0));
    if (style & kStyleVisible) window->show();
    return &window->Model();
}

ChartRect CPEView::GetClientRect() const { return ChartRect{0, 0, width(), height()}; }

void CPEView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    OnSize(event->size().width(), event->size().height());
}

void CPEView::OnSize(int cx, int cy) {
    // Before the first AddGraph the grid is 0 by 0, and the divisions below would fail.
    if (m_gridRows <= 0 || m_gridColumns <= 0) return;
    // Multiplying before dividing keeps each origin within a pixel of its exact place. With cx =
    // 1001 and three columns, the origins are 0, 333 and 667 and each width is 333, so a stray
    // pixel can stay uncovered.
    for (const auto& g : m_graphs)
        g->MoveWindow(cx * g->m_gridColumn / m_gridColumns, cy * g->m_gridRow / m_gridRows,
                      cx / m_gridColumns, cy / m_gridRows);
}

void CPEView::OnChartNotify(CChartModel& chart, int code) {
    CPEGraph* graph = FindGraph(&chart);
    if (!graph) return;
    if (code == kNotifyLayoutChanged) {
        OnChartNotify3961(graph, chart.ControlId());
        return;
    }
    for (const SNotifyEntry& n : kNotifications)
        if (n.code == code) {
            (this->*n.handler)(graph);
            return;
        }
}

// The range is captured as a pointer and not copied: it must outlive the post, so a local variable
// of the caller will not do. Changes made to it before delivery are what the receivers see.
void CPEView::PostToFrame(int message, int wParam, const SVisibleRange* range) {
    // Delivered once the event loop runs, whatever the receiver's connection;
    // nothing is delivered once the view has gone.
    QMetaObject::invokeMethod(
        this,
        [this, message, wParam, range] {
            switch (message) {
                case kMsgVisibleRange:
                    if (range)
                        emit VisibleRangeChanged(wParam, range->xMin, range->xMax, range->yMin,
                                                 range->yMax);
                    break;
                case kMsgGoToIndex:
                    emit GoToIndexRequested(wParam);
                    break;
                case kMsgCellMarkers:
                    emit CellMarkersChanged(wParam);
                    break;
                case kMsgTimeMarkers:
                    emit TimeMarkersChanged();
                    break;
                default:
                    break;
            }
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------- handlers

void CPEView::OnChartHotSpot(CPEGraph* graph) {
    CChartModel* chart = graph->GetChart();
    if (!chart) return;
    ChartHotSpot hit = chart->GetHotSpot();
    // Read before the switch below, because it is also the value put back afterwards.
    const int mode = chart->GetInt(kCursorMode);
    if ((hit.type == kHotSpotPoint || hit.type == kHotSpotSubset) && mode >= kCursorModeVertLine) {
        // The point is set while the cursor is in its move-point mode, then the former mode
        // returns, so a click on data moves the cursor without changing the selection mode.
        chart->SetInt(kCursorMode, kCursorModeMovePoint);
        chart->SetInt(kCursorPoint, hit.second);
        chart->SetInt(kCursorMode, mode);
    }
}

void CPEView::OnChartNotify3955(CPEGraph* graph) { graph->EnablePopupOptions(); }

void CPEView::OnChartNotify3956(CPEGraph* graph) {
    // Stored now because the mouse has moved on to the menu by the time an item is chosen.
    m_axisAtCursor = graph->GetAxisAtCursor();
    graph->DisablePopupOptions();
}

void CPEView::OnChartNotify3957(CPEGraph* graph) {
    if (CChartModel* chart = graph->GetChart()) {
        chart->SetInt(kCursorSubset, 0);
        chart->SetInt(kCursorPoint, 0);
    }
}

void CPEView::OnChartNotify3961(CPEGraph*, int) {}
void CPEView::OnChartNotify3953(CPEGraph*) {}
void CPEView::OnChartNotify3968(CPEGraph* graph) { graph->DisablePopupOptions(); }
void CPEView::OnChartNotify3970(CPEGraph*) {}
// The flag enables the Zoom Out command until OnZoomOut clears it.
void CPEView::OnChartZoomIn(CPEGraph*) { m_bZoomed = true; }
// Taking the command route lets a subclass that overrides OnCmdMsg handle the chart's own zoom-out
// as well.
void CPEView::OnChartZoomOut(CPEGraph*) { OnCmdMsg(kCmdZoomOut); }
void CPEView::OnChartMouseMove(CPEGraph*) {}
void CPEView::OnChartClick(CPEGraph*) {}
void CPEView::OnChartNotify3972(CPEGraph*) {}
void CPEView::OnChartNotify3973(CPEGraph*) {}
void CPEView::OnChartHorzZoom(CPEGraph*) {}
void CPEView::OnChartVertZoom(CPEGraph*) {}
void CPEView::OnChartNotify3974(CPEGraph* graph) { graph->DisablePopupOptions(); }
void CPEView::OnChartNotify3975(CPEGraph*) {}
void CPEView::OnChartNotify3976(CPEGraph*) {}
void CPEView::OnChartNotify3977(CPEGraph*) {}
void CPEView::OnChartNotify3978(CPEGraph*) {}
void CPEView::OnChartNotify3979(CPEGraph*) {}
void CPEView::ReloadGraph(CPEGraph*) {}

void CPEView::OnChartMenuCommand(CPEGraph* graph) {
    CChartModel* chart = graph->GetChart();
    if (!chart || m_axisAtCursor < 0) return;
    switch (chart->GetInt(kMenuItemChosen)) {
        case kItemRefresh:
            OnUpdate(nullptr, 1, nullptr);
            break;
        case kItemFixedScaling:
            ToggleFixedScale(graph, m_axisAtCursor);
            break;
        case kItemScaling:
            OpenScalingDialog(graph, m_axisAtCursor, graph->GetCursorPoint());
            break;
        case kItemCustomization:
            // The options stay on while the customization runs; OnChartNotify3968 turns them off
            // when the chart reports it done.
            graph->EnablePopupOptions();
            chart->ShowCustomizeDialog();
            break;
        case kItemExportData:
            chart->ShowExportDialog();
            break;
        case kItemPrint:
            chart->ShowPrintDialog(true);
            break;
        default:  // the separators
            break;
    }
}

void CPEView::ToggleFixedScale(CPEGraph* graph, int axisIndex) {
    CPEAxis* axis = graph ? graph->GetAxis(axisIndex) : nullptr;
    CChartModel* chart = graph ? graph->GetChart() : nullptr;
    if (!axis || !chart) return;
    double state = 0;
    chart->GetElement2(kMenuItemState, kItemFixedScaling, 0, &state);
    // The menu item holds the current state: 0 means automatic, so this choice fixes the scale and
    // stores 1; the next one reads 1, returns to automatic and stores 0.
    const bool fixed = state == 0;
    chart->SetElement2(kMenuItemState, kItemFixedScaling, 0, fixed ? 1 : 0);
    if (fixed)
        axis->FixScale();
    else
        axis->AutoScale();
    // The axis calls come first, so that the chart is rebuilt with the new scale.
    graph->Reinitialize();
}

QDialog* CPEView::OpenScalingDialog(CPEGraph* graph, int axisIndex, ChartPoint point) {
    // A view has one scaling dialog at a time. While it is open, the graph, axis and point passed
    // in are ignored and the dialog keeps its own.
    if (m_scalingDialog) {
        m_scalingDialog->raise();
        m_scalingDialog->activateWindow();
        return m_scalingDialog;
    }
    if (!graph) return nullptr;
    CScalingDlgBase* dlg = NewScalingDialog();
    dlg->SetPoint(point);
    dlg->SetView(this);
    // An index without an axis is passed on as -1.
    dlg->SetGraph(graph, graph->GetAxis(axisIndex) ? axisIndex : -1);
    m_scalingDialog = dlg;
    if (!dlg->Create()) {
        m_scalingDialog = nullptr;
        // Detached before deletion, as in the destructor, so that the dialog cannot call back into
        // the view.
        dlg->SetView(nullptr);
        delete dlg;
        return nullptr;
    }
    return dlg;
}

CScalingDlgBase* CPEView::NewScalingDialog() { return new CCustomizeAxisDlg(this); }

// Only forgets the dialog, so that the next OpenScalingDialog makes a new one; it does not delete
// it.
void CPEView::OnScalingDialogClosed() { m_scalingDialog = nullptr; }

QDialog* CPEView::GetScalingDialog() const { return m_scalingDialog; }

void CPEView::SetSelectionMode(int mode) {
    // Kept even when there is no chart yet; the chart settings are then skipped and not applied
    // later by themselves.
    m_selectionMode = mode;
    CPEGraph* graph = GetFirstGraph();
    CChartModel* chart = graph ? graph->GetChart() : nullptr;
    if (!chart) return;
    struct Cursor {
        int mode, cursorMode, mouseControl;
    };
    constexpr Cursor kCursors[] = {
        {kSelectNone, kCursorModeNone, 0},
        {kSelectTimeSeries, kCursorModeVertLine, 1},
        {kSelectProfile, kCursorModePoint, 1},
    };
    // A mode outside the table leaves the cursor mode and mouse control as they were, but the
    // cursor still goes back to subset 0, point 0 below.
    for (const Cursor& c : kCursors)
        if (c.mode == mode) {
            chart->SetInt(kCursorMode, c.cursorMode);
            chart->SetInt(kMouseCursorControl, c.mouseControl);
            graph->RefreshCursorAndAnnotations();
        }
    chart->SetInt(kCursorSubset, 0);
    chart->SetInt(kCursorPoint, 0);
}

// ---------------------------------------------------------------- commands

bool CPEView::OnCmdMsg(unsigned id) {
    // May be null. The commands below still count as handled then, and do nothing.
    CPEGraph* graph = GetFirstGraph();
    switch (id) {
        case kCmdExportGraphData:
            if (graph) graph->ShowExportDialog();
            return true;
        case kCmdZoomOut:
            OnZoomOut();
            return true;
        case kCmdPrint:
        case kCmdPrintDirect:
            if (graph) graph->Print();
            return true;
        case kCmdPrintPreview:
            return true;
        default:
            return false;
    }
}

bool CPEView::OnUpdateCmdUI(CCmdUI& ui) {
    switch (ui.m_nID) {
        case kCmdExportGraphData:
            ui.Enable(true);
            return true;
        case kCmdZoomOut:
            ui.Enable(m_bZoomed);
            return true;
        case kCmdPrint:
        case kCmdPrintDirect:
        case kCmdPrintPreview:
            return true;
        default:
            return false;
    }
}

void CPEView::OnZoomOut() {
    CPEGraph* graph = GetFirstGraph();
    // Without a graph the zoom flag stays as it is, since nothing was undone.
    if (!graph) return;
    graph->UndoZoom();
    m_bZoomed = false;
}

void CPEView::Serialize(CArchive&) {}
