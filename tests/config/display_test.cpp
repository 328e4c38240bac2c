/*
 * Drives CONFIG_ReadDisplay with small theme texts and checks the global Display record it fills.
 * Each test runs in its own temporary directory, because the theme is found by the relative path
 * media/config.ini. A test writes the text through read_theme and then looks at single fields, or
 * compares the whole record with untouched(), the state expected when no key applies. The last
 * test reads the shipped theme instead and asks only that it is legible.
 */
#include "config/display.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "display/lcd.h"
#include "tests/support/fixture_dir.h"

namespace {

// A file-system root in a temporary directory holding media/config.ini.
class DisplayThemeTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, but gtest still runs TearDown. The working
    // directory is saved before it changes, since TearDown needs it to get back.
    void SetUp() override
    {
        ASSERT_NE(getcwd(saved_, sizeof(saved_)), nullptr);
        strcpy(root_, "/tmp/tavrolin-theme-XXXXXX");
        ASSERT_NE(mkdtemp(root_), nullptr);
        ASSERT_EQ(chdir(root_), 0);
        ASSERT_EQ(mkdir("media", 0755), 0);
    }
    void TearDown() override
    {
        // The order matters: the relative names resolve only while the process is still in root_,
        // and rmdir removes only an empty directory. In the test without a theme file the unlink
        // simply fails, which is harmless.
        unlink("media/config.ini");
        rmdir("media");
        ASSERT_EQ(chdir(saved_), 0);
        rmdir(root_);
    }

    static void read_theme(const char *text)
    {
        // Mode "w" drops any earlier text, and the fclose below must come before the read so that
        // the buffered text is in the file. A failed ASSERT leaves only this helper, not the test
        // that called it.
        FILE *f = fopen("media/config.ini", "w");
        ASSERT_NE(f, nullptr);
        fputs(text, f);
        fclose(f);
        CONFIG_ReadDisplay();
    }

    static DisplayRecord untouched()
    {
        DisplayRecord d;
        // Clears the padding as well as the fields, because same() compares raw bytes.
        memset(&d, 0, sizeof(d));
        d.Default.font = 7;
        d.Default.font_color = 0xFFFF;
        return d;
    }

    static bool same(const DisplayRecord &a, const DisplayRecord &b)
    {
        return memcmp(&a, &b, sizeof(a)) == 0;
    }

    char saved_[PATH_MAX];
    // mkdtemp overwrites the X's in place, so this has to be a writable array and not a pointer to
    // the literal.
    char root_[64];
};

TEST_F(DisplayThemeTest, WithoutTheFileOnlyTheDefaultStyleIsSet)
{
    // Fills the record with junk first, so the comparison shows that every byte is reset even when
    // there is no file to read.
    memset(&Display, 0xA5, sizeof(Display));
    CONFIG_ReadDisplay();
    EXPECT_TRUE(same(Display, untouched()));
    // Font 7 is above the normal font's id: the big font.
    _lcd_init();
    LCD_SetFont(Display.Default.font);
    EXPECT_EQ(LCD_GetFont(), FONT_BIG);
}

TEST_F(DisplayThemeTest, ColoursBecomeRgb565)
{
    // RGB565 keeps the top 5, 6 and 5 bits of red, green and blue. 123456 becomes 0x1000 | 0x01A0
    // | 0x000A = 0x11AA. A leading 0x is accepted; a leading # makes the colour black.
    read_theme(
        "[font.title]\nfont_color = FF0000\nbg_color = 0x00FF00\noutline_color = 0000ff\n"
        "[font.tiny]\nfont_color = #FF0000\nbg_color = 123456\noutline_color = ffffff\n"
        "[font.micro]\nfont_color = 070307\nbg_color = green\n");
    EXPECT_EQ(Display.title.font_color, 0xF800);
    EXPECT_EQ(Display.title.fill_color, 0x07E0);
    EXPECT_EQ(Display.title.outline_color, 0x001F);
    EXPECT_EQ(Display.tiny.font_color, 0);  // not a hexadecimal number
    EXPECT_EQ(Display.tiny.fill_color, ((0x12 & 0xF8) << 8) | ((0x34 & 0xFC) << 3) | (0x56 >> 3));
    EXPECT_EQ(Display.tiny.outline_color, 0xFFFF);
    EXPECT_EQ(Display.micro.font_color, 0);  // below the bits RGB565 keeps
    EXPECT_EQ(Display.micro.fill_color, 0);
}

