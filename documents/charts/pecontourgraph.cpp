/*
 * Sets up the contour chart, feeds it either a two-subset frame or a whole record, and fills the
 * grid that the coloured cells are painted from. A static table gives each quantity its command,
 * titles and default colour range; the graph copies the ranges into maps, where they can be
 * changed per quantity. SetQuantity comes before the record loaders, which read the chosen
 * quantity, and SetColourRange before LoadAxisFrame, which uses the stored range. Grid filling
 * stands apart from the chart: both sources go through one template that fits the reader's rows to
 * the grid's.
 */
#include "documents/charts/pecontourgraph.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <vector>

#include "documents/appservices.h"
#include "documents/bursttsprocdoc.h"
#include "documents/burstvalues.h"
#include "documents/conttsdoc.h"
#include "documents/graphdata.h"
#include "platform/base/format.h"

using namespace chart;

namespace {

// clang-format off
constexpr SContourQuantity kQuantities[] = {
    {33002, 0, "Speed", " (m/s)", 0, 2},
    {33003, 1, "Direction", " (degrees)", 0, 360},
    {33004, 2, "East velocity", " (m/s)", -2, 2},
    {33005, 3, "North velocity", " (m/s)", -2, 2},
    {33006, 4, "Up velocity", " (m/s)", -0.5, 0.5},
    {33007, 5, "X velocity", " (m/s)", -2, 2},
    {33008, 7, "Z velocity", " (m/s)", -0.5, 0.5},
    {33009, 6, "Y velocity", " (m/s)", -2, 2},
    {33010, 8, "Velocity along Beam 1", " (m/s)", -2, 2},
    {33011, 9, "Velocity along Beam 2", " (m/s)", -2, 2},
    {33012, 10, "Velocity along Beam 3", " (m/s)", -2, 2},
    {33013, 11, "Velocity along Beam 4", " (m/s)", -2, 2},
    {33014, 12, "Signal strength Beam 1", " (dB)", 0, 5},
    {33015, 13, "Signal strength Beam 2", " (dB)", 0, 5},
    {33016, 14, "Signal strength Beam 3", " (dB)", 0, 5},
    {33017, 15, "Signal strength Beam 4", " (dB)", 0, 5},
    {33018, 16, "Average signal strength", " (dB)", 0, 5},
    {0, 17, "Signal strength Beam 1", " (counts)", 0, 200},
    {0, 18, "Signal strength Beam 2", " (counts)", 0, 200},
    {0, 19, "Signal strength Beam 3", " (counts)", 0, 200},
    {0, 20, "Signal strength Beam 4", " (counts)", 0, 200},
    {0, 21, "Average signal strength", " (counts)", 0, 200},
    {33019, 22, "Correlation Beam 1", " (%)", 0, 100},
    {33020, 23, "Correlation Beam 2", " (%)", 0, 100},
    {33021, 24, "Correlation Beam 3", " (%)", 0, 100},
    {33022, 25, "Correlation Beam 4", " (%)", 0, 100},
    {33023, 26, "Average correlation", " (%)", 0, 100},
    {33042, 230, "Spectrogram", " (m2/Hz)", 0, 1},
    {33043, 231, "Frequency diagram", "", 0, 1},
    {33044, 235, "Dir Spectrum", " (degrees)", 0, 360},
    {33045, 236, "Dir Spread", " (degrees)", 0, 90},
};

using SetupStep = CPEGraph::SetupStep;
// The contour chart's own set-up after the base one, in order. The first
// text table is the readout's.
constexpr SetupStep kContourSetup[] = {
    {SetupStep::Text, kMainTitle, 0, " "},
    {SetupStep::Text, kSubTitle, 0, ""},
    {SetupStep::Text, kMainTitleFont, 0, "Arial"},
    {SetupStep::Text, kLabelFont, 0, "Arial"},
    {SetupStep::Number, kGridLines, 3, nullptr},
    {SetupStep::Number, kSetting3154, 1, nullptr},
    {SetupStep::Number, kAllowDataHotSpots, 1, nullptr},
    {SetupStep::Number, kSetting2620, 3, nullptr},
    {SetupStep::Number, kSetting3152, 1, nullptr},
    {SetupStep::Number, kCursorMode, kCursorModeNone, nullptr},
    {SetupStep::Number, kMouseCursorControl, 1, nullptr},
    {SetupStep::Number, kAllowAnnotationHotSpots, 1, nullptr},
    {SetupStep::Number, kSetting2938, 1, nullptr},
    {SetupStep::Number, kSetting2155, 1, nullptr},
    {SetupStep::Number, kSetting2574, 1, nullptr},
    {SetupStep::Number, kSetting2943, 1, nullptr},
    {SetupStep::Number, kShowAxisTicks, 1, nullptr},
    {SetupStep::Number, kShowYAxis, 1, nullptr},
    {SetupStep::Number, kShowRightYAxis, 2, nullptr},
    {SetupStep::Text, kSetting3072, 0, "    ||"},
    {SetupStep::Number, kSetting2930 + 7, 0, nullptr},
    {SetupStep::Number, kSetting2930 + 2, 0, nullptr},
    {SetupStep::Number, kSetting3100, 3, nullptr},
    {SetupStep::Number, kTableWorking, 0, nullptr},
    {SetupStep::Number, kTableRows, 1, nullptr},
    {SetupStep::Number, kTableColumns, 1, nullptr},
    {SetupStep::Element, kTableColumnWidths, 100, nullptr, 0},
    {SetupStep::Number, kTableLocation, 3, nullptr},
    {SetupStep::Number, kTableBorder, 2, nullptr},
    {SetupStep::Element2, kTableColors, 0, nullptr, 0, 0},
    {SetupStep::Number, kTableShow, 1, nullptr},
    {SetupStep::Number, kTableWorking, 1, nullptr},
    {SetupStep::Number, kTableRows, 1, nullptr},
    {SetupStep::Number, kTableColumns, 1, nullptr},
    {SetupStep::Element, kTableColumnWidths, 20, nullptr, 0},
    {SetupStep::Number, kTableLocation, 5, nullptr},
    {SetupStep::Number, kTableBorder, 2, nullptr},
    {SetupStep::Number, kTableShow, 1, nullptr},
    {SetupStep::Element2, kTableColors, 2, nullptr, 0, 0},
    {SetupStep::Number, kColorBarSpace, 1, nullptr},
    {SetupStep::Text, kYAxisLabel, 0, CPEContourGraph::kDistanceTitle},
    {SetupStep::Number, kSetting3286, 1, nullptr},
    {SetupStep::Text, kRightYAxisLabel, 0, ""},
    {SetupStep::Number, kShowRightYAxis, 2, nullptr},
    {SetupStep::Number, kSetting3233, 1, nullptr},
    {SetupStep::Number, kSetting3234, 1, nullptr},
    {SetupStep::Number, kSetting3081, 2, nullptr},
    {SetupStep::Number, kShowAnnotationText, 1, nullptr},
    {SetupStep::Number, kShowAnnotations, 1, nullptr},
    {SetupStep::Number, kUsingXDataII, 1, nullptr},
    {SetupStep::Number, kDateTimeMode, 1, nullptr},
    {SetupStep::Number, kSetting2435, 2, nullptr},
    {SetupStep::Number, kSetting2666, 0, nullptr},
};
// clang-format on

constexpr float kMissing = -99999.0f;

}  // namespace

