/*
 * Maps time, depth or frequency, and measured values onto the columns, rows and colour levels of a
 * contour plot, and paints the result into a pixel buffer. Axes and levels come first, because
 * SetWindowRect sizes the grid from the visible column and row counts and refuses to work without
 * levels. The grid is then filled from outside, one column after another with m_ny values each,
 * and read back by GetDataRange, GetCellValue and PaintCells. Resizing discards the values, so the
 * grid must be filled again afterwards.
 */
#include "documents/charts/contourdata.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "core/currentdata.h"
#include "platform/base/saturate.h"

namespace {

// This whole number is exact in both float and double, so GetLevelIndex can compare a widened
// float with it using ==.
constexpr float kMissing = -99999.0f;
constexpr double kSecondsPerDay = 86400.0;
// The largest power of ten a float holds.
constexpr int kMaxFloatExponent = 38;

// 10^k in the type's precision, by repeated squaring.
template <class T>
T PowerOfTen(int k) {
    T result = 1, base = 10;
    // Each set bit of k multiplies in one square: k = 5 (binary 101) gives 10 x 10^4. A k of zero
    // or less gives 1. For k = 38 the last squaring overflows a float, but the loop ends before
    // that base is used.
    while (k > 0) {
        if (k & 1) result *= base;
        base *= base;
        k >>= 1;
    }
    return result;
}

// Rounding halves away from zero in the type's own precision.
template <class T>
T RoundTo(T x, int decimals) {
    // NaN and infinity are passed through unchanged.
    if (!std::isfinite(x)) return x;
    decimals = std::clamp(decimals, 0, 30);
    // One extra digit is kept so that the half can be added as a whole 5. For 2.5 and 0 decimals:
    // 25 + 5 = 30, then 30 / 10 = 3; for -2.5 the result is -3.
    const T scale = PowerOfTen<T>(decimals + 1);
    const T shifted = x >= 0 ? x * scale + T(5) : x * scale - T(5);
    return std::trunc(shifted / T(10)) / PowerOfTen<T>(decimals);
}

// NiceCeil and NiceFloor: rounding to the first significant digit below 1.
template <class Round>
float Nice(float x, Round round) {
    if (IsFloatEqual(x, 0.0f) || !std::isfinite(x)) return x;
    const float magnitude = std::fabs(x);
    // Finds the smallest k that lifts the magnitude to 1 or more. For 0.034, k is 2 and 3.4 rounds
    // to 4 or 3, giving 0.04 or 0.03. Values of 1 and above keep k = 0 and round to whole numbers,
    // 12.3 to 13 or 12.
    int k = 0;
    while (k <= kMaxFloatExponent && magnitude * PowerOfTen<float>(k) < 1.0f) ++k;
    if (k > kMaxFloatExponent) return x;
    const float p = PowerOfTen<float>(k);
    return RoundFloat(round(x * p), 0) / p;
}

// The 64-step ramp in sixteenths of full intensity.
ContourRgb RampColor(int i) {
    auto channel = [](float sixteenths) {
        float v = std::clamp(sixteenths / 16.0f, 0.0f, 1.0f);
        return static_cast<uint8_t>(v * 255.0f);
    };
    // The three channels are overlapping trapezoids. Level 0 is dark blue (0, 0, 143), level 40
    // yellow (255, 255, 0) and level 63 dark red (143, 0, 0).
    float blue = i <= 7 ? 9.0f + i : i <= 24 ? 16.0f : i <= 39 ? 16.0f - (i - 24) : 0.0f;
    float green = i <= 7    ? 0.0f
                  : i <= 23 ? i - 7.0f
                  : i <= 40 ? 16.0f
                  : i <= 55 ? 16.0f - (i - 40)
                            : 0.0f;
    float red = i <= 23 ? 0.0f : i <= 39 ? i - 23.0f : i <= 56 ? 16.0f : 16.0f - (i - 56);
    return ContourRgb{channel(red), channel(green), channel(blue)};
}

}  // namespace

// ---------------------------------------------------------------- numbers

bool IsFloatEqual(float a, float b) {
    // The tolerance is absolute and tiny, so it matters only near zero; ordinary values must be
    // identical. NaN equals nothing, and two equal infinities also compare false because their
    // difference is NaN.
    return std::fabs(static_cast<double>(a) - static_cast<double>(b)) <=
           static_cast<double>(1e-20f);
}

