/*
 * Maps a data file, takes its lock and sets a record cursor over the view. Open leaves the object
 * either holding all of these or none, and the bounds helpers answer 0 or false while no view is
 * held.
 */
#include "documents/mappedread.h"

#include <cerrno>

#include "documents/appservices.h"

namespace {
// Sync, id and size word: the least a record needs before the cursor
// can judge it.
constexpr uint64_t kRecordHeaderBytes = 4;
}  // namespace

bool CMappedRead::Open(const std::string& path, int interval, int beams, int cells) {
    Close();
    // Cleared so that the value read on failure comes from this attempt and not from an earlier
    // call.
    errno = 0;
    const uint8_t* view = nullptr;
    if (m_file.MapFile(path, 1, 0, 0, 0, nullptr, nullptr, nullptr))
        view = m_file.Lock(CMemMapFile::kWaitForever);
    if (!view) {
        // Copied before Close, which may change errno.
        const int error = errno;
        m_file.Close();
        GetApp().ShowOutOfMemoryMessage(error);
        return false;
    }
    m_view = view;
    m_length = m_file.GetViewLength();
    m_buffer = std::make_unique<CKvDataBuffer>(m_view, m_length, interval, beams, cells);
    return true;
}

void CMappedRead::Close() {
    // The cursor points into the view, so it goes before the lock and the mapping.
    m_buffer.reset();
    if (m_view) m_file.Unlock();
    m_file.Close();
    m_view = nullptr;
    m_length = 0;
}

size_t CMappedRead::Available(const uint8_t* p) const {
    if (!m_view || p < m_view || p > m_view + m_length) return 0;
    return static_cast<size_t>(m_view + m_length - p);
}

bool CMappedRead::HoldsRecordAt(int64_t offset) const {
    return m_view && offset >= 0 && static_cast<uint64_t>(offset) + kRecordHeaderBytes <= m_length;
}