// The table is searched, not indexed, because its ids have gaps and are not in order (7 stands
// before 6). The returned row is static and stays valid.
const SContourQuantity* FindContourQuantity(int id) {
    for (const SContourQuantity& q : kQuantities)
        if (q.id == id) return &q;
    return nullptr;
}

int QuantityForCommand(unsigned command) {
    // Ids 17 to 21 have no command and hold 0; without the test for 0, command 0 would yield
    // quantity 17 instead of -1.
    for (const SContourQuantity& q : kQuantities)
        if (q.command != 0 && q.command == command) return q.id;
    return -1;
}

// The unit brings its own leading space, so id 0 gives "Speed (m/s)".
std::string ContourTitle(int id) {
    const SContourQuantity* q = FindContourQuantity(id);
    if (!q) return std::string(" ") + " ( )";
    return std::string(q->name) + q->unit;
}

std::string ContourAxisTitle(int id) {
    // The title goes by id range, not by table row, so 232 also gets the frequency title although
    // the table has no such row.
    if (id >= 0 && id <= CGraphData::kLastCellType) return CPEContourGraph::kDistanceTitle;
    if (id >= 230 && id <= 236) return CPEContourGraph::kFrequencyTitle;
    return " ( )";
}

// ---------------------------------------------------------------- graph

