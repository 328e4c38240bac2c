// The text view of the screen must say what the pixels show: every cell of
// the dump is decoded back from the image, glyph by glyph.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "display/lcd.h"
#include "engine/misc.h"
#include "platform/emu_state.h"
#include "platform/png.h"
#include "platform/sim/screen_capture.h"
#include "tests/display/font_reader.h"

namespace {

using Cells = std::vector<std::vector<uint32_t>>;  // [row][column] code points

// The lines of `text`, and whether it ends in a newline.
std::vector<std::string> split_lines(const std::string &text, bool *whole)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    *whole = start == text.size();
    return lines;
}

::testing::AssertionResult parse_dump(const std::string &text, Cells *cells)
{
    const std::string border = "+" + std::string(LCD_COLUMNS, '-') + "+";
    bool whole;
    std::vector<std::string> lines = split_lines(text, &whole);
    if (!whole || lines.size() != LCD_ROWS + 2)
        return ::testing::AssertionFailure() << "not 14 whole lines:\n" << text;
    if (lines.front() != border || lines.back() != border)
        return ::testing::AssertionFailure() << "border lines:\n" << text;
    cells->clear();
    for (int y = 0; y < LCD_ROWS; y++) {
        const std::string &line = lines[y + 1];
        if (line.size() < 2 || line.front() != '|' || line.back() != '|')
            return ::testing::AssertionFailure() << "row " << y << ": " << line;
        std::vector<uint32_t> row;
        const char *p = line.c_str() + 1, *end = line.c_str() + line.size() - 1;
        while (p < end) {
            uint32_t code;
            p = utf8_to_u32(p, &code);
            if (!p)
                return ::testing::AssertionFailure() << "row " << y << " is not UTF-8";
            row.push_back(code);
        }
        if (row.size() != LCD_COLUMNS)
            return ::testing::AssertionFailure() << "row " << y << " has " << row.size() << " cells";
        cells->push_back(row);
    }
    return ::testing::AssertionSuccess();
}

// Does the image at pixel (px, py) onwards show `g` from glyph column gx,
// row gy on, over one cell? Pixels off the image are not compared.
bool cell_shows(int px, int py, const TableGlyph &g, int gx, int gy)
{
    for (int j = 0; j < CELL_HEIGHT; j++) {
        for (int i = 0; i < CELL_WIDTH; i++) {
            const uint8_t *p = &gui.image[py + j][(px + i) * 3];
            bool lit = g.bit(gx + i, gy + j);
            if (p[0] != (lit ? 0xFF : 0x00) || p[1] != (lit ? 0xFF : 0x00) || p[2] != 0xFF)
                return false;
        }
    }
    return true;
}

// One quarter of a big glyph whose other quarters were printed over.
bool shows_big_fragment(int x, int y)
{
    for (int code : all_glyph_codes()) {
        for (int part = 0; part < 4; part++) {
            if (cell_shows(x * CELL_WIDTH, y * CELL_HEIGHT, big_glyph(code), part % 2 * CELL_WIDTH,
                           part / 2 * CELL_HEIGHT))
                return true;
        }
    }
    return false;
}

// Decodes every cell of the image against the dump: a character shows its
// normal glyph in its cell, or the top-left quarter of its big glyph, whose
// other quarters stand in the cells the dump shows blank unless they were
// printed over; any other blank cell shows nothing or a fragment of a big
// glyph.
::testing::AssertionResult dump_matches_pixels()
{
    Cells cells;
    ::testing::AssertionResult parsed = parse_dump(SIM_ScreenText(), &cells);
    if (!parsed)
        return parsed;
    std::vector<std::vector<bool>> covered(LCD_ROWS, std::vector<bool>(LCD_COLUMNS));
    for (int y = 0; y < LCD_ROWS; y++) {
        for (int x = 0; x < LCD_COLUMNS; x++) {
            if (covered[y][x])
                continue;
            uint32_t c = cells[y][x];
            int glyph = IA9211_map_char(c);
            int px = x * CELL_WIDTH, py = y * CELL_HEIGHT;
            if (cell_shows(px, py, normal_glyph(glyph), 0, 0))
                continue;
            if (cell_shows(px, py, big_glyph(glyph), 0, 0)) {
                // Its other quarters, unless something else was printed there.
                for (int part = 1; part < 4; part++) {
                    int cx = x + part % 2, cy = y + part / 2;
                    if (cx < LCD_COLUMNS && cy < LCD_ROWS && cells[cy][cx] == ' ' &&
                        cell_shows(cx * CELL_WIDTH, cy * CELL_HEIGHT, big_glyph(glyph), part % 2 * CELL_WIDTH,
                                   part / 2 * CELL_HEIGHT))
                        covered[cy][cx] = true;
                }
                continue;
            }
            if (c == ' ' && shows_big_fragment(x, y))
                continue;
            return ::testing::AssertionFailure()
                   << "cell (" << x << ", " << y << ") shows something else than U+" << std::hex << c << "\n"
                   << SIM_ScreenText();
        }
    }
    return ::testing::AssertionSuccess();
}

