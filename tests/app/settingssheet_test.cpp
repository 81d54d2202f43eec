// The settings sheets: the processing sheet on the workspace's parameters,
// the view sheet on a data document's view settings, their pages' rules,
// and what OK, Cancel and "Process" write back.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <memory>

#include "app/proccurrentppg.h"
#include "app/procsettingspsh.h"
#include "app/procviewppg.h"
#include "app/procwaveppg.h"
#include "core/kvconf.h"
#include "documents/bursttsdoc.h"
#include "documents/conttsdoc.h"
#include "documents/ondrelguidoc.h"
#include "tests/app/apptest.h"
#include "tests/fixtures/blockwriter.h"
#include "tests/gui/guitest.h"

namespace {

// The application with a processing run that only counts (and may do what
// a test wants, as the run's re-read of the documents does).
class CCountingApp : public COndrelGUIApp {
  public:
    // Counts the run before calling the hook, so a hook that looks at m_nRuns already sees its own
    // run. It reports success without processing data, so the tests see what the sheets stored and
    // nothing a real run would add.
    bool ProcessData() override {
        ++m_nRuns;
        if (m_onProcess) m_onProcess();
        return true;
    }
    int m_nRuns = 0;
    // Empty by default, and then a run just counts. A hook that captures locals of a test by
    // reference must not be called after that test's body has ended.
    std::function<void()> m_onProcess;
};

// Types text into an edit as the user does, key by key.
void Type(QLineEdit* edit, const QString& text) {
    // Taking the focus first makes the edit that had it lose it, which can set off that edit's own
    // check. The keys then arrive singly, so the page also sees the unfinished texts: "-0.25"
    // passes through "-", "-0" and "-0.".
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, text);
}

// Replaces an edit's text in one edit, as a paste does.
void Paste(QLineEdit* edit, const QString& text) {
    // The insertion replaces the selection, so the page sees the final text without its
    // beginnings. Typed key by key, "40000" would first pass 4, 40, 400 and 4000, all valid rates,
    // and the last of them would be taken before the refusal.
    edit->setFocus();
    edit->selectAll();
    edit->insert(text);
}

QStringList TabTexts(const CProcSettingsPsh& sheet) {
    QStringList texts;
    for (int i = 0; i < sheet.GetTabWidget()->count(); ++i)
        texts << sheet.GetTabWidget()->tabText(i);
    return texts;
}

// Gives 1 or 0 per box in the order of the page's vector, so that a whole group is compared at
// once and a failure prints the complete row.
std::vector<int> Checked(const std::vector<QAbstractButton*>& boxes) {
    std::vector<int> v;
    for (QAbstractButton* b : boxes) v.push_back(b->isChecked() ? 1 : 0);
    return v;
}

std::vector<int> Enabled(const std::vector<QAbstractButton*>& boxes) {
    std::vector<int> v;
    for (QAbstractButton* b : boxes) v.push_back(b->isEnabled() ? 1 : 0);
    return v;
}

class Sheets : public ::testing::Test {
  protected:
    // A failed ASSERT here keeps the test body from running, so the accessors below may
    // dereference the application's pointers without a check. Quitting on the last closed window
    // is switched off because the tests hide and close sheets, which may be the last windows open.
    void SetUp() override {
        apptest::SuppressStartupDialog();
        QApplication::setQuitOnLastWindowClosed(false);
        ASSERT_TRUE(app.InitInstance({QStringLiteral("marevisk")}));
        ASSERT_TRUE(app.m_procSettingsSheet && app.m_viewSettingsSheet);
        current.SetTitle("site.klp");
        burst.SetTitle("site.klp:wave");
    }
    CProcSettingsPsh& Proc() { return *app.m_procSettingsSheet; }
    CProcSettingsPsh& View() { return *app.m_viewSettingsSheet; }
    COndrelGUIDoc& Ws() { return *app.m_pWorkspaceDoc; }
    CProfProcParam& WsProf() { return Ws().m_profProcParam; }
    CWaveProcParam& WsWave() { return Ws().m_waveProcParam; }
    // The data file's instrument: its family and, for the wave
    // instrument, surface tracking by the hardware's option word.
    void SetInstrument(int family, bool surfaceTracking) {
        // The family goes into both the configuration and the hardware block, so that the two
        // agree. Surface tracking is not a setting of its own: it is read back out of the block's
        // option word, which the last check confirms. Tests call this before Init, so that the
        // binding finds the new instrument.
        CFileInfo& info = Ws().m_rawFileInfo;
        info.m_config.family = family;
        HardwareBlockFields hw = FixtureHardwareFields(family);
        hw.optionWord = surfaceTracking ? kOptionAst : 0;
        const FixtureBlock block = MakeHardwareBlock(hw);
        info.m_conf.SetHardwareBlock(block.data(), block.size());
        ASSERT_EQ(info.m_conf.IsAstInstrument() != 0, surfaceTracking);
    }

