// The view of a web page document: Qt WebEngine's browser view inside the
// document's child frame.
//
// It is built into a library of its own (marevisk_webview), which only the
// program and the web view's tests link: the browser engine is large, and
// the application object takes the view through its HtmlPage view factory.
#pragma once

#include <QWebEngineView>
#include <memory>
#include <string>

#include "documents/htmlpagedoc.h"

class CHtmlPageView : public QWebEngineView, public CHtmlView {
  public:
    static constexpr const char* kClassName = "CHtmlPageView";
    // A new view; the browser engine is made ready for this process first.
    static std::unique_ptr<CView> CreateObject();
    const char* GetRuntimeClassName() const override { return kClassName; }

    CHtmlPageView();

    // The base step, then the home page (the application's setting) shown
    // and the document titled "Veskor Home".
    void OnInitialUpdate() override;
    // Shows the page at url.
    void Navigate2(const std::string& url) override;
};

// What the browser engine needs before its first view: its sandbox cannot
// run as root, so a process of the root user turns it off (and no other
// process does). Once per process; further calls do nothing.
void PrepareWebEngine();
