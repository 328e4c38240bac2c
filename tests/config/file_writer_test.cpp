#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "config/file_writer.h"
#include "config/ini.h"
#include "platform/files.h"
#include "platform/printf.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/fixture_dir.h"

namespace {

struct Body {
    const char *text;
    int result;  // what the body reports
};

// The text goes out even when result is 0, so a refusing body has already written part of a file
// by the time it fails.
int write_body(FILE *f, void *ctx)
{
    const Body *b = static_cast<const Body *>(ctx);
    return tfp_fprintf_checked(f, "%s", b->text) && b->result;
}

TEST(FileWriter, ReplacesTheTargetWhole)
{
    FixtureDir dir;
    FixtureDir::write("a.ini", "old\n");
    Body body{"new text\n", 1};
    EXPECT_EQ(1, CONFIG_WriteFileAtomically("a.ini", write_body, &body));
    EXPECT_EQ("new text\n", FixtureDir::read("a.ini"));
    EXPECT_EQ(1, CONFIG_WriteFileAtomically("b.ini", write_body, &body)) << "a new file";
    EXPECT_EQ("a.ini b.ini ", dir.listing());
}

TEST(FileWriter, FailuresKeepTheOldFile)
{
    FixtureDir dir;
    ASSERT_EQ(0, mkdir("models", 0755));
    FixtureDir::write("models/m.ini", "old\n");
    std::string big(8192, 'x');

    Body refused{"partial", 0};
    EXPECT_EQ(0, CONFIG_WriteFileAtomically("models/m.ini", write_body, &refused)) << "the body failed";

    Body large{big.c_str(), 1};
    {
        FileSizeLimit limit(4096);
        EXPECT_EQ(0, CONFIG_WriteFileAtomically("models/m.ini", write_body, &large)) << "a write failed";
    }
    {
        // Small enough to sit in the stream's buffer: the failure shows
        // only when it is flushed at the close.
        FileSizeLimit limit(2);
        // Ten bytes against a limit of two.
        Body small{"0123456789", 1};
        EXPECT_EQ(0, CONFIG_WriteFileAtomically("models/m.ini", write_body, &small)) << "the flush failed";
    }
    EXPECT_EQ(0, CONFIG_WriteFileAtomically("nodir/m.ini", write_body, &large)) << "no folder";
    // A directory under the target's name cannot be replaced by a file.
    ASSERT_EQ(0, mkdir("models/d.ini", 0755));
    EXPECT_EQ(0, CONFIG_WriteFileAtomically("models/d.ini", write_body, &large)) << "cannot replace";
    std::string long_path(300, 'p');
    EXPECT_EQ(0, CONFIG_WriteFileAtomically(long_path.c_str(), write_body, &large));

    EXPECT_EQ("old\n", FixtureDir::read("models/m.ini"));
    EXPECT_EQ("models ", dir.listing());
    std::string left;
    for (const auto &e : std::filesystem::directory_iterator("models"))
        left += e.path().filename().string() + " ";
    // The directory iterator promises no order, so both are accepted.
    EXPECT_TRUE(left == "m.ini d.ini " || left == "d.ini m.ini ") << left << "(no temporary file left)";
}

// Whatever stands at the temporary name is replaced, never written
// through: a link to a file outside, a dangling link, a stale folder, a
// FIFO (which would block an open for writing).
TEST(FileWriter, NeverWritesThroughWhatStandsAtTheTemporaryName)
{
    FixtureDir dir;
    ASSERT_EQ(0, mkdir("root", 0755));
    FixtureDir::write("outside", "outside\n");
    const std::string outside = dir.path() + "/outside";
    const std::string dangling = dir.path() + "/created";
    struct Case {
        const char *what;
        int (*make)(const std::string &outside, const std::string &dangling);
    } cases[] = {
        {"a link to a file outside",
         [](const std::string &o, const std::string &) { return symlink(o.c_str(), "root/m.ini.tmp"); }},
        {"a dangling link",
         [](const std::string &, const std::string &d) { return symlink(d.c_str(), "root/m.ini.tmp"); }},
        {"a stale folder",
         [](const std::string &, const std::string &) { return mkdir("root/m.ini.tmp", 0755); }},
        {"a FIFO", [](const std::string &, const std::string &) { return mkfifo("root/m.ini.tmp", 0644); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FixtureDir::write("root/m.ini", "old\n");
        ASSERT_EQ(0, c.make(outside, dangling));
        Body body{"new\n", 1};
        EXPECT_EQ(1, CONFIG_WriteFileAtomically("root/m.ini", write_body, &body));
        EXPECT_EQ("new\n", FixtureDir::read("root/m.ini"));
        struct stat st;
        ASSERT_EQ(0, lstat("root/m.ini", &st));
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ("outside\n", FixtureDir::read("outside"));
        EXPECT_FALSE(FixtureDir::exists("created"));
        EXPECT_NE(0, lstat("root/m.ini.tmp", &st)) << "no temporary file left";
    }
}

// A target that is itself a link is replaced by a regular file; the file
// it pointed to is left alone.
TEST(FileWriter, ReplacesALinkedTargetByAFile)
{
    FixtureDir dir;
    FixtureDir::write("elsewhere.ini", "old\n");
    ASSERT_EQ(0, symlink("elsewhere.ini", "m.ini"));
    Body body{"new\n", 1};
    EXPECT_EQ(1, CONFIG_WriteFileAtomically("m.ini", write_body, &body));
    struct stat st;
    ASSERT_EQ(0, lstat("m.ini", &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ("new\n", FixtureDir::read("m.ini"));
    EXPECT_EQ("old\n", FixtureDir::read("elsewhere.ini"));
}

int count_line(void *user, const char *, const char *, const char *)
{
    ++*static_cast<int *>(user);
    return 1;
}

// Only regular files of bounded size are read, and none of the others
// blocks: each reads as missing (-1), as a bad file does.
TEST(FileReader, ReadsOnlyRegularFilesOfBoundedSize)
{
    FixtureDir dir;
    FixtureDir::write("good.ini", "a=1\nb=2\n");
    ASSERT_EQ(0, mkfifo("fifo.ini", 0644));
    ASSERT_EQ(0, symlink("/dev/zero", "zero.ini"));
    ASSERT_EQ(0, symlink("/dev/urandom", "urandom.ini"));
    ASSERT_EQ(0, mkdir("folder.ini", 0755));
    FixtureDir::write("large.ini", std::string(FS_MAX_READ_SIZE + 1, '\n'));
    FixtureDir::write("largest.ini", std::string(FS_MAX_READ_SIZE - 4, '\n') + "a=1\n");
    // A FIFO with a writer that never writes would block a blocking read.
    int writer = open("fifo.ini", O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);

    struct Case {
        const char *path;
        int result;
        int lines;
    } cases[] = {
        {"good.ini", 0, 2},  {"largest.ini", 0, 1},  {"missing.ini", -1, 0}, {"fifo.ini", -1, 0},
        {"zero.ini", -1, 0}, {"urandom.ini", -1, 0}, {"folder.ini", -1, 0},  {"large.ini", -1, 0},
    };
    for (const Case &c : cases) {
        int lines = 0;
        EXPECT_EQ(c.result, CONFIG_IniParse(c.path, count_line, &lines)) << c.path;
        EXPECT_EQ(c.lines, lines) << c.path;
    }
    close(writer);
}

}  // namespace
