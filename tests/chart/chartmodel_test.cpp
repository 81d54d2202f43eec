// The chart model without a display: properties, the working axis, elements,
// the state block and the data as text.
#include "platform/chart/chartmodel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/base/archive.h"
#include "tests/fixtures/fixtures.h"

using namespace chart;

TEST(ChartModel, KnownIdsTakeValuesAndUnknownOnesAreRefused) {
    CChartModel m(kObjectGraph, 3000);
    EXPECT_EQ(m.GetInt(kObjectType), 304);
    EXPECT_EQ(m.ControlId(), 3000);
    EXPECT_EQ(m.GetDouble(kNullDataValue), -99999.0);
    EXPECT_TRUE(m.SetInt(kXScaleMode, 3));
    EXPECT_EQ(m.GetInt(kXScaleMode), 3);
    EXPECT_TRUE(m.SetDouble(kXMax, 45123.25));
    EXPECT_EQ(m.GetDouble(kXMax), 45123.25);
    EXPECT_TRUE(m.SetText(kMainTitle, "Current and sensor data"));
    EXPECT_EQ(m.GetText(kMainTitle), "Current and sensor data");
    EXPECT_EQ(m.GetText(kLabelFont), "Arial");

    // The count is taken before the refused calls, so that the last check can show that none of
    // them counted as a write.
    uint64_t writes = m.WriteCount();
    EXPECT_FALSE(m.SetInt(1234, 1));
    EXPECT_FALSE(m.SetText(1234, "x"));
    // A property has a fixed kind: a number property takes no text, and a text property takes no
    // integer.
    EXPECT_FALSE(m.SetText(kXScaleMode, "text into a number"));
    EXPECT_FALSE(m.SetInt(kMainTitle, 1));
    // Reading an unknown id is no error; it gives 0.
    EXPECT_EQ(m.GetInt(1234), 0);
    EXPECT_EQ(m.WriteCount(), writes);
}

TEST(ChartModel, AxisPropertiesBelongToTheWorkingAxis) {
    CChartModel m;
    // One axis until the subsets per axis name more.
    EXPECT_EQ(m.AxisCount(), 1);
    EXPECT_TRUE(m.SetInt(kWorkingAxis, 0));
    // A working axis must lie between 0 and AxisCount() - 1. With one axis, 1 is already too high.
    EXPECT_FALSE(m.SetInt(kWorkingAxis, 1));
    EXPECT_FALSE(m.SetInt(kWorkingAxis, -1));
    // Three entries make three axes. This has to come before the loop, which could not select axes
    // 1 and 2 otherwise.
    ASSERT_TRUE(m.SetArray(kSubsetsPerAxis, {2, 1, 1}));
    EXPECT_EQ(m.AxisCount(), 3);
    for (int axis = 0; axis < 3; ++axis) {
        ASSERT_TRUE(m.SetInt(kWorkingAxis, axis));
        m.SetText(kYAxisLabel, "axis " + std::to_string(axis));
        // The maxima become 10, 20 and 30, so a value read from the wrong axis is recognised
        // below.
        m.SetArray(kYMax, {10.0 * (axis + 1)});
    }
    EXPECT_FALSE(m.SetInt(kWorkingAxis, 3));
    // The refused 3 leaves the former working axis selected.
    EXPECT_EQ(m.GetInt(kWorkingAxis), 2);
    EXPECT_EQ(m.GetText(kYAxisLabel), "axis 2");
    m.SetInt(kWorkingAxis, 1);
    EXPECT_EQ(m.GetText(kYAxisLabel), "axis 1");
    EXPECT_EQ(m.GetDouble(kYMax), 20.0);
    // AxisText and AxisDouble name their axis themselves. The working axis is 1 here, yet they
    // read axes 0 and 2.
    EXPECT_EQ(m.AxisText(kYAxisLabel, 0), "axis 0");
    EXPECT_EQ(m.AxisDouble(kYMax, 2), 30.0);
    // A whole-chart property is the same for every working axis.
    m.SetText(kXAxisLabel, "Time");
    m.SetInt(kWorkingAxis, 0);
    EXPECT_EQ(m.GetText(kXAxisLabel), "Time");
    // Never more than the stacked-axis limit.
    std::vector<double> many(40, 1.0);
    // Forty entries would mean forty axes; the count is held at the limit instead.
    m.SetArray(kSubsetsPerAxis, many.data(), many.size());
    EXPECT_EQ(m.AxisCount(), kMaxAxes);
}

