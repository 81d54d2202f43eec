/*
 * Builds the main window around a document area and keeps its menus, toolbars, status bar, tabs
 * and theme in step with the active data window. LoadFrame sets the parts up in a fixed order.
 * Menu and toolbar actions are made in one place from command ids and recorded in m_actions; a
 * triggered action goes through RouteCommand to the active child frame, then this frame, then the
 * application. The same route, given a CCmdUI, asks for a command's state, which UpdateActions
 * puts on the actions. Code that deletes an action must first take it out of m_actions, because
 * each refresh walks that map.
 */
#include "app/mainframe.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <algorithm>

#include "app/aboutdlg.h"
#include "app/childframe.h"
#include "app/ondrelguiapp.h"
#include "app/profile.h"
#include "app/propertiesgrid.h"
#include "app/svgicon.h"
#include "app/textprogressctrl.h"
#include "documents/ondrelguidoc.h"

namespace {

// The themes: the style of the whole program for each theme command. The
// native one is the style the program started with.
struct STheme {
    unsigned command;
    // A QStyleFactory key; null stands for the style name kept in m_nativeStyle.
    const char* style;
};
constexpr STheme kThemes[] = {
    {ID_THEME_OFFICE2000, "Windows"},
    {ID_THEME_OFFICE2003, "Fusion"},
    {ID_THEME_NATIVE_XP, nullptr},
};

// The view modes: how the raw and the processed data windows are shown.
struct SViewModeRow {
    int rawShow;
    int processedShow;
};
// Indexed by m_nViewMode, so the rows must keep the order of the view mode constants from
// kViewImport to kViewHistory.
constexpr SViewModeRow kViewModes[] = {
    {SW_SHOWMAXIMIZED, SW_MINIMIZE},       // import
    {SW_SHOWMAXIMIZED, SW_SHOWMAXIMIZED},  // processing
    {SW_MINIMIZE, SW_SHOWMAXIMIZED},       // history
};
// In the row order of kViewModes: the index of a command here is the mode it sets.
constexpr unsigned kViewModeCommands[] = {ID_VIEWMODE_IMPORT, ID_VIEWMODE_PROCESSING,
                                          ID_VIEWMODE_HISTORY};

// The tab alignment commands, indexed by alignment (left, top, right,
// bottom).
constexpr unsigned kTabAlignCommands[] = {ID_TABS_ALIGN_LEFT, ID_TABS_ALIGN_TOP,
                                          ID_TABS_ALIGN_RIGHT, ID_TABS_ALIGN_BOTTOM};
// Indexed by alignment like kTabAlignCommands; the two tables must keep the same order.
constexpr QTabWidget::TabPosition kTabPositions[] = {QTabWidget::West, QTabWidget::North,
                                                     QTabWidget::East, QTabWidget::South};

// The label is what stands before the tab: "&Open\tCtrl+O" gives "&Open". A text without a tab is
// returned whole.
QString MenuText(const char* text) {
    QString s = QString::fromUtf8(text);
    const int tab = s.indexOf('\t');
    return tab < 0 ? s : s.left(tab);
}

// The part after the tab, read as portable text so that the key names in the tables do not depend
// on the user's language. Without a tab the sequence is empty and no shortcut is set.
QKeySequence MenuShortcut(const char* text) {
    const QString s = QString::fromUtf8(text);
    const int tab = s.indexOf('\t');
    return tab < 0 ? QKeySequence() : QKeySequence(s.mid(tab + 1), QKeySequence::PortableText);
}

// Widened to 64 bits before the multiplication; an empty intersection counts as 0.
int64_t Area(const QRect& r) { return r.isEmpty() ? 0 : int64_t(r.width()) * r.height(); }

}  // namespace

// Picks the screen that shows the largest part of the window, then shrinks and moves the window to
// fit it. With one screen of 1920x1040 at 0,0, a window of 800x600 at 1800,100 has its right edge
// at 2599; it is moved to 1919, which puts the left edge at 1120. A window that touches no screen
// goes to the first one, and without screens it comes back unchanged.
QRect ClampToScreens(const QRect& window, const QList<QRect>& screens) {
    if (screens.isEmpty()) return window;
    const QRect* best = &screens.front();
    int64_t bestArea = 0;
    for (const QRect& s : screens) {
        const int64_t a = Area(s.intersected(window));
        if (a > bestArea) {
            bestArea = a;
            best = &s;
        }
    }
    // The size is cut first: once the window is no larger than the screen, pulling in the left or
    // top edge cannot push the opposite edge out again.
    QRect r = window;
    r.setWidth(std::min(r.width(), best->width()));
    r.setHeight(std::min(r.height(), best->height()));
    if (r.right() > best->right()) r.moveRight(best->right());
    if (r.bottom() > best->bottom()) r.moveBottom(best->bottom());
    if (r.left() < best->left()) r.moveLeft(best->left());
    if (r.top() < best->top()) r.moveTop(best->top());
    return r;
}

