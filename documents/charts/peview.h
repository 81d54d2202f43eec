// The base of every data view: a view of a document whose client area is
// tiled by chart windows, one per graph (CPEGraph).
//
// The view creates its graphs through its graph factory (AddGraph) and owns
// them; it lays their windows out on a grid of rows and columns when it is
// resized, turns the charts' notifications into the virtual handlers below,
// acts on the charts' popup menu, and carries the view commands for
// exporting, printing and zooming.
//
// Views and their child frame talk through private messages, always posted,
// so that each takes effect after the handler that sent it has returned.
// Here they are signals of the view, emitted once the event loop runs
// after the post (whatever the connection):
//   2024 VisibleRangeChanged(kind, x min, x max, y min, y max): the visible
//        range of the main view, read when the message is delivered (kind 2);
//   2025 GoToIndexRequested(index): move the document to a profile or burst;
//   2026 CellMarkersChanged(quantity): the cell markers changed;
//   2027 TimeMarkersChanged(): the time markers or the current position
//        changed.
// The messages a frame posts to a view are the view's own Post... calls.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "documents/charts/customizeaxisdlg.h"
#include "documents/charts/pegraph.h"
#include "documents/cmdui.h"
#include "documents/document.h"
#include "platform/chart/chartmodel.h"

class QDialog;

// The four doubles of a visible range: x min, x max, y min, y max.
struct SVisibleRange {
    double xMin = 0.0;
    double xMax = 0.0;
    double yMin = 0.0;
    double yMax = 0.0;
};

class CPEView : public QWidget, public CView, public CChartParent, public CScalingDialogHost {
    Q_OBJECT

  public:
    static constexpr const char* kClassName = "CPEView";

    // The private messages.
    static constexpr int kMsgVisibleRange = 2024;
    static constexpr int kMsgGoToIndex = 2025;
    static constexpr int kMsgCellMarkers = 2026;
    static constexpr int kMsgTimeMarkers = 2027;
    static constexpr int kMsgCopyToClipboard = 2030;

    // The view commands.
    static constexpr unsigned kCmdExportGraphData = 32840;  // "&Export Graph Data..."
    static constexpr unsigned kCmdRefresh = 32852;          // "&Refresh Window\tF5"
    static constexpr unsigned kCmdZoomOut = 32950;          // "Zoom Out"
    static constexpr unsigned kCmdPrint = 57607;            // "&Print..."
    static constexpr unsigned kCmdPrintDirect = 57608;
    static constexpr unsigned kCmdPrintPreview = 57609;  // "Print Pre&view"

    // Selection modes.
    static constexpr int kSelectNone = 0;
    static constexpr int kSelectTimeSeries = 1;
    static constexpr int kSelectProfile = 2;

    // The first control id of the chart windows.
    static constexpr int kFirstControlId = 3000;

    // A graph class: what the factory makes an object of.
    using GraphClass = std::unique_ptr<CPEGraph> (*)();
    template <class Graph>
    static std::unique_ptr<CPEGraph> NewGraph() {
        return std::make_unique<Graph>();
    }

    explicit CPEView(QWidget* parent = nullptr);
    // Ends the chart windows and deletes the graphs.
    ~CPEView() override;

    const char* GetRuntimeClassName() const override { return kClassName; }

    // The graph factory: a graph of the class with a chart window of the
    // object type, at (row, column) of the layout grid; null when the window
    // cannot be made.
    CPEGraph* AddGraph(int row, int column, int objectType, GraphClass graphClass);
    CPEGraph* GetFirstGraph() const;
    // The graph at a place of the list, or null.
    CPEGraph* GetGraph(int index) const;
    // The graph whose chart window this is, or null.
    CPEGraph* FindGraph(const CChartModel* chart) const;
    int GetGraphCount() const { return static_cast<int>(m_graphs.size()); }
    int GetGridRows() const { return m_gridRows; }
    int GetGridColumns() const { return m_gridColumns; }

    void SetSelectionMode(int mode);
    int GetSelectionMode() const { return m_selectionMode; }
    bool IsZoomed() const { return m_bZoomed; }
    int GetAxisAtCursor() const { return m_axisAtCursor; }

