// YD717 family of quadcopters (YD717, Sky Wlkr, XinXun, Ni Hui, SymaX4) on
// the NRF24L01's own packet engine with automatic acknowledgement: bind
// packets to a fixed address, then data to the transmitter's own; the
// acknowledgement status tells whether the receiver is bound.
#pragma once
#include <cstdint>

#include "protocol/modules.h"  // the command handler