TEST_F(DisplayThemeTest, StyleSectionNames)
{
    // The two spellings of the default section add up: one gives the colour, the other the box.
    // "font.defaults" must not match by prefix, or Default would turn blue and inverted, and a
    // section with no style name after "font" is ignored.
    read_theme(
        "[font.Default]\nfont_color = 00FF00\n"
        "[font:default]\nbox_type = fill\n"
        "[FONT_BUTTON]\nbox_type = underline\n"
        "[font.defaults]\nfont_color = 0000FF\nbox_type = inverted\n"
        "[font]\nfont = big\n"
        "[font.]\nfont = big\n"
        "[fontXtiny]\nfont = big\n");
    EXPECT_EQ(Display.Default.font_color, 0x07E0);
    EXPECT_EQ(Display.Default.style, LABEL_FILL);
    EXPECT_EQ(Display.Default.font, 7);
    EXPECT_EQ(Display.button.style, LABEL_UNDERLINE);
    EXPECT_EQ(Display.tiny.font, FONT_BIG);  // any separator character
    // The three styles named in the text are copied from Display itself, so this comparison is
    // about everything else: no other byte may have changed.
    DisplayRecord expected = untouched();
    expected.Default = Display.Default;
    expected.button = Display.button;
    expected.tiny = Display.tiny;
    EXPECT_TRUE(same(Display, expected));
}

TEST_F(DisplayThemeTest, FontsAndBoxTypes)
{
    // Box words match in any case, as INVERTED shows, but the font word does not: "Big" ends as
    // the normal font, just like the unknown "bigger".
    read_theme(
        "[font.default]\nfont = normal\n"
        "[font.bigbox]\nfont = big\nbox_type = none\n"
        "[font.smallbox]\nfont = Big\nbox_type = center\n"
        "[font.normalbox]\nfont = bigger\nbox_type = fill\n"
        "[font.section]\nbox_type = outline\n"
        "[font.textsel]\nbox_type = underline\n"
        "[font.dialogbody]\nbox_type = squarebox\n"
        "[font.normalboxneg]\nbox_type = inverted\nbox_type = sideways\n"
        "[font.bold]\nbox_type = INVERTED\n"
        "[keyboard]\nfont = big\n"
        "[listbox]\nfont = big\n");
    EXPECT_EQ(Display.Default.font, FONT_NORMAL);
    EXPECT_EQ(Display.bigbox.font, FONT_BIG);
    EXPECT_EQ(Display.smallbox.font, FONT_NORMAL);
    EXPECT_EQ(Display.normalbox.font, FONT_NORMAL);
    EXPECT_EQ(Display.keyboard.font, FONT_BIG);
    EXPECT_EQ(Display.listbox.font, FONT_BIG);
    EXPECT_EQ(Display.bigbox.style, LABEL_NO_BOX);
    EXPECT_EQ(Display.smallbox.style, LABEL_CENTER);
    EXPECT_EQ(Display.normalbox.style, LABEL_FILL);
    EXPECT_EQ(Display.section.style, LABEL_OUTLINE);
    EXPECT_EQ(Display.textsel.style, LABEL_UNDERLINE);
    EXPECT_EQ(Display.dialogbody.style, LABEL_SQUAREBOX);
    EXPECT_EQ(Display.normalboxneg.style, LABEL_INVERTED);  // an unknown word changes nothing
    EXPECT_EQ(Display.bold.style, LABEL_INVERTED);
}

