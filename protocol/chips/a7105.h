// A7105 driver: register access, FIFO, id, strobes, front end, power and
// the fine frequency trim. SPI framing: a register address byte, bit 6 set
// for a read (the value comes back over the bidirectional data pin);
// strobes are single bytes. Every exchange is one chip-select frame of
// module 1.
#pragma once
#include <cstdint>

#include "platform/stubs.h"  // A7105_Reset: the chip's reset line is the platform's
#include "protocol/chips/chip_common.h"

// Command strobes the modules use.
enum A7105_State : uint8_t {
    A7105_SLEEP = 0x80,
    A7105_IDLE = 0x90,
    A7105_STANDBY = 0xA0,
    A7105_PLL = 0xB0,
    A7105_RX = 0xC0,
    A7105_TX = 0xD0,
    A7105_RST_WRPTR = 0xE0,
    A7105_RST_RDPTR = 0xF0,
};

// The registers the modules name. The calibration control register: a
// module writes the calibrations to run, the chip clears their bits when
// done.
enum A7105_Register : uint8_t {
    A7105_REG_MODE = 0x00,
    A7105_REG_CALIBRATION = 0x02,
    A7105_REG_PLL_I = 0x0F,  // the channel
    A7105_REG_CODE = 0x1F,
    A7105_REG_IF_CALIB_I = 0x22,
    A7105_REG_VCO_CURRENT_CALIB = 0x24,
    A7105_REG_VCO_SINGLE_CALIB_I = 0x25,
    A7105_REG_VCO_SINGLE_CALIB_II = 0x26,
};
inline constexpr uint32_t A7105_CALIBRATION_MS = 500;
// When a calibration that has not ended counts as timed out.
enum class A7105Timeout : uint8_t {
    AtLimit,    // once 500 ms have passed
    PastLimit,  // once more than 500 ms have passed
};
// Polls the calibration register until the chip clears it, sleeping a tick
// between reads; false when it timed out. A module's own reads before and
// after stay the module's.
bool A7105_WaitCalibration(A7105Timeout timeout);

void A7105_WriteReg(uint8_t reg, uint8_t value);
uint8_t A7105_ReadReg(uint8_t reg);
// Loads `len` bytes into the FIFO (one frame with the write-pointer reset),
// tunes to `channel` and starts the transmission.
void A7105_WriteData(const uint8_t *buf, uint8_t len, uint8_t channel);
void A7105_ReadData(uint8_t *buf, uint8_t len);
// The 32-bit id, most significant byte first.
void A7105_WriteID(uint32_t id);
void A7105_Strobe(uint8_t cmd);
void A7105_SetTxRxMode(int mode);
// Level 0..7 through the chip's PA current and buffer gain (register 0x28).
void A7105_SetPower(unsigned level);
// Fine trim of the local oscillator by `offset` kHz (the "Freq Tune" options).
void A7105_AdjustLOBaseFreq(int16_t offset);
