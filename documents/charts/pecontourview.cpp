/*
 * Shows one quantity of a profile or wave document as coloured cells laid over a chart. OnUpdate
 * takes the axes from the document into m_data, passes them to the graph and places the overlay
 * windows; the cells are read later, when PrepareGrid is called with a window rectangle.
 * m_bRescale links the two: while it is set, PrepareGrid ignores its cached grid, fits the colour
 * range to what it reads and queues a rebuild of the chart. SelectQuantity relies on the same
 * flag. The workspace code parses a record completely before ApplyRecord touches the view.
 */
#include "documents/charts/pecontourview.h"

#include <algorithm>

#include "documents/appservices.h"
#include "documents/bursttsprocdoc.h"
#include "documents/conttsdoc.h"
#include "documents/workspacerecords.h"
#include "platform/chart/render/chartwindow.h"

using namespace chart;

namespace {

// The placeholder axes of a graph before its first data.
constexpr double kPlaceholderX0 = 32000.0, kPlaceholderX1 = 32001.0;
// Both pairs hold just until OnUpdate replaces them with the limits m_data works out from the
// document.
constexpr double kPlaceholderY0 = 0.0, kPlaceholderY1 = -40.0;
// The first quantity of a current document, of a single-beam one and of
// the processed wave document.
constexpr int kDefaultQuantity = 0;
constexpr int kSingleBeamQuantity = 8;
constexpr int kSpectrogramQuantity = 230;
// The commands that stay enabled for a single-beam file.
constexpr unsigned kSingleBeamCommands[] = {33010, 33014, 33019};

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Two closed ranges with a gap between them: 33023 and 33042 are quantity commands, while 33030 is
// not and goes on to the switch in OnCmdMsg.
bool IsQuantityCommand(unsigned id) {
    return (id >= CPEContourView::kFirstProfileCommand &&
            id <= CPEContourView::kLastProfileCommand) ||
           (id >= CPEContourView::kFirstSpectrumCommand &&
            id <= CPEContourView::kLastSpectrumCommand);
}

// The record of a graph that has no chart: what a view without a graph
// stores.
const std::vector<uint8_t>& BlankGraphRecord() {
    // Built once, at the first call, by storing a graph that was never given a chart. ParseRecord
    // compares against these bytes, so they must come from the same Serialize that writes real
    // graphs.
    static const std::vector<uint8_t> bytes = [] {
        CPEContourGraph blank;
        CArchive ar;
        blank.Serialize(ar);
        return ar.Bytes();
    }();
    return bytes;
}

const CViewRecordRegistration kContourViewRecord(
    CPEContourView::kClassName,
    MakeViewRecordKind<CPEContourView>(&CPEContourView::ParseRecord,
                                       [](CPEContourView& view, const SContourViewRecord& r) {
                                           return view.ApplyRecord(r);
                                       },
                                       [](CArchive& ar) {
                                           // The same layout Serialize writes without a graph, the
                                           // blank graph's bytes and then a 32-bit quantity, so
                                           // ParseRecord reads it back with hasGraph false.
                                           const std::vector<uint8_t>& blank = BlankGraphRecord();
                                           ar.WriteBytes(blank.data(), blank.size());
                                           ar.WriteI32(0);
                                       }));

}  // namespace

CPEContourView::CPEContourView(QWidget* parent) : CPEView(parent) {}

// The windows go with the chart windows; the graph with the base.
CPEContourView::~CPEContourView() = default;

// Null without a document as well as for a document of another class, so callers use the result to
// tell which kind is shown.
CContTSDoc* CPEContourView::GetCurrentDocument() const {
    return dynamic_cast<CContTSDoc*>(GetDocument());
}

CBurstTSProcDoc* CPEContourView::GetWaveDocument() const {
    return dynamic_cast<CBurstTSProcDoc*>(GetDocument());
}

CPEContourGraph* CPEContourView::GetContourGraph() const {
    return dynamic_cast<CPEContourGraph*>(GetFirstGraph());
}

bool CPEContourView::IsSingleBeam() const {
    CContTSDoc* doc = GetCurrentDocument();
    return doc && doc->GetNumberOfBeams() == 1;
}

// ---------------------------------------------------------------- life cycle

