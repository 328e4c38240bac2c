// The HS6200's air frame as a receiver takes it apart: the address (last
// byte first), two guard bytes repeating the address's first byte, a
// packet control byte (6-bit length, 2-bit packet id), the no-acknowledge
// bit, then the payload whitened with the chip's sequence and the 16-bit
// CRC, both 1 bit off the byte boundaries. The CRC starts from the one of
// the address bytes (from 0xFFFF) and runs over the packet control byte,
// the payload and the no-acknowledge bit.
#pragma once
#include <cstdint>

constexpr unsigned AIR_HS6200_MAX_PAYLOAD = 15;

// Takes apart `frame` (as the NRF24L01 sends it behind its own address) as
// a frame with an `addr_len`-byte address (4 or 5): its payload length (at
// most `max_len`), or 0 unless guard bytes, lengths and CRC agree. The
// address comes out in the order the transmitter configures it.
unsigned AIR_Hs6200Decode(const uint8_t *frame, unsigned frame_len, unsigned addr_len, uint8_t *addr,
                          uint8_t *payload, unsigned max_len);
