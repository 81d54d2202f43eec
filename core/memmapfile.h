// Mapped data files and the record cursor over their bytes.
//
// Plan and processed files are read by mapping the whole file and walking
// its classic records in place: a CMemMapFile on the stack, MapFile, Lock
// (which hands out the view), a CKvDataBuffer over the view, the cursor
// operations, Unlock. No data file stays mapped between calls.
//
// Every mapped read in every running instance of the program takes the one
// named lock "MUTEX" first, so reads never overlap.
#pragma once

#include <cstdint>
#include <ios>
#include <memory>
#include <streambuf>
#include <string>

#include "core/systemtime.h"
#include "platform/base/filemapping.h"

class CMemMapFile {
  public:
    // The time-out of Lock that waits without limit.
    static constexpr uint32_t kWaitForever = CNamedLock::kWaitForever;

    CMemMapFile() = default;
    ~CMemMapFile();
    CMemMapFile(const CMemMapFile&) = delete;
    CMemMapFile& operator=(const CMemMapFile&) = delete;

    // Maps the file at path, read-only. shareMode, sparse and security are
    // kept for the callers' sake and have no effect here: every file is
    // readable by other processes, and sparse files need no marking. A
    // length of 0 (or none) means the file's size. False, and everything
    // closed again, when the file is missing, empty or cannot be mapped, when
    // offset + length runs past the end of the file, when readOnly is 0 (this
    // mapping is never written) or when the lock cannot be had.
    bool MapFile(const std::string& path, int readOnly = 1, uint32_t shareMode = 0,
                 int nameTheMapping = 0, int sparse = 0, const uint64_t* offset = nullptr,
                 const uint64_t* length = nullptr, const void* security = nullptr);
    // The view over the open file and the named lock; used by MapFile. The
    // maximum size may not exceed the file, since the file is never grown.
    bool CreateMapping(const void* security, const uint64_t* maximumSize, const uint64_t* offset);

    // With flag set: the path with every '\' replaced by '_', upper-cased;
    // otherwise "".
    static std::string MakeMappingName(const std::string& path, int flag);
    // The mapping name followed by "MUTEX".
    std::string GetMutexName() const { return m_mappingName + "MUTEX"; }

    // Waits up to ms milliseconds (kWaitForever: without limit) for the lock
    // and returns the view; null when nothing is mapped or the wait fails.
    // The thread that holds the lock through one file gets it again at once
    // through another.
    const uint8_t* Lock(uint32_t ms);
    // Releases the acquisition of the last Lock; false when not held.
    bool Unlock();
    // Unlocks, unmaps and closes; the object can map again.
    void Close();

    const uint8_t* GetView() const { return m_view; }
    uint64_t GetViewLength() const { return m_viewLength; }
    bool IsReadOnly() const { return m_readOnly != 0; }
    bool IsHeld() const { return m_held; }
    const std::string& GetMappingName() const { return m_mappingName; }

  private:
    CFileMapping m_file;  // the open file and its mapping
    int m_readOnly = 1;
    const uint8_t* m_view = nullptr;
    std::string m_mappingName;
    bool m_held = false;
    std::unique_ptr<CNamedLock> m_mutex;
    uint64_t m_viewLength = 0;
};

namespace veskor {

// A read-only stream buffer over one memory block of any 64-bit length. The
// base class keeps the length of its get area in an int, so the get area
// (the window) covers at most 1 GiB of the block and is moved when a seek or
// a cursor move leaves it. The get pointer is the read position.
template <class CharT>
class memorybuf : public std::basic_streambuf<CharT> {
    using base = std::basic_streambuf<CharT>;

  public:
    using typename base::char_type;
    using typename base::int_type;
    using typename base::off_type;
    using typename base::pos_type;
    using typename base::traits_type;

    memorybuf(const CharT* data, uint64_t length)
        : m_begin(data), m_end(data ? data + length : data) {
        this->setbuf(const_cast<CharT*>(m_begin), static_cast<std::streamsize>(m_end - m_begin));
    }