// Removes an item together with a separator it would leave useless. If a real item is still next
// to the gap, nothing more goes. Otherwise the gap lies between two separators, or between one and
// the menu's end, and one separator is dropped: of "A | X | B" without X, "A | B" remains.
void RemoveMenuItem(QMenu* menu, QAction* item) {
    const QList<QAction*> items = menu->actions();
    const qsizetype at = items.indexOf(item);
    if (at < 0) return;
    QAction* above = at > 0 ? items[at - 1] : nullptr;
    QAction* below = at + 1 < items.size() ? items[at + 1] : nullptr;
    menu->removeAction(item);
    if ((above && !above->isSeparator()) || (below && !below->isSeparator())) return;
    if (QAction* doubled = above ? above : below) menu->removeAction(doubled);
}

// ---------------------------------------------------------------------------

CMainFrame::CMainFrame(COndrelGUIApp& app) : m_app(app) {
    CProfile profile;
    // The stored number is clamped because it later indexes kViewModes.
    m_nViewMode = std::clamp(profile.value(kProfileViewMode, kViewImport).toInt(), int(kViewImport),
                             int(kViewHistory));
    // Must be read before LoadFrame sets its own theme, or the native theme could no longer be
    // found.
    m_nativeStyle = QApplication::style() ? QApplication::style()->name() : QString();
}

CMainFrame::~CMainFrame() {
    {
        CProfile profile;
        // Written under the key the constructor reads, so the mode carries over to the next run.
        profile.setValue(kProfileViewMode, m_nViewMode);
    }
    // The documents own their frames: take any that is left out of the
    // document area, so that the area never deletes one.
    if (m_pMdiArea)
        for (QMdiSubWindow* w : m_pMdiArea->subWindowList())
            if (dynamic_cast<CChildFrame*>(w)) {
                // subWindowList returned a copy, so windows can be taken out while the loop runs.
                m_pMdiArea->removeSubWindow(w);
                w->setParent(nullptr);
            }
}

// The order matters: the toolbars and the properties pane must exist before the saved state is
// restored, and the frame's commands must be registered before the first UpdateCommandUI, which
// disables actions whose command has no handler.
bool CMainFrame::LoadFrame() {
    SetWindowText(m_app.m_strAppName);
    if (QPixmap icon = LoadSvgPixmap("app", QSize(64, 64)); !icon.isNull())
        setWindowIcon(QIcon(icon));

    m_pMdiArea = new QMdiArea(this);
    setCentralWidget(m_pMdiArea);
    SetupStatusPanes();
    CreateCommandBars();
    CreatePropertiesPane();
    {
        CProfile profile;
        const QByteArray state = profile.value(kProfileCommandBars).toByteArray();
        // restoreState matches toolbars and panes by object name, so renaming one loses its saved
        // place.
        if (!state.isEmpty()) restoreState(state);
    }

    // The tabs at the bottom, closable, drawn flat as document tabs.
    m_tabAlign[kTabBottom] = 1;
    m_pMdiArea->setDocumentMode(true);
    m_pMdiArea->setTabsClosable(true);
    // Reads the alignment set above to place the tabs.
    ShowTabs();
    SetTheme(ID_THEME_OFFICE2003);

    AddFrameCommands();
    // The signal carries null when no data window is active any more, and the menu bar then goes
    // back to the main frame's menus.
    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        ShowMenu(w ? IDR_DOCUMENT : IDR_MAINFRAME);
        UpdateCommandUI();
    });
    ShowMenu(IDR_MAINFRAME);
    UpdateCommandUI();
    return true;
}

// ---- Status bar ----

void CMainFrame::SetupStatusPanes() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(true);
    // The panes have no borders.
    bar->setStyleSheet(QStringLiteral("QStatusBar::item { border: none; }"));
    m_pMessagePane = new QLabel(QString::fromUtf8(kIdleMessage), bar);
    m_pMessagePane->setObjectName(QStringLiteral("MessagePane"));
    // Stretch 1 gives this pane the width the other panes leave.
    bar->addWidget(m_pMessagePane, 1);
    AddCompanyPane();
}