CPEContourGraph::CPEContourGraph() { InitDefaultRanges(); }

// Every quantity of the table goes back to its default, so calling this again discards the ranges
// remembered since.
void CPEContourGraph::InitDefaultRanges() {
    for (const SContourQuantity& q : kQuantities) RememberRange(q.id, q.min, q.max);
}

// Both maps are written together, so an id is found in both or in neither.
void CPEContourGraph::RememberRange(int id, double min, double max) {
    m_rangeMin[id] = min;
    m_rangeMax[id] = max;
}

void CPEContourGraph::GetRememberedRange(int id, double& min, double& max) const {
    // The lookup uses find so that asking for an unknown id does not add an entry.
    auto lo = m_rangeMin.find(id), hi = m_rangeMax.find(id);
    min = lo == m_rangeMin.end() ? 0.0 : lo->second;
    max = hi == m_rangeMax.end() ? 0.0 : hi->second;
}

// The base set-up runs first, so a property that both set ends with the value from this table.
void CPEContourGraph::SetupChart() {
    CPEGraph::SetupChart();
    ApplySetup(kContourSetup);
}

void CPEContourGraph::SetQuantity(int id) {
    // The id is stored even without a chart; LoadProfileData and LoadWaveData read it later to
    // choose what to load.
    m_quantity = id;
    double min = 0.0, max = 0.0;
    GetRememberedRange(id, min, max);
    if (m_chart) {
        m_chart->SetText(kMainTitle, ContourTitle(id));
        // The rows of a depth axis keep their title when the quantity changes.
        const std::string axisTitle = ContourAxisTitle(id);
        // Going from speed to direction on a depth axis keeps "Depth (m)". Going to the
        // spectrogram sets the frequency title, and going back to speed then gives "Distance (m)",
        // since the depth title is no longer there to keep.
        if (axisTitle != kDistanceTitle || m_chart->GetText(kYAxisLabel) != kDepthTitle)
            m_chart->SetText(kYAxisLabel, axisTitle);
    }
    SetRightYRange(kScaleTypeLinear, kScaleModeMinMax, min, max);
}

void CPEContourGraph::SetColourRange(double min, double max) {
    // The range is kept before the chart is tested, so LoadAxisFrame can use it later.
    m_zMin = min;
    m_zMax = max;
    if (!m_chart) return;
    const int points = m_chart->PointCount();
    const int subsets = std::max(m_chart->GetInt(kSubsets), 0);
    const size_t n = static_cast<size_t>(points) * static_cast<size_t>(subsets);
    // An empty chart has nothing to rewrite, and a product above the chart's limit must not reach
    // the allocation below.
    if (n == 0 || n > static_cast<size_t>(CChartModel::kMaxElements)) return;
    const double yMax = m_chart->GetDouble(kYMax), yMin = m_chart->GetDouble(kYMin);
    std::vector<double> y(n);
    for (int s = 0; s < subsets; ++s)
        for (int p = 0; p < points; ++p) {
            const bool even = p % 2 == 0;
            // Points alternate between the two ends so that the data span the whole axis. With a
            // vertical axis of 1 to 30 and colours of 0 to 2, the first subset reads 30, 1, 30, 1
            // and the others 2, 0, 2, 0.
            y[static_cast<size_t>(s) * points + p] =
                s == 0 ? (even ? yMax : yMin) : (even ? max : min);
        }
    // All y values in the chart are replaced, including those of a record put there by
    // LoadProfileData or LoadWaveData.
    m_chart->SetArray(kYData, y.data(), y.size());
}

