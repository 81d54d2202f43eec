// End-to-end conversions of synthetic files into the raw text export set.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "conversion/fileconverter.h"
#include "conversion/kvfile.h"
#include "core/recordframe.h"
#include "platform/base/atomicfile.h"
#include "platform/base/bytes.h"
#include "platform/base/userprompt.h"
#include "tests/fixtures/blockwriter.h"
#include "tests/fixtures/classicfile.h"
#include "tests/fixtures/fixtures.h"
#include "tests/fixtures/profilerecords.h"
#include "tests/fixtures/rawrecording.h"
#include "tests/fixtures/recordwriter.h"
#include "tests/fixtures/waverecords.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Lines of a text file; every line must end with CR LF.
std::vector<std::string> Lines(const std::string& path) {
    const std::string text = ReadText(path);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t nl = text.find('\n', start);
        EXPECT_NE(nl, std::string::npos) << path;
        if (nl == std::string::npos) break;
        EXPECT_TRUE(nl > start && text[nl - 1] == '\r') << path;
        lines.push_back(text.substr(start, nl - 1 - start));
        start = nl + 1;
    }
    return lines;
}

// A classic profiler file (.hbf) with the family's blocks and the records.
std::string WriteClassicFile(const CScratchDir& dir, int family, const char* name,
                             const std::vector<FixtureBytes>& records, bool withUser = true) {
    const ClassicBlocks b = MakeClassicBlocks(family);
    FixtureBytes bytes;
    bytes.insert(bytes.end(), b.hardware.begin(), b.hardware.end());
    bytes.insert(bytes.end(), b.head.begin(), b.head.end());
    if (withUser) bytes.insert(bytes.end(), b.user.begin(), b.user.end());
    for (const FixtureBytes& r : records) bytes.insert(bytes.end(), r.begin(), r.end());
    const std::string path = dir.File(name);
    EXPECT_TRUE(WriteFixtureFile(path, bytes));
    return path;
}

std::string WriteProfilerFile(const CScratchDir& dir, const std::vector<FixtureBytes>& records,
                              bool withUser = true, const char* name = "dep.hbf") {
    return WriteClassicFile(dir, kFamilyProfiler, name, records, withUser);
}

FixtureBytes Profile(int second, uint8_t status = 0x30, uint16_t battery = 120) {
    const FixtureFamilyTraits& t = FixtureFamily(kFamilyProfiler);
    FixtureProfile p(t.beams, t.cells);
    p.clock.second = second;
    for (int b = 0; b < t.beams; ++b)
        for (int c = 0; c < t.cells; ++c) p.Vel(b, c) = static_cast<int16_t>(100 * b + c);
    return FixtureProfileRecord(0x21, p).U8(25, status).U16(14, battery).Finish();
}

struct Converted {
    bool ok = false;
    COleDateTime start, end;
};

Converted Convert(CKvFile& file, const std::string& base, int flags, int timeChecksOff = 0) {
    Converted c;
    c.start.SetStatus(COleDateTime::invalid);
    c.end.SetStatus(COleDateTime::invalid);
    c.ok = file.ConvertToAscii(base, 0, &c.start, &c.end, flags, 0, 1, 0, 0, 0, timeChecksOff, 0, 0,
                               ";", nullptr);
    return c;
}

class ConversionTest : public ::testing::Test {
  protected:
    CScratchDir dir;
    CScriptedPrompt prompt;
    std::string OpenFile(CKvFile& f, std::string path) {
        f.SetShowMessages(true);
        EXPECT_TRUE(f.OpenDataFile(path, 0, 1, 0, 0));
        return path;
    }
};

TEST_F(ConversionTest, FlagsZeroOrNoFileCreatesNothing) {
    CKvFile closed;
    COleDateTime s, e;
    EXPECT_FALSE(closed.ConvertToAscii(dir.File("x.txt"), 0, &s, &e, 0x2, 0, 1, 0, 0, 0, 0, 0, 0,
                                       ";", nullptr));
    const std::string path = WriteProfilerFile(dir, {Profile(0)});
    CKvFile f;
    OpenFile(f, path);
    EXPECT_FALSE(Convert(f, dir.File("out.txt"), 0).ok);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"dep.hbf"});
}

TEST_F(ConversionTest, HeaderOnlyOpensOnlyTheHeaderFile) {
    for (int flags : {0x1, 0x8001}) {
        CScratchDir d;
        const std::string path = WriteProfilerFile(d, {Profile(0), Profile(5)});
        CKvFile f;
        OpenFile(f, path);
        const Converted c = Convert(f, d.File("out.txt"), flags);
        EXPECT_TRUE(c.ok);
        EXPECT_EQ(Names(d.Path()), (std::vector<std::string>{"dep.hbf", "out.hdr"}));
        EXPECT_EQ(f.GetMeasurementCount(), 0);
        EXPECT_DOUBLE_EQ(c.start.m_dt, f.GetFirstRecordTime());
        EXPECT_DOUBLE_EQ(c.end.m_dt, f.GetLastRecordTime());
    }
}

