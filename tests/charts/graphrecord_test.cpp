// The graph's workspace record: a round trip through a file, its layout,
// the chart state block, and the bounds of what is read.
#include <gtest/gtest.h>

#include <functional>

#include "documents/charts/pegraph.h"
#include "tests/fixtures/fixtures.h"

using namespace chart;

namespace {

// A graph whose catalogue gives the plot type of an axis by its first
// series: series 10 to 19 are plot 1, 20 to 29 plot 2, and so on.
class CCatalogueGraph : public CPEGraph {
  public:
    int PlotTypeOfSubsets(const CPEAxis& axis) const override {
        // Integer division drops the last digit: 10 gives 1 and 21 gives 2. Only the first subset
        // counts, and an axis without subsets has no plot type, hence -1.
        return axis.m_subsets.empty() ? -1 : axis.m_subsets.front().m_key / 10;
    }
};

// Fills a graph with values that differ from the defaults, so that a field lost on the way through
// the record shows up. It returns void because ASSERT_TRUE needs that.
void BuildGraph(CPEGraph& g) {
    ASSERT_TRUE(g.CreateChart(kObjectGraph, nullptr, 3000));
    g.SetupChart();
    g.SetGridPosition(0, 0);
    g.SetXRange(1, 3, 45000.0, 45002.5);
    // Plot type 1 agrees with the keys 10 and 11 below, and type 2 with key 21, so CCatalogueGraph
    // finds the same types again after loading.
    CPEAxis* speed = g.AddAxis(1, -1);
    speed->SetLabels("Speed (m/s)", "Direction (deg)");
    speed->SetLeftRange(1, 0, 0, 2);
    // The left side is automatic and the right side fixed, so mixing up the two sides would be
    // noticed.
    speed->SetRightRange(1, 3, 0, 360);
    speed->AddSubset(10)->SetStyle("Speed 5", 0x008000, 0x008000, 0, 0, 3);
    CPESubset* dir = speed->AddSubset(11, true);
    dir->SetStyle("Direction 5", 0xFF0000, 0xFF0000, 0, 0, 3);
    dir->SetCell(4, -1);
    CPEAxis* status = g.AddAxis(2, -1);
    status->SetLabels("Status");
    status->SetLeftRange(1, 3, 0, 5);
    CPESubset* flag = status->AddSubset(21);
    flag->SetStyle("Bad power", 0x0000FF, 0x0000FF, 2, 0, 3);
    // The two flags differ, which shows whether they are stored in the right order.
    flag->SetListFlags(true, false);
    g.ApplyAxes();
    g.GetChart()->SetText(kMainTitle, "Current and sensor data");
    // Switched on here so that storing has something to switch off.
    g.GetChart()->SetInt(kCursorMode, kCursorModeVertLine);
    g.m_horzAnnotations.Add("Cell 5", 12.5, 4, 0, CAnnotations::kLeastUsedColor);
    // Two annotations with the same text at different positions: both are kept, since the text is
    // not a key.
    g.m_vertAnnotations.Add("|bMark", 45001.0, 144, 0, 0x0000FF);
    g.m_vertAnnotations.Add("|bMark", 45001.5, 216, 0, CAnnotations::kLeastUsedColor);
}

// Serialize writes when the archive was made empty and reads when it was made from bytes. Storing
// also changes the graph: its cursor mode is 0 afterwards.
std::vector<uint8_t> Store(CPEGraph& g) {
    CArchive ar;
    g.Serialize(ar);
    return ar.Bytes();
}

}  // namespace

