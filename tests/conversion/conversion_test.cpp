// End-to-end conversions of synthetic files into the raw text export set.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "conversion/fileconverter.h"
#include "conversion/kvfile.h"
#include "core/recordframe.h"
#include "platform/base/userprompt.h"
#include "tests/fixtures/blockwriter.h"
#include "tests/fixtures/fixtures.h"
#include "tests/fixtures/profilerecords.h"
#include "tests/fixtures/rawrecording.h"
#include "tests/fixtures/recordwriter.h"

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
std::string WriteProfilerFile(const CScratchDir& dir, const std::vector<FixtureBytes>& records,
                              bool withUser = true, const char* name = "dep.hbf") {
    const ClassicBlocks b = MakeClassicBlocks(kFamilyProfiler);
    FixtureBytes bytes;
    bytes.insert(bytes.end(), b.hardware.begin(), b.hardware.end());
    bytes.insert(bytes.end(), b.head.begin(), b.head.end());
    if (withUser) bytes.insert(bytes.end(), b.user.begin(), b.user.end());
    for (const FixtureBytes& r : records) bytes.insert(bytes.end(), r.begin(), r.end());
    const std::string path = dir.File(name);
    EXPECT_TRUE(WriteFixtureFile(path, bytes));
    return path;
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

TEST_F(ConversionTest, GarbageRunCountsOneSyncLossAndBadLastRecordIsNotCounted) {
    FixtureBytes junk(37, 0x11);
    FixtureBytes bad = Profile(10);
    bad[12] ^= 0xFF;  // checksum no longer matches
    const std::string path = WriteProfilerFile(dir, {Profile(0), junk, Profile(5), bad});
    CKvFile f;
    OpenFile(f, path);
    const Converted c = Convert(f, dir.File("out"), 0x2 | 0x8);
    EXPECT_TRUE(c.ok);
    // The junk run is one loss; the scan through the damaged last record
    // adds at most its own run.
    EXPECT_GE(f.GetSyncLossCount(), 1);
    EXPECT_EQ(f.GetChecksumErrorCount(), 0);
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
    // Cut 4 bytes before the end of the discrepant (third) record.
    EXPECT_EQ(fs::file_size(trunc), fs::file_size(path) - r3.size() - 4);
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
    const std::vector<std::string> lines = Lines(dir.File("out.ssl"));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Date and Time"), std::string::npos);
    std::vector<std::string> tails;
    for (size_t i = 1; i < lines.size(); ++i)
        tails.push_back(lines[i].substr(lines[i].find("    ", 23) + 12));
    const std::vector<std::string> expected = {
        "    Info       First measurement",
        "    Warning    Wakeup state: Break",
        "    Info       Wakeup state: RTC Alarm",
        "    Warning    Battery depleted (may cause irregular sampling)",
        "    Info       Last measurement",
    };
    EXPECT_EQ(tails, expected);
    EXPECT_NE(lines[1].find("    00    30"), std::string::npos);
}

// The whole road: a synthetic recording split into plan files, each plan
// file converted.
TEST_F(ConversionTest, RecordingToPlanFilesToTextExport) {
    RawConfigSpec spec;
    spec.plan[0].averages = true;
    spec.plan[0].bursts = false;
    CRawRecordingWriter w;
    w.Config(spec);
    const int kPings = 6;
    for (int i = 0; i < kPings; ++i) {
        RawPingFields f;
        f.minute = 30 + i;
        f.ensemble = 1;
        f.seed = i;
        f.beams = 4;
        f.cells = spec.plan[0].avgCells;
        w.Ping(kRawAverageId, f);
    }
    const std::string raw = dir.File("rec.qv3rt");
    ASSERT_TRUE(w.WriteFile(raw));
    std::vector<CDataFile> plans;
    ASSERT_TRUE(CFileConverter::ExtractPlans(raw, 0, 1, &plans, nullptr));
    ASSERT_FALSE(plans.empty());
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
