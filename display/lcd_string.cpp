// The text cursor and current font: printing characters and UTF-8 strings
// at cell positions, and measuring them.
#include <cstdint>
#include <cstring>

#include "display/lcd.h"
#include "engine/misc.h"

TextCursor cur_str;

namespace {

constexpr uint32_t REPLACEMENT_CHARACTER = 0xFFFD;

// Moves a cell coordinate by `cells`, stopping at the end of the range
// rather than overflowing.
int32_t advance(int32_t v, int cells)
{
    return v > INT32_MAX - cells ? INT32_MAX : v + cells;
}

uint16_t saturate_u16(int64_t v)
{
    return v > UINT16_MAX ? UINT16_MAX : static_cast<uint16_t>(v);
}

// The next code point of `text` and the position after it. A byte that
// cannot start a sequence counts as one unknown character.
const char *next_code(const char *text, uint32_t *code)
{
    const char *next = utf8_to_u32(text, code);
    if (next)
        return next;
    *code = REPLACEMENT_CHARACTER;
    return text + 1;
}

}  // namespace

uint8_t LCD_SetFont(unsigned font)
{
    uint8_t previous = cur_str.font.idx;
    cur_str.font = font <= FONT_NORMAL ? default_font : big_font;
    return previous;
}

uint8_t LCD_GetFont()
{
    return cur_str.font.idx;
}

uint8_t FONT_GetFromString(const char *text)
{
    return text && strcmp(text, "big") == 0 ? FONT_BIG : FONT_NORMAL;
}

void LCD_SetFontColor(uint16_t colour)
{
    cur_str.font_color = colour;
}

void LCD_SetXY(int32_t x, int32_t y)
{
    cur_str.x_start = x;
    cur_str.x = x;
    cur_str.y = y;
}

void LCD_PrintChar(uint32_t code)
{
    if (code == '\n') {
        cur_str.x = cur_str.x_start;
        cur_str.y = advance(cur_str.y, cur_str.font.zoom);
        return;
    }
    LCD_PrintCharXY(cur_str.x, cur_str.y, code);
    cur_str.x = advance(cur_str.x, cur_str.font.zoom);
}

void LCD_PrintString(const char *text)
{
    while (*text) {
        uint32_t code;
        text = next_code(text, &code);
        LCD_PrintChar(code);
    }
}

void LCD_PrintStringXY(int32_t x, int32_t y, const char *text)
{
    LCD_SetXY(x, y);
    LCD_PrintString(text);
}

void LCD_GetCharDimensions(uint32_t, uint16_t *width, uint16_t *height)
{
    *width = cur_str.font.zoom;
    *height = cur_str.font.zoom;
}

void LCD_GetStringDimensions(const char *text, uint16_t *width, uint16_t *height)
{
    int64_t lines = 1, longest = 0, current = 0;
    while (*text) {
        uint32_t code;
        text = next_code(text, &code);
        if (code == '\n') {
            lines++;
            current = 0;
        } else if (++current > longest) {
            longest = current;
        }
    }
    *width = saturate_u16(longest * cur_str.font.zoom);
    *height = saturate_u16(lines * cur_str.font.zoom);
}
