/*
 * Checks the tfp formatter at three levels: the core that hands characters to a callback, the
 * string writers with and without a size, and the FILE writers. Two local helpers turn the
 * callback form into a std::string, so that most cases reduce to comparing text. The string and
 * stream tests call their functions directly, because there the terminator, the size limit and the
 * reported result matter.
 */
#include <climits>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/printf.h"

namespace {

struct FormatCase {
    const char *expected;
    std::string actual;
};

// Deliberately without the printf format attribute: the cases include
// conversions the C library would reject.
std::string fmt(const char *format, ...)
{
    // TFP_NO_LIMIT and a sink without a bounds check mean the text plus its terminator must fit in
    // 128 bytes; longer output goes through fmt_long.
    char buf[128];
    memset(buf, 'X', sizeof(buf));
    struct Sink {
        char *pos;
    } sink{buf};
    va_list va;
    va_start(va, format);
    tfp_format(
        &sink, [](void *u, char c) { *static_cast<Sink *>(u)->pos++ = c; }, TFP_NO_LIMIT, format, va);
    va_end(va);
    *sink.pos = 0;
    return buf;
}

TEST(TfpFormat, Conversions)
{
    // A sign counts towards the width and precedes the zeros, so -42 in %05d gives -0042, while
    // %05s still pads with spaces.
    const FormatCase cases[] = {
        {"42", fmt("%d", 42)},
        {"-42", fmt("%d", -42)},
        {"0", fmt("%d", 0)},
        {"-2147483648", fmt("%d", INT_MIN)},
        {"4294967295", fmt("%u", 4294967295u)},
        {"ff FF", fmt("%x %X", 255, 255)},
        {"00042", fmt("%05d", 42)},
        {"   42", fmt("%5d", 42)},
        {"-0042", fmt("%05d", -42)},
        {" -42", fmt("%4d", -42)},
        {"123456", fmt("%3d", 123456)},
        {"   ab", fmt("%5s", "ab")},
        {"   ab", fmt("%05s", "ab")},
        {"abcdef", fmt("%3s", "abcdef")},
        {"x", fmt("%c", 'x')},
        {"100%", fmt("%d%%", 100)},
        {"-9000000000", fmt("%ld", -9000000000L)},
        {"18446744073709551615", fmt("%lu", ULONG_MAX)},
        {"", fmt("%s", static_cast<const char *>(nullptr))},
    };
    for (const FormatCase &c : cases)
        EXPECT_EQ(c.expected, c.actual);
}

// What a format emits, of any length.
std::string fmt_long(const char *format, ...)
{
    std::string out;
    va_list va;
    va_start(va, format);
    tfp_format(
        &out, [](void *u, char c) { static_cast<std::string *>(u)->push_back(c); }, TFP_NO_LIMIT, format, va);
    va_end(va);
    return out;
}

// Every digit of a width counts up to the cap; a wider field is the cap.
TEST(TfpFormat, WidthIsCappedNotCut)
{
    const std::string capped = std::string(TFP_MAX_WIDTH - 2, ' ') + "42";
    // The 999 row must come out in full and the 1000 row as TFP_MAX_WIDTH characters, so both pass
    // only with a cap of 999 or 1000.
    struct Case {
        const char *format;
        std::string expected;
    } const cases[] = {
        {"%1234d", std::string(TFP_MAX_WIDTH - 2, ' ') + "42"},
        {"%12345d", capped},
        {"%99999999999999999999d", capped},
        {"%999d", std::string(997, ' ') + "42"},
        {"%01000d", std::string(TFP_MAX_WIDTH - 2, '0') + "42"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.expected, fmt_long(c.format, 42)) << c.format;
    // The bar after the field shows that parsing resumes behind the last width digit.
    EXPECT_EQ(std::string(TFP_MAX_WIDTH - 2, ' ') + "ab|", fmt_long("%54321s|", "ab"));
}

TEST(TfpFormat, UnknownLetterAndTrailingPercent)
{
    // An unknown conversion consumes no argument and emits nothing.
    EXPECT_EQ("a7", fmt("a%q%d", 7));
    EXPECT_EQ("ab", fmt("ab%"));
}

TEST(TfpSnprintf, LimitsAndTermination)
{
    char buf[16];
    // The size includes the terminator: 4 leaves room for 123, and 1 for the terminator alone.
    tfp_snprintf(buf, 4, "%d", 12345);
    EXPECT_STREQ("123", buf);

    tfp_snprintf(buf, 1, "%d", 12345);
    EXPECT_STREQ("", buf);

    memset(buf, 'Z', sizeof(buf));
    tfp_snprintf(buf, 0, "%d", 12345);
    EXPECT_EQ('Z', buf[0]) << "size 0 must write nothing";

    tfp_sprintf(buf, "%s", "");
    EXPECT_STREQ("", buf);
    tfp_sprintf(buf, "Ch%d", 12);
    EXPECT_STREQ("Ch12", buf);
}

TEST(TfpFprintf, WritesAndReportsFailure)
{
    FILE *f = tmpfile();
    ASSERT_NE(nullptr, f);
    EXPECT_TRUE(tfp_fprintf_checked(f, "%s=%d\n", "mode", 2));
    tfp_fprintf(f, "[%s%d]\n", "calibrate", 1);
    // A stream needs repositioning between writing and reading.
    rewind(f);
    char line[64];
    ASSERT_NE(nullptr, fgets(line, sizeof(line), f));
    EXPECT_STREQ("mode=2\n", line);
    ASSERT_NE(nullptr, fgets(line, sizeof(line), f));
    EXPECT_STREQ("[calibrate1]\n", line);
    fclose(f);

    FILE *full = fopen("/dev/full", "w");
    if (full) {
        // Unbuffered, the write reaches the full device during the call; with a buffer the error
        // could surface only at a later flush.
        setvbuf(full, nullptr, _IONBF, 0);
        EXPECT_FALSE(tfp_fprintf_checked(full, "%s", "no room"));
        fclose(full);
    }
}

}  // namespace
