// The layout editor, the toggle icon chooser and the reorder list.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/inputs.h"
#include "tests/pages/page_fixture.h"

namespace {

class LayoutEditor : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        add_elem(0, ELEM_SMALLBOX, 9, 2, BOX_FIRST_TIMER);
        add_elem(1, ELEM_BAR, 10, 6, 5);
        add_elem(2, ELEM_BIGBOX, 9, 4, BOX_FIRST_CHANNEL);
        add_elem(3, ELEM_TOGGLE, 4, 3, INP_GEAR0);
        add_elem(4, ELEM_HTRIM, 1, 11, 4);
        add_elem(5, ELEM_BATTERY, 17, 1, 0);
        open();
    }
    void open()
    {
        PAGE_ChangeByID(PAGEID_MENU, 0);
        PAGE_ChangeByID(PAGEID_MAINCFG, -1);
        refresh();
        // Back to the first row, whatever an earlier test left selected.
        while (objSELECTED != GUI_GetScrollableObj(&PAGE_Objs<MainLayoutObjs>().list.header, 0, 0))
            key(BUT_UP);
    }
};

TEST_F(LayoutEditor, RowsAreGroupedByKind)
{
    const char *rows[] = {"Main page config",
                          " Box1       [Timer1   ]",
                          " Box2        Ch1",
                          " Toggle1     GEAR",
                          " Bar1        Ch5",
                          " Trimbar1    Trim4",
                          " Battery1    None",
                          "  Menu 1",
                          " None",
                          "  Menu 2",
                          " None",
                          "        "};  // "Menu 3" and its selector do not fit: nothing is shown of them
    for (int y = 0; y < LCD_ROWS; y++)
        EXPECT_EQ(rows[y], row(y).substr(0, strlen(rows[y]))) << y;
}

TEST_F(LayoutEditor, SourceStepsDeleteAndNone)
{
    key(BUT_LEFT);  // Timer1 -> none
    EXPECT_EQ("[None", row(1).substr(12, 5));
    key(BUT_LEFT);  // -> the delete state
    EXPECT_EQ("Delete", row(1).substr(13, 6));
    key(BUT_RIGHT);  // back to none
    EXPECT_EQ("[None", row(1).substr(12, 5));
    EXPECT_EQ(0u, ELEM_SRC(Model.elements[0]));
    key(BUT_RIGHT, 5);  // the four timers, then past the telemetry (no protocol) to the first channel
    EXPECT_EQ(BOX_FIRST_CHANNEL, ELEM_SRC(Model.elements[0]));
    EXPECT_EQ("[Ch1", row(1).substr(12, 4));
    key(BUT_LEFT);
    EXPECT_EQ(BOX_FIRST_TELEMETRY - 1, ELEM_SRC(Model.elements[0]));
}

TEST_F(LayoutEditor, DeletingAnElementMovesTheOthersUp)
{
    key(BUT_DOWN);     // Box2: slot 2
    key(BUT_LEFT, 6);  // Ch1, past the telemetry, the timers, none
    EXPECT_EQ(255u, ELEM_SRC(Model.elements[2]));
    key(BUT_ENTER);
    EXPECT_EQ(ELEM_TOGGLE, ELEM_TYPE(Model.elements[2]));
    EXPECT_EQ(ELEM_BATTERY, ELEM_TYPE(Model.elements[4]));
    EXPECT_FALSE(ELEM_USED(Model.elements[5]));
    EXPECT_EQ(" ]Toggle1    GEAR", row(2).substr(0, 17));  // the selection stays on the row
    // The main page follows.
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    refresh();
    EXPECT_EQ(std::string(24, ' '), row(4));
}

TEST_F(LayoutEditor, QuickPagesSkipPagesOfTheOtherMixerMode)
{
    key(BUT_DOWN, 7);  // the first quick page selector
    EXPECT_TRUE(shows(8, "[None")) << row(8);
    key(BUT_RIGHT);
    EXPECT_EQ(PAGEID_MIXER, Model.pagecfg2_quickpage[0]);
    EXPECT_TRUE(shows(8, "Mixer")) << row(8);
    key(BUT_LEFT);
    EXPECT_EQ(1, Model.pagecfg2_quickpage[0]);  // the menu page: none
    EXPECT_TRUE(shows(8, "None")) << row(8);
}

TEST_F(LayoutEditor, TheToggleChooserWrapsThroughAPhantomPosition)
{
    key(BUT_DOWN, 2);  // the toggle's name button
    key(BUT_ENTER);
    EXPECT_EQ("GEAR", row(0).substr(0, 4));
    EXPECT_EQ("]0:", row(4).substr(0, 3));
    EXPECT_EQ("1:", row(6).substr(0, 2));
    EXPECT_EQ(std::string(3, ' '), row(8).substr(0, 3));
    key(BUT_DOWN);
    EXPECT_EQ("]1:", row(6).substr(0, 3));
    key(BUT_DOWN);  // position 2: nothing marked
    EXPECT_EQ("0:", row(4).substr(0, 2));
    EXPECT_EQ("1:", row(6).substr(0, 2));
    key(BUT_DOWN);
    EXPECT_EQ("]0:", row(4).substr(0, 3));
    key(BUT_UP);
    EXPECT_EQ(2, PAGE_Mem<ToggleSelectMem>().position);
    // Exit returns to the editor where it was; the scratch descriptor kept its style.
    key(BUT_EXIT);
    EXPECT_EQ("Main page config", row(0).substr(0, 16));
    EXPECT_EQ(" ]Toggle1", row(3).substr(0, 9));
    EXPECT_EQ(7u, labelDesc.style);
}

