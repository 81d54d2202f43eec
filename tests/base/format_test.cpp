// The formatting layer against the C library's printf in the "C" locale,
// over generated tables of specs and values.
#include "platform/base/format.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <wchar.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// What glibc's printf gives in the "C" locale, whatever the process locale.
std::string CPrintf(const char* fmt, ...) {
    // Created once and kept for the life of the program, as this helper runs hundreds of thousands
    // of times.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    // uselocale switches the calling thread only, so the process locale that FormatLocale sets
    // stays as it is.
    locale_t old = uselocale(cLocale);
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    // The measuring call uses up ap, so the writing call needs a copy taken beforehand.
    va_copy(ap2, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, ap);
    // A negative result, meaning a failed conversion, gives an empty string.
    std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    // The extra byte is for the terminator, which lands on the NUL the string already keeps behind
    // its text.
    if (n > 0) std::vsnprintf(s.data(), s.size() + 1, fmt, ap2);
    va_end(ap2);
    va_end(ap);
    // Must run before returning, or the rest of the test would stay in the "C" locale.
    uselocale(old);
    return s;
}

// Collects mismatches: each one names its spec and value; after the first
// fifty only the count is kept, so that a broken path does not flood the log.
class CMismatches {
  public:
    // The verdict falls when the object goes out of scope, so a test needs no closing call. It
    // also reports the total when single mismatches were no longer printed.
    ~CMismatches() { EXPECT_EQ(m_count, 0) << "mismatches in " << m_cases << " cases"; }
    // Compares whole lengths, so output with an embedded NUL, as from "%c" with 0, is checked to
    // its end.
    void Check(const std::string& spec, const std::string& value, std::string_view expected,
               std::string_view got) {
        ++m_cases;
        if (expected == got) return;
        if (++m_count <= 50) {
            ADD_FAILURE() << "spec \"" << spec << "\" value " << value << ": printf \"" << expected
                          << "\", ours \"" << got << "\"";
        }
    }
    // Lets a test make sure that its tables really produced the expected amount of work.
    long Cases() const { return m_cases; }

  private:
    long m_count = 0;
    long m_cases = 0;
};

// Turns a bit mask into printf flag characters: 9 gives "-0". The bits have to agree with the kFmt
// constants, because the CTextLine test passes those in here.
std::string FlagText(unsigned mask) {
    std::string f;
    if (mask & 1) f += '-';
    if (mask & 2) f += '+';
    if (mask & 4) f += ' ';
    if (mask & 8) f += '0';
    if (mask & 16) f += '#';
    return f;
}

// Every flag combination with the widths and precisions given (-1: none).
std::vector<std::string> Specs(const std::string& tail, const std::vector<int>& widths,
                               const std::vector<int>& precisions) {
    std::vector<std::string> specs;
    // Five flags give 32 combinations, including ones where printf lets one flag override another,
    // such as '-' over '0'.
    for (unsigned mask = 0; mask < 32; ++mask) {
        for (int w : widths) {
            for (int p : precisions) {
                std::string s = "%" + FlagText(mask);
                // A width of 0 adds the character '0', which printf reads as the zero flag and not
                // as a width. Such specs therefore repeat flag cases on purpose or not, but they
                // stay valid.
                if (w >= 0) s += std::to_string(w);
                if (p >= 0) s += "." + std::to_string(p);
                specs.push_back(s + tail);
            }
        }
    }
    return specs;
}

// Both ends are included, and the leading -1 stands for leaving the part out: Range(0, 9) gives
// eleven entries.
std::vector<int> Range(int from, int to, bool withNone = true) {
    std::vector<int> v;
    if (withNone) v.push_back(-1);
    for (int i = from; i <= to; ++i) v.push_back(i);
    return v;
}

std::string DoubleText(double v) {
    char buf[64];
    // Seventeen significant digits tell any two doubles apart, and "%a" shows the exact binary
    // value, which matters for a rounding mismatch.
    std::snprintf(buf, sizeof buf, "%.17g (%a)", v, v);
    return buf;
}