// Damage between and inside records: what the loop counts.
TEST_F(ConversionTest, DamagedRecordsAreCountedAsTheLoopSeesThem) {
    FixtureBytes junk(37, 0x11);
    FixtureBytes bad = Profile(10);
    bad[bad.size() - 1] ^= 0x01;  // only the checksum word is wrong
    const FixtureBytes tinyMark = {0xA5, 0x0F, 0x04, 0x00, 0, 0, 0, 0};
    const FixtureBytes tinyCheck = {0xA5, 0x07, 0x03, 0x00, 0, 0};
    struct Case {
        const char* what;
        std::vector<FixtureBytes> records;
        int measurements, syncLosses, checksumErrors;
    };
    const Case cases[] = {
        {"junk run between records", {Profile(0), junk, Profile(5)}, 2, 1, 0},
        {"bad record between records", {Profile(0), bad, Profile(15)}, 2, 1, 1},
        {"bad last record", {Profile(0), Profile(5), bad}, 2, 1, 0},
        {"clean", {Profile(0), Profile(5), Profile(10)}, 3, 0, 0},
        // An event mark or probe check too short to hold its fields is no
        // record: one loss, and the scan goes on.
        {"short event mark", {Profile(0), tinyMark, Profile(5)}, 2, 1, 0},
        {"short probe check", {Profile(0), tinyCheck, Profile(5)}, 2, 1, 0},
    };
    for (const Case& c : cases) {
        CScratchDir d;
        const std::string path = WriteProfilerFile(d, c.records);
        CKvFile f;
        OpenFile(f, path);
        EXPECT_TRUE(Convert(f, d.File("out"), 0x2 | 0x8).ok) << c.what;
        EXPECT_EQ(f.GetMeasurementCount(), c.measurements) << c.what;
        EXPECT_EQ(f.GetSyncLossCount(), c.syncLosses) << c.what;
        EXPECT_EQ(f.GetChecksumErrorCount(), c.checksumErrors) << c.what;
        EXPECT_EQ(Lines(d.File("out.v1")).size(), size_t(c.measurements)) << c.what;
    }
}

// A velocimeter system record with a bad checksum repeats the last good one
// one second later, and is no checksum error.
TEST_F(ConversionTest, BadSystemRecordRepeatsTheLastOneSecondLater) {
    auto system = [](int second) {
        FixtureClock clock;
        clock.second = second;
        return CRecordBuilder(0x11, 28).Clock(clock).U16(10, 79).U16(12, 15000).U8(23, 0x30);
    };
    FixtureBytes bad = system(40).ChecksumDelta(1).Finish();
    const std::string path = WriteClassicFile(dir, kFamilyVelocimeter, "vel.zdc",
                                              {system(10).Finish(), bad, system(12).Finish()});
    CKvFile f;
    OpenFile(f, path);
    EXPECT_TRUE(Convert(f, dir.File("out"), 0x8 | 0x4000).ok);
    EXPECT_EQ(f.GetChecksumErrorCount(), 0);
    const std::vector<std::string> lines = Lines(dir.File("out.ssl"));
    std::vector<std::string> times;
    for (size_t i = 1; i < lines.size(); ++i)
        if (lines[i].find("Battery depleted") != std::string::npos)
            times.push_back(lines[i].substr(0, 19));
    const std::vector<std::string> expected = {"2009-06-01 12:00:10", "2009-06-01 12:00:11",
                                               "2009-06-01 12:00:12"};
    EXPECT_EQ(times, expected);
    EXPECT_EQ(Lines(dir.File("out.sen")).size(), 3u);
}

TEST_F(ConversionTest, ProgressRisesByWholePercentsWithoutZero) {
    std::vector<FixtureBytes> records;
    for (int i = 0; i < 40; ++i) records.push_back(Profile(i));
    const std::string path = WriteProfilerFile(dir, records);
    CKvFile f;
    OpenFile(f, path);
    std::vector<int> reports;
    COleDateTime s, e;
    s.SetStatus(COleDateTime::invalid);
    e.SetStatus(COleDateTime::invalid);
    EXPECT_TRUE(f.ConvertToAscii(dir.File("out"), 0, &s, &e, 0x2, 0, 1, 0, 0, 0, 0, 0, 0, ";",
                                 [&](int p) { reports.push_back(p); }));
    ASSERT_FALSE(reports.empty());
    EXPECT_GE(reports.front(), 1);
    EXPECT_LE(reports.back(), 100);
    EXPECT_GE(reports.back(), 90);
    for (size_t i = 1; i < reports.size(); ++i) EXPECT_GT(reports[i], reports[i - 1]);
    // The window returns the first and last converted measurement.
    EXPECT_EQ(s.GetStatus(), COleDateTime::valid);
    EXPECT_NEAR((e.m_dt - s.m_dt) * 86400.0, 39.0, 1e-3);
}

// The per-record step on its own: a state and one record at a time.
TEST_F(ConversionTest, HandleRecordStepsOneRecordAtATime) {
    const std::string path = WriteProfilerFile(dir, {Profile(0)});
    CKvFile f;
    OpenFile(f, path);
    f.ResetOutputFiles();
    CKvFile::SConversionState state;
    state.flags = 0x2;
    state.baseName = dir.File("step");
    state.windowStart = COleDateTime(2009, 6, 1, 12, 0, 5);
    state.windowEnd = COleDateTime(2009, 6, 1, 12, 0, 20);
    // An event mark sets the file mark number.
    FixtureBytes mark = CRecordBuilder(0x0F, 32)
                            .Raw(10, {'F', 'i', 'l', 'e', ' ', 'm', 'a', 'r', 'k', ':', '4', '2'})
                            .Finish();
    EXPECT_EQ(f.HandleRecord(state, mark.data(), int(mark.size()), 0, true), CKvFile::kGoOn);
    EXPECT_EQ(state.fileMark, 42);
    // Before the window: skipped; inside: written; after: the loop stops.
    const FixtureBytes before = Profile(1), inside = Profile(10), after = Profile(30);
    EXPECT_EQ(f.HandleRecord(state, before.data(), int(before.size()), 0, true), CKvFile::kGoOn);
    EXPECT_FALSE(fs::exists(dir.File("step.v1")) && fs::file_size(dir.File("step.v1")) > 0);
    EXPECT_EQ(f.HandleRecord(state, inside.data(), int(inside.size()), 0, true), CKvFile::kGoOn);
    EXPECT_EQ(f.HandleRecord(state, after.data(), int(after.size()), 0, true), CKvFile::kStop);
    f.CloseOutputFiles(true);
    EXPECT_EQ(Lines(dir.File("step.v1")).size(), 1u);
    EXPECT_EQ(f.GetMeasurementCount(), 1);
}

