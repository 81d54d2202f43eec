// The binary archive of the workspace file and of the objects stored in it.
//
// The forms are those of the class library's archive, kept byte for byte so
// that workspace files stay readable: integers and doubles little-endian,
// floats as IEEE singles, booleans either one byte or four (each object says
// which), and strings as a length prefix and the bytes without terminator.
// The prefix is one byte for a length below 255; else 0xFF and a 16-bit
// length below 0xFFFE; else 0xFF, 0xFFFF and a 32-bit length.
//
// A load never reads past the bytes it has: running short throws
// CArchiveError, the one exception that may leave a workspace load.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class CArchiveError : public std::runtime_error {
  public:
    enum Cause { EndOfFile, BadFormat, WriteFailed };
    CArchiveError(Cause cause, const std::string& what)
        : std::runtime_error(what), m_cause(cause) {}
    Cause GetCause() const { return m_cause; }

  private:
    Cause m_cause;
};

class CArchive {
  public:
    // A storing archive that collects bytes in memory.
    CArchive();
    // A loading archive over a copy of the given bytes.
    CArchive(const void* data, size_t size);

    bool IsStoring() const { return m_storing; }
    bool IsLoading() const { return !m_storing; }

    // Storing.
    void WriteU8(uint8_t v);
    void WriteI16(int16_t v) { WriteU16(static_cast<uint16_t>(v)); }
    void WriteU16(uint16_t v);
    void WriteI32(int32_t v) { WriteU32(static_cast<uint32_t>(v)); }
    void WriteU32(uint32_t v);
    void WriteI64(int64_t v);
    void WriteF32(float v);
    void WriteF64(double v);
    void WriteBool1(bool v) { WriteU8(v ? 1 : 0); }
    void WriteBool4(bool v) { WriteI32(v ? 1 : 0); }
    void WriteString(const std::string& s);
    void WriteBytes(const void* p, size_t n);
    // The count of a stored list: 16 bits below 0xFFFF, else 0xFFFF and 32 bits.
    void WriteCount(uint32_t n);

    // Loading: each throws CArchiveError when the bytes run short.
    uint8_t ReadU8();
    int16_t ReadI16() { return static_cast<int16_t>(ReadU16()); }
    uint16_t ReadU16();
    int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
    uint32_t ReadU32();
    int64_t ReadI64();
    float ReadF32();
    double ReadF64();
    bool ReadBool1() { return ReadU8() != 0; }
    bool ReadBool4() { return ReadI32() != 0; }
    std::string ReadString();
    void ReadBytes(void* p, size_t n);
    uint32_t ReadCount();

    // The bytes written so far (storing) or held (loading).
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    size_t Position() const { return m_pos; }
    size_t Remaining() const { return m_bytes.size() - m_pos; }

    // Files: a whole archive is written atomically (temporary name, then
    // rename) and read whole. Both throw CFileError on failure.
    void SaveToFile(const std::string& path) const;
    static CArchive LoadFromFile(const std::string& path);

  private:
    const uint8_t* Take(size_t n);

    bool m_storing;
    std::vector<uint8_t> m_bytes;
    size_t m_pos = 0;
};
