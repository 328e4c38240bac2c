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
// The chip address (5 bytes, or the id and CRC seed where the chip has
// those) is the transmitter id, low byte first, and the protocol id; while
// binding the family's bind address C3 5A 96 2D stands for the id. Frames
// hop over four channels derived from the id, one per quarter of the
// chip's band; bind frames stay on the band's first channel.
//
// A receiver answers (modules with telemetry) with an 8-byte reply: protocol
// id, 0x80 | counter, the same two id bytes, a 16-bit value high byte first,
// a signal strength byte and the same checksum.
#pragma once
#include <cstdint>

#include "protocol/protocol.h"

inline constexpr unsigned FAMILY_HEADER_LEN = 4;
inline constexpr unsigned FAMILY_REPLY_LEN = 8;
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
