/*
 * Builds records with CQv3rtWriter and reads them back through the static functions of CQv3rtData.
 * A record is a ten-byte header followed by data, and the two are covered by separate checksums,
 * so a header can be valid while its record is not. The checksum cases run against both classes
 * because the later tests need the writer's sums to be right. Calls pass the number of bytes the
 * caller holds, which may be less than the record claims.
 */
#include "core/qv3rtdata.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/fixtures/qv3rtwriter.h"

using Bytes = std::vector<uint8_t>;

TEST(Qv3rtChecksum, SeedAndOddByteRule) {
    struct Case {
        Bytes bytes;
        uint16_t sum;
    } cases[] = {
        {{}, 0xB58C},
        {{0x01}, 0xB68C},                    // odd last byte is the high byte
        {{0x01, 0x02}, 0xB78D},              // little-endian word 0x0201
        {{0x01, 0x02, 0x03}, 0xBA8D},        // 0xB58C + 0x0201 + 0x0300
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0xB58A},  // sums wrap modulo 65536
    };
    for (const Case& c : cases) {
        // An empty vector may hand over a null pointer with size 0, and the result must then be
        // the bare seed 0xB58C.
        EXPECT_EQ(CQv3rtData::CalcChecksum(c.bytes.data(), static_cast<uint16_t>(c.bytes.size())),
                  c.sum);
        EXPECT_EQ(CQv3rtWriter::Checksum(c.bytes.data(), c.bytes.size()), c.sum);
    }
}

TEST(Qv3rtRecord, ValidRecordsAndWhatBreaksThem) {
    for (size_t n : {0u, 1u, 7u, 300u}) {  // odd sizes use the odd-byte rule
        Bytes data(n);
        for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i * 37 + 5);
        Bytes r = CQv3rtWriter::Record(0x15, data, 0x7E);
        ASSERT_EQ(r.size(), 10 + n);
        EXPECT_EQ(CQv3rtData::GetRecordLength(r.data(), r.size()), 10 + n);
        EXPECT_TRUE(CQv3rtData::IsHeaderValid(r.data(), r.size())) << n;
        EXPECT_TRUE(CQv3rtData::IsRecordValid(r.data(), r.size())) << n;
        EXPECT_FALSE(CQv3rtData::IsValidStringRecord(r.data(), r.size()));
        // The caller holds one byte too few: refused, nothing read past.
        EXPECT_FALSE(CQv3rtData::IsRecordValid(r.data(), r.size() - 1)) << n;
        EXPECT_TRUE(CQv3rtData::IsHeaderValid(r.data(), 10));
        EXPECT_FALSE(CQv3rtData::IsHeaderValid(r.data(), 9));
        if (n > 0) {
            Bytes bad = r;
            // Flipping a bit in the last data byte leaves the header sum intact, so only the check
            // of the whole record notices it.
            bad.back() ^= 0x01;
            EXPECT_TRUE(CQv3rtData::IsHeaderValid(bad.data(), bad.size()));
            EXPECT_FALSE(CQv3rtData::IsRecordValid(bad.data(), bad.size()));
        }
        Bytes badHeader = r;
        badHeader[3] ^= 0x01;  // the carried byte is still under the header checksum
        EXPECT_FALSE(CQv3rtData::IsHeaderValid(badHeader.data(), badHeader.size()));
    }
    EXPECT_FALSE(CQv3rtData::IsHeaderValid(nullptr, 100));
}

TEST(Qv3rtRecord, HeaderSizeOtherThanTenIsInvalidWhateverItsChecksum) {
    Bytes r = CQv3rtWriter::Record(0x15, {1, 2, 3, 4});
    r[1] = 12;
    // The header sum covers bytes 0 to 7 and is stored low byte first in bytes 8 and 9.
    // Recomputing it leaves the size of 12 as the reason for refusal.
    uint16_t sum = CQv3rtWriter::Checksum(r.data(), 8);
    r[8] = static_cast<uint8_t>(sum);
    r[9] = static_cast<uint8_t>(sum >> 8);
    EXPECT_FALSE(CQv3rtData::IsHeaderValid(r.data(), r.size()));
    r[1] = 10;
    r[0] = 0xA4;
    EXPECT_FALSE(CQv3rtData::IsHeaderValid(r.data(), r.size()));
}

