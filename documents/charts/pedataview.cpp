/*
 * Ties the graphs of a data view to plot commands, document updates, the workspace archive and a
 * visible range sent from elsewhere. Loading takes two passes: ParseGraphList reads the records
 * into bytes by way of scratch graphs, and only then does ApplyGraphList build real graphs, each
 * replaying its bytes in RestoreGraph. Plot commands are looked up in the table from PlotCommands
 * and act on the first graph, while an update reloads them all. Restoring, scaling and range
 * changes end with Reinitialize, after the chart's settings have been made.
 */
#include "documents/charts/pedataview.h"

#include "documents/appservices.h"
#include "documents/charts/plotcatalogue.h"

using namespace chart;

namespace {

// The least a graph record takes: ids, position, the x scale, three empty
// lists and an empty state block.
constexpr size_t kMinGraphRecordBytes = 3 * 4 + 2 * 4 + 2 * 8 + 3 * 2 + 4;

// The popup item "Fixed scaling".
constexpr int kFixedScalingItem = 2;

}  // namespace

SGraphRecord ParseGraphRecord(CArchive& ar) {
    // The end of a record is found by reading it: the scratch graph moves the archive on, and the
    // bytes between the two positions are kept. A record read from position 100 to 180 gives 80
    // bytes.
    const size_t start = ar.Position();
    // A graph without a chart window reads the record as any graph does,
    // checking every count and index, and keeps what it read for the view.
    CPEGraph scratch;
    scratch.Serialize(ar);
    // Both limits are tested before the copy below, so an oversized record is refused before its
    // bytes are kept.
    if (scratch.GetSubsetCount() > WorkspaceLimits::kAxesPerGraph * WorkspaceLimits::kSubsetsPerAxis)
        ThrowDamaged("too many series in a graph");
    if (scratch.m_readStateSize > WorkspaceLimits::kChartStateBytes)
        ThrowDamaged("chart state block too large");
    SGraphRecord r;
    r.bytes.assign(ar.Bytes().begin() + static_cast<std::ptrdiff_t>(start),
                   ar.Bytes().begin() + static_cast<std::ptrdiff_t>(ar.Position()));
    r.hasChartState = scratch.m_readStateSize > 0;
    return r;
}

bool ReadGraphRecord(CPEGraph& graph, const SGraphRecord& record) {
    // Only CArchiveError turns into false; any other exception goes on to the caller.
    try {
        CArchive in(record.bytes.data(), record.bytes.size());
        graph.Serialize(in);
        return true;
    } catch (const CArchiveError&) {
        return false;
    }
}

SGraphListRecord ParseGraphList(CArchive& ar) {
    // The least record size handed over is 12 + 8 + 16 + 6 + 4 = 46 bytes.
    const int32_t count =
        ReadBoundedCount(ar, WorkspaceLimits::kGraphsPerView, kMinGraphRecordBytes);
    SGraphListRecord r;
    for (int32_t i = 0; i < count; ++i) r.graphs.push_back(ParseGraphRecord(ar));
    return r;
}

// ---------------------------------------------------------------- view

CPEDataView::CPEDataView(QWidget* parent) : CPEView(parent) {}

void CPEDataView::AddPlot(CPEGraph*, int) {}

void CPEDataView::OnInitialUpdate() {
    CPEView::OnInitialUpdate();
    // While a workspace loads, the graphs come from Serialize, and a default graph made here would
    // stand beside them.
    if (!GetApp().m_bLoadingWorkspace) CreateDefaultGraph();
}

void CPEDataView::OnUpdate(CView*, int64_t hint, void*) {
    if (hint == 0) return;
    for (int i = 0; i < GetGraphCount(); ++i) ReloadGraph(GetGraph(i));
}

int CPEDataView::PlotTypeForCommand(unsigned command) const {
    for (const SPlotCommand& c : PlotCommands())
        if (c.command == command) return c.plotType;
    return -1;
}

bool CPEDataView::OnCmdMsg(unsigned id) {
    // Tested before the table, so a table entry with the same id would not be reached. The hint of
    // 1 is needed because OnUpdate ignores 0.
    if (id == kCmdRefresh) {
        OnUpdate(nullptr, 1, nullptr);
        return true;
    }
    for (const SPlotCommand& c : PlotCommands())
        if (c.command == id) {
            OnPlotCommand(id, c.plotType);
            return true;
        }
    return CPEView::OnCmdMsg(id);
}

