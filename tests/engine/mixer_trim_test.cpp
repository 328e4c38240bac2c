// Trims: values, switch positions, button clicks, long presses and tones.
#include <gtest/gtest.h>

#include <cstring>

#include "config/model.h"
#include "config/tx.h"
#include "engine/buttons.h"
#include "engine/mixer.h"
#include "platform/emu_state.h"
#include "platform/sim/sim.h"
#include "platform/sim/sound_capture.h"
#include "platform/sound.h"
#include "tests/engine/mixer_fixture.h"

namespace {

constexpr unsigned THR = INP_THROTTLE, FMODE0 = INP_FMOD0;
constexpr unsigned TRIM_DOWN = BUT_TRIM_RV_NEG, TRIM_UP = BUT_TRIM_RV_POS;
constexpr uint32_t DOWN_BIT = BUTTON_Mask(TRIM_DOWN), UP_BIT = BUTTON_Mask(TRIM_UP);

class TrimTest : public MixerModelTest {
protected:
    // The base SetUp runs first and the trim is filled in on top of it. buttons[0] raises the
    // value and buttons[1] lowers it; step 10 makes one click move one unit.
    void SetUp() override
    {
        MixerModelTest::SetUp();
        Transmitter.volume = 7;
        Trim &t = Model.trims[0];
        t.src = THR;
        t.buttons[0] = TRIM_UP;
        t.buttons[1] = TRIM_DOWN;
        t.step = 10;
    }
    // One SIM_Step is one millisecond of virtual time, the clock that the spacing of the tones is
    // measured on.
    static void wait(unsigned ms)
    {
        for (unsigned i = 0; i < ms; i++)
            SIM_Step();
    }
};

struct ValueCase {
    uint8_t step;
    int8_t value;
    int32_t expected;
};

// The scale has 10000 as 100 %: step 5 turns value 20 into 20 × 5 × 10 = 1000. Steps 10, 25 and
// 150 all count a unit as 100, and step 0 gives no trim whatever the value is.
TEST_F(TrimTest, ValueInTheSystemScale)
{
    const ValueCase cases[] = {
        {5, 20, 1000},    // 0.5 % a unit
        {10, 20, 2000},   // 1 % a unit
        {1, -7, -70},     // 0.1 %
        {25, 20, 2000},   // coarser steps still count 1 % a unit
        {150, 20, 2000},  //
        {TRIM_ONOFF, 100, 10000},
        {0, 50, 0},
    };
    for (const ValueCase &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.step));
        Model.trims[0].step = c.step;
        Model.trims[0].value[0] = c.value;
        // The same trim is asked for by its index and by the source it acts on, and both ways must
        // agree.
        EXPECT_EQ(MIXER_GetTrimValue(0), c.expected);
        EXPECT_EQ(get_trim(THR), c.expected);
    }
    EXPECT_EQ(get_trim(THR + 1), 0);
}

TEST_F(TrimTest, SourceIsMappedThroughTheStickMode)
{
    Model.trims[0].src = 2;  // the elevator stick's trim drives throttle in mode 2
    Model.trims[0].value[0] = 10;
    Transmitter.mode = MODE_2;
    // The lookup compares sources after the mode mapping: value 10 at step 10 gives 10 × 100 =
    // 1000 on the throttle, while source 2, which the trim itself names, has none.
    EXPECT_EQ(get_trim(THR), 1000);
    EXPECT_TRUE(MIXER_SourceHasTrim(THR));
    EXPECT_FALSE(MIXER_SourceHasTrim(2));
}

TEST_F(TrimTest, SwitchPositionSelectsTheValue)
{
    Trim &t = Model.trims[0];
    // Each position gets its own value, 10 to 60, so a result tells which one was picked.
    for (int k = 0; k < 6; k++)
        t.value[k] = static_cast<int8_t>(10 * (k + 1));
    struct Case {
        uint8_t sw;
        int on;  // source that reads +10000, or 0
        int8_t expected;
    };
    // The distance from sw to the source that is on picks the value: sw 57 with source 59 on is 59
    // - 57 = 2, and value[2] is 30.
    const Case cases[] = {
        {0, FMODE0 + 2, 10},                      // no switch: value 1
        {FMODE0, FMODE0 + 1, 20},                 // position 1: value 2
        {FMODE0, 0, 10},                          // nothing on: value 1
        {FMODE0 | SRC_INVERTED, FMODE0 + 2, 30},  // the inverted bit is ignored
        {SRC_INVERTED, FMODE0, 10},               // inverted "none" is no switch
        {57, 59, 30},                             // stops at the last source
        {57, 0, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.sw} << " " << c.on);
        // All sources are put fully off, so that the one set below is the only switch position
        // that is on.
        for (auto &v : raw)
            v = -10000;
        raw[0] = 0;
        if (c.on)
            raw[c.on] = 10000;
        t.sw = c.sw;
        EXPECT_EQ(*MIXER_GetTrim(0), c.expected);
    }
    // An index past the last trim still gives a pointer that can be read, to a 0, and not a null
    // pointer.
    EXPECT_EQ(*MIXER_GetTrim(6), 0);  // no such trim
}