// Goes in at index 0, left of the message pane that is already there.
void CMainFrame::AddCompanyPane() {
    m_pCompanyPane = new QLabel(QString::fromUtf8(kCompanyName), statusBar());
    m_pCompanyPane->setObjectName(QStringLiteral("CompanyPane"));
    m_pCompanyPane->setContentsMargins(4, 0, 8, 0);
    // Measured after the margins are set, so that the fixed width includes them.
    m_pCompanyPane->setFixedWidth(m_pCompanyPane->sizeHint().width());
    statusBar()->insertWidget(0, m_pCompanyPane);
}

// Starts a new progress display from 0. The control is created at the first call and afterwards
// only hidden and shown again, so range, position, step, text and colour are set anew each time.
void CMainFrame::BeginProgress(const std::string& text) {
    EndProgress();
    QStatusBar* bar = statusBar();
    if (!m_pProgress) {
        m_pProgress = new CTextProgressCtrl(bar);
        m_pProgress->setObjectName(QStringLiteral("ProgressPane"));
        m_pProgress->setFont(bar->font());
        m_pProgress->setFixedWidth(kProgressPaneWidth);
        // Second, after the company pane.
        bar->insertWidget(1, m_pProgress);
    }
    m_pProgress->SetRange(0, 100);
    m_pProgress->SetPos(0);
    m_pProgress->SetStep(1);
    m_pProgress->SetWindowText(text);
    m_pProgress->SetBarColor(CTextProgressCtrl::kClrDefault);
    m_pProgress->show();
    // The pane gets its place now, not at the next pass of the event loop:
    // the operation that shows progress keeps the loop waiting.
    if (bar->layout()) bar->layout()->activate();
    // Paints at once instead of queueing an update, for the same reason.
    if (m_pProgress->isVisible()) m_pProgress->repaint();
}

// Zero means "one step on", not "position 0": 40 sets the bar to 40, and a following 0 advances it
// by the step of 1 set in BeginProgress. Without a running progress the call does nothing.
void CMainFrame::StepProgress(int percent) {
    CTextProgressCtrl* ctrl = GetProgressCtrl();
    if (!ctrl) return;
    if (percent != 0)
        ctrl->SetPos(percent);
    else
        ctrl->StepIt();
}

// Hides the control but keeps it for the next BeginProgress; a second call does nothing.
void CMainFrame::EndProgress() {
    if (!m_pProgress || m_pProgress->isHidden()) return;
    m_pProgress->hide();
    if (statusBar()->layout()) statusBar()->layout()->activate();
}

CTextProgressCtrl* CMainFrame::GetProgressCtrl() const {
    // isHidden tells whether the control itself was hidden. isVisible would also be false while
    // the main window is not shown, and steps would then be lost.
    return m_pProgress && !m_pProgress->isHidden() ? m_pProgress.data() : nullptr;
}

bool CMainFrame::event(QEvent* event) {
    // Menu and button prompts go to the message pane, which leaves the other
    // panes (the progress among them) in view.
    if (event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        // An empty tip arrives when the pointer leaves an item, which brings the idle message
        // back. The pane is checked because events can come before SetupStatusPanes has made it.
        if (m_pMessagePane)
            m_pMessagePane->setText(tip.isEmpty() ? QString::fromUtf8(kIdleMessage) : tip);
        return true;
    }
    return QMainWindow::event(event);
}

// ---- Title ----

void CMainFrame::SetWindowText(const std::string& text) {
    // The version is added here, so callers pass only the part before it; GetWindowText returns
    // the text with the version.
    m_strTitle = text + " - " + ShortVersionText(m_app.m_strVersion);
    setWindowTitle(QString::fromStdString(m_strTitle));
}

std::string CMainFrame::GetWindowText() const { return m_strTitle; }

// Cuts the title at its first space before adding the workspace, so that repeated calls do not
// pile up names: "Prog - [Old] - V" is cut to "Prog" and becomes "Prog - [New] - V". Without a
// workspace the brackets stay empty.
void CMainFrame::UpdateWorkspaceTitle() {
    std::string title = GetWindowText();
    title = title.substr(0, title.find(' '));
    const std::string workspace = m_app.m_pWorkspaceDoc ? m_app.m_pWorkspaceDoc->GetTitle() : "";
    SetWindowText(title + " - [" + workspace + "]");
}

// ---- Placement and layout ----

