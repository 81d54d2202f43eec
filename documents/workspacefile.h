// The workspace file (.qpw): the data set that is open, how it is
// processed and viewed, and which documents with which views are open.
//
// The stream, with no header beyond the version and no class tags:
//   int32 version, 110
//   data-file, raw-file and processed-file path (archive strings)
//   raw-file and processed-file information (CFileInfo: path, two streams)
//   current-processing, wave-processing parameters, view settings
//   the template blocks HtmlPage, ContTS, BurstTS, ContTSProc, BurstTSProc
// and nothing after the last block that the reader looks at.
//
// A file is read whole into an SWorkspaceDescription, checked as it goes,
// before anything of the workspace changes; only then is it applied
// (documents/workspacerecords.h). An empty workspace (no data set, no
// document) is 437 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/fileinfo.h"
#include "documents/mydocument.h"
#include "documents/procparam.h"
#include "documents/workspacerecords.h"

class COndrelGUIDoc;

inline constexpr int32_t kWorkspaceFileVersion = 110;
inline constexpr const char* kIncompatibleWorkspaceMessage =
    "Invalid or incompatible workspace file!";

// A file of another version; nothing after the version word was read.
class CWorkspaceVersionError : public CArchiveError {
  public:
    explicit CWorkspaceVersionError(int32_t version)
        : CArchiveError(BadFormat, "workspace file version " + std::to_string(version)),
          m_version(version) {}
    int32_t GetVersion() const { return m_version; }

  private:
    int32_t m_version;
};

// What the workspace file keeps of a CFileInfo.
struct SFileInfoRecord {
    std::string path;
    CDataInfo stream1;
    CDataInfo stream2;
};

// Everything of the workspace document that the file holds.
struct SWorkspaceSettings {
    std::string dataFilePath;
    std::string rawFilePath;
    std::string processedFilePath;
    SFileInfoRecord rawFileInfo;
    SFileInfoRecord processedFileInfo;
    CProfProcParam profProcParam;
    CWaveProcParam waveProcParam;
    CViewSettings viewSettings;
};

struct SWorkspaceDescription {
    SWorkspaceSettings settings;
    // The blocks in file order (kWorkspaceBlockOrder), entries newest first.
    std::array<std::vector<SDocumentEntry>, kWorkspaceBlockOrder.size()> blocks;
};

// Reads a whole workspace file. Throws CWorkspaceVersionError for another
// version and CArchiveError for a short or damaged file; creates and
// changes nothing. The parameters come clamped into their valid ranges.
SWorkspaceDescription ReadWorkspaceDescription(CArchive& ar, const CTemplateRegistry& templates);

SWorkspaceSettings CaptureWorkspaceSettings(const COndrelGUIDoc& ws);
void ApplyWorkspaceSettings(const SWorkspaceSettings& settings, COndrelGUIDoc& ws);

// Gives the workspace its settings, then creates the documents of the
// blocks with their frames and views and gives each its record. False when
// a document could not be created or take its record: then the documents
// created are closed and the workspace gets its settings back.
bool ApplyWorkspaceDescription(const SWorkspaceDescription& description, COndrelGUIDoc& ws,
                               CTemplateRegistry& templates);

// Writes the whole stream of the workspace and the templates' documents.
void WriteWorkspace(CArchive& ar, COndrelGUIDoc& ws, CTemplateRegistry& templates);
