#include "app/childframe.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "app/flagscope.h"
#include "app/mainframe.h"
#include "app/ondrelguiapp.h"
#include "documents/bursttsdoc.h"
#include "documents/bursttsprocdoc.h"
#include "documents/charts/pecontourview.h"
#include "documents/charts/peview.h"
#include "documents/conttsdoc.h"
#include "documents/htmlpagedoc.h"
#include "documents/navigation.h"
#include "documents/ondrelguidoc.h"
#include "resources/commands.h"

namespace {

// The toolbars in the order they are added: name and side of the window.
struct SToolbarRow {
    unsigned id;
    const char* name;
    Qt::ToolBarArea area;
};
constexpr SToolbarRow kToolbars[] = {
    {IDR_CURRENT_TOOLBAR, "Current", Qt::LeftToolBarArea},
    {IDR_PROFILE_TOOLBAR, "Profile", Qt::RightToolBarArea},
    {IDR_WAVE_HEADER_TOOLBAR, "Wave header", Qt::RightToolBarArea},
    {IDR_WAVE_BURST_TOOLBAR, "Wave burst", Qt::RightToolBarArea},
    {IDR_WAVE_PARAMETERS_TOOLBAR, "Wave parameters", Qt::RightToolBarArea},
    {IDR_WAVE_SPECTRUM_TOOLBAR, "Wave spectrum", Qt::RightToolBarArea},
    {IDR_BURST_SPECTRUM_TOOLBAR, "Wave spectrum", Qt::RightToolBarArea},
    {IDR_DIR_SPECTRUM_TOOLBAR, "Dir spectrum", Qt::RightToolBarArea},
};

// Buttons of data that an instrument does not record: the analog inputs
// and the wave pressure, position and beam noise of the newer platform; the
// fourth beam, correlation, ensemble counter and burst correlation of the
// classic one; the fourth beam's and its correlation where the plan has
// fewer than four beams.
constexpr unsigned kNewerPlatformHidden[] = {33001, 33027, 33028, 33029};
constexpr unsigned kClassicHidden[] = {32979, 32983, 32985, 32986, 32987, 32988, 32989, 32992,
                                       33013, 33017, 33019, 33020, 33021, 33022, 33023, 33033};
constexpr unsigned kThreeBeamHidden[] = {32979, 32983, 32988, 33013, 33017, 33022};
constexpr int kFullBeamCount = 4;

// The pane views by pane and document class.
struct SPaneViewRow {
    unsigned pane;
    const char* documentClass;
    const char* viewClass;
};
constexpr SPaneViewRow kPaneViews[] = {
    {CChildFrame::kPaneTimeSeries, CContTSDoc::kClassName, "CContTSView"},
    {CChildFrame::kPaneTimeSeries, CContTSProcDoc::kClassName, "CContTSView"},
    {CChildFrame::kPaneTimeSeries, CBurstTSDoc::kClassName, "CBurstView"},
    {CChildFrame::kPaneTimeSeries, CBurstTSProcDoc::kClassName, "CBurstTSProcView"},
    {CChildFrame::kPaneProfile, CContTSDoc::kClassName, "CProfileView"},
    {CChildFrame::kPaneProfile, CContTSProcDoc::kClassName, "CProfileView"},
    {CChildFrame::kPaneProfile, CBurstTSDoc::kClassName, "CBurstProcView"},
    {CChildFrame::kPaneProfile, CBurstTSProcDoc::kClassName, "CBurstProcView"},
    {CChildFrame::kPaneSpectrumContour, CBurstTSDoc::kClassName, "CBurstContourView"},
    {CChildFrame::kPaneSpectrumContour, CBurstTSProcDoc::kClassName, "CBurstContourView"},
};
// The main views whose playback and selection commands the frame offers.
constexpr const char* kPlaybackViews[] = {"CBurstTSView", "CPEContourView"};
constexpr const char* kContourView = "CPEContourView";
constexpr const char* kBurstTSView = "CBurstTSView";

// The pane captions; the profile pane is the energy spectrum's for waves.
constexpr const char* kTimeSeriesCaption = "Timeseries";
constexpr const char* kProfileCaption = "Profile";
constexpr const char* kEnergySpectrumCaption = "Energy spectrum";
constexpr const char* kSpectrumContourCaption = "Spectrum contour";
// The initial pane sizes, px: the time series over half the height.
constexpr int kSidePaneWidth = 330;
constexpr int kSidePaneHeight = 120;

std::map<std::string, CChildFrame::SViewClass>& ViewClasses() {
    static std::map<std::string, CChildFrame::SViewClass> classes;
    return classes;
}

bool HasClass(const CView* view, const char* name) {
    return view && std::string(view->GetRuntimeClassName()) == name;
}

bool IsViewCommand(unsigned id) {
    return id >= ID_CURRENT_PLOT_FIRST && id <= ID_DIR_SPECTRUM_LAST;
}

// A view's commands: the chart views', or those of a view of the shell.
bool RouteToView(CView* view, unsigned id, CCmdUI* ui) {
    if (auto* chart = dynamic_cast<CPEView*>(view))
        return ui ? chart->OnUpdateCmdUI(*ui) : chart->OnCmdMsg(id);
    auto* target = dynamic_cast<CCommandTarget*>(view);
    return target && target->OnCmdMsg(id, ui);
}

// A chart view is asked about a view command's state only while it shows
// a graph; it runs the command in any case.
bool HasGraph(CView* view) {
    auto* chart = dynamic_cast<CPEView*>(view);
    return !chart || chart->GetFirstGraph();
}

CPEGraph* FirstGraphOf(CView* view) {
    auto* chart = dynamic_cast<CPEView*>(view);
    return chart ? chart->GetFirstGraph() : nullptr;
}

int AnnotationCount(CView* view, bool vertical) {
    CPEGraph* graph = FirstGraphOf(view);
    if (!graph) return 0;
    return (vertical ? graph->m_vertAnnotations : graph->m_horzAnnotations).GetCount();
}

// A data document's own commands. A command it runs without an update
// handler of its own is updated further on the route (by the application).
template <class Doc>
bool RouteToDocument(Doc* doc, unsigned id, CCmdUI* ui) {
    if (!doc) return false;
    return ui ? doc->OnUpdateCmdUI(*ui) : doc->OnCmdMsg(id);
}

}  // namespace

