// The export dialogs and the analog inputs dialog: the flags their boxes
// set, the rules that disable options, the span rule, the folder, the list
// of written files to view, and the scalings that reach the workspace's
// analog inputs.
#include "app/dataexportdlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/analogscalingdlg.h"
#include "core/analoginput.h"
#include "documents/ondrelguidoc.h"
#include "tests/app/apptest.h"
#include "tests/documents/exporttest.h"
#include "tests/fixtures/fixtures.h"
#include "tests/gui/guitest.h"

namespace fs = std::filesystem;
using apptest::CStartedApp;

namespace {

// The stream is a temporary, closed at the end of the statement, so the file is complete on the
// disk when this returns. The parent folder has to exist, because a stream creates no folders. An
// existing file is overwritten.
void Touch(const std::string& path) { std::ofstream(path) << "x\r\n"; }

// A dialog as it opens: its members set, then initialised as showing it
// does.
template <class Dlg>
struct COpened {
    // The members have to be set before OnInitDialog, which fills the controls from them. The span
    // is 24 hours and 30 seconds, and the limits tried in SpanRule are one second outside its two
    // ends. The dialog is initialised but not shown, so no modal loop runs.
    explicit COpened(uint32_t flags, int family = kFamilyWave) : dlg(nullptr) {
        dlg.m_nFlags = flags;
        dlg.m_nInstrumentFamily = family;
        dlg.m_from = COleDateTime(2024, 3, 1, 6, 0, 0);
        dlg.m_to = COleDateTime(2024, 3, 2, 6, 0, 30);
        dlg.m_strFolder = "/tmp";
        dlg.OnInitDialog();
    }
    Dlg dlg;
};

// The export run stands in for the driver: writes the files it is given
// under the export base and reports them as created.
template <class Dlg>
class CScriptedExportDlg : public Dlg {
  public:
    using Dlg::Dlg;
    // Returns true even when the suffix list is empty, which stands for an export that succeeds
    // without creating a file. The paths are reported in the order of the suffixes, so a test can
    // tell that order from the one the view list uses.
    bool RunExport(std::vector<std::string>& created) override {
        // Counted before anything else, so a test can see whether OnOK got past its own checks and
        // how often.
        ++runs;
        created.clear();
        for (const std::string& suffix : write) {
            // The base class depends on the template parameter, so its member is found only
            // through this->; the bare name would not compile.
            const std::string path = this->m_strFolder + "/Site_A0" + suffix;
            Touch(path);
            created.push_back(path);
        }
        return true;
    }
    // Suffixes appended to the base name, such as ".hdr" for Site_A0.hdr. Set them before OnOK.
    std::vector<std::string> write;
    int runs = 0;
};

std::vector<std::string> Captions(const QComboBox* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i) out.push_back(list->itemText(i).toStdString());
    return out;
}

// Starts the whole application for each test, since these tests need its prompts, its workspace
// document or its main frame. Tests assert s.started before using any of them.
class ExportDialogTest : public ::testing::Test {
  protected:
    // Must stay declared above s: members are initialised in the order of their declaration, so
    // the startup dialog is suppressed before the application starts. The comma expression
    // discards the call's result and leaves true as the value.
    bool m_bQuiet = (apptest::SuppressStartupDialog(), true);
    CStartedApp s;
    COndrelGUIDoc& Doc() { return *s.app.m_pWorkspaceDoc; }
};

}  // namespace

// ---- Flags and boxes ----

TEST(ExportDialogFlags, EachBoxSetsItsBits) {
    // The dialogs are used as constructed, without OnInitDialog, so the rules for family and
    // platform do not touch the boxes here. The rows follow the order of m_fileBoxes, and moving a
    // box means moving its row.
    struct Row {
        const char* caption;
        uint32_t bits;
    };
    // The configuration box carries two bits, 0x8000000 and 0x1, where the raw one carries just
    // 0x1. In the captions && is a literal ampersand and a single & marks the shortcut key.
    const Row processed[] = {{"Configuration && &Info", 0x8000001},
                             {"&Velocity", 0x2},
                             {"Amplit&ude", 0x4},
                             {"&Correlation", 0x800},
                             {"S&ensors", 0x8},
                             {"Pr&ofile", 0x1000},
                             {"Profile &CSV", 0x2000},
                             {"NMEA", 0x10000},
                             {"&AST Time Series", 0x2000000},
                             {"&Directional Spectra", 0x400000},
                             {"Ener&gy Spectra", 0x200000},
                             {"Fou&rier Coefficients", 0x1000000},
                             {"Full Directional &Spectra", 0x800000},
                             {"Wave &Parameters", 0x100000},
                             {"&Wariduvi", 0x4000000}};
    const Row raw[] = {{"Configuration && &Info", 0x1},
                       {"Velocit&y", 0x2},
                       {"&Amplitude", 0x4},
                       {"&Correlation", 0x800},
                       {"S&ensors", 0x8},
                       {"Pr&ofile", 0x1000},
                       {"Profile &CSV", 0x2000},
                       {"NMEA", 0x10000},
                       {"&Diagnostics", 0x10},
                       {"&Range", 0x20},
                       {"&Wave", 0x40}};
    // The size is asserted first because the loop indexes both lists with the same i. An assertion
    // that fails here leaves the lambda, not the test, so the other dialog is still checked.
    auto check = [](CDataExportDlg& dlg, std::span<const Row> rows, const char* what) {
        ASSERT_EQ(dlg.m_fileBoxes.size(), rows.size()) << what;
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(dlg.m_fileBoxes[i]->text().toStdString(), rows[i].caption) << what;
            // Clearing every box first leaves row i as the sole source of the flags, so a bit set
            // by the wrong box shows up.
            for (QCheckBox* b : dlg.m_fileBoxes) b->setChecked(false);
            dlg.m_fileBoxes[i]->setChecked(true);
            EXPECT_EQ(dlg.FlagsFromBoxes(), rows[i].bits) << what << " " << rows[i].caption;
        }
        // With every box checked the flags must be the union of the rows: 0xFF1380F for the
        // processed table and 0x1387F for the raw one.
        for (QCheckBox* b : dlg.m_fileBoxes) b->setChecked(true);
        uint32_t all = 0;
        for (const Row& r : rows) all |= r.bits;
        EXPECT_EQ(dlg.FlagsFromBoxes(), all) << what;
    };
    CProcDataExportDlg p(nullptr);
    check(p, processed, "processed");
    CRawDataExportDlg r(nullptr);
    check(r, raw, "raw");
}

