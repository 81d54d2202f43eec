/*
 * Loads one burst into three kinds of chart. The sample and spectrum graphs build their axes from
 * the plot tables; their loads then collect the series keys of those axes, ask the document for
 * one block of values per key and pass the blocks on in the same order. The contour graph has no
 * table: it runs a fixed list of setup steps and loads the spectrum type chosen beforehand. Each
 * load sets arrays and ranges first and reinitializes the chart last.
 */
#include "documents/charts/burstgraph.h"

#include <algorithm>
#include <vector>

#include "core/wavedataex.h"
#include "documents/bursttsdoc.h"
#include "documents/burstvalues.h"
#include "documents/charts/contourdata.h"
#include "platform/base/format.h"

using namespace chart;
using namespace plotcolor;

namespace {

// Shorthand for the tables: an automatic scale with its limits. Plots without a right axis title
// give an empty scale instead.
constexpr SPlotScale Auto(double min, double max) { return {1, kScaleModeAuto, min, max}; }
// The first two work as a pair in plots 4 and 5, where the fourth beam carries one and the quality
// word the other. Both series are cyan there, so showing them together would make them hard to
// tell apart.
constexpr EPlotCondition kFourBeam = EPlotCondition::NewerFourBeam;
constexpr EPlotCondition kNotFourBeam = EPlotCondition::NotNewerFourBeam;
constexpr EPlotCondition kNewer = EPlotCondition::NewerPlatform;

// The samples of the burst. The quality word takes the fourth beam's place
// on a classic three-beam file.
// clang-format off
const SPlotEntry kSamplePlots[] = {
    {3, "Velocity (m/s)", Auto(-2, 2), nullptr, {}, {}, false, {
        {kWaveVelocityBeam1, "Vel Beam1", kGreen},
        {kWaveVelocityBeam1 + 1, "Vel Beam2", kBlue},
        {kWaveVelocityBeam1 + 2, "Vel Beam3", kRed},
        {kWaveVelocityBeam1 + 3, "Vel Beam4", kCyan, false, 0, true, true, kFourBeam}}},
    {4, "Signal strength (dB)", Auto(0, 250), nullptr, {}, {}, false, {
        {kWaveSnrBeam1, "SNR Beam1", kGreen},
        {kWaveSnrBeam1 + 1, "SNR Beam2", kBlue},
        {kWaveSnrBeam1 + 2, "SNR Beam3", kRed},
        {kWaveSnrBeam1 + 3, "SNR Beam4", kCyan, false, 0, true, true, kFourBeam},
        {kWaveAstQuality, "Quality", kCyan, false, 0, true, true, kNotFourBeam}}},
    {5, "Signal strength (counts)", Auto(0, 250), "Quality", Auto(0, 1024), {}, false, {
        {kWaveAmplitudeBeam1, "Amp Beam1", kGreen},
        {kWaveAmplitudeBeam1 + 1, "Amp Beam2", kBlue},
        {kWaveAmplitudeBeam1 + 2, "Amp Beam3", kRed},
        {kWaveAmplitudeBeam1 + 3, "Amp Beam4", kCyan, false, 0, true, true, kFourBeam},
        {kWaveAstQuality, "Quality", kCyan, true, 0, true, true, kNotFourBeam}}},
    {6, "Correlation (%)", Auto(0, 100), nullptr, {}, {}, false, {
        {kWaveCorrelationBeam1, "Corr Beam1", kGreen},
        {kWaveCorrelationBeam1 + 1, "Corr Beam2", kBlue},
        {kWaveCorrelationBeam1 + 2, "Corr Beam3", kRed},
        {kWaveCorrelationBeam1 + 3, "Corr Beam4", kCyan, false, 0, true, true, kFourBeam}}},
    {9, "AnalogIn (counts)", Auto(0, 100), nullptr, {}, {}, false, {
        {kWaveLeQuality, "AnalogIn1", kGreen}}},
    {35, "Surface Position (m)", Auto(0, 50), "Quality", Auto(0, 1024), kNewer, false, {
        {kWaveSamplePressure, "Pressure", kGreen},
        {kWaveAstDistance, "AST", kBlue},
        {kWaveAstCorrelation, "AST Corr", kRed},
        {kWaveLeadingEdge, "Leading Edge", kCyan, false, 0, false, true, kNewer},
        {kWaveAstQuality, "AST Quality", kMagenta, true, 0, false, true, kNewer},
        {kWaveLeQuality, "LE Quality", kMagenta, true, 0, false, true, kNewer}}},
};

// Plot 49 has a fixed scale of 0 to 2, while plot 50 scales itself. The four beam spectra rely on
// consecutive ids counted from kWaveBeam1Spectrum.
const SPlotEntry kSpectrumPlots[] = {
    {49, "Energy density", {1, kScaleModeMinMax, 0, 2}, nullptr, {}, {}, false, {
        {kWaveVelocitySpectrum, "Velocity", kRed},
        {kWaveBeam1Spectrum, "Vel Beam1", kYellow, false, 0, false, true},
        {kWaveBeam1Spectrum + 1, "Vel Beam2", kCyan, false, 0, false, true},
        {kWaveBeam1Spectrum + 2, "Vel Beam3", kMagenta, false, 0, false, true},
        {kWaveBeam1Spectrum + 3, "Vel Beam4", kDarkGreen, false, 0, false, true},
        {kWavePressureSpectrum, "Pressure", kGreen},
        {kWaveAstSpectrum, "AST", kBlue}}},
    {50, "Direction (deg)", Auto(0, 360), nullptr, {}, {}, false, {
        {kWaveDirection, "Mean direction", kGreen},
        {kWaveSpread, "Directional spread", kBlue}}},
};

// The velocity series' names in the chart, by the wave velocities'
// coordinates: east, north and up with SUV data collection, else beams.
const char* const kEnuNames[] = {"Vel East", "Vel North", "Vel Up", "Vel Up2"};
// Both name lists are indexed by the offset from kWaveVelocityBeam1, so their order must follow
// the series ids. These labels replace the catalogue's names in the chart when a burst is loaded.
const char* const kBeamNames[] = {"Vel Beam 1", "Vel Beam 2", "Vel Beam 3", "Vel Beam 4"};

using SetupStep = CPEGraph::SetupStep;
// The direction-spectrum chart: the chart draws the z data as contour
// bands (plotting method 24) with the colour scale on the right.
constexpr SetupStep kContourSetup[] = {
    {SetupStep::Text, kMainTitle, 0, "Wave spectrum"},
    {SetupStep::Text, kSubTitle, 0, ""},
    {SetupStep::Text, kMainTitleFont, 0, "Arial"},
    {SetupStep::Text, kLabelFont, 0, "Arial"},
    {SetupStep::Number, kGridLines, 3, nullptr},
    {SetupStep::Number, kSetting3652, 1, nullptr},
    {SetupStep::Number, kSetting3154, 1, nullptr},
    {SetupStep::Number, kAllowDataHotSpots, 1, nullptr},
    {SetupStep::Number, kSetting2620, 3, nullptr},
    {SetupStep::Number, kSetting3152, 1, nullptr},
    {SetupStep::Number, kAllowAnnotationHotSpots, 1, nullptr},
    {SetupStep::Number, kSetting2938, 1, nullptr},
    {SetupStep::Number, kSetting2574, 1, nullptr},
    {SetupStep::Number, kSetting2943, 1, nullptr},
    {SetupStep::Number, kShowAxisTicks, 1, nullptr},
    {SetupStep::Number, kShowYAxis, 1, nullptr},
    {SetupStep::Number, kSetting2435, 2, nullptr},
    {SetupStep::Text, kXAxisLabel, 0, CBurstProcGraph::kFrequencyTitle},
    {SetupStep::Text, kYAxisLabel, 0, "Direction (deg)"},
    {SetupStep::Number, kPlottingMethod, kPlotContourColors, nullptr},
    {SetupStep::Number, kSetting3690, 1, nullptr},
    {SetupStep::Number, kSetting3082, 1, nullptr},
    {SetupStep::Number, kSetting2975, 0, nullptr},
    {SetupStep::Number, kSetting3110, 1, nullptr},
    {SetupStep::Number, kSetting3100, 3, nullptr},
    {SetupStep::Number, kSetting2155, 1, nullptr},
    {SetupStep::Number, kSetting3681, 1, nullptr},
    {SetupStep::Number, kSetting3680, 1, nullptr},
    {SetupStep::Number, kSetting3630, 1, nullptr},
    {SetupStep::Number, kSetting3279, 0, nullptr},
    {SetupStep::Number, kSetting3280, 0, nullptr},
    {SetupStep::Number, kSetting3022, 0, nullptr},
    {SetupStep::Number, kSetting3254, 0, nullptr},
    {SetupStep::Number, kSetting3274, 0, nullptr},
    {SetupStep::Number, kSetting3287, 0, nullptr},
    {SetupStep::Number, kSetting3288, 0, nullptr},
    {SetupStep::Number, kSetting3272, 0, nullptr},
    {SetupStep::Number, kSetting3281, 0, nullptr},
    {SetupStep::Number, kSetting3648, 0, nullptr},
    {SetupStep::Number, kSetting2930 + 6, 0, nullptr},
    {SetupStep::Number, kSetting2930 + 2, 0, nullptr},
    {SetupStep::Number, kSetting3063, 0, nullptr},
    {SetupStep::Number, kSetting2985, 100, nullptr},
};

// One row per directional spectrum. The type check and the title lookup both scan this table, so a
// new row serves both.
struct SSpectrumType {
    int type;
    const char* title;
};
constexpr SSpectrumType kSpectrumTypes[] = {
    {kWaveVelocitySpectrum, "Velocity spectrum"},
    {kWavePressureSpectrum, "Pressure spectrum"},
    {kWaveAstSpectrum, "AST spectrum"},
};
// clang-format on

// The largest frequency the instrument's waves reach, Hz.
double MaxWaveFrequency(CBurstTSDoc& doc) {
    // Used as the upper bound of the frequency axis in both spectrum graphs, whatever the
    // processing or the data would allow.
    return doc.GetFileInfo().m_config.GetMaxWaveFrequency();
}

// The loads call this after they have fetched the burst's data, for the time in the subtitle.
CSystemTime ShownBurstTime(const CBurstTSDoc& doc) {
    return CSystemTime(doc.GetWaveData().GetBurstTime());
}

}  // namespace

