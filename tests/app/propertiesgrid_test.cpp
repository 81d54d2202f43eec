// The properties pane: the tree of a data file's header shown in the main
// frame's "Properties" pane, with the user's expansion kept across fills.
#include "app/propertiesgrid.h"

#include <gtest/gtest.h>

#include <QDockWidget>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

#include "core/fileinfo.h"
#include "tests/app/apptest.h"
#include "tests/fixtures/blockwriter.h"
#include "tests/fixtures/classicfile.h"
#include "tests/gui/guitest.h"

namespace {

using apptest::CStartedApp;

// The header of a wave instrument's plan file, as the data documents' load
// leaves it: its path, and a span of records with their counters.
void LoadWaveFile(CFileInfo& info) {
    // The header is parsed from bytes built in memory, so nothing has to exist on disk. ReadHeader
    // is given no path, which is why m_path is set by hand below; the tests later find it split
    // after its last slash into the "Path" and "Name" rows.
    const FixtureBytes file = CClassicFileWriter(kFamilyWave).Build();
    ASSERT_TRUE(info.ReadHeader(file.data(), file.size()));
    info.m_path = "/data/site/Harbour_B0.klp";
    const CSystemTime start(COleDateTime(2024, 3, 1, 6, 0, 0));
    const CSystemTime stop(COleDateTime(2024, 3, 2, 6, 0, 30));
    info.m_stream1.SetSelection(start, stop);
    // Two different counts, so that swapped rows would show: index 0 appears as "# Valid meas",
    // index 1 as "# Checksum errors".
    info.m_stream1.m_counters[0] = 144;
    info.m_stream1.m_counters[1] = 2;
}

class PropertiesPaneTest : public ::testing::Test {
  protected:
    // The cast gives null when the pane holds another kind of widget; the first test asserts on
    // that before it uses the grid.
    CPropertiesGrid* Grid() {
        return dynamic_cast<CPropertiesGrid*>(s.Frame().GetPropertiesPane()->widget());
    }
    QString Value(const char* caption) {
        QTreeWidgetItem* row = Grid()->FindRow(QString::fromUtf8(caption));
        // A missing row becomes a text that no expected value equals, so the comparison fails
        // readably instead of following a null pointer.
        return row ? row->text(CPropertiesGrid::kValueColumn) : QStringLiteral("<none>");
    }

    // The start-up dialog stays away from the application made after it.
    bool m_bQuiet = (apptest::SuppressStartupDialog(), true);
    // Members are initialised in the order of their declaration, so this one must stay below
    // m_bQuiet, whose comma expression makes the call and then yields true.
    CStartedApp s;
};

}  // namespace

TEST_F(PropertiesPaneTest, ShowsTheFilesTree) {
    ASSERT_TRUE(s.started);
    CPropertiesGrid* grid = Grid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid, CPropertiesGrid::GetInstance());
    EXPECT_EQ(grid->topLevelItemCount(), 0);

    CFileInfo info;
    LoadWaveFile(info);
    s.app.UpdatePropertiesPane(info);

    // Every category and item of the tree, in its order, with its value.
    const std::vector<CPropertyItem>& categories = grid->GetTree().GetCategories();
    // Fatal on a mismatch, because the loop uses the row number as an index into the categories;
    // the child count below is checked for the same reason.
    ASSERT_EQ(grid->topLevelItemCount(), int(categories.size()));
    QStringList shown;
    for (int i = 0; i < grid->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = grid->topLevelItem(i);
        shown << row->text(CPropertiesGrid::kCaptionColumn);
        EXPECT_TRUE(row->isFirstColumnSpanned());
        EXPECT_TRUE(row->font(CPropertiesGrid::kCaptionColumn).bold());
        ASSERT_EQ(row->childCount(), int(categories[size_t(i)].children.size()));
        for (int j = 0; j < row->childCount(); ++j) {
            const CPropertyItem& node = categories[size_t(i)].children[size_t(j)];
            QTreeWidgetItem* item = row->child(j);
            EXPECT_EQ(item->text(0).toStdString(), node.caption);
            EXPECT_EQ(item->text(1).toStdString(), node.value);
            EXPECT_FALSE(item->flags() & Qt::ItemIsEditable) << node.caption;
        }
    }
    EXPECT_EQ(shown, (QStringList{"Data File Statistics", "User Settings", "Hardware Configuration",
                                  "Head Configuration"}));
    EXPECT_EQ(Value("Name"), QStringLiteral("Harbour_B0.klp"));
    EXPECT_EQ(Value("Path"), QStringLiteral("/data/site/"));
    EXPECT_EQ(Value("Start"), QStringLiteral("2024-03-01 06:00:00"));
    EXPECT_EQ(Value("Stop"), QStringLiteral("2024-03-02 06:00:30"));
    EXPECT_EQ(Value("# Valid meas"), QStringLiteral("144"));
    EXPECT_EQ(Value("# Checksum errors"), QStringLiteral("2"));
    EXPECT_EQ(Value("# Beams"), QStringLiteral("3"));

    // The divider between the columns sits at half the width.
    s.Frame().resize(1000, 700);
    // The dock is resized before the wait, so that the event loop can deliver the new width to the
    // grid before the divider is measured.
    s.Frame().resizeDocks({s.Frame().GetPropertiesPane()}, {320}, Qt::Horizontal);
    for (const char* caption : {"Data File Statistics", "User Settings", "Profile Data"}) {
        QTreeWidgetItem* row = grid->FindRow(QString::fromUtf8(caption));
        ASSERT_NE(row, nullptr) << caption;
        row->setExpanded(true);
    }
    QTest::qWait(20);
    // The halving drops the odd pixel: a width of 321 gives 160, and a divider at 159 to 161
    // passes.
    EXPECT_NEAR(grid->header()->sectionSize(0), grid->width() / 2, 1);
    guitest::SaveScreenshot(&s.Frame(), "pane");
    guitest::SaveScreenshot(grid, "grid");
}

