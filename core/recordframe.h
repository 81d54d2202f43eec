// The classic record frame: sync byte, record id, size, body and checksum,
// the table of record ids, the six-byte BCD clock, and the small checks that
// other formats borrow.
//
// Frame (little-endian): byte 0 sync 0xA5, byte 1 id, bytes 2-3 the size of
// the whole record in 16-bit words (not for ids 0x10, 0x36, 0x51), bytes 4-9
// the BCD clock for time-stamped ids, bytes 10-11 milliseconds for 0x2A,
// 0x2B and 0x6A, the body, and the checksum in the last word: the 16-bit sum
// of the seed 0xB58C and every word before it.
//
// Every function that looks at a record takes the bytes available from the
// record's sync byte on, and never reads past them whatever its size word
// says. Everything here is stateless.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/systemtime.h"
#include "platform/base/bytes.h"

constexpr uint8_t kRecordSync = 0xA5;
constexpr uint16_t kRecordChecksumSeed = 0xB58C;
constexpr size_t kRecordClockOffset = 4;     // six BCD bytes
constexpr size_t kRecordMsOffset = 10;       // uint16 milliseconds 0-999
constexpr int kMinValidRecordSize = 7;       // sizes below fail validation
constexpr int kMaxValidRecordSize = 131070;  // the largest size word, 65535 words

// How the frame gives a record's size in bytes.
enum class FrameSize : uint8_t {
    Word,       // twice the size word at bytes 2-3
    Fixed24,    // always 24 bytes; bytes 2-3 belong to the body
    FromByte2,  // 4 x ((b & 3) + 1) x (((b >> 2) & 7) + 1) + 6, b = byte 2
};

// One row of the record id table.
struct RecordTypeInfo {
    uint8_t id;
    const char* name;  // "" for an id without a name
    // Size in bytes for B beams and C cells, before rounding up to even:
    // perBeamCell*B*C + perBeam*B + perCell*C + fixed; all 0 when the format
    // gives no size.
    int16_t perBeamCell, perBeam, perCell, fixed;
    FrameSize frame;
    // The checksum word lies right after the size the size word gives (0x35);
    // the sum still covers the words before the last word of that size.
    bool checksumAfterSize;
    bool clock;        // BCD clock at offset 4
    bool ms;           // milliseconds at offset 10
    bool measurement;  // a measurement record
    bool cells;        // a profile record with cells
    bool waveOut;      // a processed wave record
    // Beams of a record of S bytes: beamsFixed when > 0, else
    // (S - beamsOffset) / beamsDivisor when beamsDivisor > 0, else 0.
    int8_t beamsFixed;
    int16_t beamsOffset;
    int8_t beamsDivisor;
    // Cells of a record of S bytes with B beams, when cellsDivisor > 0:
    // (S - cellsOffset) / (cellsDivisor x B) with cellsPerBeam, else
    // (S - cellsOffset) / cellsDivisor; 1 otherwise.
    int16_t cellsOffset;
    int8_t cellsDivisor;
    bool cellsPerBeam;
};

// The row of an id; null for an id that is not in the table.
const RecordTypeInfo* FindRecordType(unsigned id);
// Every row, in id order.
std::span<const RecordTypeInfo> RecordTypeTable();

// 0xB58C plus count little-endian words from words, modulo 65536; 0xB58C
// when count <= 0. The caller bounds count (a record's words before its
// checksum word: S / 2 - 1).
uint16_t CalcRecordChecksum(const void* words, int count);
// The same over every whole word of the bytes given.
uint16_t CalcRecordChecksum(std::span<const uint8_t> bytes);

// The size in bytes the record's own header gives (see FrameSize); 0 when
// the header bytes it needs are not available. It may exceed `available`.
int GetRecordSizeFromHeader(const uint8_t* record, size_t available);
bool IsKnownRecordType(unsigned id);
// Known id, size 7-131070 from the header, the whole record (and the
// checksum word) inside `available`, and the checksum matches.
bool IsValidRecord(const uint8_t* record, size_t available);
// The same without the checksum: for a record that the record cursor
// (CKvDataBuffer) returned, which has summed it already.
bool IsWellFramedRecord(const uint8_t* record, size_t available);

// Size in bytes from the table's formula, rounded up to even; 0 for an id
// without size.
int CalcRecordSize(unsigned id, int beams, int cells);
// Beams and cells of a record of `size` bytes (0 beams and 1 cell where the
// id has no rule; never negative; 0 cells when beams is 0 for a per-beam
// rule).
int GetNumberOfBeamsFromRecord(unsigned id, int size);
int GetNumberOfCellsFromRecord(unsigned id, int size, int beams);