void CMainFrame::ShowWithSavedPlacement() {
    QByteArray saved;
    {
        CProfile profile;
        saved = profile.value(kProfileWindowPosition).toByteArray();
    }
    QList<QRect> screens;
    for (QScreen* s : QGuiApplication::screens()) screens << s->availableGeometry();
    // restoreGeometry returns false for data it cannot read, which is then treated like a first
    // start.
    if (saved.isEmpty() || !restoreGeometry(saved)) {
        // A first start: most of the primary screen, in its middle.
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            const QRect avail = s->availableGeometry();
            // Four fifths each way: an available area of 1920x1080 at 0,0 gives 1536x864, placed
            // at 191,107.
            const QSize size(avail.width() * 4 / 5, avail.height() * 4 / 5);
            setGeometry(QRect(avail.center() - QPoint(size.width() / 2, size.height() / 2), size));
        }
    }
    // The saved place may lie on a screen that is gone or smaller now. A maximized or full-screen
    // window is left alone, since its geometry follows the screen.
    if (!isMaximized() && !isFullScreen()) setGeometry(ClampToScreens(geometry(), screens));
    show();
}

void CMainFrame::SaveLayout() {
    CProfile profile;
    const QByteArray state = saveState();
    profile.setValue(kProfileCommandBars, state);
    // The docking layout as the panes stand; it is kept, not read back.
    profile.setValue(kProfileNormalLayout, state);
    profile.setValue(kProfileWindowPosition, saveGeometry());
}

// The layout is saved before the documents are asked about, so it is kept even when the closing is
// called off. If SaveAllModified returns false, the window stays open and no document is closed.
void CMainFrame::closeEvent(QCloseEvent* event) {
    SaveLayout();
    if (!m_app.SaveAllModified()) {
        event->ignore();
        return;
    }
    m_app.CloseAllDocuments();
    event->accept();
}

// ---- Menus, toolbars and commands ----

QAction* CMainFrame::NewCommandAction(unsigned id, const char* text, QObject* parent) {
    auto* action = new QAction(MenuText(text), parent);
    // The id in the action's data is what UpdateActions, TakeOffMenus and the tab popup use to
    // find the command again.
    action->setData(id);
    if (QKeySequence keys = MenuShortcut(text); !keys.isEmpty()) action->setShortcut(keys);
    if (const SCommandInfo* info = FindCommandInfo(id)) {
        // A prompt holds the status text and, after a line feed, the tooltip: "Open a file\nOpen"
        // shows the first part in the message pane and "Open" as the tooltip. Without a line feed
        // it is status text alone.
        const QString prompt = QString::fromUtf8(info->prompt);
        const int nl = prompt.indexOf('\n');
        action->setStatusTip(nl < 0 ? prompt : prompt.left(nl));
        if (nl >= 0) action->setToolTip(prompt.mid(nl + 1));
        if (QIcon icon = LoadSvgIcon(info->icon); !icon.isNull()) action->setIcon(icon);
    }
    connect(action, &QAction::triggered, this, [this, id] { RouteCommand(id); });
    // An id can have several entries, such as a menu item and a toolbar button. The map does not
    // own the actions; their parent does.
    m_actions.emplace(id, action);
    return action;
}

// Fills the menu from the row the iterator stands on up to the matching End row. The iterator is
// passed by reference, so a nested call moves the caller's position too and leaves it on the End
// row, which the caller's own loop then steps over.
QMenu* CMainFrame::BuildMenu(std::span<const SMenuRow>::iterator& row,
                             std::span<const SMenuRow>::iterator end, QMenu* menu) {
    for (; row != end; ++row) {
        switch (row->kind) {
            case EMenuRow::End:
                return menu;
            case EMenuRow::Separator:
                menu->addSeparator();
                break;
            case EMenuRow::Popup: {
                auto* sub = new QMenu(QString::fromUtf8(row->text), menu);
                // Steps off the Popup row, so that the nested call starts with the submenu's first
                // entry.
                ++row;
                BuildMenu(row, end, sub);
                // The table ran out inside the submenu; going on would let the loop advance past
                // the end.
                if (row == end) return menu;
                menu->addMenu(sub);
                connect(sub, &QMenu::aboutToShow, this, [this] { UpdateCommandUI(); });
                break;
            }
            case EMenuRow::Item:
                if (row->id == ID_VIEW_TOOLBAR) {
                    // One item per toolbar, each showing or hiding its bar.
                    auto* sub = menu->addMenu(MenuText(row->text));
                    // These actions belong to the toolbars, which keep their check marks right;
                    // they are not in m_actions and bypass command routing. The toolbars must
                    // therefore exist before the menus are built.
                    for (auto& [id, bar] : m_toolbars) sub->addAction(bar->toggleViewAction());
                    break;
                }
                menu->addAction(NewCommandAction(row->id, row->text, menu));
                break;
        }
    }
    return menu;
}

