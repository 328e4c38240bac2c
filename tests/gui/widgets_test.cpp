// Labels, buttons, rectangles, images and bar graphs as the text screen
// shows them.
#include <string>

#include "tests/gui/gui_fixture.h"

namespace {

// Each test links its widget records into the toolkit, draws them with GUI_RefreshScreen and reads
// the character cells back. The records are fixture members because the toolkit goes on pointing
// at them after the test body has returned.
class WidgetTest : public GuiTest {
protected:
    guiLabel label{};
    guiButton button{};
    guiBarGraph graph{};
    guiRect rect{};
    guiImage image{};
    guiXYGraph xy{};
    // More records; they must outlive the test body, which leaves them linked.
    guiLabel more_labels[2]{};
    // One record for each graph that the empty-box test keeps linked at the same time; a record
    // can't be shared by two widgets on one screen.
    guiBarGraph graphs[8]{};

    // Fields not set here stay zero through d{}, so two descriptors built for the same style are
    // equal until a test changes one.
    static LabelDesc desc(uint32_t style)
    {
        LabelDesc d{};
        d.font = FONT_NORMAL;
        d.style = style;
        d.font_color = 0xFFFF;
        return d;
    }
};

// Does nothing when called. Passing it instead of nullptr is what makes a label or an image
// selectable.
void pressed(GuiObj *, int8_t, const void *) {}

TEST_F(WidgetTest, TheSelectionMarkerFollowsStyleAndSelection)
{
    struct Case {
        uint32_t style;
        bool selected;
        // The five cells of the box, columns 2 to 6 of row 3. In rows without the marker the
        // trailing spaces stand for erased cells.
        const char *shows;
    } cases[] = {
        {LABEL_NO_BOX, false, "Ab   "},  {LABEL_NO_BOX, true, "]Ab  "},    {LABEL_CENTER, true, "]Ab  "},
        {LABEL_OUTLINE, true, "]Ab  "},  {LABEL_UNDERLINE, true, "]Ab  "}, {LABEL_SQUAREBOX, true, "]Ab  "},
        {LABEL_FILL, false, "Ab   "},    {LABEL_FILL, true, "Ab   "},      {LABEL_INVERTED, false, "]Ab  "},
        {LABEL_INVERTED, true, "]Ab  "},
    };
    for (const Case &c : cases) {
        // The loop uses one label record for all cases, so the screen and the toolkit are set up
        // afresh before it is created again.
        SetUp();
        LabelDesc d = desc(c.style);
        GUI_CreateLabelBox(&label, 2, 3, 5, 1, &d, nullptr, pressed, "Ab");
        if (c.selected)
            GUI_SetSelected(&label.header);
        // The dots go on after the label is created and before it is drawn, so a cell that still
        // shows a dot was not touched by the drawing.
        fill_screen('.');
        GUI_RefreshScreen();
        // With the marker the box is not erased: the rest of it keeps what was there.
        std::string expected = c.shows;
        // The marker and the two letters take columns 2 to 4; columns 5 and 6 keep their dots.
        if (expected[0] == ']')
            expected = "]Ab..";
        EXPECT_EQ(row(3, 2, 5), expected) << "style " << c.style << " selected " << c.selected;
        // Columns 1 and 7 are the direct neighbours of the box, so a box drawn one cell too wide
        // fails here.
        EXPECT_EQ(cell(1, 3), '.');
        EXPECT_EQ(cell(7, 3), '.');
    }
}

// The size comes from the text: the longest line, "cde", has 3 characters, so 4 columns (1 to 4)
// are erased on each of the two text rows. The dots in columns 0 and 5 and the whole of row 6
// stay.
TEST_F(WidgetTest, ALabelWithoutASizeErasesItsTextAndOneCellMore)
{
    GUI_CreateLabelBox(&label, 1, 4, 0, 0, nullptr, nullptr, nullptr, "ab\ncde");
    fill_screen('.');
    GUI_RefreshScreen();
    EXPECT_EQ(row(4, 0, 6), ".ab  .");
    EXPECT_EQ(row(5, 0, 6), ".cde .");
    EXPECT_EQ(row(6, 0, 6), "......");
}

TEST_F(WidgetTest, ALabelShowsItsCallbacksTextOrItsDataAsText)
{
    // With both a text callback and data given, the callback's text is the one shown. The third
    // label has neither, and drawing it must simply not fault.
    GUI_CreateLabelBox(
        &label, 0, 0, 0, 0, nullptr, [](GuiObj *, const void *) { return "computed"; }, nullptr, "data");
    GUI_CreateLabelBox(&more_labels[0], 0, 1, 0, 0, nullptr, nullptr, nullptr, "data");
    GUI_CreateLabelBox(&more_labels[1], 0, 2, 0, 0, nullptr, nullptr, nullptr, nullptr);
    GUI_RefreshScreen();
    EXPECT_EQ(row(0, 0, 8), "computed");
    EXPECT_EQ(row(1, 0, 4), "data");
    EXPECT_FALSE(GUI_IsSelectable(&label.header)) << "no press callback";
}

TEST_F(WidgetTest, SetLabelDescRedrawsOnlyWhenTheDescriptorDiffers)
{
    LabelDesc d = desc(LABEL_CENTER);
    GUI_CreateLabelBox(&label, 0, 0, 4, 1, &d, nullptr, nullptr, "x");
    // Drawing clears the redraw mark left by the creation; without this the first check below
    // could not tell what GUI_SetLabelDesc did.
    GUI_RefreshScreen();
    GUI_SetLabelDesc(&label.header, &d);
    EXPECT_FALSE(GUI_ObjectNeedsRedraw(&label.header));
    d.fill_color = 1;
    GUI_SetLabelDesc(&label.header, &d);
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(&label.header));
    // The label holds its own copy of the descriptor, which is why changing d alone has no effect
    // until it is set again.
    EXPECT_EQ(label.desc.fill_color, 1);
}

