#include "platform/emu_state.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "config/tx.h"
#include "display/lcd.h"
#include "engine/inputs.h"
#include "platform/clock.h"
#include "platform/host.h"

EmuState gui;
int32_t calibration[4] = {65536, 65536, 0, 0};
const char *const tx_stick_names[4] = {"RIGHT_H", "LEFT_V", "RIGHT_V", "LEFT_H"};
uint8_t changed;

namespace {

int (*close_save)();

// The panel's two pixel colours (RGB).
constexpr uint8_t background[3] = {0x00, 0x00, 0xFF};
constexpr uint8_t foreground[3] = {0xFF, 0xFF, 0xFF};

// Pixel rows written a row at a time: a whole row of each colour, and the
// 16 patterns of four pixels, bit i lit for pixel i.
using RgbRow = std::array<uint8_t, LCD_WIDTH * 3>;
constexpr RgbRow rgb_row(const uint8_t *rgb)
{
    RgbRow row{};
    for (size_t i = 0; i < row.size(); i++)
        row[i] = rgb[i % 3];
    return row;
}
constexpr RgbRow background_row = rgb_row(background), foreground_row = rgb_row(foreground);
using RgbQuad = std::array<uint8_t, 12>;
constexpr std::array<RgbQuad, 16> rgb_quads = [] {
    std::array<RgbQuad, 16> quads{};
    for (unsigned bits = 0; bits < 16; bits++) {
        for (unsigned i = 0; i < 12; i++)
            quads[bits][i] = ((bits >> (i / 3)) & 1) ? foreground[i % 3] : background[i % 3];
    }
    return quads;
}();
static_assert(rgb_quads[5][0] == foreground[0] && rgb_quads[5][3] == background[0] &&
              rgb_quads[5][8] == foreground[2]);

// Pixels left in the cursor's row of the drawing window when all of them
// lie on the image; 0 otherwise (the caller then goes pixel by pixel).
unsigned row_on_image()
{
    if (gui.x > gui.xend || gui.y >= LCD_HEIGHT || gui.xend >= LCD_WIDTH)
        return 0;
    return static_cast<unsigned>(gui.xend - gui.x + 1);
}

// The part of the image drawn since the window last showed it (inclusive
// bounds; empty when x0 > x1), so that only that part is sent again.
struct Area {
    unsigned x0 = LCD_WIDTH, y0 = LCD_HEIGHT, x1 = 0, y1 = 0;
};
Area changed_area;

void mark_changed(unsigned x0, unsigned y0, unsigned x1, unsigned y1)
{
    x1 = std::min<unsigned>(x1, LCD_WIDTH - 1);
    y1 = std::min<unsigned>(y1, LCD_HEIGHT - 1);
    if (x0 > x1 || y0 > y1)
        return;
    Area &a = changed_area;
    a = {std::min(a.x0, x0), std::min(a.y0, y0), std::max(a.x1, x1), std::max(a.y1, y1)};
}

// The cursor moved on by `n` pixels of its row (n up to the row's end).
void advance_in_row(unsigned n)
{
    gui.x = static_cast<uint16_t>(gui.x + n);
    if (gui.x > gui.xend) {
        gui.x = gui.xstart;
        gui.y = static_cast<uint16_t>(gui.y + gui.dir);
    }
}

// Position in this list = bit in gui.buttons = button number - 1.
constexpr int button_keys[] = {
    'A',
    'Q',
    'D',
    'E',
    'S',
    'W',
    'F',
    'R',
    EMU_KEY_LEFT,
    EMU_KEY_RIGHT,
    EMU_KEY_DOWN,
    EMU_KEY_UP,
    EMU_KEY_RETURN,
    EMU_KEY_ESCAPE,
};

enum KeyAction { ANALOG_UP, ANALOG_DOWN, SWITCH_CYCLE };
struct KeyBinding {
    int key;
    KeyAction action;
    int index;  // analog or switch counter
};
// Matched against the key code after the buttons have had their turn. The buttons use capital
// letters, so a plain q steps an analog while Shift+Q presses a button.
constexpr KeyBinding keyboard_table[] = {
    {'q', ANALOG_UP, 2},    {'a', ANALOG_DOWN, 2},  {'w', ANALOG_UP, 1},    {'s', ANALOG_DOWN, 1},
    {'e', ANALOG_UP, 0},    {'d', ANALOG_DOWN, 0},  {'r', ANALOG_UP, 3},    {'f', ANALOG_DOWN, 3},
    {'o', ANALOG_UP, 4},    {'l', ANALOG_DOWN, 4},  {'p', ANALOG_UP, 5},    {';', ANALOG_DOWN, 5},
    {'t', ANALOG_UP, 6},    {'g', ANALOG_DOWN, 6},  {'y', ANALOG_UP, 7},    {'h', ANALOG_DOWN, 7},
    {'u', ANALOG_UP, 8},    {'j', ANALOG_DOWN, 8},  {'i', ANALOG_UP, 9},    {'k', ANALOG_DOWN, 9},
    {'x', SWITCH_CYCLE, 0}, {'v', SWITCH_CYCLE, 1}, {'c', SWITCH_CYCLE, 2}, {'z', SWITCH_CYCLE, 4},
    {'b', SWITCH_CYCLE, 5}, {'n', SWITCH_CYCLE, 6}, {'m', SWITCH_CYCLE, 7}, {',', SWITCH_CYCLE, 8},
};
constexpr int ANALOG_MAX = 10;
// Six is a multiple of both 2 and 3, so the wrap from 5 to 0 breaks neither the two-position nor
// the three-position cycle.
constexpr int SWITCH_COUNTS = 6;
constexpr int ANALOG_STEP = 2000;  // one key step on the ±10000 scale
// The key positions (gui.analogs) behind stick inputs 1..4.
constexpr int stick_analog[4] = {3, 2, 0, 1};
// How far a joystick axis must move to take an input back from its keys.
constexpr int32_t JOYSTICK_RETAKE = 200;

// Which button bit each held physical key set, so that its release clears
// that bit even if Shift changed in between.
struct HeldKey {
    int code;
    int bit;
};
HeldKey held_keys[16];

// Updates an existing entry first, so a repeated key down keeps one entry per code. Code 0 marks a
// free entry. When all 16 are taken the key isn't recorded, and EMU_KeyUp falls back to looking
// the button up.
void remember_held(int code, int bit)
{
    for (HeldKey &h : held_keys) {
        if (h.code == code) {
            h.bit = bit;
            return;
        }
    }
    for (HeldKey &h : held_keys) {
        if (h.code == 0) {
            h = {code, bit};
            return;
        }
    }
}

int take_held(int code)
{
    for (HeldKey &h : held_keys) {
        if (h.code == code && code != 0) {
            int bit = h.bit;
            h = {0, 0};
            return bit;
        }
    }
    return -1;
}

// The typed character is tried before the key code, so the code matters only where the text is
// absent or names no button.
int lookup_button(const EmuKeyEvent &ev)
{
    int bit = ev.text ? get_button(ev.text, ev.shift) : -1;
    if (bit < 0)
        bit = get_button(ev.code, ev.shift);
    return bit;
}

// Shift and the other modifiers are never buttons. Their events carry the
// stale text of the last key pressed, which must not press or release the
// button of that key.
bool is_modifier(const EmuKeyEvent &ev)
{
    // Relies on the modifier codes forming one unbroken range from EMU_KEY_SHIFT_L to
    // EMU_KEY_HYPER_R.
    return ev.code >= EMU_KEY_SHIFT_L && ev.code <= EMU_KEY_HYPER_R;
}

bool is_power_key(const EmuKeyEvent &ev)
{
    return ev.text == '\\' || ev.text == '\'' || ev.code == '\\' || ev.code == '\'';
}

// The three-position switch positions read from a press counter.
int32_t three_position(int32_t counter, int position)
{
    return counter % 3 == position ? 10000 : -10000;
}

// Gives 10000 for the position the counter is on and -10000 for the other. Counter 4 is even, so
// position 0 reads 10000 and position 1 reads -10000.
int32_t two_position(int32_t counter, int position)
{
    bool even = counter % 2 == 0;
    return (position == 0) == even ? 10000 : -10000;
}

int32_t analog(int index)
{
    // Maps the key steps 0 to 10 onto -10000 to 10000, with step 5 at the centre, 0.
    return gui.analogs[index] * ANALOG_STEP - 10000;
}

int32_t stick_input(int input)
{
    if (gui.stick_joystick & (1u << (input - 1)))
        return gui.stick_values[input - 1];
    return analog(stick_analog[input - 1]);
}

// A stick key takes its input from the joystick: the key position becomes
// the one nearest the joystick's value, so the key steps on from there.
void take_from_joystick(int analog_index)
{
    for (int i = 0; i < 4; i++) {
        if (stick_analog[i] != analog_index || !(gui.stick_joystick & (1u << i)))
            continue;
        gui.stick_joystick = static_cast<uint8_t>(gui.stick_joystick & ~(1u << i));
        // Adding half a step rounds to the nearest one: a joystick value of 3100 gives 14100 /
        // 2000 = 7, which reads as 4000. The ends -10000 and 10000 give 0 and 10, so the result
        // stays within the key range.
        gui.analogs[analog_index] = (gui.stick_values[i] + 10000 + ANALOG_STEP / 2) / ANALOG_STEP;
    }
}

}  // namespace

