/*
 * Fills a time-series chart with the plots the toolbar commands name and keeps them in step with a
 * linked contour view. AddPlot is the common path: it takes the cells from the contour view's
 * markers or asks for one depth cell, changes the graph, reloads its data and puts the time range
 * back. OnCellMarkersChanged sends the single-cell plots on show through that path again. The
 * contour view is linked from outside; without it the marker list is empty.
 */
#include "documents/charts/conttsview.h"

#include <algorithm>
#include <iterator>

#include "documents/charts/depthcelldlg.h"

using namespace chart;

namespace {

using SPlotCommand = CPEDataView::SPlotCommand;
// The toolbar "Current": command, prompt, plot type. 32971 has no prompt.
// clang-format off
constexpr SPlotCommand kCommands[] = {
    {32968, "Speed", 13},
    {32969, "Direction", 14},
    {32970, "Velocity East", 15},
    {32971, nullptr, 16},
    {32972, "Velocity Up", 17},
    {32973, "Velocity Y", 19},
    {32974, "Velocity X", 18},
    {32975, "Velocity Z", 20},
    {32976, "Velocity beam 1", 21},
    {32977, "Velocity beam 2", 22},
    {32978, "Velocity beam 3", 23},
    {32979, "Velocity beam 4", 24},
    {32980, "SNR beam 1", 25},
    {32981, "SNR beam 2", 26},
    {32982, "SNR beam 3", 27},
    {32983, "SNR beam 4", 28},
    {32984, "Average SNR", 29},
    {32985, "Correlation beam 1", 30},
    {32986, "Correlation beam 2", 31},
    {32987, "Correlation beam 3", 32},
    {32988, "Correlation beam 4", 33},
    {32989, "Average correlation", 34},
    {32990, "Status", 10},
    {32991, "System", 11},
    {32992, "Ensemble counter", 12},
    {32993, "Speed/Direction", 0},
    {32994, "ENU velocity", 1},
    {32995, "XYZ velocity", 2},
    {32996, "Beam velocity", 3},
    {32997, "Amp all beams", 5},
    {32998, "SNR all beams", 4},
    {32999, "Sensors", 7},
    {33000, "Attitude", 8},
    {33001, "Analog inputs", 9},
};
// clang-format on

// A file of one beam: the commands of 32968 to 32998 that stay enabled.
constexpr unsigned kOneBeamCommands[] = {32976, 32980, 32985, 32990, 32991, 32992};
// Commands 32999 to 33001 lie above this limit, so the number of beams does not affect them.
constexpr unsigned kLastOneBeamRule = 32998;

// The contour quantities and the per-cell plots of the same data.
struct SQuantityPlot {
    int firstQuantity;
    int lastQuantity;
    int firstPlot;
};
// Each row shifts a run of quantities onto a run of plot types: 0 to 11 give 13 to 24, 12 to 16
// give 25 to 29, 22 to 26 give 30 to 34.
constexpr SQuantityPlot kQuantityPlots[] = {{0, 11, 13}, {12, 16, 25}, {22, 26, 30}};

const CViewRecordRegistration kRecord(CContTSView::kClassName, GraphListRecordKind<CContTSView>());

}  // namespace

CContTSView::CContTSView(QWidget* parent) : CPEDataView(parent) {}

std::span<const CPEDataView::SPlotCommand> CContTSView::PlotCommands() const { return kCommands; }

int CContTSView::PlotTypeForQuantity(int quantity) {
    // Quantity 23 falls in the third row and gives 30 + 23 - 22 = 31; 17 to 21 fit no row and give
    // -1.
    for (const SQuantityPlot& q : kQuantityPlots)
        if (quantity >= q.firstQuantity && quantity <= q.lastQuantity)
            return q.firstPlot + quantity - q.firstQuantity;
    return -1;
}

void CContTSView::CreateDefaultGraph() {
    auto* graph = static_cast<CContTSGraph*>(AddViewGraph());
    if (!graph) return;
    graph->SetupChart();
    graph->AddDefaultPlots();
    graph->ApplyAxes();
    graph->Reinitialize();
}

// The reference points into the contour graph, so use it at once and do not keep it; the static
// empty list spares callers a null check.
const CAnnotations& CContTSView::CellMarkers() const {
    static const CAnnotations kNone;
    CPEGraph* contour = m_contourView ? m_contourView->GetFirstGraph() : nullptr;
    return contour ? contour->m_horzAnnotations : kNone;
}

