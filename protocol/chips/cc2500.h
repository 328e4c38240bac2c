// CC2500 driver: register access, FIFO, strobes, front end and power. SPI
// header byte: bit 7 read, bit 6 burst; strobes 0x30..0x3D are single
// bytes. Every exchange is one chip-select frame of module 2.
#pragma once
#include <cstdint>

#include "platform/stubs.h"  // CC2500_Reset: the chip's reset line is the platform's
#include "protocol/chips/chip_common.h"

// Command strobes.
enum CC2500_Strobes : uint8_t {
    CC2500_SRES = 0x30,
    CC2500_SFSTXON = 0x31,
    CC2500_SXOFF = 0x32,
    CC2500_SCAL = 0x33,
    CC2500_SRX = 0x34,
    CC2500_STX = 0x35,
    CC2500_SIDLE = 0x36,
    CC2500_SWOR = 0x38,
    CC2500_SPWD = 0x39,
    CC2500_SFRX = 0x3A,
    CC2500_SFTX = 0x3B,
    CC2500_SWORRST = 0x3C,
    CC2500_SNOP = 0x3D,
};

void CC2500_WriteReg(uint8_t reg, uint8_t value);
uint8_t CC2500_ReadReg(uint8_t reg);
void CC2500_WriteRegisterMulti(uint8_t reg, const uint8_t *buf, uint8_t len);
void CC2500_ReadRegisterMulti(uint8_t reg, uint8_t *buf, uint8_t len);
// Burst read of `len` bytes from the receive FIFO.
void CC2500_ReadData(uint8_t *buf, uint8_t len);
// Flushes the transmit FIFO, loads `len` bytes and starts the transmission.
void CC2500_WriteData(const uint8_t *buf, uint8_t len);
void CC2500_Strobe(uint8_t cmd);
// GDO pins as power-amplifier and low-noise-amplifier enables (swapped when
// the CC2500 module_config byte is 1).
void CC2500_SetTxRxMode(int mode);
// Level 0..7 into the PA table (register 0x3E).
void CC2500_SetPower(unsigned level);
