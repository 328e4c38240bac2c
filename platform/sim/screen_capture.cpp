#include "platform/sim/screen_capture.h"

#include <png.h>

#include <cstdio>

#include "display/lcd.h"
#include "platform/emu_state.h"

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

// Runs the libpng calls; libpng reports errors by longjmp, so nothing
// with a destructor may live in this frame.
bool write_png_file(FILE *file)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, LCD_WIDTH, LCD_HEIGHT, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < LCD_HEIGHT; y++)
        png_write_row(png, gui.image[y]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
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

bool SIM_WritePng(const char *path)
{
    FILE *file = fopen(path, "wb");
    if (!file)
        return false;
    bool ok = write_png_file(file);
    ok = !ferror(file) && ok;
    return fclose(file) == 0 && ok;
}
