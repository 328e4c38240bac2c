/*
 * Turns a character code into a glyph code of the overlay fonts by table lookup; LCD_PrintCharXY
 * uses the result to find the picture.
 */
#include "display/lcd.h"

namespace {

constexpr uint32_t FIRST_MAPPED = 32, LAST_MAPPED = 122;
constexpr uint8_t GLYPH_SOLID_BLOCK = 31;

// Glyph code of each character from ' ' to 'z'.
constexpr int8_t map_rom[LAST_MAPPED - FIRST_MAPPED + 1] = {
    16, 31, 31, 16, 63,  115, 117, 31, 60, 59, 108, 31, 15, 13,  14, 109, 0,   1,   2,   3,   4,   5,   6,
    7,  8,  9,  10, 107, 11,  110, 12, 80, 31, 17,  18, 19, 20,  21, 22,  23,  24,  25,  26,  27,  28,  29,
    30, 0,  32, 33, 34,  35,  36,  37, 38, 39, 40,  41, 42, 125, 31, 124, 61,  16,  62,  81,  82,  83,  84,
    85, 86, 87, 88, 89,  90,  91,  92, 93, 94, 95,  96, 97, 98,  99, 100, 101, 102, 103, 104, 105, 106,
};
static_assert(sizeof(map_rom) == 91);

}  // namespace

uint8_t IA9211_map_char(uint32_t code)
{
    // Checked before the unsigned subtraction, which would wrap for codes below 32. 'A' (65) gives
    // index 33, glyph 17.
    if (code < FIRST_MAPPED || code > LAST_MAPPED)
        return GLYPH_SOLID_BLOCK;
    return static_cast<uint8_t>(map_rom[code - FIRST_MAPPED]);
}
