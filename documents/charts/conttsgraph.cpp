/*
 * Builds stacked time-series plots from two constant tables and fills them with a document's data.
 * The tables map a plot type to its axis titles, scales and series keys, and are also read
 * backwards to recognise the plot type of an existing axis. LoadData collects the keys and cells
 * of the series already on the axes and writes one block of times and values per series, so plots
 * have to be added before a load. Whether a conditional series is offered depends on the
 * instrument type and beam count held at the moment its plot is added.
 */
#include "documents/charts/conttsgraph.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "documents/conttsdoc.h"
#include "documents/graphdata.h"

using namespace chart;
using namespace plotcolor;

namespace {

// Tags the Beam4 rows; AddPlot has each condition judged by Shows, which goes by the instrument
// type and beam count.
constexpr EPlotCondition kFourBeam = EPlotCondition::NewerFourBeam;
// Used for the per-cell series except the averages, which are plain although their keys 16 and 21
// also lie in the per-cell range.
constexpr EPlotCell kNumbered = EPlotCell::Numbered;
constexpr EPlotCell kPlain = EPlotCell::Plain;

constexpr SPlotScale Auto(double min, double max) { return {1, kScaleModeAuto, min, max}; }
constexpr SPlotScale Fixed(double min, double max) { return {1, kScaleModeMinMax, min, max}; }

// The whole-profile and sensor plots. Plot 6 (an axis without titles or
// series) is never requested and has no row.
// clang-format off
const SPlotEntry kPlots[] = {
    {0, "Speed (m/s)", Auto(0, 2), "Direction (deg)", Auto(0, 360), {}, false, {
        {0, "Speed", kGreen, false, 0, true, true, {}, kNumbered},
        {1, "Direction", kBlue, true, 0, true, true, {}, kNumbered}}},
    {1, "Velocity (m/s)", Auto(-2, 2), nullptr, {}, {}, false, {
        {2, "East", kGreen, false, 0, true, true, {}, kNumbered},
        {3, "North", kBlue, false, 0, true, true, {}, kNumbered},
        {4, "Up", kRed, false, 0, true, true, {}, kNumbered}}},
    {2, "Velocity (m/s)", Auto(-2, 2), nullptr, {}, {}, false, {
        {5, "Vel X", kGreen, false, 0, true, true, {}, kNumbered},
        {6, "Vel Y", kBlue, false, 0, true, true, {}, kNumbered},
        {7, "Vel Z", kRed, false, 0, true, true, {}, kNumbered}}},
    {3, "Velocity (m/s)", Auto(-2, 2), nullptr, {}, {}, false, {
        {8, "Vel Beam1", kGreen, false, 0, true, true, {}, kNumbered},
        {9, "Vel Beam2", kBlue, false, 0, true, true, {}, kNumbered},
        {10, "Vel Beam3", kRed, false, 0, true, true, {}, kNumbered},
        {11, "Vel Beam4", kMagenta, false, 0, true, true, kFourBeam, kNumbered}}},
    {4, "Signal strength (dB)", Auto(0, 250), nullptr, {}, {}, false, {
        {12, "SNR Beam1", kGreen, false, 0, true, true, {}, kNumbered},
        {13, "SNR Beam2", kBlue, false, 0, true, true, {}, kNumbered},
        {14, "SNR Beam3", kRed, false, 0, true, true, {}, kNumbered},
        {15, "SNR Beam4", kMagenta, false, 0, true, true, kFourBeam, kNumbered},
        {16, "SNR Average", kCyan, false, 0, true, true, {}, kPlain}}},
    {5, "Signal strength (counts)", Auto(0, 250), nullptr, {}, {}, false, {
        {17, "Amp Beam1", kGreen, false, 0, true, true, {}, kNumbered},
        {18, "Amp Beam2", kBlue, false, 0, true, true, {}, kNumbered},
        {19, "Amp Beam3", kRed, false, 0, true, true, {}, kNumbered},
        {20, "Amp Beam4", kMagenta, false, 0, true, true, kFourBeam, kNumbered},
        {21, "Amp Average", kCyan, false, 0, true, true, {}, kPlain}}},
    {7, "Pressure (m)", Auto(0, 100), "Temperature (degC)", Auto(-5, 30), {}, false, {
        {27, "Pressure", kGreen},
        {28, "Temperature", kBlue, true}}},
    {8, "Heading (deg)", Auto(0, 360), "Tilt (deg)", Auto(-40, 40), {}, false, {
        {30, "Heading", kGreen},
        {31, "Pitch", kBlue, true},
        {32, "Roll", kRed, true}}},
    // Both inputs on the left scale, so the right axis, titled only, is not drawn.
    {9, "AnalogIn1 (counts)", Auto(0, 100), "AnalogIn2 (counts)", {}, {}, false, {
        {33, "AnalogIn1", kGreen},
        {34, "AnalogIn2", kBlue}}},
    {10, "Battery (V)", Auto(0, 360), "Code", Fixed(-2, 256), {}, false, {
        {35, "Battery", kGreen},
        {36, "Status", kBlue, true},
        {37, "Error", kRed, true}}},
    // The wakeup states at the levels 1 to 4, named by the flag legends.
    {11, "Status", Fixed(0, 5), nullptr, {}, {}, true, {
        {41, "Bad power", kRed, false, kPlotPoint, true, false},
        {42, "Break", kBlue, false, kPlotPoint, true, false},
        {43, "Power up", kYellow, false, kPlotPoint, true, false},
        {44, "RTC Alarm", kGreen, false, kPlotPoint, true, false}}},
    {12, "Ensemble counter", Auto(0, 256), nullptr, {}, {}, false, {
        {46, "Counter", kBlue, false, kPlotPoint}}},
};

// The per-cell plots: the axis title and scale, and the one quantity that
// each marker's series shows (its colour is the marker's).
const SPlotEntry kCellPlots[] = {
    {13, "Speed (m/s)", Auto(0, 2), nullptr, {}, {}, false, {{0, "Speed", 0}}},
    {14, "Direction (deg)", Auto(0, 360), nullptr, {}, {}, false, {{1, "Direction", 0}}},
    {15, "East velocity (m/s)", Auto(-2, 2), nullptr, {}, {}, false, {{2, "Vel East", 0}}},
    {16, "North velocity (m/s)", Auto(-2, 2), nullptr, {}, {}, false, {{3, "Vel North", 0}}},
    {17, "Up velocity (m/s)", Auto(-2, 2), nullptr, {}, {}, false, {{4, "Vel Up", 0}}},
    {18, "X velocity (m/s)", Auto(-2, 2), nullptr, {}, {}, false, {{5, "Vel X", 0}}},
    {19, "Y velocity (m/s)", Auto(-2, 2), nullptr, {}, {}, false, {{6, "Vel Y", 0}}},
    {20, "Z velocity (m/s)", Auto(-2, 2), nullptr, {}, {}, false, {{7, "Vel Z", 0}}},
    {21, "Beam1 velocity (m/s)", Auto(-2, 2), nullptr, {}, {}, false, {{8, "Vel Beam1", 0}}},
    {22, "Beam2 velocity (m/s)", Auto(-2, 2), nullptr, {}, {}, false, {{9, "Vel Beam2", 0}}},
    {23, "Beam3 velocity (m/s)", Auto(-2, 2), nullptr, {}, {}, false, {{10, "Vel Beam3", 0}}},
    {24, "Beam4 velocity (m/s)", Auto(-2, 2), nullptr, {}, {}, false, {{11, "Vel Beam4", 0}}},
    {25, "Beam1 signal strength (dB)", Auto(0, 250), nullptr, {}, {}, false, {{12, "SNR Beam1", 0}}},
    {26, "Beam2 signal strength (dB)", Auto(0, 250), nullptr, {}, {}, false, {{13, "SNR Beam2", 0}}},
    {27, "Beam3 signal strength (dB)", Auto(0, 250), nullptr, {}, {}, false, {{14, "SNR Beam3", 0}}},
    {28, "Beam4 signal strength (dB)", Auto(0, 250), nullptr, {}, {}, false, {{15, "SNR Beam4", 0}}},
    {29, "Average signal strength (dB)", Auto(0, 250), nullptr, {}, {}, false, {{16, "SNR Average", 0}}},
    {30, "Beam1 correlation (%)", Auto(0, 100), nullptr, {}, {}, false, {{22, "Corr Beam1", 0}}},
    {31, "Beam2 correlation (%)", Auto(0, 100), nullptr, {}, {}, false, {{23, "Corr Beam2", 0}}},
    {32, "Beam3 correlation (%)", Auto(0, 100), nullptr, {}, {}, false, {{24, "Corr Beam3", 0}}},
    {33, "Beam4 correlation (%)", Auto(0, 100), nullptr, {}, {}, false, {{25, "Corr Beam4", 0}}},
    {34, "Average correlation (%)", Auto(0, 100), nullptr, {}, {}, false, {{26, "Corr Average", 0}}},
};

// clang-format on

constexpr float kMissing = -99999.0f;

}  // namespace

