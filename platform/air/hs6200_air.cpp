/*
 * Recovers the address and payload from an HS6200 frame. The decoder checks the layout, recomputes
 * the CRC with a bitwise helper and writes its outputs only once the CRC matches, so a rejected
 * frame leaves both buffers untouched.
 */
#include "platform/air/hs6200_air.h"

namespace {

constexpr uint8_t SCRAMBLE[AIR_HS6200_MAX_PAYLOAD] = {0x80, 0xF5, 0x3B, 0x0D, 0x6D, 0x2A, 0xF9, 0xBC,
                                                      0x51, 0x8E, 0x4C, 0xFD, 0xC1, 0x65, 0xD0};
constexpr uint16_t CRC_POLY = 0x1021;
constexpr uint16_t CRC_START = 0xFFFF;

uint16_t crc_bits(uint16_t crc, uint8_t byte, unsigned bits)
{
    crc ^= static_cast<uint16_t>(byte << 8);
    for (unsigned b = 0; b < bits; b++)
        crc = static_cast<uint16_t>(crc & 0x8000 ? crc << 1 ^ CRC_POLY : crc << 1);
    return crc;
}

}  // namespace

unsigned AIR_Hs6200Decode(const uint8_t *frame, unsigned frame_len, unsigned addr_len, uint8_t *addr,
                          uint8_t *payload, unsigned max_len)
{
    if (addr_len < 4 || addr_len > 5 || frame_len < addr_len + 7)
        return 0;
    const uint8_t *f = frame;
    const unsigned control = addr_len + 2;  // after the address and the guard bytes
    const unsigned len = f[control] >> 2;
    // A 5-byte address with 8 payload bytes needs 19 bytes: 5 + 2 guards + 1 control + 8 + 2 CRC,
    // and one more for the no-acknowledge bit's shift.
    if (len == 0 || len > max_len || len > AIR_HS6200_MAX_PAYLOAD || frame_len != addr_len + 6 + len ||
        f[addr_len] != f[addr_len - 1] || f[addr_len + 1] != f[addr_len - 1] || !(f[control + 1] & 0x80))
        return 0;
    uint16_t crc = CRC_START;
    for (unsigned i = 0; i < addr_len; i++)
        crc = crc_bits(crc, f[i], 8);
    for (unsigned i = control; i <= control + len; i++)
        crc = crc_bits(crc, f[i], 8);
    const unsigned last = control + 1 + len;  // the payload's last bit, then the CRC's first 7
    // The loop above stops one bit short, because the no-acknowledge bit pushes the payload's last
    // bit into the top of this byte.
    crc = crc_bits(crc, f[last] & 0x80, 1);
    const unsigned high = (f[last] & 0x7F) << 1 | f[last + 1] >> 7;
    const unsigned low = (f[last + 1] & 0x7F) << 1 | f[last + 2] >> 7;
    if (crc != (high << 8 | low))
        return 0;
    for (unsigned i = 0; i < addr_len; i++)
        addr[addr_len - 1 - i] = f[i];
    // Frame bytes 0x01, 0x80 join to 0x03, which at i = 0 unwhitens to 0x83.
    for (unsigned i = 0; i < len; i++)
        payload[i] = static_cast<uint8_t>((f[control + 1 + i] << 1 | f[control + 2 + i] >> 7) ^ SCRAMBLE[i]);
    return len;
}