// ---------------------------------------------------------------------------
// View classes

void CChildFrame::RegisterViewClass(const std::string& viewClass, SViewClass ops) {
    ViewClasses()[viewClass] = std::move(ops);
}

void CChildFrame::UnregisterViewClasses() { ViewClasses().clear(); }

const char* CChildFrame::PaneViewClassName(unsigned paneId, const std::string& documentClass) {
    for (const SPaneViewRow& row : kPaneViews)
        if (row.pane == paneId && documentClass == row.documentClass) return row.viewClass;
    return nullptr;
}

const CChildFrame::SViewClass* CChildFrame::FindViewClass(const CView* view) {
    if (!view) return nullptr;
    auto it = ViewClasses().find(view->GetRuntimeClassName());
    return it == ViewClasses().end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------
// Frame set-up

CChildFrame::CChildFrame(QMdiArea* area) {
    // The document decides when the frame goes, never the close box alone.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_pInner = new QMainWindow;
    m_pInner->setWindowFlags(Qt::Widget);
    m_pInner->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks |
                             QMainWindow::AllowTabbedDocks);
    setWidget(m_pInner);
    m_playbackTimer.setTimerType(Qt::CoarseTimer);
    connect(&m_playbackTimer, &QTimer::timeout, this, [this] { OnTimer(); });
    connect(this, &CChildFrame::CellMarkersPosted, this, &CChildFrame::OnCellMarkersChanged,
            Qt::QueuedConnection);
    connect(this, &CChildFrame::TimeMarkersPosted, this, &CChildFrame::OnTimeMarkersChanged,
            Qt::QueuedConnection);
    AddFrameCommands();
    if (area) {
        area->addSubWindow(this);
        // As large as the document area: a frame shown normal (in the
        // tabbed area every frame but the active one) keeps the room its
        // panes were sized for, rather than squeezing them to their least.
        setGeometry(QRect(QPoint(0, 0), area->viewport()->size()));
        connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
            if (w == this) OnMDIActivate();
        });
    }
}

CChildFrame::~CChildFrame() {
    m_playbackTimer.stop();
    // The views belong to the frame's base, which destroys them after this:
    // take them out of the windows first, so that no window deletes a view,
    // and no message of theirs reaches this frame any more.
    for (CView* view : GetViews())
        if (auto* object = dynamic_cast<QObject*>(view))
            QObject::disconnect(object, nullptr, this, nullptr);
    for (QDockWidget* pane : m_panes)
        if (pane && pane->widget()) pane->widget()->setParent(nullptr);
    if (m_pInner && m_pInner->centralWidget()) m_pInner->takeCentralWidget();
}

