// The chart window on Qt's offscreen platform: stacked axes, log scale,
// gaps, lone points and annotations in the picture; coordinate conversion;
// zoom, hot spots, cursor and popup menu; exports and printing.
#include "platform/chart/render/chartwindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPrinter>
#include <QSettings>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTest>
#include <cmath>
#include <memory>

#include "platform/chart/render/chartdialogs.h"
#include "tests/chart/charttestparent.h"
#include "tests/fixtures/fixtures.h"
#include "tests/gui/guitest.h"

using namespace chart;

namespace {

constexpr int kPointCount = 288;    // two days at 10 minutes
constexpr double kStart = 45000.0;  // 2023-03-15 00:00
constexpr double kStep = 1.0 / 144.0;
// Colours hold red in the lowest byte and blue in the highest, so 0x0000FF is red. QColor takes
// its arguments in the order red, green, blue.
constexpr uint32_t kGreen = 0x008000, kBlue = 0xFF0000, kRed = 0x0000FF, kMagenta = 0xFF00FF;

// Three stacked axes: speed with direction on the right; a log axis of
// backscatter; a status axis with a gap and a lone point. A vertical line
// annotation with a text, and a horizontal one on the last axis.
void FillThreeAxes(CChartModel& m) {
    m.SetText(kMainTitle, "Current and sensor data");
    m.SetText(kXAxisLabel, "Time");
    m.SetInt(kDateTimeMode, 1);
    m.SetInt(kUsingXDataII, 1);
    m.SetInt(kAllowZoom, 2);
    m.SetInt(kSubsets, 4);
    m.SetInt(kPoints, kPointCount);
    // Subsets go to the axes in order: 0 and 1 to the first, 2 to the second, 3 to the third. The
    // loop below needs these axes to exist.
    m.SetArray(kSubsetsPerAxis, {2, 1, 1});
    m.SetArray(kAxisProportions, {0.5, 0.25, 0.25});
    const char* const left[] = {"Speed (m/s)", "Backscatter (counts)", "Pressure (m)"};
    for (int axis = 0; axis < 3; ++axis) {
        m.SetInt(kWorkingAxis, axis);
        m.SetText(kYAxisLabel, left[axis]);
        // One right subset moves the second of the first axis's two subsets, Direction, to the
        // right scale. The other axes keep theirs on the left.
        m.SetInt(kRightSubsets, axis == 0 ? 1 : 0);
        m.SetText(kRightYAxisLabel, axis == 0 ? "Direction (deg)" : "");
        m.SetInt(kYScaleType, axis == 1 ? kScaleTypeLog : kScaleTypeLinear);
    }
    // The loop left the last axis selected. Without going back, the fixed range of 0 to 2 would
    // land on Pressure instead of Speed.
    m.SetInt(kWorkingAxis, 0);
    m.SetInt(kYScaleMode, kScaleModeMinMax);
    m.SetArray(kYMin, {0.0});
    m.SetArray(kYMax, {2.0});
    m.SetInt(kWorkingAxis, 0);
    const char* const names[] = {"Speed", "Direction", "Amp Beam1", "Pressure"};
    const uint32_t colors[] = {kGreen, kBlue, kRed, kMagenta};
    for (int s = 0; s < 4; ++s) {
        m.SetTextElement(kSubsetLabels, s, names[s]);
        m.SetElement(kSubsetColors, s, colors[s]);
    }
    m.SetArray(kSubsetsInLegend, {0, 1, 2, 3});
    // Both arrays hold one subset after another, so point p of subset s lies at s * 288 + p.
    std::vector<double> x(4 * kPointCount), y(4 * kPointCount);
    for (int s = 0; s < 4; ++s) {
        for (int p = 0; p < kPointCount; ++p) {
            // Time in days, so a factor of 2 * pi gives one full wave a day.
            double t = p / 144.0;
            x[s * kPointCount + p] = kStart + p * kStep;
            double v = 0;
            switch (s) {
                case 0:
                    // Runs from 0.2 to 1.8, inside the fixed range of 0 to 2.
                    v = 1.0 + 0.8 * std::sin(2 * M_PI * t);
                    break;
                case 1:
                    // Runs from 10 to 350, with one wave over the two days.
                    v = 180 + 170 * std::sin(2 * M_PI * t / 2);
                    break;
                case 2:
                    // Climbs from 10 to just under 1000 within a day and starts again at midnight,
                    // which spans two decades of the log axis.
                    v = std::pow(10.0, 1 + 2 * (p % 144) / 144.0);
                    break;
                case 3:
                    // Swings between 8 and 12 twice a day. One wave is thus 72 points, and the
                    // tests write the same curve as 10 + 2 * cos(2 * pi * p / 72).
                    v = 10 + 2 * std::cos(2 * M_PI * t * 2);
                    // A gap, and a lone point within a second one.
                    if ((p >= 100 && p < 140) || (p >= 200 && p < 240 && p != 220))
                        v = kMissingValue;
                    break;
            }
            y[s * kPointCount + p] = v;
        }
    }
    m.SetArray(kXDataII, x.data(), x.size());
    m.SetArray(kYData, y.data(), y.size());
    // Fifty steps of ten minutes are 500 minutes, 08:20, which is the time in the annotation's
    // text.
    m.SetElement(kVertLineAnnotation, 0, kStart + 50 * kStep);
    m.SetTextElement(kVertLineAnnotationText, 0, "|b 08:20:00");
    m.SetElement(kVertLineAnnotationColor, 0, 0);
    m.SetElement(kHorzLineAnnotation, 0, 11.0);
    // The level of 11 lies within the range of Pressure, on the third axis.
    m.SetElement(kHorzLineAnnotationAxis, 0, 2);
    m.SetElement(kHorzLineAnnotationType, 0, kLineThinDot);
    m.SetElement(kHorzLineAnnotationColor, 0, 0x808080);
    m.SetTextElement(kHorzLineAnnotationText, 0, "|lLevel");
}

// Gives a test a visible chart inside a parent that records its notifications. A test fills the
// model, calls Draw, and then looks at the picture, the axes or the recorded codes.
class ChartWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        CChartModel* m =
            ChartCreate(kObjectGraph, kStyleVisible, parent.GetClientRect(), &parent, 3000);
        // When this fails, the test body is not run, so the tests may use the model without
        // checking it.
        ASSERT_NE(m, nullptr);
        parent.show();
        // The parent stores the window when ChartCreate asks it for one, so this can be read only
        // after that call.
        chart = parent.chart;
        model = m;
    }
    void Draw() {
        // Changed properties reach the picture in two steps: the chart is set up again from the
        // model, then its image is rebuilt.
        model->Reinitialize();
        model->RebuildImage();
    }
    // The pixel of a data point of a stacked axis.
    QPointF PixelOf(int axis, double x, double y, bool right = false) {
        double px = 0, py = 0;
        // The last argument picks the direction. With true the data values go in and the pixel
        // comes out; with false it is the other way round.
        EXPECT_TRUE(model->ConvertCoordinates(axis, px, py, x, y, right, false, true));
        return QPointF(px, py);
    }
    // A dark (dashed) vertical line through the point: some pixel within
    // radius across and a dash's length along.
    static bool HasDarkNear(const QImage& img, QPointF at, int radius) {
        // Thirteen rows are searched, because the exact row asked for may fall between two dashes.
        // The area must lie inside the picture, as the pixels are read without a bounds check.
        for (int dy = -6; dy <= 6; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                QPoint p(static_cast<int>(std::lround(at.x())) + dx, static_cast<int>(at.y()) + dy);
                QColor c = img.pixelColor(p);
                if (c.red() < 150 && c.green() < 150 && c.blue() < 150) return true;
            }
        return false;
    }
    // Each channel may differ by less than 40, which lets a pixel count that smoothing has blended
    // slightly with the background.
    static bool HasColorNear(const QImage& img, QPointF at, QColor want, int radius) {
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                QPoint p(static_cast<int>(std::lround(at.x())) + dx,
                         static_cast<int>(std::lround(at.y())) + dy);
                // A point near the edge is searched in the part of the square that lies inside the
                // picture.
                if (!img.rect().contains(p)) continue;
                QColor c = img.pixelColor(p);
                if (std::abs(c.red() - want.red()) < 40 &&
                    std::abs(c.green() - want.green()) < 40 &&
                    std::abs(c.blue() - want.blue()) < 40)
                    return true;
            }
        return false;
    }

    // The chart is a child widget of the parent and goes with it, and the model belongs to the
    // chart. The two pointers below own nothing.
    CChartTestParent parent;
    CChartWindow* chart = nullptr;
    CChartModel* model = nullptr;
};

}  // namespace

