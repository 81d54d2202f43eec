// The main window: menu bar, the "Standard" and "Data" toolbars, the
// "Properties" pane, the data windows as tabs along the bottom of the
// document area, and the status bar with the company pane and the progress
// pane that every long operation uses.
//
// Its layout (toolbars and panes) and its placement are kept in the profile
// when it closes and restored at the next start; a placement saved on a
// screen that no longer exists is moved onto one that does.
#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <map>
#include <string>
#include <vector>

#include "app/cmdtarget.h"
#include "documents/appservices.h"
#include "resources/commands.h"

class COndrelGUIApp;
class CChildFrame;
class CTextProgressCtrl;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMenu;
class QTabBar;
class QToolBar;
class QTreeWidget;

class CMainFrame : public QMainWindow, public CProgressWindow, public CCommandTarget {
  public:
    // The maker's name in the first status-bar pane.
    static constexpr const char* kCompanyName = "Veskor";
    static constexpr int kProgressPaneWidth = 300;
    // The message pane while no menu item or button is pointed at.
    static constexpr const char* kIdleMessage = "Ready";
    // View modes: which data windows are maximised and which minimised.
    enum ViewMode { kViewImport = 0, kViewProcessing = 1, kViewHistory = 2 };
    // Tab alignments, as the alignment commands number them.
    enum TabAlign { kTabLeft = 0, kTabTop = 1, kTabRight = 2, kTabBottom = 3 };

    // Reads the view mode from the profile.
    explicit CMainFrame(COndrelGUIApp& app);
    // Writes the view mode to the profile.
    ~CMainFrame() override;

    // Builds the window: status bar with its panes, menus, toolbars (with
    // the layout saved last), the properties pane, the tabs at the bottom
    // and the theme. The title becomes the application name.
    bool LoadFrame();
    // Applies the saved placement, moved onto the screens that exist, and
    // shows the window.
    void ShowWithSavedPlacement();

    // ---- Status-bar progress ----
    void BeginProgress(const std::string& text) override;
    void StepProgress(int percent) override;
    void EndProgress() override;
    // The bar while a progress is shown; null otherwise.
    CTextProgressCtrl* GetProgressCtrl() const;

    // ---- Title ----
    // Sets the title; the version follows it (" - v1.01.28").
    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;
    // The title up to its first blank, then " - [", the workspace's title
    // and "]".
    void UpdateWorkspaceTitle();

    // ---- Commands ----
    // Runs a command through the route (active child frame, this frame, the
    // application); false when none handles it.
    bool RouteCommand(unsigned id);
    // Asks the route for the state of every command's items and buttons.
    void UpdateCommandUI();
    bool OnCmdMsg(unsigned id, CCmdUI* ui) override;
    // The menu bar's items and the toolbar buttons of a command.
    std::vector<QAction*> GetCommandActions(unsigned id) const;
    // The menu resource the menu bar shows now.
    unsigned GetMenuId() const { return m_nMenuId; }

    // ---- Parts of the window ----
    QMdiArea* GetMdiArea() const { return m_pMdiArea; }
    CChildFrame* GetActiveChildFrame() const;
    QDockWidget* GetPropertiesPane() const { return m_pPropertiesPane; }
    QToolBar* GetToolbar(unsigned toolbarId) const;
    QLabel* GetCompanyPane() const { return m_pCompanyPane; }
    QLabel* GetMessagePane() const { return m_pMessagePane; }
    // The tab bar of the document area; null while the tabs are hidden.
    QTabBar* GetTabBar() const;

    // ---- View modes, tabs, themes, panes ----
    int GetViewMode() const { return m_nViewMode; }
    void SetViewMode(int mode);
    // Shows each data template's windows maximised or minimised for the
    // view mode, then repaints.
    void ApplyViewMode();
    bool AreTabsShown() const { return m_bTabsAttached; }
    int GetTabAlignment() const;
    // Shows the tabs when hidden, hides them when shown.
    void ShowTabs();
    void HideTabs();
    // Nothing when the alignment is chosen already; otherwise the tabs come
    // back at that side.
    void SetTabPosition(int align);
    void SetTheme(unsigned themeCommand);
    unsigned GetTheme() const { return m_nTheme; }
    void OnShowPane(unsigned paneId);
    void OnAutoHideAll();
    // Another window on the active window's document, whose views then
    // reload their graphs (hint 1).
    void OnWindowNew();
    // The popup of a tab, as a right click on it opens it.
    void ShowTabPopup(int tabIndex, const QPoint& globalPos);

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void SetupStatusPanes();
    void AddCompanyPane();
    void CreateCommandBars();
    QMenu* BuildMenu(std::span<const SMenuRow>::iterator& row,
                     std::span<const SMenuRow>::iterator end, QMenu* menu);
    QAction* NewCommandAction(unsigned id, const char* text, QObject* parent);
    QToolBar* BuildToolbar(unsigned toolbarId, const char* name);
    void ShowMenu(unsigned menuId);
    void UpdateRecentFileItems(QMenu* fileMenu);
    void UpdateActions(const std::vector<QAction*>& actions);
    // Removes an item whose command asked to go from the menus it is on;
    // false when it is on none (a button).
    bool TakeOffMenus(QAction* action);
    void CreatePropertiesPane();
    void ApplyTabPosition();
    void WatchTabBar();
    void AddFrameCommands();
    void SaveLayout();

    COndrelGUIApp& m_app;
    int m_nViewMode = kViewImport;
    int m_tabAlign[4] = {0, 0, 0, 0};
    bool m_bTabsAttached = false;
    unsigned m_nTheme = 0;
    QString m_nativeStyle;
    std::string m_strTitle;
    unsigned m_nMenuId = 0;

    QMdiArea* m_pMdiArea = nullptr;
    QDockWidget* m_pPropertiesPane = nullptr;
    QLabel* m_pCompanyPane = nullptr;
    QLabel* m_pMessagePane = nullptr;
    QPointer<CTextProgressCtrl> m_pProgress;
    std::map<unsigned, QToolBar*> m_toolbars;
    // The top-level menus of each menu resource, in menu-bar order.
    std::map<unsigned, std::vector<QMenu*>> m_menus;
    // Every item and button by command id.
    std::multimap<unsigned, QAction*> m_actions;
    // The recent-file items of each File menu, rebuilt as it opens.
    std::map<QMenu*, std::vector<QAction*>> m_recentItems;
    // The tab bar whose clicks the frame watches (as an object: it is asked
    // about while its widget is being destroyed).
    QPointer<QObject> m_pWatchedTabBar;
};

// Takes an item off its menu. When the items above and below it are both
// separators (a missing neighbour counts as one), one of them goes too: the
// one above when there is one, else the one below.
void RemoveMenuItem(QMenu* menu, QAction* item);

// The window's rectangle moved, and shrunk where it is larger, onto the
// screen it overlaps most; onto the first screen when it overlaps none. An
// empty screen list leaves it as it is.
QRect ClampToScreens(const QRect& window, const QList<QRect>& screens);
