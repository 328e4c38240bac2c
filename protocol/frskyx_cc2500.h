// FrskyX: 16 channels, 8 per packet, hopping over 47 calibrated channels,
// failsafe values sent one channel at a time and a telemetry packet
// received after every data packet; "FCC" and "EU" variants.
#pragma once
#include <array>
#include <cstdint>

#include "protocol/modules.h"  // the command handler

inline constexpr unsigned FRSKYX_TELEM_LEN = 17;
inline constexpr unsigned FRSKYX_TELEM_TEST_COUNT = 19;

// Checks one received telemetry packet and stores its values (length,
// marker, id and CRC must match; anything else is ignored).
void FRSKYX_CheckTelemetry(const uint8_t *packet, unsigned len);
// The telemetry packets replayed after each data packet on the desktop,
// their id bytes (1, 2) zero until sent.
extern const std::array<std::array<uint8_t, FRSKYX_TELEM_LEN>, FRSKYX_TELEM_TEST_COUNT> FRSKYX_TelemTest;
