/*
 * Keeps the hardware, head and user blocks of an instrument's configuration as raw little-endian
 * bytes and reads or changes their fields in place. Blocks enter through the Set functions, which
 * check the frame, or are built by the Init functions and SetDefaultUserBlock. DetectFamily
 * derives the instrument family from the hardware and head serials, and much of the rest depends
 * on that family: matrices, analog routing, default words and feature tests. Setters do not
 * maintain the checksum; the block getters compute it when a block is handed out. The fields are
 * reached through small primitives for numbers, bits, scaled values, text and BCD, or by direct
 * offsets.
 */
#include "core/kvconf.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "core/seawater.h"
#include "platform/base/bytes.h"
#include "platform/base/clock.h"
#include "platform/base/format.h"
#include "platform/base/numparse.h"
#include "platform/base/saturate.h"

namespace {

// Block checksum: the seed plus every little-endian word before the last.
uint16_t BlockChecksum(const uint8_t* data, size_t words) {
    // Sums in 32 bits and keeps the low 16 at the end, which equals 16-bit arithmetic with
    // wrap-around. The caller passes the number of words without the last one, because that is
    // where the checksum itself is stored.
    uint32_t sum = kBlockChecksumSeed;
    for (size_t i = 0; i < words; ++i) sum += LoadU16LE(data + 2 * i);
    return static_cast<uint16_t>(sum);
}

// Accepts a block in the classic frame: sync, id, size in words, then the
// checksum when verification is on. available guards the reads.
bool BlockFrameOk(const void* record, size_t available, size_t size, uint8_t id, uint8_t altId,
                  bool verify) {
    // The length test has to come first: every later test, up to the checksum in the last two
    // bytes, reads within size.
    if (!record || available < size) return false;
    const auto* p = static_cast<const uint8_t*>(record);
    if (p[0] != kBlockSync) return false;
    if (p[1] != id && p[1] != altId) return false;
    // The block states its own size in 16-bit words, hence the division by 2. A block of another
    // length is refused even when its id fits.
    if (LoadU16LE(p + 2) != size / 2) return false;
    if (verify && BlockChecksum(p, size / 2 - 1) != LoadU16LE(p + size - 2)) return false;
    return true;
}

// BCD byte to 0..99; bytes above 0x99 count as 0x99, a low nibble above 9
// is taken as it stands.
int BcdToInt(uint8_t b) {
    // 0x59 gives 5 * 10 + 9 = 59. 0x5A gives 50 + 10 = 60, which FieldsToOleDate then refuses as a
    // minute or second. 0xFF is first cut to 0x99 and gives 99.
    int v = b > 0x99 ? 0x99 : b;
    return (v >> 4) * 10 + (v & 0x0F);
}
uint8_t IntToBcd(int x) {
    // Only the low byte counts, so -1 becomes 255 and then 99, stored as 0x99. SetDeploymentTime
    // uses this to mark a time that is not valid. 45 becomes 0x45.
    int v = x & 0xFF;
    if (v > 98) v = 99;
    return static_cast<uint8_t>(((v / 10) << 4) | (v % 10));
}

// Calendar arithmetic on the proleptic Gregorian calendar: days from
// 1970-01-01.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so that the leap day falls at the end and the month formula
    // needs no special case. For 1970-01-01 this gives y = 1969, era 4, year of era 369 and day of
    // year 306; 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    // Subtracting 399 first makes the division round down for negative years, which keeps the year
    // of the era within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    // The inverse of DaysFromCivil: shifts to the same March-based count, splits off 400-year eras
    // of 146097 days and then finds year, day and month. mp is 0 for March and 11 for February, so
    // January and February belong to the next calendar year.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

// OLE dates count days from 1899-12-30; before it, the whole part counts
// days backwards while the fraction still runs forward within the day.
constexpr int64_t kOleEpochDays = -25569;   // 1899-12-30 from 1970-01-01
constexpr double kOleMin = -657434.0;       // 0100-01-01
constexpr double kOleMax = 2958465.999994;  // 9999-12-31 23:59:59

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return (m == 2 && IsLeap(y)) ? 29 : kDays[m - 1];
}

