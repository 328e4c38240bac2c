#include <gtest/gtest.h>

#include "config/tx.h"
#include "display/lcd.h"
#include "platform/emu_state.h"
#include "platform/sim/sim.h"

namespace {

EmuKeyEvent letter(char c, bool shift = false)
{
    int text = shift && c >= 'a' && c <= 'z' ? c - 32 : c;
    return {text, c, shift};
}

void press(const EmuKeyEvent &ev)
{
    EMU_KeyDown(ev);
    EMU_KeyUp(ev);
}

class EmuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EMU_Reset();
        Transmitter.mode = MODE_2;
        set_stick_positions();
        SPITouch_Calibrate(65536, 65536, 0, 0);
    }
};

constexpr uint32_t bit(int button)
{
    return 1u << (button - 1);
}

TEST_F(EmuTest, ShiftedLettersAreTrimButtonsPlainLettersMoveSticks)
{
    EMU_KeyDown(letter('q', true));
    EXPECT_EQ(bit(2), ScanButtons()) << "Shift+q is TRIMLV+";
    EXPECT_EQ(-10000, CHAN_ReadInput(2)) << "the stick must not move";
    EMU_KeyUp(letter('q', true));
    EXPECT_EQ(0u, ScanButtons());

    press(letter('q'));
    EXPECT_EQ(-8000, CHAN_ReadInput(2));
    EXPECT_EQ(0u, ScanButtons());

    // Caps Lock gives the upper-case text without Shift: still the button.
    EmuKeyEvent caps = {'Q', 'q', false};
    EMU_KeyDown(caps);
    EXPECT_EQ(bit(2), ScanButtons());
    EMU_KeyUp(caps);
}

// Shift pressed, q pressed (TRIMLV+), Shift released while q is held: the
// toolkit hands Shift's events the text of the last press ("Q"), which must
// neither press nor release that button; q's own release does.
TEST_F(EmuTest, ShiftReleaseLeavesAHeldShiftedButton)
{
    const EmuKeyEvent shift_down = {0, EMU_KEY_SHIFT_L, true};
    const EmuKeyEvent shift_up_stale = {'Q', EMU_KEY_SHIFT_L, true};
    const EmuKeyEvent shift_r_stale = {'Q', 0xffe2, false};
    EMU_KeyDown(shift_down);
    EMU_KeyDown(letter('q', true));
    EXPECT_EQ(bit(2), ScanButtons());
    EMU_KeyUp(shift_up_stale);
    EXPECT_EQ(bit(2), ScanButtons()) << "q is still down";
    EMU_KeyDown(shift_r_stale);
    EMU_KeyUp(shift_r_stale);
    EXPECT_EQ(bit(2), ScanButtons()) << "a modifier presses and releases nothing";
    EMU_KeyUp(letter('q', false));  // released after Shift: plain text now
    EXPECT_EQ(0u, ScanButtons());
}

TEST_F(EmuTest, EveryButtonKey)
{
    struct {
        EmuKeyEvent ev;
        int button;
    } const cases[] = {
        {letter('a', true), 1},           {letter('q', true), 2},           {letter('d', true), 3},
        {letter('e', true), 4},           {letter('s', true), 5},           {letter('w', true), 6},
        {letter('f', true), 7},           {letter('r', true), 8},           {{0, EMU_KEY_LEFT, false}, 9},
        {{0, EMU_KEY_RIGHT, false}, 10},  {{0, EMU_KEY_DOWN, false}, 11},   {{0, EMU_KEY_UP, false}, 12},
        {{0, EMU_KEY_RETURN, false}, 13}, {{0, EMU_KEY_ESCAPE, false}, 14},
    };
    for (const auto &c : cases) {
        EMU_KeyDown(c.ev);
        EXPECT_EQ(bit(c.button), ScanButtons()) << "button " << c.button;
        EMU_KeyUp(c.ev);
        EXPECT_EQ(0u, ScanButtons());
    }
}

TEST_F(EmuTest, ReleaseAfterShiftChangedClearsTheBitItSet)
{
    EMU_KeyDown(letter('e', true));
    EXPECT_EQ(bit(4), ScanButtons());
    EMU_KeyUp(letter('e', false));  // Shift let go first
    EXPECT_EQ(0u, ScanButtons());
}

TEST_F(EmuTest, LosingFocusReleasesAllButtons)
{
    EMU_KeyDown({0, EMU_KEY_UP, false});
    EMU_KeyDown(letter('a', true));
    EMU_FocusLost();
    EXPECT_EQ(0u, ScanButtons());
}