void CPEContourGraph::LoadAxisFrame(int points, double intervalDays, double startDays,
                                    const std::string& yTitle, bool downlooking) {
    if (!m_chart) return;
    // Two subsets of every point must fit the chart's arrays.
    points = std::clamp(points, 0, CChartModel::kMaxElements / 2);
    m_chart->SetInt(kSubsets, 2);
    m_chart->SetInt(kPoints, points);
    m_chart->SetInt(kDateTimeMode, 1);
    // One subset belongs to the right axis, so the second one carries the colour scale while the
    // first spans the vertical axis.
    m_chart->SetInt(kRightSubsets, 1);
    // The lines take the plot's own colour, so they do not show.
    const double back = m_chart->GetDouble(kGraphBackColor);
    m_chart->SetElement(kSubsetColors, 0, back);
    m_chart->SetElement(kSubsetColors, 1, back);
    const size_t n = static_cast<size_t>(points);
    std::vector<double> x(2 * n), y(2 * n);
    // The axis limits are read as they stand now, so the vertical range must be set before this
    // call; a later change does not reach these points by itself.
    const double yMax = m_chart->GetDouble(kYMax), yMin = m_chart->GetDouble(kYMin);
    for (size_t i = 0; i < n; ++i) {
        // Both subsets share the same times, in days. From 45000.0 with an interval of 1/24 day,
        // point 6 lies at 45000.25.
        x[i] = x[n + i] = startDays + static_cast<double>(i) * intervalDays;
        const bool even = i % 2 == 0;
        y[i] = even ? yMax : yMin;
        y[n + i] = even ? m_zMax : m_zMin;
    }
    m_chart->SetArray(kXDataII, x.data(), x.size());
    m_chart->SetArray(kYData, y.data(), y.size());
    m_chart->SetText(kYAxisLabel, yTitle);
    m_chart->SetInt(kSetting3033, downlooking ? 1 : 0);
    // Both annotation lists are put on the chart again after the new data, and Reinitialize
    // follows once all properties and arrays are set.
    m_horzAnnotations.Apply();
    m_vertAnnotations.Apply();
    Reinitialize();
}

// The result is true on every path, so it does not tell the caller whether data were loaded.
bool CPEContourGraph::LoadProfileData(CContTSDoc& doc) {
    if (!m_chart) return true;
    const CGraphData& data = doc.GetGraphData();
    // At least one cell is assumed, which also keeps the division by the cell count below from
    // dividing by zero.
    const int cells = std::clamp(doc.GetNumberOfCells(), 1, kMaxCells);
    // Room for every bin the reader may find in the span: the estimate, or
    // what the data hold when that is more (it can be one more).
    const int64_t estimate = std::max<int64_t>(doc.EstimateBinCount(), 0);
    // An estimate of 100 with 101 bins held gives room for 102. The upper limit keeps bins times
    // cells within the chart's largest array, so a very long record is cut to what fits.
    const int64_t capacity = std::min<int64_t>(std::max<int64_t>(estimate, data.GetBinCount()) + 1,
                                               CChartModel::kMaxElements / cells);
    std::vector<double> times;
    std::vector<float> values;
    try {
        times.resize(static_cast<size_t>(capacity));
        values.resize(static_cast<size_t>(capacity) * static_cast<size_t>(cells));
    } catch (const std::bad_alloc&) {
        // Nothing in the chart has been touched yet, so it keeps its former contents when memory
        // runs out.
        return true;
    }
    const CSystemTime start = doc.GetStartTime(), end = doc.GetEndTime();
    // A negative count from the reader becomes 0; the chart then gets an empty record but still
    // its labels, titles and time span.
    const int n = std::max(data.GetGrid(m_quantity, 0, cells - 1, start, end, times, values), 0);
    // The reader writes the cells' rows one after the other, n values each:
    // one subset per cell, each with the bin times.
    const size_t points = static_cast<size_t>(n);
    std::vector<double> x(points * static_cast<size_t>(cells));
    std::vector<double> y(points * static_cast<size_t>(cells));
    for (int c = 0; c < cells; ++c)
        for (size_t p = 0; p < points; ++p) {
            // Rows are packed by the number of bins read, not by the capacity. With 4 bins, the
            // third value of the second cell is at 1 x 4 + 2 = 6.
            x[c * points + p] = times[p];
            y[c * points + p] = values[c * points + p];
        }
    m_chart->SetInt(kSubsets, cells);
    m_chart->SetInt(kPoints, n);
    m_chart->SetArray(kXDataII, x.data(), x.size());
    m_chart->SetArray(kYData, y.data(), y.size());
    // Every cell goes into the data as text.
    m_chart->EmptyArray(kSubsetsInReadout);
    // With a Z-cell the first subset is labelled "Cell 0", otherwise "Cell 1".
    const int first = doc.IsZCellEnabled() ? 0 : 1;
    for (int c = 0; c < cells; ++c)
        m_chart->SetTextElement(kSubsetLabels, c, StrFormat("Cell %d", c + first));
    m_chart->SetInt(kDateTimeMode, 1);
    m_chart->SetText(kYAxisLabel, doc.IsDepthAxis() ? kDepthTitle : kDistanceTitle);
    m_chart->SetInt(kSetting3033, doc.IsDownlooking() ? 1 : 0);
    // The axis covers the document's chosen span, even where the data begin later or end earlier.
    SetXRange(kScaleTypeLinear, kScaleModeMinMax, start.ToVariantTimeMs(), end.ToVariantTimeMs());
    // For a 10-minute interval the threshold is 25 minutes, so one lost bin, a step of 20 minutes,
    // stays below it and two lost bins exceed it.
    m_chart->SetDouble(kGapThreshold, 2.5 * doc.GetMeasurementIntervalDays());
    Reinitialize();
    return true;
}