    // Members are built in this order and destroyed in reverse. The prompt is there before the
    // application starts and outlives it, and the documents go first, while the application and
    // its sheets still exist.
    CScriptedPrompt prompt;
    CCountingApp app;
    CContTSDoc current;
    CBurstTSDoc burst;
};

}  // namespace

TEST_F(Sheets, StartHiddenWithTheirPages) {
    EXPECT_FALSE(Proc().isVisible());
    EXPECT_FALSE(View().isVisible());
    EXPECT_EQ(Proc().windowTitle(), "Processing Settings");
    EXPECT_EQ(TabTexts(Proc()), QStringList({"Current Data Quality Control", "Wave Parameters"}));
    EXPECT_EQ(TabTexts(View()), QStringList({"Averaging"}));
    // The pages exist before a document is bound, so a sheet that has tabs may still have no
    // document.
    EXPECT_EQ(Proc().GetBoundDocument(), nullptr);
}

TEST_F(Sheets, PagesByFlagsAndDocument) {
    struct Case {
        CSettingsSheet* sheet;
        CMyDocument* doc;
        uint32_t flags;
        QStringList tabs;
        const char* caption;
    };
    const Case cases[] = {
        {&Proc(),
         &current,
         kPagesProcessing,
         {"Current Data Quality Control", "Wave Parameters"},
         "Processing settings - [site.klp]"},
        {&View(),
         &current,
         kPagesCurrentView,
         {"Averaging", "Analog Inputs", "Playback Control", "Profile"},
         "View settings - [site.klp]"},
        // The averaging page belongs to the current documents alone.
        {&View(),
         &burst,
         kPagesCurrentView,
         {"Analog Inputs", "Playback Control", "Profile"},
         "View settings - [site.klp:wave]"},
        {&View(),
         &burst,
         kPagesWaveView,
         {"Analog Inputs", "Playback Control", "Profile"},
         "View settings - [site.klp:wave]"},
    };
    // The cases build on each other: the view sheet is bound three times in a row, so each binding
    // has to replace the tabs and caption left by the one before. The last case leaves it with the
    // burst document's three tabs.
    for (const Case& c : cases) {
        // The table holds the base type; the cast is valid because both entries come from
        // accessors that return a CProcSettingsPsh.
        auto& sheet = *static_cast<CProcSettingsPsh*>(c.sheet);
        sheet.Init(c.doc, c.flags);
        EXPECT_EQ(TabTexts(sheet), c.tabs) << c.caption;
        EXPECT_EQ(sheet.windowTitle(), c.caption);
        EXPECT_EQ(sheet.GetActiveIndex(), 0) << c.caption;
        EXPECT_EQ(sheet.GetBoundDocument(), c.doc);
    }
    EXPECT_EQ(Proc().GetApplyButton()->text(), "Process");
    EXPECT_EQ(View().GetApplyButton()->text(), "Apply");
    // A null document changes nothing.
    View().Init(nullptr, kPagesProcessing);
    // Three tabs are those of the last case. Had the processing flags been followed, there would
    // be two.
    EXPECT_EQ(TabTexts(View()).size(), 3);
}

TEST_F(Sheets, ProcessingPageFollowsTheKindOfDocument) {
    View().Init(&burst, kPagesWaveView);
    // Here the view sheet was bound, not the processing sheet: binding one to a burst document
    // also turns the other to its wave page, and binding it to a current document turns it back to
    // page 0.
    EXPECT_EQ(Proc().GetActiveIndex(), 1);
    View().Init(&current, kPagesCurrentView);
    EXPECT_EQ(Proc().GetActiveIndex(), 0);
    Proc().Init(&burst, kPagesProcessing);
    // The processing sheet stood at page 0 after the line before, so the change to 1 comes from
    // its own binding.
    EXPECT_EQ(Proc().GetActiveIndex(), 1);
}

