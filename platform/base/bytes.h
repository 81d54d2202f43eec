// Bounded little-endian access to byte buffers read from files.
//
// Every size, count and offset that comes from a file is untrusted: a read
// outside the buffer is reported (false, or the caller's fallback) and never
// performed. Values are assembled byte by byte, so no unaligned access and no
// dependence on the host's byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

// Unchecked loads and stores for code that has already bounded the range.
inline uint16_t LoadU16LE(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 would not fit
// a signed int. The bytes 78 56 34 12 give 0x12345678.
inline uint32_t LoadU32LE(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
// The low half comes first, as the low byte does within each half.
inline uint64_t LoadU64LE(const uint8_t* p) {
    return static_cast<uint64_t>(LoadU32LE(p)) | (static_cast<uint64_t>(LoadU32LE(p + 4)) << 32);
}
inline void StoreU16LE(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
// Byte i receives bits 8*i to 8*i+7, and the cast drops everything above them.
inline void StoreU32LE(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void StoreU64LE(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A view of a buffer it does not own, which must outlive the reader and every reader made by Sub.
// Each read names its own offset; there is no position to keep, so reads can come in any order and
// do not affect one another.
class CByteReader {
public:
    CByteReader() = default;
    CByteReader(const void* data, size_t size)
        : m_data(static_cast<const uint8_t*>(data)), m_size(data ? size : 0) {}
    explicit CByteReader(std::span<const uint8_t> s) : CByteReader(s.data(), s.size()) {}

    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }

    // True when [offset, offset + length) lies inside the buffer (overflow-safe).
    bool Has(size_t offset, size_t length) const {
        // The subtraction cannot wrap once the first test has passed, while offset + length could.
        // With 10 bytes, offset 8 and length 3 fail because 3 > 2; offset 10 with length 0 still
        // fits.
        return offset <= m_size && length <= m_size - offset;
    }
    // The sub-range, or an empty reader when it does not fit.
    CByteReader Sub(size_t offset, size_t length) const {
        // A range that does not fit looks the same as an empty one, and reading a value from
        // either fails. Call Has first where the difference matters.
        return Has(offset, length) ? CByteReader(m_data + offset, length) : CByteReader();
    }

    // On failure v keeps its old value; this holds for all the typed reads below.
    bool ReadU8(size_t off, uint8_t& v) const { return Get(off, 1, [&](const uint8_t* p) { v = p[0]; }); }
    bool ReadI8(size_t off, int8_t& v) const {
        return Get(off, 1, [&](const uint8_t* p) { v = static_cast<int8_t>(p[0]); });
    }
    bool ReadU16(size_t off, uint16_t& v) const { return Get(off, 2, [&](const uint8_t* p) { v = LoadU16LE(p); }); }
    bool ReadI16(size_t off, int16_t& v) const {
        // The cast reinterprets the sign bit, so FF FF reads as -1.
        return Get(off, 2, [&](const uint8_t* p) { v = static_cast<int16_t>(LoadU16LE(p)); });
    }
    bool ReadU32(size_t off, uint32_t& v) const { return Get(off, 4, [&](const uint8_t* p) { v = LoadU32LE(p); }); }
    bool ReadI32(size_t off, int32_t& v) const {
        return Get(off, 4, [&](const uint8_t* p) { v = static_cast<int32_t>(LoadU32LE(p)); });
    }
    bool ReadF32(size_t off, float& v) const {
        return Get(off, 4, [&](const uint8_t* p) {
            uint32_t u = LoadU32LE(p);
            // The bits are copied through an integer, which keeps the byte order independent of
            // the host and passes NaN patterns on as they are.
            std::memcpy(&v, &u, 4);
        });
    }
    bool ReadF64(size_t off, double& v) const {
        return Get(off, 8, [&](const uint8_t* p) {
            uint64_t u = LoadU64LE(p);
            std::memcpy(&v, &u, 8);
        });
    }
    bool ReadBytes(size_t off, void* out, size_t n) const {
        // All or nothing: when the range is too long, no part of it is copied.
        if (!Has(off, n)) return false;
        // With n of 0 the pointers may be null, which memcpy does not allow even for no bytes.
        if (n) std::memcpy(out, m_data + off, n);
        return true;
    }

    // Value-or-fallback forms for formatters that print a missing marker.
    uint8_t U8(size_t off, uint8_t def = 0) const { uint8_t v; return ReadU8(off, v) ? v : def; }
    // v is left unset and is looked at only after a successful read. A stored value equal to def
    // cannot be told from a missing one.
    int8_t I8(size_t off, int8_t def = 0) const { int8_t v; return ReadI8(off, v) ? v : def; }
    uint16_t U16(size_t off, uint16_t def = 0) const { uint16_t v; return ReadU16(off, v) ? v : def; }
    int16_t I16(size_t off, int16_t def = 0) const { int16_t v; return ReadI16(off, v) ? v : def; }
    uint32_t U32(size_t off, uint32_t def = 0) const { uint32_t v; return ReadU32(off, v) ? v : def; }
    int32_t I32(size_t off, int32_t def = 0) const { int32_t v; return ReadI32(off, v) ? v : def; }
    float F32(size_t off, float def = 0.0f) const { float v; return ReadF32(off, v) ? v : def; }
    double F64(size_t off, double def = 0.0) const { double v; return ReadF64(off, v) ? v : def; }

private:
    // The bounds check that the typed reads share. f runs only when n bytes are present at off and
    // must not touch more than those n.
    template <class F>
    bool Get(size_t off, size_t n, F&& f) const {
        if (!Has(off, n)) return false;
        f(m_data + off);
        return true;
    }

    // A default reader is null with size 0, so only an empty range at offset 0 fits in it.
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

// The writing counterpart of CByteReader: it overwrites bytes of a buffer owned elsewhere and
// never grows it. Null data again counts as size 0, so every typed write then returns false.
class CByteWriter {
public:
    CByteWriter(void* data, size_t size) : m_data(static_cast<uint8_t*>(data)), m_size(data ? size : 0) {}
    explicit CByteWriter(std::span<uint8_t> s) : CByteWriter(s.data(), s.size()) {}

    uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    bool Has(size_t offset, size_t length) const {
        return offset <= m_size && length <= m_size - offset;
    }

    bool PutU8(size_t off, uint8_t v) { return Put(off, 1, [&](uint8_t* p) { p[0] = v; }); }
    // The conversion to unsigned keeps the bit pattern: -2 is stored as FE.
    bool PutI8(size_t off, int8_t v) { return PutU8(off, static_cast<uint8_t>(v)); }
    bool PutU16(size_t off, uint16_t v) { return Put(off, 2, [&](uint8_t* p) { StoreU16LE(p, v); }); }
    bool PutI16(size_t off, int16_t v) { return PutU16(off, static_cast<uint16_t>(v)); }
    bool PutU32(size_t off, uint32_t v) { return Put(off, 4, [&](uint8_t* p) { StoreU32LE(p, v); }); }
    bool PutI32(size_t off, int32_t v) { return PutU32(off, static_cast<uint32_t>(v)); }
    bool PutF32(size_t off, float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return PutU32(off, u);
    }
    bool PutF64(size_t off, double v) {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        // Goes to Put directly, as there is no 64-bit integer form to pass the bits to.
        return Put(off, 8, [&](uint8_t* p) { StoreU64LE(p, u); });
    }
    bool PutBytes(size_t off, const void* in, size_t n) {
        // A block that does not fit is refused whole, and the buffer stays unchanged.
        if (!Has(off, n)) return false;
        if (n) std::memcpy(m_data + off, in, n);
        return true;
    }

private:
    template <class F>
    bool Put(size_t off, size_t n, F&& f) {
        // Checked before f runs, so a failed write never leaves a value half stored.
        if (!Has(off, n)) return false;
        f(m_data + off);
        return true;
    }

    uint8_t* m_data;
    size_t m_size;
};