TEST_F(WidgetTest, ALabelWithoutASizeLosesItsBoxStyleButUnderline)
{
    LabelDesc d = desc(LABEL_FILL);
    d.font = 0;
    // A width of 0 is enough to count as having no size, even with a height of 3; the second label
    // below shows the same for a height of 0.
    GUI_CreateLabelBox(&label, 0, 0, 0, 3, &d, nullptr, nullptr, "x");
    EXPECT_EQ(label.desc.style, LABEL_NO_BOX);
    EXPECT_EQ(label.desc.font, FONT_NORMAL) << "font 0: the theme's default";
    d.style = LABEL_UNDERLINE;
    GUI_CreateLabelBox(&label, 0, 0, 4, 0, &d, nullptr, nullptr, "x");
    EXPECT_EQ(label.desc.style, LABEL_UNDERLINE);
}

TEST_F(WidgetTest, ASelectedPlainButtonShowsTheMarkerThenItsText)
{
    GUI_CreateButton(&button, 4, 2, BUTTON_TYPE_PLAIN, nullptr, nullptr, "Ok");
    // The plain type is one cell in size whatever its text, so the text runs on to the right of
    // the box.
    EXPECT_EQ(button.header.box.width, 1);
    EXPECT_EQ(button.header.box.height, 1);
    GUI_SetSelected(&button.header);
    GUI_RefreshScreen();
    EXPECT_EQ(row(2, 4, 3), "]Ok");
    GUI_SetSelected(nullptr);
    // Cleared by hand as well, so that the button is drawn unselected whatever the call above
    // leaves. A plain assignment marks nothing for redraw, hence the GUI_Redraw.
    objSELECTED = nullptr;
    GUI_Redraw(&button);
    GUI_RefreshScreen();
    // Without the marker the text moves one cell left, and the cell that held the "k" has to be
    // blanked.
    EXPECT_EQ(row(2, 4, 3), "Ok ");
}

TEST_F(WidgetTest, ButtonEnableIsStoredAndRedrawsOnChange)
{
    GUI_CreateButton(
        &button, 4, 2, BUTTON_TYPE_PLAIN, [](GuiObj *, const void *) { return "Go"; }, nullptr, "x");
    GUI_RefreshScreen();
    EXPECT_TRUE(GUI_IsButtonEnabled(&button.header));
    // A new button is already enabled, so this is no change and must not cost a redraw.
    GUI_ButtonEnable(&button.header, true);
    EXPECT_FALSE(GUI_ObjectNeedsRedraw(&button.header));
    GUI_ButtonEnable(&button.header, false);
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(&button.header));
    EXPECT_EQ(row(2, 4, 2), "Go");
    EXPECT_EQ(GUI_ButtonWidth(BUTTON_TYPE_PLAIN), 1);
    EXPECT_EQ(GUI_ButtonHeight(200), 1) << "an unknown type is the plain one";
}

