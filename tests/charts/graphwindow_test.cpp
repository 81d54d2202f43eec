// A graph on a chart window (offscreen): what the layer pushes is what the
// window shows, and what the window measures comes back to the layer.
#include <gtest/gtest.h>

#include <QTest>
#include <cmath>
#include <memory>

#include "documents/charts/pegraph.h"
#include "tests/chart/charttestparent.h"
#include "tests/gui/guitest.h"

using namespace chart;

namespace {

// X values are day numbers, so p / 144.0 steps ten minutes: 144 points make a day, and the last of
// the 432 lies at 45000 + 431 / 144, about 45002.993, just short of three full days.
constexpr double kStart = 45000.0;
constexpr int kPointCount = 432;  // three days at 10 minutes

// The window holds two stacked axes. Chart subsets 0 and 1 are speed and direction on the upper
// axis, 2 to 5 the four flags on the lower one; the tests index the data and the axis rectangles
// by this order.
class GraphWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        parent.show();
        ASSERT_TRUE(graph.CreateChart(kObjectGraph, &parent, 3000));
        graph.SetupChart();
        chart = graph.GetChart();
        chart->SetText(kMainTitle, "Current and sensor data");
        CPEAxis* speed = graph.AddAxis(0, -1);
        speed->SetLabels("Speed (m/s)", "Direction (deg)");
        // The second argument is the scale mode. With 0 the scale stays automatic and follows the
        // data, so the 0 to 2 given here does not bind it.
        speed->SetLeftRange(1, 0, 0, 2);
        speed->SetRightRange(1, 0, 0, 360);
        speed->AddSubset(0)->SetStyle("Speed 5", 0x008000, 0x008000, 0, 0, 3);
        speed->AddSubset(1, true)->SetStyle("Direction 5", 0xFF0000, 0xFF0000, 0, 0, 3);
        CPEAxis* status = graph.AddAxis(11, -1);
        status->SetLabels("Status");
        // Mode 3 fixes the scale at 0 to 5, which leaves one unit free below flag level 1 and
        // above level 4. The mouse test relies on these ends.
        status->SetLeftRange(1, 3, 0, 5);
        status->SetFlagLegends(true);
        const char* const names[] = {"Bad power", "Break", "Power up", "RTC Alarm"};
        const int colors[] = {0x0000FF, 0xFF0000, 0x00FFFF, 0x008000};
        for (int i = 0; i < 4; ++i) {
            // The keys 41 to 44 identify the data. They are not positions in the chart, where
            // these subsets come after the two of the speed axis.
            CPESubset* s = status->AddSubset(41 + i);
            s->SetStyle(names[i], colors[i], colors[i], kPlotPoint, 0, 3);
            s->SetListFlags(true, false);
        }
        graph.ApplyAxes();
        // Speed and direction over three days; a flag now and then at its level.
        int subsets = graph.GetSubsetCount();
        chart->SetInt(kPoints, kPointCount);
        chart->SetInt(kUsingXDataII, 1);
        chart->SetInt(kDateTimeMode, 1);
        // Both arrays are flat, one subset after the other: point p of subset s is element s * 432
        // + p, which makes 2592 values for six subsets.
        std::vector<double> x(subsets * kPointCount), y(subsets * kPointCount);
        for (int s = 0; s < subsets; ++s)
            for (int p = 0; p < kPointCount; ++p) {
                x[s * kPointCount + p] = kStart + p / 144.0;
                double t = 2 * M_PI * p / 144.0;
                // Speed swings between 0.5 and 1.5 once a day, direction between 30 and 330 once
                // in three days. The flag subsets start out as missing values.
                double v = s == 0   ? 1 + 0.5 * std::sin(t)
                           : s == 1 ? 180 + 150 * std::sin(t / 3)
                                    : kMissingValue;
                // Subset 2 is set where p % 37 is 0, at level 1; subset 5 where it is 27, at level
                // 4. The remainders 0, 9, 18 and 27 differ, so no two flags fall on the same
                // point.
                if (s >= 2 && p % 37 == (s - 2) * 9) v = s - 1;
                y[s * kPointCount + p] = v;
            }
        chart->SetArray(kXDataII, x.data(), x.size());
        chart->SetArray(kYData, y.data(), y.size());
        // Mode 0 again: the x axis fits the data instead of the given end, which is why fixing it
        // later yields the last point and not kStart + 3.
        graph.SetXRange(1, 0, kStart, kStart + 3);
        graph.Reinitialize();
    }
    // This runs before the members are destroyed, so the chart goes while its parent window still
    // exists.
    void TearDown() override { graph.DestroyChart(); }

    CChartTestParent parent;
    CPEGraph graph;
    CChartModel* chart = nullptr;
};

}  // namespace

