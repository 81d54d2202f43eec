// The frame of a data document's window inside the main window's document
// area: a QMdiSubWindow that is also the document base's child frame.
//
// Its document owns it (and through it its views); the document area only
// shows it. The frame's window calls (show commands, placement, title) reach
// the subwindow; its close box closes the frame through the document, after
// the close event has returned. A view that is a widget becomes the
// subwindow's content.
#pragma once

#include <QMdiSubWindow>

#include "app/cmdtarget.h"
#include "documents/document.h"

class QMdiArea;

class CChildFrame : public QMdiSubWindow, public CMDIChildWnd, public CCommandTarget {
  public:
    // Added to the document area (none: a frame without a window).
    explicit CChildFrame(QMdiArea* area);
    ~CChildFrame() override;

    bool OnCreateClient(CCreateContext& context) override;
    void ActivateFrame(int showCmd = -1) override;
    void ShowWindow(int showCmd) override;
    bool GetWindowPlacement(WINDOWPLACEMENT& wp) const override;
    bool SetWindowPlacement(const WINDOWPLACEMENT& wp) override;
    void SetWindowText(const std::string& text) override;

    // The active view's commands first, then the frame's own.
    bool OnCmdMsg(unsigned id, CCmdUI* ui) override;

  protected:
    void closeEvent(QCloseEvent* event) override;
};
