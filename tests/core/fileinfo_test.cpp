/*
 * Checks how a CFileInfo is filled from the leading bytes of a file, and how it, CDataInfo and
 * CDataFile write and read their archives. The helpers build file images as byte vectors.
 * ReadHeader takes pointer and size and on success fills the configuration blocks, the text
 * record, the ids and intervals of both streams and the global beam angle g_beamAngleDeg. A
 * refused image must leave the object and that global as they were, which SameInfo and the
 * truncation loop check. Tests that call ReadHeader run in the FileInfoTest fixture, because they
 * change the global.
 */
#include "core/fileinfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/seawater.h"
#include "platform/base/bytes.h"
#include "platform/base/clock.h"
#include "platform/base/userprompt.h"
#include "tests/fixtures/blockwriter.h"
#include "tests/fixtures/configtext.h"
#include "tests/fixtures/planheaderwriter.h"
#include "tests/fixtures/qv3rtwriter.h"

namespace {

// With only a date given the result is midnight, so Time(2024, 1, 1) is the first millisecond of
// that day. The casts only narrow the ints; nothing here rejects an impossible date.
CSystemTime Time(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    CSystemTime t;
    t.wYear = static_cast<uint16_t>(y);
    t.wMonth = static_cast<uint16_t>(mo);
    t.wDay = static_cast<uint16_t>(d);
    t.wHour = static_cast<uint16_t>(h);
    t.wMinute = static_cast<uint16_t>(mi);
    t.wSecond = static_cast<uint16_t>(s);
    t.wMilliseconds = static_cast<uint16_t>(ms);
    return t;
}

// Lays the blocks out in the order ReadHeader expects them: 48 bytes of hardware, 224 of head and
// 512 of user block, 784 in all. Another order would put the wrong block id at each offset.
std::vector<uint8_t> Concat(const ClassicBlocks& b) {
    std::vector<uint8_t> f = b.hardware;
    f.insert(f.end(), b.head.begin(), b.head.end());
    f.insert(f.end(), b.user.begin(), b.user.end());
    return f;
}

// A plan file extracted from a newer instrument's recording: the three
// blocks with the "QV3RTW" serial, the configuration-text record, then data.
std::vector<uint8_t> NewerPlanFile(std::vector<uint8_t>* textRecord = nullptr) {
    // Starts from the same family 3 blocks as the plain wave instrument case, so only the serial
    // and the appended text record can account for a different result. The hardware block is
    // rebuilt through its writer rather than patched, which gives it a matching checksum.
    ClassicBlocks b = MakeClassicBlocks(3);
    HardwareBlockFields hw = FixtureHardwareFields(3);
    hw.serial = "QV3RTWA";
    b.hardware = MakeHardwareBlock(hw);
    std::vector<uint8_t> f = Concat(b);
    const std::vector<uint8_t> record = CQv3rtWriter::StringRecord(0x10, Qv3rtConfigTextSample());
    // Hands the caller the exact record bytes, so that a test can compare them with what
    // ReadHeader copied out of the file.
    if (textRecord) *textRecord = record;
    f.insert(f.end(), record.begin(), record.end());
    return f;
}

// Differs from a plain family 2 file in the option word alone. That word moves the stream ids from
// 0x21 and 0x31 to 0x2A for both, as StreamsByFamily expects.
std::vector<uint8_t> HighResolutionProfilerFile() {
    ClassicBlocks b = MakeClassicBlocks(2);
    HardwareBlockFields hw = FixtureHardwareFields(2);
    hw.optionWord = kOptionHighResolution;
    b.hardware = MakeHardwareBlock(hw);
    return Concat(b);
}

// Everything of a CFileInfo that a read can change.
bool SameInfo(const CFileInfo& a, const CFileInfo& b) {
    // The blocks are compared as raw bytes over their full lengths, so a change in a field without
    // a getter shows too. Stream counters, selected counts and times are left out; a test that
    // cares about those has to check them itself.
    return a.m_path == b.m_path &&
           std::memcmp(a.m_conf.GetHardwareBlock(), b.m_conf.GetHardwareBlock(), 48) == 0 &&
           std::memcmp(a.m_conf.GetHeadBlock(), b.m_conf.GetHeadBlock(), 224) == 0 &&
           std::memcmp(a.m_conf.GetUserBlock(), b.m_conf.GetUserBlock(), 512) == 0 &&
           a.m_conf.GetFamily() == b.m_conf.GetFamily() && a.m_config == b.m_config &&
           std::memcmp(&a.m_qv3rtConfig.m_average, &b.m_qv3rtConfig.m_average,
                       sizeof a.m_qv3rtConfig.m_average) == 0 &&
           a.m_qv3rtConfig.m_serialNumber == b.m_qv3rtConfig.m_serialNumber &&
           a.m_textRecord == b.m_textRecord && a.m_stream1.m_recordId == b.m_stream1.m_recordId &&
           a.m_stream1.m_interval == b.m_stream1.m_interval &&
           a.m_stream2.m_recordId == b.m_stream2.m_recordId &&
           a.m_stream2.m_interval == b.m_stream2.m_interval;
}

// ReadHeader writes the global g_beamAngleDeg, so the fixture saves it before each test and puts
// it back afterwards. TearDown also runs when an ASSERT ends the test body early, so one failing
// test can't pass its angle on to the next.
class FileInfoTest : public ::testing::Test {
  protected:
    void SetUp() override { m_angle = g_beamAngleDeg; }
    void TearDown() override { g_beamAngleDeg = m_angle; }
    CScriptedPrompt m_prompt;
    CFixedClock m_clock{WallClock::time_point(std::chrono::seconds(1750000000))};