// Traits from the record's id byte; false when not even the id is available.
bool HasTimeStamp(const uint8_t* record, size_t available);
bool IsMeasurementRecord(const uint8_t* record, size_t available);
bool IsProfileRecord(const uint8_t* record, size_t available);
bool IsRecordType43(const uint8_t* record, size_t available);
bool IsProcessedWaveRecordAt(const uint8_t* record, size_t available);
bool HasMillisecondTime(unsigned id);
bool IsProcessedWaveRecord(unsigned id);

// Packed BCD; a byte above 0x99 reads as 99 and a low nibble above 9 is not
// rejected (0x1F gives 25).
int BcdToInt(uint8_t b);
// The low byte of x, values above 98 as 0x99 (so a negative x gives 0x99).
uint8_t IntToBcd(int x);

// Clock bytes: 0 minute, 1 second, 2 day, 3 hour, 4 year (90-99 are
// 1990-1999, 00-89 are 2000-2089), 5 month. Fills every field but the day
// of week, which stays as the caller set it. Returns st.
SYSTEMTIME* BcdClockToSystemTime(SYSTEMTIME* st, const uint8_t* clock, uint16_t ms);
// The clock's DATE through the validating conversion; 0.0 when the clock is
// no valid date.
DATE BcdClockToDate(const uint8_t* clock);
// The record's clock (offset 4) with the millisecond word (offset 10) for ids
// that carry one; day of week 0. Does not check HasTimeStamp. The null time
// when the clock bytes are not available.
CSystemTime GetRecordTime(const uint8_t* record, size_t available);
// Six clock bytes from a date-time, to the whole second; an invalid
// date-time gives six 0x99 bytes. Returns out.
uint8_t* TimeToBcdClock(uint8_t* out, const COleDateTime& t);
// The same from the low byte of each field (year % 100); out is left alone
// for a null st. Returns out.
uint8_t* SystemTimeToBcdClock(uint8_t* out, const SYSTEMTIME* st);

// Inertial sub-record sizes: 0xC3 72, 0xCC 86, 0xD2 and 0xD3 50, others 0.
int CalcImuRecordSize(unsigned subId);
// Sizes of the alternative record format of the deployment budget.
int CalcAltRecordSize(unsigned id, int n);

// The sum of count bytes, modulo 65536.
uint16_t CalcByteSum(const uint8_t* bytes, int count);
// The sentence followed by "*", two upper-case hexadecimal digits of the XOR
// of every byte after the first, and a line feed.
std::string AppendNmeaChecksum(const std::string& sentence);
// "0"/"1" for bits 7..0 (15..0) of v.
std::string ByteToBinaryString(int v);
std::string WordToBinaryString(int v);

// Probe-check echo search. data points at a beam's samples (one unsigned
// byte each) and `available` counts the bytes readable from there to the end
// of the record: the fit near a beam's end reaches a few samples past it,
// into the next beam, but never past the record. The peak position, or -1.
float FindProbePeak(const uint8_t* data, size_t available, int first, int samples, int rise);
// Beam b's samples start at data + b x samples. estimates (3 floats, may be
// null) receives the first three beams' peaks, 0 for absent beams. The
// combined estimate, or -1 when there is none.
float CombineDistanceEstimates(const uint8_t* data, size_t available, int beams, int samples,
                               float* estimates);
// The combining rule over the per-beam estimates e[0..2] of `beams` beams.
float CombineProbeEstimates(const float* e, int beams);

// The id's name from the table; "" for an id without one.
std::string GetRecordTypeName(int id);

// Bounded forms over a reader positioned at a record's sync byte.
inline int GetRecordSizeFromHeader(const CByteReader& r) {
    return GetRecordSizeFromHeader(r.Data(), r.Size());
}
inline bool IsValidRecord(const CByteReader& r) { return IsValidRecord(r.Data(), r.Size()); }
inline CSystemTime GetRecordTime(const CByteReader& r) { return GetRecordTime(r.Data(), r.Size()); }
inline bool HasTimeStamp(const CByteReader& r) { return HasTimeStamp(r.Data(), r.Size()); }
inline bool IsMeasurementRecord(const CByteReader& r) {
    return IsMeasurementRecord(r.Data(), r.Size());
}
inline bool IsProfileRecord(const CByteReader& r) { return IsProfileRecord(r.Data(), r.Size()); }
inline bool IsRecordType43(const CByteReader& r) { return IsRecordType43(r.Data(), r.Size()); }