TEST_F(GraphWindow, FlagLegendsAndTheTimeCursorShow) {
    // Point 200 is 200 / 144 days after the start, 09:20 on the second day.
    graph.SetTimeCursor(200);
    graph.RefreshCursorAndAnnotations();
    guitest::SaveScreenshot(parent.chart, "flags_and_cursor");
    // The status axis carries its four labels and the cursor crosses both axes.
    int texts = 0, lines = 0;
    for (int i = 0; i < parent.chart->itemCount(); ++i) {
        if (auto* t = qobject_cast<QCPItemText*>(parent.chart->item(i))) {
            ++texts;
            if (t->text() == QLatin1String("Power up")) {
                EXPECT_EQ(t->clipAxisRect(), parent.chart->AxisRectAt(1));
            }
        }
        if (qobject_cast<QCPItemStraightLine*>(parent.chart->item(i))) ++lines;
    }
    EXPECT_EQ(texts, 5);  // four flag labels and the cursor's time
    // One line for each flag level, and the cursor drawn once in each of the two axis rectangles.
    EXPECT_EQ(lines, 4 + 2);
}

TEST_F(GraphWindow, FixedScalingKeepsThePicture) {
    // The ranges are read from the plot widget before fixing, so the comparison shows that the
    // layer took over what was on screen.
    QCPRange shown = parent.chart->AxisRectAt(0)->axis(QCPAxis::atLeft)->range();
    QCPRange right = parent.chart->AxisRectAt(0)->axis(QCPAxis::atRight)->range();
    CPEAxis* speed = graph.GetAxis(0);
    speed->FixScale();
    EXPECT_EQ(speed->m_leftMin, shown.lower);
    EXPECT_EQ(speed->m_leftMax, shown.upper);
    EXPECT_EQ(speed->m_rightMax, right.upper);
    // New data beyond the fixed range leave the scale as it is.
    std::vector<double> y = chart->Numbers(kYData);
    // Element 10 belongs to subset 0, the speed, whose other values stay at or below 1.5.
    y[10] = 5.0;
    chart->SetArray(kYData, y.data(), y.size());
    graph.Reinitialize();
    EXPECT_EQ(parent.chart->AxisRectAt(0)->axis(QCPAxis::atLeft)->range().upper, shown.upper);
    speed->AutoScale();
    graph.Reinitialize();
    EXPECT_GT(parent.chart->AxisRectAt(0)->axis(QCPAxis::atLeft)->range().upper, 5.0);
    // The whole graph: the x range shown becomes its fixed range.
    int type, mode;
    double min, max;
    graph.FixScaling();
    graph.GetXRange(type, mode, min, max);
    EXPECT_EQ(mode, 3);
    EXPECT_EQ(min, kStart);
    EXPECT_NEAR(max, kStart + (kPointCount - 1) / 144.0, 1e-9);
}

TEST_F(GraphWindow, ZoomFromTheLayerAndItsUndo) {
    // The order is x min, x max, y min, y max. A horizontal zoom leaves the y pair at zero.
    const double box[4] = {kStart + 1.0, kStart + 1.5, 0, 0};
    graph.SetZoom(kZoomHorizontal, box);
    graph.Reinitialize();
    QCPRange keys = parent.chart->AxisRectAt(1)->axis(QCPAxis::atBottom)->range();
    // The plot's axis works in its own keys; FromKey turns them back into the chart's day numbers.
    EXPECT_NEAR(parent.chart->FromKey(keys.lower), kStart + 1.0, 1e-9);
    double x0, x1, y0, y1;
    graph.GetVisibleRange(x0, x1, y0, y1);
    EXPECT_EQ(x1, kStart + 1.5);
    guitest::SaveScreenshot(parent.chart, "zoomed");
    graph.UndoZoom();
    keys = parent.chart->AxisRectAt(1)->axis(QCPAxis::atBottom)->range();
    EXPECT_NEAR(parent.chart->FromKey(keys.lower), kStart, 1e-9);
}

TEST_F(GraphWindow, TheAxisUnderTheMouseAndItsValues) {
    QRect status = parent.chart->AxisRectAt(1)->rect();
    QPoint at(status.left() + status.width() / 2, status.top() + status.height() / 4);
    QTest::mouseMove(parent.chart, at);
    EXPECT_EQ(chart->GetLastMouse().x, at.x());
    // The mouse is not over the window in the offscreen platform; the last
    // position the chart saw stands in for it.
    chart->SetArray(kLastMouseMove, {double(at.x()), double(at.y())});
    double x = 0, y = 0;
    ASSERT_TRUE(graph.PixelToGraph(x, y, 1));
    EXPECT_NEAR(x, kStart + 1.5, 3.0 / status.width());
    // A quarter down from the top of a 0 to 5 scale is 5 * 0.75 = 3.75. The tolerance is two
    // pixels here and one pixel of the three days for x.
    EXPECT_NEAR(y, 3.75, 5.0 / status.height() * 2);
    QPoint outside(status.left() - 20, at.y());
    chart->SetArray(kLastMouseMove, {double(outside.x()), double(outside.y())});
    EXPECT_FALSE(graph.PixelToGraph(x, y, 1));
}