// ---------------------------------------------------------------- samples

std::span<const SPlotEntry> CBurstGraph::Catalogue() { return kSamplePlots; }

void CBurstGraph::SetupChart() {
    // The base setup comes first so that the defaults of this graph are laid over it and not the
    // other way round.
    CPEGraph::SetupChart();
    ApplyDataGraphDefaults(m_chart, EDataGraph::Burst);
}

void CBurstGraph::AddDefaultPlots() {
    // The order of the list is the order in which the axes are added, which is why it does not
    // follow the plot numbers.
    for (int type : {35, 3, 4, 6}) AddPlot(type);
}

bool CBurstGraph::Shows(EPlotCondition c) const {
    // The answer rests on the two instrument fields, so they must be set before plots are added.
    // With their initial values the graph counts as an older platform with three beams.
    return InstrumentShows(c, m_bNewerPlatform, m_nBeams);
}

CPEAxis* CBurstGraph::AddPlot(int plotType) {
    // The lambda lets the shared catalogue code ask about a series' condition without knowing this
    // class.
    return AddCataloguePlot(*this, plotType, FindPlotEntry(kSamplePlots, plotType),
                            [this](EPlotCondition c) { return Shows(c); });
}

int CBurstGraph::PlotTypeOfSubsets(const CPEAxis& axis) const {
    // The reverse of AddPlot: finds the plot number from the series that an axis holds.
    return MatchCataloguePlot(kSamplePlots, axis);
}