TEST_F(ChartWindow, ThreeStackedAxesWithLogScaleGapAndAnnotationsRender) {
    FillThreeAxes(*model);
    Draw();
    // The axis areas are fetched by index from here on, so a wrong count must end the test.
    ASSERT_EQ(chart->AxisRectCount(), 3);
    QImage img = chart->RenderPixmap().toImage();
    guitest::SaveScreenshot(chart, "three_axes");

    // The axes are stacked top to bottom in their proportions and share
    // the time range.
    QRect r0 = chart->AxisRectAt(0)->rect(), r1 = chart->AxisRectAt(1)->rect(),
          r2 = chart->AxisRectAt(2)->rect();
    EXPECT_LT(r0.bottom(), r1.top());
    EXPECT_LT(r1.bottom(), r2.top());
    // The shares are 0.5 and 0.25, so the first axis is twice as high. The slack of 15 percent
    // leaves room for what stands between the axes.
    EXPECT_NEAR(r0.height(), 2.0 * r1.height(), 0.15 * r0.height());
    // The plots must line up although their left labels differ in width, or one time would sit at
    // different places.
    EXPECT_EQ(r0.left(), r2.left());
    EXPECT_EQ(r0.right(), r2.right());
    EXPECT_EQ(chart->AxisRectAt(1)->axis(QCPAxis::atLeft)->scaleType(), QCPAxis::stLogarithmic);
    QCPRange x0 = chart->AxisRectAt(0)->axis(QCPAxis::atBottom)->range();
    QCPRange x2 = chart->AxisRectAt(2)->axis(QCPAxis::atBottom)->range();
    EXPECT_EQ(x0.lower, x2.lower);
    EXPECT_EQ(x0.upper, x2.upper);
    // The axis keeps its range in keys of its own, and FromKey turns a key back into a day number.
    EXPECT_NEAR(chart->FromKey(x0.lower), kStart, 1e-9);
    EXPECT_TRUE(chart->AxisRectAt(0)->axis(QCPAxis::atRight)->visible());
    EXPECT_FALSE(chart->AxisRectAt(1)->axis(QCPAxis::atRight)->visible());
    // Fixed minimum and maximum of the first axis.
    EXPECT_EQ(chart->AxisRectAt(0)->axis(QCPAxis::atLeft)->range().upper, 2.0);

    // A known point comes back from its pixel within a pixel, and the
    // picture has the series there.
    int p = 30;
    double xv = kStart + p * kStep, yv = 1.0 + 0.8 * std::sin(2 * M_PI * p / 144.0);
    // The point goes from data to pixel, back to data and to a pixel once more, so a conversion
    // wrong in one direction shows as a shift.
    QPointF at = PixelOf(0, xv, yv);
    double gx = 0, gy = 0, px = at.x(), py = at.y();
    ASSERT_TRUE(model->ConvertCoordinates(0, px, py, gx, gy, false, false, false));
    QPointF back = PixelOf(0, gx, gy);
    EXPECT_NEAR(back.x(), at.x(), 1.0);
    EXPECT_NEAR(back.y(), at.y(), 1.0);
    // A pixel is wider than nothing in time, so the day number may be off by up to one step of ten
    // minutes.
    EXPECT_NEAR(gx, xv, kStep);
    EXPECT_TRUE(HasColorNear(img, at, QColor(0, 128, 0), 2));
    // The log axis: a decade apart is the same distance anywhere.
    QPointF d1 = PixelOf(1, xv, 10.0), d2 = PixelOf(1, xv, 100.0), d3 = PixelOf(1, xv, 1000.0);
    // From 10 to 100 and from 100 to 1000 must take the same height; on a linear axis the second
    // would be ten times the first.
    EXPECT_NEAR(d1.y() - d2.y(), d2.y() - d3.y(), 1.0);
    // Nothing is drawn in the gap; the lone point is a marker.
    QPointF gap = PixelOf(2, kStart + 120 * kStep, 10 + 2 * std::cos(2 * M_PI * 120 / 72.0));
    // Point 120 lies in the gap from 100 to 139. The place looked at is where the curve would run
    // if its values were there.
    EXPECT_FALSE(HasColorNear(img, gap, QColor(255, 0, 255), 3));
    // Point 220 has a value while its neighbours from 200 to 239 do not, so no line can show it.
    double lone = 10 + 2 * std::cos(2 * M_PI * 220 / 72.0);
    EXPECT_TRUE(HasColorNear(img, PixelOf(2, kStart + 220 * kStep, lone), QColor(255, 0, 255), 1));
    // The vertical annotation crosses every axis.
    for (int axis = 0; axis < 3; ++axis) {
        QRect r = chart->AxisRectAt(axis)->rect();
        // Only the x of this pixel is used. The row comes from the middle of the axis area, so the
        // y value of 0 does not matter.
        QPointF line = PixelOf(axis, kStart + 50 * kStep, 0.0);
        EXPECT_TRUE(HasDarkNear(img, QPointF(line.x(), r.center().y()), 1)) << axis;
    }

    // The window tells the model where its axes are.
    ChartRect all = model->GetRect(kPlotAreaRect);
    EXPECT_EQ(all.top, r0.top());
    // In Qt the bottom of a rectangle is its last row, one less than top plus height, while the
    // model's rectangle ends one past it.
    EXPECT_EQ(all.bottom, r2.top() + r2.height());
    // The axis rectangle belongs to the working axis, which has to be selected before it is read.
    model->SetInt(kWorkingAxis, 1);
    ChartRect a1 = model->GetRect(kAxisRect);
    EXPECT_EQ(a1.top, r1.top());
    EXPECT_EQ(a1.left, r1.left());
}

