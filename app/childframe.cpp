#include "app/childframe.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include "app/mainframe.h"

CChildFrame::CChildFrame(QMdiArea* area) {
    // The document decides when the frame goes, never the close box alone.
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (area) area->addSubWindow(this);
}

CChildFrame::~CChildFrame() {
    // The views belong to the frame's base, which destroys them after this:
    // take the content out of the subwindow first, so that the subwindow
    // never deletes a view itself.
    if (widget()) setWidget(nullptr);
}

bool CChildFrame::OnCreateClient(CCreateContext& context) {
    if (!CMDIChildWnd::OnCreateClient(context)) return false;
    for (CView* view : GetViews())
        if (auto* w = dynamic_cast<QWidget*>(view)) {
            setWidget(w);
            break;
        }
    return true;
}

void CChildFrame::ActivateFrame(int showCmd) {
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

bool CChildFrame::OnCmdMsg(unsigned id, CCmdUI* ui) {
    if (auto* target = dynamic_cast<CCommandTarget*>(GetActiveView()))
        if (target->OnCmdMsg(id, ui)) return true;
    return CCommandTarget::OnCmdMsg(id, ui);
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