struct ClickCase {
    const char *name;
    uint8_t step;
    int8_t before;
    uint32_t buttons;
    unsigned flags;
    int8_t after;
};

TEST_F(TrimTest, ClicksAndLongPresses)
{
    // A long press at step 10 moves 9 units but stops where it would cross zero or pass 100: 1 - 9
    // = -8 becomes 0, and 95 + 9 = 104 becomes 100. The switch-like steps jump to fixed values
    // instead.
    const ClickCase cases[] = {
        {"step 1.0 down", 10, 3, DOWN_BIT, BUTTON_PRESS, 2},
        {"step 0.5 up", 5, 0, UP_BIT, BUTTON_PRESS, 1},
        {"step 2.5 moves 2", 25, 0, UP_BIT, BUTTON_PRESS, 2},
        {"step 2.5 long moves 22", 25, 0, UP_BIT, BUTTON_LONGPRESS, 22},
        {"step 60 moves 60", 150, 0, UP_BIT, BUTTON_PRESS, 60},
        {"stops at the end", 150, 60, UP_BIT, BUTTON_PRESS, 100},
        {"long press moves 9", 10, 0, DOWN_BIT, BUTTON_LONGPRESS, -9},
        {"stops at the centre", 10, 1, DOWN_BIT, BUTTON_LONGPRESS, 0},
        {"stops at the centre from below", 10, -5, UP_BIT, BUTTON_LONGPRESS, 0},
        {"stops at +100", 10, 95, UP_BIT, BUTTON_LONGPRESS, 100},
        {"stays at -100", 10, -100, DOWN_BIT, BUTTON_PRESS, -100},
        {"release does nothing", 10, 3, UP_BIT, BUTTON_RELEASE, 3},
        {"negative button wins", 10, 3, UP_BIT | DOWN_BIT, BUTTON_PRESS, 2},
        {"other buttons", 10, 3, BUTTON_Mask(BUT_ENTER), BUTTON_PRESS, 3},
        {"momentary press", TRIM_MOMENTARY, 0, DOWN_BIT, BUTTON_PRESS, 100},
        {"momentary release", TRIM_MOMENTARY, 100, UP_BIT, BUTTON_RELEASE, -100},
        {"momentary long press", TRIM_MOMENTARY, 100, UP_BIT, BUTTON_LONGPRESS, 100},
        {"3 pos down", TRIM_SWITCH_3POS, 0, DOWN_BIT, BUTTON_PRESS, -100},
        {"3 pos up", TRIM_SWITCH_3POS, 0, UP_BIT, BUTTON_PRESS, 100},
        {"3 pos release", TRIM_SWITCH_3POS, 100, UP_BIT, BUTTON_RELEASE, 0},
        {"on/off down", TRIM_ONOFF, 100, DOWN_BIT, BUTTON_PRESS, -100},
        {"on/off up", TRIM_ONOFF, -100, UP_BIT, BUTTON_PRESS, 100},
        {"on/off release", TRIM_ONOFF, 100, UP_BIT, BUTTON_RELEASE, 100},
        {"toggle from -100", TRIM_TOGGLE, -100, UP_BIT, BUTTON_PRESS, 100},
        {"toggle from 100", TRIM_TOGGLE, 100, DOWN_BIT, BUTTON_PRESS, -100},
        {"toggle from 0", TRIM_TOGGLE, 0, UP_BIT, BUTTON_PRESS, -100},
        {"toggle release", TRIM_TOGGLE, 100, UP_BIT, BUTTON_RELEASE, 100},
    };
    for (const ClickCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Step and value are set anew each time, so no case depends on the one before it.
        Model.trims[0].step = c.step;
        Model.trims[0].value[0] = c.before;
        MIXER_UpdateTrim(c.buttons, c.flags);
        EXPECT_EQ(Model.trims[0].value[0], c.after);
    }
}

TEST_F(TrimTest, TrimWithoutButtonsIsNeverAddressed)
{
    Model.trims[1].src = 1;
    Model.trims[1].step = 10;
    // 0 stands for no button, so this trim must stay still even when the mask below has every bit
    // set.
    Model.trims[1].buttons[0] = 0;
    Model.trims[1].buttons[1] = 0;
    Model.trims[2].buttons[0] = 200;  // not a button
    Model.trims[2].step = 10;
    // The full mask presses both buttons of trim 0, and the down button wins, hence its -1. A
    // nonzero result says that a trim used the press; the ENTER call below gets 0 because none
    // did.
    EXPECT_NE(MIXER_UpdateTrim(0xFFFFFFFF, BUTTON_PRESS), 0u);
    EXPECT_EQ(Model.trims[1].value[0], 0);
    EXPECT_EQ(Model.trims[2].value[0], 0);
    EXPECT_EQ(Model.trims[0].value[0], -1);
    EXPECT_EQ(MIXER_UpdateTrim(BUTTON_Mask(BUT_ENTER), BUTTON_PRESS), 0u);
}

