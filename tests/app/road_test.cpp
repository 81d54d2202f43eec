// The open-data-file road from the main window: a raw recording split into
// plan files or a plan file's plan files listed, a plan and span chosen in
// the load-data dialog, the save question, a new workspace and its data
// documents read by the read flags; and the workspace saved and opened
// again.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QKeySequence>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/childframe.h"
#include "app/loaddatadlg.h"
#include "app/procsettingspsh.h"
#include "documents/conttsdoc.h"
#include "documents/ondrelguidoc.h"
#include "tests/app/apptest.h"
#include "tests/fixtures/currentplanfile.h"
#include "tests/fixtures/documents/processedfilewriter.h"
#include "tests/fixtures/fixtures.h"
#include "tests/fixtures/rawrecording.h"
#include "tests/gui/guitest.h"
#include "tools/demo/demodataset.h"

namespace {

namespace fs = std::filesystem;
using apptest::CStartedApp;

constexpr const char* kSplitQuestion =
    "The file contains multiple segments.\r\rDo you want to split the segments into files?";
// The save question of the workspace "Untitled<n>".
std::string SaveQuestion(int n) { return "Save changes to Untitled" + std::to_string(n) + "?"; }

constexpr int kBeams = 3;
constexpr int kCells = 4;
constexpr int kInterval = 60;  // s

// The fixture clock (2009-06-01 12:00:00) plus s seconds.
CSystemTime At(int s) {
    CSystemTime t(COleDateTime(2009, 6, 1, 12, 0, 0));
    t.AddSeconds(s);
    return t;
}

FixtureProfile Profile(int i) {
    FixtureProfile p(kBeams, kCells);
    for (int b = 0; b < kBeams; ++b)
        for (int c = 0; c < kCells; ++c) {
            p.Vel(b, c) = int16_t(100 * (i + 1) + 10 * c + b);
            p.Amp(b, c) = uint8_t(50 + i + c + b);
            p.Corr(b, c) = uint8_t(70);
        }
    p.clock = FixtureClockAfter(FixtureClock{}, kInterval * i);
    return p;
}

// A plan of the newer instruments (the plan files a recording is split
// into), with "A" as character 7 of its serial or not, or a classic
// profiler's plan, whose family its ".klp" name does not match.
enum class EPlan { Newer, NewerSuffixA, Classic };

FixtureCurrentPlan Plan(EPlan kind) {
    FixtureCurrentPlan plan;
    plan.newer = kind != EPlan::Classic;
    plan.serialSuffixA = kind == EPlan::NewerSuffixA;
    plan.beams = kBeams;
    plan.cells = kCells;
    plan.measurementInterval = kInterval;
    return plan;
}

// A plan file of `count` profiles a minute apart (pings of one-ping
// ensembles for a newer instrument's plan); with processed also the
// processed file of the same profiles beside it.
std::string WritePlanFile(const CScratchDir& dir, const std::string& name, int count,
                          bool processed, EPlan kind = EPlan::Newer) {
    const bool newer = kind != EPlan::Classic;
    CCurrentPlanWriter w(Plan(kind));
    CFixtureProcessedFile klb(CFixtureProcessedFile::ConfFromBlocks(w.Blocks()), w.TextRecord());
    for (int i = 0; i < count; ++i) {
        const FixtureBytes record = newer ? CCurrentPlanWriter::PingRecord(Profile(i), 1)
                                          : CCurrentPlanWriter::ProfileRecord(Profile(i));
        w.Bytes(record);
        FixtureQcProfile q(kBeams, kCells);
        for (int b = 0; b < kBeams; ++b)
            for (int c = 0; c < kCells; ++c) q.Vel(b, c) = float(1000 + 10 * i + c);
        klb.AddCurrentRecord(record, q);
    }
    const std::string path = dir.File(name + ".klp");
    EXPECT_TRUE(w.WriteTo(path));
    if (processed) {
        EXPECT_TRUE(klb.WriteTo(dir.File(name + ".klb")));
    }
    return path;
}

// An averaged record: a whole ensemble, ping number 1.
RawPingFields RawPing(int day, int minute, int seed) {
    RawPingFields f;
    f.year = 124;  // 2024
    f.month0 = 2;
    f.day = day;
    f.hour = minute / 60;
    f.minute = minute % 60;
    f.second = 0;
    f.fraction = 0;
    f.ensemble = 1;
    f.beams = 4;
    f.cells = 3;
    f.seed = seed;
    return f;
}

// A raw recording of two segments, each of one plan of averaged profiles:
// six profiles ten minutes apart on 11 March 2024, then four on the 12th.
std::string WriteTwoSegmentRecording(const CScratchDir& dir) {
    RawConfigSpec spec;
    CRawRecordingWriter w;
    w.Config(spec);
    for (int i = 0; i < 6; ++i) w.Ping(kRawAverageId, RawPing(11, 10 * i, i));
    w.Config(spec);
    for (int i = 0; i < 4; ++i) w.Ping(kRawAverageId, RawPing(12, 10 * i, 10 + i));
    const std::string path = dir.File("Dep.qv3rt");
    EXPECT_TRUE(w.WriteFile(path));
    return path;
}

std::vector<std::string> Names(const std::vector<CDataFile>& plans) {
    std::vector<std::string> names;
    for (const CDataFile& p : plans) names.push_back(fs::path(p.m_path).filename().string());
    return names;
}

// What the load-data dialog showed and what the test chose in it.
struct SDialogRun {
    bool shown = false;
    std::vector<CDataFile> plans;
    std::string currentGroup;
};

// Answers the next load-data dialog: the plan of that index, with its start
// and stop cells given new texts when not empty; Cancel when index < 0.
void ChoosePlan(SDialogRun& run, int index, const std::string& start = "",
                const std::string& stop = "") {
    apptest::OnNextModal([&run, index, start, stop](QDialog* d) {
        auto* dlg = dynamic_cast<CLoadDataDlg*>(d);
        ASSERT_NE(dlg, nullptr);
        run.shown = true;
        run.plans = dlg->m_planList;
        if (QTreeWidgetItem* current = dlg->GetGrid()->currentItem())
            run.currentGroup = current->text(0).toStdString();
        if (index < 0) {
            dlg->reject();
            return;
        }
        QTreeWidgetItem* group = dlg->GetPlanGroup(index);
        ASSERT_NE(group, nullptr);
        if (!start.empty()) {
            group->child(CLoadDataDlg::kRowStartTime)->setText(1, QString::fromStdString(start));
        }
        if (!stop.empty()) {
            group->child(CLoadDataDlg::kRowStopTime)->setText(1, QString::fromStdString(stop));
        }
        dlg->GetGrid()->setCurrentItem(group);
        dlg->accept();
    });
}

// Records the status-bar progress of a read in place of the main frame's.
class CProgressRecorder : public CProgressWindow {
  public:
    void BeginProgress(const std::string& text) override {
        events.push_back("begin " + text);
        open = true;
    }
    void StepProgress(int) override {}
    void EndProgress() override {
        if (open) events.push_back("end");
        open = false;
    }
    std::vector<std::string> events;
    bool open = false;
};

struct CRoad : ::testing::Test {
    CRoad() { apptest::SuppressStartupDialog(); }
    CStartedApp& App() {
        if (!m_app) m_app = std::make_unique<CStartedApp>();
        return *m_app;
    }
    COndrelGUIApp& app() { return App().app; }
    CScriptedPrompt& prompt() { return App().prompt; }
    CContTSDoc* RawDoc() {
        return static_cast<CContTSDoc*>(app().m_pContTSTemplate->GetFirstDocument());
    }
    CContTSDoc* ProcessedDoc() {
        return static_cast<CContTSDoc*>(app().m_pContTSProcTemplate->GetFirstDocument());
    }
    size_t DataDocumentCount() {
        size_t n = 0;
        for (EDocTemplate kind : kWorkspaceBlockOrder)
            if (CMyMultiDocTemplate* t = app().m_templates.Get(kind)) n += t->GetDocumentCount();
        return n;
    }