TEST_F(Sheets, OkStoresWithoutProcessingAndProcessRunsWithTheSheetOpen) {
    Proc().Init(&current, kPagesProcessing);
    Proc().ShowSheet();
    Type(Proc().m_pCurrentPage->m_pLowSnrEdit, "7.5");
    Proc().SetActivePage(1);
    Type(Proc().m_pWavePage->m_pMountingHeightEdit, "1.5");
    // Neither typing nor changing the page stores anything; 3.0 is still the value from before the
    // edit.
    EXPECT_EQ(WsProf().LowSnrThresholdDb, 3.0);

    Proc().GetOkButton()->click();
    EXPECT_FALSE(Proc().isVisible());
    EXPECT_EQ(app.m_nRuns, 0);
    // OK stores both pages, not just the one in front: this value was typed on page 0 and the
    // sheet was left at page 1.
    EXPECT_EQ(WsProf().LowSnrThresholdDb, 7.5);
    EXPECT_EQ(WsWave().MountingHeight, 1.5);

    // Shown again without Init, the sheet keeps its pages and its binding, so just the new height
    // has to be typed.
    Proc().ShowSheet();
    Type(Proc().m_pWavePage->m_pMountingHeightEdit, "2.25");
    Proc().GetApplyButton()->click();
    EXPECT_TRUE(Proc().isVisible());
    EXPECT_EQ(app.m_nRuns, 1);
    EXPECT_EQ(WsWave().MountingHeight, 2.25);
    // Unfinished numbers such as "7." came up while typing, and none of them may raise a message.
    EXPECT_TRUE(prompt.Texts().empty());
}

TEST_F(Sheets, CancelKeepsTheWorkspacesValues) {
    Proc().Init(&current, kPagesProcessing);
    Proc().ShowSheet();
    Type(Proc().m_pCurrentPage->m_pLowSnrEdit, "9");
    // Cancel hides the sheet and stores nothing, but it does not reset the edits. The typed "9"
    // stays in the page until the next Init.
    Proc().GetCancelButton()->click();
    EXPECT_FALSE(Proc().isVisible());
    EXPECT_EQ(WsProf().LowSnrThresholdDb, 3.0);

    // A current document only shows the sheet: the cancelled edit is there.
    current.OnProcessingSettings();
    EXPECT_TRUE(Proc().isVisible());
    EXPECT_EQ(Proc().m_pCurrentPage->m_pLowSnrEdit->text(), "9");
    // Closing the window counts as Cancel: the "9" still in the edit is not stored.
    Proc().close();
    EXPECT_FALSE(Proc().isVisible());
    EXPECT_EQ(WsProf().LowSnrThresholdDb, 3.0);

    // A burst document binds it again to the workspace's values.
    burst.OnProcessingSettings();
    EXPECT_TRUE(Proc().isVisible());
    // The new binding reads the workspace's 3.0 again, and the abandoned "9" is gone.
    EXPECT_EQ(Proc().m_pCurrentPage->m_pLowSnrEdit->text(), "3");
    EXPECT_EQ(app.m_nRuns, 0);
}

TEST_F(Sheets, OneCompassOffsetForBothParameterObjects) {
    Proc().Init(&burst, kPagesProcessing);
    Proc().ShowSheet();
    ASSERT_EQ(Proc().GetActivePage(), Proc().m_pWavePage);
    Type(Proc().m_pWavePage->m_pCompassEdit, "12.5");
    // The user picks the other tab.
    Proc().GetTabWidget()->setCurrentIndex(0);
    ASSERT_EQ(Proc().GetActivePage(), Proc().m_pCurrentPage);
    EXPECT_EQ(Proc().m_pCurrentPage->m_pCompassEdit->text(), "12.5");

    Type(Proc().m_pCurrentPage->m_pCompassEdit, "3");
    Proc().GetOkButton()->click();
    // The wave page last held 12.5 and the current page 3. OK has to give both objects the value
    // typed last, whichever page it was typed on.
    EXPECT_EQ(WsProf().CompassOffsetDeg, 3.0);
    EXPECT_EQ(WsWave().CompassOffsetDeg, 3.0);
}

TEST_F(Sheets, LoneMinusIsNotRefused) {
    Proc().Init(&burst, kPagesProcessing);
    Proc().ShowSheet();
    // The first key leaves a lone "-" in the edit, which is no number yet but the start of one. A
    // page that refused it would make negative values impossible to type.
    Type(Proc().m_pWavePage->m_pPressureEdit, "-0.25");
    Proc().SetActivePage(0);
    Type(Proc().m_pCurrentPage->m_pCompassEdit, "-4");
    EXPECT_TRUE(prompt.Texts().empty());
    Proc().GetOkButton()->click();
    EXPECT_EQ(WsProf().CompassOffsetDeg, -4.0);
    EXPECT_EQ(WsWave().CompassOffsetDeg, -4.0);
    // The pressure offset is shared like the compass offset: typed on the wave page alone, it
    // reaches both parameter objects.
    EXPECT_EQ(WsProf().PressureOffset, -0.25);
    EXPECT_EQ(WsWave().PressureOffset, -0.25);

    // The same for every edit that may hold a negative number.
    View().Init(&current, kPagesCurrentView);
    View().ShowSheet();
    // Page 3 is "Profile" for a current document. For a burst document, which has no averaging
    // page, the same page has index 2.
    View().SetActivePage(3);
    Type(View().m_pMountingPage->m_pMountingDepthEdit, "-12.5");
    EXPECT_TRUE(prompt.Texts().empty());
    View().GetOkButton()->click();
    EXPECT_EQ(current.m_viewSettings.MountingDepth, -12.5);
}