void EMU_Reset()
{
    memset(&gui, 0, sizeof(gui));
    memset(held_keys, 0, sizeof(held_keys));
}

// Returns the bit number, or -1 if the key is no button. Shift turns a lower-case letter into its
// capital (32 lower in ASCII), so q with Shift is bit 1 and without it -1.
int get_button(int key, bool shift)
{
    if (shift && key >= 'a' && key <= 'z')
        key -= 32;
    for (unsigned i = 0; i < std::size(button_keys); i++) {
        if (button_keys[i] == key)
            return static_cast<int>(i);
    }
    return -1;
}

void EMU_KeyDown(const EmuKeyEvent &ev)
{
    if (is_modifier(ev))
        return;
    int bit = lookup_button(ev);
    if (bit >= 0) {
        gui.buttons |= 1u << bit;
        remember_held(ev.code, bit);
        return;
    }
    if (is_power_key(ev)) {
        gui.powerdown = 1;
        return;
    }
    for (const KeyBinding &b : keyboard_table) {
        if (b.key != ev.code)
            continue;
        // Must come before the step below, which then starts from the joystick's position instead
        // of an old key position.
        if (b.action != SWITCH_CYCLE)
            take_from_joystick(b.index);
        if (b.action == ANALOG_UP) {
            if (gui.analogs[b.index] < ANALOG_MAX)
                gui.analogs[b.index]++;
        } else if (b.action == ANALOG_DOWN) {
            if (gui.analogs[b.index] > 0)
                gui.analogs[b.index]--;
        } else {
            gui.switches[b.index] = (gui.switches[b.index] + 1) % SWITCH_COUNTS;
            if (b.index == 1)
                gui.switches[3] = gui.switches[1];
        }
        return;
    }
}

