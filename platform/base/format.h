// printf-style formatting into std::string, independent of the process locale.
//
// The formats of the text exports are kept exactly as given, since other
// programs read those files column by column; the numbers always use '.',
// whatever locale the GUI has set. The output matches glibc's printf in the
// "C" locale byte for byte.
//
// Two ways in:
//  - StrFormat / StrAppendFormat take a printf format string. The common
//    conversions (%d %i %u %x %X %o %c %s %f %F %e %E %g %G %m %n %%, every
//    flag, width, precision, '*', and the length modifiers hh h l ll q j z
//    t) are formatted here without the C library's printf. The rare rest
//    goes to snprintf under the "C" locale: %a, %p, long double and wide
//    characters one conversion at a time; positional arguments, the "'"
//    flag and unknown conversions as the whole format.
//  - CTextLine, for the export loops that write millions of fields: typed
//    appends (AppendInt(v, 5) is "%5d", AppendFixed(v, 6, 3) is "%6.3f")
//    that skip parsing the format string; a CFormatSpec parsed once
//    ("%08lX") can be appended the same way. Both give the same bytes as
//    the printf conversion they stand for.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

std::string StrFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string StrFormatV(const char* fmt, va_list ap);
// Appends to out; returns the number of characters appended.
size_t StrAppendFormat(std::string& out, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));
size_t StrAppendFormatV(std::string& out, const char* fmt, va_list ap);

// printf flags, to be or-ed together.
enum FormatFlag : unsigned {
    kFmtLeft = 1u,   // '-': pad on the right
    kFmtPlus = 2u,   // '+': sign also on positive numbers
    kFmtSpace = 4u,  // ' ': a blank in place of a '+'
    kFmtZero = 8u,   // '0': pad numbers with zeros after the sign
    kFmtAlt = 16u,   // '#': 0x prefix, octal 0, decimal point kept
};

class CTextLine;

// One printf conversion: flags, width, precision, length modifier and
// conversion character.
struct CFormatSpec {
    unsigned flags = 0;
    int width = 0;       // 0: none
    int precision = -1;  // -1: none given
    char length = 0;     // 0, 'H' (hh), 'h', 'l', 'L' (ll, q, L), 'j', 'z', 't'
    char conversion = 's';

    CFormatSpec() = default;
    // conv is one of d i u x X o c s f F e E g G a A.
    CFormatSpec(char conv, int w, int prec = -1, unsigned f = 0)
        : flags(f), width(w), precision(prec), conversion(conv) {}
    // Parses exactly one conversion without '*' ("%6.3f", "%-10s", "%2.2d",
    // "%08lX"); throws std::invalid_argument for anything else, since the
    // specs are the program's own constants.
    explicit CFormatSpec(std::string_view spec);

    // Parses the conversion that starts just after a '%'; returns the
    // character after it, or nullptr for what is left to the C library
    // (positional arguments, "'" grouping, unknown conversions, widths or
    // precisions of more than nine digits). starWidth and starPrecision
    // tell that they come from the arguments ('*').
    static const char* ParseConversion(const char* p, CFormatSpec& s, bool& starWidth,
                                       bool& starPrecision);

    bool IsInteger() const;
    bool IsSigned() const { return conversion == 'd' || conversion == 'i'; }
    bool IsFloating() const;

    // The formatting itself, for a value already read as the conversion
    // reads it (integers already narrowed to the length modifier's type).
    void AppendSigned(std::string& out, long long value) const;             // d i
    void AppendUnsigned(std::string& out, unsigned long long value) const;  // u x X o
    void AppendDouble(std::string& out, double value) const;                // f F e E g G a A
    void AppendString(std::string& out, std::string_view text) const;       // s
    void AppendCharacter(std::string& out, int c) const;                    // c
    void AppendSigned(CTextLine& out, long long value) const;
    void AppendUnsigned(CTextLine& out, unsigned long long value) const;
    void AppendDouble(CTextLine& out, double value) const;
    void AppendString(CTextLine& out, std::string_view text) const;
    void AppendCharacter(CTextLine& out, int c) const;

    // Formats any integer, floating-point or text value as printf would
    // with this conversion when given that value: an integer is promoted
    // and then read as the type of the length modifier (so an unsigned
    // 16-bit word of 40000 prints 40000 with "%d", UINT_MAX prints -1);
    // a value of the wrong kind is formatted by its own kind with these
    // flags and width.
    template <class Out, class T>
    void Append(Out& out, const T& value) const;

