// SymaX quadcopters on the NRF24L01's own packet engine, in the standard
// format (10-byte packets at 250 kbit/s, address and hopping list derived
// from the id) or the X5C format (16-byte packets at 1 Mbit/s, fixed
// address and channel lists); no telemetry.
#pragma once
#include <cstdint>

#include "protocol/modules.h"  // the command handler
