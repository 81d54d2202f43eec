// The contour grid without a display: palette, rounding, axes, sizing,
// levels, cells and their pixels, and the fill from a current document.
#include "documents/charts/contourdata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "documents/charts/pecontourgraph.h"
#include "documents/conttsdoc.h"
#include "platform/base/userprompt.h"
#include "tests/documents/recordingapp.h"
#include "tests/fixtures/currentplanfile.h"
#include "tests/fixtures/fixtures.h"

namespace {

// Drives CContourData with axes small enough to work out by hand and compares its columns, rows,
// levels and pixels with the expected numbers. The grid tests keep one order: set up the time
// axis, rows and levels, size the grid with SetWindowRect, write or fill the values, then read
// cells back. The fill tests go further back and write a plan file, open it as a document and copy
// its graph data into the grid. Throughout, window rows count down from the top, while stored
// values run from the first cell, so an uplooking column is read in reverse.
constexpr float kMissing = -99999.0f;

CSystemTime Time(int hour, int minute, int second = 0) {
    CSystemTime t;
    t.wYear = 2009;
    t.wMonth = 6;
    t.wDay = 1;
    t.wHour = static_cast<uint16_t>(hour);
    t.wMinute = static_cast<uint16_t>(minute);
    t.wSecond = static_cast<uint16_t>(second);
    return t;
}

RECT Rect(int w, int h) {
    RECT r;
    r.right = w;
    r.bottom = h;
    return r;
}

// Ten columns of 10 minutes, four cells of 1 m from 0.5 m, levels 0 to 2.
void TenByFour(CContourData& d, bool downlooking = false) {
    // Both end times are column centres, so 90 minutes at 600 s give 90 / 10 + 1 = 10 columns.
    d.SetupTimeAxis(Time(12, 0), Time(13, 30), 600);
    d.SetupRows(0.5, 1.0, 0.0, 4, false, downlooking, false);
    d.SetLevels(0.0, 2.0, 64);
}

}  // namespace

// ---------------------------------------------------------------- palette

TEST(ContourPalette, RampLevelsAndTheBurstTable) {
    // Palette entries are red, green, blue; each ramp below is written out separately so that a
    // shifted segment shows up at its own index.
    const auto& p = ContourPalette();
    EXPECT_EQ(p[0], (ContourRgb{0, 0, 143}));
    EXPECT_EQ(p[21], (ContourRgb{0, 223, 255}));
    EXPECT_EQ(p[42], (ContourRgb{255, 223, 0}));
    EXPECT_EQ(p[63], (ContourRgb{143, 0, 0}));
    // The directional contour's table of colour values, entry by entry.
    for (int i = 0; i < 64; ++i) {
        // Blue climbs by 16 from 0x8F and is full at entry 7 (143 + 7 x 16 = 255). It falls from
        // entry 25 to 15 at entry 39 and is 0 from entry 40 on.
        int b = i < 8 ? 0x8F + 16 * i : i < 24 ? 0xFF : i < 40 ? 0xFF - 16 * (i - 24) : 0;
        int g = i < 8    ? 0
                : i < 24 ? 0x0F + 16 * (i - 8)
                : i < 40 ? 0xFF
                : i < 56 ? 0xFF - 16 * (i - 40)
                         : 0;
        // Red rises as blue falls: at entry 30 red is 15 + 6 x 16 = 111 and blue is 255 - 96 =
        // 159. The last entries dim red to 143, mirroring blue's start.
        int r = i < 24 ? 0 : i < 40 ? 0x0F + 16 * (i - 24) : i < 56 ? 0xFF : 0xFF - 16 * (i - 56);
        // The packed value has blue in the high byte and red in the low one, the reverse of
        // ContourRgb's order.
        EXPECT_EQ(ContourColorRef(i), (b << 16) | (g << 8) | r) << i;
    }
    EXPECT_EQ(ContourColorRef(0), 0x8F0000);
    EXPECT_EQ(ContourColorRef(23), 0xFFFF00);
    EXPECT_EQ(ContourColorRef(40), 0x00FFFF);
    EXPECT_EQ(ContourColorRef(63), 0x00008F);
    // The missing level is 64, one past the last entry, and has to give black instead of indexing
    // the table.
    EXPECT_EQ(ContourColorRef(kMissingLevel), 0);
}