TEST(ChartModel, ElementsGrowTheirArraysAndTwoIndexArraysRunByPoints) {
    CChartModel m;
    // The array is still empty, so even index 0 is refused, and a null output does no harm in that
    // case.
    EXPECT_FALSE(m.GetElement(kSubsetColors, 0, nullptr));
    // Writing index 2 grows the array to three elements, with zeros in the two places before it.
    EXPECT_TRUE(m.SetElement(kSubsetColors, 2, 0x00FF00));
    double v = -1;
    EXPECT_TRUE(m.GetElement(kSubsetColors, 0, &v));
    EXPECT_EQ(v, 0.0);
    EXPECT_TRUE(m.GetElement(kSubsetColors, 2, &v));
    EXPECT_EQ(v, 0x00FF00);
    EXPECT_FALSE(m.GetElement(kSubsetColors, 3, &v));
    EXPECT_FALSE(m.SetElement(kSubsetColors, -1, 1));
    // kMaxElements is itself one past the highest index allowed, which bounds how far one write
    // can grow an array.
    EXPECT_FALSE(m.SetElement(kSubsetColors, CChartModel::kMaxElements, 1));

    EXPECT_TRUE(m.SetTextElement(kSubsetLabels, 1, "North"));
    // The "x" makes visible that reading an unset element really stores an empty text.
    std::string t = "x";
    EXPECT_TRUE(m.GetTextElement(kSubsetLabels, 0, &t));
    EXPECT_EQ(t, "");
    EXPECT_TRUE(m.GetTextElement(kSubsetLabels, 1, &t));
    EXPECT_EQ(t, "North");

    // The number of points is the row length of a two-index array, so it has to be set first.
    // Element (1, 3) then lies at 1 * 4 + 3 = 7, and the array grows to 8 values.
    m.SetInt(kPoints, 4);
    EXPECT_TRUE(m.SetElement2(kYData, 1, 3, 7.5));
    // Without this refusal, (1, 4) would land at index 8, which belongs to the first point of
    // subset 2.
    EXPECT_FALSE(m.SetElement2(kYData, 1, 4, 1.0));  // beyond the points
    EXPECT_EQ(m.Numbers(kYData).size(), 8u);
    EXPECT_EQ(m.Numbers(kYData)[7], 7.5);
    EXPECT_TRUE(m.GetElement2(kYData, 1, 3, &v));
    EXPECT_EQ(v, 7.5);
    // Menu item states are (item, 0).
    EXPECT_TRUE(m.SetElement2(kMenuItemState, 2, 0, 1));
    // Menu states have one value per item, so a second index of 1 is refused although kPoints is
    // 4.
    EXPECT_FALSE(m.SetElement2(kMenuItemState, 2, 1, 1));
    EXPECT_TRUE(m.GetElement2(kMenuItemState, 2, 0, &v));
    EXPECT_EQ(v, 1.0);

    const double slice[] = {1, 2, 3};
    // Three values from index 4 on end at index 6, so the array grows to 7.
    EXPECT_TRUE(m.SetSlice(kXDataII, 4, slice, 3));
    EXPECT_EQ(m.Numbers(kXDataII).size(), 7u);
    EXPECT_EQ(m.Numbers(kXDataII)[6], 3.0);
    EXPECT_TRUE(m.EmptyArray(kXDataII));
    EXPECT_TRUE(m.Numbers(kXDataII).empty());
}

TEST(ChartModel, SubsetsAreBoundedByTheData) {
    CChartModel m;
    m.SetInt(kSubsets, 3);
    m.SetInt(kPoints, 2);
    // Three subsets are asked for, but without data there are none to read.
    EXPECT_EQ(m.SubsetCount(), 0);
    const double y[] = {1, 2, 3, 4};
    m.SetArray(kYData, y, 4);
    // Four values at two points a subset make two whole subsets, fewer than the three asked for.
    EXPECT_EQ(m.SubsetCount(), 2);
    // Even a huge request stays bounded by the data, so a loop over SubsetCount() does not run on.
    m.SetInt(kSubsets, 1000000000);
    EXPECT_EQ(m.SubsetCount(), 2);
    // Past the data a value reads as missing, and x as the point number.
    EXPECT_EQ(m.YValue(2, 0), kMissingValue);
    // No x data was set, so the point's own number, 1, stands in for it.
    EXPECT_EQ(m.XValue(0, 1), 1.0);
}