// The reverse direction of FlagsFromBoxes. For example 0x8100001 splits into 0x8000001, the
// configuration, and 0x100000, the wave parameters, so two boxes are checked.
TEST(ExportDialogFlags, OpeningChecksTheBoxesOfTheFlags) {
    // Returns the captions in box order, so the expected lists have to be written in that order
    // too.
    auto checked = [](const CDataExportDlg& dlg) {
        std::vector<std::string> out;
        for (QCheckBox* b : dlg.m_fileBoxes)
            if (b->isChecked()) out.push_back(b->text().toStdString());
        return out;
    };
    using V = std::vector<std::string>;
    // The starting flags of the two exports.
    EXPECT_EQ(checked(COpened<CProcDataExportDlg>(0x8100001).dlg),
              (V{"Configuration && &Info", "Wave &Parameters"}));
    // 0x2001 is 0x1 for the configuration plus 0x2000 for the profile CSV. The temporary dialog
    // lives until the end of the full expression, long enough for the lambda to read it.
    EXPECT_EQ(checked(COpened<CRawDataExportDlg>(0x2001).dlg),
              (V{"Configuration && &Info", "Profile &CSV"}));
    // Either bit of the processed configuration box checks it.
    EXPECT_EQ(checked(COpened<CProcDataExportDlg>(0x8000000).dlg), V{"Configuration && &Info"});
    EXPECT_EQ(checked(COpened<CProcDataExportDlg>(0x1).dlg), V{"Configuration && &Info"});
    // Export rebuilds the flags from the boxes alone: bits without a box go.
    COpened<CProcDataExportDlg> p(0x8000000 | 0x10000000 | 0x4);
    // The round trip is not exact: 0x10000000 has no box and is dropped, while 0x1 is gained
    // because the configuration box, checked by 0x8000000 alone, gives back both of its bits. The
    // result is 0x8000005.
    EXPECT_EQ(p.dlg.FlagsFromBoxes(), 0x8000001u | 0x4u);
}