TEST_F(WidgetTest, ARectangleBlanksItsBoxAndThenRunsItsCallback)
{
    // Static, so that the lambda can count without a capture; a lambda with a capture does not
    // convert to a plain function pointer. Being static it outlives the test, so it is set to 0 on
    // each run.
    static int calls;
    calls = 0;
    LabelDesc d = desc(LABEL_FILL);
    GUI_CreateRectCB(
        &rect, 1, 1, 3, 2, &d, [](GuiObj *, const void *) { calls++; }, nullptr);
    fill_screen('.');
    GUI_RefreshScreen();
    // The box covers columns 1 to 3 of rows 1 and 2; the dots around it and row 3 stay.
    EXPECT_EQ(row(1, 0, 5), ".   .");
    EXPECT_EQ(row(2, 0, 5), ".   .");
    EXPECT_EQ(row(3, 0, 5), ".....");
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(GUI_IsSelectable(&rect.header));
}

TEST_F(WidgetTest, ChangeImageActsOnlyOnARealChange)
{
    // Two arrays with equal text but different addresses. Two equal string literals could be
    // merged into one by the compiler, and the address check below would then prove nothing.
    char name[] = "media/a.bmp";
    char same_name[] = "media/a.bmp";
    GUI_CreateImageOffset(&image, 2, 2, 3, 3, 0, 0, name, nullptr, nullptr);
    EXPECT_FALSE(GUI_IsSelectable(&image.header));
    GUI_RefreshScreen();
    GUI_ChangeImage(&image.header, name, 0, 0);
    EXPECT_FALSE(GUI_ObjectNeedsRedraw(&image.header));
    GUI_ChangeImage(&image.header, same_name, 0, 0);
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(&image.header)) << "the same name at another address";
    // The image keeps the caller's pointer, so the name has to live as long as the image does.
    EXPECT_EQ(image.file, same_name);
    GUI_RefreshScreen();
    GUI_ChangeImage(&image.header, same_name, 0, 4);
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(&image.header));
    // Replacing sizes the box to the new picture (0 x 0 on this screen).
    GUI_ReplaceImage(&image.header, name, 0, 0);
    EXPECT_EQ(image.header.box.width, 0);
    EXPECT_EQ(image.header.box.height, 0);
}

// The box is 2 x 1 at column 2, row 2. With one cell around it, columns 1 to 4 of rows 1 to 3 are
// blanked.
TEST_F(WidgetTest, AnImageErasesItsBoxAndOneCellAround)
{
    GUI_CreateImageOffset(&image, 2, 2, 2, 1, 0, 0, "media/a.bmp", pressed, nullptr);
    EXPECT_TRUE(GUI_IsSelectable(&image.header));
    fill_screen('.');
    GUI_RefreshScreen();
    EXPECT_EQ(row(0, 0, 6), "......");
    for (int y = 1; y <= 3; y++)
        EXPECT_EQ(row(y, 0, 6), ".    .") << "row " << y;
    EXPECT_EQ(row(4, 0, 6), "......");
}

struct TrimCase {
    uint8_t direction;
    int32_t w, h, min, max, value;
    const char *shows;  // the row (horizontal) or the column top down (vertical)
};

// What read_trim hands to the graphs. They fetch it through the callback, so it must be set before
// the screen is refreshed.
int32_t trim_value;
int32_t read_trim(void *)
{
    return trim_value;
}

TEST_F(WidgetTest, TrimIndicatorsPutTheMarkerAtMinCentreAndMax)
{
    const TrimCase cases[] = {
        {TRIM_HORIZONTAL, 11, 1, -100, 100, 0, "[====^====]"},
        {TRIM_HORIZONTAL, 11, 1, -100, 100, 100, "[====l====<"},
        {TRIM_HORIZONTAL, 11, 1, -100, 100, -100, ">====l====]"},
        {TRIM_HORIZONTAL, 11, 1, -100, 100, 500, "[====l====<"},  // clamped
        {TRIM_HORIZONTAL, 11, 1, -100, 100, 10, "[====l<===]"},
        {TRIM_INVHORIZONTAL, 11, 1, -100, 100, 0, "[====^====]"},
        {TRIM_INVHORIZONTAL, 11, 1, -100, 100, 100, "<====l====]"},
        {TRIM_INVHORIZONTAL, 11, 1, -100, 100, -100, "[====l====>"},
        {TRIM_HORIZONTAL, 11, 1, 0, 0, 0, "[====^====]"},  // max == min
        {TRIM_VERTICAL, 1, 5, 0, 100, 100, ">=-=`"},
        {TRIM_VERTICAL, 1, 5, 0, 100, 50, "^=]=`"},
        {TRIM_VERTICAL, 1, 5, 0, 100, 0, "^=-=<"},
        {TRIM_VERTICAL, 1, 5, 0, 100, -30, "^=-=<"},  // clamped
        {TRIM_VERTICAL, 1, 5, 7, 7, 7, "^=]=`"},      // max == min
    };
    for (const TrimCase &c : cases) {
        SetUp();
        trim_value = c.value;
        LCD_SetFont(FONT_BIG);  // whatever was used last, trims are cells
        GUI_CreateBarGraph(&graph, 3, 2, c.w, c.h, c.min, c.max, c.direction, read_trim, nullptr);
        GUI_RefreshScreen();
        std::string shown;
        if (c.direction == TRIM_VERTICAL) {
            for (int y = 2; y < 2 + c.h; y++)
                shown += cell(3, y);
        } else {
            shown = row(2, 3, c.w);
        }
        // The unary plus turns the uint8_t into an int, which prints as a number and not as a
        // character.
        EXPECT_EQ(shown, c.shows) << "direction " << +c.direction << " value " << c.value;
        EXPECT_EQ(LCD_GetFont(), FONT_BIG) << "the font is given back";
    }
}