    CScratchDir dir;
    std::unique_ptr<CStartedApp> m_app;
};

}  // namespace

// Split Yes: a plan file per segment; the first plan is offered, its span
// narrowed, and the plan file read by a new workspace.
TEST_F(CRoad, RawRecordingSplitIntoSegments) {
    const std::string raw = WriteTwoSegmentRecording(dir);
    ASSERT_TRUE(App().started);
    prompt().QueueAnswer(PromptAnswer::Yes);
    SDialogRun run;
    ChoosePlan(run, 1, "2024-03-12 00:10:00", "2024-03-12 00:20:00");
    app().OpenDataFile(raw);

    ASSERT_TRUE(run.shown);
    EXPECT_EQ(prompt().Texts(), std::vector<std::string>{kSplitQuestion});
    EXPECT_EQ(Names(run.plans), (std::vector<std::string>{"Dep_A0.klp", "Dep1_A0.klp"}));
    // No plan path is the recording's: the first plan is offered.
    EXPECT_EQ(run.currentGroup, "Dep_A0");
    EXPECT_TRUE(fs::exists(dir.File("Dep1_A0.klp")));

    COndrelGUIDoc* ws = app().m_pWorkspaceDoc;
    ASSERT_NE(ws, nullptr);
    EXPECT_EQ(ws->GetTitle(), "Untitled2");
    EXPECT_EQ(ws->GetDataFilePath(), dir.File("Dep1_A0.klp"));
    EXPECT_TRUE(ws->m_bRawFileFound);
    EXPECT_FALSE(ws->m_bProcessedFileFound);
    EXPECT_TRUE(ws->IsModified());
    EXPECT_FALSE(app().m_bReadingDataSet);
    EXPECT_EQ(app().m_spanFrom.Format(), "2024-03-12 00:10:00.000");
    EXPECT_EQ(app().m_spanTo.Format(), "2024-03-12 00:20:00.000");
    EXPECT_EQ(app().m_planStart.Format("%Y-%m-%d %H:%M:%S"), "2024-03-12 00:00:00");
    EXPECT_EQ(app().m_planStop.Format("%Y-%m-%d %H:%M:%S"), "2024-03-12 00:30:00");
    EXPECT_TRUE(app().m_bQv3rtPlatform);
    EXPECT_EQ(app().m_nBeams, 4);

    // The raw current document of the plan, over the span chosen; a plan
    // without waves reads no wave document.
    ASSERT_EQ(app().m_pContTSTemplate->GetDocumentCount(), 1u);
    CContTSDoc* doc = RawDoc();
    EXPECT_EQ(doc->GetTitle(), "Dep1_A0:curr(raw)");
    EXPECT_EQ(doc->GetShownStart(), app().m_spanFrom);
    EXPECT_EQ(doc->GetShownStop(), app().m_spanTo);
    EXPECT_EQ(doc->GetBinCount(), 2);
    EXPECT_EQ(DataDocumentCount(), 1u);
    EXPECT_EQ(App().Frame().GetActiveChildFrame()->GetActiveDocument(), doc);
    EXPECT_EQ(App().Frame().GetWindowText(), "Marevisk - [Untitled2] - v1.01.28");
    EXPECT_EQ(App().Frame().GetProgressCtrl(), nullptr);
    App().Frame().resize(1000, 650);
    QTest::qWait(50);  // the chart lays itself out and paints its cells
    guitest::SaveScreenshot(&App().Frame(), "main");
}

