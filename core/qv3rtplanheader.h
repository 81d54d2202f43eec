// The 66-byte header that starts the plan files of the newer instruments in
// place of the three classic configuration blocks.
//
// Layout, all words little-endian: 0 sync 0xA5, 1 id 0xB0, 2 size in words
// (33), 4 head frequency (kHz), 6 head serial (12 bytes, NUL-padded), 18 the
// 4 x 4 transformation matrix (int16, row-major, Q12: value / 4096), 50
// coordinate system (0 ENU, 1 XYZ, 2 BEAM), 52 measurement interval (s), 54
// average interval (s), 56 number of beams, 58 number of cells, 60 vertical
// blanking (mm), 62 vertical cell size (mm), 64 checksum: the classic word
// sum over the 32 words before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct Qv3rtPlanHeader {
    static constexpr size_t kSize = 66;
    static constexpr uint8_t kSync = 0xA5;
    static constexpr uint8_t kId = 0xB0;
    static constexpr uint16_t kSizeWords = 33;
    static constexpr size_t kMatrixOffset = 18;
    static constexpr size_t kChecksumOffset = 64;

    uint8_t sync = 0;
    uint8_t id = 0;
    uint16_t sizeWords = 0;
    uint16_t headFrequencyKhz = 0;
    char headSerial[12] = {};
    int16_t matrix[16] = {};
    uint16_t coordinateSystem = 0;
    uint16_t measurementInterval = 0;
    uint16_t averageInterval = 0;
    uint16_t beams = 0;
    uint16_t cells = 0;
    uint16_t blankingMm = 0;
    uint16_t cellSizeMm = 0;
    uint16_t checksum = 0;

    // Reads the fields of the first 66 bytes, field by field; false (out
    // untouched) when fewer than 66 bytes are available.
    static bool Read(const uint8_t* bytes, size_t available, Qv3rtPlanHeader& out);
    // The word sum of the 32 words before the checksum; the caller holds at
    // least 64 bytes.
    static uint16_t CalcChecksum(const uint8_t* bytes);

    // Sync, id and size word as the format fixes them.
    bool HasFrame() const { return sync == kSync && id == kId && sizeWords == kSizeWords; }
    // The serial up to its first NUL, at most 12 characters.
    std::string_view HeadSerial() const;
};