// Calendar fields to an OLE date; false when a field is out of range (the
// date would not survive the round trip back to the same fields).
bool FieldsToOleDate(int y, int mo, int d, int h, int mi, int s, double& out) {
    // The order of the tests matters: DaysInMonth indexes its table with the month, so the month
    // must be known to be 1 to 12 before the day is checked.
    if (y < 100 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h < 0 ||
        h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
        return false;
    const double days = static_cast<double>(DaysFromCivil(y, mo, d) - kOleEpochDays);
    const double frac = (h * 3600.0 + mi * 60.0 + s) / 86400.0;
    // Before the epoch the fraction is subtracted, so that its size still is the time of day.
    // 1899-12-29 06:00 is day -1 with 0.25 and becomes -1.25, not -0.75.
    out = days >= 0 ? days + frac : days - frac;
    return true;
}

// OLE date to calendar fields, rounded to the whole second.
bool OleDateToFields(double date, int& y, int& mo, int& d, int& h, int& mi, int& s) {
    // Written as a negated range test so that a NaN, for which both comparisons are false, is
    // refused too and never reaches the integer casts.
    if (!(date >= kOleMin && date <= kOleMax)) return false;
    double whole = std::trunc(date);
    double frac = std::fabs(date - whole);
    // Rounding can reach a full day: a fraction of 0.999999 is 86399.9 s and becomes 86400. The
    // step below then moves to the next day, as an hour of 24 would not be a valid field.
    int64_t secs = static_cast<int64_t>(std::llround(frac * 86400.0));
    int64_t day = static_cast<int64_t>(whole);
    if (secs >= 86400) {
        secs -= 86400;
        day += 1;  // 24:00 is the next day's midnight, also before the epoch
    }
    CivilFromDays(day + kOleEpochDays, y, mo, d);
    h = static_cast<int>(secs / 3600);
    mi = static_cast<int>(secs / 60 % 60);
    s = static_cast<int>(secs % 60);
    return true;
}

double NowAsOleDate() {
    using namespace std::chrono;
    const double secs = duration<double>(ClockNow().time_since_epoch()).count();
    // Subtracting the negative epoch adds 25569 days, so the start of 1970 becomes 25569.0. A
    // clock outside the OLE range gives 0.0.
    const double ole = secs / 86400.0 - static_cast<double>(kOleEpochDays);
    return (ole >= kOleMin && ole <= kOleMax) ? ole : 0.0;
}

// Characters counted from 1; 0 beyond the text.
char CharAt(const std::string& s, size_t n) { return n >= 1 && n <= s.size() ? s[n - 1] : '\0'; }
bool StartsWith(const std::string& s, std::string_view p) { return s.rfind(p, 0) == 0; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "Q-Lumen" anywhere, or "N" followed by a digit at the start.
bool IsSpecialWaveSerial(const std::string& s) {
    return s.find("Q-Lumen") != std::string::npos || (CharAt(s, 1) == 'N' && IsDigit(CharAt(s, 2)));
}

// Family 4: one cell for a head serial with "V" third, not "3" second and
// not "S" first; else three.
int SmallMeterCells(const std::string& head) {
    return (CharAt(head, 3) == 'V' && CharAt(head, 2) != '3' && CharAt(head, 1) != 'S') ? 1 : 3;
}

// A firmware text read as a number: trailing blanks removed, the second
// character taken as the decimal point.
double FirmwareTextToNumber(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // The character is replaced whatever it was, so "3,41" reads as 3.41. A text of one character
    // has no second place and is read as it stands.
    if (text.size() >= 2) text[1] = '.';
    return AtoF(text);
}

// Default matrices in their 4 x 4 row-major form, Q12. Families other than
// the laboratory velocimeter keep a 3 x 3 matrix in the top-left corner.
struct FamilyMatrix {
    int16_t words[9];
    bool fourByFour;  // the nine words are the first nine of a 4 x 4 matrix
};
// Q12 means that 4096 stands for 1.0, so 6461 is about 1.577. For family 6 the nine words fill the
// first two rows of a 4 x 4 matrix and the first place of the third; for the others they are three
// rows of three.
FamilyMatrix FamilyMatrixOf(int family) {
    switch (family) {
        case 1:
            return {{4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, false};
        case 2:
        case 3:
        case 5:
            return {{6461, -3232, -3232, 0, -5596, 5596, 1506, 1506, 1506}, false};
        case 4:
            return {{4846, -4846, 0, 2261, 2261, 0, 0, 0, 0}, false};
        case 6:
            return {{8200, 0, -8200, 0, 0, 8200, 0, -8200, 2050}, true};
        default:
            return {{2896, 2896, 0, -2896, 2896, 0, -2896, -2896, 5792}, false};
    }
}

// Analog routing of the user block (offset 70): four 4-bit source fields.
constexpr uint16_t kAnalogWordVelocimeter[3][4] = {
    {0x0000, 0x0200, 0x0020, 0x0000},
    {0x0100, 0x0120, 0x0120, 0x0120},
    {0x0001, 0x0201, 0x0021, 0x0001},
};
// The row is the type of input 1 and the column that of input 2. Each hex digit belongs to one
// source, the lowest digit to source 0, and holds 1 when that source goes to input 1 and 2 when it
// goes to input 2. So [1][1] = 0x0021 sends source 0 to input 1 and source 1 to input 2.
constexpr uint16_t kAnalogWordOther[4][4] = {
    {0x0000, 0x0020, 0x2000, 0x2020},
    {0x0001, 0x0021, 0x2001, 0x2021},
    {0x0100, 0x0120, 0x0100, 0x0100},
    {0x0101, 0x0121, 0x0101, 0x0101},
};
// Kind numbers per source, sources examined in the order 0..3.
constexpr int kAnalogKindVelocimeter[3] = {2, 2, 1};
// Indexed by source, that is by hex digit of the routing word. Velocimeters use the three-entry
// table above and look at three sources only.
constexpr int kAnalogKindOther[4] = {1, 1, 2, 3};

bool IsVelocimeterFamily(int family) { return family == 1 || family == 6; }

// The long-range terms use a fixed 25 degrees, whatever the head says.
constexpr double kLongRangeAngleRad = 0.4363323129985824;

// Rows of (offset, value) written into the user block.
struct WordRow {
    // The value is 32 bits wide so that one table can hold signed words such as -92 and unsigned
    // ones such as 32768. WriteRows keeps the low 16 bits: -92 is stored as 0xFFA4.
    uint16_t offset;
    int32_t value;
};

// Processing defaults; the correlation threshold (362) is left as it is.
constexpr WordRow kProcessingDefaults[] = {
    {384, 2},  {386, 20},  {388, 490}, {424, 490}, {390, 20}, {392, 490}, {422, 490},
    {394, 10}, {396, 5},   {398, 0},   {400, 64},  {402, 64}, {404, 2},   {406, 15},
    {408, 90}, {410, 0},   {412, 1},   {414, 200}, {420, 15}, {344, 30},  {346, 90},
    {348, 90}, {350, 700}, {352, 50},  {354, 0},   {356, 0},  {358, 0},   {360, 7},
};

// Written for every family before the family tables. Some words have readers below that fix their
// meaning: 16384 at 60 is a sound speed of 1500 m/s, 512 at 12 is the value SetSamplingRate4Hz
// writes for off, and 30 at 374 is the number of deployment days.
constexpr WordRow kUserCommonDefaults[] = {
    {4, 75}, {6, 35}, {8, 75},  {10, 1000}, {12, 512}, {14, 5},      {16, 5},
    {34, 1}, {36, 1}, {30, 1},  {38, 5},    {46, 1},   {58, 0x0020}, {60, 16384},
    {62, 1}, {64, 1}, {66, 20}, {68, 0},    {70, 0},   {464, 20},    {374, 30},
};

// The velocimeter, wave and small-meter tables share the offsets from 436 on but give them
// different values by family. SetDefaultUserBlock therefore writes at most one of them. The word
// at 454 is not listed because it is calculated there.
constexpr WordRow kVelocimeterWords[] = {
    {436, 3750}, {438, 32768}, {440, 16384}, {442, 32768}, {444, 16384}, {446, 8192},
    {448, 160},  {450, 0},     {452, 0},     {456, 16384}, {458, 0},     {462, 2},
};
constexpr WordRow kWaveWords[] = {
    {436, 0},    {438, 80}, {440, 83}, {442, 92}, {444, 5376},
    {446, 1024}, {448, 0},  {450, 0},  {452, 0},
};
constexpr WordRow kSmallMeterWords[] = {
    {436, 0}, {438, 0}, {440, 60}, {442, 150}, {444, 40}, {446, 5}, {448, 416},
};
// Twelve signed words from 486 to 508, the same range that GetDistanceSettings and
// SetDistanceSettings cover.
constexpr WordRow kProfilerDistanceWords[] = {
    {486, -92}, {488, -92}, {490, -92}, {492, -92}, {494, -61}, {496, -31},
    {498, 0},   {500, 31},  {502, 62},  {504, 92},  {506, 123}, {508, 153},
};
constexpr WordRow kOtherDistanceWords[] = {
    {486, 0},   {488, 0},   {490, 0},   {492, 0},  {494, -246}, {496, -51},
    {498, 139}, {500, 229}, {502, 238}, {504, 11}, {506, -124}, {508, -195},
};

template <size_t N>
void WriteRows(uint8_t* block, const WordRow (&rows)[N]) {
    // There is no bounds check, so an offset added to a table must leave room for two bytes and
    // must stay clear of the checksum in the last word of the block.
    for (const auto& r : rows) StoreU16LE(block + r.offset, static_cast<uint16_t>(r.value));
}

}  // namespace

// ---------------------------------------------------------------------------
// Object life

CKvConf::CKvConf() { Clear(); }

CKvConf::CKvConf(const CKvConf& other) { CopyFrom(other); }

CKvConf& CKvConf::operator=(const CKvConf& other) {
    if (this != &other) CopyFrom(other);
    return *this;
}

// Copies the three blocks and the family but not m_verify, so the target goes on verifying, or not
// verifying, checksums as it was told before the copy.
void CKvConf::CopyFrom(const CKvConf& other) {
    std::memcpy(m_hardware, other.m_hardware, sizeof m_hardware);
    std::memcpy(m_head, other.m_head, sizeof m_head);
    std::memcpy(m_user, other.m_user, sizeof m_user);
    m_family = other.m_family;
}

// Leaves m_verify alone, so a cleared object still checks blocks the way it was set up to.
void CKvConf::Clear() {
    std::memset(m_hardware, 0, sizeof m_hardware);
    std::memset(m_head, 0, sizeof m_head);
    std::memset(m_user, 0, sizeof m_user);
    m_family = 0;
}

// ---------------------------------------------------------------------------
// Block input and output

int CKvConf::SetHardwareBlock(const void* record, size_t available) {
    // A refused block leaves the stored one and the family as they were.
    if (!BlockFrameOk(record, available, kHardwareBlockSize, kHardwareBlockId, kHardwareBlockIdAlt,
                      m_verify != 0))
        return 0;
    std::memcpy(m_hardware, record, kHardwareBlockSize);
    // The family depends on both serials, so it is worked out when the second of the two blocks
    // arrives; until then m_family keeps its earlier value.
    if (HasHeadBlock()) DetectFamily();
    return 1;
}

int CKvConf::SetHeadBlock(const void* record, size_t available) {
    if (!BlockFrameOk(record, available, kHeadBlockSize, kHeadBlockId, kHeadBlockId, m_verify != 0))
        return 0;
    std::memcpy(m_head, record, kHeadBlockSize);
    // A hardware block kept with the alternative id 0xFD counts as present
    // too, so that the family is found whatever order the blocks came in.
    if (HasHardwareBlock() || (m_hardware[0] == kBlockSync && m_hardware[1] == kHardwareBlockIdAlt))
        DetectFamily();
    return 1;
}

int CKvConf::SetUserBlock(const void* record, size_t available) {
    if (!BlockFrameOk(record, available, kUserBlockSize, kUserBlockId, kUserBlockId, m_verify != 0))
        return 0;
    std::memcpy(m_user, record, kUserBlockSize);
    return 1;
}

// Takes the blocks one after another. On 0, the blocks before the refused one have already been
// replaced while the family is still the earlier one, so a caller should not go on using the
// object as a matching set.
int CKvConf::SetBlocks(const void* hardware, size_t hardwareAvailable, const void* head,
                       size_t headAvailable, const void* user, size_t userAvailable) {
    const bool verify = m_verify != 0;
    if (!BlockFrameOk(hardware, hardwareAvailable, kHardwareBlockSize, kHardwareBlockId,
                      kHardwareBlockIdAlt, verify))
        return 0;
    std::memcpy(m_hardware, hardware, kHardwareBlockSize);
    if (!BlockFrameOk(head, headAvailable, kHeadBlockSize, kHeadBlockId, kHeadBlockId, verify))
        return 0;
    std::memcpy(m_head, head, kHeadBlockSize);
    if (!BlockFrameOk(user, userAvailable, kUserBlockSize, kUserBlockId, kUserBlockId, verify))
        return 0;
    std::memcpy(m_user, user, kUserBlockSize);
    // Must follow the copy of the user block, because for family 4 DetectFamily writes the number
    // of cells into that block.
    DetectFamily();
    return 1;
}

// Only the main id counts here. A block accepted with the alternative id is stored but not
// reported as present, which is why SetHeadBlock tests for that id itself.
int CKvConf::HasHardwareBlock() const {
    return m_hardware[0] == kBlockSync && m_hardware[1] == kHardwareBlockId;
}
int CKvConf::HasHeadBlock() const { return m_head[0] == kBlockSync && m_head[1] == kHeadBlockId; }
int CKvConf::HasUserBlock() const { return m_user[0] == kBlockSync && m_user[1] == kUserBlockId; }

// Setters change bytes without touching the checksum, so it is recomputed here over every word but
// the last. The method is const yet writes to the block, so even a reader of a shared object
// modifies it.
void CKvConf::SealBlock(KvBlock block) const {
    uint8_t* p = BlockData(block);
    const size_t size = BlockSize(block);
    StoreU16LE(p + size - 2, BlockChecksum(p, size / 2 - 1));
}

// The pointer leads into this object. A later setter changes the bytes behind it and leaves the
// checksum out of date until a getter seals the block again.
const uint8_t* CKvConf::GetHardwareBlock() const {
    SealBlock(KvBlock::Hardware);
    return m_hardware;
}
const uint8_t* CKvConf::GetHeadBlock() const {
    SealBlock(KvBlock::Head);
    return m_head;
}
const uint8_t* CKvConf::GetUserBlock() const {
    SealBlock(KvBlock::User);
    return m_user;
}

bool CKvConf::CopyHardwareBlock(std::span<uint8_t> out) const {
    if (out.size() < kHardwareBlockSize) return false;
    // Copies through the getter and not from the member, so the bytes handed out carry a current
    // checksum.
    std::memcpy(out.data(), GetHardwareBlock(), kHardwareBlockSize);
    return true;
}
bool CKvConf::CopyHeadBlock(std::span<uint8_t> out) const {
    if (out.size() < kHeadBlockSize) return false;
    std::memcpy(out.data(), GetHeadBlock(), kHeadBlockSize);
    return true;
}
bool CKvConf::CopyUserBlock(std::span<uint8_t> out) const {
    if (out.size() < kUserBlockSize) return false;
    std::memcpy(out.data(), GetUserBlock(), kUserBlockSize);
    return true;
}
bool CKvConf::ExportBlocks(std::span<uint8_t> hardware, std::span<uint8_t> head,
                           std::span<uint8_t> user) const {
    // All three sizes are tested before the first copy, so that a buffer that is too small does
    // not leave the others already filled.
    if (hardware.size() < kHardwareBlockSize || head.size() < kHeadBlockSize ||
        user.size() < kUserBlockSize)
        return false;
    return CopyHardwareBlock(hardware) && CopyHeadBlock(head) && CopyUserBlock(user);
}

// ---------------------------------------------------------------------------
// Builders

void CKvConf::InitHardwareBlock(std::string_view serial, int ast, int highResolution) {
    // Neither this nor InitHeadBlock detects the family. Since InitHeadBlock picks the beam matrix
    // by m_family, the family has to be set before the head is built.
    std::memset(m_hardware, 0, sizeof m_hardware);
    m_hardware[0] = kBlockSync;
    m_hardware[1] = kHardwareBlockId;
    StoreU16LE(m_hardware + 2, kHardwareBlockSize / 2);
    // Up to 8 characters go to bytes 4 to 11; a shorter serial is followed by the zeros of the
    // memset.
    std::memcpy(m_hardware + 4, serial.data(), std::min<size_t>(serial.size(), 8));
    // 7 sets bits 0 to 2. Bits 3 and 4, which IsImmAvailable and IsLodricPresent test, stay clear,
    // so both answer 0 for a block built here.
    StoreU16LE(m_hardware + 18, 7);
    // The word holds one option at a time: with both arguments set, high resolution replaces the
    // other one.
    uint16_t option = 0;
    if (ast) option = kOptionAst;
    if (highResolution) option = kOptionHighResolution;
    StoreU16LE(m_hardware + 30, option);
    SealBlock(KvBlock::Hardware);
}

void CKvConf::InitHeadBlock(std::string_view headSerial, int frequencyKhz, int beams) {
    std::memset(m_head, 0, sizeof m_head);
    m_head[0] = kBlockSync;
    m_head[1] = kHeadBlockId;
    StoreU16LE(m_head + 2, kHeadBlockSize / 2);
    StoreU16LE(m_head + 6, static_cast<uint16_t>(frequencyKhz));
    // At most 11 characters, so that the field keeps its terminator.
    std::memcpy(m_head + 10, headSerial.data(), std::min<size_t>(headSerial.size(), 11));
    int16_t matrix[16] = {};
    int words = 9;
    // For 1 to 4 beams the matrix is written as beams x beams words without gaps, so 4 beams take
    // 16 words from offset 30 and 2 beams take 4. Any other count falls back to the nine family
    // words.
    if (beams >= 1 && beams <= 4) {
        GetFamilyBeamMatrixN(m_family, beams, matrix);
        words = beams * beams;
    } else {
        GetFamilyBeamMatrix(m_family, matrix);
    }
    for (int i = 0; i < words; ++i)
        StoreU16LE(m_head + 30 + 2 * i, static_cast<uint16_t>(matrix[i]));
    StoreU16LE(m_head + 220, static_cast<uint16_t>(beams));
    SealBlock(KvBlock::Head);
}

// ---------------------------------------------------------------------------
// Table-driven primitives

uint8_t* CKvConf::BlockData(KvBlock block) const {
    switch (block) {
        case KvBlock::Hardware:
            return m_hardware;
        case KvBlock::Head:
            return m_head;
        default:
            return m_user;
    }
}

size_t CKvConf::BlockSize(KvBlock block) {
    switch (block) {
        case KvBlock::Hardware:
            return kHardwareBlockSize;
        case KvBlock::Head:
            return kHeadBlockSize;
        default:
            return kUserBlockSize;
    }
}

namespace {
// Signed and unsigned 16-bit fields share a width, because writing stores the same bits for both;
// only ReadField has to tell them apart.
size_t TypeWidth(KvType t) {
    switch (t) {
        case KvType::U8:
            return 1;
        case KvType::U32:
            return 4;
        default:
            return 2;
    }
}
}  // namespace

// The 64-bit result holds a full U32 as well as a negative I16 without loss, so callers need no
// separate paths by type.
int64_t CKvConf::ReadField(const KvField& f) const {
    CByteReader r(BlockData(f.block), BlockSize(f.block));
    switch (f.type) {
        case KvType::U8:
            return r.U8(f.offset);
        case KvType::U16:
            return r.U16(f.offset);
        case KvType::I16:
            return r.I16(f.offset);
        case KvType::U32:
            return r.U32(f.offset);
    }
    return 0;
}

// Keeps only the low bits that fit the field and does not saturate. Callers whose value may be out
// of range have to limit it first, as WriteScaled does.
void CKvConf::WriteField(const KvField& f, int64_t value) {
    CByteWriter w(BlockData(f.block), BlockSize(f.block));
    auto put = [&](size_t off) {
        switch (TypeWidth(f.type)) {
            case 1:
                w.PutU8(off, static_cast<uint8_t>(value));
                break;
            case 4:
                w.PutU32(off, static_cast<uint32_t>(value));
                break;
            default:
                w.PutU16(off, static_cast<uint16_t>(value));
                break;
        }
    };
    put(f.offset);
    // Some fields are held twice in a block. Writing both places together keeps them equal; a copy
    // offset of 0 means there is no second place, since offset 0 holds the sync byte.
    if (f.copy) put(f.copy);
}

// Shifts the field down and masks it to count bits: for shift 2 and count 2 a word of 0x000C gives
// (0x0C >> 2) & 3 = 3.
int CKvConf::ReadBits(const KvBits& b) const {
    const unsigned word = static_cast<unsigned>(ReadField({b.block, b.offset, KvType::U16}));
    return static_cast<int>((word >> b.shift) & ((1u << b.count) - 1));
}

// Changes only the bits under the mask. With shift 0 and count 2, writing 2 into 0x0385 gives
// 0x0384 | 2 = 0x0386. Bits of the value beyond count are cut off and do not spill into
// neighbouring fields.
void CKvConf::WriteBits(const KvBits& b, int value) {
    const unsigned mask = ((1u << b.count) - 1) << b.shift;
    unsigned word = static_cast<unsigned>(ReadField({b.block, b.offset, KvType::U16}));
    word = (word & ~mask) | ((static_cast<unsigned>(value) << b.shift) & mask);
    WriteField({b.block, b.offset, KvType::U16}, word);
}

double CKvConf::ReadScaled(const KvScaled& s) const {
    return static_cast<double>(ReadField(s.field)) * s.scale;
}

// The value is fitted to the field's own type before it is stored. WriteField alone would keep the
// low bits, and 70000 in a 16-bit field would turn into 4464.
void CKvConf::WriteScaled(const KvScaled& s, double value) {
    double x = value * s.inverse;
    if (s.round) x = std::round(x);
    int64_t raw = 0;
    switch (s.field.type) {
        case KvType::U8:
            raw = SaturateCast<uint8_t>(x);
            break;
        case KvType::U16:
            raw = SaturateCast<uint16_t>(x);
            break;
        case KvType::I16:
            raw = SaturateCast<int16_t>(x);
            break;
        case KvType::U32:
            raw = SaturateCast<uint32_t>(x);
            break;
    }
    WriteField(s.field, raw);
}

std::string CKvConf::ReadText(KvBlock block, size_t offset, size_t width) const {
    if (offset + width > BlockSize(block)) return {};
    const char* p = reinterpret_cast<const char*>(BlockData(block) + offset);
    // strnlen stops at the field's width, so a text that fills the field without a terminator is
    // read correctly.
    return std::string(p, strnlen(p, width));
}

// Clears the field first, so that nothing of a longer earlier text remains. A text longer than the
// field is cut, and one that fills it has no terminator, which ReadText allows for.
void CKvConf::WriteText(KvBlock block, size_t offset, size_t width, std::string_view text) {
    if (offset + width > BlockSize(block)) return;
    uint8_t* p = BlockData(block) + offset;
    std::memset(p, 0, width);
    std::memcpy(p, text.data(), std::min(width, text.size()));
}

int CKvConf::ReadBcd(KvBlock block, size_t offset) const {
    return BcdToInt(
        static_cast<uint8_t>(ReadField({block, static_cast<uint16_t>(offset), KvType::U8})));
}

void CKvConf::WriteBcd(KvBlock block, size_t offset, int value) {
    WriteField({block, static_cast<uint16_t>(offset), KvType::U8}, IntToBcd(value));
}

// ---------------------------------------------------------------------------
// Family and head-derived values

int16_t CKvConf::DetectFamily() {
    // The first three letters of the hardware serial decide in most branches, and the head serial
    // refines or replaces them. The special wave serials are tested before everything else and
    // return family 3 at once, whichever of the two serials matches.
    const std::string hw = GetSerialNumber();
    const std::string head = GetHeadSerialNumber();
    int family = 0;
    if (IsSpecialWaveSerial(hw) || IsSpecialWaveSerial(head)) {
        m_family = 3;
        return 3;
    }
    const std::string p3 = hw.substr(0, 3);
    // Used when the hardware serial has no known prefix: the first letter of the head decides
    // alone, and anything but W or C, an empty serial included, gives family 0.
    auto byHead = [&] {
        switch (CharAt(head, 1)) {
            case 'W':
                return 3;
            case 'C':
                return 5;
            default:
                return 0;
        }
    };
    if (p3 == "ZDC") {
        family = 1;
    } else if (p3 == "PLN" || p3 == "TXN") {
        family = 6;
    } else if (p3 == "JQN") {
        family = 2;
    } else if (p3 == "FRD") {
        // The tests below run in order of precedence. The third letter is looked at before the
        // first, so a head "EAK" is family 0 by its K, while "EAQ" reaches the test for E and is
        // family 4.
        const char c1 = CharAt(head, 1), c2 = CharAt(head, 2), c3 = CharAt(head, 3);
        if (StartsWith(head, "TRB") || StartsWith(head, "TRC") || StartsWith(head, "TRD") ||
            StartsWith(head, "TRE"))
            family = 2;
        else if (c3 == 'P' || c3 == 'Z')
            family = 2;
        else if (c3 == 'K' || c3 == 'L')
            family = 0;
        else if (c1 == 'E' && (c3 == 'Q' || c2 == '3' || c3 == 'V'))
            family = 4;
        else if (c1 == 'S')
            family = 4;
        else
            family = 0;
    } else if (p3 == "KLP") {
        family = 3;
    } else if (p3 == "HBD") {
        family = CharAt(head, 1) == 'W' ? 3 : 5;
    } else if (p3 == "HBP") {
        family = 5;
    } else if (StartsWith(hw, "QV3RTW")) {
        // The longer prefix has to be tested before "QV3RT", which every such serial also starts
        // with; in the other order this branch would never be reached.
        family = 3;
    } else if (StartsWith(hw, "QV3RT")) {
        family = 2;
    } else {
        family = byHead();
    }
    // A side effect on the user block: its cell count is overwritten by the one the head serial
    // implies.
    if (family == 4) SetNumberOfCells(SmallMeterCells(head));
    m_family = family;
    return static_cast<int16_t>(family);
}

// Gives the nine words as the table has them. For family 6 they are the start of a 4 x 4 matrix,
// so reading them as three rows of three would be wrong; GetFamilyBeamMatrixN unpacks them
// properly.
void CKvConf::GetFamilyBeamMatrix(int family, int16_t matrix[9]) {
    const FamilyMatrix m = FamilyMatrixOf(family);
    std::copy(std::begin(m.words), std::end(m.words), matrix);
}

void CKvConf::GetFamilyBeamMatrixN(int family, int n, int16_t* out) {
    // With n out of range nothing is written, so out keeps what the caller had in it. Otherwise
    // out must have room for n * n words.
    if (n < 1 || n > 4) return;
    const FamilyMatrix m = FamilyMatrixOf(family);
    int16_t full[16] = {};
    if (m.fourByFour) {
        std::copy(std::begin(m.words), std::end(m.words), full);
    } else {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) full[r * 4 + c] = m.words[r * 3 + c];
    }
    // Takes the top-left n x n corner and packs its rows. For family 0 and n = 2 the result is
    // 2896, 2896, -2896, 2896.
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) out[r * n + c] = full[r * 4 + c];
}