TEST(Qv3rtStringRecord, TextOfConfigurationStringIds) {
    struct Case {
        uint8_t stringId;
        const char* text;
        bool ok;
        const char* expected;
    } cases[] = {
        {0x10, "  GETHW,SN=1234 \r\n", true, "GETHW,SN=1234"},
        {0x11, "\tPLAN,A", true, "PLAN,A"},
        {0x12, "   ", true, ""},
        {0x13, "GETHW", false, "unchanged"},
        {0x00, "GETHW", false, "unchanged"},
    };
    for (const Case& c : cases) {
        Bytes r = CQv3rtWriter::StringRecord(c.stringId, c.text);
        EXPECT_TRUE(CQv3rtData::IsValidStringRecord(r.data(), r.size()));
        EXPECT_EQ(CQv3rtData::IsStringId12(r.data(), r.size()), c.stringId == 0x12);
        // The preset value shows that a refused id leaves the output alone, whereas id 0x12 with
        // only blanks succeeds and replaces it with an empty string.
        std::string text = "unchanged";
        EXPECT_EQ(CQv3rtData::GetStringRecordText(r.data(), r.size(), text), c.ok);
        EXPECT_EQ(text, c.expected);
    }
}

TEST(Qv3rtStringRecord, TextStopsAtTheRecordOrTheBytesAvailable) {
    // A data part without its NUL, followed by another record.
    CQv3rtWriter w;
    w.AddRecord(0xA0, {0x10, 'A', 'B', 'C'}).AddStringRecord(0x10, "next");
    const Bytes& b = w.Bytes();
    std::string text;
    ASSERT_TRUE(CQv3rtData::GetStringRecordText(b.data(), b.size(), text));
    EXPECT_EQ(text, "ABC");
    // The caller holds only part of the text.
    Bytes r = CQv3rtWriter::StringRecord(0x11, "ABCDEF");
    // 13 bytes are the 10 of the header, one string id and two characters, hence "AB". With 10
    // bytes even the id is absent and the call fails.
    ASSERT_TRUE(CQv3rtData::GetStringRecordText(r.data(), 13, text));
    EXPECT_EQ(text, "AB");
    EXPECT_FALSE(CQv3rtData::GetStringRecordText(r.data(), 10, text));
    EXPECT_FALSE(CQv3rtData::IsStringId12(r.data(), 10));
}

TEST(Qv3rtRecord, RecordTime) {
    // 2023-11-30 23:59:58 and 7779 units of 100 us: 777 ms (truncated).
    const uint8_t b[8] = {123, 10, 30, 23, 59, 58, 0x63, 0x1E};
    uint64_t v = 0;
    // Going from byte 7 down puts b[0] in the lowest byte, whatever the byte order of the host.
    for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];
    CSystemTime t = CQv3rtData::DecodeRecordTime(v);
    // The year byte counts from 1900 (1900 + 123) and the month byte from zero, so 10 is November.
    EXPECT_EQ(t.wYear, 2023);
    EXPECT_EQ(t.wMonth, 11);
    EXPECT_EQ(t.wDay, 30);
    EXPECT_EQ(t.wHour, 23);
    EXPECT_EQ(t.wMinute, 59);
    EXPECT_EQ(t.wSecond, 58);
    EXPECT_EQ(t.wMilliseconds, 777);
    // The weekday is not worked out: this date was a Thursday, yet the field stays 0.
    EXPECT_EQ(t.wDayOfWeek, 0);
}
