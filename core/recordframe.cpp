/*
 * Sizes, checks and dates the classic records, driven by one table with a row per record id.
 * Functions that take record bytes find the row from the id in byte 1; the size then comes from
 * the header, and the checksum test locates its words from that size. Other functions go from an
 * id with beam and cell counts to a size, or from a size back to the counts. The rest converts BCD
 * clocks, sizes a second family of records, and finds echo peaks in probe data to merge them into
 * one distance. Nothing here keeps changing state, so calls may come in any order.
 */
#include "core/recordframe.h"

#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <cmath>
#include <cstdlib>

#include "platform/base/format.h"
#include "platform/base/saturate.h"

namespace {

constexpr bool Y = true;
constexpr bool N = false;
constexpr FrameSize W = FrameSize::Word;
constexpr FrameSize F24 = FrameSize::Fixed24;
constexpr FrameSize B2 = FrameSize::FromByte2;

// The record ids, in id order. Size = BC*B*C + Bk*B + Ck*C + fix (bytes,
// before rounding up to even). Beams from S: bFix, or (S - bOff) / bDiv.
// Cells from S: (S - cOff) / (cDiv x B when perB, else cDiv).
// clang-format off
constexpr RecordTypeInfo kRecordTypes[] = {
//   id    name                           BC Bk Ck  fix   frame ckAft clk ms meas cell wave bFix bOff bDiv cOff cDiv perB
    {0x00, "User Configuration",           0, 0, 0,  512, W,   N,    N,  N, N,   N,   N,   0,   0,   0,   0,   0,  N},
    {0x01, "Ferrinda Velocity",            0, 3, 0,   32, W,   N,    Y,  N, Y,   N,   N,   0,  32,   3,   0,   0,  N},
    {0x02, "Sensor",                       0, 0, 0,   32, W,   N,    N,  N, Y,   N,   N,   0,   0,   0,   0,   0,  N},
    {0x03, "Test",                         0, 0, 0, 6148, W,   N,    N,  N, Y,   N,   N,   0,   0,   0,   0,   0,  N},
    {0x04, "Head Configuration",           0, 0, 0,  224, W,   N,    N,  N, N,   N,   N,   0,   0,   0,   0,   0,  N},
    {0x05, "Hardware Configuration",       0, 0, 0,   48, W,   N,    N,  N, N,   N,   N,   0,   0,   0,   0,   0,  N},
    {0x06, "Ferrinda Diagnostics Header",  0, 0, 0,   36, W,   N,    N,  N, N,   N,   N,   0,   0,   0,   0,   0,  N},
    {0x07, "Probe Check",                  1, 0, 0,   10, W,   N,    N,  N, Y,   N,   N,   0,   0,   0,   0,   0,  N},
    {0x08, "Zundel Velocity",              0, 0, 0,   16, W,   N,    N,  N, Y,   N,   N,   1,   0,   0,   0,   0,  N},
    {0x09, "Zundel Velocity",              0, 0, 0,   20, W,   N,    N,  N, Y,   N,   N,   2,   0,   0,   0,   0,  N},
    {0x0F, "Event Mark",                   0, 0, 0,    0, W,   N,    N,  N, N,   N,   N,   0,   0,   0,   0,   0,  N},
    {0x10, "Zundel Velocity",              0, 4, 0,   12, F24, N,    N,  N, Y,   N,   N,   0,  12,   4,   0,   0,  N},
    {0x11, "Zundel Sensor",                0, 0, 0,   28, W,   N,    Y,  N, Y,   N,   N,   0,   0,   0,   0,   0,  N},
    {0x12, "Zundel Burst Header",          0, 0, 0,   42, W,   N,    Y,  N, Y,   N,   N,   0,   0,   0,   0,   0,  N},
    {0x20, "Current Profile",              3, 0, 0,  120, W,   N,    Y,  N, Y,   Y,   N,   0,   0,   0, 120,   3,  Y},
    {0x21, "Current Profile",              3, 0, 0,   32, W,   N,    Y,  N, Y,   Y,   N,   3,   0,   0,  32,   3,  Y},
    {0x22, "Current Profile",              0, 0, 6,   32, W,   N,    Y,  N, Y,   Y,   N,   2,   0,   0,  32,   3,  Y},
    {0x23, "Current Profile",              0, 0, 3,   32, W,   N,    Y,  N, Y,   Y,   N,   1,   0,   0,  32,   3,  Y},
    {0x24, "Current Profile",              3, 0, 0,  120, W,   N,    Y,  N, Y,   Y,   N,   3,   0,   0, 120,   3,  Y},
    {0x25, "Current Profile",              0, 0, 6,  120, W,   N,    Y,  N, Y,   Y,   N,   2,   0,   0, 120,   3,  Y},
    {0x26, "Current Profile",              0, 0, 3,  120, W,   N,    Y,  N, Y,   Y,   N,   1,   0,   0, 120,   3,  Y},
    {0x28, "Current Profile",              3, 0, 0,   32, W,   N,    Y,  N, Y,   Y,   N,   3,   0,   0,  32,   3,  Y},
    {0x29, "Amplitude Profile",            1, 0, 0,  120, W,   N,    Y,  N, Y,   Y,   N,   3,   0,   0, 120,   1,  Y},
    {0x2A, "Current Profile",              4, 0, 0,   56, W,   N,    Y,  Y, Y,   Y,   N,   3,   0,   0,  56,   4,  Y},
    {0x2B, "Current Profile",              4, 0, 0,   56, W,   N,    Y,  Y, Y,   Y,   N,   3,   0,   0,  56,   4,  Y},
    {0x30, "Wave Burst",                   0, 0, 0,   24, W,   N,    N,  N, Y,   N,   N,   0,   0,   0,   0,   0,  N},
    {0x31, "Wave Burst Header",            0, 0, 0,   60, W,   N,    Y,  N, Y,   N,   N,   0,   0,   0,   0,   0,  N},
    {0x35, "Processed Wave Data",          0, 0, 0,  206, W,   Y,    N,  N, N,   N,   Y,   0,   0,   0,   0,   0,  N},
    {0x36, "Wave Burst",                   0, 0, 0,   24, F24, N,    N,  N, Y,   N,   N,   0,   0,   0,   0,   0,  N},
    {0x39, "Wave Burst",                   4, 0, 0,   40, W,   N,    N,  N, Y,   N,   N,   0,   0,   0,   0,   0,  N},
    {0x40, "Hemro Velocity",               3, 0, 0,   30, W,   N,    Y,  N, Y,   Y,   N,   2,   0,   0,  30,   3,  Y},
    {0x41, "Range Check",                  1, 0, 0,   34, W,   N,    Y,  N, Y,   Y,   N,   0,   0,   0,  34,   1,  Y},
    {0x42, "Stage Check",                  0, 0, 1,   34, W,   N,    N,  N, Y,   Y,   N,   0,   0,   0,  34,   1,  N},
    {0x50, "Pollixen Burst Header",        0, 0, 0,   42, W,   N,    Y,  N, Y,   N,   N,   0,   0,   0,   0,   0,  N},
    {0x51, "Pollixen Sensor",              4, 0, 0,    6, B2,  N,    N,  N, Y,   N,   N,   0,   0,   0,   0,   0,  N},
    {0x60, "Wave Parameters",              0, 0, 0,   80, W,   N,    N,  N, N,   N,   Y,   0,   0,   0,   0,   0,  N},
    {0x61, "Wave Bands",                   0, 0, 0,   48, W,   N,    N,  N, N,   N,   Y,   0,   0,   0,   0,   0,  N},
    {0x62, "Wave Spectrum",                0, 0, 2,   44, W,   N,    N,  N, N,   N,   Y,   0,   0,   0,   0,   0,  N},
    {0x63, "Wave Fourier Coefficients",    0, 0, 8,   32, W,   N,    N,  N, N,   N,   Y,   0,   0,   0,   0,   0,  N},
    {0x65, "Wave AST Data",                0, 0, 4,   26, W,   N,    N,  N, N,   N,   Y,   0,   0,   0,   0,   0,  N},
    {0x66, "Wave AST SUV Data",            0, 0,10,   26, W,   N,    N,  N, N,   N,   Y,   0,   0,   0,   0,   0,  N},
    {0x67, "Wave AST Press Data",          0, 0, 6,   26, W,   N,    N,  N, N,   N,   Y,   0,   0,   0,   0,   0,  N},
    {0x68, "Wave AST Data",                0, 0,26,   20, W,   N,    N,  N, N,   N,   Y,   0,   0,   0,   0,   0,  N},
    {0x6A, "Current Profile",              7, 0, 8,   16, W,   N,    Y,  Y, Y,   Y,   Y,   0,   0,   0,   0,   0,  N},
    {0x70, "Ferrinda Velocity",            0, 3, 0,   68, W,   N,    Y,  N, Y,   N,   N,   0,  68,   3,   0,   0,  N},
    {0x71, "Zundel IMU",                   0, 0, 0,   86, W,   N,    N,  N, Y,   N,   N,   0,   0,   0,   0,   0,  N},
    {0x80, "Ferrinda Diagnostics",         0, 3, 0,   32, W,   N,    Y,  N, Y,   N,   N,   0,  32,   3,   0,   0,  N},
    {0x81, "Ferrinda Velocity",            0, 3, 0,   42, W,   N,    Y,  N, Y,   N,   N,   0,  42,   3,   0,   0,  N},
    {0xAE, "",                             0, 0, 0,    0, W,   N,    N,  N, N,   N,   N,   0,   0,   0,   0,   0,  N},
    {0xFD, "Hardware Configuration",       0, 0, 0,   48, W,   N,    N,  N, N,   N,   N,   0,   0,   0,   0,   0,  N},
};
// clang-format on

// Row index by id, -1 for an unknown id: the cursor asks for every byte it
// scans, so the lookup is one load.
constexpr std::array<int16_t, 256> MakeIndex() {
    // Value initialization gives zeros, and 0 is a valid row, so each entry has to be set to -1
    // before the rows are entered.
    std::array<int16_t, 256> index{};
    for (auto& i : index) i = -1;
    for (size_t r = 0; r < std::size(kRecordTypes); ++r)
        index[kRecordTypes[r].id] = static_cast<int16_t>(r);
    return index;
}
constexpr std::array<int16_t, 256> kIndex = MakeIndex();

// Two bytes are enough, since the id is byte 1. Byte 0 is not examined here.
const RecordTypeInfo* RowOfRecord(const uint8_t* record, size_t available) {
    return record && available >= 2 ? FindRecordType(record[1]) : nullptr;
}

}  // namespace

