// Scrollable regions and scrollbars: rows built on demand, scrolled one row
// at a time by the selection, entered from outside, saved and restored.
#include <cstdio>
#include <string>

#include "tests/gui/gui_fixture.h"

namespace {

constexpr int MAX_SHOWN = 12, MAX_ROWS = 40, MAX_PER_ROW = 2;

// A page whose list rows are `per_row` labels each ("R<row><a|b>"),
// pressable (selectable) or read-only.
struct ListPage {
    int per_row = 1;
    bool selectable = true;
    int built = 0;  // row callbacks run
    guiLabel labels[MAX_SHOWN][MAX_PER_ROW]{};
    char text[MAX_ROWS][MAX_PER_ROW][8]{};
    guiScrollable region{};
};

void pressed(GuiObj *, int8_t, const void *) {}

int make_row(int absrow, int relrow, int y, void *data)
{
    auto *page = static_cast<ListPage *>(data);
    page->built++;
    for (int c = 0; c < page->per_row; c++) {
        snprintf(page->text[absrow][c], sizeof page->text[absrow][c], "R%d%c", absrow, 'a' + c);
        GUI_CreateLabelBox(&page->labels[relrow][c], 1 + 8 * c, y, 6, 1, nullptr, nullptr,
                           page->selectable ? pressed : nullptr, page->text[absrow][c]);
    }
    return page->selectable ? page->per_row : 0;
}

GuiObj *row_obj(int relrow, int col, void *data)
{
    auto *page = static_cast<ListPage *>(data);
    if (relrow < 0 || relrow >= MAX_SHOWN || col < 0 || col >= page->per_row)
        return nullptr;
    return &page->labels[relrow][col].header;
}

class ScrollableTest : public WidgetTest {
protected:
    ListPage page;
    guiButton top{};

