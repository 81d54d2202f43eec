/*
 * Formats printf-style text with its own code for the common conversions and hands the rest to
 * vsnprintf under the "C" locale, so the decimal point does not follow the program's locale.
 * ParseConversion turns the text of a conversion into a CFormatSpec, a Put function makes the
 * digits or text, and PutField adds prefix, zeros and padding in one reservation from a sink. The
 * same Put templates serve std::string, CTextLine and the scratch buffer. StrAppendFormatV first
 * runs the whole format through AppendNative; when that gives up, the partial text is dropped and
 * formatting starts again from the still unread argument list.
 */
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
    // A function-local static is initialised once even when several threads arrive together. The
    // locale is kept for the life of the process, so it can be handed out without ownership.
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// Switches the calling thread to the "C" locale for one scope. Copying is deleted because a second
// object would restore the old locale twice.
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
void AppendVsnprintf(std::string& out, const char* fmt, va_list ap) {
    // Declared first so that both vsnprintf calls below, including the measuring one, run under
    // the same locale and agree on the length.
    ScopedCLocale c;
    char small[256];
    va_list ap2;
    // The first vsnprintf uses up the list it is given. It gets a copy, so that ap is still at the
    // first argument if a second pass is needed.
    va_copy(ap2, ap);
    int n = std::vsnprintf(small, sizeof small, fmt, ap2);
    va_end(ap2);
    // A negative result is an error and 0 is empty text; both leave out as it was.
    if (n <= 0) return;
    // n does not count the terminating NUL, so a text of 255 characters fits the buffer, while one
    // of 256 was cut short and has to be formatted again.
    if (static_cast<size_t>(n) < sizeof small) {
        out.append(small, static_cast<size_t>(n));
    } else {
        size_t start = out.size();
        // vsnprintf also writes a NUL, so one extra byte is made for it here and dropped again by
        // the resize after the call.
        out.resize(start + static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data() + start, static_cast<size_t>(n) + 1, fmt, ap);
        out.resize(start + static_cast<size_t>(n));
    }
}

void AppendSnprintfFormat(std::string& out, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    AppendVsnprintf(out, fmt, ap);
    va_end(ap);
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
    // Width 0 means no width and is left out. Precision 0 differs from no precision, which is
    // negative, so it has to be written below.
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
        // The one code 'L' stands for two printf spellings: "ll" for the integer conversions and
        // "L" for a long double.
        case 'L':
            *p++ = s.IsInteger() ? 'l' : 'L';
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

}  // namespace

// Where the fields go: each sink hands out room for n characters at its end.
struct CTextLineSink {
    CTextLine& line;
    char* Grow(size_t n) { return line.Grow(n); }
    void Put(const char* s, size_t n) { std::memcpy(Grow(n), s, n); }
};

namespace {

// Writes straight into the caller's string. The pointer from Grow holds only until the string
// grows again, so a field must be filled before the next one is reserved.
struct StringSink {
    std::string& s;
    char* Grow(size_t n) {
        size_t old = s.size();
        s.resize(old + n);
        return s.data() + old;
    }
    void Put(const char* p, size_t n) { s.append(p, n); }
};

// A whole printf call is composed here and appended to the string at once.
class ScratchSink {
  public:
    ScratchSink() = default;
    ScratchSink(const ScratchSink&) = delete;
    ScratchSink& operator=(const ScratchSink&) = delete;
    char* Grow(size_t n) {
        // m_size never exceeds m_cap, so the subtraction cannot wrap, whereas a sum of m_size and
        // n could.
        if (m_cap - m_size < n) Expand(n);
        char* p = m_base + m_size;
        m_size += n;
        return p;
    }
    void Put(const char* s, size_t n) { std::memcpy(Grow(n), s, n); }
    std::string_view Text() const { return std::string_view(m_base, m_size); }

  private:
    void Expand(size_t n) {
        // Doubles the room unless one piece needs more. With 500 of 512 bytes used, 20 more give
        // 1024, but 2000 more give exactly 2500.
        size_t cap = m_cap * 2 > m_size + n ? m_cap * 2 : m_size + n;
        std::string big(cap, '\0');
        // The text is copied before the swap because m_base may point into the old m_big. After
        // the swap that old storage belongs to big and is freed on return.
        std::memcpy(big.data(), m_base, m_size);
        m_big.swap(big);
        m_base = m_big.data();
        m_cap = cap;
    }

