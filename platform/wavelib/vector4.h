// Four doubles side by side, for the kernels that have a second build for AVX2, and the choice
// between the builds at run time.
//
// A kernel is written once, as an always-inlined template over its vector type, and compiled
// twice: with V2 (SSE2, every x86-64) and, inside a function marked TESSALINAX_AVX2, with V4.
// Both do the same operations on every value, in the same order, so they give the same results
// to the last bit; AVX2 only does more of them at once (no FMA: the project never contracts a
// multiply and an add).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/wavelib/vector2.h"

namespace tessalinax {

typedef double V4 __attribute__((vector_size(32)));
typedef int64_t I4 __attribute__((vector_size(32)));

template <class V>
struct VectorTraits;
template <>
struct VectorTraits<V2> {
    using Mask = I2;
    static constexpr int kLanes = 2;
};
template <>
struct VectorTraits<V4> {
    using Mask = I4;
    static constexpr int kLanes = 4;
};
template <class V>
using MaskOf = typename VectorTraits<V>::Mask;
template <class V>
inline constexpr int kLanesOf = VectorTraits<V>::kLanes;

// The helpers take and give vectors by value only inside always-inlined code, so the calling
// convention of four-lane vectors without AVX (-Wpsabi) never applies.
template <class V>
[[gnu::always_inline]] inline V SplatOf(double v) {
    return V{} + v;
}

template <class V>
[[gnu::always_inline]] inline V LoadOf(const double* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class V>
[[gnu::always_inline]] inline void StoreOf(double* p, V v) {
    std::memcpy(p, &v, sizeof v);
}

// a where the mask is set, else b.
template <class V>
[[gnu::always_inline]] inline V Select(MaskOf<V> mask, V a, V b) {
    using M = MaskOf<V>;
    return (V)(((M)a & mask) | ((M)b & ~mask));
}

#if defined(__x86_64__)
#define TESSALINAX_AVX2 __attribute__((target("avx2")))
// True when the kernels built for AVX2 may run: the processor has AVX2 and the environment
// variable MAREVISK_WAVELIB_NO_AVX2 is unset, empty or "0" (set, it makes the library take the
// SSE2 build on any processor, so that tests cover both). Decided once per process.
inline bool UseAvx2() {
    static const bool use = [] {
        const char* off = std::getenv("MAREVISK_WAVELIB_NO_AVX2");
        if (off && *off && std::strcmp(off, "0") != 0) return false;
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return use;
}
#else
#define TESSALINAX_AVX2
inline bool UseAvx2() { return false; }
#endif

}  // namespace tessalinax
