// Dialog boxes: buttons of each type, the frame drawn once, the message
// redrawn, the answers, and the page given back after closing.
#include <string>
#include <vector>

#include "tests/gui/gui_fixture.h"

namespace {

std::vector<int> results;
std::vector<void *> result_data;
// The text that message_text returns. Tests reassign it while a dialog is open, so SetUp puts it
// back.
const char *message = "Hello";

void on_result(uint8_t result, void *data)
{
    results.push_back(result);
    result_data.push_back(data);
}

// String callback of the dialog: it reads the global when called, so a new text shows after a
// redraw without creating the dialog again.
const char *message_text(GuiObj *, const void *)
{
    return message;
}

class DialogTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        results.clear();
        result_data.clear();
        message = "Hello";
    }
    // The toolkit is handed the addresses of these objects. They outlive its use of them because
    // the base TearDown resets the toolkit before the fixture is destroyed.
    guiButton page_button{};
    guiLabel under{};
    guiDialog dialog{};

    // A page with a selected button, and a label the dialog will cover.
    void page()
    {
        GUI_CreateButton(&page_button, 0, 0, BUTTON_TYPE_PLAIN, nullptr, nullptr, "Pg");
        GUI_CreateLabelBox(&under, 3, 5, 0, 0, nullptr, nullptr, nullptr, "Under");
        // The dialog takes the selection from this button, which gives the closing tests something
        // to find restored.
        GUI_SetSelected(&page_button.header);
        refresh();
    }
    GuiObj *open(uint8_t type, int32_t x = 1, int32_t y = 1, int32_t w = 22, int32_t h = 10)
    {
        // With no string callback, the last argument is the text itself, taken from the global at
        // the time of opening.
        return GUI_CreateDialog(&dialog, x, y, w, h, "Title", nullptr, on_result, type,
                                const_cast<char *>(message));
    }
};

TEST_F(DialogTest, EachTypeHasItsButtonsWithTheDefaultOneSelected)
{
    const struct {
        uint8_t type;
        const char *button_row;
        int selected_button;  // 1, 2 or 0 for none
    } cases[] = {
        {DIALOG_OKCANCEL, "l  Ok       ]Cancel  l", 2},
        {DIALOG_OK, "l        ]Ok         l", 1},
        {DIALOG_CANCEL, "l      ]Cancel       l", 1},
        {DIALOG_NONE, "l                    l", 0},
    };
    for (const auto &c : cases) {
        // The cases share the same page and dialog objects, so the previous case's must be out of
        // the toolkit before they are created again.
        reset_toolkit();
        page();
        open(c.type);
        refresh();
        // The buttons sit just above the bottom edge: top row 1 plus height 10 puts the edge on
        // row 10 and the buttons on row 9. The bracket marks the selected button.
        EXPECT_EQ(row(9, 1, 22), c.button_row) << "type " << +c.type;
        GuiObj *expected = c.selected_button == 2   ? &dialog.button2.header
                           : c.selected_button == 1 ? &dialog.button1.header
                                                    : nullptr;
        EXPECT_EQ(objSELECTED, expected);
        EXPECT_EQ(objModalButton, expected);
        EXPECT_EQ(objDIALOG, &dialog.header);
    }
}

TEST_F(DialogTest, TheFrameBlanksTheInsideAndTheMessageSitsAboveTheButtons)
{
    page();
    // The dialog has to blank these characters itself; on an empty screen a missing erase would
    // not show.
    fill_screen('x');
    open(DIALOG_OK);
    refresh();
    const std::string edge = " " + std::string(20, '-') + " ";
    EXPECT_EQ(row(1, 1, 22), edge);
    EXPECT_EQ(row(10, 1, 22), edge);
    EXPECT_EQ(row(2, 1, 22), "l" + std::string(20, ' ') + "l");
    // (10 rows - 1 text row - 1 button row) / 2 below the top.
    EXPECT_EQ(row(5, 1, 22), "l Hello              l");
    // The frame covers columns 1 to 22 and rows 1 to 10, so the rows and columns just outside it
    // must keep their fill.
    EXPECT_EQ(row(0), std::string(24, 'x'));
    EXPECT_EQ(row(11), std::string(24, 'x'));
    EXPECT_EQ(cell(0, 5), 'x');
    EXPECT_EQ(cell(23, 5), 'x');
}

