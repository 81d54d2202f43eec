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
    // Flushes to disk and renames into place; throws CFileError. The file
    // is closed on every road; after a failure the temporary file stays
    // until Abandon() or the destructor removes it.
    void Commit();
    // Removes the temporary file; the target is left as it was.
    void Abandon();
    const std::string& TempPath() const { return m_temp; }
    const std::string& Path() const { return m_path; }
    uint64_t BytesWritten() const { return m_written; }

  private:
    friend class CAtomicFileBatch;
    // Closes the descriptor without flushing; throws CFileError when the
    // close reports a write error. The descriptor is gone either way.
    void Close();

    std::string m_path;
    std::string m_temp;
    int m_fd = -1;
    uint64_t m_written = 0;
};

// Completed files moved into place together. Each file's own Commit()
// flushes it with one fsync; a batch instead flushes the file system of
// their folders once (syncfs) and then renames them, in the order added. No
// file is renamed before its data is on disk, so a crash leaves the target
// as it was or the complete new file, as Commit() does.
class CAtomicFileBatch {
  public:
    CAtomicFileBatch() = default;
    // Removes the temporary files still waiting.
    ~CAtomicFileBatch();
    CAtomicFileBatch(const CAtomicFileBatch&) = delete;
    CAtomicFileBatch& operator=(const CAtomicFileBatch&) = delete;

    // Closes the file and keeps it for Commit(); the file object is done
    // with it. Throws CFileError when the close fails (the file is then
    // abandoned).
    void Add(CAtomicFile& file);
    // Flushes and renames every waiting file; throws CFileError. After a
    // failure the files not yet renamed stay waiting (Pending() of them).
    void Commit();
    // Removes every waiting temporary file.
    void Abandon();
    size_t Pending() const { return m_files.size(); }
    // The bytes of the waiting files.
    uint64_t PendingBytes() const { return m_bytes; }

  private:
    struct SWaiting {
        std::string temp;
        std::string path;
    };
    std::vector<SWaiting> m_files;
    uint64_t m_bytes = 0;
};

// Test hook: the call that flushes a descriptor to disk, used for a file's
// fsync and for a batch's syncfs of a folder. Null restores the system's.
using FileSyncCall = int (*)(int fd, bool wholeFileSystem);
void SetFileSyncCallForTest(FileSyncCall call);
