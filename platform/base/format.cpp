#include "platform/base/format.h"

#include <locale.h>
#include <string.h>
#include <sys/types.h>
#include <wchar.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// The "C" locale, made once; uselocale() switches only the calling thread.
locale_t CLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

class ScopedCLocale {
  public:
    ScopedCLocale() : m_old(uselocale(CLocale())) {}
    ~ScopedCLocale() { uselocale(m_old); }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

  private:
    locale_t m_old;
};

// The slow path: the C library's printf under the "C" locale.
size_t AppendVsnprintf(std::string& out, const char* fmt, va_list ap) {
    ScopedCLocale c;
    char small[256];
    va_list ap2;
    va_copy(ap2, ap);
    int n = std::vsnprintf(small, sizeof small, fmt, ap2);
    va_end(ap2);
    if (n <= 0) return 0;
    if (static_cast<size_t>(n) < sizeof small) {
        out.append(small, static_cast<size_t>(n));
    } else {
        size_t start = out.size();
        out.resize(start + static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data() + start, static_cast<size_t>(n) + 1, fmt, ap);
        out.resize(start + static_cast<size_t>(n));
    }
    return static_cast<size_t>(n);
}

size_t AppendSnprintfFormat(std::string& out, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    size_t n = AppendVsnprintf(out, fmt, ap);
    va_end(ap);
    return n;
}

// The spec written back as printf text, with '*' already resolved.
void SpecText(const CFormatSpec& s, char* text) {
    char* p = text;
    *p++ = '%';
    if (s.flags & kFmtLeft) *p++ = '-';
    if (s.flags & kFmtPlus) *p++ = '+';
    if (s.flags & kFmtSpace) *p++ = ' ';
    if (s.flags & kFmtZero) *p++ = '0';
    if (s.flags & kFmtAlt) *p++ = '#';
    if (s.width > 0) p = std::to_chars(p, p + 12, s.width).ptr;
    if (s.precision >= 0) {
        *p++ = '.';
        p = std::to_chars(p, p + 12, s.precision).ptr;
    }
    switch (s.length) {
        case 'H':
            *p++ = 'h';
            *p++ = 'h';
            break;
        case 'L':
            *p++ = (s.IsInteger() ? 'l' : 'L');
            if (s.IsInteger()) *p++ = 'l';
            break;
        case 0:
            break;
        default:
            *p++ = s.length;
            break;
    }
    *p++ = s.conversion;
    *p = '\0';
}

