// The time-series pane view of a current document's frame (CContTSView):
// one CContTSGraph whose plots the toolbar "Current" adds and removes.
//
// Per-cell plots of whole profiles (types 0 to 5) ask for the depth cell
// first (the depth-cell dialog, on a file of several cells or of the
// family-0 instrument); plots of single cells (13 to 34) take their cells
// from the cell markers of the contour view, which the child frame links.
// Adding a plot keeps the time axis's scaling.
//
// What the child frame calls:
//   SetContourView             links the frame's main view (not owned);
//   OnSyncAxes(code, range)    message 2024: the contour view's visible range;
//   OnCellMarkersChanged(q)    message 2026: rebuilds the single-cell plots
//                              from the markers (or adds the plot of the
//                              contour's quantity q), then reloads;
//   ReloadGraph(GetFirstGraph()) after the ping display was switched;
//   OnCmdMsg / OnUpdateCmdUI   the plot commands 32968 to 33001 and 32852.
#pragma once

#include <QPointer>

#include "documents/charts/conttsgraph.h"
#include "documents/charts/pedataview.h"
#include "documents/conttsdoc.h"

class CContTSView : public CPEDataView, public CContTSGraphView {
    Q_OBJECT

  public:
    static constexpr const char* kClassName = "CContTSView";
    // The commands of the toolbar "Current".
    static constexpr unsigned kFirstPlotCommand = 32968;
    static constexpr unsigned kLastPlotCommand = 33001;
    // Commands below this one add single-cell plots.
    static constexpr unsigned kFirstWholeProfileCommand = 32990;

    explicit CContTSView(QWidget* parent = nullptr);
    const char* GetRuntimeClassName() const override { return kClassName; }

    void SetContourView(CPEView* view) { m_contourView = view; }
    CPEView* GetContourView() const { return m_contourView; }

    // One graph with the sensors and attitude plots.
    void CreateDefaultGraph() override;
    // Adds or removes one plot (toggle), keeping the time axis's scaling.
    void AddPlot(CPEGraph* graph, int plotType) override;
    void ReloadGraph(CPEGraph* graph) override;
    std::span<const SPlotCommand> PlotCommands() const override;
    // The per-cell plot of a contour quantity; -1 when there is none.
    static int PlotTypeForQuantity(int quantity);
    // The depth-cell question: the cell index, -1 when cancelled.
    int AskDepthCell(int cells);
    // 1 always.
    int OnSyncAxes(int code, const SVisibleRange& range);
    void OnCellMarkersChanged(int quantity);

  protected:
    GraphClass GetGraphClass() const override { return &CPEView::NewGraph<CContTSGraph>; }
    bool IsKnownSeries(int key) const override { return CContTSGraph::IsKnownKey(key); }
    void OnUpdatePlotCommand(CCmdUI& ui, int plotType) override;

  private:
    CContTSDoc* Doc() const { return dynamic_cast<CContTSDoc*>(GetDocument()); }
    // The cell markers of the contour view (its first graph's horizontal
    // annotations), or none.
    const CAnnotations& CellMarkers() const;

    QPointer<CPEView> m_contourView;
};