TEST(GraphRecord, RoundTripThroughAFileKeepsAxesSubsetsAnnotationsAndLook) {
    CCatalogueGraph a;
    BuildGraph(a);
    CScratchDir dir;
    std::string path = dir.File("graph.qpw");
    {
        CArchive ar;
        a.Serialize(ar);
        ar.SaveToFile(path);
    }
    // The cursor is off in the stored state.
    EXPECT_EQ(a.GetChart()->GetInt(kCursorMode), 0);

    CCatalogueGraph b;
    ASSERT_TRUE(b.CreateChart(kObjectGraph, nullptr, 3001));
    // The id 3001 and this title must both give way to the stored ones, which proves that loading
    // overwrites what the graph already had.
    b.GetChart()->SetText(kMainTitle, "replaced");
    CArchive in = CArchive::LoadFromFile(path);
    b.Serialize(in);
    // Nothing may be left over: the reader has to consume exactly what the writer produced.
    EXPECT_EQ(in.Remaining(), 0u);

    EXPECT_EQ(b.m_controlId, 3000);
    EXPECT_EQ(b.m_x.mode, 3);
    EXPECT_EQ(b.m_x.max, 45002.5);
    ASSERT_EQ(b.GetAxisCount(), 2);
    const CPEAxis& speed = b.m_axes.front();
    EXPECT_EQ(speed.m_plotType, 1);  // from the subsets' keys
    EXPECT_EQ(speed.m_leftLabel, "Speed (m/s)");
    EXPECT_EQ(speed.m_rightMax, 360.0);
    // Of the two subsets only "Direction 5" was added on the right side, so the count is 1.
    EXPECT_EQ(speed.m_rightSubsets, 1);
    ASSERT_EQ(speed.m_subsets.size(), 2u);
    EXPECT_EQ(speed.m_subsets.back().m_name, "Direction 5");
    EXPECT_EQ(speed.m_subsets.back().m_cell, 4);
    EXPECT_TRUE(speed.m_subsets.back().m_right);
    // The record holds no chart pointer, so loading has to connect the subsets to the chart of the
    // graph that reads them.
    EXPECT_EQ(speed.m_subsets.back().m_chart, b.GetChart());
    const CPEAxis& status = b.m_axes.back();
    EXPECT_EQ(status.m_plotType, 2);
    EXPECT_EQ(status.m_axisIndex, 1);
    EXPECT_EQ(status.m_rightLabel, "");
    EXPECT_FALSE(status.m_subsets.front().m_secondList);
    EXPECT_EQ(status.m_subsets.front().m_method, 2);

    ASSERT_EQ(b.m_vertAnnotations.GetCount(), 2);
    // The point index comes back along with the position: 1.5 days at 144 points a day is 216.
    EXPECT_EQ(b.m_vertAnnotations.GetItem(1), 216);
    // The request for the least used colour is resolved to a real one; in an empty list that is
    // the first entry of the table.
    EXPECT_EQ(b.m_horzAnnotations.GetColor(0), CAnnotations::kColorTable[0]);
    CChartModel& c = *b.GetChart();
    EXPECT_EQ(c.GetText(kMainTitle), "Current and sensor data");
    EXPECT_EQ(c.GetText(kXAxisLabel), "Time");
    EXPECT_EQ(c.AxisText(kYAxisLabel, 1), "Status");
    // Loading also hands the annotation positions on to the chart, beyond filling the graph's own
    // lists.
    EXPECT_EQ(c.Numbers(kVertLineAnnotation), (std::vector<double>{45001.0, 45001.5}));
    EXPECT_EQ(c.Numbers(kHorzLineAnnotation), (std::vector<double>{12.5}));
    // The stored record reads back to the same bytes.
    CPEGraph d;
    // This graph is built anew and has not been through a file, so equal bytes mean that the
    // reload neither lost nor added anything. It lacks the catalogue, which does not matter
    // because the plot type is not stored.
    BuildGraph(d);
    EXPECT_EQ(Store(b), Store(d));
    // So the plot commands find the shown plots again.
    EXPECT_EQ(b.FindAxisIndex(2, -1), 1);
    // Adding a plot that is already shown takes it away instead: the call returns null and the
    // count drops from 2 to 1. It works only if the plot types were restored.
    EXPECT_EQ(b.AddAxis(2, -1), nullptr);
    EXPECT_EQ(b.GetAxisCount(), 1);
    a.DestroyChart();
    b.DestroyChart();
    d.DestroyChart();
}