// The range test has to come before the array access. A negative int converted to unsigned lands
// far above 0xFF and so gives null as well.
const RecordTypeInfo* FindRecordType(unsigned id) {
    if (id > 0xFF || kIndex[id] < 0) return nullptr;
    return &kRecordTypes[kIndex[id]];
}

// The span views a constant table of static storage, so it stays valid for the whole run.
std::span<const RecordTypeInfo> RecordTypeTable() { return kRecordTypes; }

// The record cursor sums every record it passes, so this sets the speed of a
// walk through a file: many words at a time where the machine allows.
uint16_t CalcRecordChecksum(const void* words, int count) {
    // Should this total wrap at 2^32, the result still holds, because only the low 16 bits are
    // returned and 65536 divides 2^32.
    uint32_t total = kRecordChecksumSeed;
    if (!words || count <= 0) return kRecordChecksumSeed;
    const uint8_t* p = static_cast<const uint8_t*>(words);
    // Unsigned, so that done + 16 cannot overflow when count is close to INT32_MAX.
    const uint32_t n = static_cast<uint32_t>(count);
    uint32_t done = 0;
#if defined(__SSE2__)
    // The lanes are loaded as the bytes lie in memory, which matches LoadU16LE only on a
    // little-endian machine.
    if constexpr (std::endian::native == std::endian::little) {
        // Eight 16-bit lanes that wrap modulo 65536 on their own, which is
        // the sum's own arithmetic; two accumulators keep the adds apart.
        __m128i acc = _mm_setzero_si128();
        __m128i acc2 = _mm_setzero_si128();
        // For 45 words this loop takes 32, the next takes 8, and the scalar loop at the end takes
        // the last 5. The unaligned loads let a record start at any address.
        for (; done + 16 <= n; done += 16, p += 32) {
            acc = _mm_add_epi16(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
            acc2 = _mm_add_epi16(acc2, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)));
        }
        for (; done + 8 <= n; done += 8, p += 16)
            acc = _mm_add_epi16(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        // The eight lanes are partial sums modulo 65536; adding them in total and cutting to 16
        // bits gives the same value as a word-by-word sum.
        uint16_t lanes[8];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), _mm_add_epi16(acc, acc2));
        for (uint16_t lane : lanes) total += lane;
    }