CPEContourGraph* CPEContourView::CreateGraph() {
    // The static_cast leans on the factory passed in this same call; changing one means changing
    // the other.
    auto* graph = static_cast<CPEContourGraph*>(
        AddGraph(0, 0, kObjectGraph, &CPEView::NewGraph<CPEContourGraph>));
    if (!graph) return nullptr;
    auto* window = dynamic_cast<CChartWindow*>(graph->GetChart()->Host());
    if (window) {
        // The overlays are made just when the chart's host is a CChartWindow. They are held in
        // QPointers, which turn null when a window is destroyed, so users of these members test
        // them first.
        m_contourWnd = new CContourWnd(window, this);
        m_legendWnd = new CLegendWnd(window, this);
        m_tickMaskWnd = new CTickMaskWnd(window);
    }
    return graph;
}

void CPEContourView::OnInitialUpdate() {
    CPEView::OnInitialUpdate();
    // While a workspace loads, the graph is left to ApplyRecord, which builds it from the record,
    // or to a later OnUpdate if the record had none.
    if (!GetApp().m_bLoadingWorkspace) CreateDefaultGraph();
}

void CPEContourView::CreateDefaultGraph() {
    CPEContourGraph* graph = CreateGraph();
    if (!graph) return;
    graph->SetupChart();
    // The wave test comes first, so the number of beams is asked for only when the document is no
    // wave document.
    graph->SetQuantity(GetWaveDocument() ? kSpectrogramQuantity
                       : IsSingleBeam()  ? kSingleBeamQuantity
                                         : kDefaultQuantity);
    graph->SetXRange(kScaleTypeLinear, kScaleModeMinMax, kPlaceholderX0, kPlaceholderX1);
    graph->SetYRange(kScaleTypeLinear, kScaleModeMinMax, kPlaceholderY0, kPlaceholderY1);
    graph->Reinitialize();
    PlaceWindows(false);
}

// On false m_data is left as it was, and OnUpdate stops before it touches the graph.
bool CPEContourView::SetupAxes() {
    if (CBurstTSProcDoc* wave = GetWaveDocument()) {
        m_data.SetupTimeAxis(wave->GetStartTime(), wave->GetEndTime(), wave->GetBurstInterval());
        SetupWaveRows(*wave);
        return true;
    }
    CContTSDoc* doc = GetCurrentDocument();
    if (!doc) return false;
    m_data.SetupTimeAxis(doc->GetStartTime(), doc->GetEndTime(), doc->GetBinInterval());
    m_data.SetupRows(doc->GetBlankingDistance(), doc->GetCellSize(), doc->GetMountingDepth(),
                     doc->GetNumberOfCells(), doc->IsZCellEnabled(), doc->IsDownlooking(),
                     doc->IsDepthAxis());
    return true;
}

// The smaller end wins: a document ending at 1.0 with an instrument limit of 0.5 gets rows up to
// 0.5, and one ending at 0.4 keeps 0.4.
void CPEContourView::SetupWaveRows(CBurstTSProcDoc& doc) {
    // No row above the highest frequency the instrument measures.
    m_data.SetupFrequencyRows(
        doc.GetStartFrequency(),
        std::min(doc.GetEndFrequency(), doc.GetFileInfo().m_config.GetMaxWaveFrequency()),
        doc.GetFrequencyStep());
}

// The generation counts changes of the levels as well as new grids, because the same cell values
// look different under other levels.
void CPEContourView::SetLevels(double zmin, double zmax) {
    m_data.SetLevels(zmin, zmax, kLevels);
    ++m_gridGeneration;
}

