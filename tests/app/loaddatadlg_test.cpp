// The load-data dialog: the plans as a tree, the plan offered first, the
// span checks that keep the dialog open, and the one date form.
#include "app/loaddatadlg.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLocale>
#include <QTest>
#include <QTreeWidget>
#include <clocale>
#include <string>
#include <vector>

#include "platform/base/userprompt.h"
#include "tests/app/apptest.h"
#include "tests/gui/guitest.h"

namespace {

// Fixes the year and month at March 2024, so a test passes only the day and the time of day.
// Milliseconds default to zero and need naming only where a test checks that they are dropped or
// kept.
CSystemTime Time(int day, int hour, int minute, int second, int ms = 0) {
    CSystemTime t;
    t.wYear = 2024;
    t.wMonth = 3;
    t.wDay = uint16_t(day);
    t.wHour = uint16_t(hour);
    t.wMinute = uint16_t(minute);
    t.wSecond = uint16_t(second);
    t.wMilliseconds = uint16_t(ms);
    return t;
}

// Fills the fields the dialog works from and opens no file, so the paths need not exist. Passing
// {} for both times makes a plan that has no records yet, as PlanWithoutTimes does.
CDataFile PlanEntry(const std::string& path, int type, int beams, bool wave,
                    const CSystemTime& first, const CSystemTime& last) {
    CDataFile e;
    e.m_path = path;
    e.m_type = type;
    e.m_beams = beams;
    e.m_waveFlag = wave;
    e.m_firstRecordTime = first;
    e.m_lastRecordTime = last;
    return e;
}

// Three plans of one recording: averages, a wave burst, the alternate plan.
std::vector<CDataFile> ThreePlans() {
    // The 250 and 500 milliseconds matter: the cells show whole seconds, while m_planStart and
    // m_planStop must still carry the fractions after OK. The other two plans start and stop on
    // whole seconds.
    return {PlanEntry("/data/deploy_A0.klp", 0, 4, false, Time(11, 0, 0, 0, 250),
                      Time(13, 23, 50, 0, 500)),
            PlanEntry("/data/deploy_B0.klp", 1, 4, true, Time(11, 0, 0, 0), Time(13, 23, 0, 0)),
            PlanEntry("/data/deploy_A1.klp", 0, 3, false, Time(11, 6, 0, 0), Time(12, 6, 0, 0))};
}

// Column 1 holds the value and column 0 the property name; row is one of the kRow constants, used
// as the child's index.
std::string Cell(QTreeWidgetItem* group, int row) {
    return group->child(row)->text(1).toStdString();
}

// Puts the text straight into the item without opening an editor, so any text can be entered,
// including one that is no date.
void SetCell(QTreeWidgetItem* group, int row, const std::string& text) {
    group->child(row)->setText(1, QString::fromStdString(text));
}

// The prompt is declared before the dialog, so it is in place before the dialog is built and
// outlives it, and messages land in its list. The path given here matches none of the three plans.
// A test that needs other plans or another path must set them before Open, which builds the tree.
struct CDialog : ::testing::Test {
    CDialog() {
        dlg.m_planList = ThreePlans();
        dlg.m_strPath = "/data/deploy.qv3rt";
    }
    // The tree is filled before the window is shown. The show is needed too: the tests on refusals
    // use isVisible to tell that the dialog stayed open.
    void Open() {
        dlg.OnInitDialog();
        dlg.show();
    }
    CScriptedPrompt prompt;
    CLoadDataDlg dlg{nullptr};
};

}  // namespace

