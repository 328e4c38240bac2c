// The frame buffer side of the character screen: the fonts, and drawing one character into its cell block,
// with the record of what each cell shows.
#include "display/lcd.h"

#include <algorithm>

#include "platform/emu.h"

FontRecord default_font, big_font;

namespace {

constexpr uint8_t TEXT_BLANK = ' ';

using CellRows = std::array<std::array<LcdCell, LCD_COLUMNS>, LCD_ROWS>;

constexpr CellRows blank_cells()
{
    CellRows rows{};
    for (auto &row : rows)
        row.fill(LcdCell{TEXT_BLANK, 1, 0});
    return rows;
}

CellRows cells = blank_cells();

struct Glyph {
    const uint8_t *bits;  // first column
    int width;            // columns
    int row_bytes;        // bytes a column
};

uint32_t read_u24(const uint8_t *p)
{
    return p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16);
}

// The glyph of overlay code `c`: its entry in the offset table follows the
// glyphs of all earlier ranges; a code of no range takes the first glyph.
Glyph find_glyph(const FontRecord &font, uint8_t c)
{
    if (!font.data)
        return {nullptr, 0, 1};
    int ranges = 0, before = 0, index = 0;
    bool found = false;
    for (; ranges <= FONT_MAX_RANGES; ranges++) {
        unsigned first = font.range[ranges][0], last = font.range[ranges][1];
        if (first == 0 && last == 0)
            break;
        if (found)
            continue;
        if (c >= first && c <= last) {
            index = static_cast<int>(c - first) + before;
            found = true;
        } else {
            before += static_cast<int>(last - first + 1);
        }
    }
    if (!found)
        index = 0;
    const uint8_t *entry = font.data + 5 + 4 * ranges + 3 * index;
    uint32_t begin = read_u24(entry), end = read_u24(entry + 3);
    int row_bytes = (font.height - 1) / 8 + 1;
    int width = end > begin ? static_cast<int>((end - begin) / row_bytes) : 0;
    return {font.data + begin, width, row_bytes};
}

bool glyph_bit(const Glyph &g, int column, int row)
{
    return (g.bits[column * g.row_bytes + row / 8] >> (row % 8)) & 1;
}

void record_cells(int32_t x, int32_t y, int zoom, uint32_t code)
{
    for (int dy = 0; dy < zoom; dy++) {
        for (int dx = 0; dx < zoom; dx++) {
            int64_t cx = int64_t(x) + dx, cy = int64_t(y) + dy;
            if (cx >= 0 && cx < LCD_COLUMNS && cy >= 0 && cy < LCD_ROWS)
                cells[cy][cx] = {code, static_cast<uint8_t>(zoom), static_cast<uint8_t>(dx + 2 * dy)};
        }
    }
}

}  // namespace

void open_font(FontRecord *font, const uint8_t *table, uint8_t id)
{
    *font = {};
    font->height = table[0];
    font->zoom = static_cast<uint8_t>(font->height / CELL_HEIGHT);
    font->idx = id;
    font->data = table;
    const uint8_t *entry = table + 1;
    for (int i = 0; i < FONT_MAX_RANGES; i++, entry += 4) {
        font->range[i][0] = static_cast<uint16_t>(entry[0] | (entry[1] << 8));
        font->range[i][1] = static_cast<uint16_t>(entry[2] | (entry[3] << 8));
        if (font->range[i][0] == 0 && font->range[i][1] == 0)
            break;
    }
    // The last slot stays (0, 0): the end mark even for a table with more ranges.
}

void close_font() {}

void _lcd_init()
{
    open_font(&default_font, ia9211_fon.data(), FONT_NORMAL);
    open_font(&big_font, ia9211_bigfon.data(), FONT_BIG);
    cur_str.font = default_font;
}

const LcdCell *LCD_GetCell(int x, int y)
{
    if (x < 0 || x >= LCD_COLUMNS || y < 0 || y >= LCD_ROWS)
        return nullptr;
    return &cells[y][x];
}

void LCD_Clear(unsigned)
{
    LCD_DrawStart(0, 0, LCD_WIDTH - 1, LCD_HEIGHT - 1, 0);
    for (int i = 0; i < LCD_WIDTH * LCD_HEIGHT; i++)
        LCD_DrawPixel(0);
    LCD_DrawStop();
    cells = blank_cells();
}

void LCD_ShowVideo(uint8_t) {}

// Blanks the character's cell block and draws the glyph's set bits in the
// font colour. Coordinates are widened before they are multiplied, and
// only the part of the block that lies on the image is opened, so a cell
// off the screen never wraps onto it.
void LCD_PrintCharXY(int32_t x, int32_t y, uint32_t code)
{
    const FontRecord &font = cur_str.font;
    Glyph g = find_glyph(font, IA9211_map_char(code));
    if (g.width == 0)
        return;
    int zoom = font.zoom;
    // Text in colour 0 shows as blank cells, and the text view says so.
    record_cells(x, y, zoom, cur_str.font_color ? code : TEXT_BLANK);

    int64_t left = int64_t(x) * CELL_WIDTH, top = int64_t(y) * CELL_HEIGHT;
    int64_t x0 = std::max<int64_t>(left, 0), x1 = std::min<int64_t>(left + CELL_WIDTH * zoom, LCD_WIDTH);
    int64_t y0 = std::max<int64_t>(top, 0), y1 = std::min<int64_t>(top + CELL_HEIGHT * zoom, LCD_HEIGHT);
    if (x0 >= x1 || y0 >= y1)
        return;
    LCD_DrawStart(static_cast<unsigned>(x0), static_cast<unsigned>(y0), static_cast<unsigned>(x1 - 1),
                  static_cast<unsigned>(y1 - 1), 0);
    for (int64_t py = y0; py < y1; py++) {
        int row = static_cast<int>(py - top);
        for (int64_t px = x0; px < x1; px++) {
            int column = static_cast<int>(px - left);
            bool lit = column < g.width && row < font.height && glyph_bit(g, column, row);
            LCD_DrawPixel(lit ? cur_str.font_color : 0);
        }
    }
    LCD_DrawStop();
}