// Disabling and clearing are tested apart because they do not always go together. For the raw long
// range case velocity time is disabled but stays checked, while diagnostics is cleared but stays
// enabled.
TEST(ExportDialogFlags, FamilyAndPlatformRules) {
    // Every option and file checked at the start; which controls the rules
    // disable and which they clear, named in a fixed order.
    struct Case {
        // Names the case in failure messages.
        const char* what;
        bool processed;
        int family;
        bool newer;
        // Names joined by ", " in the order of the controls list built below; the comparison is of
        // plain text, so another order fails.
        const char* disabled;
        const char* cleared;
    };
    // In these rows raw pings is disabled whenever newer is false, and scaling whenever it is
    // true. Neither is cleared by that, so a disabled box can still be checked.
    const Case cases[] = {
        {"processed profiler", true, kFamilyProfiler, false, "velocity time, raw pings",
         "velocity time"},
        {"processed long range", true, kFamilyLongRangeProfiler, false,
         "velocity time, interpolation, raw pings", "velocity time, interpolation"},
        {"processed newer", true, kFamilyWave, true, "velocity time, interpolation, scaling",
         "velocity time"},
        {"raw profiler", false, kFamilyProfiler, false, "raw pings, diagnostics, range",
         "diagnostics, range"},
        {"raw wave", false, kFamilyWave, false, "raw pings, diagnostics, range",
         "diagnostics, range"},
        {"raw long range", false, kFamilyLongRangeProfiler, false,
         "velocity time, interpolation, raw pings, range, wave",
         "interpolation, diagnostics, range, wave"},
        {"raw point meter", false, kFamilyPointCurrentMeter, false, "raw pings", ""},
        {"raw newer", false, kFamilyPointCurrentMeter, true,
         "velocity time, interpolation, scaling, diagnostics, range", "velocity time"},
    };
    for (const Case& c : cases) {
        CAppServices& app = GetApp();
        // The platform flag belongs to the application services, which outlive the case, so its
        // value is kept here and put back after the dialog is initialised. Without that, later
        // cases and tests would run with this case's platform.
        const bool before = app.m_bQv3rtPlatform;
        // Set before the dialog is built and initialised, so that whichever of the two reads it
        // sees the case's platform.
        app.m_bQv3rtPlatform = c.newer;
        std::unique_ptr<CDataExportDlg> d;
        if (c.processed)
            d = std::make_unique<CProcDataExportDlg>(nullptr);
        else
            d = std::make_unique<CRawDataExportDlg>(nullptr);
        d->m_nInstrumentFamily = c.family;
        // Every bit set checks every file box, and the options below are all true as well. A box
        // found unchecked after OnInitDialog was therefore cleared by a rule.
        d->m_nFlags = 0xFFFFFFFF;
        d->m_bIncludeVelocityTime = d->m_bProfileInterpolation = d->m_bAnalogInputScaling =
            d->m_bRawPings = true;
        d->OnInitDialog();
        // The outcome is already held by the controls, so the flag can be restored before they are
        // read.
        app.m_bQv3rtPlatform = before;
        // The order of this list decides the order of the names in both result strings.
        std::vector<std::pair<const char*, QCheckBox*>> controls = {
            {"velocity time", d->m_pIncludeVelocityTime},
            {"interpolation", d->m_pProfileInterpolation},
            {"scaling", d->m_pAnalogInputScaling},
            {"raw pings", d->m_pRawPings}};
        // Positions 8, 9 and 10 are diagnostics, range and wave in the raw dialog. The processed
        // dialog has other files at those positions, so they are added for raw cases only.
        if (!c.processed)
            for (size_t i : {8, 9, 10})
                controls.emplace_back(i == 8   ? "diagnostics"
                                      : i == 9 ? "range"
                                               : "wave",
                                      d->m_fileBoxes[i]);
        std::string disabled, cleared;
        // Puts the separator in front of each name but the first, so an empty result stays "" and
        // matches a case with nothing cleared.
        auto append = [](std::string& list, const char* name) {
            list += (list.empty() ? "" : ", ") + std::string(name);
        };
        for (const auto& [name, box] : controls) {
            if (!box->isEnabled()) append(disabled, name);
            if (!box->isChecked()) append(cleared, name);
        }
        EXPECT_EQ(disabled, c.disabled) << c.what;
        EXPECT_EQ(cleared, c.cleared) << c.what;
        // The members follow the boxes.
        EXPECT_EQ(d->m_bIncludeVelocityTime, d->m_pIncludeVelocityTime->isChecked()) << c.what;
        // A rule that clears a box has to clear the member too; otherwise the dialog would show
        // one setting and hold another.
        EXPECT_EQ(d->m_bProfileInterpolation, d->m_pProfileInterpolation->isChecked()) << c.what;
    }
}

// ---- The span and the folder ----

TEST_F(ExportDialogTest, SpanInWholeSecondsInTheOneDateForm) {
    ASSERT_TRUE(s.started);
    CProcDataExportDlg dlg(nullptr);
    // A file's span with its milliseconds: shown to the second below.
    const COleDateTime start(2024, 3, 1, 6, 0, 0);
    const COleDateTime stop(2024, 3, 2, 6, 0, 30);
    // m_dt counts days, so a second is 1/86400. The start gets 0.4 s and the stop 0.7 s; the
    // latter tells cutting from rounding, since rounding would show 06:00:31 instead of 06:00:30.
    dlg.m_from = COleDateTime(start.m_dt + 0.4 / 86400.0);
    dlg.m_to = COleDateTime(stop.m_dt + 0.7 / 86400.0);
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.m_pFromEdit->text(), QStringLiteral("2024-03-01 06:00:00"));
    EXPECT_EQ(dlg.m_pToEdit->text(), QStringLiteral("2024-03-02 06:00:30"));
    EXPECT_EQ(dlg.m_pFromLabel->text(), QStringLiteral("&From:"));
    EXPECT_EQ(dlg.m_pToLabel->text(), QStringLiteral("&To:"));
    // The span as shown is accepted as it stands (it is the widest).
    dlg.m_strFolder.clear();
    // OnOK takes the folder from the edit, so the text set here counts and not the member. An
    // existing folder is used to keep folder messages out of the result.
    dlg.m_pFolderEdit->setText(QString::fromStdString(fs::temp_directory_path().string()));
    s.prompt.Clear();
    // The start as shown, 06:00:00, lies 0.4 s before m_from. A comparison with the unrounded span
    // would refuse it, so the limits have to be taken in whole seconds as well.
    dlg.OnOK();
    EXPECT_TRUE(s.prompt.Texts().empty());
}

