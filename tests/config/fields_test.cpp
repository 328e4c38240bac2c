// The field tables and name helpers every file reader shares.
#include "config/fields.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Being static_asserts, these also require the helpers to stay constexpr; a change that breaks
// that stops the build.
static_assert(mapstrcasecmp("Tx_Power", "tx power") == 0, "case and blank/underscore fold at compile time");
static_assert(mapstrcasecmp("ab", "abc") < 0 && mapstrcasecmp("abd", "abc") > 0);
static_assert(CONFIG_HasPrefix("Mixer12", "mixer") && !CONFIG_HasPrefix("mix", "mixer"));

TEST(Fields, NamesAndPrefixes)
{
    static constexpr const char *names[] = {"none", "min", "zero", "max"};
    // Only a whole name matches: neither the shorter "ma" nor the longer "maxi" finds "max".
    EXPECT_EQ(3, CONFIG_FindName(names, "MAX"));
    EXPECT_EQ(-1, CONFIG_FindName(names, "ma"));
    EXPECT_EQ(-1, CONFIG_FindName(names, "maxi"));
    EXPECT_TRUE(CONFIG_HasPrefix("GUI-24x12", "gui-"));
    EXPECT_TRUE(CONFIG_HasPrefix("has pa-CC2500", "has_pa"));
    EXPECT_FALSE(CONFIG_HasPrefix("", "a"));
    // Leaves a hole at index 2, where the table has "zero". The search must step over the null
    // pointer and not compare it.
    auto name_of = [](unsigned i) -> const char * { return i == 2 ? nullptr : names[i]; };
    EXPECT_EQ(1, CONFIG_FindNameOf(name_of, 0, 3, "Min"));
    EXPECT_EQ(-1, CONFIG_FindNameOf(name_of, 0, 3, "zero")) << "an index without a name matches nothing";
    EXPECT_EQ(-1, CONFIG_FindNameOf(name_of, 2, 3, "min")) << "outside first..last";
}

// One member for each kind of field. The narrow ones sit side by side, so a store wider than its
// field would spill into the next.
struct Sample {
    uint8_t u8;
    int8_t s8;
    uint16_t u16;
    int16_t s16;
    uint32_t u32;
    int32_t s32;
    uint8_t named;
    uint8_t held;
    uint16_t colour;
};

constexpr const char *colours[] = {"red", "green", "blue"};
// The last number of a plain field is its fallback, which CONFIG_SetFallbacks stores. The order
// counts: the tests below use index 6 for "named", whose value is an index into colours.
constexpr FieldDesc sample_fields[] = {
    CONFIG_FIELD(Sample, FIELD_U8, u8, "u8", 7),
    CONFIG_FIELD(Sample, FIELD_S8, s8, "s8", -1),
    CONFIG_FIELD(Sample, FIELD_U16, u16, "u16", 0),
    CONFIG_FIELD(Sample, FIELD_S16, s16, "s16", 0),
    CONFIG_FIELD(Sample, FIELD_U32, u32, "u32", 0),
    CONFIG_FIELD(Sample, FIELD_S32, s32, "s32", 0),
    CONFIG_NAMED_FIELD(Sample, named, "named", 0, colours),
    CONFIG_FIELD(Sample, FIELD_U8_HELD, held, "held", 0),
    CONFIG_FIELD(Sample, FIELD_COLOUR, colour, "colour", 0),
};

TEST(Fields, ReadStoresEachKindAtItsWidth)
{
    // The expected value is 64 bits wide to hold both 4294967295 and the negative numbers. 300 is
    // 0x12C, so a plain 8-bit field keeps 0x2C = 44 while the held one stops at 255.
    struct Case {
        const char *key, *text;
        int64_t expected;  // as CONFIG_LoadField reads it back
    } const cases[] = {
        {"u8", "300", 44},  // cut to 8 bits, as the files have always been read
        {"S8", "-3", -3},
        {"u16", "70000", 70000 - 65536},
        {"s16", "-32768", -32768},
        {"u32", "4294967295", 4294967295},
        {"s32", "-2147483648", INT32_MIN},
        {"named", "BLUE", 2},
        {"held", "300", 255},  // held to the range instead
        {"held", "-4", 0},
        {"colour", "0xFF0000", 0xF800},
        {"colour", "#FF0000", 0},  // no hexadecimal number: black
        {"u8", "12abc", 12},       // the leading number
    };
    for (const Case &c : cases) {
        Sample s{};
        const FieldDesc *f = CONFIG_FindField(sample_fields, c.key);
        ASSERT_NE(nullptr, f) << c.key;
        EXPECT_TRUE(CONFIG_ReadField(&s, *f, c.text)) << c.key;
        EXPECT_EQ(c.expected, CONFIG_LoadField(&s, *f)) << c.key << "=" << c.text;
    }
    Sample s{};
    // u16 lies two bytes after u8, so a 32-bit store to u8 would wipe this pattern.
    s.u16 = 0xBEEF;
    EXPECT_TRUE(CONFIG_ReadKey(sample_fields, &s, "u8", "1"));
    EXPECT_EQ(0xBEEF, s.u16) << "a field's neighbours stay";
    EXPECT_FALSE(CONFIG_ReadKey(sample_fields, &s, "missing", "1"));
    s.named = 1;
    EXPECT_FALSE(CONFIG_ReadField(&s, sample_fields[6], "purple"));
    EXPECT_EQ(1, s.named) << "an unknown name leaves the field";
    EXPECT_STREQ("green", CONFIG_FieldName(sample_fields[6], 1));
    // There are three names, 0 to 2, so 3 is the first index past the end.
    EXPECT_EQ(nullptr, CONFIG_FieldName(sample_fields[6], 3));
}

TEST(Fields, FallbacksFillTheRecord)
{
    Sample s{};
    // A nonzero start value shows that a fallback of 0 is written too, not skipped.
    s.u32 = 9;
    CONFIG_SetFallbacks(&s, sample_fields, std::size(sample_fields));
    EXPECT_EQ(7, s.u8);
    EXPECT_EQ(-1, s.s8);
    EXPECT_EQ(0u, s.u32);
}

}  // namespace