TEST_F(Sheets, SmoothingPositions) {
    struct Case {
        int32_t stored;
        int position;
        int32_t written;
    };
    // Positions 1 to 4 stand for 16, 32, 64 and 128. A value in between goes up to the next step
    // and not to the nearest: 20 becomes 32, although 16 is closer. OK then writes the step's
    // value over the stored one.
    const Case cases[] = {{16, 1, 16}, {20, 2, 32}, {64, 3, 64}, {100, 4, 128}};
    for (const Case& c : cases) {
        WsWave().Smoothing = WsWave().Smoothing2 = c.stored;
        Proc().Init(&burst, kPagesProcessing);
        EXPECT_EQ(Proc().m_pWavePage->m_pSmoothing->value(), c.position) << c.stored;
        // The sheet is not shown in this test; a click in code works on a hidden button as long as
        // it is enabled.
        Proc().GetOkButton()->click();
        EXPECT_EQ(WsWave().Smoothing, c.written) << c.stored;
        EXPECT_EQ(WsWave().Smoothing2, c.written) << c.stored;
    }
    // The larger of the two values counts.
    WsWave().Smoothing = 16;
    WsWave().Smoothing2 = 64;
    Proc().Init(&burst, kPagesProcessing);
    // 16 alone would give position 1 and 64 gives 3, so the second value decided here.
    EXPECT_EQ(Proc().m_pWavePage->m_pSmoothing->value(), 3);
}

TEST_F(Sheets, NonWaveInstrumentLocksTheWavePage) {
    // Stores a method, a spectrum and beams that this instrument does not allow, to show that the
    // page replaces them and does not merely disable its controls.
    SetInstrument(2, false);
    WsWave().WaveMethod = 3;
    WsWave().SpectrumType = 2;
    WsWave().DirectionBeamMask = 0x1F;
    Proc().Init(&burst, kPagesProcessing);
    CProcWavePpg& page = *Proc().m_pWavePage;
    EXPECT_EQ(Checked(page.m_methodRadios), (std::vector<int>{1, 0, 0, 0}));
    EXPECT_EQ(Enabled(page.m_methodRadios), (std::vector<int>{1, 0, 0, 0}));
    EXPECT_EQ(Checked(page.m_spectrumRadios), (std::vector<int>{1, 0, 0, 0}));
    EXPECT_EQ(Enabled(page.m_spectrumRadios), (std::vector<int>{1, 0, 0, 0}));
    // The stored 0x1F has all five beams; the page shows the first three, which is 1 + 2 + 4 = 7
    // in the mask.
    EXPECT_EQ(Checked(page.m_beamBoxes), (std::vector<int>{1, 1, 1, 0, 0}));
    EXPECT_EQ(Enabled(page.m_beamBoxes), (std::vector<int>{0, 0, 0, 0, 0}));
    Proc().GetOkButton()->click();
    // The forced choices are stored although the user touched nothing. The first method radio is
    // stored as 1 but the first spectrum radio as 0: methods count from one, spectra from zero.
    EXPECT_EQ(WsWave().WaveMethod, 1);
    EXPECT_EQ(WsWave().SpectrumType, 0);
    EXPECT_EQ(WsWave().DirectionBeamMask, 7);
}