// Both ends of the dialog's span are allowed, one second beyond either is not, and from must be
// strictly before to. The scripted export makes acceptance visible as a run without needing data.
TEST_F(ExportDialogTest, SpanRule) {
    ASSERT_TRUE(s.started);
    CScratchDir dir;
    struct Case {
        const char* from;
        const char* to;
        bool accepted;
    };
    const Case cases[] = {
        {"2024-03-01 06:00:00", "2024-03-02 06:00:30", true},   // the whole span
        {"2024-03-01 12:00:00", "2024-03-01 18:00:00", true},   // narrowed
        {"2024-03-01 05:59:59", "2024-03-02 06:00:30", false},  // before the start
        {"2024-03-01 06:00:00", "2024-03-02 06:00:31", false},  // after the stop
        {"2024-03-01 12:00:00", "2024-03-01 12:00:00", false},  // from equal to to
        {"2024-03-01 12:00:01", "2024-03-01 12:00:00", false},  // from after to
    };
    for (const Case& c : cases) {
        // A fresh dialog for each case, so the run count starts at zero and no edit carries over.
        // The flags 0x2001 keep files checked; with none checked OnOK would not run the export.
        COpened<CScriptedExportDlg<CRawDataExportDlg>> o(0x2001);
        o.dlg.m_pFolderEdit->setText(QString::fromStdString(dir.Path().string()));
        o.dlg.m_pFromEdit->setText(QString::fromUtf8(c.from));
        o.dlg.m_pToEdit->setText(QString::fromUtf8(c.to));
        // Drops the messages of earlier cases, so that what is found afterwards came from this
        // OnOK.
        s.prompt.Clear();
        o.dlg.OnOK();
        EXPECT_EQ(o.dlg.runs, c.accepted ? 1 : 0) << c.from << " " << c.to;
        if (c.accepted) {
            EXPECT_TRUE(s.prompt.Texts().empty()) << c.from;
        } else {
            // Asserted, not just expected, because the next lines read entry 0. Exactly one entry
            // also means the refusal is reported once.
            ASSERT_EQ(s.prompt.Entries().size(), 1u) << c.from;
            EXPECT_EQ(s.prompt.Entries()[0].text, "Please enter a valid time span.");
            EXPECT_EQ(s.prompt.Entries()[0].icon, PromptIcon::Error);
        }
    }
    // A text that is no date and time is refused by the exchange itself.
    COpened<CScriptedExportDlg<CRawDataExportDlg>> o(0x2001);
    o.dlg.m_pFolderEdit->setText(QString::fromStdString(dir.Path().string()));
    o.dlg.m_pFromEdit->setText(QStringLiteral("yesterday"));
    s.prompt.Clear();
    o.dlg.OnOK();
    EXPECT_EQ(o.dlg.runs, 0);
    // The whole list is compared: the unreadable text gives this message alone, without the span
    // message after it.
    EXPECT_EQ(s.prompt.Texts(), std::vector<std::string>{"Please enter a valid date and time."});
}

// A date of exactly zero disables its edit and label. Two seconds after zero, 2/86400 of a day, is
// enough to leave them enabled, and the two ends are treated independently.
TEST_F(ExportDialogTest, ZeroDatesDisableTheirEdits) {
    ASSERT_TRUE(s.started);
    CRawDataExportDlg dlg(nullptr);
    dlg.m_from = COleDateTime(0.0);
    dlg.m_to = COleDateTime(2.0 / 86400.0);
    dlg.OnInitDialog();
    EXPECT_FALSE(dlg.m_pFromEdit->isEnabled());
    EXPECT_FALSE(dlg.m_pFromLabel->isEnabled());
    EXPECT_TRUE(dlg.m_pToEdit->isEnabled());
    EXPECT_TRUE(dlg.m_pToLabel->isEnabled());
}

TEST_F(ExportDialogTest, EmptyFolderRefused) {
    ASSERT_TRUE(s.started);
    COpened<CScriptedExportDlg<CProcDataExportDlg>> o(0x8100001);
    // With a file to write, an empty view list below shows that the export did not run, not that
    // it had nothing to list.
    o.dlg.write = {".whr"};
    o.dlg.m_pFolderEdit->clear();
    s.prompt.Clear();
    o.dlg.OnOK();
    EXPECT_EQ(o.dlg.runs, 0);
    ASSERT_EQ(s.prompt.Entries().size(), 1u);
    EXPECT_EQ(s.prompt.Entries()[0].text, "Please choose the folder to export to.");
    EXPECT_EQ(s.prompt.Entries()[0].icon, PromptIcon::Error);
    EXPECT_EQ(o.dlg.m_pViewList->count(), 0);
    EXPECT_TRUE(o.dlg.isHidden() || o.dlg.result() != QDialog::Accepted);
}