bool CChildFrame::OnCreate() {
    for (const SToolbarRow& row : kToolbars) {
        const std::span<const unsigned> buttons = GetToolbarButtons(row.id);
        if (buttons.empty()) return false;
        auto* bar = new QToolBar(QString::fromUtf8(row.name), m_pInner);
        bar->setObjectName(QStringLiteral("Toolbar%1").arg(row.id));
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        for (unsigned id : buttons) {
            const SCommandInfo* info = FindCommandInfo(id);
            const QString prompt = info ? QString::fromUtf8(info->prompt) : QString::number(id);
            const int nl = prompt.indexOf('\n');
            QAction* action = bar->addAction(nl < 0 ? prompt : prompt.left(nl));
            action->setData(id);
            action->setStatusTip(nl < 0 ? prompt : prompt.left(nl));
            action->setToolTip(nl < 0 ? prompt : prompt.mid(nl + 1));
            connect(action, &QAction::triggered, this, [this, id] {
                if (!OnCmdMsg(id, nullptr))
                    if (COndrelGUIApp* app = GetGUIApp(); app && app->m_pMainWnd)
                        app->m_pMainWnd->RouteCommand(id);
                UpdateCommandUI();
            });
        }
        m_pInner->addToolBar(row.area, bar);
        m_toolbars.emplace_back(row.id, bar);
    }

    const struct {
        unsigned id;
        const char* caption;
        Qt::DockWidgetArea area;
    } panes[] = {{kPaneTimeSeries, kTimeSeriesCaption, Qt::TopDockWidgetArea},
                 {kPaneProfile, kProfileCaption, Qt::RightDockWidgetArea},
                 {kPaneSpectrumContour, kSpectrumContourCaption, Qt::RightDockWidgetArea}};
    for (size_t i = 0; i < m_panes.size(); ++i) {
        auto* pane = new QDockWidget(QString::fromUtf8(panes[i].caption), m_pInner);
        pane->setObjectName(QStringLiteral("Pane%1").arg(panes[i].id));
        const unsigned id = panes[i].id;
        connect(pane, &QDockWidget::visibilityChanged, this, [this, id](bool visible) {
            if (visible) OnDockingPaneNotify(id);
        });
        m_pInner->addDockWidget(panes[i].area, pane);
        m_panes[i] = pane;
    }
    // The spectrum contour below the profile pane. The panes at the right
    // were docked after the time series, so they take the whole height
    // beside it.
    m_pInner->splitDockWidget(m_panes[1], m_panes[2], Qt::Vertical);
    m_pInner->setCorner(Qt::TopRightCorner, Qt::RightDockWidgetArea);
    m_pInner->setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
    return true;
}

bool CChildFrame::OnCreateClient(CCreateContext& context) {
    if (!OnCreate()) return false;
    if (!CMDIChildWnd::OnCreateClient(context)) return false;
    for (CView* view : GetViews()) {
        ConnectView(view);
        if (auto* w = dynamic_cast<QWidget*>(view)) {
            if (!m_pInner->centralWidget()) m_pInner->setCentralWidget(w);
        }
    }
    return true;
}

void CChildFrame::ConnectView(CView* view) {
    auto* object = dynamic_cast<QObject*>(view);
    if (!object) return;
    // Connected by signature: any view that sends these messages reaches
    // the frame, each after the sender's handler has returned.
    const struct {
        const char* signal;
        const char* slot;
    } messages[] = {
        {SIGNAL(VisibleRangeChanged(int, double, double, double, double)),
         SLOT(OnSyncAxes(int, double, double, double, double))},
        {SIGNAL(GoToIndexRequested(int)), SLOT(OnGoToIndex(int))},
        {SIGNAL(CellMarkersChanged(int)), SLOT(OnCellMarkersChanged(int))},
        {SIGNAL(TimeMarkersChanged()), SLOT(OnTimeMarkersChanged())},
    };
    const QMetaObject* meta = object->metaObject();
    for (const auto& m : messages) {
        // The macros' texts begin with a code digit.
        if (meta->indexOfSignal(QMetaObject::normalizedSignature(m.signal + 1)) < 0) continue;
        connect(object, m.signal, this, m.slot, Qt::QueuedConnection);
    }
}

void CChildFrame::ActivateFrame(int showCmd) {
    if (GetApp().m_bLoadingWorkspace) showCmd = SW_SHOWMAXIMIZED;
    CMDIChildWnd::ActivateFrame(showCmd);
    if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
}

void CChildFrame::ShowWindow(int showCmd) {
    CMDIChildWnd::ShowWindow(showCmd);
    switch (showCmd) {
        case SW_HIDE:
            hide();
            break;
        case SW_SHOWMAXIMIZED:
            showMaximized();
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            showMinimized();
            break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
            showNormal();
            break;
        default:
            show();
            break;
    }
}

bool CChildFrame::GetWindowPlacement(WINDOWPLACEMENT& wp) const {
    CMDIChildWnd::GetWindowPlacement(wp);
    const QRect r = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    if (r.isValid()) {
        wp.rcNormalPosition.left = r.left();
        wp.rcNormalPosition.top = r.top();
        wp.rcNormalPosition.right = r.left() + r.width();
        wp.rcNormalPosition.bottom = r.top() + r.height();
    }
    return true;
}

bool CChildFrame::SetWindowPlacement(const WINDOWPLACEMENT& wp) {
    WINDOWPLACEMENT placed = wp;
    RECT& r = placed.rcNormalPosition;
    // A rectangle from a file: only a sensible one is applied, and only as
    // much of it as the screens that exist now can show.
    const int64_t width = static_cast<int64_t>(r.right) - r.left;
    const int64_t height = static_cast<int64_t>(r.bottom) - r.top;
    if (width > 0 && height > 0 && width <= 32767 && height <= 32767) {
        QList<QRect> screens;
        for (QScreen* screen : QGuiApplication::screens()) screens << screen->availableGeometry();
        const QRect g = ClampToScreens(
            QRect(r.left, r.top, static_cast<int>(width), static_cast<int>(height)), screens);
        r = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
        // The rectangle is the normal one, also for a frame shown
        // maximised while its workspace was loading.
        if (isMaximized() || isMinimized()) showNormal();
        setGeometry(g);
    }
    CMDIChildWnd::SetWindowPlacement(placed);
    ShowWindow(static_cast<int>(placed.showCmd));
    return true;
}

