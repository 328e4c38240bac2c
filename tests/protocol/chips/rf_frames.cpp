/*
 * Turns XN297 standard, XN297 enhanced and HS6200 frames back into address, payload and check
 * flags. Each decoder rejects a frame that is too short, lets read_address take the address and
 * say where the rest starts, undoes the whitening, and recomputes the CRC with the ref_ functions.
 * Enhanced and HS6200 frames are read through Bits, because headers of 10 and 9 bits push the
 * payload off byte boundaries. A false return means the framing failed and may leave *out partly
 * filled; a wrong CRC still returns true, with crc_ok false.
 */
#include "tests/protocol/chips/rf_frames.h"

// Entry 0 meets the first address byte on the air, not the 0x55 before a short address. Address
// and payload together must stay within these 35 bytes when a frame is scrambled.
const uint8_t XN297_WHITENING[35] = {
    0xE3, 0xB1, 0x4B, 0xEA, 0x85, 0xBC, 0xE5, 0x66, 0x0D, 0xAE, 0x8C, 0x88,
    0x12, 0x69, 0xEE, 0x1F, 0xC7, 0x62, 0x97, 0xD5, 0x0B, 0x79, 0xCA, 0xCC,
    0x1B, 0x5D, 0x19, 0x10, 0x24, 0xD3, 0xDC, 0x3F, 0x8E, 0xC5, 0x2F,
};
// Indexed by address length - 3 + payload length, so entry 0 belongs to a 3-byte address with no
// payload.
const uint16_t XN297_XOROUT_SCRAMBLED[28] = {
    0x0000, 0x3448, 0x9BA7, 0x8BBB, 0x85E1, 0x3E8C, 0x451E, 0x18E6, 0x6B24, 0xE7AB,
    0x3828, 0x814B, 0xD461, 0xF494, 0x2503, 0x691D, 0xFE8B, 0x9BA7, 0x8B17, 0x2920,
    0x8B5F, 0x61B1, 0xD391, 0x7401, 0x2138, 0x129F, 0xB3A0, 0x2988,
};
const uint16_t XN297_XOROUT_PLAIN[28] = {
    0x0000, 0x3D5F, 0xA6F1, 0x3A23, 0xAA16, 0x1CAF, 0x62B2, 0xE0EB, 0x0821, 0xBE07,
    0x5F1A, 0xAF15, 0x4F0A, 0xAD24, 0x5E48, 0xED34, 0x068C, 0xF2C9, 0x1852, 0xDF36,
    0x129D, 0xB17C, 0xD5F5, 0x70D7, 0xB798, 0x5133, 0x67DB, 0xD94E,
};
// Starts over at the first payload byte; address, guards and control bits are not whitened.
const uint8_t HS6200_WHITENING[15] = {
    0x80, 0xF5, 0x3B, 0x0D, 0x6D, 0x2A, 0xF9, 0xBC, 0x51, 0x8E, 0x4C, 0xFD, 0xC1, 0x65, 0xD0,
};

namespace {

// The frame as a bit stream, most significant bit of each byte first.
struct Bits {
    // A reference, so the bytes must outlive this view, and later changes to them show through it.
    const Bytes &bytes;
    size_t size() const { return bytes.size() * 8; }
    int at(size_t i) const { return (bytes[i / 8] >> (7 - i % 8)) & 1; }
    unsigned field(size_t from, int n) const
    {
        unsigned v = 0;
        for (int k = 0; k < n; k++)
            v = v << 1 | static_cast<unsigned>(at(from + k));
        return v;
    }
};

uint16_t crc_of_bits(uint16_t crc, const Bits &bits, size_t from, size_t to)
{
    // One bit per step, moved to the top of a byte where ref_crc16_bits takes it, so the range may
    // end inside a byte.
    for (size_t i = from; i < to; i++)
        crc = ref_crc16_bits(crc, static_cast<uint8_t>(bits.at(i) << 7), 1);
    return crc;
}

// Address bytes go on the air last byte first.
size_t read_address(const Bytes &frame, size_t pos, unsigned addr_len, const uint8_t *whitening,
                    Bytes *address)
{
    address->assign(addr_len, 0);
    // The whitening index follows the order on the air: entry 0 applies to the address's last
    // byte.
    for (unsigned i = 0; i < addr_len; i++)
        (*address)[addr_len - 1 - i] = frame[pos + i] ^ (whitening ? whitening[i] : 0);
    return pos + addr_len;
}

}  // namespace

