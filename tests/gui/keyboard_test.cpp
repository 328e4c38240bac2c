// The on-screen keyboard: its layouts on the screen, navigation with wrap,
// typing, DEL, capitals, layout switches, the numeric pad's bounds and the
// two ways out.
#include <cstring>
#include <string>
#include <vector>

#include "tests/gui/gui_fixture.h"

namespace {

// These records sit at file scope because the keyboard reports through a plain function pointer,
// which has no access to the fixture. Each test opens a keyboard on the fixture's own buffers,
// sends keys, then reads these, the text buffer and the screen. SetUp resets them, so counts don't
// leak between tests.
int done_calls;
int32_t done_result;
bool remove_when_done;

void on_done(GuiObj *obj, int32_t *result)
{
    done_calls++;
    // -100 stands for "no result pointer given". It can't be confused with the 0 that Exit reports
    // or the 1 or more from DONE.
    done_result = result ? *result : -100;
    if (remove_when_done)
        GUI_RemoveObj(obj);
}

class KeyboardTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        done_calls = 0;
        done_result = -100;
        remove_when_done = false;
        memset(text, 0, sizeof text);
        result = 0;
    }
    // Linked records live until the fixture removes them.
    guiKeyboard kb{};
    guiButton page_button{};
    char text[32];
    int32_t result;

    // The keyboard edits `text` in place. strcpy checks no bounds, so `initial` must fit in 32
    // bytes with its terminator. A second call reuses the same record without removing it first.
    void open(uint32_t layout, int32_t max_size, const char *initial = "")
    {
        strcpy(text, initial);
        GUI_CreateKeyboard(&kb, layout, text, max_size, on_done, &result);
        refresh();
    }
    // Puts the highlight on `code` in `row` (as the arrow keys would) and
    // presses Enter.
    void type(int row, char code)
    {
        // Sets the fields directly, without a redraw, so the marker on the screen may lag behind.
        // Letter codes are upper case even while the layout shows lower case.
        kb.row = static_cast<uint8_t>(row);
        kb.cur_key = static_cast<uint8_t>(code);
        key(BUT_ENTER);
    }
    // The highlighted key as shown: its code, and the screen row and column
    // of the marker.
    std::string highlight()
    {
        // Codes below 32 are the function keys, which have no printable character, so they read as
        // "#8" for DEL or "#6" for DONE.
        return kb.cur_key < 32 ? "#" + std::to_string(kb.cur_key) : std::string(1, kb.cur_key);
    }
    int marker_count()
    {
        // Screen rows 5 to 8 hold the four key rows. The count relies on no key of the layout
        // being a ']' itself.
        int n = 0;
        for (int y = 5; y <= 8; y++)
            for (char c : row(y))
                n += c == ']';
        return n;
    }
};

TEST_F(KeyboardTest, TheLettersLayoutShowsLowerCaseWithQHighlighted)
{
    open(KEYBOARD_ALPHA, 8, "Name");
    const std::vector<std::string> expected = {
        "                        ", "                        ", "  Name                  ",
        "                        ", "                        ", "  ]q w e r t y u i o p  ",
        "    a s d f g h j k l   ", "  ^   z x c v b n m DEL ", " 012     SPACE     DONE ",
        "                        ", "                        ", "                        ",
    };
    EXPECT_EQ(screen(), expected);
    key(BUT_ENTER);
    EXPECT_STREQ(text, "Nameq");
    EXPECT_EQ(row(2, 0, 8), "  Nameq ");
}

TEST_F(KeyboardTest, TheArrowsMoveTheHighlightWrappingInRowsAndBetweenRows)
{
    open(KEYBOARD_ALPHA, 8);
    struct Step {
        unsigned button;
        const char *key;
        int row;
    };
    // Each step starts where the previous one ended, so the order matters. Column 9 is remembered
    // through the shorter rows, which is why the fourth Down lands on P and not on a key nearer
    // DONE.
    const Step steps[] = {
        {BUT_LEFT, "P", 0},   {BUT_DOWN, "L", 1},    // column 9: the last key of the shorter row
        {BUT_DOWN, "#8", 2},  {BUT_DOWN, "#6", 3},   // DEL, then DONE
        {BUT_DOWN, "P", 0},   {BUT_RIGHT, "Q", 0},   // back at the remembered column; wrap in the row
        {BUT_UP, "#1", 3},    {BUT_RIGHT, " ", 3},   // "012", SPACE
        {BUT_RIGHT, "#6", 3}, {BUT_RIGHT, "#1", 3},  // DONE, wrap
        {BUT_UP, "#9", 2},    {BUT_RIGHT, "Z", 2},   // "^", then the first letter
        {BUT_UP, "S", 1},     {BUT_RIGHT, "D", 1},
    };
    for (const Step &s : steps) {
        key(s.button);
        EXPECT_EQ(highlight(), s.key);
        EXPECT_EQ(kb.row, s.row);
        // A second marker would mean that the key left behind was not redrawn.
        EXPECT_EQ(marker_count(), 1) << "after moving to " << s.key;
    }
}

