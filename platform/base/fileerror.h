// A file error: the cause, the system's error number and the file's name.
//
// The raw-file conversion reports its failures as these; one handler per
// operation turns the cause into a message, and the causes None and
// EndOfFile count as success.
#pragma once

#include <exception>
#include <string>

class CFileError : public std::exception {
public:
    enum Cause {
        None = 0,
        Generic,
        FileNotFound,
        BadPath,
        TooManyOpenFiles,
        AccessDenied,
        InvalidFile,
        RemoveCurrentDir,
        DirectoryFull,
        BadSeek,
        HardIO,
        SharingViolation,
        LockViolation,
        DiskFull,
        EndOfFile,
    };

    CFileError(Cause cause, int osError = 0, std::string fileName = {});

    Cause GetCause() const { return m_cause; }
    int GetOsError() const { return m_osError; }
    const std::string& GetFileName() const { return m_fileName; }
    // True for the causes that end an operation normally.
    bool IsSuccess() const { return m_cause == None || m_cause == EndOfFile; }

    // The cause in words ("none", "end of file", "file not found", ...).
    static const char* CauseText(Cause cause);
    // The system's text for the error number, or the cause in words.
    std::string ErrorText() const;
    const char* what() const noexcept override { return m_what.c_str(); }

    // The cause that an errno value stands for.
    static Cause CauseFromErrno(int err);
    // Throws the error of errno for the named file.
    [[noreturn]] static void ThrowErrno(int err, const std::string& fileName);

private:
    Cause m_cause;
    int m_osError;
    std::string m_fileName;
    std::string m_what;
};
