// What the chip drivers need from the protocol framework: the chip-select
// hooks around every SPI exchange (PROTO_CS_LO / PROTO_CS_HI) and the
// multi-module switch (PROTOCOL_SetSwitch), both declared with the rest of
// the framework.
#pragma once
#include "protocol/protocol.h"