    // The scaling dialog: opened (or the open one activated) for a graph's
    // axis, at the mouse position.
    virtual QDialog* OpenScalingDialog(CPEGraph* graph, int axisIndex, ChartPoint point);
    void OnScalingDialogClosed() override;
    QDialog* GetScalingDialog() const;
    virtual void ToggleFixedScale(CPEGraph* graph, int axisIndex);

    // The chart notification handlers; each gets the graph that sent it.
    virtual void OnChartHotSpot(CPEGraph* graph);
    virtual void OnChartNotify3955(CPEGraph* graph);
    virtual void OnChartNotify3956(CPEGraph* graph);
    virtual void OnChartNotify3957(CPEGraph* graph);
    virtual void OnChartNotify3961(CPEGraph* graph, int controlId);
    virtual void OnChartNotify3953(CPEGraph* graph);
    virtual void OnChartNotify3968(CPEGraph* graph);
    virtual void OnChartNotify3970(CPEGraph* graph);
    virtual void OnChartZoomIn(CPEGraph* graph);
    virtual void OnChartZoomOut(CPEGraph* graph);
    virtual void OnChartMouseMove(CPEGraph* graph);
    virtual void OnChartClick(CPEGraph* graph);
    virtual void OnChartNotify3972(CPEGraph* graph);
    virtual void OnChartNotify3973(CPEGraph* graph);
    virtual void OnChartHorzZoom(CPEGraph* graph);
    virtual void OnChartVertZoom(CPEGraph* graph);
    virtual void OnChartNotify3974(CPEGraph* graph);
    virtual void OnChartNotify3975(CPEGraph* graph);
    virtual void OnChartNotify3976(CPEGraph* graph);
    virtual void OnChartNotify3977(CPEGraph* graph);
    virtual void OnChartNotify3978(CPEGraph* graph);
    virtual void OnChartNotify3979(CPEGraph* graph);
    virtual void OnChartMenuCommand(CPEGraph* graph);
    // Reloads a graph's data from the document; nothing in the base.
    virtual void ReloadGraph(CPEGraph* graph);

    // Commands: false when the view has no handler for the id. The update
    // is true for every command the view handles, and sets the item's
    // state where the view says one (Zoom Out only while zoomed).
    virtual bool OnCmdMsg(unsigned id);
    virtual bool OnUpdateCmdUI(CCmdUI& ui);
    void OnZoomOut();

    // CChartParent.
    CChartModel* CreateChartWindow(int objectType, uint32_t style, const ChartRect& rect,
                                   int controlId) override;
    ChartRect GetClientRect() const override;
    void OnChartNotify(CChartModel& chart, int code) override;

    // Stores nothing; each view stores its graph.
    void Serialize(CArchive& ar) override;

  signals:
    void VisibleRangeChanged(int kind, double xMin, double xMax, double yMin, double yMax);
    void GoToIndexRequested(int index);
    void CellMarkersChanged(int quantity);
    void TimeMarkersChanged();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    // The layout: every chart window on its grid cell.
    virtual void OnSize(int cx, int cy);
    // Posts a message to the frame (kMsgVisibleRange, kMsgGoToIndex,
    // kMsgCellMarkers, kMsgTimeMarkers); range is read at delivery.
    void PostToFrame(int message, int wParam, const SVisibleRange* range = nullptr);

    // The scaling dialog that OpenScalingDialog makes: the one of a
    // time-series chart here; views whose x axis is not time make the
    // two-dimensional one.
    virtual CScalingDlgBase* NewScalingDialog();

    // A flag that only the subclasses use.
    bool m_bFlag2 = false;
    // Set and cleared only by the contour view.
    bool m_bButtonHeld = false;

  private:
    std::vector<std::unique_ptr<CPEGraph>> m_graphs;
    int m_gridRows = 0;
    int m_gridColumns = 0;
    QPointer<CScalingDlgBase> m_scalingDialog;
    bool m_bZoomed = false;
    int m_selectionMode = kSelectNone;
    // None until the chart first prepares its popup menu, so that a menu
    // choice before then does nothing.
    int m_axisAtCursor = -1;
};