void CChildFrame::SetWindowText(const std::string& text) {
    CMDIChildWnd::SetWindowText(text);
    setWindowTitle(QString::fromStdString(text));
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    // The document closes the frame (asking about saving when it is the
    // last one) once this event has returned: closing deletes the frame.
    event->ignore();
    QPointer<CChildFrame> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        if (CDocument* doc = self->GetActiveDocument()) doc->CloseFrame(self.data());
    });
}

// ---------------------------------------------------------------------------
// Parts of the window

int CChildFrame::PaneIndex(unsigned paneId) const {
    for (size_t i = 0; i < kPanes.size(); ++i)
        if (kPanes[i] == paneId) return static_cast<int>(i);
    return -1;
}

QDockWidget* CChildFrame::GetPane(unsigned paneId) const {
    const int i = PaneIndex(paneId);
    return i < 0 ? nullptr : m_panes[static_cast<size_t>(i)];
}

CView* CChildFrame::GetPaneView(unsigned paneId) const {
    const int i = PaneIndex(paneId);
    return i < 0 ? nullptr : m_paneViews[static_cast<size_t>(i)];
}

QToolBar* CChildFrame::GetToolbar(unsigned toolbarId) const {
    for (const auto& [id, bar] : m_toolbars)
        if (id == toolbarId) return bar;
    return nullptr;
}

QAction* CChildFrame::GetButton(unsigned commandId) const {
    for (const auto& [id, bar] : m_toolbars)
        for (QAction* a : bar->actions())
            if (a->data().toUInt() == commandId) return a;
    return nullptr;
}

int CChildFrame::GetTimerInterval() const {
    return m_playbackTimer.isActive() ? m_playbackTimer.interval() : 0;
}

CChildFrame::EDocKind CChildFrame::GetDocKind() const {
    CDocument* doc = GetActiveDocument();
    if (!doc) return EDocKind::None;
    if (dynamic_cast<CContTSDoc*>(doc)) return EDocKind::Current;
    if (dynamic_cast<CBurstTSProcDoc*>(doc)) return EDocKind::ProcessedWave;
    if (dynamic_cast<CBurstTSDoc*>(doc)) return EDocKind::RawWave;
    if (dynamic_cast<CHtmlPageDoc*>(doc)) return EDocKind::WebPage;
    return EDocKind::None;
}

// ---------------------------------------------------------------------------
// Activation

void CChildFrame::HideButtons() {
    // Worked out anew for the data set of each activation: a button hidden
    // for one plan comes back for a plan that records its data.
    for (const auto& [id, bar] : m_toolbars)
        for (QAction* a : bar->actions()) a->setVisible(true);
    const CAppServices& app = GetApp();
    auto hide = [this](std::span<const unsigned> ids) {
        for (unsigned id : ids)
            if (QAction* a = GetButton(id)) a->setVisible(false);
    };
    if (app.m_bQv3rtPlatform)
        hide(kNewerPlatformHidden);
    else
        hide(kClassicHidden);
    if (app.m_nBeams < kFullBeamCount) hide(kThreeBeamHidden);
}

void CChildFrame::UpdatePaneCaptions(EDocKind kind) {
    m_panes[0]->setWindowTitle(QString::fromUtf8(kTimeSeriesCaption));
    switch (kind) {
        case EDocKind::Current:
            m_panes[1]->setWindowTitle(QString::fromUtf8(kProfileCaption));
            m_panes[2]->hide();
            break;
        case EDocKind::RawWave:
        case EDocKind::ProcessedWave:
            m_panes[1]->setWindowTitle(QString::fromUtf8(kEnergySpectrumCaption));
            m_panes[2]->setWindowTitle(QString::fromUtf8(kSpectrumContourCaption));
            break;
        case EDocKind::WebPage:
            for (QDockWidget* pane : m_panes) pane->hide();
            break;
        case EDocKind::None:
            break;
    }
}

void CChildFrame::DockBelow(const std::array<unsigned, 4>& column) {
    // One column at the right: each toolbar below the one before it.
    for (unsigned id : column)
        if (QToolBar* bar = GetToolbar(id)) {
            m_pInner->removeToolBar(bar);
            m_pInner->addToolBar(Qt::RightToolBarArea, bar);
        }
}

