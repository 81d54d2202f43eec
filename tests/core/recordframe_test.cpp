/*
 * Exercises the record functions from raw bytes upward: checksum, size and validity first, then
 * the per-id table, the BCD clock, and the distance estimate from probe-check echoes. Records come
 * from CRecordBuilder, which lets a test override the size word or checksum to produce one
 * specific defect. Byte 1 holds the id, and the id decides how the size is found, whether a clock
 * is present and where the checksum lies. Expected values are written out as literals, so a change
 * to the table or a size rule has to be matched here.
 */
#include "core/recordframe.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/fixtures/fixtures.h"
#include "tests/fixtures/recordwriter.h"

namespace {

std::vector<uint8_t> Words(std::initializer_list<uint16_t> words) {
    std::vector<uint8_t> b;
    for (uint16_t w : words) {
        // Low byte first, the order in which the checksum reads its words.
        b.push_back(static_cast<uint8_t>(w & 0xFF));
        b.push_back(static_cast<uint8_t>(w >> 8));
    }
    return b;
}

}  // namespace

TEST(RecordChecksum, SumsSeedAndWordsModulo65536) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint16_t expected;
    } cases[] = {
        {{}, 0xB58C},
        {Words({0x4A74}), 0x0000},
        {Words({0xFFFF, 0x0001}), 0xB58C},
        {Words({0x0001, 0x0002, 0x0003}), 0xB592},
        {{0x34, 0x12, 0x77}, 0xC7C0},  // the odd last byte is no word
    };
    // The count is in words, so halving the byte size drops an odd last byte. The span overload
    // must drop it too: 0xB58C + 0x1234 = 0xC7C0, with 0x77 left out.
    for (const auto& c : cases) {
        EXPECT_EQ(CalcRecordChecksum(c.bytes.data(), static_cast<int>(c.bytes.size() / 2)),
                  c.expected);
        EXPECT_EQ(CalcRecordChecksum(std::span<const uint8_t>(c.bytes)), c.expected);
    }
    // Summing this word 0x4A74 would bring the seed to exactly 0, so getting the seed back proves
    // that a negative count reads nothing.
    const uint8_t one[2] = {0x74, 0x4A};
    EXPECT_EQ(CalcRecordChecksum(one, -3), 0xB58C);
}

