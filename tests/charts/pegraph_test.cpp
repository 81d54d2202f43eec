// Graphs, axes and subsets on the chart model alone, without a display.
#include "documents/charts/pegraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/systemtime.h"
#include "platform/base/userprompt.h"

using namespace chart;

namespace {

// A graph on a chart model without a window.
class PEGraph : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without a parent the chart is a model that holds properties, so the tests can write
        // values a window would otherwise measure, such as axis rectangles and the mouse position.
        ASSERT_TRUE(graph.CreateChart(kObjectGraph, nullptr, 3000));
        chart = graph.GetChart();
    }
    void TearDown() override { graph.DestroyChart(); }

    // An axis of the plot type with left subsets keyed first, first + 1, ...
    // and right ones after them.
    CPEAxis* AddAxis(int plotType, int left, int right = 0, int firstKey = 0) {
        CPEAxis* a = graph.AddAxis(plotType, -1);
        // Null comes back when the plot was already shown, and so was toggled, or when the axis
        // limit is reached. Callers that expect an axis must check for it.
        if (!a) return nullptr;
        a->SetLabels("Left " + std::to_string(plotType), right ? "Right" : nullptr);
        for (int i = 0; i < left + right; ++i) {
            // Indexes from left upwards go to the right scale. They have to come last, because an
            // axis refuses a left subset once it has a right one.
            CPESubset* s = a->AddSubset(firstKey + i, i >= left);
            // Adding i to the colour makes neighbouring subsets distinguishable: the third one
            // gets 0x00FF02.
            s->SetStyle("S" + std::to_string(firstKey + i), 0x00FF00 + i, 0x00FF00 + i, 0, 0, 3);
        }
        return a;
    }

    CPEGraph graph;
    CChartModel* chart = nullptr;
};

}  // namespace

TEST_F(PEGraph, DefaultsAndTheBaseSetUp) {
    EXPECT_EQ(graph.m_controlId, 3000);
    EXPECT_EQ(graph.m_x.max, 100.0);
    // The limits start at the ends of the double range, so clamping changes no finite range until
    // a test narrows them.
    EXPECT_EQ(graph.m_y.lower, -1.7976931348623157e308);
    EXPECT_EQ(graph.m_z.upper, 1.7976931348623157e308);
    EXPECT_EQ(graph.m_dataKeys.size(), 50u);
    EXPECT_EQ(graph.m_cells.size(), 50u);
    EXPECT_EQ(graph.m_horzAnnotations.GetKind(), 1);
    EXPECT_EQ(graph.m_vertAnnotations.GetKind(), 0);

    graph.SetupChart();
    EXPECT_EQ(chart->GetText(kHelpFileName), "Graphs.hlp");
    EXPECT_EQ(chart->GetText(kXAxisLabel), "Time");
    EXPECT_EQ(chart->GetText(kMainTitle), "");
    EXPECT_EQ(chart->GetInt(kAllowZoom), 2);
    EXPECT_EQ(chart->GetInt(kGridLines), 3);
    EXPECT_EQ(chart->GetDouble(kNullDataValue), -99999.0);
    EXPECT_EQ(chart->GetDouble(kNullDataValueZ), -99999.0);
    // The factor is stored from a float. 0.9f widened to double is not equal to 0.9, so the
    // expected value needs the same conversion.
    EXPECT_EQ(chart->GetDouble(kFontSizeFactor), static_cast<double>(0.9f));
    EXPECT_EQ(chart->GetText(kLabelFont), "Arial");
    EXPECT_EQ(chart->GetInt(kGraphBackColor), CPEGraph::kThemeGraphBackColor);
    EXPECT_EQ(chart->GetInt(kAllowDataHotSpots), 0);
    // The popup menu is set up with the chart's own options enabled.
    std::string item;
    EXPECT_TRUE(chart->GetTextElement(kMenuItemText, 7, &item));
    EXPECT_EQ(item, "Print...");
    EXPECT_EQ(chart->Numbers(kMenuItemLocation), (std::vector<double>{0, 0, 0, 0, 0, 3, 3, 3}));
    EXPECT_EQ(chart->GetInt(kMenuCustomize), 1);
    EXPECT_EQ(chart->GetInt(kMenuOption3696), 2);
    EXPECT_GE(chart->FullReinitCount(), 1);
}