void CKvConf::UpdateSoundSpeedTable() {
    // Salinity is stored in tenths, and every entry depends on it. Code that writes the word at 74
    // directly has to call this afterwards, as SetSalinity does.
    const double salinity = LoadU16LE(m_user + 74) * 0.1;
    // 90 entries in steps of half a degree: index 0 is -4.0, index 48 is 20.0 and index 89 is
    // 40.5. Each is stored so that 16384 stands for 1500 m/s, the scale that the user sound speed
    // at 60 has too.
    for (int i = 0; i < 90; ++i) {
        const double t = -4.0 + 0.5 * i;
        const double c = CalcSoundSpeed(salinity, t, 0.0);
        StoreU16LE(m_user + 76 + 2 * i, RoundSaturate<uint16_t>(c * 16384.0 / 1500.0));
    }
}

int CKvConf::GetSoundSpeedTableEntry(int index) const {
    if (index < 0 || index >= 90) return 0;
    return LoadU16LE(m_user + 76 + 2 * index);
}

// The newer instruments are told apart by head frequency, the others by a short list of head
// serials with 20 degrees. CFileInfo copies the result into the process-wide beam angle before it
// derives the model.
double CKvConf::GetBeamAngle() const {
    if (IsQv3rtInstrument()) {
        const uint16_t f = LoadU16LE(m_head + 6);
        return (f == 55 || f == 60 || f == 75 || f == 250) ? 20.0 : 25.0;
    }
    const std::string head8 = GetHeadSerialNumber().substr(0, 8);
    for (const char* s : {"HBF 0001", "HBF 0002", "HBF 0003", "HBF 0004"})
        if (head8 == s) return 20.0;
    return 25.0;
}