TEST_F(KeyboardTest, TheBottomRowKeepsTheColumnOfTheRowsAbove)
{
    open(KEYBOARD_ALPHA, 8);
    key(BUT_RIGHT, 4);
    ASSERT_EQ(highlight(), "T");
    key(BUT_DOWN, 3);
    EXPECT_EQ(highlight(), "#6");
    // DONE was reached from column 4. Moving sideways in the bottom row must not replace that
    // column, or Up would land on a key other than V.
    key(BUT_LEFT);
    EXPECT_EQ(highlight(), " ");
    key(BUT_UP);
    EXPECT_EQ(highlight(), "V");  // column 4 of the third row
    EXPECT_EQ(row(7, 11, 3), "]v ");
}

TEST_F(KeyboardTest, AMoveRedrawsOnlyTheTwoKeys)
{
    open(KEYBOARD_ALPHA, 8);
    // A stray character outside the keys: a full repaint would erase it, so its survival shows
    // that only the keys were redrawn.
    LCD_PrintStringXY(0, 0, "Z");
    key(BUT_RIGHT);
    EXPECT_EQ(cell(0, 0), 'Z');
    EXPECT_EQ(row(5, 0, 6), "   q]w");
}

TEST_F(KeyboardTest, ATextLongEnoughTakesNoMoreCharacters)
{
    open(KEYBOARD_ALPHA, 8);
    // One press more than the maximum of 8; the ninth must be refused.
    for (int i = 0; i < 9; i++)
        key(BUT_ENTER);
    EXPECT_STREQ(text, "qqqqqqqq");
}

TEST_F(KeyboardTest, DeleteRemovesOneCharacterOrAllWhenHeld)
{
    open(KEYBOARD_ALPHA, 8, "abcd");
    key(BUT_UP);
    key(BUT_UP);
    key(BUT_LEFT);  // wraps to DEL
    ASSERT_EQ(highlight(), "#8");
    key(BUT_ENTER);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(row(2, 0, 7), "  abc  ");
    hold(BUT_ENTER, 700);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(row(2), std::string(24, ' '));
    key(BUT_ENTER);  // on an empty text
    EXPECT_STREQ(text, "");
}

TEST_F(KeyboardTest, DeleteTakesAWholeCharacterOfAnyLength)
{
    // The two bytes after "a" are a single UTF-8 character. Removing only the last byte would
    // leave a broken sequence in the text.
    open(KEYBOARD_ALPHA, 8, "a\xC3\xA9");
    type(2, 8);
    EXPECT_STREQ(text, "a");
}

TEST_F(KeyboardTest, CapitalsShowAndTypeUpperCase)
{
    open(KEYBOARD_ALPHA, 8);
    key(BUT_DOWN, 2);
    ASSERT_EQ(highlight(), "#9");
    // The highlight stays on "^" after the switch, so one Right reaches Z.
    key(BUT_ENTER);
    EXPECT_EQ(row(5, 2, 4), " Q W");
    EXPECT_EQ(row(7, 0, 8), "] ^   Z ");
    key(BUT_RIGHT);
    key(BUT_ENTER);
    EXPECT_STREQ(text, "Z");
    key(BUT_LEFT);
    key(BUT_ENTER);  // capitals off again
    key(BUT_RIGHT);
    key(BUT_ENTER);
    EXPECT_STREQ(text, "Zz");
    EXPECT_EQ(row(5, 2, 4), " q w");
}

TEST_F(KeyboardTest, TheSwitchKeyChangesLayoutsAndStaysHighlighted)
{
    open(KEYBOARD_ALPHA, 8);
    key(BUT_UP);
    ASSERT_EQ(highlight(), "#1");
    key(BUT_ENTER);
    EXPECT_EQ(highlight(), "#2");
    const std::vector<std::string> expected = {
        "                        ",  "                        ", "                        ",
        "                        ",  "                        ", "   1 2 3 4 5 6 7 8 9 0  ",
        "   - / : # ( ) $ & @ \"  ", "        . , ? ! '   DEL ", "]ABC     SPACE     DONE ",
        "                        ",  "                        ", "                        ",
    };
    EXPECT_EQ(screen(), expected);
    key(BUT_UP);  // the remembered column 0
    EXPECT_EQ(highlight(), ".");
    key(BUT_ENTER);
    key(BUT_RIGHT, 3);
    key(BUT_ENTER);
    EXPECT_STREQ(text, ".!");
    key(BUT_DOWN);
    EXPECT_EQ(highlight(), "#6");  // column 3 past the three keys of the row
    // From DONE over SPACE to the switch key, which now leads back to the letters.
    key(BUT_LEFT, 2);
    key(BUT_ENTER);
    EXPECT_EQ(highlight(), "#1");
    EXPECT_EQ(row(5, 0, 5), "   q ");
    EXPECT_EQ(row(8, 0, 4), "]012");
}