// Reads the record field by field with the plain archive calls. Existing files depend on this
// order and on the widths, which a round trip alone would not check, since writer and reader could
// change together.
TEST(GraphRecord, LayoutOfTheRecord) {
    CPEGraph g;
    ASSERT_TRUE(g.CreateChart(kObjectGraph, nullptr, 3004));
    g.SetGridPosition(1, 2);
    g.SetXRange(1, 3, 1.0, 2.0);
    // The axis gets no labels, range or style, so the expectations below also pin the default
    // values that are stored.
    g.AddAxis(5, -1)->AddSubset(7);
    std::vector<uint8_t> bytes = Store(g);
    CArchive ar(bytes.data(), bytes.size());
    // The fixed head: control id, grid row and column, then type, mode and limits of the X range.
    EXPECT_EQ(ar.ReadI32(), 3004);
    EXPECT_EQ(ar.ReadI32(), 1);
    EXPECT_EQ(ar.ReadI32(), 2);
    EXPECT_EQ(ar.ReadI32(), 1);
    EXPECT_EQ(ar.ReadI32(), 3);
    EXPECT_EQ(ar.ReadF64(), 1.0);
    EXPECT_EQ(ar.ReadF64(), 2.0);
    EXPECT_EQ(ar.ReadU16(), 1);  // axes
    EXPECT_EQ(ar.ReadI32(), 0);  // axis index
    EXPECT_EQ(ar.ReadI32(), 0);  // first subset
    EXPECT_EQ(ar.ReadI32(), 0);  // right subsets
    EXPECT_EQ(ar.ReadString(), "** No data **");
    EXPECT_EQ(ar.ReadString(), "** No data **");
    for (int i = 0; i < 2; ++i) ar.ReadI32();  // left type and mode
    EXPECT_EQ(ar.ReadF64(), 0.0);
    EXPECT_EQ(ar.ReadF64(), 100.0);
    // The right side has the same shape as the left: two integers, then two doubles.
    for (int i = 0; i < 2; ++i) ar.ReadI32();
    for (int i = 0; i < 2; ++i) ar.ReadF64();
    EXPECT_EQ(ar.ReadU16(), 1);  // subsets
    EXPECT_EQ(ar.ReadI32(), 0);  // chart index
    EXPECT_EQ(ar.ReadI32(), 7);  // key
    EXPECT_EQ(ar.ReadI32(), 0);  // cell
    EXPECT_EQ(ar.ReadI32(), 0);  // right side
    EXPECT_EQ(ar.ReadI32(), 1);  // first list
    EXPECT_EQ(ar.ReadI32(), 1);  // second list
    EXPECT_EQ(ar.ReadString(), "Subset");
    // The last five integers follow the arguments of SetStyle after the name: two colours, then
    // three style numbers.
    EXPECT_EQ(ar.ReadI32(), 0xFFFFFF);
    EXPECT_EQ(ar.ReadI32(), 0xFFFFFF);
    EXPECT_EQ(ar.ReadI32(), 0);
    EXPECT_EQ(ar.ReadI32(), 0);
    EXPECT_EQ(ar.ReadI32(), 3);
    EXPECT_EQ(ar.ReadU16(), 0);  // horizontal annotations
    EXPECT_EQ(ar.ReadU16(), 0);  // vertical annotations
    // The state block comes last behind its own length, so the length must equal everything that
    // remains.
    uint32_t size = ar.ReadU32();
    EXPECT_EQ(size, ar.Remaining());
    EXPECT_EQ(g.GetChart()->SaveState().size(), size);
    g.DestroyChart();
}

