// Read-only mapping of a whole file, and the named lock that serialises
// mapped reads across every running instance of the program.
//
// Failures are reported as CFileError, with the cause of the system error.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The whole of one file mapped read-only. An empty file maps as length 0 with
// no data pointer, since the system cannot map zero bytes.
class CFileMapping {
  public:
    CFileMapping() = default;
    ~CFileMapping();
    CFileMapping(const CFileMapping&) = delete;
    CFileMapping& operator=(const CFileMapping&) = delete;
    CFileMapping(CFileMapping&& other) noexcept;
    CFileMapping& operator=(CFileMapping&& other) noexcept;

    // Maps the file at path; a mapping already open is closed first.
    // Throws CFileError (file not found, access denied, invalid file for
    // anything but a regular file, ...); the object is then closed.
    void Open(const std::string& path);
    void Close() noexcept;

    bool IsOpen() const { return m_open; }
    const uint8_t* Data() const { return static_cast<const uint8_t*>(m_base); }
    uint64_t Length() const { return m_length; }

  private:
    void* m_base = nullptr;
    uint64_t m_length = 0;
    bool m_open = false;
};

struct SNamedLockState;

// A lock shared by every object of the same name: recursive for the thread
// that holds it, exclusive across threads and processes. Across processes it
// is an advisory lock on a file in the user's runtime folder, which the
// system releases when the holding process ends, however it ends.
class CNamedLock {
  public:
    // The time-out that waits without limit.
    static constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

    // Opens (creating when needed) the lock file of the name. Throws
    // CFileError when the runtime folder or the lock file cannot be had.
    explicit CNamedLock(const std::string& name);
    // Releases the acquisitions that this object still holds for the
    // calling thread.
    ~CNamedLock();
    CNamedLock(const CNamedLock&) = delete;
    CNamedLock& operator=(const CNamedLock&) = delete;

    // Waits up to timeoutMs milliseconds (kWaitForever: without limit). True
    // when the calling thread now holds the lock; a thread that holds it
    // already gets it again at once and must release it once more.
    bool Lock(uint32_t timeoutMs);
    // Releases one acquisition that this object made for the calling thread;
    // false, and nothing released, when it made none.
    bool Unlock();

    const std::string& GetName() const { return m_name; }
    // The folder of the lock files: $XDG_RUNTIME_DIR when it is a folder of
    // this user, else /tmp/marevisk-<uid>, created private. Throws CFileError.
    static std::string RuntimeFolder();
    // The lock file's name for a lock name: only letters, digits, '.', '_'
    // and '-' survive, so no name can reach outside the runtime folder.
    static std::string LockFileName(const std::string& name);

  private:
    std::string m_name;
    std::shared_ptr<SNamedLockState> m_state;
    int m_count = 0;  // acquisitions made through this object
};
