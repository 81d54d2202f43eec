// The program's log file, which a support request attaches to its mail.
//
// It receives nothing but the system-information headers of the support
// requests: each request appends one and closes the file, so that the mail
// client gets it whole. The file lives in the user's data folder (the
// application sets its path); its lines end with CR LF.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/base/textfile.h"

// What the header tells of the machine and the program.
struct SSystemInfo {
    std::string distribution;  // "Debian GNU/Linux 12 (bookworm)"
    std::string kernel;        // system name and release: "Linux 6.1.0-18-amd64"
    std::string machine;       // "x86_64"
    long processors = 0;
    uint64_t memoryMB = 0;  // physical memory, MiB
    std::string qtVersion;  // of the Qt the program runs on
    std::string program;    // name and version: "Marevisk Version 1.01.28"
};

// This machine's facts and the program's name and version.
SSystemInfo CollectSystemInfo(const std::string& program);
// The distribution's name from the text of an os-release file: PRETTY_NAME,
// else NAME and VERSION, else "Linux".
std::string DistributionFromOsRelease(const std::string& text);

class CLogFile {
  public:
    // The file's name in the user's data folder.
    static constexpr const char* kFileName = "OndrelLog.log";

    // No path (logging is off), no open file.
    CLogFile() = default;
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    // Stores the path of the file to write; true when it is not empty.
    bool SetLogPath(const std::string& path);
    const std::string& GetLogPath() const { return m_strLogPath; }

    // Appends the formatted text as it is (give lines their "\r\n"): the
    // file is opened when it is not open (created when missing, never
    // emptied) and stays open; the text is written at its end and flushed.
    // False without a path, or when the file cannot be opened or written;
    // after a write error the file is closed without further errors.
    // Writers are serialised.
    bool Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The header: the local date and time, the system, the processors and
    // memory, the Qt and program versions, one line each. The last Print's
    // result.
    bool WriteSystemInfo(const SSystemInfo& info);

    bool IsOpen() const;
    // The full path of the open file; empty while it is closed.
    std::string GetFilePath() const;
    void Close();

  private:
    void Abort();

    mutable std::mutex m_lock;
    std::string m_strLogPath;
    CTextFileWriter m_file;
    std::string m_strFilePath;
};