  private:
    CFormatSpec WithConversion(char c) const {
        CFormatSpec s(*this);
        s.conversion = c;
        s.length = 0;
        return s;
    }
    // What glibc prints for a null "%s" argument with this precision.
    std::string_view NullText() const;
    long long NarrowSigned(long long v) const;
    unsigned long long NarrowUnsigned(unsigned long long v) const;
};

// A text line built field by field for the exports. It keeps its own
// buffer, which grows as needed and is reused after Clear(), so that a loop
// that builds one line after another allocates only for its longest line.
class CTextLine {
  public:
    CTextLine() = default;
    explicit CTextLine(size_t reserve) { m_buf.resize(reserve); }

    // "%<width>.<precision>d" with the flags; precision -1 for none.
    CTextLine& AppendInt(long long value, int width = 0, unsigned flags = 0, int precision = -1);
    // "%<width>.<precision>u".
    CTextLine& AppendUnsigned(unsigned long long value, int width = 0, unsigned flags = 0,
                              int precision = -1);
    // "%<width>.<precision>X" (upper-case hexadecimal).
    CTextLine& AppendHex(unsigned long long value, int width = 0, unsigned flags = 0,
                         int precision = -1);
    // "%<width>.<precision>f".
    CTextLine& AppendFixed(double value, int width, int precision, unsigned flags = 0);
    // "%<width>s" ("%-10s" with kFmtLeft).
    CTextLine& AppendText(std::string_view text, int width = 0, unsigned flags = 0);
    CTextLine& AppendChar(char c) {
        *Grow(1) = c;
        return *this;
    }
    // The value formatted by a spec parsed once.
    template <class T>
    CTextLine& Append(const CFormatSpec& spec, const T& value) {
        spec.Append(*this, value);
        return *this;
    }
    // A whole printf format, for the parts of a line that are not hot.
    CTextLine& AppendFormat(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    std::string_view Str() const { return std::string_view(m_buf.data(), m_size); }
    // The line as a string; the object is empty afterwards.
    std::string Take();
    size_t Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }
    void Clear() { m_size = 0; }

  private:
    friend struct CTextLineSink;
    // Room for n more characters at the end, to be written by the caller.
    char* Grow(size_t n) {
        if (m_buf.size() - m_size < n) Expand(n);
        char* p = m_buf.data() + m_size;
        m_size += n;
        return p;
    }
    void Expand(size_t n);

    std::string m_buf;  // the characters up to m_size, then spare room
    size_t m_size = 0;
};

template <class Out, class T>
void CFormatSpec::Append(Out& out, const T& value) const {
    using V = std::decay_t<T>;
    if constexpr (std::is_integral_v<V>) {
        // Default promotion: types narrower than int become int.
        using P = std::conditional_t<(sizeof(V) < sizeof(int)), int, V>;
        P promoted = static_cast<P>(value);
        if (IsFloating()) {
            AppendDouble(out, static_cast<double>(promoted));
        } else if (conversion == 'c') {
            AppendCharacter(out, static_cast<int>(promoted));
        } else if (IsSigned()) {
            AppendSigned(out, NarrowSigned(static_cast<long long>(promoted)));
        } else if (IsInteger()) {
            AppendUnsigned(out, NarrowUnsigned(static_cast<unsigned long long>(promoted)));
        } else if constexpr (std::is_signed_v<P>) {
            WithConversion('d').AppendSigned(out, static_cast<long long>(promoted));
        } else {
            WithConversion('u').AppendUnsigned(out, static_cast<unsigned long long>(promoted));
        }
    } else if constexpr (std::is_floating_point_v<V>) {
        if (IsFloating()) {
            AppendDouble(out, static_cast<double>(value));
        } else {
            WithConversion('f').AppendDouble(out, static_cast<double>(value));
        }
    } else {
        std::string_view text;
        if constexpr (std::is_pointer_v<V>) {
            text = value ? std::string_view(value) : NullText();
        } else {
            text = value;
        }
        if (conversion == 's') {
            AppendString(out, text);
        } else {
            WithConversion('s').AppendString(out, text);
        }
    }
}
