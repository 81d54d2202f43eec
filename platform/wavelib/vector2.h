// Two doubles side by side: the compiler's vector extension (SSE2 on x86-64, NEON on
// AArch64), so that the library's kernels handle two values at a time in every build, with
// the results of the same operations done one value at a time.
#pragma once

#include <cstdint>
#include <cstring>

namespace tessalinax {

typedef double V2 __attribute__((vector_size(16)));
typedef int64_t I2 __attribute__((vector_size(16)));  // their bits, and masks of comparisons

constexpr V2 Splat(double v) { return V2{v, v}; }

// Two doubles from memory, and into it (of any alignment).
inline V2 Load2(const double* p) {
    V2 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store2(double* p, V2 v) { std::memcpy(p, &v, sizeof v); }

}  // namespace tessalinax
