/*
 * Checks SCREENSHOT_Save against PNG_WriteScreen: a painted image is written once through the
 * latter as the reference, then saved twice from another working directory, and the files are
 * compared byte for byte.
 */
#include "platform/fltk/screenshot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "platform/emu_state.h"
#include "platform/png.h"
#include "tests/fltk/fltk_fixture.h"

namespace {

std::string contents(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each byte depends on its column and row, so neighbouring bytes and rows differ: byte 10 of row 2
// is 70 + 26 = 96, and sums past 255 wrap.
void paint_pattern()
{
    for (int y = 0; y < LCD_HEIGHT; y++) {
        for (int x = 0; x < LCD_WIDTH * 3; x++)
            gui.image[y][x] = static_cast<uint8_t>((x * 7 + y * 13) & 0xFF);
    }
}

// The key's image is the runner's PNG; screenshots are numbered, never
// overwrite a file, and land in the start directory though the firmware
// changed into its root.
TEST(Screenshot, NumberedFilesOfTheRunnersImageInTheStartDirectory)
{
    StartDir dir;
    ASSERT_FALSE(dir.path().empty());
    paint_pattern();
    ASSERT_TRUE(PNG_WriteScreen(dir.file("runner.png").c_str()));

    std::string root = dir.file("filesystem");
    ASSERT_EQ(0, mkdir(root.c_str(), 0755));
    char old[4096];
    ASSERT_TRUE(getcwd(old, sizeof(old)));
    ASSERT_EQ(0, chdir(root.c_str()));

    EXPECT_EQ(1, SCREENSHOT_Save());
    // Taking number 2 between the two saves makes the second one step past it to 3; the contents
    // check below shows that the user's file was left alone.
    std::ofstream(dir.file("screenshot-0002.png")) << "a file of the user";
    EXPECT_EQ(3, SCREENSHOT_Save()) << "an existing number is skipped";
    ASSERT_EQ(0, chdir(old));

    std::string expected = contents(dir.file("runner.png"));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(expected, contents(dir.file("screenshot-0001.png")));
    EXPECT_EQ(expected, contents(dir.file("screenshot-0003.png")));
    EXPECT_EQ("a file of the user", contents(dir.file("screenshot-0002.png")));
    struct stat st;
    EXPECT_NE(0, stat((root + "/screenshot-0001.png").c_str(), &st)) << "written inside the root";
}

}  // namespace
