// The open-data-file road: from a file the user names to data documents
// that show a chosen measurement plan over a chosen time span.
//
// A raw recording is split into plan files (or its plan files are listed),
// the user picks a plan and span in the load-data dialog, the plan file is
// probed; then, after the save question, every document is closed, a new
// workspace is started and its data set is located and read, one document
// per kind of data. Nothing of the application changes before the save
// question has been answered, and Cancel there keeps every document.
#include <QFileDialog>
#include <memory>

#include "app/childframe.h"
#include "app/filefilter.h"
#include "app/loaddatadlg.h"
#include "app/mainframe.h"
#include "app/ondrelguiapp.h"
#include "conversion/fileconverter.h"
#include "conversion/kvfile.h"
#include "core/splitpath.h"
#include "documents/bursttsdoc.h"
#include "documents/conttsdoc.h"
#include "documents/ondrelguidoc.h"
#include "platform/base/userprompt.h"

namespace {

// The kinds of data in the order they are read, and what each read binds.
struct SReadKind {
    uint32_t flag;
    const char* progressText;
    EDocTemplate kind;
    bool processed;  // read from the processed file, else from the raw file
    bool wave;       // read only when the current data before it has bursts
    uint32_t viewPages;
    int processingPage;
};
constexpr SReadKind kReadKinds[] = {
    {COndrelGUIApp::kReadRawCurrent, "Reading raw profile data...  ", EDocTemplate::ContTS, false,
     false, kPagesCurrentView, 0},
    {COndrelGUIApp::kReadRawWave, "Reading raw wave data...  ", EDocTemplate::BurstTS, false, true,
     kPagesWaveView, 1},
    {COndrelGUIApp::kReadProcessedCurrent, "Reading processed profile data...  ",
     EDocTemplate::ContTSProc, true, false, kPagesCurrentView, 0},
    {COndrelGUIApp::kReadProcessedWave, "Reading processed wave data...  ",
     EDocTemplate::BurstTSProc, true, true, kPagesWaveView, 1},
};

// The load of a data document of any kind, and what the road asks of it
// afterwards. False when the document is of no data class or its load
// fails.
struct SLoadResult {
    bool loaded = false;
    bool hasWaveData = false;
    const CFileInfo* info = nullptr;
};

SLoadResult LoadDataDocument(CDocument* doc, const std::string& path, const CAppServices& app,
                             CSystemTime& from, CSystemTime& to) {
    SLoadResult r;
    if (auto* current = dynamic_cast<CContTSDoc*>(doc)) {
        r.loaded = current->OpenDataFile(path, app.m_planStart, app.m_planStop, from, to,
                                         ReportReadProgress);
        if (r.loaded) {
            r.hasWaveData = current->HasWaveData();
            r.info = &current->GetFileInfo();
        }
    } else if (auto* wave = dynamic_cast<CBurstTSDoc*>(doc)) {
        r.loaded =
            wave->OpenDataFile(path, app.m_planStart, app.m_planStop, from, to, ReportReadProgress);
        if (r.loaded) r.info = &wave->GetFileInfo();
    }
    return r;
}

}  // namespace