  private:
    double m_angle = 25.0;
};

// ---- CDataInfo ----

TEST(DataInfo, SelectionCountsWholeSecondsOverTheInterval) {
    // The count is whole seconds divided by the interval, plus one for the record at the start:
    // one hour at 600 s gives 3600 / 600 + 1 = 7. An interval of 0 counts as one second, so a span
    // of 1 s gives 2. A span of 999 ms has no whole second and is refused. The last row covers
    // more than 8000 years, far beyond an int32_t, and must stop at 2147483647 instead of
    // wrapping.
    struct Case {
        CSystemTime start, stop;
        int32_t interval;
        bool result;
        int32_t count;
    };
    const CSystemTime t0 = Time(2024, 3, 1, 12, 0, 0, 0);
    const Case cases[] = {
        {t0, Time(2024, 3, 1, 12, 0, 0, 999), 600, false, 0},
        {t0, Time(2024, 3, 1, 12, 0, 1, 0), 0, true, 2},
        {t0, Time(2024, 3, 1, 13, 0, 0, 0), 600, true, 7},
        {Time(2024, 3, 1, 13), t0, 600, false, 0},  // stop before start
        {CSystemTime(), t0, 600, false, 0},         // null start
        {t0, CSystemTime(), 600, false, 0},         // null stop
        {Time(1601, 1, 1, 0, 0, 1), Time(9999, 12, 31), 0, true, 2147483647},
    };
    for (const Case& c : cases) {
        CDataInfo d;
        d.m_interval = c.interval;
        // A stale count, so that the refused rows prove that SetSelection resets it to 0 and
        // doesn't merely leave it alone.
        d.m_selectedCount = 99;
        EXPECT_EQ(c.result, d.SetSelection(c.start, c.stop)) << c.start.Format();
        EXPECT_EQ(c.count, d.m_selectedCount) << c.start.Format();
        // Both times are stored even when the selection is refused, so a caller has to go by the
        // result or the count, not by the times being set.
        EXPECT_TRUE(d.m_selectionStart == c.start);
        EXPECT_TRUE(d.m_selectionStop == c.stop);
    }
}

TEST(DataInfo, CountersTakeOnlyPositiveValues) {
    CDataInfo d;
    d.SetCounters(10, 20, 30, 40, 50, 60);
    // Values of zero or less mean "keep the old one": 5 replaces 10, the four -1 leave 20 to 50,
    // and the 0 leaves 60. A counter therefore can't be set back to zero this way; ClearCounters
    // does that, without touching the selected count.
    d.SetCounters(5, -1, -1, -1, -1, 0);
    const int32_t expected[6] = {5, 20, 30, 40, 50, 60};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(expected[i], d.m_counters[i]) << i;
    d.m_selectedCount = 4;
    d.ClearCounters();
    for (int32_t c : d.m_counters) EXPECT_EQ(0, c);
    EXPECT_EQ(4, d.m_selectedCount);
}

// The archive is record id, interval, selected count and the six counters, each a little-endian
// 32-bit word, 36 bytes in total. The interval 600 is 0x0258 and appears as 58 02 00 00. Times are
// set before saving to show that they add no bytes.
TEST(DataInfo, ArchiveHoldsNineWordsAndNoTimes) {
    CDataInfo d;
    d.m_recordId = 0x2B;
    d.m_interval = 600;
    d.m_selectedCount = 7;
    d.SetCounters(1, 2, 3, 4, 5, 0x01020304);
    d.SetRecordTimes(Time(2024, 1, 1), Time(2024, 2, 1));
    d.SetSelection(Time(2024, 1, 1), Time(2024, 1, 1, 1));
    CArchive out;
    d.Serialize(out);
    const std::vector<uint8_t> expected = {
        0x2B, 0, 0, 0, 0x58, 0x02, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0, 2, 0,
        0,    0, 3, 0, 0,    0,    4, 0, 0, 0, 5, 0, 0, 0, 4, 3, 2, 1,
    };
    ASSERT_EQ(expected, out.Bytes());

    CArchive in(out.Bytes().data(), out.Bytes().size());
    CDataInfo back;
    // Loading into an object that already has record times must clear them. Otherwise the times of
    // an earlier file would stand beside the numbers just loaded.
    back.SetRecordTimes(Time(2020, 1, 1), Time(2020, 1, 2));
    back.Serialize(in);
    EXPECT_EQ(0x2B, back.m_recordId);
    EXPECT_EQ(600, back.m_interval);
    EXPECT_EQ(7, back.m_selectedCount);
    EXPECT_EQ(0x01020304, back.m_counters[5]);
    EXPECT_TRUE(back.m_firstRecordTime.IsNull());
    EXPECT_TRUE(back.m_lastRecordTime.IsNull());
    EXPECT_TRUE(back.m_selectionStart.IsNull());
    EXPECT_TRUE(back.m_selectionStop.IsNull());
}

TEST(DataInfo, ShortArchiveThrowsAndLeavesTheObject) {
    // One byte short of the 36 needed, so only the last word is incomplete. The id must still be 5
    // after the exception, which means that no field may be assigned before the whole load is
    // known to succeed. An early assignment would show as 0x01010101.
    const std::vector<uint8_t> bytes(35, 1);
    CArchive in(bytes.data(), bytes.size());
    CDataInfo d;
    d.m_recordId = 5;
    EXPECT_THROW(d.Serialize(in), CArchiveError);
    EXPECT_EQ(5, d.m_recordId);
}

// ---- CDataFile ----

TEST(DataFile, DefaultsAndArchiveLayout) {
    CDataFile f;
    EXPECT_EQ(4, f.m_beams);
    EXPECT_EQ(512, f.m_samplesPerBurst);
    EXPECT_EQ(1, f.m_cellField);
    EXPECT_EQ(3600, f.m_interval);
    EXPECT_FALSE(f.m_waveFlag);
    f.m_path = "ab";
    f.m_waveFlag = true;
    // The path is one length byte plus its characters, so "ab" takes 3 bytes. The flag then stands
    // at 3 + 8 + 16 + 8 = 35, and the whole archive has 44 bytes.
    CArchive out;
    f.Serialize(out);
    // 1 + 2 path bytes, 2 int32, 2 doubles, 2 int32, the flag byte, 2 int32.
    ASSERT_EQ(3u + 8 + 16 + 8 + 1 + 8, out.Bytes().size());
    EXPECT_EQ(2, out.Bytes()[0]);
    EXPECT_EQ(1, out.Bytes()[3 + 8 + 16 + 8]);  // the flag after the samples per burst
}

TEST(DataFile, RoundTripKeepsTimesToTheMillisecond) {
    CDataFile f;
    f.m_path = "/data/deploy_A0.klp";
    f.m_type = 1;
    f.m_planIndex = 1;
    f.m_firstRecordTime = Time(2024, 5, 17, 8, 30, 15, 123);
    // The last millisecond of a day is the hard case for times that travel as doubles: a result
    // rounded up by a single millisecond would land on the next day.
    f.m_lastRecordTime = Time(2024, 6, 2, 23, 59, 59, 999);
    f.m_waveFlag = true;
    f.m_beams = 3;
    f.m_samplesPerBurst = 2048;
    f.m_cellField = 25;
    f.m_interval = 10800;
    CArchive out;
    f.Serialize(out);
    CArchive in(out.Bytes().data(), out.Bytes().size());
    CDataFile g;
    g.Serialize(in);
    EXPECT_EQ(f.m_path, g.m_path);
    EXPECT_EQ(1, g.m_type);
    EXPECT_EQ(1, g.m_planIndex);
    EXPECT_TRUE(f.m_firstRecordTime == g.m_firstRecordTime) << g.m_firstRecordTime.Format();
    EXPECT_TRUE(f.m_lastRecordTime == g.m_lastRecordTime) << g.m_lastRecordTime.Format();
    EXPECT_TRUE(g.m_waveFlag);
    EXPECT_EQ(3, g.m_beams);
    EXPECT_EQ(2048, g.m_samplesPerBurst);
    EXPECT_EQ(25, g.m_cellField);
    EXPECT_EQ(10800, g.m_interval);
    // Loading has to consume exactly what saving wrote, or the next object in the same archive
    // would start at the wrong byte.
    EXPECT_EQ(0u, in.Remaining());

    CDataFile c;
    c.Copy(f);
    EXPECT_TRUE(c.m_lastRecordTime == f.m_lastRecordTime);
    EXPECT_EQ(f.m_interval, c.m_interval);
}

// ---- CFileInfo: times, names, archive ----

TEST(FileInfo, StartAndStopOverTwoStreams) {
    struct Case {
        const char* what;
        CSystemTime start1, start2, stop1, stop2;
        CSystemTime start, stop;
    };
    // The default-constructed n is the null time. The earlier usable start and the later usable
    // stop win. A null time is skipped rather than taken as the earliest, and so is the one from
    // 1960: with starts of 2024-01-02 and 1960-06-01 the answer is 2024-01-02.
    const CSystemTime a = Time(2024, 1, 1), b = Time(2024, 1, 2), c = Time(2024, 2, 1),
                      d = Time(2024, 2, 2), y1960 = Time(1960, 6, 1), n;
    const Case cases[] = {
        {"both", b, a, c, d, a, d},
        {"stream 1 wider", a, b, d, c, a, d},
        {"null stream 1", n, a, n, d, a, d},
        {"null stream 2", b, n, c, n, b, c},
        {"stream 2 in 1960", b, y1960, c, y1960, b, c},
        {"none", n, n, n, n, n, n},
    };
    for (const Case& k : cases) {
        CFileInfo f;
        f.m_stream1.m_selectionStart = k.start1;
        f.m_stream2.m_selectionStart = k.start2;
        f.m_stream1.m_selectionStop = k.stop1;
        f.m_stream2.m_selectionStop = k.stop2;
        EXPECT_TRUE(f.GetStartTime() == k.start) << k.what;
        EXPECT_TRUE(f.GetStopTime() == k.stop) << k.what;
    }
}

// The extension keeps its dot and its case, and the directory keeps its trailing slash, so
// GetDriveDir followed by GetFnameExt gives the full path again.
TEST(FileInfo, PathParts) {
    CFileInfo f;
    f.m_path = "/data/deploy/site1_A0.KLP";
    EXPECT_EQ("site1_A0", f.GetFname());
    EXPECT_EQ(".KLP", f.GetExt());
    EXPECT_EQ("site1_A0.KLP", f.GetFnameExt());
    EXPECT_EQ("/data/deploy/", f.GetDriveDir());
}

TEST(FileInfo, ArchiveKeepsPathAndStreamNumbers) {
    CFileInfo f;
    f.m_path = "/data/x.klb";
    f.m_stream1.m_recordId = 0x21;
    f.m_stream1.m_interval = 600;
    f.m_stream2.m_recordId = 0x31;
    f.m_stream2.m_selectedCount = 3;
    f.m_stream2.SetCounters(9, 0, 0, 0, 0, 8);
    f.m_stream1.m_selectionStart = Time(2024, 1, 1);
    CArchive out;
    f.Serialize(out);
    // One length byte, the 11 characters of "/data/x.klb" and two streams of nine words each make
    // 84 bytes. The selection time set above adds nothing and is null after loading.
    EXPECT_EQ(1u + 11 + 36 + 36, out.Bytes().size());
    CArchive in(out.Bytes().data(), out.Bytes().size());
    CFileInfo g;
    g.Serialize(in);
    EXPECT_EQ(f.m_path, g.m_path);
    EXPECT_EQ(0x21, g.m_stream1.m_recordId);
    EXPECT_EQ(600, g.m_stream1.m_interval);
    EXPECT_EQ(0x31, g.m_stream2.m_recordId);
    EXPECT_EQ(3, g.m_stream2.m_selectedCount);
    EXPECT_EQ(8, g.m_stream2.m_counters[5]);
    EXPECT_TRUE(g.m_stream1.m_selectionStart.IsNull());

    CFileInfo h;
    // Assignment carries the path and the stream numbers but not the times, so it is no full copy.
    // Code that needs the selection afterwards has to set it again.
    h = f;
    EXPECT_EQ(f.m_path, h.m_path);
    EXPECT_EQ(0x31, h.m_stream2.m_recordId);
    EXPECT_TRUE(h.m_stream1.m_selectionStart.IsNull());  // times are not assigned
}

// ---- CFileInfo::ReadHeader ----

TEST_F(FileInfoTest, StreamsByFamily) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int32_t id1, id2;
    };
    // Families 4 and 6 are absent because ReadHeader refuses them;
    // RefusedFilesLeaveTheObjectAndTheBeamAngle covers both. The newer wave plan shares the family
    // 3 blocks, yet its first stream is 0x2B instead of 0x20, while the second stays 0x31.
    const Case cases[] = {
        {"single-point meter", Concat(MakeClassicBlocks(0)), 0x01, 0x80},
        {"velocimeter", Concat(MakeClassicBlocks(1)), 0x10, 0x11},
        {"profiler", Concat(MakeClassicBlocks(2)), 0x21, 0x31},
        {"high-resolution profiler", HighResolutionProfilerFile(), 0x2A, 0x2A},
        {"wave instrument", Concat(MakeClassicBlocks(3)), 0x20, 0x31},
        {"newer wave plan", NewerPlanFile(), 0x2B, 0x31},
        {"long-range profiler", Concat(MakeClassicBlocks(5)), 0x24, 0x80},
        {"plan header", MakePlanHeader(DefaultPlanHeaderFields()), 0x2B, 0x2B},
    };
    for (const Case& c : cases) {
        CFileInfo f;
        ASSERT_TRUE(f.ReadHeader(c.file.data(), c.file.size())) << c.what;
        EXPECT_EQ(c.id1, f.m_stream1.m_recordId) << c.what;
        EXPECT_EQ(c.id2, f.m_stream2.m_recordId) << c.what;
    }
}

