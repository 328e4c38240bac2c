// Reads the built-in font tables the plain way, by the table layout alone,
// so that the tests do not lean on the driver's own glyph lookup.
#pragma once
#include <cstdint>
#include <vector>

#include "display/lcd.h"

// The overlay's glyph codes in table order.
inline std::vector<int> all_glyph_codes()
{
    std::vector<int> codes;
    for (auto [first, last] : {std::pair{0, 42}, {59, 63}, {80, 111}, {114, 118}, {124, 125}}) {
        for (int c = first; c <= last; c++)
            codes.push_back(c);
    }
    return codes;
}

inline uint32_t table_u24(const uint8_t *p)
{
    return p[0] | (p[1] << 8) | (uint32_t(p[2]) << 16);
}

struct TableGlyph {
    const uint8_t *table;
    int code;

    int height() const { return table[0]; }
    int row_bytes() const { return (height() - 1) / 8 + 1; }
    int index() const
    {
        std::vector<int> codes = all_glyph_codes();
        for (size_t i = 0; i < codes.size(); i++) {
            if (codes[i] == code)
                return static_cast<int>(i);
        }
        return 0;
    }
    uint32_t begin() const { return table_u24(table + 25 + 3 * index()); }
    uint32_t end() const { return table_u24(table + 25 + 3 * (index() + 1)); }
    int width() const { return static_cast<int>((end() - begin()) / row_bytes()); }
    bool bit(int x, int y) const { return (table[begin() + x * row_bytes() + y / 8] >> (y % 8)) & 1; }
};

inline TableGlyph normal_glyph(int code)
{
    return {ia9211_fon.data(), code};
}

inline TableGlyph big_glyph(int code)
{
    return {ia9211_bigfon.data(), code};
}