void CChildFrame::ShowToolbars(EDocKind kind) {
    std::vector<unsigned> shown;
    switch (kind) {
        case EDocKind::Current:
            shown = {IDR_CURRENT_TOOLBAR, IDR_PROFILE_TOOLBAR};
            break;
        case EDocKind::ProcessedWave:
            DockBelow({IDR_WAVE_SPECTRUM_TOOLBAR, IDR_WAVE_PARAMETERS_TOOLBAR,
                       IDR_BURST_SPECTRUM_TOOLBAR, IDR_DIR_SPECTRUM_TOOLBAR});
            shown = {IDR_WAVE_SPECTRUM_TOOLBAR, IDR_WAVE_PARAMETERS_TOOLBAR,
                     IDR_BURST_SPECTRUM_TOOLBAR, IDR_DIR_SPECTRUM_TOOLBAR};
            break;
        case EDocKind::RawWave:
            DockBelow({IDR_WAVE_HEADER_TOOLBAR, IDR_WAVE_BURST_TOOLBAR, IDR_BURST_SPECTRUM_TOOLBAR,
                       IDR_DIR_SPECTRUM_TOOLBAR});
            shown = {IDR_WAVE_HEADER_TOOLBAR, IDR_WAVE_BURST_TOOLBAR, IDR_BURST_SPECTRUM_TOOLBAR,
                     IDR_DIR_SPECTRUM_TOOLBAR};
            break;
        case EDocKind::WebPage:
        case EDocKind::None:
            break;
    }
    for (const auto& [id, bar] : m_toolbars)
        bar->setVisible(std::find(shown.begin(), shown.end(), id) != shown.end());
}

void CChildFrame::BindSettingsSheets(EDocKind kind) {
    CAppServices& app = GetApp();
    auto* doc = dynamic_cast<CMyDocument*>(GetActiveDocument());
    uint32_t flags = 0;
    int processingPage = 0;
    if (kind == EDocKind::Current) {
        flags = kPagesCurrentView;
    } else if (kind == EDocKind::RawWave || kind == EDocKind::ProcessedWave) {
        flags = kPagesWaveView;
        processingPage = 1;
    } else {
        return;
    }
    if (app.m_pViewSettingsSheet) app.m_pViewSettingsSheet->Init(doc, flags);
    if (app.m_pProcSettingsSheet) app.m_pProcSettingsSheet->SetActivePage(processingPage);
}

void CChildFrame::SizePanes() {
    // Sizes take effect on a laid-out window only: set once it is shown.
    if (m_bPanesSized || !m_pInner->isVisible()) return;
    m_bPanesSized = true;
    // The pane views just set in are laid out first: sizes asked of panes
    // the layout does not hold yet are dropped.
    m_pInner->layout()->activate();
    int height = m_pInner->height() / 2;
    if (COndrelGUIApp* app = GetGUIApp(); app && app->m_pMainWnd)
        height = std::min(height, app->m_pMainWnd->height() / 2);
    m_pInner->resizeDocks({m_panes[0]}, {std::max(height, kSidePaneHeight)}, Qt::Vertical);
    m_pInner->resizeDocks({m_panes[1], m_panes[2]}, {kSidePaneWidth, kSidePaneWidth},
                          Qt::Horizontal);
    // The two side panes share the height beside the others alike.
    const int side = std::max(m_pInner->height() / 2, kSidePaneHeight);
    m_pInner->resizeDocks({m_panes[1], m_panes[2]}, {side, side}, Qt::Vertical);
}

void CChildFrame::OnMDIActivate() {
    HideButtons();
    CView* active = GetActiveView();
    if (!active) return;
    m_pMainView = active;
    if (!active->GetDocument()) return;
    const EDocKind kind = GetDocKind();
    UpdatePaneCaptions(kind);
    ShowToolbars(kind);
    // The panes on screen hold their views (a pane shown with the frame
    // does not always tell it is shown).
    for (size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i]->isVisible()) OnDockingPaneNotify(kPanes[i]);
    SizePanes();
    BindSettingsSheets(kind);
    UpdateCommandUI();
}

bool CChildFrame::OnDockingPaneNotify(unsigned paneId) {
    CDocument* doc = GetActiveDocument();
    if (!doc) return false;
    const int i = PaneIndex(paneId);
    if (i < 0) return false;
    const auto slot = static_cast<size_t>(i);
    if (m_paneViews[slot]) return true;
    const char* className = PaneViewClassName(paneId, doc->GetRuntimeClassName());
    if (!className) return true;
    auto it = ViewClasses().find(className);
    if (it == ViewClasses().end() || !it->second.create) return true;
    std::unique_ptr<CView> created = it->second.create();
    if (!created) return true;
    CView* view = AddView(std::move(created), doc);
    m_paneViews[slot] = view;
    if (auto* w = dynamic_cast<QWidget*>(view)) m_panes[slot]->setWidget(w);
    ConnectView(view);
    if (it->second.linkMainView) it->second.linkMainView(*view, GetActiveView());
    view->OnInitialUpdate();
    return true;
}

// ---------------------------------------------------------------------------
// Commands