#endif
    for (; done < n; ++done, p += 2) total += LoadU16LE(p);
    return static_cast<uint16_t>(total);
}

// An odd last byte is left out: 7 bytes give 3 words. This differs from CQv3rtData::CalcChecksum,
// which counts that byte.
uint16_t CalcRecordChecksum(std::span<const uint8_t> bytes) {
    const size_t words = bytes.size() / 2;
    return CalcRecordChecksum(
        bytes.data(), words > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(words));
}

// The size the record claims for itself, in bytes, or 0 when the bytes that tell it are not there.
// An unknown id is read as a word-sized frame, so a size alone does not show that the id is known.
// The result may exceed available; ChecksumWords makes that comparison.
int GetRecordSizeFromHeader(const uint8_t* record, size_t available) {
    const RecordTypeInfo* row = RowOfRecord(record, available);
    const FrameSize frame = row ? row->frame : FrameSize::Word;
    switch (frame) {
        case FrameSize::Fixed24:
            return 24;
        case FrameSize::FromByte2: {
            if (available < 3) return 0;
            const int b = record[2];
            // The low two bits hold one count less 1 and the next three bits another: 0x0E gives 3
            // and 4, so 4 * 3 * 4 + 6 = 54 bytes. The range is 10 to 134.
            return 4 * ((b & 3) + 1) * (((b >> 2) & 7) + 1) + 6;
        }
        case FrameSize::Word:
            break;
    }
    if (!record || available < 4) return 0;
    // The header counts 16-bit words, so the largest size is 131070 bytes.
    return 2 * LoadU16LE(record + 2);
}

