/*
 * Creates and reloads the three graphs of the shown burst: samples, spectra and directional
 * spectrum. The first two take their plots from toolbar commands through AddPlot, while the third
 * holds a single spectrum type that its commands replace. That type is also why the directional
 * view reads and writes a record of its own. Its parsing is separate from applying, so a record
 * can be read in full before a graph is touched.
 */
#include "documents/charts/burstview.h"

#include "documents/burstvalues.h"

using namespace chart;

namespace {

using SPlotCommand = CPEDataView::SPlotCommand;
// The toolbars "Wave burst", "Wave spectrum" and "Dir spectrum"; the last
// ones name spectrum types, and their prompts are as the string table has
// them.
// clang-format off
constexpr SPlotCommand kSampleCommands[] = {
    {33030, "Beam velocity", 3},
    {33031, "SNR all beams", 5},
    {33032, "Amplitude all beams", 4},
    {33033, "Correlation all beams", 6},
    {33034, "Position", 35},
};
constexpr SPlotCommand kSpectrumCommands[] = {
    {33046, nullptr, 49},
    {33047, nullptr, 50},
};
constexpr SPlotCommand kDirectionCommands[] = {
    {33048, "ASTdirection spectrum", kWaveAstSpectrum},
    {33049, "Velocity diirection spectrum", kWaveVelocitySpectrum},
    {33050, "Pressure direction spectrum", kWavePressureSpectrum},
};
// clang-format on

constexpr int kDefaultSpectrum = kWaveAstSpectrum;

const CViewRecordRegistration kSampleRecord(CBurstView::kClassName,
                                            GraphListRecordKind<CBurstView>());
const CViewRecordRegistration kSpectrumRecord(CBurstProcView::kClassName,
                                              GraphListRecordKind<CBurstProcView>());
// The generic graph-list kind does not fit here, because this record has no graph count and ends
// with the spectrum type. The last argument writes a placeholder of the same layout when there is
// no graph to store.
const CViewRecordRegistration kDirectionRecord(
    CBurstContourView::kClassName,
    MakeViewRecordKind<CBurstContourView>(
        &CBurstContourView::ParseRecord,
        [](CBurstContourView& view, const SBurstContourRecord& r) { return view.ApplyRecord(r); },
        &CBurstContourView::WriteRecordWithoutGraph));

}  // namespace

// ---------------------------------------------------------------- samples

CBurstView::CBurstView(QWidget* parent) : CPEDataView(parent) {}

std::span<const CPEDataView::SPlotCommand> CBurstView::PlotCommands() const {
    return kSampleCommands;
}

void CBurstView::CreateDefaultGraph() {
    auto* graph = static_cast<CBurstGraph*>(AddViewGraph());
    if (!graph) return;
    graph->SetupChart();
    if (CBurstTSDoc* doc = Doc()) {
        // The instrument's properties are set before AddDefaultPlots, so the graph already knows
        // them when its plots are added. Without a wave document the graph keeps its own initial
        // values.
        graph->m_bNewerPlatform = doc->IsQv3rtInstrument();
        graph->m_nBeams = doc->GetNumberOfBeams();
    }
    graph->AddDefaultPlots();
    graph->ApplyAxes();
    graph->Reinitialize();
}

void CBurstView::AddPlot(CPEGraph* graph, int plotType) {
    AddPlotAndReload<CBurstGraph>(*this, graph, plotType);
}

void CBurstView::ReloadGraph(CPEGraph* graph) {
    LoadGraphFrom<CBurstGraph, CBurstTSDoc>(graph, GetDocument());
}

// ---------------------------------------------------------------- spectrum

CBurstProcView::CBurstProcView(QWidget* parent) : CPEDataView(parent) {}

std::span<const CPEDataView::SPlotCommand> CBurstProcView::PlotCommands() const {
    return kSpectrumCommands;
}

CScalingDlgBase* CBurstProcView::NewScalingDialog() { return new CCustomize2DAxisDlg(this); }

void CBurstProcView::CreateDefaultGraph() {
    // GetGraphClass creates a CBurstProcGraph for this view, which is what makes the unchecked
    // cast valid. No data is read here; ReloadGraph does that.
    auto* graph = static_cast<CBurstProcGraph*>(AddViewGraph());
    if (!graph) return;
    graph->SetupChart();
    graph->AddDefaultPlots();
    graph->ApplyAxes();
    graph->Reinitialize();
}

void CBurstProcView::AddPlot(CPEGraph* graph, int plotType) {
    AddPlotAndReload<CBurstProcGraph>(*this, graph, plotType);
}

