/*
 * Checks and undoes XN297 framing on bytes taken off the air, and builds the bytes a receiver on
 * such an address would deliver. Both decoders check the lengths first, then the CRC over the
 * bytes as received, still whitened, and write the outputs last, so a rejected frame leaves the
 * caller's buffers untouched. Whitening is counted from the first address byte, so payload byte i
 * of a plain frame uses entry addr_len + i. encode() is the counterpart of AIR_Xn297Decode and
 * must keep the same order of steps. Nothing is kept between calls.
 */
#include "platform/air/xn297_air.h"

namespace {

// The chip's whitening sequence.
constexpr uint8_t SCRAMBLE[] = {0xE3, 0xB1, 0x4B, 0xEA, 0x85, 0xBC, 0xE5, 0x66, 0x0D, 0xAE, 0x8C, 0x88,
                                0x12, 0x69, 0xEE, 0x1F, 0xC7, 0x62, 0x97, 0xD5, 0x0B, 0x79, 0xCA, 0xCC,
                                0x1B, 0x5D, 0x19, 0x10, 0x24, 0xD3, 0xDC, 0x3F, 0x8E, 0xC5, 0x2F};
// What the CRC is XORed with, by address length - 3 + payload length.
constexpr uint16_t XOROUT_SCRAMBLED[] = {0x0000, 0x3448, 0x9BA7, 0x8BBB, 0x85E1, 0x3E8C, 0x451E,
                                         0x18E6, 0x6B24, 0xE7AB, 0x3828, 0x814B, 0xD461, 0xF494,
                                         0x2503, 0x691D, 0xFE8B, 0x9BA7, 0x8B17, 0x2920, 0x8B5F,
                                         0x61B1, 0xD391, 0x7401, 0x2138, 0x129F, 0xB3A0, 0x2988};
constexpr uint16_t XOROUT_PLAIN[] = {0x0000, 0x3D5F, 0xA6F1, 0x3A23, 0xAA16, 0x1CAF, 0x62B2,
                                     0xE0EB, 0x0821, 0xBE07, 0x5F1A, 0xAF15, 0x4F0A, 0xAD24,
                                     0x5E48, 0xED34, 0x068C, 0xF2C9, 0x1852, 0xDF36, 0x129D,
                                     0xB17C, 0xD5F5, 0x70D7, 0xB798, 0x5133, 0x67DB, 0xD94E};
// fits() limits the table index to 27 on the strength of this count; a shorter table would be read
// past its end.
static_assert(sizeof XOROUT_SCRAMBLED == sizeof XOROUT_PLAIN && sizeof XOROUT_PLAIN / 2 == 28);
constexpr uint16_t CRC_INIT = 0xB5D2;
constexpr uint16_t CRC_POLY = 0x1021;
constexpr uint8_t SHORT_PREAMBLE = 0x55;

uint8_t mirror(uint8_t b)
{
    // Bits leave b from the lowest and enter r from the right, so 0x13 becomes 0xC8. Mirroring
    // twice gives the byte back, so encoding and decoding share this.
    uint8_t r = 0;
    for (int i = 0; i < 8; i++)
        r = static_cast<uint8_t>(r << 1 | (b >> i & 1));
    return r;
}

uint8_t whitening(unsigned i, bool scrambled)
{
    return scrambled && i < sizeof SCRAMBLE ? SCRAMBLE[i] : 0;
}

// The top `bits` bits of `byte` fed into the CRC, most significant first.
uint16_t crc_bits(uint16_t crc, uint8_t byte, unsigned bits)
{
    // The whole byte is XORed in even when fewer than 8 bits are shifted, so a caller feeding part
    // of a byte must zero its unused low bits.
    crc ^= static_cast<uint16_t>(byte << 8);
    for (unsigned b = 0; b < bits; b++)
        crc = static_cast<uint16_t>(crc & 0x8000 ? crc << 1 ^ CRC_POLY : crc << 1);
    return crc;
}

uint16_t crc_over(const uint8_t *p, unsigned n)
{
    uint16_t crc = CRC_INIT;
    for (unsigned i = 0; i < n; i++)
        crc = crc_bits(crc, p[i], 8);
    return crc;
}

bool fits(unsigned addr_len, unsigned len)
{
    // With a 5-byte address the longest payload is 25 bytes: 5 - 3 + 25 = 27, the last table
    // entry.
    return addr_len >= 3 && addr_len <= AIR_XN297_MAX_ADDRESS && addr_len - 3 + len < 28 &&
           addr_len + len <= sizeof SCRAMBLE;
}

// The frame from the address on (no preamble byte): address, payload, CRC.
unsigned encode(const uint8_t *addr, unsigned addr_len, const uint8_t *payload, unsigned len, bool scrambled,
                uint8_t *out)
{
    unsigned n = 0;
    for (unsigned i = 0; i < addr_len; i++)
        out[n++] = addr[addr_len - 1 - i] ^ whitening(i, scrambled);
    for (unsigned i = 0; i < len; i++)
        out[n++] = mirror(payload[i]) ^ whitening(addr_len + i, scrambled);
    const unsigned index = addr_len - 3 + len;
    // The CRC covers the whitened bytes, address included, and is not whitened itself.
    const uint16_t crc = crc_over(out, n) ^ (scrambled ? XOROUT_SCRAMBLED[index] : XOROUT_PLAIN[index]);
    out[n++] = static_cast<uint8_t>(crc >> 8);
    out[n++] = static_cast<uint8_t>(crc);
    return n;
}

}  // namespace