TEST_F(Sheets, WaveInstrumentMethods) {
    struct Case {
        bool ast;
        int32_t method;
        int32_t spectrum;
        std::vector<int> methods;         // checked
        std::vector<int> methodsEnabled;  //
        std::vector<int> spectra;
        std::vector<int> spectraEnabled;
        bool beam4Enabled;
    };
    // Methods are numbered from one and the radios from zero, so method 4 is the last radio. In
    // the first case method 4 and spectrum 3 are both ruled out without surface tracking, and the
    // page moves to radio 2 and spectrum 3's place at index 3 as listed.
    const Case cases[] = {
        // Without surface tracking: MLM alone; an AST spectrum becomes the
        // optimised one.
        {false, 4, 3, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {1, 0, 0, 0}, true},
        // SUV: the surface-tracking spectra only, beam 4 checked and locked.
        {true, 2, 0, {0, 1, 0, 0}, {0, 1, 0, 1}, {0, 0, 1, 0}, {0, 0, 1, 1}, false},
        // Any other method is MLMST, with every spectrum.
        {true, 1, 1, {0, 0, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 0}, {1, 1, 1, 1}, true},
    };
    for (const Case& c : cases) {
        SetInstrument(CProcWavePpg::kWaveFamily, c.ast);
        WsWave().WaveMethod = c.method;
        WsWave().SpectrumType = c.spectrum;
        // 7 leaves out beam 4, whose bit is 8, so a checked fourth box can come from the page's
        // rule alone.
        WsWave().DirectionBeamMask = 7;
        Proc().Init(&burst, kPagesProcessing);
        CProcWavePpg& page = *Proc().m_pWavePage;
        const std::string what =
            "ast " + std::to_string(c.ast) + " method " + std::to_string(c.method);
        EXPECT_EQ(Checked(page.m_methodRadios), c.methods) << what;
        EXPECT_EQ(Enabled(page.m_methodRadios), c.methodsEnabled) << what;
        EXPECT_EQ(Checked(page.m_spectrumRadios), c.spectra) << what;
        EXPECT_EQ(Enabled(page.m_spectrumRadios), c.spectraEnabled) << what;
        EXPECT_EQ(page.m_beamBoxes[3]->isEnabled(), c.beam4Enabled) << what;
        // In these cases the fourth box is checked exactly when it is locked, so one column of the
        // table serves both checks.
        EXPECT_EQ(page.m_beamBoxes[3]->isChecked(), !c.beam4Enabled) << what;
    }
}

TEST_F(Sheets, FrequencyResetAndClamps) {
    SetInstrument(CProcWavePpg::kWaveFamily, false);
    // The start lies above the end. The page does not swap or cut them but puts both back to the
    // full range, 0.02 to 0.49, and keeps the step, which is valid.
    WsWave().StartFrequency = 0.3;
    WsWave().EndFrequency = 0.2;
    WsWave().FrequencyStep = 0.01;
    Proc().Init(&burst, kPagesProcessing);
    CProcWavePpg& page = *Proc().m_pWavePage;
    EXPECT_DOUBLE_EQ(page.m_dMaxFrequency, 0.49);
    EXPECT_EQ(page.m_pStartEdit->text(), "0.02");
    EXPECT_EQ(page.m_pEndEdit->text(), "0.49");
    EXPECT_EQ(page.m_pStepEdit->text(), "0.01");

    // An instrument whose highest frequency lies below the page's limits.
    page.SetInstrument(CProcWavePpg::kWaveFamily, false, 0.015);
    page.m_dStartFrequency = 0.3;
    page.m_dEndFrequency = 0.2;
    page.m_dFrequencyStep = 0.05;
    page.UpdateControls();
    EXPECT_EQ(page.m_dStartFrequency, 0.015);
    EXPECT_EQ(page.m_dEndFrequency, 0.015);
    EXPECT_EQ(page.m_dFrequencyStep, 0.015);
    EXPECT_EQ(page.m_pStepEdit->text(), "0.015");

    // A start typed above the end: both reset when the focus leaves it.
    WsWave().StartFrequency = 0.02;
    WsWave().EndFrequency = 0.49;
    Proc().Init(&burst, kPagesProcessing);
    Proc().ShowSheet();
    // Qt sends focus events just to the active window. Without this wait the edit might never
    // learn that the focus left it, and the check would not run.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Proc()));
    // Init has put a new page in the sheet, so the reference is taken again; the one above belongs
    // to the replaced page.
    CProcWavePpg& shown = *Proc().m_pWavePage;
    // The end comes first: when the focus leaves it the range is 0.02 to 0.3, which is valid, and
    // nothing is reset. Then 0.4 as the start breaks the order, but while its edit has the focus
    // the page leaves the texts alone.
    Type(shown.m_pEndEdit, "0.3");
    Type(shown.m_pStartEdit, "0.4");
    EXPECT_EQ(shown.m_pEndEdit->text(), "0.3");
    shown.m_pStepEdit->setFocus();
    EXPECT_EQ(shown.m_pStartEdit->text(), "0.02");
    EXPECT_EQ(shown.m_pEndEdit->text(), "0.49");
}

