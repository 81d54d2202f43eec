/*
 * Checks the bounds-checked little-endian access of CByteReader and CByteWriter. Offsets are
 * absolute for each call, and an access that does not fit is refused as a whole: a read gives the
 * fallback or leaves the output alone, a write changes no byte.
 */
#include "platform/base/bytes.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ByteReader, ReadsLittleEndianFieldsAndRefusesOutOfRange) {
    const uint8_t buf[] = {0x34, 0x12, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3F};
    CByteReader r(buf, sizeof buf);
    EXPECT_EQ(r.U16(0), 0x1234);
    EXPECT_EQ(r.I16(2), -2);
    EXPECT_EQ(r.U32(4), 0x12345678u);
    EXPECT_FLOAT_EQ(r.F32(8), 1.0f);
    uint32_t v = 7;
    EXPECT_FALSE(r.ReadU32(9, v));  // one byte short
    EXPECT_EQ(v, 7u);               // a refused read leaves the output alone
    EXPECT_EQ(r.U16(11, 0xBEEF), 0xBEEF);
    // SIZE_MAX + 2 would wrap round to 1 and seem to fit.
    EXPECT_FALSE(r.Has(SIZE_MAX, 2));  // no overflow in the bound check
    EXPECT_FALSE(r.Has(4, SIZE_MAX));
    EXPECT_TRUE(r.Has(12, 0));
    // A range that passes the end gives an empty reader, not a shortened one.
    EXPECT_EQ(r.Sub(10, 4).Size(), 0u);
    EXPECT_EQ(r.Sub(10, 2).U16(0), 0x3F80);
}

TEST(ByteReader, NullBufferHasNothing) {
    // With a null pointer the stated size of 100 is ignored.
    CByteReader r(nullptr, 100);
    EXPECT_EQ(r.Size(), 0u);
    EXPECT_EQ(r.U8(0, 9), 9);
}

TEST(ByteWriter, WritesAndRefusesPastEnd) {
    std::vector<uint8_t> buf(6, 0xAA);
    CByteWriter w(buf.data(), buf.size());
    EXPECT_TRUE(w.PutU16(0, 0xB58C));
    EXPECT_TRUE(w.PutI32(2, -1));
    EXPECT_FALSE(w.PutU16(5, 1));
    EXPECT_EQ(buf, (std::vector<uint8_t>{0x8C, 0xB5, 0xFF, 0xFF, 0xFF, 0xFF}));
    double d = -2.5;
    std::vector<uint8_t> b8(8);
    CByteWriter w8(b8.data(), 8);
    ASSERT_TRUE(w8.PutF64(0, d));
    EXPECT_EQ(CByteReader(b8.data(), 8).F64(0), d);
}
