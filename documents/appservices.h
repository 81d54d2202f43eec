// What the documents, the writers and the dialogs are written against: the
// application object's state and services, the main window's status-bar
// progress and the two settings sheets.
//
// The GUI's application object derives from CAppServices and installs
// itself with SetApp; its main frame implements CProgressWindow and its
// settings sheets CSettingsSheet. Tests install a recording implementation.
// With none installed, GetApp() gives one that does nothing, so code of this
// layer never meets a null application.
#pragma once

#include <cerrno>
#include <cstdint>
#include <string>

#include "core/systemtime.h"
#include "documents/mydocument.h"

class CFileInfo;
class COndrelGUIDoc;

// The maker's home page: what a new web page document shows, and what a
// page read from a file shows in place of an address it may not show.
inline constexpr char kDefaultHomePageUrl[] = "https://www.veskor.example/";

// The status-bar progress of the main window.
class CProgressWindow {
  public:
    virtual ~CProgressWindow() = default;
    // Shows a progress bar labelled with the text; an open one is ended
    // first. The texts end in two spaces, since the percentage follows them.
    virtual void BeginProgress(const std::string& text) = 0;
    // 0 moves the bar one step; any other value sets its position.
    virtual void StepProgress(int percent) = 0;
    virtual void EndProgress() = 0;
};

// Page flags of the settings sheets.
enum SettingsPage : uint32_t {
    kPageAveraging = 0x1,
    kPageAnalogInputs = 0x2,
    kPageCurrentQc = 0x4,
    kPageWave = 0x8,
    kPagePlayback = 0x10,
    kPageMounting = 0x20,
};
// The sets in use: the processing sheet, the view settings of a current
// document and those of a wave document.
inline constexpr uint32_t kPagesProcessing = kPageCurrentQc | kPageWave;  // 12
inline constexpr uint32_t kPagesCurrentView =
    kPageAveraging | kPageAnalogInputs | kPagePlayback | kPageMounting;                        // 51
inline constexpr uint32_t kPagesWaveView = kPageAnalogInputs | kPagePlayback | kPageMounting;  // 50

// One of the two modeless settings sheets.
class CSettingsSheet {
  public:
    virtual ~CSettingsSheet() = default;
    // Rebinds the sheet to a data document with the pages of the flags; a
    // null document does nothing.
    virtual void Init(CMyDocument* doc, uint32_t pageFlags) = 0;
    // Shows the (hidden) sheet.
    virtual void ShowSheet() = 0;
    // Makes the page of that index (in tab order) the active one.
    virtual void SetActivePage(int index) = 0;
};

class CAppServices {
  public:
    CAppServices() = default;
    virtual ~CAppServices() = default;
    CAppServices(const CAppServices&) = delete;
    CAppServices& operator=(const CAppServices&) = delete;

    // ---- State that the documents, views and writers read ----
    // The six document templates; the application creates them at start-up
    // and owns them to the end.
    CTemplateRegistry m_templates;
    // Progress and titles; null until start-up.
    CProgressWindow* m_pMainFrame = nullptr;
    // The hidden settings sheets; null when a sheet could not be created.
    CSettingsSheet* m_pProcSettingsSheet = nullptr;
    CSettingsSheet* m_pViewSettingsSheet = nullptr;
    // A data set is being read: the data documents' loads apply their
    // reading defaults to the workspace's parameters.
    bool m_bReadingDataSet = true;
    // A workspace file is being read: views create no default graphs.
    bool m_bLoadingWorkspace = false;
    std::string m_strAppName;
    // The current workspace document; null until start-up.
    COndrelGUIDoc* m_pWorkspaceDoc = nullptr;
    // Traits of the chosen plan file.
    bool m_bQv3rtPlatform = false;
    bool m_bSerialSuffixA = false;
    int32_t m_nBeams = 3;
    // The chosen plan's first and last record times and the span chosen.
    CSystemTime m_planStart;
    CSystemTime m_planStop;
    CSystemTime m_spanFrom;
    CSystemTime m_spanTo;

    // ---- Services ----
    // What a data document's load asks before it applies its reading
    // defaults to the workspace's parameters (the current-processing
    // parameters to their defaults, the wave parameters from the data
    // file): true while a data set is being read, unless the workspace was
    // opened from a workspace file, whose saved parameters stay.
    bool AppliesReadingDefaults() const;
    // When lastError is the system's out-of-memory error (ENOMEM), shows
    // "Not enough memory.\nConsider installing the 64-bit version of <app
    // name>." with an OK button; otherwise nothing. Every load, run and
    // export that fails to open or map a file calls it.
    void ShowOutOfMemoryMessage(int lastError = errno) const;

    // A processing run on the workspace with read progress, then the
    // processed data read again; true when the run succeeded.
    virtual bool ProcessData() = 0;
    // Refills the properties pane from a file's header information.
    virtual void UpdatePropertiesPane(const CFileInfo& info) = 0;
    // Asks for a file name (save: the save dialog, else the open dialog)
    // with the filter of the template's document string; path holds the
    // proposed name and receives the chosen one. False when cancelled.
    virtual bool DoPromptFileName(std::string& path, bool save, const CMultiDocTemplate* tmpl) = 0;
    // Adds a workspace path to the recent-file list.
    virtual void AddToRecentFileList(const std::string& path) = 0;
    // The wait cursor, nested: shown from the first begin to the last end.
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    // The home page's address; the GUI keeps it in the user's profile.
    virtual std::string GetHomePageUrl() const { return kDefaultHomePageUrl; }
};

// An application whose services do nothing, with the state as after
// construction: the one in use before any is installed, and the base of
// programs that read and process data without a window.
class CQuietAppServices : public CAppServices {
  public:
    bool ProcessData() override;
    void UpdatePropertiesPane(const CFileInfo& info) override;
    bool DoPromptFileName(std::string& path, bool save, const CMultiDocTemplate* tmpl) override;
    void AddToRecentFileList(const std::string& path) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
};

// The application in use (never null).
CAppServices& GetApp();
// Installs the application (not owned); null restores the one that does
// nothing. Returns the one installed before (null for none).
CAppServices* SetApp(CAppServices* app);

// The application's progress callback: the percentage to the main frame's
// StepProgress (0 one step, any other value the position).
void ReportReadProgress(int percent);

// The wait cursor for the lifetime of the object.
class CWaitCursor {
  public:
    CWaitCursor() : m_app(GetApp()) { m_app.BeginWaitCursor(); }
    ~CWaitCursor() { m_app.EndWaitCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

  private:
    CAppServices& m_app;
};

// The main window's status-bar progress for the lifetime of the object, so
// that every way out of an operation (done, failed, cancelled) ends it.
class CProgressScope {
  public:
    // Shows nothing until Begin.
    CProgressScope() : m_pWindow(GetApp().m_pMainFrame) {}
    explicit CProgressScope(const std::string& text) : CProgressScope() { Begin(text); }
    // A progress of the text in place of the one shown.
    void Begin(const std::string& text) {
        if (m_pWindow) m_pWindow->BeginProgress(text);
    }
    ~CProgressScope() {
        if (m_pWindow) m_pWindow->EndProgress();
    }
    CProgressScope(const CProgressScope&) = delete;
    CProgressScope& operator=(const CProgressScope&) = delete;

  private:
    CProgressWindow* m_pWindow;
};