TEST_F(Sheets, SurfaceTrackingEndFrequency) {
    struct Case {
        bool ast;
        double end;
        double astEnd;
    };
    const Case cases[] = {
        {true, 0.49, 0.99},  // 2 x 0.49 + 0.01
        {true, 0.40, 0.40},
        {false, 0.49, 0.49},
    };
    // The surface-tracking limits are worked out when OK stores the page. The end is extended for
    // an instrument with surface tracking and an end of 0.49; 0.40, or an instrument without it,
    // gives a plain copy. The ordinary end stays as it was in all three cases.
    for (const Case& c : cases) {
        SetInstrument(CProcWavePpg::kWaveFamily, c.ast);
        WsWave().StartFrequency = 0.02;
        WsWave().EndFrequency = c.end;
        WsWave().FrequencyStep = 0.01;
        Proc().Init(&burst, kPagesProcessing);
        Proc().GetOkButton()->click();
        EXPECT_DOUBLE_EQ(WsWave().EndFrequency, c.end);
        EXPECT_DOUBLE_EQ(WsWave().AstEndFrequency, c.astEnd) << c.ast << " " << c.end;
        EXPECT_DOUBLE_EQ(WsWave().AstStartFrequency, 0.02);
    }
}

TEST_F(Sheets, BeamBoxes) {
    struct Case {
        int32_t mask;
        int box;  // cleared by the click
        std::vector<int> after;
    };
    // Bit 0 is the first box, so 0x1E starts as 0 1 1 1 1 with the first beam left out. Clearing
    // the second would leave out two slanted beams, so the page checks the first again: 1 0 1 1 1.
    // From 0x0F all four are in, and one may simply go.
    const Case cases[] = {
        // Of the four slanted beams at most one is left out.
        {0x1E, 1, {1, 0, 1, 1, 1}},
        {0x0F, 0, {0, 1, 1, 1, 0}},
        // The vertical beam is free.
        {0x1E, 4, {0, 1, 1, 1, 0}},
    };
    SetInstrument(CProcWavePpg::kWaveFamily, false);
    for (const Case& c : cases) {
        WsWave().DirectionBeamMask = c.mask;
        Proc().Init(&burst, kPagesProcessing);
        CProcWavePpg& page = *Proc().m_pWavePage;
        // A click toggles, so it clears the box just when the box was checked before.
        ASSERT_TRUE(page.m_beamBoxes[c.box]->isChecked());
        page.m_beamBoxes[c.box]->click();
        EXPECT_EQ(Checked(page.m_beamBoxes), c.after) << c.mask << " " << c.box;
    }
}

TEST_F(Sheets, StoredBeamRejectionKeptThroughOk) {
    WsProf().BeamRejectionEnabled = true;
    // 13 is 1 + 4 + 8: beams 1, 3 and 4 are used and beam 2 is rejected.
    WsProf().BeamsUsedMask = 13;
    Proc().Init(&current, kPagesProcessing);
    Proc().ShowSheet();
    CProcCurrentPpg& page = *Proc().m_pCurrentPage;
    std::vector<int> visible;
    // isVisible is true just while the sheet and the page around the radio are shown, hence
    // ShowSheet before this loop and the current page in front.
    for (QAbstractButton* r : page.m_rejectionRadios) visible.push_back(r->isVisible() ? 1 : 0);
    EXPECT_EQ(visible, (std::vector<int>{1, 0, 0, 0, 0}));
    EXPECT_EQ(page.m_rejectionRadios[2]->text(), "Reject beam &2");
    Proc().GetOkButton()->click();
    EXPECT_TRUE(WsProf().BeamRejectionEnabled);
    // The radios for rejecting a beam are hidden, so the user cannot see this choice. OK must
    // therefore hand the stored mask back unchanged.
    EXPECT_EQ(WsProf().BeamsUsedMask, 13);

    // "Use all beams" clears it.
    Proc().ShowSheet();
    Proc().m_pCurrentPage->m_rejectionRadios[0]->click();
    Proc().GetOkButton()->click();
    EXPECT_FALSE(WsProf().BeamRejectionEnabled);
    EXPECT_EQ(WsProf().BeamsUsedMask, 0);
}

TEST_F(Sheets, CurrentPageConversions) {
    WsProf().SidelobeFraction = 0.9;
    WsProf().VelocityVariationStdDevs = 5.7;
    Proc().Init(&current, kPagesProcessing);
    CProcCurrentPpg& page = *Proc().m_pCurrentPage;
    EXPECT_EQ(page.m_pSidelobeEdit->text(), "90");
    // The whole part is shown, without rounding: 5.7 gives 5 and not 6. The fraction 0.9 appears
    // as 90 percent.
    EXPECT_EQ(page.m_pVelocityEdit->text(), "5");
    Proc().ShowSheet();
    Type(page.m_pSidelobeEdit, "80");
    Proc().GetOkButton()->click();
    EXPECT_DOUBLE_EQ(WsProf().SidelobeFraction, 0.8);
    EXPECT_DOUBLE_EQ(WsProf().SidelobeFraction2, 0.8);
    // The edit was not touched, yet OK stores what it shows, so 5.7 has become 5.0.
    EXPECT_EQ(WsProf().VelocityVariationStdDevs, 5.0);
}

