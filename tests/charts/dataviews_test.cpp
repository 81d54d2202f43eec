// The data views on Qt's offscreen platform, on the demonstration data set
// and small fixture plans: each view as it renders (a screenshot of each
// kind), the plot commands and their update handlers, the depth-cell
// question, the burst picked with the mouse, the cell and profile markers
// of a contour view, and a workspace with a view of every kind saved, read
// back and saved again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "documents/burstvalues.h"
#include "documents/charts/bursttsview.h"
#include "documents/charts/burstview.h"
#include "documents/charts/conttsview.h"
#include "documents/charts/depthcelldlg.h"
#include "documents/charts/profileview.h"
#include "documents/workspacefile.h"
#include "documents/workspacerecords.h"
#include "platform/chart/render/chartwindow.h"
#include "tests/charts/datatest.h"
#include "tests/gui/guitest.h"

using namespace chart;
using namespace datatest;

namespace {

// The frame's main view where the program has the contour view: the cell
// markers (horizontal annotations) and profile markers (vertical ones) of
// its first graph and its quantity are what the pane views read of it.
class CMarkerView : public CPEView {
  public:
    const char* GetRuntimeClassName() const override { return "CPEContourView"; }
    CPEGraph* Graph() {
        if (!GetFirstGraph()) {
            CPEGraph* g = AddGraph(0, 0, kObjectGraph, &CPEView::NewGraph<CPEGraph>);
            g->SetupChart();
            g->m_y.min = 0.0;
            g->m_y.max = 8.0;
        }
        return GetFirstGraph();
    }
};

// Answers the next modal depth-cell question with a cell number, or
// cancels it (-1); records that it was asked. Its timer goes with it.
struct SDepthCellAnswer {
    explicit SDepthCellAnswer(int cellNumber) : number(cellNumber) {
        QObject::connect(&timer, &QTimer::timeout, [this] { Answer(); });
        timer.start(5);
    }
    void Answer() {
        auto* dlg = dynamic_cast<CDepthCellDlg*>(QApplication::activeModalWidget());
        if (!dlg) return;
        timer.stop();
        asked = true;
        cells = dlg->m_cells;
        if (number < 0) {
            dlg->reject();
            return;
        }
        dlg->CellSpin()->setValue(number);
        static_cast<QDialog*>(dlg)->accept();
    }
    int number;
    bool asked = false;
    int cells = 0;
    QTimer timer;
};

// Where two byte strings first differ, for the message of a failed check.
size_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

template <class View>
void Show(View& view, CDocument& doc, int width, int height) {
    view.resize(width, height);
    doc.AddView(&view);
    view.OnInitialUpdate();
    view.show();
}

std::vector<std::string> SeriesNames(const CPEGraph& g) {
    std::vector<std::string> names;
    for (const CPEAxis& a : g.m_axes)
        for (const CPESubset& s : a.m_subsets) names.push_back(s.m_name);
    return names;
}

CCmdUI Update(CPEView& view, unsigned id) {
    CCmdUI ui(id);
    view.OnUpdateCmdUI(ui);
    return ui;
}

CChartWindow* WindowOf(CPEGraph* g) { return dynamic_cast<CChartWindow*>(g->GetChart()->Host()); }

}  // namespace

