// The commands that belong to no window: one table binds each id to its
// handler and update handler.
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/aboutdlg.h"
#include "app/childframe.h"
#include "app/dataexportdlg.h"
#include "app/fennickstartupdlg.h"
#include "app/importsettingsdlg.h"
#include "app/mainframe.h"
#include "app/ondrelguiapp.h"
#include "app/profile.h"
#include "app/supportmail.h"
#include "app/tipofthedaydlg.h"
#include "core/splitpath.h"
#include "core/textutil.h"
#include "documents/htmlpagedoc.h"
#include "documents/ondrelguidoc.h"
#include "platform/base/atomicfile.h"
#include "platform/base/fileerror.h"
#include "platform/base/userprompt.h"
#include "resources/commands.h"

namespace {

namespace fs = std::filesystem;

// Ties a command id to two members of the application object, held as member pointers so that the
// table can be constexpr. A null update means the command has no update handler, and AddCommands
// then passes an empty Updater.
struct SAppCommand {
    unsigned id;
    void (COndrelGUIApp::*run)();
    void (COndrelGUIApp::*update)(CCmdUI&);
};

// clang-format off
constexpr SAppCommand kAppCommands[] = {
    {ID_FILE_NEW,               &COndrelGUIApp::OnFileNewWorkspace,     nullptr},
    {ID_FILE_OPEN,              &COndrelGUIApp::OnFileOpenWorkspace,    nullptr},
    {ID_FILE_SAVE_WORKSPACE,    &COndrelGUIApp::OnFileSaveWorkspace,    nullptr},
    {ID_FILE_SAVE_WORKSPACE_AS, &COndrelGUIApp::OnFileSaveWorkspaceAs,  nullptr},
    {ID_FILE_OPEN_DATA_FILE,    &COndrelGUIApp::OnFileOpenDataFile,     nullptr},
    {ID_LOAD_MEASUREMENT_PLAN,  &COndrelGUIApp::OnLoadMeasurementPlan,  &COndrelGUIApp::OnUpdateLoadMeasurementPlan},
    {ID_DATA_VALIDATION,        &COndrelGUIApp::OnDataValidation,       nullptr},
    {ID_EXPORT_PROCESSED_DATA,  &COndrelGUIApp::OnExportProcessedData,  &COndrelGUIApp::OnUpdateExportProcessedData},
    {ID_EXPORT_RAW_DATA,        &COndrelGUIApp::OnExportRawData,        nullptr},
    {ID_PROCESSING_SETTINGS,    &COndrelGUIApp::OnSettings,             &COndrelGUIApp::OnUpdateSettings},
    {ID_TIP_OF_THE_DAY,         &COndrelGUIApp::OnTipOfTheDay,          &COndrelGUIApp::OnUpdateTipOfTheDay},
    {ID_WEB_SUPPORT,            &COndrelGUIApp::OnWebSupport,           nullptr},
    {ID_WEB_HOME_PAGE,          &COndrelGUIApp::OnWebHomePage,          nullptr},
    {ID_WEB_FAQ,                &COndrelGUIApp::OnWebFaq,               nullptr},
    {ID_TECHNICAL_SUPPORT,      &COndrelGUIApp::OnTechnicalSupport,     &COndrelGUIApp::OnUpdateTechnicalSupport},
    {ID_RELEASE_NOTES,          &COndrelGUIApp::OnReleaseNotes,         nullptr},
    {ID_STARTUP_DIALOG,         &COndrelGUIApp::OnStartupDialog,        &COndrelGUIApp::OnUpdateStartupDialog},
    {ID_APP_ABOUT,              &COndrelGUIApp::OnAppAbout,             &COndrelGUIApp::OnUpdateAppAbout},
    {ID_APP_EXIT,               &COndrelGUIApp::OnAppExit,              nullptr},
};
// clang-format on

// The placeholder tips of a new tips file, one a line.
constexpr const char kPlaceholderTips[] = "Tip #1\r\nTip #2\r\nTip #3\r\nTip #4\r\n";

// The size test comes first because the subtraction is unsigned: a 3-character text with a
// 5-character suffix would wrap to a huge offset, and substr would throw. Case is folded for ASCII
// letters only.
bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           ToLowerAscii(text.substr(text.size() - suffix.size())) == ToLowerAscii(suffix);
}

}  // namespace

