// Frsky-V8 one-way: 8 channels, 4 per packet, on a pseudo-random channel
// sequence; no telemetry.
#pragma once
#include <cstdint>

#include "protocol/protocol.h"

// The protocol's command handler.
intptr_t FRSKY1WAY_Cmds(ProtoCmds cmd);
