#include "app/ondrelguiapp.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <clocale>

#include "app/childframe.h"
#include "app/fennickstartupdlg.h"
#include "app/filefilter.h"
#include "app/mainframe.h"
#include "app/placeholderview.h"
#include "app/procsettingspsh.h"
#include "app/profile.h"
#include "app/propertiesgrid.h"
#include "documents/bursttsprocdoc.h"
#include "documents/charts/pecontourview.h"
#include "documents/conttsdoc.h"
#include "documents/htmlpagedoc.h"
#include "documents/ondrelguidoc.h"
#include "platform/base/format.h"
#include "platform/base/userprompt.h"
#include "resources/commands.h"

namespace {

COndrelGUIApp* g_guiApp = nullptr;

constexpr const char* kAppName = "Marevisk";
// The framework's message when no new document can be made.
constexpr const char* kFailedToCreateDocument = "Failed to create empty document.";

std::string DataSetNotFoundMessage(const std::string& path) {
    return "The data set of the workspace " + path +
           " was not found.\r\rAn empty workspace is opened instead.";
}

}  // namespace

COndrelGUIApp* GetGUIApp() { return g_guiApp; }

std::string FormatVersionText(uint16_t n) {
    return StrFormat("Version %d.%2.2d.%2.2d", n / 10000, (n % 10000) / 100, n % 100);
}

std::string MakeHelpFilePath(const std::string& modulePath, const std::string& appName) {
    const size_t slash = modulePath.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : modulePath.substr(0, slash + 1);
    return folder + appName + ".chm";
}

COndrelGUIApp::COndrelGUIApp() {
    m_pPreviousApp = SetApp(this);
    g_guiApp = this;
}

COndrelGUIApp::~COndrelGUIApp() {
    ExitInstance();
    if (g_guiApp == this) g_guiApp = nullptr;
    SetApp(m_pPreviousApp);
}

void COndrelGUIApp::InitNameAndVersion() {
    m_strAppName = kAppName;
    QCoreApplication::setApplicationName(QString::fromUtf8(kAppName));
    m_nVersion = kVersion;
    m_strHelpFilePath =
        MakeHelpFilePath(QCoreApplication::applicationFilePath().toStdString(), m_strAppName);
    m_strVersion = FormatVersionText(m_nVersion);
}

bool COndrelGUIApp::InitInstance(const QStringList& arguments) {
    // Qt has taken the locale from the environment; numbers in files and
    // texts are read and written in the "C" form whatever it says.
    std::setlocale(LC_NUMERIC, "C");
    m_bExited = false;

    InitNameAndVersion();
    QCoreApplication::setOrganizationName(QString::fromUtf8(kProfileCompany));
    // The user's data folder follows the names just set.
    m_logFile.SetLogPath(QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                             .filePath(QString::fromUtf8(CLogFile::kFileName))
                             .toStdString());
    LoadRecentFiles();
    CreateDocTemplates();
    BindTemplatePointers();
    AddCommands();

    m_mainFrame = std::make_unique<CMainFrame>(*this);
    if (!m_mainFrame->LoadFrame()) {
        m_mainFrame.reset();
        return false;
    }
    m_pMainWnd = m_mainFrame.get();
    m_pMainFrame = m_pMainWnd;

    // The sheets exist before any workspace is opened, so that the data it
    // reads can bind them.
    CreateSettingsSheets();

    // The window is shown before the command line's workspace opens: the
    // document area activates no data window while it is hidden.
    m_pMainWnd->ShowWithSavedPlacement();

    std::string file;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (!arguments[i].startsWith('-')) {
            file = arguments[i].toStdString();
            break;
        }
    if (file.empty()) {
        if (!OpenDocumentFile(nullptr)) return false;
    } else {
        OpenWorkspaceOrEmpty(file);
        if (!m_pWorkspaceDoc) return false;
    }
    m_pMainWnd->UpdateCommandUI();
    ShowStartupDialog();
    return true;
}

int COndrelGUIApp::ExitInstance() {
    if (m_bExited) return 0;
    m_bExited = true;
    CloseAllDocuments();
    m_templates.Clear();
    m_pWorkspaceTemplate = m_pHtmlPageTemplate = m_pContTSTemplate = m_pBurstTSTemplate =
        m_pContTSProcTemplate = m_pBurstTSProcTemplate = nullptr;
    m_pProcSettingsSheet = nullptr;
    m_pViewSettingsSheet = nullptr;
    m_pMainFrame = nullptr;
    m_pMainWnd = nullptr;
    // The sheets are the frame's children and go with it.
    m_mainFrame.reset();
    return 0;
}

FrameFactory COndrelGUIApp::ChildFrameFactory() {
    return [this]() -> std::unique_ptr<CFrameWnd> {
        return std::make_unique<CChildFrame>(m_pMainWnd ? m_pMainWnd->GetMdiArea() : nullptr);
    };
}

