// The application object: starts the program, owns the document templates,
// the main frame and the two settings sheets, holds the workspace document,
// and answers the commands that belong to no window.
//
// main() makes the QApplication first, then this object, and runs
// InitInstance before the event loop. Tests do the same with their own
// command line and user folders.
//
// The class is one header over three sources:
//   ondrelguiapp.cpp           start-up, workspaces, services
//   ondrelguiapp_road.cpp      the open-data-file road: from a file the user
//                              names to the data documents of a plan and span
//   ondrelguiapp_commands.cpp  the command table and its handlers
#pragma once

#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/cmdtarget.h"
#include "app/logfile.h"
#include "documents/appservices.h"

class CMainFrame;
class CProcSettingsPsh;
class COndrelGUIDoc;

// What the load-data dialog and the probe of the chosen plan file decide
// for a data set: the plan's own first and last record times, the span
// chosen, and the traits of the plan file. A new data set or workspace
// starts from these defaults.
struct SPlanChoice {
    CSystemTime planStart;
    CSystemTime planStop;
    CSystemTime spanFrom;
    CSystemTime spanTo;
    bool qv3rtPlatform = false;
    bool serialSuffixA = false;
    int32_t beams = 3;
};

class COndrelGUIApp : public CAppServices, public CCommandTarget {
  public:
    // The built-in version number: 1.01.28.
    static constexpr uint16_t kVersion = 10128;
    // Warning levels of the data validation, until the user changes them.
    static constexpr int32_t kDefaultChecksumErrorLevel = 50;
    static constexpr int32_t kDefaultOutOfSyncErrorLevel = 10;
    static constexpr int32_t kDefaultTimeGapErrorLevel = 500;
    static constexpr int32_t kDefaultSnrErrorLevel = 10;

    // Installs itself as the application of the documents.
    COndrelGUIApp();
    // Ends what InitInstance started (ExitInstance when it has not run).
    ~COndrelGUIApp() override;

    // Start-up, in order: name and version; the profile; the recent
    // workspaces; the six templates; the main frame; the two hidden settings
    // sheets; the main frame shown with its saved placement; the command
    // line (its first argument that is not an option names a workspace to
    // open, none starts an empty one); the start-up dialog when the profile
    // asks for it. arguments are the program's, its own name first. False
    // when the program cannot run.
    bool InitInstance(const QStringList& arguments);
    // Closes every document and the main frame.
    int ExitInstance();
    void InitNameAndVersion();
    // Runs the start-up dialog command when its setting says so.
    void ShowStartupDialog();

    // Replaces the workspace: after the save question every document is
    // closed; without a path a new, untitled workspace is made, with one the
    // workspace file is read and its data set located. Null when that fails
    // (the new workspace stays, with what was read into it).
    CDocument* OpenDocumentFile(const char* path);
    // Opens a workspace as OpenDocumentFile does; when that fails the user
    // is told and an empty workspace takes its place. False when the
    // workspace could not be opened.
    bool OpenWorkspaceOrEmpty(const std::string& path);
    // Asks about every modified document; false when the user cancels.
    bool SaveAllModified();
    // Asks about the modified documents, then closes every document; false
    // (nothing closed) when the user cancels.
    bool SaveAndCloseAllDocuments();
    // Closes every document without asking.
    void CloseAllDocuments();
    // The frames of the data documents' templates.
    FrameFactory ChildFrameFactory();

    // ---- The open-data-file road (ondrelguiapp_road.cpp) ----
    // Read flags: which kinds of data OpenDataDocuments reads.
    enum EReadFlags : uint32_t {
        kReadRawCurrent = 1,
        kReadRawWave = 2,
        kReadProcessedCurrent = 4,
        kReadProcessedWave = 8,
    };
    static constexpr const char* kOpenDataFileTitle = "Select data file to open";
    static constexpr const char* kOpenDataFileFilter =
        "Data Files (*.klp;*.klb;*.hbf;*.zdc;*.frd;*.hmq;*.bnp;*.qv3rt) | "
        "*.klp;*.klb;*.hbf;*.zdc;*.frd;*.hmq;*.bnp;*.qv3rt; | All Files (*.*) | *.*; ||";
    static constexpr const char* kReExtractQuestion =
        "Extracted plan files already exist.\r\rDo you want to re-extract?";
    static constexpr const char* kInvalidDataFileMessage =
        "Invalid or incompatible data file.\r\rValid file name extensions are .qv3rt (raw data) "
        "and\r_[A|B][0|1|A].klp (extracted wave measurement plan data)\r\rPlease try open the "
        "file with Oskvista.";

