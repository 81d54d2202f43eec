#include "documents/htmlpagedoc.h"

#include <cctype>
#include <string_view>
#include <vector>

#include "core/textutil.h"
#include "documents/appservices.h"
#include "documents/workspacerecords.h"

namespace {

// A page document's record as a workspace file holds it.
struct SHtmlPageRecord {
    std::string title;
    std::string url;
    WINDOWPLACEMENT placement;
};

SHtmlPageRecord ParseHtmlPage(CArchive& ar) {
    SHtmlPageRecord r;
    r.title = ReadBoundedString(ar);
    r.url = ReadBoundedString(ar);
    r.placement = ReadPlacement(ar);
    return r;
}

bool ApplyHtmlPage(CHtmlPageDoc& doc, const SHtmlPageRecord& r) {
    doc.m_strSavedTitle = r.title;
    doc.m_strURL = CHtmlPageDoc::IsShowableUrl(r.url) ? r.url : GetApp().GetHomePageUrl();
    doc.m_framePlacement = r.placement;
    doc.SetFramePlacement(r.placement);
    doc.ShowPage();
    return true;
}

}  // namespace

// How a workspace load reads and gives a page document its record.
const CDocumentRecordRegistration kHtmlPageRecord(
    CHtmlPageDoc::kClassName, MakeDocumentRecordKind<CHtmlPageDoc>(&ParseHtmlPage, &ApplyHtmlPage));

// ---------------------------------------------------------------------------

void CHtmlView::Navigate2(const std::string& url) { m_strLocation = url; }

// ---------------------------------------------------------------------------

CHtmlPageDoc::CHtmlPageDoc() : m_strURL(GetApp().GetHomePageUrl()) {
    m_strSavedTitle = kHomePageTitle;
}

void CHtmlPageDoc::ShowPage() {
    const std::vector<CView*>& views = GetViews();
    if (views.empty()) return;
    if (auto* view = dynamic_cast<CHtmlView*>(views.front())) view->Navigate2(m_strURL);
    SetTitle(m_strSavedTitle);
}

void CHtmlPageDoc::Serialize(CArchive& ar) {
    if (ar.IsLoading()) {
        ApplyHtmlPage(*this, ParseHtmlPage(ar));
        return;
    }
    GetFramePlacement(m_framePlacement);
    ar.WriteString(m_strSavedTitle);
    ar.WriteString(m_strURL);
    WritePlacement(ar, m_framePlacement);
}

bool CHtmlPageDoc::IsShowableUrl(const std::string& url) {
    // The scheme: a letter, then letters, digits, '+', '-' or '.', up to
    // the first ':'. An address without one is no address the page may
    // take from a file.
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 ||
        !std::isalpha(static_cast<unsigned char>(url[0])))
        return false;
    for (size_t i = 1; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    const std::string scheme = ToLowerAscii(url.substr(0, colon));
    if (scheme == "http" || scheme == "https") return true;
    if (scheme != "file") return false;
    // file:/path, file:///path or file://localhost/path; a host names a
    // file on another machine.
    const std::string_view rest = std::string_view(url).substr(colon + 1);
    if (!rest.starts_with("//")) return rest.starts_with("/");
    const size_t slash = rest.find('/', 2);
    if (slash == std::string_view::npos) return false;
    const std::string_view host = rest.substr(2, slash - 2);
    return host.empty() || ToLowerAscii(std::string(host)) == "localhost";
}