TEST_F(PropertiesPaneTest, ExpansionByTheUserSurvivesAFill) {
    ASSERT_TRUE(s.started);
    CFileInfo info;
    LoadWaveFile(info);
    s.app.UpdatePropertiesPane(info);
    CPropertiesGrid* grid = Grid();
    grid->FindRow(QStringLiteral("Hardware Configuration"))->setExpanded(true);
    grid->FindRow(QStringLiteral("Profile Data"))->setExpanded(true);
    // Expanding a row writes through to its tree node, which is where the next fill can find the
    // state.
    EXPECT_TRUE(grid->GetTree().Find("Hardware Configuration")->expanded);

    s.app.UpdatePropertiesPane(info);
    // Rows are looked up again after each fill, so the test does not rely on row pointers
    // outliving it.
    EXPECT_TRUE(grid->FindRow(QStringLiteral("Hardware Configuration"))->isExpanded());
    EXPECT_FALSE(grid->FindRow(QStringLiteral("User Settings"))->isExpanded());
    EXPECT_FALSE(grid->FindRow(QStringLiteral("Data File Statistics"))->isExpanded());
    // Stream items start collapsed at every fill.
    EXPECT_FALSE(grid->FindRow(QStringLiteral("Profile Data"))->isExpanded());

    grid->FindRow(QStringLiteral("Hardware Configuration"))->setExpanded(false);
    s.app.UpdatePropertiesPane(info);
    // Collapsing is remembered as well, so a fill restores the last state and does not merely add
    // up expansions.
    EXPECT_FALSE(grid->FindRow(QStringLiteral("Hardware Configuration"))->isExpanded());
}

TEST_F(PropertiesPaneTest, OnlyEditableItemsTakeAnEdit) {
    ASSERT_TRUE(s.started);
    CPropertiesGrid* grid = Grid();
    CPropertyTree& tree = grid->GetTree();
    tree.GetCategories().clear();
    CPropertyItem category;
    category.caption = "Category";
    category.isCategory = true;
    category.expanded = true;
    category.Add("Fixed", "1");
    // The reference points into the local category, so the flag must be set before push_back
    // copies that category into the tree.
    CPropertyItem& free = category.Add("Free", "2");
    free.editable = true;
    tree.GetCategories().push_back(category);
    grid->ShowTree();

    QTreeWidgetItem* fixed = grid->FindRow(QStringLiteral("Fixed"));
    QTreeWidgetItem* editable = grid->FindRow(QStringLiteral("Free"));
    ASSERT_TRUE(fixed && editable);
    EXPECT_FALSE(fixed->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(editable->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(grid->FindRow(QStringLiteral("Category"))->isExpanded());

    // An edit of the value reaches the node; the caption column opens no
    // editor.
    editable->setText(CPropertiesGrid::kValueColumn, QStringLiteral("3.5 m"));
    EXPECT_EQ(tree.Find("Free")->value, "3.5 m");
    // Setting text from code ignores the item's flags, so it is the grid that must keep this
    // change away from the node.
    fixed->setText(CPropertiesGrid::kValueColumn, QStringLiteral("9"));
    EXPECT_EQ(tree.Find("Fixed")->value, "1");
    grid->setCurrentItem(editable, CPropertiesGrid::kCaptionColumn);
    // Qt's editable flag covers the whole item, not one column, so the grid itself has to refuse
    // the caption. This is tried first, since an editor left open on the value would be found by
    // the same search.
    grid->editItem(editable, CPropertiesGrid::kCaptionColumn);
    EXPECT_EQ(grid->viewport()->findChild<QLineEdit*>(), nullptr);
    grid->editItem(editable, CPropertiesGrid::kValueColumn);
    // An editor found here also shows that the search above would have seen one.
    EXPECT_NE(grid->viewport()->findChild<QLineEdit*>(), nullptr);
}
