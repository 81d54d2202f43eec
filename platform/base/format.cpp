#include "platform/base/format.h"

#include <clocale>
#include <cstdio>
#include <locale.h>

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

}  // namespace

size_t StrAppendFormatV(std::string& out, const char* fmt, va_list ap) {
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
