// The cells of a contour chart: a grid of values for the visible part of
// the chart at screen resolution, its time and row axes, the colour levels,
// the colour palette, and the rounding functions that go with them.
//
// Columns are time: the full time axis runs from half a column before the
// first column centre (x0) to half a column after the last (x1), in days
// (OLE dates). Rows are range cells (a distance or depth axis, y step the
// cell size in metres) or frequency bins (y step the frequency step in Hz).
// Row indices count cells from the instrument: from y0 upwards for an
// uplooking instrument and for frequencies, from y1 downwards for a
// downlooking one, so that a row index is always the cell (or bin) number.
//
// The grid never holds more than one cell per pixel of the window it is
// sized for: a long record in a small window is decimated by the readers
// that fill it (columns per grid column, rows per grid row). Values are
// stored column by column, ny per column, the first stored value of a
// column being the first visible row (painted at the bottom of the window
// for uplooking rows, at the top for downlooking ones); -99999 marks a
// missing value. The arrays have 10 columns and rows of head-room.
//
// Colours: 64 levels over [z min, z max]; a missing value takes the extra
// level 64 (black).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/systemtime.h"
#include "documents/document.h"

// ---------------------------------------------------------------- numbers

// Equal within 1e-20 (in single precision), taken as double.
bool IsFloatEqual(float a, float b);
// Rounded to `decimals` places, halves away from zero, in float (double).
float RoundFloat(float x, int decimals);
double RoundDouble(double x, int decimals);
// The colour range's rounding: values of magnitude 1 or more to whole
// numbers, smaller ones to one significant digit, upwards (NiceCeil) or
// downwards (NiceFloor). 0.0123 gives 0.02 and 0.01; 12.3 gives 13 and 12.
float NiceCeil(float x);
float NiceFloor(float x);

// ---------------------------------------------------------------- palette

struct ContourRgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const ContourRgb&) const = default;
};

inline constexpr int kContourLevels = 64;
// The colour level of a missing value (black).
inline constexpr int kMissingLevel = kContourLevels;

// The 64-step colour ramp from dark blue through blue, cyan, yellow and red
// to dark red: level 0 is (0, 0, 143), level 63 (143, 0, 0).
const std::array<ContourRgb, kContourLevels>& ContourPalette();
// A level's colour as a colour value 0x00BBGGRR; the missing level is black.
int32_t ContourColorRef(int level);
// The stepped map of `count` colours (37 for the directional contour):
// colour i is the palette entry nearest to i x 64 / count, halves away from
// zero, limited to 0 .. 63.
std::vector<int32_t> SteppedContourColors(int count = 37);

// The colour bar of a legend `height` pixels high: 64 bands of height / 64
// pixels (at least one each), the highest level at the top.
struct LegendBand {
    int top = 0;
    int bottom = 0;
    int level = 0;
};
std::vector<LegendBand> LegendBands(int height);

// ---------------------------------------------------------------- grid

class CContourData {
  public:
    // The rows a frequency axis may have.
    static constexpr int kMaxFrequencyRows = 4096;
    // Head-room of the grid arrays, in columns and rows.
    static constexpr int kHeadRoom = 10;

    CContourData() = default;
    virtual ~CContourData() = default;
    CContourData(const CContourData&) = delete;
    CContourData& operator=(const CContourData&) = delete;

    // The full time axis from the first to the last column centre, one
    // column per interval (s, at least 1); the whole axis becomes visible.
    void SetupTimeAxis(const CSystemTime& start, const CSystemTime& end, int intervalSeconds);
    // Range-cell rows: cells (0-256) of cellSize m, the centre of cell n at
    // firstCellOffset + n x cellSize (one cell nearer with a zero cell); a
    // depth axis shows depth below the surface of an instrument at
    // mountingDepth. The whole axis becomes visible.
    void SetupRows(double firstCellOffset, double cellSize, double mountingDepth, int cells,
                   bool zeroCell, bool downlooking, bool depthAxis);
    // Frequency rows from fmin to fmax in steps of fstep (Hz); the
    // coordinate of row r is its frequency fmin + r x fstep.
    void SetupFrequencyRows(double fmin, double fmax, double fstep);
    // The visible ranges (days; axis units).
    void SetVisibleX(double a, double b);
    void SetVisibleY(double a, double b);
    // Sizes and allocates the grid for a window; false (and no grid) for an
    // empty rectangle, levels not set up, no visible column or row, or no
    // memory.
    bool SetWindowRect(const RECT& rect);
    void SetLevels(double zmin, double zmax, int levels);
    void GetLevelRange(double& zmin, double& zmax) const;
    // The rounded range of the grid's values; false (outputs untouched)
    // when it holds no value.
    bool GetDataRange(double& min, double& max) const;
    // The level of a value: the missing value (and NaN) gives the number of
    // levels; otherwise (value - z min) / z step truncated, limited to the
    // levels. With no colour span (z min = z max) a value below the range
    // takes the lowest level, above it the highest, and on it the middle one.
    int GetLevelIndex(double value) const;
    // Grid column i, grid row j (0 at the top of the window); the missing
    // value outside the grid.
    float GetCellValue(int i, int j) const;
    // The pixels of a cell in the window and its level.
    RECT GetCellRect(int i, int j, int* level) const;
    int GetRowIndex(double y) const;
    // The coordinate shown for a row: for range cells its far edge from the
    // instrument, for frequencies its frequency.
    double GetRowCoordinate(int row) const;
    double SnapDownX(double x) const;
    double SnapUpX(double x) const;
    double SnapDownY(double y) const;
    double SnapUpY(double y) const;

