/*
 * Exercises small, independent text helpers: joining messages from table texts and literals,
 * filling fixed-width fields, reading text back from bytes, testing for a directory and
 * lowercasing ASCII. Those that take pointers have a defined result for null.
 */
#include "core/textutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "resources/strings.h"
#include "tests/fixtures/fixtures.h"

TEST(ComposeMessage, AppendsTextsInOrderAndSkipsIdZero) {
    // The arguments are pairs of an id and a text. The third pair, id 0 with a null text, adds
    // nothing but doesn't end the list.
    EXPECT_EQ(ComposeMessage(0, "Cell size ", 0, "1.50", 0, nullptr, 0, " m"), "Cell size 1.50 m");
    EXPECT_EQ(ComposeMessage(0, nullptr), "");
    // An id the table does not hold adds nothing instead of failing.
    ASSERT_EQ(LoadResString(0xFFFFu), nullptr);
    EXPECT_EQ(ComposeMessage(0xFFFF, "a", 0xFFFF, "b"), "ab");
}

TEST(ComposeMessage, TakesTableTextsBeforeEachPairsText) {
    // Any id the string table holds: its text, then the pair's own text.
    for (unsigned id = 1; id <= 0xFFFFu; ++id) {
        const char* s = LoadResString(id);
        if (s == nullptr) continue;
        int n = static_cast<int>(id);
        EXPECT_EQ(ComposeMessage(n, "<", 0, nullptr, n, nullptr, 0, ">"),
                  std::string(s) + "<" + s + ">");
        return;
    }
    GTEST_SKIP() << "the string table holds no message yet";
}

TEST(CopyTextToField, FillsWithZerosAndLeavesNoTerminatorWhenFull) {
    unsigned char field[8];
    // The 0xAA filler exposes both missing zero padding and writes beyond the field.
    std::memset(field, 0xAA, sizeof field);
    CopyTextToField(field, "NONAME", 6);
    EXPECT_EQ(std::memcmp(field, "NONAME", 6), 0);
    EXPECT_EQ(field[6], 0xAA);  // nothing written past the field

    std::memset(field, 0xAA, sizeof field);
    CopyTextToField(field, "AB", 6);
    const unsigned char ab[8] = {'A', 'B', 0, 0, 0, 0, 0xAA, 0xAA};
    EXPECT_EQ(std::memcmp(field, ab, sizeof field), 0);

    std::memset(field, 0xAA, sizeof field);
    CopyTextToField(field, "LONGER THAN", 6);
    EXPECT_EQ(std::memcmp(field, "LONGER", 6), 0);
    EXPECT_EQ(field[6], 0xAA);

    std::memset(field, 0xAA, sizeof field);
    CopyTextToField(field, nullptr, 4);
    const unsigned char zeros[8] = {0, 0, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(std::memcmp(field, zeros, sizeof field), 0);
    CopyTextToField(field, "X", 0);  // no bytes to fill
    EXPECT_EQ(std::memcmp(field, zeros, sizeof field), 0);
}

TEST(SetStringFromBytes, EndsAtTheFirstZeroByteOrTheCount) {
    const char bytes[8] = {'Q', 'V', 0, 'X', 'Y', 'Z', '1', '2'};
    std::string out = "old";
    SetStringFromBytes(out, bytes, 8);
    EXPECT_EQ(out, "QV");
    // Without a zero byte the text is the count bytes; nothing beyond is read.
    const char serial[6] = {'Q', 'V', '3', 'R', 'T', 'W'};
    SetStringFromBytes(out, serial, 6);
    EXPECT_EQ(out, "QV3RTW");
    SetStringFromBytes(out, serial, 0);
    EXPECT_EQ(out, "");
    out = "old";
    SetStringFromBytes(out, nullptr, 4);
    EXPECT_EQ(out, "");
}

TEST(DirectoryExists, TrueOnlyForDirectories) {
    CScratchDir dir;
    EXPECT_TRUE(DirectoryExists(dir.Path().c_str()));
    std::string file = dir.File("plan.klp");
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is tested.
    std::ofstream(file) << "x";
    EXPECT_FALSE(DirectoryExists(file.c_str()));
    EXPECT_FALSE(DirectoryExists(dir.File("missing").c_str()));
    EXPECT_FALSE(DirectoryExists(""));
    EXPECT_FALSE(DirectoryExists(nullptr));
}

TEST(ToLowerAscii, OnlyTheAsciiCapitalsChange) {
    EXPECT_EQ(ToLowerAscii("Site_A0.KLB"), "site_a0.klb");
    // These characters border the two letter ranges: '@' and '[' around the capitals, '`' and '{'
    // around the small letters. A range that is off by one would change one of them.
    EXPECT_EQ(ToLowerAscii("@[`{ az 09"), "@[`{ az 09");
    EXPECT_EQ(ToLowerAscii("\xC4\xD6-\xC9"), "\xC4\xD6-\xC9");  // Latin-1 bytes stay
    EXPECT_EQ(ToLowerAscii(""), "");
}
