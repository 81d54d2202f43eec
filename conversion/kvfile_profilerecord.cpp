/*
 * Turns the fields of a current-profile record into optional numbers, and those into text columns.
 * RecordReader sets the bound once; the field reads then test their offsets against it and come
 * back empty when the record is too short. CProfileCells finds its arrays from a FindProfileLayout
 * entry together with the caller's beam and cell counts, and the Append overloads at the end of
 * the path print an empty value as the missing marker.
 */
#include "conversion/kvfile_profilerecord.h"

#include <algorithm>
#include <cmath>

#include "core/recordframe.h"
#include "core/systemtime.h"

namespace kvtext {

namespace {

constexpr double kRadToDeg = 57.29577951308232;

const ProfileLayout kProfileLayouts[] = {
    {0x20, 118, 0, false}, {0x21, 30, 0, false},  {0x24, 118, 0, false},
    {0x28, 30, 0, false},  {0x29, 0, 118, false}, {0x2A, 54, 0, true},
};

}  // namespace

CByteReader RecordReader(const uint8_t* record, size_t available) {
    if (!record) return CByteReader();
    // The fields end before the checksum word that closes the frame.
    const int size = GetRecordSizeFromHeader(record, available);
    // A size below 2 would wrap when 2 is taken off as size_t, so then the available length is
    // used alone. A frame of 512 bytes gives 510 with 600 available, and 300 with 300.
    const size_t bound = size >= 2 ? std::min(available, static_cast<size_t>(size) - 2) : available;
    return CByteReader(record, bound);
}

OptDouble ReadPressure(const CByteReader& r) {
    const OptInt msb = ReadU8(r, 24), lsw = ReadU16(r, 26);
    if (!msb || !lsw) return std::nullopt;
    // Byte 1 and word 1000 give 66536 counts, or 66.536 dbar.
    return static_cast<double>(*msb * 65536 + *lsw) * 0.001;
}

void Append(std::string& out, const CFormatSpec& spec, OptDouble v) {
    if (v) {
        spec.Append(out, *v);
    } else if (spec.IsFloating()) {
        spec.Append(out, static_cast<double>(kMissing));
    } else if (spec.IsSigned()) {
        spec.Append(out, kMissing);
    } else {
        // A zero-filled code ("%4.4X") gets the bare marker; a column keeps
        // its width.
        CFormatSpec('s', spec.precision >= 0 ? 0 : spec.width).AppendString(out, "-9");
    }
}

void Append(std::string& out, const CFormatSpec& spec, OptInt v) {
    if (!v) {
        Append(out, spec, OptDouble());
    } else if (spec.IsFloating()) {
        spec.Append(out, static_cast<double>(*v));
    } else {
        spec.Append(out, *v);
    }
}

void AppendBinary(std::string& out, OptInt v) {
    out += v ? ByteToBinaryString(static_cast<int>(*v)) : std::string("-9");
}

std::string ProfileClockPair(const CByteReader& r) {
    if (!r.Has(kRecordClockOffset, 6)) return "-9,-9";
    CSystemTime t;
    t.SetFromVariantTime(BcdClockToDate(r.Data() + kRecordClockOffset));
    return StrFormat("%2.2d%2.2d%2.2d,%2.2d%2.2d%2.2d", t.wMonth, t.wDay, t.wYear % 100, t.wHour,
                     t.wMinute, t.wSecond);
}

const ProfileLayout* FindProfileLayout(unsigned id) {
    for (const ProfileLayout& l : kProfileLayouts)
        if (l.id == id) return &l;
    return nullptr;
}

// Keeps a reference to the layout, which must outlive this object; the entries of the static table
// do. The clamped cell count is also the stride of Index, so it must be the count the record was
// written with.
CProfileCells::CProfileCells(const CByteReader& r, const ProfileLayout& layout, int beams,
                             int cells, double velocityScale, int coordinateSystem)
    : m_r(r),
      m_layout(layout),
      m_beams(std::clamp(beams, 0, kMaxBeams)),
      m_cells(std::clamp(cells, 0, kMaxCells)),
      m_scale(velocityScale),
      m_coordinateSystem(coordinateSystem) {}

OptDouble CProfileCells::Velocity(int b, int i) const {
    if (m_layout.velocityStart == 0) return 0.0;
    return Scale(ReadI16(m_r, m_layout.velocityStart + 2 * Index(b, i)), m_scale);
}

OptInt CProfileCells::Amplitude(int b, int i) const {
    const size_t bc = static_cast<size_t>(m_beams) * static_cast<size_t>(m_cells);
    // The amplitudes begin where the velocities end: with 3 beams of 20 cells from 118, at 118 +
    // 120 = 238.
    const size_t start =
        m_layout.velocityStart == 0 ? m_layout.amplitudeStart : m_layout.velocityStart + 2 * bc;
    return ReadU8(m_r, start + Index(b, i));
}

OptInt CProfileCells::Correlation(int b, int i) const {
    const size_t bc = static_cast<size_t>(m_beams) * static_cast<size_t>(m_cells);
    // Skips two velocity bytes and one amplitude byte per cell. The layout's correlations flag is
    // not consulted here, so the caller must do that.
    return ReadU8(m_r, m_layout.velocityStart + 3 * bc + Index(b, i));
}

void CProfileCells::SpeedDirection(int i, OptDouble& speed, OptDouble& direction) const {
    speed = 0.0;
    direction = 0.0;
    if (m_beams < 2 || m_coordinateSystem >= 2) return;
    const OptDouble v1 = Velocity(0, i), v2 = Velocity(1, i);
    if (!v1 || !v2) {
        speed.reset();
        direction.reset();
        return;
    }
    speed = std::sqrt(*v1 * *v1 + *v2 * *v2);
    if (*v1 == 0.0 && *v2 == 0.0) return;
    // With the first velocity as the first argument the angle runs from the second axis towards
    // the first: -1 and 0 give -90, which becomes 270.
    double d = std::atan2(*v1, *v2) * kRadToDeg;
    if (d < 0.0) d += 360.0;
    direction = d;
}

}  // namespace kvtext
