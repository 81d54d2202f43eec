// The data graphs on chart models without a window: their catalogues, the
// plot rule, the per-cell and profile series, the loads from the documents
// (keys, values, distances, gaps) and the plot types of axes read back.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "documents/burstvalues.h"
#include "documents/charts/burstgraph.h"
#include "documents/charts/bursttsgraph.h"
#include "documents/charts/contourdata.h"
#include "documents/charts/conttsgraph.h"
#include "documents/charts/profilegraph.h"
#include "documents/graphdata.h"
#include "platform/base/format.h"
#include "tests/charts/datatest.h"

using namespace chart;
using namespace datatest;

namespace {

// Colours hold red in the low byte and blue in the high one, so 0x0000FF is red, 0xFF0000 blue and
// 0xFFFF00 (blue plus green) cyan.
constexpr int32_t kGreen = 0x00FF00, kBlue = 0xFF0000, kRed = 0x0000FF, kMagenta = 0xFF00FF,
                  kCyan = 0xFFFF00;

// A graph with a chart window of its own, which goes with it.
struct SGraphDeleter {
    // The chart goes first, while the graph that refers to it still exists; deleting the graph
    // comes last.
    void operator()(CPEGraph* g) const {
        g->DestroyChart();
        delete g;
    }
};
// The deleter is the same type for every graph class and takes a CPEGraph pointer, so a GraphPtr
// of a derived graph can be moved into a GraphPtr<CPEGraph>. The catalogue and archive tests rely
// on that.
template <class Graph>
using GraphPtr = std::unique_ptr<Graph, SGraphDeleter>;

// Gives a graph ready for plots: the chart is created before SetupChart, which works on it. The
// check is an EXPECT because an ASSERT returns without a value and cannot stand in a function that
// returns one.
template <class Graph>
GraphPtr<Graph> NewGraph() {
    GraphPtr<Graph> g(new Graph);
    EXPECT_TRUE(g->CreateChart(kObjectGraph, nullptr, 3000));
    g->SetupChart();
    return g;
}

// The expected face of one series, filled by position in the tables. The defaults stand for the
// common case, so {33, "AnalogIn1", kGreen} means the left axis, method 0, both lists and cell 0.
struct SSeries {
    int key;
    std::string name;
    int32_t color;
    bool right = false;
    int method = 0;
    bool first = true;
    bool second = true;
    int cell = 0;
    // Compares all eight members, so a wrong list flag or cell fails a case just as a wrong name
    // does.
    bool operator==(const SSeries&) const = default;
};

// Lets a failed comparison print the series in words. Colours are written in hex, and std::dec
// switches back so that the method and cell stay decimal; "lists 10" means the first list only.
std::ostream& operator<<(std::ostream& os, const SSeries& s) {
    return os << "{" << s.key << " \"" << s.name << "\" " << std::hex << s.color << std::dec
              << (s.right ? " right" : "") << " method " << s.method << " lists " << s.first
              << s.second << " cell " << s.cell << "}";
}

// Copies the axis's series in their order on the axis into comparable records. It also checks the
// second colour, which SSeries leaves out.
std::vector<SSeries> SeriesOf(const CPEAxis& a) {
    std::vector<SSeries> out;
    for (const CPESubset& s : a.m_subsets)
        out.push_back({s.m_key, s.m_name, s.m_color, s.m_right, s.m_method, s.m_firstList,
                       s.m_secondList, s.m_cell});
    EXPECT_TRUE(std::all_of(a.m_subsets.begin(), a.m_subsets.end(),
                            [](const CPESubset& s) { return s.m_color2 == s.m_color; }));
    return out;
}

// One side of an axis: type, mode, lowest and highest value. Limits are compared exactly, which
// works because the expected ones are whole numbers stored as doubles.
struct SScale {
    int type, mode;
    double min, max;
    bool operator==(const SScale&) const = default;
};

// One plot with everything its axis must show. The axis returned by add belongs to the graph, so
// add hands the graph out through its argument; otherwise the pointer would dangle once the
// function returned.
struct SCatalogueCase {
    const char* what;
    // Builds the graph and adds the plot; the axis.
    std::function<CPEAxis*(GraphPtr<CPEGraph>&)> add;
    const char* left;
    const char* right;
    SScale leftScale;
    SScale rightScale;
    std::vector<SSeries> series;
};

// Makes a builder for graphs whose series depend on the instrument. The platform and the beam
// count are set before AddPlot, since the series are chosen as the plot is added. Moving the owner
// into out leaves the graph where it is, so the axis pointer stays valid.
template <class Graph>
std::function<CPEAxis*(GraphPtr<CPEGraph>&)> Plot(int type, bool newer = false, int beams = 3) {
    return [=](GraphPtr<CPEGraph>& out) -> CPEAxis* {
        auto g = NewGraph<Graph>();
        g->m_bNewerPlatform = newer;
        g->m_nBeams = beams;
        CPEAxis* a = g->AddPlot(type);
        out = std::move(g);
        return a;
    };
}

// As Plot, but leaves the graph's instrument settings as its constructor made them.
template <class Graph>
std::function<CPEAxis*(GraphPtr<CPEGraph>&)> WavePlot(int type) {
    return [=](GraphPtr<CPEGraph>& out) -> CPEAxis* {
        auto g = NewGraph<Graph>();
        CPEAxis* a = g->AddPlot(type);
        out = std::move(g);
        return a;
    };
}

// As Plot for the current graph, whose plots also take a cell. The last argument of AddPlot is
// false, so names count cells from 1: cell 4 gives "Speed 5". Plots that belong to no cell are
// asked for with -1 here, and their series carry cell 0.
std::function<CPEAxis*(GraphPtr<CPEGraph>&)> CurrentPlot(int type, int cell, bool newer,
                                                         int beams) {
    return [=](GraphPtr<CPEGraph>& out) -> CPEAxis* {
        auto g = NewGraph<CContTSGraph>();
        g->m_bNewerPlatform = newer;
        g->m_nBeams = beams;
        CPEAxis* a = g->AddPlot(type, cell, false);
        out = std::move(g);
        return a;
    };
}

// The right scale of an axis whose plot sets none. The analog input row has it too, although it
// has a right title, because both of its series are drawn on the left.
constexpr SScale kDefaultRight{0, 0, 0, 100};

}  // namespace

