// The frame of a data document's window inside the main window's document
// area: a QMdiSubWindow that is also the document base's child frame.
//
// Its document owns it (and through it its views); the document area only
// shows it. Inside, an inner main window holds the main view in its centre,
// three docking panes around it (the time series, the profile or energy
// spectrum, the spectrum contour), each holding a secondary view of the same
// document once the pane is first shown, and the eight toolbars of the view
// commands. At each activation the frame shows the toolbars, pane captions
// and buttons that fit its document and binds the settings sheets to it.
//
// The frame plays the document's profiles or bursts with a timer at the
// document's playback rate and steps through them on First, Previous, Next
// and Last; a step past the end stops the playback and returns to the first.
// The views' private messages reach the frame as queued signals, so each
// takes effect after the sender's handler has returned: 2024 the main
// view's visible range, 2025 move the document to an index, 2026 the cell
// markers changed, 2027 the time markers or the current position changed.
//
// The frame's window calls (show commands, placement, title) reach the
// subwindow; its close box closes the frame through the document, after the
// close event has returned.
#pragma once

#include <QMdiSubWindow>
#include <QTimer>
#include <array>
#include <functional>
#include <string>

#include "app/cmdtarget.h"
#include "documents/document.h"

class QAction;
class QDockWidget;
class QMainWindow;
class QMdiArea;
class QToolBar;

class CChildFrame : public QMdiSubWindow, public CMDIChildWnd, public CCommandTarget {
    Q_OBJECT

  public:
    // The docking panes.
    static constexpr unsigned kPaneTimeSeries = 32792;
    static constexpr unsigned kPaneProfile = 32793;
    static constexpr unsigned kPaneSpectrumContour = 32794;
    static constexpr std::array<unsigned, 3> kPanes = {kPaneTimeSeries, kPaneProfile,
                                                       kPaneSpectrumContour};
    // Playback states.
    enum EPlayState : int { kStopped = 0, kPlaying = 1, kPaused = 2 };
    // Selection modes of the main view.
    enum ESelectionMode : int { kSelectNone = 0, kSelectTimeSeries = 1, kSelectProfile = 2 };
    // The playback timer's id while it runs, and its shortest interval: a
    // rate of 0 ms would keep the event loop busy with ticks alone.
    static constexpr int kPlaybackTimerId = 1;
    static constexpr int kMinTimerIntervalMs = 10;

    // What the frame asks of a view class beside what every view does:
    // creating a pane's view, and the view's part of the private messages.
    // The pane views' classes by pane and document are fixed (the
    // time-series, profile or spectrum, and spectrum-contour views); a class
    // that is not registered leaves its pane empty.
    struct SViewClass {
        // A new view (for a pane).
        ViewFactory create;
        // The frame's main view, for a pane view that follows it.
        std::function<void(CView& pane, CView* main)> linkMainView;
        // 2024: the main view's visible range (kind, x min, x max, y min,
        // y max).
        std::function<void(CView&, int, double, double, double, double)> syncAxes;
        // 2025 to the main view: the document's current profile or burst.
        std::function<void(CView&, int)> showPosition;
        // 2026, the time-series pane of a current document: the cell
        // markers of the contour's quantity changed.
        std::function<void(CView&, int)> cellMarkersChanged;
        // 2027, the profile pane of a current document: the markers or the
        // current position changed.
        std::function<void(CView&)> timeMarkersChanged;
        // The view's graph read again from the document.
        std::function<void(CView&)> reloadGraph;
    };
    // Registers a view class by its class name (replacing one registered
    // before).
    static void RegisterViewClass(const std::string& viewClass, SViewClass ops);
    static void UnregisterViewClasses();
    // The class of a pane's view for a document class; null for none.
    static const char* PaneViewClassName(unsigned paneId, const std::string& documentClass);

    // Added to the document area (none: a frame without a window).
    explicit CChildFrame(QMdiArea* area);
    ~CChildFrame() override;

    // The toolbars and panes (false when the frame cannot be built), then
    // the main view in the centre.
    bool OnCreateClient(CCreateContext& context) override;
    // While a workspace is being loaded the frame is shown maximised.
    void ActivateFrame(int showCmd = -1) override;
    void ShowWindow(int showCmd) override;
    bool GetWindowPlacement(WINDOWPLACEMENT& wp) const override;
    bool SetWindowPlacement(const WINDOWPLACEMENT& wp) override;
    void SetWindowText(const std::string& text) override;

