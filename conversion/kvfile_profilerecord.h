// Bounded reading of the classic current-profile records for the converter's
// text lines and sentences: where each id keeps its cell arrays, fields that
// may lie beyond the record, and the speed and direction of a cell.
//
// A value the record does not hold is std::nullopt and prints as the missing
// marker -9, never as a byte read past the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/bytes.h"
#include "platform/base/format.h"

namespace kvtext {

using OptDouble = std::optional<double>;
using OptInt = std::optional<long long>;

// The missing marker of every text line and sentence.
inline constexpr int kMissing = -9;
// Beams of the arrays (the classic records hold at most four) and cells.
inline constexpr int kMaxBeams = 4;
inline constexpr int kMaxCells = 256;

// The record's fields: the bytes available, and none past the checksum word
// that ends the frame its size word gives.
CByteReader RecordReader(const uint8_t* record, size_t available);

inline OptInt ReadU8(const CByteReader& r, size_t off) {
    uint8_t v;
    return r.ReadU8(off, v) ? OptInt(v) : std::nullopt;
}
inline OptInt ReadU16(const CByteReader& r, size_t off) {
    uint16_t v;
    return r.ReadU16(off, v) ? OptInt(v) : std::nullopt;
}
inline OptInt ReadI16(const CByteReader& r, size_t off) {
    int16_t v;
    return r.ReadI16(off, v) ? OptInt(v) : std::nullopt;
}
inline OptInt ReadU32(const CByteReader& r, size_t off) {
    uint32_t v;
    return r.ReadU32(off, v) ? OptInt(v) : std::nullopt;
}
inline OptInt ReadI32(const CByteReader& r, size_t off) {
    int32_t v;
    return r.ReadI32(off, v) ? OptInt(v) : std::nullopt;
}
inline OptDouble Scale(OptInt v, double scale) {
    return v ? OptDouble(static_cast<double>(*v) * scale) : std::nullopt;
}
// Pressure in dbar: (byte 24 x 65536 + word 26) x 0.001.
OptDouble ReadPressure(const CByteReader& r);

// A number in the conversion of spec, or -9 in it when missing. Unsigned and
// hexadecimal conversions, whose -9 would be a huge number, get the text
// "-9": in the spec's width, or bare for a zero-filled code ("%4.4X").
void Append(std::string& out, const CFormatSpec& spec, OptDouble v);
void Append(std::string& out, const CFormatSpec& spec, OptInt v);
// Eight "0"/"1" characters of the byte, or "-9".
void AppendBinary(std::string& out, OptInt v);
// The record clock (offset 4) as the sentences' date, time pair
// "MMDDYY,hhmmss" through the validating date conversion; "-9,-9" when the
// clock is beyond the record.
std::string ProfileClockPair(const CByteReader& r);

// Where an id keeps its cells. Velocities are int16 counts, beam after beam;
// amplitudes (and for 0x2A correlations) follow as bytes.
struct ProfileLayout {
    uint8_t id;
    uint16_t velocityStart;   // 0 for the amplitude-only record
    uint16_t amplitudeStart;  // used only when velocityStart is 0
    bool correlations;
};
// Null for an id that is not a current-profile record of the text lines.
const ProfileLayout* FindProfileLayout(unsigned id);

// The cells of one profile record read with the converter's working beams
// and cells.
class CProfileCells {
  public:
    CProfileCells(const CByteReader& r, const ProfileLayout& layout, int beams, int cells,
                  double velocityScale, int coordinateSystem);

    int Beams() const { return m_beams; }
    int Cells() const { return m_cells; }
    // m/s; 0 in the amplitude-only record.
    OptDouble Velocity(int b, int i) const;
    OptInt Amplitude(int b, int i) const;
    OptInt Correlation(int b, int i) const;
    // From the first two velocities; 0 and 0 with fewer than two beams or in
    // beam coordinates (code 2 and above); missing when either velocity is.
    void SpeedDirection(int i, OptDouble& speed, OptDouble& direction) const;

  private:
    size_t Index(int b, int i) const {
        return static_cast<size_t>(b) * static_cast<size_t>(m_cells) + static_cast<size_t>(i);
    }

    CByteReader m_r;
    const ProfileLayout& m_layout;
    int m_beams;
    int m_cells;
    double m_scale;
    int m_coordinateSystem;
};

}  // namespace kvtext