// This follows the steps of LoadProfileData, but the reader's values must be turned from rows of
// bursts into subsets of bins.
bool CPEContourGraph::LoadWaveData(CBurstTSProcDoc& doc) {
    if (!m_chart) return true;
    const int bins = std::clamp(doc.GetFrequencyCount(), 1, CContourData::kMaxFrequencyRows);
    // One burst more than the estimate is allowed for, within the chart's limit for this number of
    // bins.
    const int64_t capacity = std::min<int64_t>(std::max<int64_t>(doc.EstimateBurstCount(), 0) + 1,
                                               CChartModel::kMaxElements / bins);
    std::vector<double> times;
    std::vector<float> values;
    try {
        times.resize(static_cast<size_t>(capacity));
        values.resize(static_cast<size_t>(capacity) * static_cast<size_t>(bins));
    } catch (const std::bad_alloc&) {
        return true;
    }
    const CSystemTime start = doc.GetStartTime(), end = doc.GetEndTime();
    int rows = 0;
    // The main frame can be absent, in which case the read runs without a progress display. Begin
    // and end must stay paired around the read.
    CProgressWindow* progress = GetApp().m_pMainFrame;
    if (progress) progress->BeginProgress(kReadingWaveText);
    doc.GetSpectrogram(m_quantity, 0, bins - 1, start, end, 1.0f, 1.0f, times, values, &rows);
    if (progress) progress->EndProgress();
    // The reader writes one row per burst, the bins inside the row; the
    // chart takes one subset per bin.
    const size_t points = static_cast<size_t>(std::max(rows, 0));
    std::vector<double> x(points * static_cast<size_t>(bins));
    std::vector<double> y(points * static_cast<size_t>(bins));
    for (int j = 0; j < bins; ++j)
        for (size_t p = 0; p < points; ++p) {
            x[j * points + p] = times[p];
            // Row and column change places here. With 4 bins and 10 bursts, bin 3 of burst 2 is
            // read from 2 x 4 + 3 = 11 and stored at 3 x 10 + 2 = 32.
            y[j * points + p] = values[p * bins + j];
        }
    m_chart->SetInt(kSubsets, bins);
    m_chart->SetInt(kPoints, static_cast<int>(points));
    m_chart->SetArray(kXDataII, x.data(), x.size());
    m_chart->SetArray(kYData, y.data(), y.size());
    m_chart->EmptyArray(kSubsetsInReadout);
    // A start of 0.02 Hz and a step of 0.01 Hz label the fourth subset "0.050 Hz".
    for (int j = 0; j < bins; ++j)
        m_chart->SetTextElement(
            kSubsetLabels, j,
            StrFormat("%.3f Hz", doc.GetStartFrequency() + j * doc.GetFrequencyStep()));
    m_chart->SetInt(kDateTimeMode, 1);
    m_chart->SetText(kYAxisLabel, kFrequencyTitle);
    // The profile loader sets this from the downlooking flag; it is cleared so that an earlier
    // profile's value does not carry over.
    m_chart->SetInt(kSetting3033, 0);
    SetXRange(kScaleTypeLinear, kScaleModeMinMax, start.ToVariantTimeMs(), end.ToVariantTimeMs());
    m_chart->SetDouble(kGapThreshold, 2.5 * doc.GetBurstIntervalDays());
    Reinitialize();
    return true;
}

// ---------------------------------------------------------------- grid fill

