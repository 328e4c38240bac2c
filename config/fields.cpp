/*
 * Moves values between configuration text and plain record structs, driven by tables of field
 * descriptors. A key is looked up by name, its text becomes a 64-bit integer according to the
 * field's kind, and that integer is stored at the field's byte offset, cut to the field's width;
 * writers load it back the same way. No state is kept between calls, so the record passed in has
 * to be of the type its table describes.
 */
#include "config/fields.h"

#include <cstring>

#include "config/ini.h"

namespace {

template <typename T>
int64_t bytes_as(const uint8_t *p)
{
    // Copied with memcpy because the bytes of a record carry no type here. The return widens by
    // the signedness of T: the byte 0xFF loads as -1 for int8_t.
    T v;
    memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
void store_as(uint8_t *p, int64_t v)
{
    T w = static_cast<T>(v);
    memcpy(p, &w, sizeof w);
}

// 0xRRGGBB, "0x" optional, into RGB565; text that is no hexadecimal
// number (such as "#FF0000") gives black.
int64_t parse_colour(const char *value)
{
    auto rgb = static_cast<unsigned long long>(ini_number(value, 16));
    unsigned r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    // Keeps the top 5, 6 and 5 bits: FF8000 gives F800 | 0400 | 0 = FC00.
    return ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3);
}

}  // namespace

int CONFIG_FindName(const char *const *names, size_t count, const char *value)
{
    for (size_t i = 0; i < count; i++) {
        // A null entry is a gap in the numbering: it is skipped but still counts.
        if (names[i] && mapstrcasecmp(names[i], value) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

const FieldDesc *CONFIG_FindField(const FieldDesc *fields, size_t count, const char *key)
{
    for (size_t i = 0; i < count; i++) {
        if (mapstrcasecmp(fields[i].key, key) == 0)
            return &fields[i];
    }
    return nullptr;
}

int64_t CONFIG_LoadField(const void *record, const FieldDesc &f)
{
    const uint8_t *p = static_cast<const uint8_t *>(record) + f.offset;
    switch (f.kind) {
    case FIELD_S8: return bytes_as<int8_t>(p);
    case FIELD_U16:
    case FIELD_COLOUR: return bytes_as<uint16_t>(p);
    case FIELD_S16: return bytes_as<int16_t>(p);
    case FIELD_U32: return bytes_as<uint32_t>(p);
    case FIELD_S32: return bytes_as<int32_t>(p);
    default: return *p;
    }
}

void CONFIG_StoreField(void *record, const FieldDesc &f, int64_t value)
{
    uint8_t *p = static_cast<uint8_t *>(record) + f.offset;
    // Signed kinds share the unsigned store of their width, since only the low bits matter: -1 in
    // a FIELD_S16 is stored as FFFF and loads as -1 again.
    switch (f.kind) {
    case FIELD_U16:
    case FIELD_S16:
    case FIELD_COLOUR: store_as<uint16_t>(p, value); break;
    case FIELD_U32:
    case FIELD_S32: store_as<uint32_t>(p, value); break;
    default: store_as<uint8_t>(p, value); break;
    }
}

bool CONFIG_ReadField(void *record, const FieldDesc &f, const char *value)
{
    int64_t v;
    switch (f.kind) {
    case FIELD_NAMES: {
        int i = CONFIG_FindName(f.names, f.num_names, value);
        if (i < 0)
            return false;
        v = i;
        break;
    }
    case FIELD_COLOUR: v = parse_colour(value); break;
    case FIELD_U8_HELD: {
        long long n = ini_number(value, 10);
        // 300 becomes 255 and -5 becomes 0, where a FIELD_U8 would keep 44 and 251.
        v = n < 0 ? 0 : n > UINT8_MAX ? UINT8_MAX : n;
        break;
    }
    case FIELD_SOURCE:
    case FIELD_BUTTON: return false;
    default: v = ini_number(value, 10); break;
    }
    CONFIG_StoreField(record, f, v);
    return true;
}

void CONFIG_SetFallbacks(void *record, const FieldDesc *fields, size_t count)
{
    for (size_t i = 0; i < count; i++)
        CONFIG_StoreField(record, fields[i], fields[i].fallback);
}

const char *CONFIG_FieldName(const FieldDesc &f, int64_t value)
{
    if (f.kind != FIELD_NAMES || value < 0 || value >= f.num_names)
        return nullptr;
    return f.names[value];
}