// Split No: the segments stay in one plan file; opening the recording again
// offers to re-extract, and No lists the plan files that exist.
TEST_F(CRoad, RawRecordingKeptWholeThenListed) {
    const std::string raw = WriteTwoSegmentRecording(dir);
    ASSERT_TRUE(App().started);
    prompt().QueueAnswer(PromptAnswer::No);
    SDialogRun run;
    ChoosePlan(run, 0);
    app().OpenDataFile(raw);
    ASSERT_TRUE(run.shown);
    EXPECT_EQ(Names(run.plans), std::vector<std::string>{"Dep_A0.klp"});
    EXPECT_FALSE(fs::exists(dir.File("Dep1_A0.klp")));
    ASSERT_NE(RawDoc(), nullptr);
    // The whole plan: ten profiles over two days.
    EXPECT_EQ(app().m_spanFrom.Format("%Y-%m-%d %H:%M:%S"), "2024-03-11 00:00:00");
    EXPECT_EQ(app().m_spanTo.Format("%Y-%m-%d %H:%M:%S"), "2024-03-12 00:30:00");

    prompt().Clear();
    prompt().QueueAnswer(PromptAnswer::No);  // re-extract?
    prompt().QueueAnswer(PromptAnswer::No);  // save the workspace?
    SDialogRun again;
    ChoosePlan(again, 0);
    app().OpenDataFile(raw);
    EXPECT_EQ(prompt().Texts(),
              (std::vector<std::string>{COndrelGUIApp::kReExtractQuestion, SaveQuestion(2)}));
    EXPECT_EQ(prompt().Entries()[0].buttons, PromptButtons::YesNo);
    EXPECT_EQ(Names(again.plans), std::vector<std::string>{"Dep_A0.klp"});
    EXPECT_EQ(app().m_pWorkspaceDoc->GetTitle(), "Untitled3");
    EXPECT_EQ(app().m_pContTSTemplate->GetDocumentCount(), 1u);
}

