// What every data view of a document shares (the time-series, profile,
// wave time-series, burst, spectrum and direction-spectrum views): the
// default graph at the first update, reloads on the document's updates and
// on "&Refresh Window\tF5", plot commands by a table, and the workspace
// record of its graphs.
//
// Each view holds one graph at grid cell (0, 0), made by the graph factory
// with object type 304. Its initial update creates the default graph,
// unless a workspace file is being loaded: then the view gets its graphs
// from its record. An update with a non-zero hint reloads every graph from
// the document (nothing is cached in the graphs).
//
// Workspace record of the family: an int32 with the number of graphs, then
// each graph's record (CPEGraph::Serialize) in list order. Reading checks the
// count and every graph record as the graph reads it, and the subsets of a
// graph against what its key arrays hold; taking the record creates each
// graph of the view's class, lets it read itself, drops the series whose
// data key the view's catalogue does not know (the rest of the graph is
// kept), and pushes it to the chart.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "documents/charts/peview.h"
#include "documents/workspacerecords.h"

// One graph's record as it was read: its bytes, checked.
struct SGraphRecord {
    std::vector<uint8_t> bytes;
    // The record holds a chart state block (a graph with a chart window
    // wrote it).
    bool hasChartState = false;
};

// Reads one graph's record, checking it as a graph reads it; throws
// CArchiveError on damage.
SGraphRecord ParseGraphRecord(CArchive& ar);
// Lets a graph read a record; false when it cannot.
bool ReadGraphRecord(CPEGraph& graph, const SGraphRecord& record);

struct SGraphListRecord {
    std::vector<SGraphRecord> graphs;
};
SGraphListRecord ParseGraphList(CArchive& ar);

class CPEDataView : public CPEView {
    Q_OBJECT

  public:
    // A plot command: its id, its prompt (the string-table text before the
    // "\n"; null when it has none) and the plot type it adds or removes.
    struct SPlotCommand {
        unsigned command;
        const char* prompt;
        int plotType;
    };

    explicit CPEDataView(QWidget* parent = nullptr);

    // The view's graph with its default plots.
    virtual void CreateDefaultGraph() = 0;
    // Adds or removes one plot of a graph of the view; nothing in the base.
    virtual void AddPlot(CPEGraph* graph, int plotType);

    // The view family.
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, int64_t hint, void* object) override;
    bool OnCmdMsg(unsigned id) override;
    bool OnUpdateCmdUI(CCmdUI& ui) override;
    void Serialize(CArchive& ar) override;

    // The plot commands of the view, in table order.
    virtual std::span<const SPlotCommand> PlotCommands() const { return {}; }
    // The plot type of a command of the table; -1 for any other.
    int PlotTypeForCommand(unsigned command) const;

    // Takes a record read from a workspace file; false when a graph could
    // not read its record.
    bool ApplyGraphList(const SGraphListRecord& record);

  protected:
    // The class of the view's graphs.
    virtual GraphClass GetGraphClass() const = 0;
    // Whether a series read back from a file shows data the view knows.
    virtual bool IsKnownSeries(int key) const = 0;
    // The graph at (0, 0) through the factory, or null.
    CPEGraph* AddViewGraph();
    // A graph read back: its record, the unknown series dropped, the popup
    // options, its axes pushed and the chart re-initialised.
    CPEGraph* RestoreGraph(const SGraphRecord& record);
    // A plot command and its update: AddPlot with the first graph; the
    // check mark while the first graph shows the plot.
    virtual void OnPlotCommand(unsigned id, int plotType);
    virtual void OnUpdatePlotCommand(CCmdUI& ui, int plotType);
    // Message 2024 of the child frame: the contour view's visible range (x
    // min and max the time, y min and max the depth). Codes 0 and 2 set a
    // time axis (timeAxis) and 1 and 2 a depth axis (otherwise) to the
    // range; 3 to 5 zoom along time, values or both; 6 undoes the zoom. The
    // range is kept. 1 always.
    int SyncAxes(int code, const SVisibleRange& range, bool timeAxis);
    // The range of the last message 2024.
    SVisibleRange m_syncRange;

    // Fixed scaling of a chart whose x axis is not time: the axis's (or,
    // with flipItem, only the check mark of the popup item, for a graph
    // without stacked axes), then the whole graph's by the check mark.
    void ToggleGraphFixedScale(CPEGraph* graph, int axisIndex, bool flipItem);
};

// The workspace record kind of a view of the family, for its registration
// beside the view's constructor.
template <class View>
SViewRecordKind GraphListRecordKind() {
    return MakeViewRecordKind<View>(
        &ParseGraphList, [](View& view, const SGraphListRecord& r) { return view.ApplyGraphList(r); },
        [](CArchive& ar) { ar.WriteI32(0); });
}

// The plot rule of the views whose graphs add plots by type alone: the
// graph's plot toggled, its axes pushed, and the graph reloaded.
template <class Graph>
void AddPlotAndReload(CPEDataView& view, CPEGraph* graph, int plotType) {
    auto* g = dynamic_cast<Graph*>(graph);
    if (!g) return;
    g->AddPlot(plotType);
    g->ApplyAxes();
    view.ReloadGraph(g);
}

// A graph of the class loaded from a document of the class, when both are.
template <class Graph, class Doc>
void LoadGraphFrom(CPEGraph* graph, CDocument* doc) {
    auto* g = dynamic_cast<Graph*>(graph);
    auto* d = dynamic_cast<Doc*>(doc);
    if (g && d) g->LoadData(*d);
}