TEST(RecordFrame, ValidityFollowsSizeAndChecksum) {
    struct Case {
        const char* what;
        FixtureBytes bytes;
        bool valid;
    };
    // The record is taken by value, so the caller's copy stays intact and can serve in several
    // cases.
    auto corrupt = [](FixtureBytes b, size_t at) {
        b[at] ^= 0x40;
        return b;
    };
    // For id 0x35 the checksum follows the 206 bytes of the stated size, at bytes 206 and 207,
    // making the buffer 208 bytes long. The fill covers bytes 4 to 203.
    FixtureBytes wave = CRecordBuilder(0x35, 206).Fill(4, 200, 0x3C).ChecksumAfter().Finish();
    FixtureBytes waveBytes204 = wave;
    waveBytes204[204] = 0x11;  // neither summed nor compared
    waveBytes204[205] = 0x22;
    // The size word counts 16-bit words, so its largest value, 65535, stands for 131070 bytes.
    FixtureBytes big = CRecordBuilder(0x03, 131070).Fill(4, 1000, 0xEE).Finish();
    // The limits on the size word show in pairs: 3 words (6 bytes) are refused even with a correct
    // sum, 4 words (8 bytes) pass. Ids 0x10 and 0x36 carry data where the size word would be, so
    // 0xFFFF or 3 there must not matter. For 0x51 a different byte 2 means a different size, and
    // the checksum is then looked for in the wrong place.
    Case cases[] = {
        {"user block", CRecordBuilder(0x00, 512).Fill(4, 500, 0x5A).Finish(), true},
        {"user block, one body bit changed",
         corrupt(CRecordBuilder(0x00, 512).Fill(4, 500, 0x5A).Finish(), 100), false},
        {"user block, checksum off by one", CRecordBuilder(0x00, 512).ChecksumDelta(1).Finish(),
         false},
        {"size word 3 with correct checksum", CRecordBuilder(0x02, 6).Finish(), false},
        {"size word 4", CRecordBuilder(0x02, 8).Finish(), true},
        {"size word 0", CRecordBuilder(0x02, 32).SizeWord(0).Finish(), false},
        {"size word 65535", big, true},
        {"unknown id", CRecordBuilder(0x13, 32).Finish(), false},
        {"0x35 checksum after the size", wave, true},
        {"0x35 bytes 204-205 ignored", waveBytes204, true},
        {"0x35 checksum byte changed", corrupt(wave, 207), false},
        {"0x10 fixed 24 bytes", CRecordBuilder(0x10, 24).NoSizeWord().U16(2, 0xFFFF).Finish(),
         true},
        {"0x36 fixed 24 bytes", CRecordBuilder(0x36, 24).NoSizeWord().U16(2, 0x0003).Finish(),
         true},
        {"0x51 size from byte 2", CRecordBuilder(0x51, 70).NoSizeWord().U8(2, 0x0F).Finish(), true},
        {"0x51 wrong byte 2", CRecordBuilder(0x51, 70).NoSizeWord().U8(2, 0x0E).Finish(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidRecord(c.bytes.data(), c.bytes.size()), c.valid) << c.what;
}

TEST(RecordFrame, NeverReadsPastTheBytesAvailable) {
    const FixtureBytes rec = CRecordBuilder(0x2B, 64).Clock({}).Millis(250).Finish();
    // A size word that claims more than is there is refused, not followed.
    for (size_t n = 0; n < rec.size(); ++n) {
        // A copy of exactly n bytes, so the sanitizer sees any read beyond.
        const std::vector<uint8_t> head(rec.begin(), rec.begin() + static_cast<std::ptrdiff_t>(n));
        // Each proper prefix must fail, including the empty one and those too short to hold the
        // size word.
        EXPECT_FALSE(IsValidRecord(head.data(), head.size())) << n;
    }
    EXPECT_TRUE(IsValidRecord(rec.data(), rec.size()));
    EXPECT_TRUE(IsValidRecord(CByteReader(rec.data(), rec.size() + 0)));
    FixtureBytes claims = CRecordBuilder(0x2B, 64).SizeWord(60000).Finish();
    EXPECT_FALSE(IsValidRecord(claims.data(), claims.size()));
    // The size function reports what the header claims, 60000 * 2 bytes, although only 64 are
    // there. Comparing the claim with the bytes held is the job of IsValidRecord, so check
    // validity before using the size to move on.
    EXPECT_EQ(GetRecordSizeFromHeader(claims.data(), claims.size()), 120000);
    // The 0x35 checksum lies beyond the size: without those two bytes, invalid.
    const FixtureBytes wave = CRecordBuilder(0x35, 206).ChecksumAfter().Finish();
    EXPECT_FALSE(IsValidRecord(wave.data(), 206));
    EXPECT_FALSE(IsValidRecord(nullptr, 100));
}

TEST(RecordFrame, WalksAStreamOfMixedRecordsBySize) {
    CRecordStream stream;
    const FixtureClock c{2010, 3, 4, 5, 6, 7};
    // The mix covers the three ways of finding a size: a size word, a fixed 24 bytes for 0x10, and
    // byte 2 for 0x51. One wrong size would put the walk out of step for the records after it.
    stream.Add(CRecordBuilder(0x05, 48).Fill(4, 20, 'H'));
    stream.Add(CRecordBuilder(0x2B, CalcRecordSize(0x2B, 3, 4)).Clock(c).Millis(321));
    stream.Add(CRecordBuilder(0x10, 24).NoSizeWord().U16(2, 0x7777));
    stream.Add(CRecordBuilder(0x51, 70).NoSizeWord().U8(2, 0x0F));
    stream.Add(CRecordBuilder(0x31, 60).Clock(c));
    CScratchDir dir;
    ASSERT_TRUE(stream.WriteTo(dir.File("stream.bin")));
    EXPECT_EQ(std::filesystem::file_size(dir.File("stream.bin")), stream.Size());

    const FixtureBytes& b = stream.Bytes();
    std::vector<int> ids;
    for (size_t at = 0; at < b.size();) {
        const uint8_t* rec = b.data() + at;
        // Must come before the step below. The assertion leaves the test on a bad record, where a
        // size of 0 would otherwise keep `at` in place forever.
        ASSERT_TRUE(IsValidRecord(rec, b.size() - at)) << at;
        ids.push_back(rec[1]);
        if (HasTimeStamp(rec, b.size() - at)) {
            const CSystemTime t = GetRecordTime(rec, b.size() - at);
            EXPECT_EQ(t.wYear, 2010);
            // 0x2B is the one record here that carries milliseconds; a timestamp without them
            // reads as 0.
            EXPECT_EQ(t.wMilliseconds, rec[1] == 0x2B ? 321 : 0);
        }
        at += static_cast<size_t>(GetRecordSizeFromHeader(rec, b.size() - at));
    }
    EXPECT_EQ(ids, (std::vector<int>{0x05, 0x2B, 0x10, 0x51, 0x31}));
}

TEST(RecordFrame, SizeFromHeader) {
    // `available` may cut the header short. A result of 0 means the bytes that decide the size are
    // absent: byte 2 for 0x51, both bytes of the size word for 0x2B. The 0x51 rows fit 10 + 4 *
    // (byte 2 & 0x1F): 0x0F gives 70 and 0xFF gives 10 + 4 * 31 = 134.
    struct Case {
        FixtureBytes bytes;
        size_t available;
        int size;
    } cases[] = {
        {{0xA5, 0x10, 0x34, 0x12}, 4, 24},
        {{0xA5, 0x36}, 2, 24},
        {{0xA5, 0x51, 0x0F}, 3, 70},
        {{0xA5, 0x51, 0x00}, 3, 10},
        {{0xA5, 0x51, 0xFF}, 3, 134},  // bits above 4 take no part
        {{0xA5, 0x51}, 2, 0},
        {{0xA5, 0x2B, 0x20, 0x00}, 4, 64},
        {{0xA5, 0x13, 0x20, 0x00}, 4, 64},  // unknown ids still have a size word
        {{0xA5, 0x2B, 0x20}, 3, 0},
        {{0xA5}, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetRecordSizeFromHeader(c.bytes.data(), c.available), c.size)
            << std::hex << int(c.bytes.size() > 1 ? c.bytes[1] : 0);
}

TEST(RecordTable, SizesFromBeamsAndCells) {
    // A size of 0 means that no size can be given, which is not the same as an unknown id: 0xAE
    // gives 0 yet is a known type. Odd totals are rounded up, as for 0x07, where 3 * 101 + 10 =
    // 313 becomes 314.
    struct Case {
        unsigned id;
        int beams, cells, size;
    } cases[] = {
        {0x01, 3, 0, 42},  // 41 rounded up to even
        {0x0F, 3, 20, 0},    {0xAE, 3, 20, 0},     {0x13, 3, 20, 0},   {0x00, 0, 0, 512},
        {0x07, 3, 101, 314},  // 313 + 1
        {0x10, 2, 0, 20},    {0x20, 3, 20, 300},   {0x22, 2, 5, 62},   {0x29, 3, 10, 150},
        {0x2B, 3, 20, 296},  {0x39, 4, 512, 8232}, {0x42, 0, 21, 56},  {0x51, 4, 2, 38},
        {0x62, 0, 49, 142},  {0x68, 0, 3, 98},     {0x6A, 4, 10, 376}, {0x35, 0, 0, 206},
        {0x70, 3, 0, 78},    {0xFD, 0, 0, 48},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalcRecordSize(c.id, c.beams, c.cells), c.size) << std::hex << c.id;
    // Sizes from a file's beams and cells cannot overflow into nonsense.
    EXPECT_EQ(CalcRecordSize(0x6A, 1 << 20, 1 << 20), INT32_MAX);
}

TEST(RecordTable, BeamsAndCellsFromSize) {
    struct Case {
        unsigned id;
        // `beams` is the result of the beam function, while `cellsForBeams` is the beam count
        // handed to the cell function. They are kept apart because the size does not settle the
        // beams for every id: 0x20 gives 0 beams, but with 3 supplied its 300 bytes hold 20 cells.
        int size, beams, cellsForBeams, cells;
    } cases[] = {
        {0x01, 41, 3, 3, 1},
        {0x70, 77, 3, 3, 1},
        {0x10, 24, 3, 3, 1},
        {0x08, 16, 1, 1, 1},
        {0x09, 20, 2, 2, 1},
        {0x20, 300, 0, 3, 20},
        {0x21, 212, 3, 3, 20},
        {0x22, 92, 2, 2, 10},
        {0x23, 62, 1, 1, 10},
        {0x29, 180, 3, 3, 20},
        {0x2B, 296, 3, 3, 20},
        {0x40, 210, 2, 2, 30},
        {0x41, 54, 0, 2, 10},
        {0x42, 54, 0, 0, 20},
        {0x6A, 376, 0, 4, 1},
        {0x02, 32, 0, 3, 1},
        {0x13, 99, 0, 3, 1},
        // Shorter than the fixed part: no cells, never a negative count.
        {0x20, 20, 0, 3, 0},
        {0x01, 2, 0, 3, 1},
        // A per-beam rule without beams has no cells to divide.
        {0x41, 54, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetNumberOfBeamsFromRecord(c.id, c.size), c.beams) << std::hex << c.id;
        // This undoes CalcRecordSize only for some ids. 0x2B with 3 beams and 20 cells gives 296
        // bytes and 20 comes back; 0x6A with 10 cells gives 376 bytes, but the answer here is 1.
        EXPECT_EQ(GetNumberOfCellsFromRecord(c.id, c.size, c.cellsForBeams), c.cells)
            << std::hex << c.id;
    }
}

TEST(RecordTable, TraitsAndNames) {
    struct Case {
        uint8_t id;
        bool clock, ms, meas, cells, wave;
        const char* name;
    } cases[] = {
        {0x00, false, false, false, false, false, "User Configuration"},
        {0x01, true, false, true, false, false, "Ferrinda Velocity"},
        {0x20, true, false, true, true, false, "Current Profile"},
        {0x29, true, false, true, true, false, "Amplitude Profile"},
        {0x2A, true, true, true, true, false, "Current Profile"},
        {0x2B, true, true, true, true, false, "Current Profile"},
        {0x31, true, false, true, false, false, "Wave Burst Header"},
        {0x35, false, false, false, false, true, "Processed Wave Data"},
        {0x39, false, false, true, false, false, "Wave Burst"},
        {0x42, false, false, true, true, false, "Stage Check"},
        {0x6A, true, true, true, true, true, "Current Profile"},
        {0x71, false, false, true, false, false, "Zundel IMU"},
        {0xAE, false, false, false, false, false, ""},
        {0xFD, false, false, false, false, false, "Hardware Configuration"},
    };
    for (const auto& c : cases) {
        // Two bytes are enough, since these traits depend on the id and not on the body.
        const uint8_t rec[2] = {0xA5, c.id};
        EXPECT_TRUE(IsKnownRecordType(c.id));
        EXPECT_EQ(HasTimeStamp(rec, 2), c.clock) << std::hex << int(c.id);
        EXPECT_EQ(HasMillisecondTime(c.id), c.ms) << std::hex << int(c.id);
        EXPECT_EQ(IsMeasurementRecord(rec, 2), c.meas) << std::hex << int(c.id);
        EXPECT_EQ(IsProfileRecord(rec, 2), c.cells) << std::hex << int(c.id);
        EXPECT_EQ(IsProcessedWaveRecord(c.id), c.wave) << std::hex << int(c.id);
        EXPECT_EQ(IsProcessedWaveRecordAt(rec, 2), c.wave) << std::hex << int(c.id);
        // The 43 in the name is decimal, that is 0x2B.
        EXPECT_EQ(IsRecordType43(rec, 2), c.id == 0x2B);
        EXPECT_EQ(GetRecordTypeName(c.id), c.name);
        // Without the id byte nothing holds.
        EXPECT_FALSE(HasTimeStamp(rec, 1));
    }
    int known = 0;
    for (unsigned id = 0; id < 256; ++id) known += IsKnownRecordType(id) ? 1 : 0;
    EXPECT_EQ(known, 50);
    // Compared with the count of known ids, this also catches a duplicated row, which would
    // lengthen the table without making another id known. Adding a type means raising both
    // numbers.
    EXPECT_EQ(static_cast<int>(RecordTypeTable().size()), 50);
    // 0x100 checks that ids are not cut to a byte, since its low byte 0x00 is a known type.
    for (unsigned id : {0x13u, 0x27u, 0x64u, 0x69u, 0xFFu, 0x100u, 0x1A5u})
        EXPECT_FALSE(IsKnownRecordType(id)) << std::hex << id;
    EXPECT_EQ(GetRecordTypeName(0x13), "");
    EXPECT_EQ(GetRecordTypeName(-1), "");
}

TEST(BcdClock, Bytes) {
    struct Case {
        uint8_t bcd;
        int value;
    } toInt[] = {{0x00, 0},  {0x07, 7},  {0x45, 45}, {0x89, 89}, {0x99, 99},
                 {0x1F, 25}, {0x9A, 99}, {0xA0, 99}, {0xFF, 99}};
    // Digits above 9 are not refused but weighted as they stand, and the result is capped at 99:
    // 0x1F gives 10 + 15 = 25, and 0x9A gives 90 + 10 = 100, hence 99.
    for (const auto& c : toInt) EXPECT_EQ(BcdToInt(c.bcd), c.value) << std::hex << int(c.bcd);
    struct Back {
        int value;
        uint8_t bcd;
    } toBcd[] = {{7, 0x07},   {45, 0x45}, {98, 0x98},       {99, 0x99},
                 {150, 0x99}, {-1, 0x99}, {256 + 12, 0x12}, {0, 0x00}};
    // The value is first reduced to its low byte, and what is then above 99 becomes 0x99. So 268
    // turns into 12 and gives 0x12, while -1 turns into 255 and gives 0x99.
    for (const auto& c : toBcd) EXPECT_EQ(IntToBcd(c.value), c.bcd) << c.value;
}

TEST(BcdClock, ToCalendarFields) {
    struct Case {
        uint8_t yearByte;
        uint8_t monthByte;
        int year, month;
    } cases[] = {{0x89, 0x06, 2089, 6},
                 {0x90, 0x06, 1990, 6},
                 {0x00, 0x12, 2000, 12},
                 {0x99, 0x01, 1999, 1},
                 {0x09, 0xA0, 2009, 99}};
    for (const auto& c : cases) {
        // The clock bytes run minute, second, day, hour, year, month. Two-digit years from 90
        // belong to the 1900s and those up to 89 to the 2000s. Nothing is validated here, so month
        // byte 0xA0 comes out as 99.
        const uint8_t clock[6] = {0x34, 0x56, 0x31, 0x23, c.yearByte, c.monthByte};
        SYSTEMTIME st;
        st.wDayOfWeek = 5;
        EXPECT_EQ(BcdClockToSystemTime(&st, clock, 789), &st);
        EXPECT_EQ(st.wYear, c.year);
        EXPECT_EQ(st.wMonth, c.month);
        EXPECT_EQ(st.wDay, 31);
        EXPECT_EQ(st.wHour, 23);
        EXPECT_EQ(st.wMinute, 34);
        EXPECT_EQ(st.wSecond, 56);
        EXPECT_EQ(st.wMilliseconds, 789);
        EXPECT_EQ(st.wDayOfWeek, 5);  // left as the caller set it
    }
}

TEST(BcdClock, ToDateThroughTheValidatingConversion) {
    const uint8_t noon[6] = {0x00, 0x00, 0x01, 0x12, 0x09, 0x06};  // 2009-06-01 12:00:00
    // The date counts days from 1899-12-30, with noon as half a day. Impossible dates and hours
    // give 0.0, unlike the plain field conversion, which passes them through.
    EXPECT_DOUBLE_EQ(BcdClockToDate(noon), 39965.5);
    const uint8_t feb30[6] = {0x00, 0x00, 0x30, 0x12, 0x09, 0x02};
    EXPECT_EQ(BcdClockToDate(feb30), 0.0);
    const uint8_t month99[6] = {0x00, 0x00, 0x01, 0x12, 0x09, 0xA0};
    EXPECT_EQ(BcdClockToDate(month99), 0.0);
    const uint8_t hour25[6] = {0x00, 0x00, 0x01, 0x25, 0x09, 0x06};
    EXPECT_EQ(BcdClockToDate(hour25), 0.0);
}

TEST(BcdClock, RecordTimeTakesMillisecondsOnlyWhereTheIdHasThem) {
    const FixtureClock c{2009, 6, 1, 12, 34, 56};
    struct Case {
        uint8_t id;
        size_t size;
        int ms;
    } cases[] = {{0x2A, 64, 250}, {0x2B, 64, 999}, {0x6A, 64, 7}, {0x20, 130, 0}, {0x31, 60, 0}};
    for (const auto& k : cases) {
        // 0x0123 is put where the milliseconds would be, so an id without them must return 0 and
        // not 291.
        const FixtureBytes rec = CRecordBuilder(k.id, k.size).Clock(c).U16(10, 0x0123).Finish();
        FixtureBytes withMs = rec;
        // These bytes change after Finish has set the checksum, and the time is still read:
        // GetRecordTime does not depend on the record being valid.
        withMs[10] = static_cast<uint8_t>(k.ms & 0xFF);
        withMs[11] = static_cast<uint8_t>(k.ms >> 8);
        const FixtureBytes& use = HasMillisecondTime(k.id) ? withMs : rec;
        const CSystemTime t = GetRecordTime(use.data(), use.size());
        EXPECT_EQ(t.wYear, 2009);
        EXPECT_EQ(t.wMonth, 6);
        EXPECT_EQ(t.wDay, 1);
        EXPECT_EQ(t.wHour, 12);
        EXPECT_EQ(t.wMinute, 34);
        EXPECT_EQ(t.wSecond, 56);
        EXPECT_EQ(t.wMilliseconds, k.ms) << std::hex << int(k.id);
        EXPECT_EQ(t.wDayOfWeek, 0);
    }
    // Too short for the clock, or for the millisecond word: the null time.
    const FixtureBytes rec = CRecordBuilder(0x2B, 64).Clock(c).Millis(5).Finish();
    // The clock ends with byte 9 and the millisecond word with byte 11. So 9 bytes cut the clock,
    // 11 cut the word, and 12 are just enough.
    EXPECT_TRUE(GetRecordTime(rec.data(), 9).IsNull());
    EXPECT_TRUE(GetRecordTime(rec.data(), 11).IsNull());
    EXPECT_FALSE(GetRecordTime(rec.data(), 12).IsNull());
    EXPECT_FALSE(GetRecordTime(CByteReader(rec.data(), 12)).IsNull());
}

TEST(BcdClock, FromTimesMatchesTheFixtureWriter) {
    const FixtureClock c{1995, 12, 31, 23, 59, 58};
    const FixtureBytes rec = CRecordBuilder(0x31, 60).Clock(c).Finish();
    const FixtureBytes expected(rec.begin() + 4, rec.begin() + 10);
    // Pins the builder's own byte order first; otherwise the comparisons below could agree on a
    // wrong layout.
    ASSERT_EQ(expected, (FixtureBytes{0x59, 0x58, 0x31, 0x23, 0x95, 0x12}));

    SYSTEMTIME st;
    st.wYear = 1995;
    st.wMonth = 12;
    st.wDay = 31;
    st.wHour = 23;
    st.wMinute = 59;
    st.wSecond = 58;
    uint8_t out[6] = {};
    EXPECT_EQ(SystemTimeToBcdClock(out, &st), out);
    EXPECT_EQ(FixtureBytes(out, out + 6), expected);

    uint8_t fromOle[6] = {};
    EXPECT_EQ(TimeToBcdClock(fromOle, COleDateTime(1995, 12, 31, 23, 59, 58)), fromOle);
    EXPECT_EQ(FixtureBytes(fromOle, fromOle + 6), expected);

    // The date-time is read to the nearest second.
    COleDateTime late(COleDateTime(1995, 12, 31, 23, 59, 58).m_dt + 0.6 / 86400);
    TimeToBcdClock(fromOle, late);
    // Byte 1 holds the seconds: 58.6 rounds to 59, where cutting off the fraction would leave
    // 0x58.
    EXPECT_EQ(fromOle[1], 0x59);

    COleDateTime bad;
    bad.SetStatus(COleDateTime::invalid);
    TimeToBcdClock(fromOle, bad);
    // An invalid date-time fills all six bytes with 0x99, overwriting the earlier result in the
    // buffer.
    EXPECT_EQ(FixtureBytes(fromOle, fromOle + 6), FixtureBytes(6, 0x99));
}

TEST(SmallChecks, ImuAndAlternativeSizes) {
    // The argument selects the size, and a value without one, such as 0xD4, gives 0.
    EXPECT_EQ(CalcImuRecordSize(0xC3), 72);
    EXPECT_EQ(CalcImuRecordSize(0xCC), 86);
    EXPECT_EQ(CalcImuRecordSize(0xD2), 50);
    EXPECT_EQ(CalcImuRecordSize(0xD3), 50);
    EXPECT_EQ(CalcImuRecordSize(0xD4), 0);
    struct Case {
        unsigned id;
        int n, size;
    } alt[] = {{0x00, 9, 40}, {0x20, 2, 220}, {0x26, 0, 76},  {0x22, 2, 0}, {0x60, 3, 120},
               {0x61, 3, 78}, {0x62, 3, 58},  {0x63, 1, 200}, {0x2B, 3, 0}};
    // These sizes are separate from CalcRecordSize: 0x2B has a size there but gives 0 here.
    for (const auto& c : alt) EXPECT_EQ(CalcAltRecordSize(c.id, c.n), c.size) << std::hex << c.id;
}

TEST(SmallChecks, ByteSumNmeaAndBits) {
    const std::vector<uint8_t> ff(300, 0xFF);
    // The sum is kept to 16 bits: 300 * 255 = 76500, which leaves 10964.
    EXPECT_EQ(CalcByteSum(ff.data(), 300), (300 * 255) % 65536);
    EXPECT_EQ(CalcByteSum(ff.data(), 0), 0);

    // The checksum is the XOR of the characters after the dollar sign, so a lone 'A' gives its own
    // code 41 and an empty sentence gives 00.
    EXPECT_EQ(AppendNmeaChecksum("$A"), "$A*41\n");
    EXPECT_EQ(AppendNmeaChecksum("$"), "$*00\n");
    EXPECT_EQ(AppendNmeaChecksum("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
              "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\n");
    EXPECT_EQ(AppendNmeaChecksum("$\xE9\x01"), "$\xE9\x01*E8\n");  // bytes, not signed chars

    EXPECT_EQ(ByteToBinaryString(5), "00000101");
    // Only the low eight bits are shown, so 0x105 reads the same as 5.
    EXPECT_EQ(ByteToBinaryString(0x105), "00000101");
    EXPECT_EQ(ByteToBinaryString(0x80), "10000000");
    EXPECT_EQ(WordToBinaryString(0x8001), "1000000000000001");
}

namespace {

// A probe-check beam: a flat floor with a parabolic echo centred at `centre`
// (in samples), exact enough that the fit recovers the centre.
void AddEcho(std::vector<uint8_t>& beam, double centre) {
    for (size_t x = 0; x < beam.size(); ++x) {
        const double d = static_cast<double>(x) - centre;
        const double y = 200.0 - 3.0 * d * d;
        // The floor of 10 takes over from eight samples off the centre, where the parabola gives
        // 200 - 192 = 8. Without it, values further out would be negative and not fit a byte.
        beam[x] = static_cast<uint8_t>(y > 10.0 ? y : 10.0);
    }
}

}  // namespace

TEST(ProbeCheck, PeakOfASingleBeam) {
    struct Case {
        double centre;
        float expected;
    } cases[] = {{150.0, 144.0f}, {150.5, 144.5f}, {220.0, 214.0f}};
    for (const auto& c : cases) {
        std::vector<uint8_t> beam(300);
        AddEcho(beam, c.centre);
        // The result is the fitted centre less 6, so 150.5 gives 144.5. The half-sample case needs
        // the fit, as the highest single sample could only give a whole number.
        EXPECT_NEAR(FindProbePeak(beam.data(), beam.size(), 110, 300, 15), c.expected, 0.05f)
            << c.centre;
    }
    std::vector<uint8_t> flat(300, 40);
    // A level beam has no peak however high it lies, and -1 is the answer for no echo.
    EXPECT_EQ(FindProbePeak(flat.data(), flat.size(), 110, 300, 15), -1.0f);
    std::vector<uint8_t> early(300);
    AddEcho(early, 60.0);  // before the first sample searched
    EXPECT_EQ(FindProbePeak(early.data(), early.size(), 110, 300, 15), -1.0f);
    std::vector<uint8_t> shortBeam(120, 10);
    EXPECT_EQ(FindProbePeak(shortBeam.data(), shortBeam.size(), 110, 120, 15), -1.0f);
}

TEST(ProbeCheck, FitNearTheEndStaysInsideTheRecord) {
    // The echo sits at the very end of the last beam: the fit would reach
    // three samples past the buffer. A buffer of exactly that length lets the
    // sanitizer catch a read beyond it.
    std::vector<uint8_t> beam(130);
    AddEcho(beam, 126.0);
    const float e = FindProbePeak(beam.data(), beam.size(), 110, 130, 15);
    EXPECT_NEAR(e, 120.0f, 0.05f);
    // A sample count beyond the bytes present is cut to them.
    EXPECT_NEAR(FindProbePeak(beam.data(), beam.size(), 110, 5000, 15), 120.0f, 0.05f);
}

TEST(ProbeCheck, CombiningRule) {
    struct Case {
        // Two estimates agree when they differ by at most 2: 10 and 12 do, 10 and 13 do not. Three
        // close ones are averaged together before any pair is tried, or 100, 101, 102 would give
        // 100.5. Values of 0 and -1 both mean no echo, and a single beam is returned as it is.
        std::vector<float> e;
        float expected;
    } cases[] = {
        {{100.0f, 101.5f, 150.0f}, 100.75f},  // first pair within 2
        {{100.0f, 104.0f, 150.0f}, -1.0f},
        {{100.0f, 101.0f, 102.0f}, 101.0f},  // all within 3: mean of three
        {{100.0f, 0.0f, 100.5f}, 100.25f},   // a pair without echo does not count
        {{150.0f, 100.0f, 101.0f}, 100.5f},  // the last pair
        {{10.0f, 12.0f}, 11.0f},
        {{10.0f, 13.0f}, -1.0f},
        {{-1.0f, -1.0f}, -1.0f},
        {{42.0f}, 42.0f},
        {{-1.0f}, -1.0f},
    };
    for (const auto& c : cases) {
        // The array has three places whatever the count, and unused ones stay 0.
        float e[3] = {0, 0, 0};
        for (size_t i = 0; i < c.e.size(); ++i) e[i] = c.e[i];
        EXPECT_FLOAT_EQ(CombineProbeEstimates(e, static_cast<int>(c.e.size())), c.expected)
            << c.e[0];
    }
    EXPECT_EQ(CombineProbeEstimates(nullptr, 3), -1.0f);
}

TEST(ProbeCheck, CombinedEstimateOfAProbeCheckRecord) {
    const int beams = 3, samples = 300;
    std::vector<uint8_t> data;
    for (double centre : {150.0, 151.0, 200.0}) {
        std::vector<uint8_t> beam(samples);
        AddEcho(beam, centre);
        data.insert(data.end(), beam.begin(), beam.end());
    }
    // The 10 extra bytes are the 8 before the samples and the 2 of the checksum, which makes 910.
    CRecordBuilder b(0x07, static_cast<size_t>(beams * samples + 10));
    b.U16(4, samples).Raw(8, data);
    const FixtureBytes rec = b.Finish();
    ASSERT_TRUE(IsValidRecord(rec.data(), rec.size()));
    // The preset -5 is a value the function does not produce here, so a slot left unwritten would
    // show.
    float e[3] = {-5, -5, -5};
    const float r = CombineDistanceEstimates(rec.data() + 8, rec.size() - 8, beams, samples, e);
    EXPECT_NEAR(e[0], 144.0f, 0.05f);
    EXPECT_NEAR(e[1], 145.0f, 0.05f);
    EXPECT_NEAR(e[2], 194.0f, 0.05f);
    // Beams 0 and 1 lie within 2 of each other, so their mean is taken and the distant third is
    // left out.
    EXPECT_NEAR(r, 144.5f, 0.05f);

    float two[3] = {-5, -5, -5};
    EXPECT_NEAR(CombineDistanceEstimates(rec.data() + 8, rec.size() - 8, 2, samples, two), 144.5f,
                0.05f);
    EXPECT_EQ(two[2], 0.0f);  // absent beam
    // Beams whose samples lie beyond the record find no echo.
    float cut[3];
    // 310 bytes hold all of beam 0 but only ten samples of beam 1. One echo among three beams has
    // nothing to agree with, so the combined result is -1 even though cut[0] is good.
    EXPECT_NEAR(CombineDistanceEstimates(rec.data() + 8, 310, beams, samples, cut), -1.0f, 0.0f);
    EXPECT_NEAR(cut[0], 144.0f, 0.05f);
    // A beam that was asked for but found no echo is -1, whereas one beyond the beam count is 0.
    EXPECT_EQ(cut[2], -1.0f);
}