TEST_F(DialogTest, TheDialogsTextStyleStaysWithTheDialog)
{
    Display.dialogbody.font = FONT_BIG;
    Display.dialogbody.font_color = 0x1234;
    LCD_SetFontColor(0xFFFF);
    open(DIALOG_OK);
    refresh();
    // Drawing the dialog switches to its own font and colour; both must be back at the values set
    // before it opened, or later text would inherit them.
    EXPECT_EQ(LCD_GetFont(), FONT_NORMAL);
    EXPECT_EQ(cur_str.font_color, 0xFFFF);
    const LcdCell *text = LCD_GetCell(3, 4);  // big text one row higher
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->code, static_cast<uint32_t>('H'));
    EXPECT_EQ(text->zoom, 2);
}

TEST_F(DialogTest, AFramePastTheRightEdgeEndsAtTheLastColumn)
{
    // Columns 10 to 29 are asked for but the screen ends at 23, which leaves 14: the right edge
    // moves in to column 23. The message is on row 3, since (5 - 1 - 1) / 2 = 1 below the top, so
    // a button row is counted even without buttons.
    open(DIALOG_NONE, 10, 2, 20, 5);
    refresh();
    EXPECT_EQ(row(2, 10, 14), " ------------ ");
    EXPECT_EQ(row(3, 10, 14), "l Hello      l");
    EXPECT_EQ(row(4, 10, 14), "l            l");
    EXPECT_EQ(row(6, 10, 14), " ------------ ");
    EXPECT_EQ(row(3, 0, 10), std::string(10, ' '));
}

TEST_F(DialogTest, AChangedMessageErasesOnlyTheOldText)
{
    GUI_CreateDialog(&dialog, 1, 1, 22, 10, "Title", message_text, on_result, DIALOG_OK, nullptr);
    // Changed after creation but before the first draw, so the text seen below shows that the
    // callback is asked when drawing.
    message = "A longer message";
    refresh();
    EXPECT_EQ(row(5, 3, 16), "A longer message");
    LCD_PrintStringXY(1, 3, "Z");  // stands in the frame; a redrawn frame would replace it
    message = "Hi";
    GUI_Redraw(&dialog);
    refresh();
    // The new text is 14 characters shorter than the old one, and those cells must be blank again.
    EXPECT_EQ(row(5, 1, 22), "l Hi                 l");
    EXPECT_EQ(cell(1, 3), 'Z');
    // A full repaint blanks everything: the frame comes back.
    GUI_DrawScreen();
    EXPECT_EQ(cell(1, 3), 'l');
    EXPECT_EQ(row(1, 1, 22), " " + std::string(20, '-') + " ");
    EXPECT_EQ(row(5, 1, 22), "l Hi                 l");
}