// One conversion that is left to the C library, with its argument.
template <class T>
void AppendOneBySnprintf(std::string& out, const CFormatSpec& s, T arg) {
    char text[48];
    SpecText(s, text);
    AppendSnprintfFormat(out, text, arg);
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the digits of v so that they end at end; returns where they begin.
char* WriteDecimal(char* end, unsigned long long v) {
    char* p = end;
    while (v >= 100) {
        unsigned i = static_cast<unsigned>(v % 100) * 2;
        v /= 100;
        p -= 2;
        p[0] = kDigitPairs[i];
        p[1] = kDigitPairs[i + 1];
    }
    if (v >= 10) {
        unsigned i = static_cast<unsigned>(v) * 2;
        p -= 2;
        p[0] = kDigitPairs[i];
        p[1] = kDigitPairs[i + 1];
    } else {
        *--p = static_cast<char>('0' + v);
    }
    return p;
}

char* WriteHex(char* end, unsigned long long v, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char* p = end;
    do {
        *--p = digits[v & 15];
        v >>= 4;
    } while (v != 0);
    return p;
}

char* WriteOctal(char* end, unsigned long long v) {
    char* p = end;
    do {
        *--p = static_cast<char>('0' + (v & 7));
        v >>= 3;
    } while (v != 0);
    return p;
}

// Lays out one field: the prefix (sign, "0x"), leading zeros and the body,
// padded to the width with blanks, or with zeros after the prefix.
void AppendField(std::string& out, std::string_view prefix, size_t zeros, std::string_view body,
                 int width, unsigned flags, bool zeroPad) {
    size_t len = prefix.size() + zeros + body.size();
    size_t w = width > 0 ? static_cast<size_t>(width) : 0;
    size_t pad = w > len ? w - len : 0;
    bool left = (flags & kFmtLeft) != 0;
    if (pad != 0 && !left) {
        if (zeroPad) {
            zeros += pad;
        } else {
            out.append(pad, ' ');
        }
    }
    out.append(prefix);
    if (zeros != 0) out.append(zeros, '0');
    out.append(body);
    if (pad != 0 && left) out.append(pad, ' ');
}

void AppendIntegerField(std::string& out, const CFormatSpec& s, std::string_view prefix,
                        unsigned long long mag, int base, bool upper) {
    char buf[24];
    char* end = buf + sizeof buf;
    char* p = end;
    // An explicit precision of 0 prints no digits for 0.
    if (mag != 0 || s.precision != 0) {
        p = base == 10   ? WriteDecimal(end, mag)
            : base == 16 ? WriteHex(end, mag, upper)
                         : WriteOctal(end, mag);
    }
    size_t nd = static_cast<size_t>(end - p);
    size_t prec = s.precision > 0 ? static_cast<size_t>(s.precision) : 0;
    size_t zeros = prec > nd ? prec - nd : 0;
    // '#' with octal: the precision grows until the first digit is a zero.
    if (base == 8 && (s.flags & kFmtAlt) && zeros == 0 && (nd == 0 || *p != '0')) zeros = 1;
    AppendField(out, prefix, zeros, std::string_view(p, nd), s.width, s.flags,
                (s.flags & kFmtZero) && s.precision < 0);
}

constexpr unsigned long long kPow10[] = {
    1ull,      10ull,      100ull,      1000ull,      10000ull,
    100000ull, 1000000ull, 10000000ull, 100000000ull, 1000000000ull,
};

constexpr double kPow10Double[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// "%.<prec>f" of a finite, non-negative value when it can be done exactly
// in integers: the value times 10^prec is a single rounded product, and
// unless it lies within twice its rounding error of a half, it rounds the
// same way as the exact binary value does. Returns the start of the digits
// (which end at end), or nullptr when the general path must decide.
char* FastFixed(char* end, double a, int prec) {
    if (prec > 9) return nullptr;
    double prod = a * static_cast<double>(kPow10[prec]);
    if (!(prod < 0x1p50)) return nullptr;
    double whole = std::floor(prod);
    double toHalf = (prod - whole) - 0.5;
    if (std::fabs(toHalf) <= prod * 0x1p-52) return nullptr;
    unsigned long long r = static_cast<unsigned long long>(whole) + (toHalf > 0 ? 1 : 0);
    char* p = end;
    if (prec > 0) {
        unsigned long long frac = r % kPow10[prec];
        r /= kPow10[prec];
        for (int i = 0; i < prec; ++i) {
            *--p = static_cast<char>('0' + frac % 10);
            frac /= 10;
        }
        *--p = '.';
    }
    return WriteDecimal(p, r);
}

// Finds the exponent of "d.ddde+XX".
int ScientificExponent(const char* first, const char* last) {
    const char* e =
        static_cast<const char*>(std::memchr(first, 'e', static_cast<size_t>(last - first)));
    if (e == nullptr || e + 2 > last) return 0;
    bool neg = e[1] == '-';
    int x = 0;
    std::from_chars(e + 2, last, x);
    return neg ? -x : x;
}

constexpr size_t kFloatBuffer = 400;  // 309 integer digits of DBL_MAX, '.', and the precision

}  // namespace

CFormatSpec::CFormatSpec(std::string_view spec) {
    std::string text(spec);
    bool starWidth = false;
    bool starPrecision = false;
    const char* end = nullptr;
    if (!text.empty() && text[0] == '%') {
        end = ParseConversion(text.c_str() + 1, *this, starWidth, starPrecision);
    }
    if (end == nullptr || *end != '\0' || starWidth || starPrecision || conversion == 'p' ||
        conversion == 'n' || conversion == 'm' ||
        (length == 'l' && (conversion == 'c' || conversion == 's')) ||
        (length == 'L' && IsFloating())) {
        throw std::invalid_argument("not a single printf conversion: " + text);
    }
}

const char* CFormatSpec::ParseConversion(const char* p, CFormatSpec& s, bool& starWidth,
                                         bool& starPrecision) {
    s = CFormatSpec();
    starWidth = false;
    starPrecision = false;
    for (;; ++p) {
        switch (*p) {
            case '-':
                s.flags |= kFmtLeft;
                continue;
            case '+':
                s.flags |= kFmtPlus;
                continue;
            case ' ':
                s.flags |= kFmtSpace;
                continue;
            case '0':
                s.flags |= kFmtZero;
                continue;
            case '#':
                s.flags |= kFmtAlt;
                continue;
            default:
                break;
        }
        break;
    }
    // Widths and precisions of more than nine digits, and positional
    // arguments ("%1$d", "*2$"), are left to the C library.
    auto number = [&p](int& value) -> bool {
        int digits = 0;
        int v = 0;
        while (*p >= '0' && *p <= '9') {
            if (++digits > 9) return false;
            v = v * 10 + (*p++ - '0');
        }
        value = v;
        return *p != '$';
    };
    if (*p == '*') {
        ++p;
        if (*p >= '0' && *p <= '9') return nullptr;
        starWidth = true;
    } else if (!number(s.width)) {
        return nullptr;
    }
    if (*p == '.') {
        ++p;
        if (*p == '*') {
            ++p;
            if (*p >= '0' && *p <= '9') return nullptr;
            starPrecision = true;
        } else if (!number(s.precision)) {
            return nullptr;
        }
    }
    switch (*p) {
        case 'h':
            if (p[1] == 'h') {
                s.length = 'H';
                p += 2;
            } else {
                s.length = 'h';
                ++p;
            }
            break;
        case 'l':
            if (p[1] == 'l') {
                s.length = 'L';
                p += 2;
            } else {
                s.length = 'l';
                ++p;
            }
            break;
        // glibc reads "%Ld" as long long and "%llf" as long double, like "q".
        case 'L':
        case 'q':
            s.length = 'L';
            ++p;
            break;
        case 'j':
            s.length = 'j';
            ++p;
            break;
        case 'z':
        case 'Z':
            s.length = 'z';
            ++p;
            break;
        case 't':
            s.length = 't';
            ++p;
            break;
        default:
            break;
    }
    switch (*p) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
        case 'c':
        case 's':
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
        case 'p':
        case 'n':
        case 'm':
            s.conversion = *p;
            return p + 1;
        default:
            return nullptr;
    }
}

