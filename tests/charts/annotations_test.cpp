// Annotation lists on the chart model: colours, the list limit, the chart
// arrays and the record.
#include "documents/charts/annotations.h"

#include <gtest/gtest.h>

using namespace chart;

namespace {

// Both lists share one chart, so a test can change one and check that the arrays of the other kind
// stay as they were. GoogleTest builds a new fixture for each test, so no list entries or colour
// counters carry over.
class Annotations : public ::testing::Test {
  protected:
    void SetUp() override {
        horz.AttachChart(&chart, CAnnotations::kHorizontal);
        vert.AttachChart(&chart, CAnnotations::kVertical);
    }
    // Leaves the colour choice to the list and reuses the value, cut to an int, as the item: value
    // 3 gives item 3, which later GetItem checks rely on. Returns what Add returns, the new count
    // or -1.
    int AddAuto(CAnnotations& list, double value) {
        return list.Add("Cell", value, static_cast<int>(value), 0, CAnnotations::kLeastUsedColor);
    }
    // Declared before the lists that are given its address, so it is destroyed after them.
    CChartModel chart;
    CAnnotations horz, vert;
};

}  // namespace

TEST_F(Annotations, SixteenTakeTheTableColoursInOrderAndTheSeventeenthIsRefused) {
    for (int i = 0; i < 16; ++i) EXPECT_EQ(AddAuto(horz, i), i + 1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(horz.GetColor(i), CAnnotations::kColorTable[i]) << i;
    // Entries 6 and 15 of the table hold the same colour, so sixteen automatic annotations do not
    // get sixteen different colours.
    EXPECT_EQ(horz.GetColor(15), horz.GetColor(6));
    // The write count shows that a refused Add leaves the chart untouched, not just the list.
    uint64_t writes = chart.WriteCount();
    EXPECT_EQ(AddAuto(horz, 16), -1);
    EXPECT_EQ(horz.GetCount(), 16);
    EXPECT_EQ(chart.WriteCount(), writes);
}

TEST_F(Annotations, AFreedColourIsTakenAgainFirst) {
    AddAuto(vert, 1);
    AddAuto(vert, 2);
    AddAuto(vert, 3);
    // Remove returns the count that is left, here 2, and frees table entry 1. The next automatic
    // annotation lands at index 2 but takes entry 1, not entry 3.
    EXPECT_EQ(vert.Remove(1), 2);
    EXPECT_EQ(AddAuto(vert, 4), 3);
    EXPECT_EQ(vert.GetColor(2), CAnnotations::kColorTable[1]);
    EXPECT_EQ(vert.Remove(3), -1);
    EXPECT_EQ(vert.Remove(-1), -1);
    EXPECT_EQ(vert.GetColor(3), -1);
    EXPECT_EQ(vert.GetItem(3), -1);
    // Items 1, 2, 3 lost the middle one, so index 1 now holds item 3.
    EXPECT_EQ(vert.GetItem(1), 3);
    EXPECT_EQ(vert.GetAt(3), nullptr);
}

TEST_F(Annotations, AColourOfItsOwnNeverTakesACounterBelowZero) {
    // Not counted when added, and the counter stays at 0 when removed: the
    // colour is handed out again at once.
    EXPECT_EQ(horz.Add("Own", 1.0, 1, 0, CAnnotations::kColorTable[0]), 1);
    EXPECT_EQ(horz.GetUseCount(0), 0);
    EXPECT_EQ(horz.Remove(0), 0);
    EXPECT_EQ(horz.GetUseCount(0), 0);
    AddAuto(horz, 2);
    EXPECT_EQ(horz.GetColor(0), CAnnotations::kColorTable[0]);
    // Removing an explicit colour that was handed out frees it once.
    EXPECT_EQ(horz.Add("Own", 3.0, 3, 0, CAnnotations::kColorTable[0]), 2);
    // The counter follows the colour, not who asked for it: removing the explicit annotation takes
    // it from 1 to 0 although the automatic one at index 0 still shows that colour. Removing that
    // one next must leave it at 0.
    EXPECT_EQ(horz.Remove(1), 1);
    EXPECT_EQ(horz.GetUseCount(0), 0);
    EXPECT_EQ(horz.Remove(0), 0);
    EXPECT_EQ(horz.GetUseCount(0), 0);
    EXPECT_EQ(AddAuto(horz, 4), 1);
    EXPECT_EQ(horz.GetColor(0), CAnnotations::kColorTable[0]);
}

TEST_F(Annotations, TheListIsPushedIntoTheArraysOfItsKind) {
    horz.Add("|lLevel", 2.5, 7, kLineThinDot, 0x808080);
    horz.Add("Second", 4.0, 9, 0, 0x0000FF);
    vert.Add("|bCursor", 45000.25, 11, 0, 0);
    EXPECT_EQ(chart.Numbers(kHorzLineAnnotation), (std::vector<double>{2.5, 4.0}));
    EXPECT_EQ(chart.Texts(kHorzLineAnnotationText),
              (std::vector<std::string>{"|lLevel", "Second"}));
    // kLineThinDot arrives in the type array as 8.
    EXPECT_EQ(chart.Numbers(kHorzLineAnnotationType), (std::vector<double>{8, 0}));
    EXPECT_EQ(chart.Numbers(kHorzLineAnnotationColor), (std::vector<double>{0x808080, 0x0000FF}));
    EXPECT_EQ(chart.Numbers(kHorzLineAnnotationFlag), (std::vector<double>{1, 1}));
    EXPECT_EQ(chart.Numbers(kVertLineAnnotation), (std::vector<double>{45000.25}));
    // The item stays with the list.
    EXPECT_EQ(horz.GetItem(1), 9);
    // The arrays must shrink with the list, with no old tail left behind, and the remaining
    // annotation is renumbered from index 1 to 0.
    horz.Remove(0);
    EXPECT_EQ(chart.Numbers(kHorzLineAnnotation), (std::vector<double>{4.0}));
    EXPECT_EQ(chart.Texts(kHorzLineAnnotationText), (std::vector<std::string>{"Second"}));
    EXPECT_EQ(horz.GetAt(0)->m_index, 0);
    horz.RemoveAll();
    EXPECT_TRUE(chart.Numbers(kHorzLineAnnotation).empty());
    EXPECT_EQ(chart.Numbers(kVertLineAnnotation).size(), 1u);
}

TEST_F(Annotations, RemoveAllOnAnEmptyListTouchesNothing) {
    // This element was written straight to the chart and does not belong to the list, so clearing
    // an empty list must not wipe it.
    chart.SetElement(kHorzLineAnnotation, 0, 1.0);  // e.g. a flag legend
    uint64_t writes = chart.WriteCount();
    horz.RemoveAll();
    EXPECT_EQ(chart.WriteCount(), writes);
    EXPECT_EQ(chart.Numbers(kHorzLineAnnotation).size(), 1u);
}

TEST_F(Annotations, TheRecordAndItsReadBack) {
    horz.Add("A", 1.5, 7, 2, CAnnotations::kLeastUsedColor);
    CArchive out;
    horz.Serialize(out);
    // Numbers are little-endian and the text has a length byte in front. The double 1.5 is
    // 0x3FF8000000000000, so its last two bytes are F8 3F.
    const std::vector<uint8_t> expect = {
        0x01, 0x00,                                      // count
        0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // index, kind
        0x01, 'A',                                       // text
        0x80, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,  // colour, type
        0x01, 0x00, 0x00, 0x00,                          // flag
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F,  // value 1.5
        0x07, 0x00, 0x00, 0x00,                          // item
    };
    EXPECT_EQ(out.Bytes(), expect);

    // Read back, the counters start again: the first automatic colour is
    // table entry 0 although a loaded annotation has it.
    CChartModel other;
    CAnnotations loaded;
    loaded.AttachChart(&other, CAnnotations::kHorizontal);
    CArchive in(out.Bytes().data(), out.Bytes().size());
    loaded.Serialize(in);
    ASSERT_EQ(loaded.GetCount(), 1);
    EXPECT_EQ(loaded.GetColor(0), 0x000080);
    EXPECT_EQ(loaded.GetItem(0), 7);
    EXPECT_EQ(loaded.GetAt(0)->m_value, 1.5);
    loaded.Apply();
    EXPECT_EQ(other.Numbers(kHorzLineAnnotation), (std::vector<double>{1.5}));
    AddAuto(loaded, 2.0);
    EXPECT_EQ(loaded.GetColor(1), 0x000080);

    // More than sixteen in a file are refused.
    CArchive many;
    // All seventeen records follow the count, so the read is refused for the count and not for
    // running out of data.
    many.WriteCount(17);
    for (int i = 0; i < 17; ++i) CPEAnnotation().Serialize(many);
    CArchive bad(many.Bytes().data(), many.Bytes().size());
    EXPECT_THROW(loaded.Serialize(bad), CArchiveError);
    // The loaded annotation and the automatic one are still counted after the failed read.
    EXPECT_EQ(loaded.GetCount(), 2);
}