TEST(GraphRecord, ADamagedStateBlockIsSkippedAndTheChartKeepsItsDefaults) {
    CPEGraph a;
    BuildGraph(a);
    std::vector<uint8_t> bytes = Store(a);
    std::vector<uint8_t> state = a.GetChart()->SaveState();
    // The state block ends the record, so its start is the total size minus its own size. This
    // holds only while nothing is stored after it.
    size_t at = bytes.size() - state.size();
    // The block starts with its magic at offset 0, the version at 4 and the length at 8. Each case
    // changes one of them and leaves the rest of the record intact.
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"another magic", [&](std::vector<uint8_t>& b) { b[at] ^= 0xFF; }},
        {"another version", [&](std::vector<uint8_t>& b) { b[at + 4] = 9; }},
        {"a wrong length", [&](std::vector<uint8_t>& b) { b[at + 8] ^= 0x01; }},
    };
    for (const Case& c : cases) {
        // A new copy for each case, so that the damages do not add up.
        std::vector<uint8_t> damaged = bytes;
        c.damage(damaged);
        CPEGraph b;
        ASSERT_TRUE(b.CreateChart(kObjectGraph, nullptr, 3001));
        b.GetChart()->SetText(kMainTitle, "defaults");
        CArchive ar(damaged.data(), damaged.size());
        // Must not throw: a bad block is skipped by means of its outer length, while the bad
        // counts and indices of the next test make the whole load fail.
        b.Serialize(ar);
        EXPECT_EQ(b.GetChart()->GetText(kMainTitle), "defaults") << c.what;
        EXPECT_EQ(b.GetAxisCount(), 2) << c.what;
        // The annotation lists are applied all the same.
        EXPECT_EQ(b.GetChart()->Numbers(kVertLineAnnotation).size(), 2u) << c.what;
        b.DestroyChart();
    }
    a.DestroyChart();
}

