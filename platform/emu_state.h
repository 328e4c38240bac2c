// The emulator's own state of the transmitter hardware: the record shared
// by both backends, the screen image, the touch calibration, and the EMU_
// events through which the window (or the headless runner) feeds keys and
// the mouse in. Included only by the emulated hardware in platform/, the
// two backends and the runner; the firmware reads the hardware through
// platform/emu.h.
#pragma once
#include <cstdint>

#include "platform/emu.h"

constexpr int NUM_EMU_ANALOGS = 10, NUM_EMU_SWITCHES = 9;
constexpr int NUM_INPUT_FIELDS = 25, NUM_CHANNEL_FIELDS = 12;
constexpr int WINDOW_WIDTH = LCD_WIDTH + 320, WINDOW_HEIGHT = 361;
constexpr int IMAGE_YPOS = (WINDOW_HEIGHT - LCD_HEIGHT) / 2;

struct EmuState {
    uint16_t xstart, xend, ystart, yend;  // drawing window (inclusive)
    uint16_t x, y;                        // cursor
    int8_t dir;                           // row step: +1 down, -1 up
    uint32_t buttons;                     // bit i: button i+1 held
    int32_t analogs[NUM_EMU_ANALOGS];     // 0..10, 5 is centre
    int32_t switches[NUM_EMU_SWITCHES];   // press counters 0..5
    uint8_t powerdown;                    // set by the power key, never cleared
    uint8_t touching;
    uint16_t touchx, touchy;
    uint32_t last_redraw;  // CLOCK_getms at the end of LCD_Init
    uint8_t image[LCD_HEIGHT][LCD_WIDTH * 3];
    uint8_t init;  // one-shot: place the sticks at the next watchdog reset
    // A joystick's full-resolution values of stick inputs 1..4 (±10000); bit
    // i-1 of stick_joystick: input i follows its value, not its keys; of
    // stick_seen: the joystick has given input i a value.
    int32_t stick_values[4];
    uint8_t stick_joystick;
    uint8_t stick_seen;
};
extern EmuState gui;
extern int32_t calibration[4];  // x scale, y scale, x offset, y offset
// Set by LCD_DrawStop: a drawing pass ended and the image must be shown.
extern uint8_t changed;
// The bounds of what was drawn into the image since the last call, which
// forgets them; false when nothing was.
bool EMU_TakeChangedArea(int *x, int *y, int *w, int *h);

// Key codes for keys that are not printable characters (X keysym values).
enum EmuKey : int {
    EMU_KEY_RETURN = 0xff0d,
    EMU_KEY_ESCAPE = 0xff1b,
    EMU_KEY_LEFT = 0xff51,
    EMU_KEY_UP = 0xff52,
    EMU_KEY_RIGHT = 0xff53,
    EMU_KEY_DOWN = 0xff54,
    EMU_KEY_SHIFT_L = 0xffe1,  // first of the modifier keys
    EMU_KEY_HYPER_R = 0xffee,  // last of the modifier keys
};

// A key event: the first character of the event text (0 when none), the
// key code (lower-case character for letter keys) and whether Shift is held.
struct EmuKeyEvent {
    int text;
    int code;
    bool shift;
};

void EMU_Reset();  // zero the record (start of LCD_Init)
// Position of the key in the button key list, or -1.
int get_button(int key, bool shift);
void EMU_KeyDown(const EmuKeyEvent &ev);
void EMU_KeyUp(const EmuKeyEvent &ev);
void EMU_FocusLost();
void EMU_Touch(int window_x, int window_y);
void EMU_TouchRelease();
void set_stick_positions();
// A joystick axis moves stick input `input` (1..4) to `value` (±10000). It
// keeps the input until one of the input's keys moves it (the keys step on
// from the position nearest the joystick's); the axis takes the input back
// once it has moved 2 % away from where it was then.
void EMU_SetStickInput(int input, int32_t value);
// The joystick is gone: every stick input returns to its key position.
void EMU_ReleaseStickInputs();
// The window's close box, answered with "Save & Exit" (save) or "Exit".
[[noreturn]] void EMU_CloseWindow(bool save);
// The label of input field `field` (1..25), as the window and the runner
// show it: the stick position names, then the source names.
const char *EMU_InputFieldLabel(char *buf, int field);
