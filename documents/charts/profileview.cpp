/*
 * Keeps a profile graph in step with the contour view of the same frame. A change of markers leads
 * to AddPlot, which copies quantity, vertical range and markers from the contour view's first
 * graph, rebuilds the series and reloads them from the document. The contour view is held by a
 * QPointer, which turns null when the view is destroyed.
 */
#include "documents/charts/profileview.h"

#include "documents/conttsdoc.h"
#include "documents/graphdata.h"

using namespace chart;

namespace {

const CViewRecordRegistration kRecord(CProfileView::kClassName,
                                      GraphListRecordKind<CProfileView>());

}  // namespace

CProfileView::CProfileView(QWidget* parent) : CPEDataView(parent) {}

// Null without a document or with one of another type.
CContTSDoc* CProfileView::Doc() const { return dynamic_cast<CContTSDoc*>(GetDocument()); }

bool CProfileView::IsKnownSeries(int key) const {
    return key >= 0 && key <= CGraphData::kLastCellType;
}

CScalingDlgBase* CProfileView::NewScalingDialog() { return new CCustomize2DAxisDlg(this); }

void CProfileView::CreateDefaultGraph() {
    // The cast relies on GetGraphClass, which names CProfileGraph.
    auto* graph = static_cast<CProfileGraph*>(AddViewGraph());
    if (!graph) return;
    graph->SetupChart();
    graph->AddDefaultPlots();
    graph->AutoScaling();
    graph->ApplyAxes();
    graph->Reinitialize();
}

void CProfileView::AddPlot(CPEGraph* base, int plotType, bool zeroBasedNumbers) {
    auto* graph = dynamic_cast<CProfileGraph*>(base);
    if (!graph) return;
    static const CAnnotations kNone;
    CPEGraph* contour = m_contourView ? m_contourView->GetFirstGraph() : nullptr;
    if (contour) {
        // Set before the plot is added, whose series take the quantity as their key.
        graph->SetQuantity(contour->GetQuantity());
        graph->SetVerticalRange(contour->m_y.min, contour->m_y.max);
    }
    graph->AddPlot(plotType, contour ? contour->m_vertAnnotations : kNone, zeroBasedNumbers);
    graph->ApplyAxes();
    ReloadGraph(graph);
    // Done after the reload, so that the zoomed depth range replaces the full one just applied.
    if (m_contourView && m_contourView->IsZoomed()) {
        graph->SetYRange(kScaleTypeLinear, kScaleModeMinMax, m_syncRange.yMin, m_syncRange.yMax);
        graph->Reinitialize();
    }
}

void CProfileView::ReloadGraph(CPEGraph* graph) {
    LoadGraphFrom<CProfileGraph, CContTSDoc>(graph, GetDocument());
}

void CProfileView::ToggleFixedScale(CPEGraph* graph, int axisIndex) {
    ToggleGraphFixedScale(graph, axisIndex, false);
}

int CProfileView::OnSyncAxes(int code, const SVisibleRange& range) {
    return SyncAxes(code, range, false);
}

void CProfileView::OnTimeMarkersChanged() {
    CPEGraph* graph = GetFirstGraph();
    CContTSDoc* doc = Doc();
    if (!graph) return;
    AddPlot(graph, CProfileGraph::kProfilePlot, doc && doc->IsZCellEnabled());
}