// The time-series pane with its default plots, a whole-profile plot at the
// cell the depth-cell question gives, and the single-cell plots of two cell
// markers of the contour view.
TEST(DataViews, CurrentTimeSeriesView) {
    SDemoDocs d;
    CMarkerView contour;
    CContTSView view;
    view.SetContourView(&contour);
    Show(view, d.current, 1100, 900);
    CPEGraph* g = view.GetFirstGraph();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetChart()->GetText(kMainTitle), "Current and sensor data");
    d.current.UpdateAllViews(nullptr, 1);
    EXPECT_EQ(g->GetChart()->PointCount(), d.current.GetBinCount());

    // No cell marker yet: the single-cell commands are disabled.
    EXPECT_EQ(Update(view, 32968).m_enabled, std::optional<bool>(false));
    EXPECT_EQ(Update(view, 32999).m_checked, std::optional<bool>(true));  // Sensors
    EXPECT_FALSE(Update(view, 32999).m_enabled.has_value());

    {
        SDepthCellAnswer answer(5);
        EXPECT_TRUE(view.OnCmdMsg(32993));  // Speed/Direction
        EXPECT_TRUE(answer.asked);
        EXPECT_EQ(answer.cells, d.current.GetNumberOfCells());
    }
    EXPECT_EQ(Update(view, 32993).m_checked, std::optional<bool>(true));
    const CPEAxis* speed = g->GetAxis(g->FindAxisIndex(0, -1));
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->m_subsets.front().m_name, "Speed 5");
    EXPECT_EQ(speed->m_subsets.front().m_cell, 4);  // no zero cell: cell 5 has index 4

    // Two cell markers on a speed contour: one single-cell plot, two series.
    CPEGraph* marks = contour.Graph();
    marks->m_quantity = 0;
    marks->m_horzAnnotations.Add("", 2.0, 2, 0, CAnnotations::kLeastUsedColor);
    marks->m_horzAnnotations.Add("", 5.0, 6, 0, CAnnotations::kLeastUsedColor);
    view.OnCellMarkersChanged(0);
    const int cellPlot = g->FindAxisIndex(13, -1);
    ASSERT_GE(cellPlot, 0);
    EXPECT_EQ(SeriesNames(*g).back(), "Speed 7");
    EXPECT_EQ(Update(view, 32968).m_enabled, std::optional<bool>(true));
    EXPECT_EQ(Update(view, 32968).m_checked, std::optional<bool>(true));
    // A third marker rebuilds the plot with three series.
    marks->m_horzAnnotations.Add("", 7.0, 8, 0, CAnnotations::kLeastUsedColor);
    view.OnCellMarkersChanged(0);
    EXPECT_EQ(g->GetAxis(g->FindAxisIndex(13, -1))->GetSubsetCount(), 3);
    // A marker on an amplitude contour adds nothing more.
    view.OnCellMarkersChanged(17);
    EXPECT_EQ(g->GetAxisCount(), 4);
    // The chart holds every series over the document's bins.
    EXPECT_EQ(g->GetChart()->SubsetCount(), g->GetSubsetCount());
    guitest::SaveScreenshot(&view, "current");

    // Without markers the single-cell plots go.
    marks->m_horzAnnotations.RemoveAll();
    view.OnCellMarkersChanged(0);
    EXPECT_EQ(g->FindAxisIndex(13, -1), -1);
    EXPECT_EQ(g->GetAxisCount(), 3);
}

// The depth cell is asked before the graph is looked at: a cancelled
// question changes nothing, also for a plot that is shown; an entry beyond
// the cells reads the last one.
TEST(DataViews, PerCellPlotsAskTheDepthCellFirst) {
    SDemoDocs d;
    CContTSView view;
    Show(view, d.current, 600, 400);
    d.current.UpdateAllViews(nullptr, 1);
    CPEGraph* g = view.GetFirstGraph();
    {
        SDepthCellAnswer cancel(-1);
        view.OnCmdMsg(32996);  // Beam velocity
        EXPECT_TRUE(cancel.asked);
    }
    EXPECT_EQ(g->GetAxisCount(), 2);
    {
        SDepthCellAnswer last(60);
        view.OnCmdMsg(32996);
    }
    ASSERT_EQ(g->GetAxisCount(), 3);
    const CPEAxis* beams = g->GetAxis(2);
    EXPECT_EQ(beams->m_leftLabel, "Velocity (m/s)");
    // The demonstration instrument is a newer one of four beams.
    EXPECT_EQ(SeriesNames(*g).back(), "Vel Beam4 10");
    EXPECT_EQ(beams->m_subsets.front().m_cell, 9);
    {
        SDepthCellAnswer cancel(-1);
        view.OnCmdMsg(32996);  // the command that removes it asks first
        EXPECT_TRUE(cancel.asked);
    }
    EXPECT_EQ(g->GetAxisCount(), 3);
    {
        SDepthCellAnswer any(1);
        view.OnCmdMsg(32996);
        EXPECT_TRUE(any.asked);
    }
    EXPECT_EQ(g->GetAxisCount(), 2);
    // Sensor plots need no cell.
    SDepthCellAnswer unused(1);
    view.OnCmdMsg(33001);
    EXPECT_FALSE(unused.asked);
    EXPECT_EQ(g->GetAxisCount(), 3);
}