TEST_F(Sheets, PlaybackRateOutOfRangeRefused) {
    View().Init(&current, kPagesCurrentView);
    View().ShowSheet();
    View().SetActivePage(2);
    CProcPlaybackPpg& page = *View().m_pPlaybackPage;
    ASSERT_EQ(View().GetActivePage(), &page);
    Paste(page.m_pRateEdit, "40000");
    EXPECT_EQ(prompt.Texts(),
              std::vector<std::string>{"Please enter an integer between 0 and 32768."});
    // The refused text stays in the edit while the variable behind it keeps the last valid value.
    EXPECT_EQ(page.m_nRateMs, 500);
    // The page cannot be left while the text stands.
    prompt.Clear();
    View().GetTabWidget()->setCurrentIndex(0);
    EXPECT_EQ(View().GetActivePage(), &page);
    // The tab widget has its own current index, so the sheet has to set it back to 2; otherwise
    // the marked tab and the active page would differ.
    EXPECT_EQ(View().GetTabWidget()->currentIndex(), 2);
    EXPECT_EQ(prompt.Texts().size(), 1u);
    View().GetOkButton()->click();
    // OK with the refused text still standing does not store 40000, nor a part of it.
    EXPECT_EQ(current.m_viewSettings.PlaybackRateMs, 500);

    View().ShowSheet();
    Paste(page.m_pRateEdit, "250");
    Paste(page.m_pStepEdit, "3");
    View().GetOkButton()->click();
    EXPECT_EQ(current.m_viewSettings.PlaybackRateMs, 250);
    EXPECT_EQ(current.m_viewSettings.PlaybackStep, 3);
}

TEST_F(Sheets, RefusedTexts) {
    View().Init(&current, kPagesCurrentView);
    View().ShowSheet();
    struct Case {
        int page;
        // A function and not a pointer, so that the page is looked up when the case runs.
        std::function<QLineEdit*()> edit;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {0, [&] { return View().m_pAvgPage->m_pSamplesEdit; }, "1.5", "Please enter an integer."},
        {1, [&] { return View().m_pAnalogPage->m_pScale1Edit; }, "x", "Please enter a number."},
        {3, [&] { return View().m_pMountingPage->m_pMountingDepthEdit; }, "2m",
         "Please enter a number."},
    };
    for (const Case& c : cases) {
        // Cleared before the page changes, so a message raised by leaving the previous page would
        // also show up in the comparison.
        prompt.Clear();
        View().SetActivePage(c.page);
        Paste(c.edit(), c.text);
        EXPECT_EQ(prompt.Texts(), std::vector<std::string>{c.message}) << c.text;
        // Corrected, so that the next page can be reached.
        Paste(c.edit(), "1");
    }
    Proc().Init(&current, kPagesProcessing);
    Proc().ShowSheet();
    prompt.Clear();
    // Pasted whole, because the message is expected once and for the complete "-5".
    Paste(Proc().m_pCurrentPage->m_pCorrelationEdit, "-5");
    EXPECT_EQ(prompt.Texts(), std::vector<std::string>{"Please enter a positive integer."});
}

TEST_F(Sheets, ViewSettingsIntoTheBoundDocument) {
    View().Init(&burst, kPagesWaveView);
    View().ShowSheet();
    Paste(View().m_pAnalogPage->m_pScale1Edit, "2.5");
    View().SetActivePage(2);
    // The box starts unchecked, so one click gives the 1 expected below. The scale was typed on
    // another page, and Apply has to store both.
    View().m_pMountingPage->m_pDownlookingBox->click();
    View().GetApplyButton()->click();
    EXPECT_TRUE(View().isVisible());
    EXPECT_EQ(burst.m_viewSettings.AnalogInput1Scale, 2.5);
    EXPECT_EQ(burst.m_viewSettings.Downlooking, 1);
    // The view sheet never processes.
    EXPECT_EQ(app.m_nRuns, 0);
}

