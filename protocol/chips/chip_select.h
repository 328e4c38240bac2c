// What the chip drivers need from the protocol framework: the chip-select
// hooks around every SPI exchange and the multi-module switch.
#pragma once
#include <cstdint>

#include "protocol/protocol.h"

// Multi-module switch: selects `module` (MODULE_NONE deselects all). 0 when
// no switch is fitted, else the switch write's result.
int PROTOCOL_SetSwitch(unsigned module);

// Radio module port that means "behind the multi-module switch".
inline constexpr uint32_t SWITCH_PORT = 0xFFFFFFFF;
// Chip-select hooks every chip driver calls around each SPI exchange.
// Interrupt-safe.
void PROTO_CS_LO(unsigned module);
void PROTO_CS_HI(unsigned module);