TEST_F(ExportDialogTest, FolderChooserKeepsFoldersWithDots) {
    ASSERT_TRUE(s.started);
    CScratchDir dir;
    const fs::path dotted = dir.Path() / "survey.2024";
    // The folder has to exist on the disk for the checks below, where the name "survey.2024" by
    // itself could pass for a file with an extension.
    fs::create_directory(dotted);
    Touch((dotted / "notes.txt").string());
    // An existing folder comes back unchanged, a file gives its folder with a trailing slash, and
    // an empty path stays empty. Callers therefore have to cope with and without the slash.
    EXPECT_EQ(FolderOfChosenPath(dotted.string()), dotted.string());
    EXPECT_EQ(FolderOfChosenPath((dotted / "notes.txt").string()), dotted.string() + "/");
    EXPECT_EQ(FolderOfChosenPath(""), "");

    COpened<CRawDataExportDlg> o(0x2001);
    o.dlg.m_pFolderEdit->setText(QStringLiteral("/tmp"));
    QString title, folderLabel, acceptLabel;
    // Registered before OnBrowseFolder, which does not return until the chooser is closed. The
    // texts are copied out here because the chooser may be gone once the call returns.
    apptest::OnNextModal([&](QDialog* d) {
        auto* chooser = qobject_cast<QFileDialog*>(d);
        ASSERT_NE(chooser, nullptr);
        title = chooser->windowTitle();
        folderLabel = chooser->labelText(QFileDialog::FileName);
        acceptLabel = chooser->labelText(QFileDialog::Accept);
        chooser->setDirectory(QString::fromStdString(dotted.string()));
        chooser->selectFile(QString::fromStdString(dotted.string()));
        // Called through the QDialog pointer, where accept is public; being virtual, it still runs
        // the chooser's own version.
        d->accept();  // QFileDialog keeps its own accept protected
    });
    o.dlg.OnBrowseFolder();
    EXPECT_EQ(title, QStringLiteral("Save in folder"));
    EXPECT_EQ(folderLabel, QStringLiteral("Folder:"));
    EXPECT_EQ(acceptLabel, QStringLiteral("OK"));
    EXPECT_EQ(o.dlg.m_pFolderEdit->text().toStdString(), dotted.string());

    // Cancelled: the folder stays.
    apptest::OnNextModal([](QDialog* d) { d->reject(); });
    // The edit still holds the dotted folder from the first choice, so a cancel that cleared it or
    // put back "/tmp" would be noticed.
    o.dlg.OnBrowseFolder();
    EXPECT_EQ(o.dlg.m_pFolderEdit->text().toStdString(), dotted.string());
}

// ---- The files to view ----

TEST(ExportViewFiles, ExactlyTheCreatedFilesOnTheDisk) {
    CScratchDir dir;
    // The dot in the folder name catches code that would look for the extension in the whole path.
    const std::string folder = (dir.Path() / "run.1").string();
    fs::create_directory(folder);
    const std::string base = folder + "/Site_A0";
    for (const char* suffix : {".whr", "_p.v1", "_p.nmea", ".wdr", ".wap", "_p.v2", ".xyz"})
        Touch(base + suffix);
    // Left from an earlier export: on the disk, not created by this one.
    Touch(base + "_p.csv");
    // Deliberately not in table order. Of the eight paths, _p.v3 is not on the disk and is
    // dropped, which leaves seven entries.
    const std::vector<std::string> created = {base + ".wdr",    base + ".whr",
                                              base + "_p.nmea", base + "_p.v1",
                                              base + ".xyz",    base + "_p.v3",  // removed since
                                              base + ".wap",    base + "_p.v2"};
    // Files with a row come in the order of the table. One without a row, .xyz here, is not lost
    // but goes last under its plain file name.
    const std::vector<SViewFile> expected = {
        {"Header (.whr)", base + ".whr"},         {"Velocity (.v1)", base + "_p.v1"},
        {"Velocity (.v2)", base + "_p.v2"},       {"Wave par (.wap)", base + ".wap"},
        {"Wave direction (.wdr)", base + ".wdr"}, {"NMEA (.nmea)", base + "_p.nmea"},
        {"Site_A0.xyz", base + ".xyz"},
    };
    EXPECT_EQ(BuildViewFileList(CProcDataExportDlg::kViewFileTable, base, created), expected);
    // Files on the disk do not count by themselves: without created paths the list is empty,
    // although the folder is full.
    EXPECT_TRUE(BuildViewFileList(CProcDataExportDlg::kViewFileTable, base, {}).empty());
}

TEST(ExportViewFiles, TablesNameEveryFileOnce) {
    auto check = [](std::span<const SViewFileRow> table, const char* what) {
        std::set<std::string> suffixes;
        for (const SViewFileRow& r : table) {
            // insert reports false in second for a suffix already seen. A suffix in two rows would
            // make one file match twice.
            EXPECT_TRUE(suffixes.insert(r.suffix).second) << what << " " << r.suffix;
            // The caption ends with the file's own extension in parentheses.
            const std::string caption = r.caption;
            const std::string ext = fs::path(r.suffix).extension().string();
            EXPECT_TRUE(caption.ends_with(ext + ")")) << what << " " << caption;
        }
    };
    check(CProcDataExportDlg::kViewFileTable, "processed");
    check(CRawDataExportDlg::kViewFileTable, "raw");
}