TEST_F(DisplayThemeTest, WidgetSections)
{
    // The colours from [keyboard] on are successive multiples of 8 in the blue byte. Blue loses
    // its low 3 bits, so they read back as 1, 2, 3 and so on: 000040 gives 8 and 0000C8 gives 25.
    // A key stored in the wrong field therefore shows up as a wrong number.
    read_theme(
        "[general]\nbat_icon = 1\nheader_time = 1\nheader_height = 2\nheader_widget_height = 300\n"
        "line_height = -4\nline_space = 3\n"
        "[select]\nwidth = 2\ncolor = FF0000\n"
        "[keyboard]\nbg_color = 000008\nfg_key1 = 000010\nbg_key1 = 000018\nfg_key2 = 000020\n"
        "bg_key2 = 000028\nfg_key3 = 000030\nbg_key3 = 000038\n"
        "[listbox]\nbg_color = 000040\nfg_color = 000048\nbg_select = 000050\nfg_select = 000058\n"
        "[scrollbar]\nbg_color = 000060\nfg_color = 000068\n"
        "[xygraph]\nbg_color = 000070\nfg_color = 000078\ngrid_color = 000080\naxis_color = 000088\n"
        "point_color = 000090\noutline_color = 000098\n"
        "[bargraph]\ntransparent = 1\nfg_color = 0000A0\nfg_color_neg = 0000A8\nbg_color = 0000B0\n"
        "outline_color = 0000B8\n"
        "[trim]\ntransparent = 1\nfg_color_pos = 0000C0\nfg_color = 0000C8\n");
    // The comparison is exact, so header_time = 1 must not add a flag.
    EXPECT_EQ(Display.flags, SHOW_BAT_ICON | BAR_TRANSPARENT | TRIM_TRANSPARENT);
    EXPECT_EQ(Display.metrics.header_height, 2);
    EXPECT_EQ(Display.metrics.header_widget_height, 255);  // held to the field's range
    EXPECT_EQ(Display.metrics.line_height, 0);
    EXPECT_EQ(Display.metrics.line_space, 3);
    EXPECT_EQ(Display.select_width, 2);
    EXPECT_EQ(Display.select_color, 0xF800);
    const uint16_t keyboard[] = {Display.keyboard.bg_color, Display.keyboard.fg_key1,
                                 Display.keyboard.bg_key1,  Display.keyboard.fg_key2,
                                 Display.keyboard.bg_key2,  Display.keyboard.fg_key3,
                                 Display.keyboard.bg_key3};
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(keyboard[i], i + 1) << "keyboard colour " << i;
    EXPECT_EQ(Display.listbox.bg_color, 8);
    EXPECT_EQ(Display.listbox.fg_color, 9);
    EXPECT_EQ(Display.listbox.bg_select, 10);
    EXPECT_EQ(Display.listbox.fg_select, 11);
    EXPECT_EQ(Display.scrollbar.bg_color, 12);
    EXPECT_EQ(Display.scrollbar.fg_color, 13);
    const uint16_t xy[] = {Display.xygraph.bg_color,    Display.xygraph.fg_color,
                           Display.xygraph.grid_color,  Display.xygraph.axis_color,
                           Display.xygraph.point_color, Display.xygraph.outline_color};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(xy[i], 14 + i) << "xygraph colour " << i;
    // In the bar graph "fg_color" reaches the positive and the zero colour (0xA0 >> 3 = 20), while
    // the negative one has its own key.
    EXPECT_EQ(Display.bargraph.fg_color_pos, 20);
    EXPECT_EQ(Display.bargraph.fg_color_neg, 21);
    EXPECT_EQ(Display.bargraph.fg_color_zero, 20);
    EXPECT_EQ(Display.bargraph.bg_color, 22);
    EXPECT_EQ(Display.bargraph.outline_color, 23);
    // "fg_color" sets all three trim colours, over the one set before it.
    EXPECT_EQ(Display.trim.fg_color_pos, 25);
    EXPECT_EQ(Display.trim.fg_color_neg, 25);
    EXPECT_EQ(Display.trim.fg_color_zero, 25);
}