// The read flags by the files found: raw only, raw and processed, processed
// only; each kind with its progress text, the progress ended at the end.
TEST_F(CRoad, ReadFlagsFollowTheFilesFound) {
    const std::string both = WritePlanFile(dir, "Both_A0", 5, true);
    const std::string rawOnly = WritePlanFile(dir, "Raw_A0", 5, false);
    WritePlanFile(dir, "Proc_A0", 5, true);
    fs::remove(dir.File("Proc_A0.klp"));
    ASSERT_TRUE(App().started);
    CProgressRecorder progress;
    CProgressWindow* frame = app().m_pMainFrame;
    app().m_pMainFrame = &progress;

    struct Case {
        std::string path;
        bool raw, processed;
        std::vector<std::string> events;
    };
    const std::string rawText = "begin Reading raw profile data...  ";
    const std::string procText = "begin Reading processed profile data...  ";
    const Case cases[] = {
        {rawOnly, true, false, {rawText, "end"}},
        {both, true, true, {rawText, procText, "end"}},
        {dir.File("Proc_A0.klb"), false, true, {procText, "end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        progress.events.clear();
        ASSERT_TRUE(app().CloseDataDocuments());
        ASSERT_TRUE(app().ReadDataSet(c.path));
        EXPECT_EQ(progress.events, c.events);
        EXPECT_EQ(app().m_pContTSTemplate->GetDocumentCount(), c.raw ? 1u : 0u);
        EXPECT_EQ(app().m_pContTSProcTemplate->GetDocumentCount(), c.processed ? 1u : 0u);
        // The processed export waits for a processed file; the settings for
        // a data window.
        CCmdUI exportState(ID_EXPORT_PROCESSED_DATA);
        App().Frame().OnCmdMsg(ID_EXPORT_PROCESSED_DATA, &exportState);
        EXPECT_EQ(exportState.IsEnabled(), c.processed);
        CCmdUI settings(ID_PROCESSING_SETTINGS);
        App().Frame().OnCmdMsg(ID_PROCESSING_SETTINGS, &settings);
        EXPECT_TRUE(settings.IsEnabled());
        if (c.processed) {
            EXPECT_EQ(ProcessedDoc()->GetTitle(), fs::path(c.path).stem().string() + ":curr(proc)");
            EXPECT_EQ(ProcessedDoc()->GetBinCount(), 5);
        }
        if (c.raw) {
            EXPECT_EQ(RawDoc()->GetBinCount(), 5);
        }
        EXPECT_EQ(app().m_viewSettingsSheet->GetPageFlags(), kPagesCurrentView);
        EXPECT_EQ(app().m_procSettingsSheet->GetActiveIndex(), 0);
    }

    // A read finds the documents there are, creates the others, and loads
    // them all.
    CDocument* processed = ProcessedDoc();
    ASSERT_TRUE(app().ReadDataSet(both));
    CDocument* raw = RawDoc();
    EXPECT_EQ(ProcessedDoc(), processed);
    progress.events.clear();
    EXPECT_TRUE(app().ReadDataSet(both));
    EXPECT_EQ(RawDoc(), raw);
    EXPECT_EQ(ProcessedDoc(), processed);
    EXPECT_EQ(app().m_pContTSTemplate->GetDocumentCount(), 1u);
    EXPECT_EQ(app().m_pContTSProcTemplate->GetDocumentCount(), 1u);
    EXPECT_EQ(progress.events, (std::vector<std::string>{rawText, procText, "end"}));

    // Nothing located: false, nothing read; an empty path never searches.
    progress.events.clear();
    EXPECT_FALSE(app().ReadDataSet(dir.File("Gone_A0.klp")));
    EXPECT_FALSE(app().ReadDataSet(""));
    EXPECT_TRUE(progress.events.empty());
    app().m_pMainFrame = frame;
}

// A file of no known kind, or a plan file whose folder lost its plan:
// the message, and nothing changes.
TEST_F(CRoad, UnknownFileChangesNothing) {
    const std::string notes = dir.File("notes.txt");
    { std::ofstream(notes) << "not data"; }
    const std::string site = WritePlanFile(dir, "Site_A0", 3, false);
    ASSERT_TRUE(App().started);
    SDialogRun run;
    ChoosePlan(run, 0);
    app().OpenDataFile(site);
    COndrelGUIDoc* ws = app().m_pWorkspaceDoc;
    CContTSDoc* doc = RawDoc();
    ASSERT_NE(doc, nullptr);
    const CSystemTime from = app().m_spanFrom;

    prompt().Clear();
    for (const std::string& path : {notes, dir.File("Gone_A0.klb"), dir.File("x_B9.klp")}) {
        SCOPED_TRACE(path);
        app().OpenDataFile(path);
        EXPECT_EQ(prompt().Texts(),
                  std::vector<std::string>{COndrelGUIApp::kInvalidDataFileMessage});
        prompt().Clear();
        EXPECT_EQ(app().m_pWorkspaceDoc, ws);
        EXPECT_EQ(RawDoc(), doc);
        EXPECT_EQ(app().m_spanFrom, from);
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Cancel in the load-data dialog, and Cancel at the save question: every
// document stays, the workspace and the span too.
TEST_F(CRoad, CancelKeepsEveryDocument) {
    const std::string site = WritePlanFile(dir, "Site_A0", 6, true);
    ASSERT_TRUE(App().started);
    SDialogRun first;
    ChoosePlan(first, 0, "2009-06-01 12:01:00", "2009-06-01 12:04:00");
    app().OpenDataFile(site);
    COndrelGUIDoc* ws = app().m_pWorkspaceDoc;
    CDocument* raw = RawDoc();
    CDocument* processed = ProcessedDoc();
    ASSERT_NE(raw, nullptr);
    ASSERT_NE(processed, nullptr);
    ASSERT_TRUE(ws->IsModified());
    const CSystemTime from = app().m_spanFrom;
    EXPECT_EQ(from.Format("%H:%M:%S"), "12:01:00");

    SDialogRun cancelled;
    ChoosePlan(cancelled, -1);
    app().OpenDataFile(site);
    EXPECT_TRUE(cancelled.shown);
    // The plan opened is offered again.
    EXPECT_EQ(cancelled.currentGroup, "Site_A0");

    prompt().Clear();
    prompt().QueueAnswer(PromptAnswer::Cancel);
    SDialogRun chosen;
    ChoosePlan(chosen, 0);
    app().OpenDataFile(site);
    EXPECT_TRUE(chosen.shown);
    EXPECT_EQ(prompt().Texts(), std::vector<std::string>{SaveQuestion(2)});

    for (const char* step : {"dialog cancelled", "save question cancelled"}) {
        SCOPED_TRACE(step);
        EXPECT_EQ(app().m_pWorkspaceDoc, ws);
        EXPECT_TRUE(ws->IsModified());
        EXPECT_EQ(RawDoc(), raw);
        EXPECT_EQ(ProcessedDoc(), processed);
        EXPECT_EQ(DataDocumentCount(), 2u);
        EXPECT_EQ(app().m_spanFrom, from);
        EXPECT_EQ(App().Frame().GetProgressCtrl(), nullptr);
    }
}

// The plan, span and traits of one data set never carry over to the next:
// a classic profiler's plan after a newer instrument's, and a workspace
// after a data set with a narrowed span.
TEST_F(CRoad, NextDataSetStartsAfresh) {
    const std::string deep = WritePlanFile(dir, "Deep_A0", 6, false, EPlan::NewerSuffixA);
    const std::string site = WritePlanFile(dir, "Site_A0", 6, false, EPlan::Classic);
    ASSERT_TRUE(App().started);
    SDialogRun first;
    ChoosePlan(first, 0, "2009-06-01 12:02:00", "2009-06-01 12:03:00");
    app().OpenDataFile(deep);
    ASSERT_TRUE(first.shown);
    EXPECT_TRUE(app().m_bQv3rtPlatform);
    EXPECT_TRUE(app().m_bSerialSuffixA);
    EXPECT_EQ(app().m_nBeams, kBeams);
    EXPECT_EQ(app().m_spanFrom, At(120));

    // The classic plan: its reader says that the name does not fit the
    // family (when it is listed and when it is probed), then the question.
    prompt().Clear();
    const std::string mismatch = "Site_A0.klp\r\rInvalid file type.";
    prompt().QueueAnswer(PromptAnswer::Ok);
    prompt().QueueAnswer(PromptAnswer::Ok);
    prompt().QueueAnswer(PromptAnswer::No);
    SDialogRun second;
    ChoosePlan(second, 0);
    app().OpenDataFile(site);
    ASSERT_TRUE(second.shown);
    EXPECT_EQ(prompt().Texts(), (std::vector<std::string>{mismatch, mismatch, SaveQuestion(2)}));
    EXPECT_FALSE(app().m_bQv3rtPlatform);
    EXPECT_FALSE(app().m_bSerialSuffixA);
    EXPECT_EQ(app().m_nBeams, 3);
    EXPECT_EQ(app().m_spanFrom, At(0));
    EXPECT_EQ(app().m_spanTo, At(300));
    const std::string workspace = dir.File("site.qpw");
    ASSERT_TRUE(app().m_pWorkspaceDoc->OnSaveDocument(workspace));

    // Back to the narrowed span of the newer plan, then the workspace.
    prompt().QueueAnswer(PromptAnswer::No);
    SDialogRun third;
    ChoosePlan(third, 0, "2009-06-01 12:02:00", "2009-06-01 12:03:00");
    app().OpenDataFile(deep);
    ASSERT_TRUE(app().m_bQv3rtPlatform);
    EXPECT_EQ(app().m_spanFrom, At(120));
    prompt().Clear();
    prompt().QueueAnswer(PromptAnswer::No);
    ASSERT_TRUE(app().OpenWorkspaceOrEmpty(workspace));
    EXPECT_EQ(prompt().Texts(), std::vector<std::string>{SaveQuestion(4)});
    EXPECT_FALSE(app().m_bQv3rtPlatform);
    EXPECT_FALSE(app().m_bSerialSuffixA);
    EXPECT_EQ(app().m_spanFrom, At(0));
    EXPECT_EQ(app().m_spanTo, At(300));
    EXPECT_EQ(app().m_planStart, At(0));
    EXPECT_EQ(app().m_planStop, At(300));
    EXPECT_EQ(RawDoc()->GetShownStart(), At(0));
    EXPECT_EQ(RawDoc()->GetBinCount(), 6);
}

// Saved and opened again: the same documents (reused by the read) and the
// parameters the user set.
TEST_F(CRoad, WorkspaceSavedAndReopened) {
    const std::string site = WritePlanFile(dir, "Site_A0", 6, true);
    ASSERT_TRUE(App().started);
    SDialogRun run;
    ChoosePlan(run, 0);
    app().OpenDataFile(site);
    COndrelGUIDoc* ws = app().m_pWorkspaceDoc;
    ws->m_profProcParam.LowSnrThresholdDb = 4.5;
    ws->m_waveProcParam.WaveMethod = 3;
    const CProfProcParam prof = ws->m_profProcParam;
    const CWaveProcParam wave = ws->m_waveProcParam;
    const std::vector<std::string> titles = {RawDoc()->GetTitle(), ProcessedDoc()->GetTitle()};

    const std::string path = dir.File("site.qpw");
    QString caption;
    apptest::OnNextModal([&](QDialog* d) {
        caption = d->windowTitle();
        auto* files = dynamic_cast<QFileDialog*>(d);
        ASSERT_NE(files, nullptr);
        files->selectFile(QString::fromStdString(path));
        static_cast<QDialog*>(files)->accept();
    });
    App().Frame().RouteCommand(ID_FILE_SAVE_WORKSPACE);
    EXPECT_EQ(caption, QStringLiteral("Save As"));
    ASSERT_TRUE(fs::exists(path));
    EXPECT_FALSE(ws->IsModified());
    EXPECT_EQ(App().Frame().GetWindowText(), "Marevisk - [site.qpw] - v1.01.28");

    // New workspace, then the saved one from the recent list.
    App().Frame().RouteCommand(ID_FILE_NEW);
    EXPECT_EQ(DataDocumentCount(), 0u);
    prompt().Clear();
    App().Frame().RouteCommand(ID_FILE_MRU_FILE1);
    EXPECT_TRUE(prompt().Texts().empty());
    ws = app().m_pWorkspaceDoc;
    EXPECT_EQ(ws->GetPathName(), path);
    EXPECT_EQ(ws->m_profProcParam, prof);
    EXPECT_EQ(ws->m_waveProcParam, wave);
    EXPECT_EQ(DataDocumentCount(), 2u);
    ASSERT_NE(RawDoc(), nullptr);
    ASSERT_NE(ProcessedDoc(), nullptr);
    EXPECT_EQ((std::vector<std::string>{RawDoc()->GetTitle(), ProcessedDoc()->GetTitle()}), titles);
    EXPECT_EQ(RawDoc()->GetBinCount(), 6);
    EXPECT_EQ(ProcessedDoc()->GetBinCount(), 6);
}

// Ctrl+S saves the workspace, whichever window is active.
TEST_F(CRoad, CtrlSSavesTheWorkspace) {
    const std::string site = WritePlanFile(dir, "Site_A0", 3, false);
    ASSERT_TRUE(App().started);
    SDialogRun run;
    ChoosePlan(run, 0);
    app().OpenDataFile(site);
    ASSERT_NE(App().Frame().GetActiveChildFrame(), nullptr);
    EXPECT_EQ(App().Frame().GetActiveChildFrame()->GetActiveDocument(), RawDoc());
    COndrelGUIDoc* ws = app().m_pWorkspaceDoc;
    const std::string path = dir.File("site.qpw");
    ws->SetPathName(path, false);
    ASSERT_TRUE(ws->IsModified());

    CMainFrame& frame = App().Frame();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    QTest::keySequence(&frame, QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_TRUE(fs::exists(path));
    EXPECT_FALSE(ws->IsModified());
    EXPECT_EQ(RawDoc()->GetFileInfo().m_path, site);
}

// Load Measurement Plan: disabled in an empty workspace; otherwise the road
// again on the workspace's data file, which offers that plan.
TEST_F(CRoad, LoadMeasurementPlan) {
    const std::string site = WritePlanFile(dir, "Site_A0", 6, false);
    WritePlanFile(dir, "Site_A1", 2, false);
    ASSERT_TRUE(App().started);
    CCmdUI ui(ID_LOAD_MEASUREMENT_PLAN);
    ASSERT_TRUE(App().Frame().OnCmdMsg(ID_LOAD_MEASUREMENT_PLAN, &ui));
    EXPECT_FALSE(ui.IsEnabled());

    SDialogRun first;
    ChoosePlan(first, 1);
    app().OpenDataFile(site);
    EXPECT_EQ(Names(first.plans), (std::vector<std::string>{"Site_A0.klp", "Site_A1.klp"}));
    EXPECT_EQ(first.currentGroup, "Site_A0");
    EXPECT_EQ(app().m_pWorkspaceDoc->GetDataFilePath(), dir.File("Site_A1.klp"));
    CCmdUI enabled(ID_LOAD_MEASUREMENT_PLAN);
    App().Frame().OnCmdMsg(ID_LOAD_MEASUREMENT_PLAN, &enabled);
    EXPECT_TRUE(enabled.IsEnabled());

    prompt().QueueAnswer(PromptAnswer::No);
    SDialogRun again;
    ChoosePlan(again, 0, "2009-06-01 12:01:00", "");
    App().Frame().RouteCommand(ID_LOAD_MEASUREMENT_PLAN);
    EXPECT_EQ(again.currentGroup, "Site_A1");
    EXPECT_EQ(app().m_pWorkspaceDoc->GetDataFilePath(), site);
    EXPECT_EQ(RawDoc()->GetBinCount(), 5);
}

// The Open Data File command's file dialog.
TEST_F(CRoad, OpenDataFileAsksForTheFile) {
    const std::string site = WritePlanFile(dir, "Site_A0", 3, false);
    ASSERT_TRUE(App().started);
    QString title;
    QStringList filters;
    SDialogRun run;
    apptest::OnNextModal([&](QDialog* d) {
        title = d->windowTitle();
        auto* files = dynamic_cast<QFileDialog*>(d);
        ASSERT_NE(files, nullptr);
        filters = files->nameFilters();
        ChoosePlan(run, 0);
        files->selectFile(QString::fromStdString(site));
        static_cast<QDialog*>(files)->accept();
    });
    App().Frame().RouteCommand(ID_FILE_OPEN_DATA_FILE);
    EXPECT_EQ(title, QStringLiteral("Select data file to open"));
    EXPECT_EQ(filters,
              (QStringList{"Data Files (*.klp *.klb *.hbf *.zdc *.frd *.hmq *.bnp *.qv3rt)",
                           "All Files (*)"}));
    EXPECT_TRUE(run.shown);
    EXPECT_EQ(app().m_pWorkspaceDoc->GetDataFilePath(), site);
}

// The wave deployment of the demonstration: the raw plan with its waves,
// processed, the processed documents read (and found again by a second
// run), and the whole data set read afterwards by all four flags.
TEST_F(CRoad, ProcessAndReadTheProcessedData) {
    SDemoDataSet set;
    std::string error;
    ASSERT_TRUE(WriteDemoDataSet(dir.File("demo"), set, error)) << error;
    // The plan as the extraction left it, not yet processed.
    ASSERT_TRUE(fs::remove(set.processedPath));
    ASSERT_TRUE(App().started);
    CProgressRecorder progress;
    CProgressWindow* frame = app().m_pMainFrame;
    app().m_pMainFrame = &progress;

    ASSERT_TRUE(app().ReadDataSet(set.dataPath));
    EXPECT_EQ(progress.events,
              (std::vector<std::string>{"begin Reading raw profile data...  ",
                                        "begin Reading raw wave data...  ", "end"}));
    EXPECT_EQ(app().m_pContTSTemplate->GetDocumentCount(), 1u);
    EXPECT_EQ(app().m_pBurstTSTemplate->GetDocumentCount(), 1u);
    EXPECT_EQ(app().m_pContTSProcTemplate->GetDocumentCount(), 0u);
    COndrelGUIDoc* ws = app().m_pWorkspaceDoc;
    EXPECT_FALSE(ws->m_bProcessedFileFound);
    // The sheets: processing for the currents, on the wave page; the view
    // settings of the wave document read last.
    CProcSettingsPsh* processing = app().m_procSettingsSheet.data();
    CProcSettingsPsh* view = app().m_viewSettingsSheet.data();
    EXPECT_EQ(processing->GetPageFlags(), kPagesProcessing);
    EXPECT_EQ(processing->GetActiveIndex(), 1);
    EXPECT_EQ(view->GetPageFlags(), kPagesWaveView);

    progress.events.clear();
    ASSERT_TRUE(app().ProcessData());
    EXPECT_TRUE(fs::is_regular_file(set.processedPath));
    EXPECT_TRUE(ws->m_bProcessedFileFound);
    EXPECT_EQ(progress.events,
              (std::vector<std::string>{"begin Processing data...  ", "end",
                                        "begin Reading processed profile data...  ",
                                        "begin Reading processed wave data...  ", "end"}));
    ASSERT_EQ(app().m_pContTSProcTemplate->GetDocumentCount(), 1u);
    ASSERT_EQ(app().m_pBurstTSProcTemplate->GetDocumentCount(), 1u);
    CDocument* processed = ProcessedDoc();
    EXPECT_EQ(ProcessedDoc()->GetTitle(), "Demo_B0:curr(proc)");
    EXPECT_EQ(ProcessedDoc()->GetBinCount(), RawDoc()->GetBinCount());

    // A second run finds the processed documents.
    ASSERT_TRUE(app().ProcessData());
    EXPECT_EQ(ProcessedDoc(), processed);
    EXPECT_EQ(app().m_pBurstTSProcTemplate->GetDocumentCount(), 1u);

    // The data set read again: raw and processed, currents and waves.
    progress.events.clear();
    ASSERT_TRUE(app().ReadDataSet(set.dataPath));
    EXPECT_EQ(progress.events.size(), 5u);
    EXPECT_EQ(DataDocumentCount(), 4u);
    app().m_pMainFrame = frame;
    App().Frame().resize(1000, 650);
    QTest::qWait(50);  // the chart lays itself out and paints its cells
    guitest::SaveScreenshot(&App().Frame(), "main");
}

// A processed file opened leads to the plans of its recording, its own plan
// offered first; that plan reads with its processed file.
TEST_F(CRoad, ProcessedFileOpensItsPlan) {
    WritePlanFile(dir, "Site_A0", 4, true);
    WritePlanFile(dir, "Site_A1", 2, false);
    ASSERT_TRUE(App().started);
    SDialogRun run;
    ChoosePlan(run, 0);
    app().OpenDataFile(dir.File("Site_A0.klb"));
    ASSERT_TRUE(run.shown);
    EXPECT_EQ(Names(run.plans), (std::vector<std::string>{"Site_A0.klp", "Site_A1.klp"}));
    EXPECT_EQ(run.currentGroup, "Site_A0");
    EXPECT_EQ(app().m_pWorkspaceDoc->GetDataFilePath(), dir.File("Site_A0.klp"));
    EXPECT_TRUE(app().m_pWorkspaceDoc->m_bProcessedFileFound);
    EXPECT_EQ(DataDocumentCount(), 2u);
    EXPECT_TRUE(prompt().Texts().empty());
}