std::span<const SPlotEntry> CContTSGraph::Catalogue() { return kPlots; }
std::span<const SPlotEntry> CContTSGraph::CellCatalogue() { return kCellPlots; }

// Both tables must be searched: the correlation keys 22 to 26 occur only in the per-cell one, the
// amplitude keys 17 to 21 only in the other. Key 29 is in neither and gives false.
bool CContTSGraph::IsKnownKey(int key) {
    return IsCatalogueKey(kPlots, key) || IsCatalogueKey(kCellPlots, key);
}

// The base class sets up first, so the defaults for this kind of graph are applied on top of its
// settings.
void CContTSGraph::SetupChart() {
    CPEGraph::SetupChart();
    ApplyDataGraphDefaults(m_chart, EDataGraph::ContTS);
}

// Reads the members as they stand now. Before a load sets them they hold their defaults: not the
// newer platform, three beams.
bool CContTSGraph::Shows(EPlotCondition c) const {
    return InstrumentShows(c, m_bNewerPlatform, m_nBeams);
}

// The numbering flag is passed on as the number of the first cell, 0 or 1, beside the cell index
// and not added to it.
CPEAxis* CContTSGraph::AddPlot(int plotType, int cell, bool zeroBasedCells) {
    return AddCataloguePlot(
        *this, plotType, FindPlotEntry(kPlots, plotType),
        [this](EPlotCondition c) { return Shows(c); }, cell, zeroBasedCells ? 0 : 1);
}