void CBurstProcView::ReloadGraph(CPEGraph* graph) {
    LoadGraphFrom<CBurstProcGraph, CBurstTSDoc>(graph, GetDocument());
}

void CBurstProcView::ToggleFixedScale(CPEGraph* graph, int axisIndex) {
    ToggleGraphFixedScale(graph, axisIndex, false);
}

// ---------------------------------------------------------------- direction spectrum

CBurstContourView::CBurstContourView(QWidget* parent) : CPEDataView(parent) {}

std::span<const CPEDataView::SPlotCommand> CBurstContourView::PlotCommands() const {
    return kDirectionCommands;
}

CScalingDlgBase* CBurstContourView::NewScalingDialog() { return new CCustomize2DAxisDlg(this); }

void CBurstContourView::CreateDefaultGraph() {
    auto* graph = static_cast<CBurstContourGraph*>(AddViewGraph());
    if (!graph) return;
    graph->SetupChart();
    // The type takes the place of the default plots the other views add, and is set before the
    // axes are applied and the chart is redrawn.
    graph->SetSpectrumType(kDefaultSpectrum);
    // The axis frame a graph read back from a workspace gets as well.
    graph->ApplyAxes();
    graph->Reinitialize();
}

void CBurstContourView::ReloadGraph(CPEGraph* graph) {
    LoadGraphFrom<CBurstContourGraph, CBurstTSDoc>(graph, GetDocument());
}

void CBurstContourView::ToggleFixedScale(CPEGraph* graph, int axisIndex) {
    // The graph has no stacked axis: the check mark is flipped here.
    ToggleGraphFixedScale(graph, axisIndex, true);
}

// Choosing a type replaces the spectrum instead of toggling a plot, so the graph must be reloaded
// to show data of the new type. Without a graph the command does nothing.
void CBurstContourView::OnPlotCommand(unsigned, int spectrumType) {
    auto* graph = dynamic_cast<CBurstContourGraph*>(GetFirstGraph());
    if (!graph) return;
    graph->SetSpectrumType(spectrumType);
    ReloadGraph(graph);
}

void CBurstContourView::OnUpdatePlotCommand(CCmdUI& ui, int spectrumType) {
    auto* graph = dynamic_cast<CBurstContourGraph*>(GetFirstGraph());
    // The mark is derived from the graph each time, so it stays right after a workspace restore;
    // without a graph no command is checked.
    ui.SetCheck(graph && graph->GetSpectrumType() == spectrumType ? 1 : 0);
}

void CBurstContourView::Serialize(CArchive& ar) {
    if (!ar.IsStoring()) {
        ApplyRecord(ParseRecord(ar));
        return;
    }
    // The record is written whole also without a graph, since it is always
    // read whole: then as a graph without a chart window would write it.
    if (auto* graph = dynamic_cast<CBurstContourGraph*>(GetFirstGraph())) {
        // The type follows the graph record, the same order in which ParseRecord reads them.
        // Changing one side alone would shift whatever is read from the archive next.
        graph->Serialize(ar);
        ar.WriteI32(graph->GetSpectrumType());
        return;
    }
    WriteRecordWithoutGraph(ar);
}

void CBurstContourView::WriteRecordWithoutGraph(CArchive& ar) {
    // A temporary graph that never gets a chart writes the placeholder, so its layout follows the
    // graph's own Serialize. ApplyRecord recognises it by the absent chart state.
    CBurstContourGraph none;
    none.SetSpectrumType(kDefaultSpectrum);
    none.Serialize(ar);
    ar.WriteI32(kDefaultSpectrum);
}

SBurstContourRecord CBurstContourView::ParseRecord(CArchive& ar) {
    SBurstContourRecord r;
    r.graph = ParseGraphRecord(ar);
    // The integer is consumed before it is checked, so an unknown type changes only the value used
    // and not the archive position.
    r.spectrumType = ar.ReadI32();
    if (!CBurstContourGraph::IsSpectrumType(r.spectrumType)) r.spectrumType = kDefaultSpectrum;
    return r;
}

// Returns true on every path: a missing or unrestorable graph leaves the view without one but does
// not report a failed record.
bool CBurstContourView::ApplyRecord(const SBurstContourRecord& record) {
    // A record without a chart state came from a view without a graph.
    if (!record.graph.hasChartState) return true;
    auto* graph = static_cast<CBurstContourGraph*>(RestoreGraph(record.graph));
    if (!graph) return true;
    // The type is stored outside the graph's record, so it has to be set again after RestoreGraph
    // and before the axes are applied.
    graph->SetSpectrumType(record.spectrumType);
    graph->ApplyAxes();
    graph->Reinitialize();
    return true;
}