TEST(ContourPalette, ThirtySevenSteps) {
    std::vector<int32_t> c = SteppedContourColors();
    ASSERT_EQ(c.size(), 37u);
    // Colour i is entry round(i x 64 / 37): 0, 2, 3, 5, ... 62.
    const int entries[] = {0,  2,  3,  5,  7,  9,  10, 12, 14, 16, 17, 19, 21,
                           22, 24, 26, 28, 29, 31, 33, 35, 36, 38, 40, 42, 43,
                           45, 47, 48, 50, 52, 54, 55, 57, 59, 61, 62};
    // Rounding matters from colour 1 on: 64 / 37 = 1.73 gives entry 2, where truncation would give
    // 1. The last colour is 36 x 64 / 37 = 62.3, entry 62, so entry 63 is not used.
    for (int i = 0; i < 37; ++i) EXPECT_EQ(c[i], ContourColorRef(entries[i])) << i;
    EXPECT_TRUE(SteppedContourColors(0).empty());
}

TEST(ContourPalette, LegendBands) {
    std::vector<LegendBand> b = LegendBands(64);
    ASSERT_EQ(b.size(), 64u);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(b[i].top, i);
        EXPECT_EQ(b[i].bottom, i + 1);
        // Bands run down from the top while levels rise upwards, so the order is reversed.
        EXPECT_EQ(b[i].level, 63 - i);
    }
    b = LegendBands(200);
    EXPECT_EQ(b[1].top, 3);  // int(3.125)
    EXPECT_EQ(b[63].bottom, 200);
    b = LegendBands(20);  // bands of less than a pixel keep one
    // At 20 pixels a band is 0.31 high, so the first would run from 0 to int(0.31) = 0 and vanish
    // without the one-pixel minimum.
    EXPECT_EQ(b[0].bottom - b[0].top, 1);
    EXPECT_TRUE(LegendBands(0).empty());
}

// ---------------------------------------------------------------- numbers

TEST(ContourNumbers, NiceRoundingAndHalvesAwayFromZero) {
    EXPECT_FLOAT_EQ(NiceCeil(0.0123f), 0.02f);
    EXPECT_FLOAT_EQ(NiceFloor(0.0123f), 0.01f);
    // From 1 upwards the step is a whole unit, not the leading digit: 250.2 becomes 251, not 300.
    EXPECT_FLOAT_EQ(NiceCeil(250.2f), 251.0f);
    // Floor goes towards minus infinity, so a negative value moves away from zero.
    EXPECT_FLOAT_EQ(NiceFloor(-0.0123f), -0.02f);
    EXPECT_FLOAT_EQ(NiceCeil(12.3f), 13.0f);
    EXPECT_FLOAT_EQ(NiceFloor(12.3f), 12.0f);
    EXPECT_EQ(NiceCeil(0.0f), 0.0f);
    // Too small for a float's powers of ten, and no number: as they are.
    EXPECT_EQ(NiceCeil(1e-44f), 1e-44f);
    // NaN is unequal even to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(NiceFloor(NAN)));
    EXPECT_FLOAT_EQ(RoundFloat(2.5f, 0), 3.0f);
    EXPECT_FLOAT_EQ(RoundFloat(-2.5f, 0), -3.0f);
    EXPECT_FLOAT_EQ(RoundFloat(1.2345f, 2), 1.23f);
    EXPECT_DOUBLE_EQ(RoundDouble(0.123456789, 5), 0.12346);
    EXPECT_TRUE(IsFloatEqual(1.0f, 1.0f));
    // The literal rounds to the next float above 1, so this shows that the comparison has no
    // tolerance.
    EXPECT_FALSE(IsFloatEqual(1.0f, 1.0000001f));
}