const std::vector<double>& Doubles() {
    // Chosen for the hard cases: both zeros, exact ties such as 0.125, carries into a new digit
    // (9.9995 at two decimals gives 10.00), subnormals such as 5e-324, the largest double, values
    // next to 2^50, and infinities and NaNs of both signs.
    static const std::vector<double> values = {
        0.0,
        -0.0,
        1.0,
        -1.0,
        0.5,
        -0.5,
        1.5,
        2.5,
        -2.5,
        3.5,
        0.125,
        0.375,
        -0.125,
        0.0625,
        -9,
        -9.0,
        9.5,
        0.95,
        0.095,
        0.0005,
        0.00049999999,
        -0.0004,
        9.9995,
        99.9995,
        999999.5,
        1.005,
        2.675,
        4.35,
        0.045,
        123.456,
        -1234.5678,
        12345.6789,
        3.14159265358979,
        1234567.891,
        1e-5,
        1e-4,
        0.0001234,
        1e15,
        1e16,
        1e22,
        9007199254740993.0,
        1e300,
        -1e300,
        1e-300,
        5e-324,
        -5e-324,
        2.2250738585072014e-308,
        1e-310,
        DBL_MAX,
        -DBL_MAX,
        0x1p50,
        0x1p50 + 0.5,
        1125899906842623.5,
        HUGE_VAL,
        -HUGE_VAL,
        std::nan(""),
        -std::nan(""),
    };
    return values;
}

// Sends the same spec and value through both formatters, with the C library's output as the
// expected side.
void CompareDouble(CMismatches& m, const std::string& spec, double v) {
    m.Check(spec, DoubleText(v), CPrintf(spec.c_str(), v), StrFormat(spec.c_str(), v));
}

TEST(FormatTable, FixedAllFlagsWidthsPrecisions) {
    CMismatches m;
    // 32 flag sets, 14 widths and 11 precisions make 4928 specs, each run over the whole value
    // table.
    for (const std::string& spec : Specs("f", Range(0, 12), Range(0, 9))) {
        for (double v : Doubles()) CompareDouble(m, spec, v);
    }
    // Guards against a table that shrank unnoticed; 4928 specs over 57 values are 280896 cases.
    EXPECT_GT(m.Cases(), 200000);
}

TEST(FormatTable, ScientificGeneralAndUpperCase) {
    CMismatches m;
    // "F" differs from "f" only in the case of infinities and NaNs, and "lf" means the same as "f"
    // for a double.
    for (const char* conv : {"e", "E", "g", "G", "F", "lf"}) {
        for (const std::string& spec : Specs(conv, {-1, 0, 1, 8, 12}, {-1, 0, 1, 3, 6, 9})) {
            for (double v : Doubles()) CompareDouble(m, spec, v);
        }
    }
}