int CKvConf::GetHeadFrequency() const {
    // Heads that store 200 kHz run at 190 kHz; the block is corrected too.
    if (LoadU16LE(m_head + 6) == 200) StoreU16LE(m_head + 6, 190);
    return LoadU16LE(m_head + 6);
}

void CKvConf::SetHeadFrequency(int khz) { StoreU16LE(m_head + 6, static_cast<uint16_t>(khz)); }

double CKvConf::GetFirmwareVersion() const {
    return FirmwareTextToNumber(GetFirmwareVersionString());
}

double CKvConf::GetLodricFirmwareVersion() const {
    return FirmwareTextToNumber(GetLodricFirmwareVersionString());
}

// Adds at most one suffix. IsAstInstrument is also true for the wave processing and ice options,
// so those two must be asked first or they would show as AST. It is true for every newer
// instrument as well, so those never reach the "+" or HR tests.
std::string CKvConf::GetFirmwareVersionText() const {
    std::string text = GetFirmwareVersionString();
    const uint16_t option = OptionWord();
    if (option == kOptionWaveProcessing)
        text += " WPC";
    else if (option == kOptionIce)
        text += " ICE";
    else if (IsAstInstrument())
        text += " AST";
    else if (m_family == 6 && IsPlusOption())
        text += " +";
    else if (m_family == 2 && option == kOptionHighResolution)
        text += " HR";
    return text;
}

