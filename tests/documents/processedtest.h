// Shared helpers of the processed-file tests: little-endian reads of built
// records, and copies of packed fields for the test macros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A copy of a value: the libraries' records are packed, and the test macros
// would bind a reference to a field that may lie at any address.
template <class T>
constexpr T Val(T v) {
    return v;
}

inline uint16_t GetU16(const std::vector<uint8_t>& b, size_t off) {
    return static_cast<uint16_t>(b.at(off) | (b.at(off + 1) << 8));
}
inline int16_t GetI16(const std::vector<uint8_t>& b, size_t off) {
    return static_cast<int16_t>(GetU16(b, off));
}
inline uint32_t GetU32(const std::vector<uint8_t>& b, size_t off) {
    return GetU16(b, off) | (static_cast<uint32_t>(GetU16(b, off + 2)) << 16);
}
// The checksum a record must carry: 0xB58C plus every word before the last.
inline uint16_t ExpectedChecksum(const std::vector<uint8_t>& b, size_t start, size_t size) {
    uint16_t sum = 0xB58C;
    for (size_t off = start; off + 2 < start + size; off += 2)
        sum = static_cast<uint16_t>(sum + GetU16(b, off));
    return sum;
}