void COndrelGUIApp::PromptOpenDataFile() {
    QFileDialog dialog(m_pMainWnd, QString::fromUtf8(kOpenDataFileTitle), QString(),
                       QtFileFilter(kOpenDataFileFilter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ReadOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    OpenDataFile(dialog.selectedFiles().front().toStdString());
}

void COndrelGUIApp::OpenDataFile(const std::string& openedPath) {
    std::string path = openedPath;
    SPlanChoice choice;
    if (!PrepareDataFile(path, choice)) return;
    if (!CloseDataDocuments()) return;
    ApplyPlanChoice(choice);
    if (!ReadDataSet(path)) return;
    // Replacing or closing the new workspace asks whether to save it.
    if (m_pWorkspaceDoc) m_pWorkspaceDoc->SetModifiedFlag(true);
    CheckDataQuality();
    if (m_pMainWnd) m_pMainWnd->repaint();
}

bool COndrelGUIApp::PrepareDataFile(std::string& path, SPlanChoice& choice) {
    const CSplitPath parts(path.c_str());
    const std::string base = parts.GetDriveDir() + parts.GetFname();
    std::vector<CDataFile> plans;

    std::string planPath = path;
    if (CFileConverter::IsQv3rtFile(path)) {
        if (CFileConverter::PlanFilesExist(path) &&
            ShowMessage(kReExtractQuestion, PromptButtons::YesNo, PromptIcon::Question) ==
                PromptAnswer::No) {
            CFileConverter::CollectPlanFiles(base, &plans);
        } else {
            CWaitCursor wait;
            // The extraction's progress ends with it, also when it fails;
            // what it wrote, the list tells.
            CProgressScope progress("Extracting data from " + parts.GetFname() + "...  ");
            CFileConverter::ExtractPlans(path, 0, 1, &plans, ReportReadProgress);
        }
    } else if (CFileConverter::IsPlanFileName(planPath)) {
        // A processed file leads to its plan file: planPath now names it.
        const CSplitPath plan(planPath.c_str());
        const std::string name = plan.GetFname();
        CFileConverter::CollectPlanFiles(
            plan.GetDriveDir() + name.substr(0, name.size() >= 3 ? name.size() - 3 : 0), &plans);
    }
    if (plans.empty()) {
        ShowMessage(kInvalidDataFileMessage, PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }

    CLoadDataDlg dlg(m_pMainWnd);
    dlg.m_strPath = planPath;
    dlg.m_planList = plans;
    if (dlg.exec() != QDialog::Accepted) return false;

    SPlanChoice chosen;
    chosen.planStart = dlg.m_planStart;
    chosen.planStop = dlg.m_planStop;
    chosen.spanFrom = dlg.m_spanStart;
    chosen.spanTo = dlg.m_spanStop;

    // The probe: the plan file must open, and it tells the traits of its
    // platform. The reader is large; it lives for this check only.
    std::string probePath = dlg.m_strPath;
    auto probe = std::make_unique<CKvFile>();
    if (!probe->OpenDataFile(probePath, CKvFile::kModeRead | CKvFile::kTypeBinary, 1, 1, 0))
        return false;
    const CKvConf& conf = probe->GetKvConf();
    if (conf.IsQv3rtInstrument()) {
        chosen.qv3rtPlatform = true;
        chosen.serialSuffixA = conf.IsSerialSuffixA() != 0;
        chosen.beams = probe->GetNumberOfBeams();
    }
    probe->Close();

    path = dlg.m_strPath;
    choice = chosen;
    return true;
}

bool COndrelGUIApp::CloseDataDocuments() {
    // The question comes before anything is closed: Cancel keeps the open
    // work as it is.
    if (!SaveAllModified()) return false;
    for (CMyMultiDocTemplate* tmpl :
         {m_pBurstTSProcTemplate, m_pContTSProcTemplate, m_pContTSTemplate, m_pBurstTSTemplate})
        if (tmpl) tmpl->CloseAllDocuments(false);
    // The rest (the workspace among them) too, so that starting the new
    // workspace asks no second question.
    CloseAllDocuments();
    return OpenDocumentFile(nullptr) != nullptr;
}

bool COndrelGUIApp::ReadDataSet(const std::string& path) {
    CWaitCursor wait;
    // An empty path never means the current folder.
    if (path.empty() || !m_pWorkspaceDoc) return false;
    COndrelGUIDoc* ws = m_pWorkspaceDoc;
    if (!ws->LocateDataFiles(path)) return false;
    const bool known = COndrelGUIDoc::IsKnownDataFile(path);
    uint32_t flags = 0;
    if (ws->m_bRawFileFound) flags |= known ? kReadRawCurrent | kReadRawWave : kReadRawCurrent;
    if (ws->m_bProcessedFileFound)
        flags |= known ? kReadProcessedCurrent | kReadProcessedWave : kReadProcessedCurrent;
    m_bReadingDataSet = true;
    OpenDataDocuments(flags);
    m_bReadingDataSet = false;
    return true;
}

CDocument* COndrelGUIApp::FindOrCreateDocument(CMyMultiDocTemplate* tmpl) {
    if (!tmpl) return nullptr;
    if (CDocument* doc = tmpl->GetFirstDocument()) return doc;
    return tmpl->OpenDocumentFile(nullptr, true);
}

bool COndrelGUIApp::OpenDataDocuments(uint32_t flags) {
    CSystemTime from = m_spanFrom;
    CSystemTime to = m_spanTo;
    CWaitCursor wait;
    CProgressScope progress;
    COndrelGUIDoc* ws = m_pWorkspaceDoc;
    if (!ws) return true;
    bool noneBound = true;
    bool waveGate = false;

    for (const SReadKind& kind : kReadKinds) {
        if (!(flags & kind.flag) || (kind.wave && !waveGate)) continue;
        progress.Begin(kind.progressText);
        if (!(kind.processed ? ws->m_bProcessedFileFound : ws->m_bRawFileFound)) continue;

        CDocument* doc = FindOrCreateDocument(m_templates.Get(kind.kind));
        const SLoadResult r =
            doc ? LoadDataDocument(
                      doc, kind.processed ? ws->GetProcessedFilePath() : ws->GetRawFilePath(),
                      *this, from, to)
                : SLoadResult();
        // A failed load ends the read; what was read stays.
        if (!r.loaded) break;
        if (!kind.wave) waveGate = r.hasWaveData;

        auto* dataDoc = static_cast<CMyDocument*>(doc);
        if (noneBound) {
            if (m_pProcSettingsSheet) m_pProcSettingsSheet->Init(dataDoc, kPagesProcessing);
            if (r.info) UpdatePropertiesPane(*r.info);
        }
        if (m_pViewSettingsSheet) m_pViewSettingsSheet->Init(dataDoc, kind.viewPages);
        if (m_pProcSettingsSheet) m_pProcSettingsSheet->SetActivePage(kind.processingPage);
        // The raw current document binds the sheets for the read; the
        // others bind them only when it was not read.
        if (kind.flag == kReadRawCurrent) noneBound = false;

        if (kind.flag == kReadProcessedCurrent && ws->m_bRawFileFound) {
            // The raw documents' views show the processed data beside theirs.
            for (EDocTemplate other : {EDocTemplate::BurstTS, EDocTemplate::ContTSProc})
                if (CMyMultiDocTemplate* tmpl = m_templates.Get(other))
                    for (CDocument* d : tmpl->GetDocuments()) d->UpdateAllViews(nullptr, 1);
        }
    }

    if (m_pMainWnd) {
        if (CChildFrame* active = m_pMainWnd->GetActiveChildFrame())
            active->ShowWindow(SW_SHOWMAXIMIZED);
        m_pMainWnd->repaint();
    }
    return true;
}

void COndrelGUIApp::CheckDataQuality() { CWaitCursor wait; }

void COndrelGUIApp::OnLoadMeasurementPlan() {
    if (m_pWorkspaceDoc) OpenDataFile(m_pWorkspaceDoc->GetDataFilePath());
}

void COndrelGUIApp::OnUpdateLoadMeasurementPlan(CCmdUI& ui) {
    ui.Enable(m_pWorkspaceDoc && !m_pWorkspaceDoc->GetDataFilePath().empty());
}

void COndrelGUIApp::ApplyPlanChoice(const SPlanChoice& choice) {
    m_planStart = choice.planStart;
    m_planStop = choice.planStop;
    m_spanFrom = choice.spanFrom;
    m_spanTo = choice.spanTo;
    m_bQv3rtPlatform = choice.qv3rtPlatform;
    m_bSerialSuffixA = choice.serialSuffixA;
    m_nBeams = choice.beams;
}

void COndrelGUIApp::DerivePlanChoice() {
    const COndrelGUIDoc* ws = m_pWorkspaceDoc;
    if (!ws) return;
    const CFileInfo& info = ws->m_bRawFileFound || !ws->m_bProcessedFileFound
                                ? ws->m_rawFileInfo
                                : ws->m_processedFileInfo;
    SPlanChoice choice;
    choice.planStart = choice.spanFrom = info.GetStartTime();
    choice.planStop = choice.spanTo = info.GetStopTime();
    if (info.m_conf.IsQv3rtInstrument()) {
        choice.qv3rtPlatform = true;
        choice.serialSuffixA = info.m_conf.IsSerialSuffixA() != 0;
        choice.beams = info.m_conf.GetNumberOfBeams();
    }
    ApplyPlanChoice(choice);
}
