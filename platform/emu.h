// The emulated transmitter hardware: sticks, switches, buttons, power key,
// touch panel and the screen image, as one record shared by both backends.
// The window (or the headless runner) feeds key and mouse events in through
// the EMU_ operations; the firmware reads the hardware through CHAN_,
// ScanButtons, SPITouch_ and the LCD_Draw operations.
#pragma once
#include <cstdint>

constexpr int LCD_WIDTH = 288, LCD_HEIGHT = 216;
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
};
extern EmuState gui;
extern int32_t calibration[4];  // x scale, y scale, x offset, y offset
extern const char *const tx_stick_names[4];

// Key codes for keys that are not printable characters (X keysym values).
enum EmuKey : int {
    EMU_KEY_RETURN = 0xff0d,
    EMU_KEY_ESCAPE = 0xff1b,
    EMU_KEY_LEFT = 0xff51,
    EMU_KEY_UP = 0xff52,
    EMU_KEY_RIGHT = 0xff53,
    EMU_KEY_DOWN = 0xff54,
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
// The window's close box, answered with "Save & Exit" (save) or "Exit".
[[noreturn]] void EMU_CloseWindow(bool save);

int32_t CHAN_ReadInput(int input);
int32_t CHAN_ReadRawInput(int input);
void CHAN_SetSwitchCfg(const char *text);
void CHAN_Init();
uint32_t ScanButtons();

int SPITouch_IRQ();
struct touch {
    uint16_t x;
    uint16_t y;
    uint16_t z1;
    uint16_t z2;
};
struct touch SPITouch_GetCoords();
void SPITouch_Calibrate(int32_t xscale, int32_t yscale, int32_t xoffset, int32_t yoffset);
void SPITouch_Init();
int ReadFlashID();

void LCD_Init();
void LCD_DrawStart(unsigned x0, unsigned y0, unsigned x1, unsigned y1, int direction);
void LCD_DrawPixelXY(unsigned x, unsigned y, uint16_t colour);
void LCD_DrawStop();
void LCD_ForceUpdate();
// Set by LCD_DrawStop: a drawing pass ended and the image must be shown.
extern uint8_t changed;