// Starts from a fresh map, so calling it again replaces the earlier bindings instead of adding to
// them. The lambdas hold this and a copy of the member pointer, so the map must not be used after
// the application object is gone.
void COndrelGUIApp::AddCommands() {
    m_commands = CCommandMap();
    for (const SAppCommand& c : kAppCommands) {
        CCommandMap::Updater update;
        if (c.update) update = [this, f = c.update](CCmdUI& ui) { (this->*f)(ui); };
        m_commands.Add(
            c.id, [this, f = c.run] { (this->*f)(); }, std::move(update));
    }
    // The recent-file ids are consecutive, and the distance from the first one is the list index:
    // ID_FILE_MRU_FILE1 + 2 opens entry 2, the third file.
    m_commands.AddRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE1 + kRecentFileCount - 1,
                        [this](unsigned id) { OnOpenRecentFile(int(id - ID_FILE_MRU_FILE1)); });
}

// ---- Workspaces and data files ----

void COndrelGUIApp::OnFileNewWorkspace() { OpenDocumentFile(nullptr); }

void COndrelGUIApp::OnFileOpenWorkspace() {
    std::string path;
    if (!DoPromptFileName(path, false, m_pWorkspaceTemplate)) return;
    OpenWorkspaceOrEmpty(path);
}

void COndrelGUIApp::OnFileSaveWorkspace() {
    if (!m_pWorkspaceDoc) return;
    m_pWorkspaceDoc->SaveWorkspace();
    if (m_pMainWnd) m_pMainWnd->UpdateWorkspaceTitle();
}

void COndrelGUIApp::OnFileSaveWorkspaceAs() {
    if (!m_pWorkspaceDoc) return;
    m_pWorkspaceDoc->SaveWorkspaceAs();
    if (m_pMainWnd) m_pMainWnd->UpdateWorkspaceTitle();
}

// The id range is fixed while the list may be shorter, so an index past its end does nothing. With
// two recent files, index 2 is ignored.
void COndrelGUIApp::OnOpenRecentFile(int index) {
    if (index < 0 || size_t(index) >= m_recentFiles.size()) return;
    OpenWorkspaceOrEmpty(m_recentFiles[size_t(index)]);
}

void COndrelGUIApp::OnFileOpenDataFile() { PromptOpenDataFile(); }

// The dialog edits copies of the four error levels. They are copied back only on Accepted, so
// Cancel leaves all the levels as they were.
void COndrelGUIApp::OnDataValidation() {
    CImportSettingsDlg dlg(m_pMainWnd);
    dlg.m_nChecksumErrors = m_nChecksumErrorLevel;
    dlg.m_nOutOfSyncErrors = m_nOutOfSyncErrorLevel;
    dlg.m_nSnrErrors = m_nSnrErrorLevel;
    dlg.m_nTimeGapErrors = m_nTimeGapErrorLevel;
    if (dlg.exec() != QDialog::Accepted) return;
    m_nChecksumErrorLevel = dlg.m_nChecksumErrors;
    m_nOutOfSyncErrorLevel = dlg.m_nOutOfSyncErrors;
    m_nSnrErrorLevel = dlg.m_nSnrErrors;
    m_nTimeGapErrorLevel = dlg.m_nTimeGapErrors;
}

// ---- Exports and settings ----

void COndrelGUIApp::OnExportProcessedData() { ShowExportDialog(true); }

void COndrelGUIApp::OnUpdateExportProcessedData(CCmdUI& ui) {
    ui.Enable(m_pWorkspaceDoc && m_pWorkspaceDoc->m_bProcessedFileFound);
}

void COndrelGUIApp::OnExportRawData() { ShowExportDialog(false); }

// Serves both export commands; processed tells them apart. Without a workspace no dialog appears.
void COndrelGUIApp::ShowExportDialog(bool processed) {
    if (m_pWorkspaceDoc) RunExportDialog(*m_pWorkspaceDoc, processed, m_pMainWnd);
}