QToolBar* CMainFrame::BuildToolbar(unsigned toolbarId, const char* name) {
    auto* bar = new QToolBar(QString::fromUtf8(name), this);
    bar->setObjectName(QString::fromUtf8(name));
    bar->setIconSize(QSize(16, 16));
    for (unsigned id : GetToolbarButtons(toolbarId)) {
        // Id 0 marks a separator in the button list.
        if (id == 0) {
            bar->addSeparator();
            continue;
        }
        const SCommandInfo* info = FindCommandInfo(id);
        QString text = info ? QString::fromUtf8(info->prompt) : QString::number(id);
        // Takes the tooltip part of the prompt as the button's text. Without a line feed indexOf
        // gives -1, so mid(0) keeps the whole prompt.
        text = text.mid(text.indexOf('\n') + 1);
        bar->addAction(NewCommandAction(id, text.toUtf8().constData(), bar));
    }
    m_toolbars[toolbarId] = bar;
    return bar;
}

void CMainFrame::CreateCommandBars() {
    // "Data" right of "Standard", on the same line.
    addToolBar(Qt::TopToolBarArea, BuildToolbar(IDR_MAINFRAME, "Standard"));
    addToolBar(Qt::TopToolBarArea, BuildToolbar(IDR_DATA_TOOLBAR, "Data"));

    // Both menu sets are built once here; ShowMenu only swaps which one the bar displays.
    for (unsigned menuId : {IDR_MAINFRAME, IDR_DOCUMENT}) {
        const std::span<const SMenuRow> rows = GetMenuRows(menuId);
        std::vector<QMenu*>& menus = m_menus[menuId];
        for (auto row = rows.begin(); row != rows.end(); ++row) {
            if (row->kind != EMenuRow::Popup) continue;
            auto* menu = new QMenu(QString::fromUtf8(row->text), this);
            ++row;
            BuildMenu(row, rows.end(), menu);
            menus.push_back(menu);
            // The recent items are rebuilt first, so that the refresh that follows also sets the
            // state of the new actions.
            connect(menu, &QMenu::aboutToShow, this, [this, menu] {
                UpdateRecentFileItems(menu);
                UpdateCommandUI();
            });
            // Keeps the loop from advancing past the end when BuildMenu used up the table.
            if (row == rows.end()) break;
        }
    }
}

void CMainFrame::ShowMenu(unsigned menuId) {
    if (m_nMenuId == menuId) return;
    m_nMenuId = menuId;
    QMenuBar* bar = menuBar();
    // Clearing the bar only takes the menus off it; the frame is their parent, so they can be
    // shown again later.
    bar->clear();
    for (QMenu* menu : m_menus[menuId]) bar->addMenu(menu);
}

void CMainFrame::UpdateRecentFileItems(QMenu* menu) {
    // The recent workspaces stand in place of the first recent-file item.
    QAction* placeholder = nullptr;
    // The first recent file has the same id as the placeholder, so the "recent" property is what
    // tells them apart.
    for (QAction* a : menu->actions())
        if (a->data().toUInt() == ID_FILE_MRU_FILE1 && !a->property("recent").toBool())
            placeholder = a;
    if (!placeholder) return;
    for (QAction* a : m_recentItems[menu]) {
        // The old item leaves m_actions before it is deleted, or the next refresh would use a dead
        // pointer.
        auto range = m_actions.equal_range(a->data().toUInt());
        for (auto it = range.first; it != range.second;)
            it = it->second == a ? m_actions.erase(it) : std::next(it);
        delete a;
    }
    m_recentItems[menu].clear();
    const std::vector<std::string>& files = m_app.GetRecentFiles();
    placeholder->setVisible(files.empty());
    for (size_t i = 0; i < files.size() && i < size_t(kRecentFileCount); ++i) {
        // The ampersand makes the number the access key: the first file reads "&1 " and its path.
        const std::string text = "&" + std::to_string(i + 1) + " " + files[i];
        QAction* a = NewCommandAction(ID_FILE_MRU_FILE1 + unsigned(i), text.c_str(), menu);
        // Also stops UpdateActions from replacing the file's path with a text supplied by the
        // command's handler.
        a->setProperty("recent", true);
        a->setStatusTip(QString::fromStdString("Open " + files[i]));
        // Each item goes in front of the placeholder, which keeps the files in list order.
        menu->insertAction(placeholder, a);
        m_recentItems[menu].push_back(a);
    }
}

std::vector<QAction*> CMainFrame::GetCommandActions(unsigned id) const {
    std::vector<QAction*> out;
    auto range = m_actions.equal_range(id);
    for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
    return out;
}