    char m_small[512];
    std::string m_big;
    char* m_base = m_small;
    size_t m_size = 0;
    size_t m_cap = sizeof m_small;
};

// One conversion that is left to the C library, with its argument.
template <class Sink, class T>
void AppendOneBySnprintf(Sink& sink, const CFormatSpec& s, T arg) {
    char text[48];
    SpecText(s, text);
    std::string out;
    AppendSnprintfFormat(out, text, arg);
    sink.Put(out.data(), out.size());
}

// The two digits of k, from 0 to 99, start at index 2 * k. Taking two digits per step halves the
// number of divisions.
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

// The loop body runs before the test, so zero still gives one digit. The same holds for
// WriteOctal.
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

// Short runs are written in place; the fields are mostly a few characters.
inline char* Fill(char* d, char c, size_t n) {
    if (n > 16) {
        std::memset(d, c, n);
        return d + n;
    }
    for (size_t i = 0; i < n; ++i) d[i] = c;
    return d + n;
}

// Returns the position after the copied bytes, so that PutField can chain its pieces. The two
// ranges must not overlap.
inline char* Copy(char* d, const char* s, size_t n) {
    if (n > 24) {
        std::memcpy(d, s, n);
        return d + n;
    }
    for (size_t i = 0; i < n; ++i) d[i] = s[i];
    return d + n;
}

// A sign or "0x" in front of the digits.
struct Prefix {
    char c[2] = {0, 0};
    size_t n = 0;
};

// A minus wins over '+', and '+' wins over the blank. The sign is passed apart from the value
// because a negative zero has to keep it.
Prefix SignPrefix(bool negative, unsigned flags) {
    Prefix p;
    if (negative) {
        p.c[0] = '-';
    } else if (flags & kFmtPlus) {
        p.c[0] = '+';
    } else if (flags & kFmtSpace) {
        p.c[0] = ' ';
    } else {
        return p;
    }
    p.n = 1;
    return p;
}

// Lays out one field: the prefix (sign, "0x"), leading zeros and the body,
// padded to the width with blanks, or with zeros after the prefix.
template <class Sink>
void PutField(Sink& sink, const Prefix& prefix, size_t zeros, const char* body, size_t bodyLen,
              int width, unsigned flags, bool zeroPad) {
    size_t len = prefix.n + zeros + bodyLen;
    size_t w = width > 0 ? static_cast<size_t>(width) : 0;
    size_t pad = w > len ? w - len : 0;
    bool left = (flags & kFmtLeft) != 0;
    // The whole field is reserved at once, so the pieces below must add up to exactly len + pad
    // bytes.
    char* d = sink.Grow(len + pad);
    // Left alignment overrides zero padding: the zeros stay as they were and the blanks go at the
    // end.
    if (pad != 0 && !left) {
        if (zeroPad) {
            zeros += pad;
        } else {
            d = Fill(d, ' ', pad);
        }
    }
    d = Copy(d, prefix.c, prefix.n);
    d = Fill(d, '0', zeros);
    d = Copy(d, body, bodyLen);
    if (pad != 0 && left) Fill(d, ' ', pad);
}

template <class Sink>
void PutInteger(Sink& sink, const CFormatSpec& s, const Prefix& prefix, unsigned long long mag,
                int base, bool upper) {
    // The longest text is a 64-bit value in octal, 22 digits.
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
    // A given precision switches the '0' flag off for integers, so "%06.4d" pads with blanks.
    PutField(sink, prefix, zeros, p, nd, s.width, s.flags, (s.flags & kFmtZero) && s.precision < 0);
}

template <class Sink>
void PutSigned(Sink& sink, const CFormatSpec& s, long long value) {
    // The negation is done in unsigned arithmetic, since the lowest long long has no positive
    // counterpart and negating it as signed would overflow. Here it gives 2^63.
    unsigned long long mag = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                       : static_cast<unsigned long long>(value);
    PutInteger(sink, s, SignPrefix(value < 0, s.flags), mag, 10, false);
}

template <class Sink>
void PutUnsigned(Sink& sink, const CFormatSpec& s, unsigned long long value) {
    Prefix none;
    switch (s.conversion) {
        case 'x':
        case 'X': {
            Prefix hex;
            // Zero gets no "0x", so "%#x" of 0 prints "0". The prefix takes its letter from the
            // conversion, which gives "0X" for 'X'.
            if ((s.flags & kFmtAlt) && value != 0) {
                hex.c[0] = '0';
                hex.c[1] = s.conversion;
                hex.n = 2;
            }
            PutInteger(sink, s, hex, value, 16, s.conversion == 'X');
            break;
        }
        case 'o':
            PutInteger(sink, s, none, value, 8, false);
            break;
        default:
            PutInteger(sink, s, none, value, 10, false);
            break;
    }
}

// Ends at 10^9, which is what limits FastFixed to nine decimals.
constexpr unsigned long long kPow10[] = {
    1ull,      10ull,      100ull,      1000ull,      10000ull,
    100000ull, 1000000ull, 10000000ull, 100000000ull, 1000000000ull,
};

// 10^22 is the largest power of ten that a double holds exactly, so a comparison with an entry
// involves no rounded constant.
constexpr double kPow10Double[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// "%.<prec>f" of a finite, non-negative value when it can be done exactly
// in integers: the value times 10^prec is a single rounded product, and
// unless it lies within twice its rounding error of a half, it rounds the
// same way as the exact binary value does. Returns the start of the digits
// (which end at end), or nullptr when the general path must decide.
// The digits of r / 10^P, a point and the P digits of r % 10^P, ending at
// end; a constant divisor for each precision keeps the division cheap.
template <int P>
char* WriteScaled(char* end, unsigned long long r) {
    char* p = end;
    if constexpr (P > 0) {
        unsigned long long frac = r % kPow10[P];
        r /= kPow10[P];
        int i = P;
        for (; i >= 2; i -= 2) {
            unsigned k = static_cast<unsigned>(frac % 100) * 2;
            frac /= 100;
            p -= 2;
            p[0] = kDigitPairs[k];
            p[1] = kDigitPairs[k + 1];
        }
        if (i == 1) *--p = static_cast<char>('0' + frac);
        *--p = '.';
    }
    return WriteDecimal(p, r);
}

// a must be finite and not negative, and prec not negative. For 3.14159 with prec 2 the product is
// about 314.159, r is 314 and toHalf about -0.341, so the result is "3.14". For 0.007 it is about
// 0.7, which rounds up to 1 and gives "0.01".
char* FastFixed(char* end, double a, int prec) {
    if (prec > 9) return nullptr;
    double prod = a * static_cast<double>(kPow10[prec]);
    // Below 2^50 a double still has fraction bits of 1/8 or finer, so the distance to a half can
    // be told, and the value fits the integer. The negated test also turns away an infinite
    // product.
    if (!(prod < 0x1p50)) return nullptr;
    // Truncation is the floor here, and prod - whole is exact.
    unsigned long long r = static_cast<unsigned long long>(prod);
    double toHalf = (prod - static_cast<double>(r)) - 0.5;
    // A product rounded to the nearest double is off by at most prod * 2^-53, and the margin is
    // twice that. An exact tie such as 2.5 with prec 0 lands here too, so the general path rounds
    // it.
    if (std::fabs(toHalf) <= prod * 0x1p-52) return nullptr;
    if (toHalf > 0) ++r;
    // Turns the run-time precision into a template argument. Prec is at most 9 by now, so the
    // default case is exactly 9.
    switch (prec) {
        case 0:
            return WriteScaled<0>(end, r);
        case 1:
            return WriteScaled<1>(end, r);
        case 2:
            return WriteScaled<2>(end, r);
        case 3:
            return WriteScaled<3>(end, r);
        case 4:
            return WriteScaled<4>(end, r);
        case 5:
            return WriteScaled<5>(end, r);
        case 6:
            return WriteScaled<6>(end, r);
        case 7:
            return WriteScaled<7>(end, r);
        case 8:
            return WriteScaled<8>(end, r);
        default:
            return WriteScaled<9>(end, r);
    }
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

template <class Sink>
void PutDouble(Sink& sink, const CFormatSpec& s, double value) {
    const char conv = s.conversion;
    if (conv == 'a' || conv == 'A') {
        AppendOneBySnprintf(sink, s, value);
        return;
    }
    const bool upper = conv == 'F' || conv == 'E' || conv == 'G';
    const bool alt = (s.flags & kFmtAlt) != 0;
    // glibc keeps the sign bit: -0.0 prints "-0.000", a negative NaN "-nan".
    const Prefix sign = SignPrefix(std::signbit(value), s.flags);
    const double a = std::fabs(value);
    if (!std::isfinite(a)) {
        const char* body = std::isnan(a) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
        // Zero padding is turned off, because zeros before "inf" or "nan" would make no number:
        // "%06f" of infinity gives three blanks and "inf".
        PutField(sink, sign, 0, body, 3, s.width, s.flags, false);
        return;
    }
    const int prec = s.precision < 0 ? 6 : s.precision;
    if (conv == 'f' || conv == 'F') {
        char digits[32];
        char* end = digits + sizeof digits;
        char* first = FastFixed(end, a, prec);
        if (first != nullptr) {
            if (alt && prec == 0) {
                // Room before the digits was left: move one back for the point.
                std::memmove(first - 1, first, static_cast<size_t>(end - first));
                --first;
                end[-1] = '.';
            }
            PutField(sink, sign, 0, first, static_cast<size_t>(end - first), s.width, s.flags,
                     (s.flags & kFmtZero) != 0);
            return;
        }
    }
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
    switch (conv) {
        case 'e':
        case 'E': {
            // Written one place in, so that "#" can put a point after the first digit.
            last = std::to_chars(buf + 1, buf + size, a, std::chars_format::scientific, prec).ptr;
            first = buf + 1;
            if (alt && prec == 0) {
                // "5e+00" starts at buf + 1. Moving the '5' one place forward and writing the
                // point over its old place gives "5.e+00" without shifting the exponent.
                buf[0] = buf[1];
                buf[1] = '.';
                first = buf;
            }
            break;
        }
        case 'g':
        case 'G': {
            // For 'g' the precision counts significant digits, and 0 counts as 1.
            const int p = prec == 0 ? 1 : prec;
            int x = 0;
            char* sciEnd = buf + 1;
            if (a != 0) {
                // The exponent is taken from the rounded text, not from the value, because
                // rounding can raise it: 999999.7 with p = 6 becomes "1.00000e+06", so x is 6 and
                // the scientific form is used. Zero skips this and keeps x = 0.
                sciEnd =
                    std::to_chars(buf + 1, buf + size, a, std::chars_format::scientific, p - 1).ptr;
                x = ScientificExponent(buf + 1, sciEnd);
            }
            // Fixed form keeps p significant digits: 1234.5 with p = 6 has x = 3 and so two
            // decimals, "1234.50". It overwrites the scientific text, which is no longer needed
            // once x is known.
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
                // The exponent is moved before the point is written, since with p = 1 there is no
                // point yet and the 'e' sits in first[1]: 9.7 gives "1e+01" and then "1.e+01".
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
        default:
            // One byte of the buffer is held back for the point that '#' adds on the next line.
            last = std::to_chars(buf, buf + size - 1, a, std::chars_format::fixed, prec).ptr;
            if (alt && prec == 0) *last++ = '.';
            break;
    }
    // to_chars writes lower case, and in a finite decimal number the exponent letter is the one
    // letter there is.
    if (upper) {
        for (char* q = first; q != last; ++q) {
            if (*q == 'e') *q = 'E';
        }
    }
    // Unlike integers, floating conversions keep the '0' flag when a precision is given: "%08.3f"
    // of -3.14159 prints "-003.142".
    PutField(sink, sign, 0, first, static_cast<size_t>(last - first), s.width, s.flags,
             (s.flags & kFmtZero) != 0);
}

template <class Sink>
void PutString(Sink& sink, const CFormatSpec& s, std::string_view text) {
    if (s.precision >= 0 && text.size() > static_cast<size_t>(s.precision)) {
        text = text.substr(0, static_cast<size_t>(s.precision));
    }
    PutField(sink, Prefix(), 0, text.data(), text.size(), s.width, s.flags, false);
}

template <class Sink>
void PutCharacter(Sink& sink, const CFormatSpec& s, int c) {
    // The value is reduced to one byte. Zero is written as a real NUL byte, because the length is
    // passed explicitly.
    char ch = static_cast<char>(static_cast<unsigned char>(c));
    PutField(sink, Prefix(), 0, &ch, 1, s.width, s.flags, false);
}

}  // namespace

CFormatSpec::CFormatSpec(std::string_view spec) {
    // ParseConversion runs until a NUL and a string_view need not have one, so the text is copied
    // first. The copy also serves the error message.
    std::string text(spec);
    bool starWidth = false;
    bool starPrecision = false;
    const char* end = nullptr;
    if (!text.empty() && text[0] == '%') {
        end = ParseConversion(text.c_str() + 1, *this, starWidth, starPrecision);
    }
    // The text must be one conversion and nothing else: "%08.3f" passes, "%d%d" and "x%d" throw.
    // Also refused are '*', which needs an argument list, and conversions whose argument fits none
    // of the Append methods, such as pointers, wide text and long double.
    if (end == nullptr || *end != '\0' || starWidth || starPrecision || conversion == 'p' ||
        conversion == 'n' || conversion == 'm' ||
        (length == 'l' && (conversion == 'c' || conversion == 's')) ||
        (length == 'L' && IsFloating())) {
        throw std::invalid_argument("not a single printf conversion: " + text);
    }
}

// p points after the '%'; the result points after the conversion letter, or is nullptr when the C
// library must take over. "%-5.2lf" gives the left flag, width 5, precision 2, length 'l' and
// conversion 'f'. A '*' is only reported, since its value lies in an argument list that this
// function does not have.
const char* CFormatSpec::ParseConversion(const char* p, CFormatSpec& s, bool& starWidth,
                                         bool& starPrecision) {
    s = CFormatSpec();
    starWidth = false;
    starPrecision = false;
    // continue goes on to the next flag, while break leaves the switch and then the loop. Flags
    // may repeat and come in any order. Leading zeros are used up here, so "%008d" has the '0'
    // flag and width 8.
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
    // The length is kept as one character, so the two-letter forms get codes of their own: 'H' for
    // "hh" and 'L' for "ll".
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
        // Anything unknown ends up here, including the "'" flag, which the flag loop does not take
        // and which is therefore still unread at this point.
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

// Cuts a value that was already widened down to the type named by the length, as printf would: 300
// with "hh" becomes 44. 'L' is the full width and passes through unchanged.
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

// The unsigned counterpart: -1 converted to unsigned long long becomes 255 with "hh", and
// 4294967295 with no length where int has 32 bits.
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
    // "(null)" has six characters. A smaller precision gives empty text instead of a cut piece, so
    // "%.3s" of a null pointer prints nothing.
    return (precision < 0 || precision >= 6) ? std::string_view("(null)") : std::string_view();
}

// These methods format one value whose type the caller has already settled, so they write to the
// output directly, with no scratch buffer. AppendSigned prints decimal whatever the conversion is;
// hexadecimal and octal go through AppendUnsigned.
void CFormatSpec::AppendSigned(std::string& out, long long value) const {
    StringSink sink{out};
    PutSigned(sink, *this, value);
}
void CFormatSpec::AppendUnsigned(std::string& out, unsigned long long value) const {
    StringSink sink{out};
    PutUnsigned(sink, *this, value);
}
void CFormatSpec::AppendDouble(std::string& out, double value) const {
    StringSink sink{out};
    PutDouble(sink, *this, value);
}
void CFormatSpec::AppendString(std::string& out, std::string_view text) const {
    StringSink sink{out};
    PutString(sink, *this, text);
}
void CFormatSpec::AppendCharacter(std::string& out, int c) const {
    StringSink sink{out};
    PutCharacter(sink, *this, c);
}
void CFormatSpec::AppendSigned(CTextLine& out, long long value) const {
    CTextLineSink sink{out};
    PutSigned(sink, *this, value);
}
void CFormatSpec::AppendUnsigned(CTextLine& out, unsigned long long value) const {
    CTextLineSink sink{out};
    PutUnsigned(sink, *this, value);
}
void CFormatSpec::AppendDouble(CTextLine& out, double value) const {
    CTextLineSink sink{out};
    PutDouble(sink, *this, value);
}
void CFormatSpec::AppendString(CTextLine& out, std::string_view text) const {
    CTextLineSink sink{out};
    PutString(sink, *this, text);
}
void CFormatSpec::AppendCharacter(CTextLine& out, int c) const {
    CTextLineSink sink{out};
    PutCharacter(sink, *this, c);
}

namespace {

// Takes a pointer to the list so that the caller's position moves on. The type read must match
// what was passed, or later arguments are read from the wrong place. char and short arrive
// promoted to int, so they are read as int and then cut down.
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
            // The argument is read as ptrdiff_t and converted afterwards, which keeps the bits and
            // gives the unsigned type of the same size.
            return static_cast<std::make_unsigned_t<ptrdiff_t>>(va_arg(*ap, ptrdiff_t));
        default:
            return va_arg(*ap, unsigned);
    }
}

// "%n": the characters printed so far, stored as the length modifier says.
void StoreCount(va_list* ap, char length, size_t count) {
    switch (length) {
        case 'H':
            *va_arg(*ap, signed char*) = static_cast<signed char>(count);
            break;
        case 'h':
            *va_arg(*ap, short*) = static_cast<short>(count);
            break;
        case 'l':
            *va_arg(*ap, long*) = static_cast<long>(count);
            break;
        case 'L':
            *va_arg(*ap, long long*) = static_cast<long long>(count);
            break;
        case 'j':
            *va_arg(*ap, intmax_t*) = static_cast<intmax_t>(count);
            break;
        case 'z':
            *va_arg(*ap, ssize_t*) = static_cast<ssize_t>(count);
            break;
        case 't':
            *va_arg(*ap, ptrdiff_t*) = static_cast<ptrdiff_t>(count);
            break;
        default:
            *va_arg(*ap, int*) = static_cast<int>(count);
            break;
    }
}

// Formats fmt with the arguments; false when the format holds something
// that is left to the C library as a whole (positional arguments, unknown
// conversions, "'" grouping), before or after arguments were read.
bool AppendNative(ScratchSink& out, const char* fmt, va_list* ap, int savedErrno) {
    const char* p = fmt;
    for (;;) {
        // Formats are short: a plain scan beats a library call here.
        const char* pct = p;
        while (*pct != '\0' && *pct != '%') ++pct;
        if (*pct == '\0') {
            out.Put(p, static_cast<size_t>(pct - p));
            return true;
        }
        out.Put(p, static_cast<size_t>(pct - p));
        // Just the plain "%%" is handled here. A form such as "%5%" goes to ParseConversion, which
        // refuses it.
        if (pct[1] == '%') {
            *out.Grow(1) = '%';
            p = pct + 2;
            continue;
        }
        CFormatSpec s;
        bool starWidth = false;
        bool starPrecision = false;
        const char* next = CFormatSpec::ParseConversion(pct + 1, s, starWidth, starPrecision);
        if (next == nullptr) return false;
        // Arguments are taken in the order printf defines: width, precision, then the value.
        // Reading them in another order would mix them up.
        if (starWidth) {
            int w = va_arg(*ap, int);
            // INT_MIN has no positive counterpart, so negating it would overflow. The C library
            // decides what to do with it.
            if (w == INT_MIN) return false;
            if (w < 0) {
                // A negative width from '*' means left alignment: -8 acts like "%-8".
                s.flags |= kFmtLeft;
                w = -w;
            }
            s.width = w;
        }
        if (starPrecision) {
            int prec = va_arg(*ap, int);
            // A negative precision from an argument counts as none given, so -3 gives a double its
            // six decimals again.
            s.precision = prec < 0 ? -1 : prec;
        }
        switch (s.conversion) {
            case 'd':
            case 'i':
                PutSigned(out, s, ReadSigned(ap, s.length));
                break;
            case 'u':
            case 'x':
            case 'X':
            case 'o':
                PutUnsigned(out, s, ReadUnsigned(ap, s.length));
                break;
            case 'c':
                if (s.length == 'l') {
                    // Wide characters and wide strings need a multibyte conversion, which is left
                    // to the C library.
                    AppendOneBySnprintf(out, s, va_arg(*ap, wint_t));
                } else {
                    PutCharacter(out, s, va_arg(*ap, int));
                }
                break;
            case 's':
                if (s.length == 'l') {
                    AppendOneBySnprintf(out, s, va_arg(*ap, const wchar_t*));
                } else {
                    const char* text = va_arg(*ap, const char*);
                    if (text == nullptr) {
                        PutString(out, s, s.precision < 0 || s.precision >= 6 ? "(null)" : "");
                    } else if (s.precision >= 0) {
                        // The text need not end within the precision.
                        PutString(out, s,
                                  std::string_view(
                                      text, strnlen(text, static_cast<size_t>(s.precision))));
                    } else {
                        PutString(out, s, text);
                    }
                }
                break;
            case 'p':
                AppendOneBySnprintf(out, s, va_arg(*ap, void*));
                break;
            case 'n':
                // The count covers the text of this call so far, without what the destination
                // string held before.
                StoreCount(ap, s.length, out.Text().size());
                break;
            case 'm':
                // Takes no argument. The error number was saved on entry, because work done since
                // then may have changed errno.
                PutString(out, s, strerror_l(savedErrno, CLocale()));
                break;
            default:
                if (s.length == 'L') {
                    AppendOneBySnprintf(out, s, va_arg(*ap, long double));
                } else {
                    // A float is promoted to double when passed, so "%f" and "%lf" both read a
                    // double.
                    PutDouble(out, s, va_arg(*ap, double));
                }
                break;
        }
        p = next;
    }
}

}  // namespace

// Returns the number of bytes added, which is 0 for empty text and also when the C library reports
// an error.
size_t StrAppendFormatV(std::string& out, const char* fmt, va_list ap) {
    const int savedErrno = errno;
    const size_t start = out.size();
    // Composing in a scratch buffer leaves out untouched if the attempt is given up halfway, so
    // there is nothing to take back before the second one.
    ScratchSink sink;
    va_list args;
    // AppendNative consumes the copy. ap stays at the first argument for the fallback, which reads
    // everything again.
    va_copy(args, ap);
    bool done = AppendNative(sink, fmt, &args, savedErrno);
    va_end(args);
    if (done) {
        out.append(sink.Text());
    } else {
        // "%m" in the fallback reads errno itself, so the caller's value is put back first.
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

CTextLine& CTextLine::AppendInt(long long value, int width, unsigned flags, int precision) {
    CTextLineSink sink{*this};
    PutSigned(sink, CFormatSpec('d', width, precision, flags), value);
    return *this;
}

CTextLine& CTextLine::AppendUnsigned(unsigned long long value, int width, unsigned flags,
                                     int precision) {
    CTextLineSink sink{*this};
    PutUnsigned(sink, CFormatSpec('u', width, precision, flags), value);
    return *this;
}

// Digits are upper case, and with kFmtAlt the prefix is "0X". A negative number converted by the
// caller prints as its full 64-bit pattern.
CTextLine& CTextLine::AppendHex(unsigned long long value, int width, unsigned flags,
                                int precision) {
    CTextLineSink sink{*this};
    PutUnsigned(sink, CFormatSpec('X', width, precision, flags), value);
    return *this;
}

CTextLine& CTextLine::AppendFixed(double value, int width, int precision, unsigned flags) {
    CTextLineSink sink{*this};
    PutDouble(sink, CFormatSpec('f', width, precision, flags), value);
    return *this;
}

CTextLine& CTextLine::AppendText(std::string_view text, int width, unsigned flags) {
    CTextLineSink sink{*this};
    // Without a width there is no padding, so the flags have no effect and the bytes can be copied
    // directly.
    if (width == 0) {
        sink.Put(text.data(), text.size());
    } else {
        PutString(sink, CFormatSpec('s', width, -1, flags), text);
    }
    return *this;
}

CTextLine& CTextLine::AppendFormat(const char* fmt, ...) {
    // Formatted into a string first: the rare conversions go through vsnprintf.
    std::string s;
    va_list ap;
    va_start(ap, fmt);
    StrAppendFormatV(s, fmt, ap);
    va_end(ap);
    CTextLineSink{*this}.Put(s.data(), s.size());
    return *this;
}

// m_buf is kept longer than the text, and m_size tells how much is in use. The spare bytes are cut
// off before the string is moved out, and m_size goes back to 0 so that the object can start a new
// line.
std::string CTextLine::Take() {
    m_buf.resize(m_size);
    m_size = 0;
    return std::move(m_buf);
}

// Makes room for n more bytes and keeps the text. The size at least doubles, with 256 as the
// smallest: an empty buffer asked for 10 gets 256, and one of 256 holding 250 gets 512 for 20 more
// but 1250 for 1000. Pointers handed out earlier may no longer be valid.
void CTextLine::Expand(size_t n) {
    size_t want = m_size + n;
    size_t cap = m_buf.size() * 2;
    m_buf.resize(cap > want ? cap : (want < 256 ? 256 : want));
}