// A file of one beam leaves only the commands of beam 1 and the status
// plots of the toolbar enabled; the sensors are not touched.
TEST(DataViews, OneBeamFileCommands) {
    CRecordingApp app;
    app.NewWorkspace();
    CScratchDir dir;
    CContTSDoc doc;
    ASSERT_TRUE(OpenWhole(doc, WriteCurrentPlan(dir, {1, 1, {0, 1, 2}})));
    ASSERT_EQ(doc.GetNumberOfBeams(), 1);
    CMarkerView contour;
    contour.Graph()->m_horzAnnotations.Add("", 1.0, 0, 0, 16);
    CContTSView view;
    view.SetContourView(&contour);
    Show(view, doc, 400, 300);
    std::vector<unsigned> enabled;
    for (unsigned id = CContTSView::kFirstPlotCommand; id <= CContTSView::kLastPlotCommand; ++id)
        if (Update(view, id).m_enabled.value_or(true)) enabled.push_back(id);
    EXPECT_EQ(enabled, (std::vector<unsigned>{32976, 32980, 32985, 32990, 32991, 32992, 32999,
                                              33000, 33001}));
    // One cell of a family other than 0: a whole-profile plot needs no question.
    SDepthCellAnswer unused(1);
    view.OnCmdMsg(32993);
    EXPECT_FALSE(unused.asked);
    const CPEAxis* speed = view.GetFirstGraph()->GetAxis(2);
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->m_subsets.front().m_name, "Speed");
    // Its series, without a cell, show the file's only cell.
    EXPECT_NE(view.GetFirstGraph()->GetChart()->YValue(2, 0), kMissingValue);
}

// A bin without data (-99999) is a gap in the lines and takes no part in
// the scales.
TEST(DataViews, MissingValuesAreGapsInTheLines) {
    CRecordingApp app;
    app.NewWorkspace();
    CScratchDir dir;
    CContTSDoc doc;
    doc.m_viewSettings.ShowDataGaps = 1;
    ASSERT_TRUE(OpenWhole(doc, WriteCurrentPlan(dir, {3, 4, {0, 1, 4, 5}})));
    CContTSView view;
    Show(view, doc, 700, 500);
    doc.UpdateAllViews(nullptr, 1);
    CChartWindow* w = WindowOf(view.GetFirstGraph());
    ASSERT_NE(w, nullptr);
    int gaps = 0, graphs = 0;
    for (int a = 0; a < w->AxisRectCount(); ++a) {
        QCPAxisRect* rect = w->AxisRectAt(a);
        for (QCPAxis* axis : rect->axes()) EXPECT_GT(axis->range().lower, -1000.0);
        for (QCPGraph* g : rect->graphs()) {
            ++graphs;
            for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it) {
                EXPECT_NE(it->value, kMissingValue);
                gaps += std::isnan(it->value);
            }
        }
    }
    EXPECT_GE(graphs, 5);
    EXPECT_GE(gaps, 5);  // each series breaks at the two empty bins
    guitest::SaveScreenshot(&view, "gaps");
}

