// What the chip drivers need from the protocol framework: the chip-select
// hooks around every SPI exchange and the multi-module switch.
#pragma once

// Chip select of radio module `module` low (before an exchange) and high
// (after it). Behind the multi-module switch each pauses briefly first.
void PROTO_CS_LO(unsigned module);
void PROTO_CS_HI(unsigned module);
// Selects `module` on the multi-module switch (5: none); 0 when no switch
// is fitted, else the switch write's result.
int PROTOCOL_SetSwitch(unsigned module);