TEST_F(EmuTest, SticksStopAtTheirEnds)
{
    for (int i = 0; i < 11; i++)
        press(letter('d'));
    EXPECT_EQ(-10000, CHAN_ReadInput(3));
    for (int i = 0; i < 15; i++)
        press(letter('e'));
    EXPECT_EQ(10000, CHAN_ReadInput(3));
    press(letter('r'));
    EXPECT_EQ(2000, CHAN_ReadInput(1));
    press(letter('s'));
    EXPECT_EQ(-2000, CHAN_ReadInput(4));
}

TEST_F(EmuTest, SwitchPositions)
{
    EXPECT_EQ(10000, CHAN_ReadInput(10));
    const int fmode_after_press[3] = {11, 12, 10};
    for (int expected : fmode_after_press) {
        press(letter('n'));
        for (int input = 10; input <= 12; input++)
            EXPECT_EQ(input == expected ? 10000 : -10000, CHAN_ReadInput(input));
    }
    press(letter('x'));
    EXPECT_EQ(-10000, CHAN_ReadInput(6));
    EXPECT_EQ(10000, CHAN_ReadInput(7));
    press(letter('z'));
    EXPECT_EQ(10000, CHAN_ReadInput(17));
    press(letter('v'));
    EXPECT_EQ(10000, CHAN_ReadInput(19));
    EXPECT_EQ(gui.switches[1], gui.switches[3]);
    press(letter('b'));
    EXPECT_EQ(10000, CHAN_ReadInput(14));
    // Keys of switches this transmitter does not read change no input.
    int before[26];
    for (int i = 1; i <= 25; i++)
        before[i] = CHAN_ReadInput(i);
    press(letter('c'));
    press(letter('m'));
    press(letter(','));
    for (int i = 1; i <= 25; i++)
        EXPECT_EQ(before[i], CHAN_ReadInput(i));
    EXPECT_EQ(0, CHAN_ReadInput(5));
    EXPECT_EQ(0, CHAN_ReadInput(26));
}

TEST_F(EmuTest, SwitchCountersWrapAtSix)
{
    for (int i = 0; i < 6; i++)
        press(letter('n'));
    EXPECT_EQ(0, gui.switches[6]);
}

TEST_F(EmuTest, PowerKeys)
{
    EXPECT_EQ(0, gui.powerdown);
    press({'\'', '\'', false});
    EXPECT_EQ(1, gui.powerdown);
    EMU_Reset();
    press({'\\', '\\', false});
    EXPECT_EQ(1, gui.powerdown);
}

TEST_F(EmuTest, RestPositionsFollowTheStickMode)
{
    struct {
        Mode mode;
        int throttle_input;
    } const cases[] = {{MODE_1, 3}, {MODE_2, 2}, {MODE_3, 3}, {MODE_4, 2}};
    for (const auto &c : cases) {
        Transmitter.mode = c.mode;
        set_stick_positions();
        for (int input = 1; input <= 4; input++)
            EXPECT_EQ(input == c.throttle_input ? -10000 : 0, CHAN_ReadInput(input)) << "mode " << c.mode;
    }
}

TEST_F(EmuTest, TouchIsClampedToTheImageAndCalibrated)
{
    EMU_Touch(100, 10);  // above the image
    EXPECT_EQ(1, SPITouch_IRQ());
    EXPECT_EQ(100, SPITouch_GetCoords().x);
    EXPECT_EQ(0, SPITouch_GetCoords().y);
    EMU_Touch(500, IMAGE_YPOS + 50);  // right of it
    EXPECT_EQ(287, SPITouch_GetCoords().x);
    EXPECT_EQ(50, SPITouch_GetCoords().y);
    EMU_TouchRelease();
    EXPECT_EQ(0, SPITouch_IRQ());

    // Large scales must not overflow on the way.
    SPITouch_Calibrate(2 * 65536, 65536 / 2, 10, -5);
    EMU_Touch(287, IMAGE_YPOS + 215);
    EXPECT_EQ(584, SPITouch_GetCoords().x);
    EXPECT_EQ(102, SPITouch_GetCoords().y);
    SPITouch_Calibrate(30000 * 65536, 65536, 0, 0);
    EMU_Touch(287, IMAGE_YPOS);
    EXPECT_EQ(static_cast<uint16_t>(30000LL * 287), SPITouch_GetCoords().x);
}

