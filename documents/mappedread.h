// One mapped read of a data file, the way every data document reads: the
// file mapped read-only without a mapping name (so that every reader of
// every running instance shares the one lock), the lock taken, a record
// cursor over the view; the lock released and the file closed when the
// object goes. Nothing stays mapped beyond the call that made the object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/memmapfile.h"

class CMappedRead {
  public:
    CMappedRead() = default;
    ~CMappedRead() { Close(); }
    CMappedRead(const CMappedRead&) = delete;
    CMappedRead& operator=(const CMappedRead&) = delete;

    // Maps and locks the file and puts a cursor over it (interval, beams
    // and cells as the cursor keeps them). False when the file cannot be
    // opened, mapped or locked; the application's out-of-memory message
    // speaks when the system reported lack of memory.
    bool Open(const std::string& path, int interval, int beams, int cells);
    // Unlocks and closes; nothing when not open.
    void Close();

    bool IsOpen() const { return m_buffer != nullptr; }
    // Valid while open.
    CKvDataBuffer& Buffer() { return *m_buffer; }
    const uint8_t* View() const { return m_view; }
    uint64_t Length() const { return m_length; }
    // The bytes of the view from p (a record the cursor returned) to its end.
    size_t Available(const uint8_t* p) const;
    // The offset of p from the start of the view.
    int64_t OffsetOf(const uint8_t* p) const { return p - m_view; }
    // True when a record could start at this offset: inside the view, with
    // room for a record header.
    bool HoldsRecordAt(int64_t offset) const;

  private:
    CMemMapFile m_file;
    std::unique_ptr<CKvDataBuffer> m_buffer;
    const uint8_t* m_view = nullptr;
    uint64_t m_length = 0;
};
