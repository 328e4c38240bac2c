/*
 * Checks the character display in three layers: the map from characters to glyphs, the raw font
 * tables, and the drawing calls. The drawing tests run on LcdTest, which fills gui.image with a
 * marker byte, so that a test can assert both which pixels a call wrote and which it left alone.
 * Expected pixels come from the font tables through TableGlyph, not from the driver. Next to the
 * image, LCD_GetCell tells which character each cell was given. The image, cursor and font are
 * global, so the fixture sets them up again before each test.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "display/lcd.h"
#include "platform/emu_state.h"
#include "tests/display/font_reader.h"

namespace {

constexpr uint8_t MARK = 0x5A;  // a pixel byte the driver never writes
// Glyph 31 is fully lit and stands for characters that have no glyph of their own. Glyph 16 is the
// only one without a lit pixel.
constexpr int GLYPH_BLOCK = 31, GLYPH_BLANK = 16;

// A rectangle in cells, tested against pixel positions. The upper limits are exclusive: {23, 11,
// 1, 1} covers pixels 276 to 287 across and 198 to 215 down, the last cell of the screen.
struct CellRect {
    int x, y, w, h;
    bool contains(int px, int py) const
    {
        return px >= x * CELL_WIDTH && px < (x + w) * CELL_WIDTH && py >= y * CELL_HEIGHT &&
               py < (y + h) * CELL_HEIGHT;
    }
};

class LcdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _lcd_init();
        LCD_Clear(0);
        // The marker goes on after LCD_Clear, which writes the whole image as unlit; the other way
        // round no pixel would count as untouched.
        mark_image();
        LCD_SetFont(FONT_NORMAL);
        LCD_SetFontColor(0xFFFF);
    }

    static void mark_image() { memset(gui.image, MARK, sizeof(gui.image)); }

    static const uint8_t *pixel(int x, int y) { return &gui.image[y][x * 3]; }
    // Lit and unlit differ in the first two bytes only. A marked pixel is neither, so these two
    // tests also fail on a pixel that was not written.
    static bool is_lit(int x, int y) { return memcmp(pixel(x, y), "\xFF\xFF\xFF", 3) == 0; }
    static bool is_unlit(int x, int y) { return memcmp(pixel(x, y), "\x00\x00\xFF", 3) == 0; }
    static bool is_untouched(int x, int y)
    {
        const uint8_t *p = pixel(x, y);
        return p[0] == MARK && p[1] == MARK && p[2] == MARK;
    }

    // The cell block at (x, y) shows the glyph `code` of the normal or the
    // big font (lit pixels in white, or none at all for `invisible` text),
    // as far as it lies on the image.
    static ::testing::AssertionResult shows_glyph(int x, int y, int code, int zoom, bool invisible = false)
    {
        TableGlyph g = zoom == 2 ? big_glyph(code) : normal_glyph(code);
        for (int j = 0; j < CELL_HEIGHT * zoom; j++) {
            for (int i = 0; i < CELL_WIDTH * zoom; i++) {
                int px = x * CELL_WIDTH + i, py = y * CELL_HEIGHT + j;
                // Pixels off the image are skipped, so a big glyph at cell (-1, -1) is checked by
                // its lower right quarter only. A block wholly off the image passes without a
                // check, and untouched_outside has to cover that case.
                if (px < 0 || px >= LCD_WIDTH || py < 0 || py >= LCD_HEIGHT)
                    continue;
                bool lit = !invisible && g.bit(i, j);
                // The background of a block must have been written too: a dark pixel of the glyph
                // that still holds the marker fails here.
                if (lit ? !is_lit(px, py) : !is_unlit(px, py))
                    return ::testing::AssertionFailure()
                           << "glyph " << code << " at cell (" << x << ", " << y << "): pixel (" << px << ", "
                           << py << ") should be " << (lit ? "lit" : "unlit");
            }
        }
        return ::testing::AssertionSuccess();
    }

    // No pixel outside the given cell rectangles was written.
    static ::testing::AssertionResult untouched_outside(const std::vector<CellRect> &written)
    {
        for (int py = 0; py < LCD_HEIGHT; py++) {
            for (int px = 0; px < LCD_WIDTH; px++) {
                // The rectangles may overlap, as one that contains the pixel is enough. With an
                // empty list the whole image has to be untouched.
                bool inside = false;
                for (const CellRect &r : written)
                    inside = inside || r.contains(px, py);
                if (!inside && !is_untouched(px, py))
                    return ::testing::AssertionFailure() << "pixel (" << px << ", " << py << ") was written";
            }
        }
        return ::testing::AssertionSuccess();
    }

    static void expect_cell(int x, int y, uint32_t code, int zoom, int part)
    {
        // For a big character, part tells which quarter the cell shows: 0 upper left, 1 upper
        // right, 2 lower left, 3 lower right. For a normal one it is 0.
        const LcdCell *cell = LCD_GetCell(x, y);
        // ASSERT_NE leaves this helper before the pointer is used, but the calling test goes on.
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->code, code) << "cell (" << x << ", " << y << ")";
        EXPECT_EQ(cell->zoom, zoom) << "cell (" << x << ", " << y << ")";
        EXPECT_EQ(cell->part, part) << "cell (" << x << ", " << y << ")";
    }
};

// The glyph each character should show, from the overlay's repertoire.
int expected_glyph(uint32_t c)
{
    struct Special {
        char c;
        int glyph;
    };
    // Written out by hand so that the driver's map is checked against a second source. '#' and '_'
    // show the blank glyph, and 'O' shares glyph 0 with the digit.
    static constexpr Special specials[] = {
        {' ', 16},  {'#', 16},  {'_', 16},  {'$', 63},  {'%', 115}, {'&', 117}, {'(', 60},  {')', 59},
        {'*', 108}, {'=', 110}, {'[', 125}, {']', 124}, {'^', 61},  {'`', 62},  {'O', 0},   {':', 10},
        {'<', 11},  {'>', 12},  {'-', 13},  {'.', 14},  {',', 15},  {';', 107}, {'/', 109}, {'?', 80},
    };
    for (const Special &s : specials) {
        if (c == static_cast<uint32_t>(s.c))
            return s.glyph;
    }
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'A' && c <= 'N')
        return static_cast<int>(c - 'A' + 17);
    // N ends at 30, 31 is the block and O is drawn as the zero, so P goes on at 32 and Z ends at
    // 42.
    if (c >= 'P' && c <= 'Z')
        return static_cast<int>(c - 'P' + 32);
    if (c >= 'a' && c <= 'z')
        return static_cast<int>(c - 'a' + 81);
    return GLYPH_BLOCK;  // also ! " ' + @ \ and everything outside ' '..'z'
}

TEST(IA9211Map, EveryCharacterShowsItsGlyph)
{
    // Going past 255 catches a character cut to 8 bits: 288 would then look like a space and show
    // glyph 16 instead of the block.
    for (uint32_t c = 0; c < 300; c++)
        EXPECT_EQ(IA9211_map_char(c), expected_glyph(c)) << "character " << c;
    EXPECT_EQ(IA9211_map_char(0x1F600), GLYPH_BLOCK);
    EXPECT_EQ(IA9211_map_char(0xFFFFFFFF), GLYPH_BLOCK);
}

TEST(FontTables, LayoutOfBothTables)
{
    // Byte 0 of a table is the glyph height, 24 bytes of code ranges follow, and 88 offsets of
    // three bytes start at byte 25. Glyph data therefore begins at 25 + 88 * 3 = 289. Each glyph
    // is stored column by column, row_bytes for a column.
    struct Case {
        const uint8_t *table;
        size_t size;
        int height, row_bytes, width;
    };
    const Case cases[] = {
        {ia9211_fon.data(), ia9211_fon.size(), 18, 3, 12},
        {ia9211_bigfon.data(), ia9211_bigfon.size(), 36, 5, 24},
    };
    // First and last code of each range as 16-bit values, low byte first, closed by a pair of
    // zeros. The ranges hold 43 + 5 + 32 + 5 + 2 = 87 glyphs.
    const uint8_t ranges[] = {0,   0, 42,  0, 59,  0, 63,  0, 80, 0, 111, 0,
                              114, 0, 118, 0, 124, 0, 125, 0, 0,  0, 0,   0};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.height);
        EXPECT_EQ(c.table[0], c.height);
        EXPECT_EQ(memcmp(c.table + 1, ranges, sizeof(ranges)), 0);
        uint32_t glyph_size = c.row_bytes * c.width;
        // One entry more than there are glyphs: the last one is the end of glyph 86, from which
        // its width follows by subtraction.
        for (int i = 0; i <= 87; i++)
            ASSERT_EQ(table_u24(c.table + 25 + 3 * i), 289 + i * glyph_size) << "offset entry " << i;
        // The normal font ends at 289 + 87 * 36 = 3421 and has three padding bytes up to 3424. The
        // big font ends at 289 + 87 * 120 = 10729, exactly its size.
        uint32_t end = 289 + 87 * glyph_size;
        ASSERT_LE(end, c.size);
        for (size_t i = end; i < c.size; i++)
            EXPECT_EQ(c.table[i], 0) << "padding byte " << i;
    }
    EXPECT_EQ(ia9211_fon.size(), 3424u);
    EXPECT_EQ(ia9211_bigfon.size(), 10729u);
}

TEST(FontTables, GlyphsAreDistinctAndTheBigFontIsDerived)
{
    std::vector<int> codes = all_glyph_codes();
    ASSERT_EQ(codes.size(), 87u);
    for (auto get : {&normal_glyph, &big_glyph}) {
        std::vector<std::string> bitmaps;
        for (int code : codes) {
            TableGlyph g = get(code);
            // The length is passed along because the bitmaps contain zero bytes, at which a plain
            // C string would end.
            bitmaps.emplace_back(reinterpret_cast<const char *>(g.table + g.begin()), g.end() - g.begin());
        }
        for (size_t i = 0; i < codes.size(); i++) {
            bool empty = bitmaps[i].find_first_not_of('\0') == std::string::npos;
            EXPECT_EQ(empty, codes[i] == GLYPH_BLANK) << "glyph " << codes[i];
            for (size_t j = i + 1; j < codes.size(); j++)
                EXPECT_NE(bitmaps[i], bitmaps[j]) << "glyphs " << codes[i] << " and " << codes[j];
        }
    }
    // Each pixel of a normal glyph becomes a 2 x 2 block of the big glyph
    // in which at most one corner is smoothed away or filled in.
    for (int code : codes) {
        TableGlyph small = normal_glyph(code), big = big_glyph(code);
        for (int y = 0; y < 18; y++) {
            for (int x = 0; x < 12; x++) {
                int same = 0;
                // k walks the four corners in the order (0, 0), (1, 0), (0, 1), (1, 1).
                for (int k = 0; k < 4; k++)
                    same += big.bit(2 * x + k % 2, 2 * y + k / 2) == small.bit(x, y);
                ASSERT_GE(same, 3) << "glyph " << code << " pixel (" << x << ", " << y << ")";
            }
        }
    }
}

TEST(FontTables, BlocksHaveTheirFixedShapes)
{
    for (auto [get, zoom] : {std::pair{&normal_glyph, 1}, {&big_glyph, 2}}) {
        TableGlyph full = get(31), small = get(63);
        for (int y = 0; y < 18 * zoom; y++) {
            for (int x = 0; x < 12 * zoom; x++) {
                EXPECT_TRUE(full.bit(x, y));
                // The small block leaves out the first column, the top two rows and the bottom two
                // rows. At zoom 2 these are columns 0 and 1, rows 0 to 3 and rows 32 to 35.
                bool inside = x >= zoom && y >= 2 * zoom && y < 16 * zoom;
                EXPECT_EQ(small.bit(x, y), inside) << "zoom " << zoom << " (" << x << ", " << y << ")";
            }
        }
    }
}

TEST_F(LcdTest, PrintedCharacterBlanksItsBlockAndLightsTheGlyph)
{
    struct Case {
        unsigned font;
        uint32_t code;
        int x, y;
        uint16_t colour;
    };
    const Case cases[] = {
        {FONT_NORMAL, 'A', 2, 1, 0xFFFF}, {FONT_NORMAL, 'g', 23, 11, 1}, {FONT_NORMAL, ' ', 0, 0, 0xFFFF},
        {FONT_NORMAL, 'W', 7, 4, 0},      {FONT_BIG, 'g', 5, 3, 0xFFFF}, {FONT_BIG, '$', 22, 10, 0x0001},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "font " << c.font << " code " << c.code << " colour " << c.colour);
        // Marked again for each case, or the block of the case before would count as written
        // outside this one.
        mark_image();
        LCD_SetFont(c.font);
        LCD_SetFontColor(c.colour);
        LCD_PrintCharXY(c.x, c.y, c.code);
        int zoom = c.font == FONT_BIG ? 2 : 1;
        // Colour 0 still writes the whole block, all of it unlit, while any other value, even 1,
        // gives full white.
        EXPECT_TRUE(shows_glyph(c.x, c.y, IA9211_map_char(c.code), zoom, c.colour == 0));
        EXPECT_TRUE(untouched_outside({{c.x, c.y, zoom, zoom}}));
        // Text that cannot be seen is recorded as blank.
        expect_cell(c.x, c.y, c.colour ? c.code : ' ', zoom, 0);
    }
}

TEST_F(LcdTest, CharactersWithoutAGlyphOfTheirOwn)
{
    // The literal is split before b because a hex escape takes as many hex digits as follow, and b
    // is one of them.
    LCD_PrintStringXY(0, 0,
                      "O0a!\xC3\xA9{\xFF"
                      "b");
    // Nine bytes make eight characters, since the two bytes C3 A9 are one. The cells below keep
    // the decoded character even where the picture is only the block.
    const int glyphs[] = {0, 0, 81, GLYPH_BLOCK, GLYPH_BLOCK, GLYPH_BLOCK, GLYPH_BLOCK, 82};
    for (int i = 0; i < 8; i++)
        EXPECT_TRUE(shows_glyph(i, 0, glyphs[i], 1));
    expect_cell(4, 0, 0xE9, 1, 0);
    expect_cell(6, 0, 0xFFFD, 1, 0);  // a byte that starts no UTF-8 sequence
    EXPECT_TRUE(untouched_outside({{0, 0, 8, 1}}));
}

TEST_F(LcdTest, CursorMovesByTheFontsCellMultiple)
{
    LCD_SetXY(3, 2);
    // A line break returns to the column given to LCD_SetXY, here 3 and not 0, and goes down by
    // one line of the current font.
    LCD_PrintString("A\nB");
    EXPECT_TRUE(shows_glyph(3, 2, IA9211_map_char('A'), 1));
    EXPECT_TRUE(shows_glyph(3, 3, IA9211_map_char('B'), 1));
    EXPECT_EQ(cur_str.x, 4);
    EXPECT_EQ(cur_str.y, 3);

    // The clear empties the cell record but also writes the image, so the marker has to be put on
    // again after it.
    LCD_Clear(0);
    mark_image();
    LCD_SetFont(FONT_BIG);
    LCD_SetXY(3, 2);
    LCD_PrintString("AC\nB");
    EXPECT_TRUE(shows_glyph(3, 2, IA9211_map_char('A'), 2));
    EXPECT_TRUE(shows_glyph(5, 2, IA9211_map_char('C'), 2));
    EXPECT_TRUE(shows_glyph(3, 4, IA9211_map_char('B'), 2));
    EXPECT_TRUE(untouched_outside({{3, 2, 4, 2}, {3, 4, 2, 2}}));
    expect_cell(3, 2, 'A', 2, 0);
    expect_cell(4, 2, 'A', 2, 1);
    expect_cell(3, 3, 'A', 2, 2);
    expect_cell(4, 3, 'A', 2, 3);
    expect_cell(5, 2, 'C', 2, 0);
    expect_cell(3, 4, 'B', 2, 0);
    // The big font moves the cursor by two: B starts at column 3 and leaves it at 5, on row 2 + 2
    // = 4.
    EXPECT_EQ(cur_str.x, 5);
    EXPECT_EQ(cur_str.y, 4);
}

TEST_F(LcdTest, StringDimensions)
{
    struct Case {
        const char *text;
        unsigned font;
        uint16_t w, h;
    };
    // Width is the longest line in characters, not bytes, and height is the number of line breaks
    // plus one, both times the zoom. An empty text is 0 wide but still one line high, and trailing
    // breaks count: three characters and two breaks give 3 by 3.
    const Case cases[] = {
        {"ab\ncde", FONT_NORMAL, 3, 2},
        {"ab\ncde", FONT_BIG, 6, 4},
        {"", FONT_NORMAL, 0, 1},
        {"", FONT_BIG, 0, 2},
        {"\xC3\xA9t\xC3\xA9\n\n", FONT_NORMAL, 3, 3},
    };
    for (const Case &c : cases) {
        LCD_SetFont(c.font);
        // Neither value is a possible result here, so an output that is not written shows up.
        uint16_t w = 99, h = 99;
        LCD_GetStringDimensions(c.text, &w, &h);
        EXPECT_EQ(w, c.w) << '"' << c.text << "\" font " << c.font;
        EXPECT_EQ(h, c.h) << '"' << c.text << "\" font " << c.font;
        LCD_GetCharDimensions('x', &w, &h);
        EXPECT_EQ(w, c.font == FONT_BIG ? 2 : 1);
        EXPECT_EQ(h, w);
    }
}

TEST_F(LcdTest, FontSelection)
{
    // LCD_SetFont returns the font that was selected before, so each result tells what the
    // previous call did. That is how 2 is seen to select the big font: the call with 7 returns
    // FONT_BIG.
    EXPECT_EQ(LCD_SetFont(5), FONT_NORMAL);
    EXPECT_EQ(LCD_GetFont(), FONT_BIG);
    EXPECT_EQ(cur_str.font.zoom, 2);
    EXPECT_EQ(LCD_SetFont(0), FONT_BIG);
    EXPECT_EQ(LCD_GetFont(), FONT_NORMAL);
    EXPECT_EQ(LCD_SetFont(1), FONT_NORMAL);
    EXPECT_EQ(cur_str.font.zoom, 1);
    EXPECT_EQ(LCD_SetFont(2), FONT_NORMAL);
    EXPECT_EQ(LCD_SetFont(7), FONT_BIG);

    // Only the exact lower case word selects the big font; anything else, a null pointer included,
    // gives the normal one.
    EXPECT_EQ(FONT_GetFromString("big"), FONT_BIG);
    for (const char *other : {"Big", "bigger", "big ", "", "normal"})
        EXPECT_EQ(FONT_GetFromString(other), FONT_NORMAL) << '"' << other << '"';
    EXPECT_EQ(FONT_GetFromString(nullptr), FONT_NORMAL);
}

TEST_F(LcdTest, NothingIsWrittenOffTheScreen)
{
    struct Case {
        int32_t x, y;
        unsigned font;
    };
    // 5461 and 3641 cells are pixel positions that a 16-bit pixel
    // coordinate would wrap back onto the screen.
    const Case cases[] = {
        {-1, 0, FONT_NORMAL},     {0, -1, FONT_NORMAL},
        {24, 0, FONT_NORMAL},     {0, 12, FONT_NORMAL},
        {5461, 0, FONT_NORMAL},   {0, 3641, FONT_NORMAL},
        {-2, 5, FONT_BIG},        {24, 11, FONT_BIG},
        {INT32_MAX, 0, FONT_BIG}, {INT32_MIN, INT32_MIN, FONT_NORMAL},
    };
    // With 12 pixels to a cell, column 5461 starts at 65532, and cut to 16 bits the last eight
    // pixel columns would land at 0 to 7. Row 3641 starts at 65538, which would become row 2.
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ") font " << c.font);
        mark_image();
        LCD_SetFont(c.font);
        LCD_PrintStringXY(c.x, c.y, "W");
        EXPECT_TRUE(untouched_outside({}));
    }
    // The cursor stops at the end of its range instead of overflowing.
    EXPECT_EQ(cur_str.x, INT32_MIN + 1);
    // Two characters and a line break would each push a coordinate past the largest value; both
    // have to stay there.
    LCD_SetXY(INT32_MAX, INT32_MAX);
    LCD_PrintString("ab\nc");
    EXPECT_EQ(cur_str.x, INT32_MAX);
    EXPECT_EQ(cur_str.y, INT32_MAX);
    // SetUp cleared the cells, so a character printed off the screen would show here if it had
    // been recorded in some cell.
    for (int y = 0; y < LCD_ROWS; y++) {
        for (int x = 0; x < LCD_COLUMNS; x++)
            expect_cell(x, y, ' ', 1, 0);
    }
}

TEST_F(LcdTest, BigCharacterAtTheEdgeKeepsItsVisibleQuarter)
{
    LCD_SetFont(FONT_BIG);
    LCD_PrintCharXY(23, 11, 'W');
    EXPECT_TRUE(shows_glyph(23, 11, IA9211_map_char('W'), 2));
    EXPECT_TRUE(untouched_outside({{23, 11, 1, 1}}));
    expect_cell(23, 11, 'W', 2, 0);
    // Three quarters lie above or left of the screen, and the lower right one lands in cell (0, 0)
    // as part 3. The image is not marked again, so the block from the first print stays in the
    // list of written cells.
    LCD_PrintCharXY(-1, -1, 'M');
    EXPECT_TRUE(shows_glyph(-1, -1, IA9211_map_char('M'), 2));
    EXPECT_TRUE(untouched_outside({{23, 11, 1, 1}, {0, 0, 1, 1}}));
    expect_cell(0, 0, 'M', 2, 3);
}

TEST_F(LcdTest, PixelSinkColoursAndWindow)
{
    // Only zero and non-zero of the 16-bit colour matter: a wider value
    // whose low 16 bits are clear is colour 0.
    uint32_t wide = 0x10000;
    // The window limits are inclusive, so 0 to 3 takes four pixels, one for each value below.
    LCD_DrawStart(0, 0, 3, 0, 0);
    LCD_DrawPixel(0);
    LCD_DrawPixel(1);
    LCD_DrawPixel(0x8000);
    LCD_DrawPixel(wide);
    LCD_DrawStop();
    EXPECT_TRUE(is_unlit(0, 0));
    EXPECT_TRUE(is_lit(1, 0));
    EXPECT_TRUE(is_lit(2, 0));
    EXPECT_TRUE(is_unlit(3, 0));
    // A window across the right edge: the two pixels past it are skipped
    // and the next row starts at the window's left limit again.
    mark_image();
    // The window is four pixels wide and the image ends at 287, so in each row of four the first
    // two show. The other two still use up their place, which is why eight calls are needed for
    // two rows.
    LCD_DrawStart(286, 5, 289, 6, 0);
    for (int i = 0; i < 8; i++)
        LCD_DrawPixel(1);
    LCD_DrawStop();
    for (int y : {5, 6}) {
        EXPECT_TRUE(is_lit(286, y));
        EXPECT_TRUE(is_lit(287, y));
    }
    EXPECT_TRUE(untouched_outside({{23, 0, 1, 1}}));
}

// The row writers leave the image and the cursor exactly as the same
// pixels written one by one would: windows on the image, across its right
// and bottom edges, drawn upwards, and runs crossing rows.
TEST_F(LcdTest, RowWritersMatchPixelByPixel)
{
    // A window from 24 to 35 and 36 to 53 is one block of 12 by 18 pixels, written in 18 calls of
    // 12. With 5 pixels per call in a window 7 wide, the second call puts two pixels in the first
    // row and three in the next.
    struct Case {
        const char *what;
        unsigned x0, y0, x1, y1;
        int direction;
        unsigned count;  // pixels per call
        unsigned calls;
    } const cases[] = {
        {"a glyph block", 24, 36, 35, 53, 0, 12, 18},
        {"the whole screen in one fill", 0, 0, LCD_WIDTH - 1, LCD_HEIGHT - 1, 0, LCD_WIDTH * LCD_HEIGHT, 1},
        {"across the right edge", 280, 10, 291, 12, 0, 12, 3},
        {"across the bottom edge", 0, 210, 23, 221, 0, 24, 12},
        {"drawn upwards", 100, 50, 111, 60, 1, 12, 11},
        {"runs crossing rows", 10, 10, 16, 20, 0, 5, 13},
        {"a run longer than the word", 0, 0, 99, 2, 0, 40, 5},
        {"nothing", 5, 5, 10, 10, 0, 0, 3},
    };
    // The lambdas bring LCD_DrawFill to the signature of LCD_DrawBits and drop the arguments they
    // do not use. The last writer passes colour 0, with which set bits have to come out unlit as
    // well.
    struct Writer {
        const char *name;
        void (*draw)(uint32_t bits, unsigned count, uint16_t colour);
    } const writers[] = {
        {"bits", LCD_DrawBits},
        {"fill lit", [](uint32_t, unsigned count, uint16_t) { LCD_DrawFill(1, count); }},
        {"fill unlit", [](uint32_t, unsigned count, uint16_t) { LCD_DrawFill(0, count); }},
        {"bits unlit colour", [](uint32_t bits, unsigned count, uint16_t) { LCD_DrawBits(bits, count, 0); }},
    };
    static uint8_t expected[LCD_HEIGHT][LCD_WIDTH * 3];
    for (const Writer &w : writers) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(w.name) + ": " + c.what);
            auto draw = [&](bool by_pixel) {
                mark_image();
                LCD_DrawStart(c.x0, c.y0, c.x1, c.y1, c.direction);
                // Both runs start from the same word and step it the same way, so the patterns
                // change from call to call but are the same for either run. The product wraps at
                // 32 bits, as unsigned arithmetic does.
                uint32_t bits = 0x9A5C3E71;
                for (unsigned k = 0; k < c.calls; k++, bits = bits * 1664525 + 1013904223) {
                    if (!by_pixel) {
                        w.draw(bits, c.count, 1);
                        continue;
                    }
                    // What each writer means, pixel by pixel.
                    for (unsigned i = 0; i < c.count; i++) {
                        // A word holds 32 pixels, so in a run of 40 the last eight are unlit. The
                        // test i < 32 comes first because a shift by 32 or more is undefined.
                        bool lit = w.draw == LCD_DrawBits ? i < 32 && ((bits >> i) & 1)
                                                          : !strcmp(w.name, "fill lit");
                        if (!strcmp(w.name, "bits unlit colour"))
                            lit = false;
                        LCD_DrawPixel(lit ? 1 : 0);
                    }
                }
                LCD_DrawStop();
                return std::array<uint16_t, 2>{gui.x, gui.y};
            };
            // The result by pixel is copied away before the second run, which marks and overwrites
            // the same image.
            auto by_pixel = draw(true);
            memcpy(expected, gui.image, sizeof(expected));
            auto by_row = draw(false);
            EXPECT_EQ(by_pixel, by_row) << "cursor";
            EXPECT_EQ(0, memcmp(expected, gui.image, sizeof(expected))) << "image";
        }
    }
}

// What was drawn since the window last showed the image: the union of the
// drawing windows, cut to the image, forgotten once taken.
TEST_F(LcdTest, ChangedAreaIsWhatWasDrawnSinceItWasTaken)
{
    int x, y, w, h;
    // The clear in SetUp may have left an area behind, so the first call only discards it and its
    // result does not matter.
    EMU_TakeChangedArea(&x, &y, &w, &h);
    EXPECT_FALSE(EMU_TakeChangedArea(&x, &y, &w, &h)) << "taken: nothing left";
    LCD_PrintCharXY(2, 1, 'A');
    LCD_PrintCharXY(3, 3, 'B');
    ASSERT_TRUE(EMU_TakeChangedArea(&x, &y, &w, &h));
    // Cells (2, 1) and (3, 3) span two columns and three rows, so the area starts at pixel (24,
    // 18) and is 24 wide and 54 high, including cells in between that were not drawn.
    EXPECT_EQ((std::array<int, 4>{2 * CELL_WIDTH, CELL_HEIGHT, 2 * CELL_WIDTH, 3 * CELL_HEIGHT}),
              (std::array<int, 4>{x, y, w, h}));
    LCD_SetFont(FONT_BIG);
    LCD_PrintCharXY(23, 11, 'C');  // its block reaches past both edges
    ASSERT_TRUE(EMU_TakeChangedArea(&x, &y, &w, &h));
    EXPECT_EQ((std::array<int, 4>{23 * CELL_WIDTH, 11 * CELL_HEIGHT, CELL_WIDTH, CELL_HEIGHT}),
              (std::array<int, 4>{x, y, w, h}));
    LCD_DrawStart(LCD_WIDTH, 0, LCD_WIDTH + 5, 3, 0);  // wholly off the image
    EXPECT_FALSE(EMU_TakeChangedArea(&x, &y, &w, &h));
}

TEST_F(LcdTest, ClearBlanksImageAndCells)
{
    LCD_PrintStringXY(0, 0, "Hello");
    // The colour has no effect on a clear: even 0xFFFF leaves the image unlit.
    LCD_Clear(0xFFFF);
    for (int py = 0; py < LCD_HEIGHT; py++) {
        for (int px = 0; px < LCD_WIDTH; px++)
            ASSERT_TRUE(is_unlit(px, py));
    }
    expect_cell(0, 0, ' ', 1, 0);
    // Columns run from 0 to 23, so 24 is the first one outside. Callers have to expect a null
    // pointer there.
    EXPECT_EQ(LCD_GetCell(24, 0), nullptr);
    EXPECT_EQ(LCD_GetCell(0, -1), nullptr);
}

TEST_F(LcdTest, FillRectBlanksWholeGlyphBlocks)
{
    // The size is in cells and is rounded up to whole glyphs of the current font: 3 by 3 with the
    // big font blanks 4 by 4, and 2 by 1 blanks 2 by 2. A width or height of 0 writes nothing.
    struct Case {
        unsigned font;
        uint16_t x, y, w, h;
        std::vector<CellRect> blanked;
    };
    const Case cases[] = {
        {FONT_NORMAL, 2, 3, 4, 1, {{2, 3, 4, 1}}},
        {FONT_NORMAL, 2, 3, 0, 5, {}},
        {FONT_NORMAL, 2, 3, 5, 0, {}},
        {FONT_BIG, 0, 0, 3, 3, {{0, 0, 4, 4}}},
        {FONT_BIG, 20, 10, 2, 1, {{20, 10, 2, 2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "font " << c.font << " " << c.x << "," << c.y << " " << c.w << "x" << c.h);
        mark_image();
        LCD_SetFont(c.font);
        // As with the clear, the colour given does not light anything.
        LCD_FillRect(c.x, c.y, c.w, c.h, 0xFFFF);
        EXPECT_TRUE(untouched_outside(c.blanked));
        for (const CellRect &r : c.blanked) {
            for (int py = r.y * CELL_HEIGHT; py < (r.y + r.h) * CELL_HEIGHT; py++) {
                for (int px = r.x * CELL_WIDTH; px < (r.x + r.w) * CELL_WIDTH; px++)
                    ASSERT_TRUE(is_unlit(px, py)) << px << "," << py;
            }
        }
    }
}

TEST_F(LcdTest, UsbLogoIsCentredInTheBigFont)
{
    // The call selects the big font itself and leaves it selected, so later text is printed in it.
    LCD_DrawUSBLogo(24, 12);
    EXPECT_EQ(LCD_GetFont(), FONT_BIG);
    const char *lines[] = {"Tavrolin", "   USB"};
    for (int line = 0; line < 2; line++) {
        for (int i = 0; lines[line][i]; i++) {
            // Both lines start at column 4; the second is moved right by its three leading spaces,
            // which are printed as blank cells like any other character.
            int x = 4 + 2 * i, y = 5 + 2 * line;
            expect_cell(x, y, static_cast<uint8_t>(lines[line][i]), 2, 0);
            EXPECT_TRUE(shows_glyph(x, y, IA9211_map_char(lines[line][i]), 2));
        }
    }
    EXPECT_TRUE(untouched_outside({{4, 5, 16, 2}, {4, 7, 12, 2}}));
}

TEST_F(LcdTest, StrokeAndImagePrimitivesDrawNothing)
{
    LCD_DrawFastVLine(1, 1, 5, 0xFFFF);
    LCD_DrawFastHLine(1, 1, 5, 0xFFFF);
    LCD_DrawDashedHLine(1, 1, 5, 1, 0xFFFF);
    LCD_DrawDashedVLine(1, 1, 5, 1, 0xFFFF);
    LCD_DrawLine(0, 0, 10, 10, 0xFFFF);
    LCD_DrawRect(1, 1, 5, 5, 0xFFFF);
    LCD_DrawRoundRect(1, 1, 5, 5, 2, 0xFFFF);
    LCD_FillRoundRect(1, 1, 5, 5, 2, 0xFFFF);
    LCD_DrawCircle(5, 5, 3, 0xFFFF);
    LCD_FillCircle(5, 5, 3, 0xFFFF);
    LCD_DrawTriangle(0, 0, 5, 0, 0, 5, 0xFFFF);
    LCD_FillTriangle(0, 0, 5, 0, 0, 5, 0xFFFF);
    LCD_DrawImageFromFile(0, 0, "media/noicon.bmp");
    LCD_DrawWindowedImageFromFile(0, 0, "media/noicon.bmp", 4, 4, 0, 0);
    // The RLE data is not empty, so an untouched image shows that the call ignores it.
    const uint8_t rle[] = {0xFF, 0x10};
    LCD_DrawRLE(rle, sizeof(rle), 0xFFFF);
    EXPECT_TRUE(untouched_outside({}));

    EXPECT_FALSE(LCD_ImageIsTransparent("media/toggle0.bmp"));
    // Starting from 7 shows that the function really stores 0 in both outputs, while it still
    // returns true.
    uint16_t w = 7, h = 7;
    EXPECT_TRUE(LCD_ImageDimensions("media/noicon.bmp", &w, &h));
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

}  // namespace
