// Saturating conversions of doubles into the integer words of files.
//
// A value computed from file contents can be out of range or NaN; casting
// such a value to an integer is undefined. Every double -> integer
// conversion into a file word goes through these: out-of-range values clamp
// to the type's limits and NaN gives 0.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

template <class T>
constexpr T SaturateCast(double v) {
    static_assert(std::is_integral_v<T>);
    if (std::isnan(v)) return 0;
    if (v <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (v >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(v);  // truncates toward zero, as a C cast does
}

// Saturating conversion between integer types.
template <class T, class U>
constexpr T SaturateInt(U v) {
    static_assert(std::is_integral_v<T> && std::is_integral_v<U>);
    using L = std::numeric_limits<T>;
    if constexpr (std::is_signed_v<U>) {
        if (v < 0 && (!std::is_signed_v<T> || static_cast<long long>(v) < static_cast<long long>(L::min())))
            return L::min();
    }
    if (v > 0 && static_cast<unsigned long long>(v) > static_cast<unsigned long long>(L::max())) return L::max();
    return static_cast<T>(v);
}

// Rounds half away from zero in double precision, then saturates.
template <class T>
constexpr T RoundSaturate(double v) {
    return SaturateCast<T>(std::round(v));
}

// Division by a value that can come from a file: the fallback when it is 0.
inline double SafeDivide(double num, double den, double fallback = 0.0) {
    return den == 0.0 ? fallback : num / den;
}