TEST_F(LayoutEditor, ExitGoesBackToTheModelMenu)
{
    key(BUT_EXIT);
    EXPECT_EQ(PAGEID_MENU, PAGE_GetID());
}

// ---------------------------------------------------------------------------
// Reorder list

std::vector<std::vector<uint8_t>> done_calls;
std::vector<bool> done_with_list;

void reorder_done(uint8_t *list)
{
    done_with_list.push_back(list != nullptr);
    done_calls.emplace_back(list ? std::vector<uint8_t>(list, list + 6) : std::vector<uint8_t>{});
}

const char *entry_name(uint8_t value)
{
    static char text[8];
    if (value == 255)
        return "empty";
    snprintf(text, sizeof text, "E%d", value);
    return text;
}

class ReorderList : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        done_calls.clear();
        done_with_list.clear();
    }
    void show(uint8_t count, uint8_t selected, uint8_t max)
    {
        PAGE_ShowReorderList(list, count, selected, max, entry_name, reorder_done);
        refresh();
    }
    uint8_t list[6] = {};
};

TEST_F(ReorderList, AFixedLengthListHasNoInsertOrDelete)
{
    show(4, 0, 0);
    EXPECT_EQ("]Up", row(0).substr(1, 3));
    EXPECT_TRUE(shows(2, "Copy To"));
    EXPECT_TRUE(shows(3, "Save")) << row(3);
    EXPECT_FALSE(shows(3, "+"));
    EXPECT_EQ("E1", row(0).substr(16, 2));
    EXPECT_EQ("E4", row(3).substr(15, 2));
    EXPECT_EQ(PAGEID_MAIN, PAGE_GetID());
    EXPECT_EQ(1, PAGE_GetModal());
}

TEST_F(ReorderList, UpAndDnMoveTheSelectedEntry)
{
    show(4, 0, 6);
    key(BUT_ENTER);  // Up on the first entry: nothing
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4, 0, 0}), std::vector<uint8_t>(list, list + 6));
    key(BUT_DOWN);  // Dn
    key(BUT_ENTER);
    key(BUT_ENTER);
    EXPECT_EQ((std::vector<uint8_t>{2, 3, 1, 4, 0, 0}), std::vector<uint8_t>(list, list + 6));
    key(BUT_ENTER, 2);  // Dn on the last entry does nothing
    EXPECT_EQ((std::vector<uint8_t>{2, 3, 4, 1, 0, 0}), std::vector<uint8_t>(list, list + 6));
}

TEST_F(ReorderList, InsertAndDeleteKeepTheirLimits)
{
    show(5, 1, 6);
    key(BUT_DOWN, 4);  // Up, Dn, copy target, Copy To, "+"
    key(BUT_ENTER);    // "+" at entry 1: an empty slot, the highlight follows the old entry
    EXPECT_EQ((std::vector<uint8_t>{1, 255, 2, 3, 4, 5}), std::vector<uint8_t>(list, list + 6));
    EXPECT_EQ("empty", row(1).substr(15, 5));
    key(BUT_ENTER);  // full: nothing
    EXPECT_EQ((std::vector<uint8_t>{1, 255, 2, 3, 4, 5}), std::vector<uint8_t>(list, list + 6));
    key(BUT_DOWN);  // "-"
    for (int i = 0; i < 6; i++)
        key(BUT_ENTER);
    EXPECT_EQ(1, std::count_if(list, list + 6, [](uint8_t v) { return v != 0; }));
    key(BUT_DOWN);  // Save
    key(BUT_ENTER);
    ASSERT_EQ(2u, done_calls.size());
    EXPECT_TRUE(done_with_list[0]);
    EXPECT_FALSE(done_with_list[1]);
    EXPECT_EQ(0, PAGE_GetModal());
}

TEST_F(ReorderList, CopyToAndExit)
{
    show(4, 0, 0);
    key(BUT_DOWN, 2);  // the copy target
    key(BUT_LEFT, 2);  // Left steps it up: entry 2
    EXPECT_TRUE(shows(1, "E3")) << row(1);
    key(BUT_DOWN);
    key(BUT_ENTER);  // Copy To: entry 2 takes entry 0's value
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 1, 4}), std::vector<uint8_t>(list, list + 4));
    key(BUT_EXIT);
    ASSERT_EQ(1u, done_calls.size());
    EXPECT_FALSE(done_with_list[0]);
    EXPECT_TRUE(GUI_IsEmpty());
}

}  // namespace