bool AIR_Xn297Decode(const uint8_t *frame, unsigned frame_len, unsigned addr_len, unsigned len,
                     bool scrambled, uint8_t *addr, uint8_t *payload)
{
    if (!fits(addr_len, len))
        return false;
    // The 0x55 lies outside both CRC and whitening, so f starts behind it. With 8 payload bytes
    // such a frame has 1 + 3 + 8 + 2 = 14 bytes.
    const unsigned skip = addr_len < 4 ? 1 : 0;
    if (frame_len != skip + addr_len + len + 2 || (skip && frame[0] != SHORT_PREAMBLE))
        return false;
    const uint8_t *f = frame + skip;
    const unsigned index = addr_len - 3 + len;
    const uint16_t crc =
        crc_over(f, addr_len + len) ^ (scrambled ? XOROUT_SCRAMBLED[index] : XOROUT_PLAIN[index]);
    if (f[addr_len + len] != (crc >> 8) || f[addr_len + len + 1] != (crc & 0xFF))
        return false;
    for (unsigned i = 0; i < addr_len; i++)
        addr[addr_len - 1 - i] = f[i] ^ whitening(i, scrambled);
    for (unsigned i = 0; i < len; i++)
        payload[i] = mirror(f[addr_len + i] ^ whitening(addr_len + i, scrambled));
    return true;
}

unsigned AIR_Xn297ReceivedBytes(const uint8_t *addr, unsigned addr_len, const uint8_t *payload, unsigned len,
                                bool scrambled, uint8_t *out)
{
    if (!fits(addr_len, len))
        return 0;
    uint8_t frame[AIR_XN297_MAX_ADDRESS + sizeof SCRAMBLE + 2];
    // The address is encoded too, because the CRC and the whitening positions depend on it.
    const unsigned n = encode(addr, addr_len, payload, len, scrambled, frame);
    for (unsigned i = addr_len; i < n; i++)
        out[i - addr_len] = frame[i];
    return n - addr_len;
}

unsigned AIR_Xn297DecodeEnhanced(const uint8_t *frame, unsigned frame_len, unsigned addr_len, bool scrambled,
                                 uint16_t crc_xorout, uint8_t *addr, uint8_t *payload, unsigned max_len)
{
    const unsigned skip = addr_len < 4 ? 1 : 0;
    // The shortest frame carries one payload byte; this bound makes the length byte readable and
    // keeps frame_len - skip from wrapping.
    if (addr_len < 3 || addr_len > AIR_XN297_MAX_ADDRESS || frame_len < skip + addr_len + 5 ||
        (skip && frame[0] != SHORT_PREAMBLE))
        return 0;
    const uint8_t *f = frame + skip;
    // Address, packet control (2 bytes), payload bytes 1.., the byte with
    // the payload's last 2 bits, then 2 bytes holding the rest of the CRC.
    const unsigned len = (f[addr_len] ^ whitening(addr_len, scrambled)) >> 1;
    // For 5 address and 8 payload bytes last is 14, and the frame ends at last + 2 = 16.
    const unsigned last = addr_len + len + 1;
    if (len == 0 || len > max_len || frame_len - skip != addr_len + len + 4 || last >= sizeof SCRAMBLE)
        return 0;
    const uint16_t crc = crc_bits(crc_over(f, last), f[last] & 0xC0, 2) ^ crc_xorout;
    // The CRC is pieced together from 6, 8 and 2 bits: 0xC4, 0x8D, 0x00 give 0x1234.
    const uint16_t sent = static_cast<uint16_t>((f[last] & 0x3F) << 10 | f[last + 1] << 2 | f[last + 2] >> 6);
    if (crc != sent)
        return 0;
    for (unsigned i = 0; i < addr_len; i++)
        addr[addr_len - 1 - i] = f[i] ^ whitening(i, scrambled);
    // raw(k): the k-th byte after the address, whitening off.
    const auto raw = [&](unsigned k) {
        // In the shared byte only the top 2 bits are whitened; the other 6 belong to the CRC.
        const uint8_t mask = whitening(addr_len + k, scrambled);
        return static_cast<uint8_t>(f[addr_len + k] ^ (k == len + 1 ? mask & 0xC0 : mask));
    };
    // Payload starts 10 bits after the address, so each byte joins 6 bits with the next 2: raw
    // 0x05, 0x80 give 0x16, mirrored 0x68.
    for (unsigned i = 0; i < len; i++)
        payload[i] = mirror(static_cast<uint8_t>(raw(1 + i) << 2 | raw(2 + i) >> 6));
    return len;
}
