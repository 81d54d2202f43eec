// Fuzzes the graph's workspace record (axes, subsets, annotation lists and
// the chart state block) and the state block alone, on a chart model
// without a window. A record that loads is pushed to the chart and stored
// again, as a view does after a workspace is read. The data views' records
// (a list of graphs; a graph and a spectrum type) are read from the same
// bytes.
#include <cstddef>
#include <cstdint>

#include "documents/charts/burstview.h"
#include "documents/charts/pedataview.h"
#include "documents/charts/pegraph.h"
#include "fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Prompt();
    CChartModel state;
    state.RestoreState(data, size);
    CPEGraph graph;
    if (!graph.CreateChart(chart::kObjectGraph, nullptr, 3000)) return 0;
    try {
        CArchive in(data, size);
        graph.Serialize(in);
        graph.ApplyAxes();
        graph.DisablePopupOptions();
        graph.SetTimeCursor(-1);
        graph.m_vertAnnotations.Add("|b", 1.0, 0, 0, CAnnotations::kLeastUsedColor);
        CArchive out;
        graph.Serialize(out);
    } catch (const CArchiveError&) {
    }
    graph.DestroyChart();
    try {
        CArchive in(data, size);
        ParseGraphList(in);
    } catch (const CArchiveError&) {
    }
    try {
        CArchive in(data, size);
        CBurstContourView::ParseRecord(in);
    } catch (const CArchiveError&) {
    }
    return 0;
}
