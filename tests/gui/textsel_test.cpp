// Text selectors: the stepping helper, the key state machine with short
// and long presses, and the editing marks.
#include <climits>
#include <string>
#include <vector>

#include "tests/gui/gui_fixture.h"

namespace {

// One table row: the arguments of GUI_TextSelectHelper, then the value it must return and the flag
// it must set. A direction of 1 or -1 takes the small step, 2 or -2 the large one, and 0 only
// clamps and rounds.
struct HelperCase {
    int32_t value, min, max;
    int8_t direction;
    uint32_t small_step, large_step;
    int32_t result;
    bool changed;
};

TEST(TextSelectHelper, StepsClampsAndRoundsToTheSmallStep)
{
    // The order of work shows in the rows: step, clamp, then round to a multiple of the small
    // step. For example 3 with direction -2 gives 3 - 5 = -2, clamped to 0, while 7 + 5 = 12 lies
    // in the range and rounds to 10.
    const HelperCase cases[] = {
        {5, 0, 10, 1, 1, 5, 6, true},
        {5, 0, 10, 2, 1, 5, 10, true},
        {10, 0, 10, 1, 1, 5, 10, false},  // at the top already
        {7, 0, 100, 1, 5, 10, 10, true},  // 12, rounded to the nearest 5
        {3, 0, 10, -2, 1, 5, 0, true},
        {0, 0, 10, -1, 1, 5, 0, false},
        {20, 0, 10, 0, 1, 5, 10, true},  // outside: clamped without a step
        {-5, 0, 10, 0, 1, 5, 0, true},
        {12, 0, 100, 0, 5, 10, 10, true},
        {13, 0, 100, 0, 5, 10, 15, true},
        // Negative values round to the nearest multiple like positive ones.
        {-10, -10, 10, 0, 5, 10, -10, false},
        {-5, -10, 10, -1, 5, 10, -10, true},
        {-7, -100, 100, 0, 5, 10, -5, true},
        {-8, -100, 100, 0, 5, 10, -10, true},
        {-3, -100, 100, -1, 5, 10, -10, true},  // -8
        {-95, -100, 100, -2, 5, 10, -100, true},
        {-1, -100, 100, 1, 10, 10, 10, true},  // 9 rounds up to 10
        // A rounding that leaves the range steps back inside.
        {-12, -12, 10, 0, 5, 10, -10, true},
        {9, -20, 9, 0, 5, 10, 5, true},
        {-9, -9, 20, 0, 5, 10, -5, true},
        // No multiple in the range: the nearer end.
        {-12, -13, -11, 0, 5, 10, -13, true},
        {3, 1, 4, 0, 5, 10, 4, true},
        // No overflow at the ends of the 32-bit range.
        {INT32_MAX - 1, INT32_MIN, INT32_MAX, 2, 1, 100, INT32_MAX, true},
        {INT32_MIN + 1, INT32_MIN, INT32_MAX, -2, 1, 100, INT32_MIN, true},
        {0, INT32_MIN, INT32_MAX, 2, 1, UINT32_MAX, INT32_MAX, true},
    };
    for (const HelperCase &c : cases) {
        // Starts as the opposite of the expected flag, so a helper that never writes it fails the
        // check.
        bool changed = !c.changed;
        int32_t result =
            GUI_TextSelectHelper(c.value, c.min, c.max, c.direction, c.small_step, c.large_step, &changed);
        EXPECT_EQ(result, c.result) << c.value << " in [" << c.min << ", " << c.max << "] direction "
                                    << +c.direction << " steps " << c.small_step << "/" << c.large_step;
        EXPECT_EQ(changed, c.changed) << c.value << " direction " << +c.direction;
        // Either end of the range may be returned without being a multiple, as -13 is with a step
        // of 5, so both are exempt. The cast keeps the remainder signed: -5 % 5u would be computed
        // on 4294967291 and give 1.
        if (c.small_step > 1 && result != c.min && result != c.max) {
            EXPECT_EQ(result % static_cast<int32_t>(c.small_step), 0);
        }
    }
    EXPECT_EQ(GUI_TextSelectHelper(5, 0, 10, 1, 1, 5, nullptr), 6) << "the flag is optional";
}

// The data pointer handed to every callback. It holds the value being edited and a log of the
// calls, which the tests compare with what the keys should have caused.
struct Owner {
    int32_t value = 50;
    std::vector<int> steps;
    int presses = 0;
    std::vector<std::pair<unsigned, int32_t>> inputs;
    char text[16] = "";
};

// Direction 0 only formats the text, so it is kept out of the step log. The text is returned by
// pointer, hence the buffer in Owner, which is still there after the return; the next call
// overwrites it.
const char *select_cb(GuiObj *, int8_t direction, void *data)
{
    auto *owner = static_cast<Owner *>(data);
    if (direction != 0) {
        owner->steps.push_back(direction);
        owner->value = GUI_TextSelectHelper(owner->value, 0, 100, direction, 1, 10, nullptr);
    }
    snprintf(owner->text, sizeof(owner->text), "%d", owner->value);
    return owner->text;
}

void press_cb(GuiObj *, void *data)
{
    static_cast<Owner *>(data)->presses++;
}

void input_cb(GuiObj *, unsigned source, int32_t value, void *data)
{
    static_cast<Owner *>(data)->inputs.push_back({source, value});
}

class TextSelectTest : public GuiTest {
protected:
    guiTextSelect sel{};
    guiButton other{};
    Owner owner;