bool IsKnownRecordType(unsigned id) { return FindRecordType(id) != nullptr; }

namespace {

// The words the checksum covers and the word that holds it, when the frame
// is whole; false otherwise.
bool ChecksumWords(const uint8_t* record, size_t available, size_t& words, size_t& checkWord) {
    // Stricter than GetRecordSizeFromHeader: an id without a row fails here whatever its size word
    // says. The outputs are set only once the size has passed its limits, and they may be set even
    // when the result is false.
    const RecordTypeInfo* row = RowOfRecord(record, available);
    if (!row) return false;
    const int size = GetRecordSizeFromHeader(record, available);
    if (size < kMinValidRecordSize || size > kMaxValidRecordSize) return false;
    // A 24-byte record has n = 12: words 0 to 10 are summed and word 11 is the checksum. For a
    // 206-byte record with checksumAfterSize, n is 103: words 0 to 101 are summed and the checksum
    // is word 103, so 208 bytes must be present.
    const size_t n = static_cast<size_t>(size) / 2;
    words = n - 1;
    checkWord = row->checksumAfterSize ? n : n - 1;
    // The record, and for 0x35 the checksum word beyond it, must be present.
    return 2 * (checkWord + 1) <= available;
}

}  // namespace

// ChecksumWords must succeed before anything is summed, because it is what keeps both the sum and
// the checksum read within available.
bool IsValidRecord(const uint8_t* record, size_t available) {
    size_t words = 0, checkWord = 0;
    if (!ChecksumWords(record, available, words, checkWord)) return false;
    return CalcRecordChecksum(record, static_cast<int>(words)) == LoadU16LE(record + 2 * checkWord);
}

// Tests the id, the size limits and the bytes present, but not the sum, so a complete record with
// a wrong checksum still passes.
bool IsWellFramedRecord(const uint8_t* record, size_t available) {
    size_t words = 0, checkWord = 0;
    return ChecksumWords(record, available, words, checkWord);
}