void COndrelGUIApp::OnSettings() {}

void COndrelGUIApp::OnUpdateSettings(CCmdUI& ui) {
    // Averaged data are processed no further; a web page has no settings.
    const CChildFrame* frame = m_pMainWnd ? m_pMainWnd->GetActiveChildFrame() : nullptr;
    const CDocument* doc = frame ? frame->GetActiveDocument() : nullptr;
    // The averaged-data test counts only while a workspace exists; without one, an active document
    // that is not a web page is enough to enable the command.
    ui.Enable(doc && !dynamic_cast<const CHtmlPageDoc*>(doc) &&
              !(m_pWorkspaceDoc && m_pWorkspaceDoc->m_bAveragedData));
}

// ---- Help ----

std::string COndrelGUIApp::GetTipsFilePath() const {
    // The user's own data folder: the program's folder is no place to write.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return (fs::path(folder.toStdString()) / kTipsFileName).string();
}

// The folder error is not examined here: if the folder is missing, the write that follows fails
// and ends in the catch. The caller checks first that no tips file exists, because this writes the
// placeholders without looking.
void COndrelGUIApp::CreateTipsFile(const std::string& path) const {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    try {
        // The size leaves out the literal's terminating zero: four lines of 8 bytes make 32 bytes,
        // while sizeof gives 33.
        WriteFileAtomically(path, kPlaceholderTips, sizeof(kPlaceholderTips) - 1);
    } catch (const CFileError&) {
        // The dialog then says that it has no tips.
    }
}

// The placeholders are written only when no file is found, so tips the user has put there stay.
// The dialog opens even if creating the file failed.
void COndrelGUIApp::OnTipOfTheDay() {
    const std::string path = GetTipsFilePath();
    std::error_code ec;
    if (!fs::exists(path, ec)) CreateTipsFile(path);
    CTipOfTheDayDlg dlg(m_pMainWnd, path);
    dlg.exec();
}

void COndrelGUIApp::OnUpdateTipOfTheDay(CCmdUI& ui) {
    ui.SetCheck(CTipOfTheDayDlg::IsShownAtStartup());
}

// An opener set in m_urlOpener takes the place of the desktop's. OnReleaseNotes reports a false
// result to the user; the three web commands ignore it.
bool COndrelGUIApp::OpenForUser(const QUrl& url) {
    return m_urlOpener ? m_urlOpener(url) : QDesktopServices::openUrl(url);
}

void COndrelGUIApp::OnWebSupport() { OpenForUser(QUrl(QString::fromUtf8(kWebSupportAddress))); }

void COndrelGUIApp::OnWebHomePage() { OpenForUser(QUrl(QString::fromStdString(GetHomePageUrl()))); }

void COndrelGUIApp::OnWebFaq() { OpenForUser(QUrl(QString::fromUtf8(kWebFaqAddress))); }

// Returns the most recently modified regular file whose name ends with the suffix, or an empty
// string when there is none or the folder can't be read.
std::string COndrelGUIApp::FindReleaseNotes() const {
    // Beside the program: the folder of the help file.
    const fs::path folder = fs::path(m_strHelpFilePath).parent_path();
    std::vector<fs::path> names;
    std::error_code ec;
    // A help path without a folder gives an empty parent, which can't be iterated, so "." stands
    // in for it. Errors go to ec instead of being thrown; one ends the walk but keeps the names
    // found so far.
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end;
         !ec && it != end; it.increment(ec)) {
        // Kept apart from ec, so that one entry whose type can't be read is skipped without ending
        // the walk.
        std::error_code typeError;
        if (it->is_regular_file(typeError) &&
            EndsWithNoCase(it->path().filename().string(), kReleaseNotesSuffix))
            names.push_back(it->path());
    }
    // Directory order is unspecified. Sorting by path makes ties repeatable: of two files with
    // equal times, the one first in path order is chosen.
    std::sort(names.begin(), names.end());
    std::string chosen;
    // This start value is the clock's epoch, which can lie after real file times. The test for an
    // empty chosen therefore accepts the first readable file whatever its time.
    fs::file_time_type latest{};
    for (const fs::path& p : names) {
        std::error_code timeError;
        const fs::file_time_type t = fs::last_write_time(p, timeError);
        if (timeError) continue;
        // A later file wins only when strictly later.
        if (chosen.empty() || t > latest) {
            chosen = p.string();
            latest = t;
        }
    }
    return chosen;
}