float RoundFloat(float x, int decimals) { return RoundTo<float>(x, decimals); }
double RoundDouble(double x, int decimals) { return RoundTo<double>(x, decimals); }

float NiceCeil(float x) {
    return Nice(x, [](float v) { return std::ceil(v); });
}

float NiceFloor(float x) {
    return Nice(x, [](float v) { return std::floor(v); });
}

// ---------------------------------------------------------------- palette

const std::array<ContourRgb, kContourLevels>& ContourPalette() {
    static const std::array<ContourRgb, kContourLevels> palette = [] {
        std::array<ContourRgb, kContourLevels> p;
        for (int i = 0; i < kContourLevels; ++i) p[static_cast<size_t>(i)] = RampColor(i);
        return p;
    }();
    return palette;
}

int32_t ContourColorRef(int level) {
    if (level < 0 || level >= kContourLevels) return 0;
    const ContourRgb c = ContourPalette()[static_cast<size_t>(level)];
    // Red goes in the low byte, the COLORREF layout (0x00BBGGRR). A level out of range returned 0
    // above, which is black.
    return static_cast<int32_t>(c.r | (c.g << 8) | (c.b << 16));
}

std::vector<int32_t> SteppedContourColors(int count) {
    std::vector<int32_t> out;
    if (count <= 0) return out;
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Spreads count entries over the ramp: 4 colours use levels 0, 16, 32 and 48. The clamp
        // matters for large counts, where entry 199 of 200 lies at 63.68 and would round to 64.
        int entry = RoundSaturate<int>(static_cast<double>(i) * kContourLevels / count);
        out.push_back(ContourColorRef(std::clamp(entry, 0, kContourLevels - 1)));
    }
    return out;
}

std::vector<LegendBand> LegendBands(int height) {
    std::vector<LegendBand> bands;
    if (height <= 0) return bands;
    const float band = static_cast<float>(height) / kContourLevels;
    for (int i = 0; i < kContourLevels; ++i) {
        LegendBand b;
        b.top = static_cast<int>(static_cast<float>(i) * band);
        // Keeps each band at least one pixel high when the legend is shorter than 64 pixels. Bands
        // then overlap: at height 32 the first two both cover row 0.
        b.bottom = std::max(static_cast<int>(static_cast<float>(i + 1) * band), b.top + 1);
        // Bands run from the top down, so the highest level comes first.
        b.level = kContourLevels - 1 - i;
        bands.push_back(b);
    }
    return bands;
}

// ---------------------------------------------------------------- axes

void CContourData::SetupTimeAxis(const CSystemTime& start, const CSystemTime& end,
                                 int intervalSeconds) {
    // At least one second, because SetVisibleX divides by the interval.
    m_interval = std::max(intervalSeconds, 1);
    m_xStep = m_interval / kSecondsPerDay;
    const double first = start.ToVariantTimeMs();
    const double last = end.ToVariantTimeMs();
    // The given times are column centres, so the axis reaches half a step beyond both. From 10:00
    // to 11:00 at 600 s it runs from 09:55 to 11:05 and has 1 + 3600 / 600 = 7 columns.
    SetVisibleX(first - m_xStep / 2, last + m_xStep / 2);
    m_totalColumns = m_visibleColumns;
    m_x0 = m_visibleX0;
    // The end is rebuilt from the column count, so an incomplete last interval does not leave a
    // partial column.
    m_x1 = m_x0 + m_totalColumns * m_xStep;
}

void CContourData::SetVisibleX(double a, double b) {
    m_visibleX0 = a;
    m_visibleX1 = b;
    const double first = a + m_xStep / 2, last = b - m_xStep / 2;
    m_startTime.SetFromVariantTimeMs(first);
    m_endTime.SetFromVariantTimeMs(last);
    // Rounded to whole seconds before the integer division; a span of 3599.9999 s from day
    // fractions would otherwise lose a column.
    const int64_t span = RoundSaturate<int64_t>((last - first) * kSecondsPerDay);
    const int64_t columns = 1 + span / m_interval;
    m_visibleColumns = static_cast<int32_t>(std::clamp<int64_t>(columns, 0, INT32_MAX));
}