CPEAxis* CContTSGraph::AddCellPlot(int plotType, const CAnnotations& markers, bool zeroBasedCells) {
    // Tested before AddAxis, because that call can already change the graph, for example by
    // removing a plot.
    if (markers.GetCount() == 0) return nullptr;
    CPEAxis* axis = AddAxis(plotType, -1);
    const SPlotEntry* entry = FindPlotEntry(kCellPlots, plotType);
    // A refused or removed axis comes back as null; a plot type without a table row comes back as
    // an axis with no titles or series.
    if (!axis || !entry) return axis;
    axis->SetLabels(entry->leftTitle);
    axis->SetLeftRange(entry->left.type, entry->left.mode, entry->left.min, entry->left.max);
    // Each per-cell row has exactly one series. Its colour of 0 is not used, as the marker's
    // colour replaces it below.
    const SPlotSeries& quantity = entry->series.front();
    for (int i = 0; i < markers.GetCount(); ++i) {
        // Every series of the axis gets the same key and differs only by its cell;
        // PlotTypeOfSubsets relies on this.
        CPESubset* s = axis->AddSubset(quantity.key);
        // Stops at the first series that cannot be added; the axis keeps those added so far and is
        // still returned.
        if (!s) break;
        const int color = markers.GetColor(i);
        s->SetStyle(quantity.name, color, color, kPlotLine, 0, 3);
        s->SetCell(markers.GetItem(i), zeroBasedCells ? 0 : 1);
    }
    return axis;
}

void CContTSGraph::AddDefaultPlots() {
    AddPlot(kSensorsPlot, 0, false);
    AddPlot(kAttitudePlot, 0, false);
}