void print(int x, int y, const char *text, unsigned font = FONT_NORMAL, uint16_t colour = 0xFFFF)
{
    LCD_SetFont(font);
    LCD_SetFontColor(colour);
    LCD_PrintStringXY(x, y, text);
}

// Every character from ' ' to 'z', in rows of 24.
void print_repertoire(unsigned font)
{
    int step = font == FONT_BIG ? 2 : 1, per_row = LCD_COLUMNS / step;
    for (int c = ' '; c <= 'z'; c++) {
        int i = c - ' ';
        char text[2] = {static_cast<char>(c), 0};
        print(i % per_row * step, i / per_row * step, text, font);
    }
}

class ScreenCaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _lcd_init();
        LCD_Clear(0);
    }
};

TEST_F(ScreenCaptureTest, DumpOfTheUsbLogo)
{
    LCD_DrawUSBLogo(24, 12);
    const std::string expected =
        "+------------------------+\n"
        "|                        |\n"
        "|                        |\n"
        "|                        |\n"
        "|                        |\n"
        "|                        |\n"
        "|    T a v r o l i n     |\n"
        "|                        |\n"
        "|          U S B         |\n"
        "|                        |\n"
        "|                        |\n"
        "|                        |\n"
        "|                        |\n"
        "+------------------------+\n";
    EXPECT_EQ(SIM_ScreenText(), expected);
    EXPECT_TRUE(dump_matches_pixels());
}

TEST_F(ScreenCaptureTest, DumpAgreesWithThePixels)
{
    const std::vector<std::pair<const char *, std::function<void()>>> scenes = {
        {"fresh screen", [] {}},
        {"every character, normal font", [] { print_repertoire(FONT_NORMAL); }},
        {"every character, big font", [] { print_repertoire(FONT_BIG); }},
        {"mixed fonts, non-ASCII, controls, invisible text",
         [] {
             print(0, 0, "Ch1 -100.0%");
             print(0, 1, "Big", FONT_BIG);
             print(6, 1, "\xC3\xA9\xE2\x82\xAC\t\x7F");
             print(0, 4, "hidden", FONT_NORMAL, 0);
             print(22, 10, "W", FONT_BIG);
             print(23, 0, "Mm", FONT_BIG);  // half off the right edge
         }},
        {"big glyphs printed over",
         [] {
             print(0, 0, "WW", FONT_BIG);
             print(1, 1, "a");  // bottom-right quarter of the first W
             print(2, 0, "b");  // top-left quarter of the second W
             print(0, 4, "MM", FONT_BIG);
             print(1, 4, "NN", FONT_BIG);
         }},
        {"cleared rectangle",
         [] {
             print_repertoire(FONT_NORMAL);
             LCD_SetFont(FONT_BIG);
             LCD_FillRect(3, 1, 5, 3, 0xFFFF);
         }},
    };
    for (const auto &[name, draw] : scenes) {
        SCOPED_TRACE(name);
        LCD_Clear(0);
        draw();
        EXPECT_TRUE(dump_matches_pixels());
    }
}

TEST_F(ScreenCaptureTest, DumpShowsWhatWasPrinted)
{
    print(0, 0, "O0 \xC3\xA9\tx");
    print(0, 4, "gone", FONT_NORMAL, 0);
    print(4, 5, "Hi", FONT_BIG);
    bool whole;
    std::vector<std::string> lines = split_lines(SIM_ScreenText(), &whole);
    ASSERT_EQ(lines.size(), 14u);
    // A control character shows as the replacement character.
    EXPECT_EQ(lines[1], "|O0 \xC3\xA9\xEF\xBF\xBDx" + std::string(18, ' ') + "|");
    EXPECT_EQ(lines[5], "|                        |");  // text in colour 0 cannot be seen
    EXPECT_EQ(lines[6], "|    H i                 |");
    EXPECT_EQ(lines[7], "|                        |");
}

// The toggle icons (glyphs U+0300 + n) print as braille patterns U+2800 + n,
// one column each, never as combining marks that merge with a neighbour.
TEST_F(ScreenCaptureTest, ToggleIconsPrintAsOneColumnEach)
{
    print(0, 2,
          "a\xCC\x81"
          "b\xCF\xBF"
          "c\xCB\xBF");
    bool whole;
    std::vector<std::string> lines = split_lines(SIM_ScreenText(), &whole);
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[3],
              "|a\xE2\xA0\x81"
              "b\xE2\xA3\xBF"
              "c\xCB\xBF" +
                  std::string(18, ' ') + "|");
}

}  // namespace
