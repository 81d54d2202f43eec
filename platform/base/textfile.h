// Text files for the exports, written through one large buffer.
//
// The exports write tens of gigabytes of short lines; the buffer turns them
// into few large writes. Lines end with CR LF, since the tools that read
// these files expect it: WriteLine adds the line end, Write turns every
// '\n' of the text into "\r\n", as a text-mode file of the original did
// (a "\r\n" already in the text thus becomes "\r\r\n").
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CTextFileWriter {
  public:
    static constexpr size_t kDefaultBufferSize = size_t(1) << 20;  // 1 MiB

    CTextFileWriter() = default;
    // Closes the file; errors are lost here, so call Close() to see them.
    ~CTextFileWriter();
    CTextFileWriter(const CTextFileWriter&) = delete;
    CTextFileWriter& operator=(const CTextFileWriter&) = delete;

    // Creates the file, or empties it when it exists. Throws CFileError with
    // the cause from errno. A file already open is closed first.
    void Open(const std::string& path, size_t bufferSize = kDefaultBufferSize);
    // Opens for appending: created when missing, never emptied.
    void OpenForAppend(const std::string& path, size_t bufferSize = kDefaultBufferSize);
    bool IsOpen() const { return m_fd >= 0; }
    // The file's length as written so far, buffered text included.
    uint64_t Length() const { return m_length; }
    // Cuts the file back to length bytes (no longer than it is); later text
    // follows from there. Throws CFileError.
    void Truncate(uint64_t length);

    // The text with every '\n' written as "\r\n".
    void Write(std::string_view text);
    // Bytes as they are, for the binary files written beside the text.
    void WriteBytes(const void* data, size_t n);
    // The text as it is, then "\r\n".
    void WriteLine(std::string_view text);

    // Hands the buffered text to the system. Throws CFileError.
    void Flush();
    // Flushes and closes; throws CFileError for the first failure, and the
    // file is closed in any case. Does nothing when no file is open. The
    // buffer is kept for the next Open of the same buffer size: an export
    // set of many files is closed and opened again at every split.
    void Close();

  private:
    void Put(const char* data, size_t n);
    void EnsureOpen() const;
    void WriteOut(const char* data, size_t n);
    // A buffer of this size, the one held when it has that size already.
    void UseBuffer(size_t size);

    int m_fd = -1;
    std::string m_path;
    std::unique_ptr<char[]> m_buffer;  // never read before it is written
    size_t m_bufferSize = 0;
    size_t m_used = 0;
    uint64_t m_length = 0;
};