std::vector<CView*> CChildFrame::CommandPaneViews() const {
    // The time-series pane of every kind of document, the second pane of
    // the wave documents (the profile view takes no view commands), the
    // third pane.
    std::vector<CView*> views;
    const EDocKind kind = GetDocKind();
    if (m_paneViews[0]) views.push_back(m_paneViews[0]);
    if (m_paneViews[1] && (kind == EDocKind::RawWave || kind == EDocKind::ProcessedWave))
        views.push_back(m_paneViews[1]);
    if (m_paneViews[2]) views.push_back(m_paneViews[2]);
    return views;
}

bool CChildFrame::OnCmdMsg(unsigned id, CCmdUI* ui) {
    if (IsViewCommand(id))
        for (CView* view : CommandPaneViews())
            if ((!ui || HasGraph(view)) && RouteToView(view, id, ui)) return true;
    if (id == ID_ZOOM_OUT) {
        // The pane that holds the keyboard focus zooms out first.
        QWidget* focus = QApplication::focusWidget();
        for (size_t i = 0; i < m_panes.size(); ++i)
            if (focus && m_panes[i]->isAncestorOf(focus)) m_nFocusPane = static_cast<int>(i);
        if (m_nFocusPane >= 0)
            if (RouteToView(m_paneViews[static_cast<size_t>(m_nFocusPane)], id, ui)) return true;
    }
    if (RouteToView(GetActiveView(), id, ui)) return true;
    CDocument* doc = GetActiveDocument();
    if (RouteToDocument(dynamic_cast<CContTSDoc*>(doc), id, ui)) return true;
    if (RouteToDocument(dynamic_cast<CBurstTSDoc*>(doc), id, ui)) return true;
    return CCommandTarget::OnCmdMsg(id, ui);
}

void CChildFrame::UpdateCommandUI() {
    for (const auto& [toolbarId, bar] : m_toolbars)
        for (QAction* action : bar->actions()) {
            CCmdUI ui(action->data().toUInt());
            const bool handled = OnCmdMsg(ui.m_nID, &ui);
            action->setEnabled(handled && ui.IsEnabled());
            if (ui.m_checked) {
                action->setCheckable(true);
                action->setChecked(*ui.m_checked);
            }
        }
}

void CChildFrame::AddFrameCommands() {
    auto playing = [this](CCmdUI& ui) {
        const CView* main = GetActiveView();
        ui.Enable(std::any_of(std::begin(kPlaybackViews), std::end(kPlaybackViews),
                              [main](const char* name) { return HasClass(main, name); }));
    };
    auto state = [this, playing](int s) {
        return [this, playing, s](CCmdUI& ui) {
            playing(ui);
            ui.SetCheck(m_nPlayState == s);
        };
    };
    m_commands.Add(
        ID_PLAY_STOP, [this] { OnStop(); }, state(kStopped));
    m_commands.Add(
        ID_PLAY_FIRST, [this] { OnFirst(); }, playing);
    m_commands.Add(
        ID_PLAY_PREVIOUS, [this] { OnPrevious(); }, playing);
    m_commands.Add(
        ID_PLAY_PLAY, [this] { OnPlay(); }, state(kPlaying));
    m_commands.Add(
        ID_PLAY_PAUSE, [this] { OnPause(); }, state(kPaused));
    m_commands.Add(
        ID_PLAY_NEXT, [this] { OnNext(); }, playing);
    m_commands.Add(
        ID_PLAY_LAST, [this] { OnLast(); }, playing);
    m_commands.Add(
        ID_SELECT_PROFILE, [this] { OnSelectProfile(); },
        [this, playing](CCmdUI& ui) {
            playing(ui);
            ui.SetCheck(m_nSelectionMode == kSelectProfile);
        });
    m_commands.Add(
        ID_SELECT_TIMESERIES, [this] { OnSelectTimeseries(); },
        [this, playing](CCmdUI& ui) {
            playing(ui);
            ui.SetCheck(m_nSelectionMode == kSelectTimeSeries);
        });
    // The markers of the main view's graph: time markers are its vertical
    // annotations, cell markers its horizontal ones.
    m_commands.Add(
        ID_CLEAR_PROFILE_GRAPHS, [this] { OnClearProfileGraphs(); },
        [this](CCmdUI& ui) { ui.Enable(AnnotationCount(GetMainView(), true) > 0); });
    m_commands.Add(
        ID_CLEAR_TIMESERIES_GRAPHS, [this] { OnClearTimeseriesGraphs(); },
        [this](CCmdUI& ui) { ui.Enable(AnnotationCount(GetMainView(), false) > 0); });
    m_commands.Add(
        ID_SHOW_RAW_PINGS, [this] { OnShowRawPings(); },
        [this](CCmdUI& ui) {
            const COndrelGUIDoc* ws = GetApp().m_pWorkspaceDoc;
            ui.Enable(!(ws && ws->m_bAveragedData));
            ui.SetCheck(m_bShowRawPings);
        });
    m_commands.Add(ID_CUSTOMIZE, [this] { OnCustomize(); });
    // The view commands' ranges, when no pane view takes them: enabled
    // while the pane view of the range exists.
    struct SRange {
        unsigned first;
        unsigned last;
        std::function<bool()> exists;
    };
    const SRange ranges[] = {
        {ID_CURRENT_PLOT_FIRST, ID_CURRENT_PLOT_LAST,
         [this] { return GetDocKind() == EDocKind::Current && m_paneViews[0]; }},
        {ID_WAVE_BURST_PLOT_FIRST, ID_WAVE_BURST_PLOT_LAST,
         [this] { return GetDocKind() == EDocKind::RawWave && m_paneViews[0]; }},
        {ID_WAVE_PARAMETER_PLOT_FIRST, ID_WAVE_PARAMETER_PLOT_LAST,
         [this] { return GetDocKind() == EDocKind::ProcessedWave && m_paneViews[0]; }},
        {ID_SPECTRUM_PLOT_FIRST, ID_SPECTRUM_PLOT_LAST,
         [this] {
             const EDocKind kind = GetDocKind();
             return (kind == EDocKind::RawWave || kind == EDocKind::ProcessedWave) &&
                    m_paneViews[1];
         }},
        {ID_DIR_SPECTRUM_FIRST, ID_DIR_SPECTRUM_LAST, [this] { return m_paneViews[2] != nullptr; }},
    };
    for (const SRange& r : ranges) {
        auto exists = r.exists;
        m_commands.AddRange(
            r.first, r.last, [](unsigned) {},
            [exists](unsigned, CCmdUI& ui) { ui.Enable(exists()); });
    }
}