TEST_F(KeyboardTest, TheNumericPadKeepsTheValueWithinItsMaximum)
{
    struct Case {
        int32_t max;
        const char *initial;
        const char *digits;
        const char *expected;
    };
    // With 999999999 and a further 9 the value is 9999999999, which wraps to 1410065407 in 32 bits
    // and would wrongly pass the check. The last case starts above the maximum: the digit is
    // refused, but the text is not clamped.
    const Case cases[] = {
        {255, "", "256", "25"},  // 256 would exceed the maximum
        {255, "", "07", "7"},    // the leading zero goes
        {255, "3", "0", "30"},
        {INT32_MAX, "214748364", "7", "2147483647"},
        {INT32_MAX, "214748364", "8", "214748364"},
        {INT32_MAX, "999999999", "9", "999999999"},  // ten times is computed without overflow
        {INT32_MAX, "4294967295", "1", "4294967295"},
    };
    for (const Case &c : cases) {
        // Nothing in the loop removes the keyboard, so the toolkit is reset before the same record
        // is opened again.
        reset_toolkit();
        open(KEYBOARD_NUMBERS, c.max, c.initial);
        for (const char *d = c.digits; *d; d++) {
            int digit = *d - '0';
            // Digits 1 to 9 fill three rows of three, so 7 gives (7 - 1) / 3 = row 2; 0 is in the
            // bottom row.
            type(digit == 0 ? 3 : (digit - 1) / 3, *d);
        }
        EXPECT_STREQ(text, c.expected) << c.initial << " + " << c.digits << " max " << c.max;
    }
}

TEST_F(KeyboardTest, TheNumericPadIsNavigatedWithEveryRowRemembering)
{
    open(KEYBOARD_NUMBERS, 255);
    EXPECT_EQ(row(5), "         ]1 2 3         ");
    EXPECT_EQ(row(7), "          7 8 9     DEL ");
    EXPECT_EQ(row(8), "            0      DONE ");
    // Unlike on the letters layout, moving in the bottom row does change the remembered column: Up
    // from 0 gives 7, where the old column 2 would give 9.
    const std::pair<unsigned, const char *> steps[] = {
        {BUT_LEFT, "3"},  {BUT_DOWN, "6"}, {BUT_DOWN, "9"}, {BUT_DOWN, "#6"},
        {BUT_RIGHT, "0"}, {BUT_UP, "7"},   {BUT_UP, "4"},   {BUT_LEFT, "6"},
    };
    for (const auto &[button, expected] : steps) {
        key(button);
        EXPECT_EQ(highlight(), expected);
    }
}

TEST_F(KeyboardTest, ExitCancelsAndGivesTheKeysBack)
{
    GUI_CreateButton(&page_button, 0, 0, BUTTON_TYPE_PLAIN, nullptr, nullptr, "Pg");
    // The callback removes the keyboard while its key press is still being handled.
    remove_when_done = true;
    // A nonzero start, so the 0 checked below must have been written by Exit.
    result = 5;
    open(KEYBOARD_ALPHA, 8);
    key(BUT_DOWN);  // the keyboard's: the page's selection does not move
    EXPECT_EQ(objSELECTED, nullptr);
    key(BUT_EXIT);
    EXPECT_EQ(done_calls, 1);
    EXPECT_EQ(done_result, 0);
    EXPECT_EQ(result, 0);
    key(BUT_DOWN);
    EXPECT_EQ(objSELECTED, &page_button.header);
    EXPECT_EQ(done_calls, 1);
}

TEST_F(KeyboardTest, DoneReportsAtLeastOne)
{
    struct Case {
        int32_t before, after;
    };
    // DONE raises a result below 1 to 1 and keeps larger ones, so it always differs from the 0 of
    // Exit.
    for (const Case &c : {Case{0, 1}, Case{-3, 1}, Case{7, 7}}) {
        reset_toolkit();
        // SetUp runs once per test, not per case, so the count is cleared by hand.
        done_calls = 0;
        result = c.before;
        open(KEYBOARD_ALPHA, 8, "ab");
        key(BUT_UP);
        key(BUT_LEFT);
        ASSERT_EQ(highlight(), "#6");
        key(BUT_ENTER);
        EXPECT_EQ(result, c.after);
        EXPECT_EQ(done_calls, 1);
        // Not removed by the owner here, but no longer listening.
        key(BUT_ENTER);
        EXPECT_EQ(done_calls, 1);
        EXPECT_STREQ(text, "ab");
    }
}

TEST_F(KeyboardTest, ACreatedAgainKeyboardListensOnce)
{
    open(KEYBOARD_ALPHA, 8);
    open(KEYBOARD_ALPHA, 8);
    // Registered twice, the keyboard would move two keys for one press and end on E.
    key(BUT_RIGHT);
    EXPECT_EQ(highlight(), "W");
    GUI_RemoveObj(&kb.header);
    // The record belongs to the fixture, so it can still be read after removal; an unchanged
    // highlight shows that the key no longer reaches it.
    key(BUT_RIGHT);
    EXPECT_EQ(highlight(), "W");
}

}  // namespace