TEST_F(ConversionTest, RecordsUnderHalfASecondApartGiveATruncatedCopy) {
    const FixtureBytes r0 = Profile(0), r1 = Profile(5), r2 = Profile(5), r3 = Profile(10);
    const std::string path = WriteProfilerFile(dir, {r0, r1, r2, r3});
    CKvFile f;
    OpenFile(f, path);
    prompt.QueueAnswer(PromptAnswer::Yes);
    EXPECT_TRUE(Convert(f, dir.File("out"), 0x2).ok);
    const std::string trunc = dir.File("dep_trunc.hbf");
    ASSERT_TRUE(fs::exists(trunc));
    // Cut where the discrepant (third) record starts: the copy holds the
    // blocks and the two records in time order, whole.
    EXPECT_EQ(fs::file_size(trunc), fs::file_size(path) - r3.size() - r2.size());
    EXPECT_EQ(f.GetMeasurementCount(), 3);
    bool asked = false;
    for (const std::string& t : prompt.Texts())
        asked |= t == "Time discrepancy found.\r\rPress Yes to create a truncated file.";
    EXPECT_TRUE(asked);
    EXPECT_FALSE(f.IsOpen());

    CScratchDir d2;
    CScriptedPrompt quiet;
    const std::string p2 = WriteProfilerFile(d2, {r0, r1, r2, r3});
    CKvFile g;
    OpenFile(g, p2);
    EXPECT_TRUE(Convert(g, d2.File("out"), 0x2, 1).ok);
    EXPECT_EQ(g.GetMeasurementCount(), 4);
    EXPECT_TRUE(quiet.Texts().empty());
}

TEST_F(ConversionTest, WaveFileWithoutUserBlockRefusesWaveRecords) {
    const std::string path = WriteProfilerFile(dir, {Profile(0)}, false, "plan.klp");
    CKvFile f;
    std::string p = path;
    f.SetShowMessages(true);
    ASSERT_TRUE(f.OpenDataFile(p, 0, 1, 0, 0));
    prompt.Clear();
    EXPECT_FALSE(Convert(f, dir.File("out"), 0x80).ok);
    ASSERT_FALSE(prompt.Texts().empty());
    EXPECT_EQ(prompt.Texts().back(),
              f.GetFileName() + "\rThe configuration is required for Kelm processing.");
}

TEST_F(ConversionTest, SystemStateLogWakeUpAndBattery) {
    // Wake-up states 3, 3, 2, 3 (status bits 4-5); battery 79 on the last.
    const std::string path = WriteProfilerFile(
        dir, {Profile(0, 0x30), Profile(5, 0x30), Profile(10, 0x20), Profile(15, 0x30, 79)});
    CKvFile f;
    OpenFile(f, path);
    prompt.Clear();
    EXPECT_TRUE(Convert(f, dir.File("out"), 0x4000 | 0x2).ok);
    const std::vector<std::string> expected = {
        "Date and Time          Ecode Scode Level      Description",
        "2009-06-01 12:00:00    00    30    Info       First measurement",
        "2009-06-01 12:00:10    00    20    Warning    Wakeup state: Break",
        "2009-06-01 12:00:15    00    30    Info       Wakeup state: RTC Alarm",
        "2009-06-01 12:00:15    00    30    Warning    Battery depleted (may cause irregular "
        "sampling)",
        "2009-06-01 12:00:15    00    30    Info       Last measurement",
    };
    EXPECT_EQ(Lines(dir.File("out.ssl")), expected);
    // Break and RTC alarm are suspicious events: the user is told.
    const std::vector<std::string> texts = prompt.Texts();
    EXPECT_NE(
        std::find(texts.begin(), texts.end(),
                  "Errors or suspicious events found.\rPlease check the system state (.ssl) file."),
        texts.end());
}

// A long-range profiler (type 5) never reports its battery; battery 80 is
// no warning in any file.
TEST_F(ConversionTest, BatteryWarningRules) {
    struct Case {
        int family;
        const char* name;
        uint16_t battery;
        bool warned;
    };
    for (const Case& c :
         {Case{kFamilyProfiler, "a.hbf", 79, true}, Case{kFamilyProfiler, "b.hbf", 80, false},
          Case{kFamilyLongRangeProfiler, "c.bnp", 79, false}}) {
        CScratchDir d;
        const FixtureFamilyTraits& t = FixtureFamily(c.family);
        FixtureProfile p(t.beams, t.cells);
        const FixtureBytes r =
            FixtureProfileRecord(c.family == kFamilyLongRangeProfiler ? 0x24 : 0x21, p)
                .U8(25, 0x30)
                .U16(14, c.battery)
                .Finish();
        const std::string path = WriteClassicFile(d, c.family, c.name, {r});
        CKvFile f;
        OpenFile(f, path);
        EXPECT_TRUE(Convert(f, d.File("out"), 0x4000).ok) << c.name;
        const std::string text = ReadText(d.File("out.ssl"));
        EXPECT_EQ(text.find("Battery depleted") != std::string::npos, c.warned) << c.name;
        EXPECT_NE(text.find("First measurement"), std::string::npos) << c.name;
    }
}

