/*
 * Checks that CONFIG_WriteFileAtomically either replaces a file whole or leaves it as it was. The
 * tests hand it write_body with a Body that says what to write and what to report, and
 * FileSizeLimit makes real writes fail. After each round the directory listing shows whether a
 * temporary file stayed behind.
 */
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <string>

#include <gtest/gtest.h>

#include "config/file_writer.h"
#include "platform/printf.h"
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

// Files may grow to `bytes` only; a larger write fails (EFBIG) instead of
// raising a signal.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // The default action of SIGXFSZ ends the process, so it must be ignored before the limit
        // drops. Only the soft limit is lowered; the hard one stays, which lets the destructor
        // raise it again.
        old_handler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit goes back first, so no write can meet it once the old handler is in place.
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit saved_;
    void (*old_handler_)(int);
};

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

}  // namespace