TEST_F(DisplayThemeTest, FlagsClearAndSectionPrefixes)
{
    // Sections differ in how they match. "general.more", "selection" and "keyboards" count as
    // general, select and keyboard by their prefix, but "xygraph2" and "bargraphs" are not taken
    // for xygraph and bargraph. The last one would otherwise set the transparent flag again after
    // it was cleared.
    read_theme(
        "[general]\nbat_icon = 1\n[bargraph]\ntransparent = 1\n[trim]\ntransparent = 1\n"
        "[general.more]\nbat_icon = 0\n[bargraph]\ntransparent = 0\n"
        "[selection]\nwidth = 4\n[keyboards]\nbg_color = FFFFFF\n"
        "[xygraph2]\nbg_color = FFFFFF\n[Trim]\ntransparent = 0\n[bargraphs]\ntransparent = 1\n"
        "[unknown]\nfont = big\n[font.title]\nnothing = 1\n");
    EXPECT_EQ(Display.flags, 0u);
    EXPECT_EQ(Display.select_width, 4);
    EXPECT_EQ(Display.keyboard.bg_color, 0xFFFF);
    EXPECT_EQ(Display.xygraph.bg_color, 0);
    DisplayRecord expected = untouched();
    expected.select_width = 4;
    expected.keyboard.bg_color = 0xFFFF;
    EXPECT_TRUE(same(Display, expected));
}

// The shipped theme draws everything readable in the normal font.
TEST_F(DisplayThemeTest, ShippedTheme)
{
    std::string shipped = FixtureDir::shipped("media/config.ini");
    // A link is enough, and the unlink in TearDown removes the link, not the shipped file.
    ASSERT_EQ(symlink(shipped.c_str(), "media/config.ini"), 0);
    CONFIG_ReadDisplay();
    const LabelDesc *styles[] = {
        &Display.Default,   &Display.modelname,    &Display.title,       &Display.bigbox,
        &Display.smallbox,  &Display.battery,      &Display.batt_alarm,  &Display.tiny,
        &Display.micro,     &Display.bold,         &Display.narrow,      &Display.small,
        &Display.bigboxneg, &Display.smallboxneg,  &Display.dialogtitle, &Display.dialogbody,
        &Display.normalbox, &Display.normalboxneg, &Display.section,     &Display.textsel,
        &Display.button,
    };
    for (size_t i = 0; i < std::size(styles); i++) {
        SCOPED_TRACE(::testing::Message() << "style " << i);
        EXPECT_TRUE(styles[i]->font == FONT_NORMAL || styles[i]->font == FONT_BIG);
        // Zero is black, and also what a missing or unreadable colour leaves in every style but
        // Default.
        EXPECT_NE(styles[i]->font_color, 0);
    }
    EXPECT_EQ(Display.Default.font, FONT_NORMAL);
    EXPECT_EQ(Display.modelname.font, FONT_BIG);
    for (const LabelDesc *neg :
         {&Display.normalboxneg, &Display.smallboxneg, &Display.bigboxneg, &Display.batt_alarm})
        EXPECT_EQ(neg->style, LABEL_INVERTED);
    EXPECT_NE(Display.dialogbody.fill_color, 0);
    EXPECT_EQ(Display.keyboard.font, FONT_NORMAL);
    // These start at zero, so a nonzero value shows that the shipped theme really sets them.
    for (uint16_t c : {Display.keyboard.bg_color, Display.keyboard.fg_key1, Display.keyboard.bg_key1,
                       Display.keyboard.fg_key2, Display.keyboard.bg_key2, Display.keyboard.fg_key3,
                       Display.keyboard.bg_key3, Display.listbox.fg_color, Display.listbox.fg_select,
                       Display.bargraph.fg_color_pos, Display.trim.fg_color_zero, Display.xygraph.fg_color})
        EXPECT_NE(c, 0);
}

}  // namespace