std::string CKvConf::GetLodricId() const { return StrFormat("%d", LoadU16LE(m_hardware + 12)); }

uint16_t CKvConf::OptionWord() const { return LoadU16LE(m_hardware + 30); }

int CKvConf::IsQv3rtInstrument() const { return StartsWith(GetSerialNumber(), "QV3RT"); }
int CKvConf::IsAstInstrument() const {
    const uint16_t o = OptionWord();
    return IsQv3rtInstrument() || o == kOptionAst || o == kOptionWaveProcessing || o == kOptionIce;
}
int CKvConf::IsWaveProcessingOption() const { return OptionWord() == kOptionWaveProcessing; }
int CKvConf::IsIceOption() const { return OptionWord() == kOptionIce; }
int CKvConf::IsHighResolutionOption() const { return OptionWord() == kOptionHighResolution; }
int CKvConf::HasOptionWord5678() const { return OptionWord() == kOption5678; }
int CKvConf::IsPlusOption() const { return LoadU16LE(m_hardware + 36) == kPlusOptionWord; }
// The serial starts at byte 4, so byte 10 is its seventh character.
int CKvConf::IsSerialSuffixA() const { return m_hardware[10] == 'A'; }

// Needs bit 3 of the hardware word at 18 and a firmware that is new enough for the family. In
// family 0 heads with depth output need 3.34 and the others 3.33; families other than 0 and 2
// never have it.
int CKvConf::IsImmAvailable() const {
    if (!(LoadU16LE(m_hardware + 18) & (1u << 3))) return 0;
    const double fw = GetFirmwareVersion();
    if (m_family == 0) return fw >= (IsDepthOutputHead() ? 3.34 : 3.33);
    if (m_family == 2) return fw >= 3.41;
    return 0;
}