TEST_F(ChartWindow, TheFourScaleModes) {
    FillThreeAxes(*model);
    // Pressure runs from 8 to 12: each mode fixes the ends it names.
    struct Case {
        int mode;
        double lower, upper;  // NaN: from the data
    } cases[] = {{kScaleModeAuto, NAN, NAN},
                 {kScaleModeMin, 5.0, NAN},
                 {kScaleModeMax, NAN, 15.0},
                 {kScaleModeMinMax, 5.0, 15.0}};
    for (const Case& c : cases) {
        model->SetAxisDouble(kYScaleMode, 2, c.mode);
        // The limits are set again for each mode, because drawing writes the range shown back into
        // the model. Both lie outside the data's 8 to 12, so a fixed end cannot be taken for an
        // automatic one.
        model->SetAxisDouble(kYMin, 2, 5.0);
        model->SetAxisDouble(kYMax, 2, 15.0);
        Draw();
        QCPRange r = chart->AxisRectAt(2)->axis(QCPAxis::atLeft)->range();
        if (std::isnan(c.lower)) {
            // An automatic end leaves some room beyond the data, but less than one unit.
            EXPECT_LT(r.lower, 8.0) << c.mode;
            EXPECT_GT(r.lower, 7.0) << c.mode;
        } else {
            // A fixed end is taken exactly, without any room added.
            EXPECT_EQ(r.lower, c.lower) << c.mode;
        }
        if (std::isnan(c.upper)) {
            EXPECT_GT(r.upper, 12.0) << c.mode;
            EXPECT_LT(r.upper, 13.0) << c.mode;
        } else {
            EXPECT_EQ(r.upper, c.upper) << c.mode;
        }
        // The range shown is what the layer reads back.
        EXPECT_EQ(model->AxisDouble(kYMin, 2), r.lower) << c.mode;
    }
}