void CPEContourView::OnUpdate(CView*, int64_t hint, void*) {
    // Hint 0 is tested first, so such an update does not even set up the axes.
    if (hint == 0 || !SetupAxes()) return;
    CContTSDoc* doc = GetCurrentDocument();
    CBurstTSProcDoc* wave = GetWaveDocument();
    CPEContourGraph* graph = GetContourGraph();
    if (!graph) {
        // A view read back without a graph gets its graph with the data.
        if (GetApp().m_bLoadingWorkspace) return;
        CreateDefaultGraph();
        graph = GetContourGraph();
        if (!graph) return;
        // Replaces the quantity CreateDefaultGraph has just chosen with the one kept from the
        // record.
        graph->SetQuantity(m_pendingQuantity);
    }
    // Comes after the pending quantity, so a single-beam file shows quantity 8 whatever a record
    // or an earlier choice asked for.
    if (IsSingleBeam()) graph->SetQuantity(kSingleBeamQuantity);
    graph->SetXLimits(m_data.GetX0(), m_data.GetX1());
    graph->SetYLimits(m_data.GetY0(), m_data.GetY1());
    // The levels are set from the right scale and then read back, so that the scale set below
    // agrees with the range m_data really holds.
    SetLevels(graph->m_right.min, graph->m_right.max);
    double zmin = 0.0, zmax = 0.0;
    m_data.GetLevelRange(zmin, zmax);
    graph->SetXRange(kScaleTypeLinear, kScaleModeMinMax, m_data.GetX0(), m_data.GetX1());
    graph->SetYRange(kScaleTypeLinear, kScaleModeMinMax, m_data.GetY0(), m_data.GetY1());
    graph->SetRightYRange(kScaleTypeLinear, kScaleModeMinMax, zmin, zmax);

    // The message carries a pointer to the range, so it is kept in a member, which outlives this
    // call.
    m_visibleRange = {m_data.GetX0(), m_data.GetX1(), m_data.GetY0(), m_data.GetY1()};
    PostToFrame(kMsgVisibleRange, 2, &m_visibleRange);

    // Hint 2 loads the document's data into the chart itself. Other non-zero hints load just the
    // axis frame and leave the cells to PrepareGrid.
    if (hint == 2) {
        m_bFullData = true;
        if (wave)
            graph->LoadWaveData(*wave);
        else
            graph->LoadProfileData(*doc);
        // With the flag clear, PrepareGrid keeps the present colour range and may reuse its grid
        // if the extent has not changed.
        m_bRescale = false;
    } else {
        // Grid mode again, whoever asked.
        m_bFullData = false;
        if (wave)
            graph->LoadAxisFrame(wave->EstimateBurstCount(), wave->GetBurstIntervalDays(),
                                 wave->GetStartTime().ToVariantTimeMs(),
                                 CPEContourGraph::kFrequencyTitle, false);
        else
            graph->LoadAxisFrame(
                doc->GetBinCount(), doc->GetBinIntervalDays(),
                doc->GetStartTime().ToVariantTimeMs(),
                doc->IsDepthAxis() ? CPEContourGraph::kDepthTitle : CPEContourGraph::kDistanceTitle,
                doc->IsDownlooking());
        // Makes the next PrepareGrid read the data again even when extent and window are
        // unchanged; without it a refresh would show the old grid.
        m_bRescale = true;
    }
    PlaceWindows(true);
}

// ---------------------------------------------------------------- grid

bool CPEContourView::PrepareGrid(const RECT& rect) {
    // Set at the start of each call; the rescale further down clears it for the one pass whose
    // colours are about to be replaced.
    m_bPaintCells = true;
    CPEContourGraph* graph = GetContourGraph();
    CContTSDoc* doc = GetCurrentDocument();
    CBurstTSProcDoc* wave = GetWaveDocument();
    if (!graph || !graph->GetChart() || (!doc && !wave)) return false;
    CChartModel& chart = *graph->GetChart();
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    graph->GetVisibleRange(x0, x1, y0, y1);
    if (m_bFullData) {
        // Half a column is added at each end: with a step of 2, a range of 10 to 20 becomes 9 to
        // 21.
        x0 -= m_data.GetXStep() / 2;
        x1 += m_data.GetXStep() / 2;
    }
    // A zoom of the time alone leaves the rows as the axis shows them.
    if (!(y1 > y0)) {
        // Equal, reversed and NaN limits all end up here, since the test asks for not greater.
        y0 = chart.GetDouble(kYMin);
        y1 = chart.GetDouble(kYMax);
    }
    m_data.SetVisibleX(x0, x1);
    m_data.SetVisibleY(y0, y1);
    // The grid is kept while it shows the same cells in the same window: a
    // range scrolled by whole cells has the same counts, but other cells.
    const double columns = m_data.GetVisibleColumns(), rows = m_data.GetVisibleRows();
    const CSystemTime start = m_data.GetStartTime();
    const int firstRow = m_data.GetFirstVisibleRow();
    // m_bRescale defeats the match because the quantity is no part of the cached key: a newly
    // selected quantity with the same extent would otherwise show the old cells.
    if (m_bGridFilled && columns == m_cacheColumns && rows == m_cacheRows &&
        start == m_cacheStart && firstRow == m_cacheFirstRow && SameRect(rect, m_cacheRect) &&
        !m_bRescale)
        return true;
    m_cacheColumns = columns;
    m_cacheRows = rows;
    m_cacheStart = start;
    m_cacheFirstRow = firstRow;
    m_cacheRect = rect;
    // Cleared before the work starts, so that each early return below leaves the grid marked as
    // unfilled and the next call tries again.
    m_bGridFilled = false;
    // The wait cursor while the grid is read (not at the paints that reuse it).
    CWaitCursor wait;
    if (!m_data.SetWindowRect(rect)) return false;
    // Raised as soon as the grid has its new size, before the read, so a read that fails still
    // counts as a change.
    ++m_gridGeneration;

    // m_bRescale stays set on this way out, so the colours are still fitted once there are bins to
    // read.
    if (doc && doc->GetGraphData().GetBinCount() <= 0) return false;
    CProgressWindow* progress = GetApp().m_pMainFrame;
    if (progress)
        progress->BeginProgress(wave                                 ? kReadingWaveText
                                : dynamic_cast<CContTSProcDoc*>(doc) ? kReadingProcessedText
                                                                     : kReadingRawText);
    const int filled = wave ? FillContourGrid(m_data, *wave, graph->GetQuantity())
                            : FillContourGrid(m_data, doc->GetGraphData(), graph->GetQuantity());
    if (progress) progress->EndProgress();
    // Tested after EndProgress, so a failed read does not leave the progress display open.
    if (filled < 0) return false;
    m_bGridFilled = true;

    if (m_bRescale) {
        // Cleared before the rebuild is queued. The paint that follows the rebuild comes through
        // here again, and with the flag still set it would queue another rebuild each time.
        m_bRescale = false;
        double lo = 0, hi = 0;
        // A grid of missing values keeps the colour range it has.
        if (!m_bZoomJustDone && m_data.GetDataRange(lo, hi)) {
            m_bPaintCells = false;
            graph->SetColourRange(lo, hi);
            SetLevels(lo, hi);
            // Just a right scale with fixed limits has to be given the new ones and the chart
            // rebuilt; in the other modes the queued call merely places the windows again.
            const bool manual = graph->m_right.mode == kScaleModeMinMax;
            if (manual) graph->SetRightYRange(kScaleTypeLinear, kScaleModeMinMax, lo, hi);
            // The chart is rebuilt, and the cells painted, after this paint.
            QMetaObject::invokeMethod(
                this,
                [this, manual] {
                    // Looked up anew because the graph may be gone by the time the event loop runs
                    // this. Qt drops the call if the view itself is destroyed first.
                    CPEContourGraph* g = GetContourGraph();
                    if (!g) return;
                    if (manual) g->Reinitialize();
                    PlaceWindows(true);
                },
                Qt::QueuedConnection);
        }
    }
    return true;
}

