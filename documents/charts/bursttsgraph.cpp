/*
 * Plots values that occur once per burst over the whole period of a wave document. One class
 * covers the header values and the class derived from it the processed wave parameters; they share
 * plot creation and loading and differ in the table, the default plots and the chart defaults. A
 * load takes the keys from the axes, picks the raw or processed index by the document's class, and
 * draws an empty chart when the document gives nothing.
 */
#include "documents/charts/bursttsgraph.h"

#include <vector>

#include "documents/appservices.h"
#include "documents/bursttsdoc.h"
#include "documents/bursttsprocdoc.h"
#include "documents/burstvalues.h"

using namespace chart;
using namespace plotcolor;

namespace {

constexpr SPlotScale Auto(double min, double max) { return {1, kScaleModeAuto, min, max}; }

// clang-format off
const SPlotEntry kHeaderPlots[] = {
    // The pressure excursion's axis has its title and scale but no series.
    {7, "Excursive Pressure (m)", Auto(0, 100), "Temperature (degC)", Auto(-5, 30), {}, false, {
        {kWaveTemperature, "Temperature", kBlue, true}}},
    {8, "Heading (deg)", Auto(0, 360), "Tilt (deg)", Auto(-40, 40), {}, false, {
        {kWaveHeading, "Heading", kGreen},
        {kWavePitch, "Pitch", kBlue, true},
        {kWaveRoll, "Roll", kRed, true}}},
    {10, "Battery (V)", Auto(0, 256), nullptr, {}, {}, false, {
        {kWaveBattery, "Battery", kGreen}}},
    {35, "Distance (m)", Auto(0, 50), "Size (m)", Auto(0, 50), {}, false, {
        {kWaveBlanking, "Blanking", kGreen, false, 0, false, true},
        {kWaveCellPosition, "Cell Position", kBlue},
        {kWaveAstWindowStart, "AST Window Start", kCyan},
        {kWaveCellSize, "Cell Size", kRed, true},
        {kWaveAstWindowSize, "AST Window Size", kMagenta, true}}},
    {36, "Pressure (m)", Auto(0, 100), nullptr, {}, {}, false, {
        {kWaveMinPressure, "Min Pressure", kGreen},
        {kWaveMaxPressure, "Max Pressure", kBlue}}},
    {37, "Noise level (counts)", Auto(0, 250), nullptr, {}, {}, false, {
        {kWaveNoiseBeam1, "Beam1", kGreen},
        {kWaveNoiseBeam1 + 1, "Beam2", kBlue},
        {kWaveNoiseBeam1 + 2, "Beam3", kRed},
        {kWaveNoiseBeam1 + 3, "Beam4", kCyan}}},
};

// The status flags: the document gives flag k (from 1) the value k when it
// is set in a burst, so that each lies on its own level.
SPlotSeries Flag(int k, const char* name, int32_t color) {
    // k counts from 0 here and from 1 in the document's values, so the first flag lies at 1 and
    // the twelfth, Flag(11), at 12. The fixed scale of 0 to 13 leaves a margin on both sides.
    // Flags are drawn as points, so no line joins one burst to the next.
    return {kWaveFirstFlag + k, name, color, false, kPlotPoint, true, false};
}

// Plots 41 and 42 have the same title and scale, so only their series tell them apart.
const SPlotEntry kParameterPlots[] = {
    {38, "Percent", {1, kScaleModeMin, 0, 20}, nullptr, {}, {}, false, {
        {kWaveMissingSamples, "Missing", kGreen, false, kPlotBar},
        {kWaveBadSamples, "Bad", kRed, false, kPlotBar}}},
    {39, "Status", {1, kScaleModeMinMax, 0, 13}, nullptr, {}, {}, true, {
        Flag(0, "No Pressure", kBlue),
        Flag(1, "Low Pressure", kGreen),
        Flag(2, "Low Amp", kRed),
        Flag(3, "White noise", kYellow),
        Flag(4, "Unr. estimate", kCyan),
        Flag(5, "Never processed", kMagenta),
        Flag(6, "AST out of bounds", kOlive),
        Flag(7, "Direction ambiguity", kDarkGreen),
        Flag(8, "Low pressure peak", kNavy),
        Flag(9, "Close to clip", kPurple),
        Flag(10, "AST high loss", kTeal),
        Flag(11, "High Tilt", kMaroon)}},
    {40, "Height (m)", Auto(0, 256), nullptr, {}, {}, false, {
        {kWaveHm0, "Hm0", kBlue},
        {kWaveH10, "H10", kGreen},
        {kWaveHmax, "Hmax", kRed},
        {kWaveHmean, "Hmean", kCyan, false, 0, false, true},
        {kWaveH3, "H3", kYellow, false, 0, false, true}}},
    {41, "Period (s)", Auto(0, 256), nullptr, {}, {}, false, {
        {kWaveT3, "T3", kBlue},
        {kWaveT10, "T10", kGreen},
        {kWaveTmax, "Tmax", kRed}}},
    {42, "Period (s)", Auto(0, 256), nullptr, {}, {}, false, {
        {kWaveTp, "Tp", kBlue},
        {kWaveTm02, "Tm02", kGreen},
        {kWaveTz, "Tz", kRed}}},
    // The right axis "Index" has no series, so it is not drawn.
    {43, "Direction (deg)", Auto(0, 256), "Index", Auto(0, 1), {}, false, {
        {kWaveDirTp, "DirTp", kBlue},
        {kWaveSprTp, "SprTp", kGreen},
        {kWaveMeanDirection, "MeanDir", kRed}}},
    {44, "Tide (m)", Auto(0, 256), nullptr, {}, {}, false, {
        {kWaveMeanPressure, "Pressure", kBlue},
        {kWaveAstLevel, "AST", kGreen},
        {kWaveIce, "ICE", kRed, false, 0, false, true},
        {kWaveCellPos, "CellPos", kCyan}}},
};

// clang-format on

constexpr uint8_t kRawIndexType = CBurstTSDoc::kRawIndexType;
constexpr uint8_t kProcessedIndexType = CBurstTSDoc::kProcessedIndexType;

}  // namespace