// A short span (a burst of 8.5 minutes) on a narrow and a wide chart: as
// many time labels as have room side by side, never more.
TEST_F(ChartWindow, TimeLabelsOfAShortSpanHaveRoomSideBySide) {
    FillThreeAxes(*model);
    std::vector<double> x(4 * kPointCount);
    // 510 seconds as a part of a day, spread over 288 points, gives a point about every 1.8
    // seconds.
    const double step = 510.0 / 86400.0 / kPointCount;
    for (int s = 0; s < 4; ++s)
        for (int p = 0; p < kPointCount; ++p) x[s * kPointCount + p] = kStart + p * step;
    model->SetArray(kXDataII, x.data(), x.size());
    for (int width : {360, 420, 480, 540, 600, 700, 900}) {
        chart->resize(width, 400);
        // The ticks take the width of the last layout.
        Draw();
        // The first pass lays the chart out at its new width, and the second can choose its ticks
        // from that.
        Draw();
        QCPAxis* axis = chart->AxisRectAt(2)->axis(QCPAxis::atBottom);
        const QFontMetrics metrics(axis->tickLabelFont());
        // A ten-character date serves as the width of one label when the count is checked.
        const int label = metrics.horizontalAdvance(QStringLiteral("0000-00-00"));
        const qsizetype ticks = axis->tickVector().size();
        // At least two labels are needed to read a scale, even on the narrowest chart.
        EXPECT_GE(ticks, 2) << width;
        EXPECT_LE(ticks * label, axis->axisRect()->width()) << width;
    }
    guitest::SaveScreenshot(chart, "short_span");
}

TEST_F(ChartWindow, LightRefreshRedrawsOnlyTheCursorAndAnnotations) {
    FillThreeAxes(*model);
    Draw();
    // The address of the first series and the two counts are kept, to tell later whether the
    // refresh left the existing objects in place.
    QCPAbstractPlottable* first = chart->plottable(0);
    int plottables = chart->plottableCount();
    int items = chart->itemCount();
    model->SetInt(kCursorMode, kCursorModeVertLine);
    model->SetInt(kCursorSubset, 0);
    model->SetInt(kCursorPoint, 144);
    // The light refresh takes the place of the full Reinitialize that Draw would make.
    model->ReinitializeLight();
    model->RebuildImage();
    EXPECT_EQ(chart->plottable(0), first);
    EXPECT_EQ(chart->plottableCount(), plottables);
    EXPECT_EQ(chart->itemCount(), items + 3);  // the cursor line on each axis
    QImage img = chart->RenderPixmap().toImage();
    // Point 144 is exactly one day after the start. The value of 100 only has to be one the log
    // axis can show, as just the x is used.
    QPointF cursor = PixelOf(1, kStart + 144 * kStep, 100.0);
    EXPECT_TRUE(
        HasDarkNear(img, QPointF(cursor.x(), chart->AxisRectAt(1)->rect().center().y()), 1));
    guitest::SaveScreenshot(chart, "cursor");
}

TEST_F(ChartWindow, ZoomBoxZoomsTheTimeAxisAndUndoReturns) {
    FillThreeAxes(*model);
    Draw();
    QCPRange full = chart->AxisRectAt(0)->axis(QCPAxis::atBottom)->range();
    QRect r = chart->AxisRectAt(1)->rect();
    QPoint from(r.left() + r.width() / 4, r.center().y());
    QPoint to(r.left() + r.width() / 2, r.center().y() + 5);
    double expectLo = 0, expectHi = 0, y = 0;
    double px = from.x(), py = from.y();
    // The ends of the box are turned into times before the drag, because afterwards the same
    // pixels stand for other times.
    model->ConvertCoordinates(1, px, py, expectLo, y, false, false, false);
    // Only x is changed: the height does not matter for the time that comes out.
    px = to.x();
    model->ConvertCoordinates(1, px, py, expectHi, y, false, false, false);

    QTest::mousePress(chart, Qt::LeftButton, {}, from);
    // The button stays down over both moves, and the box ends where it is released, not at this
    // first stop.
    QTest::mouseMove(chart, QPoint(from.x() + 20, from.y() + 2));
    QTest::mouseMove(chart, to);
    QTest::mouseRelease(chart, Qt::LeftButton, {}, to);
    EXPECT_EQ(model->GetInt(kZoomed), 1);
    EXPECT_NEAR(model->GetDouble(kZoomMinX), expectLo, 1e-6);
    EXPECT_NEAR(model->GetDouble(kZoomMaxX), expectHi, kStep);
    EXPECT_NE(std::find(parent.codes.begin(), parent.codes.end(), kNotifyZoomIn),
              parent.codes.end());
    // The drag was on the second axis, but the third is checked: all stacked axes must follow the
    // zoom.
    QCPRange zoomed = chart->AxisRectAt(2)->axis(QCPAxis::atBottom)->range();
    EXPECT_NEAR(chart->FromKey(zoomed.lower), expectLo, 1e-6);
    // With stacked axes only the time axis zooms.
    EXPECT_EQ(model->GetDouble(kZoomMaxY), 0.0);
    guitest::SaveScreenshot(chart, "zoomed");

    model->SendCommand(kCommandUndoZoom);
    EXPECT_EQ(model->GetInt(kZoomed), 0);
    QCPRange back = chart->AxisRectAt(0)->axis(QCPAxis::atBottom)->range();
    // The old range must come back exactly, not merely close to it.
    EXPECT_EQ(back.lower, full.lower);
    EXPECT_EQ(back.upper, full.upper);
}

