// Golden pictures of both fonts: screens full of every glyph, written with
// the runner's PNG writer and compared pixel by pixel with the pictures in
// tests/display/golden/. After a deliberate change to the glyphs, run the
// test with TAVROLIN_UPDATE_GOLDEN=1 to rewrite them, and look at them.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "display/lcd.h"
#include "platform/emu_state.h"
#include "platform/png.h"
#include "tests/display/font_reader.h"

namespace {

const std::string golden_dir = std::string(TAVROLIN_SOURCE_DIR) + "/tests/display/golden/";

// Draws glyph `code` of a table straight into the image at cell (x, y),
// so that the pictograms no character maps to are shown too.
void blit(const TableGlyph &g, int x, int y)
{
    // This writes gui.image directly, with no bounds check and no cell recorded, so the caller has
    // to keep the glyph on the image.
    for (int j = 0; j < g.height(); j++) {
        for (int i = 0; i < g.width(); i++) {
            uint8_t *p = &gui.image[y * CELL_HEIGHT + j][(x * CELL_WIDTH + i) * 3];
            bool lit = g.bit(i, j);
            // Lit is white and unlit is blue: the third byte stays 0xFF and only the first two
            // change.
            p[0] = p[1] = lit ? 0xFF : 0x00;
            p[2] = 0xFF;
        }
    }
}

void blit_glyphs(bool big, size_t first, size_t count, int first_row)
{
    std::vector<int> codes = all_glyph_codes();
    // A big glyph takes two cells each way, so 12 fit in a row of 24 columns. Big index 13 lands
    // at x = 13 % 12 * 2 = 2, y = first_row + 2; normal index 25 lands at x = 1, y = first_row +
    // 1.
    int step = big ? 2 : 1, per_row = LCD_COLUMNS / step;
    for (size_t i = 0; i < count && first + i < codes.size(); i++) {
        int x = static_cast<int>(i) % per_row * step, y = first_row + static_cast<int>(i) / per_row * step;
        blit(big ? big_glyph(codes[first + i]) : normal_glyph(codes[first + i]), x, y);
    }
}

void print(int x, int y, const char *text, unsigned font)
{
    LCD_SetFont(font);
    LCD_SetFontColor(0xFFFF);
    LCD_PrintStringXY(x, y, text);
}

bool read_png(const std::string &path, std::vector<uint8_t> *rgb)
{
    // libpng's simplified reader needs a zeroed structure with its version set before the first
    // call.
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    // The buffer size depends on the format, so it is taken only after PNG_FORMAT_RGB is set.
    rgb->assign(PNG_IMAGE_SIZE(image), 0);
    bool ok = png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr) && image.width == LCD_WIDTH &&
              image.height == LCD_HEIGHT;
    png_image_free(&image);
    return ok;
}

std::string first_difference(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); i++) {
        if (a[i] != b[i]) {
            // Byte 867 belongs to pixel 289, which on an image 288 pixels wide is (1, 1).
            size_t px = i / 3;
            return "pixel (" + std::to_string(px % LCD_WIDTH) + ", " + std::to_string(px / LCD_WIDTH) + ")";
        }
    }
    return a.size() == b.size() ? "" : "size";
}

struct Screen {
    const char *name;
    std::function<void()> draw;
};

TEST(FontGolden, ScreensOfEveryGlyph)
{
    // Drawing waits in a callable so that each screen is drawn after its own LCD_Clear. The 87
    // normal glyphs fill rows 0 to 3, and 72 big ones fill the whole screen, which leaves 15 for
    // the last picture.
    const Screen screens[] = {
        {"glyphs_normal.png",
         [] {
             blit_glyphs(false, 0, 87, 0);
             print(0, 5, "The quick brown fox", FONT_NORMAL);
             print(0, 6, "jumps over a lazy dog.", FONT_NORMAL);
             print(0, 7, "Ch1: -100.0 (12,5) 3/4", FONT_NORMAL);
             print(0, 8, "[Model]  =x=  ^`  ?;$%&*", FONT_NORMAL);
             print(0, 10, "12:34", FONT_BIG);
             print(12, 10, "Wg", FONT_BIG);
         }},
        {"glyphs_big_1.png", [] { blit_glyphs(true, 0, 72, 0); }},
        {"glyphs_big_2.png",
         [] {
             blit_glyphs(true, 72, 15, 0);
             print(0, 6, "Tavrolin", FONT_BIG);
             print(0, 8, "Timer 0:00", FONT_BIG);
             print(0, 10, "$%& (*) =x=", FONT_BIG);
         }},
    };
    // Only the presence of the variable counts, so the value 0 also rewrites the pictures.
    const bool update = getenv("TAVROLIN_UPDATE_GOLDEN") != nullptr;
    // mkdtemp replaces the X characters in place, so this has to be a writable array.
    char dir[] = "/tmp/tavrolin-golden-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    _lcd_init();
    for (const Screen &s : screens) {
        SCOPED_TRACE(s.name);
        LCD_Clear(0);
        s.draw();
        std::string written = std::string(dir) + "/" + s.name;
        ASSERT_TRUE(PNG_WriteScreen(written.c_str()));
        std::vector<uint8_t> image(&gui.image[0][0], &gui.image[0][0] + sizeof(gui.image)), decoded, golden;
        // Decoding the file just written tells a fault of the PNG writer from a changed glyph.
        ASSERT_TRUE(read_png(written, &decoded));
        EXPECT_EQ(first_difference(decoded, image), "") << "the PNG does not hold the image";
        if (update) {
            ASSERT_TRUE(PNG_WriteScreen((golden_dir + s.name).c_str()));
        }
        ASSERT_TRUE(read_png(golden_dir + s.name, &golden));
        EXPECT_EQ(first_difference(image, golden), "") << "differs from " << golden_dir << s.name;
        unlink(written.c_str());
    }
    rmdir(dir);
}

}  // namespace