    // The view commands to the pane views, then the main view, the
    // document and the frame's own commands.
    bool OnCmdMsg(unsigned id, CCmdUI* ui) override;
    // The state of the frame's toolbar buttons through the same route.
    void UpdateCommandUI();

    // ---- Activation and panes ----
    // What fits the active document: hidden buttons, main view, pane
    // captions, toolbars, settings sheets.
    void OnMDIActivate();
    // A pane was shown: its view is created once, for the active document.
    // False when there is no document; true when the pane holds a view.
    bool OnDockingPaneNotify(unsigned paneId);

    // ---- Playback and navigation ----
    // Moves the active document by a navigation code or to an index; a
    // move past the end stops the playback.
    void StepActiveDocument(int code);
    void OnStop();
    void OnFirst();
    void OnPrevious();
    void OnPlay();
    void OnPause();
    void OnNext();
    void OnLast();
    void OnTimer();
    void OnSelectProfile();
    void OnSelectTimeseries();
    void OnClearProfileGraphs();
    void OnClearTimeseriesGraphs();
    void OnShowRawPings();
    void OnCustomize();

    // ---- State ----
    int GetPlayState() const { return m_nPlayState; }
    // The playback timer's id: kPlaybackTimerId while it runs, else 0.
    int GetTimerId() const { return m_nTimerId; }
    int GetTimerInterval() const;
    int GetSelectionMode() const { return m_nSelectionMode; }
    bool IsShowRawPings() const { return m_bShowRawPings; }
    // The active view at the last activation.
    CView* GetMainView() const { return m_pMainView; }
    // The view of a pane; null until the pane was first shown.
    CView* GetPaneView(unsigned paneId) const;
    QMainWindow* GetInnerWindow() const { return m_pInner; }
    QDockWidget* GetPane(unsigned paneId) const;
    QToolBar* GetToolbar(unsigned toolbarId) const;
    // The button of a command on its toolbar.
    QAction* GetButton(unsigned commandId) const;

  signals:
    // The messages the frame posts to itself.
    void CellMarkersPosted(int quantity);
    void TimeMarkersPosted();

  public slots:
    // The private messages from the views.
    void OnSyncAxes(int kind, double xMin, double xMax, double yMin, double yMax);  // 2024
    void OnGoToIndex(int index);                                                    // 2025
    void OnCellMarkersChanged(int quantity);                                        // 2026
    void OnTimeMarkersChanged();                                                    // 2027

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    enum class EDocKind { None, Current, RawWave, ProcessedWave, WebPage };
    EDocKind GetDocKind() const;
    bool OnCreate();
    void AddFrameCommands();
    // The messages of a view reach the frame's slots, queued.
    void ConnectView(CView* view);
    void SizePanes();
    void HideButtons();
    void ShowToolbars(EDocKind kind);
    void DockBelow(const std::array<unsigned, 4>& column);
    void UpdatePaneCaptions(EDocKind kind);
    void BindSettingsSheets(EDocKind kind);
    // The registered operations of a view's class; null for none.
    static const SViewClass* FindViewClass(const CView* view);
    int PaneIndex(unsigned paneId) const;
    // The pane views in the order the view commands ask them.
    std::vector<CView*> CommandPaneViews() const;
    void ReloadPaneGraph(unsigned paneId);
    void PostCurrentPosition(int index);
    // Sets the mode, or none when it was set, and passes it to the main view.
    void SetSelectionMode(int mode);
    // Removes the main view's time markers (vertical) or cell markers.
    void ClearMarkers(bool vertical);

    QMainWindow* m_pInner = nullptr;
    std::array<QDockWidget*, 3> m_panes = {};
    std::array<CView*, 3> m_paneViews = {};
    std::vector<std::pair<unsigned, QToolBar*>> m_toolbars;
    // The pane that last held the keyboard focus, as an index (-1 none).
    int m_nFocusPane = -1;
    CView* m_pMainView = nullptr;
    int m_nPlayState = kStopped;
    int m_nTimerId = 0;
    QTimer m_playbackTimer;
    int m_nSelectionMode = kSelectNone;
    bool m_bShowRawPings = false;
    // A stop returns to the first profile; that step never stops again.
    bool m_bStopping = false;
    bool m_bPanesSized = false;
};
