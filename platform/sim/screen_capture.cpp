#include "platform/sim/screen_capture.h"

#include <cstdio>

#include "display/lcd.h"

namespace {

constexpr uint32_t REPLACEMENT_CHARACTER = 0xFFFD;

// Control characters, surrogates and values beyond Unicode have no text
// form of one column; they show as the replacement character.
bool is_printable(uint32_t code)
{
    return code >= 0x20 && !(code >= 0x7F && code < 0xA0) && !(code >= 0xD800 && code < 0xE000) &&
           code <= 0x10FFFF;
}

void append_utf8(std::string &out, uint32_t code)
{
    if (!is_printable(code))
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
