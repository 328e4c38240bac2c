// The protocol family: one engine driving every protocol of the registry
// that has no module of its own, from one constant table (protocol/family.cpp).
//
// Every family module sends the same frame of our own through its chip, its
// radio layer and bit rate, on its own timing:
//
//   byte 0      protocol id
//   byte 1      flags: bit 7 bind frame, bit 6 receiver configuration
//               instead of channels, bits 0..3 packet counter (modulo 16)
//   bytes 2, 3  transmitter id, low byte first (its low 16 bits)
//   bytes 4..   the channels, each scaled onto 0 .. 2^bits - 1 (bits = the
//               module's resolution) and packed most significant bit first;
//               channels the model does not send go out at centre, and the
//               last byte is padded with 0 bits
//   last byte   checksum: 0x100 minus the sum of the bytes before it, so
//               that the whole frame sums to 0 modulo 256
//
// The channel count follows from the length: (length - 5) * 8 / bits.
//
// The chip address is the transmitter's 32-bit id, low byte first, then
// the protocol id (FAMILY_BIND_ADDRESS stands for the id while binding):
//   NRF24L01 plain, XN297, HS6200, and the CC2500's XN297L: all 5 bytes;
//   A7105: the chip id, the first 4 bytes as one number (byte 0 lowest);
//   CC2500: the sync word, SYNC1 byte 1 and SYNC0 byte 0;
//   CYRF6936: the CRC seed, bytes 1 (high) and 0 (low).
// The XN297 layers scramble and append their CRC (the enhanced frame with
// its no-acknowledge bit set and the CRC as it is); the HS6200 appends its
// CRC.
//
// Frames hop over FAMILY_HOPS channels of the chip's band (FAMILY_BandOf),
// in turn: with q = count / FAMILY_HOPS and a generator state s starting at
// the 32-bit id, hop i is first + i * q + rand32_r(&s, i) % q (the shared
// generator of engine/misc.h, stepped once per hop), so hop i lies in the
// i-th quarter of the band. Bind frames stay on the band's first channel.
//
// A receiver answers (modules with telemetry) with an 8-byte reply: protocol
// id, 0x80 | counter, the same two id bytes, a 16-bit value high byte first,
// a signal strength byte and the same checksum.
#pragma once
#include <cstdint>

#include "protocol/protocol.h"

inline constexpr unsigned FAMILY_HEADER_LEN = 4;
inline constexpr unsigned FAMILY_REPLY_LEN = 8;
inline constexpr unsigned FAMILY_ADDRESS_LEN = 5;
inline constexpr unsigned FAMILY_HOPS = 4;
// What stands for the transmitter id in the address while binding.
inline constexpr uint8_t FAMILY_BIND_ADDRESS[FAMILY_ADDRESS_LEN - 1] = {0xC3, 0x5A, 0x96, 0x2D};

// The channels a chip hops over: first .. first + count - 1.
struct FamilyBand {
    uint8_t first, count;
};
constexpr FamilyBand FAMILY_BandOf(Module chip)
{
    switch (chip) {
    case MODULE_CYRF6936: return {4, 76};
    case MODULE_A7105: return {2, 150};
    case MODULE_CC2500: return {1, 200};
    default: return {2, 80};
    }
}
enum : uint8_t {
    FAMILY_FLAG_BIND = 0x80,
    FAMILY_FLAG_CONFIG = 0x40,
    FAMILY_COUNTER_MASK = 0x0F,
};

// The command handler of family protocol `id` (every `<NAME>_Cmds` of a
// family protocol is this with its id). 0 for ids outside the family.
intptr_t FAMILY_Command(unsigned id, ProtoCmds cmd);
// True when `id` is driven by the family engine.
bool FAMILY_Has(unsigned id);
// Length of the frame protocol `id` sends with `channels` channels.
unsigned FAMILY_FrameLength(unsigned id, unsigned channels);
// Largest payload the radio layer of `id` carries for the model's options.
unsigned FAMILY_MaxPayload(unsigned id);
// Channel resolution of `id` in bits (0 for ids outside the family).
unsigned FAMILY_ChannelBits(unsigned id);