void EMU_KeyUp(const EmuKeyEvent &ev)
{
    if (is_modifier(ev))
        return;
    // The bit noted at key down wins over a new lookup: if Shift is let go before the letter, the
    // lookup would no longer find the button and its bit would stay set.
    int bit = take_held(ev.code);
    if (bit < 0)
        bit = lookup_button(ev);
    if (bit >= 0)
        gui.buttons &= ~(1u << bit);
}

// Key releases go to whichever window has the focus, so buttons held now might never be seen to
// end. Analog positions and switch counters are lasting settings and stay.
void EMU_FocusLost()
{
    gui.buttons = 0;
    memset(held_keys, 0, sizeof(held_keys));
}

void EMU_Touch(int window_x, int window_y)
{
    int64_t x = window_x < 0 ? 0 : window_x > LCD_WIDTH - 1 ? LCD_WIDTH - 1 : window_x;
    int64_t y = window_y - IMAGE_YPOS;
    y = y < 0 ? 0 : y > LCD_HEIGHT - 1 ? LCD_HEIGHT - 1 : y;
    gui.touching = 1;
    // The scales are fixed point with 65536 as 1.0: a scale of 131072 and an offset of 5 turn x =
    // 10 into 25. The 64-bit coordinate keeps the product from overflowing.
    gui.touchx = static_cast<uint16_t>(calibration[0] * x / 65536 + calibration[2]);
    gui.touchy = static_cast<uint16_t>(calibration[1] * y / 65536 + calibration[3]);
}

void EMU_TouchRelease()
{
    gui.touching = 0;
}

