// The views of a wave document's shown burst, panes of its frame:
//   CBurstView         one CBurstGraph, the burst's samples (toolbar "Wave
//                      burst", 33030-33034);
//   CBurstProcView     one CBurstProcGraph, its spectra (33046, 33047);
//   CBurstContourView  one CBurstContourGraph, its directional spectrum of
//                      the AST, velocity or pressure spectrum (33048-33050).
// The spectrum and direction-spectrum views scale with the two-dimensional
// dialog. The child frame reloads their graphs (ReloadGraph of the first
// graph) when the document moves to another burst.
//
// Workspace records: CBurstView and CBurstProcView store as the view family
// does (pedataview.h). CBurstContourView stores its graph's record followed
// by an int32 with the spectrum type, with no graph count; a view without a
// graph stores the record of a graph without a chart window and the AST
// type, which is read back as a view without a graph. A spectrum type that
// is none of the three reads as the AST one.
#pragma once

#include "documents/bursttsdoc.h"
#include "documents/charts/burstgraph.h"
#include "documents/charts/pedataview.h"

class CBurstView : public CPEDataView, public CBurstGraphView {
    Q_OBJECT

  public:
    static constexpr const char* kClassName = "CBurstView";

    explicit CBurstView(QWidget* parent = nullptr);
    const char* GetRuntimeClassName() const override { return kClassName; }

    // With the document's instrument: newer platform and beams.
    void CreateDefaultGraph() override;
    void AddPlot(CPEGraph* graph, int plotType) override;
    void ReloadGraph(CPEGraph* graph) override;
    std::span<const SPlotCommand> PlotCommands() const override;

  protected:
    GraphClass GetGraphClass() const override { return &CPEView::NewGraph<CBurstGraph>; }
    bool IsKnownSeries(int key) const override { return CBurstGraph::IsKnownKey(key); }
    CBurstTSDoc* Doc() const { return dynamic_cast<CBurstTSDoc*>(GetDocument()); }
};

class CBurstProcView : public CPEDataView, public CBurstGraphView {
    Q_OBJECT

  public:
    static constexpr const char* kClassName = "CBurstProcView";

    explicit CBurstProcView(QWidget* parent = nullptr);
    const char* GetRuntimeClassName() const override { return kClassName; }

    void CreateDefaultGraph() override;
    void AddPlot(CPEGraph* graph, int plotType) override;
    void ReloadGraph(CPEGraph* graph) override;
    void ToggleFixedScale(CPEGraph* graph, int axisIndex) override;
    std::span<const SPlotCommand> PlotCommands() const override;

  protected:
    GraphClass GetGraphClass() const override { return &CPEView::NewGraph<CBurstProcGraph>; }
    bool IsKnownSeries(int key) const override { return CBurstProcGraph::IsKnownKey(key); }
    CScalingDlgBase* NewScalingDialog() override;
    CBurstTSDoc* Doc() const { return dynamic_cast<CBurstTSDoc*>(GetDocument()); }
};

// The record of a direction-spectrum view.
struct SBurstContourRecord {
    SGraphRecord graph;
    int32_t spectrumType = 0;
};

class CBurstContourView : public CPEDataView, public CBurstGraphView {
    Q_OBJECT

  public:
    static constexpr const char* kClassName = "CBurstContourView";

    explicit CBurstContourView(QWidget* parent = nullptr);
    const char* GetRuntimeClassName() const override { return kClassName; }

    // The AST directional spectrum, no data until the first update.
    void CreateDefaultGraph() override;
    void ReloadGraph(CPEGraph* graph) override;
    void ToggleFixedScale(CPEGraph* graph, int axisIndex) override;
    std::span<const SPlotCommand> PlotCommands() const override;
    void Serialize(CArchive& ar) override;

    static SBurstContourRecord ParseRecord(CArchive& ar);
    // The record a view without a graph writes (and a frame that lacks the view).
    static void WriteRecordWithoutGraph(CArchive& ar);
    bool ApplyRecord(const SBurstContourRecord& record);

  protected:
    GraphClass GetGraphClass() const override { return &CPEView::NewGraph<CBurstContourGraph>; }
    bool IsKnownSeries(int) const override { return true; }
    CScalingDlgBase* NewScalingDialog() override;
    // The spectrum commands: the graph's spectrum type, then a reload; the
    // check mark on the command of the graph's type.
    void OnPlotCommand(unsigned id, int spectrumType) override;
    void OnUpdatePlotCommand(CCmdUI& ui, int spectrumType) override;
    CBurstTSDoc* Doc() const { return dynamic_cast<CBurstTSDoc*>(GetDocument()); }
};
