// The wave time-series graphs: one point per burst of a wave document.
//
// CBurstTSGraph ("Wave header data") shows the burst header values of a raw
// or processed file: battery, attitude, temperature, pressure range, cell
// and surface-tracking window positions, beam noise. CBurstTSProcGraph
// ("Wave parameters") shows the processed wave parameters: missing and bad
// estimates, the twelve status flags (each on its own level 1 to 12, named
// by the flag legends), heights, periods, directions and tide. Each has its
// own catalogue (a table in bursttsgraph.cpp) and shares the load.
//
// The series carry the value ids of the wave documents (burstvalues.h);
// their cell is 0. A load asks the document for every series in one pass
// over the file; a burst interval without a burst gives -99999, a gap in
// the lines, as does a step in time of more than 2.5 burst intervals.
#pragma once

#include <span>

#include "documents/charts/pegraph.h"
#include "documents/charts/plotcatalogue.h"

class CBurstTSDoc;

class CBurstTSGraph : public CPEGraph {
  public:
    static constexpr const char* kClassName = "CBurstTSGraph";
    static constexpr const char* kRawProgressText = "Reading raw wave data...  ";
    static constexpr const char* kProcessedProgressText = "Reading processed wave data...  ";

    void SetupChart() override;
    // Plots 7, 8 and 35.
    virtual void AddDefaultPlots();
    // The new axis, or null when the plot was removed or refused; a type
    // outside the catalogue adds an axis with no titles or series.
    virtual CPEAxis* AddPlot(int plotType);
    // False when the graph has no series; a document without bursts sets
    // the chart to no points.
    bool LoadData(CBurstTSDoc& doc);

    int PlotTypeOfSubsets(const CPEAxis& axis) const override;
    // The graph's catalogue.
    virtual std::span<const SPlotEntry> GetCatalogue() const;
    static std::span<const SPlotEntry> HeaderCatalogue();
};

class CBurstTSProcGraph : public CBurstTSGraph {
  public:
    static constexpr const char* kClassName = "CBurstTSProcGraph";

    void SetupChart() override;
    // Plots 40, 42 and 43.
    void AddDefaultPlots() override;
    CPEAxis* AddPlot(int plotType) override;
    std::span<const SPlotEntry> GetCatalogue() const override;
    static std::span<const SPlotEntry> ParameterCatalogue();
};
