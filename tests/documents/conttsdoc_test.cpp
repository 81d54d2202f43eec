#include "documents/conttsdoc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/userprompt.h"
#include "tests/documents/recordingapp.h"
#include "tests/fixtures/currentplanfile.h"
#include "tests/fixtures/fixtures.h"

namespace {

constexpr float kMissing = -99999.0f;
constexpr int kBeams = 3;
constexpr int kCells = 4;
constexpr int kInterval = 60;  // s

// The fixture clock of 2009-06-01 12:00:00 plus s seconds (less than a day).
FixtureClock ClockAt(int s) {
    FixtureClock c;
    c.hour = 12 + s / 3600;
    c.minute = s / 60 % 60;
    c.second = s % 60;
    return c;
}

CSystemTime At(int s, int ms = 0) {
    const FixtureClock c = ClockAt(s);
    CSystemTime t;
    t.wYear = static_cast<uint16_t>(c.year);
    t.wMonth = static_cast<uint16_t>(c.month);
    t.wDay = static_cast<uint16_t>(c.day);
    t.wHour = static_cast<uint16_t>(c.hour);
    t.wMinute = static_cast<uint16_t>(c.minute);
    t.wSecond = static_cast<uint16_t>(c.second);
    t.wMilliseconds = static_cast<uint16_t>(ms);
    return t;
}

// Profile i of a classic plan: in XYZ coordinates the X velocity (beam 1) of
// cell c is 100 (i + 1) + 10 c mm/s, its amplitude 50 + i + c counts; the
// temperature 10 + 0.01 i degrees.
FixtureProfile ClassicProfile(int i, int seconds) {
    FixtureProfile p(kBeams, kCells);
    for (int b = 0; b < kBeams; ++b)
        for (int c = 0; c < kCells; ++c) {
            p.Vel(b, c) = static_cast<int16_t>(100 * (i + 1) + 10 * c + b);
            p.Amp(b, c) = static_cast<uint8_t>(50 + i + c + b);
        }
    p.clock = ClockAt(seconds);
    return p;
}

FixtureSensorWords ClassicSensor(int i) {
    FixtureSensorWords s;
    s.temperature = static_cast<int16_t>(1000 + i);
    return s;
}

FixtureBytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return FixtureBytes(std::istreambuf_iterator<char>(in), {});
}

double VelX(int i, int c) { return 0.001 * (100 * (i + 1) + 10 * c); }

float ValueAt(const CGraphData& g, int type, int cell, int bin) {
    const double* times = nullptr;
    const float* values = nullptr;
    if (g.GetSeries(&times, &values, type, cell) <= bin || !values) return 12345.0f;
    return values[bin];
}

double TimeAt(const CGraphData& g, int bin) {
    const double* times = nullptr;
    const float* values = nullptr;
    if (g.GetSeries(&times, &values, 0, 0) <= bin || !times) return 0.0;
    return times[bin];
}

struct DocFixture {
    CRecordingApp app;
    COndrelGUIDoc* ws = app.NewWorkspace();
    CScriptedPrompt prompt;
    CScratchDir dir;

    // A classic plan with profile i at each of the given seconds.
    std::string WriteClassic(const std::vector<int>& seconds, const char* name = "plan.klp",
                             FixtureCurrentPlan plan = {}) {
        plan.beams = kBeams;
        plan.cells = kCells;
        plan.measurementInterval = kInterval;
        CCurrentPlanWriter w(plan);
        for (size_t i = 0; i < seconds.size(); ++i)
            w.Profile(ClassicProfile(static_cast<int>(i), seconds[i]),
                      ClassicSensor(static_cast<int>(i)));
        const std::string path = dir.File(name);
        EXPECT_TRUE(w.WriteTo(path));
        return path;
    }

    // Opens with the plan times of the file's span and the wanted span.
    bool Open(CContTSDoc& doc, const std::string& path, CSystemTime from = {},
              CSystemTime to = {}) {
        return doc.OpenDataFile(path, At(0), At(3600), from, to, nullptr);
    }
};

// ---------------------------------------------------------------------------
// Binning