TEST_F(ChartWindow, ZoomBoxOnASingleAxisZoomsBothWays) {
    FillThreeAxes(*model);
    // Without the list of subsets per axis all four subsets share one axis.
    model->EmptyArray(kSubsetsPerAxis);
    // FillThreeAxes gave this axis a fixed range. The working axis is still 0, so these two calls
    // reach it.
    model->SetInt(kYScaleMode, kScaleModeAuto);
    model->SetInt(kYScaleType, kScaleTypeLinear);
    Draw();
    ASSERT_EQ(chart->AxisRectCount(), 1);
    QRect r = chart->AxisRectAt(0)->rect();
    // A box of 200 by 100 pixels, clearly extended in both directions.
    QPoint from(r.left() + 100, r.top() + 100), to(r.left() + 300, r.top() + 200);
    QTest::mousePress(chart, Qt::LeftButton, {}, from);
    QTest::mouseMove(chart, to);
    QTest::mouseRelease(chart, Qt::LeftButton, {}, to);
    ASSERT_EQ(model->GetInt(kZoomed), 1);
    // Pixels count downwards and values upwards, so the start of this drag is the larger y. The
    // bounds must be stored in order all the same.
    EXPECT_LT(model->GetDouble(kZoomMinY), model->GetDouble(kZoomMaxY));
    QCPRange y = chart->AxisRectAt(0)->axis(QCPAxis::atLeft)->range();
    EXPECT_EQ(y.lower, model->GetDouble(kZoomMinY));
    EXPECT_EQ(y.upper, model->GetDouble(kZoomMaxY));
}

TEST_F(ChartWindow, ClickOnAPointGivesTheHotSpotAndMovesTheCursor) {
    FillThreeAxes(*model);
    model->SetInt(kAllowDataHotSpots, 1);
    model->SetInt(kMouseCursorControl, 1);
    model->SetInt(kCursorMode, kCursorModeVertLine);
    model->SetInt(kCursorSubset, 3);
    Draw();
    int p = 60;
    // The value at point 60 is 10 + 2 * cos(300 degrees) = 11, which is also the level of the
    // horizontal annotation. The hit must still be the data point.
    QPointF at = PixelOf(2, kStart + p * kStep, 10 + 2 * std::cos(2 * M_PI * p / 72.0));
    QPoint click(static_cast<int>(std::lround(at.x())), static_cast<int>(std::lround(at.y())));
    QTest::mouseClick(chart, Qt::LeftButton, {}, click);
    ASSERT_NE(std::find(parent.codes.begin(), parent.codes.end(), kNotifyHotSpot),
              parent.codes.end());
    EXPECT_EQ(parent.hotSpot.type, kHotSpotPoint);
    EXPECT_EQ(parent.hotSpot.first, 3);
    // The points stand only a few pixels apart and the click is rounded to whole pixels, so a
    // neighbour is accepted.
    EXPECT_NEAR(parent.hotSpot.second, p, 1);
    // The click is reported last, so when the parent hears of it the hot spot and the cursor are
    // already up to date.
    EXPECT_EQ(parent.codes.back(), kNotifyClick);
    EXPECT_NEAR(model->GetInt(kCursorPoint), p, 1);
    EXPECT_EQ(model->GetLastMouse().x, click.x());
}

TEST_F(ChartWindow, PopupMenuShowsTheCustomItemsAndReportsTheChoice) {
    FillThreeAxes(*model);
    // A lone bar stands for a separator and takes an index like any other item.
    const char* const items[] = {"Refresh Window", "|",       "Fixed scaling",
                                 "Scaling...",     "|",       "Customization...",
                                 "Export Data...", "Print..."};
    for (int i = 0; i < 8; ++i) {
        model->SetTextElement(kMenuItemText, i, items[i]);
        model->SetElement(kMenuItemLocation, i, i < 5 ? 0 : 3);
    }
    // Item 2 is "Fixed scaling", and its state of 1 shows as a check mark.
    model->SetElement2(kMenuItemState, 2, 0, 1);
    Draw();
    QPoint at = chart->AxisRectAt(0)->rect().center();
    QTest::mousePress(chart, Qt::RightButton, {}, at);
    QTest::mouseRelease(chart, Qt::RightButton, {}, at);
    EXPECT_NE(std::find(parent.codes.begin(), parent.codes.end(), kNotifyRightButton),
              parent.codes.end());
    // This notice gives the parent a chance to set item states before the menu is shown.
    EXPECT_NE(std::find(parent.codes.begin(), parent.codes.end(), kNotifyMenuPrepare),
              parent.codes.end());
    // The release has returned with the menu still open, so the test can look at it and choose
    // from it.
    QMenu* menu = chart->OpenMenu();
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    QAction* fixed = nullptr;
    // Separators are written as a bar again, so one comparison covers both the order and the
    // grouping.
    for (QAction* a : menu->actions()) {
        texts << (a->isSeparator() ? QStringLiteral("|") : a->text());
        if (a->text() == QLatin1String("Fixed scaling")) fixed = a;
    }
    EXPECT_EQ(
        texts.join(QLatin1Char(',')),
        "Refresh Window,|,Fixed scaling,Scaling...,|,Customization...,Export Data...,Print...");
    ASSERT_NE(fixed, nullptr);
    EXPECT_TRUE(fixed->isChecked());
    guitest::SaveScreenshot(menu, "menu");
    // Triggering the action has the effect of a user choosing it, with no mouse position to work
    // out.
    fixed->trigger();
    EXPECT_EQ(parent.codes.back(), kNotifyMenuCommand);
    // The number reported is the item's index in the model with separators counted: 0 refresh, 1
    // bar, 2 fixed scaling.
    EXPECT_EQ(parent.chosen, 2);
    menu->close();
}