int CKvConf::IsLodricPresent() const {
    return m_family >= 0 && m_family <= 3 && GetFirmwareVersion() > 3.1 &&
           (LoadU16LE(m_hardware + 18) & (1u << 4));
}

// The size is counted in units of 64 KiB. A word of 2048 at 26 means 128 MiB. With the Lodric
// present, the top four bits of the status word at 28 extend the count, each step adding 65536
// units or 4 GiB, which is why the sum is kept in 64 bits.
uint64_t CKvConf::GetRecorderSizeBytes() const {
    uint64_t units = LoadU16LE(m_hardware + 26);
    if (IsLodricPresent())
        units += static_cast<uint64_t>(LoadU16LE(m_hardware + 28) >> 12) * 65536u;
    return units * 65536u;
}

int CKvConf::IsDepthOutputHead() const {
    const std::string head = GetHeadSerialNumber();
    if (m_family == 0) return CharAt(head, 3) == 'L';
    if (m_family == 2)
        return StartsWith(head, "QMP") || StartsWith(head, "QNP") || StartsWith(head, "QKP");
    return 0;
}

int CKvConf::IsZCellHead() const {
    return m_family == 2 && CharAt(GetHeadSerialNumber(), 3) == 'Z';
}

int CKvConf::IsFieldProbe() const { return m_family == 6 && LoadU16LE(m_head + 198) > 100; }

// Bit 1 of the status word is looked at before bit 2, so 1 is returned when both are set.
int CKvConf::GetPowerOutput() const {
    const uint16_t status = LoadU16LE(m_hardware + 28);
    if (status & 0x2) return 1;
    if (status & 0x4) return 2;
    return 0;
}

// ---------------------------------------------------------------------------
// User block

void CKvConf::SetDefaultUserBlock(int family) {
    // Builds the user block from nothing, from the general to the particular: common rows, values
    // by family, processing defaults, then the family's own words. The hardware and head blocks
    // are left alone, and for family 4 the head serial decides the cell count, so the head should
    // be in place before the call.
    const double now = NowAsOleDate();
    // The family passed in replaces a detected one, and it is set before the calls below so that
    // whatever consults m_family sees the new value.
    m_family = family;
    std::memset(m_user, 0, sizeof m_user);
    m_user[0] = kBlockSync;
    m_user[1] = kUserBlockId;
    StoreU16LE(m_user + 2, kUserBlockSize / 2);
    WriteRows(m_user, kUserCommonDefaults);
    SetNumberOfBeams(family == 4 ? 2 : family == 6 ? 4 : 3);
    SetCoordinateSystem(HasCompass() ? 0 : 1);
    SetDeploymentName("NONAME");
    SetDeploymentTime(now);
    SetDiagnosticsInterval(10800);
    if (family == 4) SetNumberOfCells(SmallMeterCells(GetHeadSerialNumber()));
    // Uses the salinity word at 74, which is not among the default rows. A later SetSalinity
    // builds the table again.
    UpdateSoundSpeedTable();
    SetComments("N/A");
    SetDefaultProcessingSettings();
    if (family == 1 || family == 6) {
        WriteRows(m_user, kVelocimeterWords);
        // The divisor contains the number of beams, so SetNumberOfBeams has to come first; it has
        // set 3 for family 1 and 4 for family 6. The ratio is rounded and limited to 16 bits when
        // stored.
        const double ratio =
            (GetAverageInterval() / 512.0) / (GetT4() * 2.0 * GetNumberOfBeams() / 32768.0);
        StoreU16LE(m_user + 454, RoundSaturate<uint16_t>(ratio));
        if (family == 6) StoreU16LE(m_user + 460, 2);
    } else if (family == 3) {
        WriteRows(m_user, kWaveWords);
    } else if (family == 4) {
        WriteRows(m_user, kSmallMeterWords);
    }
    if (family == 2)
        WriteRows(m_user, kProfilerDistanceWords);
    else
        WriteRows(m_user, kOtherDistanceWords);
}