// Evaluates the row's size formula and returns 0 for an unknown id. Id 0x21 with 3 beams and 5
// cells gives 3 * 3 * 5 + 32 = 77, rounded up to 78.
int CalcRecordSize(unsigned id, int beams, int cells) {
    const RecordTypeInfo* row = FindRecordType(id);
    if (!row) return 0;
    // Widened first, since a product such as 100000 * 100000 does not fit an int; the total is
    // saturated afterwards.
    const int64_t b = beams, c = cells;
    const int64_t size =
        row->perBeamCell * b * c + row->perBeam * b + row->perCell * c + row->fixed;
    const int s = SaturateInt<int>(size);
    // INT32_MAX is odd, so without the second test a saturated size would overflow when rounded
    // up.
    return (s & 1) && s < INT32_MAX ? s + 1 : s;
}

// A fixed beam count wins over the size. Otherwise the count is worked out by integer division,
// which drops the padding byte: id 0x01 with 3 beams is 41 bytes padded to 42, and (42 - 32) / 3
// is 3. The result is 0 when the row gives neither way, as for 0x20, whose beam count has to come
// from elsewhere.
int GetNumberOfBeamsFromRecord(unsigned id, int size) {
    const RecordTypeInfo* row = FindRecordType(id);
    if (!row) return 0;
    if (row->beamsFixed > 0) return row->beamsFixed;
    if (row->beamsDivisor <= 0) return 0;
    // A record shorter than its fixed part has no beams, not a negative count.
    const int64_t beams = (static_cast<int64_t>(size) - row->beamsOffset) / row->beamsDivisor;
    return beams < 0 ? 0 : static_cast<int>(beams);
}

// Works back from a size to the cells. Id 0x21 with 78 bytes and 3 beams gives (78 - 32) / (3 * 3)
// = 5, the remainder being padding.
int GetNumberOfCellsFromRecord(unsigned id, int size, int beams) {
    const RecordTypeInfo* row = FindRecordType(id);
    // Records without a cell layout, and unknown ids, count as one cell rather than none.
    if (!row || row->cellsDivisor <= 0) return 1;
    const int64_t div =
        row->cellsPerBeam ? static_cast<int64_t>(row->cellsDivisor) * beams : row->cellsDivisor;
    if (div <= 0) return 0;  // no beams: nothing to divide the cells among
    const int64_t cells = (static_cast<int64_t>(size) - row->cellsOffset) / div;
    return cells < 0 ? 0 : static_cast<int>(cells);
}

// GetRecordTime does not consult this flag and decodes whatever lies at the clock offset, so ask
// here first when a record may have no clock.
bool HasTimeStamp(const uint8_t* record, size_t available) {
    const RecordTypeInfo* row = RowOfRecord(record, available);
    return row && row->clock;
}

bool IsMeasurementRecord(const uint8_t* record, size_t available) {
    const RecordTypeInfo* row = RowOfRecord(record, available);
    return row && row->measurement;
}

bool IsProfileRecord(const uint8_t* record, size_t available) {
    const RecordTypeInfo* row = RowOfRecord(record, available);
    return row && row->cells;
}

// 43 is 0x2B. The id is compared directly because row 0x2A has the same layout and flags, so the
// table cannot tell the two apart.
bool IsRecordType43(const uint8_t* record, size_t available) {
    return record && available >= 2 && record[1] == 0x2B;
}

// This is not the opposite of IsProfileRecord: id 0x6A carries both flags.
bool IsProcessedWaveRecordAt(const uint8_t* record, size_t available) {
    const RecordTypeInfo* row = RowOfRecord(record, available);
    return row && row->waveOut;
}

// True for 0x2A, 0x2B and 0x6A; GetRecordTime uses it to decide whether to read the millisecond
// word.
bool HasMillisecondTime(unsigned id) {
    const RecordTypeInfo* row = FindRecordType(id);
    return row && row->ms;
}

bool IsProcessedWaveRecord(unsigned id) {
    const RecordTypeInfo* row = FindRecordType(id);
    return row && row->waveOut;
}

// 0x47 gives 4 * 10 + 7 = 47. Bytes above 0x99 count as 99, but a low digit above 9 is carried
// through: 0x1F gives 25.
int BcdToInt(uint8_t b) {
    const int v = b > 0x99 ? 0x99 : b;
    return (v >> 4) * 10 + (v & 0x0F);
}

// Only the low byte counts, and values above 99 are held at 99. 47 gives 0x47; -1 becomes 255 and
// then 0x99.
uint8_t IntToBcd(int x) {
    int v = x & 0xFF;
    if (v > 98) v = 99;
    return static_cast<uint8_t>(((v / 10) << 4) | (v % 10));
}

