// The wave time-series views: CBurstTSView, the main view of a raw wave
// document's frame, with one CBurstTSGraph (toolbar "Wave header"), and
// CBurstTSProcView, the time-series pane of a processed wave document's
// frame, with one CBurstTSProcGraph (toolbar "Wave parameters"); adding a
// parameter plot keeps the time axis's scaling.
//
// While the view's selection mode is 2 (profile selection), the mouse picks
// a burst: moving over the chart puts the chart's cursor on the burst
// nearest in time that has a value, and a click marks that burst with the
// time cursor and posts message 2025 with its index (GoToIndexRequested),
// so that the child frame moves the document there after the click.
//
// What the child frame calls:
//   OnShowBurst(index) / PostShowBurst(index)  message 2025: mark the
//       document's current burst (now / once the event loop runs);
//   OnSyncAxes(code, range)  (CBurstTSProcView) message 2024 without a
//       current time-series pane;
//   SetSelectionMode, OnCmdMsg / OnUpdateCmdUI (33024-33029, 33035-33041, 32852).
#pragma once

#include "documents/bursttsdoc.h"
#include "documents/charts/bursttsgraph.h"
#include "documents/charts/pedataview.h"

class CBurstTSView : public CPEDataView, public CBurstGraphView {
    Q_OBJECT

  public:
    static constexpr const char* kClassName = "CBurstTSView";

    explicit CBurstTSView(QWidget* parent = nullptr);
    const char* GetRuntimeClassName() const override { return kClassName; }

    // One graph of the view's class with its default plots.
    void CreateDefaultGraph() override;
    // The graph's plot toggled, its axes pushed and the graph reloaded.
    void AddPlot(CPEGraph* graph, int plotType) override;
    void ReloadGraph(CPEGraph* graph) override;
    std::span<const SPlotCommand> PlotCommands() const override;

    // A click on a data point does not move the chart's cursor here.
    void OnChartHotSpot(CPEGraph* graph) override;
    void OnChartMouseMove(CPEGraph* graph) override;
    void OnChartClick(CPEGraph* graph) override;

    // Marks a burst of the first graph with the time cursor; an index the
    // chart has no point for marks nothing. 1 always.
    int OnShowBurst(int index);
    void PostShowBurst(int index);

  protected:
    GraphClass GetGraphClass() const override { return &CPEView::NewGraph<CBurstTSGraph>; }
    bool IsKnownSeries(int key) const override;
    CBurstTSDoc* Doc() const { return dynamic_cast<CBurstTSDoc*>(GetDocument()); }
};

class CBurstTSProcView : public CBurstTSView {
    Q_OBJECT

  public:
    static constexpr const char* kClassName = "CBurstTSProcView";

    explicit CBurstTSProcView(QWidget* parent = nullptr);
    const char* GetRuntimeClassName() const override { return kClassName; }

    // Keeps the time axis's scaling.
    void AddPlot(CPEGraph* graph, int plotType) override;
    std::span<const SPlotCommand> PlotCommands() const override;
    // 1 always.
    int OnSyncAxes(int code, const SVisibleRange& range);

  protected:
    GraphClass GetGraphClass() const override { return &CPEView::NewGraph<CBurstTSProcGraph>; }
    bool IsKnownSeries(int key) const override;
};