// For family 0 the first stream takes the measurement interval and the second the diagnostics
// interval. The values 900, 60 and 3600 all differ, so taking the wrong field would show.
TEST_F(FileInfoTest, IntervalsComeFromTheModel) {
    UserBlockFields u = FixtureUserFields(0);
    u.measurementInterval = 900;
    u.averageInterval = 60;
    u.words.push_back({54, 3600});  // diagnostics interval, low word
    ClassicBlocks b = MakeClassicBlocks(0);
    b.user = MakeUserBlock(u);
    const std::vector<uint8_t> file = Concat(b);
    CFileInfo f;
    ASSERT_TRUE(f.ReadHeader(file.data(), file.size()));
    EXPECT_EQ(f.m_config.measurementInterval, f.m_stream1.m_interval);
    EXPECT_EQ(900, f.m_stream1.m_interval);
    EXPECT_EQ(3600, f.m_stream2.m_interval);
    EXPECT_EQ(0, f.m_config.decodeMode);
    EXPECT_TRUE(f.GetTextRecord().empty());

    PlanHeaderFields h = DefaultPlanHeaderFields();
    h.measurementInterval = 1200;
    const std::vector<uint8_t> header = MakePlanHeader(h);
    // The same object is read into again, so the 900 and 3600 of the classic file must be
    // replaced. With a plan header the second stream follows the wave interval instead of the
    // diagnostics interval.
    ASSERT_TRUE(f.ReadHeader(header.data(), header.size()));
    EXPECT_EQ(1200, f.m_stream1.m_interval);
    EXPECT_EQ(f.m_config.waveInterval, f.m_stream2.m_interval);
    EXPECT_EQ("QV3RT", f.m_conf.GetSerialNumber());
}