TEST(SwitchConfig, TextsSetTheIgnoredSources)
{
    struct {
        const char *text;
        uint32_t mask;
    } const cases[] = {
        {"3x2", 0},      {"2x2", 0x2400000}, {"3x1", 0x3800000},
        {"", 0x3F00000}, {"3X2", 0x3F00000}, {"none", 0x3F00000},
    };
    for (const auto &c : cases) {
        CHAN_SetSwitchCfg(c.text);
        EXPECT_EQ(c.mask, Transmitter.ignore_src) << c.text;
    }
}

TEST(DrawWindow, PixelsAdvanceWrapAndStayInsideTheImage)
{
    EMU_Reset();
    // A 2 x 2 window in the bottom-right corner, drawn top-down.
    LCD_DrawStart(286, 214, 287, 215, 0);
    // Colour 0 draws unlit (blue), any other colour lit (white).
    const unsigned colours[4] = {0, 0x07E0, 0x001F, 0xFFFF};
    for (unsigned c : colours)
        LCD_DrawPixel(c);
    EXPECT_EQ(0x00, gui.image[214][286 * 3 + 0]);
    EXPECT_EQ(0xFF, gui.image[214][287 * 3 + 1]);
    EXPECT_EQ(0xFF, gui.image[215][286 * 3 + 0]);
    EXPECT_EQ(0xFF, gui.image[215][287 * 3 + 0]);
    // Past the last row nothing is written.
    LCD_DrawPixel(0xFFFF);
    EXPECT_EQ(216, gui.y);

    // Bottom-up drawing starts at the last row and moves up.
    LCD_DrawStart(0, 10, 0, 11, 1);
    LCD_DrawPixel(0xFFFF);
    EXPECT_EQ(0xFF, gui.image[11][0]);
    EXPECT_EQ(10, gui.y);
    LCD_DrawPixelXY(300, 5, 0xFFFF);  // off the image: ignored
    LCD_DrawStop();
    EXPECT_EQ(1, changed);
    LCD_ForceUpdate();
    EXPECT_EQ(0, changed);
}

}  // namespace

// A joystick sets the stick inputs at full resolution; a stick key takes
// its input back and steps on from the nearest key position; the axis
// retakes it only once it moved 2 %; when the joystick goes, the keys'
// positions hold again.
TEST_F(EmuTest, JoystickHoldsStickInputsUntilAKeyMovesThem)
{
    EMU_SetStickInput(2, 1234);
    EMU_SetStickInput(3, -9999);
    EMU_SetStickInput(4, 20000);
    EXPECT_EQ(1234, CHAN_ReadInput(2));
    EXPECT_EQ(-9999, CHAN_ReadInput(3));
    EXPECT_EQ(10000, CHAN_ReadInput(4)) << "limited to +100 %";
    EXPECT_EQ(0, CHAN_ReadInput(1)) << "an input the joystick never moved stays on its keys";
    EMU_SetStickInput(0, 5000);
    EMU_SetStickInput(5, 5000);
    EXPECT_EQ(0, CHAN_ReadInput(5));

    // 1234 is nearest key position 6 (+20 %); q steps it to 7.
    press(letter('q'));
    EXPECT_EQ(4000, CHAN_ReadInput(2));
    EMU_SetStickInput(2, 1234 + 199);
    EXPECT_EQ(4000, CHAN_ReadInput(2)) << "jitter must not take the input from its keys";
    EMU_SetStickInput(2, 1234 - 200);
    EXPECT_EQ(1034, CHAN_ReadInput(2));
    // Another input's key leaves the joystick's inputs alone.
    press(letter('r'));
    EXPECT_EQ(2000, CHAN_ReadInput(1));
    EXPECT_EQ(-9999, CHAN_ReadInput(3));
    press(letter('e'));
    EXPECT_EQ(-8000, CHAN_ReadInput(3)) << "-99.99 % is nearest the lowest key position";

    EMU_ReleaseStickInputs();
    EXPECT_EQ(4000, CHAN_ReadInput(2)) << "back on the key position";
    EXPECT_EQ(-8000, CHAN_ReadInput(3));
    EXPECT_EQ(0, CHAN_ReadInput(4));
    EMU_SetStickInput(2, 4050);
    EXPECT_EQ(4050, CHAN_ReadInput(2)) << "a joystick plugged in again takes over at once";
}
