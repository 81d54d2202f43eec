// The application object: starts the program, owns the document templates,
// the main frame and the two settings sheets, holds the workspace document,
// and answers the commands that belong to no window.
//
// main() makes the QApplication first, then this object, and runs
// InitInstance before the event loop. Tests do the same with their own
// command line and user folders.
#pragma once

#include <QPointer>
#include <QStringList>
#include <cstdint>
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
    // sheets; the command line (its first argument that is not an option
    // names a workspace to open, none starts an empty one); the main frame
    // shown with its saved placement; the start-up dialog when the profile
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
    // Locates the data set of a data-file path and reads it; false when
    // nothing is found (an empty path finds nothing).
    bool ReadDataSet(const std::string& path);
    // The frames of the data documents' templates.
    FrameFactory ChildFrameFactory();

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

    // ---- Commands ----
    void OnFileNewWorkspace();
    void OnOpenRecentFile(int index);
    void OnAppAbout();
    void OnStartupDialog();
    void OnDataValidation();
    void OnAppExit();
    // Does nothing: the data documents answer the settings command.
    void OnSettings();
    // The support request: a system-information header appended to the log
    // file, which the support mail then attaches. The workspace's modified
    // state and data-file path are as before afterwards.
    void OnTechnicalSupport();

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