// Newer-platform pings are averaged by their ensemble numbers: each
// ensemble 1 closes the average before it, which is written once; the last
// average is written at the end. Sample by sample writes every ping.
TEST_F(ConversionTest, PingsAreAveragedOrWrittenOneByOne) {
    RawConfigSpec spec;
    CRawRecordingWriter w;
    w.Config(spec);
    const int ensembles[] = {1, 2, 3, 1, 2, 3, 1};
    int i = 0;
    for (int e : ensembles) {
        RawPingFields f;
        f.minute = 30;
        f.second = i++;
        f.beams = 4;
        f.cells = spec.plan[0].avgCells;
        f.ensemble = static_cast<uint32_t>(e);
        w.Ping(kRawAverageId, f);
    }
    const std::string raw = dir.File("rec.qv3rt");
    ASSERT_TRUE(w.WriteFile(raw));
    std::vector<CDataFile> plans;
    ASSERT_TRUE(CFileConverter::ExtractPlans(raw, 0, 1, &plans, nullptr));
    std::string plan = dir.File("rec_A0.klp");
    ASSERT_TRUE(fs::exists(plan));
    for (int sampleBySample : {0, 1}) {
        CScratchDir d;
        CKvFile f;
        f.SetShowMessages(false);
        std::string p = plan;
        ASSERT_TRUE(f.OpenDataFile(p, 0, 1, 0, 0));
        COleDateTime s, e;
        s.SetStatus(COleDateTime::invalid);
        e.SetStatus(COleDateTime::invalid);
        EXPECT_TRUE(f.ConvertToAscii(d.File("out"), 0, &s, &e, 0x2 | 0x4000, 0, 1, 0, 0,
                                     sampleBySample, 0, 0, 0, ";", nullptr));
        const size_t expected = sampleBySample ? 7u : 3u;
        EXPECT_EQ(Lines(d.File("out.v1")).size(), expected) << sampleBySample;
        EXPECT_EQ(f.GetMeasurementCount(), static_cast<int>(expected));
        // A ping read again to open the next average is logged once.
        const std::string log = ReadText(d.File("out.ssl"));
        // Title, first measurement, one line per ping, last measurement.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 10) << log;
        EXPECT_NE(
            log.find("2026-06-14 09:30:00.456    00    00    Info       First measurement\r\n"),
            std::string::npos)
            << log;
    }
}

// The error byte of a velocimeter system record is sign-extended; records
// before the window start log nothing.
TEST_F(ConversionTest, VelocimeterSystemRecordCodesAndWindowStart) {
    auto system = [](int second, uint8_t error) {
        FixtureClock clock;
        clock.second = second;
        return CRecordBuilder(0x11, 28)
            .Clock(clock)
            .U16(10, 120)
            .U8(22, error)
            .U8(23, 0x30)
            .Finish();
    };
    const std::string path =
        WriteClassicFile(dir, kFamilyVelocimeter, "vel.zdc", {system(1, 0x01), system(10, 0x81)});
    CKvFile f;
    OpenFile(f, path);
    COleDateTime start(2009, 6, 1, 12, 0, 5), end(2009, 6, 1, 13, 0, 0);
    EXPECT_TRUE(f.ConvertToAscii(dir.File("out"), 0, &start, &end, 0x8 | 0x4000, 0, 1, 0, 0, 0, 0,
                                 0, 0, ";", nullptr));
    const std::vector<std::string> expected = {
        "Date and Time          Ecode Scode Level      Description",
        "2009-06-01 12:00:10  ff81    30    Info       First measurement",
        "2009-06-01 12:00:10  ff81    30    Error      Compass failure",
        "2009-06-01 12:00:10  ff81    30    Info       Last measurement",
    };
    EXPECT_EQ(Lines(dir.File("out.ssl")), expected);
}

TEST_F(ConversionTest, OutputThatCannotBeOpenedFailsWithItsPath) {
    const std::string path = WriteProfilerFile(dir, {Profile(0)});
    CKvFile f;
    OpenFile(f, path);
    prompt.Clear();
    const std::string base = dir.File("missing-folder/out");
    EXPECT_FALSE(Convert(f, base + ".txt", 0x2).ok);
    ASSERT_FALSE(prompt.Texts().empty());
    EXPECT_EQ(prompt.Texts().back(), base + ".v1\rUnable to open file.");
    // The system-state log, opened first, names itself too.
    prompt.Clear();
    EXPECT_FALSE(Convert(f, base + ".txt", 0x2 | 0x4000).ok);
    EXPECT_EQ(prompt.Texts(), std::vector<std::string>{base + ".ssl\rUnable to open file."});
}

// A bad velocity record repeats the last good one with its counter plus
// one; before any good one there is nothing to repeat and it is skipped.
// A full disk often shows only when the buffered text is handed over, as
// the file is closed: the conversion fails with the system's text, and the
// other files are closed whole.
TEST_F(ConversionTest, WriteErrorAtCloseFailsWithItsMessage) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    std::vector<FixtureBytes> records;
    for (int i = 0; i < 8; ++i) records.push_back(Profile(5 * i));
    const std::string path = WriteProfilerFile(dir, records);
    fs::create_symlink("/dev/full", dir.File("out.v1"));
    CKvFile f;
    OpenFile(f, path);
    prompt.Clear();
    EXPECT_FALSE(Convert(f, dir.File("out.txt"), 0x2).ok);
    EXPECT_EQ(prompt.Texts(),
              std::vector<std::string>{dir.File("out") + "\rNo space left on device"});
    EXPECT_EQ(f.GetMeasurementCount(), 8);
    EXPECT_EQ(Lines(dir.File("out.v2")).size(), 8u);
    EXPECT_EQ(Lines(dir.File("out.v3")).size(), 8u);
}