namespace {

// A model with a little of everything the state block keeps and leaves out.
void FillModel(CChartModel& m) {
    m.SetText(kMainTitle, "Current and sensor data");
    m.SetText(kXAxisLabel, "Time");
    m.SetArray(kSubsetsPerAxis, {1, 2});
    // Axis 1 exists because of the two entries set just before. The y properties that follow go to
    // it until the working axis returns to 0.
    m.SetInt(kWorkingAxis, 1);
    m.SetText(kYAxisLabel, "Speed (m/s)");
    m.SetInt(kYScaleMode, kScaleModeMinMax);
    m.SetArray(kYMax, {2.0});
    m.SetInt(kWorkingAxis, 0);
    m.SetTextElement(kSubsetLabels, 2, "Direction");
    m.SetElement(kSubsetColors, 2, 0xFF0000);
    m.SetInt(kCursorMode, kCursorModeVertLine);
    m.SetInt(kPoints, 2);
    m.SetArray(kYData, {1, 2, 3, 4, 5, 6});
    m.SetArray(kLastMouseMove, {10, 20});
    m.SetInt(kZoomed, 1);
}

}  // namespace

TEST(ChartModel, StateBlockKeepsTheLookButNotTheData) {
    CChartModel a;
    FillModel(a);
    std::vector<uint8_t> block = a.SaveState();
    ASSERT_GE(block.size(), 12u);
    // Magic "MVCS", version 1, then the length of the rest.
    EXPECT_EQ(std::memcmp(block.data(), "MVCS", 4), 0);
    // The header is three 32-bit fields, 12 bytes in all. The first read only steps over the
    // magic.
    CArchive ar(block.data(), block.size());
    ar.ReadU32();
    EXPECT_EQ(ar.ReadU32(), 1u);
    EXPECT_EQ(ar.ReadU32(), block.size() - 12);

    CChartModel b;
    // The two nines must survive the restore, while the subtitle must go: the block replaces the
    // whole look and does not merge into it.
    b.SetArray(kYData, {9, 9});
    b.SetText(kSubTitle, "replaced by the block's look");
    ASSERT_TRUE(b.RestoreState(block.data(), block.size()));
    EXPECT_EQ(b.GetText(kMainTitle), "Current and sensor data");
    EXPECT_EQ(b.GetText(kSubTitle), "");
    EXPECT_EQ(b.AxisCount(), 2);
    EXPECT_EQ(b.AxisText(kYAxisLabel, 1), "Speed (m/s)");
    EXPECT_EQ(b.AxisDouble(kYScaleMode, 1), kScaleModeMinMax);
    EXPECT_EQ(b.AxisDouble(kYMax, 1), 2.0);
    // Only axis 1 was given a maximum, so axis 0 comes back with its default of 100.
    EXPECT_EQ(b.AxisDouble(kYMax, 0), 100.0);
    std::string name;
    EXPECT_TRUE(b.GetTextElement(kSubsetLabels, 2, &name));
    EXPECT_EQ(name, "Direction");
    EXPECT_EQ(b.GetInt(kCursorMode), kCursorModeVertLine);
    EXPECT_EQ(b.GetInt(kPoints), 2);
    // Point data, the mouse and the zoom are not part of the look.
    EXPECT_EQ(b.Numbers(kYData), (std::vector<double>{9, 9}));
    EXPECT_TRUE(b.Numbers(kLastMouseMove).empty());
    EXPECT_EQ(b.GetInt(kZoomed), 0);
    // The same look gives the same block, also after lists were emptied
    // that the block never held.
    EXPECT_EQ(b.SaveState(), block);
    b.EmptyArray(kVertLineAnnotation);
    b.SetTextArray(kVertLineAnnotationText, {});
    EXPECT_EQ(b.SaveState(), block);
}

TEST(ChartModel, DamagedStateBlocksAreSkipped) {
    CChartModel a;
    FillModel(a);
    const std::vector<uint8_t> good = a.SaveState();
    // Returns a copy of the good block with four bytes at an offset replaced, lowest byte first.
    // Offset 0 is the magic, 4 the version, 8 the length, and the body starts at 12.
    auto patched = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> b = good;
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(value >> (8 * i));
        return b;
    };
    std::vector<uint8_t> bigCount = patched(12, 0xFFFFFFFFu);
    // The offset comes to 22, past the count at 12 and six bytes of the first entry, where the
    // length of its array is changed to about a billion.
    std::vector<uint8_t> bigArray = patched(12 + 4 + 4 + 1 + 1, 0x40000000u);
    // This starts as the good block and is filled with zeros to one byte over the bound.
    std::vector<uint8_t> tooLong(CChartModel::kMaxStateBytes + 1, 0);
    std::memcpy(tooLong.data(), good.data(), good.size());
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The right length is the block's size less 12. Writing the full size claims 12 bytes too
    // many, and 3 does not even cover the count that opens the body.
    const Case cases[] = {
        {"another magic", patched(0, 0x31474850u)},
        {"another version", patched(4, 2)},
        {"length too long", patched(8, static_cast<uint32_t>(good.size()))},
        {"length too short", patched(8, 3)},
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 5)},
        {"endless count", bigCount},
        {"array beyond the block", bigArray},
        {"beyond the size bound", tooLong},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        CChartModel b;
        b.SetText(kMainTitle, "defaults");
        // A refused block must change nothing at all, so the title and the write count are
        // compared with their values from before the call.
        uint64_t writes = b.WriteCount();
        // For the empty case the size is 0 and the vector's pointer may be null.
        EXPECT_FALSE(b.RestoreState(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_EQ(b.GetText(kMainTitle), "defaults") << c.what;
        EXPECT_EQ(b.WriteCount(), writes) << c.what;
    }
}