// ---------------------------------------------------------------- axes

TEST(ContourData, TimeAxisColumns) {
    CContourData d;
    d.SetupTimeAxis(Time(12, 0), Time(13, 30), 600);
    EXPECT_EQ(d.GetTotalColumns(), 10);
    EXPECT_EQ(d.GetVisibleColumns(), 10);
    const double step = 600 / 86400.0;
    // The axis starts half a step early so that each time lies in the middle of its column.
    EXPECT_DOUBLE_EQ(d.GetX0(), Time(12, 0).ToVariantTimeMs() - step / 2);
    // Times are in days, near 40000 for this date, where neighbouring doubles are about 7e-12
    // apart. This tolerance therefore demands the same double, and reordering the arithmetic on
    // either side can break it.
    EXPECT_NEAR(d.GetX1(), d.GetX0() + 10 * step, 1e-12);
    EXPECT_EQ(d.GetStartTime(), Time(12, 0));
    EXPECT_EQ(d.GetEndTime(), Time(13, 30));
    // The first visible column's centre lies half a step after x0.
    const double x0 = d.GetX0();
    d.SetVisibleX(x0, x0 + 2 * step);
    EXPECT_EQ(d.GetVisibleColumns(), 2);
    d.SetVisibleX(x0, x0 + step);
    EXPECT_EQ(d.GetVisibleColumns(), 1);
    EXPECT_EQ(d.GetStartTime(), Time(12, 0));
    d.SetVisibleX(x0, x0);
    EXPECT_EQ(d.GetVisibleColumns(), 0);
    // No interval counts as one second.
    d.SetupTimeAxis(Time(12, 0), Time(12, 0, 9), 0);
    EXPECT_EQ(d.GetInterval(), 1);
    // Nine seconds at one-second spacing, with both ends counted, make ten columns.
    EXPECT_EQ(d.GetTotalColumns(), 10);
}

// Rows of range cells for the four orientations, their coordinates, and row
// indices that are cell numbers counted from the instrument.
TEST(ContourData, RangeCellRows) {
    // The three flags are listed in the reverse of the order SetupRows takes them. y0 is the lower
    // end of the axis in every case, and rowAtTop is the cell number expected just under y1.
    struct Case {
        bool depth, down, zero;
        double y0, y1;
        double coordOfRow0;
        int rowAtTop;
    };
    // Blanking 0.5 m, cells of 1 m, four cells, instrument at 10 m.
    const Case cases[] = {
        {false, false, false, 1.0, 5.0, 1.5, 3},  {false, true, false, -5.0, -1.0, -1.5, 0},
        {true, false, false, -9.0, -5.0, 8.5, 3}, {true, true, false, -15.0, -11.0, 11.5, 0},
        {false, false, true, 0.0, 4.0, 0.5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << c.down << c.zero);
        CContourData d;
        d.SetupRows(0.5, 1.0, 10.0, 4, c.zero, c.down, c.depth);
        EXPECT_EQ(d.GetTotalRows(), 4);
        EXPECT_EQ(d.GetVisibleRows(), 4);
        // The first cell's centre lies one blanking distance plus one cell size away, 0.5 + 1.0 =
        // 1.5 m, so its near edge is at 1.0. With depth set, the instrument's 10 m come in:
        // looking up, the centre is at depth 10 - 1.5 = 8.5. The zero case drops the blanking and
        // starts the axis at 0.
        EXPECT_DOUBLE_EQ(d.GetY0(), c.y0);
        EXPECT_DOUBLE_EQ(d.GetY1(), c.y1);
        EXPECT_EQ(d.GetFirstVisibleRow(), 0);
        EXPECT_EQ(d.GetLastVisibleRow(), 3);
        // Depths are plotted as negative axis values but reported as positive: the centre at -8.5
        // reads 8.5. Without depth, a downlooking row keeps its sign, as in -1.5.
        EXPECT_DOUBLE_EQ(d.GetRowCoordinate(0), c.coordOfRow0);
        EXPECT_EQ(d.GetRowIndex(c.y1 - 0.25), c.rowAtTop);
        // Positions off the axis clamp to the nearest row; below the axis that is the last cell
        // when looking down and cell 0 when looking up.
        EXPECT_EQ(d.GetRowIndex(c.y0 - 100), c.down ? 3 : 0);
        EXPECT_EQ(d.GetRowIndex(c.y1 + 100), c.down ? 0 : 3);
        // The upper half of the axis: cells 2-3 up, 0-1 down.
        d.SetVisibleY((c.y0 + c.y1) / 2, c.y1);
        EXPECT_EQ(d.GetVisibleRows(), 2);
        EXPECT_EQ(d.GetFirstVisibleRow(), c.down ? 0 : 2);
        EXPECT_EQ(d.GetLastVisibleRow(), c.down ? 1 : 3);
    }
}

