// AFHDS-2A on the A7105: 14 channels as pulse widths, hopping over 16
// channels derived from the transmitter id, a bind exchange that learns the
// receiver's id, failsafe and receiver-settings packets at fixed packet
// counts and a telemetry window after every packet.
#pragma once
#include <cstdint>

#include "protocol/modules.h"  // the command handler

inline constexpr unsigned AFHDS2A_TX_LEN = 38;  // bytes sent per packet
inline constexpr unsigned AFHDS2A_RX_LEN = 51;  // bytes read from the chip per received packet

// Parses one received telemetry packet (type 0xAA or 0xAC) of `len` bytes
// into the FrSky layout; nothing is read past `len` or AFHDS2A_RX_LEN.
// Interrupt-safe.
void AFHDS2A_ParseTelemetry(const uint8_t *packet, unsigned len);
