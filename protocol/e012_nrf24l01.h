// E012 quadcopters, whose receivers use the HS6200 transceiver: a few bind
// packets on a fixed channel to a fixed address, then 15-byte data packets,
// each written twice, to the transmitter's own address on four hopping
// channels; no options, no telemetry.
#pragma once
#include <cstdint>

#include "protocol/modules.h"  // the command handler