QToolBar* CMainFrame::GetToolbar(unsigned toolbarId) const {
    auto it = m_toolbars.find(toolbarId);
    return it == m_toolbars.end() ? nullptr : it->second;
}

// Runs the command, then refreshes the states, since a command can change what others may do.
bool CMainFrame::RouteCommand(unsigned id) {
    const bool handled = OnCmdMsg(id, nullptr);
    UpdateCommandUI();
    return handled;
}

// The first target that handles the id ends the search: the active data window, then this frame,
// then the application. A null ui runs the command; otherwise its state is asked for.
bool CMainFrame::OnCmdMsg(unsigned id, CCmdUI* ui) {
    if (CChildFrame* child = GetActiveChildFrame())
        if (child->OnCmdMsg(id, ui)) return true;
    if (CCommandTarget::OnCmdMsg(id, ui)) return true;
    return m_app.OnCmdMsg(id, ui);
}

void CMainFrame::UpdateCommandUI() {
    // Works on a copy, because UpdateActions can erase entries from m_actions through
    // TakeOffMenus. The map's order puts equal ids side by side, which saves repeated queries.
    std::vector<QAction*> all;
    all.reserve(m_actions.size());
    for (auto& [id, action] : m_actions) all.push_back(action);
    UpdateActions(all);
    // The active data window's own toolbars.
    if (CChildFrame* child = GetActiveChildFrame()) child->UpdateCommandUI();
}

void CMainFrame::UpdateActions(const std::vector<QAction*>& actions) {
    unsigned lastId = 0;
    CCmdUI ui(0);
    bool handled = false;
    for (QAction* action : actions) {
        const unsigned id = action->data().toUInt();
        // Asks once for a run of equal ids: 5, 5, 7 makes two queries. The test for 0 makes the
        // first action ask, as no command has been queried yet.
        if (id != lastId || ui.m_nID == 0) {
            ui = CCmdUI(id);
            handled = OnCmdMsg(id, &ui);
            lastId = id;
        }
        // An action that stands on no menu is not taken off and gets its state below like the
        // rest.
        if (handled && ui.m_bRemoveFromMenu && TakeOffMenus(action)) continue;
        // A command that no target handles is shown disabled.
        action->setEnabled(handled && ui.IsEnabled());
        if (ui.m_checked) {
            action->setCheckable(true);
            action->setChecked(*ui.m_checked);
        }
        if (ui.m_text && !action->property("recent").toBool())
            action->setText(MenuText(ui.m_text->c_str()));
    }
}

// Takes the action off the menus that hold it and retires it; toolbars are not searched. False
// means that it was on no menu and is still in use.
bool CMainFrame::TakeOffMenus(QAction* action) {
    bool taken = false;
    for (QObject* owner : action->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(owner)) {
            RemoveMenuItem(menu, action);
            taken = true;
        }
    if (!taken) return false;
    // Erased now, although the deletion comes later, so that no refresh in between reaches the
    // action.
    auto range = m_actions.equal_range(action->data().toUInt());
    for (auto it = range.first; it != range.second;)
        it = it->second == action ? m_actions.erase(it) : std::next(it);
    // Its menu may be the one about to open, whose signal is being handled.
    action->deleteLater();
    return true;
}

void CMainFrame::AddFrameCommands() {
    for (int mode = 0; mode < 3; ++mode)
        m_commands.Add(
            kViewModeCommands[mode],
            [this, mode] {
                SetViewMode(mode);
                ApplyViewMode();
            },
            [this, mode](CCmdUI& ui) { ui.SetCheck(m_nViewMode == mode); });
    // The command toggles, because ShowTabs hides the tabs when they are already attached; the
    // check mark shows which way it will go.
    m_commands.Add(
        ID_SHOW_TABS, [this] { ShowTabs(); },
        [this](CCmdUI& ui) {
            ui.Enable(GetActiveChildFrame() != nullptr);
            ui.SetCheck(m_bTabsAttached);
        });
    m_commands.Add(ID_HIDE_TABS, [this] { HideTabs(); });
    for (int align = 0; align < 4; ++align)
        m_commands.Add(
            kTabAlignCommands[align], [this, align] { SetTabPosition(align); },
            [this, align](CCmdUI& ui) { ui.SetRadio(m_tabAlign[align] != 0); });
    for (const STheme& t : kThemes) {
        const unsigned id = t.command;
        m_commands.Add(id, [this, id] { SetTheme(id); });
    }
    m_commands.Add(ID_AUTO_HIDE_ALL, [this] { OnAutoHideAll(); });
    // The whole range of pane commands goes to OnShowPane, which acts on the properties pane
    // alone.
    m_commands.AddRange(ID_PANE_FIRST, ID_PANE_HELP, [this](unsigned id) { OnShowPane(id); });
    m_commands.Add(
        ID_WINDOW_NEW, [this] { OnWindowNew(); },
        [this](CCmdUI& ui) { ui.Enable(GetActiveChildFrame() != nullptr); });
    // isHidden looks at the bar's own setting, so the result does not depend on whether the main
    // window is shown.
    m_commands.Add(
        ID_VIEW_STATUS_BAR, [this] { statusBar()->setVisible(statusBar()->isHidden()); },
        [this](CCmdUI& ui) { ui.SetCheck(!statusBar()->isHidden()); });
}

