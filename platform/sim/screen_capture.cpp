#include "platform/sim/screen_capture.h"

#include <cstdio>

#include "display/lcd.h"

namespace {

constexpr uint32_t REPLACEMENT_CHARACTER = 0xFFFD;
// The toggle icons are glyphs U+0300..U+03FF of the screen (icon i of strip
// k is U+0300 + 64k + i), where text has combining marks that would merge
// with their neighbour. In text they print as the braille pattern U+2800
// plus the icon's number: one printable column each.
constexpr uint32_t FIRST_ICON = 0x300, ICON_COUNT = 0x100, ICON_TEXT = 0x2800;

// Control characters, surrogates and values beyond Unicode have no text
// form of one column; they show as the replacement character.
bool is_printable(uint32_t code)
{
    return code >= 0x20 && !(code >= 0x7F && code < 0xA0) && !(code >= 0xD800 && code < 0xE000) &&
           code <= 0x10FFFF;
}

void append_utf8(std::string &out, uint32_t code)
{
    if (code - FIRST_ICON < ICON_COUNT)
        code = ICON_TEXT + (code - FIRST_ICON);
    else if (!is_printable(code))
        code = REPLACEMENT_CHARACTER;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::string SIM_ScreenText()
{
    const std::string border = "+" + std::string(LCD_COLUMNS, '-') + "+\n";
    std::string out = border;
    for (int y = 0; y < LCD_ROWS; y++) {
        out += '|';
        for (int x = 0; x < LCD_COLUMNS; x++) {
            const LcdCell *cell = LCD_GetCell(x, y);
            append_utf8(out, cell->part == 0 ? cell->code : ' ');
        }
        out += "|\n";
    }
    return out + border;
}