// The profiles of the contour view's quantity at its profile markers.
TEST(DataViews, ProfileView) {
    SDemoDocs d;
    CMarkerView contour;
    CPEGraph* marks = contour.Graph();
    marks->m_quantity = 2;  // east velocity
    for (int bin : {6, 30, 54}) marks->m_vertAnnotations.Add("", bin, bin, 0, 16);
    CProfileView view;
    view.SetContourView(&contour);
    Show(view, d.current, 520, 700);
    CPEGraph* g = view.GetFirstGraph();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetChart()->GetText(kMainTitle), "** No profile **");
    view.OnTimeMarkersChanged();
    CChartModel* c = g->GetChart();
    EXPECT_EQ(c->GetText(kMainTitle), "East velocity (m/s)");
    EXPECT_EQ(c->GetText(kXAxisLabel), "East velocity (m/s)");
    EXPECT_EQ(c->GetText(kYAxisLabel), "Distance (m)");
    EXPECT_EQ(SeriesNames(*g), (std::vector<std::string>{"Prof 7", "Prof 31", "Prof 55"}));
    EXPECT_EQ(c->PointCount(), d.current.GetNumberOfCells());
    EXPECT_EQ(g->m_y.max, 8.0);  // the contour's vertical range
    guitest::SaveScreenshot(&view, "profile");
    // Its scaling dialog is the one of charts whose x axis is not time.
    QDialog* dlg = view.OpenScalingDialog(g, 0, {});
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(static_cast<CScalingDlgBase*>(dlg)->TemplateId(), CCustomize2DAxisDlg::kTemplateId);
    dlg->reject();
    // Markers removed: "** No profile **" again.
    marks->m_vertAnnotations.RemoveAll();
    view.OnTimeMarkersChanged();
    EXPECT_EQ(c->GetText(kMainTitle), "** No profile **");
}

// The wave header view picks a burst with the mouse in profile selection:
// the click marks it and the frame, hearing 2025 after the click, moves the
// wave documents there and reloads the burst panes.
TEST(DataViews, WaveHeaderViewPicksABurstWithAClick) {
    SDemoDocs d;
    CBurstTSView view;
    CBurstView samples;
    CBurstProcView spectrum;
    Show(view, d.raw, 1100, 800);
    Show(samples, d.raw, 1100, 800);
    Show(spectrum, d.raw, 800, 500);
    // Apart, so that the mouse reaches the header view.
    samples.move(1200, 0);
    spectrum.move(0, 900);
    d.raw.UpdateAllViews(nullptr, 1);
    CPEGraph* g = view.GetFirstGraph();
    ASSERT_NE(g, nullptr);
    CChartModel* c = g->GetChart();
    ASSERT_EQ(c->PointCount(), 72);
    EXPECT_EQ(c->GetText(kMainTitle), "Wave header data");
    // The frame's relay of 2025.
    std::vector<int> posted;
    QObject::connect(&view, &CPEView::GoToIndexRequested, [&](int index) {
        posted.push_back(index);
        d.raw.GoToBurst(index);
        samples.ReloadGraph(samples.GetFirstGraph());
        spectrum.ReloadGraph(spectrum.GetFirstGraph());
        view.PostShowBurst(d.raw.GetCurrentBurst());
    });
    view.SetSelectionMode(CPEView::kSelectProfile);
    CChartWindow* w = WindowOf(g);
    ASSERT_NE(w, nullptr);
    w->replot();
    double px = 0, py = 0, gx = c->XValue(0, 10), gy = 0;
    ASSERT_TRUE(c->ConvertCoordinates(0, px, py, gx, gy, false, false, true));
    const QPoint at(static_cast<int>(px), w->AxisRectAt(0)->rect().center().y());
    QTest::mouseMove(w, at);
    EXPECT_EQ(c->GetInt(kCursorPoint), 10);
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    // Nothing has moved before the click's handler returned.
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(d.raw.GetCurrentBurst(), 0);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(posted, std::vector<int>{10});
    EXPECT_EQ(d.raw.GetCurrentBurst(), 10);
    ASSERT_EQ(c->Numbers(kVertLineAnnotation).size(), 1u);
    EXPECT_EQ(c->Numbers(kVertLineAnnotation)[0], c->XValue(0, 10));
    // The burst panes show burst 10.
    const double burstTime = CSystemTime(d.raw.GetWaveData().GetBurstTime()).ToVariantTimeMs();
    EXPECT_DOUBLE_EQ(samples.GetFirstGraph()->GetChart()->XValue(0, 0), burstTime);
    EXPECT_EQ(spectrum.GetFirstGraph()->GetChart()->GetText(kSubTitle),
              CSystemTime(d.raw.GetWaveData().GetBurstTime()).Format());
    guitest::SaveScreenshot(&view, "waveheader");
    guitest::SaveScreenshot(&samples, "burst");
    // Outside the selection mode the mouse picks nothing.
    view.SetSelectionMode(CPEView::kSelectNone);
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    QApplication::processEvents();
    EXPECT_EQ(posted.size(), 1u);
}