// ---------------------------------------------------------------- header graph

std::span<const SPlotEntry> CBurstTSGraph::HeaderCatalogue() { return kHeaderPlots; }
// AddPlot and PlotTypeOfSubsets search the table returned here. Plot numbers have meaning only
// within a table: 35 is a distance plot here and the surface position in the single burst's graph.
std::span<const SPlotEntry> CBurstTSGraph::GetCatalogue() const { return kHeaderPlots; }

void CBurstTSGraph::SetupChart() {
    CPEGraph::SetupChart();
    ApplyDataGraphDefaults(m_chart, EDataGraph::BurstTS);
}

void CBurstTSGraph::AddDefaultPlots() {
    AddPlot(7);
    AddPlot(8);
    AddPlot(35);
}

CPEAxis* CBurstTSGraph::AddPlot(int plotType) {
    // No series of these graphs depends on the instrument.
    return AddCataloguePlot(*this, plotType, FindPlotEntry(GetCatalogue(), plotType),
                            [](EPlotCondition) { return true; });
}

int CBurstTSGraph::PlotTypeOfSubsets(const CPEAxis& axis) const {
    return MatchCataloguePlot(GetCatalogue(), axis);
}

bool CBurstTSGraph::LoadData(CBurstTSDoc& doc) {
    const SSeriesKeys series = CollectSeriesKeys(*this);
    // Stops before the wait cursor appears when there is nothing to ask for or nowhere to draw.
    if (series.Count() == 0 || !m_chart) return false;
    CWaitCursor wait;
    // The document's class, not the graph's, decides which index is read and which progress text
    // is shown.
    const bool processed = dynamic_cast<CBurstTSProcDoc*>(&doc) != nullptr;
    const double* times = nullptr;
    const float* values = nullptr;
    int n = 0;
    {
        // The inner block ends the progress display as soon as the series are read, while the wait
        // cursor lasts until the function returns.
        CProgressScope progress(processed ? kProcessedProgressText : kRawProgressText);
        n = doc.GetTimeSeries(processed ? kProcessedIndexType : kRawIndexType, series.Count(),
                              series.keys.data(), &times, &values);
    }
    // A failed read is treated as an empty series. The load goes on with zero points, which
    // replaces the old curves, still sets the time axis and returns true; the single burst's graph
    // returns false in this case.
    if (n <= 0 || !times || !values) n = 0;
    const size_t entries = static_cast<size_t>(series.Count()) * static_cast<size_t>(n);
    m_chart->SetInt(kPoints, n);
    m_chart->SetInt(kDateTimeMode, 1);
    // Times are day numbers and need double. Near 45000 a float moves in steps of 1/256 day, more
    // than five minutes.
    m_chart->SetArray(kXDataII, times, entries);
    m_chart->SetFloatArray(kYData, values, entries);
    // The limits come from the document and not from the points, so the axis covers the full
    // period even when no points were read.
    SetXRange(kScaleTypeLinear, kScaleModeMinMax, doc.GetStartTime().ToVariantTime(),
              doc.GetEndTime().ToVariantTime());
    // With hourly bursts the threshold is 2.5 hours. One missing burst leaves 2 hours between
    // points, which is below it; two missing ones leave 3 hours, which is counted as a gap.
    m_chart->SetDouble(kGapThreshold, 2.5 * doc.GetBurstIntervalDays());
    Reinitialize();
    return true;
}

// ---------------------------------------------------------------- parameter graph

std::span<const SPlotEntry> CBurstTSProcGraph::ParameterCatalogue() { return kParameterPlots; }
// Through this table the inherited lookup and plot creation work on the wave parameters.
std::span<const SPlotEntry> CBurstTSProcGraph::GetCatalogue() const { return kParameterPlots; }

void CBurstTSProcGraph::SetupChart() {
    // Calls the base of both graphs directly, so the header graph's defaults are not applied
    // before the ones below.
    CPEGraph::SetupChart();
    ApplyDataGraphDefaults(m_chart, EDataGraph::BurstTSProc);
}

void CBurstTSProcGraph::AddDefaultPlots() {
    // Starts with heights, then the periods led by Tp, then directions.
    AddPlot(40);
    AddPlot(42);
    AddPlot(43);
}

// The inherited version is enough because it takes its table from GetCatalogue.
CPEAxis* CBurstTSProcGraph::AddPlot(int plotType) { return CBurstTSGraph::AddPlot(plotType); }