// The six clock bytes are minute, second, day, hour, year, month, in that order. Ranges are not
// checked here, and the day of week is left as it was. With a null argument nothing is written.
SYSTEMTIME* BcdClockToSystemTime(SYSTEMTIME* st, const uint8_t* clock, uint16_t ms) {
    if (!st || !clock) return st;
    const int year = BcdToInt(clock[4]);
    // Two-digit years turn over at 90: 90 to 99 mean 1990 to 1999, and 0 to 89 mean 2000 to 2089.
    st->wYear = static_cast<uint16_t>(year < 90 ? year + 2000 : year + 1900);
    st->wMonth = static_cast<uint16_t>(BcdToInt(clock[5]));
    st->wDay = static_cast<uint16_t>(BcdToInt(clock[2]));
    st->wHour = static_cast<uint16_t>(BcdToInt(clock[3]));
    st->wMinute = static_cast<uint16_t>(BcdToInt(clock[0]));
    st->wSecond = static_cast<uint16_t>(BcdToInt(clock[1]));
    st->wMilliseconds = ms;
    return st;
}

DATE BcdClockToDate(const uint8_t* clock) {
    if (!clock) return 0.0;
    SYSTEMTIME st;
    BcdClockToSystemTime(&st, clock, 0);
    DATE d;
    // A clock that does not convert gives 0.0, the same as a null pointer. As a DATE, 0.0 is 30
    // December 1899, so callers can take it as no time.
    return ValidatedSystemTimeToVariantTime(st, &d) ? d : 0.0;
}

// Returns a default-constructed time when the record is too short. The first length test also
// covers the id byte read after it.
CSystemTime GetRecordTime(const uint8_t* record, size_t available) {
    CSystemTime t;
    if (!record || available < kRecordClockOffset + 6) return t;
    uint16_t ms = 0;
    if (HasMillisecondTime(record[1])) {
        // Only ids with milliseconds need these further bytes. If they are missing, the whole time
        // is given up rather than returned with 0 ms.
        if (available < kRecordMsOffset + 2) return t;
        ms = LoadU16LE(record + kRecordMsOffset);
    }
    BcdClockToSystemTime(&t, record + kRecordClockOffset, ms);
    t.wDayOfWeek = 0;
    return t;
}

namespace {
// Writes the byte order that BcdClockToSystemTime reads, so out needs room for six bytes. The
// century is dropped, and only years 1990 to 2089 read back unchanged.
void PlaceClock(uint8_t* out, int year, int month, int day, int hour, int minute, int second) {
    out[4] = IntToBcd(year % 100);
    out[5] = IntToBcd(month);
    out[2] = IntToBcd(day);
    out[3] = IntToBcd(hour);
    out[0] = IntToBcd(minute);
    out[1] = IntToBcd(second);
}
}  // namespace

uint8_t* TimeToBcdClock(uint8_t* out, const COleDateTime& t) {
    if (!out) return out;
    // Each getter gives -1 for an invalid date-time, which encodes as 0x99.
    PlaceClock(out, t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour(), t.GetMinute(),
               t.GetSecond());
    return out;
}

uint8_t* SystemTimeToBcdClock(uint8_t* out, const SYSTEMTIME* st) {
    if (!out || !st) return out;
    PlaceClock(out, st->wYear % 100, st->wMonth & 0xFF, st->wDay & 0xFF, st->wHour & 0xFF,
               st->wMinute & 0xFF, st->wSecond & 0xFF);
    return out;
}

// Sizes in bytes by sub-id, with 0 for an unknown one. The 86 bytes of 0xCC equal the fixed size
// in the table's row for 0x71.
int CalcImuRecordSize(unsigned subId) {
    switch (subId) {
        case 0xC3:
            return 72;
        case 0xCC:
            return 86;
        case 0xD2:
        case 0xD3:
            return 50;
        default:
            return 0;
    }
}