// Two ensembles per bin (averaging over two samples of 60 s): means of the
// pairs, a bin without ensembles where the data have a gap, and a velocity
// of -9 m/s taken as the libraries' missing value.
TEST(CurrentDocument, BinsKnownValuesIntoKnownBins) {
    DocFixture f;
    const std::string path = f.WriteClassic({0, 60, 120, 180, 360, 420, 480});
    CContTSDoc doc;
    doc.m_viewSettings.AveragingMode = 0;
    doc.m_viewSettings.AveragingSamples = 2;
    doc.m_viewSettings.ShowDataGaps = 1;
    ASSERT_TRUE(f.Open(doc, path));
    EXPECT_TRUE(f.prompt.Texts().empty());
    EXPECT_EQ(doc.GetBinInterval(), 120);

    const CGraphData& g = doc.GetGraphData();
    ASSERT_EQ(doc.GetBinCount(), 5);
    EXPECT_EQ(doc.GetProfileCount(), 5);
    const int kVelX = 5, kAmp1 = 17, kTemperature = 28;
    for (int c = 0; c < kCells; ++c) {
        SCOPED_TRACE(c);
        EXPECT_NEAR(ValueAt(g, kVelX, c, 0), (VelX(0, c) + VelX(1, c)) / 2, 1e-6);
        EXPECT_NEAR(ValueAt(g, kVelX, c, 1), (VelX(2, c) + VelX(3, c)) / 2, 1e-6);
        EXPECT_NEAR(ValueAt(g, kVelX, c, 3), (VelX(4, c) + VelX(5, c)) / 2, 1e-6);
        EXPECT_NEAR(ValueAt(g, kVelX, c, 4), VelX(6, c), 1e-6);
        EXPECT_FLOAT_EQ(ValueAt(g, kAmp1, c, 0), 50.5f + c);
        // The gap of three intervals (240 and 300 s) is a bin of nothing.
        for (int type = 0; type <= 26; ++type) EXPECT_EQ(ValueAt(g, type, c, 2), kMissing);
    }
    EXPECT_NEAR(ValueAt(g, kTemperature, 0, 0), 10.005, 1e-5);
    EXPECT_EQ(ValueAt(g, kTemperature, 0, 2), kMissing);
    // A bin carries the time of its last ensemble; the gap bin its own.
    EXPECT_DOUBLE_EQ(TimeAt(g, 0), At(60).ToVariantTimeMs());
    EXPECT_DOUBLE_EQ(TimeAt(g, 2), At(300).ToVariantTimeMs());
    EXPECT_DOUBLE_EQ(TimeAt(g, 4), At(480).ToVariantTimeMs());

    // Statistics of the profile stream: bins, skipped records, gaps.
    const CDataInfo& stream = f.ws->m_rawFileInfo.m_stream1;
    EXPECT_EQ(stream.m_counters[0], 5);
    EXPECT_EQ(stream.m_counters[1], 0);
    EXPECT_EQ(stream.m_counters[5], 2);
}

TEST(CurrentDocument, MinusNineIsTheMissingValue) {
    DocFixture f;
    FixtureCurrentPlan plan;
    plan.beams = kBeams;
    plan.cells = kCells;
    plan.measurementInterval = kInterval;
    CCurrentPlanWriter w(plan);
    FixtureProfile p = ClassicProfile(0, 0);
    p.Vel(0, 1) = -9000;  // -9 m/s
    w.Profile(p).Profile(ClassicProfile(1, 60));
    const std::string path = f.dir.File("m.klp");
    ASSERT_TRUE(w.WriteTo(path));
    CContTSDoc doc;
    ASSERT_TRUE(f.Open(doc, path));
    ASSERT_EQ(doc.GetBinCount(), 2);
    EXPECT_EQ(ValueAt(doc.GetGraphData(), 5, 1, 0), kMissing);
    EXPECT_NEAR(ValueAt(doc.GetGraphData(), 5, 0, 0), VelX(0, 0), 1e-6);
    EXPECT_NEAR(ValueAt(doc.GetGraphData(), 5, 1, 1), VelX(1, 1), 1e-6);
}

