// Frsky two-way: 8 channels hopping over 47 channels, three data packets
// and one listening slot per cycle, voltage and link-quality telemetry.
#pragma once
#include <array>
#include <cstdint>

#include "protocol/modules.h"  // the command handler

inline constexpr unsigned FRSKY2WAY_RX_MAX = 39;  // longest packet read from the chip
inline constexpr unsigned FRSKY2WAY_TELEM_TEST_LEN = 20;
inline constexpr unsigned FRSKY2WAY_TELEM_TEST_COUNT = 4;

// Parses one received packet of `len` bytes (at most FRSKY2WAY_RX_MAX):
// used only when its length byte, id and CRC flag agree.
void FRSKY2WAY_ParseTelemetry(const uint8_t *packet, unsigned len);
// The telemetry packets replayed on the desktop, one per listening slot,
// their id bytes (1, 2) zero until parsed.
extern const std::array<std::array<uint8_t, FRSKY2WAY_TELEM_TEST_LEN>, FRSKY2WAY_TELEM_TEST_COUNT>
    FRSKY2WAY_TelemTest;