TEST_F(WidgetTest, GraphsWithEmptyBoxesOrRangesDrawNothingAndDoNotFault)
{
    trim_value = 5;
    GUI_CreateBarGraph(&graphs[0], 3, 2, 0, 1, 0, 10, TRIM_HORIZONTAL, read_trim, nullptr);
    GUI_CreateBarGraph(&graphs[1], 3, 3, 4, 0, 0, 10, TRIM_VERTICAL, read_trim, nullptr);
    GUI_CreateBarGraph(&graphs[2], 3, 4, 2, 2, 0, 10, BAR_HORIZONTAL, read_trim, nullptr);
    GUI_CreateBarGraph(&graphs[3], 3, 5, 5, 3, 10, 10, BAR_HORIZONTAL, read_trim, nullptr);
    GUI_CreateBarGraph(&graphs[4], 3, 5, 5, 3, 10, 10, BAR_VERTICAL, read_trim, nullptr);
    // Starts left of and above the screen, has its minimum above its maximum and no value
    // callback.
    GUI_CreateBarGraph(&graphs[5], -3, -5, 5, 30, 10, -10, TRIM_VERTICAL, nullptr, nullptr);
    // The span of this range does not fit in an int32_t, so the position has to be computed
    // without overflowing. The box starts at column 20 and is 50 wide, of which four cells are on
    // the screen.
    GUI_CreateBarGraph(&graphs[6], 20, 0, 50, 1, INT32_MIN, INT32_MAX, TRIM_HORIZONTAL, read_trim, nullptr);
    GUI_CreateBarGraph(&graphs[7], 3, 9, 5, 3, 0, 10, 99, read_trim, nullptr);
    GUI_CreateXYGraph(&xy, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    fill_screen('.');
    GUI_RefreshScreen();
    EXPECT_EQ(row(2, 3, 2), "..");
    EXPECT_EQ(row(3, 3, 2), "..");
    EXPECT_EQ(row(4, 3, 2), "..") << "a 2 x 2 bar has no inside";
    // Two bars, one of each direction, share this 5 x 3 box at column 3, row 5; its inside is
    // columns 4 to 6 of row 6.
    EXPECT_EQ(row(6, 4, 3), "   ") << "an empty range shows an empty bar";
    EXPECT_EQ(row(0, 20, 4), "[===") << "clipped at the right edge";
    EXPECT_EQ(row(10, 3, 5), ".....") << "an unknown direction draws nothing";
}

TEST_F(WidgetTest, AnXYGraphBlanksItsBoxAndItsPointsAndRunsItsCallbacks)
{
    static int curve_calls, point_calls;
    curve_calls = point_calls = 0;
    GUI_CreateXYGraph(
        &xy, 2, 1, 8, 6, -100, -100, 100, 100, 50, 50,
        [](int32_t x, void *) {
            curve_calls++;
            return x;
        },
        [](int32_t *x, int32_t *y, uint8_t index, void *) {
            point_calls++;
            *x = *y = 0;
            // True for indexes 0 and 1. The false for index 2 ends the list, so two points take
            // three calls.
            return index < 2;
        },
        nullptr, nullptr);
    fill_screen('.');
    GUI_RefreshScreen();
    EXPECT_EQ(curve_calls, 8) << "one value per column";
    EXPECT_EQ(point_calls, 3);
    EXPECT_EQ(row(1, 1, 10), ".        .");
    EXPECT_EQ(row(7, 2, 8), "........");
    // The bottom left cell of the box, so the point itself would hit; the missing touch callback
    // is what gives 0.
    GuiPoint p = {2, 6};
    EXPECT_EQ(GUI_CheckTouch(&p, 0), 0u) << "no touch callback: not touchable";
}

}  // namespace
