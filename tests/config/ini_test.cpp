/*
 * Tests the INI reader from single lines up to whole files. parse_text feeds a string to
 * ini_parse_file through a memory stream, and record notes each section, key and value it is
 * handed and can answer with a scripted result. The reader returns 0 or the number of the first
 * line in error, and CONFIG_IniParse adds -1 for a file it cannot open. The last test covers
 * ini_number, which reads the number at the start of a text.
 */
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/ini.h"
#include "tests/support/fixture_dir.h"

namespace {

// What the handler saw, one "section|key|value" a line, and the lines on
// which it answers something other than 1.
struct Recorder {
    std::vector<std::string> seen;
    int calls = 0;
    std::vector<std::pair<int, int>> answers;  // (call number, result)
};

int record(void *user, const char *section, const char *key, const char *value)
{
    Recorder *r = static_cast<Recorder *>(user);
    // Counted before the comparison below, so the call numbers in answers start at 1.
    r->calls++;
    r->seen.push_back(std::string(section) + "|" + key + "|" + value);
    for (auto [call, result] : r->answers) {
        if (call == r->calls)
            return result;
    }
    return 1;
}

int parse_text(const std::string &text, Recorder *r)
{
    // The cast is harmless because the stream is opened for reading only. The size leaves out the
    // terminating zero, so a text may end without a newline.
    FILE *f = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    EXPECT_NE(nullptr, f);
    int result = ini_parse_file(f, record, r);
    fclose(f);
    return result;
}

std::string joined(const std::vector<std::string> &v)
{
    std::string s;
    for (const auto &x : v)
        s += x + "\n";
    return s;
}

TEST(IniReader, LinesToSectionKeyValue)
{
    // A semicolon starts a comment only after a blank, so "v;note" stays whole. The comment is cut
    // before the line is split: "a ; x = y" loses its equals sign and "[b ;c]" its bracket, so
    // both are errors and the section stays "a". The first = or : splits the line. A byte order
    // mark is dropped only at the very start.
    struct {
        const char *text;
        const char *delivered;
        int result;
    } const cases[] = {
        {"a=1\n", "|a|1\n", 0},
        {"  key  =  value  \r\n", "|key|value\n", 0},
        {"\xEF\xBB\xBF[s]\nk=v\n", "s|k|v\n", 0},
        {"a=1\n\xEF\xBB\xBF"
         "b=2\n",
         "|a|1\n|\xEF\xBB\xBF"
         "b|2\n",
         0},
        {"k = v ; note\n", "|k|v\n", 0},
        {"k = v;note\n", "|k|v;note\n", 0},
        {"k = ;v ; x\n", "|k|;v\n", 0},
        {"; c\n# c\n  # c\nk=a#b\n", "|k|a#b\n", 0},
        {"[sec] rest\nk=v\n", "sec|k|v\n", 0},
        {"[ a ]\nk=v", " a |k|v\n", 0},
        {"[sec\nk=v\n", "|k|v\n", 1},
        {"[a]\n[b ;c]\nk=v\n", "a|k|v\n", 2},
        {"novalue\nk=v\n", "|k|v\n", 1},
        {"=v\n", "||v\n", 0},
        {"a:b=c\n", "|a:b|c\n", 0},
        {"a : b\n", "|a|b\n", 0},
        {"a ; x = y\n", "", 1},
        {"k=\n", "|k|\n", 0},
        {"\n   \n", "", 0},
    };
    for (const auto &c : cases) {
        Recorder r;
        EXPECT_EQ(c.result, parse_text(c.text, &r)) << c.text;
        EXPECT_EQ(c.delivered, joined(r.seen)) << c.text;
    }
}

TEST(IniReader, LongLinesAreReadInPieces)
{
    Recorder r;
    std::string text = "k=" + std::string(248, 'x') + "\nnext=1\n";
    EXPECT_EQ(2, parse_text(text, &r)) << "the rest of the long line is line 2";
    ASSERT_EQ(2u, r.seen.size());
    EXPECT_EQ("|k|" + std::string(197, 'x'), r.seen[0]);
    EXPECT_EQ("|next|1", r.seen[1]);

    Recorder s;
    // A section name is cut to 49 characters without counting as an error.
    EXPECT_EQ(0, parse_text("[" + std::string(60, 'n') + "]\nk=v\n", &s));
    EXPECT_EQ(std::string(49, 'n') + "|k|v", s.seen.at(0));
}

TEST(IniReader, HandlerResults)
{
    // Lines 3 and 7 rejected: the first is reported, every line delivered.
    Recorder r;
    // Every line here holds a key, so call numbers and line numbers agree.
    r.answers = {{3, 0}, {7, 0}};
    EXPECT_EQ(3, parse_text("a=1\nb=2\nc=3\nd=4\ne=5\nf=6\ng=7\nh=8\n", &r));
    EXPECT_EQ(8, r.calls);

    // -1 stops after its line, which counts as in error.
    Recorder s;
    s.answers = {{2, -1}};
    EXPECT_EQ(2, parse_text("a=1\nb=2\nc=3\n", &s));
    EXPECT_EQ(2, s.calls);
}

TEST(IniReader, Files)
{
    FixtureDir dir;
    Recorder r;
    EXPECT_EQ(-1, CONFIG_IniParse("missing.ini", record, &r));
    EXPECT_EQ(0, r.calls);

    FixtureDir::write("a.ini", "[s]\nk=v\nbad\n");
    // The line in error is the third, and the pair before it is still delivered.
    EXPECT_EQ(3, CONFIG_IniParse("a.ini", record, &r));
    EXPECT_EQ("s|k|v\n", joined(r.seen));
}

TEST(IniNumber, LeadingNumbers)
{
    // Reading stops at the first character that is no digit in the base, so "12abc" is 12 in base
    // 10 but "1a2b" is read whole in base 16. With no digits the result is 0, and a number too
    // large stops at the 64-bit maximum.
    struct {
        const char *text;
        int base;
        long long value;
    } const cases[] = {
        {"12", 10, 12},   {"12abc", 10, 12}, {"-5", 10, -5},
        {"abc", 10, 0},   {"", 10, 0},       {"1a2b", 16, 0x1A2B},
        {"0x1F", 16, 31}, {"zz", 16, 0},     {"99999999999999999999999", 10, 9223372036854775807LL},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.value, ini_number(c.text, c.base)) << c.text;
}

}  // namespace