// The wave parameters pane: its default plots, a parameter plot added with
// the time axis kept, the status flags with their legends.
TEST(DataViews, WaveParameterView) {
    SDemoDocs d;
    CBurstTSProcView view;
    Show(view, d.processed, 1100, 900);
    d.processed.UpdateAllViews(nullptr, 1);
    CPEGraph* g = view.GetFirstGraph();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetChart()->GetText(kMainTitle), "Wave parameters");
    EXPECT_EQ(g->GetAxisCount(), 3);
    EXPECT_EQ(Update(view, 33037).m_checked, std::optional<bool>(true));
    EXPECT_EQ(Update(view, 33036).m_checked, std::optional<bool>(false));
    // A zoomed time axis stays when a plot is added.
    const double from = d.processed.GetStartTime().ToVariantTime() + 0.5;
    const double to = from + 1.25;
    g->SetXRange(kScaleTypeLinear, kScaleModeMinMax, from, to);
    EXPECT_TRUE(view.OnCmdMsg(33036));  // Wave status
    EXPECT_EQ(Update(view, 33036).m_checked, std::optional<bool>(true));
    EXPECT_EQ(g->m_x.min, from);
    EXPECT_EQ(g->m_x.max, to);
    EXPECT_EQ(view.OnSyncAxes(0, {from - 0.25, to, 0, 0}), 1);
    EXPECT_EQ(g->m_x.min, from - 0.25);
    g->SetXRange(kScaleTypeLinear, kScaleModeMinMax, d.processed.GetStartTime().ToVariantTime(),
                 d.processed.GetEndTime().ToVariantTime());
    g->ApplyAxes();
    g->Reinitialize();
    guitest::SaveScreenshot(&view, "waveparameters");
    // The header view resets the time axis to the document's span.
    CBurstTSView header;
    Show(header, d.processed, 600, 400);
    header.GetFirstGraph()->SetXRange(1, 3, from, to);
    header.OnCmdMsg(33029);  // Beam noise
    EXPECT_EQ(header.GetFirstGraph()->m_x.min, d.processed.GetStartTime().ToVariantTime());
}

// The spectrum and the directional spectrum of the shown burst, processed
// on the fly from the samples that the burst pane read, as in the raw wave
// document's frame; the spectrum commands choose the directional
// spectrum's type.
// The mean direction and spread of a processed burst, which the file does
// not hold: derived from the burst's Fourier coefficients.
TEST(DataViews, ProcessedSpectrumHasDirections) {
    SDemoDocs d;
    d.processed.GoToBurst(36);
    ASSERT_EQ(d.processed.GetCurrentBurst(), 36);
    const int ids[] = {kWaveDirection, kWaveSpread};
    const float* x = nullptr;
    const float* y = nullptr;
    const int n = d.processed.GetSpectrum(2, ids, &x, &y);
    ASSERT_GT(n, 10);
    int directions = 0, spreads = 0;
    for (int i = 0; i < n; ++i) {
        directions += y[i] > 0.0f && y[i] <= 360.0f;
        spreads += y[n + i] > 0.0f && y[n + i] <= 100.0f;
    }
    EXPECT_GT(directions, 5);
    EXPECT_GT(spreads, 5);
}

