#include "platform/base/atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/base/fileerror.h"

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) CFileError::ThrowErrno(errno, path);
    std::vector<uint8_t> data;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) data.reserve(static_cast<size_t>(st.st_size));
    uint8_t buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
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

CAtomicFile::CAtomicFile(std::string path) : m_path(std::move(path)) {
    m_temp = m_path + ".tmpXXXXXX";
    m_fd = ::mkostemp(m_temp.data(), O_CLOEXEC);
    if (m_fd < 0) {
        int err = errno;
        m_temp.clear();
        CFileError::ThrowErrno(err, m_path);
    }
    // mkostemp creates 0600; give the file the usual permissions of a new file.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(m_fd, 0666 & ~mask);
}

CAtomicFile::~CAtomicFile() { Abandon(); }

void CAtomicFile::Write(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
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

void CAtomicFile::Commit() {
    if (m_fd < 0) throw CFileError(CFileError::Generic, 0, m_path);
    if (::fsync(m_fd) != 0 || ::close(m_fd) != 0) {
        int err = errno;
        m_fd = -1;
        CFileError::ThrowErrno(err, m_path);
    }
    m_fd = -1;
    if (::rename(m_temp.c_str(), m_path.c_str()) != 0) CFileError::ThrowErrno(errno, m_path);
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

void WriteFileAtomically(const std::string& path, const void* data, size_t size) {
    CAtomicFile f(path);
    f.Write(data, size);
    f.Commit();
}
