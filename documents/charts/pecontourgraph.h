// The contour graph: a chart set up so that the chart draws only the axes,
// titles, grid and annotations of a nearly empty chart, while the contour
// view paints the coloured cells over its plot area (CContourData).
//
// Its quantity is an array type of CGraphData (0-26) for the current
// documents, or a spectrum id (230-236) of the processed wave document. The
// right axis carries the colour scale. In grid mode the chart holds two
// subsets that only span the axes (LoadAxisFrame); for a text export it
// holds the whole record, one subset per cell or frequency bin
// (LoadProfileData, LoadWaveData).
//
// Quantities, one row each: the command of the child frame's toolbars, the
// id, the chart title's name and unit, and the default colour range. Note
// the crossed order of 33008 (Z, id 7) and 33009 (Y, id 6).
#pragma once

#include <map>
#include <string>

#include "documents/charts/contourdata.h"
#include "documents/charts/pegraph.h"

class CBurstTSProcDoc;
class CContTSDoc;
class CGraphData;

struct SContourQuantity {
    unsigned command;  // 0: no command
    int id;
    const char* name;
    const char* unit;
    double min;
    double max;
};

// The row of a quantity id; null for any other id.
const SContourQuantity* FindContourQuantity(int id);
// The quantity of a command; -1 for any command outside the table.
int QuantityForCommand(unsigned command);
// The chart title of a quantity: name and unit, or " " and " ( )".
std::string ContourTitle(int id);
// The vertical axis title of a quantity before the documents' updates:
// "Distance (m)" for 0-26, "Frequency (Hz)" for 230-236, else " ( )".
std::string ContourAxisTitle(int id);

class CPEContourGraph : public CPEGraph {
  public:
    static constexpr const char* kClassName = "CPEContourGraph";
    static constexpr const char* kDistanceTitle = "Distance (m)";
    static constexpr const char* kDepthTitle = "Depth (m)";
    static constexpr const char* kFrequencyTitle = "Frequency (Hz)";

    CPEContourGraph();

    // Both maps from the defaults of the quantity table.
    void InitDefaultRanges();
    void SetupChart() override;
    // The quantity, the titles and the colour scale (the right axis, linear
    // and fixed) from the remembered range of that id.
    void SetQuantity(int id);
    // The colour range: stored, and the chart's y data rewritten so that the
    // first subset spans the vertical axis and the others the colour scale.
    void SetColourRange(double min, double max);
    // Grid mode: two subsets of n points that span the axes and do not show.
    void LoadAxisFrame(int points, double intervalDays, double startDays, const std::string& yTitle,
                       bool downlooking);
    // The whole record of a current document as chart data, one subset per
    // cell with its own bin times. True.
    bool LoadProfileData(CContTSDoc& doc);
    // The same for the spectrogram of the processed wave document: one
    // subset per frequency bin with the burst times. True.
    bool LoadWaveData(CBurstTSProcDoc& doc);

    // The remembered colour range of a quantity (0, 0 for one not in the table).
    void RememberRange(int id, double min, double max);
    void GetRememberedRange(int id, double& min, double& max) const;

    double m_zMin = 0.0;
    double m_zMax = 0.0;

  private:
    std::map<int, double> m_rangeMin;
    std::map<int, double> m_rangeMax;
};

// Fills the grid's visible part from a current document's graph data (the
// quantity's values of the first to the last visible row, the visible
// columns' bins, decimated to the grid); columns the data do not reach are
// missing. The number of grid columns filled; -1 when the data hold no bins.
int FillContourGrid(CContourData& grid, const CGraphData& data, int quantity);
// The same from the processed wave document's spectrogram; -1 when the
// document holds no bursts or its file cannot be read.
int FillContourGrid(CContourData& grid, CBurstTSProcDoc& doc, int quantity);
// The status-bar text of the wave document's reads.
inline constexpr const char* kReadingWaveText = "Reading processed wave data...  ";