// ---- Panes ----

void CMainFrame::CreatePropertiesPane() {
    m_pPropertiesPane = new QDockWidget(QStringLiteral("Properties"), this);
    m_pPropertiesPane->setObjectName(QStringLiteral("Properties"));
    CPropertiesGrid* grid = CPropertiesGrid::GetInstance();
    if (grid->CreateInPane(this)) m_pPropertiesPane->setWidget(grid);
    addDockWidget(Qt::LeftDockWidgetArea, m_pPropertiesPane);
    resizeDocks({m_pPropertiesPane}, {250}, Qt::Horizontal);
}

void CMainFrame::OnShowPane(unsigned paneId) {
    if (paneId != ID_PANE_PROPERTIES || !m_pPropertiesPane) return;
    m_pPropertiesPane->show();
    // Brings the pane to the front when it shares its place with other docked panes as a tab.
    m_pPropertiesPane->raise();
    if (QWidget* w = m_pPropertiesPane->widget()) w->setFocus();
}

void CMainFrame::OnAutoHideAll() {
    // Panes cannot fold to the window's edge here: hiding them clears the
    // area the same way, and the pane commands bring them back.
    for (QDockWidget* pane : findChildren<QDockWidget*>())
        if (pane->isVisible()) pane->hide();
}

// ---- View modes ----

void CMainFrame::SetViewMode(int mode) {
    // Only stores the mode; ApplyViewMode changes the windows. The clamp keeps the value a valid
    // index into kViewModes.
    m_nViewMode = std::clamp(mode, int(kViewImport), int(kViewHistory));
}

// Gives each template's frames the show state of the current mode: in import mode the raw data
// windows are maximized and the processed ones minimized. A template that is not set is skipped.
void CMainFrame::ApplyViewMode() {
    const SViewModeRow& row = kViewModes[m_nViewMode];
    const struct {
        CMyMultiDocTemplate* tmpl;
        int show;
    } shows[] = {{m_app.m_pContTSTemplate, row.rawShow},
                 {m_app.m_pBurstTSTemplate, row.rawShow},
                 {m_app.m_pContTSProcTemplate, row.processedShow},
                 {m_app.m_pBurstTSProcTemplate, row.processedShow}};
    for (const auto& s : shows)
        if (s.tmpl) s.tmpl->ShowFrames(s.show);
    update();
}

// ---- Tabs ----

CChildFrame* CMainFrame::GetActiveChildFrame() const {
    // Null as well when the active window is not a CChildFrame.
    return m_pMdiArea ? dynamic_cast<CChildFrame*>(m_pMdiArea->activeSubWindow()) : nullptr;
}

// One entry of m_tabAlign is set at a time by SetTabPosition; with none set the tabs go to the
// bottom.
int CMainFrame::GetTabAlignment() const {
    for (int i = 0; i < 4; ++i)
        if (m_tabAlign[i]) return i;
    return kTabBottom;
}

QTabBar* CMainFrame::GetTabBar() const {
    if (!m_pMdiArea || !m_bTabsAttached) return nullptr;
    // Only direct children are searched, so that a tab bar inside a data window is not taken for
    // the area's own.
    return m_pMdiArea->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly);
}

// A toggle: called while the tabs are attached, it hides them. The flag must be set before
// WatchTabBar, since GetTabBar returns null without it, and the tabbed view must be on, since it
// creates the tab bar.
void CMainFrame::ShowTabs() {
    if (!m_pMdiArea) return;
    if (m_bTabsAttached) {
        HideTabs();
        return;
    }
    m_pMdiArea->setViewMode(QMdiArea::TabbedView);
    m_bTabsAttached = true;
    ApplyTabPosition();
    WatchTabBar();
}