bool CBurstGraph::LoadData(CBurstTSDoc& doc) {
    if (!m_chart) return false;
    if (doc.IsAstInstrument()) m_chart->SetInt(kSetting3066, 0);
    // The order of these keys fixes the order of the value blocks below. With no series the load
    // stops before the document is asked, and the chart's data stay as they were.
    const SSeriesKeys series = CollectSeriesKeys(*this);
    if (series.Count() == 0) return false;
    const double* times = nullptr;
    const float* values = nullptr;
    const int n = doc.GetBurstSeries(series.Count(), series.keys.data(), &times, &values);
    if (n <= 0 || !times || !values) {
        // Without this the curves of the burst shown before would remain and pass for those of the
        // new one.
        ClearData();
        return false;
    }
    // Each series takes a run of n entries, in times as well as in values: 4 series of 1024
    // samples make 4096 entries in both arrays. The factors are widened before they are
    // multiplied, so the product is not limited to the range of int.
    const size_t entries = static_cast<size_t>(series.Count()) * static_cast<size_t>(n);
    m_chart->SetInt(kPoints, n);
    m_chart->SetInt(kDateTimeMode, 1);
    m_chart->SetArray(kXDataII, times, entries);
    m_chart->SetFloatArray(kYData, values, entries);
    // The first series' run of times gives the limits, so its samples must be in time order. The
    // axis then spans exactly the burst.
    SetXRange(kScaleTypeLinear, kScaleModeMinMax, times[0], times[n - 1]);
    // The coordinates belong to the file and not to the graph, so the labels are set again at
    // every load. Velocity series that are not plotted are not found and keep no label; index 2
    // gives "Vel Up" with SUV data collection and "Vel Beam 3" without.
    const bool enu = doc.GetFileInfo().m_conf.IsSuvDataCollectionEnabled() != 0;
    for (int b = 0; b < (m_bNewerPlatform ? 4 : 3); ++b)
        if (const CPESubset* s = FindSubset(kWaveVelocityBeam1 + b))
            m_chart->SetTextElement(kSubsetLabels, s->m_chartIndex,
                                    enu ? kEnuNames[b] : kBeamNames[b]);
    // Comes after the arrays, ranges and labels so that the chart is rebuilt from the complete new
    // state.
    Reinitialize();
    return true;
}