void set_stick_positions()
{
    for (int i = 0; i < 4; i++)
        gui.analogs[i] = 5;
    const Mode mode = CONFIG_StickMode();
    if (mode == MODE_1 || mode == MODE_3)
        gui.analogs[0] = 0;
    else
        gui.analogs[2] = 0;
    for (int i = 4; i < NUM_EMU_ANALOGS; i++)
        gui.analogs[i] = 5;
}

void EMU_SetStickInput(int input, int32_t value)
{
    if (input < 1 || input > 4)
        return;
    value = value < -10000 ? -10000 : value > 10000 ? 10000 : value;
    unsigned bit = 1u << (input - 1);
    int32_t &held = gui.stick_values[input - 1];
    if (!(gui.stick_joystick & bit)) {
        // Keys hold the input: the axis takes it back only when it moved.
        int64_t moved = static_cast<int64_t>(value) - held;
        // The held value stays put while reports are ignored, so slow movement adds up: from 1000,
        // a report of 1150 is ignored and 1200 takes over. An input not yet seen is taken at its
        // first report, however small the move.
        if (moved > -JOYSTICK_RETAKE && moved < JOYSTICK_RETAKE && gui.stick_seen & bit)
            return;
        gui.stick_seen = static_cast<uint8_t>(gui.stick_seen | bit);
        gui.stick_joystick = static_cast<uint8_t>(gui.stick_joystick | bit);
    }
    held = value;
}

// The inputs fall back to their key positions at once. Clearing the seen bits as well lets the
// next joystick report take over without having to move far.
void EMU_ReleaseStickInputs()
{
    gui.stick_joystick = 0;
    gui.stick_seen = 0;
}

const char *EMU_InputFieldLabel(char *buf, int field)
{
    // Stick names come from the fixed table and leave buf untouched, so callers must use the
    // returned pointer.
    if (field >= 1 && field <= NUM_STICKS)
        return tx_stick_names[field - 1];
    return INPUT_SourceName(buf, static_cast<unsigned>(field));
}

void EMU_SetCloseSave(int (*save)())
{
    close_save = save;
}

void EMU_CloseWindow(bool save)
{
    // A failed save keeps the old files and ends with the power-off's
    // failure status.
    HOST_Exit(save && close_save && !close_save() ? PWR_EXIT_SAVE_FAILED : 0);
}

// The switch cases pass the input's offset within its group, so one input of a group reads 10000
// and the others -10000. Numbers without a case read 0.
int32_t CHAN_ReadInput(int input)
{
    switch (input) {
    case 1:
    case 2:
    case 3:
    case 4: return stick_input(input);
    case 6:
    case 7: return two_position(gui.switches[0], input - 6);
    case 10:
    case 11:
    case 12: return three_position(gui.switches[6], input - 10);
    case 13:
    case 14:
    case 15: return three_position(gui.switches[5], input - 13);
    case 16:
    case 17: return two_position(gui.switches[4], input - 16);
    case 18:
    case 19: return two_position(gui.switches[1], input - 18);
    default: return 0;
    }
}

int32_t CHAN_ReadRawInput(int input)
{
    return CHAN_ReadInput(input);
}

void CHAN_SetSwitchCfg(const char *text)
{
    struct SwitchCfg {
        const char *text;
        uint32_t mask;
    };
    static constexpr SwitchCfg cfgs[] = {
        {"3x2", 0},
        {"2x2", (1u << 22) | (1u << 25)},
        {"3x1", (1u << 23) | (1u << 24) | (1u << 25)},
    };
    // Bits 20 to 25 are all set unless the text matches a table entry exactly; 3x2 matches and
    // clears the whole mask.
    uint32_t mask = 0x3F00000;
    for (const SwitchCfg &c : cfgs) {
        if (strcmp(text, c.text) == 0)
            mask = c.mask;
    }
    Transmitter.ignore_src = mask;
}

void CHAN_Init() {}

uint32_t ScanButtons()
{
    return gui.buttons;
}

int PWR_CheckPowerSwitch()
{
    // Events are handled before the flag is read, so a power key waiting in the queue counts in
    // this very call.
    HOST_PumpEvents();
    return gui.powerdown;
}

int SPITouch_IRQ()
{
    return gui.touching;
}

struct touch SPITouch_GetCoords()
{
    return {gui.touchx, gui.touchy, 0, 0};
}