TEST(ContourData, FrequencyRowsAndSnapping) {
    CContourData d;
    d.SetupFrequencyRows(0.02, 0.5, 0.01);
    // (0.5 - 0.02) / 0.01 = 48 rows with centres from 0.02 to 0.49; the end frequency gets no row
    // of its own.
    EXPECT_EQ(d.GetTotalRows(), 48);
    EXPECT_DOUBLE_EQ(d.GetY0(), 0.015);
    EXPECT_NEAR(d.GetY1(), 0.495, 1e-12);
    EXPECT_FALSE(d.IsDownlooking());
    EXPECT_DOUBLE_EQ(d.GetRowCoordinate(0), 0.02);
    EXPECT_DOUBLE_EQ(d.GetRowCoordinate(10), 0.12);
    // Row edges lie at 0.015, 0.025, 0.035 and so on, so 0.0349 is still in the second row and
    // snaps down to 0.025.
    EXPECT_NEAR(d.SnapDownY(0.0349), 0.025, 1e-12);
    EXPECT_NEAR(d.SnapUpY(0.0351), 0.045, 1e-12);
    d.SetupFrequencyRows(0.02, 0.5, 0.0);
    EXPECT_EQ(d.GetTotalRows(), 0);
    d.SetupTimeAxis(Time(12, 0), Time(13, 30), 600);
    const double step = 600 / 86400.0;
    EXPECT_NEAR(d.SnapDownX(d.GetX0() + 2.7 * step), d.GetX0() + 2 * step, 1e-12);
    EXPECT_NEAR(d.SnapUpX(d.GetX0() + 2.2 * step), d.GetX0() + 3 * step, 1e-12);
}

// ---------------------------------------------------------------- grid

TEST(ContourData, WindowSizesTheGridToAtMostOneCellAPixel) {
    CContourData d;
    TenByFour(d);
    ASSERT_TRUE(d.SetWindowRect(Rect(7, 400)));
    EXPECT_EQ(d.GetGridColumns(), 7);
    // With fewer pixels than columns, each grid column stands for 10 / 7, about 1.43, data
    // columns.
    EXPECT_DOUBLE_EQ(d.GetColumnsPerGridColumn(), 10.0 / 7);
    EXPECT_EQ(d.GetGridRows(), 4);
    EXPECT_DOUBLE_EQ(d.GetRowsPerGridRow(), 1.0);
    RECT r = d.GetCellRect(3, 1, nullptr);
    EXPECT_EQ(r.left, 3);
    EXPECT_EQ(r.right, 4);
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.bottom, 200);
    ASSERT_TRUE(d.SetWindowRect(Rect(205, 3)));
    EXPECT_EQ(d.GetGridColumns(), 10);
    EXPECT_EQ(d.GetGridRows(), 3);
    r = d.GetCellRect(9, 2, nullptr);
    EXPECT_EQ(r.left, 184);  // int(9 x 20.5)
    // The right edge is int(10 x 20.5) = 205, so the last cell reaches the window's edge.
    EXPECT_EQ(r.right, 205);
    EXPECT_EQ(r.bottom, 3);
    // The buffer has room for ten columns and ten rows beyond the grid: 20 x 13 = 260 values.
    EXPECT_EQ(d.GridValues().size(), (10u + 10) * (3 + 10));
    EXPECT_EQ(d.ColumnTimes().size(), 20u);
}

