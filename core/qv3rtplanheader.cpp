/*
 * Unpacks the 66-byte plan header into its struct and computes the sum its last word is meant to
 * hold. Read only decodes and accepts any sync, id or checksum, so callers test HasFrame and
 * compare CalcChecksum with the checksum field themselves.
 */
#include "core/qv3rtplanheader.h"

#include <cstring>

#include "core/recordframe.h"
#include "platform/base/bytes.h"

bool Qv3rtPlanHeader::Read(const uint8_t* bytes, size_t available, Qv3rtPlanHeader& out) {
    if (bytes == nullptr || available < kSize) return false;
    Qv3rtPlanHeader h;
    h.sync = bytes[0];
    h.id = bytes[1];
    h.sizeWords = LoadU16LE(bytes + 2);
    h.headFrequencyKhz = LoadU16LE(bytes + 4);
    std::memcpy(h.headSerial, bytes + 6, sizeof h.headSerial);
    // The cast restores the sign: 0xF000 becomes -4096, which is -1.0 in Q12.
    for (size_t i = 0; i < 16; ++i)
        h.matrix[i] = static_cast<int16_t>(LoadU16LE(bytes + kMatrixOffset + 2 * i));
    h.coordinateSystem = LoadU16LE(bytes + 50);
    h.measurementInterval = LoadU16LE(bytes + 52);
    h.averageInterval = LoadU16LE(bytes + 54);
    h.beams = LoadU16LE(bytes + 56);
    h.cells = LoadU16LE(bytes + 58);
    h.blankingMm = LoadU16LE(bytes + 60);
    h.cellSizeMm = LoadU16LE(bytes + 62);
    h.checksum = LoadU16LE(bytes + kChecksumOffset);
    out = h;
    return true;
}

uint16_t Qv3rtPlanHeader::CalcChecksum(const uint8_t* bytes) {
    return CalcRecordChecksum(bytes, static_cast<int>(kChecksumOffset / 2));
}

// The view points into this object and must not outlive it.
std::string_view Qv3rtPlanHeader::HeadSerial() const {
    size_t n = 0;
    while (n < sizeof headSerial && headSerial[n] != '\0') ++n;
    return std::string_view(headSerial, n);
}
