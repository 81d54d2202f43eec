// A workspace file with a current document whose frame shows the contour
// view: saved, opened again and saved again, byte for byte, with and
// without the view's graph.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "documents/charts/pecontourview.h"
#include "documents/conttsdoc.h"
#include "documents/ondrelguidoc.h"
#include "platform/base/atomicfile.h"
#include "platform/base/userprompt.h"
#include "tests/documents/recordingapp.h"
#include "tests/fixtures/fixtures.h"

namespace {

// A current document's frame with its contour view alone: its panes were
// never shown, so the frame stores their records as views without graphs.
class CCurrentFrame : public CMDIChildWnd {};

// The application with the workspace and the two current templates, whose
// main view is the contour view.
struct ContourWorkspace {
    CRecordingApp app;
    COndrelGUIDoc* ws = nullptr;
    ContourWorkspace() {
        ws = app.NewWorkspace();
        RegisterCurrentDocTemplates(
            app.m_templates, [] { return std::make_unique<CCurrentFrame>(); },
            [] { return std::make_unique<CPEContourView>(); });
    }
    std::vector<uint8_t> Store() {
        CArchive out;
        ws->Serialize(out);
        return out.Bytes();
    }
    CPEContourView* ContourViewOf(EDocTemplate kind, size_t doc = 0) {
        auto docs = app.m_templates.Get(kind)->GetDocuments();
        if (doc >= docs.size()) return nullptr;
        return dynamic_cast<CPEContourView*>(docs[doc]->GetViews().front());
    }
};

}  // namespace

TEST(ContourWorkspace, RoundTripWithAndWithoutTheGraph) {
    CScratchDir dir;
    CScriptedPrompt prompt;
    std::vector<uint8_t> saved;
    {
        ContourWorkspace w;
        // A raw document whose view made its graph, with a marker and the
        // direction chosen; a processed one whose view was made while a
        // workspace was loading and so has none.
        CMyMultiDocTemplate* raw = w.app.m_templates.Get(EDocTemplate::ContTS);
        ASSERT_NE(raw->OpenDocumentFile(nullptr), nullptr);
        CPEContourView* view = w.ContourViewOf(EDocTemplate::ContTS);
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->GetContourGraph(), nullptr);
        view->OnCmdMsg(33003);
        view->GetContourGraph()->m_horzAnnotations.Add("|RC4", 3.5, 3, 0, 16);
        w.app.m_bLoadingWorkspace = true;
        ASSERT_NE(w.app.m_templates.Get(EDocTemplate::ContTSProc)->OpenDocumentFile(nullptr),
                  nullptr);
        w.app.m_bLoadingWorkspace = false;
        ASSERT_EQ(w.ContourViewOf(EDocTemplate::ContTSProc)->GetContourGraph(), nullptr);
        saved = w.Store();
        ASSERT_TRUE(w.ws->DoSave(dir.File("site.qpw")));
    }
    ContourWorkspace again;
    ASSERT_TRUE(again.ws->OnOpenDocument(dir.File("site.qpw")));
    EXPECT_TRUE(prompt.Texts().empty());
    CPEContourView* view = again.ContourViewOf(EDocTemplate::ContTS);
    ASSERT_NE(view, nullptr);
    CPEContourGraph* graph = view->GetContourGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GetQuantity(), 1);
    EXPECT_EQ(graph->GetChart()->GetText(chart::kMainTitle), "Direction (degrees)");
    ASSERT_EQ(graph->m_horzAnnotations.GetCount(), 1);
    EXPECT_EQ(graph->m_horzAnnotations.GetAt(0)->m_text, "|RC4");
    EXPECT_EQ(again.ContourViewOf(EDocTemplate::ContTSProc)->GetContourGraph(), nullptr);
    EXPECT_EQ(again.Store(), saved);
    EXPECT_EQ(ReadWholeFile(dir.File("site.qpw")), saved);
}