TEST(FormatTable, RandomDoublesAndNearTies) {
    CMismatches m;
    // The fixed seed makes a failure repeat with the same values.
    std::mt19937_64 rng(20261221);
    std::vector<double> values;
    for (int i = 0; i < 1500; ++i) {
        // Random bit patterns cover every exponent; skip the NaNs, tested elsewhere.
        uint64_t bits = rng();
        double d;
        // Copying the bytes reinterprets them without breaking the aliasing rules.
        std::memcpy(&d, &bits, sizeof d);
        if (!std::isnan(d)) values.push_back(d);
    }
    // Random bit patterns are mostly huge or tiny, so this adds numbers of ordinary size.
    std::uniform_real_distribution<double> span(-5000.0, 5000.0);
    for (int i = 0; i < 1500; ++i) values.push_back(span(rng));
    // Precisions above 17 print digits of the exact binary value, so padding with zeros after the
    // shortest digits would fail here.
    const char* specs[] = {"%.0f",  "%.1f",  "%.2f",  "%.3f",  "%.4f",  "%.5f",  "%.6f",  "%.7f",
                           "%.8f",  "%.9f",  "%.12f", "%.20f", "%.40f", "%e",    "%.0e",  "%.3e",
                           "%.17e", "%.30e", "%g",    "%.1g",  "%.3g",  "%.10g", "%.17g", "%#.3g"};
    for (double v : values) {
        for (const char* spec : specs) CompareDouble(m, spec, v);
    }
    // Decimal ties such as 0.125 at "%.2f" (exact in binary) and the many
    // near-ties such as 2.675 that lie just off a half in binary.
    std::uniform_int_distribution<long long> digits(0, 99999999);
    for (int p = 0; p <= 9; ++p) {
        std::string spec = "%." + std::to_string(p) + "f";
        for (int i = 0; i < 400; ++i) {
            double scale = std::pow(10.0, p + 1);
            // Builds a number whose last decimal is a 5 just behind the printed places. For p = 2
            // and a draw of 12 this is 125 / 1000 = 0.125, to be rounded to two places.
            double v = static_cast<double>(digits(rng) % 100000 * 10 + 5) / scale;
            CompareDouble(m, spec, v);
            CompareDouble(m, spec, -v);
            // These are exact ties: an odd multiple of 2^-(p+1) has p + 1 decimals and ends in 5.
            // For p = 2, a draw of 1 gives 1.5 / 4 = 0.375.
            CompareDouble(m, spec, std::ldexp(static_cast<double>(digits(rng) % 4096) + 0.5, -p));
        }
    }
    // Halves go to the even neighbour, so these three give 0, 2 and 2.
    CompareDouble(m, "%.0f", 0.5);
    CompareDouble(m, "%.0f", 1.5);
    CompareDouble(m, "%.0f", 2.5);
    CompareDouble(m, "%.2f", 0.125);
    CompareDouble(m, "%.2f", 0.375);
    // The smallest subnormal is 2^-1074. 300 decimals show only zeros, while 1100 show its full
    // expansion of 1074 decimals and some padding.
    CompareDouble(m, "%.300f", 5e-324);
    CompareDouble(m, "%.1100f", 5e-324);
    // DBL_MAX has 309 digits, so 400 decimals run past its last one.
    CompareDouble(m, "%.400e", DBL_MAX);
}

TEST(FormatTable, IntegersAllFlagsWidthsPrecisions) {
    // Mostly the values on both sides of the 8, 16, 32 and 64-bit limits, where a wrong width or
    // sign shows.
    const long long values[] = {0,
                                1,
                                -1,
                                7,
                                42,
                                -42,
                                255,
                                256,
                                32767,
                                32768,
                                40000,
                                65535,
                                65536,
                                -32768,
                                -9,
                                1000000,
                                123456789,
                                INT_MAX,
                                INT_MIN,
                                UINT_MAX,
                                0x80000000LL,
                                1000000000000LL,
                                INT64_MAX,
                                INT64_MIN};
    CMismatches m;
    for (const std::string& spec : Specs("d", Range(0, 12), Range(0, 9))) {
        for (long long v : values) {
            // Keeps the low 32 bits, so UINT_MAX becomes -1. Passing the long long itself to a
            // plain "%d" would be undefined.
            int i = static_cast<int>(v);
            m.Check(spec, std::to_string(i), CPrintf(spec.c_str(), i), StrFormat(spec.c_str(), i));
        }
    }
    // Every conversion with every length modifier: "" hh h read an int,
    // the others a 64-bit integer.
    const char* conversions[] = {"d", "i", "u", "x", "X", "o"};
    // "q" and "L" before an integer conversion are taken by glibc as "ll".
    const char* lengths[] = {"", "hh", "h", "l", "ll", "j", "z", "t", "q", "L"};
    for (const char* length : lengths) {
        // Decides the type of the argument, which has to match what the length modifier makes
        // printf fetch.
        bool wide =
            std::string(length) != "" && std::string(length) != "hh" && std::string(length) != "h";
        for (const char* conv : conversions) {
            for (const std::string& spec :
                 Specs(std::string(length) + conv, {-1, 1, 6, 12}, {-1, 0, 1, 5})) {
                for (long long v : values) {
                    if (wide) {
                        m.Check(spec, std::to_string(v), CPrintf(spec.c_str(), v),
                                StrFormat(spec.c_str(), v));
                    } else {
                        int i = static_cast<int>(v);
                        m.Check(spec, std::to_string(i), CPrintf(spec.c_str(), i),
                                StrFormat(spec.c_str(), i));
                    }
                }
            }
        }
    }
}