TEST_F(FileInfoTest, NewerPlanFileCopiesAndParsesItsTextRecord) {
    std::vector<uint8_t> record;
    const std::vector<uint8_t> file = NewerPlanFile(&record);
    CFileInfo f;
    ASSERT_TRUE(f.ReadHeader(file.data(), file.size()));
    EXPECT_EQ(record, f.GetTextRecord());
    // The word at offset 4 counts the bytes after the first ten, so the copied record is that
    // value plus 10. Any data behind the record in the file must not be included.
    EXPECT_EQ(10u + LoadU16LE(record.data() + 4), f.GetTextRecord().size());
    EXPECT_EQ(1203, f.m_qv3rtConfig.m_serialNumber);
    EXPECT_EQ(20, f.m_qv3rtConfig.m_average[0].cells);

    // A classic file read next holds no text of the previous one.
    const std::vector<uint8_t> classic = Concat(MakeClassicBlocks(0));
    ASSERT_TRUE(f.ReadHeader(classic.data(), classic.size()));
    EXPECT_TRUE(f.GetTextRecord().empty());
    EXPECT_EQ(0, f.m_qv3rtConfig.m_serialNumber);
}

TEST_F(FileInfoTest, ReadSetsTheBeamAngleOfItsHead) {
    HeadBlockFields head = FixtureHeadFields(0);
    head.serial = "HBF 0002";  // a head with 20 degree beams
    ClassicBlocks b = MakeClassicBlocks(0);
    b.head = MakeHeadBlock(head, 0);
    const std::vector<uint8_t> file = Concat(b);
    // Set to the other angle first, so that the 20 can only come from the read. The three reads
    // then go 20, 25, 20, and each one has to change the global.
    g_beamAngleDeg = 25.0;
    CFileInfo f;
    ASSERT_TRUE(f.ReadHeader(file.data(), file.size()));
    EXPECT_DOUBLE_EQ(20.0, g_beamAngleDeg);
    const std::vector<uint8_t> other = Concat(MakeClassicBlocks(2));
    ASSERT_TRUE(f.ReadHeader(other.data(), other.size()));
    EXPECT_DOUBLE_EQ(25.0, g_beamAngleDeg);

    PlanHeaderFields h = DefaultPlanHeaderFields();
    h.frequencyKhz = 75;  // a newer head with 20 degree beams
    const std::vector<uint8_t> header = MakePlanHeader(h);
    ASSERT_TRUE(f.ReadHeader(header.data(), header.size()));
    EXPECT_DOUBLE_EQ(20.0, g_beamAngleDeg);
}