double CContourData::RowPosition(double y) const {
    if (!(m_yStep > 0.0)) return 0.0;
    // Rows count away from the instrument: downward from the upper edge when it looks down, upward
    // from the lower edge when it looks up.
    return (m_downlooking ? m_y1 - y : y - m_y0) / m_yStep;
}

void CContourData::SetVisibleY(double a, double b) {
    m_visibleY0 = a;
    m_visibleY1 = b;
    if (!(m_yStep > 0.0)) {
        m_visibleRows = m_firstVisibleRow = m_lastVisibleRow = 0;
        return;
    }
    m_visibleRows = std::max(RoundSaturate<int32_t>((b - a) / m_yStep), 0);
    // Both ends are probed half a cell inside the range, so a limit lying on a cell boundary does
    // not pull in the neighbouring row. Looking down, the lower y has the higher row, hence the
    // min and max.
    const int from = GetRowIndex(a + m_yStep / 2), to = GetRowIndex(b - m_yStep / 2);
    m_firstVisibleRow = std::min(from, to);
    m_lastVisibleRow = std::max(from, to);
}

void CContourData::SetupRows(double firstCellOffset, double cellSize, double mountingDepth,
                             int cells, bool zeroCell, bool downlooking, bool depthAxis) {
    cells = std::clamp(cells, 0, kMaxCells);
    m_totalRows = cells;
    m_yStep = cellSize;
    m_firstCellOffset = firstCellOffset;
    m_mountingDepth = mountingDepth;
    m_zeroCell = zeroCell;
    m_downlooking = downlooking;
    m_depthAxis = depthAxis;
    // Distance from the instrument to the near edge of row 0, half a cell before its centre. With
    // offset 0.5 and cell size 1 the centre is 1.5 and h is 1; a zero cell moves both one cell
    // closer.
    const double h = cellSize / 2 + firstCellOffset - (zeroCell ? cellSize : 0.0);
    const double span = cells * cellSize;
    if (depthAxis && downlooking) {
        // Depths are negative on the y axis. With h = 1, mounting depth 2 and 10 cells of size 1,
        // the rows run from -3 down to -13.
        m_y1 = -(h + mountingDepth);
        m_y0 = m_y1 - span;
    } else if (depthAxis) {
        // Looking up from depth 20 with the same cells, the rows run from -19 up to -9.
        m_y0 = h - mountingDepth;
        m_y1 = m_y0 + span;
    } else if (downlooking) {
        m_y1 = -h;
        m_y0 = -h - span;
    } else {
        m_y0 = h;
        m_y1 = h + span;
    }
    SetVisibleY(m_y0, m_y1);
}

void CContourData::SetupFrequencyRows(double fmin, double fmax, double fstep) {
    m_yStep = fstep;
    // The coordinate shown for row r is its frequency, fmin + r x fstep.
    m_firstCellOffset = fmin - fstep;
    m_mountingDepth = 0.0;
    m_downlooking = false;
    m_depthAxis = false;
    // A step of zero or less gives no rows. From 0 to 1 in steps of 0.1 there are 10 rows, and the
    // half step below puts the axis at -0.05 to 0.95.
    const int rows = fstep > 0.0 ? RoundSaturate<int>((fmax - fmin) / fstep) : 0;
    m_totalRows = std::clamp(rows, 0, kMaxFrequencyRows);
    m_y0 = fmin - fstep / 2;
    m_y1 = m_y0 + m_totalRows * fstep;
    SetVisibleY(m_y0, m_y1);
}

int CContourData::GetRowIndex(double y) const {
    // Positions outside the axis give the nearest end row, and an axis without rows gives 0, so
    // the result alone does not show that y was outside.
    const int row = SaturateCast<int>(RowPosition(y));  // truncated toward zero
    return std::clamp(row, 0, std::max(m_totalRows - 1, 0));
}

double CContourData::GetRowCoordinate(int row) const {
    const double d = (m_zeroCell ? row : row + 1) * m_yStep + m_firstCellOffset;
    // On a depth axis the result is a positive depth, the opposite sign of the plot's y: distance
    // 1.5 seen upward from depth 20 gives 18.5.
    if (m_depthAxis) return m_downlooking ? d + m_mountingDepth : m_mountingDepth - d;
    return m_downlooking ? -d : d;
}