TEST_F(PEGraph, AskingTwiceForAPlotHidesItButTheOnlyAxisStays) {
    ASSERT_NE(AddAxis(0, 1), nullptr);
    // Plot type and cell, here -1, identify a plot. Asking for a shown one returns null whether it
    // was removed or, as here, kept because it is the last; the count tells the two apart.
    EXPECT_EQ(graph.AddAxis(0, -1), nullptr);  // the only axis stays
    EXPECT_EQ(graph.GetAxisCount(), 1);
    ASSERT_NE(AddAxis(7, 2), nullptr);
    EXPECT_EQ(graph.FindAxisIndex(7, -1), 1);
    EXPECT_EQ(graph.AddAxis(7, -1), nullptr);
    EXPECT_EQ(graph.GetAxisCount(), 1);
    EXPECT_EQ(graph.FindAxisIndex(7, -1), -1);
}

TEST_F(PEGraph, TheSeventeenthAxisIsRefusedWithItsMessage) {
    // The prompt must be in place before the axes are added, as it records the messages they
    // raise.
    CScriptedPrompt prompt;
    // The types 100 to 115 are all different, since a repeated one would hide its axis instead of
    // adding another.
    for (int i = 0; i < 16; ++i) ASSERT_NE(AddAxis(100 + i, 1), nullptr) << i;
    EXPECT_TRUE(prompt.Entries().empty());
    EXPECT_EQ(AddAxis(200, 1), nullptr);
    EXPECT_EQ(graph.GetAxisCount(), 16);
    ASSERT_EQ(prompt.Entries().size(), 1u);
    EXPECT_EQ(prompt.Entries()[0].text,
              "The maximum number of stacked axes is 16.\rPlease remove one or more axis\ror open "
              "a new window.");
    EXPECT_EQ(prompt.Entries()[0].buttons, PromptButtons::Ok);
    // A shown plot still toggles at the limit.
    EXPECT_EQ(graph.AddAxis(105, -1), nullptr);
    // Type 105 is found among the shown plots and removed, which takes the count from 16 to 15
    // without a second message. Toggling therefore has to be decided before the limit is enforced.
    EXPECT_EQ(graph.GetAxisCount(), 15);
    EXPECT_EQ(prompt.Entries().size(), 1u);
}

TEST_F(PEGraph, RemovingTheMiddleAxisRenumbersTheRest) {
    // The data keys 10, 20, 21 and 30 take the chart positions 0 to 3, so the third axis starts at
    // position 3 before the removal.
    AddAxis(1, 1, 0, 10);
    AddAxis(2, 2, 0, 20);
    AddAxis(3, 1, 0, 30);
    graph.ApplyAxes();
    EXPECT_EQ(chart->Numbers(kSubsetsPerAxis), (std::vector<double>{1, 2, 1}));
    // Removing the middle axis frees positions 1 and 2, and the last axis moves from position 3 to
    // 1. The chart is already up to date afterwards, with no ApplyAxes call here.
    graph.RemoveAxis(1);
    ASSERT_EQ(graph.GetAxisCount(), 2);
    EXPECT_EQ(graph.m_axes.front().m_plotType, 1);
    EXPECT_EQ(graph.m_axes.back().m_plotType, 3);
    EXPECT_EQ(graph.m_axes.back().m_axisIndex, 1);
    EXPECT_EQ(graph.m_axes.back().m_firstSubset, 1);
    EXPECT_EQ(graph.m_axes.back().m_subsets.front().m_chartIndex, 1);
    EXPECT_EQ(chart->GetInt(kSubsets), 2);
    EXPECT_EQ(chart->Numbers(kSubsetsPerAxis), (std::vector<double>{1, 1}));
    // The remaining axes share the height equally, 1 / 2 each.
    EXPECT_EQ(chart->Numbers(kAxisProportions), (std::vector<double>{0.5, 0.5}));
    std::string name;
    chart->GetTextElement(kSubsetLabels, 1, &name);
    // The label has to move along with the subset; otherwise position 1 would still show S20 from
    // the removed axis.
    EXPECT_EQ(name, "S30");
    EXPECT_EQ(chart->AxisText(kYAxisLabel, 1), "Left 3");
    // The working axis is back at the top after the push.
    EXPECT_EQ(chart->GetInt(kWorkingAxis), 0);
}