// A catalogue row gives its axis the titles, scales and series the plot is
// made of, with the conditions of the instrument.
TEST(DataGraphs, CatalogueRowsGiveTitlesScalesAndSeries) {
    // The order of the series counts, as the vectors are compared element by element. Some rows
    // show one plot number under different instruments: burst plot 5 ends with Quality on the
    // right for the classic three beams, but with a fourth amplitude on the left for the newer
    // four.
    const SCatalogueCase cases[] = {
        {"current speed/direction at cell 4",
         CurrentPlot(0, 4, false, 3),
         "Speed (m/s)",
         "Direction (deg)",
         {1, 0, 0, 2},
         {1, 0, 0, 360},
         {{0, "Speed 5", kGreen, false, 0, true, true, 4},
          {1, "Direction 5", kBlue, true, 0, true, true, 4}}},
        {"current SNR, classic three beams",
         CurrentPlot(4, 0, false, 3),
         "Signal strength (dB)",
         "",
         {1, 0, 0, 250},
         kDefaultRight,
         {{12, "SNR Beam1 1", kGreen, false, 0, true, true, 0},
          {13, "SNR Beam2 1", kBlue, false, 0, true, true, 0},
          {14, "SNR Beam3 1", kRed, false, 0, true, true, 0},
          {16, "SNR Average", kCyan, false, 0, true, true, 0}}},
        {"current beam velocity, newer four beams",
         CurrentPlot(3, 2, true, 4),
         "Velocity (m/s)",
         "",
         {1, 0, -2, 2},
         kDefaultRight,
         {{8, "Vel Beam1 3", kGreen, false, 0, true, true, 2},
          {9, "Vel Beam2 3", kBlue, false, 0, true, true, 2},
          {10, "Vel Beam3 3", kRed, false, 0, true, true, 2},
          {11, "Vel Beam4 3", kMagenta, false, 0, true, true, 2}}},
        {"current status flags",
         CurrentPlot(11, -1, false, 3),
         "Status",
         "",
         {1, 3, 0, 5},
         kDefaultRight,
         {{41, "Bad power", kRed, false, 2, true, false, 0},
          {42, "Break", kBlue, false, 2, true, false, 0},
          {43, "Power up", 0x00FFFF, false, 2, true, false, 0},
          {44, "RTC Alarm", kGreen, false, 2, true, false, 0}}},
        {"current analog inputs, both on the left",
         CurrentPlot(9, -1, false, 3),
         "AnalogIn1 (counts)",
         "AnalogIn2 (counts)",
         {1, 0, 0, 100},
         kDefaultRight,
         {{33, "AnalogIn1", kGreen}, {34, "AnalogIn2", kBlue}}},
        {"wave header sensors: the temperature alone",
         WavePlot<CBurstTSGraph>(7),
         "Excursive Pressure (m)",
         "Temperature (degC)",
         {1, 0, 0, 100},
         {1, 0, -5, 30},
         {{kWaveTemperature, "Temperature", kBlue, true}}},
        {"wave header position",
         WavePlot<CBurstTSGraph>(35),
         "Distance (m)",
         "Size (m)",
         {1, 0, 0, 50},
         {1, 0, 0, 50},
         {{106, "Blanking", kGreen, false, 0, false, true},
          {108, "Cell Position", kBlue},
          {116, "AST Window Start", kCyan},
          {107, "Cell Size", kRed, true},
          {117, "AST Window Size", kMagenta, true}}},
        {"wave count",
         WavePlot<CBurstTSProcGraph>(38),
         "Percent",
         "",
         {1, 1, 0, 20},
         kDefaultRight,
         {{201, "Missing", kGreen, false, 1}, {202, "Bad", kRed, false, 1}}},
        {"wave period, spectra based",
         WavePlot<CBurstTSProcGraph>(42),
         "Period (s)",
         "",
         {1, 0, 0, 256},
         kDefaultRight,
         {{222, "Tp", kBlue}, {223, "Tm02", kGreen}, {238, "Tz", kRed}}},
        {"wave period, timeseries based",
         WavePlot<CBurstTSProcGraph>(41),
         "Period (s)",
         "",
         {1, 0, 0, 256},
         kDefaultRight,
         {{219, "T3", kBlue}, {220, "T10", kGreen}, {221, "Tmax", kRed}}},
        {"burst SNR, classic: the quality on the dB axis",
         Plot<CBurstGraph>(4),
         "Signal strength (dB)",
         "",
         {1, 0, 0, 250},
         kDefaultRight,
         {{12, "SNR Beam1", kGreen},
          {13, "SNR Beam2", kBlue},
          {14, "SNR Beam3", kRed},
          {38, "Quality", kCyan}}},
        {"burst amplitude, classic: the quality on the right",
         Plot<CBurstGraph>(5),
         "Signal strength (counts)",
         "Quality",
         {1, 0, 0, 250},
         {1, 0, 0, 1024},
         {{17, "Amp Beam1", kGreen},
          {18, "Amp Beam2", kBlue},
          {19, "Amp Beam3", kRed},
          {38, "Quality", kCyan, true}}},
        {"burst amplitude, newer four beams",
         Plot<CBurstGraph>(5, true, 4),
         "Signal strength (counts)",
         "Quality",
         {1, 0, 0, 250},
         {1, 0, 0, 1024},
         {{17, "Amp Beam1", kGreen},
          {18, "Amp Beam2", kBlue},
          {19, "Amp Beam3", kRed},
          {20, "Amp Beam4", kCyan}}},
        {"burst surface position, classic",
         Plot<CBurstGraph>(35),
         "Surface Position (m)",
         "",
         {1, 0, 0, 50},
         kDefaultRight,
         {{27, "Pressure", kGreen}, {39, "AST", kBlue}, {237, "AST Corr", kRed}}},
        {"burst surface position, newer platform",
         Plot<CBurstGraph>(35, true, 4),
         "Surface Position (m)",
         "Quality",
         {1, 0, 0, 50},
         {1, 0, 0, 1024},
         {{27, "Pressure", kGreen},
          {39, "AST", kBlue},
          {237, "AST Corr", kRed},
          {45, "Leading Edge", kCyan, false, 0, false, true},
          {38, "AST Quality", kMagenta, true, 0, false, true},
          {33, "LE Quality", kMagenta, true, 0, false, true}}},
        {"energy density spectra",
         WavePlot<CBurstProcGraph>(49),
         "Energy density",
         "",
         {1, 3, 0, 2},
         kDefaultRight,
         {{232, "Velocity", kRed},
          {242, "Vel Beam1", 0x00FFFF, false, 0, false, true},
          {243, "Vel Beam2", kCyan, false, 0, false, true},
          {244, "Vel Beam3", kMagenta, false, 0, false, true},
          {245, "Vel Beam4", 0x008000, false, 0, false, true},
          {233, "Pressure", kGreen},
          {234, "AST", kBlue}}},
    };
    // The graph lives inside the loop body, so each case starts from a new one and its chart is
    // gone before the next case begins.
    for (const SCatalogueCase& c : cases) {
        GraphPtr<CPEGraph> g;
        CPEAxis* a = c.add(g);
        // A null axis ends the whole test, since the checks below read through the pointer; a mere
        // mismatch is reported under the case's name and the loop goes on.
        ASSERT_NE(a, nullptr) << c.what;
        EXPECT_EQ(a->m_leftLabel, c.left) << c.what;
        EXPECT_EQ(a->m_rightLabel, c.right) << c.what;
        // The extra parentheses keep the commas between the braces from being taken as separators
        // of the macro's arguments.
        EXPECT_EQ((SScale{a->m_leftType, a->m_leftMode, a->m_leftMin, a->m_leftMax}), c.leftScale)
            << c.what;
        EXPECT_EQ((SScale{a->m_rightType, a->m_rightMode, a->m_rightMin, a->m_rightMax}),
                  c.rightScale)
            << c.what;
        EXPECT_EQ(SeriesOf(*a), c.series) << c.what;
    }
}