bool CFormatSpec::IsInteger() const {
    switch (conversion) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            return true;
        default:
            return false;
    }
}

bool CFormatSpec::IsFloating() const {
    switch (conversion) {
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            return true;
        default:
            return false;
    }
}

long long CFormatSpec::NarrowSigned(long long v) const {
    switch (length) {
        case 'H':
            return static_cast<signed char>(v);
        case 'h':
            return static_cast<short>(v);
        case 0:
            return static_cast<int>(v);
        case 'l':
            return static_cast<long>(v);
        case 'j':
            return static_cast<intmax_t>(v);
        case 'z':
            return static_cast<ssize_t>(v);
        case 't':
            return static_cast<ptrdiff_t>(v);
        default:
            return v;
    }
}

unsigned long long CFormatSpec::NarrowUnsigned(unsigned long long v) const {
    switch (length) {
        case 'H':
            return static_cast<unsigned char>(v);
        case 'h':
            return static_cast<unsigned short>(v);
        case 0:
            return static_cast<unsigned>(v);
        case 'l':
            return static_cast<unsigned long>(v);
        case 'j':
            return static_cast<uintmax_t>(v);
        case 'z':
            return static_cast<size_t>(v);
        case 't':
            return static_cast<std::make_unsigned_t<ptrdiff_t>>(v);
        default:
            return v;
    }
}