    // Not run by SetUp: each test calls it with the press callback and width it needs. The
    // selector is selected so that keys reach it, and the refresh settles the first drawing, so a
    // later redraw request must come from the test's own action.
    void plate(GuiSelectPressCb press = nullptr, int32_t w = 5)
    {
        LabelDesc d{};
        d.font = FONT_NORMAL;
        d.style = LABEL_CENTER;
        GUI_CreateTextSelectPlate(&sel, 4, 3, w, 1, &d, press, select_cb, &owner);
        GUI_CreateButton(&other, 0, 8, BUTTON_TYPE_PLAIN, nullptr, nullptr, "b");
        GUI_SetSelected(&sel.header);
        GUI_RefreshScreen();
    }
};

TEST_F(TextSelectTest, AShortPressStepsOnceOnTheRelease)
{
    plate();
    down(BUT_RIGHT);
    EXPECT_TRUE(owner.steps.empty()) << "nothing on the press";
    EXPECT_EQ(sel.state, TEXTSEL_RIGHT);
    // 300 ms still counts as a short press, so the release gives the small step 1.
    run(300);
    up(BUT_RIGHT);
    EXPECT_EQ(owner.steps, std::vector<int>{1});
    key(BUT_LEFT);
    key(BUT_LEFT);
    EXPECT_EQ(owner.steps, (std::vector<int>{1, -1, -1}));
    // 50 + 1 - 1 - 1.
    EXPECT_EQ(owner.value, 49);
    EXPECT_EQ(sel.state, TEXTSEL_IDLE);
    GUI_RefreshScreen();
    EXPECT_EQ(row(3, 3, 7), "[49   ]") << "no press callback: the square marks";
}

TEST_F(TextSelectTest, AHeldKeyTakesLargeStepsAtTheLongPressRateAndNotOnRelease)
{
    plate();
    down(BUT_RIGHT);
    run(BUTTON_LONGPRESS_DELAY_MS);
    // The limit is exclusive: the first large step comes 1 ms after the delay, and later ones
    // follow at whole repeat periods from there.
    EXPECT_TRUE(owner.steps.empty()) << "held for exactly the delay: not yet";
    run(1);
    EXPECT_EQ(owner.steps, std::vector<int>{2});
    run(BUTTON_LONGPRESS_REPEAT_MS - 1);
    EXPECT_EQ(owner.steps.size(), 1u);
    run(1);
    EXPECT_EQ(owner.steps, (std::vector<int>{2, 2}));
    run(2 * BUTTON_LONGPRESS_REPEAT_MS);
    up(BUT_RIGHT);
    EXPECT_EQ(owner.steps, (std::vector<int>{2, 2, 2, 2}));
    // Four large steps of 10 from 50; a fifth on the release would have made it 100.
    EXPECT_EQ(owner.value, 90);
    EXPECT_EQ(sel.state, TEXTSEL_IDLE);
    // The next short press steps again.
    key(BUT_LEFT);
    EXPECT_EQ(owner.steps.back(), -1);
}

TEST_F(TextSelectTest, EnterRunsThePressCallbackOnRelease)
{
    plate(press_cb);
    down(BUT_ENTER);
    EXPECT_EQ(owner.presses, 0);
    EXPECT_EQ(sel.state, TEXTSEL_CENTRE);
    // The selector stays the touched object between press and release, and the release must clear
    // it again.
    EXPECT_EQ(objTOUCHED, &sel.header);
    up(BUT_ENTER);
    EXPECT_EQ(owner.presses, 1);
    EXPECT_TRUE(owner.steps.empty());
    EXPECT_EQ(objTOUCHED, nullptr);
}

TEST_F(TextSelectTest, EnterWithoutAPressCallbackDoesNothing)
{
    plate();
    key(BUT_ENTER);
    EXPECT_EQ(owner.presses, 0);
    EXPECT_TRUE(owner.steps.empty());
}

TEST_F(TextSelectTest, ADisabledSelectorDoesNotStepButStillRunsItsPressCallback)
{
    plate(press_cb);
    GUI_TextSelectEnable(&sel.header, false);
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&sel.header));
    // Enter lands on the centre of a selector five wide, which disabling leaves working.
    key(BUT_ENTER);
    EXPECT_TRUE(owner.steps.empty());
    EXPECT_EQ(owner.presses, 1);
    // Its ends take no steps, so Right lands on the press as well.
    key(BUT_RIGHT);
    EXPECT_TRUE(owner.steps.empty());
    EXPECT_EQ(owner.presses, 2);
}