void COndrelGUIApp::CreateDocTemplates() {
    // One row per template in the order of their creation; all share the
    // document string 129. The data documents' and web pages' classes join
    // their rows as they are built; a template without a document class
    // makes no document, so a workspace file that names one is refused. The
    // raw wave document's window shows a placeholder until its chart view
    // is built.
    struct SRow {
        EDocTemplate kind;
        DocumentFactory document;
        ViewFactory view;
    };
    const ViewFactory contour = [] { return std::make_unique<CPEContourView>(); };
    const SRow rows[] = {
        {EDocTemplate::Workspace, &COndrelGUIDoc::CreateObject, nullptr},
        {EDocTemplate::ContTS, &CContTSDoc::CreateObject, contour},
        {EDocTemplate::BurstTS, &CBurstTSDoc::CreateObject, &CPlaceholderView::CreateObject},
        {EDocTemplate::ContTSProc, &CContTSProcDoc::CreateObject, contour},
        {EDocTemplate::BurstTSProc, &CBurstTSProcDoc::CreateObject, contour},
        {EDocTemplate::HtmlPage, &CHtmlPageDoc::CreateObject, m_htmlPageViewFactory},
    };
    for (const SRow& row : rows) {
        const bool framed = GetDocTemplateInfo(row.kind).hasFrame;
        m_templates.Add(row.kind, std::make_unique<CMyMultiDocTemplate>(
                                      kDocTemplateResource, row.document,
                                      framed ? ChildFrameFactory() : nullptr, row.view));
    }
}

void COndrelGUIApp::BindTemplatePointers() {
    m_pWorkspaceTemplate = m_templates.Get(EDocTemplate::Workspace);
    m_pContTSTemplate = m_templates.Get(EDocTemplate::ContTS);
    m_pBurstTSTemplate = m_templates.Get(EDocTemplate::BurstTS);
    m_pContTSProcTemplate = m_templates.Get(EDocTemplate::ContTSProc);
    m_pBurstTSProcTemplate = m_templates.Get(EDocTemplate::BurstTSProc);
    m_pHtmlPageTemplate = m_templates.Get(EDocTemplate::HtmlPage);
}

void COndrelGUIApp::CreateSettingsSheets() {
    // Processing: current and wave pages; view: the averaging page until a
    // data read binds it.
    m_procSettingsSheet = new CProcSettingsPsh(kPagesProcessing, m_pMainWnd);
    m_viewSettingsSheet = new CProcSettingsPsh(kPageAveraging, m_pMainWnd);
    m_pProcSettingsSheet = m_procSettingsSheet.data();
    m_pViewSettingsSheet = m_viewSettingsSheet.data();
}

void COndrelGUIApp::ShowStartupDialog() {
    CFennickStartupDlg dlg(m_pMainWnd, m_strAppName, GetRecentWorkspacePath());
    if (dlg.m_bShowAtStartup) OnStartupDialog();
}

// ---- Workspaces ----

bool COndrelGUIApp::SaveAllModified() { return m_templates.SaveAllModified(); }

void COndrelGUIApp::CloseAllDocuments() {
    // The workspace goes first: what runs while the data windows close (the
    // commands' states among it) must not reach it any more.
    m_pWorkspaceDoc = nullptr;
    m_templates.CloseAllDocuments(false);
}

bool COndrelGUIApp::SaveAndCloseAllDocuments() {
    // Cancel keeps every document: closing them anyway would lose the
    // user's open work without the save the question offered.
    if (!SaveAllModified()) return false;
    CloseAllDocuments();
    return true;
}

COndrelGUIApp::EOpenResult COndrelGUIApp::OpenWorkspace(const char* path) {
    if (!SaveAndCloseAllDocuments()) return EOpenResult::Cancelled;
    // Nothing of the last data set's plan, span or traits carries over: a
    // processing run of the new one must never take the old span.
    ApplyPlanChoice(SPlanChoice());
    auto* doc = static_cast<COndrelGUIDoc*>(
        m_pWorkspaceTemplate ? m_pWorkspaceTemplate->CreateNewDocument() : nullptr);
    if (!doc) {
        ShowMessage(kFailedToCreateDocument, PromptButtons::Ok, PromptIcon::Warning);
        return EOpenResult::NotCreated;
    }
    m_pWorkspaceDoc = doc;
    if (!path) {
        m_pWorkspaceTemplate->SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) return EOpenResult::NotCreated;
        m_pWorkspaceTemplate->IncrementUntitledCount();
        if (m_pMainWnd) m_pMainWnd->UpdateWorkspaceTitle();
        return EOpenResult::Opened;
    }
    CWaitCursor wait;
    if (!doc->OnOpenDocument(path)) return EOpenResult::FileNotRead;
    doc->SetPathName(path);
    if (!ReadDataSet(doc->GetDataFilePath())) return EOpenResult::DataSetNotFound;
    DerivePlanChoice();
    doc->SetModifiedFlag(true);
    if (m_pMainWnd) m_pMainWnd->UpdateWorkspaceTitle();
    return EOpenResult::Opened;
}