TEST(FormatTable, UnsignedWordsPromoteToInt) {
    // A 16-bit word of the records is promoted to int: %d prints it positive.
    CMismatches m;
    for (unsigned v : {0u, 32767u, 32768u, 40000u, 65535u}) {
        uint16_t w = static_cast<uint16_t>(v);
        // "%hd" narrows the promoted value again, so 40000 comes out as -25536 there. The bar
        // after "%-7d" makes the trailing spaces visible.
        for (const char* spec : {"%d", "%5d", "%-7d|", "%hd", "%u", "%04X"}) {
            m.Check(spec, std::to_string(v), CPrintf(spec, w), StrFormat(spec, w));
        }
    }
    EXPECT_EQ(StrFormat("%5d", static_cast<uint16_t>(40000)), "40000");
    EXPECT_EQ(StrFormat("%d", INT_MIN), "-2147483648");
    EXPECT_EQ(StrFormat("%lld", static_cast<long long>(INT64_MIN)), "-9223372036854775808");
    EXPECT_EQ(StrFormat("%u", UINT_MAX), "4294967295");
}

TEST(FormatTable, TextsAndCharacters) {
    CMismatches m;
    // The \xe9 byte is not valid UTF-8; widths and precisions count bytes, so it must pass through
    // as one.
    const char* texts[] = {"", "a", "abc", "hello world", "Latin-1 \xe9 byte", "0123456789abcdef"};
    for (const std::string& spec : Specs("s", Range(0, 12), Range(0, 9))) {
        for (const char* t : texts)
            m.Check(spec, t, CPrintf(spec.c_str(), t), StrFormat(spec.c_str(), t));
        // glibc prints "(null)" for a null text, but nothing at all when the precision is below 6.
        // The precisions from 0 to 9 cover both sides.
        const char* null = nullptr;
        m.Check(spec, "null", CPrintf(spec.c_str(), null), StrFormat(spec.c_str(), null));
    }
    // No precision here, since it has no defined meaning for "%c".
    for (const std::string& spec : Specs("c", Range(0, 12), {-1})) {
        // The argument is cut to one byte: 256 + 'b' prints b, and -1 prints the byte FF. A 0 puts
        // a NUL inside the result.
        for (int c : {int{'a'}, int{' '}, 0, 200, 256 + 'b', -1}) {
            m.Check(spec, std::to_string(c), CPrintf(spec.c_str(), c), StrFormat(spec.c_str(), c));
        }
    }
    // A precision lets the text end without a NUL.
    const char unterminated[3] = {'x', 'y', 'z'};
    EXPECT_EQ(StrFormat("%.3s|", unterminated), "xyz|");
}

TEST(FormatTable, StarWidthAndPrecision) {
    struct Case {
        int width;
        int precision;
    } cases[] = {{0, 0}, {5, 2}, {-5, 2}, {12, -1}, {-12, -3}, {1, 9}, {3, 0}};
    CMismatches m;
    for (const auto& c : cases) {
        std::string value = std::to_string(c.width) + "," + std::to_string(c.precision);
        for (const char* spec : {"%*.*f|", "%0*.*f|", "%-*.*e|", "%*.*d|", "%0*.*x|", "%*.*s|"}) {
            std::string expected;
            std::string got;
            // The branches pick an argument of the type the conversion fetches: a double for f and
            // e, a text for s, an int for the rest.
            if (std::string(spec).find('f') != std::string::npos ||
                std::string(spec).find('e') != std::string::npos) {
                expected = CPrintf(spec, c.width, c.precision, -2.375);
                got = StrFormat(spec, c.width, c.precision, -2.375);
            } else if (std::string(spec).find('s') != std::string::npos) {
                expected = CPrintf(spec, c.width, c.precision, "abcdef");
                got = StrFormat(spec, c.width, c.precision, "abcdef");
            } else {
                expected = CPrintf(spec, c.width, c.precision, 4711);
                got = StrFormat(spec, c.width, c.precision, 4711);
            }
            m.Check(spec, value, expected, got);
        }
        // A star width without any precision, which the specs above do not contain.
        m.Check("%*d", value, CPrintf("%*d", c.width, -9), StrFormat("%*d", c.width, -9));
    }
}