TEST_F(ConversionTest, BadVelocityRecordRepeatsTheLastWithTheNextCounter) {
    const FixtureFamilyTraits& t = FixtureFamily(kFamilyVelocimeter);
    auto velocity = [&](uint8_t count, bool bad) {
        FixtureProfile p(t.beams, 1);
        p.velocity = {static_cast<int16_t>(100 + count), -200, 300};
        CRecordBuilder r = FixtureVelocimeterRecord(count, p);
        if (bad) r.ChecksumDelta(1);
        return r.Finish();
    };
    FixtureClock clock;
    const FixtureBytes header = CRecordBuilder(0x12, 42).Clock(clock).U16(10, 4).Finish();
    const std::string path = WriteClassicFile(
        dir, kFamilyVelocimeter, "vel.zdc",
        {header, velocity(9, true), velocity(5, false), velocity(9, true), velocity(7, false)});
    CKvFile f;
    OpenFile(f, path);
    EXPECT_TRUE(Convert(f, dir.File("out"), 0x2).ok);
    EXPECT_EQ(f.GetChecksumErrorCount(), 2);
    EXPECT_EQ(f.GetSyncLossCount(), 0);
    const std::vector<std::string> lines = Lines(dir.File("out.dat"));
    ASSERT_EQ(lines.size(), 3u);
    // The repeated record is numbered 6, between the good 5 and 7, and
    // marked as not genuine in its last column.
    const std::vector<std::string> expected = {
        "    1     5   0.1050  -0.2000   0.3000     0     0     0    0.0    0.0    0.0     0     0 "
        "    0   0.000     0     0  0",
        "    1     6   0.1050  -0.2000   0.3000     0     0     0    0.0    0.0    0.0     0     0 "
        "    0   0.000     0     0  1",
        "    1     7   0.1070  -0.2000   0.3000     0     0     0    0.0    0.0    0.0     0     0 "
        "    0   0.000     0     0  0",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(f.GetMeasurementCount(), 3);
}

// A wave burst: header line, one sample line per sample, and the level
// file with its header line and ten values a line.
TEST_F(ConversionTest, WaveBurstWithLevelFile) {
    std::vector<FixtureBytes> records;
    FixtureWaveHeader h;
    h.samples = 2048;
    records.push_back(WaveHeaderRecord(h));
    for (int i = 0; i < 2048; ++i)
        records.push_back(CRecordBuilder(0x30, 24)
                              .U16(4, static_cast<uint16_t>(10000 + i))
                              .I16(10, static_cast<int16_t>(i % 100))
                              .Finish());
    const std::string path = WriteClassicFile(dir, kFamilyWave, "burst.klp", records);
    CKvFile f;
    OpenFile(f, path);
    COleDateTime s, e;
    s.SetStatus(COleDateTime::invalid);
    e.SetStatus(COleDateTime::invalid);
    EXPECT_TRUE(f.ConvertToAscii(dir.File("out"), 0, &s, &e, 0x40 | 0x100, 0, 1, 1, 0, 0, 0, 0, 0,
                                 ";", nullptr));
    EXPECT_EQ(Lines(dir.File("out.whd")).size(), 1u);
    EXPECT_EQ(Lines(dir.File("out.wad")).size(), 2048u);
    const std::vector<std::string> lev = Lines(dir.File("out.lev"));
    ASSERT_EQ(lev.size(), 1u + 205u);  // 2048 = 204 x 10 + 8
    EXPECT_EQ(lev[1], "  10.00  10.00  10.00  10.00  10.00  10.01  10.01  10.01  10.01  10.01");
    EXPECT_EQ(lev.back().size(), 8u * 7u);
}

// A gap of more than one and less than three measurement intervals is
// one missing profile: the average of its neighbours is written between
// them.
TEST_F(ConversionTest, FillMissingProfiles) {
    struct Case {
        int gapInIntervals2;  // the gap in half intervals
        size_t lines;
    };
    for (const Case& c : {Case{5, 3}, Case{6, 2}, Case{2, 2}}) {
        CScratchDir d;
        const std::string probe = WriteProfilerFile(d, {Profile(0)});
        CKvFile g;
        OpenFile(g, probe);
        const int interval = g.GetConfig().measurementInterval;
        ASSERT_GT(interval, 0);
        const int gap = c.gapInIntervals2 * interval / 2;
        const std::string path = WriteProfilerFile(d, {Profile(0), Profile(gap)}, true, "two.hbf");
        CKvFile f;
        OpenFile(f, path);
        COleDateTime s, e;
        s.SetStatus(COleDateTime::invalid);
        e.SetStatus(COleDateTime::invalid);
        EXPECT_TRUE(
            f.ConvertToAscii(d.File("out"), 0, &s, &e, 0x2, 0, 1, 0, 1, 0, 0, 0, 0, ";", nullptr));
        EXPECT_EQ(Lines(d.File("out.v1")).size(), c.lines) << c.gapInIntervals2;
    }
}

// The wave samples of a classic profiler hold beam velocities: the header
// turns them into the configuration's coordinates (here ENU, heading 90
// degrees, so that X points east).
TEST_F(ConversionTest, ProfilerWaveSamplesAreTurnedFromBeamCoordinates) {
    ASSERT_EQ(FixtureUserFields(kFamilyProfiler).coordinateSystem, 0);
    FixtureWaveHeader h;
    h.samples = 1;
    h.heading = 900;  // the header's word counts 0.1 degree
    const FixtureBytes sample = CRecordBuilder(0x30, 24).I16(10, 100).Finish();  // beam 1 0.1 m/s
    const std::string path = WriteProfilerFile(dir, {WaveHeaderRecord(h), sample});
    CKvFile f;
    OpenFile(f, path);
    ASSERT_TRUE(Convert(f, dir.File("out"), 0x40).ok);
    const std::vector<std::string> lines = Lines(dir.File("out.wad"));
    ASSERT_EQ(lines.size(), 1u);
    // Beam 1 of the head matrix, 0.1 x (6461, 0, 1506) / 4096, is east and up.
    EXPECT_EQ(lines[0],
              "    1     1   0.000   0.000     0    0.158    0.000    0.037    0.000     0     0 "
              "    0     0");
}

// Averaged profiles 9.3 years apart at 8 Hz: the samples missed in the gap
// number more than an int holds; the sample column stops at its largest
// value instead of wrapping round.
TEST_F(ConversionTest, SampleCounterAfterAGapOfYearsStopsAtItsLargestValue) {
    const FixtureFamilyTraits& t = FixtureFamily(kFamilyProfiler);
    CClassicFileWriter w(kFamilyProfiler);
    for (const FixtureClock& clock :
         {FixtureClock{2001, 1, 1, 0, 0, 0}, FixtureClock{2010, 5, 1, 0, 0, 0},
          FixtureClock{2010, 5, 1, 0, 0, 1}}) {
        FixtureProfile p(t.beams, t.cells);
        p.clock = clock;
        w.Record(FixtureAveragedProfileRecord(p));
    }
    const std::string path = dir.File("gap.hbf");
    ASSERT_TRUE(w.WriteTo(path));
    CKvFile f;
    OpenFile(f, path);
    // Continuous sampling at 8 Hz, as a velocimeter's average-interval word
    // gives it.
    f.GetConfig().burstMode = 0;
    f.GetConfig().samplingRateCode = 3;
    EXPECT_TRUE(Convert(f, dir.File("out"), 0x2).ok);
    const std::vector<std::string> lines = Lines(dir.File("out.v1"));
    ASSERT_EQ(lines.size(), 3u);
    // Burst and sample columns: "%5d %5d ".
    EXPECT_EQ(lines[0].substr(0, 12), "    1     1 ");
    EXPECT_EQ(lines[1].substr(0, 17), "    1 2147483647 ");
    EXPECT_EQ(lines[2].substr(0, 17), "    1 2147483647 ");
}

// Split mode: each wave burst's samples go to a numbered set of their own;
// the header file keeps the base name.
TEST_F(ConversionTest, SplitModeNumbersTheWaveSampleFiles) {
    std::vector<FixtureBytes> records;
    for (int burst = 0; burst < 2; ++burst) {
        FixtureWaveHeader h;
        h.samples = 4;
        h.clock.minute = burst;
        records.push_back(WaveHeaderRecord(h));
        for (int i = 0; i < 4; ++i) records.push_back(CRecordBuilder(0x30, 24).Finish());
    }
    const std::string path = WriteClassicFile(dir, kFamilyWave, "burst.klp", records);
    CKvFile f;
    OpenFile(f, path);
    COleDateTime s, e;
    s.SetStatus(COleDateTime::invalid);
    e.SetStatus(COleDateTime::invalid);
    EXPECT_TRUE(
        f.ConvertToAscii(dir.File("out"), 0, &s, &e, 0x40, 1, 1, 0, 0, 0, 0, 0, 0, ";", nullptr));
    EXPECT_EQ(Names(dir.Path()),
              (std::vector<std::string>{"burst.klp", "out.whd", "out000.wad", "out001.wad"}));
    EXPECT_EQ(Lines(dir.File("out000.wad")).size(), 4u);
    EXPECT_EQ(Lines(dir.File("out001.wad")).size(), 4u);
    EXPECT_EQ(Lines(dir.File("out.whd")).size(), 2u);
}

// A velocimeter with an inertial unit: each velocity line waits for the
// inertial record that completes it. A line that gets none is ended before
// the next one, and a recording cut inside the inertial record loses the
// unfinished line.
TEST_F(ConversionTest, VelocimeterLinesWaitingForTheirInertialColumns) {
    auto blocksWithImu = [] {
        ClassicBlocks b = MakeClassicBlocks(kFamilyVelocimeter);
        UserBlockFields u = FixtureUserFields(kFamilyVelocimeter);
        u.modeBits |= 0x40;  // inertial unit on
        b.user = MakeUserBlock(u);
        return b;
    };
    const FixtureFamilyTraits& t = FixtureFamily(kFamilyVelocimeter);
    auto velocity = [&](uint8_t count) {
        FixtureProfile p(t.beams, 1);
        p.velocity = {static_cast<int16_t>(100 + count), -200, 300};
        return FixtureVelocimeterRecord(count, p).Finish();
    };
    FixtureClock clock;
    const FixtureBytes header = CRecordBuilder(0x12, 42).Clock(clock).U16(10, 3).Finish();
    const FixtureBytes imu = CRecordBuilder(0x71, 50).U8(4, 0xC2).Finish();
    const FixtureBytes cutImu(imu.begin(), imu.begin() + 20);
    struct Case {
        const char* what;
        std::vector<FixtureBytes> records;
        size_t lines;
    };
    const Case cases[] = {
        {"no inertial records", {header, velocity(0), velocity(1), velocity(2)}, 3},
        {"each completed", {header, velocity(0), imu, velocity(1), imu}, 2},
        {"cut inside the last",
         {header, velocity(0), imu, velocity(1), imu, velocity(2), cutImu},
         2},
    };
    for (const Case& c : cases) {
        CScratchDir d;
        const ClassicBlocks b = blocksWithImu();
        FixtureBytes bytes;
        for (const FixtureBlock* blk : {&b.hardware, &b.head, &b.user})
            bytes.insert(bytes.end(), blk->begin(), blk->end());
        for (const FixtureBytes& r : c.records) bytes.insert(bytes.end(), r.begin(), r.end());
        const std::string path = d.File("vel.zdc");
        ASSERT_TRUE(WriteFixtureFile(path, bytes));
        CKvFile f;
        OpenFile(f, path);
        ASSERT_TRUE(f.GetConfig().imuEnabled) << c.what;
        EXPECT_TRUE(Convert(f, d.File("out"), 0x2).ok) << c.what;
        // Lines() checks that every line ends with CR LF.
        EXPECT_EQ(Lines(d.File("out.dat")).size(), c.lines) << c.what;
    }
}

// The averaged plan file of a synthetic recording: one plan, averages only,
// four beams and twenty cells, one ping per ensemble.
std::string WriteAveragedPlanFile(const CScratchDir& dir, int pings) {
    RawConfigSpec spec;
    CRawRecordingWriter w;
    w.Config(spec);
    for (int i = 0; i < pings; ++i) {
        RawPingFields f;
        f.minute = 30 + i;
        f.ensemble = 1;
        f.seed = i;
        f.beams = 4;
        f.cells = spec.plan[0].avgCells;
        w.Ping(kRawAverageId, f);
    }
    const std::string raw = dir.File("rec.qv3rt");
    EXPECT_TRUE(w.WriteFile(raw));
    std::vector<CDataFile> plans;
    EXPECT_TRUE(CFileConverter::ExtractPlans(raw, 0, 1, &plans, nullptr));
    return dir.File("rec_A0.klp");
}

// A damaged record whose velocity words look like the header of a record
// (sync byte, id, size word) must not swallow the good records after it, nor
// end the conversion when the size it claims runs past the end of the file.
TEST_F(ConversionTest, FalseCandidatesInsideADamagedRecordLoseNoGoodRecord) {
    constexpr int kRecords = 8;
    constexpr size_t kRecordSize = 56 + 4 * 4 * 20;  // 0x2B of four beams and twenty cells
    struct Case {
        const char* what;
        uint8_t bytes[4];  // two neighbouring velocity words of the second record
    };
    const Case cases[] = {
        {"probe check of two records", {0xA5, 0x07, 0x78, 0x01}},  // 1957 and 376 mm/s
        {"user block of 512 bytes", {0xA5, 0x00, 0x00, 0x01}},     // 165 and 256 mm/s
        {"event mark past the end", {0xA5, 0x0F, 0xFE, 0xFF}},     // 4005 and -2 mm/s
        {"probe check past the end", {0xA5, 0x07, 0xFE, 0xFF}},    // 1957 and -2 mm/s
    };
    for (const Case& c : cases) {
        CScratchDir d;
        const std::string plan = WriteAveragedPlanFile(d, kRecords);
        FixtureBytes bytes = ReadWholeFile(plan);
        ASSERT_GT(bytes.size(), kRecords * kRecordSize);
        const size_t second = bytes.size() - (kRecords - 1) * kRecordSize;
        ASSERT_EQ(bytes[second], 0xA5);
        ASSERT_EQ(bytes[second + 1], 0x2B);
        std::copy(std::begin(c.bytes), std::end(c.bytes), bytes.begin() + second + 54);
        ASSERT_TRUE(WriteFixtureFile(plan, bytes));

        CKvFile f;
        OpenFile(f, plan);
        prompt.Clear();
        EXPECT_TRUE(Convert(f, d.File("out"), 0x2).ok) << c.what;
        EXPECT_EQ(f.GetMeasurementCount(), kRecords - 1) << c.what;
        for (int b = 1; b <= 4; ++b)
            EXPECT_EQ(Lines(d.File("out.v" + std::to_string(b))).size(), size_t(kRecords - 1))
                << c.what << " beam " << b;
        // The damaged record is reported, not taken back as a cut last one.
        EXPECT_GE(f.GetChecksumErrorCount(), 1) << c.what;
        EXPECT_TRUE(prompt.Texts().empty()) << c.what;
    }
}

// The burst plan file of a wave plan: three bursts of eight pings of four
// beams and three cells, each ping with the altimeter and AST values.
std::string WriteWaveBurstPlanFile(const CScratchDir& dir) {
    RawConfigSpec spec;
    spec.plan[0].averages = false;
    spec.plan[0].bursts = true;
    spec.plan[0].altimeter = true;
    spec.plan[0].samplingRate = 2;
    spec.plan[0].samples = 8;
    spec.plan[0].burstCells = 3;
    CRawRecordingWriter w;
    w.Config(spec);
    for (int burst = 0; burst < 3; ++burst) {
        for (uint32_t e = 1; e <= 8; ++e) {
            RawPingFields f;
            f.hour = 9 + burst;
            f.second = static_cast<int>(e);
            f.ensemble = e;
            f.configBits |= kRawHasAltimeter | kRawHasAst;
            f.altDistance = 10.0f + burst + 0.25f * e;
            w.Ping(kRawBurstId, f);
        }
    }
    const std::string raw = dir.File("wave.qv3rt");
    EXPECT_TRUE(w.WriteFile(raw));
    std::vector<CDataFile> plans;
    EXPECT_TRUE(CFileConverter::ExtractPlans(raw, 0, 1, &plans, nullptr));
    return dir.File("wave_B0.klp");
}

// A burst plan file whose first profile is damaged: the wave header comes
// before any profile has named the family, and the wave profile lines need
// no transform. Every burst is converted as in the intact file.
TEST_F(ConversionTest, BurstPlanFileWithItsFirstProfileDamaged) {
    for (bool damaged : {false, true}) {
        CScratchDir d;
        const std::string plan = WriteWaveBurstPlanFile(d);
        if (damaged) {
            FixtureBytes bytes = ReadWholeFile(plan);
            // The first record after the blocks and the configuration copy.
            const size_t blocks = 48 + 224 + 512;
            const size_t first = blocks + 10 + LoadU16LE(bytes.data() + blocks + 4);
            ASSERT_EQ(bytes[first + 1], 0x2B);
            bytes[first + 60] ^= 0x5A;
            ASSERT_TRUE(WriteFixtureFile(plan, bytes));
        }
        CKvFile f;
        OpenFile(f, plan);
        prompt.Clear();
        EXPECT_TRUE(Convert(f, d.File("out"), 0x2 | 0x40).ok) << damaged;
        EXPECT_TRUE(prompt.Texts().empty()) << damaged;
        EXPECT_EQ(Lines(d.File("out.whd")).size(), 3u) << damaged;
        // Per sample a line of its own and one per cell.
        EXPECT_EQ(Lines(d.File("out.wad")).size(), 3u * 8u * (1 + 3)) << damaged;
        // One average per burst.
        EXPECT_EQ(Lines(d.File("out.v1")).size(), 3u) << damaged;
        EXPECT_EQ(f.GetChecksumErrorCount(), damaged ? 1 : 0);
    }
}

// The level file of a burst plan file: the altimeter distance of each wave
// profile sample, as the extraction stores it (a float, in m).
TEST_F(ConversionTest, LevelFileOfABurstPlanFileHoldsTheAltimeterDistances) {
    const std::string plan = WriteWaveBurstPlanFile(dir);
    CKvFile f;
    OpenFile(f, plan);
    ASSERT_TRUE(Convert(f, dir.File("out"), 0x40 | 0x100).ok);
    const std::vector<std::string> lev = Lines(dir.File("out.lev"));
    ASSERT_EQ(lev.size(), 6u);  // per burst its header line and its eight values
    EXPECT_EQ(lev[1], "  10.25  10.50  10.75  11.00  11.25  11.50  11.75  12.00");
    EXPECT_EQ(lev[3], "  11.25  11.50  11.75  12.00  12.25  12.50  12.75  13.00");
    EXPECT_EQ(lev[5], "  12.25  12.50  12.75  13.00  13.25  13.50  13.75  14.00");
}

// Two bursting plans give the combined averages file, which a reader takes
// by plan 0's blocks: plan 1's averages join it only in the same layout, and
// every record it holds converts.
TEST_F(ConversionTest, CombinedAveragesFileHoldsOnlyRecordsOfItsLayout) {
    struct Case {
        const char* what;
        int beams1, cells1;  // plan 1's averages; plan 0's are four beams of twenty cells
        size_t combined;     // records in the combined file
    };
    const Case cases[] = {
        {"same layout", 4, 20, 6},
        {"other cells", 4, 10, 3},
        {"other beams", 3, 20, 3},
    };
    for (const Case& c : cases) {
        CScratchDir d;
        RawConfigSpec spec;
        spec.alternate = true;
        for (RawPlanSpec& plan : spec.plan) plan.averages = plan.bursts = true;
        spec.plan[1].avgBeams = c.beams1;
        spec.plan[1].avgChannels = c.beams1 == 3 ? 123 : 1234;
        spec.plan[1].avgCells = c.cells1;
        CRawRecordingWriter w;
        w.Config(spec);
        for (int i = 0; i < 3; ++i) {
            for (int plan = 0; plan < 2; ++plan) {
                RawPingFields f;
                f.planIndex = plan;
                f.minute = 2 * i + plan;
                f.beams = plan == 0 ? 4 : c.beams1;
                f.cells = plan == 0 ? 20 : c.cells1;
                w.Ping(kRawAverageId, f);
            }
        }
        const std::string raw = d.File("rec.qv3rt");
        ASSERT_TRUE(w.WriteFile(raw));
        std::vector<CDataFile> plans;
        ASSERT_TRUE(CFileConverter::ExtractPlans(raw, 0, 1, &plans, nullptr)) << c.what;
        for (const char* suffix : {"_AA", "_A1"}) {
            CKvFile f;
            OpenFile(f, d.File(std::string("rec") + suffix + ".klp"));
            const std::string out = d.File(std::string("out") + suffix);
            EXPECT_TRUE(Convert(f, out, 0x2).ok) << c.what << suffix;
            const size_t records = suffix[2] == 'A' ? c.combined : 3u;
            EXPECT_EQ(f.GetMeasurementCount(), int(records)) << c.what << suffix;
            EXPECT_EQ(f.GetSyncLossCount(), 0) << c.what << suffix;
            EXPECT_EQ(Lines(out + ".v1").size(), records) << c.what << suffix;
        }
    }
}

// The whole road: a synthetic recording split into plan files, each plan
// file converted.
TEST_F(ConversionTest, RecordingToPlanFilesToTextExport) {
    const int kPings = 6;
    ASSERT_TRUE(fs::exists(WriteAveragedPlanFile(dir, kPings)));
    int converted = 0;
    for (const auto& e : fs::directory_iterator(dir.Path())) {
        if (e.path().extension() != ".klp") continue;
        std::string path = e.path().string();
        CKvFile f;
        f.SetShowMessages(false);
        ASSERT_TRUE(f.OpenDataFile(path, 0, 1, 0, 0));
        const std::string base = dir.File(e.path().stem().string() + "_out.txt");
        const int flags = 0x2 | 0x4 | 0x8 | 0x2000 | 0x10000;
        EXPECT_TRUE(Convert(f, base, flags).ok);
        const int beams = f.GetNumberOfBeams();
        EXPECT_EQ(f.GetSyncLossCount(), 0);
        ASSERT_EQ(beams, 4);
        const std::string stem = dir.File(e.path().stem().string() + "_out");
        for (int b = 1; b <= beams; ++b) {
            EXPECT_EQ(Lines(stem + ".v" + std::to_string(b)).size(), size_t(kPings)) << b;
            EXPECT_EQ(Lines(stem + ".a" + std::to_string(b)).size(), size_t(kPings)) << b;
        }
        EXPECT_EQ(Lines(stem + ".sen").size(), size_t(kPings));
        EXPECT_EQ(Lines(stem + ".csv").size(), size_t(kPings) + 1);
        for (const std::string& s : Lines(stem + ".nmea")) {
            ASSERT_GT(s.size(), 4u);
            ASSERT_EQ(s[0], '$');
            const size_t star = s.rfind('*');
            ASSERT_NE(star, std::string::npos);
            uint8_t sum = 0;
            for (size_t i = 1; i < star; ++i) sum ^= static_cast<uint8_t>(s[i]);
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", sum);
            EXPECT_EQ(s.substr(star + 1), hex);
        }
        // Velocity and amplitude alone: exactly the eight per-beam files.
        CScratchDir only;
        CKvFile g;
        std::string again = path;
        ASSERT_TRUE(g.OpenDataFile(again, 0, 1, 0, 0));
        EXPECT_TRUE(Convert(g, only.File("v.txt"), 0x2 | 0x4).ok);
        EXPECT_EQ(Names(only.Path()), (std::vector<std::string>{"v.a1", "v.a2", "v.a3", "v.a4",
                                                                "v.v1", "v.v2", "v.v3", "v.v4"}));
        ++converted;
    }
    EXPECT_GE(converted, 1);
}

}  // namespace
