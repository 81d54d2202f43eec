#include "documents/conttsdoc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "documents/workspacerecords.h"
#include "platform/base/userprompt.h"
#include "tests/documents/recordingapp.h"
#include "tests/fixtures/currentplanfile.h"
#include "tests/fixtures/documents/processedfilewriter.h"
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

// The plan of the tests: three beams, four cells, one-minute intervals.
FixtureCurrentPlan TestPlan(bool newer = false, bool suffixA = false) {
    FixtureCurrentPlan plan;
    plan.newer = newer;
    plan.serialSuffixA = suffixA;
    plan.beams = kBeams;
    plan.cells = kCells;
    plan.measurementInterval = kInterval;
    return plan;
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
    std::string WriteClassic(const std::vector<int>& seconds, const char* name = "plan.klp") {
        CCurrentPlanWriter w(TestPlan());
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
    CCurrentPlanWriter w(TestPlan());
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

// A configuration without a measurement interval counts one second per
// bin; the gaps between its records do not swallow the records after them.
TEST(CurrentDocument, MeasurementIntervalOfZero) {
    DocFixture f;
    FixtureCurrentPlan plan = TestPlan();
    plan.measurementInterval = 0;
    CCurrentPlanWriter w(plan);
    for (int i = 0; i < 3; ++i) w.Profile(ClassicProfile(i, 60 * i), ClassicSensor(i));
    const std::string path = f.dir.File("zero.klp");
    ASSERT_TRUE(w.WriteTo(path));
    CContTSDoc doc;
    doc.m_viewSettings.ShowDataGaps = 1;
    ASSERT_TRUE(f.Open(doc, path));
    ASSERT_EQ(doc.GetMeasurementInterval(), 0);
    ASSERT_EQ(doc.EstimateBinCount(), 121);
    ASSERT_EQ(doc.GetBinCount(), 121);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(ValueAt(doc.GetGraphData(), 5, 0, 60 * i), VelX(i, 0), 1e-6) << i;
    EXPECT_EQ(ValueAt(doc.GetGraphData(), 5, 0, 30), kMissing);
}

TEST(CurrentDocument, ProgressGrowsToOneHundred) {
    DocFixture f;
    std::vector<int> seconds;
    for (int i = 0; i < 20; ++i) seconds.push_back(60 * i);
    const std::string path = f.WriteClassic(seconds);
    CContTSDoc doc;
    std::vector<int> steps;
    CSystemTime from, to;
    ASSERT_TRUE(
        doc.OpenDataFile(path, At(0), At(1140), from, to, [&](int p) { steps.push_back(p); }));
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
        {4, CContTSDoc::kNextProfile, 1, true, 4},  // next on the last profile
        {3, CContTSDoc::kNextProfile, 2, true, 4},  // beyond the end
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
    const FixtureBytes plan = CCurrentPlanWriter(TestPlan(true)).Build();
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

// A file cut inside its last record: the records before it are binned,
// nothing is read past the end (the tests run under AddressSanitizer).
TEST(CurrentDocument, TruncatedFileBinsTheWholeRecords) {
    DocFixture f;
    const FixtureBytes whole = ReadBytes(f.WriteClassic({0, 60, 120}));
    const std::string path = f.dir.File("cut.klp");
    ASSERT_TRUE(WriteFixtureFile(path, FixtureBytes(whole.begin(), whole.end() - 7)));
    CContTSDoc doc;
    ASSERT_TRUE(f.Open(doc, path));
    EXPECT_TRUE(f.prompt.Texts().empty());
    ASSERT_EQ(doc.GetBinCount(), 2);
    EXPECT_NEAR(ValueAt(doc.GetGraphData(), 5, 3, 1), VelX(1, 3), 1e-6);
}

// Failures other than the header and the span are quiet.
TEST(CurrentDocument, MissingFileAndEmptyPathAreQuiet) {
    DocFixture f;
    CContTSDoc doc;
    EXPECT_FALSE(f.Open(doc, ""));
    EXPECT_FALSE(f.Open(doc, f.dir.File("none.klp")));
    const std::string empty = f.dir.File("empty.klp");
    ASSERT_TRUE(WriteFixtureFile(empty, {}));
    EXPECT_FALSE(f.Open(doc, empty));
    EXPECT_TRUE(f.prompt.Texts().empty());
}

TEST(CurrentDocument, RefusedTimeSpans) {
    DocFixture f;
    const std::string path = f.WriteClassic({0, 60, 120});
    const std::string noRecords = f.WriteClassic({}, "norecords.klp");
    struct Case {
        const char* what;
        std::string path;
        CSystemTime from, to;
    };
    const Case cases[] = {
        {"shorter than a second", path, At(60), At(60, 999)},
        {"stop before start", path, At(120), At(60)},
        {"no record to bound it", noRecords, CSystemTime(), CSystemTime()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.prompt.Clear();
        CContTSDoc doc;
        CSystemTime from = c.from, to = c.to;
        EXPECT_FALSE(doc.OpenDataFile(c.path, At(0), At(120), from, to, nullptr));
        ASSERT_EQ(f.prompt.Texts().size(), 1u);
        EXPECT_EQ(f.prompt.Texts()[0],
                  "Invalid data file - Time span check failed.\r\n\r\nThis may be due to an "
                  "incomplete processed data file.\r\nPlease try reprocessing.");
        EXPECT_EQ(doc.GetBinCount(), 0);
    }
}

// Records that the profile record refuses (pings of more than 256 cells) are
// skipped: no bin, and the previous profile count stays.
TEST(CurrentDocument, AllRecordsRefusedGiveNoBins) {
    DocFixture f;
    const std::string good = f.WriteClassic({0, 60, 120});
    CCurrentPlanWriter w(TestPlan(true));
    for (int i = 0; i < 3; ++i) {
        FixtureProfile p(kBeams, 300);
        p.clock = ClockAt(60 * i);
        w.Ping(p, 1);
    }
    const std::string refused = f.dir.File("refused.klp");
    ASSERT_TRUE(w.WriteTo(refused));

    CContTSDoc doc;
    ASSERT_TRUE(f.Open(doc, good));
    ASSERT_EQ(doc.GetProfileCount(), 3);
    EXPECT_TRUE(f.Open(doc, refused));
    EXPECT_EQ(doc.GetBinCount(), 0);
    EXPECT_EQ(doc.GetProfileCount(), 3);
    const CDataInfo& stream = f.ws->m_rawFileInfo.m_stream1;
    for (int32_t c : stream.m_counters) EXPECT_EQ(c, 0);
    EXPECT_TRUE(f.prompt.Texts().empty());
}

// A span of a thousand years of one-minute bins needs more memory than any
// machine has: the load ends with the out-of-memory message.
TEST(CurrentDocument, SpanBeyondMemoryShowsTheOutOfMemoryMessage) {
    DocFixture f;
    const std::string path = f.WriteClassic({0, 60});
    CContTSDoc doc;
    CSystemTime from = At(0), to = At(0);
    to.wYear = 3009;
    EXPECT_TRUE(doc.OpenDataFile(path, At(0), At(60), from, to, nullptr));
    EXPECT_EQ(doc.GetBinCount(), 0);
    EXPECT_EQ(f.prompt.Texts(),
              std::vector<std::string>{
                  "Not enough memory.\nConsider installing the 64-bit version of Marevisk."});
    EXPECT_EQ(doc.GetPingGraphData(), nullptr);
}

// Reading a data set sets the workspace's current-processing parameters back
// to their defaults; a mounting depth not set comes from the cells.
TEST(CurrentDocument, ReadingADataSetResetsTheProcessingParameters) {
    DocFixture f;
    const std::string path = f.WriteClassic({0, 60});
    for (bool reading : {true, false}) {
        SCOPED_TRACE(reading);
        f.app.m_bReadingDataSet = reading;
        f.ws->m_profProcParam.CompassOffsetDeg = 12.5;
        CContTSDoc doc;
        ASSERT_TRUE(f.Open(doc, path));
        EXPECT_EQ(f.ws->m_profProcParam.CompassOffsetDeg, reading ? 0.0 : 12.5);
        const CConfig& m = f.ws->m_rawFileInfo.m_config;
        EXPECT_EQ(doc.GetMountingDepth(), std::ceil(kCells * m.cellSize + m.blankingCm * 0.01));
    }
}

// ---------------------------------------------------------------------------
// Pings of the newer instruments

// Ping j of ensemble k: X velocity of cell c 100 (3k + j + 1) + 10 c mm/s.
FixtureProfile PingProfile(int k, int j) {
    FixtureProfile p(kBeams, kCells);
    for (int b = 0; b < kBeams; ++b)
        for (int c = 0; c < kCells; ++c) {
            p.Vel(b, c) = static_cast<int16_t>(100 * (3 * k + j + 1) + 10 * c + b);
            p.Amp(b, c) = static_cast<uint8_t>(60 + j);
            p.Corr(b, c) = static_cast<uint8_t>(70 + j);
        }
    p.clock = ClockAt(kInterval * k + j);
    p.millis = 250;
    return p;
}

double PingVelX(double k, double j, int c) { return 0.001 * (100 * (3 * k + j + 1) + 10 * c); }

struct PingPlan {
    std::string path;
    std::vector<int64_t> ensembleOffsets;
};

// Ensembles of three pings numbered 1 to 3, one per measurement interval;
// the last ensemble has `lastPings` pings.
PingPlan WritePingPlan(DocFixture& f, int ensembles, int lastPings, bool suffixA = false) {
    CCurrentPlanWriter w(TestPlan(true, suffixA));
    PingPlan out;
    for (int k = 0; k < ensembles; ++k) {
        out.ensembleOffsets.push_back(static_cast<int64_t>(w.Build().size()));
        const int pings = k == ensembles - 1 ? lastPings : 3;
        for (int j = 0; j < pings; ++j) w.Ping(PingProfile(k, j), j + 1);
    }
    out.path = f.dir.File(suffixA ? "pingsA.klp" : "pings.klp");
    EXPECT_TRUE(w.WriteTo(out.path));
    return out;
}

// Each ensemble is the mean of its three pings: the ping that closes an
// ensemble is also the first of the next, and the time of an ensemble is its
// first ping's. The file ends inside the last ensemble, of two pings.
TEST(CurrentDocument, PingsAreGatheredIntoEnsembles) {
    DocFixture f;
    const PingPlan plan = WritePingPlan(f, 4, 2);
    CContTSDoc doc;
    ASSERT_TRUE(f.Open(doc, plan.path));
    EXPECT_TRUE(doc.IsQv3rtInstrument());
    ASSERT_EQ(doc.GetBinCount(), 4);
    const CGraphData& g = doc.GetGraphData();
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const double mid = k == 3 ? 0.5 : 1.0;  // the mean ping of the ensemble
        for (int c = 0; c < kCells; ++c)
            EXPECT_NEAR(ValueAt(g, 5, c, k), PingVelX(k, mid, c), 1e-6);
        // SNR of a ping: half its amplitude of 60 + j counts.
        EXPECT_FLOAT_EQ(ValueAt(g, 12, 0, k), k == 3 ? 30.25f : 30.5f);
        EXPECT_DOUBLE_EQ(TimeAt(g, k), At(kInterval * k, 250).ToVariantTimeMs());
        EXPECT_EQ(doc.GetEnsembleOffset(k), plan.ensembleOffsets[static_cast<size_t>(k)]);
    }
    EXPECT_EQ(doc.GetPingsPerEnsemble(), 3);
    EXPECT_EQ(f.ws->m_rawFileInfo.m_stream1.m_counters[0], 4);
}

// The single pings of the current profile's ensemble; from profile 0 on.
TEST(CurrentDocument, PingDataOfTheCurrentEnsemble) {
    DocFixture f;
    const PingPlan plan = WritePingPlan(f, 3, 3);
    CContTSDoc doc;
    ASSERT_TRUE(f.Open(doc, plan.path));
    ASSERT_EQ(doc.GetBinCount(), 3);
    for (int k : {0, 1, 2}) {
        SCOPED_TRACE(k);
        doc.GoToProfile(k);
        f.app.m_log.clear();
        CGraphData* pings = doc.GetPingGraphData();
        ASSERT_NE(pings, nullptr);
        // Three pings, not the next ensemble's first.
        ASSERT_EQ(pings->GetBinCount(), 3);
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(ValueAt(*pings, 5, 1, j), PingVelX(k, j, 1), 1e-6);
        EXPECT_EQ(f.app.m_log.front(), "Wait");
        EXPECT_EQ(f.app.m_log[1], "Begin Updating...  ");
        EXPECT_EQ(f.app.m_log[f.app.m_log.size() - 2], "End");
    }
    // Binning again after the ping display averages the ensembles as before.
    EXPECT_EQ(doc.LoadRecords(nullptr), 3);
    EXPECT_NEAR(ValueAt(doc.GetGraphData(), 5, 0, 1), PingVelX(1, 1, 0), 1e-6);
}

// A span that starts inside an ensemble leaves that ensemble out: an
// ensemble belongs to the span of its first ping.
TEST(CurrentDocument, EnsembleStartingBeforeTheSpanIsLeftOut) {
    DocFixture f;
    const PingPlan plan = WritePingPlan(f, 4, 3);
    CContTSDoc doc;
    CSystemTime from = At(kInterval + 1), to = At(4 * kInterval);
    ASSERT_TRUE(doc.OpenDataFile(plan.path, At(0), At(4 * kInterval), from, to, nullptr));
    ASSERT_EQ(doc.GetBinCount(), 2);
    EXPECT_NEAR(ValueAt(doc.GetGraphData(), 5, 0, 0), PingVelX(2, 1, 0), 1e-6);
    EXPECT_NEAR(ValueAt(doc.GetGraphData(), 5, 0, 1), PingVelX(3, 1, 0), 1e-6);
}

// Pings of an instrument whose serial ends its prefix in "A" are profiles of
// their own; the first, at the start of the span with its milliseconds, is
// one of them.
TEST(CurrentDocument, SerialSuffixAPingsAreNotAveraged) {
    DocFixture f;
    CCurrentPlanWriter w(TestPlan(true, true));
    for (int k = 0; k < 3; ++k) w.Ping(PingProfile(k, 0), 1);
    const std::string path = f.dir.File("a.klp");
    ASSERT_TRUE(w.WriteTo(path));
    CContTSDoc doc;
    ASSERT_TRUE(f.Open(doc, path));
    EXPECT_TRUE(doc.IsSerialSuffixA());
    ASSERT_EQ(doc.GetBinCount(), 3);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(ValueAt(doc.GetGraphData(), 5, 2, k), PingVelX(k, 0, 2), 1e-6);
}

// ---------------------------------------------------------------------------
// Templates, views, commands and the workspace record

// A view of a given class that stores one int32 of its own.
class CRecordView : public CView {
  public:
    explicit CRecordView(const char* cls) : m_class(cls) {}
    const char* GetRuntimeClassName() const override { return m_class; }
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring())
            ar.WriteI32(m_value);
        else
            m_value = ar.ReadI32();
    }
    const char* m_class;
    int32_t m_value = 0;
};

class CTSView : public CRecordView, public CContTSGraphView {
  public:
    explicit CTSView(std::vector<std::string>* log) : CRecordView("CContTSView"), m_log(log) {}
    void CreateDefaultGraph() override { m_log->push_back("default graph"); }
    std::vector<std::string>* m_log;
};

// The child frame of a current document: the main contour view and the
// time-series and profile panes.
class CCurrentFrame : public CMDIChildWnd {
  public:
    explicit CCurrentFrame(std::vector<std::string>* log) : m_log(log) {}
    bool OnCreateClient(CCreateContext& context) override {
        if (!CMDIChildWnd::OnCreateClient(context)) return false;
        AddView(std::make_unique<CTSView>(m_log), context.m_pCurrentDoc);
        AddView(std::make_unique<CRecordView>("CProfileView"), context.m_pCurrentDoc);
        return true;
    }
    std::vector<std::string>* m_log;
};

struct TemplateFixture : DocFixture {
    std::vector<std::string> log;
    // The workspace records of the three views: their int32.
    std::vector<std::unique_ptr<CViewRecordRegistration>> viewRecords;
    TemplateFixture() {
        RegisterCurrentDocTemplates(
            app.m_templates, [this] { return std::make_unique<CCurrentFrame>(&log); },
            [] { return std::make_unique<CRecordView>("CPEContourView"); });
        for (const char* cls : {"CPEContourView", "CContTSView", "CProfileView"})
            viewRecords.push_back(std::make_unique<CViewRecordRegistration>(
                cls, MakeViewRecordKind<CRecordView>([](CArchive& ar) { return ar.ReadI32(); },
                                                     [](CRecordView& v, const int32_t& value) {
                                                         v.m_value = value;
                                                         return true;
                                                     })));
    }
    CMyMultiDocTemplate* Template(EDocTemplate kind) { return app.m_templates.Get(kind); }
};

std::vector<int32_t> ViewValues(const CDocument& doc) {
    std::vector<int32_t> out;
    for (CView* v : doc.GetViews()) out.push_back(static_cast<CRecordView*>(v)->m_value);
    return out;
}

TEST(CurrentDocument, TemplatesMakeBothDocuments) {
    TemplateFixture f;
    CDocument* raw = f.Template(EDocTemplate::ContTS)->OpenDocumentFile(nullptr);
    CDocument* proc = f.Template(EDocTemplate::ContTSProc)->OpenDocumentFile(nullptr);
    ASSERT_NE(raw, nullptr);
    ASSERT_NE(proc, nullptr);
    EXPECT_STREQ(raw->GetRuntimeClassName(), "CContTSDoc");
    EXPECT_STREQ(proc->GetRuntimeClassName(), "CContTSProcDoc");
    EXPECT_NE(dynamic_cast<CContTSProcDoc*>(proc), nullptr);
    EXPECT_EQ(f.app.m_templates.FindBlockTemplate("CContTSProcDoc"),
              f.Template(EDocTemplate::ContTSProc));
    // The time-series pane adds its default graph.
    static_cast<CContTSDoc*>(raw)->CreateDefaultGraphs();
    EXPECT_EQ(f.log, std::vector<std::string>{"default graph"});
}

// The record: title copy, 44 placement bytes, frame count, three times it,
// then each frame's contour, time-series and profile views.
TEST(CurrentDocument, WorkspaceRecordRoundTrip) {
    TemplateFixture f;
    auto* doc =
        static_cast<CContTSDoc*>(f.Template(EDocTemplate::ContTS)->OpenDocumentFile(nullptr));
    ASSERT_NE(doc, nullptr);
    CFrameWnd* second = f.Template(EDocTemplate::ContTS)->CreateNewFrame(doc);
    ASSERT_NE(second, nullptr);
    doc->SetTitle("site:curr(raw)");
    doc->m_framePlacement.rcNormalPosition.right = 640;
    int32_t n = 0;
    for (CView* v : doc->GetViews()) static_cast<CRecordView*>(v)->m_value = ++n * 11;

    CArchive out;
    doc->Serialize(out);
    CArchive expected;
    expected.WriteString("site:curr(raw)");
    WritePlacement(expected, doc->m_framePlacement);
    expected.WriteI32(2);
    expected.WriteI32(6);
    for (int32_t v : {11, 22, 33, 44, 55, 66}) expected.WriteI32(v);
    EXPECT_EQ(out.Bytes(), expected.Bytes());
    EXPECT_EQ(doc->m_strSavedTitle, "site:curr(raw)");

    // Read back through the template block, as a workspace load does: the
    // second frame is opened, and every view reads its own value.
    CArchive block;
    f.Template(EDocTemplate::ContTS)->Serialize(block);
    f.app.m_templates.CloseAllDocuments(false);
    f.app.m_bLoadingWorkspace = true;
    CArchive in(block.Bytes().data(), block.Bytes().size());
    f.app.m_templates.LoadBlock(in);
    EXPECT_EQ(in.Remaining(), 0u);
    auto* loaded = static_cast<CContTSDoc*>(f.Template(EDocTemplate::ContTS)->GetFirstDocument());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetFrames().size(), 2u);
    EXPECT_EQ(loaded->m_strSavedTitle, "site:curr(raw)");
    EXPECT_EQ(loaded->m_framePlacement.rcNormalPosition.right, 640);
    EXPECT_EQ(ViewValues(*loaded), (std::vector<int32_t>{11, 22, 33, 44, 55, 66}));
}