TEST_F(DialogTest, TheKeysAnswerTheDialog)
{
    struct Case {
        uint8_t type;
        std::vector<unsigned> keys;
        int result;
    };
    // Cancel starts selected, so Enter alone gives 0, and Up or Down moves to Ok, which gives 1.
    // Exit ignores the selection: it gives 0 where there is a Cancel button beside Ok, and 1 where
    // Ok stands alone.
    const Case cases[] = {
        {DIALOG_OKCANCEL, {BUT_EXIT}, 0},
        {DIALOG_OKCANCEL, {BUT_ENTER}, 0},
        {DIALOG_OKCANCEL, {BUT_UP, BUT_ENTER}, 1},
        {DIALOG_OKCANCEL, {BUT_DOWN, BUT_ENTER}, 1},
        {DIALOG_OKCANCEL, {BUT_UP, BUT_EXIT}, 0},
        {DIALOG_OK, {BUT_EXIT}, 1},
        {DIALOG_OK, {BUT_ENTER}, 1},
        {DIALOG_CANCEL, {BUT_ENTER}, 0},
    };
    for (const Case &c : cases) {
        reset_toolkit();
        page();
        results.clear();
        open(c.type);
        refresh();
        for (unsigned k : c.keys)
            key(k);
        // Comparing the whole vector also catches an answer reported twice.
        EXPECT_EQ(results, std::vector<int>{c.result})
            << "type " << +c.type << ", " << c.keys.size() << " keys";
        EXPECT_EQ(objDIALOG, nullptr);
        // Without a string callback the data is the message, not the owner's.
        EXPECT_EQ(result_data, std::vector<void *>{nullptr});
        result_data.clear();
    }
}

TEST_F(DialogTest, ClosingGivesBackTheSelectionAndRepairsThePage)
{
    page();
    // With a string callback the last argument is the owner's data, and on_result receives it
    // unchanged.
    GUI_CreateDialog(&dialog, 1, 1, 22, 10, "Title", message_text, on_result, DIALOG_OKCANCEL, &dialog);
    refresh();
    EXPECT_EQ(row(5, 1, 8), "l Hello ");
    key(BUT_EXIT);
    EXPECT_EQ(result_data, std::vector<void *>{&dialog});
    EXPECT_EQ(objSELECTED, &page_button.header);
    refresh();
    EXPECT_EQ(row(0, 0, 3), "]Pg");
    EXPECT_EQ(row(5, 0, 24), "   Under                ");
    EXPECT_EQ(row(1), std::string(24, ' '));
    // The keys reach the page again.
    key(BUT_EXIT);
    // With the dialog gone, Exit clears the page's selection instead of answering.
    EXPECT_EQ(objSELECTED, nullptr);
}

TEST_F(DialogTest, ADialogIsClosedOnce)
{
    page();
    GuiObj *obj = open(DIALOG_OK);
    DialogClose(obj, 1);
    // The second close must neither report its 0 nor disturb the selection that the first one gave
    // back.
    DialogClose(obj, 0);
    EXPECT_EQ(results, std::vector<int>{1});
    EXPECT_EQ(objSELECTED, &page_button.header);
}

TEST_F(DialogTest, TheDialogBackgroundStaysOnTheScreen)
{
    struct Case {
        int32_t x, y, w, h;
        int row;
        const char *expected;
    };
    // The rectangle is cut to the screen: x = -2 with width 4 spans columns -2 to 1, so only
    // columns 0 and 1 are blanked, and a height of 5 from row 11 reaches just that last row.
    const Case cases[] = {
        {24, 0, 5, 1, 0, "xxxxxxxxxxxxxxxxxxxxxxxx"},  // starts beyond the right edge
        {30, 1, 5, 1, 1, "xxxxxxxxxxxxxxxxxxxxxxxx"},
        {20, 2, 10, 1, 2, "xxxxxxxxxxxxxxxxxxxx    "},  // cut at the right edge
        {-2, 3, 4, 1, 3, "  xxxxxxxxxxxxxxxxxxxxxx"},   // and at the left edge
        {3, 11, 2, 5, 11, "xxx  xxxxxxxxxxxxxxxxxxx"},
        {3, 12, 2, 2, 11, "xxxxxxxxxxxxxxxxxxxxxxxx"},  // below the screen
    };
    for (const Case &c : cases) {
        // Refilled for each case, since the previous one may have left blanks.
        fill_screen('x');
        GUI_DialogDrawBackground(c.x, c.y, c.w, c.h);
        EXPECT_EQ(row(c.row), c.expected) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
}

}  // namespace