void CMainFrame::HideTabs() {
    if (!m_pMdiArea) return;
    m_pMdiArea->setViewMode(QMdiArea::SubWindowView);
    m_bTabsAttached = false;
}

// An alignment out of range or already set changes nothing. HideTabs comes first so that ShowTabs
// attaches the tabs instead of toggling them off; the tabs are therefore showing afterwards even
// if they were hidden before.
void CMainFrame::SetTabPosition(int align) {
    if (align < 0 || align > 3 || m_tabAlign[align]) return;
    for (int& a : m_tabAlign) a = 0;
    m_tabAlign[align] = 1;
    HideTabs();
    ShowTabs();
}

void CMainFrame::ApplyTabPosition() {
    if (m_pMdiArea) m_pMdiArea->setTabPosition(kTabPositions[GetTabAlignment()]);
}

// Switching to the tabbed view makes a new tab bar, so the filter is installed after each switch;
// the comparison avoids doing it twice for the same bar.
void CMainFrame::WatchTabBar() {
    QTabBar* tabs = GetTabBar();
    if (!tabs || tabs == m_pWatchedTabBar.data()) return;
    tabs->installEventFilter(this);
    m_pWatchedTabBar = tabs;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pWatchedTabBar.data() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* tabs = qobject_cast<QTabBar*>(watched);
        if (tabs && mouse->button() == Qt::RightButton) {
            const int index = tabs->tabAt(mouse->position().toPoint());
            // A right click beside the tabs gives -1 and takes the normal path; one on a tab is
            // consumed here.
            if (index >= 0) {
                ShowTabPopup(index, mouse->globalPosition().toPoint());
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::ShowTabPopup(int tabIndex, const QPoint& globalPos) {
    const QList<QMdiSubWindow*> windows = m_pMdiArea->subWindowList();
    if (tabIndex < 0 || tabIndex >= windows.size()) return;
    // Activated before the states are queried, so that both the states and the chosen command
    // concern the clicked window.
    m_pMdiArea->setActiveSubWindow(windows[tabIndex]);
    QMenu popup(this);
    const std::span<const SMenuRow> rows = GetMenuRows(IDR_TAB_POPUP);
    auto row = rows.begin();
    BuildMenu(row, rows.end(), &popup);
    std::vector<QAction*> items;
    for (QAction* a : popup.actions())
        if (!a->isSeparator()) {
            // The chosen command runs after the click on the tab has been
            // handled: it may replace the tab bar itself.
            disconnect(a, &QAction::triggered, this, nullptr);
            items.push_back(a);
        }
    UpdateActions(items);
    // Waits until the menu closes; null when it is dismissed without a choice, which gives id 0
    // and runs nothing.
    QAction* chosen = popup.exec(globalPos);
    const unsigned id = chosen ? chosen->data().toUInt() : 0;
    // The items die with the local popup, so their entries must leave m_actions before this method
    // returns.
    for (QAction* a : items) {
        auto range = m_actions.equal_range(a->data().toUInt());
        for (auto it = range.first; it != range.second;)
            it = it->second == a ? m_actions.erase(it) : std::next(it);
    }
    if (id) QTimer::singleShot(0, this, [this, id] { RouteCommand(id); });
}

// ---- Themes ----

void CMainFrame::SetTheme(unsigned themeCommand) {
    for (const STheme& t : kThemes) {
        if (t.command != themeCommand) continue;
        // A theme without a style of its own goes back to the one the program started with.
        const QString name = t.style ? QString::fromUtf8(t.style) : m_nativeStyle;
        // compare returns 0 for equal names, so the style is replaced only when it differs. If the
        // factory does not have it, the current style stays, but the theme is still recorded as
        // chosen.
        if (!name.isEmpty() && (!QApplication::style() ||
                                QApplication::style()->name().compare(name, Qt::CaseInsensitive)))
            if (QStyle* style = QStyleFactory::create(name)) QApplication::setStyle(style);
        m_nTheme = themeCommand;
        update();
        return;
    }
}

// ---- New window ----

void CMainFrame::OnWindowNew() {
    // Opens a further frame on the active window's document through the template the document came
    // from; when there is no window, document, template or new frame, nothing more happens.
    CChildFrame* active = GetActiveChildFrame();
    if (!active) return;
    CDocument* doc = active->GetActiveDocument();
    CMultiDocTemplate* tmpl = doc ? doc->GetDocTemplate() : nullptr;
    if (!tmpl) return;
    CFrameWnd* frame = tmpl->CreateNewFrame(doc);
    if (!frame) return;
    tmpl->InitialUpdateFrame(frame, doc, true);
    doc->UpdateAllViews(nullptr, 1);
}
