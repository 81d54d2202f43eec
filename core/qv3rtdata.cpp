/*
 * Checks and unpacks records that start with the 10-byte header. The three validity tests build on
 * one another: the string test needs a valid record, and that needs a valid header, so they act on
 * the data size only after the header checksum has matched. The text, string id and length readers
 * run no checksum, so a caller that needs one tests the record first.
 */
#include "core/qv3rtdata.h"

#include "platform/base/bytes.h"

namespace {

constexpr uint16_t kChecksumSeed = 0xB58C;
// Offsets in the record header.
constexpr size_t kDataSizeAt = 4;
constexpr size_t kDataChecksumAt = 6;
constexpr size_t kHeaderChecksumAt = 8;
constexpr size_t kChecksummedHeaderBytes = 8;

// Takes no locale and accepts a negative char, which std::isspace does not.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

// The 32-bit sum cannot overflow, as count allows at most 32767 words and one odd byte; the cast
// then reduces it modulo 65536. Bytes 01 02 03 give 0xB58C + 0x0201 + 0x0300 = 0xBA8D.
uint16_t CQv3rtData::CalcChecksum(const uint8_t* bytes, uint16_t count) {
    uint32_t sum = kChecksumSeed;
    const size_t words = count / 2;
    for (size_t i = 0; i < words; ++i) sum += LoadU16LE(bytes + 2 * i);
    if (count & 1) sum += static_cast<uint32_t>(bytes[count - 1]) << 8;
    return static_cast<uint16_t>(sum);
}

bool CQv3rtData::IsHeaderValid(const uint8_t* record, size_t available) {
    if (!record || available < kHeaderSize) return false;
    if (record[0] != kSync || record[1] != kHeaderSize) return false;
    return CalcChecksum(record, kChecksummedHeaderBytes) == LoadU16LE(record + kHeaderChecksumAt);
}

bool CQv3rtData::IsRecordValid(const uint8_t* record, size_t available) {
    if (!IsHeaderValid(record, available)) return false;
    const uint16_t dataSize = LoadU16LE(record + kDataSizeAt);
    // IsHeaderValid has made sure of 10 bytes, so the subtraction cannot wrap.
    if (available - kHeaderSize < dataSize) return false;
    return CalcChecksum(record + kHeaderSize, dataSize) == LoadU16LE(record + kDataChecksumAt);
}

bool CQv3rtData::IsValidStringRecord(const uint8_t* record, size_t available) {
    return IsRecordValid(record, available) && record[2] == kStringRecordId;
}

bool CQv3rtData::IsStringId12(const uint8_t* record, size_t available) {
    return record && available > kHeaderSize && record[kHeaderSize] == 0x12;
}

bool CQv3rtData::GetStringRecordText(const uint8_t* record, size_t available, std::string& text) {
    if (!record || available <= kHeaderSize) return false;
    const uint8_t stringId = record[kHeaderSize];
    if (stringId != 0x10 && stringId != 0x11 && stringId != 0x12) return false;
    // The text may not run on into the next record.
    size_t end = available;
    const size_t recordEnd = kHeaderSize + LoadU16LE(record + kDataSizeAt);
    if (recordEnd < end) end = recordEnd;
    const size_t textStart = kHeaderSize + 1;
    const char* base = reinterpret_cast<const char*>(record);
    const char* first = base + textStart;
    // A data size of 0 puts end at 10, before textStart at 11; last then falls back to first and
    // the text is empty.
    const char* last = base + (end > textStart ? end : textStart);
    const char* p = first;
    while (p < last && *p != '\0') ++p;
    last = p;
    while (first < last && IsSpace(*first)) ++first;
    while (last > first && IsSpace(last[-1])) --last;
    text.assign(first, last);
    return true;
}

size_t CQv3rtData::GetRecordLength(const uint8_t* record, size_t available) {
    if (!record || available < kHeaderSize) return 0;
    return kHeaderSize + LoadU16LE(record + kDataSizeAt);
}

CSystemTime CQv3rtData::DecodeRecordTime(uint64_t timeBytes) {
    auto byte = [timeBytes](int i) { return static_cast<uint16_t>((timeBytes >> (8 * i)) & 0xFF); };
    SYSTEMTIME st{};
    st.wYear = static_cast<uint16_t>(1900 + byte(0));
    st.wMonth = static_cast<uint16_t>(byte(1) + 1);
    st.wDay = byte(2);
    st.wHour = byte(3);
    st.wMinute = byte(4);
    st.wSecond = byte(5);
    // The top two bytes: a count of 4567 becomes 456 ms.
    st.wMilliseconds = static_cast<uint16_t>(((timeBytes >> 48) & 0xFFFF) / 10);
    return CSystemTime(&st);
}
