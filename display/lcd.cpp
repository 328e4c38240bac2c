// The frame buffer side of the character screen: the fonts, and drawing one character into its cell block,
// with the record of what each cell shows.
#include "display/lcd.h"

#include <algorithm>
#include <cassert>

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
uint32_t off_screen_cells;

struct Glyph {
    const uint8_t *bits;  // first column
    int width;            // columns
    int row_bytes;        // bytes a column
};

uint32_t read_u24(const uint8_t *p)
{
    return p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16);
}

int count_ranges(const FontRecord &font)
{
    int ranges = 0;
    while (ranges <= FONT_MAX_RANGES && (font.range[ranges][0] || font.range[ranges][1]))
        ranges++;
    return ranges;
}

// Glyph `index` of the table, stored column by column.
Glyph glyph_at(const FontRecord &font, int ranges, int index)
{
    const uint8_t *entry = font.data + 5 + 4 * ranges + 3 * index;
    uint32_t begin = read_u24(entry), end = read_u24(entry + 3);
    int row_bytes = (font.height - 1) / 8 + 1;
    int width = end > begin ? static_cast<int>((end - begin) / row_bytes) : 0;
    return {font.data + begin, width, row_bytes};
}

// The index of the glyph of overlay code `c`: the glyphs of a range follow
// those of all earlier ranges; a code of no range takes the first glyph.
int glyph_index(const FontRecord &font, uint8_t c)
{
    int before = 0;
    for (int r = 0; r <= FONT_MAX_RANGES; r++) {
        unsigned first = font.range[r][0], last = font.range[r][1];
        if (first == 0 && last == 0)
            break;
        if (c >= first && c <= last)
            return static_cast<int>(c - first) + before;
        before += static_cast<int>(last - first + 1);
    }
    return 0;
}

bool glyph_bit(const Glyph &g, int column, int row)
{
    return (g.bits[column * g.row_bytes + row / 8] >> (row % 8)) & 1;
}

// Each glyph of the two fonts as rows of column bits (bit c: column c lit),
// prepared when the font is opened, so that a character is drawn a row at
// a time. The glyphs are fixed cells: 12 x 18 and 24 x 36.
constexpr int MAX_GLYPHS = 256;  // the overlay codes are 8-bit
constexpr int MAX_GLYPH_ROWS = 2 * CELL_HEIGHT;
constexpr int MAX_GLYPH_COLUMNS = 32;
struct PreparedGlyph {
    uint8_t width;
    uint32_t rows[MAX_GLYPH_ROWS];
};
struct PreparedFont {
    const uint8_t *data;  // the table prepared
    int count;
    PreparedGlyph glyphs[MAX_GLYPHS];
};
PreparedFont prepared[2];
static_assert(FONT_NORMAL == 1 && FONT_BIG == 2, "prepared[] is indexed by font id - 1");

void prepare_font(const FontRecord &font)
{
    if (font.idx != FONT_NORMAL && font.idx != FONT_BIG)
        return;
    PreparedFont &p = prepared[font.idx - 1];
    p = {};
    p.data = font.data;
    int ranges = count_ranges(font);
    for (int r = 0; r < ranges; r++)
        p.count += font.range[r][1] - font.range[r][0] + 1;
    p.count = std::min(p.count, MAX_GLYPHS);
    int height = std::min<int>(font.height, MAX_GLYPH_ROWS);
    for (int i = 0; i < p.count; i++) {
        Glyph g = glyph_at(font, ranges, i);
        PreparedGlyph &out = p.glyphs[i];
        out.width = static_cast<uint8_t>(std::min(g.width, MAX_GLYPH_COLUMNS));
        for (int row = 0; row < height; row++) {
            for (int column = 0; column < out.width; column++)
                out.rows[row] |= static_cast<uint32_t>(glyph_bit(g, column, row)) << column;
        }
    }
}

// The prepared glyph of overlay code `c` in `font`, or nullptr for a font
// without glyphs.
const PreparedGlyph *find_glyph(const FontRecord &font, uint8_t c)
{
    if (!font.data || (font.idx != FONT_NORMAL && font.idx != FONT_BIG))
        return nullptr;
    const PreparedFont &p = prepared[font.idx - 1];
    assert(p.data == font.data);
    int index = glyph_index(font, c);
    return index < p.count ? &p.glyphs[index] : nullptr;
}

void record_cells(int32_t x, int32_t y, int zoom, uint32_t code)
{
    for (int dy = 0; dy < zoom; dy++) {
        for (int dx = 0; dx < zoom; dx++) {
            int64_t cx = int64_t(x) + dx, cy = int64_t(y) + dy;
            if (cx >= 0 && cx < LCD_COLUMNS && cy >= 0 && cy < LCD_ROWS)
                cells[cy][cx] = {code, static_cast<uint8_t>(zoom), static_cast<uint8_t>(dx + 2 * dy)};
            else
                off_screen_cells++;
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
    prepare_font(*font);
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

uint32_t LCD_OffScreenCells()
{
    return off_screen_cells;
}

void LCD_Clear(unsigned)
{
    LCD_DrawStart(0, 0, LCD_WIDTH - 1, LCD_HEIGHT - 1, 0);
    LCD_DrawFill(0, LCD_WIDTH * LCD_HEIGHT);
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
    const PreparedGlyph *g = find_glyph(font, IA9211_map_char(code));
    if (!g || g->width == 0)
        return;
    int zoom = font.zoom;
    // Text in colour 0 shows as blank cells, and the text view says so.
    record_cells(x, y, zoom, cur_str.font_color ? code : TEXT_BLANK);

    int64_t left = int64_t(x) * CELL_WIDTH, top = int64_t(y) * CELL_HEIGHT;
    int64_t x0 = std::max<int64_t>(left, 0), x1 = std::min<int64_t>(left + CELL_WIDTH * zoom, LCD_WIDTH);
    int64_t y0 = std::max<int64_t>(top, 0), y1 = std::min<int64_t>(top + CELL_HEIGHT * zoom, LCD_HEIGHT);
    if (x0 >= x1 || y0 >= y1)
        return;
    // A block is at most 24 pixels wide, so a row's bits fit one word.
    static_assert(2 * CELL_WIDTH <= MAX_GLYPH_COLUMNS);
    auto skip = static_cast<unsigned>(x0 - left), width = static_cast<unsigned>(x1 - x0);
    int rows = std::min<int>(font.height, MAX_GLYPH_ROWS);
    LCD_DrawStart(static_cast<unsigned>(x0), static_cast<unsigned>(y0), static_cast<unsigned>(x1 - 1),
                  static_cast<unsigned>(y1 - 1), 0);
    for (int64_t py = y0; py < y1; py++) {
        int row = static_cast<int>(py - top);
        uint32_t bits = row < rows ? g->rows[row] >> skip : 0;
        LCD_DrawBits(bits, width, cur_str.font_color);
    }
    LCD_DrawStop();
}
