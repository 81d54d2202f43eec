#include "core/memmapfile.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <bit>
#include <cctype>
#include <cstring>

#include "core/recordframe.h"
#include "platform/base/bytes.h"
#include "platform/base/fileerror.h"

// ---------------------------------------------------------------------------
// CMemMapFile

CMemMapFile::~CMemMapFile() { Close(); }

bool CMemMapFile::MapFile(const std::string& path, int readOnly, uint32_t /*shareMode*/,
                          int nameTheMapping, int /*sparse*/, const uint64_t* offset,
                          const uint64_t* length, const void* security) {
    Close();
    m_readOnly = readOnly;
    if (!readOnly) {
        // Nothing writes through a mapped view; a writable one is refused
        // rather than handed out read-only.
        Close();
        return false;
    }
    try {
        m_file.Open(path);
    } catch (const CFileError&) {
        Close();
        return false;
    }
    uint64_t fileSize = m_file.Length();
    if (fileSize == 0) {
        Close();
        return false;
    }
    m_viewLength = length && *length != 0 ? *length : fileSize;
    m_mappingName = MakeMappingName(path, nameTheMapping);
    return CreateMapping(security, &fileSize, offset);
}

bool CMemMapFile::CreateMapping(const void* /*security*/, const uint64_t* maximumSize,
                                const uint64_t* offset) {
    if (!m_file.IsOpen()) {
        Close();
        return false;
    }
    const uint64_t fileSize = m_file.Length();
    const uint64_t maxSize = maximumSize && *maximumSize ? *maximumSize : fileSize;
    const uint64_t from = offset ? *offset : 0;
    // The view must lie inside the mapping, and the mapping inside the file.
    if (maxSize > fileSize || from > maxSize || m_viewLength > maxSize - from ||
        m_viewLength == 0) {
        Close();
        return false;
    }
    m_view = m_file.Data() + from;
    try {
        m_mutex = std::make_unique<CNamedLock>(GetMutexName());
    } catch (const CFileError&) {
        Close();
        return false;
    }
    return true;
}

std::string CMemMapFile::MakeMappingName(const std::string& path, int flag) {
    if (!flag) return {};
    std::string name = path;
    for (char& c : name) {
        if (c == '\\') c = '_';
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return name;
}

const uint8_t* CMemMapFile::Lock(uint32_t ms) {
    if (!m_view || !m_mutex) return nullptr;
    // A holder that died released its file lock with it, so a successful
    // wait always gives a usable view.
    if (!m_mutex->Lock(ms)) return nullptr;
    m_held = true;
    return m_view;
}

bool CMemMapFile::Unlock() {
    if (!m_held) return false;
    m_held = false;
    if (m_mutex) m_mutex->Unlock();
    return true;
}

void CMemMapFile::Close() {
    Unlock();
    m_view = nullptr;
    m_file.Close();
    m_mutex.reset();
    m_readOnly = 1;
    m_mappingName.clear();
    m_viewLength = 0;
}

// ---------------------------------------------------------------------------
// CMemDataBuffer

CMemDataBuffer::CMemDataBuffer(const uint8_t* data, uint64_t length, int interval)
    : veskor::memorybuf<char>(reinterpret_cast<const char*>(data), data ? length : 0),
      m_dataLength(length),
      m_interval(interval) {}

CSystemTime CMemDataBuffer::GetFirstRecordTime(uint8_t /*wanted*/) { return CSystemTime(); }

CSystemTime CMemDataBuffer::GetLastRecordTime(uint8_t /*wanted*/) { return CSystemTime(); }

CSystemTime CMemDataBuffer::GetCurrentRecordTime() {
    const uint8_t* p = Cursor();
    m_cursorTime = GetRecordTime(p, static_cast<size_t>(End() - p));
    return m_cursorTime;
}

// ---------------------------------------------------------------------------
// CKvDataBuffer

namespace {

// A candidate needs more than this many bytes from its first byte to the
// block end.
constexpr ptrdiff_t kTailBytes = 10;
// Id 0x36 is 24 bytes whatever its size word holds.
constexpr uint8_t kFixedSizeId = 0x36;
constexpr uint32_t kFixedSize = 24;

// IsKnownRecordType as a table, since the search asks it at every candidate.
const std::array<bool, 256>& KnownIds() {
    static const std::array<bool, 256> table = [] {
        std::array<bool, 256> t{};
        for (unsigned id = 0; id < 256; ++id) t[id] = IsKnownRecordType(id);
        return t;
    }();
    return table;
}

// The first p in [p, limit) that holds the sync byte followed by id (p[1]
// may be limit itself, which lies inside the block); limit when none. A
// search for one id skips the sync bytes of every other record and of the
// samples' data, which a search for the sync byte alone stops at.
const uint8_t* FindSyncAndId(const uint8_t* p, const uint8_t* limit, uint8_t id) {
#if defined(__SSE2__)
    const __m128i sync = _mm_set1_epi8(static_cast<char>(kRecordSync));
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(id));
    // Sixteen candidates read bytes p .. p + 16, all before limit + 1.
    while (limit - p >= 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        const int mask =
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, sync), _mm_cmpeq_epi8(b, wanted)));
        if (mask) return p + std::countr_zero(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    for (; p < limit; ++p)
        if (p[0] == kRecordSync && p[1] == id) return p;
    return limit;
}

}  // namespace

CKvDataBuffer::CKvDataBuffer(const uint8_t* data, uint64_t length, int interval, int beams,
                             int cells)
    : CMemDataBuffer(data, length, interval), m_beams(beams), m_cells(cells) {}