    // The file dialog of the Open Data File command, then OpenDataFile on
    // the file chosen.
    void PromptOpenDataFile();
    // The whole road for one path: the plan and span chosen, the save
    // question, a new workspace, the data set read. Stops, with every
    // document kept, when no plan is chosen or the user cancels.
    void OpenDataFile(const std::string& path);
    // Turns a raw recording into plan files (or finds the plan files of a
    // plan or processed file), lets the user choose a plan and span and
    // probes the plan file chosen. On success path is the plan file's and
    // choice holds what was chosen; false when no plan was chosen or its file
    // does not open. Nothing of the application changes here.
    bool PrepareDataFile(std::string& path, SPlanChoice& choice);
    // After the save question (false, nothing closed, when the user
    // cancels): closes every document and starts a new workspace.
    bool CloseDataDocuments();
    // Locates the data set of a data-file path and reads it; false when
    // nothing is found (an empty path finds nothing).
    bool ReadDataSet(const std::string& path);
    // Finds or creates one document per kind of data that the flags ask for
    // and loads it, with the status-bar progress; a load that fails ends the
    // read of the remaining kinds. Always true.
    bool OpenDataDocuments(uint32_t flags);
    // The data-quality check after a read: every data set is accepted.
    void CheckDataQuality();
    // The road on the workspace's data-file path.
    void OnLoadMeasurementPlan();
    // The chosen plan and traits, as the loads and the processing run read
    // them.
    void ApplyPlanChoice(const SPlanChoice& choice);
    // The plan, span and traits of the data set read: the whole selection of
    // the raw file (of the processed file when there is no raw file).
    void DerivePlanChoice();

    // ---- Services of the documents ----
    bool ProcessData() override;
    void UpdatePropertiesPane(const CFileInfo& info) override;
    bool DoPromptFileName(std::string& path, bool save, const CMultiDocTemplate* tmpl) override;
    void AddToRecentFileList(const std::string& path) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    // The profile's home page; the default one when it names none.
    std::string GetHomePageUrl() const override;
    // The most recent workspace; empty when the list holds none.
    std::string GetRecentWorkspacePath() const;
    const std::vector<std::string>& GetRecentFiles() const { return m_recentFiles; }

    // ---- Commands (ondrelguiapp_commands.cpp) ----
    // The maker's web pages (the home page is the profile's, GetHomePageUrl).
    static constexpr const char* kWebSupportAddress = "https://www.veskor.example/support-1";
    static constexpr const char* kWebFaqAddress = "https://www.veskor.example/faq";
    static constexpr const char* kTipsFileName = "WrenloTips.txt";
    static constexpr const char* kReleaseNotesSuffix = "ReadMe.txt";
    static constexpr const char* kReleaseNotesNotFound =
        "File not found!\rContact Veskor for updated release notes.";

    void OnFileNewWorkspace();
    void OnFileOpenWorkspace();
    void OnFileSaveWorkspace();
    void OnFileSaveWorkspaceAs();
    void OnOpenRecentFile(int index);
    void OnFileOpenDataFile();
    void OnUpdateLoadMeasurementPlan(CCmdUI& ui);
    void OnDataValidation();
    void OnExportProcessedData();
    void OnUpdateExportProcessedData(CCmdUI& ui);
    void OnExportRawData();
    // The data documents answer the settings command themselves; the
    // application's entry only enables it.
    void OnSettings();
    void OnUpdateSettings(CCmdUI& ui);
    void OnTipOfTheDay();
    void OnUpdateTipOfTheDay(CCmdUI& ui);
    void OnWebSupport();
    void OnWebHomePage();
    void OnWebFaq();
    // The support request: a system-information header appended to the log
    // file, which the support mail attaches, handed to it as such: the
    // workspace takes no part.
    void OnTechnicalSupport();
    void OnUpdateTechnicalSupport(CCmdUI& ui);
    void OnReleaseNotes();
    void OnStartupDialog();
    void OnUpdateStartupDialog(CCmdUI& ui);
    void OnAppAbout();
    void OnUpdateAppAbout(CCmdUI& ui);
    void OnAppExit();