// A frame count beyond the limit or beyond the views' bytes ends the load
// as a damaged file before any document or frame is made.
TEST(CurrentDocument, WorkspaceRecordWithAFrameCountBeyondItsBytes) {
    TemplateFixture f;
    for (int32_t frames : {1000000, 3, -1}) {
        SCOPED_TRACE(frames);
        CArchive rec;
        rec.WriteI32(1);
        rec.WriteString("CContTSDoc");
        rec.WriteString("t");
        WritePlacement(rec, WINDOWPLACEMENT{});
        rec.WriteI32(frames);
        rec.WriteI32(3 * frames);
        for (int i = 0; i < 6; ++i) rec.WriteI32(i);  // two frames' views
        CArchive in(rec.Bytes().data(), rec.Bytes().size());
        EXPECT_THROW(f.app.m_templates.LoadBlock(in), CArchiveError);
        EXPECT_EQ(f.Template(EDocTemplate::ContTS)->GetDocumentCount(), 0u);
    }
}

TEST(CurrentDocument, Commands) {
    TemplateFixture f;
    auto* doc =
        static_cast<CContTSDoc*>(f.Template(EDocTemplate::ContTS)->OpenDocumentFile(nullptr));
    ASSERT_NE(doc, nullptr);
    struct Case {
        unsigned id;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {32862, {"ProcessData"}},
        {32884, {"ProcessData"}},
        {32876, {"ProcSheet Show"}},
        {32908, {"ViewSheet Init 51", "ViewSheet Show"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        f.app.m_log.clear();
        EXPECT_TRUE(doc->OnCmdMsg(c.id));
        EXPECT_EQ(f.app.m_log, c.log);
    }
    EXPECT_EQ(f.app.m_viewSheet.m_doc, doc);
    EXPECT_FALSE(doc->OnCmdMsg(32841));

    // Start is disabled for an averaged data file, left alone otherwise.
    CCmdUI start(32862);
    EXPECT_TRUE(doc->OnUpdateCmdUI(start));
    EXPECT_FALSE(start.m_enabled.has_value());
    f.ws->m_bAveragedData = true;
    EXPECT_TRUE(doc->OnUpdateCmdUI(start));
    EXPECT_EQ(start.m_enabled, false);
    CCmdUI settings(32876);
    EXPECT_FALSE(doc->OnUpdateCmdUI(settings));
}

TEST(CurrentDocument, QuantityCodes) {
    const struct {
        int code;
        bool perCell, singleCell;
    } cases[] = {{-1, false, false}, {0, true, false}, {5, true, false}, {6, false, false},
                 {12, false, false}, {13, true, true}, {34, true, true}, {35, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(CContTSDoc::IsPerCellQuantity(c.code), c.perCell);
        EXPECT_EQ(CContTSDoc::IsSingleCellQuantity(c.code), c.singleCell);
    }
}

// ---------------------------------------------------------------------------
// The processed document

// The processed profile of ping j of ensemble k: velocity of beam b, cell c
// 1000 (k + 1) + 100 j + 10 c + b mm/s and SNR 20 + j + c dB; cell 2 flagged
// in every ping of ensemble 0, beam 1 of cell 1 masked in every ping.
FixtureQcProfile QcProfile(int k, int j) {
    FixtureQcProfile q(kBeams, kCells);
    for (int b = 0; b < kBeams; ++b)
        for (int c = 0; c < kCells; ++c) {
            q.Vel(b, c) = static_cast<float>(1000 * (k + 1) + 100 * j + 10 * c + b);
            q.Snr(b, c) = static_cast<float>(20 + j + c);
        }
    q.Vel(0, 1) = -9.0f;
    if (k == 0) q.quality[2] = 1;
    return q;
}

double QcVelX(int k, double j, int c) { return 0.001 * (1000 * (k + 1) + 100 * j + 10 * c); }

// The processed file of a ping plan of `ensembles` ensembles of three pings;
// ping `bare` (counted over the file, -1 for none) lacks its processed
// profile.
std::string WriteProcessedPings(
    DocFixture& f, int ensembles, int bare = -1,
    const std::function<void(int, int, FixtureQcProfile&)>& edit = nullptr) {
    CCurrentPlanWriter w(TestPlan(true));
    CFixtureProcessedFile klb(CFixtureProcessedFile::ConfFromBlocks(w.Blocks()), w.TextRecord());
    int n = 0;
    for (int k = 0; k < ensembles; ++k)
        for (int j = 0; j < 3; ++j, ++n) {
            const FixtureBytes ping = CCurrentPlanWriter::PingRecord(PingProfile(k, j), j + 1);
            FixtureQcProfile q = QcProfile(k, j);
            if (edit) edit(k, j, q);
            if (n == bare)
                klb.AddBytes(ping);
            else
                klb.AddCurrentRecord(ping, q);
        }
    const std::string path = f.dir.File("pings.klb");
    EXPECT_TRUE(klb.WriteTo(path));
    return path;
}

// The quality codes and masked values that the run wrote: a cell flagged in
// the pings of an ensemble is left out of its bin, a masked velocity is the
// missing value; the processed velocities and SNR replace the pings' own.
TEST(ProcessedCurrentDocument, ShowsTheQualityCodesAndMaskedValues) {
    DocFixture f;
    const std::string path = WriteProcessedPings(f, 3);
    CContTSProcDoc doc;
    ASSERT_TRUE(f.Open(doc, path));
    EXPECT_TRUE(f.prompt.Texts().empty());
    EXPECT_EQ(&doc.GetFileInfo(), &f.ws->m_processedFileInfo);
    EXPECT_EQ(doc.GetTitle(), "pings:curr(proc)");
    ASSERT_EQ(doc.GetBinCount(), 3);
    const CGraphData& g = doc.GetGraphData();
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(ValueAt(g, 5, 0, k), QcVelX(k, 1, 0), 1e-6);
        EXPECT_NEAR(ValueAt(g, 5, 3, k), QcVelX(k, 1, 3), 1e-6);
        EXPECT_EQ(ValueAt(g, 5, 1, k), kMissing);
        EXPECT_FLOAT_EQ(ValueAt(g, 12, 3, k), 24.0f);
        // Amplitudes still come from the pings.
        EXPECT_FLOAT_EQ(ValueAt(g, 17, 3, k), 61.0f);
    }
    for (int type = 0; type <= 26; ++type) EXPECT_EQ(ValueAt(g, type, 2, 0), kMissing) << type;
    EXPECT_NEAR(ValueAt(g, 5, 2, 1), QcVelX(1, 1, 2), 1e-6);
    // The processed document keeps the statistics as they are.
    for (int32_t c : f.ws->m_processedFileInfo.m_stream1.m_counters) EXPECT_EQ(c, 0);
    // The raw file information is not touched.
    EXPECT_TRUE(f.ws->m_rawFileInfo.m_path.empty());
}

// A velocity that the quality control masked in one ping of an ensemble is
// left out of the ensemble's mean: the bin holds the mean of the other two.
TEST(ProcessedCurrentDocument, APingsMaskedVelocityStaysOutOfTheEnsemble) {
    DocFixture f;
    const std::string path = WriteProcessedPings(f, 2, -1, [](int, int j, FixtureQcProfile& q) {
        if (j == 2) q.Vel(0, 3) = -9.0f;
    });
    CContTSProcDoc doc;
    ASSERT_TRUE(f.Open(doc, path));
    ASSERT_EQ(doc.GetBinCount(), 2);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(ValueAt(doc.GetGraphData(), 5, 3, k), QcVelX(k, 0.5, 3), 1e-6);
        EXPECT_NEAR(ValueAt(doc.GetGraphData(), 5, 0, k), QcVelX(k, 1, 0), 1e-6);
    }
}

// A ping without its processed profile does not end the reading, nor does
// it take another ping's profile.
TEST(ProcessedCurrentDocument, PingWithoutItsProcessedProfile) {
    DocFixture f;
    const std::string path = WriteProcessedPings(f, 3, 4);  // the second ping of ensemble 1
    CContTSProcDoc doc;
    ASSERT_TRUE(f.Open(doc, path));
    ASSERT_EQ(doc.GetBinCount(), 3);
    EXPECT_NEAR(ValueAt(doc.GetGraphData(), 5, 0, 0), QcVelX(0, 1, 0), 1e-6);
    EXPECT_NEAR(ValueAt(doc.GetGraphData(), 5, 0, 2), QcVelX(2, 1, 0), 1e-6);
}

// The processed file of a classic profiler: each profile record's processed
// profile gives its values and quality codes.
TEST(ProcessedCurrentDocument, ClassicProfilesTakeTheirProcessedProfiles) {
    DocFixture f;
    CCurrentPlanWriter w(TestPlan());
    CFixtureProcessedFile klb(CFixtureProcessedFile::ConfFromBlocks(w.Blocks()));
    for (int i = 0; i < 3; ++i)
        klb.AddCurrentRecord(
            CCurrentPlanWriter::ProfileRecord(ClassicProfile(i, kInterval * i), ClassicSensor(i)),
            QcProfile(i, 0));
    const std::string path = f.dir.File("classic.klb");
    ASSERT_TRUE(klb.WriteTo(path));
    CContTSProcDoc doc;
    ASSERT_TRUE(f.Open(doc, path));
    ASSERT_EQ(doc.GetBinCount(), 3);
    const CGraphData& g = doc.GetGraphData();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(ValueAt(g, 5, 3, i), QcVelX(i, 0, 3), 1e-6);
        EXPECT_EQ(ValueAt(g, 5, 1, i), kMissing);
        EXPECT_FLOAT_EQ(ValueAt(g, 12, 0, i), 20.0f);
        EXPECT_NEAR(ValueAt(g, 28, 0, i), 10.0 + 0.01 * i, 1e-5);
    }
    EXPECT_EQ(ValueAt(g, 0, 2, 0), kMissing);
    EXPECT_NEAR(ValueAt(g, 5, 2, 1), QcVelX(1, 0, 2), 1e-6);
}