// With data gaps hidden the gap bins hold what the records hold then: the
// ensemble after the gap. The command toggles the switch and bins again.
TEST(CurrentDocument, ShowDataGapsCommandBinsAgain) {
    DocFixture f;
    const std::string path = f.WriteClassic({0, 60, 240, 300});
    CContTSDoc doc;
    doc.m_viewSettings.ShowDataGaps = 1;
    ASSERT_TRUE(f.Open(doc, path));
    ASSERT_EQ(doc.GetBinCount(), 6);
    EXPECT_EQ(ValueAt(doc.GetGraphData(), 5, 0, 2), kMissing);

    CCmdUI ui(CContTSDoc::kCmdShowDataGaps);
    ASSERT_TRUE(doc.OnUpdateCmdUI(ui));
    EXPECT_EQ(ui.m_checked, true);
    f.app.m_log.clear();
    ASSERT_TRUE(doc.OnCmdMsg(CContTSDoc::kCmdShowDataGaps));
    EXPECT_EQ(doc.m_viewSettings.ShowDataGaps, 0);
    ASSERT_EQ(doc.GetBinCount(), 6);
    for (int bin : {2, 3}) EXPECT_NEAR(ValueAt(doc.GetGraphData(), 5, 0, bin), VelX(2, 0), 1e-6);
    EXPECT_NEAR(ValueAt(doc.GetGraphData(), 28, 0, 3), 10.02, 1e-5);
    ASSERT_GE(f.app.m_log.size(), 5u);
    EXPECT_EQ(f.app.m_log.front(), "Wait");
    EXPECT_EQ(f.app.m_log[1], "Begin Updating...  ");
    EXPECT_EQ(f.app.m_log[2], "Step 0");
    EXPECT_EQ(f.app.m_log[f.app.m_log.size() - 3], "Step 100");
    EXPECT_EQ(f.app.m_log[f.app.m_log.size() - 2], "End");
    EXPECT_EQ(f.app.m_log.back(), "EndWait");
    CCmdUI off(CContTSDoc::kCmdShowDataGaps);
    doc.OnUpdateCmdUI(off);
    EXPECT_EQ(off.m_checked, false);
}

// A span that starts and ends inside the file: only its records, and the
// caller's span as shown.
TEST(CurrentDocument, SpanInsideTheFile) {
    DocFixture f;
    std::vector<int> seconds;
    for (int i = 0; i < 10; ++i) seconds.push_back(60 * i);
    const std::string path = f.WriteClassic(seconds);
    CContTSDoc doc;
    CSystemTime from = At(120), to = At(300);
    ASSERT_TRUE(doc.OpenDataFile(path, At(0), At(540), from, to, nullptr));
    EXPECT_EQ(doc.GetShownStart(), At(120));
    EXPECT_EQ(doc.GetShownStop(), At(300));
    EXPECT_EQ(doc.GetStartTime(), At(120));
    EXPECT_EQ(doc.GetEndTime(), At(300));
    EXPECT_EQ(doc.EstimateBinCount(), 4);
    ASSERT_EQ(doc.GetBinCount(), 4);
    for (int bin = 0; bin < 4; ++bin)
        EXPECT_NEAR(ValueAt(doc.GetGraphData(), 5, 2, bin), VelX(bin + 2, 2), 1e-6);
    EXPECT_DOUBLE_EQ(TimeAt(doc.GetGraphData(), 3), At(300).ToVariantTimeMs());
    EXPECT_EQ(doc.GetTitle(), "plan:curr(raw)");
    EXPECT_EQ(doc.m_strSavedTitle, "plan:curr(raw)");

    // Without a span the file's first and last records bound it.
    CContTSDoc whole;
    CSystemTime none1, none2;
    ASSERT_TRUE(whole.OpenDataFile(path, At(0), At(540), none1, none2, nullptr));
    EXPECT_EQ(none1, At(0));
    EXPECT_EQ(none2, At(540));
    EXPECT_EQ(whole.GetBinCount(), 10);
}