// ---------------------------------------------------------------------------
// Playback and navigation

void CChildFrame::StepActiveDocument(int code) {
    CDocument* doc = GetActiveDocument();
    if (!doc) return;
    bool pastEnd = false;
    switch (GetDocKind()) {
        case EDocKind::Current: {
            auto* current = static_cast<CContTSDoc*>(doc);
            pastEnd = current->GoToProfile(code);
            ReloadPaneGraph(kPaneProfile);
            if (HasClass(GetActiveView(), kContourView))
                PostCurrentPosition(current->GetCurrentProfile());
            break;
        }
        case EDocKind::ProcessedWave: {
            auto* burst = static_cast<CBurstTSDoc*>(doc);
            pastEnd = burst->GoToBurst(code);
            ReloadPaneGraph(kPaneProfile);
            ReloadPaneGraph(kPaneSpectrumContour);
            if (HasClass(GetActiveView(), kContourView))
                PostCurrentPosition(burst->GetCurrentBurst());
            break;
        }
        case EDocKind::RawWave: {
            auto* burst = static_cast<CBurstTSDoc*>(doc);
            pastEnd = burst->GoToBurst(code);
            ReloadPaneGraph(kPaneTimeSeries);
            ReloadPaneGraph(kPaneProfile);
            ReloadPaneGraph(kPaneSpectrumContour);
            if (HasClass(GetActiveView(), kBurstTSView))
                PostCurrentPosition(burst->GetCurrentBurst());
            break;
        }
        case EDocKind::WebPage:
        case EDocKind::None:
            return;
    }
    // The step to the first profile that a stop makes never stops again,
    // also where the document has no profile at all.
    if (pastEnd && !m_bStopping) OnStop();
}

void CChildFrame::ReloadPaneGraph(unsigned paneId) {
    CView* view = GetPaneView(paneId);
    if (const SViewClass* ops = FindViewClass(view); ops && ops->reloadGraph) {
        ops->reloadGraph(*view);
        return;
    }
    if (auto* chart = dynamic_cast<CPEView*>(view))
        if (CPEGraph* graph = chart->GetFirstGraph()) chart->ReloadGraph(graph);
}

void CChildFrame::PostCurrentPosition(int index) {
    CView* main = GetActiveView();
    // The contour view posts the message to itself.
    if (auto* contour = dynamic_cast<CPEContourView*>(main)) {
        contour->PostCurrentPositionChanged(index);
        return;
    }
    const SViewClass* ops = FindViewClass(main);
    if (!ops || !ops->showPosition) return;
    // Posted: the view moves its marker after this step has returned.
    QPointer<QObject> guard(dynamic_cast<QObject*>(main));
    QTimer::singleShot(0, this, [this, guard, index] {
        CView* view = GetActiveView();
        if (!guard || dynamic_cast<QObject*>(view) != guard.data()) return;
        if (const SViewClass* o = FindViewClass(view); o && o->showPosition)
            o->showPosition(*view, index);
    });
}

void CChildFrame::OnStop() {
    m_playbackTimer.stop();
    m_nTimerId = 0;
    m_nPlayState = kStopped;
    CFlagScope stopping(m_bStopping);
    StepActiveDocument(kNavigateFirst);
}

void CChildFrame::OnFirst() { StepActiveDocument(kNavigateFirst); }

void CChildFrame::OnPrevious() { StepActiveDocument(kNavigatePrevious); }

void CChildFrame::OnNext() { StepActiveDocument(kNavigateNext); }

void CChildFrame::OnLast() { StepActiveDocument(kNavigateLast); }