  protected:
    int_type pbackfail(int_type c) override {
        const CharT* p = this->gptr();
        if (p == m_begin) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof()) &&
            !traits_type::eq_int_type(c, traits_type::to_int_type(p[-1])))
            return traits_type::eof();
        MoveTo(p - 1);
        return traits_type::to_int_type(p[-1]);
    }
    std::streamsize showmanyc() override { return m_end - this->gptr(); }
    int_type underflow() override {
        const CharT* p = this->gptr();
        if (p >= m_end) return traits_type::eof();
        if (p >= this->egptr()) MoveTo(p);  // left the window: move it
        return traits_type::to_int_type(*p);
    }
    int_type uflow() override {
        int_type c = underflow();
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            this->setg(this->eback(), this->gptr() + 1, this->egptr());
        return c;
    }
    pos_type seekoff(off_type off, std::ios_base::seekdir way,
                     std::ios_base::openmode which = std::ios_base::in) override {
        const off_type length = m_end - m_begin;
        off_type from;
        if (way == std::ios_base::beg)
            from = 0;
        else if (way == std::ios_base::cur)
            from = this->gptr() - m_begin;
        else if (way == std::ios_base::end)
            from = length;
        else
            return pos_type(off_type(-1));
        // off comes from the caller: test it without overflowing.
        if (off < -from || off > length - from) return pos_type(off_type(-1));
        return seekpos(pos_type(from + off), which);
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode = std::ios_base::in) override {
        const off_type target = off_type(pos);
        if (target < 0 || target > m_end - m_begin) return pos_type(off_type(-1));
        MoveTo(m_begin + target);
        return pos;
    }
    // On the first call the window starts at p and covers min(1 GiB, n)
    // bytes. Later calls move the read position to p, keeping the window when
    // p lies inside it and centring a new one on p otherwise.
    base* setbuf(CharT* p, std::streamsize n) override {
        // Only positions inside the block are taken (pubsetbuf is public).
        const auto at = reinterpret_cast<uintptr_t>(p);
        if (at < reinterpret_cast<uintptr_t>(m_begin) || at > reinterpret_cast<uintptr_t>(m_end))
            return this;
        if (m_window == 0) {
            m_window = n < 0 ? 0 : n < kMaxWindow ? n : kMaxWindow;
            this->setg(p, p, p + m_window);
        } else if (p >= this->eback() && p - this->eback() <= m_window) {
            this->setg(this->eback(), p, this->egptr());
        } else {
            const off_type offset = p - m_begin;
            const off_type first = offset > m_window / 2 ? offset - m_window / 2 : 0;
            const off_type length = m_end - m_begin;
            const off_type last = length - first > m_window ? first + m_window : length;
            CharT* b = const_cast<CharT*>(m_begin);
            this->setg(b + first, p, b + last);
        }
        return this;
    }

    // Moves the read position anywhere in [block start, block end].
    void MoveTo(const CharT* p) { setbuf(const_cast<CharT*>(p), m_window); }

    static constexpr off_type kMaxWindow = 0x40000000;  // 1 GiB
    const CharT* m_begin;
    const CharT* m_end;
    off_type m_window = 0;  // 0 until the first setbuf with bytes
};

}  // namespace veskor

// The record cursor's state; the searches live in CKvDataBuffer.
class CMemDataBuffer : public veskor::memorybuf<char> {
  public:
    // interval: the data stream's interval in seconds (or 1), kept for the
    // callers; the cursor does not use it.
    CMemDataBuffer(const uint8_t* data, uint64_t length, int interval);
    ~CMemDataBuffer() override = default;

    // The null time here; the record cursor gives the times of its records.
    virtual CSystemTime GetFirstRecordTime(uint8_t wanted);
    virtual CSystemTime GetLastRecordTime(uint8_t wanted);
    // The record time of the bytes at the cursor (null when fewer than a
    // record header remain), kept as the cursor time.
    CSystemTime GetCurrentRecordTime();