TEST(DataViews, SpectrumAndDirectionSpectrumViews) {
    SDemoDocs d;
    d.raw.GoToBurst(36);
    CBurstView samples;
    CBurstProcView spectrum;
    CBurstContourView direction;
    samples.CreateDefaultGraph();
    d.raw.AddView(&samples);
    Show(spectrum, d.raw, 900, 600);
    Show(direction, d.raw, 760, 560);
    d.raw.UpdateAllViews(nullptr, 1);
    CPEGraph* s = spectrum.GetFirstGraph();
    CPEGraph* c = direction.GetFirstGraph();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(s->GetChart()->GetText(kMainTitle), "Wave spectrum");
    EXPECT_EQ(s->GetAxisCount(), 2);
    EXPECT_GT(s->GetChart()->PointCount(), 10);
    EXPECT_EQ(c->GetChart()->GetText(kMainTitle), "AST spectrum");
    EXPECT_EQ(Update(direction, 33048).m_checked, std::optional<bool>(true));
    EXPECT_GT(c->GetChart()->PointCount(), 10);
    guitest::SaveScreenshot(&spectrum, "spectrum");
    guitest::SaveScreenshot(&direction, "directionspectrum");
    EXPECT_TRUE(direction.OnCmdMsg(33050));  // Pressure direction spectrum
    EXPECT_EQ(c->GetChart()->GetText(kMainTitle), "Pressure spectrum");
    EXPECT_EQ(Update(direction, 33050).m_checked, std::optional<bool>(true));
    EXPECT_EQ(Update(direction, 33048).m_checked, std::optional<bool>(false));
    // Fixed scaling of a graph without stacked axes.
    direction.ToggleFixedScale(c, 0);
    EXPECT_EQ(c->m_x.mode, kScaleModeMinMax);
    EXPECT_EQ(c->m_y.mode, kScaleModeMinMax);
    direction.ToggleFixedScale(c, 0);
    EXPECT_EQ(c->m_x.mode, kScaleModeAuto);
    // The spectrum commands toggle their plots.
    EXPECT_TRUE(spectrum.OnCmdMsg(33047));
    EXPECT_EQ(s->GetAxisCount(), 1);
    EXPECT_EQ(Update(spectrum, 33047).m_checked, std::optional<bool>(false));
}

// ---------------------------------------------------------------------------
// The workspace round trip

