// Shared by the radio chip drivers.
#pragma once
#include <cstdint>

// Front-end modes every driver takes.
enum ChipTxRxMode : int {
    TXRX_OFF = 0,
    TX_EN = 1,
    RX_EN = 2,
};

// Transmit power levels are 0..7 (the model's tx_power); a larger level,
// possible only from a hand-edited model file, counts as the highest, so it
// never reaches past a chip's power table.
inline constexpr unsigned CHIP_MAX_POWER_LEVEL = 7;
constexpr unsigned chip_power_level(unsigned level)
{
    return level > CHIP_MAX_POWER_LEVEL ? CHIP_MAX_POWER_LEVEL : level;
}
