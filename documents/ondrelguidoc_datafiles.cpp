// COndrelGUIDoc: the files of a data set and the tests of file names.
//
// Kinds of file are told by the file's own extension and name, never by a
// folder's name, and the folder is listed and compared literally: a user's
// file name never becomes a search pattern.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "core/textutil.h"
#include "documents/ondrelguidoc.h"

namespace fs = std::filesystem;

namespace {

// The bytes that must be equal: the hardware and head blocks and the user
// block up to the processing settings that a processing run writes from its
// offset 344 on.
constexpr size_t kBelongBytes = kHardwareBlockSize + kHeadBlockSize + 344;  // 616
// The three classic blocks.
constexpr size_t kBlockBytes = kHardwareBlockSize + kHeadBlockSize + kUserBlockSize;  // 784

std::string LowerExt(const std::string& path) {
    return ToLowerAscii(CSplitPath(path.c_str()).GetExt());
}

// Up to kBlockBytes from the start of the file; empty when it cannot be read.
std::vector<uint8_t> ReadBlocks(const std::string& path) {
    std::vector<uint8_t> bytes;
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> f(std::fopen(path.c_str(), "rb"));
    if (!f) return bytes;
    bytes.resize(kBlockBytes);
    const size_t n = std::fread(bytes.data(), 1, bytes.size(), f.get());
    bytes.resize(std::ferror(f.get()) ? 0 : n);
    return bytes;
}

// The names in folder whose name without extension equals stem (without
// regard to case), in name order.
std::vector<std::string> ListSameStem(const std::string& folder, const std::string& stem) {
    std::vector<std::string> names;
    const std::string wanted = ToLowerAscii(stem);
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (ToLowerAscii(CSplitPath(name.c_str()).GetFname()) == wanted) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A regular file (or a link to one) of non-zero size.
bool IsNonEmptyFile(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || ec) return false;
    const auto size = fs::file_size(path, ec);
    return !ec && size != 0;
}

}  // namespace

bool COndrelGUIDoc::LocateDataFiles(const std::string& path) {
    m_bRawFileFound = m_bAveragedData = m_bProcessedFileFound = false;
    m_strRawFilePath.clear();
    m_strProcessedFilePath.clear();
    m_strDataFilePath = path;

    const CSplitPath split(path.c_str());
    const std::string folder = split.GetDrive() + split.GetDir();
    for (const std::string& name : ListSameStem(folder, split.GetFname())) {
        const std::string file = folder + name;
        if (!IsNonEmptyFile(file)) continue;
        if (IsRawDataFile(file)) {
            m_bRawFileFound = true;
            m_strRawFilePath = file;
        } else if (IsProcessedDataFile(file)) {
            m_bProcessedFileFound = true;
            m_strProcessedFilePath = file;
        }
        if (IsAveragedDataFile(file)) m_bAveragedData = true;
    }

    if (m_bRawFileFound && m_bProcessedFileFound &&
        !FilesBelongTogether(m_strRawFilePath, m_strProcessedFilePath)) {
        if (IsRawDataFile(path)) {
            m_bProcessedFileFound = false;
            m_strProcessedFilePath.clear();
        } else {
            m_bRawFileFound = false;
            m_strRawFilePath.clear();
        }
    }
    // A processing run writes the processed file beside the raw file.
    if (m_bRawFileFound && !m_bProcessedFileFound) {
        const std::string& raw = m_strRawFilePath;
        m_strProcessedFilePath =
            raw.substr(0, raw.size() - CSplitPath(raw.c_str()).GetExt().size());
        m_strProcessedFilePath += ".klb";
    }
    return m_bRawFileFound || m_bProcessedFileFound;
}

bool COndrelGUIDoc::FilesBelongTogether(const std::string& rawPath,
                                        const std::string& processedPath) {
    const std::vector<uint8_t> raw = ReadBlocks(rawPath);
    const std::vector<uint8_t> processed = ReadBlocks(processedPath);
    // The stored bytes, not blocks read through the configuration's getters
    // (which rewrite some values, a head frequency of 200 for one).
    if (raw.size() < kBelongBytes || processed.size() < kBelongBytes) return false;
    return std::memcmp(raw.data(), processed.data(), kBelongBytes) == 0;
}

bool COndrelGUIDoc::IsKnownDataFile(const std::string& path) {
    const std::string ext = LowerExt(path);
    return ext == ".klp" || ext == ".hbf" || ext == ".klb";
}

bool COndrelGUIDoc::IsAveragedDataFile(const std::string& path) {
    const std::string name = ToLowerAscii(CSplitPath(path.c_str()).GetFnameExt());
    return name.find("_avgd.") != std::string::npos || name.find("_avgd_") != std::string::npos;
}

bool COndrelGUIDoc::IsProcessedDataFile(const std::string& path) {
    return LowerExt(path) == ".klb";
}

bool COndrelGUIDoc::IsRawDataFile(const std::string& path) { return LowerExt(path) == ".klp"; }