// A plan or processed file of one profile has a record span under a second;
// it still opens, as one bin, whether the span is left to the file or is the
// profile's instant. A span that misses the profile is refused.
TEST(CurrentDocument, AFileOfOneProfileShowsIt) {
    DocFixture f;
    const std::string plan = f.WriteClassic({30}, "one.klp");
    CCurrentPlanWriter w(TestPlan());
    CFixtureProcessedFile klb(CFixtureProcessedFile::ConfFromBlocks(w.Blocks()));
    klb.AddCurrentRecord(CCurrentPlanWriter::ProfileRecord(ClassicProfile(0, 30), ClassicSensor(0)),
                         QcProfile(0, 0));
    const std::string processed = f.dir.File("one.klb");
    ASSERT_TRUE(klb.WriteTo(processed));
    struct Case {
        const char* what;
        CSystemTime from, to;
        bool opens;
    };
    const Case cases[] = {
        {"whole file", CSystemTime(), CSystemTime(), true},
        {"the profile's instant", At(30), At(30), true},
        {"an instant after it", At(60), At(60), false},
    };
    for (const bool isProcessed : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (isProcessed ? " (processed)" : " (plan)"));
            f.prompt.Clear();
            CContTSDoc raw;
            CContTSProcDoc proc;
            CContTSDoc& doc = isProcessed ? proc : raw;
            CSystemTime from = c.from, to = c.to;
            ASSERT_EQ(doc.OpenDataFile(isProcessed ? processed : plan, At(30), At(30), from, to,
                                       nullptr),
                      c.opens);
            if (!c.opens) {
                ASSERT_EQ(f.prompt.Texts().size(), 1u);
                EXPECT_EQ(f.prompt.Texts()[0], CContTSDoc::kTimeSpanMessage);
                EXPECT_EQ(doc.GetBinCount(), 0);
                continue;
            }
            EXPECT_TRUE(f.prompt.Texts().empty());
            EXPECT_EQ(from, At(30));
            EXPECT_EQ(to, At(30));
            EXPECT_EQ(doc.GetFileInfo().m_stream1.m_selectedCount, 1);
            ASSERT_EQ(doc.GetBinCount(), 1);
            EXPECT_DOUBLE_EQ(TimeAt(doc.GetGraphData(), 0), At(30).ToVariantTimeMs());
            EXPECT_NEAR(ValueAt(doc.GetGraphData(), 5, 3, 0),
                        isProcessed ? QcVelX(0, 0, 3) : VelX(0, 3), 1e-6);
        }
    }
}
}  // namespace
