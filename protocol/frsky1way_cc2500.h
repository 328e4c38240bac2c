// Frsky-V8 one-way: 8 channels, 4 per packet, on a pseudo-random channel
// sequence; no telemetry.
#pragma once
#include <cstdint>

#include "protocol/modules.h"  // the command handler