TEST_F(ExportDialogTest, ViewListAfterAnExportOpensTheChosenFile) {
    ASSERT_TRUE(s.started);
    CScratchDir dir;
    std::vector<std::string> opened;
    // The replacement viewer holds a reference to the local vector, so it has to be removed before
    // the test ends.
    SetExportFileViewer([&](const std::string& path) { opened.push_back(path); });
    // The base name of the exported files comes from this path: Site_A0.klp gives Site_A0, placed
    // in the chosen folder.
    Doc().m_strRawFilePath = "/data/Site_A0.klp";

    COpened<CScriptedExportDlg<CRawDataExportDlg>> o(0x2001);
    // Written as .csv then .hdr, yet listed with the header first, so the list follows the table
    // and not the export.
    o.dlg.write = {".csv", ".hdr"};
    // The trailing slash must not be doubled in the export base, as the expected m_strExportBase
    // shows.
    o.dlg.m_pFolderEdit->setText(QString::fromStdString(dir.Path().string() + "/"));
    o.dlg.OnOK();
    EXPECT_EQ(o.dlg.runs, 1);
    EXPECT_EQ(o.dlg.m_strExportBase, dir.Path().string() + "/Site_A0");
    EXPECT_EQ(Captions(o.dlg.m_pViewList),
              (std::vector<std::string>{"Header (.hdr)", "Profile (.csv)"}));
    EXPECT_EQ(o.dlg.m_pViewList->currentIndex(), 0);
    // Filling the list opens nothing; the user's choice opens its file.
    EXPECT_TRUE(opened.empty());
    o.dlg.m_pViewList->setCurrentIndex(1);
    EXPECT_TRUE(opened.empty());
    // QComboBox emits activated for a user's choice and not for setCurrentIndex, so the choice is
    // imitated by emitting the signal. The opened path is that of entry 1, the .csv file.
    emit o.dlg.m_pViewList->activated(1);
    EXPECT_EQ(opened, std::vector<std::string>{dir.Path().string() + "/Site_A0.csv"});

    // No file chosen: no export, and the list is refilled (empty).
    for (QCheckBox* b : o.dlg.m_fileBoxes) b->setChecked(false);
    o.dlg.OnOK();
    EXPECT_EQ(o.dlg.runs, 1);
    EXPECT_EQ(o.dlg.m_pViewList->count(), 0);
    // Takes away the viewer that refers to opened, which is about to be destroyed.
    SetExportFileViewer(nullptr);
}

// ---- Exports through the workspace's driver ----

TEST_F(ExportDialogTest, RawAndProcessedExportsListTheFilesTheyWrote) {
    ASSERT_TRUE(s.started);
    CScratchDir dir;
    ExportSetup setup;
    ProcessingSettingsValues settings;
    UseExportWaveSettings(settings, Doc().m_waveProcParam);
    // Two ensembles, the second at 600 seconds, give the span of ten minutes that the edits are
    // expected to show, 12:00:00 to 12:10:00.
    WriteExportDataSet(setup, settings, dir.File("deploy.klp"), dir.File("deploy.klb"),
                       {MakeExportEnsemble(setup, 0, 0), MakeExportEnsemble(setup, 1, 600)});
    LoadExportDataSet(Doc(), dir.File("deploy.klb"), setup);
    // The loads' selection: the record span of each file.
    for (CFileInfo* info : {&Doc().m_rawFileInfo, &Doc().m_processedFileInfo})
        info->m_stream1.SetSelection(info->m_stream1.m_firstRecordTime,
                                     info->m_stream1.m_lastRecordTime);
    const std::string out = (dir.Path() / "export.2024").string();
    fs::create_directory(out);
    // A file of an earlier export, not written by this one.
    Touch(out + "/deploy_p.csv");
    // File names as a set, so the dialog's list can be compared with the content of the folder
    // regardless of order.
    auto listed = [](const CDataExportDlg& dlg) {
        std::set<std::string> names;
        for (const SViewFile& f : dlg.m_viewFiles) names.insert(fs::path(f.path).filename());
        return names;
    };

    CProcDataExportDlg processed(&s.Frame());
    SetupExportDialog(processed, Doc(), true);
    processed.OnInitDialog();
    EXPECT_EQ(processed.m_pFromEdit->text(), QStringLiteral("2024-05-02 12:00:00"));
    EXPECT_EQ(processed.m_pToEdit->text(), QStringLiteral("2024-05-02 12:10:00"));
    processed.m_fileBoxes[1]->setChecked(true);  // velocity
    processed.m_fileBoxes[4]->setChecked(true);  // sensors
    processed.m_pFolderEdit->setText(QString::fromStdString(out));
    s.prompt.Clear();
    // Pressing the button also tests its connection to the export, which a direct call of OnOK
    // would pass over.
    processed.m_pExportButton->click();
    EXPECT_TRUE(s.prompt.Texts().empty());
    EXPECT_EQ(Captions(processed.m_pViewList),
              (std::vector<std::string>{"Header (.whr)", "Sensor (.sen)", "Velocity (.v1)",
                                        "Velocity (.v2)", "Velocity (.v3)", "Wave par (.wap)"}));
    // The old file is in the folder but not part of this export, so it is taken out before the
    // comparison.
    std::set<std::string> written = FolderNames(out);
    written.erase("deploy_p.csv");
    // Equal sets check both directions: no written file is missing from the list and no listed
    // file was left unwritten. Six files come from four boxes, as velocity alone gives .v1, .v2
    // and .v3.
    EXPECT_EQ(listed(processed), written);
    EXPECT_EQ(written.size(), 6u);

    CRawDataExportDlg raw(&s.Frame());
    SetupExportDialog(raw, Doc(), false);
    raw.OnInitDialog();
    raw.m_pFolderEdit->setText(QString::fromStdString(out + "/"));
    raw.m_pExportButton->click();
    EXPECT_TRUE(s.prompt.Texts().empty());
    EXPECT_EQ(Captions(raw.m_pViewList),
              (std::vector<std::string>{"Header (.hdr)", "Profile (.csv)"}));
    // The raw files have no _p in their names, so deploy.csv can lie beside the processed
    // deploy_p.csv in the same folder.
    EXPECT_EQ(listed(raw), (std::set<std::string>{"deploy.hdr", "deploy.csv"}));
    EXPECT_TRUE(FolderNames(out).contains("deploy.csv"));
    EXPECT_EQ(raw.m_strExportBase, out + "/deploy");

    // A destination that is not there: the driver says so and nothing is
    // listed.
    raw.m_pFolderEdit->setText(QString::fromStdString(dir.File("nowhere")));
    raw.m_pExportButton->click();
    EXPECT_EQ(s.prompt.Texts(),
              std::vector<std::string>{dir.File("nowhere") + "\rThe folder does not exist."});
    // The two entries of the successful export before are gone, so a failed run also empties the
    // list.
    EXPECT_EQ(raw.m_pViewList->count(), 0);
}