// These ids are separate from kRecordTypes: 0x20 here is 72 * n + 76 bytes, so n = 10 gives 796.
// An id not listed gives 0.
int CalcAltRecordSize(unsigned id, int n) {
    const int64_t k = n;
    int64_t size = 0;
    switch (id) {
        case 0x00:
            size = 40;
            break;
        case 0x20:
        case 0x21:
        case 0x23:
        case 0x24:
        case 0x25:
        case 0x26:
            size = 72 * k + 76;
            break;
        case 0x60:
            size = 120;
            break;
        case 0x61:
            size = 78;
            break;
        case 0x62:
            size = 5 * k + 42;
            break;
        case 0x63:
            size = 16 * k + 184;
            break;
        default:
            return 0;
    }
    // Among these formulas only 5 * n + 42 can come out odd: n = 3 gives 57, padded to 58. A
    // saturated size is odd too, and the second test keeps it from overflowing.
    const int s = SaturateInt<int>(size);
    return (s & 1) && s < INT32_MAX ? s + 1 : s;
}

// A plain sum of bytes modulo 65536, without the seed and word grouping of CalcRecordChecksum. A
// count of 0 or less gives 0.
uint16_t CalcByteSum(const uint8_t* bytes, int count) {
    uint16_t sum = 0;
    if (!bytes) return sum;
    for (int i = 0; i < count; ++i) sum = static_cast<uint16_t>(sum + bytes[i]);
    return sum;
}

// The XOR starts at index 1, since NMEA leaves the leading '$' out of the checksum. "$AB" gives
// 0x41 ^ 0x42 = 0x03 and becomes "$AB*03" with a line feed. Pass the sentence without '*' or a
// line end, as both would be summed.
std::string AppendNmeaChecksum(const std::string& sentence) {
    uint8_t x = 0;
    for (size_t i = 1; i < sentence.size(); ++i) x ^= static_cast<uint8_t>(sentence[i]);
    std::string s = sentence;
    StrAppendFormat(s, "*%2.2X\n", x);
    return s;
}

namespace {
// The highest bit comes first, so 5 in 8 digits is "00000101". Bits above count are ignored.
std::string Bits(int v, int count) {
    std::string s(static_cast<size_t>(count), '0');
    for (int i = 0; i < count; ++i)
        if (v & (1 << (count - 1 - i))) s[static_cast<size_t>(i)] = '1';
    return s;
}
}  // namespace

std::string ByteToBinaryString(int v) { return Bits(v, 8); }
std::string WordToBinaryString(int v) { return Bits(v, 16); }

// Gives a fractional sample position, or -1 when no echo is found. It looks for the first steep
// rise, takes the largest sample shortly after it, and refines that position with a fitted
// parabola.
float FindProbePeak(const uint8_t* data, size_t available, int first, int samples, int rise) {
    if (!data) return -1.0f;
    // A beam cut short by the end of the record has only the samples present.
    const int n = static_cast<size_t>(samples) > available && samples > 0
                      ? static_cast<int>(available < INT32_MAX ? available : INT32_MAX)
                      : samples;
    // The scan stops at the first i where the signal climbs by at least rise within five samples.
    // Keeping i below n - 15 leaves both data[i + 5] and the 15-sample peak search inside the
    // data.
    int i = first < 0 ? 0 : first;
    while (i < n - 15 && data[i + 5] - data[i] < rise) ++i;
    if (i >= n - 15) return -1.0f;
    // With equal maxima the earliest one is kept, because the comparison is strict.
    int p = i;
    for (int k = i + 1; k < i + 15; ++k)
        if (data[k] > data[p]) p = k;

    // Least-squares parabola through the 11 samples around the peak, in single
    // precision, with sums about the means of x, x^2 and y. Samples past the
    // end of the record take no part.
    float sx = 0, sx2 = 0, sy = 0;
    int count = 0;
    for (int x = p - 5; x <= p + 5; ++x) {
        if (x < 0 || static_cast<size_t>(x) >= available) continue;
        const float fx = static_cast<float>(x);
        sx += fx;
        sx2 += fx * fx;
        sy += static_cast<float>(data[x]);
        ++count;
    }
    // A parabola has three coefficients, so fewer than three samples cannot determine it.
    if (count < 3) return -1.0f;
    const float fn = static_cast<float>(count);
    const float mx = sx / fn, mx2 = sx2 / fn, my = sy / fn;
    // Taking sums about the means removes the constant term, which leaves two equations for a (the
    // x^2 factor) and b (the x factor).
    float sxx = 0, sxx2 = 0, sx2x2 = 0, sxy = 0, sx2y = 0;
    for (int x = p - 5; x <= p + 5; ++x) {
        if (x < 0 || static_cast<size_t>(x) >= available) continue;
        const float fx = static_cast<float>(x);
        const float dx = fx - mx;
        const float dx2 = fx * fx - mx2;
        const float dy = static_cast<float>(data[x]) - my;
        sxx += dx * dx;
        sxx2 += dx * dx2;
        sx2x2 += dx2 * dx2;
        sxy += dx * dy;
        sx2y += dx2 * dy;
    }
    // The determinant of those two equations. It has to be tested before a and b are computed,
    // since both divide by it.
    const float den = sxx * sx2x2 - sxx2 * sxx2;
    if (den == 0.0f) return -1.0f;
    const float a = (sx2y * sxx - sxy * sxx2) / den;
    const float b = (sxy * sx2x2 - sx2y * sxx2) / den;
    // The vertex lies at -b / (2a), and the result is that position less 6: a = -0.5 and b = 120
    // give 120 - 6 = 114. A curve with |a| of 0.01 or less is too flat to place a vertex and
    // counts as no echo.
    if (std::fabs(a) > 0.01f) return -b / (2 * a) - 6;
    return -1.0f;
}