    // Paints the cells into a 32-bit image of the window's size (stride in
    // pixels), colours[level] for levels 0 .. 64; what no cell covers is
    // left as it is.
    void PaintCells(uint32_t* pixels, int width, int height, size_t stride,
                    const uint32_t (&colors)[kContourLevels + 1]) const;

    // The grid for its readers: (nx + 10) x (ny + 10) values and nx + 10
    // column times.
    std::span<float> GridValues() { return {m_values.get(), m_valueCapacity}; }
    std::span<double> ColumnTimes() { return {m_times.get(), m_timeCapacity}; }
    // Marks columns from `from` on as missing (those the readers did not fill).
    void SetMissingFromColumn(int from);

    int GetGridColumns() const { return m_nx; }
    int GetGridRows() const { return m_ny; }
    double GetColumnsPerGridColumn() const { return m_columnsPerGrid; }
    double GetRowsPerGridRow() const { return m_rowsPerGrid; }
    int GetVisibleColumns() const { return m_visibleColumns; }
    int GetVisibleRows() const { return m_visibleRows; }
    int GetFirstVisibleRow() const { return m_firstVisibleRow; }
    int GetLastVisibleRow() const { return m_lastVisibleRow; }
    int GetTotalColumns() const { return m_totalColumns; }
    int GetTotalRows() const { return m_totalRows; }
    const CSystemTime& GetStartTime() const { return m_startTime; }
    const CSystemTime& GetEndTime() const { return m_endTime; }
    double GetX0() const { return m_x0; }
    double GetX1() const { return m_x1; }
    double GetY0() const { return m_y0; }
    double GetY1() const { return m_y1; }
    double GetXStep() const { return m_xStep; }
    double GetYStep() const { return m_yStep; }
    int GetInterval() const { return m_interval; }
    int GetLevels() const { return m_levels; }
    bool HasLevels() const { return m_levels > 0; }
    bool IsDownlooking() const { return m_downlooking; }
    bool IsDepthAxis() const { return m_depthAxis; }
    bool HasZeroCell() const { return m_zeroCell; }
    const RECT& GetWindowRect() const { return m_windowRect; }

  private:
    bool AllocateGrid();
    void FreeGrid();
    // The row of a coordinate before it is limited to the rows.
    double RowPosition(double y) const;

    RECT m_windowRect;
    double m_x0 = 0.0, m_x1 = 0.0;
    int32_t m_interval = 1;
    double m_xStep = 1.0 / 86400.0;
    int32_t m_totalColumns = 0;
    CSystemTime m_startTime, m_endTime;
    double m_visibleX0 = 0.0, m_visibleX1 = 0.0;
    int32_t m_visibleColumns = 0;
    double m_y0 = 0.0, m_y1 = 0.0;
    double m_yStep = 1.0;
    double m_firstCellOffset = 0.0;
    double m_mountingDepth = 0.0;
    bool m_downlooking = false;
    bool m_depthAxis = false;
    bool m_zeroCell = false;
    int32_t m_totalRows = 0;
    double m_visibleY0 = 0.0, m_visibleY1 = 0.0;
    int32_t m_firstVisibleRow = 0, m_lastVisibleRow = 0;
    int32_t m_visibleRows = 0;
    double m_zMin = 0.0, m_zMax = 0.0, m_zStep = 0.0;
    int32_t m_levels = -1;
    double m_pixelsPerColumn = 1.0, m_pixelsPerRow = 1.0;
    int32_t m_nx = 0, m_ny = 0;
    double m_columnsPerGrid = 1.0, m_rowsPerGrid = 1.0;
    std::unique_ptr<float[]> m_values;
    size_t m_valueCapacity = 0;
    std::unique_ptr<double[]> m_times;
    size_t m_timeCapacity = 0;
};