void CChildFrame::OnPlay() {
    if (m_nTimerId != 0) return;
    CDocument* doc = GetActiveDocument();
    if (!doc) return;
    const CViewSettings* settings = nullptr;
    if (auto* current = dynamic_cast<CContTSDoc*>(doc))
        settings = &current->m_viewSettings;
    else if (auto* burst = dynamic_cast<CBurstTSDoc*>(doc))
        settings = &burst->m_viewSettings;
    if (settings) {
        m_playbackTimer.start(std::max(settings->PlaybackRateMs, kMinTimerIntervalMs));
        m_nTimerId = kPlaybackTimerId;
    }
    m_nPlayState = kPlaying;
}

void CChildFrame::OnPause() {
    m_playbackTimer.stop();
    m_nTimerId = 0;
    m_nPlayState = kPaused;
}

void CChildFrame::OnTimer() { StepActiveDocument(kNavigateNext); }

void CChildFrame::SetSelectionMode(int mode) {
    m_nSelectionMode = m_nSelectionMode == mode ? kSelectNone : mode;
    CView* main = GetMainView();
    if (!HasClass(main, kContourView) && !HasClass(main, kBurstTSView)) return;
    if (auto* chart = dynamic_cast<CPEView*>(main)) chart->SetSelectionMode(m_nSelectionMode);
}

void CChildFrame::OnSelectProfile() { SetSelectionMode(kSelectProfile); }

void CChildFrame::OnSelectTimeseries() { SetSelectionMode(kSelectTimeSeries); }

void CChildFrame::ClearMarkers(bool vertical) {
    if (CPEGraph* graph = FirstGraphOf(GetMainView())) {
        (vertical ? graph->m_vertAnnotations : graph->m_horzAnnotations).RemoveAll();
        graph->RefreshCursorAndAnnotations();
    }
}

void CChildFrame::OnClearProfileGraphs() {
    ClearMarkers(true);
    emit TimeMarkersPosted();
}

void CChildFrame::OnClearTimeseriesGraphs() {
    ClearMarkers(false);
    // The time series of the contour's quantity, without cells now.
    int quantity = 0;
    if (auto* contour = dynamic_cast<CPEContourView*>(GetMainView()))
        if (CPEContourGraph* graph = contour->GetContourGraph()) quantity = graph->GetQuantity();
    emit CellMarkersPosted(quantity);
}

void CChildFrame::OnShowRawPings() {
    m_bShowRawPings = !m_bShowRawPings;
    auto* current = dynamic_cast<CContTSDoc*>(GetActiveDocument());
    if (!current) return;
    if (m_bShowRawPings && current->GetPingsPerEnsemble() > 1) {
        // The graphs take the pings at their next reload.
        current->m_bShowRawPings = true;
        return;
    }
    m_bShowRawPings = false;
    current->m_bShowRawPings = false;
    ReloadPaneGraph(kPaneTimeSeries);
}

void CChildFrame::OnCustomize() {
    // The frame's toolbars, each shown or hidden by its box.
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Customize"));
    auto* layout = new QVBoxLayout(&dialog);
    std::vector<std::pair<QToolBar*, QCheckBox*>> boxes;
    for (const auto& [id, bar] : m_toolbars) {
        auto* box = new QCheckBox(bar->windowTitle(), &dialog);
        box->setChecked(bar->isVisible());
        layout->addWidget(box);
        boxes.emplace_back(bar, box);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return;
    for (auto& [bar, box] : boxes) bar->setVisible(box->isChecked());
}

// ---------------------------------------------------------------------------
// The private messages

void CChildFrame::OnSyncAxes(int kind, double xMin, double xMax, double yMin, double yMax) {
    // The time-series pane follows the main view's range, then the profile
    // pane.
    for (unsigned pane : {kPaneTimeSeries, kPaneProfile}) {
        CView* view = GetPaneView(pane);
        if (const SViewClass* ops = FindViewClass(view); ops && ops->syncAxes)
            ops->syncAxes(*view, kind, xMin, xMax, yMin, yMax);
    }
}

void CChildFrame::OnGoToIndex(int index) { StepActiveDocument(index); }

void CChildFrame::OnCellMarkersChanged(int quantity) {
    if (GetDocKind() != EDocKind::Current) return;
    CView* view = GetPaneView(kPaneTimeSeries);
    if (const SViewClass* ops = FindViewClass(view); ops && ops->cellMarkersChanged)
        ops->cellMarkersChanged(*view, quantity);
}

void CChildFrame::OnTimeMarkersChanged() {
    if (GetDocKind() != EDocKind::Current) return;
    CView* profile = GetPaneView(kPaneProfile);
    if (const SViewClass* ops = FindViewClass(profile); ops && ops->timeMarkersChanged)
        ops->timeMarkersChanged(*profile);
    auto* current = static_cast<CContTSDoc*>(GetActiveDocument());
    if (current->m_bShowRawPings) ReloadPaneGraph(kPaneTimeSeries);
}