bool CPEDataView::OnUpdateCmdUI(CCmdUI& ui) {
    for (const SPlotCommand& c : PlotCommands())
        if (c.command == ui.m_nID) {
            OnUpdatePlotCommand(ui, c.plotType);
            return true;
        }
    return CPEView::OnUpdateCmdUI(ui);
}

void CPEDataView::OnPlotCommand(unsigned, int plotType) { AddPlot(GetFirstGraph(), plotType); }

void CPEDataView::OnUpdatePlotCommand(CCmdUI& ui, int plotType) {
    CPEGraph* graph = GetFirstGraph();
    // The mark follows what the graph holds, not the last command; without a graph the item is
    // unchecked.
    ui.SetCheck(graph && graph->FindAxisIndex(plotType, -1) >= 0 ? 1 : 0);
}

void CPEDataView::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteI32(GetGraphCount());
        for (int i = 0; i < GetGraphCount(); ++i) GetGraph(i)->Serialize(ar);
        return;
    }
    // Parsing finishes before the first graph is added, so a damaged record throws while the view
    // still has the graphs it had.
    ApplyGraphList(ParseGraphList(ar));
}

CPEGraph* CPEDataView::AddViewGraph() { return AddGraph(0, 0, kObjectGraph, GetGraphClass()); }

CPEGraph* CPEDataView::RestoreGraph(const SGraphRecord& record) {
    CPEGraph* graph = AddViewGraph();
    if (!graph) return nullptr;
    if (!ReadGraphRecord(*graph, record)) return nullptr;
    // Dropping series can leave an axis whose stored plot type no longer fits its subsets, so the
    // type is worked out again from those that remain. When nothing was dropped, the type that was
    // read stands.
    if (DropUnknownSeries(*graph, [this](int key) { return IsKnownSeries(key); }) > 0)
        for (CPEAxis& a : graph->m_axes) a.m_plotType = graph->PlotTypeOfSubsets(a);
    graph->EnablePopupOptions();
    graph->ApplyAxes();
    graph->Reinitialize();
    return graph;
}

bool CPEDataView::ApplyGraphList(const SGraphListRecord& record) {
    // A graph whose chart window cannot be made is skipped, as a default
    // graph would be.
    for (const SGraphRecord& g : record.graphs) RestoreGraph(g);
    return true;
}

void CPEDataView::ToggleGraphFixedScale(CPEGraph* graph, int axisIndex, bool flipItem) {
    CChartModel* chart = graph ? graph->GetChart() : nullptr;
    if (!chart) return;
    double state = 0;
    if (flipItem) {
        chart->GetElement2(kMenuItemState, kFixedScalingItem, 0, &state);
        chart->SetElement2(kMenuItemState, kFixedScalingItem, 0, state == 0 ? 1 : 0);
    } else {
        CPEView::ToggleFixedScale(graph, axisIndex);
    }
    // The mark is read back because either branch may have changed it; it alone decides between
    // fixed and automatic scaling.
    chart->GetElement2(kMenuItemState, kFixedScalingItem, 0, &state);
    if (state != 0)
        graph->FixScaling();
    else
        graph->AutoScaling();
    graph->Reinitialize();
}

int CPEDataView::SyncAxes(int code, const SVisibleRange& range, bool timeAxis) {
    CPEGraph* graph = GetFirstGraph();
    if (!graph) return 1;
    // Reached only with a first graph, so a call without one leaves the earlier range in place.
    m_syncRange = range;
    const double box[4] = {range.xMin, range.xMax, range.yMin, range.yMax};
    // Code 2 sets the range of either kind of axis, 0 only that of a time axis and 1 only that of
    // the other kind.
    if (code == 2 || code == (timeAxis ? 0 : 1)) {
        if (timeAxis)
            graph->SetXRange(kScaleTypeLinear, kScaleModeMinMax, range.xMin, range.xMax);
        else
            graph->SetYRange(kScaleTypeLinear, kScaleModeMinMax, range.yMin, range.yMax);
    } else if (code == kZoomHorizontal || code == kZoomVertical || code == kZoomBoth) {
        graph->SetZoom(code, box);
    } else if (code == 6) {
        graph->UndoZoom();
    }
    // The time-series graphs push their axes again; the profile keeps them.
    if (timeAxis) graph->ApplyAxes();
    graph->Reinitialize();
    return 1;
}