TEST(PlanTypeText, ByTypeBeamsWaveFlagAndName) {
    struct Case {
        const char* path;
        int type, beams;
        bool wave;
        const char* text;
    };
    // The wave flag turns a burst into "Waves" only for the klp extension, in either case; with
    // hbf the same flag is ignored. The character before the extension picks the ending: 1 gives
    // Alternate, a capital A gives Merged, while 0 and a small a add nothing. One beam reads as
    // vertical, three or four as slanted. An unknown type such as 7 falls back to the averaged
    // profile.
    const Case cases[] = {
        {"/d/deploy_B1.klp", 1, 4, false, "Burst - slanted beams - Alternate"},
        {"/d/deploy_B1.klp", 1, 4, true, "Waves - Alternate"},
        {"/d/deploy_B1.KLP", 1, 4, true, "Waves - Alternate"},
        {"/d/deploy_B1.hbf", 1, 4, true, "Burst - slanted beams - Alternate"},
        {"/d/deploy_B0.klp", 1, 1, false, "Burst - vertical beam"},
        {"/d/deploy_BA.klp", 1, 3, false, "Burst - slanted beams - Merged"},
        {"/d/deploy_I0.klp", 2, 1, false, "Interleaved Burst - vertical beam"},
        {"/d/deploy_AA.klp", 0, 4, false, "Current profile - averaged - Merged"},
        {"/d/deploy_Aa.klp", 0, 4, false, "Current profile - averaged"},
        {"/d/deploy_A0.klp", 7, 4, false, "Current profile - averaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(PlanTypeText(PlanEntry(c.path, c.type, c.beams, c.wave, {}, {})), c.text);
    }
}

TEST(PlanTime, OneFormInAndOut) {
    // Milliseconds are cut off and not rounded: 7 seconds and 999 ms still read 07, not 08.
    EXPECT_EQ(FormatPlanTime(Time(11, 9, 5, 7, 999)), "2024-03-11 09:05:07");
    // A time that was never set gives this fixed text, which the dialog then shows in the cells of
    // a plan without records.
    EXPECT_EQ(FormatPlanTime(CSystemTime()), "Invalid DateTime");
    struct Case {
        const char* text;
        bool ok;
        const char* read;
    };
    // Extra spaces and a one-digit hour are accepted, and seconds or the whole time may be left
    // out and count as zero. An hour without minutes is refused. Values out of range, such as 30
    // February, hour 24 or minute 60, are refused and not carried over into the next day or hour.
    // So are another date order, a T between date and time, and text after the time.
    const Case cases[] = {
        {"2024-03-11 09:05:07", true, "2024-03-11 09:05:07"},
        {"  2024-03-11   9:05:07 ", true, "2024-03-11 09:05:07"},
        {"2024-03-11 09:05", true, "2024-03-11 09:05:00"},
        {"2024-03-11", true, "2024-03-11 00:00:00"},
        {"2024-02-30 00:00:00", false, ""},
        {"2024-03-11 24:00:00", false, ""},
        {"2024-03-11 12:60:00", false, ""},
        {"11.03.2024 09:05:07", false, ""},
        {"2024-03-11T09:05:07", false, ""},
        {"2024-03-11 09:05:07 x", false, ""},
        {"2024-03-11 09", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        COleDateTime t;
        // An ASSERT, so that t is not looked at when the parser's answer differs from the expected
        // one.
        ASSERT_EQ(ParsePlanTime(c.text, t), c.ok);
        if (c.ok) {
            // Formatting the result again shows the parts that were filled in: "2024-03-11 09:05"
            // must come back with 00 seconds.
            EXPECT_EQ(t.Format("%Y-%m-%d %H:%M:%S"), c.read);
        }
    }
}

TEST_F(CDialog, ThePlansAsATree) {
    Open();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Load Measurement Plan File"));
    QTreeWidget* grid = dlg.GetGrid();
    EXPECT_TRUE(grid->isHeaderHidden());
    EXPECT_EQ(grid->headerItem()->text(0), QStringLiteral("Property"));
    EXPECT_EQ(grid->headerItem()->text(1), QStringLiteral("Value"));
    EXPECT_EQ(grid->header()->sectionSize(0), CLoadDataDlg::kNameColumnWidth);
    // Must hold before the loop below, which follows the item pointers for 0 to 2 without testing
    // them.
    ASSERT_EQ(grid->topLevelItemCount(), 3);

    const char* names[] = {"deploy_A0", "deploy_B0", "deploy_A1"};
    // The second plan reads "Waves" because it is a klp burst with the wave flag set; the third
    // gets "Alternate" from the 1 that ends its name.
    const char* types[] = {"Current profile - averaged", "Waves",
                           "Current profile - averaged - Alternate"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QTreeWidgetItem* group = grid->topLevelItem(i);
        // GetPlanGroup(i) must give the same item as the tree's own order, since the other tests
        // reach the plans through it.
        EXPECT_EQ(group, dlg.GetPlanGroup(i));
        EXPECT_EQ(group->text(0).toStdString(), names[i]);
        EXPECT_TRUE(group->isExpanded());
        ASSERT_EQ(group->childCount(), 4);
        const char* rows[] = {"File name", "Type", "Start time", "Stop time"};
        for (int r = 0; r < 4; ++r) {
            EXPECT_EQ(group->child(r)->text(0).toStdString(), rows[r]);
            // Only the two times are edited.
            EXPECT_EQ((group->child(r)->flags() & Qt::ItemIsEditable) != 0, r >= 2);
        }
        // The group heading is the bare name, but this row keeps the full path with its extension.
        EXPECT_EQ(Cell(group, CLoadDataDlg::kRowFileName), dlg.m_planList[size_t(i)].m_path);
        EXPECT_EQ(Cell(group, CLoadDataDlg::kRowType), types[i]);
    }
    // The plan starts 250 ms after midnight and stops 500 ms after 23:50:00; both fractions are
    // gone in the cells.
    EXPECT_EQ(Cell(grid->topLevelItem(0), CLoadDataDlg::kRowStartTime), "2024-03-11 00:00:00");
    EXPECT_EQ(Cell(grid->topLevelItem(0), CLoadDataDlg::kRowStopTime), "2024-03-13 23:50:00");
    // A raw recording is no plan: the first plan is offered.
    EXPECT_EQ(grid->currentItem(), grid->topLevelItem(0));
    // Runs the event loop for a moment so that the window can be painted before the screenshot.
    QTest::qWait(10);
    guitest::SaveScreenshot(&dlg, "dialog");
}

TEST_F(CDialog, ThePlanOpenedIsOffered) {
    // This path differs from the second plan's only in case, and the path set below differs from
    // both. All three count as equal, so plans 1 and 3 both match and the choice between them is
    // put to the test.
    dlg.m_planList.push_back(
        PlanEntry("/data/DEPLOY_B0.klp", 1, 4, true, Time(11, 0, 0, 0), Time(12, 0, 0, 0)));
    dlg.m_strPath = "/data/deploy_B0.KLP";
    Open();
    // Of two plans of the same path the later one.
    EXPECT_EQ(dlg.GetGrid()->currentItem(), dlg.GetPlanGroup(3));
}

// OK on a row acts on its plan: its path, its own times (milliseconds kept)
// and the span as entered (whole seconds).
TEST_F(CDialog, OkOnARowTakesItsPlan) {
    Open();
    QTreeWidgetItem* group = dlg.GetPlanGroup(0);
    // Only the start is changed; the stop cell keeps the text the dialog gave it, so OK must also
    // accept a cell nobody touched.
    SetCell(group, CLoadDataDlg::kRowStartTime, "2024-03-12 06:00:00");
    // A property row is made current and not the group, so the dialog has to go from the row to
    // the plan it belongs to.
    dlg.GetGrid()->setCurrentItem(group->child(CLoadDataDlg::kRowType));
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(prompt.Texts().empty());
    EXPECT_EQ(dlg.m_strPath, "/data/deploy_A0.klp");
    EXPECT_EQ(dlg.m_planStart, Time(11, 0, 0, 0, 250));
    EXPECT_EQ(dlg.m_planStop, Time(13, 23, 50, 0, 500));
    EXPECT_EQ(dlg.m_spanStart.Format(), "2024-03-12 06:00:00.000");
    // The plan's whole stop as the cell shows it passes: no tolerance on
    // the plan's own bounds.
    EXPECT_EQ(dlg.m_spanStop.Format(), "2024-03-13 23:50:00.000");
}

// Refusals keep the dialog open: a text that is no date keeps what was
// typed; a span that is empty, reversed or outside the plan puts both cells
// back as they were given.
TEST_F(CDialog, RefusalsKeepTheDialogOpen) {
    Open();
    QTreeWidgetItem* group = dlg.GetPlanGroup(2);  // 2024-03-11 06:00 to 2024-03-12 06:00
    dlg.GetGrid()->setCurrentItem(group);
    struct Case {
        const char* start;
        const char* stop;
        const char* message;
    };
    // The first two cases each have one cell that cannot be read: a word, and an hour of 25. The
    // other four are readable but wrong: an empty span, a reversed one, a start one second before
    // the plan's 06:00:00 and a stop one second after its 06:00:00 on the next day.
    const Case cases[] = {
        {"2024-03-11 07:00:00", "tomorrow", CLoadDataDlg::kInvalidDateMessage},
        {"2024-03-31 25:00:00", "2024-03-12 00:00:00", CLoadDataDlg::kInvalidDateMessage},
        {"2024-03-11 08:00:00", "2024-03-11 08:00:00", CLoadDataDlg::kInvalidSpanMessage},
        {"2024-03-11 09:00:00", "2024-03-11 08:00:00", CLoadDataDlg::kInvalidSpanMessage},
        {"2024-03-11 05:59:59", "2024-03-11 08:00:00", CLoadDataDlg::kInvalidSpanMessage},
        {"2024-03-11 07:00:00", "2024-03-12 06:00:01", CLoadDataDlg::kInvalidSpanMessage},
    };
    // Emptied so that the path check at the end can pass only if the accepted OK has written it.
    dlg.m_strPath.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " / " + c.stop);
        // Without this the messages of earlier cases would pile up, and the check for exactly one
        // message would fail from the second case on.
        prompt.Clear();
        // Both cells are written for each case, because a refused date leaves its text behind for
        // the next one.
        SetCell(group, CLoadDataDlg::kRowStartTime, c.start);
        SetCell(group, CLoadDataDlg::kRowStopTime, c.stop);
        dlg.accept();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        ASSERT_EQ(prompt.Texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(prompt.Entries()[0].icon, PromptIcon::Error);
        // Made into a std::string so that the texts are compared and not the addresses of two
        // character arrays.
        const bool reset = std::string(c.message) == CLoadDataDlg::kInvalidSpanMessage;
        EXPECT_EQ(Cell(group, CLoadDataDlg::kRowStartTime),
                  reset ? "2024-03-11 06:00:00" : c.start);
        EXPECT_EQ(Cell(group, CLoadDataDlg::kRowStopTime), reset ? "2024-03-12 06:00:00" : c.stop);
        // A refusal must leave the results unset, even when both dates could be read.
        EXPECT_TRUE(dlg.m_spanStart.IsNull());
    }
    // Within the plan, a second apart: taken.
    prompt.Clear();
    // The last case put the cells back to the plan's full span; this takes one second out of it,
    // showing that earlier refusals do not block a later OK.
    SetCell(group, CLoadDataDlg::kRowStartTime, "2024-03-11 07:00:00");
    SetCell(group, CLoadDataDlg::kRowStopTime, "2024-03-11 07:00:01");
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(prompt.Texts().empty());
    EXPECT_EQ(dlg.m_strPath, "/data/deploy_A1.klp");
}

// A plan without record times: the cells say so, and OK asks for dates;
// any span is then within the plan.
TEST_F(CDialog, PlanWithoutTimes) {
    // The empty times stand for a plan that has recorded nothing. The list is replaced before
    // Open, so the tree has this one group.
    dlg.m_planList = {PlanEntry("/data/new_B0.klp", 1, 4, false, {}, {})};
    Open();
    QTreeWidgetItem* group = dlg.GetPlanGroup(0);
    EXPECT_EQ(Cell(group, CLoadDataDlg::kRowStartTime), "Invalid DateTime");
    EXPECT_EQ(Cell(group, CLoadDataDlg::kRowStopTime), "Invalid DateTime");
    // No item is chosen here, since Open has already made the only plan current. The cells still
    // hold "Invalid DateTime", which is not a date, so OK is refused with the date message.
    dlg.accept();
    EXPECT_EQ(prompt.Texts(), std::vector<std::string>{CLoadDataDlg::kInvalidDateMessage});
    // A hundred years pass because a plan without times sets no bounds to compare with.
    SetCell(group, CLoadDataDlg::kRowStartTime, "1990-01-01 00:00:00");
    SetCell(group, CLoadDataDlg::kRowStopTime, "2090-01-01 00:00:00");
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The missing plan times are handed on as null and not replaced by the span that was typed.
    EXPECT_TRUE(dlg.m_planStart.IsNull());
}

// Nothing chosen: OK does nothing at all.
TEST_F(CDialog, OkWithoutASelection) {
    Open();
    // Needed because Open always makes one of the fixture's plans current.
    dlg.GetGrid()->setCurrentItem(nullptr);
    dlg.accept();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(prompt.Texts().empty());
    EXPECT_TRUE(dlg.m_spanStart.IsNull());
}

// The user's locale changes nothing: dates are shown and read in one form.
TEST_F(CDialog, DatesWhateverTheLocale) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Copied into a string at once, because the next setlocale call may overwrite the text the
    // pointer refers to.
    const std::string cLocale = std::setlocale(LC_TIME, nullptr);
    std::setlocale(LC_TIME, "de_DE.UTF-8");  // when the system has it
    // The dialog is opened after both locales are changed, so the cells are filled as well as read
    // back under German settings.
    Open();
    QTreeWidgetItem* group = dlg.GetPlanGroup(1);
    EXPECT_EQ(Cell(group, CLoadDataDlg::kRowStartTime), "2024-03-11 00:00:00");
    EXPECT_EQ(Cell(group, CLoadDataDlg::kRowStopTime), "2024-03-13 23:00:00");
    SetCell(group, CLoadDataDlg::kRowStartTime, "2024-03-12 10:30:00");
    dlg.GetGrid()->setCurrentItem(group);
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_spanStart.Format(), "2024-03-12 10:30:00.000");
    // The C locale and Qt's default belong to the whole process, so they are put back for the
    // tests that follow. The checks above are all EXPECTs, so a failed one still gets here.
    std::setlocale(LC_TIME, cLocale.c_str());
    QLocale::setDefault(before);
}