double CContourData::SnapDownX(double x) const {
    if (!(m_xStep > 0.0)) return x;
    // Column edges are counted from the full axis start, not the visible one, so snapped limits
    // stay on the same edges while zooming.
    return m_x0 + std::floor((x - m_x0) / m_xStep) * m_xStep;
}

double CContourData::SnapUpX(double x) const {
    if (!(m_xStep > 0.0)) return x;
    return m_x0 + std::ceil((x - m_x0) / m_xStep) * m_xStep;
}

double CContourData::SnapDownY(double y) const {
    if (!(m_yStep > 0.0)) return y;
    return m_y0 + std::floor((y - m_y0) / m_yStep) * m_yStep;
}

double CContourData::SnapUpY(double y) const {
    if (!(m_yStep > 0.0)) return y;
    return m_y0 + std::ceil((y - m_y0) / m_yStep) * m_yStep;
}

// ---------------------------------------------------------------- levels

void CContourData::SetLevels(double zmin, double zmax, int levels) {
    m_zMin = zmin;
    m_zMax = zmax;
    m_levels = levels;
    m_zStep = levels > 0 ? (zmax - zmin) / levels : 0.0;
}

void CContourData::GetLevelRange(double& zmin, double& zmax) const {
    zmin = m_zMin;
    zmax = m_zMax;
}

int CContourData::GetLevelIndex(double value) const {
    const int levels = std::max(m_levels, 1);
    // Missing values get the index one past the last level, which callers can map to a separate
    // colour.
    if (value == kMissing || std::isnan(value)) return levels;
    // With an empty or unusable range nothing can be divided: values below it take the first
    // level, values above it the last, and the rest the middle one.
    if (!(m_zStep > 0.0) || !std::isfinite(m_zStep)) {
        if (value < m_zMin) return 0;
        if (value > m_zMax) return levels - 1;
        return levels / 2;
    }
    // For 0 to 32 in 64 levels the step is 0.5, so 10.3 falls in level 20. The maximum itself
    // would give 64 and is clamped into level 63.
    const int level = SaturateCast<int>((value - m_zMin) / m_zStep);
    return std::clamp(level, 0, levels - 1);
}

bool CContourData::GetDataRange(double& min, double& max) const {
    if (!m_values) return false;
    float lo = FLT_MAX, hi = -FLT_MAX;
    bool any = false;
    const size_t n = static_cast<size_t>(m_nx) * static_cast<size_t>(m_ny);
    for (size_t k = 0; k < n; ++k) {
        const float v = m_values[k];
        // Written as a negation so that NaN is skipped together with the missing value.
        if (!(v > kMissing)) continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        any = true;
    }
    if (!any) return false;
    // Both limits are rounded outward, so data from 0.034 to 12.3 gives the range 0.03 to 13.
    min = NiceFloor(lo);
    max = NiceCeil(hi);
    return true;
}

// ---------------------------------------------------------------- grid

bool CContourData::SetWindowRect(const RECT& rect) {
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    const int columns = m_visibleColumns, rows = m_visibleRows;
    if (w <= 0 || h <= 0 || !HasLevels() || columns <= 0 || rows <= 0) {
        FreeGrid();
        m_nx = m_ny = 0;
        return false;
    }
    m_windowRect = rect;
    // The grid never has more columns than pixels. 1000 columns in 300 pixels give 300 grid
    // columns of about 3.3 data columns each; 300 columns in 1000 pixels keep one grid column
    // each, about 3.3 pixels wide. Rows follow the same rule.
    if (w < columns) {
        m_nx = w;
        m_pixelsPerColumn = 1.0;
    } else {
        m_nx = columns;
        m_pixelsPerColumn = static_cast<double>(w) / columns;
    }
    if (h < rows) {
        m_ny = h;
        m_pixelsPerRow = 1.0;
    } else {
        m_ny = rows;
        m_pixelsPerRow = static_cast<double>(h) / rows;
    }
    if (!AllocateGrid()) return false;
    m_columnsPerGrid = std::max(static_cast<double>(columns) / m_nx, 1.0);
    m_rowsPerGrid = std::max(static_cast<double>(rows) / m_ny, 1.0);
    return true;
}