void COndrelGUIApp::OnReleaseNotes() {
    const std::string path = FindReleaseNotes();
    if (path.empty()) {
        ShowMessage(kReleaseNotesNotFound, PromptButtons::Ok, PromptIcon::Warning);
        return;
    }
    const std::string name = fs::path(path).filename().string();
    std::error_code ec;
    // The file can vanish between the search and this point, which gets its own message, distinct
    // from a failure to open it.
    if (!fs::exists(path, ec)) {
        ShowMessage(name + "\rFile not found.", PromptButtons::Ok, PromptIcon::Warning);
        return;
    }
    if (!OpenForUser(QUrl::fromLocalFile(QString::fromStdString(path))))
        ShowMessage(name + "\rUnable to open file.", PromptButtons::Ok, PromptIcon::Warning);
}

// The order matters: the log's folder must exist before the system information is written, and the
// log is closed before its file is handed to the mail sender. An empty file path ends the command
// with no mail.
void COndrelGUIApp::OnTechnicalSupport() {
    COndrelGUIDoc* ws = m_pWorkspaceDoc;
    if (!ws) return;
    QDir().mkpath(QFileInfo(QString::fromStdString(m_logFile.GetLogPath())).absolutePath());
    m_logFile.WriteSystemInfo(CollectSystemInfo(m_strAppName + " " + m_strVersion));
    const std::string logPath = m_logFile.GetFilePath();
    if (logPath.empty()) return;
    m_logFile.Close();
    // The log file goes to the mail as what it is: the workspace's paths
    // and modified state take no part.
    CXdgEmailSender sender(m_pMainWnd);
    ws->SendSupportMail(sender, logPath);
}

void COndrelGUIApp::OnUpdateTechnicalSupport(CCmdUI& ui) {
    // The search for a mail program runs only while no answer is stored. A negative answer is
    // stored too, so later updates reuse it without searching again.
    if (!m_bMailAvailable) m_bMailAvailable = !FindMailProgram().isEmpty();
    UpdateSupportMailCommandUI(ui, *m_bMailAvailable);
}

// A data file is opened by routing the menu command through the main window, so it needs that
// window; a workspace is opened directly from the path the dialog returns. Any other selection
// does nothing.
void COndrelGUIApp::OnStartupDialog() {
    CFennickStartupDlg dlg(m_pMainWnd, m_strAppName, GetRecentWorkspacePath());
    if (dlg.exec() != QDialog::Accepted) return;
    if (dlg.m_nSelection == CFennickStartupDlg::kOpenDataFile) {
        if (m_pMainWnd) m_pMainWnd->RouteCommand(ID_FILE_OPEN_DATA_FILE);
    } else if (dlg.m_nSelection == CFennickStartupDlg::kOpenWorkspace) {
        OpenWorkspaceOrEmpty(dlg.m_strWorkspacePath);
    }
}

void COndrelGUIApp::OnUpdateStartupDialog(CCmdUI& ui) {
    CProfile profile;
    // Zero means checked, and so does a missing entry, because the default is 0. A stored 1 clears
    // the check mark.
    ui.SetCheck(profile.value(kProfileStartUp, 0).toInt() == 0);
}

void COndrelGUIApp::OnAppAbout() {
    CAboutDlg dlg(m_pMainWnd, m_strAppName, m_strVersion);
    dlg.exec();
}

void COndrelGUIApp::OnUpdateAppAbout(CCmdUI& ui) { ui.SetText("&About " + m_strAppName + "..."); }

void COndrelGUIApp::OnAppExit() {
    // Closing the window, rather than quitting the application outright, lets its close event
    // still refuse.
    if (m_pMainWnd) m_pMainWnd->close();
}
