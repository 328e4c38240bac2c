// Independent restatements of the FrSky link formulas, for the protocol
// tests: the id generator, the CRCs, the hop tables and the channel scaling
// of the three CC2500 FrSky modules. Nothing here calls module code; the
// tests compare what the modules put on the air with what these give.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace frsky_ref {

// One step of the transmitter's LFSR generator: the 8 bits of `byte`,
// lowest first, each folded in with the feedback taps 0x80200003.
inline uint32_t lfsr(uint32_t state, uint8_t byte)
{
    for (int bit = 0; bit < 8; bit++) {
        uint32_t feedback = (state & 1) ? 0x80200003u : 0;
        uint32_t mask = ~(static_cast<uint32_t>((byte >> bit) & 1) << 31);
        state = (state >> 1) ^ mask ^ feedback;
    }
    return state;
}

// The 32-bit value the FrSky modules derive their ids from: the seed, the 12
// serial bytes, the model's fixed id (least significant byte first) and one
// more step with 0.
inline uint32_t tx_id(uint32_t seed, const uint8_t serial[12], uint32_t fixed_id)
{
    uint32_t s = seed;
    for (int i = 0; i < 12; i++)
        s = lfsr(s, serial[i]);
    for (int i = 0; i < 4; i++)
        s = lfsr(s, static_cast<uint8_t>(fixed_id >> (8 * i)));
    return lfsr(s, 0);
}

// The 16-bit packet CRC of the two-level link: table of the reflected
// polynomial 0x8408, applied with the unreflected update.
inline uint16_t crc16_table(unsigned i)
{
    uint16_t c = static_cast<uint16_t>(i);
    for (int k = 0; k < 8; k++)
        c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0x8408) : static_cast<uint16_t>(c >> 1);
    return c;
}
inline uint16_t crc16(const uint8_t *data, unsigned len)
{
    uint16_t crc = 0;
    for (unsigned i = 0; i < len; i++)
        crc = static_cast<uint16_t>((crc << 8) ^ crc16_table(((crc >> 8) ^ data[i]) & 0xFF));
    return crc;
}

// CRC-8, polynomial 0x07, most significant bit first.
inline uint8_t crc8(uint8_t start, const uint8_t *data, unsigned len)
{
    unsigned v = start;
    for (unsigned i = 0; i < len; i++) {
        v ^= data[i];
        for (int k = 0; k < 8; k++)
            v = (v & 0x80) ? ((v << 1) ^ 0x07) & 0xFF : (v << 1) & 0xFF;
    }
    return static_cast<uint8_t>(v);
}

// Reflected CRC-8 (0x83, least significant bit first), its start value
// mirrored.
inline uint8_t crc8_le(uint8_t start, const uint8_t *data, unsigned len)
{
    unsigned v = 0;
    for (int b = 0; b < 8; b++)
        if (start & (1 << b))
            v |= 0x80u >> b;
    for (unsigned i = 0; i < len; i++) {
        v ^= data[i];
        for (int k = 0; k < 8; k++)
            v = (v >> 1) ^ ((v & 1) * 0x83u);
    }
    return static_cast<uint8_t>(v);
}

inline constexpr std::array<uint8_t, 47> hop_data = {
    0x02, 0xD4, 0xBB, 0xA2, 0x89, 0x70, 0x57, 0x3E, 0x25, 0x0C, 0xDE, 0xC5, 0xAC, 0x93, 0x7A, 0x61,
    0x48, 0x2F, 0x16, 0xE8, 0xCF, 0xB6, 0x9D, 0x84, 0x6B, 0x52, 0x39, 0x20, 0x07, 0xD9, 0xC0, 0xA7,
    0x8E, 0x75, 0x5C, 0x43, 0x2A, 0x11, 0xE3, 0xCA, 0xB1, 0x98, 0x7F, 0x66, 0x4D, 0x34, 0x1B,
};

// The two-way link's hop channel of index i.
inline unsigned two_way_chan(unsigned i)
{
    if (i >= 48)
        return 0;
    return (i * 30) % 235 + ((i == 3 || i == 23 || i == 47) ? 1 : 0);
}

// Little helpers for building expected packets.
inline void put12pair(std::vector<uint8_t> &p, unsigned at, unsigned a, unsigned b)
{
    p[at] = static_cast<uint8_t>(a & 0xFF);
    p[at + 1] = static_cast<uint8_t>(((a >> 8) & 0x0F) | ((b & 0x0F) << 4));
    p[at + 2] = static_cast<uint8_t>(b >> 4);
}

}  // namespace frsky_ref