TEST_F(ChartWindow, ExportsWriteFilesThatReadBack) {
    FillThreeAxes(*model);
    Draw();
    CScratchDir dir;
    using F = CChartWindow::ImageFormat;
    for (F f : {F::Png, F::Jpeg, F::Bmp}) {
        QString path = QString::fromStdString(dir.File("chart.")) + CChartWindow::FormatSuffix(f);
        ASSERT_TRUE(chart->ExportImage(path, f, 800, 500)) << path.toStdString();
        // An image that cannot be read has size 0 by 0, so the size checks also catch a damaged
        // file.
        QImage img(path);
        EXPECT_EQ(img.width(), 800) << path.toStdString();
        EXPECT_EQ(img.height(), 500) << path.toStdString();
    }
    QString svg = QString::fromStdString(dir.File("chart.svg"));
    ASSERT_TRUE(chart->ExportImage(svg, F::Svg, 800, 500));
    QSvgRenderer renderer(svg);
    EXPECT_TRUE(renderer.isValid());
    // The drawing must use the size asked for as its coordinates, not the window's.
    EXPECT_EQ(renderer.viewBox(), QRect(0, 0, 800, 500));
    QString pdf = QString::fromStdString(dir.File("chart.pdf"));
    ASSERT_TRUE(chart->ExportImage(pdf, F::Pdf, 800, 500));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A PDF file begins with these five characters.
    EXPECT_EQ(f.read(5), QByteArray("%PDF-"));
    // A file that cannot be written leaves nothing, and absurd sizes are refused.
    QString bad = QString::fromStdString(dir.File("missing/chart.png"));
    EXPECT_FALSE(chart->ExportImage(bad, F::Png, 800, 500));
    EXPECT_FALSE(QFile::exists(bad));
    // The folder exists here, so it is the width of 100000 that must be turned down.
    EXPECT_FALSE(
        chart->ExportImage(QString::fromStdString(dir.File("big.png")), F::Png, 100000, 10));
    // The window's own layout is back after an export at another size.
    QRect r = chart->AxisRectAt(0)->rect();
    // An export lays the chart out at 800 by 500, and the plot must fit the window again
    // afterwards.
    EXPECT_LE(r.right(), chart->width());
    EXPECT_EQ(model->GetRect(kPlotAreaRect).right,
              chart->AxisRectAt(0)->rect().left() + chart->AxisRectAt(0)->rect().width());
}

TEST_F(ChartWindow, ExportDialogWritesTheChosenFormatAndDataGoesToTheClipboard) {
    FillThreeAxes(*model);
    Draw();
    CScratchDir dir;
    CChartExportDialog dlg(chart);
    dlg.FormatCombo()->setCurrentIndex(CChartExportDialog::Svg);
    // The path has no suffix; the dialog adds the one of the chosen format, as the file name below
    // shows.
    dlg.PathEdit()->setText(QString::fromStdString(dir.File("dialog")));
    guitest::SaveScreenshot(&dlg, "export_dialog");
    ASSERT_TRUE(dlg.Export());
    EXPECT_TRUE(QSvgRenderer(QString::fromStdString(dir.File("dialog.svg"))).isValid());

    // False sends the text to the clipboard, and the path is not needed then. The same call fails
    // on a model without a window.
    ASSERT_TRUE(model->ExportDataAsText(false, ""));
    QString text = QGuiApplication::clipboard()->text();
    // The first line follows from the curves at time 0: 1 + 0 for Speed, 180 + 0 for Direction, 10
    // to the power 1 for the third subset and 10 + 2 for Pressure.
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("Time\tSpeed\tDirection\tAmp Beam1\tPressure\r\n"
                                       "2023-03-15 00:00:00\t1\t180\t10\t12\r\n")))
        << text.left(200).toStdString();
}

TEST_F(ChartWindow, CustomizeDialogChangesTheTitleAndGrid) {
    FillThreeAxes(*model);
    Draw();
    // The call returns while the dialog is open, which lets the test work its controls.
    model->ShowCustomizeDialog();
    // The cast gives null when another kind of dialog is open, so the check below covers that case
    // too.
    auto* dlg = dynamic_cast<CChartCustomizeDialog*>(chart->OpenDialog());
    ASSERT_NE(dlg, nullptr);
    dlg->TitleEdit()->setText(QStringLiteral("Changed"));
    dlg->GridCombo()->setCurrentIndex(0);
    dlg->MarkersCheck()->setChecked(true);
    guitest::SaveScreenshot(dlg, "customize_dialog");
    // Apply changes the chart and keeps the dialog open. Only accept, further down, closes it and
    // sends the notice.
    dlg->Apply();
    EXPECT_EQ(model->GetText(kMainTitle), "Changed");
    EXPECT_EQ(model->GetInt(kGridLines), 0);
    // The working axis is 0, so reading axis 1 shows that the marker choice reaches other axes as
    // well.
    EXPECT_EQ(model->AxisDouble(kPlottingMethod, 1), kPlotPointsPlusLine);
    EXPECT_FALSE(chart->AxisRectAt(0)->axis(QCPAxis::atBottom)->grid()->visible());
    dlg->accept();
    EXPECT_EQ(parent.codes.back(), kNotifyCustomizeDone);
    EXPECT_EQ(chart->OpenDialog(), nullptr);
}

