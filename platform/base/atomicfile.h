// Whole-file reads and atomic whole-file writes.
//
// Files that other programs or our own readers open are written to a
// temporary name in the same folder and renamed into place once complete, so
// a failure never leaves a half-written file that looks complete and a
// reader's mapping of the old file is never truncated under it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads a whole file; throws CFileError.
std::vector<uint8_t> ReadWholeFile(const std::string& path);
// Writes the bytes to a temporary file beside path, then renames it over
// path; throws CFileError and leaves no temporary file behind.
void WriteFileAtomically(const std::string& path, const void* data, size_t size);

// A file written under a temporary name and moved into place by Commit().
// Destroyed without Commit(), it removes the temporary file.
class CAtomicFile {
  public:
    explicit CAtomicFile(std::string path);  // throws CFileError
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    void Write(const void* data, size_t size);  // throws CFileError
    // Flushes to disk and renames into place; throws CFileError.
    void Commit();
    // Removes the temporary file; the target is left as it was.
    void Abandon();
    const std::string& TempPath() const { return m_temp; }
    const std::string& Path() const { return m_path; }
    uint64_t BytesWritten() const { return m_written; }

  private:
    std::string m_path;
    std::string m_temp;
    int m_fd = -1;
    uint64_t m_written = 0;
};