TEST(CurrentDocument, ProgressGrowsToOneHundred) {
    DocFixture f;
    std::vector<int> seconds;
    for (int i = 0; i < 20; ++i) seconds.push_back(60 * i);
    const std::string path = f.WriteClassic(seconds);
    CContTSDoc doc;
    std::vector<int> steps;
    CSystemTime from, to;
    ASSERT_TRUE(doc.OpenDataFile(path, At(0), At(1140), from, to,
                                 [&](int p) { steps.push_back(p); }));
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps.front(), 0);
    EXPECT_EQ(steps.back(), 100);
    for (size_t i = 1; i < steps.size(); ++i) EXPECT_GT(steps[i], steps[i - 1]);
}

// ---------------------------------------------------------------------------
// Navigation

TEST(CurrentDocument, NavigationCodes) {
    DocFixture f;
    const std::string path = f.WriteClassic({0, 60, 120, 180, 240});
    CContTSDoc doc;
    ASSERT_TRUE(f.Open(doc, path));
    ASSERT_EQ(doc.GetProfileCount(), 5);
    struct Case {
        int start, code, step;
        bool atEnd;
        int position;
    };
    const Case cases[] = {
        {3, CContTSDoc::kFirstProfile, 1, false, 0},
        {1, CContTSDoc::kLastProfile, 1, false, 4},
        {1, CContTSDoc::kNextProfile, 1, false, 2},
        {2, CContTSDoc::kNextProfile, 2, false, 4},
        {4, CContTSDoc::kNextProfile, 1, true, 4},   // next on the last profile
        {3, CContTSDoc::kNextProfile, 2, true, 4},   // beyond the end
        {3, CContTSDoc::kPreviousProfile, 2, false, 1},
        {0, CContTSDoc::kPreviousProfile, 1, false, 0},  // before the start
        {2, -3, 1, false, 2},
        {2, -4, 1, false, 2},
        {4, -5, 1, false, 4},
        {0, 3, 1, false, 3},
        {0, 5, 1, true, 4},  // the count itself
        {0, 900, 1, true, 4},
        {2, -8, 1, false, 0},  // an index below 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.code << " step " << c.step);
        doc.m_viewSettings.PlaybackStep = c.step;
        doc.GoToProfile(c.start);
        ASSERT_EQ(doc.GetCurrentProfile(), c.start);
        EXPECT_EQ(doc.GoToProfile(c.code), c.atEnd);
        EXPECT_EQ(doc.GetCurrentProfile(), c.position);
    }
    // With nothing loaded: every request is at the end, the position -1.
    CContTSDoc empty;
    EXPECT_TRUE(empty.GoToProfile(CContTSDoc::kFirstProfile));
    EXPECT_EQ(empty.GetCurrentProfile(), -1);
    EXPECT_FALSE(empty.GoToProfile(-8));
    EXPECT_EQ(empty.GetCurrentProfile(), -1);
}

// ---------------------------------------------------------------------------
// Refused files

TEST(CurrentDocument, DamagedOrShortHeadersAreRefused) {
    DocFixture f;
    const std::string good = f.WriteClassic({0, 60});
    FixtureCurrentPlan newer;
    newer.newer = true;
    const FixtureBytes plan = CCurrentPlanWriter(newer).Build();
    struct Case {
        const char* what;
        FixtureBytes bytes;
    };
    const FixtureBytes whole = ReadBytes(good);
    std::vector<Case> cases;
    cases.push_back({"shorter than its blocks", FixtureBytes(whole.begin(), whole.begin() + 500)});
    FixtureBytes noSync = whole;
    noSync[272] = 0x00;  // the user block's sync byte
    cases.push_back({"user block damaged", noSync});
    // A newer plan whose configuration-text record runs past the end.
    cases.push_back({"text record cut", FixtureBytes(plan.begin(), plan.end() - 10)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = f.dir.File("bad.klp");
        ASSERT_TRUE(WriteFixtureFile(path, c.bytes));
        f.prompt.Clear();
        CContTSDoc doc;
        EXPECT_FALSE(f.Open(doc, path));
        EXPECT_EQ(f.prompt.Texts(), std::vector<std::string>{"Invalid data file header"});
        EXPECT_EQ(doc.GetBinCount(), 0);
    }
}
}  // namespace