// Whole lines as the exports write them, and the conversions left to the
// C library, mixed with native ones.
TEST(FormatTable, WholeLinesAndSlowPaths) {
    CMismatches m;
    // Both sides are formatted by the caller, because each line has its own list of argument
    // types.
    auto check = [&m](const std::string& expected, const std::string& got) {
        m.Check("line", "-", expected, got);
    };
    const char* sep = " ";
    check(CPrintf("%5d%s%5d%s%7.3f%s%7.3f%s%6.1f%s%5d\n", 12, sep, 40000, sep, -0.0005, sep, -9.0,
                  sep, 359.95, sep, -9),
          StrFormat("%5d%s%5d%s%7.3f%s%7.3f%s%6.1f%s%5d\n", 12, sep, 40000, sep, -0.0005, sep, -9.0,
                    sep, 359.95, sep, -9));
    // A precision on an integer sets the minimum digits, so 9 and 5 appear as 09 and 05.
    check(CPrintf("%6d    %4.4d/%2.2d/%2.2d.%2.2d:%2.2d Kelm pressure data     %4.4d\n", 7, 2026,
                  12, 21, 9, 5, 3),
          StrFormat("%6d    %4.4d/%2.2d/%2.2d.%2.2d:%2.2d Kelm pressure data     %4.4d\n", 7, 2026,
                    12, 21, 9, 5, 3));
    check(CPrintf("%2.2X%4.4X %08lX %X", 10, 0xBEEF, 0xDEADBEEFUL, 0u),
          StrFormat("%2.2X%4.4X %08lX %X", 10, 0xBEEF, 0xDEADBEEFUL, 0u));
    check(CPrintf("100%% %d %%", 5), StrFormat("100%% %d %%", 5));
    check(CPrintf("%a %A %.3a", 1.0, -0.1, 3.0), StrFormat("%a %A %.3a", 1.0, -0.1, 3.0));
    check(CPrintf("%Lf %10.3Le %Lg", 1.25L, -2.5L, 1e100L),
          StrFormat("%Lf %10.3Le %Lg", 1.25L, -2.5L, 1e100L));
    int x = 0;
    check(CPrintf("%p %p|%d", static_cast<void*>(nullptr), static_cast<void*>(&x), 3),
          StrFormat("%p %p|%d", static_cast<void*>(nullptr), static_cast<void*>(&x), 3));
    // Numbered arguments are fetched out of order: the text is the second argument but printed
    // first.
    check(CPrintf("%2$s %1$d", 5, "five"), StrFormat("%2$s %1$d", 5, "five"));
    // The "C" locale has no grouping character, so the apostrophe changes nothing and 1234567
    // prints plainly.
    check(CPrintf("%d %'d %.2f", 1, 1234567, 1.5), StrFormat("%d %'d %.2f", 1, 1234567, 1.5));
    check(CPrintf("%ls|%lc", L"wide", static_cast<wint_t>(L'w')),
          StrFormat("%ls|%lc", L"wide", static_cast<wint_t>(L'w')));
    // "%m" prints the text for errno, so errno is set right before each of the two calls; the
    // first one may have changed it.
    errno = ENOENT;
    std::string ours = StrFormat("[%m] [%12.6m]");
    errno = ENOENT;
    check(CPrintf("[%m] [%12.6m]"), ours);
    // Much longer than a typical stack buffer, so the result has to grow.
    check(CPrintf("%s", std::string(5000, 'x').c_str()),
          StrFormat("%s", std::string(5000, 'x').c_str()));
    check(CPrintf("%1000d|%-300.2f", 5, 1.0), StrFormat("%1000d|%-300.2f", 5, 1.0));
    int count = -1;
    short shortCount = -1;
    // "%n" prints nothing and stores the number of characters so far: 2 after "ab", then 3 after
    // "c".
    check("abc", StrFormat("ab%nc%hn", &count, &shortCount));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(shortCount, 3);
    std::string s = "keep ";
    // The return value counts the appended characters only, 6 for " 1.000", and the text already
    // in the string stays.
    EXPECT_EQ(StrAppendFormat(s, "%6.3f", 1.0), 6u);
    EXPECT_EQ(s, "keep  1.000");
    EXPECT_EQ(StrAppendFormat(s, "%s", ""), 0u);
}