// Holding the button: the trim stops at the centre, and the long press is
// cut so that it does not carry on past it.
TEST_F(TrimTest, HoldingStopsAtTheCentre)
{
    // The press itself moves 2 to 1. The first long press would reach 1 - 9 = -8, but stops at 0.
    Model.trims[0].value[0] = 2;
    MIXER_RegisterTrimButtons();
    gui.buttons = DOWN_BIT;
    BUTTON_Handler();
    EXPECT_EQ(Model.trims[0].value[0], 1);
    // This lasts well beyond the first long press, so a repeat that was not cut off would show as
    // a value below 0.
    for (int ms = 0; ms < 1500; ms++) {
        BUTTON_Handler();
        SIM_Step();
    }
    EXPECT_EQ(Model.trims[0].value[0], 0);
    // The handler has to see the button up before the next call can count as a new press.
    gui.buttons = 0;
    BUTTON_Handler();
    // A new press moves on.
    gui.buttons = DOWN_BIT;
    BUTTON_Handler();
    EXPECT_EQ(Model.trims[0].value[0], -1);
    gui.buttons = 0;
    BUTTON_Handler();
}

TEST_F(TrimTest, HoldingRepeatsUntilTheEnd)
{
    // The press gives 81, and long presses of 9 then give 90, 99 and 100 instead of 108, so the
    // hold must repeat at least three times within the second.
    Model.trims[0].value[0] = 80;
    MIXER_RegisterTrimButtons();
    gui.buttons = UP_BIT;
    BUTTON_Handler();
    EXPECT_EQ(Model.trims[0].value[0], 81);
    for (int ms = 0; ms < 1000; ms++) {
        SIM_Step();
        BUTTON_Handler();
    }
    EXPECT_EQ(Model.trims[0].value[0], 100);
    gui.buttons = 0;
    BUTTON_Handler();
}

// The trim handler takes the press, so the release comes back to it.
TEST_F(TrimTest, MomentaryTrimThroughTheButtonChain)
{
    Model.trims[0].step = TRIM_MOMENTARY;
    // Starting at the released position makes both the press and the release visible as a change.
    Model.trims[0].value[0] = -100;
    MIXER_RegisterTrimButtons();
    gui.buttons = UP_BIT;
    BUTTON_Handler();
    EXPECT_EQ(Model.trims[0].value[0], 100);
    gui.buttons = 0;
    BUTTON_Handler();
    EXPECT_EQ(Model.trims[0].value[0], -100);
}

TEST_F(TrimTest, TonesAtMostEvery150Milliseconds)
{
    SOUND_Init();  // the headless buzzer records the notes it starts
    // The steps run in order and build on each other: the trim's value and the time of the last
    // tone carry over. wait_ms passes before the call.
    struct Step {
        unsigned wait_ms;
        uint32_t buttons;
        unsigned flags;
        unsigned freq;  // 0: no tone
    };
    // The calls come at 0, 50, 200, 210, 220 and 360 ms. The last one sounds because 150 ms have
    // passed since the tone at 210; the silent change at 220, only 140 ms before, does not restart
    // the wait.
    const Step steps[] = {
        {0, UP_BIT, BUTTON_PRESS, 1300},          // 0 -> 1, away from the centre
        {50, UP_BIT, BUTTON_PRESS, 0},            // 1 -> 2, too soon
        {150, DOWN_BIT, BUTTON_PRESS, 1000},      // 2 -> 1, towards the centre
        {10, DOWN_BIT, BUTTON_PRESS, 3951},       // 1 -> 0: the centre always sounds
        {10, DOWN_BIT, BUTTON_LONGPRESS, 0},      // 0 -> -9, too soon
        {140, DOWN_BIT, BUTTON_LONGPRESS, 1180},  // -9 -> -18
    };
    for (const Step &s : steps) {
        wait(s.wait_ms);
        // The count is taken before the call, because the last tone stays readable and would
        // otherwise pass for a new one.
        unsigned before = SIM_LastTone().starts;
        MIXER_UpdateTrim(s.buttons, s.flags);
        SCOPED_TRACE(testing::Message()
                     << "at " << SIM_Elapsed() << " value " << int{Model.trims[0].value[0]});
        if (!s.freq) {
            EXPECT_EQ(SIM_LastTone().starts, before);
            continue;
        }
        EXPECT_EQ(SIM_LastTone().starts, before + 1);
        EXPECT_EQ(SIM_LastTone().frequency, s.freq);
        EXPECT_EQ(SIM_LastTone().volume, 70u);
        EXPECT_EQ(SIM_LastTone().duration_ms, 100u);
    }
}

}  // namespace