bool CContourData::AllocateGrid() {
    FreeGrid();
    const size_t columns = static_cast<size_t>(m_nx) + kHeadRoom;
    const size_t rows = static_cast<size_t>(m_ny) + kHeadRoom;
    // The trailing parentheses zero the memory, so a cell nobody fills reads as 0 and not as
    // missing; SetMissingFromColumn marks columns that have no data. The nothrow form turns an
    // allocation failure into a false return with an empty grid.
    m_values.reset(new (std::nothrow) float[columns * rows]());
    m_times.reset(new (std::nothrow) double[columns]());
    if (!m_values || !m_times) {
        FreeGrid();
        m_nx = m_ny = 0;
        return false;
    }
    m_valueCapacity = columns * rows;
    m_timeCapacity = columns;
    return true;
}

void CContourData::FreeGrid() {
    m_values.reset();
    m_times.reset();
    m_valueCapacity = m_timeCapacity = 0;
}

void CContourData::SetMissingFromColumn(int from) {
    if (!m_values || from >= m_nx) return;
    from = std::max(from, 0);
    // Columns lie one after another in memory, so everything from this column to the end is a
    // single run.
    std::fill(m_values.get() + static_cast<size_t>(from) * m_ny,
              m_values.get() + static_cast<size_t>(m_nx) * m_ny, kMissing);
}

float CContourData::GetCellValue(int i, int j) const {
    if (!m_values || i < 0 || i >= m_nx || j < 0 || j >= m_ny) return kMissing;
    const size_t column = static_cast<size_t>(i) * static_cast<size_t>(m_ny);
    // j counts from the top of the window while stored rows count away from the instrument.
    // Looking up, the order is reversed: with 10 rows, j = 0 reads stored row 9.
    return m_values[column + static_cast<size_t>(m_downlooking ? j : m_ny - 1 - j)];
}

RECT CContourData::GetCellRect(int i, int j, int* level) const {
    RECT r;
    r.left = static_cast<int32_t>(i * m_pixelsPerColumn);
    // The right edge uses the same product as the next cell's left edge, so truncation leaves
    // neither gap nor overlap. The rectangle is relative to the window's corner.
    r.right = static_cast<int32_t>((i + 1) * m_pixelsPerColumn);
    r.top = static_cast<int32_t>(j * m_pixelsPerRow);
    r.bottom = static_cast<int32_t>((j + 1) * m_pixelsPerRow);
    if (level) *level = GetLevelIndex(GetCellValue(i, j));
    return r;
}

void CContourData::PaintCells(uint32_t* pixels, int width, int height, size_t stride,
                              const uint32_t (&colors)[kContourLevels + 1]) const {
    if (!m_values || !pixels || width <= 0 || height <= 0 || m_nx <= 0 || m_ny <= 0) return;
    // The pixel columns of each grid column, as GetCellRect gives them.
    std::vector<int> edges(static_cast<size_t>(m_nx) + 1);
    // One entry more than there are columns, so that column i spans edges[i] to edges[i + 1].
    // Computing them once spares repeating it for each row.
    for (int i = 0; i <= m_nx; ++i)
        edges[static_cast<size_t>(i)] =
            std::clamp(static_cast<int>(i * m_pixelsPerColumn), 0, width);
    for (int j = 0; j < m_ny; ++j) {
        const int top = std::clamp(static_cast<int>(j * m_pixelsPerRow), 0, height);
        const int bottom = std::clamp(static_cast<int>((j + 1) * m_pixelsPerRow), 0, height);
        if (bottom <= top) continue;
        // The stride counts pixels, not bytes, since it is added to a uint32_t pointer.
        uint32_t* line = pixels + static_cast<size_t>(top) * stride;
        for (int i = 0; i < m_nx; ++i) {
            const uint32_t c = colors[GetLevelIndex(GetCellValue(i, j))];
            std::fill(line + edges[static_cast<size_t>(i)],
                      line + edges[static_cast<size_t>(i) + 1], c);
        }
        // The other pixel rows of the grid row are copies of the first.
        const size_t filled = static_cast<size_t>(edges.back());
        // Only the painted width is copied, so pixels to the right of the last column keep their
        // content.
        for (int y = top + 1; y < bottom; ++y)
            std::memcpy(pixels + static_cast<size_t>(y) * stride, line, filled * sizeof(uint32_t));
    }
}