TEST_F(ChartWindow, PrintingDrawsOnThePage) {
    FillThreeAxes(*model);
    Draw();
    CScratchDir dir;
    for (bool fullPage : {true, false}) {
        QPrinter printer(QPrinter::HighResolution);
        // Writing to a PDF file lets the test run on a machine without a printer.
        printer.setOutputFormat(QPrinter::PdfFormat);
        std::string path = dir.File(fullPage ? "full.pdf" : "top.pdf");
        printer.setOutputFileName(QString::fromStdString(path));
        // The file is opened while the printer object still lives, so PrintTo has to finish the
        // document before it returns.
        chart->PrintTo(printer, fullPage);
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The size is only a rough sign that something was drawn, as an empty page would also
        // begin with the right characters.
        EXPECT_GT(f.size(), 1000);
        EXPECT_EQ(f.read(5), QByteArray("%PDF-"));
    }
    model->ShowPrintDialog(true);
    ASSERT_NE(chart->OpenDialog(), nullptr);
    // Rejecting closes the dialog without printing.
    chart->OpenDialog()->reject();
}

TEST(GuiTestSetup, UserFoldersAndSettingsAreTheTestsOwn) {
    std::string home = guitest::UserFolder();
    // Every path starts with an empty string, so the checks below would prove nothing without a
    // folder here.
    ASSERT_FALSE(home.empty());
    EXPECT_EQ(QDir::homePath().toStdString(), home);
    QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    EXPECT_TRUE(data.startsWith(QString::fromStdString(home))) << data.toStdString();
    QSettings settings(QStringLiteral("Marevisk"), QStringLiteral("Test"));
    // The value is left behind on purpose: the next test looks for this key.
    settings.setValue(QStringLiteral("Settings/ViewMode"), 1);
    // Settings are written with some delay, and this forces them into the file.
    settings.sync();
    EXPECT_TRUE(settings.fileName().startsWith(QString::fromStdString(home)))
        << settings.fileName().toStdString();
    EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
}

TEST(GuiTestSetup, EachTestStartsWithEmptySettings) {
    QSettings settings(QStringLiteral("Marevisk"), QStringLiteral("Test"));
    // This says most when it runs after the test above, which stored this very key.
    EXPECT_FALSE(settings.contains(QStringLiteral("Settings/ViewMode")));
}

