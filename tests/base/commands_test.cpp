// The command, menu, toolbar and picture tables of the resources.
#include "resources/commands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "resources/icons.h"

TEST(Commands, PromptRowsAreFoundById) {
    const SCommandInfo* tip = FindCommandInfo(ID_TIP_OF_THE_DAY);
    ASSERT_NE(tip, nullptr);
    EXPECT_STREQ(tip->prompt, "Displays a tip of the day\nTip of the Day");
    // An id without a row gives null, so callers can tell it from a row with empty texts.
    EXPECT_EQ(FindCommandInfo(1), nullptr);
    // Every row is found: the table is in id order.
    for (unsigned id : {ID_FILE_NEW, ID_APP_EXIT, ID_PLAY_LAST, ID_LOAD_MEASUREMENT_PLAN}) {
        const SCommandInfo* info = FindCommandInfo(id);
        ASSERT_NE(info, nullptr) << id;
        EXPECT_EQ(info->id, id);
        // A prompt and, after the line break, a tooltip.
        EXPECT_NE(std::string(info->prompt).find('\n'), std::string::npos) << id;
    }
}

TEST(Commands, MenusAreBalanced) {
    for (unsigned menu : {IDR_MAINFRAME, IDR_DOCUMENT, IDR_TAB_POPUP}) {
        int depth = 0;
        // One set per menu: an id may occur in several menus but only once within each of them.
        std::set<unsigned> ids;
        for (const SMenuRow& row : GetMenuRows(menu)) {
            if (row.kind == EMenuRow::Popup) ++depth;
            if (row.kind == EMenuRow::End) --depth;
            // Checked after every row, since an End that comes before its Popup could still add up
            // to zero at the end.
            ASSERT_GE(depth, 0) << menu;
            if (row.kind == EMenuRow::Item) {
                EXPECT_NE(row.id, 0u);
                EXPECT_TRUE(ids.insert(row.id).second)
                    << "twice in menu " << menu << ": " << row.id;
            }
        }
        EXPECT_EQ(depth, 0) << menu;
        // An empty table would pass the checks above without testing anything.
        EXPECT_FALSE(GetMenuRows(menu).empty());
    }
    // An unknown menu id gives an empty list.
    EXPECT_TRUE(GetMenuRows(1).empty());
}

// Every toolbar button has a tooltip and a picture.
TEST(Commands, ToolbarButtonsHavePictures) {
    for (unsigned bar : {IDR_MAINFRAME, IDR_DATA_TOOLBAR}) {
        EXPECT_FALSE(GetToolbarButtons(bar).empty());
        for (unsigned id : GetToolbarButtons(bar)) {
            // Zero entries carry no command, so there is no row to look up.
            if (id == 0) continue;
            const SCommandInfo* info = FindCommandInfo(id);
            ASSERT_NE(info, nullptr) << id;
            // The picture is found in two steps: the id leads to the command row, and the icon
            // name in that row leads to the SVG. A null name must be caught here, before the
            // lookup.
            ASSERT_NE(info->icon, nullptr) << id;
            EXPECT_NE(FindIconSvg(info->icon), nullptr) << info->icon;
        }
    }
    EXPECT_EQ(FindIconSvg("none"), nullptr);
    EXPECT_EQ(FindIconSvg(nullptr), nullptr);
    EXPECT_NE(FindIconSvg("app"), nullptr);
}