// The status axes name their levels with flag legends: 1 to 4 for the
// wakeup states, 1 to 12 for the wave flags, each flag on its own level.
TEST(DataGraphs, StatusPlotsShowFlagLegendsAtTheirLevels) {
    auto wave = NewGraph<CBurstTSProcGraph>();
    CPEAxis* a = wave->AddPlot(39);
    ASSERT_NE(a, nullptr);
    // The scale runs from 0 to 13, one step beyond the levels 1 to 12 at either end, so that no
    // flag lies on the edge of the plot.
    EXPECT_EQ((SScale{a->m_leftType, a->m_leftMode, a->m_leftMin, a->m_leftMax}),
              (SScale{1, 3, 0, 13}));
    ASSERT_EQ(a->GetSubsetCount(), 12);
    // The twelve keys must follow one another without a hole, starting at the first flag, in the
    // order of the series.
    int key = kWaveFirstFlag;
    for (const CPESubset& s : a->m_subsets) {
        EXPECT_EQ(s.m_key, key++);
        EXPECT_EQ(s.m_method, kPlotPoint);
        EXPECT_FALSE(s.m_secondList);
    }
    // The legend lines are read from the chart, not from the axis, so the axes have to be applied
    // before the checks below.
    wave->ApplyAxes();
    CChartModel* c = wave->GetChart();
    EXPECT_EQ(c->Numbers(kHorzLineAnnotation),
              (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(c->Texts(kHorzLineAnnotationText).front(), "|lNo Pressure");
    EXPECT_EQ(c->Texts(kHorzLineAnnotationText).back(), "|lHigh Tilt");
    // No series is written by the data as text.
    EXPECT_EQ(c->Numbers(kSubsetsInReadout), std::vector<double>{-1});
}

// Every plot command toggles; the last axis stays; a seventeenth is refused.
TEST(DataGraphs, PlotsToggleAndAreBoundedBySixteenAxes) {
    // Collects the messages the graph would show, so the test can tell a silent removal from a
    // refusal with a message.
    CScriptedPrompt prompt;
    auto g = NewGraph<CContTSGraph>();
    g->AddDefaultPlots();
    ASSERT_EQ(g->GetAxisCount(), 2);
    EXPECT_EQ(g->GetAxis(0)->m_leftLabel, "Pressure (m)");
    EXPECT_EQ(g->GetAxis(1)->m_leftLabel, "Heading (deg)");
    // Starting from two axes, this adds a third; the same call again removes it and returns null,
    // which brings the count back to two.
    EXPECT_NE(g->AddPlot(4, 0, false), nullptr);
    EXPECT_EQ(g->AddPlot(4, 0, false), nullptr);  // SNR all beams twice: as it was
    EXPECT_EQ(g->GetAxisCount(), 2);
    // Plot 7 is one of the two defaults, so asking for it takes it away and leaves plot 8 alone.
    EXPECT_EQ(g->AddPlot(7, 0, false), nullptr);
    EXPECT_EQ(g->GetAxisCount(), 1);
    // Null is returned both for a removal and for a refusal to remove the last axis, so only the
    // count tells them apart.
    EXPECT_EQ(g->AddPlot(8, 0, false), nullptr);  // the last one stays
    EXPECT_EQ(g->GetAxisCount(), 1);
    // Fifteen types that join the remaining plot 8 to make 16 axes. Type 8 is left out on purpose,
    // because asking for it again would toggle it off.
    const int types[] = {0, 1, 2, 3, 4, 5, 7, 9, 10, 11, 12, 13, 14, 15, 16};
    CAnnotations marker;
    // One marker is enough for the cell plots to have a series; without any marker AddCellPlot
    // would add no axis and the count would fall short.
    marker.Add("", 1.0, 2, 0, 0x0000FF);
    for (int t : types) {
        // Types from kFirstCellPlot upwards take their cells from markers and go through
        // AddCellPlot; the lower ones take a single cell number.
        if (t >= CContTSGraph::kFirstCellPlot)
            g->AddCellPlot(t, marker, false);
        else
            g->AddPlot(t, 0, false);
    }
    EXPECT_EQ(g->GetAxisCount(), 16);
    EXPECT_TRUE(prompt.Texts().empty());
    // The refusal returns null, leaves the sixteen axes as they were and gives exactly one
    // message.
    EXPECT_EQ(g->AddCellPlot(17, marker, false), nullptr);
    EXPECT_EQ(g->GetAxisCount(), 16);
    EXPECT_EQ(prompt.Texts(), std::vector<std::string>{CPEGraph::kMaxAxesMessage});
}

// One series per cell marker, in the marker's colour, named after its cell.
TEST(DataGraphs, CellPlotsFollowTheMarkers) {
    auto g = NewGraph<CContTSGraph>();
    g->AddDefaultPlots();
    CAnnotations none;
    // No marker means no series, so no axis is made and the two default ones stay.
    EXPECT_EQ(g->AddCellPlot(13, none, false), nullptr);
    EXPECT_EQ(g->GetAxisCount(), 2);
    CAnnotations markers;
    // The first number is the marker's position and the second its cell, 4 here. Both markers ask
    // for the least used colour and so get the first two entries of the colour table in turn.
    markers.Add("", 2.5, 4, 0, CAnnotations::kLeastUsedColor);
    markers.Add("", 4.5, 9, 0, CAnnotations::kLeastUsedColor);
    CPEAxis* a = g->AddCellPlot(13, markers, false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_leftLabel, "Speed (m/s)");
    // Both series have key 0, because they show the same quantity; only the cell, 4 or 9, sets
    // them apart.
    EXPECT_EQ(SeriesOf(*a),
              (std::vector<SSeries>{
                  {0, "Speed 5", CAnnotations::kColorTable[0], false, 0, true, true, 4},
                  {0, "Speed 10", CAnnotations::kColorTable[1], false, 0, true, true, 9}}));
    // With a zero cell the cells are numbered from 0.
    CPEAxis* corr = g->AddCellPlot(34, markers, true);
    ASSERT_NE(corr, nullptr);
    EXPECT_EQ(corr->m_leftLabel, "Average correlation (%)");
    EXPECT_EQ(corr->m_subsets.front().m_name, "Corr Average 4");
    EXPECT_EQ(corr->m_subsets.front().m_key, 26);
}

// Axes read back from a record know their plot types again, so that the
// plot commands remove them and carry their check marks.
TEST(DataGraphs, AxesReadBackKnowTheirPlotTypes) {
    // build makes a graph with plots, fresh an empty one of the same class to read the record
    // into, and types lists the plot type expected for each axis in order.
    struct SCase {
        const char* what;
        std::function<GraphPtr<CPEGraph>()> build;
        std::function<GraphPtr<CPEGraph>()> fresh;
        std::vector<int> types;
    };
    // The default plots give 7 and 8, followed by plot 0 and cell plot 21. The two markers make
    // two series on one axis, so four types are expected and not five.
    auto current = [] {
        auto g = NewGraph<CContTSGraph>();
        g->AddDefaultPlots();
        g->AddPlot(0, 3, false);
        CAnnotations m;
        m.Add("", 1.0, 2, 0, 16);
        m.Add("", 2.0, 5, 0, 16);
        g->AddCellPlot(21, m, false);
        // Every builder returns the base type, so that graphs of different classes fit the same
        // function member of the table.
        return GraphPtr<CPEGraph>(std::move(g));
    };
    auto header = [] {
        auto g = NewGraph<CBurstTSGraph>();
        g->AddDefaultPlots();
        g->AddPlot(37);
        return GraphPtr<CPEGraph>(std::move(g));
    };
    auto params = [] {
        auto g = NewGraph<CBurstTSProcGraph>();
        g->AddDefaultPlots();
        g->AddPlot(39);
        return GraphPtr<CPEGraph>(std::move(g));
    };
    auto samples = [] {
        auto g = NewGraph<CBurstGraph>();
        g->AddDefaultPlots();
        return GraphPtr<CPEGraph>(std::move(g));
    };
    const SCase cases[] = {
        {"current",
         current,
         [] { return GraphPtr<CPEGraph>(NewGraph<CContTSGraph>()); },
         {7, 8, 0, 21}},
        {"header",
         header,
         [] { return GraphPtr<CPEGraph>(NewGraph<CBurstTSGraph>()); },
         {7, 8, 35, 37}},
        {"parameters",
         params,
         [] { return GraphPtr<CPEGraph>(NewGraph<CBurstTSProcGraph>()); },
         {40, 42, 43, 39}},
        {"samples",
         samples,
         [] { return GraphPtr<CPEGraph>(NewGraph<CBurstGraph>()); },
         {35, 3, 4, 6}},
    };
    // Each graph is written, then read into a fresh one to which no plot was added, so the types
    // found there can only come from the record.
    for (const SCase& c : cases) {
        auto g = c.build();
        g->ApplyAxes();
        CArchive out;
        g->Serialize(out);
        auto back = c.fresh();
        // The reading archive is built over the bytes held by out, which stays in scope until the
        // axes have been compared.
        CArchive in(out.Bytes().data(), out.Bytes().size());
        back->Serialize(in);
        ASSERT_EQ(back->GetAxisCount(), static_cast<int>(c.types.size())) << c.what;
        int i = 0;
        for (const CPEAxis& a : back->m_axes) EXPECT_EQ(a.m_plotType, c.types[i++]) << c.what;
    }
}

// The profile graph draws each profile over the cells: its y values (the
// key of the curve) are the cells' distances, its x values the quantity.
TEST(DataGraphs, ProfileKeysAreTheCellDistances) {
    // The application is declared before the document and the graph, so it is destroyed after
    // them.
    CRecordingApp app;
    app.NewWorkspace();
    CScratchDir dir;
    CContTSDoc doc;
    ASSERT_TRUE(OpenWhole(doc, WriteCurrentPlan(dir, {})));
    ASSERT_EQ(doc.GetBinCount(), 6);
    auto g = NewGraph<CProfileGraph>();
    g->AddDefaultPlots();
    EXPECT_EQ(g->GetChart()->GetText(kMainTitle), "** No profile **");
    // Choosing the quantity changes the main title and the x axis title at once, before any data
    // is loaded.
    g->SetQuantity(5);  // the X velocity: beam 1 of the XYZ plan
    EXPECT_EQ(g->GetChart()->GetText(kMainTitle), "X velocity (m/s)");
    EXPECT_EQ(g->GetChart()->GetText(kXAxisLabel), "X velocity (m/s)");
    CAnnotations markers;
    // Here the second number of a marker is a profile, not a cell: 1 stands for the second
    // profile, hence the name "Prof 2" below.
    markers.Add("", 1.0, 1, 0, 16);
    markers.Add("", 3.0, 3, 0, 16);
    markers.Add("", 9.0, 40, 0, 16);  // beyond the data: no values
    CPEAxis* a = g->AddPlot(CProfileGraph::kProfilePlot, markers, false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_leftLabel, "Depth (m)");
    ASSERT_EQ(a->GetSubsetCount(), 3);
    EXPECT_EQ(a->m_subsets.front().m_name, "Prof 2");
    g->ApplyAxes();
    ASSERT_TRUE(g->LoadData(doc));
    CChartModel* c = g->GetChart();
    // The points are the data's 4 cells and not its 6 bins, and each marker makes a series, even
    // the one beyond the data.
    ASSERT_EQ(c->PointCount(), 4);
    ASSERT_EQ(c->SubsetCount(), 3);
    const CGraphData& data = doc.GetGraphData();
    for (int k = 0; k < 2; ++k) {
        // The first two markers stand at bins 1 and 3, so series k is compared with that bin. For
        // bin 3 and cell 2 the expected value is 0.001 * (400 + 20) = 0.42.
        const int bin = k == 0 ? 1 : 3;
        for (int cell = 0; cell < 4; ++cell) {
            EXPECT_FLOAT_EQ(c->YValue(k, cell), static_cast<float>(data.GetCellDistance(cell)));
            EXPECT_NEAR(c->XValue(k, cell), 0.001 * (100 * (bin + 1) + 10 * cell), 1e-6);
        }
    }
    for (int cell = 0; cell < 4; ++cell) EXPECT_EQ(c->XValue(2, cell), kMissingValue);
    // The axis was titled "Depth (m)" when the plot was added; loading this document puts
    // "Distance (m)" on the chart.
    EXPECT_EQ(c->GetText(kYAxisLabel), "Distance (m)");
    EXPECT_EQ(c->GetText(kSubTitle), "2009-06-01 12:03:00.000");
    // All markers gone: "** No profile **" again.
    EXPECT_NE(g->AddPlot(CProfileGraph::kProfilePlot, CAnnotations(), false), nullptr);
    // Unlike AddCellPlot of the current graph, AddPlot here returned an axis although the markers
    // were empty; the title is what shows that no profile is left.
    EXPECT_EQ(c->GetText(kMainTitle), "** No profile **");
}

// Every series of the time-series graph gets the data's bin times and its
// values; a bin without data is -99999, which the chart draws as a gap; a
// per-cell series asks only for the data's cells.
TEST(DataGraphs, TimeSeriesLoadsEverySeriesWithItsGaps) {
    CRecordingApp app;
    COndrelGUIDoc* ws = app.NewWorkspace();
    CScratchDir dir;
    CContTSDoc doc;
    // Set before the file is opened, so that the setting is in force when the bins are built.
    doc.m_viewSettings.ShowDataGaps = 1;
    // Only bins 0, 1, 4 and 5 have data. Bins 2 and 3 still count, which is why 6 bins are
    // expected below.
    ASSERT_TRUE(OpenWhole(doc, WriteCurrentPlan(dir, {3, 4, {0, 1, 4, 5}})));
    (void)ws;
    ASSERT_EQ(doc.GetBinCount(), 6);
    auto g = NewGraph<CContTSGraph>();
    // The order of the plots fixes the chart indexes used below: 0 and 1 are pressure and
    // temperature, 2 to 5 the four amplitudes, and 6 to 8 the series of plot 1.
    g->AddPlot(7, 0, false);  // pressure and temperature
    g->AddPlot(5, 2, false);  // amplitudes at cell 2
    CPEAxis* wrong = g->AddPlot(1, 0, false);
    // Changed after the plot is added but before the load, which reads the cell of each series.
    // The data has cells 0 to 3 only.
    for (CPESubset& s : wrong->m_subsets) s.m_cell = 9;  // not a cell of the data
    g->ApplyAxes();
    ASSERT_TRUE(g->LoadData(doc));
    CChartModel* c = g->GetChart();
    ASSERT_EQ(c->PointCount(), 6);
    ASSERT_EQ(c->SubsetCount(), 2 + 4 + 3);
    const double* times = nullptr;
    const float* temps = nullptr;
    // Fetches the document's own times and temperatures, which the chart must repeat exactly,
    // missing values included.
    doc.GetGraphData().GetSeries(&times, &temps, CGraphData::kTemperature, 0);
    for (int b = 0; b < 6; ++b) {
        EXPECT_EQ(c->XValue(1, b), times[b]);
        EXPECT_EQ(c->YValue(1, b), temps[b]);
        EXPECT_EQ(c->XValue(8, b), times[b]);
        EXPECT_EQ(c->YValue(8, b), kMissingValue);  // cell 9 of 4
    }
    EXPECT_EQ(c->YValue(1, 2), kMissingValue);  // the gap
    EXPECT_EQ(c->YValue(1, 3), kMissingValue);
    // The gap ends with the next bin that has data; it does not spread over the rest of the
    // series.
    EXPECT_NE(c->YValue(1, 4), kMissingValue);
    EXPECT_FLOAT_EQ(static_cast<float>(c->YValue(2, 0)), 62.0f);  // Amp Beam1 at cell 2
    EXPECT_EQ(g->m_x.mode, kScaleModeMinMax);
    EXPECT_EQ(g->m_x.min, doc.GetStartTime().ToVariantTime());
    // Times count in days, so the threshold is two and a half bins of 60 seconds, about 0.001736.
    // Neighbouring bins lie within it, while the step over a missing bin would be 2 intervals and
    // stay within it too.
    EXPECT_DOUBLE_EQ(c->GetDouble(kGapThreshold), 2.5 * 60 / 86400.0);
    EXPECT_EQ(c->GetInt(kDateTimeMode), 1);
}

// The wave parameter plots' series show the burst documents' values of
// their ids, burst by burst.
TEST(DataGraphs, WaveParameterIdsShowTheDocumentsValues) {
    SDemoDocs d;
    auto g = NewGraph<CBurstTSProcGraph>();
    // Adds seven plots to a graph without any, well below the limit of sixteen, so each call adds
    // an axis and none is refused.
    for (int t = 38; t <= 44; ++t) g->AddPlot(t);
    g->ApplyAxes();
    ASSERT_TRUE(g->LoadData(d.processed));
    CChartModel* c = g->GetChart();
    ASSERT_EQ(c->PointCount(), d.processed.GetBurstCount());
    struct SNamed {
        const char* name;
        int id;
    };
    // The series are looked up by the name the user sees and then checked for the id, so a name
    // tied to the wrong value is found.
    const SNamed named[] = {{"Hm0", kWaveHm0},
                            {"H10", kWaveH10},
                            {"Hmax", kWaveHmax},
                            {"Tp", kWaveTp},
                            {"Tm02", kWaveTm02},
                            {"Tz", kWaveTz},
                            {"T3", kWaveT3},
                            {"DirTp", kWaveDirTp},
                            {"SprTp", kWaveSprTp},
                            {"MeanDir", kWaveMeanDirection},
                            {"Pressure", kWaveMeanPressure},
                            {"CellPos", kWaveCellPos}};
    for (const SNamed& n : named) {
        const CPESubset* s = nullptr;
        for (const CPEAxis& a : g->m_axes)
            for (const CPESubset& x : a.m_subsets)
                if (x.m_name == n.name) s = &x;
        ASSERT_NE(s, nullptr) << n.name;
        EXPECT_EQ(s->m_key, n.id) << n.name;
        // The bursts are compared at the start, in the middle and at 71, so the data needs at
        // least 72 bursts.
        for (int burst : {0, 30, 71}) {
            // GetValue answers for the burst that is loaded, so the document goes to the burst and
            // loads it before each comparison. The chart is not loaded again; it already holds all
            // bursts.
            d.processed.GoToBurst(burst);
            ASSERT_TRUE(d.processed.LoadShownProcessedBurst()) << burst;
            // A series' place on its axis is not its place on the chart. m_chartIndex gives the
            // latter, counted over all axes, and the point number is the burst.
            EXPECT_FLOAT_EQ(static_cast<float>(c->YValue(s->m_chartIndex, burst)),
                            d.processed.GetValue(0, n.id))
                << n.name << " burst " << burst;
        }
    }
    // The bursts' times on the x axis, and the document's span.
    EXPECT_EQ(g->m_x.min, d.processed.GetStartTime().ToVariantTime());
    EXPECT_DOUBLE_EQ(c->GetDouble(kGapThreshold), 2.5 * d.processed.GetBurstIntervalDays());
    // The heights of the storm are higher than those of the calm start.
    const CPESubset* hm0 = g->FindSubset(kWaveHm0);
    ASSERT_NE(hm0, nullptr);
    EXPECT_GT(c->YValue(hm0->m_chartIndex, 36), 2 * c->YValue(hm0->m_chartIndex, 0));
}

// The sample graph shows the shown burst's samples over its time, the
// velocity series named by the wave velocities' coordinates.
TEST(DataGraphs, BurstGraphShowsTheShownBurst) {
    SDemoDocs d;
    auto g = NewGraph<CBurstGraph>();
    // The platform and the beam count are taken from the document before the default plots are
    // added, because they decide which series are made.
    g->m_bNewerPlatform = d.raw.IsQv3rtInstrument();
    g->m_nBeams = d.raw.GetNumberOfBeams();
    g->AddDefaultPlots();
    g->ApplyAxes();
    d.raw.GoToBurst(5);
    // The samples are read at the surface cell of the last processing (the
    // first load processes the burst).
    ASSERT_TRUE(g->LoadData(d.raw));
    ASSERT_TRUE(g->LoadData(d.raw));
    CChartModel* c = g->GetChart();
    ASSERT_GT(c->PointCount(), 1000);
    // The start keeps its milliseconds, as the samples of a burst lie close together.
    const double start = CSystemTime(d.raw.GetWaveData().GetBurstTime()).ToVariantTimeMs();
    EXPECT_DOUBLE_EQ(c->XValue(0, 0), start);
    EXPECT_EQ(g->m_x.min, start);
    const CPESubset* vel = g->FindSubset(kWaveVelocityBeam1);
    ASSERT_NE(vel, nullptr);
    // The series keeps its own name, "Vel Beam1", while the chart shows "Vel Beam 1" after the
    // load; the two texts are stored apart.
    EXPECT_EQ(vel->m_name, "Vel Beam1");
    std::string chartName;
    c->GetTextElement(kSubsetLabels, vel->m_chartIndex, &chartName);
    EXPECT_EQ(chartName, "Vel Beam 1");
    const int id = kWaveVelocityBeam1;
    const double* times = nullptr;
    const float* values = nullptr;
    // The document returns the number of samples and sets the two pointers. With a single id,
    // values[10] is simply sample 10 of that series.
    ASSERT_EQ(d.raw.GetBurstSeries(1, &id, &times, &values), c->PointCount());
    EXPECT_FLOAT_EQ(static_cast<float>(c->YValue(vel->m_chartIndex, 10)), values[10]);
}

// The spectrum: energy over frequency, the burst's Hm0, Tp and DirTp in a
// line under the subtitle, and a frequency axis that ends at the smaller of
// the processing's end frequency and the instrument's highest one.
TEST(DataGraphs, SpectrumLineAndFrequencyAxis) {
    SDemoDocs d;
    auto g = NewGraph<CBurstProcGraph>();
    g->AddDefaultPlots();
    // Before any data is loaded the frequency axis is automatic with 0.5 as its upper value;
    // loading replaces both the mode and the limits.
    EXPECT_EQ(g->m_x.mode, kScaleModeAuto);
    EXPECT_EQ(g->m_x.max, 0.5);
    g->ApplyAxes();
    d.processed.GoToBurst(36);
    ASSERT_TRUE(g->LoadData(d.processed));
    CChartModel* c = g->GetChart();
    ASSERT_GT(c->PointCount(), 10);
    // The expected line is built from the values of burst 36, which the graph's load has just made
    // the current ones.
    const std::string line =
        StrFormat("|Hm0: %.2lf  -  Tp: %.2lf  -  DirTp: %.1lf|", d.processed.GetValue(0, kWaveHm0),
                  d.processed.GetValue(0, kWaveTp), d.processed.GetValue(0, kWaveDirTp));
    std::string shown;
    ASSERT_TRUE(c->GetTextElement(kMultiSubTitles, 0, &shown));
    EXPECT_EQ(shown, line);
    // The two blanks on either side of the dash are part of the text and must not be collapsed.
    EXPECT_NE(shown.find("  -  Tp: "), std::string::npos);
    const CWaveProcParam& p = d.processed.GetWaveProcParam();
    const double maxWave = d.processed.GetFileInfo().m_config.GetMaxWaveFrequency();
    EXPECT_EQ(g->m_x.mode, kScaleModeMax);
    EXPECT_EQ(g->m_x.min, RoundDouble(p.StartFrequency, 5));
    // With an end frequency of 0.5 and an instrument limit of 0.4 the axis would end at 0.4. Both
    // limits are rounded to 5 decimals.
    EXPECT_EQ(g->m_x.max, RoundDouble(std::min(p.EndFrequency, maxWave), 5));
    EXPECT_EQ(c->GetText(kSubTitle),
              CSystemTime(d.processed.GetWaveData().GetBurstTime()).Format());
}

// The directional spectrum: its title by type, a fixed direction axis, and
// 37 bands of the stepped palette.
TEST(DataGraphs, DirectionSpectrumBandsAndAxes) {
    SDemoDocs d;
    auto g = NewGraph<CBurstContourGraph>();
    // The type alone sets the titles, without a load, so they can be checked before the document
    // is read.
    g->SetSpectrumType(kWavePressureSpectrum);
    CChartModel* c = g->GetChart();
    EXPECT_EQ(c->GetText(kMainTitle), "Pressure spectrum");
    EXPECT_EQ(c->GetText(kRightYAxisLabel), "Spectrum (m2/Hz)");
    EXPECT_EQ((SScale{g->m_y.type, g->m_y.mode, g->m_y.min, g->m_y.max}), (SScale{1, 3, 0, 360}));
    // An unknown type leaves a single blank as the title, not an empty text and not the title of
    // the type before.
    g->SetSpectrumType(999);
    EXPECT_EQ(c->GetText(kMainTitle), " ");
    g->SetSpectrumType(kWaveAstSpectrum);
    EXPECT_EQ(c->GetText(kMainTitle), "AST spectrum");
    EXPECT_EQ(c->GetText(kXAxisLabel), "Frequency (Hz)");
    EXPECT_EQ(c->GetText(kYAxisLabel), "Direction (deg)");

    d.processed.GoToBurst(36);
    ASSERT_TRUE(g->LoadData(d.processed));
    const int n = c->PointCount();
    ASSERT_GT(n, 10);
    // Directions from 0 to 360 in steps of 10 with both ends included make 360 / 10 + 1 = 37
    // bands, which is why band 36 lies at 360.
    EXPECT_EQ(c->GetInt(kSubsets), 37);
    const std::vector<int32_t> colors = SteppedContourColors(37);
    EXPECT_EQ(c->Numbers(kSubsetColors), std::vector<double>(colors.begin(), colors.end()));
    // The grid holds one value for each direction at each frequency.
    EXPECT_EQ(c->Numbers(kZData).size(), static_cast<size_t>(37 * n));
    EXPECT_EQ(c->YValue(1, 0), 10.0);  // directions every 10 degrees
    EXPECT_EQ(c->YValue(36, 0), 360.0);
    EXPECT_DOUBLE_EQ(g->m_x.min, RoundDouble(c->XValue(0, 0), 5));
    EXPECT_GT(c->GetDouble(kContourStep), 0.0);
}

// While the document shows the single pings, the graph shows the pings of
// the current ensemble over their own span, to the millisecond.
TEST(DataGraphs, PingDisplayShowsTheEnsemblesPings) {
    CRecordingApp app;
    app.NewWorkspace();
    CScratchDir dir;
    FixtureCurrentPlan plan;
    plan.newer = true;
    CCurrentPlanWriter w(plan);
    // Three ensembles, one a minute, have three pings each, one a second. The quarter second in
    // every time would reveal a span cut to whole seconds.
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j) {
            FixtureProfile p(plan.beams, plan.cells);
            p.clock.hour = 12;
            p.clock.minute = k;
            p.clock.second = j;
            p.millis = 250;
            w.Ping(p, j + 1);
        }
    ASSERT_TRUE(w.WriteTo(dir.File("pings.klp")));
    CContTSDoc doc;
    ASSERT_TRUE(OpenWhole(doc, dir.File("pings.klp")));
    // The nine pings make three bins, one for each ensemble.
    ASSERT_EQ(doc.GetBinCount(), 3);
    auto g = NewGraph<CContTSGraph>();
    g->AddDefaultPlots();
    g->ApplyAxes();
    doc.GoToProfile(1);
    // The load looks at this flag to choose between pings and bins, so it is set before LoadData.
    doc.m_bShowRawPings = true;
    ASSERT_TRUE(g->LoadData(doc));
    // Three is also the number of bins, so the count alone does not show that pings are drawn; the
    // span checked below does.
    EXPECT_EQ(g->GetChart()->PointCount(), 3);
    // The date and hour come from the document and only the rest is replaced. Ensemble 1 thus runs
    // from 12:01:00.250 to 12:01:02.250.
    CSystemTime first = doc.GetStartTime();
    first.wMinute = 1;
    first.wSecond = 0;
    first.wMilliseconds = 250;
    CSystemTime last = first;
    last.wSecond = 2;
    EXPECT_DOUBLE_EQ(g->m_x.min, first.ToVariantTimeMs());
    EXPECT_DOUBLE_EQ(g->m_x.max, last.ToVariantTimeMs());
    // The test never sets this on the graph, so the load must have taken it from the document.
    EXPECT_TRUE(g->m_bNewerPlatform);
    // Back to the bins: the document's span.
    doc.m_bShowRawPings = false;
    // The same graph is loaded again without new plots, which shows that the switch works both
    // ways.
    ASSERT_TRUE(g->LoadData(doc));
    EXPECT_EQ(g->GetChart()->PointCount(), 3);
    EXPECT_EQ(g->m_x.min, doc.GetStartTime().ToVariantTime());
}
