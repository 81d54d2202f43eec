// Record framing of the newer instruments' raw recordings (.qv3rt).
//
// Each record is a 10-byte little-endian header followed by its data part:
//   0 sync 0xA5, 1 header size (10), 2 record id (0xA0: string record),
//   3 carried, 4 uint16 data size in bytes, 6 uint16 data checksum,
//   8 uint16 header checksum over bytes 0-7.
// The operations keep no state. Each takes the record's first byte and the
// number of bytes the caller holds from there, and never reads past them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/systemtime.h"

class CQv3rtData {
  public:
    static constexpr uint8_t kSync = 0xA5;
    static constexpr uint8_t kHeaderSize = 10;
    static constexpr uint8_t kStringRecordId = 0xA0;

    // 16-bit little-endian word sum seeded with 0xB58C; an odd last byte
    // counts as the high byte of a word whose low byte is 0.
    static uint16_t CalcChecksum(const uint8_t* bytes, uint16_t count);

    // Sync, header size 10 and the header checksum; false when fewer than
    // 10 bytes are available.
    static bool IsHeaderValid(const uint8_t* record, size_t available);
    // A valid header and a data part whose checksum matches; false when the
    // caller holds fewer than 10 + data size bytes.
    static bool IsRecordValid(const uint8_t* record, size_t available);
    // A valid record of the string record id.
    static bool IsValidStringRecord(const uint8_t* record, size_t available);
    // The first data byte (the string id) is 0x12.
    static bool IsStringId12(const uint8_t* record, size_t available);
    // For string ids 0x10, 0x11 and 0x12: the NUL-terminated text after the
    // string id, trimmed of surrounding white space, and true. The text ends
    // at the record's end (or the bytes available) when no NUL comes first.
    // Otherwise false, and text is left as it was.
    static bool GetStringRecordText(const uint8_t* record, size_t available, std::string& text);

    // A data record's time from its eight time bytes read as one
    // little-endian value: year - 1900, month - 1 (0-11), day, hour, minute,
    // second, then a uint16 count of 100 microseconds; milliseconds are that
    // count / 10. Day of week 0.
    static CSystemTime DecodeRecordTime(uint64_t timeBytes);

    // The length in a file of the record whose header is at record: 10 plus
    // its data size; 0 when fewer than 10 bytes are available.
    static size_t GetRecordLength(const uint8_t* record, size_t available);
};