TEST_F(TextSelectTest, NarrowSelectorsTakeEnterAsAnEnd)
{
    plate(press_cb, 1);
    key(BUT_ENTER);
    EXPECT_EQ(owner.steps, std::vector<int>{-1}) << "width 1: Enter is Left";
    // The selector is created again in the same record, but owner is not reset, so the log still
    // begins with the -1 from width 1.
    plate(press_cb, 2);
    key(BUT_ENTER);
    EXPECT_EQ(owner.steps, (std::vector<int>{-1, 1})) << "width 2: Enter is Right";
    EXPECT_EQ(owner.presses, 0);
}

TEST_F(TextSelectTest, TheEditingMarksShowStateAndSelection)
{
    // Angle marks mean a press callback, square ones none, and round ones a disabled selector that
    // can still be pressed. With neither, the end cells are not drawn and selection shows as the ]
    // before the text.
    struct Case {
        bool enabled, press, selected;
        const char *shows;  // x - 1 .. x + w
    } cases[] = {
        {true, true, true, "<50   >"},   {true, true, false, " 50    "},   {true, false, true, "[50   ]"},
        {true, false, false, " 50    "}, {false, true, true, "(50   )"},   {false, true, false, " 50    "},
        {false, false, true, ".]50  ."}, {false, false, false, ".50   ."},
    };
    for (const Case &c : cases) {
        // gtest runs SetUp once per test, not per loop turn, so it is called by hand to start each
        // case afresh, with owner back at 50.
        SetUp();
        owner = Owner{};
        LabelDesc d{};
        d.font = FONT_NORMAL;
        GUI_CreateTextSelectPlate(&sel, 4, 3, 5, 1, &d, c.press ? press_cb : nullptr, select_cb, &owner);
        GUI_TextSelectEnable(&sel.header, c.enabled);
        if (c.selected)
            GUI_SetSelected(&sel.header);
        // Dots tell cells that were never drawn from cells drawn blank.
        fill_screen('.');
        GUI_RefreshScreen();
        std::string expected = c.shows;
        EXPECT_EQ(row(3, 3, 7), expected)
            << "enabled " << c.enabled << " press " << c.press << " selected " << c.selected;
    }
}

TEST_F(TextSelectTest, EnablingPressSetsThePlatesStyleWithoutARedraw)
{
    plate();
    EXPECT_EQ(sel.desc.style, LABEL_CENTER);
    GUI_TextSelectEnablePress(&sel.header, true);
    EXPECT_EQ(sel.desc.style, TEXTSEL_PRESS_STYLE);
    EXPECT_TRUE(sel.enable & TEXTSEL_PRESS_ENABLED);
    EXPECT_FALSE(GUI_ObjectNeedsRedraw(&sel.header));
    GUI_TextSelectEnablePress(&sel.header, false);
    // Switching press off must bring back the style given at creation, not a fixed default.
    EXPECT_EQ(sel.desc.style, LABEL_CENTER);
}

TEST_F(TextSelectTest, ACreatorClearsStaleFlagsOfItsRecord)
{
    // Leftovers as from an earlier use of the record; they are set before plate() so that only the
    // creator can clear them.
    sel.header.flags = OBJ_HIDDEN | OBJ_MODAL;
    sel.state = TEXTSEL_LONGPRESS | TEXTSEL_RIGHT;
    plate();
    EXPECT_FALSE(GUI_IsHidden(&sel.header));
    EXPECT_EQ(GUI_IsModal(), nullptr);
    EXPECT_EQ(sel.state, TEXTSEL_IDLE);
    EXPECT_EQ(sel.repeat, UINT32_MAX);
}

TEST_F(TextSelectTest, ASourceSelectorTakesInputOnlyWhileSelected)
{
    LabelDesc d{};
    GUI_CreateTextSourcePlate(&sel, 4, 3, 5, 1, &d, nullptr, select_cb, input_cb, &owner);
    GUI_RefreshScreen();
    GUI_HandleInput(3, -10000);
    EXPECT_TRUE(owner.inputs.empty());
    GUI_SetSelected(&sel.header);
    GUI_RefreshScreen();
    // Just this input is logged: the one sent before the selection was dropped, not queued. The
    // refresh before it means the redraw checked below was requested by the input.
    GUI_HandleInput(3, -10000);
    ASSERT_EQ(owner.inputs.size(), 1u);
    EXPECT_EQ(owner.inputs[0], (std::pair<unsigned, int32_t>{3, -10000}));
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(&sel.header));
}

TEST_F(TextSelectTest, ImageSelectorsExistWithoutPictures)
{
    GUI_CreateTextSelect(&sel, 2, 2, TEXTSELECT_WIDE, press_cb, select_cb, &owner);
    EXPECT_EQ(sel.header.box.width, 2);
    // With no picture to measure the height is 0, and the final refresh must cope with such a box.
    EXPECT_EQ(sel.header.box.height, 0);
    EXPECT_TRUE(sel.header.flags & OBJ_TRANSPARENT);
    EXPECT_EQ(sel.repeat, 0u);
    GUI_RefreshScreen();
}

}  // namespace