std::string_view CFormatSpec::NullText() const {
    return (precision < 0 || precision >= 6) ? std::string_view("(null)") : std::string_view();
}

void CFormatSpec::AppendSigned(std::string& out, long long value) const {
    unsigned long long mag = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                       : static_cast<unsigned long long>(value);
    std::string_view sign = value < 0             ? "-"
                            : (flags & kFmtPlus)  ? "+"
                            : (flags & kFmtSpace) ? " "
                                                  : "";
    AppendIntegerField(out, *this, sign, mag, 10, false);
}

void CFormatSpec::AppendUnsigned(std::string& out, unsigned long long value) const {
    switch (conversion) {
        case 'x':
        case 'X':
            AppendIntegerField(out, *this,
                               (flags & kFmtAlt) && value != 0
                                   ? std::string_view(conversion == 'X' ? "0X" : "0x")
                                   : std::string_view(),
                               value, 16, conversion == 'X');
            break;
        case 'o':
            AppendIntegerField(out, *this, {}, value, 8, false);
            break;
        default:
            AppendIntegerField(out, *this, {}, value, 10, false);
            break;
    }
}

void CFormatSpec::AppendDouble(std::string& out, double value) const {
    if (conversion == 'a' || conversion == 'A') {
        AppendOneBySnprintf(out, *this, value);
        return;
    }
    const bool upper = conversion == 'F' || conversion == 'E' || conversion == 'G';
    const bool alt = (flags & kFmtAlt) != 0;
    // glibc keeps the sign bit: -0.0 prints "-0.000", a negative NaN "-nan".
    std::string_view sign = std::signbit(value)   ? "-"
                            : (flags & kFmtPlus)  ? "+"
                            : (flags & kFmtSpace) ? " "
                                                  : "";
    const double a = std::fabs(value);
    if (!std::isfinite(a)) {
        std::string_view body = std::isnan(a) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
        AppendField(out, sign, 0, body, width, flags, false);
        return;
    }
    const int prec = precision < 0 ? 6 : precision;
    char small[kFloatBuffer];
    std::string large;
    char* buf = small;
    size_t size = sizeof small;
    if (static_cast<size_t>(prec) + 16 > size) {
        large.resize(static_cast<size_t>(prec) + kFloatBuffer);
        buf = large.data();
        size = large.size();
    }
    char* first = buf;
    char* last = buf;
    switch (conversion) {
        case 'e':
        case 'E': {
            // Written one place in, so that "#" can put a point after the first digit.
            last = std::to_chars(buf + 1, buf + size, a, std::chars_format::scientific, prec).ptr;
            first = buf + 1;
            if (alt && prec == 0) {
                buf[0] = buf[1];
                buf[1] = '.';
                first = buf;
            }
            break;
        }
        case 'g':
        case 'G': {
            const int p = prec == 0 ? 1 : prec;
            int x = 0;
            char* sciEnd = buf + 1;
            if (a != 0) {
                sciEnd =
                    std::to_chars(buf + 1, buf + size, a, std::chars_format::scientific, p - 1).ptr;
                x = ScientificExponent(buf + 1, sciEnd);
            }
            if (x < p && x >= -4) {
                last =
                    std::to_chars(buf + 1, buf + size, a, std::chars_format::fixed, p - 1 - x).ptr;
            } else {
                last = sciEnd;
            }
            first = buf + 1;
            char* expo =
                static_cast<char*>(std::memchr(first, 'e', static_cast<size_t>(last - first)));
            char* mantEnd = expo ? expo : last;
            bool hasPoint =
                std::memchr(first, '.', static_cast<size_t>(mantEnd - first)) != nullptr;
            if (!alt) {
                // Without '#' trailing zeros of the fraction go, and the point with them.
                if (hasPoint) {
                    char* q = mantEnd;
                    while (q[-1] == '0') --q;
                    if (q[-1] == '.') --q;
                    size_t tail = static_cast<size_t>(last - mantEnd);
                    std::memmove(q, mantEnd, tail);
                    last = q + tail;
                }
            } else if (expo != nullptr && x >= p && p <= 22 && a < kPow10Double[p]) {
                // glibc's own output for "%#g" when rounding carries a value
                // below 10^p up to 10^p: the mantissa "1." without its zeros.
                size_t tail = static_cast<size_t>(last - expo);
                std::memmove(first + 2, expo, tail);
                first[1] = '.';
                last = first + 2 + tail;
            } else if (!hasPoint) {
                size_t tail = static_cast<size_t>(last - mantEnd);
                std::memmove(mantEnd + 1, mantEnd, tail);
                *mantEnd = '.';
                ++last;
            }
            break;
        }
        default: {
            char* end = buf + size;
            char* fast = FastFixed(end, a, prec);
            if (fast != nullptr) {
                first = fast;
                last = end;
                if (alt && prec == 0) {
                    // Room before the digits was left: move one back for the point.
                    std::memmove(first - 1, first, static_cast<size_t>(last - first));
                    --first;
                    last[-1] = '.';
                }
            } else {
                last = std::to_chars(buf, end - 1, a, std::chars_format::fixed, prec).ptr;
                if (alt && prec == 0) *last++ = '.';
            }
            break;
        }
    }
    if (upper) {
        for (char* q = first; q != last; ++q) {
            if (*q == 'e') *q = 'E';
        }
    }
    AppendField(out, sign, 0, std::string_view(first, static_cast<size_t>(last - first)), width,
                flags, (flags & kFmtZero) != 0);
}