TEST(FormatLocale, CommaLocaleStillGivesPoint) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied at once, since a later setlocale call may overwrite the text behind the returned
    // pointer.
    std::string saved = old ? old : "C";
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    }
    char buf[32];
    // Plain snprintf shows whether this locale really prints a comma. Without that, the
    // expectations below would prove nothing.
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    bool comma = std::string(buf) == "1,5";
    std::string line =
        StrFormat("%.2f %e %g %a %Lf %'d %6.3f", 1.5, 2.5, 0.25, 1.0, 2.25L, 1234567, -0.0);
    CTextLine t;
    t.AppendFixed(3.25, 6, 3).AppendChar(' ').Append(CFormatSpec("%g"), 0.5);
    // Restored before any check or skip, so the comma locale cannot leak into other tests.
    std::setlocale(LC_ALL, saved.c_str());
    if (!comma) GTEST_SKIP() << "de_DE.UTF-8 does not print a decimal comma";
    // Also shows that "%'d" gets no separators, although the active locale may define them.
    EXPECT_EQ(line, "1.50 2.500000e+00 0.25 0x1p+0 2.250000 1234567 -0.000");
    EXPECT_EQ(t.Str(), " 3.250 0.5");
}

TEST(TextLine, TypedAppendsMatchTheirConversions) {
    CMismatches m;
    // These constants go to the typed appends directly and to FlagText for the matching spec.
    const unsigned flagSets[] = {0,
                                 kFmtLeft,
                                 kFmtPlus,
                                 kFmtSpace,
                                 kFmtZero,
                                 kFmtLeft | kFmtZero,
                                 kFmtPlus | kFmtZero,
                                 kFmtAlt,
                                 kFmtAlt | kFmtZero};
    const long long ints[] = {0, 5, -5, -9, 40000, INT64_MIN, INT64_MAX};
    const double doubles[] = {0.0,   -0.0,   0.125,    2.5,      -9.0,
                              1e300, 5e-324, 123.4565, HUGE_VAL, -std::nan("")};
    for (unsigned f : flagSets) {
        std::string flags = FlagText(f);
        for (int w : {0, 1, 4, 6, 12}) {
            for (int p : {-1, 0, 2, 3}) {
                // Width 0 is left out of the spec, where it would read as the zero flag. For the
                // typed calls 0 stands for no width and a precision of -1 for none.
                std::string spec = "%" + flags + (w ? std::to_string(w) : "") +
                                   (p >= 0 ? "." + std::to_string(p) : "");
                for (long long v : ints) {
                    CTextLine line;
                    line.AppendInt(v, w, f, p);
                    m.Check(spec + "lld", std::to_string(v), CPrintf((spec + "lld").c_str(), v),
                            line.Str());
                    CTextLine hex;
                    // Two appends are chained and compared with one spec holding both conversions,
                    // which also checks that the second starts right behind the first. AppendHex
                    // writes capitals, as "%llX" does.
                    hex.AppendHex(static_cast<unsigned long long>(v), w, f, p)
                        .AppendUnsigned(static_cast<unsigned long long>(v), w, f, p);
                    m.Check(spec + "llX" + spec + "llu", std::to_string(v),
                            CPrintf((spec + "llX" + spec + "llu").c_str(), v, v), hex.Str());
                }
                // AppendFixed is compared only with a precision actually given.
                if (p < 0) continue;
                for (double v : doubles) {
                    CTextLine line;
                    line.AppendFixed(v, w, p, f);
                    m.Check(spec + "f", DoubleText(v), CPrintf((spec + "f").c_str(), v),
                            line.Str());
                }
            }
            CTextLine text;
            // The bar marks the end of the field, so missing padding on the right is noticed.
            text.AppendText("abc", w, f).AppendChar('|');
            std::string spec = "%" + flags + (w ? std::to_string(w) : "") + "s|";
            m.Check(spec, "abc", CPrintf(spec.c_str(), "abc"), text.Str());
        }
    }
}