// Works from the chart's present layout, so call it after the chart has been moved or rebuilt.
// Just the cell window takes the repaint flag.
void CPEContourView::PlaceWindows(bool repaintCells) {
    CPEGraph* graph = GetFirstGraph();
    CChartModel* chart = graph ? graph->GetChart() : nullptr;
    if (!chart) return;
    if (m_contourWnd) m_contourWnd->PlaceOnPlotArea(chart, repaintCells);
    if (m_legendWnd) m_legendWnd->PlaceBesideChart(chart, false);
    if (m_tickMaskWnd) m_tickMaskWnd->PlaceBesidePlotArea(chart, false);
}

void CPEContourView::OnSize(int cx, int cy) {
    CPEView::OnSize(cx, cy);
    CPEGraph* graph = GetFirstGraph();
    if (!graph) return;
    // The graph is resized first, since the overlays are placed by the plot area that results.
    graph->MoveWindow(0, 0, cx, cy);
    PlaceWindows(false);
}

// ---------------------------------------------------------------- quantity

void CPEContourView::SelectQuantity(int id) {
    CPEContourGraph* graph = GetContourGraph();
    if (!graph) return;
    // What the user saw of the quantity left is what it shows when it comes
    // back (nothing to remember before the levels are set up).
    if (graph->GetQuantity() >= 0 && m_data.HasLevels()) {
        // Has to run before SetQuantity, as the range is filed under the quantity the graph still
        // has: leaving quantity 0 with levels from 10 to 60 files that pair under 0.
        double lo = 0, hi = 0;
        m_data.GetLevelRange(lo, hi);
        graph->RememberRange(graph->GetQuantity(), lo, hi);
    }
    graph->SetQuantity(id);
    // The range set below serves until the next grid is read, when PrepareGrid fits the colours to
    // the new quantity's values.
    m_bRescale = true;
    SetLevels(graph->m_right.min, graph->m_right.max);
    double lo = 0, hi = 0;
    m_data.GetLevelRange(lo, hi);
    graph->SetRightYRange(kScaleTypeLinear, kScaleModeMinMax, lo, hi);
    if (CBurstTSProcDoc* wave = GetWaveDocument()) {
        SetupWaveRows(*wave);
        graph->SetYRange(kScaleTypeLinear, kScaleModeMinMax, m_data.GetY0(), m_data.GetY1());
    }
    // The rows may just have been set up anew, so the zoom limits are snapped to them once more
    // before the chart is rebuilt.
    if (IsZoomed()) OnChartZoomIn(graph);
    graph->Reinitialize();
    PlaceWindows(true);
}

