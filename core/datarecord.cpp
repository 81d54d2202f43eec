/*
 * Keeps one text output file per record object and writes to it under a lock, flushing by bytes
 * gathered or seconds passed. Open must succeed first; then Write calls the derived WriteRecord,
 * which can send its text through WriteText, while WriteLogLine builds a stamped line itself. Both
 * end in the same flush check. A failed write or flush closes the file, so a null m_file serves as
 * both the closed and the failed state. The date and time text comes from one process-wide
 * formatter that can be swapped.
 */
#include "core/datarecord.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/base/format.h"

namespace {

const CDateTimeText kDefaultDateTimeText;
// Null stands for the default formatter. The pointer is not owned, so a formatter must outlive its
// installation.
std::atomic<const CDateTimeText*> g_dateTimeText{nullptr};

// Steady clock, so setting the system time cannot upset the flush interval; only differences
// between two readings mean anything.
int32_t TickSeconds() {
    using namespace std::chrono;
    return static_cast<int32_t>(
        duration_cast<seconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

std::string CDateTimeText::FormatDate(const SYSTEMTIME& st) const {
    return FormatCalendar(st, kDateTextFormat);
}

std::string CDateTimeText::FormatTime(const SYSTEMTIME& st) const {
    return FormatCalendar(st, "%H:%M:%S");
}

const CDateTimeText& GetDateTimeText() {
    const CDateTimeText* f = g_dateTimeText.load();
    return f ? *f : kDefaultDateTimeText;
}

const CDateTimeText* SetDateTimeText(const CDateTimeText* formatter) {
    return g_dateTimeText.exchange(formatter);
}

std::string FormatDateTimeText(const SYSTEMTIME& st) {
    const CDateTimeText& f = GetDateTimeText();
    return f.FormatDate(st) + " " + f.FormatTime(st);
}

CDataRecord::CDataRecord() = default;

CDataRecord::~CDataRecord() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    CloseLocked();
}

bool CDataRecord::Open(const std::string& path, bool append, bool shared) {
    (void)shared;  // no share modes on Linux: others may always open the file
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    CloseLocked();
    if (path.empty()) return false;
    // "a" would force every write to the end; "r+" keeps the contents and
    // lets us seek, but needs the file to exist.
    std::FILE* f = nullptr;
    if (append) {
        f = std::fopen(path.c_str(), "r+b");
        if (!f) f = std::fopen(path.c_str(), "w+b");
        // "r+b" starts at offset 0, so without this seek new text would overwrite the beginning of
        // the file.
        if (f && std::fseek(f, 0, SEEK_END) != 0) {
            std::fclose(f);
            f = nullptr;
        }
    } else {
        f = std::fopen(path.c_str(), "wb");
    }
    if (!f) return false;
    m_file = f;
    // With an error code, absolute reports failure instead of throwing, and the path is then kept
    // as given.
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    m_path = ec ? path : full.lexically_normal().string();
    m_counter = 0;
    m_bytesSinceFlush = 0;
    m_lastFlushTime = TickSeconds();
    return true;
}

void CDataRecord::Close() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    CloseLocked();
}

// The caller must hold m_lock. Clearing the pointer makes a second call do nothing.
void CDataRecord::CloseLocked() {
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

bool CDataRecord::IsOpen() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_file != nullptr;
}

int32_t CDataRecord::WriteRecord() { return 0; }

// Does not add to m_bytesSinceFlush: Write counts what WriteRecord returns, and WriteLogLine
// counts its own line.
bool CDataRecord::WriteText(const std::string& text) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_file) return false;
    if (text.empty()) return true;
    if (std::fwrite(text.data(), 1, text.size(), m_file) != text.size()) {
        CloseLocked();
        return false;
    }
    return true;
}

bool CDataRecord::FlushIfDueLocked() {
    if (!m_file) return true;
    const int32_t now = TickSeconds();
    // Both limits are strict: with the defaults, 2048 bytes or 30 seconds do not flush, 2049 or 31
    // do. Time is checked only after a write, so an idle file is not flushed.
    if (m_bytesSinceFlush > m_flushThreshold || now - m_lastFlushTime > m_flushInterval) {
        if (std::fflush(m_file) != 0) {
            CloseLocked();
            return false;
        }
        m_bytesSinceFlush = 0;
        m_lastFlushTime = now;
    }
    return true;
}

bool CDataRecord::Write() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_file) return true;
    // WriteRecord may call WriteText, which locks again; this needs the recursive mutex.
    const int32_t n = WriteRecord();
    if (!m_file) return false;  // the derived write failed and closed the file
    if (n > 0) m_bytesSinceFlush += n;
    return FlushIfDueLocked();
}

bool CDataRecord::WriteLogLine(const std::string& text) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_file) return true;
    const CSystemTime now = CSystemTime::GetUtcNow();
    std::string line = GetDateTimeText().FormatDate(now);
    // Hundredths are cut, not rounded: 987 ms prints as 98.
    StrAppendFormat(line, " %2.2d:%2.2d:%2.2d.%2.2d, ", now.wHour, now.wMinute, now.wSecond,
                    now.wMilliseconds / 10);
    line += text;
    line += "\r\n";
    if (!WriteText(line)) return false;
    m_bytesSinceFlush += static_cast<int32_t>(line.size());
    return FlushIfDueLocked();
}

std::string CDataRecord::GetPath() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_path;
}
