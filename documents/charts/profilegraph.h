// The profile graph (CProfileGraph): the vertical profile of the contour
// view's quantity at each profile marker, drawn as a curve over the cells
// whose key is the distance from the instrument (or the depth), with the
// values on the x axis.
//
// Its quantity is a per-cell array type of CGraphData (0-26); its one plot
// type, 51, holds one series per marker, in the marker's colour, carrying
// the marker's profile (bin) index as its cell. A profile index outside the
// document's bins shows no value.
#pragma once

#include <string>

#include "documents/charts/pegraph.h"

class CContTSDoc;

class CProfileGraph : public CPEGraph {
  public:
    static constexpr const char* kClassName = "CProfileGraph";
    static constexpr int kProfilePlot = 51;
    static constexpr const char* kDistanceTitle = "Distance (m)";
    static constexpr const char* kDepthTitle = "Depth (m)";

    CProfileGraph();

    void SetupChart() override;
    // Plot 51 with no marker.
    virtual void AddDefaultPlots();
    // The plot of the profile markers: its series rebuilt for the markers
    // (numbered from 0 with zeroBasedNumbers, else from 1); with none the
    // chart is emptied and set up again. The axis, or null.
    virtual CPEAxis* AddPlot(int plotType, const CAnnotations& markers, bool zeroBasedNumbers);
    // The quantity and the titles it gives.
    void SetQuantity(int quantity);
    // The vertical scale's ends, kept without touching the chart.
    void SetVerticalRange(double min, double max);
    // False when the graph has no series.
    bool LoadData(CContTSDoc& doc);

    int PlotTypeOfSubsets(const CPEAxis& axis) const override;
    // Name and unit of a quantity: " " and " ( )" for one that is not per cell.
    static std::string QuantityTitle(int quantity);
};
