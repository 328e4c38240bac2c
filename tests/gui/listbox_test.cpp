// List boxes: the first entry shown, the lines a page holds, the highlight
// moved by either pair of keys, scrolling, Enter and the key registration.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/gui/gui_fixture.h"

namespace {

std::vector<std::string> events;
char names[40][8];

const char *entry_name(uint8_t index, void *)
{
    return names[index];
}

void on_select(GuiObj *, uint16_t index, void *)
{
    events.push_back("select " + std::to_string(index));
}

void on_enter(GuiObj *, uint16_t index, void *)
{
    events.push_back("enter " + std::to_string(index));
}

void on_button(GuiObj *, const void *)
{
    events.push_back("button");
}

class ListboxTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        events.clear();
        for (int i = 0; i < 40; i++)
            snprintf(names[i], sizeof names[i], "E%d", i);
        desc = {};
        desc.font = FONT_NORMAL;
    }
    // Linked records live until the fixture removes them.
    guiListbox list{};
    guiButton button{};
    guiLabel title{};
    LabelDesc desc{};

    GuiObj *plain(int32_t h, uint8_t count, int16_t selected, GuiListSelectCb enter = on_enter)
    {
        return GUI_CreateListBox(&list, 2, 1, 10, h, count, selected, entry_name, on_select, enter, nullptr);
    }
    GuiObj *up_down(int32_t h, uint8_t count, int16_t selected)
    {
        return GUI_CreateListBoxPlateText(&list, 2, 1, 10, h, count, selected, &desc, 0, entry_name,
                                          on_select, on_enter, nullptr);
    }
    void add_button() { GUI_CreateButton(&button, 20, 11, BUTTON_TYPE_PLAIN, nullptr, on_button, "B"); }
};

TEST_F(ListboxTest, TheFirstEntryShownKeepsTheSelectedEntryOnThePage)
{
    struct Case {
        int16_t selected;
        int top;
    };
    // 20 entries, 10 a page.
    const Case cases[] = {{15, 10}, {8, 3}, {2, 0}, {-1, 0}, {9, 4}, {10, 10}, {19, 10}, {0, 0}};
    for (const Case &c : cases) {
        up_down(10, 20, c.selected);
        EXPECT_EQ(list.lines_per_page, 10);
        EXPECT_EQ(+list.top_entry, c.top) << "selected " << c.selected;
        EXPECT_EQ(+list.scrollbar.position, c.top);
        EXPECT_EQ(list.scrollbar.num_items, 11);
    }
}

TEST_F(ListboxTest, APageHoldsTheWholeLinesOfTheBoxAndNoMoreThanTheEntries)
{
    struct Case {
        uint8_t theme_font;
        int32_t h;
        uint8_t count;
        int lines;
        bool bar_hidden;
    };
    const Case cases[] = {
        {0, 5, 20, 5, false},          // the theme's default font: one row a line
        {FONT_NORMAL, 5, 3, 3, true},  // everything fits
        {FONT_BIG, 5, 20, 2, false},   // two rows a line: the fifth row holds no line
        {FONT_BIG, 4, 20, 2, false},  {FONT_NORMAL, 12, 12, 12, true},
    };
    for (const Case &c : cases) {
        Display.listbox.font = c.theme_font;
        plain(c.h, c.count, 0);
        EXPECT_EQ(list.lines_per_page, c.lines) << "font " << +c.theme_font << " h " << c.h;
        EXPECT_EQ(GUI_IsHidden(&list.scrollbar.header), c.bar_hidden);
        EXPECT_LE(list.lines_per_page * list.line_height, c.h);
    }
}

TEST_F(ListboxTest, EntriesAreDrawnWithTheMarkerInTheirOwnFont)
{
    // A big-font label drawn before the list box leaves the big font selected.
    LabelDesc big{};
    big.font = FONT_BIG;
    GUI_CreateLabelBox(&title, 14, 0, 0, 0, &big, nullptr, nullptr, "T");
    plain(4, 20, 1);
    refresh();
    fill_screen('x');
    GUI_RedrawAllObjects();
    refresh();
    EXPECT_EQ(row(1, 2, 9), "E0       ");
    EXPECT_EQ(row(2, 2, 9), "]E1      ");
    EXPECT_EQ(row(3, 2, 9), "E2       ");
    EXPECT_EQ(row(4, 2, 9), "E3       ");
    EXPECT_EQ(row(5, 2, 9), "xxxxxxxxx");
    EXPECT_EQ(cell(1, 2), 'x');
}

TEST_F(ListboxTest, LeftAndRightMoveAPlainListWhileUpAndDownMoveTheSelection)
{
    plain(4, 20, 0);
    add_button();
    key(BUT_DOWN);
    EXPECT_EQ(objSELECTED, &list.header);
    key(BUT_RIGHT, 2);
    EXPECT_EQ(list.selected, 2);
    key(BUT_LEFT);
    EXPECT_EQ(list.selected, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"select 1", "select 2", "select 1"}));
    key(BUT_DOWN);
    EXPECT_EQ(objSELECTED, &button.header);
    // The list box takes its keys whether or not it is selected.
    key(BUT_RIGHT);
    EXPECT_EQ(list.selected, 2);
    refresh();
    EXPECT_EQ(row(3, 2, 3), "]E2");
}