TEST(GraphRecord, CountsAndIndicesAreCheckedWhenRead) {
    CPEGraph a;
    BuildGraph(a);
    const std::vector<uint8_t> good = Store(a);
    // Replaces the first skip bytes of a good record with what front writes and keeps the rest, so
    // the changed field is the only possible reason for a failure.
    auto rewrite = [&](const std::function<void(CArchive&)>& front, size_t skip) {
        CArchive ar;
        front(ar);
        ar.WriteBytes(good.data() + skip, good.size() - skip);
        return ar.Bytes();
    };
    // The fixed fields ahead of the axis count take 36 bytes.
    const size_t kHead = 4 * 5 + 8 * 2;
    // Writes the same values as BuildGraph except for the row, which makes 3000 bytes of nothing
    // else to blame: any row other than a valid one is the sole fault.
    auto head = [&](CArchive& ar, int row) {
        ar.WriteI32(3000);
        ar.WriteI32(row);
        ar.WriteI32(0);
        ar.WriteI32(1);
        ar.WriteI32(3);
        ar.WriteF64(45000.0);
        ar.WriteF64(45002.5);
    };
    // One axis with the given index, first subset, right count and subsets.
    auto axis = [](CArchive& ar, int index, int first, int right, uint32_t subsets) {
        ar.WriteI32(index);
        ar.WriteI32(first);
        ar.WriteI32(right);
        ar.WriteString("L");
        ar.WriteString("R");
        for (int i = 0; i < 2; ++i) {
            ar.WriteI32(1);
            ar.WriteI32(0);
            ar.WriteF64(0);
            ar.WriteF64(1);
        }
        ar.WriteCount(subsets);
        // Default subsets are well formed, so a case with many of them fails by their number and
        // not by their content.
        for (uint32_t i = 0; i < subsets; ++i) CPESubset().Serialize(ar);
    };
    auto tail = [](CArchive& ar, uint32_t annotations, uint32_t stateSize) {
        ar.WriteCount(annotations);
        for (uint32_t i = 0; i < annotations; ++i) CPEAnnotation().Serialize(ar);
        ar.WriteCount(0);
        // Writes just the size and no state bytes. Zero therefore ends a complete record, while
        // 1000 promises data that is not there.
        ar.WriteU32(stateSize);
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"grid row", rewrite([&](CArchive& ar) { head(ar, 99); }, kHead)});
    cases.push_back({"grid row below 0", rewrite([&](CArchive& ar) { head(ar, -1); }, kHead)});
    // The 17 axes are all really written, so the load cannot fail merely by running out of bytes.
    cases.push_back({"17 axes", [&] {
                         CArchive ar;
                         head(ar, 0);
                         ar.WriteCount(17);
                         for (int i = 0; i < 17; ++i) axis(ar, 0, 0, 0, 0);
                         tail(ar, 0, 0);
                         return ar.Bytes();
                     }()});
    auto oneAxis = [&](int index, int first, int right, uint32_t subsets, uint32_t annotations,
                       uint32_t stateSize) {
        CArchive ar;
        head(ar, 0);
        ar.WriteCount(1);
        axis(ar, index, first, right, subsets);
        tail(ar, annotations, stateSize);
        return ar.Bytes();
    };
    // The cases from here start from the arguments 0, 0, 0, 1, 0, 0 and push one of them just past
    // what is allowed.
    cases.push_back({"axis index 16", oneAxis(16, 0, 0, 1, 0, 0)});
    cases.push_back({"first subset below 0", oneAxis(0, -1, 0, 1, 0, 0)});
    cases.push_back({"257 subsets", oneAxis(0, 0, 0, 257, 0, 0)});
    cases.push_back({"more right subsets than subsets", oneAxis(0, 0, 2, 1, 0, 0)});
    cases.push_back({"17 annotations", oneAxis(0, 0, 0, 1, 17, 0)});
    cases.push_back({"state beyond the file", oneAxis(0, 0, 0, 1, 0, 1000)});
    {
        // A state block beyond the workspace file's limit, whatever follows.
        std::vector<uint8_t> big = oneAxis(0, 0, 0, 1, 0, WorkspaceLimits::kChartStateBytes + 1);
        // Supplies as many bytes as the size announces, so the limit is the only reason to refuse
        // the block.
        big.resize(big.size() + WorkspaceLimits::kChartStateBytes + 1);
        cases.push_back({"state above its limit", big});
    }
    // Fifty bytes are the head of 36, the axis count of 2 and three integers of 4, so the data
    // ends right before the first label.
    cases.push_back({"cut short", std::vector<uint8_t>(good.begin(), good.begin() + 50)});
    // A subset index beyond every axis.
    {
        CArchive ar;
        head(ar, 0);
        ar.WriteCount(1);
        axis(ar, 0, 0, 0, 0);
        std::vector<uint8_t> b = ar.Bytes();
        // The axis was written with a count of zero in its last two bytes. The low byte comes
        // first, so setting it to 1 announces the subset appended below.
        b[b.size() - 2] = 1;  // one subset follows
        CArchive s;
        CPESubset sub;
        // As the index of a subset 4096 is refused, although an axis may name it as its first
        // subset, as the well-formed record below does.
        sub.m_chartIndex = 4096;
        sub.Serialize(s);
        b.insert(b.end(), s.Bytes().begin(), s.Bytes().end());
        CArchive t;
        tail(t, 0, 0);
        b.insert(b.end(), t.Bytes().begin(), t.Bytes().end());
        cases.push_back({"subset index", b});
    }
    // The well-formed one of these shapes loads.
    {
        CPEGraph b;
        ASSERT_TRUE(b.CreateChart(kObjectGraph, nullptr, 3001));
        // Takes the values at the edge: axis index 15, first subset 4096, one right subset of one,
        // 16 annotations and an empty state. It guards against checks that are too strict.
        std::vector<uint8_t> ok = oneAxis(15, 4096, 1, 1, 16, 0);
        CArchive ar(ok.data(), ok.size());
        EXPECT_NO_THROW(b.Serialize(ar));
        EXPECT_EQ(b.m_horzAnnotations.GetCount(), 16);
        b.DestroyChart();
    }
    for (const Case& c : cases) {
        // A refused load may stop halfway, so a graph is not used for a second case.
        CPEGraph b;
        ASSERT_TRUE(b.CreateChart(kObjectGraph, nullptr, 3001));
        CArchive ar(c.bytes.data(), c.bytes.size());
        EXPECT_THROW(b.Serialize(ar), CArchiveError) << c.what;
        b.DestroyChart();
    }
    a.DestroyChart();
}