void CKvConf::SetDefaultProcessingSettings() { WriteRows(m_user, kProcessingDefaults); }

// Switching in either direction also puts the processing settings back to their defaults, so
// settings of one's own have to be made after this call.
void CKvConf::SetOnboardWaveProcessingEnabled(int enabled) {
    WriteBits({KvBlock::User, 68, 14, 1}, enabled != 0);
    SetDefaultProcessingSettings();
}

void CKvConf::GetAnalogInputTypes(int& input1, int& input2) const {
    input1 = 0;
    input2 = 0;
    const uint16_t word = LoadU16LE(m_user + 70);
    const bool velocimeter = IsVelocimeterFamily(m_family);
    const int sources = velocimeter ? 3 : 4;
    // Goes through the routing word one hex digit at a time. When several sources are assigned to
    // the same input, the last one decides: 0x0101 in a family other than the velocimeters first
    // gives input 1 the kind 1 from source 0 and then 2 from source 2.
    for (int src = 0; src < sources; ++src) {
        const int field = (word >> (4 * src)) & 0xF;
        const int kind = velocimeter ? kAnalogKindVelocimeter[src] : kAnalogKindOther[src];
        if (field == 1) input1 = kind;
        if (field == 2) input2 = kind;
    }
}

// Types outside the table count as 0, so the index stays within the table whatever is passed. The
// whole word is replaced, and the family selects the table, so it must be known before the call.
void CKvConf::SetAnalogInputTypes(int input1, int input2) {
    const int col = (input2 >= 0 && input2 <= 3) ? input2 : 0;
    uint16_t word;
    if (IsVelocimeterFamily(m_family)) {
        const int row = (input1 == 1 || input1 == 2) ? input1 : 0;
        word = kAnalogWordVelocimeter[row][col];
    } else {
        const int row = (input1 >= 1 && input1 <= 3) ? input1 : 0;
        word = kAnalogWordOther[row][col];
    }
    StoreU16LE(m_user + 70, word);
}

int CKvConf::IsAnalogInput2Used() const { return (LoadU16LE(m_user + 70) & 0x222) != 0; }

// Bit 7 has inverse sense: set, it means no output. Bits 9 and 8 are read as they are, so
// startOnSync and sampleOnSync come back as 0 or 1.
void CKvConf::GetSyncModes(int& output, int& startOnSync, int& sampleOnSync) const {
    const uint16_t w = LoadU16LE(m_user + 20);
    output = (w & (1u << 7)) ? 0 : 1;
    startOnSync = (w >> 9) & 1;
    sampleOnSync = (w >> 8) & 1;
}

void CKvConf::SetSyncModes(int output, int startOnSync, int sampleOnSync) {
    // 0x380 covers bits 7, 8 and 9; the other bits of the word belong to other settings and are
    // kept. All three modes on gives 0x300, since output on leaves bit 7 clear.
    uint16_t w = LoadU16LE(m_user + 20) & ~static_cast<uint16_t>(0x380);
    if (output == 0) w |= 1u << 7;
    if (startOnSync) {
        w |= 1u << 9;
        // Sampling on sync only exists within starting on sync.
        if (sampleOnSync) w |= 1u << 8;
    }
    StoreU16LE(m_user + 20, w);
}

int CKvConf::IsTimingControlBit1() const { return ReadBits({KvBlock::User, 20, 1, 1}); }

// Writes bits 0 and 1 together: 1 stores 2, which sets bit 1 and clears bit 0, and any other value
// clears both.
void CKvConf::SetTimingControlBit1(int v) { WriteBits({KvBlock::User, 20, 0, 2}, v == 1 ? 2 : 0); }

// Works on bits 2 and 3 as a pair: 0 sets bit 3 and clears bit 2, and any other value clears both.
void CKvConf::SetTimingControlBit3Inverted(int v) {
    WriteBits({KvBlock::User, 20, 2, 2}, v == 0 ? 2 : 0);
}

double CKvConf::GetDeploymentTime() const {
    const uint8_t* c = m_user + 48;  // minute, second, day, hour, year, month
    // The year is stored with two digits. Below 90 it belongs to this century, so 89 is 2089 and
    // 90 is 1990. Fields that form no valid date give 0.0.
    const int yy = BcdToInt(c[4]);
    double date = 0.0;
    if (!FieldsToOleDate(yy < 90 ? 2000 + yy : 1900 + yy, BcdToInt(c[5]), BcdToInt(c[2]),
                         BcdToInt(c[3]), BcdToInt(c[0]), BcdToInt(c[1]), date))
        return 0.0;
    return date;
}

void CKvConf::SetDeploymentTime(double oleDate) {
    int y = -1, mo = -1, d = -1, h = -1, mi = -1, s = -1;
    // A date that cannot be converted turns every field into -1, which IntToBcd stores as 0x99.
    // The month then reads as 99, and GetDeploymentTime returns 0.0 for such a block.
    if (!OleDateToFields(oleDate, y, mo, d, h, mi, s)) y = mo = d = h = mi = s = -1;
    uint8_t* c = m_user + 48;
    c[0] = IntToBcd(mi);
    c[1] = IntToBcd(s);
    c[2] = IntToBcd(d);
    c[3] = IntToBcd(h);
    // The century is dropped, so only years from 1990 to 2089 come back unchanged from
    // GetDeploymentTime.
    c[4] = IntToBcd(y < 0 ? -1 : y % 100);
    c[5] = IntToBcd(mo);
}

double CKvConf::GetUserSoundSpeed() const {
    // Rounded to whole metres per second, which hides the step of the stored word: 1480 is stored
    // as 16166, which is 1480.04 and reads as 1480 again.
    return std::round(LoadU16LE(m_user + 60) * 1500.0 / 16384.0);
}

void CKvConf::SetUserSoundSpeed(double metresPerSecond) {
    StoreU16LE(m_user + 60, RoundSaturate<uint16_t>(metresPerSecond * 16384.0 / 1500.0));
}

double CKvConf::GetSalinity() const { return LoadU16LE(m_user + 74) * 0.1; }

// Stores tenths, so 35 becomes 350. The sound speed table in the same block was calculated from
// the old salinity and has to follow.
void CKvConf::SetSalinity(double ppt) {
    StoreU16LE(m_user + 74, RoundSaturate<uint16_t>(ppt * 10.0));
    UpdateSoundSpeedTable();
}

int CKvConf::IsSamplingRate4Hz() const { return LoadU16LE(m_user + 12) == 0x80; }

void CKvConf::SetSamplingRate4Hz(int flag) {
    // Does nothing outside family 0, so the caller gets no sign that the setting was ignored.
    if (m_family == 0) StoreU16LE(m_user + 12, flag ? 0x80 : 0x200);
}

