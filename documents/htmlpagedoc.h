// Web pages shown inside the program: CHtmlPageDoc, a document of the
// HtmlPage template that keeps a page's title and address, and CHtmlView,
// the base of the views that show such a page.
//
// A page document stores itself in the workspace file (the HtmlPage block
// comes first): its title (archive string), its URL (archive string) and
// its child frame's placement (44 bytes, eleven little-endian 32-bit
// words). A load gives the record to the document created for it: the
// placement goes to the document's child frame (kept, and not applied, when
// it has none) and the page is shown. A URL from a file is shown only when
// it is an http, https or local file address; any other (a script, a
// remote file or another protocol) is replaced by the home page.
//
// Nothing here knows a window system: the GUI's page view derives from
// CHtmlView and shows the page the base is told to navigate to.
#pragma once

#include <memory>
#include <string>

#include "documents/mydocument.h"

// A view that shows a web page. The base keeps the last address it was
// asked to show.
class CHtmlView : public CView {
  public:
    static constexpr const char* kClassName = "CHtmlView";
    const char* GetRuntimeClassName() const override { return kClassName; }

    // Shows the page at url.
    virtual void Navigate2(const std::string& url);
    const std::string& GetLocationURL() const { return m_strLocation; }

  private:
    std::string m_strLocation;
};

class CHtmlPageDoc : public CMyDocument {
  public:
    static constexpr const char* kClassName = "CHtmlPageDoc";
    // The title of the maker's home page, which a new page view shows.
    static constexpr const char* kHomePageTitle = "Veskor Home";

    // Title "Veskor Home", the application's home page as URL.
    CHtmlPageDoc();
    static std::unique_ptr<CDocument> CreateObject() { return std::make_unique<CHtmlPageDoc>(); }
    const char* GetRuntimeClassName() const override { return kClassName; }

    // With at least one view: the first view (when it is a CHtmlView)
    // navigates to the URL and the document's title becomes the page title.
    // Without a view nothing happens.
    void ShowPage();

    // Storing: the placement is first taken from the child frame (it stays
    // as it was without one), then the record is written. Loading reads the
    // record and takes it as a workspace load does.
    void Serialize(CArchive& ar) override;

    // True for an address a page from a file may show: the scheme http,
    // https or file (any case), a file address only on this machine (no
    // host, or "localhost").
    static bool IsShowableUrl(const std::string& url);

    // The page's address.
    std::string m_strURL;
};