TEST(ContourData, NothingToSizeForIsRefused) {
    CContourData noLevels;
    noLevels.SetupTimeAxis(Time(12, 0), Time(13, 30), 600);
    noLevels.SetupRows(0.5, 1.0, 0.0, 4, false, false, false);
    EXPECT_FALSE(noLevels.SetWindowRect(Rect(100, 100)));
    CContourData d;
    TenByFour(d);
    EXPECT_FALSE(d.SetWindowRect(Rect(0, 100)));
    EXPECT_FALSE(d.SetWindowRect(Rect(100, 0)));
    EXPECT_EQ(d.GetGridColumns(), 0);
    // Only the rows are set up again; the time axis and levels stay valid, so the refusal comes
    // from the row count alone.
    d.SetupRows(0.5, 1.0, 0.0, 0, false, false, false);
    EXPECT_FALSE(d.SetWindowRect(Rect(100, 100)));
    d.SetupRows(0.5, 0.0, 0.0, 4, false, false, false);  // no cell size
    EXPECT_FALSE(d.SetWindowRect(Rect(100, 100)));
    // Nothing painted and no range from an empty grid.
    double lo = 7, hi = 8;
    EXPECT_FALSE(d.GetDataRange(lo, hi));
    // On failure the caller's variables keep their values.
    EXPECT_EQ(lo, 7);
    uint32_t pixels[4] = {1, 2, 3, 4};
    uint32_t colors[65] = {};
    d.PaintCells(pixels, 2, 2, 2, colors);
    EXPECT_EQ(pixels[3], 4u);
}

// Known values in known cells: their levels, their pixels, and the first
// stored value of a column at the bottom (uplooking) or top (downlooking).
TEST(ContourData, KnownValuesGiveKnownLevelsInKnownCells) {
    for (bool down : {false, true}) {
        SCOPED_TRACE(down);
        CContourData d;
        TenByFour(d, down);
        ASSERT_TRUE(d.SetWindowRect(Rect(100, 40)));
        // This is a view, not a copy: writes through it reach GetCellValue below. Values lie
        // column by column with the grid's row count, 4, as the stride, so the spare rows do not
        // enter the index.
        auto values = d.GridValues();
        // Column i, stored row k: i x 0.25 + k x 0.01; column 3 holds the
        // missing value, column 9 values beyond both ends.
        for (int i = 0; i < 10; ++i)
            for (int k = 0; k < 4; ++k) values[i * 4 + k] = i * 0.25f + k * 0.01f;
        for (int k = 0; k < 4; ++k) values[3 * 4 + k] = kMissing;
        values[9 * 4 + 0] = -1.0f;
        values[9 * 4 + 1] = 2.0f;
        values[9 * 4 + 2] = 5.0f;
        const int bottom = 3, top = 0;
        // The window row that shows k = 0 depends on the orientation; k = 3 is at the opposite
        // end.
        const int firstStored = down ? top : bottom;
        int level = -1;
        RECT r = d.GetCellRect(2, firstStored, &level);
        EXPECT_EQ(level, 16);  // 0.5 / (2 / 64)
        EXPECT_EQ(r.left, 20);
        EXPECT_EQ(r.top, firstStored * 10);
        EXPECT_FLOAT_EQ(d.GetCellValue(2, firstStored), 0.5f);
        EXPECT_FLOAT_EQ(d.GetCellValue(2, down ? bottom : top), 0.53f);
        d.GetCellRect(3, 1, &level);
        EXPECT_EQ(level, kMissingLevel);
        d.GetCellRect(9, firstStored, &level);
        EXPECT_EQ(level, 0);  // below z min
        // 2.0 / 0.03125 = 64 would be the missing level, so the upper limit itself is held to 63.
        EXPECT_EQ(d.GetLevelIndex(2.0), 63);
        EXPECT_EQ(d.GetLevelIndex(5.0), 63);
        EXPECT_EQ(d.GetLevelIndex(1.0), 32);
        EXPECT_EQ(d.GetLevelIndex(NAN), kMissingLevel);
        // Column 10 is outside the grid although the buffer has space there, so it reads as
        // missing.
        EXPECT_FLOAT_EQ(d.GetCellValue(10, 0), kMissing);
        double lo = 0, hi = 0;
        ASSERT_TRUE(d.GetDataRange(lo, hi));
        // The missing column is left out of the range; otherwise the minimum would be -99999.
        EXPECT_DOUBLE_EQ(lo, -1.0);
        EXPECT_DOUBLE_EQ(hi, 5.0);

        uint32_t colors[65];
        // Each colour encodes its level, so a pixel tells which level was painted; entry 64 is for
        // missing cells.
        for (int c = 0; c < 65; ++c) colors[c] = 1000 + c;
        // The fill value 7 is no colour in the table, so an unpainted pixel would be noticed.
        std::vector<uint32_t> img(100 * 40, 7);
        d.PaintCells(img.data(), 100, 40, 100, colors);
        auto at = [&](int x, int y) { return img[y * 100 + x]; };
        EXPECT_EQ(at(25, firstStored * 10 + 5), 1016u);
        EXPECT_EQ(at(35, 17), 1064u);  // the missing column is black
        EXPECT_EQ(at(95, firstStored * 10), 1000u);
        EXPECT_EQ(at(99, 39), colors[d.GetLevelIndex(d.GetCellValue(9, 3))]);
    }
}