TEST_F(Sheets, ClosedDocumentUnbindsTheSheet) {
    auto doc = std::make_unique<CContTSDoc>();
    doc->SetTitle("gone.klp");
    View().Init(doc.get(), kPagesCurrentView);
    View().ShowSheet();
    EXPECT_EQ(View().GetBoundDocument(), doc.get());
    // The document goes while the sheet is open and bound to it. The sheet must drop its pointer
    // at that moment, or the OK below would write into freed memory.
    doc.reset();
    EXPECT_EQ(View().GetBoundDocument(), nullptr);
    // OK writes into no document.
    Paste(View().m_pAnalogPage->m_pScale1Edit, "3");
    View().GetOkButton()->click();
    EXPECT_FALSE(View().isVisible());
}

TEST_F(Sheets, RebindingFromTheSheetsOwnHandler) {
    // The run reads the documents again, which binds the sheet anew while
    // its "Process" handler still runs.
    app.m_onProcess = [&] { Proc().Init(&current, kPagesProcessing); };
    Proc().Init(&current, kPagesProcessing);
    Proc().ShowSheet();
    // A QPointer turns null when its object is destroyed, which lets the test see when the old
    // page really goes.
    QPointer<CSettingsPage> before = Proc().m_pCurrentPage;
    Type(Proc().m_pCurrentPage->m_pLowSnrEdit, "6");
    Proc().GetApplyButton()->click();
    EXPECT_EQ(app.m_nRuns, 1);
    // The value was stored before the run. Otherwise the binding inside the run would have read
    // the old one and the typed 6 would be lost.
    EXPECT_EQ(WsProf().LowSnrThresholdDb, 6.0);
    EXPECT_NE(Proc().m_pCurrentPage, before.data());
    EXPECT_EQ(Proc().m_pCurrentPage->m_pLowSnrEdit->text(), "6");
    // The replaced page goes once the event loop runs.
    ASSERT_TRUE(before);
    // Deferred deletions wait for the event loop, which does not run here, so they are delivered
    // by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(before);
}

TEST_F(Sheets, Screenshots) {
    SetInstrument(CProcWavePpg::kWaveFamily, true);
    WsWave().WaveMethod = 4;
    WsWave().DirectionBeamMask = 0x1F;
    Proc().Init(&current, kPagesProcessing);
    Proc().ShowSheet();
    // Saves pictures to look at and checks nothing itself. The page count is asked of the sheet,
    // so an added page gets its picture too.
    for (int i = 0; i < Proc().GetPageCount(); ++i) {
        Proc().SetActivePage(i);
        guitest::SaveScreenshot(&Proc(), "processing" + std::to_string(i));
    }
    View().Init(&current, kPagesCurrentView);
    View().ShowSheet();
    for (int i = 0; i < View().GetPageCount(); ++i) {
        View().SetActivePage(i);
        guitest::SaveScreenshot(&View(), "view" + std::to_string(i));
    }
    // The wave page of a profiler that is not the wave instrument.
    SetInstrument(2, false);
    // Binding a burst document brings the wave page to the front, so the picture shows the locked
    // controls without a change of page.
    Proc().Init(&burst, kPagesProcessing);
    guitest::SaveScreenshot(&Proc(), "wavelocked");
}

// The workspace file keeps the parameters and the documents' view settings:
// storing a change marks the workspace modified, so that closing it asks to
// save; storing the same values does not.
TEST_F(Sheets, StoredChangesMarkTheWorkspaceModified) {
    Proc().Init(&current, kPagesProcessing);
    // The first store brings the parameters to what the pages allow for
    // this instrument; storing them again changes nothing.
    Proc().ShowSheet();
    Proc().GetOkButton()->click();
    // The first OK may have set the flag by correcting values, so it is cleared before the second
    // OK, which has nothing new to store.
    Ws().SetModifiedFlag(false);
    Proc().ShowSheet();
    Proc().GetOkButton()->click();
    EXPECT_FALSE(Ws().IsModified());

    Proc().ShowSheet();
    Type(Proc().m_pCurrentPage->m_pLowSnrEdit, "7.5");
    Proc().GetOkButton()->click();
    EXPECT_TRUE(Ws().IsModified());

    View().Init(&burst, kPagesWaveView);
    View().ShowSheet();
    View().GetApplyButton()->click();
    // The flag is still set from the 7.5 stored above, and the first Apply may have set it too.
    // Cleared here, it shows what the second Apply does on its own.
    Ws().SetModifiedFlag(false);
    View().GetApplyButton()->click();
    EXPECT_FALSE(Ws().IsModified());
    Paste(View().m_pAnalogPage->m_pScale1Edit, "2.5");
    View().GetApplyButton()->click();
    EXPECT_TRUE(Ws().IsModified());
    EXPECT_EQ(burst.m_viewSettings.AnalogInput1Scale, 2.5);
}
