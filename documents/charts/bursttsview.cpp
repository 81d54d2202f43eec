/*
 * Connects the burst time-series graphs to their toolbars and lets the mouse choose a burst.
 * Moving the mouse stores the picked point in the chart's own cursor settings, and a click reads
 * it back from there and posts it to the frame. In the other direction, OnShowBurst puts the time
 * cursor on a given index. The parameter view inherits all of this and replaces the command table,
 * the series check and the way a plot is added.
 */
#include "documents/charts/bursttsview.h"

using namespace chart;

namespace {

using SPlotCommand = CPEDataView::SPlotCommand;
// The toolbars "Wave header" and "Wave parameters".
// clang-format off
constexpr SPlotCommand kHeaderCommands[] = {
    {33024, "Status", 10},
    {33025, "Attitude", 8},
    {33026, "Sensors", 7},
    {33027, "Pressure", 36},
    {33028, "Position", 35},
    {33029, "Beam noise", 37},
};
// Plot types do not follow the command order: 33038 gives 42 and 33039 gives 41, so a type cannot
// be computed from its id.
constexpr SPlotCommand kParameterCommands[] = {
    {33035, "Wave count", 38},
    {33036, "Wave status", 39},
    {33037, "Wave height", 40},
    {33038, "Wave period - spectra based", 42},
    {33039, "Wave period - timeseries based", 41},
    {33040, "Wave direction", 43},
    {33041, "Wave pressure", 44},
};
// clang-format on

const CViewRecordRegistration kRecord(CBurstTSView::kClassName,
                                      GraphListRecordKind<CBurstTSView>());
const CViewRecordRegistration kProcRecord(CBurstTSProcView::kClassName,
                                          GraphListRecordKind<CBurstTSProcView>());

}  // namespace

// ---------------------------------------------------------------- header view

CBurstTSView::CBurstTSView(QWidget* parent) : CPEDataView(parent) {}

std::span<const CPEDataView::SPlotCommand> CBurstTSView::PlotCommands() const {
    return kHeaderCommands;
}

bool CBurstTSView::IsKnownSeries(int key) const {
    return IsCatalogueKey(CBurstTSGraph::HeaderCatalogue(), key);
}

// The cast holds because GetGraphClass yields CBurstTSGraph here and the derived CBurstTSProcGraph
// in the parameter view. SetupChart and AddDefaultPlots are virtual, so that view gets its own
// plots without overriding this method.
void CBurstTSView::CreateDefaultGraph() {
    auto* graph = static_cast<CBurstTSGraph*>(AddViewGraph());
    if (!graph) return;
    graph->SetupChart();
    graph->AddDefaultPlots();
    graph->ApplyAxes();
    graph->Reinitialize();
}

void CBurstTSView::AddPlot(CPEGraph* graph, int plotType) {
    AddPlotAndReload<CBurstTSGraph>(*this, graph, plotType);
}

void CBurstTSView::ReloadGraph(CPEGraph* graph) {
    LoadGraphFrom<CBurstTSGraph, CBurstTSDoc>(graph, GetDocument());
}

void CBurstTSView::OnChartHotSpot(CPEGraph*) {}

void CBurstTSView::OnChartMouseMove(CPEGraph* graph) {
    CChartModel* chart = graph->GetChart();
    if (GetSelectionMode() != kSelectProfile || !chart) return;
    double x = 0.0, y = 0.0;
    if (graph->PixelToGraph(x, y, 0)) {
        const int point = graph->GetPointIndex(x);
        // Returning here leaves the cursor on the last burst picked, so a click over a gap still
        // selects that one.
        if (point >= chart->PointCount()) return;
        // Bursts without the quantity are not picked.
        if (chart->YValue(0, point) == kMissingValue) return;
        if (chart->GetInt(kCursorMode) == kCursorModeNone) {
            chart->SetInt(kCursorMode, kCursorModePoint);
            chart->SetInt(kMouseCursorControl, 1);
        }
        // Must be compared before kCursorPoint is overwritten below; it limits redrawing to real
        // changes of burst.
        const bool moved = chart->GetInt(kCursorPoint) != point;
        chart->SetInt(kCursorSubset, 0);
        chart->SetInt(kCursorPoint, point);
        if (moved) graph->RefreshCursorAndAnnotations();
    } else if (chart->GetInt(kCursorMode) != kCursorModeNone) {
        chart->SetInt(kCursorMode, kCursorModeNone);
        chart->SetInt(kMouseCursorControl, 0);
        graph->RefreshCursorAndAnnotations();
    }
}

void CBurstTSView::OnChartClick(CPEGraph* graph) {
    CChartModel* chart = graph->GetChart();
    if (GetSelectionMode() != kSelectProfile || !chart) return;
    // The burst comes from the cursor point OnChartMouseMove stored, not from the click position.
    const int point = chart->GetInt(kCursorPoint);
    if (point < 0 || point >= chart->PointCount()) return;
    graph->SetTimeCursor(-1);
    graph->Reinitialize();
    PostToFrame(kMsgGoToIndex, point);
}

int CBurstTSView::OnShowBurst(int index) {
    CPEGraph* graph = GetFirstGraph();
    CChartModel* chart = graph ? graph->GetChart() : nullptr;
    // With 10 points the indexes 0 to 9 are accepted; others leave the present mark alone.
    if (!chart || index < 0 || index >= chart->PointCount()) return 1;
    graph->SetTimeCursor(index);
    graph->Reinitialize();
    return 1;
}

void CBurstTSView::PostShowBurst(int index) {
    // The view is the context object, so Qt drops the queued call if the view is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, index] { OnShowBurst(index); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------- parameter view

CBurstTSProcView::CBurstTSProcView(QWidget* parent) : CBurstTSView(parent) {}

std::span<const CPEDataView::SPlotCommand> CBurstTSProcView::PlotCommands() const {
    return kParameterCommands;
}

bool CBurstTSProcView::IsKnownSeries(int key) const {
    return IsCatalogueKey(CBurstTSProcGraph::ParameterCatalogue(), key);
}

void CBurstTSProcView::AddPlot(CPEGraph* graph, int plotType) {
    if (!graph) return;
    int type = 0, mode = 0;
    double min = 0.0, max = 0.0;
    // The range is read before the base class reloads the graph and put back afterwards, so
    // toggling a plot does not undo the user's zoom in time.
    graph->GetXRange(type, mode, min, max);
    CBurstTSView::AddPlot(graph, plotType);
    graph->SetXRange(type, mode, min, max);
    graph->ApplyAxes();
    // The chart shows the time axis it keeps.
    graph->Reinitialize();
}

int CBurstTSProcView::OnSyncAxes(int code, const SVisibleRange& range) {
    return SyncAxes(code, range, true);
}
