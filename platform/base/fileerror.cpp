/*
 * Maps errno values to a small set of causes and builds the message of the exception. ThrowErrno
 * is the usual way in; the constructor is used directly where there is no system error.
 */
#include "platform/base/fileerror.h"

#include <cerrno>
#include <cstring>

CFileError::CFileError(Cause cause, int osError, std::string fileName)
    : m_cause(cause), m_osError(osError), m_fileName(std::move(fileName)) {
    // Built now and stored, because what() may not throw and returns a pointer into this string.
    m_what = ErrorText();
}

const char* CFileError::CauseText(Cause cause) {
    // Indexed by the enum's value, so the order must match Cause: DiskFull is 13 and finds "disk
    // full".
    static const char* const texts[] = {
        "none",           "generic",           "file not found",  "bad path",
        "too many open files", "access denied", "invalid file",   "remove current directory",
        "directory full", "bad seek",          "hard I/O",        "sharing violation",
        "lock violation", "disk full",         "end of file",
    };
    int i = static_cast<int>(cause);
    // A value outside the table reads as "generic".
    return (i >= 0 && i < static_cast<int>(sizeof texts / sizeof texts[0])) ? texts[i] : "generic";
}

std::string CFileError::ErrorText() const {
    // The system's text is preferred, being more exact than a cause that several error numbers
    // share.
    if (m_osError != 0) {
        char buf[256];
        // GNU strerror_r returns the text, which may not be in buf.
        const char* t = strerror_r(m_osError, buf, sizeof buf);
        return t;
    }
    return CauseText(m_cause);
}

CFileError::Cause CFileError::CauseFromErrno(int err) {
    switch (err) {
        case 0: return None;
        case ENOENT: return FileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return BadPath;
        case EMFILE:
        case ENFILE: return TooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS: return AccessDenied;
        case EISDIR: return InvalidFile;
        case ESPIPE:
        case EINVAL: return BadSeek;
        case EIO: return HardIO;
        case EBUSY:
        case ETXTBSY: return SharingViolation;
        case ENOLCK:
        case EDEADLK: return LockViolation;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return DiskFull;
        default: return Generic;
    }
}

// Takes the number as an argument, so callers can save errno before any cleanup that might change
// it.
void CFileError::ThrowErrno(int err, const std::string& fileName) {
    throw CFileError(CauseFromErrno(err), err, fileName);
}