int CContTSGraph::PlotTypeOfSubsets(const CPEAxis& axis) const {
    const int type = MatchCataloguePlot(kPlots, axis);
    // An axis without series must leave here, since front() below needs at least one.
    if (type >= 0 || axis.m_subsets.empty()) return type;
    // A per-cell plot: one quantity at any number of markers.
    const int key = axis.m_subsets.front().m_key;
    // Mixed keys cannot come from a per-cell plot. Three series that all have key 22 pass and give
    // plot type 30.
    for (const CPESubset& s : axis.m_subsets)
        if (s.m_key != key) return -1;
    // A key appears at most once in this table, so the first match is the only one.
    for (const SPlotEntry& e : kCellPlots)
        if (e.series.front().key == key) return e.plotType;
    return -1;
}

// The instrument type and beam count are updated before any check, so they change even when the
// load returns false.
bool CContTSGraph::LoadData(CContTSDoc& doc) {
    m_bNewerPlatform = doc.IsQv3rtInstrument();
    m_nBeams = doc.GetNumberOfBeams();

    const CGraphData* data = &doc.GetGraphData();
    double start = 0.0, end = 0.0;
    // Single pings take their time span from the first and last ping, binned data from the
    // document's start and end.
    if (doc.m_bShowRawPings) {
        data = doc.GetPingGraphData();
        if (!data) return false;
        start = data->GetFirstTime().ToVariantTimeMs();
        end = data->GetLastTime().ToVariantTimeMs();
    } else {
        start = doc.GetStartTime().ToVariantTime();
        end = doc.GetEndTime().ToVariantTime();
    }
    const SSeriesKeys series = CollectSeriesKeys(*this);
    // Nothing in the chart has been changed up to this point, so a false return leaves its earlier
    // data in place.
    if (series.Count() == 0 || !m_chart) return false;

    const int n = data->GetBinCount();
    const int cells = data->GetNumberOfCells();
    // The number of points per series, which fixes the layout below: series k occupies elements k
    // x n to k x n + n - 1 of both arrays.
    m_chart->SetInt(kPoints, n);
    m_chart->SetInt(kDateTimeMode, 1);
    m_chart->SetInt(kSetting3129, 1);
    m_chart->SetInt(kSetting3206, 1);
    // Rewritten whole: a smaller load leaves nothing of a larger one.
    m_chart->EmptyArray(kXDataII);
    m_chart->EmptyArray(kYData);
    std::vector<float> missing;
    // With no bins the loop is skipped and both arrays stay empty, but the time range is still set
    // and the load succeeds.
    for (int k = 0; k < series.Count() && n > 0; ++k) {
        const int key = series.keys[static_cast<size_t>(k)];
        int cell = series.cells[static_cast<size_t>(k)];
        // A per-cell series asks only for one of the data's cells; one added
        // without a cell on a file of one cell shows that cell.
        const bool perCell = key >= 0 && key <= CGraphData::kLastCellType;
        // Must come before the range test below, which would reject -1.
        if (perCell && cell == -1 && cells == 1) cell = 0;
        const double* times = nullptr;
        const float* values = nullptr;
        // With 20 cells the valid indices are 0 to 19. For any other cell the call is skipped and
        // both pointers stay null, so the fallbacks below apply. Per-bin keys are not tested.
        if (!perCell || (cell >= 0 && cell < cells)) data->GetSeries(&times, &values, key, cell);
        // A series without data still needs times for its block, so they are borrowed from the
        // pressure series.
        if (!times) data->GetSeries(&times, nullptr, CGraphData::kPressure, 0);
        if (!values) {
            // The vector lives outside the loop so that this pointer is still valid when the slice
            // is set.
            missing.assign(static_cast<size_t>(n), kMissing);
            values = missing.data();
        }
        // With 120 bins the third series (k = 2) starts at element 240.
        m_chart->SetSlice(kXDataII, k * n, times, static_cast<size_t>(n));
        m_chart->SetSlice(kYData, k * n, values, static_cast<size_t>(n));
    }
    // The range is fixed to the whole span, so stretches without data at either end stay visible.
    SetXRange(kScaleTypeLinear, kScaleModeMinMax, start, end);
    // In days, like the times. With 600 s bins the threshold is 1500 s: one absent bin (a step of
    // 1200 s) is bridged, two (1800 s) break the line. Pings use the bin interval too.
    m_chart->SetDouble(kGapThreshold, 2.5 * doc.GetBinIntervalDays());
    // Comes last, so that the chart is rebuilt with the new data, range and gap threshold.
    Reinitialize();
    return true;
}
