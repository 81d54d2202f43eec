// CFileConverter: listing of the plan files that an extraction left beside a
// raw recording, and the tests of raw, plan and processed file names.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <system_error>

#include "conversion/fileconverter.h"
#include "conversion/kvfile.h"
#include "core/splitpath.h"

namespace fs = std::filesystem;

namespace {

// The plan suffixes: type and plan index of each.
struct PlanSuffix {
    const char* suffix;  // lower case
    int type;
    int plan;
};
constexpr PlanSuffix kPlanSuffixes[] = {
    {"_aa", kPlanAveraged, 0},      {"_a0", kPlanAveraged, 0},      {"_a1", kPlanAveraged, 1},
    {"_ba", kPlanBurst, 0},         {"_b0", kPlanBurst, 0},         {"_b1", kPlanBurst, 1},
    {"_ia", kPlanVerticalBurst, 0}, {"_i0", kPlanVerticalBurst, 0}, {"_i1", kPlanVerticalBurst, 1},
};

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string LowerExtension(const std::string& path) {
    return Lower(CSplitPath(path.c_str()).GetExt());
}

// The suffix row of a plan file name; null when the name has none.
const PlanSuffix* FindPlanSuffix(const std::string& path) {
    CSplitPath split(path.c_str());
    if (Lower(split.GetExt()) != ".klp") return nullptr;
    const std::string name = Lower(split.GetFname());
    if (name.size() < 3) return nullptr;
    const std::string tail = name.substr(name.size() - 3);
    for (const PlanSuffix& s : kPlanSuffixes)
        if (tail == s.suffix) return &s;
    return nullptr;
}

// The base's folder and name: everything up to the last '/', and the rest.
void SplitBase(const std::string& base, fs::path& folder, std::string& prefix) {
    const size_t slash = base.find_last_of('/');
    if (slash == std::string::npos) {
        folder = ".";
        prefix = base;
    } else {
        folder = slash == 0 ? "/" : base.substr(0, slash);
        prefix = base.substr(slash + 1);
    }
}

// The name is the prefix, "_", two characters, "." and any extension; the
// prefix is compared without regard to case.
bool MatchesPlanPattern(const std::string& name, const std::string& prefix) {
    const size_t n = prefix.size();
    if (name.size() < n + 4) return false;
    if (Lower(name.substr(0, n)) != Lower(prefix)) return false;
    return name[n] == '_' && name[n + 3] == '.';
}

// The paths of the folder's files that pass every name and size test, in
// name order.
std::vector<std::string> ListPlanFiles(const std::string& base, bool firstOnly) {
    fs::path folder;
    std::string prefix;
    SplitBase(base, folder, prefix);
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (MatchesPlanPattern(name, prefix)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());

    std::vector<std::string> paths;
    for (const std::string& name : names) {
        std::string path = base.substr(0, base.size() - prefix.size()) + name;
        std::error_code sizeError;
        const auto size = fs::file_size(path, sizeError);
        if (sizeError || size == 0) continue;
        if (CFileConverter::IsProcessedFileName(path)) continue;
        if (!CFileConverter::IsPlanFileName(path)) continue;
        paths.push_back(path);
        if (firstOnly) break;
    }
    return paths;
}

}  // namespace

bool CFileConverter::CollectPlanFiles(const std::string& basePath, std::vector<CDataFile>* list) {
    if (!list) return false;
    try {
        const std::vector<std::string> paths = ListPlanFiles(basePath, false);
        if (paths.empty()) return false;
        // One reader, large, serves the whole listing.
        auto reader = std::make_unique<CKvFile>();
        for (std::string path : paths) {
            const PlanSuffix* suffix = FindPlanSuffix(path);
            if (!suffix) continue;
            CDataFile entry;
            entry.m_type = suffix->type;
            entry.m_planIndex = suffix->plan;
            entry.m_path = path;
            if (!reader->OpenDataFile(path, CKvFile::kModeRead | CKvFile::kTypeBinary, 1, 1, 0))
                continue;
            const CKvConf& k = reader->GetKvConf();
            const CConfig& model = reader->GetConfig();
            entry.m_firstRecordTime = CSystemTime(COleDateTime(reader->GetFirstRecordTime()));
            entry.m_lastRecordTime = CSystemTime(COleDateTime(reader->GetLastRecordTime()));
            entry.m_beams = model.beams;
            entry.m_waveFlag = model.waveEnabled != 0;
            entry.m_planIndex = (k.GetPlanFileFlags() >> 4) & 1;
            entry.m_cellField = std::max(1, static_cast<int>(k.GetNumberOfCells()) - 15);
            if (entry.m_waveFlag) {
                entry.m_samplesPerBurst = k.GetWaveNumberOfSamples();
                entry.m_interval = static_cast<int32_t>(k.GetWaveInterval());
            } else {
                entry.m_samplesPerBurst = k.GetSamplesPerBurst();
                entry.m_interval = k.GetMeasurementInterval();
            }
            reader->Close();
            list->push_back(entry);
        }
    } catch (const std::exception&) {
        // A listing that cannot go on keeps the entries made so far.
    }
    return false;
}

bool CFileConverter::PlanFilesExist(const std::string& rawPath) {
    try {
        CSplitPath split(rawPath.c_str());
        const std::string base = split.GetDrive() + split.GetDir() + split.GetFname();
        return !ListPlanFiles(base, true).empty();
    } catch (const std::exception&) {
        return false;
    }
}

bool CFileConverter::IsQv3rtFile(const std::string& path) {
    return LowerExtension(path) == ".qv3rt";
}

bool CFileConverter::IsProcessedFileName(const std::string& path) {
    return LowerExtension(path) == ".klb";
}

bool CFileConverter::IsPlanFileName(std::string& path) {
    // Only the extension is rewritten: a ".klb" elsewhere in the path (a
    // folder's name) is part of another name.
    if (IsProcessedFileName(path)) path.replace(path.size() - 4, 4, ".klp");
    return FindPlanSuffix(path) != nullptr;
}