int CKvConf::GetDeploymentDays() const {
    const uint16_t days = LoadU16LE(m_user + 374);
    // A block without a value reads as 30 days, the same number that the default rows write.
    return days == 0 ? 30 : days;
}

void CKvConf::SetDeploymentDays(int days) { StoreU16LE(m_user + 374, static_cast<uint16_t>(days)); }

void CKvConf::AddPlanFileFlags(int flags) {
    // Flags are only added to those already there; no value passed here can clear one.
    StoreU16LE(m_user + 466, static_cast<uint16_t>(LoadU16LE(m_user + 466) | flags));
}

int CKvConf::GetWaveSamplingRateCode() const {
    const uint16_t w = LoadU16LE(m_user + 436);
    // Bit 6 takes precedence over bit 0, so a word with both set reads as code 2.
    if (w & (1u << 6)) return 2;
    return (w & 1u) ? 1 : 0;
}

void CKvConf::SetWaveSamplingRateCode(int code) {
    // Both bits are cleared first, so the codes exclude each other, and anything other than 1 or 2
    // leaves code 0. The remaining bits, among them the cell mode, are kept.
    uint16_t w = LoadU16LE(m_user + 436) & ~static_cast<uint16_t>(0x41);
    if (code == 2) w |= 1u << 6;
    if (code == 1) w |= 1u;
    StoreU16LE(m_user + 436, w);
}

void CKvConf::SetWaveSamplingRate075(int flag) {
    // A flag of 0 changes nothing. Going back to another rate takes SetWaveSamplingRateCode, which
    // clears the bit.
    if (flag) StoreU16LE(m_user + 436, LoadU16LE(m_user + 436) | (1u << 6));
}

int CKvConf::GetWaveCellMode() const {
    const uint16_t w = LoadU16LE(m_user + 436);
    // Bit 2 counts only together with bit 1: a word of 0x4 reads as mode 0 and 0x6 as mode 2.
    // SetWaveCellMode therefore sets both for mode 2.
    if (!(w & 0x2)) return 0;
    return (w & 0x4) ? 2 : 1;
}

void CKvConf::SetWaveCellMode(int code) {
    uint16_t w = LoadU16LE(m_user + 436) & ~static_cast<uint16_t>(0x6);
    if (code == 2) w |= 0x6;
    if (code == 1) w |= 0x2;
    StoreU16LE(m_user + 436, w);
}

double CKvConf::GetWaveCellPositionPercent() const {
    return std::round(LoadU16LE(m_user + 438) / 327.67);
}

void CKvConf::SetWaveCellPositionPercent(double percent) {
    // 327.67 steps make one percent, so 100 is stored as 32767. 10 becomes 3276.7, is stored as
    // 3277 and reads as 10 again after rounding.
    StoreU16LE(m_user + 438, RoundSaturate<uint16_t>(percent * 327.67));
}

int CKvConf::GetWaveSamplingRate() const {
    const uint16_t w = LoadU16LE(m_user + 454);
    // The newer instruments use the whole word, the others only its lowest bit. The hardware
    // serial decides which, so the hardware block has to be loaded before this value is read or
    // set.
    return IsQv3rtInstrument() ? w : (w & 1);
}

void CKvConf::SetWaveSamplingRate(int rate) {
    if (IsQv3rtInstrument())
        StoreU16LE(m_user + 454, static_cast<uint16_t>(rate));
    else
        WriteBits({KvBlock::User, 454, 0, 1}, rate == 1);
}

namespace {
// Ping count of the long-range terms: halved when System11 bit 5 is set.
int LongRangePings(const CKvConf& c) {
    int pings = c.GetNumberOfPings();
    // The division drops a remainder: 5 pings count as 2, and 1 ping as 0, which makes both terms
    // 0.
    if (c.IsSystem11Bit5()) pings /= 2;
    return pings;
}
}  // namespace

double CKvConf::GetLongRangeTermH() const {
    // The stored word counts tenths per ping, resolved by the sine of the fixed angle: a word of
    // 100 with 10 pings gives 0.4226 * 100 * 10 * 0.1 = 42.26.
    return std::sin(kLongRangeAngleRad) * LoadU16LE(m_user + 444) * LongRangePings(*this) * 0.1;
}

void CKvConf::SetLongRangeTermH(double x) {
    // The word is stored per ping, so the ping count and System11 bit 5 must be set first.
    // Changing either afterwards changes the term that is read back.
    const int pings = LongRangePings(*this);
    // No pings: there is no term to encode, so the word becomes 0.
    const double raw = pings == 0 ? 0.0 : x * 10.0 / pings / std::sin(kLongRangeAngleRad);
    StoreU16LE(m_user + 444, SaturateCast<uint16_t>(raw));
}

double CKvConf::GetLongRangeTermV() const {
    // The factor 100 here is undone by the 0.01 in SetLongRangeTermV, and 0.0478 is the value of
    // one step of the word. The two functions must keep the same constants.
    return std::cos(kLongRangeAngleRad) * LoadU16LE(m_user + 452) * 0.0478 * LongRangePings(*this) *
           100.0;
}

void CKvConf::SetLongRangeTermV(double x) {
    // The ping count is tested for 0 before it is used as a divisor; the stored word is then 0, as
    // in SetLongRangeTermH.
    const int pings = LongRangePings(*this);
    const double raw =
        pings == 0 ? 0.0 : x * 0.01 / pings / (std::cos(kLongRangeAngleRad) * 0.0478);
    StoreU16LE(m_user + 452, SaturateCast<uint16_t>(raw));
}

void CKvConf::GetPollixenSystem39Words(uint16_t words[4]) const {
    // Four words in a row, at 468, 470, 472 and 474, handed over without scaling; the caller's
    // array must hold all four.
    for (int i = 0; i < 4; ++i) words[i] = LoadU16LE(m_user + 468 + 2 * i);
}

void CKvConf::SetPollixenSystem39Words(const uint16_t words[4]) {
    for (int i = 0; i < 4; ++i) StoreU16LE(m_user + 468 + 2 * i, words[i]);
}

void CKvConf::GetDistanceSettings(int16_t words[12]) const {
    // The cast restores the sign: a stored 0xFFA4 is 65444 as an unsigned word and -92 here.
    for (int i = 0; i < 12; ++i) words[i] = static_cast<int16_t>(LoadU16LE(m_user + 486 + 2 * i));
}

void CKvConf::SetDistanceSettings(const int16_t words[12]) {
    // All twelve words are replaced at once, and negative values are stored in two's complement.
    // As with the other setters, the checksum follows when the block is next handed out.
    for (int i = 0; i < 12; ++i) StoreU16LE(m_user + 486 + 2 * i, static_cast<uint16_t>(words[i]));
}