namespace {

// Fills the grid through a reader that writes one row of rowLength values
// per grid column (times, values) and gives the number of rows; a row
// length other than the grid's (fewer cells or bins in the data than rows
// on the axis) is copied column by column, the rest missing. Columns the
// reader did not reach are missing too.
template <class Read>
int FillGridRows(CContourData& grid, int rowLength, Read read) {
    const int nx = grid.GetGridColumns(), ny = grid.GetGridRows();
    // An empty grid is reported as 0 columns, while a negative result is kept for the reader's own
    // failure.
    if (nx <= 0 || ny <= 0) return 0;
    std::span<float> values = grid.GridValues();
    int n = 0;
    if (rowLength == ny) {
        // When the lengths agree, the reader writes straight into the grid and no copy is needed.
        n = read(grid.ColumnTimes(), values);
    } else if (rowLength > 0) {
        std::vector<float> scratch;
        try {
            // The buffer holds one reader row for each column time, so the reader can fill as many
            // columns as it could in the grid itself.
            scratch.resize(grid.ColumnTimes().size() * static_cast<size_t>(rowLength));
        } catch (const std::bad_alloc&) {
            return 0;
        }
        n = read(grid.ColumnTimes(), std::span<float>(scratch));
        // A failed read returns before anything is copied, so the scratch values never reach the
        // grid.
        if (n < 0) return n;
        const size_t rows = static_cast<size_t>(ny), from = static_cast<size_t>(rowLength);
        const size_t copied = std::min(rows, from);
        for (size_t i = 0; i < static_cast<size_t>(std::min(n, nx)); ++i) {
            // With 20 grid rows and 18 values per reader row, column 2 takes scratch values 36 to
            // 53 into grid places 40 to 57, and 58 and 59 become missing. With 22 values per row
            // the last two are dropped.
            std::copy_n(scratch.begin() + i * from, copied, values.begin() + i * rows);
            std::fill_n(values.begin() + i * rows + copied, rows - copied, kMissing);
        }
    }
    if (n < 0) return n;
    // A row length of 0 or less skips both reads, leaves the count at 0 and so marks the whole
    // grid missing.
    grid.SetMissingFromColumn(std::min(n, nx));
    return std::min(n, nx);
}

}  // namespace

int FillContourGrid(CContourData& grid, const CGraphData& data, int quantity) {
    if (data.GetBinCount() <= 0) return -1;
    const int first = grid.GetFirstVisibleRow(), last = grid.GetLastVisibleRow();
    const float binStep = static_cast<float>(grid.GetColumnsPerGridColumn());
    const float cellStep = static_cast<float>(grid.GetRowsPerGridRow());
    // The row length is asked for with the same rows and step as the read itself; the two must
    // agree, or the columns would be split at the wrong places.
    return FillGridRows(grid, data.GetResampledRowLength(first, last, cellStep),
                        [&](std::span<double> times, std::span<float> values) {
                            return data.GetResampledGrid(quantity, first, last, grid.GetStartTime(),
                                                         grid.GetEndTime(), binStep, cellStep,
                                                         times, values);
                        });
}

int FillContourGrid(CContourData& grid, CBurstTSProcDoc& doc, int quantity) {
    if (doc.GetBurstCount() <= 0) return -1;
    const int first = grid.GetFirstVisibleRow(), last = grid.GetLastVisibleRow();
    const float binStep = static_cast<float>(grid.GetColumnsPerGridColumn());
    // This step also sets the row length: bins 10 to 73 with a step of 4 are 64 / 4 = 16 values.
    // An inverted range is held at 0.
    const float binsStep = static_cast<float>(grid.GetRowsPerGridRow());
    // The spectrogram's rows hold nearest(bins / step) values.
    const int rowLength =
        std::max(NearestCount((last - first + 1) / static_cast<double>(binsStep)), 0);
    return FillGridRows(grid, rowLength, [&](std::span<double> times, std::span<float> values) {
        int rows = 0;
        // A failed read becomes -1, which FillGridRows passes on, so the caller gets the same
        // result as for a document without bursts.
        if (!doc.GetSpectrogram(quantity, first, last, grid.GetStartTime(), grid.GetEndTime(),
                                binStep, binsStep, times, values, &rows))
            return -1;
        return rows;
    });
}