TEST_F(ChartWindow, DestroyingTheWindowLeavesNoNotifications) {
    FillThreeAxes(*model);
    Draw();
    // This pointer turns null when the window is deleted, so it can tell a hidden window from one
    // that is gone.
    QPointer<CChartWindow> window = chart;
    ChartDestroy(model);
    // The window is hidden at once but deleted later, so it can still be sent a click here.
    EXPECT_FALSE(window->isVisible());
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_TRUE(parent.codes.empty());
    // Deletion was put off until the event loop runs. No loop runs here, so the waiting deletions
    // are carried out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

// A click on a line annotation reports the line, while the chart allows it;
// a click on nothing clears the record, so no later reader finds an old hit.
TEST_F(ChartWindow, ClickOnALineAnnotationIsAHotSpotOfItsKind) {
    FillThreeAxes(*model);
    model->SetInt(kAllowAnnotationHotSpots, 1);
    // Point 120 lies in the gap of Pressure, so no data point of the third axis is near the line.
    model->SetElement(kVertLineAnnotation, 1, kStart + 120 * kStep);
    Draw();
    struct Case {
        QPointF at;
        int type, first;
    };
    QRect status = chart->AxisRectAt(2)->rect();
    // The first click is 2 pixels beside the new vertical line and the second 1 pixel above the
    // horizontal one, so a near miss must count. The third is close to the top of the axis, away
    // from both lines.
    const Case cases[] = {
        {QPointF(PixelOf(0, kStart + 120 * kStep, 1.0).x() + 2, status.center().y()),
         kHotSpotVertLineAnnotation, 1},
        {QPointF(status.left() + 37, PixelOf(2, kStart, 11.0).y() - 1), kHotSpotHorzLineAnnotation,
         0},
        {QPointF(status.left() + 37, status.top() + 3), kHotSpotNone, 0},
    };
    for (const Case& c : cases) {
        // Without this, a hot spot reported for an earlier case would still be heard in the last
        // one.
        parent.codes.clear();
        QPoint click(static_cast<int>(std::lround(c.at.x())), static_cast<int>(c.at.y()));
        QTest::mouseClick(chart, Qt::LeftButton, {}, click);
        ChartHotSpot hit = model->GetHotSpot();
        EXPECT_EQ(hit.type, c.type) << click.x() << "," << click.y();
        EXPECT_EQ(hit.first, c.first);
        EXPECT_EQ(parent.Heard(kNotifyHotSpot), c.type != kHotSpotNone);
        // The click itself is reported in all three cases, hit or not.
        EXPECT_EQ(parent.codes.back(), kNotifyClick);
    }
    // Without the switch a line is no hot spot.
    model->SetInt(kAllowAnnotationHotSpots, 0);
    QTest::mouseClick(
        chart, Qt::LeftButton, {},
        QPoint(static_cast<int>(PixelOf(0, kStart + 120 * kStep, 1.0).x()), status.center().y()));
    // The place is one that hit before, so the switch alone makes the difference.
    EXPECT_EQ(model->GetHotSpot().type, kHotSpotNone);
}

// The button that ends a zoom box goes up as a click after the zoom.
TEST_F(ChartWindow, ZoomBoxEndsWithAClick) {
    FillThreeAxes(*model);
    Draw();
    QRect r = chart->AxisRectAt(0)->rect();
    QTest::mousePress(chart, Qt::LeftButton, {}, r.center());
    QTest::mouseMove(chart, r.center() + QPoint(60, 5));
    QTest::mouseRelease(chart, Qt::LeftButton, {}, r.center() + QPoint(60, 5));
    // The check below looks at the last code but one, so there must be two.
    ASSERT_GE(parent.codes.size(), 2u);
    EXPECT_EQ(parent.codes[parent.codes.size() - 2], kNotifyZoomIn);
    EXPECT_EQ(parent.codes.back(), kNotifyClick);
}

// The text table's line shows between the title and the plot, and a light
// refresh shows a new text.
TEST_F(ChartWindow, TextTableLineShowsTheReadout) {
    FillThreeAxes(*model);
    // One row and one column make a table of a single line, with its text at element 0.
    model->SetInt(kTableRows, 1);
    model->SetInt(kTableColumns, 1);
    model->SetInt(kTableShow, 1);
    Draw();
    QCPTextElement* line = nullptr;
    // The line is told from other texts by its left alignment. A cell may hold another kind of
    // element or none, and the cast gives null for both.
    for (int i = 0; i < chart->plotLayout()->elementCount(); ++i)
        if (auto* t = qobject_cast<QCPTextElement*>(chart->plotLayout()->elementAt(i)))
            if (t->textFlags() & Qt::AlignLeft) line = t;
    ASSERT_NE(line, nullptr);
    // The one pixel allows the line to touch the axis area below it.
    EXPECT_LT(line->outerRect().bottom(), chart->AxisRectAt(0)->outerRect().top() + 1);
    // The count is kept to show that the new text arrives without a full setup of the chart.
    int full = model->FullReinitCount();
    model->SetTextElement(kTableText, 0,
                          "Time: 15/03/2023 08:20:00, Dist:    1.50, Value:   0.250");
    model->RepaintReadout();
    EXPECT_EQ(model->FullReinitCount(), full);
    // The element found before the change is asked again, so it must have been updated in place
    // and not replaced.
    EXPECT_EQ(line->text().toStdString(),
              "Time: 15/03/2023 08:20:00, Dist:    1.50, Value:   0.250");
    guitest::SaveScreenshot(chart, "readout");
}

// A change of the plot area reaches the parent once the event loop runs,
// once, and only when the area really moved.
TEST_F(ChartWindow, ThePlotAreaMovingIsReportedOnce) {
    FillThreeAxes(*model);
    Draw();
    // The first drawing also moved the plot area. Its notice is delivered here and then cleared,
    // so it cannot be counted with the next.
    QCoreApplication::processEvents();
    parent.codes.clear();
    // Without a title the plot gains room at the top, which moves its area.
    model->SetText(kMainTitle, "");
    Draw();
    Draw();
    // Two drawings have moved the area, but nothing is sent from within them. The one notice waits
    // for the event loop.
    EXPECT_FALSE(parent.Heard(kNotifyLayoutChanged));
    QCoreApplication::processEvents();
    EXPECT_EQ(std::count(parent.codes.begin(), parent.codes.end(), kNotifyLayoutChanged), 1);
    parent.codes.clear();
    Draw();
    // An export lays the picture out at its own size and back.
    chart->RenderPixmap(400, 300);
    // The area is the same again after the export, so there is nothing to report although events
    // are handled.
    QCoreApplication::processEvents();
    EXPECT_FALSE(parent.Heard(kNotifyLayoutChanged));
}

// Room at the right edge for a colour bar: the right scale shows before any
// right subset, and the plot ends two average character widths and more
// before the edge.
TEST_F(ChartWindow, ColourBarSpaceKeepsTheRightEdgeFree) {
    FillThreeAxes(*model);
    // With one axis and no right subsets, nothing but the space for the colour bar can make the
    // right scale show.
    model->EmptyArray(kSubsetsPerAxis);
    model->SetInt(kRightSubsets, 0);
    model->SetInt(kColorBarSpace, 1);
    Draw();
    QCPAxis* right = chart->AxisRectAt(0)->axis(QCPAxis::atRight);
    EXPECT_TRUE(right->visible());
    // The width is measured in the font of the colour bar, so it follows whatever font the machine
    // provides.
    int bar = 2 * QFontMetrics(CChartWindow::ColorBarFont()).averageCharWidth();
    // Ten pixels and the bar's width must fit between the end of the plot and the window's edge.
    EXPECT_LT(chart->AxisRectAt(0)->rect().right() + 10 + bar, chart->width());
}