bool decode_xn297(const Bytes &frame, unsigned addr_len, bool scrambled, bool with_crc, Xn297Frame *out)
{
    const size_t head = addr_len < 4 ? 1 : 0;
    const size_t crc_bytes = with_crc ? 2 : 0;
    if (frame.size() < head + addr_len + crc_bytes || (head && frame[0] != 0x55))
        return false;
    const uint8_t *white = scrambled ? XN297_WHITENING : nullptr;
    size_t pos = read_address(frame, head, addr_len, white, &out->address);
    // The size check above keeps this unsigned subtraction from wrapping.
    const size_t len = frame.size() - pos - crc_bytes;
    out->payload.clear();
    for (size_t i = 0; i < len; i++) {
        // Payload bytes travel least significant bit first.
        const uint8_t b = frame[pos + i] ^ (white ? white[addr_len + i] : 0);
        out->payload.push_back(ref_reverse(b));
    }
    out->crc_ok = !with_crc;
    if (with_crc) {
        // The CRC covers address and payload as sent, still whitened, but not the leading 0x55.
        const Bytes covered(frame.begin() + static_cast<long>(head), frame.end() - 2);
        // A 5-byte address and 3 payload bytes give entry 5. An index past the table has no entry
        // to check against, so the frame is refused.
        const unsigned index = addr_len - 3 + static_cast<unsigned>(len);
        if (index >= 28)
            return false;
        const uint16_t xorout = scrambled ? XN297_XOROUT_SCRAMBLED[index] : XN297_XOROUT_PLAIN[index];
        const uint16_t expected = ref_crc16(0xB5D2, covered) ^ xorout;
        out->crc_ok = expected == (frame[frame.size() - 2] << 8 | frame[frame.size() - 1]);
    }
    return true;
}

bool decode_xn297_enhanced(const Bytes &frame, unsigned addr_len, bool scrambled, uint16_t xorout,
                           Xn297Frame *out)
{
    const size_t head = addr_len < 4 ? 1 : 0;
    // Ten control bits and 16 CRC bits make 26, which need at least 4 bytes after the address.
    if (frame.size() < head + addr_len + 4 || (head && frame[0] != 0x55))
        return false;
    const uint8_t *white = scrambled ? XN297_WHITENING : nullptr;
    const size_t start = read_address(frame, head, addr_len, white, &out->address);

    // The control field, the payload and the CRC, whitened where they carry data.
    Bytes body(frame.begin() + static_cast<long>(start), frame.end());
    // Two copies are needed: the payload is read from the unwhitened one, the CRC is computed over
    // the bits as sent.
    Bytes plain = body;
    const Bits raw{body};
    const Bits bits{plain};
    // The length is needed before unwhitening, since it decides how many bits are whitened. It
    // sits in the top 7 bits of the first byte.
    const size_t length = (body[0] ^ (white ? white[addr_len] : 0)) >> 1;
    const size_t data_bits = 7 + 2 + 1 + 8 * length;  // length, pid, no-ack, payload
    if (length > 32 || data_bits + 16 > raw.size())
        return false;
    if (white) {
        // Stops at the last data bit: the CRC starts right behind it, often in the same byte, and
        // is not whitened.
        for (size_t i = 0; i < data_bits; i++) {
            const int w = (white[addr_len + i / 8] >> (7 - i % 8)) & 1;
            plain[i / 8] = static_cast<uint8_t>(plain[i / 8] ^ (w << (7 - i % 8)));
        }
    }
    out->length = static_cast<unsigned>(bits.field(0, 7));
    out->pid = bits.field(7, 2);
    out->noack = bits.at(9);
    out->payload.clear();
    for (size_t i = 0; i < length; i++) {
        // The first bit on the air becomes bit 0.
        uint8_t b = 0;
        for (int k = 0; k < 8; k++)
            b = static_cast<uint8_t>(b | bits.at(10 + 8 * i + k) << k);
        out->payload.push_back(b);
    }
    // CRC over the whitened bits as sent, from the address (not the 0x55) on.
    Bytes sent(frame.begin() + static_cast<long>(head), frame.begin() + static_cast<long>(start));
    uint16_t crc = ref_crc16(0xB5D2, sent);
    crc = crc_of_bits(crc, raw, 0, data_bits) ^ xorout;
    out->crc_ok = crc == raw.field(data_bits, 16);
    return true;
}

bool decode_hs6200(const Bytes &frame, unsigned addr_len, bool with_crc, Hs6200Frame *out)
{
    // Two guard bytes and 9 control bits rounded up to 2 bytes make the 4.
    if (frame.size() < addr_len + 4)
        return false;
    size_t pos = read_address(frame, 0, addr_len, nullptr, &out->address);
    out->guards_ok = frame[pos] == out->address[0] && frame[pos + 1] == out->address[0];
    pos += 2;
    Bytes body(frame.begin() + static_cast<long>(pos), frame.end());
    const Bits bits{body};
    out->length = bits.field(0, 6);
    out->pid = bits.field(6, 2);
    out->noack = bits.at(8);
    const size_t data_bits = 9 + 8 * out->length;
    if (data_bits + (with_crc ? 16 : 0) > bits.size())
        return false;
    out->payload.clear();
    // The whitening has 15 entries, so no further bytes are collected, while length keeps the
    // announced value.
    for (size_t i = 0; i < out->length && i < 15; i++)
        out->payload.push_back(static_cast<uint8_t>(bits.field(9 + 8 * i, 8) ^ HS6200_WHITENING[i]));
    out->crc_ok = !with_crc;
    if (with_crc) {
        // The address seeds the CRC, last byte first, from 0xFFFF.
        uint16_t crc = 0xFFFF;
        for (unsigned i = addr_len; i-- > 0;)
            crc = ref_crc16_bits(crc, out->address[i], 8);
        // Continues with the control bits and payload; the guard bytes before them are left out.
        crc = crc_of_bits(crc, bits, 0, data_bits);
        out->crc_ok = crc == bits.field(data_bits, 16);
    }
    return true;
}