    GuiObj *region() { return &page.region.header; }
    GuiObj *create(int rows, int32_t y = 0, int32_t h = 12)
    {
        return GUI_CreateScrollable(&page.region, 0, y, 24, h, 1, static_cast<uint8_t>(rows), make_row,
                                    row_obj, nullptr, &page);
    }
    // What is selected: a row label's text, "region", "Top" or "none".
    std::string selected()
    {
        if (!objSELECTED)
            return "none";
        if (objSELECTED == region())
            return "region";
        if (objSELECTED == &top.header)
            return "Top";
        return static_cast<const char *>(GUI_Record<guiLabel>(objSELECTED)->data);
    }
    int current_row() { return GUI_ScrollableCurrentRow(region()); }
};

struct Step {
    unsigned button;
    int times;
    const char *selected;
    int current_row;
};

TEST_F(ScrollableTest, ThirtyRowsScrollOneRowAtATimeAndWrapBothWays)
{
    create(30);
    refresh();
    EXPECT_EQ(GUI_ScrollableVisibleRows(region()), 12);
    EXPECT_EQ(row(0, 1, 3), "R0a");
    EXPECT_EQ(row(11, 1, 4), "R11a");
    EXPECT_EQ(selected(), "none");

    const Step steps[] = {
        {BUT_DOWN, 1, "R0a", 0},     // enters the region at its first row
        {BUT_DOWN, 11, "R11a", 0},   // the last row shown
        {BUT_DOWN, 1, "R12a", 1},    // one row further: rows 1 to 12
        {BUT_UP, 1, "R11a", 1},      // still shown: no rebuild
        {BUT_UP, 10, "R1a", 1},      // the first row shown
        {BUT_UP, 1, "R0a", 0},       // one row back up
        {BUT_DOWN, 29, "R29a", 18},  // the end of the list
        {BUT_DOWN, 1, "R0a", 0},     // wraps to the first row
        {BUT_UP, 1, "R29a", 18},     // and back to the last
        {BUT_UP, 1, "R28a", 18},
    };
    for (const Step &s : steps) {
        key(s.button, s.times);
        EXPECT_EQ(selected(), s.selected) << "after " << s.times << " x key " << s.button;
        EXPECT_EQ(current_row(), s.current_row) << "after " << s.times << " x key " << s.button;
    }
}

TEST_F(ScrollableTest, AScrolledRowIsDrawnSelectedAtTheBottom)
{
    create(30);
    refresh();
    key(BUT_DOWN, 13);
    ASSERT_EQ(selected(), "R12a");
    EXPECT_EQ(row(0, 0, 5), " R1a ");
    EXPECT_EQ(row(10, 0, 6), " R11a ");
    EXPECT_EQ(row(11, 0, 6), " ]R12a");
}

TEST_F(ScrollableTest, DownFromTheLastObjectShownSelectsTheFirstObjectOfTheNewRow)
{
    // Two selectable objects a row: the index correction must count only
    // the objects of the row that was not shown before.
    page.per_row = 2;
    create(30);
    key(BUT_DOWN, 24);
    ASSERT_EQ(selected(), "R11b");
    key(BUT_DOWN);
    EXPECT_EQ(selected(), "R12a");
    EXPECT_EQ(current_row(), 1);
    key(BUT_DOWN);
    EXPECT_EQ(selected(), "R12b");
    key(BUT_DOWN);
    EXPECT_EQ(selected(), "R13a");
    EXPECT_EQ(current_row(), 2);
    key(BUT_UP, 3);
    EXPECT_EQ(selected(), "R11b");
    key(BUT_UP, 19);
    EXPECT_EQ(selected(), "R2a");
    key(BUT_UP);
    EXPECT_EQ(selected(), "R1b");
    EXPECT_EQ(current_row(), 1);
}

TEST_F(ScrollableTest, EnteredFromTheObjectAboveAndLeftTowardsIt)
{
    GUI_CreateButton(&top, 0, 0, BUTTON_TYPE_PLAIN, nullptr, nullptr, "Top");
    create(30, 1, 11);
    const Step steps[] = {
        {BUT_DOWN, 1, "Top", 0},  {BUT_DOWN, 1, "R0a", 0},  // from above: the start of the list
        {BUT_UP, 1, "Top", 0},    {BUT_UP, 1, "R29a", 19},  // from below (wrapping): the end of the list
        {BUT_DOWN, 1, "Top", 19},                           // past the end: on to the object after, wrapping
        {BUT_DOWN, 1, "R0a", 0},
    };
    for (const Step &s : steps) {
        key(s.button, s.times);
        EXPECT_EQ(selected(), s.selected);
        EXPECT_EQ(current_row(), s.current_row);
    }
}

TEST_F(ScrollableTest, ARegionOfReadOnlyRowsIsSelectedItselfAndScrollsByOneRow)
{
    page.selectable = false;
    create(30);
    EXPECT_EQ(selected(), "region");
    refresh();
    key(BUT_DOWN);
    EXPECT_EQ(current_row(), 1);
    EXPECT_EQ(row(0, 1, 3), "R1a");
    key(BUT_DOWN, 3);
    EXPECT_EQ(current_row(), 4);
    key(BUT_DOWN, 20);
    EXPECT_EQ(current_row(), 18);  // stops at the end
    EXPECT_EQ(row(11, 1, 4), "R29a");
    key(BUT_UP, 2);
    EXPECT_EQ(current_row(), 16);
    EXPECT_EQ(selected(), "region");
}

TEST_F(ScrollableTest, AShortListFitsWithItsScrollbarHidden)
{
    create(5);
    EXPECT_EQ(page.region.fit_rows, 5);
    EXPECT_EQ(GUI_ScrollableVisibleRows(region()), 5);
    EXPECT_TRUE(GUI_IsHidden(&page.region.scrollbar.header));
    key(BUT_DOWN, 5);
    EXPECT_EQ(selected(), "R4a");
    key(BUT_DOWN);
    EXPECT_EQ(selected(), "R0a");

    GUI_RemoveAllObjects();
    create(30);
    EXPECT_FALSE(GUI_IsHidden(&page.region.scrollbar.header));
    EXPECT_EQ(page.region.scrollbar.num_items, 30);
}

TEST_F(ScrollableTest, TheScrollbarFollowsTheFirstRowShown)
{
    create(30);
    EXPECT_EQ(page.region.scrollbar.position, 0);
    key(BUT_DOWN, 13);  // rows 1..12
    EXPECT_EQ(page.region.scrollbar.position, (2 * 1 + 12) / 2);
    key(BUT_DOWN, 17);  // rows 18..29, the end
    EXPECT_EQ(page.region.scrollbar.position, 29);
}

TEST_F(ScrollableTest, TheRowOffsetRestoresTheFirstRowAndTheSelection)
{
    page.per_row = 2;
    create(30);
    key(BUT_DOWN, 26);
    ASSERT_EQ(selected(), "R12b");
    int saved = GUI_ScrollableGetObjRowOffset(region(), objSELECTED);
    EXPECT_EQ(saved, 1 * 256 + 23);

    // The page is left and entered again.
    GUI_RemoveAllObjects();
    create(30);
    EXPECT_EQ(current_row(), 0);
    GuiObj *obj = GUI_ShowScrollableRowOffset(region(), saved);
    GUI_SetSelected(obj);
    EXPECT_EQ(current_row(), 1);
    EXPECT_EQ(selected(), "R12b");

    // The rows now hold one object each: the saved index is too large, so
    // the last selectable object is taken.
    GUI_RemoveAllObjects();
    page.per_row = 1;
    create(30);
    GUI_SetSelected(GUI_ShowScrollableRowOffset(region(), saved));
    EXPECT_EQ(current_row(), 1);
    EXPECT_EQ(selected(), "R12a");
    key(BUT_DOWN);
    EXPECT_EQ(selected(), "R13a");
}

TEST_F(ScrollableTest, RowsAreFoundShownAndTracedBackToTheirRegion)
{
    page.per_row = 2;
    GUI_CreateButton(&top, 0, 0, BUTTON_TYPE_PLAIN, nullptr, nullptr, "Top");
    create(30, 1, 11);
    EXPECT_EQ(GUI_GetScrollableObj(region(), 20, 0), nullptr);  // not shown
    GuiObj *obj = GUI_ShowScrollableRowCol(region(), 20, 1);
    ASSERT_NE(obj, nullptr);
    EXPECT_STREQ(static_cast<const char *>(GUI_Record<guiLabel>(obj)->data), "R20b");
    EXPECT_EQ(current_row(), 19);  // no empty space after the end
    EXPECT_EQ(GUI_GetScrollableObj(region(), 29, 0), &page.labels[10][0].header);
    EXPECT_EQ(GUI_FindScrollableParent(obj), region());
    EXPECT_EQ(GUI_FindScrollableParent(&top.header), nullptr);
    EXPECT_TRUE(obj->flags & OBJ_IN_SCROLLABLE);
}

TEST_F(ScrollableTest, RemovingTheRegionTakesItsRowsAndScrollbar)
{
    create(30);
    key(BUT_DOWN);
    GUI_RemoveObj(region());
    EXPECT_TRUE(GUI_IsEmpty());
    EXPECT_EQ(objSELECTED, nullptr);
    EXPECT_EQ(page.region.rows_head, nullptr);
}

class ScrollbarTest : public WidgetTest {
protected:
    guiScrollbar bar{};
};

TEST_F(ScrollbarTest, TheThumbStaysInsideTheBar)
{
    struct Case {
        int32_t h;
        uint8_t num_items, position;
        int blank_rows;  // rows 0.. erased; the rows below keep their 'x'
    };
    const Case cases[] = {
        {8, 3, 5, 8},  // a position past the last item
        {4, 3, 2, 4},  // a bar shorter than the thumb
        {8, 3, 2, 8},
        {8, 1, 0, 0},  // a single position: nothing drawn
    };
    for (const Case &c : cases) {
        GUI_CreateScrollbar(&bar, 23, 0, c.h, c.num_items, nullptr, nullptr, nullptr);
        GUI_SetScrollbar(&bar.header, c.position);
        refresh();  // the repaint the last removal asked for
        fill_screen('x');
        GUI_DrawObject(&bar.header);
        for (int y = 0; y < LCD_ROWS; y++)
            EXPECT_EQ(cell(23, y), y < c.blank_rows ? ' ' : 'x')
                << "h " << c.h << " position " << +c.position << " row " << y;
        EXPECT_EQ(row(0, 0, 23), std::string(23, 'x'));
        GUI_RemoveObj(&bar.header);
    }
}

int scroll_calls, scroll_direction;
int scroll_to(void *, uint8_t position, int8_t direction, void *)
{
    scroll_calls++;
    scroll_direction = direction;
    return direction == 2 ? -1 : position + direction;
}

TEST_F(ScrollbarTest, ATouchScrollsTheOwnerOnReleaseOrAtOnceWhenLong)
{
    scroll_calls = 0;
    GUI_CreateScrollbar(&bar, 23, 0, 12, 10, nullptr, scroll_to, nullptr);
    GUI_SetScrollbar(&bar.header, 4);
    GuiObj *obj = &bar.header;
    // Upper part: 4 + 4 * (12 - 8) / 9 = 5 rows.
    GuiPoint upper{23, 4}, lower{23, 5};
    EXPECT_EQ(GUI_TouchScrollbar(obj, &upper, 0), 1u);
    EXPECT_EQ(scroll_calls, 0);
    GUI_TouchScrollbar(obj, nullptr, -1);
    EXPECT_EQ(scroll_calls, 1);
    EXPECT_EQ(scroll_direction, -1);
    EXPECT_EQ(bar.position, 3);

    GUI_TouchScrollbar(obj, &lower, 0);
    GUI_TouchScrollbar(obj, nullptr, -1);
    EXPECT_EQ(scroll_direction, 1);
    EXPECT_EQ(bar.position, 4);

    // A long press scrolls at once; a negative answer keeps the position;
    // the release only ends it.
    GUI_TouchScrollbar(obj, &lower, 0);
    GUI_TouchScrollbar(obj, &lower, 4);
    EXPECT_EQ(scroll_calls, 3);
    EXPECT_EQ(scroll_direction, 2);
    EXPECT_EQ(bar.position, 4);
    GUI_TouchScrollbar(obj, nullptr, -1);
    EXPECT_EQ(scroll_calls, 3);
    EXPECT_EQ(bar.state, SCROLLBAR_UP_IDLE | SCROLLBAR_DOWN_IDLE);
}

}  // namespace
