// A radio module's enable pin as the board describes it: a port code and
// a pin mask, or a switch address (see MCU_SetPin).
#pragma once
#include <cstdint>

// Port codes of a radio-module pin record.
enum : uint32_t {
    SWITCH_ADDRESS = 0xFFFFFFFF,  // port F: pin word is a switch address
    PORT_A = 0xAAAAAAAA,
    PORT_B = 0xBBBBBBBB,
    PORT_C = 0xCCCCCCCC,
    PORT_D = 0xDDDDDDDD,
    PORT_E = 0xEEEEEEEE,
    PORT_F = SWITCH_ADDRESS,
    PORT_G = 0xABCDEFAB,
};

struct mcu_pin {
    uint32_t port;
    uint32_t pin;
};