    // The tips file in the user's data folder, made with four placeholder
    // tips when it is missing.
    std::string GetTipsFilePath() const;
    void CreateTipsFile(const std::string& path) const;
    // The release notes beside the program: the "*ReadMe.txt" written last
    // (the first in name order of equal times); empty when there is none.
    std::string FindReleaseNotes() const;
    // Opens a file, folder or web page with the user's own program for it;
    // false when none could be started. Everything the program opens for
    // the user goes through here (tests put a recorder in its place).
    bool OpenForUser(const QUrl& url);
    std::function<bool(const QUrl&)> m_urlOpener;

    // The export dialog of the workspace's raw or processed data.
    void ShowExportDialog(bool processed);

    // ---- State ----
    CMyMultiDocTemplate* m_pWorkspaceTemplate = nullptr;
    CMyMultiDocTemplate* m_pHtmlPageTemplate = nullptr;
    CMyMultiDocTemplate* m_pContTSTemplate = nullptr;
    CMyMultiDocTemplate* m_pBurstTSTemplate = nullptr;
    CMyMultiDocTemplate* m_pContTSProcTemplate = nullptr;
    CMyMultiDocTemplate* m_pBurstTSProcTemplate = nullptr;
    // The main window (also the documents' progress window).
    CMainFrame* m_pMainWnd = nullptr;
    // The hidden settings sheets (also the documents' sheet pointers).
    QPointer<CProcSettingsPsh> m_procSettingsSheet;
    QPointer<CProcSettingsPsh> m_viewSettingsSheet;

    std::string m_strVersion;
    uint16_t m_nVersion = 0;
    // The help file: the program's folder, the application name, ".chm".
    std::string m_strHelpFilePath;
    int32_t m_nChecksumErrorLevel = kDefaultChecksumErrorLevel;
    int32_t m_nOutOfSyncErrorLevel = kDefaultOutOfSyncErrorLevel;
    int32_t m_nTimeGapErrorLevel = kDefaultTimeGapErrorLevel;
    int32_t m_nSnrErrorLevel = kDefaultSnrErrorLevel;
    // "OndrelLog.log" in the user's data folder, from start-up on.
    CLogFile m_logFile;
    // The view of the HtmlPage template's documents, set before start-up
    // (the program's is the web view); without one a page's frame shows
    // nothing.
    ViewFactory m_htmlPageViewFactory;

  protected:
    // The six templates in their order into m_templates.
    virtual void CreateDocTemplates();

  private:
    enum class EOpenResult { Opened, Cancelled, NotCreated, FileNotRead, DataSetNotFound };
    EOpenResult OpenWorkspace(const char* path);
    // The first document of a template, or a new one with its frame.
    CDocument* FindOrCreateDocument(CMyMultiDocTemplate* tmpl);
    // The template members from the templates that exist.
    void BindTemplatePointers();
    void CreateSettingsSheets();
    void LoadRecentFiles();
    void SaveRecentFiles() const;
    void AddCommands();

    std::unique_ptr<CMainFrame> m_mainFrame;
    CAppServices* m_pPreviousApp = nullptr;
    std::vector<std::string> m_recentFiles;
    int m_nWaitCursor = 0;
    bool m_bExited = false;
    // Whether a mail system exists: decided at the first question.
    std::optional<bool> m_bMailAvailable;
};

// The application object while one exists; null otherwise.
COndrelGUIApp* GetGUIApp();

// "Version 1.01.28" of 10128: major, two-digit minor and two-digit build.
std::string FormatVersionText(uint16_t version);
// The help file beside the program: the module path up to its last '/',
// then the application name and ".chm" (the whole path replaced when it
// has no folder).
std::string MakeHelpFilePath(const std::string& modulePath, const std::string& appName);
