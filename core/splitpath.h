// Splitting a file path into drive, directory, name and extension.
//
// Paths are POSIX paths: '/' is the only separator and there are no drive
// letters, so the drive is always empty and the directory keeps the path's own
// leading and trailing '/' ("/data/deploy/"). The extension is taken from the
// last dot of the last component only, and a name that starts with its only
// dot (".bashrc") has no extension, as the POSIX tools treat hidden files.
#pragma once

#include <string>

class CSplitPath {
  public:
    // A null path leaves all four parts empty.
    explicit CSplitPath(const char* path);
    virtual ~CSplitPath();

    // Splits path into the four parts; a null path leaves them empty. The
    // parts are not truncated: a directory cut to a fixed size would name
    // another folder.
    void Split(const char* path);

    const std::string& GetDrive() const { return m_drive; }
    const std::string& GetDir() const { return m_dir; }
    const std::string& GetFname() const { return m_fname; }
    const std::string& GetExt() const { return m_ext; }
    // The name followed by the extension ("file.klp").
    std::string GetFnameExt() const { return m_fname + m_ext; }
    // The drive followed by the directory ("/data/deploy/").
    std::string GetDriveDir() const { return m_drive + m_dir; }

  private:
    std::string m_drive;
    std::string m_dir;
    std::string m_fname;
    std::string m_ext;
};