TEST_F(ListboxTest, UpAndDownMoveAListWithTheSecondKeyStyle)
{
    up_down(5, 20, 0);
    add_button();
    key(BUT_DOWN);  // the toolkit never sees Down now
    EXPECT_EQ(objSELECTED, nullptr);
    EXPECT_EQ(list.selected, 1);
    key(BUT_RIGHT);
    EXPECT_EQ(list.selected, 1);
    key(BUT_UP);
    EXPECT_EQ(list.selected, 0);
}

TEST_F(ListboxTest, APlainListListensToTheKeysItSteps)
{
    // No descriptor: plain, so Left and Right step whatever the key style.
    GUI_CreateListBoxPlateText(&list, 2, 1, 10, 4, 20, 0, nullptr, 0, entry_name, on_select, on_enter,
                               nullptr);
    add_button();
    key(BUT_RIGHT);
    EXPECT_EQ(list.selected, 1);
    key(BUT_DOWN);  // the toolkit's: the selection moves
    EXPECT_EQ(objSELECTED, &list.header);
    EXPECT_EQ(list.selected, 1);
}

TEST_F(ListboxTest, MovingPastThePageScrollsOneEntryAndStopsAtTheEnds)
{
    up_down(5, 20, 0);
    key(BUT_DOWN, 4);
    EXPECT_EQ(list.top_entry, 0);
    events.clear();
    key(BUT_DOWN);
    EXPECT_EQ(list.selected, 5);
    EXPECT_EQ(list.top_entry, 1);
    EXPECT_EQ(list.scrollbar.position, 1);
    // Told twice: by the scroll and by the move.
    EXPECT_EQ(events, (std::vector<std::string>{"select 5", "select 5"}));
    refresh();
    EXPECT_EQ(row(1, 2, 3), "E1 ");
    EXPECT_EQ(row(5, 2, 3), "]E5");

    key(BUT_DOWN, 20);
    EXPECT_EQ(list.selected, 19);
    EXPECT_EQ(list.top_entry, 15);
    events.clear();
    key(BUT_DOWN);  // consumed at the end, nothing changes
    EXPECT_EQ(list.selected, 19);
    EXPECT_TRUE(events.empty());

    key(BUT_UP, 5);
    EXPECT_EQ(list.selected, 14);
    EXPECT_EQ(list.top_entry, 14);
    key(BUT_UP, 20);
    EXPECT_EQ(list.selected, 0);
    EXPECT_EQ(list.top_entry, 0);
    EXPECT_EQ(list.scrollbar.position, 0);
}

TEST_F(ListboxTest, AHeldKeyRepeatsTheStep)
{
    up_down(5, 20, 0);
    hold(BUT_DOWN, 760);  // the press, then long presses after 500, 600 and 700 ms
    EXPECT_EQ(list.selected, 4);
}

TEST_F(ListboxTest, EnterActsOnlyOnASelectedListBoxOncePerPress)
{
    plain(4, 20, 3);
    add_button();
    key(BUT_DOWN, 2);
    ASSERT_EQ(objSELECTED, &button.header);
    key(BUT_ENTER);  // goes to the selected button
    EXPECT_EQ(events, (std::vector<std::string>{"button"}));

    events.clear();
    key(BUT_DOWN);
    ASSERT_EQ(objSELECTED, &list.header);
    key(BUT_ENTER);
    hold(BUT_ENTER, 900);
    EXPECT_EQ(events, (std::vector<std::string>{"enter 3", "enter 3"}));

    // Without an enter callback the select callback is told.
    plain(4, 20, 6, nullptr);
    GUI_SetSelected(&list.header);
    events.clear();
    key(BUT_ENTER);
    EXPECT_EQ(events, (std::vector<std::string>{"select 6"}));

    // No highlighted entry: nothing to act on.
    plain(4, 20, -1);
    GUI_SetSelected(&list.header);
    events.clear();
    key(BUT_ENTER);
    EXPECT_TRUE(events.empty());
}

TEST_F(ListboxTest, TheKeyHandlerLivesAsLongAsTheListBox)
{
    // Created twice in the same storage: registered once.
    plain(4, 20, 0);
    plain(4, 20, 0);
    add_button();
    key(BUT_RIGHT);
    EXPECT_EQ(list.selected, 1);
    EXPECT_EQ(events.size(), 1u);

    GUI_RemoveObj(&list.header);
    events.clear();
    key(BUT_RIGHT);
    EXPECT_TRUE(events.empty());
    // Its scrollbar went with it.
    EXPECT_EQ(objHEAD, &button.header);
    EXPECT_EQ(button.header.next, nullptr);
}

TEST_F(ListboxTest, ATouchSelectsTheLineOrEntersTheSelectedOne)
{
    plain(4, 20, 5);
    ASSERT_EQ(list.top_entry, 3);
    GuiPoint third_line{4, 3};
    EXPECT_EQ(GUI_TouchListbox(&list.header, &third_line, 0), 1u);
    EXPECT_EQ(list.selected, 5);
    EXPECT_TRUE(events.empty());
    GUI_TouchListbox(&list.header, &third_line, 4);
    GuiPoint first_line{4, 1};
    GUI_TouchListbox(&list.header, &first_line, 0);
    EXPECT_EQ(list.selected, 3);
    EXPECT_EQ(events, (std::vector<std::string>{"enter 5", "select 3"}));
}

}  // namespace
