// Decoders of the XN297 and HS6200 air frames, as the NRF24L01 carries them
// in its payload, written from the frame formats for the tests: they read a
// frame bit by bit, undo the whitening, and check the CRC with the test's
// own CRC-16. Tests encode with the driver and decode here.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/protocol/chips/chip_fixture.h"

// The XN297's fixed whitening sequence and CRC tables, as the chip defines them.
extern const uint8_t XN297_WHITENING[35];
extern const uint16_t XN297_XOROUT_SCRAMBLED[28];
extern const uint16_t XN297_XOROUT_PLAIN[28];
extern const uint8_t HS6200_WHITENING[15];

struct Xn297Frame {
    Bytes address;  // as given to the driver (first byte first)
    Bytes payload;
    bool crc_ok = false;
    // Enhanced frames only.
    unsigned length = 0;  // packet control length field
    unsigned pid = 0;
    bool noack = false;
};

// A standard frame of an address of `addr_len` bytes; false when the frame
// is too short or a 3-byte address lacks its 0x55.
bool decode_xn297(const Bytes &frame, unsigned addr_len, bool scrambled, bool with_crc, Xn297Frame *out);
// An enhanced frame whose CRC was xored with `xorout`.
bool decode_xn297_enhanced(const Bytes &frame, unsigned addr_len, bool scrambled, uint16_t xorout,
                           Xn297Frame *out);

struct Hs6200Frame {
    Bytes address;
    bool guards_ok = false;  // the two bytes after the address repeat address byte 0
    unsigned length = 0;
    unsigned pid = 0;
    bool noack = false;
    Bytes payload;
    bool crc_ok = false;
};
bool decode_hs6200(const Bytes &frame, unsigned addr_len, bool with_crc, Hs6200Frame *out);