// ---- Setting up and running from the workspace ----

TEST_F(ExportDialogTest, SetUpFromTheWorkspace) {
    ASSERT_TRUE(s.started);
    Doc().m_strProcessedFilePath = "/data/site.2024/Site_A0.klb";
    Doc().m_strRawFilePath = "/data/site.2024/Site_A0.klp";
    Doc().m_strDelimiter = ",";
    Doc().m_nProfileInterpolation = 1;
    CProcDataExportDlg p(nullptr);
    SetupExportDialog(p, Doc(), true);
    // After the setup the document and the dialog hold the same starting flags, for the processed
    // export here and for the raw one below.
    EXPECT_EQ(Doc().m_processedExportFlags, 0x8100001u);
    EXPECT_EQ(p.m_nFlags, 0x8100001u);
    // Everything up to the last slash, which is kept. The dot in site.2024 must not shorten it.
    EXPECT_EQ(p.m_strFolder, "/data/site.2024/");
    EXPECT_EQ(p.m_strDelimiter, ",");
    EXPECT_TRUE(p.m_bIncludeVelocityTime);
    EXPECT_TRUE(p.m_bProfileInterpolation);
    EXPECT_FALSE(p.m_bAnalogInputScaling);
    EXPECT_FALSE(p.m_bRawPings);
    CRawDataExportDlg r(nullptr);
    SetupExportDialog(r, Doc(), false);
    EXPECT_EQ(Doc().m_rawExportFlags, 0x2001u);
    EXPECT_EQ(r.m_nFlags, 0x2001u);

    // Run modally: "Done" ends it, never accepted.
    QString title;
    // Neither Rejected (0) nor Accepted (1), so a handler that never ran would fail the check at
    // the end.
    int result = -1;
    // Has to be in place before RunExportDialog, which blocks until the dialog ends. The result is
    // read inside the handler, while the dialog surely exists.
    apptest::OnNextModal([&](QDialog* d) {
        title = d->windowTitle();
        auto* dlg = dynamic_cast<CDataExportDlg*>(d);
        ASSERT_NE(dlg, nullptr);
        dlg->m_pDoneButton->click();
        result = d->result();
    });
    RunExportDialog(Doc(), false, &s.Frame());
    EXPECT_EQ(title, QStringLiteral("Export Raw Data"));
    EXPECT_EQ(result, QDialog::Rejected);
}

// Makes pictures for a person to look at and compares nothing itself.
TEST_F(ExportDialogTest, Screenshots) {
    ASSERT_TRUE(s.started);
    CScratchDir dir;
    Doc().m_strRawFilePath = "/data/Site_A0.klp";
    COpened<CScriptedExportDlg<CProcDataExportDlg>> p(0x8100001);
    p.dlg.write = {".whr", ".wap"};
    p.dlg.m_pFolderEdit->setText(QString::fromStdString(dir.Path().string()));
    // Run before the dialog is shown, so the picture has a filled view list.
    p.dlg.OnOK();
    p.dlg.show();
    // Lets the event loop run for a moment so the window is laid out and painted before it is
    // captured.
    QTest::qWait(20);
    guitest::SaveScreenshot(&p.dlg, "processed");
    COpened<CRawDataExportDlg> r(0x2001);
    r.dlg.show();
    QTest::qWait(20);
    guitest::SaveScreenshot(&r.dlg, "raw");
    CAnalogScalingDlg a(nullptr);
    a.FillFrom(Doc().m_analogInput1, Doc().m_analogInput2);
    // Set after FillFrom, which would otherwise replace them, and before show, so that the fields
    // are filled with them.
    a.m_strLabel1 = "Turbidity";
    a.m_strUnits1 = "NTU";
    a.show();
    QTest::qWait(20);
    guitest::SaveScreenshot(&a, "analog");
}