// Without a graph nothing happens, though OnCmdMsg still reports the command as handled.
void CPEContourView::OnQuantity(unsigned command) {
    if (!GetContourGraph()) return;
    SelectQuantity(QuantityForCommand(command));
    PostToFrame(kMsgTimeMarkers, 0);
}

void CPEContourView::OnUpdateQuantity(CCmdUI& ui) {
    CPEContourGraph* graph = GetContourGraph();
    if (!graph) return;
    ui.SetCheck(QuantityForCommand(ui.m_nID) == graph->GetQuantity() ? 1 : 0);
    // This only disables: 33010 is in the list and keeps its state, while 33011 is not and is
    // greyed.
    if (IsSingleBeam() && std::find(std::begin(kSingleBeamCommands), std::end(kSingleBeamCommands),
                                    ui.m_nID) == std::end(kSingleBeamCommands))
        ui.Enable(false);
}

bool CPEContourView::OnCmdMsg(unsigned id) {
    if (IsQuantityCommand(id)) {
        OnQuantity(id);
        return true;
    }
    switch (id) {
        case kCmdRefresh:
            // Any hint other than 0 and 2 would do: the axes are set up again and the grid is read
            // afresh.
            OnUpdate(nullptr, 1, nullptr);
            return true;
        case kCmdPrint:
        case kCmdPrintDirect:
            OnFilePrint();
            return true;
        case kCmdPrintPreview:
            OnFilePrintPreview();
            return true;
        default:
            return CPEView::OnCmdMsg(id);
    }
}

bool CPEContourView::OnUpdateCmdUI(CCmdUI& ui) {
    if (IsQuantityCommand(ui.m_nID)) {
        OnUpdateQuantity(ui);
        return true;
    }
    return ui.m_nID == kCmdRefresh || CPEView::OnUpdateCmdUI(ui);
}

// ---------------------------------------------------------------- workspace

void CPEContourView::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        if (CPEContourGraph* graph = GetContourGraph()) {
            graph->Serialize(ar);
            ar.WriteI32(graph->GetQuantity());
        } else {
            // Both branches write the same layout, so the record needs no flag for a missing
            // graph.
            const std::vector<uint8_t>& blank = BlankGraphRecord();
            ar.WriteBytes(blank.data(), blank.size());
            ar.WriteI32(m_pendingQuantity);
        }
        return;
    }
    if (!ApplyRecord(ParseRecord(ar)))
        throw CArchiveError(CArchiveError::BadFormat, "contour view record not taken");
}

SContourViewRecord CPEContourView::ParseRecord(CArchive& ar) {
    SContourViewRecord r;
    // Read into a graph without a chart, which checks every count and size.
    const size_t start = ar.Position();
    // Reading into the scratch graph serves to find where the graph's part ends. If it starts at
    // 100 and the position is then 340, the 240 bytes between are copied for ApplyRecord to read
    // again.
    CPEContourGraph scratch;
    scratch.Serialize(ar);
    const std::vector<uint8_t>& bytes = ar.Bytes();
    r.graph.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                   bytes.begin() + static_cast<std::ptrdiff_t>(ar.Position()));
    r.hasGraph = r.graph != BlankGraphRecord();
    r.quantity = ar.ReadI32();
    return r;
}

bool CPEContourView::ApplyRecord(const SContourViewRecord& record) {
    if (!record.hasGraph) {
        // Just the quantity is kept; OnUpdate applies it when it makes the graph. This counts as
        // success.
        m_pendingQuantity = record.quantity;
        return true;
    }
    CPEContourGraph* graph = GetContourGraph();
    if (!graph) graph = CreateGraph();
    if (!graph) return false;
    // The set-up first, so that a state block the chart cannot take leaves
    // the contour chart's own look.
    graph->SetupChart();
    // A bad state block is turned into false here, and Serialize turns false into a BadFormat
    // error. The graph made above stays in the view.
    try {
        CArchive in(record.graph.data(), record.graph.size());
        graph->Serialize(in);
    } catch (const CArchiveError&) {
        return false;
    }
    graph->EnablePopupOptions();
    // The quantity comes back with the colour range the chart had.
    CChartModel& chart = *graph->GetChart();
    graph->RememberRange(record.quantity, chart.GetDouble(kRightMin), chart.GetDouble(kRightMax));
    graph->SetQuantity(record.quantity);
    // The contour's chart data are no axes' subsets: a graph without axes
    // would empty them and the markers' positions.
    if (graph->GetAxisCount() > 0) graph->ApplyAxes();
    graph->Reinitialize();
    PlaceWindows(true);
    return true;
}
