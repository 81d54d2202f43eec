/*
 * Gathers facts about the machine and writes them as a header to a text log that is only appended
 * to. CollectSystemInfo() fills a structure from the os-release file, uname and sysconf, and
 * WriteSystemInfo() formats it through Print(). A path must be set first, for Print() opens the
 * file itself when needed and gives false while the path is empty. One mutex guards path and file;
 * Abort() does not lock, so its callers must hold the mutex.
 */
#include "app/logfile.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <QtGlobal>
#include <cstdarg>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "platform/base/clock.h"
#include "platform/base/fileerror.h"
#include "platform/base/format.h"

namespace {

// The header is a few short lines.
constexpr size_t kLogBufferSize = 4096;

// The files that name the distribution, the first that exists counting.
constexpr const char* kOsReleaseFiles[] = {"/etc/os-release", "/usr/lib/os-release"};

// A value of an os-release line: in double or single quotes with
// backslash escapes, or bare.
std::string OsReleaseValue(std::string_view v) {
    // The size test keeps a single quote character from counting as both the opening and the
    // closing one.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        const char quote = v.front();
        v = v.substr(1, v.size() - 2);
        std::string out;
        for (size_t i = 0; i < v.size(); ++i) {
            // In double quotes a backslash is dropped and the character after it taken as it is,
            // so a\"b becomes a"b. In single quotes, or as the last character, the backslash
            // stays.
            if (quote == '"' && v[i] == '\\' && i + 1 < v.size()) ++i;
            out += v[i];
        }
        return out;
    }
    return std::string(v);
}

std::string ReadTextFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string DistributionFromOsRelease(const std::string& text) {
    std::string pretty, name, version;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        const std::string value = OsReleaseValue(std::string_view(line).substr(eq + 1));
        // Keys are compared whole, so VERSION_ID does not pass for VERSION. If a key occurs twice,
        // the later line counts.
        if (key == "PRETTY_NAME") pretty = value;
        if (key == "NAME") name = value;
        if (key == "VERSION") version = value;
    }
    if (!pretty.empty()) return pretty;
    if (!name.empty()) return version.empty() ? name : name + " " + version;
    return "Linux";
}

SSystemInfo CollectSystemInfo(const std::string& program) {
    SSystemInfo info;
    std::string osRelease;
    for (const char* path : kOsReleaseFiles)
        if (std::filesystem::exists(path)) {
            osRelease = ReadTextFile(path);
            break;
        }
    info.distribution = DistributionFromOsRelease(osRelease);
    utsname uts{};
    if (uname(&uts) == 0) {
        info.kernel = std::string(uts.sysname) + " " + uts.release;
        info.machine = uts.machine;
    }
    info.processors = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 for what it cannot tell, and the cast to unsigned would make that a huge
    // number, hence the test of both. For 4194304 pages of 4096 bytes the product is 2^34, and
    // shifting by 20 gives 16384 MB.
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        info.memoryMB = static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) >> 20;
    info.qtVersion = qVersion();
    info.program = program;
    return info;
}

// ---------------------------------------------------------------------------

bool CLogFile::SetLogPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_lock);
    // A file already open stays in use; the new path counts from the next opening, after Close()
    // or a failed write.
    m_strLogPath = path;
    return !m_strLogPath.empty();
}

bool CLogFile::Print(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    const std::string text = StrFormatV(format, ap);
    va_end(ap);

    std::lock_guard<std::mutex> lock(m_lock);
    if (m_strLogPath.empty()) return false;
    try {
        if (!m_file.IsOpen()) {
            m_file.OpenForAppend(m_strLogPath, kLogBufferSize);
            // Made absolute on opening, so a later change of the working directory does not alter
            // what GetFilePath() reports.
            m_strFilePath = std::filesystem::absolute(m_strLogPath).string();
        }
        m_file.WriteBytes(text.data(), text.size());
        m_file.Flush();
    } catch (const std::exception&) {
        // The file is closed after a failure, so the next Print() tries to open it afresh.
        Abort();
        return false;
    }
    return true;
}

bool CLogFile::WriteSystemInfo(const SSystemInfo& info) {
    const std::time_t now = WallClock::to_time_t(ClockNow());
    std::tm t{};
    localtime_r(&now, &t);
    // tm_year counts from 1900 and tm_mon from 0. Print() locks the mutex itself, so it must not
    // be held here: a std::mutex cannot be locked twice by one thread.
    Print("Date: %04d-%02d-%02d Time: %02d:%02d:%02d\r\n", t.tm_year + 1900, t.tm_mon + 1,
          t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    Print("System: %s, kernel %s (%s)\r\n", info.distribution.c_str(), info.kernel.c_str(),
          info.machine.c_str());
    Print("%ld Processor(s), %llu MB memory\r\n", info.processors,
          static_cast<unsigned long long>(info.memoryMB));
    return Print("Qt %s, %s\r\n", info.qtVersion.c_str(), info.program.c_str());
}

bool CLogFile::IsOpen() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_file.IsOpen();
}

std::string CLogFile::GetFilePath() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_file.IsOpen() ? m_strFilePath : std::string();
}

void CLogFile::Close() {
    std::lock_guard<std::mutex> lock(m_lock);
    Abort();
}

void CLogFile::Abort() {
    // Every text is flushed as it is written: a failure to close loses
    // nothing that the file did not already hold.
    try {
        m_file.Close();
    } catch (const CFileError&) {
    }
    m_strFilePath.clear();
}