// ---- The analog inputs ----

TEST_F(ExportDialogTest, AnalogScalingEditsReachTheAnalogInputs) {
    ASSERT_TRUE(s.started);
    // The arguments are the mode, the lowest and highest volts, the lowest and highest engineering
    // value, and the offset. The two inputs differ in each but the last volts check, so mixed-up
    // inputs are noticed.
    Doc().m_analogInput1.SetScaling(0, 0.0, 5.0, 0.0, 100.0, 0.0);
    Doc().m_analogInput2.SetScaling(1, 0.5, 4.5, 10.0, 20.0, -1.0);
    COpened<CRawDataExportDlg> o(0x2001);

    // Its fields show the inputs; the edits reach them on OK.
    std::vector<std::string> shown;
    // The click below opens the dialog and waits for it, so the handler that reads, edits and
    // accepts it is registered first.
    apptest::OnNextModal([&](QDialog* d) {
        auto* a = dynamic_cast<CAnalogScalingDlg*>(d);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->windowTitle(), QStringLiteral("Analog Inputs"));
        for (QLineEdit* e : {a->m_input2.voltsMin, a->m_input2.voltsMax, a->m_input2.engMin,
                             a->m_input2.engMax, a->m_input2.offset})
            shown.push_back(e->text().toStdString());
        // The conversion list is indexed by the mode: input 2 has mode 1 and shows the second
        // entry, input 1 has mode 0 and shows "NONE".
        EXPECT_EQ(a->m_input2.conversion->currentText(), QStringLiteral("DO% sat -> mg/l (ppm)"));
        EXPECT_EQ(a->m_input1.conversion->currentText(), QStringLiteral("NONE"));
        EXPECT_TRUE(a->m_input1.label->text().isEmpty());
        a->m_input1.conversion->setCurrentIndex(1);
        a->m_input1.voltsMin->setText(QStringLiteral("0.25"));
        a->m_input1.voltsMax->setText(QStringLiteral("4.75"));
        a->m_input1.engMin->setText(QStringLiteral("-2"));
        a->m_input1.engMax->setText(QStringLiteral("35"));
        a->m_input1.offset->setText(QStringLiteral("0.5"));
        a->m_input2.conversion->setCurrentIndex(0);
        // Exponent notation counts as a number here; 1e3 arrives as 1000.
        a->m_input2.engMax->setText(QStringLiteral("1e3"));
        a->accept();
    });
    o.dlg.m_pAnalogInputScaling->click();
    // Collected before the edits. Whole numbers appear without decimals, so 10.0 reads "10".
    EXPECT_EQ(shown, (std::vector<std::string>{"0.5", "4.5", "10", "20", "-1"}));
    const CAnalogInput& in1 = Doc().m_analogInput1;
    const CAnalogInput& in2 = Doc().m_analogInput2;
    EXPECT_EQ(in1.GetMode(), 1);
    EXPECT_EQ(in1.GetVoltsMin(), 0.25);
    EXPECT_EQ(in1.GetVoltsMax(), 4.75);
    EXPECT_EQ(in1.GetEngineeringMin(), -2.0);
    EXPECT_EQ(in1.GetEngineeringMax(), 35.0);
    EXPECT_EQ(in1.GetOffset(), 0.5);
    EXPECT_EQ(in2.GetMode(), 0);
    // Not edited, so it must survive the write-back unchanged, as must the offset of -1.
    EXPECT_EQ(in2.GetVoltsMin(), 0.5);
    EXPECT_EQ(in2.GetEngineeringMax(), 1000.0);
    EXPECT_EQ(in2.GetOffset(), -1.0);

    // Unchecking opens nothing (a dialog would wait here for an answer).
    o.dlg.m_pAnalogInputScaling->click();
    EXPECT_FALSE(o.dlg.m_pAnalogInputScaling->isChecked());
    bool openedAgain = false;

    // A field that is no number keeps the dialog open; Cancel changes
    // nothing.
    std::vector<std::string> messages;
    // Accept has to fail first and Cancel then ends the dialog; without the reject, the click that
    // opened it would not return.
    apptest::OnNextModal([&](QDialog* d) {
        auto* a = dynamic_cast<CAnalogScalingDlg*>(d);
        ASSERT_NE(a, nullptr);
        openedAgain = true;
        a->m_input1.offset->setText(QStringLiteral("-"));
        a->accept();
        // Copied while the dialog is still open, which ties the message to accept and not to the
        // cancel that follows.
        messages = s.prompt.Texts();
        EXPECT_TRUE(a->isVisible());
        a->reject();
    });
    s.prompt.Clear();
    o.dlg.m_pAnalogInputScaling->click();
    EXPECT_TRUE(openedAgain);
    EXPECT_EQ(messages, std::vector<std::string>{"Please enter a number."});
    // Still the 0.5 stored by the first round, so neither the refused text nor the cancel reached
    // the document.
    EXPECT_EQ(Doc().m_analogInput1.GetOffset(), 0.5);
}
