/*
 * Shows a web page in a document's child frame through two bases, the browser widget and
 * CHtmlView. CreateObject() readies the engine before it constructs the view, and
 * OnInitialUpdate() sends the home page through Navigate2(), which passes the address to both
 * bases.
 */
#include "app/htmlpageview.h"

#include <unistd.h>

#include <QByteArray>
#include <QUrl>

#include "documents/appservices.h"

void PrepareWebEngine() {
    static const bool prepared = [] {
        if (geteuid() != 0) return true;
        constexpr char kFlags[] = "QTWEBENGINE_CHROMIUM_FLAGS";
        // Flags already set are kept: "--a" becomes "--a --no-sandbox".
        QByteArray flags = qgetenv(kFlags);
        if (!flags.contains("--no-sandbox")) {
            if (!flags.isEmpty()) flags += ' ';
            flags += "--no-sandbox";
            qputenv(kFlags, flags);
        }
        return true;
    }();
    (void)prepared;
}

std::unique_ptr<CView> CHtmlPageView::CreateObject() {
    PrepareWebEngine();
    return std::make_unique<CHtmlPageView>();
}

CHtmlPageView::CHtmlPageView() = default;

void CHtmlPageView::OnInitialUpdate() {
    CHtmlView::OnInitialUpdate();
    Navigate2(GetApp().GetHomePageUrl());
    if (CDocument* doc = GetDocument()) doc->SetTitle(CHtmlPageDoc::kHomePageTitle);
}

void CHtmlPageView::Navigate2(const std::string& url) {
    CHtmlView::Navigate2(url);
    setUrl(QUrl(QString::fromStdString(url)));
}
