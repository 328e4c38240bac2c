// Flysky on the A7105: one-way, 21-byte packets of eight channels as pulse
// widths, hopping over 16 channels derived from the transmitter id, with
// the "WLToys ext." overlays for four receiver families.
#pragma once
#include <cstdint>

#include "protocol/modules.h"  // the command handler

inline constexpr unsigned FLYSKY_PACKET_LEN = 21;
