// The transmitter hardware as the firmware reads and drives it: sticks,
// switches and buttons (CHAN_, ScanButtons), the touch panel (SPITouch_) and
// the screen's drawing operations (LCD_Draw). The emulator's own record of
// that hardware and its key and mouse events live in platform/emu_state.h,
// which no firmware module includes.
#pragma once
#include <cstdint>

constexpr int LCD_WIDTH = 288, LCD_HEIGHT = 216;

// The names of the four stick positions, inputs 1..4 (another name for
// them in files and in the window's input fields).
extern const char *const tx_stick_names[4];

// What the window's close box runs when answered "Save & Exit": the main
// program registers its save (0 when a needed write failed). None: the box
// only exits.
void EMU_SetCloseSave(int (*save)());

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
// Writes one pixel (0 background, otherwise foreground) at the drawing
// cursor and moves the cursor on within the drawing window.
void LCD_DrawPixel(uint16_t colour);
void LCD_DrawPixelXY(unsigned x, unsigned y, uint16_t colour);
// The same as `count` LCD_DrawPixel(colour) calls, a row at a time.
void LCD_DrawFill(uint16_t colour, unsigned count);
// The same as LCD_DrawPixel for `count` (at most 32) pixels, bit i of
// `bits` choosing `colour` (set) or the background (clear) for pixel i.
void LCD_DrawBits(uint32_t bits, unsigned count, uint16_t colour);
void LCD_DrawStop();
void LCD_ForceUpdate();