void CContTSView::AddPlot(CPEGraph* base, int plotType) {
    auto* graph = dynamic_cast<CContTSGraph*>(base);
    if (!graph) return;
    CContTSDoc* doc = Doc();
    const bool zeroBasedCells = doc && doc->IsZCellEnabled();
    int type = 0, mode = 0;
    double min = 0.0, max = 0.0;
    // The time range has to be read before the plot is added and the data reloaded, because it is
    // put back after both.
    graph->GetXRange(type, mode, min, max);
    if (CContTSDoc::IsSingleCellQuantity(plotType)) {
        graph->AddCellPlot(plotType, CellMarkers(), zeroBasedCells);
    } else {
        // Stays -1 for plots that need no cell, and for a one-cell file of an instrument type
        // other than 0.
        int cell = -1;
        // The question comes first, also when the command removes the plot.
        if (doc && CContTSDoc::IsPerCellQuantity(plotType) &&
            (doc->GetNumberOfCells() > 1 || doc->GetInstrumentType() == 0)) {
            cell = AskDepthCell(doc->GetNumberOfCells());
            // Cancelling leaves here before the graph is touched.
            if (cell < 0) return;
        }
        graph->AddPlot(plotType, cell, zeroBasedCells);
    }
    graph->ApplyAxes();
    ReloadGraph(graph);
    graph->SetXRange(type, mode, min, max);
    graph->ApplyAxes();
    // The chart shows the time axis it keeps.
    graph->Reinitialize();
}

int CContTSView::AskDepthCell(int cells) {
    CContTSDoc* doc = Doc();
    if (!doc || cells < 1) return -1;
    const bool zeroBased = doc->IsZCellEnabled();
    CDepthCellDlg dlg(window());
    dlg.m_zeroBased = zeroBased ? 1 : 0;
    dlg.m_cells = cells;
    dlg.m_surfaceRef = 0.0;
    dlg.m_cellStep = doc->GetCellSize();
    dlg.m_firstCellOffset = doc->GetBlankingDistance();
    dlg.m_cellNumber = zeroBased ? 0 : 1;
    if (dlg.DoModal() != 1) return -1;
    const int index = zeroBased ? dlg.m_cellNumber : dlg.m_cellNumber - 1;
    // The dialog counts from 0 or 1, the index from 0: entry 5 of a one-based file gives 4. The
    // check for cells < 1 above keeps the clamp's bounds in order.
    return std::clamp(index, 0, cells - 1);
}

void CContTSView::ReloadGraph(CPEGraph* graph) {
    LoadGraphFrom<CContTSGraph, CContTSDoc>(graph, GetDocument());
}

void CContTSView::OnUpdatePlotCommand(CCmdUI& ui, int plotType) {
    if (ui.m_nID < kFirstWholeProfileCommand) ui.Enable(CellMarkers().GetCount() > 0);
    CPEDataView::OnUpdatePlotCommand(ui, plotType);
    CContTSDoc* doc = Doc();
    // Comes last because it only disables: a command in the one-beam list keeps the state the
    // earlier steps gave it.
    if (doc && doc->GetNumberOfBeams() == 1 && ui.m_nID <= kLastOneBeamRule &&
        std::find(std::begin(kOneBeamCommands), std::end(kOneBeamCommands), ui.m_nID) ==
            std::end(kOneBeamCommands))
        ui.Enable(false);
}

int CContTSView::OnSyncAxes(int code, const SVisibleRange& range) {
    return SyncAxes(code, range, true);
}

void CContTSView::OnCellMarkersChanged(int quantity) {
    auto* graph = dynamic_cast<CContTSGraph*>(GetFirstGraph());
    if (!graph) return;
    bool shown = false;
    for (int type = CContTSGraph::kFirstCellPlot; type <= CContTSGraph::kLastCellPlot; ++type) {
        // Looked up afresh for each type, since removing and adding plots can move the axes.
        // AddPlot toggles, so the old axis must go first or the call would take the plot away.
        const int axis = graph->FindAxisIndex(type, -1);
        if (axis < 0) continue;
        shown = true;
        graph->RemoveAxis(axis);
        AddPlot(graph, type);
    }
    if (!shown) {
        const int type = PlotTypeForQuantity(quantity);
        if (type != -1) AddPlot(graph, type);
    }
    // Also covers a quantity without a plot, where AddPlot never ran.
    ReloadGraph(graph);
}
