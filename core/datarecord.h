// The base of the measurement record classes, and the one date-time text of
// their formatters.
//
// A record object decodes one kind of binary record at a time and can own
// the output text file of that kind: the raw-file converter opens it, lets
// the record classes format their lines into it and closes it around one
// conversion. The lock guards only that file; each object is used from one
// thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "core/systemtime.h"

// How the record formatters write a date and a time of day ("$PVSKC" and the
// other sentences, the log lines). One formatter serves every record class,
// so that the text files do not depend on the user's locale; tests install
// their own to pin a format.
class CDateTimeText {
  public:
    virtual ~CDateTimeText() = default;
    // The date part ("short date"): kDateTextFormat by default.
    virtual std::string FormatDate(const SYSTEMTIME& st) const;
    // The time of day to the second: "%H:%M:%S" by default, what " %X" gives
    // without the blank in the "C" locale.
    virtual std::string FormatTime(const SYSTEMTIME& st) const;
};

// The formatter in force (the default one unless a test installed another).
const CDateTimeText& GetDateTimeText();
// Installs a formatter; null restores the default. The caller keeps it alive
// while it is installed. Returns the one installed before (null for the
// default).
const CDateTimeText* SetDateTimeText(const CDateTimeText* formatter);
// The date, a blank and the time, as the sentences write it.
std::string FormatDateTimeText(const SYSTEMTIME& st);

// Installs a formatter for the lifetime of the object.
class CScopedDateTimeText {
  public:
    explicit CScopedDateTimeText(const CDateTimeText* formatter)
        : m_previous(SetDateTimeText(formatter)) {}
    ~CScopedDateTimeText() { SetDateTimeText(m_previous); }
    CScopedDateTimeText(const CScopedDateTimeText&) = delete;
    CScopedDateTimeText& operator=(const CScopedDateTimeText&) = delete;

  private:
    const CDateTimeText* m_previous;
};

class CDataRecord {
  public:
    // Bytes written between two flushes of the output file, and seconds.
    static constexpr int32_t kDefaultFlushThreshold = 2048;
    static constexpr int32_t kDefaultFlushInterval = 30;

    CDataRecord();
    virtual ~CDataRecord();
    CDataRecord(const CDataRecord&) = delete;
    CDataRecord& operator=(const CDataRecord&) = delete;

    // Opens the output file for writing, creating it: appending keeps what is
    // there and writes at its end, otherwise the file is emptied. `shared`
    // asked the platform to let other programs open it too; files on Linux
    // are never locked against others, so it changes nothing. On success the
    // full path is kept, the counter and the byte count are zeroed and the
    // last flush is now. False when the file cannot be opened (nothing
    // thrown); a file that was open before is closed first.
    bool Open(const std::string& path, bool append, bool shared);
    void Close();
    bool IsOpen() const;
    // The record's text written to the output file; returns the number of
    // bytes written. The base writes nothing and returns 0.
    virtual int32_t WriteRecord();

    // WriteRecord under the lock, flushing when more than the threshold of
    // bytes or more than the interval of seconds have gathered. A write error
    // closes the file and gives false; a closed file gives true.
    bool Write();
    // The local date, " %2.2d:%2.2d:%2.2d.%2.2d, " of hours, minutes, seconds
    // and hundredths of now, the text and "\r\n"; error handling as Write.
    bool WriteLogLine(const std::string& text);
    std::string GetPath() const;

  protected:
    // Writes bytes to the output file; false on an error (the file is then
    // closed) or when it is not open. For WriteRecord of the derived classes.
    bool WriteText(const std::string& text);

    std::string m_path;
    std::FILE* m_file = nullptr;
    int32_t m_counter = 0;
    int32_t m_flushThreshold = kDefaultFlushThreshold;
    int32_t m_bytesSinceFlush = 0;
    int32_t m_flushInterval = kDefaultFlushInterval;
    int32_t m_lastFlushTime = 0;  // seconds of the steady clock
    mutable std::recursive_mutex m_lock;
    int32_t m_spare = 0;

  private:
    void CloseLocked();
    bool FlushIfDueLocked();
};
