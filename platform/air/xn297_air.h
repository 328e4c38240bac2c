// The XN297's air frame as a receiver takes it apart and builds its own:
// the address (last byte first), the payload with each byte's bits
// mirrored, both whitened with the chip's fixed sequence when scrambling
// is on, then a 16-bit CRC. A 3-byte address is preceded by 0x55. The
// enhanced frame puts a 9-bit packet control field (6-bit length, 2-bit
// packet id, no-acknowledge bit) between address and payload, so that the
// payload and the CRC after it run 2 bits off the byte boundaries.
#pragma once
#include <cstdint>

constexpr unsigned AIR_XN297_MAX_ADDRESS = 5;

// Takes apart `frame` (as the NRF24L01 sends it behind its own address)
// as a frame with an `addr_len`-byte address and a `len`-byte payload:
// false unless the length and the CRC are right. The address comes out in
// the order the transmitter configures it, the payload as it was built.
bool AIR_Xn297Decode(const uint8_t *frame, unsigned frame_len, unsigned addr_len, unsigned len,
                     bool scrambled, uint8_t *addr, uint8_t *payload);
// The bytes an NRF24L01 receiving on this XN297 address delivers for
// `payload`: the whitened payload and the CRC, the address left off (the
// chip matched it). Returns the length (at most len + 2).
unsigned AIR_Xn297ReceivedBytes(const uint8_t *addr, unsigned addr_len, const uint8_t *payload, unsigned len,
                                bool scrambled, uint8_t *out);
// Takes apart an enhanced frame with an `addr_len`-byte address whose CRC
// was XORed with `crc_xorout`: its payload length (at most `max_len`), or 0
// unless the length field, the frame's length and the CRC agree.
unsigned AIR_Xn297DecodeEnhanced(const uint8_t *frame, unsigned frame_len, unsigned addr_len, bool scrambled,
                                 uint16_t crc_xorout, uint8_t *addr, uint8_t *payload, unsigned max_len);
