/*
 * Turns values into a growing byte vector and back again. While storing, each value is laid out in
 * a fixed byte order and appended to m_bytes; while loading, each read moves m_pos forward through
 * Take, which holds the single check against the end. Nothing in the bytes tells one field from
 * the next, so values must be read in the order and widths in which they were written. A file is
 * written from the finished vector and read whole before any value is taken from it.
 */
#include "platform/base/archive.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/base/atomicfile.h"
#include "platform/base/bytes.h"
#include "platform/base/fileerror.h"

CArchive::CArchive() : m_storing(true) {}

// Null data counts as zero bytes whatever the size says, so the first read of a value then throws
// EndOfFile.
CArchive::CArchive(const void* data, size_t size)
    : m_storing(false),
      m_bytes(static_cast<const uint8_t*>(data),
              static_cast<const uint8_t*>(data) + (data ? size : 0)) {}

void CArchive::WriteBytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    m_bytes.insert(m_bytes.end(), b, b + n);
}

void CArchive::WriteU8(uint8_t v) { m_bytes.push_back(v); }

void CArchive::WriteU16(uint16_t v) {
    uint8_t b[2];
    StoreU16LE(b, v);
    WriteBytes(b, 2);
}

void CArchive::WriteU32(uint32_t v) {
    uint8_t b[4];
    StoreU32LE(b, v);
    WriteBytes(b, 4);
}

void CArchive::WriteI64(int64_t v) {
    uint8_t b[8];
    StoreU64LE(b, static_cast<uint64_t>(v));
    WriteBytes(b, 8);
}

// The bits are copied, not converted: 1.0f is 0x3F800000 and is stored as 00 00 80 3F.
void CArchive::WriteF32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    WriteU32(u);
}

void CArchive::WriteF64(double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    WriteI64(static_cast<int64_t>(u));
}

void CArchive::WriteString(const std::string& s) {
    size_t n = s.size();
    // A length of 254 is stored as FE, 255 as FF FF 00, and 65534 as FF FF FF FE FF 00 00. The
    // 16-bit form stops short of 0xFFFE because ReadString takes that value for another kind of
    // string.
    if (n < 0xFF) {
        WriteU8(static_cast<uint8_t>(n));
    } else if (n < 0xFFFE) {
        WriteU8(0xFF);
        WriteU16(static_cast<uint16_t>(n));
    } else {
        WriteU8(0xFF);
        WriteU16(0xFFFF);
        if (n > 0xFFFFFFFFu)
            throw CArchiveError(CArchiveError::WriteFailed, "string too long for the archive");
        WriteU32(static_cast<uint32_t>(n));
    }
    WriteBytes(s.data(), n);
}

void CArchive::WriteCount(uint32_t n) {
    // 65535 itself needs the long form, since its 16-bit value is the mark that a 32-bit count
    // follows.
    if (n < 0xFFFF) {
        WriteU16(static_cast<uint16_t>(n));
    } else {
        WriteU16(0xFFFF);
        WriteU32(n);
    }
}

uint32_t CArchive::ReadCount() {
    uint16_t n = ReadU16();
    return n == 0xFFFF ? ReadU32() : n;
}

const uint8_t* CArchive::Take(size_t n) {
    // Comparing with what is left, instead of adding n to m_pos, cannot overflow for a huge n. The
    // position stays put when this throws.
    if (n > Remaining()) throw CArchiveError(CArchiveError::EndOfFile, "unexpected end of archive");
    const uint8_t* p = m_bytes.data() + m_pos;
    m_pos += n;
    return p;
}

void CArchive::ReadBytes(void* p, size_t n) {
    const uint8_t* src = Take(n);
    if (n) std::memcpy(p, src, n);
}

uint8_t CArchive::ReadU8() { return *Take(1); }
uint16_t CArchive::ReadU16() { return LoadU16LE(Take(2)); }
uint32_t CArchive::ReadU32() { return LoadU32LE(Take(4)); }
int64_t CArchive::ReadI64() { return static_cast<int64_t>(LoadU64LE(Take(8))); }

float CArchive::ReadF32() {
    uint32_t u = ReadU32();
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}

double CArchive::ReadF64() {
    uint64_t u = static_cast<uint64_t>(ReadI64());
    double v;
    std::memcpy(&v, &u, 8);
    return v;
}

std::string CArchive::ReadString() {
    uint32_t n = ReadU8();
    if (n == 0xFF) {
        n = ReadU16();
        if (n == 0xFFFE) {
            // The marker of a wide-character string, which this program never writes.
            throw CArchiveError(CArchiveError::BadFormat, "wide-character string in archive");
        }
        if (n == 0xFFFF) n = ReadU32();
    }
    // The length is checked before the string is allocated, so a false length of 4 GB in a short
    // file throws without asking for the memory.
    const uint8_t* p = Take(n);
    return std::string(reinterpret_cast<const char*>(p), n);
}

void CArchive::SaveToFile(const std::string& path) const {
    WriteFileAtomically(path, m_bytes.data(), m_bytes.size());
}

CArchive CArchive::LoadFromFile(const std::string& path) {
    std::vector<uint8_t> data = ReadWholeFile(path);
    return CArchive(data.data(), data.size());
}
