// Field access shared by the raw text line builders of CKvFile.
//
// A record is read through a bounded reader over the bytes it holds. A field
// that lies beyond them prints as the missing value -9 in the field's own
// format (and "-9" in place of an eight-character code), so a short record
// never shows bytes left in the buffer by an earlier, longer one.
#pragma once

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/currentdata.h"
#include "core/recordframe.h"
#include "core/systemtime.h"
#include "platform/base/bytes.h"

namespace rawlines {

constexpr int kMissing = -9;
constexpr double kMissingValue = -9.0;
constexpr double kDegreesPerRadian = 57.29577951308232;

inline int U8(const CByteReader& r, size_t off) {
    uint8_t v;
    return r.ReadU8(off, v) ? v : kMissing;
}
inline int I8(const CByteReader& r, size_t off) {
    int8_t v;
    return r.ReadI8(off, v) ? v : kMissing;
}
inline int U16(const CByteReader& r, size_t off) {
    uint16_t v;
    return r.ReadU16(off, v) ? v : kMissing;
}
inline int I16(const CByteReader& r, size_t off) {
    int16_t v;
    return r.ReadI16(off, v) ? v : kMissing;
}
// Scaled words: the count times the scale (a product, never a quotient, so
// that 175 x 0.001 rounds to 0.18 as the instrument's own tools show it).
inline double U8x(const CByteReader& r, size_t off, double scale) {
    uint8_t v;
    return r.ReadU8(off, v) ? static_cast<double>(v) * scale : kMissingValue;
}
inline double I8x(const CByteReader& r, size_t off, double scale) {
    int8_t v;
    return r.ReadI8(off, v) ? static_cast<double>(v) * scale : kMissingValue;
}
inline double U16x(const CByteReader& r, size_t off, double scale) {
    uint16_t v;
    return r.ReadU16(off, v) ? static_cast<double>(v) * scale : kMissingValue;
}
inline double I16x(const CByteReader& r, size_t off, double scale) {
    int16_t v;
    return r.ReadI16(off, v) ? static_cast<double>(v) * scale : kMissingValue;
}
inline double F32(const CByteReader& r, size_t off) {
    float v;
    return r.ReadF32(off, v) ? static_cast<double>(v) : kMissingValue;
}
// An error or status byte as eight "0"/"1" characters, most significant bit
// first; a 16-bit error word contributes its low byte.
inline std::string Code(const CByteReader& r, size_t off) {
    uint8_t v;
    return r.ReadU8(off, v) ? ByteToBinaryString(v) : std::string("-9");
}

// The six-byte BCD clock at off, or the zero time when the record is too
// short to hold it.
inline SYSTEMTIME RecordClock(const CByteReader& r, size_t off, uint16_t milliseconds = 0) {
    SYSTEMTIME st{};
    if (r.Has(off, 6)) BcdClockToSystemTime(&st, r.Data() + off, milliseconds);
    return st;
}

// Fields of the processed wave records, whose own "no value" markers (0xFFFF,
// -32768, 0x80000000, 0xFFFFFFFF) print as -9 like a field beyond the record.
inline double WaveU16x(const CByteReader& r, size_t off, double scale) {
    uint16_t v;
    return r.ReadU16(off, v) && v != 0xFFFF ? static_cast<double>(v) * scale : kMissingValue;
}
inline int WaveU16(const CByteReader& r, size_t off) {
    uint16_t v;
    return r.ReadU16(off, v) && v != 0xFFFF ? v : kMissing;
}
inline double WaveI16x(const CByteReader& r, size_t off, double scale) {
    int16_t v;
    return r.ReadI16(off, v) && v != -32768 ? static_cast<double>(v) * scale : kMissingValue;
}
inline double WaveI32x(const CByteReader& r, size_t off, double scale) {
    int32_t v;
    return r.ReadI32(off, v) && v != INT32_MIN ? static_cast<double>(v) * scale : kMissingValue;
}
inline int WaveI32(const CByteReader& r, size_t off) {
    int32_t v;
    return r.ReadI32(off, v) && v != INT32_MIN ? v : kMissing;
}
inline double WaveU32x(const CByteReader& r, size_t off, double scale) {
    uint32_t v;
    return r.ReadU32(off, v) && v != 0xFFFFFFFFu ? static_cast<double>(v) * scale : kMissingValue;
}

// The converter's beams and cells as the line builders use them: classic
// records hold at most four beams and 256 cells.
inline int LineBeams(int beams) { return beams < 0 ? 0 : (beams > kMaxBeams ? kMaxBeams : beams); }
inline int LineCells(int cells) { return cells < 0 ? 0 : (cells > kMaxCells ? kMaxCells : cells); }

// Horizontal speed and direction (degrees clockwise from north) from the
// first two velocities. Without two beams, in beam coordinates (code 2) or
// above, both are 0; two zero velocities give direction 0.
inline void SpeedDirection(double first, double second, int beams, int coordinateSystem,
                           double& speed, double& direction) {
    speed = 0.0;
    direction = 0.0;
    if (beams < 2 || coordinateSystem >= 2) return;
    speed = std::sqrt(first * first + second * second);
    if (first == 0.0 && second == 0.0) return;
    direction = std::atan2(first, second) * kDegreesPerRadian;
    if (direction < 0.0) direction += 360.0;
}

}  // namespace rawlines