// Without a colour span every value on the range takes the middle level.
TEST(ContourData, ConstantColourRange) {
    CContourData d;
    d.SetLevels(1.0, 1.0, 64);
    // A span of 0 leaves nothing to divide by, so an equal value takes 64 / 2 = 32, while others
    // go to the first or last level.
    EXPECT_EQ(d.GetLevelIndex(1.0), 32);
    EXPECT_EQ(d.GetLevelIndex(0.5), 0);
    EXPECT_EQ(d.GetLevelIndex(1.5), 63);
    EXPECT_EQ(d.GetLevelIndex(-99999.0), 64);
}

// ---------------------------------------------------------------- fill

namespace {

// A classic plan of four cells, 10-minute profiles: the X velocity of
// profile i, cell c is 0.1 (i + 1) + 0.01 c m/s.
struct PlanFixture {
    // Members are built in this order and destroyed in reverse, so the workspace exists before the
    // document, and the document goes before the directory with its file.
    CRecordingApp app;
    COndrelGUIDoc* ws = app.NewWorkspace();
    CScriptedPrompt prompt;
    CScratchDir dir;
    CContTSDoc doc;

    explicit PlanFixture(int profiles) {
        FixtureCurrentPlan plan;
        plan.beams = 3;
        plan.cells = 4;
        plan.measurementInterval = 600;
        CCurrentPlanWriter w(plan);
        for (int i = 0; i < profiles; ++i) {
            FixtureProfile p(3, 4);
            for (int b = 0; b < 3; ++b)
                for (int c = 0; c < 4; ++c)
                    p.Vel(b, c) = static_cast<int16_t>(100 * (i + 1) + 10 * c);
            // Six profiles make an hour, so profile 7 is at 13:10. The hour does not carry into
            // the next day, and the range opened below ends at 23:00, so at most 67 profiles fit.
            p.clock.hour = 12 + i / 6;
            p.clock.minute = i % 6 * 10;
            w.Profile(p);
        }
        const std::string path = dir.File("plan.klp");
        // ASSERT macros return from the function and cannot be used in a constructor, so a failure
        // here is recorded and the test goes on.
        EXPECT_TRUE(w.WriteTo(path));
        CSystemTime from, to;
        EXPECT_TRUE(doc.OpenDataFile(path, Time(12, 0), Time(23, 0), from, to, nullptr));
    }
};

}  // namespace