void SPITouch_Calibrate(int32_t xscale, int32_t yscale, int32_t xoffset, int32_t yoffset)
{
    calibration[0] = xscale;
    calibration[1] = yscale;
    calibration[2] = xoffset;
    calibration[3] = yoffset;
}

void SPITouch_Init() {}

int ReadFlashID()
{
    return 0;
}

void LCD_Init()
{
    // Clears gui first, because the redraw time and the init flag set below would otherwise be
    // wiped.
    EMU_Reset();
    HOST_BuildWindow();
    gui.last_redraw = CLOCK_getms();
    gui.init = 1;
    _lcd_init();
}

void LCD_DrawStart(unsigned x0, unsigned y0, unsigned x1, unsigned y1, int direction)
{
    mark_changed(x0, y0, x1, y1);
    gui.xstart = static_cast<uint16_t>(x0);
    gui.xend = static_cast<uint16_t>(x1);
    gui.ystart = static_cast<uint16_t>(y0);
    gui.yend = static_cast<uint16_t>(y1);
    gui.x = static_cast<uint16_t>(x0);
    if (direction == 0) {
        gui.y = static_cast<uint16_t>(y0);
        gui.dir = 1;
    } else if (direction == 1) {
        gui.y = static_cast<uint16_t>(y1);
        gui.dir = -1;
    }
}

void LCD_DrawPixel(uint16_t colour)
{
    // Pixels off the panel are dropped, but the cursor still advances, so the visible part of a
    // clipped picture keeps its place. A row moved up past 0 wraps to 65535 and is dropped as
    // well.
    if (gui.x < LCD_WIDTH && gui.y < LCD_HEIGHT) {
        const uint8_t *rgb = colour ? foreground : background;
        memcpy(&gui.image[gui.y][gui.x * 3], rgb, 3);
    }
    gui.x++;
    if (gui.x > gui.xend) {
        gui.x = gui.xstart;
        gui.y = static_cast<uint16_t>(gui.y + gui.dir);
    }
}

void LCD_DrawFill(uint16_t colour, unsigned count)
{
    const RgbRow &row = colour ? foreground_row : background_row;
    while (count) {
        unsigned n = std::min(row_on_image(), count);
        if (n == 0) {
            LCD_DrawPixel(colour);
            count--;
            continue;
        }
        memcpy(&gui.image[gui.y][gui.x * 3], row.data(), n * 3);
        advance_in_row(n);
        count -= n;
    }
}

void LCD_DrawBits(uint32_t bits, unsigned count, uint16_t colour)
{
    if (!colour)
        bits = 0;
    if (count == 0)
        return;
    if (count > 32 || row_on_image() < count) {
        for (unsigned i = 0; i < count; i++)
            LCD_DrawPixel(i < 32 && ((bits >> i) & 1) ? colour : 0);
        return;
    }
    uint8_t *out = &gui.image[gui.y][gui.x * 3];
    unsigned left = count;
    for (; left >= 4; left -= 4, bits >>= 4, out += 12)
        memcpy(out, rgb_quads[bits & 15].data(), 12);
    for (; left; left--, bits >>= 1, out += 3)
        memcpy(out, (bits & 1) ? foreground : background, 3);
    advance_in_row(count);
}

void LCD_DrawPixelXY(unsigned x, unsigned y, uint16_t colour)
{
    mark_changed(x, y, x, y);
    gui.xstart = static_cast<uint16_t>(x);
    gui.x = static_cast<uint16_t>(x);
    gui.y = static_cast<uint16_t>(y);
    LCD_DrawPixel(colour);
}

void LCD_DrawStop()
{
    changed = 1;
}

bool EMU_TakeChangedArea(int *x, int *y, int *w, int *h)
{
    Area a = changed_area;
    changed_area = Area{};
    if (a.x0 > a.x1 || a.y0 > a.y1)
        return false;
    *x = static_cast<int>(a.x0);
    *y = static_cast<int>(a.y0);
    *w = static_cast<int>(a.x1 - a.x0 + 1);
    *h = static_cast<int>(a.y1 - a.y0 + 1);
    return true;
}

// Window events are dispatched here, once per refresh (through the
// repaint), not at every drawn character.
void LCD_ForceUpdate()
{
    if (changed) {
        // Cleared before the host is told, so that anything drawn during that call marks the
        // screen as changed again.
        changed = 0;
        HOST_ScreenChanged();
    }
}