TEST_F(PEGraph, RightSubsetsFollowTheLeftOnes) {
    CPEAxis* a = AddAxis(0, 2, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_rightSubsets, 1);
    EXPECT_EQ(a->AddSubset(99, false), nullptr);  // a left one after a right one
    // The refused subset leaves no gap: key 98 becomes the fourth subset, at chart position 3, and
    // the second one on the right.
    EXPECT_NE(a->AddSubset(98, true), nullptr);
    graph.ApplyAxes();
    EXPECT_EQ(chart->AxisDouble(kRightSubsets, 0), 2);
    EXPECT_EQ(a->m_subsets.back().m_chartIndex, 3);
    EXPECT_TRUE(a->m_subsets.back().m_right);
    EXPECT_EQ(chart->AxisText(kRightYAxisLabel, 0), "Right");

    // An axis with two left subsets and one right one.
    CPEGraph other;
    // A second graph needs its own control id and its own DestroyChart, since TearDown ends just
    // the fixture's graph.
    ASSERT_TRUE(other.CreateChart(kObjectGraph, nullptr, 3001));
    CPEAxis* b = other.AddAxis(5, -1);
    b->AddSubset(1);
    b->AddSubset(2);
    CPESubset* right = b->AddSubset(3, true);
    right->SetStyle("Quality", 0xFF00FF, 0xFF00FF, 2, 0, 3);
    other.ApplyAxes();
    EXPECT_EQ(other.GetChart()->AxisDouble(kRightSubsets, 0), 1);
    EXPECT_EQ(b->m_subsets.back().m_chartIndex, 2);
    // The right scale takes its plotting method from the style of its right subset, the fourth
    // SetStyle argument, while the left subsets keep theirs.
    EXPECT_EQ(other.GetChart()->AxisDouble(kPlottingMethodRight, 0), 2);
    other.DestroyChart();
}