namespace {

std::unique_ptr<CView> MakePaneView(const std::string& viewClass) {
    if (viewClass == CContTSView::kClassName) return std::make_unique<CContTSView>();
    if (viewClass == CProfileView::kClassName) return std::make_unique<CProfileView>();
    if (viewClass == CBurstTSProcView::kClassName) return std::make_unique<CBurstTSProcView>();
    if (viewClass == CBurstView::kClassName) return std::make_unique<CBurstView>();
    if (viewClass == CBurstProcView::kClassName) return std::make_unique<CBurstProcView>();
    if (viewClass == CBurstContourView::kClassName) return std::make_unique<CBurstContourView>();
    return nullptr;
}

// A child frame with the views of its document's layout: the main view of
// the template, then the panes.
class CPaneFrame : public CMDIChildWnd {
  public:
    bool OnCreateClient(CCreateContext& context) override {
        if (!CreateView(context)) return false;
        CDocument* doc = context.m_pCurrentDoc;
        const SFrameLayout* layout = FindFrameLayout(doc->GetRuntimeClassName());
        if (!layout) return false;
        for (int v = 1; v < layout->viewsPerFrame; ++v) {
            std::unique_ptr<CView> view = MakePaneView(layout->views[static_cast<size_t>(v)]);
            if (!view) return false;
            AddView(std::move(view), doc);
        }
        return true;
    }
};

// The application with the data templates on the pane frames, the
// contour's stand-in as the current and processed wave documents' main view.
struct SWorkspaceApp {
    SWorkspaceApp()
        : contourRecord("CPEContourView", MakeViewRecordKind<CMarkerView>(
                                              [](CArchive&) { return 0; },
                                              [](CMarkerView&, const int&) { return true; })) {
        auto frame = [] { return std::unique_ptr<CFrameWnd>(std::make_unique<CPaneFrame>()); };
        auto contour = [] { return std::unique_ptr<CView>(std::make_unique<CMarkerView>()); };
        auto header = [] { return std::unique_ptr<CView>(std::make_unique<CBurstTSView>()); };
        ws = app.NewWorkspace();
        RegisterCurrentDocTemplates(app.m_templates, frame, contour);
        RegisterWaveDocTemplates(app.m_templates, frame, header, contour);
    }
    template <class Doc>
    Doc* First(EDocTemplate kind) {
        CMyMultiDocTemplate* t = app.m_templates.Get(kind);
        return t ? dynamic_cast<Doc*>(t->GetFirstDocument()) : nullptr;
    }
    // The data set read as the open-data road reads it, then every window
    // refreshed once: the raw wave document reads a burst's samples at the
    // surface cell of its last processing, which the first reload of the
    // spectrum pane gives.
    void ReadDataSet() {
        ASSERT_TRUE(ws->LocateDataFiles(DemoFiles().plan));
        CDocument* docs[] = {First<CContTSDoc>(EDocTemplate::ContTS),
                             First<CBurstTSDoc>(EDocTemplate::BurstTS),
                             First<CBurstTSProcDoc>(EDocTemplate::BurstTSProc)};
        ASSERT_TRUE(OpenWhole(*static_cast<CContTSDoc*>(docs[0]), DemoFiles().plan));
        ASSERT_TRUE(OpenWhole(*static_cast<CBurstTSDoc*>(docs[1]), DemoFiles().plan));
        ASSERT_TRUE(OpenWhole(*static_cast<CBurstTSProcDoc*>(docs[2]), DemoFiles().processed));
        for (CDocument* doc : docs) doc->UpdateAllViews(nullptr, 1);
    }
    std::vector<uint8_t> Store() {
        CArchive out;
        ws->Serialize(out);
        return out.Bytes();
    }

    CViewRecordRegistration contourRecord;
    CRecordingApp app;
    CScriptedPrompt prompt;
    COndrelGUIDoc* ws = nullptr;
};

template <class View>
View* PaneOf(CDocument* doc) {
    for (CView* v : doc->GetViews())
        if (auto* view = dynamic_cast<View*>(v)) return view;
    return nullptr;
}

}  // namespace