bool CKvDataBuffer::IsWantedType(uint8_t id) const {
    return m_wanted == kAnyRecord ? KnownIds()[id] : id == m_wanted;
}

bool CKvDataBuffer::IsChecksumValid(const uint8_t* record, uint32_t size) {
    const uint32_t words = size / 2;
    if (words == 0) return false;
    return CalcRecordChecksum(record, static_cast<int>(words - 1)) ==
           LoadU16LE(record + 2 * (words - 1));
}

uint32_t CKvDataBuffer::AcceptAt(const uint8_t* p) const {
    if (p[0] != kRecordSync || !IsWantedType(p[1])) return 0;
    uint32_t size;
    if (p[1] == kFixedSizeId) {
        size = kFixedSize;
    } else {
        const uint16_t word = LoadU16LE(p + 2);
        if (word == 0 || word == 0xFFFF) return 0;
        size = 2u * word;
    }
    if (size > static_cast<uint64_t>(End() - p)) return 0;
    return IsChecksumValid(p, size) ? size : 0;
}

const uint8_t* CKvDataBuffer::FindForward(const uint8_t* p, uint32_t& size) const {
    const uint8_t* end = End();
    if (end - p <= kTailBytes) return nullptr;
    const uint8_t* limit = end - kTailBytes;  // candidates start before it
    while (p < limit) {
        // Only sync bytes can start a record: skip to the next one at once,
        // or to the next one followed by the one id wanted.
        if (m_wanted == kAnyRecord) {
            p = static_cast<const uint8_t*>(
                std::memchr(p, kRecordSync, static_cast<size_t>(limit - p)));
            if (!p) return nullptr;
        } else {
            p = FindSyncAndId(p, limit, m_wanted);
            if (p == limit) return nullptr;
        }
        size = AcceptAt(p);
        if (size) return p;
        // A false candidate, also one whose size runs past the end of the
        // block: a valid record may still start in the bytes it claimed.
        ++p;
    }
    return nullptr;
}

const uint8_t* CKvDataBuffer::NextRecord() {
    m_beforeStart = false;
    const uint8_t* start = Cursor();
    uint32_t size = 0;
    const uint8_t* p = FindForward(start, size);
    if (!p) {
        // The search stops where the candidates end.
        const uint8_t* end = End();
        if (end - start > kTailBytes) SetCursor(end - kTailBytes);
        m_status = kStatusEnd;
        return nullptr;
    }
    m_currentRecord = p;
    m_currentRecordPos = std::streampos(p - Begin());
    SetCursor(p + size);
    return p;
}

const uint8_t* CKvDataBuffer::PreviousRecord() {
    const uint8_t* begin = Begin();
    const uint8_t* end = End();
    if (!m_beforeStart) {
        const uint8_t* p = Cursor();
        for (;;) {
            if (end - p >= kTailBytes && AcceptAt(p)) {
                m_currentRecord = p;
                m_currentRecordPos = std::streampos(p - begin);
                if (p == begin) {
                    m_beforeStart = true;
                    SetCursor(begin);
                } else {
                    SetCursor(p - 1);
                }
                return p;
            }
            if (p == begin) break;
            // Back to the previous sync byte; only those can start a record.
            do {
                --p;
            } while (p > begin && *p != kRecordSync);
        }
        SetCursor(begin);
        m_beforeStart = true;
    }
    m_status = kStatusEnd;
    return nullptr;
}

const uint8_t* CKvDataBuffer::FirstRecord(uint8_t wanted) {
    m_wanted = wanted;
    m_currentRecord = nullptr;
    Seek(0);
    return NextRecord();
}

const uint8_t* CKvDataBuffer::LastRecord(uint8_t wanted) {
    m_wanted = wanted;
    m_currentRecord = nullptr;
    Seek(std::streampos(static_cast<std::streamoff>(m_end - m_begin) - 1));
    return PreviousRecord();
}

bool CKvDataBuffer::SeekFirstRecordAfter(uint8_t wanted, const CSystemTime& t) {
    m_wanted = wanted;
    m_beforeStart = false;
    const uint8_t* end = End();
    const uint8_t* p = Cursor();
    uint32_t size = 0;
    while ((p = FindForward(p, size)) != nullptr) {
        if (GetRecordTime(p, static_cast<size_t>(end - p)).DiffMilliseconds(t) > 0) {
            m_currentRecord = p;
            m_currentRecordPos = std::streampos(p - Begin());
            m_searchTime = t;
            m_status = 0;
            SetCursor(p);
            return true;
        }
        p += size;
    }
    if (end - Cursor() > kTailBytes) SetCursor(end - kTailBytes);
    m_status = kStatusEnd;
    return false;
}

CSystemTime CKvDataBuffer::GetFirstRecordTime(uint8_t wanted) {
    const uint8_t* p = FirstRecord(wanted);
    return p ? GetRecordTime(p, static_cast<size_t>(End() - p)) : CSystemTime();
}

CSystemTime CKvDataBuffer::GetLastRecordTime(uint8_t wanted) {
    const uint8_t* p = LastRecord(wanted);
    return p ? GetRecordTime(p, static_cast<size_t>(End() - p)) : CSystemTime();
}

std::streampos CKvDataBuffer::Tell() {
    return pubseekoff(0, std::ios_base::cur, std::ios_base::in);
}

bool CKvDataBuffer::Seek(std::streampos pos) {
    if (pubseekpos(pos, std::ios_base::in) == std::streampos(std::streamoff(-1))) return false;
    m_beforeStart = false;
    return true;
}
