// The character-cell screen: 24 x 12 cells of 12 x 18 pixels over the
// window's 288 x 216 image, its two built-in fonts and the drawing
// primitives, which on this screen draw cells or nothing.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

constexpr int LCD_COLUMNS = 24, LCD_ROWS = 12;
constexpr int CELL_WIDTH = 12, CELL_HEIGHT = 18;

// Font ids: 1 the normal font; any larger id selects the big font, whose
// glyphs cover 2 x 2 cells.
enum { FONT_NORMAL = 1, FONT_BIG = 2 };

// Font tables: height byte, code ranges (u16 first, u16 last) closed by
// (0, 0), one 24-bit offset per glyph plus an end offset, then the glyphs
// column by column, (height - 1) / 8 + 1 bytes a column, least significant
// bit at the top.
constexpr int FONT_MAX_RANGES = 20;
constexpr size_t IA9211_FON_SIZE = 3424, IA9211_BIGFON_SIZE = 10729;
extern const std::array<uint8_t, IA9211_FON_SIZE> ia9211_fon;
extern const std::array<uint8_t, IA9211_BIGFON_SIZE> ia9211_bigfon;

struct FontRecord {
    uint8_t idx;     // font id
    uint8_t height;  // glyph height in pixel rows
    uint8_t zoom;    // cells a glyph covers in each direction
    const uint8_t *data;
    uint16_t range[FONT_MAX_RANGES + 1][2];  // (0, 0) terminated
};
// Prepared by _lcd_init from the two tables; LCD_SetFont copies one.
extern FontRecord default_font, big_font;

// The text cursor, in cells. Signed, so that a position left of or above
// the screen stays off the screen instead of wrapping onto it.
struct TextCursor {
    FontRecord font;  // copy of the current font
    int32_t x_start;  // column a newline returns to
    int32_t x, y;
    uint16_t font_color;  // zero: glyphs are drawn unlit
};
extern TextCursor cur_str;

// What the driver last printed into each cell, beside the pixels: the
// text view of the screen. A big-font character is recorded in the four
// cells it covers, `part` 0 (top left) to 3 (bottom right).
struct LcdCell {
    uint32_t code;  // character (Unicode code point) as printed
    uint8_t zoom;   // 1 normal font, 2 big font
    uint8_t part;   // big font: which quarter of the glyph
};
// The record of cell (x, y); null outside the screen.
const LcdCell *LCD_GetCell(int x, int y);

void _lcd_init();
void open_font(FontRecord *font, const uint8_t *table, uint8_t id);
void close_font();

// Fills the whole image with the unlit colour; `colour` is not used.
void LCD_Clear(unsigned colour);
void LCD_ShowVideo(uint8_t on);

// Glyph code of the overlay for a character.
uint8_t IA9211_map_char(uint32_t code);

// Returns the previous font's id; 0 and 1 select the normal font, larger
// ids the big font.
uint8_t LCD_SetFont(unsigned font);
uint8_t LCD_GetFont();
// 2 (big font) for exactly "big", else 1.
uint8_t FONT_GetFromString(const char *text);
void LCD_SetFontColor(uint16_t colour);
void LCD_SetXY(int32_t x, int32_t y);
// Code 10 moves to the next line; anything else is printed at the cursor,
// which then moves right by the font's cell multiple.
void LCD_PrintChar(uint32_t code);
void LCD_PrintCharXY(int32_t x, int32_t y, uint32_t code);
// UTF-8 text.
void LCD_PrintString(const char *text);
void LCD_PrintStringXY(int32_t x, int32_t y, const char *text);
void LCD_GetCharDimensions(uint32_t code, uint16_t *width, uint16_t *height);
// Width of the longest line and height of all lines, in cells.
void LCD_GetStringDimensions(const char *text, uint16_t *width, uint16_t *height);

// The graphic primitives of the toolkit. The overlay shows glyphs only, so
// the stroke and picture routines draw nothing; they exist so that widgets
// may call them freely.
void LCD_DrawFastVLine(uint16_t x, uint16_t y, uint16_t h, uint16_t color);
void LCD_DrawFastHLine(uint16_t x, uint16_t y, uint16_t w, uint16_t color);
void LCD_DrawDashedHLine(uint16_t x, uint16_t y, uint16_t w, uint16_t space, uint16_t color);
void LCD_DrawDashedVLine(uint16_t x, uint16_t y, uint16_t h, uint16_t space, uint16_t color);
void LCD_DrawLine(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint16_t color);
void LCD_DrawRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t color);
void LCD_DrawRoundRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t r, uint16_t color);
void LCD_FillRoundRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t r, uint16_t color);
void LCD_DrawCircle(uint16_t x0, uint16_t y0, uint16_t r, uint16_t color);
void LCD_FillCircle(uint16_t x0, uint16_t y0, uint16_t r, uint16_t color);
void LCD_DrawTriangle(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2,
                      uint16_t color);
void LCD_FillTriangle(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2,
                      uint16_t color);
void LCD_DrawImageFromFile(uint16_t x, uint16_t y, const char *file);
void LCD_DrawWindowedImageFromFile(uint16_t x, uint16_t y, const char *file, uint16_t w, uint16_t h,
                                   uint16_t x_off, uint16_t y_off);
void LCD_DrawRLE(const uint8_t *data, unsigned len, uint16_t color);
// Images: never transparent, always 0 x 0 (reported as success).
uint8_t LCD_ImageIsTransparent(const char *file);
uint8_t LCD_ImageDimensions(const char *file, uint16_t *w, uint16_t *h);
// Blanks the cells of the rectangle with spaces of the current font; the
// colour is not used (the overlay erases to unlit).
void LCD_FillRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t color);
// The USB notice in the big font, centred on a w x h cell screen.
void LCD_DrawUSBLogo(int w, int h);