// ---------------------------------------------------------------- spectrum

std::span<const SPlotEntry> CBurstProcGraph::Catalogue() { return kSpectrumPlots; }

void CBurstProcGraph::SetupChart() {
    CPEGraph::SetupChart();
    ApplyDataGraphDefaults(m_chart, EDataGraph::BurstProc);
}

void CBurstProcGraph::AddDefaultPlots() {
    AddPlot(49);
    AddPlot(50);
}

CPEAxis* CBurstProcGraph::AddPlot(int plotType) {
    // No series in the spectrum table has a condition, so the test can accept everything.
    CPEAxis* axis = AddCataloguePlot(*this, plotType, FindPlotEntry(kSpectrumPlots, plotType),
                                     [](EPlotCondition) { return true; });
    // Runs for every added plot and replaces a range set earlier, so a caller must set its own
    // limits after adding plots.
    SetXRange(kScaleTypeLinear, kScaleModeAuto, 0.0, 0.5);
    return axis;
}

int CBurstProcGraph::PlotTypeOfSubsets(const CPEAxis& axis) const {
    return MatchCataloguePlot(kSpectrumPlots, axis);
}

bool CBurstProcGraph::LoadData(CBurstTSDoc& doc) {
    if (!m_chart) return false;
    if (doc.IsAstInstrument()) m_chart->SetInt(kSetting3066, 0);
    const SSeriesKeys series = CollectSeriesKeys(*this);
    if (series.Count() == 0) return false;
    const float* x = nullptr;
    const float* y = nullptr;
    // x and y each hold one run of n entries per series, in key order. Frequencies are passed as
    // float, unlike the burst's times, which are passed as double.
    const int n = doc.GetSpectrum(series.Count(), series.keys.data(), &x, &y);
    if (n <= 0 || !x || !y) {
        ClearData();
        return false;
    }
    const size_t entries = static_cast<size_t>(series.Count()) * static_cast<size_t>(n);
    m_chart->SetInt(kPoints, n);
    m_chart->SetFloatArray(kXData, x, entries);
    m_chart->SetFloatArray(kYData, y, entries);

    // A frequency axis without a fixed minimum ends at the processing's end
    // frequency, or the instrument's highest wave frequency when lower.
    int type = 0, mode = 0;
    double min = 0.0, max = 0.0;
    GetXRange(type, mode, min, max);
    // The branch itself leaves the mode at kScaleModeMax, so that mode has to be accepted too;
    // otherwise the axis would not follow changed processing parameters at the next load. Other
    // modes keep their limits. An end frequency of 0.6 with an instrument limit of 0.49 gives an
    // axis ending at 0.49.
    if (mode == kScaleModeAuto || mode == kScaleModeMax) {
        const CWaveProcParam& p = doc.GetWaveProcParam();
        SetXRange(type, kScaleModeMax, RoundDouble(p.StartFrequency, 5),
                  RoundDouble(std::min(p.EndFrequency, MaxWaveFrequency(doc)), 5));
    }
    // The three arguments must keep the order of the format. Values of 1.234, 8.5 and 271.26 read
    // "|Hm0: 1.23  -  Tp: 8.50  -  DirTp: 271.3|".
    m_chart->SetTextElement(kMultiSubTitles, 0,
                            StrFormat(kParametersFormat, doc.GetValue(0, kWaveHm0),
                                      doc.GetValue(0, kWaveTp), doc.GetValue(0, kWaveDirTp)));
    m_chart->SetInt(kSetting2490, 1);
    SetTimeSubtitle(ShownBurstTime(doc));
    Reinitialize();
    return true;
}

