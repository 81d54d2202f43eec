// The profile pane view of a current document's frame (CProfileView): one
// CProfileGraph with the profiles of the contour view's quantity at its
// profile markers.
//
// What the child frame calls:
//   SetContourView           links the frame's main view (not owned);
//   OnSyncAxes(code, range)  message 2024: the contour view's depth range;
//   OnTimeMarkersChanged()   message 2027: the profiles of the markers again
//                            (AddPlot with plot type 51 and the file's Z-cell
//                            switch, which reloads);
//   ReloadGraph(GetFirstGraph()) when the document moves to a profile.
// Its scaling dialog is the two-dimensional one.
#pragma once

#include <QPointer>

#include "documents/charts/pedataview.h"
#include "documents/charts/profilegraph.h"

class CContTSDoc;

class CProfileView : public CPEDataView {
    Q_OBJECT

  public:
    static constexpr const char* kClassName = "CProfileView";

    explicit CProfileView(QWidget* parent = nullptr);
    const char* GetRuntimeClassName() const override { return kClassName; }

    void SetContourView(CPEView* view) { m_contourView = view; }
    CPEView* GetContourView() const { return m_contourView; }

    void CreateDefaultGraph() override;
    // The profiles of the contour view's markers, of its quantity; profile
    // numbers from 0 with zeroBasedNumbers.
    void AddPlot(CPEGraph* graph, int plotType, bool zeroBasedNumbers);
    void AddPlot(CPEGraph* graph, int plotType) override { AddPlot(graph, plotType, false); }
    void ReloadGraph(CPEGraph* graph) override;
    void ToggleFixedScale(CPEGraph* graph, int axisIndex) override;
    // 1 always.
    int OnSyncAxes(int code, const SVisibleRange& range);
    void OnTimeMarkersChanged();

  protected:
    GraphClass GetGraphClass() const override { return &CPEView::NewGraph<CProfileGraph>; }
    bool IsKnownSeries(int key) const override;
    CScalingDlgBase* NewScalingDialog() override;

  private:
    CContTSDoc* Doc() const;

    QPointer<CPEView> m_contourView;
};
