// COndrelGUIDoc: construction, commands and the services of the processing
// run and the writers. The framework's new, open, save, close and save
// question are the base's: the workspace has no frames, so closing it
// deletes it at once.
#include "documents/ondrelguidoc.h"

#include "documents/appservices.h"
#include "documents/mydocument.h"
#include "platform/base/fileerror.h"

COndrelGUIDoc::COndrelGUIDoc() : m_pMainFrame(GetApp().m_pMainFrame) {}

COndrelGUIDoc::~COndrelGUIDoc() { CloseCurrentExportFiles(); }

void COndrelGUIDoc::SaveWorkspace() { DoFileSave(); }

void COndrelGUIDoc::SaveWorkspaceAs() { DoSave(std::string()); }

bool COndrelGUIDoc::IsInTimeWindow(const CSystemTime& time, const CSystemTime& start,
                                   const CSystemTime& end, bool ignoreMilliseconds) {
    if (!CMyDocument::IsTimeInRange(time, start, end, ignoreMilliseconds)) return false;
    if (m_firstTimeInWindow.IsNull()) m_firstTimeInWindow = time;
    m_lastTimeInWindow = time;
    return true;
}

bool COndrelGUIDoc::CloseCurrentExportFiles() {
    // Every output of the groups is closed, whatever beam count the profile
    // record has now: a file left open would keep its last lines unwritten.
    bool ok = true;
    auto close = [&ok](CTextFileWriter& f) {
        try {
            f.Close();
        } catch (const CFileError&) {
            ok = false;
        }
    };
    close(m_headerReportFile);
    for (int beam = 0; beam < kExportBeams; ++beam)
        for (auto& group : m_beamExportFiles) close(group[beam]);
    for (CTextFileWriter& f : m_singleExportFiles) close(f);
    return ok;
}

void COndrelGUIDoc::CopyProcessedConfigToRaw() {
    m_rawFileInfo.m_conf = m_processedFileInfo.m_conf;
    m_rawFileInfo.m_config = m_processedFileInfo.m_config;
}