TEST_F(FileInfoTest, RefusedFilesLeaveTheObjectAndTheBeamAngle) {
    CFileInfo f;
    f.m_path = "/data/site.klp";
    const std::vector<uint8_t> good = NewerPlanFile();
    ASSERT_TRUE(f.ReadHeader(good.data(), good.size()));
    // SameInfo doesn't compare counters, so they get a value of their own here and are checked
    // separately in the loop. A refused read must leave them at 4.
    f.m_stream1.SetCounters(4, 4, 4, 4, 4, 4);
    g_beamAngleDeg = 22.5;

    std::vector<uint8_t> badHeader = MakePlanHeader(DefaultPlanHeaderFields());
    // One flipped bit in an otherwise good header is enough to have it refused.
    badHeader[64] ^= 1;
    const std::vector<std::vector<uint8_t>> refused = {
        Concat(MakeClassicBlocks(4)),  // no streams for the small current meter
        Concat(MakeClassicBlocks(6)),  // nor for the laboratory velocimeter
        badHeader,
        std::vector<uint8_t>(100, 0xA5),
        {},
    };
    for (size_t i = 0; i < refused.size(); ++i) {
        CFileInfo before;
        before.m_path = f.m_path;
        ASSERT_TRUE(before.ReadHeader(good.data(), good.size()));
        // Building the reference object is itself a successful read and sets the global, so the
        // angle has to be put back before the refused call. The 22.5 is neither of the angles 20
        // and 25 that the reads in this file produce.
        g_beamAngleDeg = 22.5;
        EXPECT_FALSE(f.ReadHeader(refused[i].data(), refused[i].size())) << i;
        EXPECT_TRUE(SameInfo(before, f)) << i;
        EXPECT_EQ(4, f.m_stream1.m_counters[0]);
        EXPECT_DOUBLE_EQ(22.5, g_beamAngleDeg) << i;
    }
    // A null pointer is refused even with a non-zero size; the empty vector above covers a size of
    // 0.
    EXPECT_FALSE(f.ReadHeader(nullptr, 1000));
}

TEST_F(FileInfoTest, EveryTruncationIsRefusedCleanly) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    const Case cases[] = {
        {"newer plan file", NewerPlanFile()},
        {"classic file", Concat(MakeClassicBlocks(2))},
        {"plan header", MakePlanHeader(DefaultPlanHeaderFields())},
    };
    for (const Case& c : cases) {
        // One object serves all lengths of a file, so its stream id staying 0 shows that no
        // shorter prefix left anything behind, and the full file must still be accepted at the
        // end. For the newer plan file the cut at 784 bytes has three complete blocks but no text
        // record, and it is refused too.
        CFileInfo f;
        for (size_t n = 0; n < c.file.size(); ++n) {
            // A copy of exactly n bytes, so that the sanitizers see any read
            // past them.
            const std::vector<uint8_t> cut(c.file.begin(), c.file.begin() + n);
            ASSERT_FALSE(f.ReadHeader(cut.data(), cut.size())) << c.what << ", " << n << " bytes";
            ASSERT_EQ(0, f.m_stream1.m_recordId) << c.what << ", " << n << " bytes";
        }
        EXPECT_TRUE(f.ReadHeader(c.file.data(), c.file.size())) << c.what;
    }
}

}  // namespace