    const uint8_t* GetCurrentRecord() const { return m_currentRecord; }
    std::streampos GetCurrentRecordPosition() const { return m_currentRecordPos; }
    uint64_t GetDataLength() const { return m_dataLength; }
    int GetInterval() const { return m_interval; }
    const CSystemTime& GetSearchTime() const { return m_searchTime; }
    const CSystemTime& GetCursorTime() const { return m_cursorTime; }
    // 0, or kStatusEnd once a search has run into an end of the block.
    int GetStatus() const { return m_status; }
    static constexpr int kStatusEnd = 2;

  protected:
    const uint8_t* Begin() const { return reinterpret_cast<const uint8_t*>(m_begin); }
    const uint8_t* End() const { return reinterpret_cast<const uint8_t*>(m_end); }
    const uint8_t* Cursor() const { return reinterpret_cast<const uint8_t*>(gptr()); }
    void SetCursor(const uint8_t* p) { MoveTo(reinterpret_cast<const char*>(p)); }

    const uint8_t* m_currentRecord = nullptr;
    std::streampos m_currentRecordPos = 0;
    uint64_t m_dataLength;
    int m_interval;
    CSystemTime m_searchTime;
    CSystemTime m_cursorTime;
    int m_status = 0;
};

// The cursor over the classic records of a mapped file. It finds the next or
// previous valid record of the wanted id, stepping one byte at a time over
// bytes that hold no valid record. Returned records point into the view and
// stay valid while it is mapped; the buffer owns nothing.
class CKvDataBuffer : public CMemDataBuffer {
  public:
    // The wanted id that takes every id of the record table.
    static constexpr uint8_t kAnyRecord = 255;

    // beams and cells are kept for the callers; the cursor does not use them.
    CKvDataBuffer(const uint8_t* data, uint64_t length, int interval, int beams, int cells);

    const uint8_t* FirstRecord(uint8_t wanted);
    // The next valid record of the wanted id from the cursor on, which then
    // stands right after it; null at the end. Records that start within the
    // last 10 bytes of the block are never returned.
    const uint8_t* NextRecord();
    const uint8_t* LastRecord(uint8_t wanted);
    // The valid record of the wanted id at or before the cursor, which then
    // stands one byte before it (a following NextRecord returns the same
    // record); null at the start.
    const uint8_t* PreviousRecord();
    // Leaves the cursor on the first record from the cursor on whose time is
    // at least 1 ms after t, so that NextRecord returns it; false when none.
    bool SeekFirstRecordAfter(uint8_t wanted, const CSystemTime& t);

    CSystemTime GetFirstRecordTime(uint8_t wanted) override;
    CSystemTime GetLastRecordTime(uint8_t wanted) override;

    // The cursor's offset from the block start.
    std::streampos Tell();
    // Moves the cursor to pos; false, and the cursor left alone, unless
    // 0 <= pos <= length.
    bool Seek(std::streampos pos);

    const uint8_t* GetData() const { return Begin(); }
    const uint8_t* GetCursor() const { return Cursor(); }
    uint8_t GetWantedType() const { return m_wanted; }
    // Changes the wanted id without moving the cursor: the next NextRecord
    // finds a record of the new id from where the cursor stands.
    void SetWantedType(uint8_t wanted) { m_wanted = wanted; }
    int GetBeams() const { return m_beams; }
    int GetCells() const { return m_cells; }

    // Equal to the wanted id, or any known id when the wanted id is 255.
    bool IsWantedType(uint8_t id) const;
    // The record sum over the first size/2 - 1 words equals the last word.
    static bool IsChecksumValid(const uint8_t* record, uint32_t size);

  private:
    // The size in bytes of the record accepted at p (sync, wanted id, size
    // and checksum, within the block); 0 when p holds none. p + 10 <= end.
    uint32_t AcceptAt(const uint8_t* p) const;
    // The first record accepted from p on that starts before end - 10; null
    // when none. size receives its size.
    const uint8_t* FindForward(const uint8_t* p, uint32_t& size) const;

    uint8_t m_wanted = kAnyRecord;
    int m_beams;
    int m_cells;
    // The cursor stands before the block's first byte, after PreviousRecord
    // returned the first byte's record; the pointer itself stays at the
    // block start, so nothing before the block is ever formed or read.
    bool m_beforeStart = false;
};
