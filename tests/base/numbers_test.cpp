/*
 * Pins the edge behaviour of the number helpers: text to number, number to text, and clamped
 * conversion between number types. The parsing tests run a table of inputs through one function
 * and stream the input on failure, so a broken row names itself. Two tests switch the C locale,
 * which belongs to the whole process, so they save its name first and put it back before they may
 * report themselves skipped.
 */
#include "platform/base/format.h"
#include "platform/base/numparse.h"
#include "platform/base/saturate.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>

TEST(NumParse, AtoiRules) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"42", 42},       {"  -17x", -17},  {"+8", 8},          {"abc", 0},     {"", 0},
        {"- 5", 0},       {"12.9", 12},     {"99999999999", std::numeric_limits<int>::max()},
        {"-99999999999999999999999", std::numeric_limits<int>::min()},
    };
    // Parsing stops at the first character that does not fit and keeps what came before: "12.9"
    // gives 12, and "- 5" gives 0 because a space follows the sign.
    for (const auto& c : cases) EXPECT_EQ(AtoI(c.text), c.expected) << c.text;
    // The first text is exactly the smallest 64-bit value and must come through unclamped. The
    // second is 2^63, one above the largest, and is held at 2^63 - 1 instead of wrapping round.
    EXPECT_EQ(ParseInt64("-9223372036854775808"), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(ParseInt64("9223372036854775808"), std::numeric_limits<int64_t>::max());
}

TEST(NumParse, WholeNumbersOfDialogEdits) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"1.5", true, 1.5},   {" -2e3 ", true, -2000}, {"+0.25", true, 0.25}, {"7", true, 7},
        {"", false, 0},       {"  ", false, 0},        {"1.5x", false, 0},    {"1,5", false, 0},
        {"--1", false, 0},    {"+-1", false, 0},       {"nan", false, 0},     {"1e999", false, 0},
    };
    for (const auto& c : cases) {
        // No row expects 99, so finding it again after a refusal proves that the output was left
        // untouched.
        double v = 99;
        EXPECT_EQ(ParseWholeNumber(c.text, &v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : 99) << c.text;
    }
}

TEST(NumParse, AtofRulesIgnoreLocale) {
    // A null name only asks for the current locale. The string belongs to the C library and a
    // later call may overwrite it, hence the copy made before the switch.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"1.5", 1.5}, {" -2.25e1xyz", -22.5}, {"3,7", 3.0}, {"abc", 0.0}, {".5", 0.5}, {"1e", 1.0}, {"+4", 4.0},
    };
    // "3,7" must stop at the comma and give 3 even where the locale reads a comma as the decimal
    // sign.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(AtoF(c.text), c.expected) << c.text;
    // Overflow gives infinity here, while ParseWholeNumber refuses the same text.
    EXPECT_TRUE(std::isinf(AtoF("1e999")));
    EXPECT_EQ(AtoF("1e-999"), 0.0);
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!comma) GTEST_SKIP() << "no comma-decimal locale installed";
}

// The hexadecimal forms of atof: "0x" or "0X", hexadecimal digits with an
// optional point, and a binary exponent "p"; a prefix without digits reads 0.
TEST(NumParse, AtofTakesHexadecimalForms) {
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"0x10", 16.0}, {"0x1p3", 8.0}, {"-0x1.8p1", -3.0},  {"0X1A", 26.0},
        {"0x", 0.0},    {"0xg", 0.0},   {" +0x.8p+1z", 1.0}, {"0x1e", 30.0},
    };
    // Hexadecimal 1.8 is 1.5, and p1 doubles it, so "-0x1.8p1" is -3. In "0x1e" the e is a digit,
    // not an exponent: 16 + 14 = 30.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(AtoF(c.text), c.expected) << c.text;
    EXPECT_TRUE(std::isinf(AtoF("0x1p99999")));
    EXPECT_EQ(AtoF("0x1p-99999"), 0.0);
}

TEST(Format, UsesPointUnderCommaLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    std::string saved = old ? old : "C";
    const char* names[] = {"de_DE.UTF-8", "de_DE", "fr_FR.UTF-8", "C.UTF-8"};
    bool commaLocale = false;
    // Whether a locale has the decimal comma is found by printing 1.5, not from its name.
    for (const char* n : names) {
        if (std::setlocale(LC_ALL, n)) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.1f", 1.5);
            commaLocale = std::string(buf) == "1,5";
            if (commaLocale) break;
        }
    }
    EXPECT_EQ(StrFormat("%7.3f|%d|%s", -1.5, 42, "x"), " -1.500|42|x");
    std::string s = "a";
    // The result counts the characters appended, 5, not the new length of 6.
    EXPECT_EQ(StrAppendFormat(s, "%05.1f", 2.25), 5u);
    EXPECT_EQ(s, "a002.2");  // ties to even, as glibc prints the binary value
    std::setlocale(LC_ALL, saved.c_str());
    if (!commaLocale) GTEST_SKIP() << "no comma-decimal locale installed";
}

TEST(Format, LongOutputIsComplete) {
    std::string big(1000, 'x');
    EXPECT_EQ(StrFormat("<%s>", big.c_str()), "<" + big + ">");
}

TEST(Saturate, ClampsAndMapsNanToZero) {
    EXPECT_EQ(SaturateCast<int16_t>(40000.0), 32767);
    EXPECT_EQ(SaturateCast<int16_t>(-40000.0), -32768);
    EXPECT_EQ(SaturateCast<uint16_t>(-1.0), 0);
    EXPECT_EQ(SaturateCast<uint16_t>(std::nan("")), 0);
    EXPECT_EQ(SaturateCast<int32_t>(-2.7), -2);
    // Rounding takes halves away from zero, while SaturateCast above cuts the fraction off.
    EXPECT_EQ(RoundSaturate<int16_t>(-2.5), -3);
    EXPECT_EQ(RoundSaturate<int16_t>(2.5), 3);
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    EXPECT_EQ((SaturateInt<uint8_t, int>(-3)), 0);
    EXPECT_EQ((SaturateInt<int8_t, unsigned>(300u)), 127);
    EXPECT_EQ(SafeDivide(1.0, 0.0, -9.0), -9.0);
}
