#include "platform/base/textfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/fileerror.h"

CTextFileWriter::~CTextFileWriter() {
    try {
        Close();
    } catch (const CFileError&) {
        // Nothing can report it from a destructor; Close() is the place to see it.
    }
}

void CTextFileWriter::Open(const std::string& path, size_t bufferSize) {
    Close();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) CFileError::ThrowErrno(errno, path);
    m_fd = fd;
    m_path = path;
    UseBuffer(bufferSize < 64 ? 64 : bufferSize);
    m_used = 0;
    m_length = 0;
}

void CTextFileWriter::OpenForAppend(const std::string& path, size_t bufferSize) {
    Close();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) CFileError::ThrowErrno(errno, path);
    off_t end = ::lseek(fd, 0, SEEK_END);
    m_fd = fd;
    m_path = path;
    UseBuffer(bufferSize < 64 ? 64 : bufferSize);
    m_used = 0;
    m_length = end < 0 ? 0 : static_cast<uint64_t>(end);
}

void CTextFileWriter::UseBuffer(size_t size) {
    if (m_bufferSize == size) return;
    m_buffer.reset();
    m_buffer.reset(new char[size]);
    m_bufferSize = size;
}

void CTextFileWriter::Truncate(uint64_t length) {
    Flush();
    if (length >= m_length) return;
    if (::ftruncate(m_fd, static_cast<off_t>(length)) != 0) CFileError::ThrowErrno(errno, m_path);
    if (::lseek(m_fd, static_cast<off_t>(length), SEEK_SET) < 0)
        CFileError::ThrowErrno(errno, m_path);
    m_length = length;
}

void CTextFileWriter::EnsureOpen() const {
    if (m_fd < 0) CFileError::ThrowErrno(EBADF, m_path);
}

void CTextFileWriter::Write(std::string_view text) {
    EnsureOpen();
    size_t start = 0;
    for (;;) {
        size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            Put(text.data() + start, text.size() - start);
            return;
        }
        Put(text.data() + start, nl - start);
        Put("\r\n", 2);
        start = nl + 1;
    }
}

void CTextFileWriter::WriteBytes(const void* data, size_t n) {
    EnsureOpen();
    Put(static_cast<const char*>(data), n);
}

void CTextFileWriter::WriteLine(std::string_view text) {
    EnsureOpen();
    Put(text.data(), text.size());
    Put("\r\n", 2);
}

void CTextFileWriter::Put(const char* data, size_t n) {
    m_length += n;
    if (n <= m_bufferSize - m_used) {
        std::memcpy(m_buffer.get() + m_used, data, n);
        m_used += n;
        return;
    }
    Flush();
    if (n >= m_bufferSize) {
        // Larger than the buffer: straight to the file.
        WriteOut(data, n);
    } else {
        std::memcpy(m_buffer.get(), data, n);
        m_used = n;
    }
}

void CTextFileWriter::WriteOut(const char* data, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(m_fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            CFileError::ThrowErrno(errno, m_path);
        }
        // A write that takes nothing of a regular file means no room is left.
        if (w == 0) CFileError::ThrowErrno(ENOSPC, m_path);
        data += w;
        n -= static_cast<size_t>(w);
    }
}

void CTextFileWriter::Flush() {
    EnsureOpen();
    if (m_used == 0) return;
    // The buffer is given up even when the write fails, so that a later
    // Close() reports the close and does not write the same bytes again.
    size_t n = m_used;
    m_used = 0;
    WriteOut(m_buffer.get(), n);
}

void CTextFileWriter::Close() {
    if (m_fd < 0) return;
    int err = 0;
    try {
        Flush();
    } catch (const CFileError& e) {
        err = e.GetOsError();
    }
    // After close() the descriptor is gone whatever it returns; EINTR is not retried.
    if (::close(m_fd) != 0 && err == 0 && errno != EINTR) err = errno;
    m_fd = -1;
    m_used = 0;
    if (err != 0) CFileError::ThrowErrno(err, m_path);
}