// ---------------------------------------------------------------- direction spectrum

bool CBurstContourGraph::IsSpectrumType(int type) {
    for (const SSpectrumType& s : kSpectrumTypes)
        if (s.type == type) return true;
    return false;
}

const char* CBurstContourGraph::SpectrumTitle(int type) {
    for (const SSpectrumType& s : kSpectrumTypes)
        if (s.type == type) return s.title;
    // Every path returns a string literal, so the pointer stays valid and must not be freed.
    return " ";
}

void CBurstContourGraph::SetupChart() {
    CPEGraph::SetupChart();
    // The steps run after the base setup and override it where they overlap. The main title given
    // there only lasts until SetSpectrumType puts in the title of the chosen spectrum.
    ApplySetup(kContourSetup);
    SetXRange(kScaleTypeLinear, kScaleModeAuto, 0.0, 0.5);
}

void CBurstContourGraph::SetSpectrumType(int type) {
    // Kept even without a chart, because LoadData passes it to the document. Nothing is loaded
    // here, so a change of type shows its data only after the next load.
    m_quantity = type;
    // The spectra differ in magnitude, so the colour scale goes back to automatic and does not
    // keep limits that suited the previous type.
    SetZRange(kScaleModeAuto, 0.0, 1.0);
    if (m_chart) {
        m_chart->SetText(kMainTitle, SpectrumTitle(type));
        m_chart->SetText(kRightYAxisLabel, kColorScaleTitle);
    }
    m_y.min = 0.0;
    m_y.max = 360.0;
    SetYRange(kScaleTypeLinear, kScaleModeMinMax, 0.0, 360.0);
}

