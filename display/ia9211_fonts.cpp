// The two font tables of the overlay, packed by a constexpr builder from the
// glyph pictures in font_art.h, so no generated file is kept. The big font
// doubles each picture with the Scale2x rule, which turns the stair steps
// of diagonals and round strokes into smooth edges instead of blocks.
#include <cstddef>
#include <iterator>

#include "display/font_art.h"
#include "display/lcd.h"

namespace {

constexpr uint16_t font_ranges[][2] = {{0, 42}, {59, 63}, {80, 111}, {114, 118}, {124, 125}};
constexpr int NUM_RANGES = std::size(font_ranges);
constexpr int NUM_GLYPHS = std::size(glyph_art);
constexpr size_t OFFSETS_START = 1 + 4 * (NUM_RANGES + 1);
constexpr size_t GLYPHS_START = OFFSETS_START + 3 * (NUM_GLYPHS + 1);

constexpr int count_range_codes()
{
    int n = 0;
    for (const auto &r : font_ranges)
        n += r[1] - r[0] + 1;
    return n;
}
static_assert(count_range_codes() == NUM_GLYPHS, "one picture for every code of the ranges");

constexpr bool art_is_well_formed()
{
    int previous = -1;
    for (const GlyphArt &g : glyph_art) {
        if (g.code <= previous)
            return false;  // out of order or twice
        previous = g.code;
        bool in_range = false;
        for (const auto &r : font_ranges)
            in_range = in_range || (g.code >= r[0] && g.code <= r[1]);
        if (!in_range)
            return false;
        for (const char *row : g.rows) {
            int n = 0;
            for (; row[n]; n++) {
                if (row[n] != '#' && row[n] != '.')
                    return false;
            }
            if (n != GLYPH_COLUMNS)
                return false;
        }
    }
    return true;
}
static_assert(art_is_well_formed(), "glyph pictures: ascending codes of the ranges, 12 x 18 of '#' and '.'");

constexpr bool art_pixel(const GlyphArt &g, int x, int y)
{
    // Outside the picture is the blanked rest of the cell.
    if (x < 0 || x >= GLYPH_COLUMNS || y < 0 || y >= GLYPH_ROWS)
        return false;
    return g.rows[y][x] == '#';
}

// Pixel (x, y) of the picture doubled: each source pixel becomes four, and
// a sub-pixel takes the colour of its two outer neighbours where they agree
// and the other two do not (Scale2x).
constexpr bool doubled_pixel(const GlyphArt &g, int x, int y)
{
    int sx = x / 2, sy = y / 2;
    bool p = art_pixel(g, sx, sy);
    if (g.square)
        return p;
    bool vertical = art_pixel(g, sx, y % 2 ? sy + 1 : sy - 1);    // above or below
    bool horizontal = art_pixel(g, x % 2 ? sx + 1 : sx - 1, sy);  // left or right
    bool vertical_far = art_pixel(g, sx, y % 2 ? sy - 1 : sy + 1);
    bool horizontal_far = art_pixel(g, x % 2 ? sx - 1 : sx + 1, sy);
    if (vertical == horizontal && vertical != vertical_far && horizontal != horizontal_far)
        return vertical;
    return p;
}

constexpr int row_bytes(int height)
{
    return (height - 1) / 8 + 1;
}

template <int ZOOM>
constexpr size_t font_content_size()
{
    return GLYPHS_START + size_t(NUM_GLYPHS) * GLYPH_COLUMNS * ZOOM * row_bytes(GLYPH_ROWS * ZOOM);
}

constexpr void put_u16(uint8_t *p, unsigned v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

constexpr void put_u24(uint8_t *p, size_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
}

template <size_t SIZE, int ZOOM>
constexpr std::array<uint8_t, SIZE> build_font()
{
    static_assert(SIZE >= font_content_size<ZOOM>());
    constexpr int height = GLYPH_ROWS * ZOOM, width = GLYPH_COLUMNS * ZOOM;
    constexpr int bytes = row_bytes(height);
    std::array<uint8_t, SIZE> t{};  // the bytes past the content stay 0
    t[0] = height;
    for (int r = 0; r < NUM_RANGES; r++) {
        put_u16(&t[1 + 4 * r], font_ranges[r][0]);
        put_u16(&t[3 + 4 * r], font_ranges[r][1]);
    }
    size_t glyph_size = size_t(width) * bytes;
    for (int i = 0; i <= NUM_GLYPHS; i++)
        put_u24(&t[OFFSETS_START + 3 * i], GLYPHS_START + i * glyph_size);
    for (int i = 0; i < NUM_GLYPHS; i++) {
        uint8_t *column = &t[GLYPHS_START + i * glyph_size];
        for (int x = 0; x < width; x++, column += bytes) {
            for (int y = 0; y < height; y++) {
                bool lit = ZOOM == 1 ? art_pixel(glyph_art[i], x, y) : doubled_pixel(glyph_art[i], x, y);
                if (lit)
                    column[y / 8] |= uint8_t(1u << (y % 8));
            }
        }
    }
    return t;
}

// The normal font's table is 3 bytes longer than its content; the end
// offset of the last glyph, not the table size, bounds every glyph.
static_assert(font_content_size<1>() + 3 == IA9211_FON_SIZE);
static_assert(font_content_size<2>() == IA9211_BIGFON_SIZE);

}  // namespace

// Built by the compiler where its constant evaluation reaches that far
// (the big font takes some million steps), else once at start-up before
// main; the bytes are the same either way.
const std::array<uint8_t, IA9211_FON_SIZE> ia9211_fon = build_font<IA9211_FON_SIZE, 1>();
const std::array<uint8_t, IA9211_BIGFON_SIZE> ia9211_bigfon = build_font<IA9211_BIGFON_SIZE, 2>();
