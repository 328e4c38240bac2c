/*
 * Decodes one UTF-8 sequence and returns the position after it, or null for a bad lead byte.
 */
#include <cstdint>
const char *utf8_to_u32(const char *str, uint32_t *ch)
{
    unsigned char c = *str;
    int n; uint32_t v;
    if (c < 0x80) { *ch = c; return str + 1; }
    if ((c & 0xE0) == 0xC0) { n = 1; v = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { n = 2; v = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { n = 3; v = c & 0x07; }
    else return nullptr;
    // Stopping at the terminator keeps a truncated sequence from being read past its end.
    for (int i = 1; i <= n; i++) { if (!str[i]) return nullptr; v = (v << 6) | (str[i] & 0x3F); }
    *ch = v; return str + n + 1;
}
