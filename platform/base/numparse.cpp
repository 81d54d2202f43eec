/*
 * Turns text into integers and doubles. The lenient readers skip leading space, take one sign
 * themselves and read the longest numeric prefix, so text with no number gives 0. The int reader
 * only clamps the 64-bit result, while the strict reader rejects the text unless all of it is one
 * finite number.
 */
#include "platform/base/numparse.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view SkipSpace(std::string_view t) {
    size_t i = 0;
    while (i < t.size() && IsSpace(t[i])) ++i;
    // When the text is all blanks, i equals size() and substr returns an empty view instead of
    // throwing.
    return t.substr(i);
}

}  // namespace

int64_t ParseInt64(std::string_view text) {
    std::string_view t = SkipSpace(text);
    bool neg = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        neg = t[0] == '-';
        t.remove_prefix(1);
    }
    // Accumulate as a negative number so that INT64_MIN is reachable.
    int64_t v = 0;
    bool overflow = false;
    for (char c : t) {
        if (c < '0' || c > '9') break;
        int d = c - '0';
        if (!overflow) {
            // Tests before multiplying, since signed overflow is undefined. With v at
            // -922337203685477580, a digit 8 passes and lands exactly on INT64_MIN, while a 9 sets
            // the flag.
            if (v < (std::numeric_limits<int64_t>::min() + d) / 10) {
                overflow = true;
            } else {
                v = v * 10 - d;
            }
        }
    }
    if (overflow) return neg ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    if (neg) return v;
    // INT64_MIN has no positive counterpart, so "9223372036854775808" clamps to INT64_MAX instead
    // of being negated.
    return v == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max() : -v;
}

int AtoI(std::string_view text) {
    int64_t v = ParseInt64(text);
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

double AtoF(std::string_view text) {
    std::string_view t = SkipSpace(text);
    bool neg = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        neg = t[0] == '-';
        t.remove_prefix(1);
    }
    // from_chars takes no sign of its own after ours.
    if (t.empty() || t[0] == '+' || t[0] == '-') return 0.0;
    // "0x" or "0X" starts a hexadecimal number with a binary exponent "p";
    // from_chars reads it without the prefix. A prefix that no hexadecimal
    // digits follow leaves the "0" alone, as atof does.
    const bool hex = t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
    if (hex) t.remove_prefix(2);
    const std::chars_format format = hex ? std::chars_format::hex : std::chars_format::general;
    const char exponent = hex ? 'p' : 'e';
    double v = 0.0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v, format);
    if (r.ec == std::errc::invalid_argument) return 0.0;
    if (r.ec == std::errc::result_out_of_range) {
        // Decide between overflow and underflow from the exponent's sign.
        bool tiny = false;
        // from_chars leaves v unset here. The scan ends at r.ptr, so text after the number has no
        // say: "1e-400" gives 0 and "1e400" infinity. Or-ing 0x20 lower-cases the marker, which is
        // 'p' for hexadecimal because 'e' is a digit there.
        for (const char* p = t.data(); p != r.ptr; ++p) {
            if ((*p | 0x20) == exponent && p + 1 != r.ptr && p[1] == '-') tiny = true;
        }
        v = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return neg ? -v : v;
}

bool ParseWholeNumber(std::string_view text, double* out) {
    std::string_view t = SkipSpace(text);
    while (!t.empty() && IsSpace(t.back())) t.remove_suffix(1);
    bool plus = !t.empty() && t[0] == '+';
    if (plus) t.remove_prefix(1);
    // from_chars accepts a leading '-' but no '+', hence the strip above; "++1" and "+-1" must
    // still fail.
    if (t.empty() || t[0] == '+' || (plus && t[0] == '-')) return false;
    double v = 0.0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    // An r.ptr short of the end means trailing characters; isfinite turns away "inf" and "nan",
    // which from_chars accepts.
    if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v)) return false;
    *out = v;
    return true;
}
