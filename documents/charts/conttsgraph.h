// The current time-series graph (CContTSGraph): stacked plots of a current
// document's binned data over time, one stacked axis per plot type.
//
// Plot types 0 to 5 and 7 to 12 show whole profiles at one cell (speed and
// direction, velocities, signal strength) and the sensors and status; 13 to
// 34 show one quantity at each cell marker of the contour view, one series
// per marker in the marker's colour. The series carry the array types of
// CGraphData (0-26 per cell, 27-46 per bin) and, for per-cell data, the
// cell. Both catalogues are tables in conttsgraph.cpp.
//
// A load gives the chart every series of the document's binned data (or,
// while the document shows the single pings, of its ping data) over the
// document's span; -99999 is a gap in the lines, as is a step in time of
// more than 2.5 bins. A per-cell series whose cell is not one of the data's
// cells shows no value (a series without a cell, on a file of one cell,
// shows that cell).
#pragma once

#include <span>

#include "documents/charts/pegraph.h"
#include "documents/charts/plotcatalogue.h"

class CContTSDoc;

class CContTSGraph : public CPEGraph {
  public:
    static constexpr const char* kClassName = "CContTSGraph";
    // The plot types.
    static constexpr int kFirstCellPlot = 13;
    static constexpr int kLastCellPlot = 34;
    static constexpr int kSensorsPlot = 7;
    static constexpr int kAttitudePlot = 8;

    void SetupChart() override;
    // Plot types 0 to 12; cell: the cell of the per-cell series (-1 none),
    // numbered from 0 with zeroBasedCells, else from 1. The new axis, or
    // null when the plot was removed or refused.
    CPEAxis* AddPlot(int plotType, int cell, bool zeroBasedCells);
    // Plot types 13 to 34, one series per cell marker; null for an empty
    // list (nothing changes then).
    CPEAxis* AddCellPlot(int plotType, const CAnnotations& markers, bool zeroBasedCells);
    // Sensors, then attitude.
    void AddDefaultPlots();
    // False when the graph has no series or the document no data to show.
    bool LoadData(CContTSDoc& doc);

    int PlotTypeOfSubsets(const CPEAxis& axis) const override;
    // A data key of the catalogues.
    static bool IsKnownKey(int key);
    static std::span<const SPlotEntry> Catalogue();
    static std::span<const SPlotEntry> CellCatalogue();

    // From the document at each load.
    bool m_bNewerPlatform = false;
    int32_t m_nBeams = 3;

  private:
    bool Shows(EPlotCondition c) const;
};