TEST(ChartModel, DataAsTextGivesOneLineAPoint) {
    CChartModel m;
    m.SetText(kXAxisLabel, "Time");
    m.SetInt(kSubsets, 2);
    m.SetInt(kPoints, 3);
    m.SetInt(kDateTimeMode, 1);
    m.SetInt(kUsingXDataII, 1);
    m.SetTextElement(kSubsetLabels, 0, "Speed");
    m.SetTextElement(kSubsetLabels, 1, "Direction");
    // 2023-03-15 12:00:00 and ten minutes on.
    const double x0 = 45000.5, step = 1.0 / 144.0;
    m.SetArray(kXDataII, {x0, x0 + step, x0 + 2 * step, x0, x0 + step, x0 + 2 * step});
    // The first three values are Speed and the last three Direction. The missing one leaves its
    // field empty but keeps the tab, so later columns stay in place.
    m.SetArray(kYData, {0.25, kMissingValue, 1.5, 90, 180, 270});
    EXPECT_EQ(m.DataAsText(),
              "Time\tSpeed\tDirection\r\n"
              "2023-03-15 12:00:00\t0.25\t90\r\n"
              "2023-03-15 12:10:00\t\t180\r\n"
              "2023-03-15 12:20:00\t1.5\t270\r\n");
    // Only the subsets of the readout list.
    m.SetArray(kSubsetsInReadout, {1});
    m.SetInt(kDateTimeMode, 0);
    EXPECT_EQ(m.DataAsText().substr(0, 28), "Time\tDirection\r\n45000.5\t90\r\n");

    CScratchDir dir;
    std::string path = dir.File("data.txt");
    EXPECT_TRUE(m.ExportDataAsText(true, path));
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    // The file was read in binary mode, so its CR LF endings must match the text as well.
    EXPECT_EQ(ss.str(), m.DataAsText());
    // Without a window there is no clipboard, and a folder that is not there
    // takes no file.
    EXPECT_FALSE(m.ExportDataAsText(false, ""));
    EXPECT_FALSE(m.ExportDataAsText(true, dir.File("missing/data.txt")));
}

TEST(ChartModel, WithoutAWindowThePictureOperationsOnlyCount) {
    // The null parent means no window is made, yet the model works and is given back with
    // ChartDestroy at the end.
    CChartModel* m = ChartCreate(kObjectGraph, 0, ChartRect{}, nullptr, 3001);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->ControlId(), 3001);
    m->Reinitialize();
    m->ReinitializeLight();
    m->RebuildImage();
    EXPECT_EQ(m->FullReinitCount(), 1);
    EXPECT_EQ(m->LightReinitCount(), 1);
    double px = 1, py = 2, gx = 3, gy = 4;
    // Without a window there are no pixels to convert, so the call fails and leaves the outputs as
    // they were.
    EXPECT_FALSE(m->ConvertCoordinates(0, px, py, gx, gy, false, false, false));
    EXPECT_EQ(gx, 3.0);
    m->SetInt(kZoomed, 1);
    m->SetDouble(kZoomMaxY, 5);
    // Undoing a zoom clears the flag and also puts the zoom bounds back to 0.
    m->SendCommand(kCommandUndoZoom);
    EXPECT_EQ(m->GetInt(kZoomed), 0);
    EXPECT_EQ(m->GetDouble(kZoomMaxY), 0.0);
    m->SetArray(kLastMouseMove, {12, 34});
    // The cursor position is taken from the array of the last mouse move, x before y.
    EXPECT_EQ(m->CursorPosition().x, 12);
    EXPECT_EQ(m->CursorPosition().y, 34);
    ChartDestroy(m);
}