void CFormatSpec::AppendString(std::string& out, std::string_view text) const {
    if (precision >= 0 && text.size() > static_cast<size_t>(precision)) {
        text = text.substr(0, static_cast<size_t>(precision));
    }
    AppendField(out, {}, 0, text, width, flags, false);
}

void CFormatSpec::AppendCharacter(std::string& out, int c) const {
    char ch = static_cast<char>(static_cast<unsigned char>(c));
    AppendField(out, {}, 0, std::string_view(&ch, 1), width, flags, false);
}

namespace {

long long ReadSigned(va_list* ap, char length) {
    switch (length) {
        case 'H':
            return static_cast<signed char>(va_arg(*ap, int));
        case 'h':
            return static_cast<short>(va_arg(*ap, int));
        case 'l':
            return va_arg(*ap, long);
        case 'L':
            return va_arg(*ap, long long);
        case 'j':
            return va_arg(*ap, intmax_t);
        case 'z':
            return va_arg(*ap, ssize_t);
        case 't':
            return va_arg(*ap, ptrdiff_t);
        default:
            return va_arg(*ap, int);
    }
}

unsigned long long ReadUnsigned(va_list* ap, char length) {
    switch (length) {
        case 'H':
            return static_cast<unsigned char>(va_arg(*ap, unsigned));
        case 'h':
            return static_cast<unsigned short>(va_arg(*ap, unsigned));
        case 'l':
            return va_arg(*ap, unsigned long);
        case 'L':
            return va_arg(*ap, unsigned long long);
        case 'j':
            return va_arg(*ap, uintmax_t);
        case 'z':
            return va_arg(*ap, size_t);
        case 't':
            return static_cast<std::make_unsigned_t<ptrdiff_t>>(va_arg(*ap, ptrdiff_t));
        default:
            return va_arg(*ap, unsigned);
    }
}

// Formats fmt with the arguments; false when the format holds something
// that is left to the C library as a whole (positional arguments, unknown
// conversions, "'" grouping), before or after arguments were read.
bool AppendNative(std::string& out, const char* fmt, va_list* ap, int savedErrno) {
    const char* p = fmt;
    for (;;) {
        const char* pct = std::strchr(p, '%');
        if (pct == nullptr) {
            out.append(p);
            return true;
        }
        out.append(p, static_cast<size_t>(pct - p));
        if (pct[1] == '%') {
            out.push_back('%');
            p = pct + 2;
            continue;
        }
        CFormatSpec s;
        bool starWidth = false;
        bool starPrecision = false;
        const char* next = CFormatSpec::ParseConversion(pct + 1, s, starWidth, starPrecision);
        if (next == nullptr) return false;
        if (starWidth) {
            int w = va_arg(*ap, int);
            if (w == INT_MIN) return false;
            if (w < 0) {
                s.flags |= kFmtLeft;
                w = -w;
            }
            s.width = w;
        }
        if (starPrecision) {
            int prec = va_arg(*ap, int);
            s.precision = prec < 0 ? -1 : prec;
        }
        switch (s.conversion) {
            case 'd':
            case 'i':
                s.AppendSigned(out, ReadSigned(ap, s.length));
                break;
            case 'u':
            case 'x':
            case 'X':
            case 'o':
                s.AppendUnsigned(out, ReadUnsigned(ap, s.length));
                break;
            case 'c':
                if (s.length == 'l') {
                    AppendOneBySnprintf(out, s, va_arg(*ap, wint_t));
                } else {
                    s.AppendCharacter(out, va_arg(*ap, int));
                }
                break;
            case 's':
                if (s.length == 'l') {
                    AppendOneBySnprintf(out, s, va_arg(*ap, const wchar_t*));
                } else {
                    const char* text = va_arg(*ap, const char*);
                    if (text == nullptr) {
                        s.AppendString(out, s.precision < 0 || s.precision >= 6 ? "(null)" : "");
                    } else if (s.precision >= 0) {
                        // The text need not end within the precision.
                        s.AppendString(
                            out, std::string_view(text,
                                                  strnlen(text, static_cast<size_t>(s.precision))));
                    } else {
                        s.AppendString(out, text);
                    }
                }
                break;
            case 'p':
                AppendOneBySnprintf(out, s, va_arg(*ap, void*));
                break;
            case 'n':
                // Nothing is printed; the count is not stored through the pointer.
                (void)va_arg(*ap, void*);
                break;
            case 'm': {
                CFormatSpec t = s;
                t.conversion = 's';
                t.AppendString(out, strerror_l(savedErrno, CLocale()));
                break;
            }
            default:
                if (s.length == 'L') {
                    AppendOneBySnprintf(out, s, va_arg(*ap, long double));
                } else {
                    s.AppendDouble(out, va_arg(*ap, double));
                }
                break;
        }
        p = next;
    }
}

}  // namespace

size_t StrAppendFormatV(std::string& out, const char* fmt, va_list ap) {
    const int savedErrno = errno;
    const size_t start = out.size();
    va_list args;
    va_copy(args, ap);
    bool done = AppendNative(out, fmt, &args, savedErrno);
    va_end(args);
    if (!done) {
        out.resize(start);
        errno = savedErrno;
        AppendVsnprintf(out, fmt, ap);
    }
    return out.size() - start;
}

size_t StrAppendFormat(std::string& out, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    size_t n = StrAppendFormatV(out, fmt, ap);
    va_end(ap);
    return n;
}

std::string StrFormatV(const char* fmt, va_list ap) {
    std::string s;
    StrAppendFormatV(s, fmt, ap);
    return s;
}

std::string StrFormat(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = StrFormatV(fmt, ap);
    va_end(ap);
    return s;
}

CTextLine& CTextLine::AppendFormat(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    StrAppendFormatV(m_text, fmt, ap);
    va_end(ap);
    return *this;
}
