// GD00X fixed-wing models through the XN297 emulation at 250 kbit/s: every
// packet goes to one fixed XN297 address with the transmitter's id inside;
// twenty bind packets on a fixed channel, then data on four hopping
// channels derived from the id; no options, no telemetry.
#pragma once
#include <cstdint>

#include "protocol/modules.h"  // the command handler
