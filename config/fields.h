// One way to describe the fields of a configuration file: a table of
// {key, kind, offset, default} per record, read and written from that
// table; and the small text helpers every reader shares (the name compare,
// name lookup, prefix test).
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>

// Names in files: letters match regardless of case, a blank matches an
// underscore; 0 when both names match to their ends. The one
// case-insensitive compare of the firmware (constexpr, so tables can be
// checked at compile time).
constexpr int mapstrcasecmp(const char *s1, const char *s2)
{
    auto fold = [](unsigned char c) -> int {
        if (c == ' ')
            return '_';
        return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
    };
    for (;; s1++, s2++) {
        int a = fold(static_cast<unsigned char>(*s1));
        int b = fold(static_cast<unsigned char>(*s2));
        if (a != b)
            return a - b;
        if (a == 0)
            return 0;
    }
}

// True when `text` begins with `prefix`, compared as mapstrcasecmp does.
constexpr bool CONFIG_HasPrefix(const char *text, const char *prefix)
{
    for (; *prefix; text++, prefix++) {
        char one[2] = {*text, 0}, other[2] = {*prefix, 0};
        if (mapstrcasecmp(one, other) != 0)
            return false;
    }
    return true;
}

// Index of `value` in `names` (mapstrcasecmp), or -1.
int CONFIG_FindName(const char *const *names, size_t count, const char *value);
template <size_t N>
int CONFIG_FindName(const char *const (&names)[N], const char *value)
{
    return CONFIG_FindName(names, N, value);
}

// The first of `first`..`last` whose name (`name_of`, for enumerations
// named by a function) is `value`, or -1.
template <typename NameOf>
int CONFIG_FindNameOf(NameOf name_of, unsigned first, unsigned last, const char *value)
{
    for (unsigned i = first; i <= last; i++) {
        const char *name = name_of(i);
        if (name && mapstrcasecmp(name, value) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// What a field holds and how its text reads. The plain numbers read a
// leading decimal number and keep it cut to the field's width; NAMES is an
// 8-bit index into the field's names table (text not in the table leaves
// the field alone); COLOUR is 0xRRGGBB text stored as RGB565; U8_HELD is an
// 8-bit number held to 0..255 rather than cut. SOURCE and BUTTON are 8-bit
// fields whose names the model reader resolves itself.
enum FieldKind : uint8_t {
    FIELD_U8,
    FIELD_S8,
    FIELD_U16,
    FIELD_S16,
    FIELD_U32,
    FIELD_S32,
    FIELD_NAMES,
    FIELD_COLOUR,
    FIELD_U8_HELD,
    FIELD_SOURCE,
    FIELD_BUTTON,
};

struct FieldDesc {
    const char *key;
    FieldKind kind;
    uint16_t offset;           // in the record the table describes
    int32_t fallback;          // a fresh record's value; writers may leave it out
    const char *const *names;  // FIELD_NAMES: the names, by value
    uint8_t num_names;
};

// Bytes a field of the kind takes in its record.
constexpr size_t CONFIG_FieldSize(FieldKind kind)
{
    switch (kind) {
    case FIELD_U16:
    case FIELD_S16:
    case FIELD_COLOUR: return 2;
    case FIELD_U32:
    case FIELD_S32: return 4;
    default: return 1;
    }
}

// The offset of a field, checked at compile time against its kind.
template <size_t Size, FieldKind Kind>
constexpr uint16_t config_field_offset(size_t offset)
{
    static_assert(Size == CONFIG_FieldSize(Kind), "the field's kind does not match its member's width");
    return static_cast<uint16_t>(offset);
}

// A field `member` of `Record`, and one whose kind is FIELD_NAMES with the
// names table `table`.
#define CONFIG_FIELD(Record, kind, member, key, fallback)                                                    \
    FieldDesc                                                                                                \
    {                                                                                                        \
        key, kind, config_field_offset<sizeof(Record::member), kind>(offsetof(Record, member)), fallback,    \
            nullptr, 0                                                                                       \
    }
#define CONFIG_NAMED_FIELD(Record, member, key, fallback, table)                                             \
    FieldDesc                                                                                                \
    {                                                                                                        \
        key, FIELD_NAMES,                                                                                    \
            config_field_offset<sizeof(Record::member), FIELD_NAMES>(offsetof(Record, member)), fallback,    \
            table, static_cast<uint8_t>(std::size(table))                                                    \
    }

// The field of the table named `key`, or null.
const FieldDesc *CONFIG_FindField(const FieldDesc *fields, size_t count, const char *key);
template <size_t N>
const FieldDesc *CONFIG_FindField(const FieldDesc (&fields)[N], const char *key)
{
    return CONFIG_FindField(fields, N, key);
}

// The field's value in `record` (signed kinds sign-extended).
int64_t CONFIG_LoadField(const void *record, const FieldDesc &f);
// Stores `value` cut to the field's width.
void CONFIG_StoreField(void *record, const FieldDesc &f, int64_t value);
// Reads the text of a field of any kind but SOURCE and BUTTON into
// `record`; false (and nothing stored) when a NAMES text matches no name.
bool CONFIG_ReadField(void *record, const FieldDesc &f, const char *value);
// Reads `key` = `value` into `record` when the table has that key; false
// when it has not.
template <size_t N>
bool CONFIG_ReadKey(const FieldDesc (&fields)[N], void *record, const char *key, const char *value)
{
    const FieldDesc *f = CONFIG_FindField(fields, key);
    if (f)
        CONFIG_ReadField(record, *f, value);
    return f != nullptr;
}
// Every field of the table set to its fallback.
void CONFIG_SetFallbacks(void *record, const FieldDesc *fields, size_t count);
// The text the writer gives a NAMES field (null for an index without a
// name).
const char *CONFIG_FieldName(const FieldDesc &f, int64_t value);