// Freezes the view as it stands: the limits the chart now uses are copied into the graph, then
// both axes become fixed. Only the modes are written back, as the limits came from the chart
// itself.
void CBurstContourGraph::FixScaling() {
    if (!m_chart) return;
    m_x.max = m_chart->GetDouble(kXMax);
    m_x.min = m_chart->GetDouble(kXMin);
    m_y.min = m_chart->GetDouble(kYMin);
    m_y.max = m_chart->GetDouble(kYMax);
    m_x.mode = m_y.mode = kScaleModeMinMax;
    m_chart->SetInt(kXScaleMode, m_x.mode);
    m_chart->SetInt(kYScaleMode, m_y.mode);
}

void CBurstContourGraph::AutoScaling() {
    // Set before the chart is tested, so a graph without a chart still remembers the choice.
    // Fixing needs the chart's numbers and therefore does nothing in that case. The direction axis
    // also becomes automatic, until SetSpectrumType fixes it at 0 to 360 again.
    m_x.mode = m_y.mode = kScaleModeAuto;
    if (!m_chart) return;
    m_chart->SetInt(kXScaleMode, m_x.mode);
    m_chart->SetInt(kYScaleMode, m_y.mode);
}

bool CBurstContourGraph::LoadData(CBurstTSDoc& doc) {
    if (!m_chart) return false;
    // One colour for each direction, since each direction becomes a subset of the chart.
    const std::vector<int32_t> colors = SteppedContourColors(kDirections);
    double step = 0.0;
    const float* frequencies = nullptr;
    const float* directions = nullptr;
    const float* energy = nullptr;
    // Besides the three arrays the document gives a contour step. The count returned is the number
    // of frequencies, not the number of entries.
    const int n = doc.GetDirectionSpectrum(kDirections, m_quantity, &step, &frequencies,
                                           &directions, &energy);
    if (n <= 0 || !frequencies || !directions || !energy) {
        // This graph fills a z array as well, which is emptied here explicitly in addition to the
        // general clearing.
        m_chart->EmptyArray(kZData);
        ClearData();
        return false;
    }
    // Every direction has its own run of n points in all three arrays: 37 directions with 99
    // frequencies make 3663 entries each.
    const size_t entries = static_cast<size_t>(kDirections) * static_cast<size_t>(n);
    m_chart->SetInt(kPoints, n);
    m_chart->SetInt(kSubsets, kDirections);
    // The palette holds integers, but the chart's array call is given doubles, so the colours are
    // converted first.
    std::vector<double> colorValues(colors.begin(), colors.end());
    m_chart->SetArray(kSubsetColors, colorValues.data(), colorValues.size());
    m_chart->SetFloatArray(kXData, frequencies, entries);
    m_chart->SetFloatArray(kYData, directions, entries);
    m_chart->SetFloatArray(kZData, energy, entries);
    // A step outside these bounds, such as the initial 0, is not sent, and the chart keeps the
    // step it had. Both bounds are exclusive.
    if (step > 0.00001 && step < 100.0) m_chart->SetDouble(kContourStep, step);

    int type = 0, mode = 0;
    double min = 0.0, max = 0.0;
    GetXRange(type, mode, min, max);
    // Only an automatic axis is adjusted, and it stays automatic, so the next load does this
    // again. The lowest of three ends wins: a stored maximum of 0.5, data up to 0.6 and an
    // instrument limit of 0.49 give 0.49. Rounding to five places keeps float noise out of the
    // limits.
    if (mode == kScaleModeAuto)
        SetXRange(
            type, mode, RoundDouble(frequencies[0], 5),
            RoundDouble(std::min({max, double(frequencies[n - 1]), MaxWaveFrequency(doc)}), 5));
    SetTimeSubtitle(ShownBurstTime(doc));
    Reinitialize();
    return true;
}