TEST(ContourFill, GridFromTheGraphDataOfAPlan) {
    PlanFixture f(10);
    ASSERT_EQ(f.doc.GetBinCount(), 10);
    CContourData d;
    d.SetupTimeAxis(f.doc.GetStartTime(), f.doc.GetEndTime(), f.doc.GetBinInterval());
    d.SetupRows(f.doc.GetBlankingDistance(), f.doc.GetCellSize(), 0.0, f.doc.GetNumberOfCells(),
                false, false, false);
    d.SetLevels(0.0, 2.0, 64);
    ASSERT_EQ(d.GetTotalColumns(), 10);
    ASSERT_EQ(d.GetTotalRows(), 4);
    ASSERT_TRUE(d.SetWindowRect(Rect(200, 80)));
    // Quantity 5 is the X velocity; the result is the number of columns that received data.
    EXPECT_EQ(FillContourGrid(d, f.doc.GetGraphData(), 5), 10);
    for (int i : {0, 4, 9})
        for (int cell = 0; cell < 4; ++cell) {
            SCOPED_TRACE(testing::Message() << i << " " << cell);
            // Cell 0 at the bottom of the window.
            EXPECT_NEAR(d.GetCellValue(i, 3 - cell), 0.1 * (i + 1) + 0.01 * cell, 1e-6);
            int level = 0;
            d.GetCellRect(i, 3 - cell, &level);
            // The level truncates: for profile 4, cell 2, 0.52 / 0.03125 = 16.64 gives 16.
            EXPECT_EQ(level, static_cast<int>((0.1 * (i + 1) + 0.01 * cell) / (2.0 / 64)));
        }
    EXPECT_DOUBLE_EQ(d.ColumnTimes()[4], Time(12, 40).ToVariantTimeMs());

    // Zoomed to the upper two cells of the last three columns; a narrow
    // window halves the columns.
    const double step = 600 / 86400.0;
    d.SetVisibleX(d.GetX0() + 7 * step, d.GetX1());
    d.SetVisibleY((d.GetY0() + d.GetY1()) / 2, d.GetY1());
    // The grid takes its shape from the visible range, so it is sized again after each zoom and
    // before the fill.
    ASSERT_TRUE(d.SetWindowRect(Rect(60, 80)));
    EXPECT_EQ(FillContourGrid(d, f.doc.GetGraphData(), 5), 3);
    // Grid column 0 is now profile 7, at 0.8 m/s, and the top row is cell 3, which adds 0.03.
    EXPECT_NEAR(d.GetCellValue(0, 0), 0.8 + 0.03, 1e-6);
    EXPECT_NEAR(d.GetCellValue(2, 1), 1.0 + 0.02, 1e-6);

    // Beyond the data the columns are missing, not zero.
    d.SetVisibleX(d.GetX0() + 8 * step, d.GetX1() + 4 * step);
    ASSERT_TRUE(d.SetWindowRect(Rect(60, 80)));
    // The range covers columns 8 to 13, but the data end at column 9, so two of six are filled.
    EXPECT_EQ(FillContourGrid(d, f.doc.GetGraphData(), 5), 2);
    EXPECT_FLOAT_EQ(d.GetCellValue(4, 0), kMissing);
    // A quantity that names no array leaves every column missing.
    EXPECT_EQ(FillContourGrid(d, f.doc.GetGraphData(), 45), 0);
    // The earlier values are overwritten, so a failed quantity does not leave the last picture
    // behind.
    EXPECT_FLOAT_EQ(d.GetCellValue(0, 0), kMissing);
}

TEST(ContourFill, NoBinsFillNothing) {
    CGraphData empty;
    CContourData d;
    TenByFour(d);
    ASSERT_TRUE(d.SetWindowRect(Rect(100, 40)));
    // Graph data without bins give -1, distinct from the 0 for an unknown quantity.
    EXPECT_EQ(FillContourGrid(d, empty, 0), -1);
}
