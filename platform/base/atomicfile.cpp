/*
 * Reads whole files and replaces files through a temporary neighbour that is flushed and then
 * renamed. A single file goes through Write and Commit; a batch takes over closed files through
 * Add and flushes their folders' file systems before it renames any of them. A non-empty m_temp
 * means that the object still has a temporary file to remove, so each step that hands the file on
 * clears it. Both kinds of flush pass through one replaceable process-wide call.
 */
#include "platform/base/atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/base/fileerror.h"

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) CFileError::ThrowErrno(errno, path);
    std::vector<uint8_t> data;
    struct stat st {};
    // The size is only a hint for the allocation. The loop runs until read returns 0, so a file
    // that grows meanwhile, or one that reports size 0, is still read to its end.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) data.reserve(static_cast<size_t>(st.st_size));
    uint8_t buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first, because close may change errno.
            int err = errno;
            ::close(fd);
            CFileError::ThrowErrno(err, path);
        }
        if (n == 0) break;
        data.insert(data.end(), buf, buf + n);
    }
    ::close(fd);
    return data;
}

namespace {

int SystemSync(int fd, bool wholeFileSystem) {
    return wholeFileSystem ? ::syncfs(fd) : ::fsync(fd);
}

// Atomic, so that the call can be replaced while other threads are flushing.
std::atomic<FileSyncCall> g_sync{nullptr};

int SyncDescriptor(int fd, bool wholeFileSystem) {
    const FileSyncCall call = g_sync.load();
    return call ? call(fd, wholeFileSystem) : SystemSync(fd, wholeFileSystem);
}

// The folder part of a path, for the descriptor that syncfs needs.
std::string FolderOf(const std::string& path) {
    // "a" gives ".", "/a" gives "/" and "/x/a" gives "/x".
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The process umask, read once. No call reads it without setting it, and
// setting it for a moment would give a file that another thread creates
// meanwhile the wrong permissions. The kernel reports it in
// /proc/self/status; without that, an unnamed file made in the folder with
// mode 0666 shows it in the permissions the kernel gave.
mode_t ReadUmask(const std::string& folder) {
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(f);
        if (found) return static_cast<mode_t>(mask & 0777);
    }
    // O_TMPFILE creates a file without a name, so there is nothing to unlink afterwards.
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
        struct stat st {};
        const bool known = ::fstat(fd, &st) == 0;
        ::close(fd);
        // The bits missing from 0666 are those the umask took away: permissions of 0644 give 022.
        // Execute bits of the umask do not show here, but a mode built from 0666 does not need
        // them.
        if (known) return static_cast<mode_t>(~st.st_mode & 0666);
    }
    return 022;
}

mode_t ProcessUmask(const std::string& folder) {
    // Initialised on the first call, by one thread even if several arrive together. The folder of
    // later calls is ignored, and a later change of the umask is not seen.
    static const mode_t mask = ReadUmask(folder);
    return mask;
}

}  // namespace

void SetFileSyncCallForTest(FileSyncCall call) { g_sync.store(call); }

CAtomicFile::CAtomicFile(std::string path) : m_path(std::move(path)) {
    const mode_t mode = 0666 & ~ProcessUmask(FolderOf(m_path));
    m_temp = m_path + ".tmpXXXXXX";
    // mkostemp overwrites the six X characters in m_temp with the name it chose, so it needs the
    // string's own buffer.
    m_fd = ::mkostemp(m_temp.data(), O_CLOEXEC);
    if (m_fd < 0) {
        int err = errno;
        m_temp.clear();
        CFileError::ThrowErrno(err, m_path);
    }
    // mkostemp creates 0600; give the file the usual permissions of a new file.
    ::fchmod(m_fd, mode);
}

CAtomicFile::~CAtomicFile() { Abandon(); }

void CAtomicFile::Write(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        // write may accept only part of the bytes; the loop goes on with the rest.
        ssize_t n = ::write(m_fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            CFileError::ThrowErrno(errno, m_path);
        }
        p += n;
        size -= static_cast<size_t>(n);
        m_written += static_cast<uint64_t>(n);
    }
}

void CAtomicFile::Close() {
    if (m_fd < 0) throw CFileError(CFileError::Generic, 0, m_path);
    const int fd = m_fd;
    // Forgotten before the close, so that a later Abandon or the destructor cannot close a number
    // that has meanwhile been given to another file.
    m_fd = -1;
    // Linux releases the descriptor even when close reports an error, so it
    // is never closed twice.
    if (::close(fd) != 0) CFileError::ThrowErrno(errno, m_path);
}

void CAtomicFile::Commit() {
    if (m_fd < 0) throw CFileError(CFileError::Generic, 0, m_path);
    // The flush has to come before the rename; otherwise a crash could leave the final name on a
    // file whose data never reached the disk.
    if (SyncDescriptor(m_fd, false) != 0) {
        const int err = errno;
        ::close(m_fd);
        m_fd = -1;
        CFileError::ThrowErrno(err, m_path);
    }
    Close();
    if (::rename(m_temp.c_str(), m_path.c_str()) != 0) CFileError::ThrowErrno(errno, m_path);
    // The temporary name no longer exists, and the empty string keeps Abandon from trying to
    // unlink it.
    m_temp.clear();
}

void CAtomicFile::Abandon() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
}

CAtomicFileBatch::~CAtomicFileBatch() { Abandon(); }

void CAtomicFileBatch::Add(CAtomicFile& file) {
    try {
        file.Close();
    } catch (...) {
        file.Abandon();
        throw;
    }
    // The names are stored before file.m_temp is cleared, so if push_back throws, the file object
    // still removes its temporary file.
    m_files.push_back({file.m_temp, file.m_path});
    m_bytes += file.m_written;
    file.m_temp.clear();
}

void CAtomicFileBatch::Commit() {
    if (m_files.empty()) return;
    // One flush per folder: the files of a batch usually share one.
    std::vector<std::string> folders;
    for (const SWaiting& w : m_files) {
        std::string folder = FolderOf(w.path);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(std::move(folder));
    }
    for (const std::string& folder : folders) {
        // syncfs flushes the whole file system that holds the descriptor, so opening the folder is
        // enough and the files can stay closed.
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) CFileError::ThrowErrno(errno, m_files.front().path);
        const int result = SyncDescriptor(fd, true);
        const int err = errno;
        ::close(fd);
        if (result != 0) CFileError::ThrowErrno(err, m_files.front().path);
    }
    size_t done = 0;
    for (; done < m_files.size(); ++done) {
        const SWaiting& w = m_files[done];
        if (::rename(w.temp.c_str(), w.path.c_str()) != 0) {
            const int err = errno;
            // Copied, because w refers to an element of m_files, which the erase below moves or
            // destroys.
            const std::string path = w.path;
            // Drops only the files already renamed. If the second of three fails, done is 1 and
            // two stay waiting, the failed one first.
            m_files.erase(m_files.begin(), m_files.begin() + static_cast<ptrdiff_t>(done));
            CFileError::ThrowErrno(err, path);
        }
    }
    m_files.clear();
    m_bytes = 0;
}

void CAtomicFileBatch::Abandon() {
    for (const SWaiting& w : m_files) ::unlink(w.temp.c_str());
    m_files.clear();
    m_bytes = 0;
}

void WriteFileAtomically(const std::string& path, const void* data, size_t size) {
    // If Write or Commit throws, the destructor of f removes the temporary file on the way out.
    CAtomicFile f(path);
    f.Write(data, size);
    f.Commit();
}