CDocument* COndrelGUIApp::OpenDocumentFile(const char* path) {
    return OpenWorkspace(path) == EOpenResult::Opened ? m_pWorkspaceDoc : nullptr;
}

bool COndrelGUIApp::OpenWorkspaceOrEmpty(const std::string& path) {
    switch (OpenWorkspace(path.c_str())) {
        case EOpenResult::Opened:
            return true;
        case EOpenResult::Cancelled:
        case EOpenResult::NotCreated:
            return false;
        case EOpenResult::DataSetNotFound:
            ShowMessage(DataSetNotFoundMessage(path), PromptButtons::Ok, PromptIcon::Warning);
            break;
        case EOpenResult::FileNotRead:
            // The workspace file's read has said why.
            break;
    }
    // Nothing of the failed workspace is kept: a later save must not write
    // an empty workspace over its file.
    CloseAllDocuments();
    OpenDocumentFile(nullptr);
    return false;
}

// ---- Services ----

bool COndrelGUIApp::ProcessData() {
    COndrelGUIDoc* ws = m_pWorkspaceDoc;
    if (!ws) return false;
    {
        CWaitCursor wait;
        CProgressScope progress("Processing data...  ");
        if (!ws->ProcessRawFile(ReportReadProgress)) return false;
    }
    // The processed data read again; the waves too when the instrument
    // measures bursts.
    const CConfig& config = ws->m_rawFileInfo.m_config;
    const bool waves = (config.family == kFamilyProfiler || config.family == kFamilyWave) &&
                       config.waveEnabled != 0;
    OpenDataDocuments(waves ? kReadProcessedCurrent | kReadProcessedWave : kReadProcessedCurrent);
    return true;
}

void COndrelGUIApp::UpdatePropertiesPane(const CFileInfo& info) {
    // Without the main frame there is no pane to fill (a grid made now
    // would belong to no window).
    if (m_pMainWnd) CPropertiesGrid::GetInstance()->Fill(info);
}

bool COndrelGUIApp::DoPromptFileName(std::string& path, bool save, const CMultiDocTemplate* tmpl) {
    QString filter = QStringLiteral("All Files (*)");
    QString suffix;
    if (tmpl) {
        const std::string name = tmpl->GetDocString(CMultiDocTemplate::filterName);
        const std::string ext = tmpl->GetDocString(CMultiDocTemplate::filterExt);
        if (!name.empty() && !ext.empty()) {
            const std::string both = name + " | *" + ext + "; | All Files (*.*) | *.*; ||";
            filter = QtFileFilter(both.c_str());
            suffix = QString::fromStdString(ext).mid(1);
        }
    }
    QFileDialog dialog(m_pMainWnd, save ? QStringLiteral("Save As") : QStringLiteral("Open"),
                       QString(), filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!suffix.isEmpty()) dialog.setDefaultSuffix(suffix);
    if (!path.empty()) dialog.selectFile(QString::fromStdString(path));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    path = dialog.selectedFiles().front().toStdString();
    return true;
}

void COndrelGUIApp::LoadRecentFiles() {
    m_recentFiles.clear();
    CProfile profile;
    profile.beginGroup(kProfileRecentFiles);
    for (int i = 1; i <= kRecentFileCount; ++i) {
        const QString path = profile.value(QStringLiteral("File%1").arg(i)).toString();
        if (!path.isEmpty()) m_recentFiles.push_back(path.toStdString());
    }
}

void COndrelGUIApp::SaveRecentFiles() const {
    CProfile profile;
    profile.remove(kProfileRecentFiles);
    profile.beginGroup(kProfileRecentFiles);
    for (size_t i = 0; i < m_recentFiles.size(); ++i)
        profile.setValue(QStringLiteral("File%1").arg(i + 1),
                         QString::fromStdString(m_recentFiles[i]));
}

void COndrelGUIApp::AddToRecentFileList(const std::string& path) {
    if (path.empty()) return;
    const std::string full =
        QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();
    std::erase(m_recentFiles, full);
    m_recentFiles.insert(m_recentFiles.begin(), full);
    if (m_recentFiles.size() > size_t(kRecentFileCount)) m_recentFiles.resize(kRecentFileCount);
    SaveRecentFiles();
}

std::string COndrelGUIApp::GetRecentWorkspacePath() const {
    return m_recentFiles.empty() ? std::string() : m_recentFiles.front();
}

std::string COndrelGUIApp::GetHomePageUrl() const {
    CProfile profile;
    const std::string url = profile.value(kProfileHomePage).toString().toStdString();
    return url.empty() ? kDefaultHomePageUrl : url;
}

void COndrelGUIApp::BeginWaitCursor() {
    if (m_nWaitCursor++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void COndrelGUIApp::EndWaitCursor() {
    if (m_nWaitCursor == 0) return;
    if (--m_nWaitCursor == 0) QApplication::restoreOverrideCursor();
}
