/*
 * Reads and writes the workspace file and moves its content in and out of the live workspace
 * document. Loading takes two steps: ReadWorkspaceDescription builds a detached description, then
 * ApplyWorkspaceDescription installs its settings and documents, putting the old settings back if
 * the documents fail. Saving needs no description, as WriteWorkspace streams straight from the
 * workspace and the templates.
 */
#include "documents/workspacefile.h"

#include <utility>

#include "documents/ondrelguidoc.h"

namespace {

// A temporary CFileInfo does the parsing, so the stream layout stays defined in its Serialize. A
// path of exactly the limit is accepted, one character more is refused.
SFileInfoRecord ReadFileInfo(CArchive& ar) {
    CFileInfo info;
    info.Serialize(ar);
    if (info.m_path.size() > WorkspaceLimits::kStringLength) ThrowDamaged("file path too long");
    return {std::move(info.m_path), info.m_stream1, info.m_stream2};
}

SFileInfoRecord CaptureFileInfo(const CFileInfo& info) {
    return {info.m_path, info.m_stream1, info.m_stream2};
}

// What loading CFileInfo::Serialize changes: the path and both streams.
void ApplyFileInfo(const SFileInfoRecord& record, CFileInfo& info) {
    info.m_path = record.path;
    info.m_stream1 = record.stream1;
    info.m_stream2 = record.stream2;
}

}  // namespace

SWorkspaceDescription ReadWorkspaceDescription(CArchive& ar, const CTemplateRegistry& templates) {
    const int32_t version = ar.ReadI32();
    // Only an exact match passes, so 109 and 111 are both refused before any field is interpreted.
    if (version != kWorkspaceFileVersion) throw CWorkspaceVersionError(version);
    SWorkspaceDescription d;
    SWorkspaceSettings& s = d.settings;
    // The fields carry no tags, so these reads must keep the order of the writes in
    // WriteWorkspace; a change to one needs the same change in the other.
    s.dataFilePath = ReadBoundedString(ar);
    s.rawFilePath = ReadBoundedString(ar);
    s.processedFilePath = ReadBoundedString(ar);
    s.rawFileInfo = ReadFileInfo(ar);
    s.processedFileInfo = ReadFileInfo(ar);
    s.profProcParam.Serialize(ar);
    s.waveProcParam.Serialize(ar);
    s.viewSettings.Serialize(ar);
    // The number of blocks comes from the array's size, not from the stream.
    for (std::vector<SDocumentEntry>& block : d.blocks) block = ReadTemplateBlock(ar, templates);
    return d;
}

SWorkspaceSettings CaptureWorkspaceSettings(const COndrelGUIDoc& ws) {
    // The values are matched to members by position. The three paths share a type, so swapping two
    // would still compile.
    return {ws.m_strDataFilePath,
            ws.m_strRawFilePath,
            ws.m_strProcessedFilePath,
            CaptureFileInfo(ws.m_rawFileInfo),
            CaptureFileInfo(ws.m_processedFileInfo),
            ws.m_profProcParam,
            ws.m_waveProcParam,
            ws.m_viewSettings};
}

void ApplyWorkspaceSettings(const SWorkspaceSettings& s, COndrelGUIDoc& ws) {
    ws.m_strDataFilePath = s.dataFilePath;
    ws.m_strRawFilePath = s.rawFilePath;
    ws.m_strProcessedFilePath = s.processedFilePath;
    // Copies just the recorded parts, leaving the other members of the workspace's CFileInfo as
    // they are.
    ApplyFileInfo(s.rawFileInfo, ws.m_rawFileInfo);
    ApplyFileInfo(s.processedFileInfo, ws.m_processedFileInfo);
    ws.m_profProcParam = s.profProcParam;
    ws.m_waveProcParam = s.waveProcParam;
    ws.m_viewSettings = s.viewSettings;
}

bool ApplyWorkspaceDescription(const SWorkspaceDescription& description, COndrelGUIDoc& ws,
                               CTemplateRegistry& templates) {
    // The settings first, as a load has always set them: the documents and
    // views that follow may read the workspace's parameters.
    const SWorkspaceSettings before = CaptureWorkspaceSettings(ws);
    ApplyWorkspaceSettings(description.settings, ws);
    if (ApplyTemplateBlocks(description.blocks, templates)) return true;
    ApplyWorkspaceSettings(before, ws);
    return false;
}

// The Serialize members serve both directions, here on a storing archive, which is why the
// workspace is not const.
void WriteWorkspace(CArchive& ar, COndrelGUIDoc& ws, CTemplateRegistry& templates) {
    ar.WriteI32(kWorkspaceFileVersion);
    ar.WriteString(ws.m_strDataFilePath);
    ar.WriteString(ws.m_strRawFilePath);
    ar.WriteString(ws.m_strProcessedFilePath);
    ws.m_rawFileInfo.Serialize(ar);
    ws.m_processedFileInfo.Serialize(ar);
    ws.m_profProcParam.Serialize(ar);
    ws.m_waveProcParam.Serialize(ar);
    ws.m_viewSettings.Serialize(ar);
    templates.SerializeBlocks(ar);
}