TEST_F(PEGraph, ApplyAxesPushesSubsetsAndTheirLists) {
    CPEAxis* a = AddAxis(11, 4);
    int i = 0;
    // The first flag puts a subset in the legend, the second in the readout. Here all four go in
    // the legend and just the one at position 1 in the readout.
    for (CPESubset& s : a->m_subsets) s.SetListFlags(true, i++ == 1);
    graph.ApplyAxes();
    // The lists hold chart positions, not data keys. The two agree here because the keys start at
    // 0.
    EXPECT_EQ(chart->Numbers(kSubsetsInLegend), (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(chart->Numbers(kSubsetsInReadout), (std::vector<double>{1}));
    double color = 0;
    EXPECT_TRUE(chart->GetElement(kSubsetColors, 2, &color));
    EXPECT_EQ(color, 0x00FF02);
    double attr = 0;
    EXPECT_TRUE(chart->GetElement(kSubsetPointSizes, 3, &attr));
    EXPECT_EQ(attr, 3);
    // With no subset on the second list, that list is the single -1.
    for (CPESubset& s : a->m_subsets) s.SetListFlags(false, false);
    graph.ApplyAxes();
    // The two empty lists differ: the legend list has no elements at all, while the readout list
    // keeps one element of -1.
    EXPECT_TRUE(chart->Numbers(kSubsetsInLegend).empty());
    EXPECT_EQ(chart->Numbers(kSubsetsInReadout), (std::vector<double>{-1}));

    std::vector<int> keys, cells;
    EXPECT_EQ(graph.GetSubsetKeys(keys, cells), 4);
    EXPECT_EQ(keys, (std::vector<int>{0, 1, 2, 3}));
    // The lookup goes by data key and returns the axis's own subset, not a copy, so the addresses
    // are compared.
    EXPECT_EQ(graph.FindSubset(2), &*std::next(a->m_subsets.begin(), 2));
    EXPECT_EQ(graph.FindSubset(9), nullptr);
}

TEST_F(PEGraph, CellsNameTheSubsetAndFindTheAxis) {
    CPEAxis* a = graph.AddAxis(1, -1);
    CPESubset* east = a->AddSubset(2);
    east->SetStyle("East", 0, 0, 0, 0, 3);
    // A cell counts from 0 but is shown counting from 1, so cell 4 turns "East" into "East 5". The
    // style has to be set first, as it supplies the name being extended.
    east->SetCell(4, 1);
    EXPECT_EQ(east->m_name, "East 5");
    CPESubset* average = a->AddSubset(16);
    average->SetStyle("SNR Average", 0, 0, 0, 0, 3);
    // With -1 as second argument the cell is stored but the name stays as it was.
    average->SetCell(4, -1);
    EXPECT_EQ(average->m_name, "SNR Average");
    EXPECT_EQ(average->m_cell, 4);
    // The axis was added without a cell; it is found through the cell of its subsets. Both parts
    // must match: cell 5 on this type and cell 4 on type 2 find nothing.
    EXPECT_EQ(graph.FindAxisIndex(1, 4), 0);
    EXPECT_EQ(graph.FindAxisIndex(1, 5), -1);
    EXPECT_EQ(graph.FindAxisIndex(2, 4), -1);
}

TEST_F(PEGraph, RangesAreClampedToTheirLimits) {
    graph.SetXLimits(45000.0, 45010.0);
    // Both ends lie outside the limits and are pulled in separately, 44990 to 45000 and 45020 to
    // 45010. The limits must be set before the range for this to happen.
    graph.SetXRange(1, 3, 44990.0, 45020.0);
    EXPECT_EQ(graph.m_x.min, 45000.0);
    EXPECT_EQ(graph.m_x.max, 45010.0);
    EXPECT_EQ(chart->GetDouble(kXMin), 45000.0);
    EXPECT_EQ(chart->GetDouble(kXMax), 45010.0);
    EXPECT_EQ(chart->GetInt(kXScaleMode), 3);
    int type = 0, mode = 0;
    double min = 0, max = 0;
    graph.GetXRange(type, mode, min, max);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(min, 45000.0);

    graph.SetYLimits(0.0, 10.0);
    // The same for y: -5 becomes 0 and 50 becomes 10. The first argument is the scale type, the
    // second the mode.
    graph.SetYRange(2, 3, -5.0, 50.0);
    EXPECT_EQ(chart->GetDouble(kYMin), 0.0);
    EXPECT_EQ(chart->GetDouble(kYMax), 10.0);
    EXPECT_EQ(chart->GetInt(kYScaleType), 2);
    // The right scale's limits are never applied.
    graph.m_right.lower = 0.0;
    // The lower limit of 0 would raise -5 if it were applied; the chart receives -5 unchanged.
    graph.SetRightYRange(1, 3, -5.0, 5.0);
    EXPECT_EQ(chart->GetDouble(kRightMin), -5.0);
    graph.SetZRange(3, -1.0, 1.0);
    EXPECT_EQ(chart->GetDouble(kZMax), 1.0);
    EXPECT_EQ(chart->GetInt(kZScaleMode), 3);
}

TEST_F(PEGraph, PointIndexOfAnX) {
    chart->SetInt(kPoints, 10);
    chart->SetInt(kUsingXDataII, 1);
    std::vector<double> x(10);
    // The x values run from 100 to 118 in steps of 2, so 105 is 2.5 steps in and goes to the later
    // point, 104.9 is 2.45 steps in and goes to the earlier.
    for (int i = 0; i < 10; ++i) x[i] = 100.0 + 2.0 * i;
    chart->SetArray(kXDataII, x.data(), x.size());
    struct Case {
        double x;
        int index;
    } cases[] = {
        {105.0, 3},                         // half way between points 2 and 3
        {104.9, 2}, {100.0, 0}, {90.0, 0},  // before the first point
        {200.0, 9},                         // after the last
        {118.0, 9},
    };
    for (const Case& c : cases) EXPECT_EQ(graph.GetPointIndex(c.x), c.index) << c.x;
    // The first two x values do not increase.
    chart->SetElement(kXDataII, 1, 100.0);
    // 150 is past the last x and would give index 9 with increasing values. Equal first values
    // give 0 instead, and so do decreasing ones below.
    EXPECT_EQ(graph.GetPointIndex(150.0), 0);
    chart->SetElement(kXDataII, 1, 99.0);
    EXPECT_EQ(graph.GetPointIndex(150.0), 0);
}

TEST_F(PEGraph, FixedAndAutomaticScaling) {
    // These writes stand for the scales a window would have measured. Different numbers for each
    // end reveal any mix-up between the axes.
    chart->SetDouble(kXMin, 1.0);
    chart->SetDouble(kXMax, 2.0);
    chart->SetDouble(kYMin, 3.0);
    chart->SetDouble(kYMax, 4.0);
    chart->SetDouble(kRightMin, 5.0);
    chart->SetDouble(kRightMax, 6.0);
    chart->SetDouble(kZMin, 7.0);
    chart->SetDouble(kZMax, 8.0);
    EXPECT_TRUE(graph.IsAutoScaling());
    // Fixing copies the chart's current ends into the graph's ranges and sets mode 3, so the
    // picture stays put while later data no longer move it.
    graph.FixScaling();
    EXPECT_EQ(graph.m_x.min, 1.0);
    EXPECT_EQ(graph.m_y.max, 4.0);
    EXPECT_EQ(graph.m_right.max, 6.0);
    EXPECT_EQ(chart->GetInt(kRightScaleMode), 3);
    // On a plain graph the z range is left alone; it takes part once the object is a contour, as
    // set further down.
    EXPECT_EQ(graph.m_z.mode, 0);
    // X and Y fixed is not enough: the z scale is still automatic.
    EXPECT_TRUE(graph.IsAutoScaling());
    graph.AutoScaling();
    EXPECT_EQ(chart->GetInt(kXScaleMode), 0);
    EXPECT_EQ(chart->GetInt(kRightScaleMode), 0);

    chart->SetInt(kObjectType, kObjectContour);
    graph.FixScaling();
    EXPECT_EQ(graph.m_z.min, 7.0);
    EXPECT_EQ(chart->GetInt(kZScaleMode), 3);
    // With z fixed too, the contour no longer counts as automatic. That takes x, y and z together.
    EXPECT_FALSE(graph.IsAutoScaling());
    graph.AutoScaling();
    EXPECT_EQ(chart->GetInt(kZScaleMode), 0);
    EXPECT_TRUE(graph.IsAutoScaling());
}

TEST_F(PEGraph, AxisScalesFixAndFreeTheirWorkingAxis) {
    AddAxis(1, 1);
    CPEAxis* second = AddAxis(2, 1, 1);
    graph.ApplyAxes();
    EXPECT_TRUE(second->IsAutoScaling());
    // The values go to axis 1 alone, so FixScale has to select that axis before reading; taking
    // them from axis 0 would miss 9.5 and -2.5.
    chart->SetAxisDouble(kYMax, 1, 9.5);
    chart->SetAxisDouble(kRightMin, 1, -2.5);
    second->FixScale();
    EXPECT_EQ(second->m_leftMax, 9.5);
    EXPECT_EQ(second->m_rightMin, -2.5);
    EXPECT_FALSE(second->IsAutoScaling());
    EXPECT_EQ(chart->AxisDouble(kYScaleMode, 1), 3);
    EXPECT_EQ(chart->AxisDouble(kRightScaleMode, 1), 3);
    // The first axis keeps its automatic mode, and the working axis is back at 0, so later calls
    // without an axis argument do not land on the second one.
    EXPECT_EQ(chart->AxisDouble(kYScaleMode, 0), 0);
    EXPECT_EQ(chart->GetInt(kWorkingAxis), 0);
    second->AutoScale();
    EXPECT_EQ(chart->AxisDouble(kYScaleMode, 1), 0);
    // One fixed side is not enough: the axis counts as automatic until its left and right modes
    // are both fixed.
    second->m_leftMode = 3;
    EXPECT_TRUE(second->IsAutoScaling());
}

TEST_F(PEGraph, ZoomWindowAndItsUndo) {
    AddAxis(1, 1);
    // The order is x min, x max, y min, y max: 10 to 20 across and 30 to 40 up.
    const double box[4] = {10, 20, 30, 40};
    graph.SetZoom(kZoomBoth, box);
    EXPECT_EQ(chart->GetInt(kZoomed), 1);
    EXPECT_EQ(chart->GetDouble(kZoomMaxX), 20);
    EXPECT_EQ(chart->GetDouble(kZoomMinY), 30);
    double x0, x1, y0, y1;
    EXPECT_TRUE(graph.GetVisibleRange(x0, x1, y0, y1));
    EXPECT_EQ(x0, 10);
    EXPECT_EQ(y1, 40);
    graph.UndoZoom();
    EXPECT_EQ(chart->GetInt(kZoomed), 0);
    // Once the zoom is undone, the visible range comes from the scale properties of the chart
    // instead of the zoom box.
    chart->SetDouble(kXMin, 1);
    chart->SetDouble(kYMax, 2);
    graph.GetVisibleRange(x0, x1, y0, y1);
    EXPECT_EQ(x0, 1);
    EXPECT_EQ(y1, 2);
    // With stacked axes only the x range zooms.
    AddAxis(2, 1);
    const double other[4] = {1, 2, 3, 4};
    // The vertical request still marks the chart as zoomed, but its y values 3 and 4 are dropped.
    graph.SetZoom(kZoomVertical, other);
    EXPECT_EQ(chart->GetDouble(kZoomMinY), 0.0);
    EXPECT_EQ(chart->GetInt(kZoomed), 1);
    // Adding an axis undoes the zoom.
    AddAxis(3, 1);
    EXPECT_EQ(chart->GetInt(kZoomed), 0);
}

TEST_F(PEGraph, TimeCursorAndSubtitle) {
    chart->SetInt(kPoints, 3);
    chart->SetInt(kUsingXDataII, 1);
    const double t0 = 45000.5;  // 2023-03-15 12:00:00
    // The points are at 12:00:00, 12:01:00 and 12:02:56. The odd seconds on the last one show
    // whether the cursor text keeps them.
    chart->SetArray(kXDataII, {t0, t0 + 1.0 / 1440, t0 + 2.0 / 1440 + 56.0 / 86400});
    // A leftover annotation at index 3 makes the list four long. The time cursor must replace the
    // whole list, not just write its first element.
    chart->SetElement(kVertLineAnnotation, 3, 1.0);
    // The return value is the point used, which matters when the caller passes a negative one and
    // the chart decides.
    EXPECT_EQ(graph.SetTimeCursor(2), 2);
    EXPECT_EQ(chart->Numbers(kVertLineAnnotation).size(), 1u);
    EXPECT_EQ(chart->Numbers(kVertLineAnnotation)[0], t0 + 2.0 / 1440 + 56.0 / 86400);
    std::string text;
    chart->GetTextElement(kVertLineAnnotationText, 0, &text);
    EXPECT_EQ(text, "|b 12:02:56");
    EXPECT_EQ(chart->GetInt(kAnnotationTextSize), 100);
    EXPECT_EQ(chart->GetInt(kShowAnnotations), 1);
    // A negative point means the chart's cursor point.
    chart->SetInt(kCursorPoint, 1);
    EXPECT_EQ(graph.SetTimeCursor(-1), 1);
    chart->GetTextElement(kVertLineAnnotationText, 0, &text);
    EXPECT_EQ(text, "|b 12:01:00");

    CSystemTime t;
    t.wYear = 2023, t.wMonth = 3, t.wDay = 15, t.wHour = 12, t.wMinute = 34, t.wSecond = 56;
    // Milliseconds are padded to three digits, so 7 must show as 007.
    t.wMilliseconds = 7;
    graph.SetTimeSubtitle(t);
    EXPECT_EQ(chart->GetText(kSubTitle), "2023-03-15 12:34:56.007");
    EXPECT_EQ(chart->GetInt(kSetting2490), 1);
}

TEST_F(PEGraph, AxisAtTheCursorAndPixelToGraph) {
    AddAxis(1, 1);
    AddAxis(2, 1);
    AddAxis(3, 1);
    graph.ApplyAxes();
    // Each rectangle is left, top, right, bottom, with a gap of ten pixels between one axis and
    // the next.
    const double rects[3][4] = {{50, 10, 800, 200}, {50, 210, 800, 400}, {50, 410, 800, 600}};
    for (int k = 0; k < 3; ++k) chart->SetAxisArray(kAxisRect, k, rects[k], 4);
    chart->SetArray(kPlotAreaRect, {50, 10, 800, 600});
    struct Case {
        int y;
        int axis;
    } cases[] = {{5, 0}, {150, 0}, {205, 1}, {399, 1}, {500, 2}, {900, 2}};
    // A position in a gap belongs to the axis below it: 205 lies between 200 and 210 and gives
    // axis 1. Above the first axis the answer is 0, and below the last it is 2.
    for (const Case& c : cases) {
        chart->SetArray(kLastMouseMove, {100.0, double(c.y)});
        EXPECT_EQ(graph.GetAxisAtCursor(), c.axis) << c.y;
        // The axis found stays selected as the working axis, unlike after ApplyAxes, which ends on
        // axis 0. Calls that follow without an axis argument act on the one under the mouse.
        EXPECT_EQ(chart->GetInt(kWorkingAxis), c.axis);
    }
    // An axis without a rectangle is passed over.
    chart->SetAxisArray(kAxisRect, 1, nullptr, 0);
    chart->SetArray(kLastMouseMove, {100.0, 300.0});
    // 300 was inside axis 1. Without that rectangle the next axis whose bottom edge lies below the
    // mouse is taken.
    EXPECT_EQ(graph.GetAxisAtCursor(), 2);

    double x = 7, y = 8;
    chart->SetArray(kLastMouseMove, {20.0, 300.0});
    // x = 20 is left of the plot area, which starts at 50.
    EXPECT_FALSE(graph.PixelToGraph(x, y, 0));
    chart->SetArray(kLastMouseMove, {100.0, 300.0});
    // Axis 0 accepts y = 300 although its own rectangle ends at 200; the point is inside the plot
    // area of 10 to 600. Axis 2 refuses it, since its rectangle starts at 410.
    EXPECT_TRUE(graph.PixelToGraph(x, y, 0));
    EXPECT_FALSE(graph.PixelToGraph(x, y, 2));
}

TEST_F(PEGraph, PopupOptionsCheckFixedScalingOfTheAxisUnderTheCursor) {
    AddAxis(1, 1)->SetLeftRange(1, 3, 0, 1);
    CPEAxis* fixed = AddAxis(2, 1);
    fixed->SetLeftRange(1, 3, 0, 1);
    // Both sides are fixed although the axis has no right subset, because the check mark needs
    // both modes.
    fixed->SetRightRange(1, 3, 0, 1);
    graph.ApplyAxes();
    const double rects[2][4] = {{50, 10, 800, 200}, {50, 210, 800, 400}};
    for (int k = 0; k < 2; ++k) chart->SetAxisArray(kAxisRect, k, rects[k], 4);
    double state = -1;
    chart->SetArray(kLastMouseMove, {100.0, 100.0});
    // Disabling the options still updates the check mark, from the axis under the last mouse
    // position: y = 100 is on axis 0, y = 300 on axis 1.
    graph.DisablePopupOptions();
    chart->GetElement2(kMenuItemState, 2, 0, &state);
    EXPECT_EQ(state, 0);  // only the left scale is fixed
    EXPECT_EQ(chart->GetInt(kMenuCustomize), 0);
    EXPECT_EQ(chart->GetInt(kMenuUndoZoom), 1);
    chart->SetArray(kLastMouseMove, {100.0, 300.0});
    graph.EnablePopupOptions();
    chart->GetElement2(kMenuItemState, 2, 0, &state);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(chart->GetInt(kMenuCustomize), 1);
}

TEST_F(PEGraph, FlagLegendsLabelTheStatusLevels) {
    CPEAxis* speed = AddAxis(0, 1);
    CPEAxis* status = AddAxis(11, 4, 0, 41);
    speed->SetFlagLegends(true);
    status->SetFlagLegends(true);
    // The setting starts at 1 so that the 0 found after ApplyAxes proves it was written.
    chart->SetAxisDouble(kAxisSetting3027, 0, 1);
    graph.ApplyAxes();
    // The speed axis asked for flag legends as well but adds no lines: the four levels belong to
    // the status axis, index 1.
    EXPECT_EQ(chart->Numbers(kHorzLineAnnotation), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(chart->Numbers(kHorzLineAnnotationAxis), (std::vector<double>{1, 1, 1, 1}));
    EXPECT_EQ(chart->Numbers(kHorzLineAnnotationType), (std::vector<double>{8, 8, 8, 8}));
    EXPECT_EQ(chart->Numbers(kHorzLineAnnotationColor)[3], 0xC0C0C0);
    // The labels do not come from the subset names, which the helper made S41 to S44.
    EXPECT_EQ(chart->Texts(kHorzLineAnnotationText),
              (std::vector<std::string>{"|lBad power", "|lBreak", "|lPower up", "|lRTC Alarm"}));
    EXPECT_EQ(chart->AxisDouble(kAxisSetting3027, 0), 0);

    CPEGraph waves;
    ASSERT_TRUE(waves.CreateChart(kObjectGraph, nullptr, 3001));
    CPEAxis* flags = waves.AddAxis(39, -1);
    // A single subset is enough here. The twelve labels depend on the kind of plot and not on the
    // number of subsets, and index 11 sits at level 12.
    flags->AddSubset(203);
    flags->SetFlagLegends(true);
    waves.ApplyAxes();
    ASSERT_EQ(waves.GetChart()->Texts(kHorzLineAnnotationText).size(), 12u);
    EXPECT_EQ(waves.GetChart()->Texts(kHorzLineAnnotationText)[11], "|lHigh Tilt");
    EXPECT_EQ(waves.GetChart()->Numbers(kHorzLineAnnotation)[11], 12.0);
    waves.DestroyChart();
}

TEST_F(PEGraph, ClearDataEmptiesTheSeriesAndReinitialises) {
    chart->SetArray(kYData, {1, 2});
    chart->SetArray(kXData, {3, 4});
    chart->SetInt(kUsingXDataII, 1);
    chart->SetArray(kXDataII, {5, 6});
    int before = chart->FullReinitCount();
    graph.ClearData();
    EXPECT_TRUE(chart->Numbers(kYData).empty());
    EXPECT_TRUE(chart->Numbers(kXDataII).empty());
    // The y values and the second x array are emptied while this one keeps its two values.
    EXPECT_EQ(chart->Numbers(kXData).size(), 2u);
    EXPECT_EQ(chart->FullReinitCount(), before + 1);
    // Refreshing the cursor takes the light path, so moving it does not cost a full
    // reinitialisation.
    graph.RefreshCursorAndAnnotations();
    EXPECT_EQ(chart->LightReinitCount(), 1);
}

TEST(PEGraphRef, EmptiesAndCallsBackWhenTheGraphGoes) {
    // The graph is held by pointer so that it can be destroyed while the references to it are
    // still alive.
    auto graph = std::make_unique<CPEGraph>();
    int told = 0;
    CPEGraphRef watched(graph.get(), [&] { ++told; });
    CPEGraphRef plain(graph.get());
    // Adding 100 instead of 1 makes a wrong call visible: told would end at 101 if Reset left the
    // callback registered.
    CPEGraphRef dropped(graph.get(), [&] { told += 100; });
    dropped.Reset();
    EXPECT_EQ(watched.Get(), graph.get());
    // Destroying the graph empties the references still attached and runs the callback of the one
    // that has it; a reference without a callback is simply emptied.
    graph.reset();
    EXPECT_EQ(told, 1);
    EXPECT_EQ(watched.Get(), nullptr);
    EXPECT_EQ(plain.Get(), nullptr);
    // A reference to no graph is allowed and reads as null from the start.
    CPEGraphRef none(nullptr);
    EXPECT_EQ(none.Get(), nullptr);
}