TEST(TextLine, ProfileLineAndParsedSpecs) {
    // One beam of a profile line, as the export builds it.
    CTextLine line(64);
    line.AppendInt(3, 4).AppendChar(' ');
    // The sign survives when a value rounds to zero: -0.0004 gives "-0.000". All four results fill
    // the width of 6, so the columns stay aligned.
    for (double v : {0.1234, -9.0, -0.0004, 12.3456}) line.AppendFixed(v, 6, 3).AppendChar(' ');
    line.AppendText("A");
    EXPECT_EQ(line.Str(), "   3  0.123 -9.000 -0.000 12.346 A");
    // Take hands the text out and leaves the line empty, ready for further appends.
    EXPECT_EQ(line.Take(), "   3  0.123 -9.000 -0.000 12.346 A");
    EXPECT_TRUE(line.Empty());
    // A line is reused after Clear(); the rare conversions go through AppendFormat.
    line.AppendText("x", 3, kFmtLeft).AppendFormat("%s|%5.1f|%a", "y", -0.05, 1.0);
    EXPECT_EQ(line.Str(), "x  y| -0.1|0x1p+0");
    line.Clear();
    // Longer than the 64 given at construction, which is therefore no upper limit.
    line.AppendText(std::string(5000, 'q'));
    EXPECT_EQ(line.Size(), 5000u);

    struct Case {
        const char* spec;
        std::string got;
        std::string expected;
    };
    // The parameter is auto so that each value reaches Append with its own type. Unlike printf,
    // the spec then has to cope with a type that does not match its conversion.
    auto fmt = [](const char* spec, auto value) {
        std::string s;
        CFormatSpec(spec).Append(s, value);
        return s;
    };
    // The value is converted to suit the spec: UINT_MAX under "%d" gives -1, 300 under "%hhd"
    // gives 300 - 256 = 44, and the int 3 under "%6.1f" gives 3.0. A double under "%9d" is printed
    // with six decimals in the same width. 2.675 gives 2.67 because its binary value lies just
    // below the tie.
    Case cases[] = {
        {"%d", fmt("%d", static_cast<uint16_t>(40000)), "40000"},
        {"%d", fmt("%d", UINT_MAX), "-1"},
        {"%u", fmt("%u", -1), "4294967295"},
        {"%hhd", fmt("%hhd", 300), "44"},
        {"%08lX", fmt("%08lX", 0xBEEFUL), "0000BEEF"},
        {"%2.2d", fmt("%2.2d", 7), "07"},
        {"%-10s", fmt("%-10s", "ab"), "ab        "},
        {"%s", fmt("%s", static_cast<const char*>(nullptr)), "(null)"},
        {"%.3s", fmt("%.3s", std::string("abcdef")), "abc"},
        {"%c", fmt("%c", 'Q'), "Q"},
        {"%+.2f", fmt("%+.2f", 2.675), "+2.67"},
        {"%6.1f", fmt("%6.1f", 3), "   3.0"},
        {"%9d", fmt("%9d", 2.5), " 2.500000"},
        {"%e", fmt("%e", 0.0f), "0.000000e+00"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.spec;

    // A CFormatSpec accepts exactly one plain conversion. Refused are missing or unknown ones,
    // stars, two in a row, text around them, numbered arguments, long double, "%n", wide text and
    // grouping.
    for (const char* bad :
         {"", "%", "d", "%*d", "%.*f", "%d%d", "%d ", "%1$d", "%Lf", "%y", "%n", "%ls", "%'d"}) {
        // The constructor throws, so a bad spec is found before any value is formatted.
        EXPECT_THROW(CFormatSpec{std::string_view(bad)}, std::invalid_argument) << bad;
    }
}

}  // namespace