// A workspace holding one view of every kind is saved, read back with the
// data set read again, and saved again: the same bytes.
TEST(DataViews, WorkspaceWithEveryViewRoundTripsByteForByte) {
    CScratchDir dir;
    std::vector<uint8_t> first;
    {
        SWorkspaceApp s;
        for (EDocTemplate kind :
             {EDocTemplate::ContTS, EDocTemplate::BurstTS, EDocTemplate::BurstTSProc})
            ASSERT_NE(s.app.m_templates.Get(kind)->OpenDocumentFile(nullptr, true), nullptr);
        s.ReadDataSet();
        auto* current = s.First<CContTSDoc>(EDocTemplate::ContTS);
        auto* raw = s.First<CBurstTSDoc>(EDocTemplate::BurstTS);
        auto* processed = s.First<CBurstTSProcDoc>(EDocTemplate::BurstTSProc);
        // Plots beyond the default ones, and a direction spectrum of its own.
        CContTSView* ts = PaneOf<CContTSView>(current);
        ASSERT_NE(ts, nullptr);
        ts->OnCmdMsg(33001);
        PaneOf<CBurstTSView>(raw)->OnCmdMsg(33029);
        PaneOf<CBurstView>(raw)->OnCmdMsg(33033);
        PaneOf<CBurstTSProcView>(processed)->OnCmdMsg(33041);
        PaneOf<CBurstContourView>(processed)->OnCmdMsg(33049);
        PaneOf<CBurstProcView>(raw)->OnCmdMsg(33047);
        ASSERT_TRUE(s.ws->DoSave(dir.File("every.qpw")));
        first = CArchive::LoadFromFile(dir.File("every.qpw")).Bytes();
        EXPECT_EQ(s.Store(), first);
    }
    std::vector<uint8_t> second;
    {
        SWorkspaceApp s;
        ASSERT_TRUE(s.ws->OnOpenDocument(dir.File("every.qpw")));
        EXPECT_TRUE(s.prompt.Texts().empty());
        auto* current = s.First<CContTSDoc>(EDocTemplate::ContTS);
        auto* raw = s.First<CBurstTSDoc>(EDocTemplate::BurstTS);
        auto* processed = s.First<CBurstTSProcDoc>(EDocTemplate::BurstTSProc);
        ASSERT_TRUE(current && raw && processed);
        // The views got their graphs from the file, with their plots.
        CContTSView* ts = PaneOf<CContTSView>(current);
        ASSERT_NE(ts->GetFirstGraph(), nullptr);
        EXPECT_EQ(ts->GetFirstGraph()->GetAxisCount(), 3);
        EXPECT_EQ(Update(*ts, 33001).m_checked, std::optional<bool>(true));
        auto* dir3 = PaneOf<CBurstContourView>(processed);
        EXPECT_EQ(Update(*dir3, 33049).m_checked, std::optional<bool>(true));
        s.ReadDataSet();
        second = s.Store();
    }
    EXPECT_EQ(second.size(), first.size());
    EXPECT_TRUE(second == first) << "first difference at byte " << FirstDifference(first, second);
}

// The direction-spectrum view writes the record it reads also without a
// graph, and reads it back as a view without a graph; an unknown spectrum
// type reads as the AST one. A series of an unknown id is dropped from a
// record with the rest of its graph kept.
TEST(DataViews, RecordsWithoutAGraphOrWithUnknownIds) {
    CRecordingApp app;
    app.NewWorkspace();
    {
        CBurstContourView empty;
        CArchive out;
        empty.Serialize(out);
        CArchive in(out.Bytes().data(), out.Bytes().size());
        SBurstContourRecord r = CBurstContourView::ParseRecord(in);
        EXPECT_EQ(in.Remaining(), 0u);
        EXPECT_FALSE(r.graph.hasChartState);
        CBurstContourView back;
        EXPECT_TRUE(back.ApplyRecord(r));
        EXPECT_EQ(back.GetGraphCount(), 0);
        CArchive again;
        back.Serialize(again);
        EXPECT_EQ(again.Bytes(), out.Bytes());
    }
    {
        CBurstContourView view;
        view.CreateDefaultGraph();
        CArchive out;
        view.Serialize(out);
        std::vector<uint8_t> bytes = out.Bytes();
        bytes[bytes.size() - 4] = 77;  // the spectrum type
        CArchive in(bytes.data(), bytes.size());
        SBurstContourRecord r = CBurstContourView::ParseRecord(in);
        EXPECT_EQ(r.spectrumType, kWaveAstSpectrum);
    }
    CBurstTSProcView view;
    view.CreateDefaultGraph();
    CPEGraph* g = view.GetFirstGraph();
    ASSERT_NE(g, nullptr);
    g->GetAxis(0)->m_subsets.front().m_key = 9999;  // Hm0 becomes an unknown id
    CArchive out;
    view.Serialize(out);
    CArchive in(out.Bytes().data(), out.Bytes().size());
    CBurstTSProcView back;
    ASSERT_TRUE(back.ApplyGraphList(ParseGraphList(in)));
    CPEGraph* b = back.GetFirstGraph();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetAxisCount(), 3);
    EXPECT_EQ(SeriesNames(*b).front(), "H10");
    EXPECT_EQ(b->GetSubsetCount(), g->GetSubsetCount() - 1);
    EXPECT_EQ(b->FindSubset(9999), nullptr);
}