// Merges the estimates by agreement, with -1 when too few agree. From three beams up, only the
// first three entries are read, so e must hold at least three then.
float CombineProbeEstimates(const float* e, int beams) {
    if (!e || beams <= 0) return -1.0f;
    // A single beam has nothing to be compared with, so its estimate is returned as it is, -1
    // included.
    if (beams == 1) return e[0];
    if (beams == 2)
        return e[0] >= 0 && e[1] >= 0 && std::fabs(e[1] - e[0]) < 3 ? (e[0] + e[1]) / 2 : -1.0f;
    // A pair counts only when both of its estimates found an echo.
    auto dist = [&](int a, int b) { return e[a] > 0 && e[b] > 0 ? std::fabs(e[a] - e[b]) : 1e10f; };
    // The 1e10 that stands for a missing echo exceeds both limits below, so such a pair can never
    // agree.
    const float d01 = dist(0, 1), d02 = dist(0, 2), d12 = dist(1, 2);
    // Three beams may differ by up to 3, but a pair on its own must agree within 2. For 114, 130
    // and 115 the middle beam drops out and the result is 114.5. Pairs are tried in a fixed order,
    // so the first that agrees is used even if a later one is closer.
    if (d01 < 3 && d02 < 3 && d12 < 3) return (e[0] + e[1] + e[2]) / 3;
    if (d01 < 2) return (e[0] + e[1]) / 2;
    if (d02 < 2) return (e[0] + e[2]) / 2;
    if (d12 < 2) return (e[1] + e[2]) / 2;
    return -1.0f;
}

// The beams' samples lie one after another, so with 300 samples the beams start at 0, 300 and 600.
// Up to three beams are searched, each from its sample 110 on for a rise of 15.
float CombineDistanceEstimates(const uint8_t* data, size_t available, int beams, int samples,
                               float* estimates) {
    // An entry whose beam is not searched stays 0, while a searched beam without an echo gets -1.
    float e[3] = {0, 0, 0};
    const int used = beams < 3 ? beams : 3;
    for (int b = 0; b < used; ++b) {
        const size_t start =
            samples > 0 ? static_cast<size_t>(b) * static_cast<size_t>(samples) : 0;
        if (data && start < available)
            e[b] = FindProbePeak(data + start, available - start, 110, samples, 15);
        else
            e[b] = -1.0f;  // the beam's samples are not in the record
    }
    // All three entries are written whatever beams is, so the caller's array needs room for three.
    if (estimates)
        for (int b = 0; b < 3; ++b) estimates[b] = e[b];
    // The full beam count is passed on: above 3 it is handled like 3, and at 0 or below it gives
    // -1.
    return CombineProbeEstimates(e, beams);
}

// An unknown or negative id gives an empty name; a std::string cannot be built from a null
// pointer.
std::string GetRecordTypeName(int id) {
    const RecordTypeInfo* row = id >= 0 ? FindRecordType(static_cast<unsigned>(id)) : nullptr;
    return row ? row->name : "";
}
