// NRF24L01 driver with two emulation layers, XN297 and HS6200: each builds
// its chip's complete air frame (address, packet control, scrambling, CRC)
// in software and hands it to the NRF24L01 as a plain payload behind a
// fixed preamble-like address, with the NRF24L01's own CRC switched off.
// Every command is one chip-select frame of module 3 and returns the status
// byte the chip shifts out with the command byte.
#pragma once
#include <cstdint>

#include "protocol/chips/chip_common.h"

// The NRF24L01's FIFO holds at most this many bytes.
inline constexpr uint8_t NRF24L01_FIFO_SIZE = 32;

// The registers, as every module and the driver name them.
enum NRF24L01_Register : uint8_t {
    NRF_CONFIG = 0x00,
    NRF_EN_AA = 0x01,
    NRF_EN_RXADDR = 0x02,
    NRF_SETUP_AW = 0x03,
    NRF_SETUP_RETR = 0x04,
    NRF_RF_CH = 0x05,
    NRF_RF_SETUP = 0x06,
    NRF_STATUS = 0x07,
    NRF_OBSERVE_TX = 0x08,
    NRF_RPD = 0x09,
    NRF_RX_ADDR_P0 = 0x0A,
    NRF_RX_ADDR_P1 = 0x0B,
    NRF_RX_ADDR_P2 = 0x0C,
    NRF_RX_ADDR_P3 = 0x0D,
    NRF_RX_ADDR_P4 = 0x0E,
    NRF_RX_ADDR_P5 = 0x0F,
    NRF_TX_ADDR = 0x10,
    NRF_RX_PW_P0 = 0x11,
    NRF_RX_PW_P1 = 0x12,
    NRF_RX_PW_P2 = 0x13,
    NRF_RX_PW_P3 = 0x14,
    NRF_RX_PW_P4 = 0x15,
    NRF_RX_PW_P5 = 0x16,
    NRF_FIFO_STATUS = 0x17,
    NRF_DYNPD = 0x1C,
    NRF_FEATURE = 0x1D,
};

enum NRF24L01_Bitrate : uint8_t {
    NRF24L01_BR_1M = 0,
    NRF24L01_BR_2M = 1,
    NRF24L01_BR_250K = 2,
};

// rf_setup = 0x0F, XN297 scrambling on.
void NRF24L01_Initialize();
uint8_t NRF24L01_WriteReg(uint8_t reg, uint8_t value);
uint8_t NRF24L01_WriteRegisterMulti(uint8_t reg, const uint8_t *buf, uint8_t len);
// A plain payload (at most the FIFO's 32 bytes) into the transmit FIFO.
uint8_t NRF24L01_WritePayload(const uint8_t *buf, uint8_t len);
uint8_t NRF24L01_ReadReg(uint8_t reg);
uint8_t NRF24L01_ReadRegisterMulti(uint8_t reg, uint8_t *buf, uint8_t len);
// At most the FIFO's 32 bytes from the receive FIFO.
uint8_t NRF24L01_ReadPayload(uint8_t *buf, uint8_t len);
uint8_t NRF24L01_FlushTx();
uint8_t NRF24L01_FlushRx();
uint8_t NRF24L01_GetStatus();
uint8_t NRF24L01_GetDynamicPayloadSize();
uint8_t NRF24L01_Activate(uint8_t code);
// Rate NRF24L01_BR_*, into the rf_setup shadow and register 0x06.
uint8_t NRF24L01_SetBitrate(uint8_t rate);
// Level 0..7 mapped to the 2-bit PA field of rf_setup.
uint8_t NRF24L01_SetPower(unsigned level);
// Front end, with the chip-enable line driven through the module switch.
void NRF24L01_SetTxRxMode(int mode);
// Flushes both FIFOs and powers down; always 1.
int NRF24L01_Reset();

// XN297 layer.
void XN297_SetScrambledMode(uint8_t on);
// Address of 3..5 bytes (shorter counts as 3, longer as 5).
void XN297_SetTXAddr(const uint8_t *addr, uint8_t len);
void XN297_SetRXAddr(const uint8_t *addr, uint8_t len);
// Bit 3 of `flags` appends the XN297 CRC; the rest goes to register 0x00
// with the NRF24L01's own CRC bits cleared.
void XN297_Configure(uint8_t flags);
// Standard frame; the payload is cut to what the FIFO and CRC table hold
// (XN297_MaxPayload).
uint8_t XN297_WritePayload(const uint8_t *msg, uint8_t len);
// The standard frame for the address `addr` of `addr_len` bytes (3..5 as
// XN297_SetTXAddr counts them), scrambled when `scramble`, with the CRC when
// `crc_on`, into `frame` (room for the FIFO's 32 bytes); the caller keeps
// `len` within what XN297_MaxPayload allows for that address and CRC.
// Touches no chip: the XN297L emulation on the CC2500 sends the same frame.
// Returns the frame's length.
uint8_t XN297_EncodeFrame(uint8_t *frame, const uint8_t *addr, uint8_t addr_len, const uint8_t *msg,
                          uint8_t len, uint8_t scramble, uint8_t crc_on);
// Enhanced frame with its packet control field (length, 2-bit packet id,
// no-acknowledge flag) and the caller's CRC xorout. A length of 0 sends
// nothing (returns 0); a longer payload is cut to what the FIFO holds
// (XN297_MaxEnhancedPayload).
uint8_t XN297_WriteEnhancedPayload(const uint8_t *msg, uint8_t len, uint8_t noack, uint16_t crc_xorout);
// Reads and decodes `len` payload bytes of a standard frame; returns the status.
uint8_t XN297_ReadPayload(uint8_t *msg, uint8_t len);
// Reads an enhanced frame and decodes at most `len` payload bytes into
// `msg` (never more, whatever the frame announces); returns the length the
// frame announces.
uint8_t XN297_ReadEnhancedPayload(uint8_t *msg, uint8_t len);
// Longest payloads of the current address length and CRC setting.
uint8_t XN297_MaxPayload();
uint8_t XN297_MaxEnhancedPayload();

// HS6200 layer.
inline constexpr uint8_t HS6200_MAX_PAYLOAD = 15;
// Address of 4 or 5 bytes (3 or less counts as 4, longer as 5).
void HS6200_SetTXAddr(const uint8_t *addr, uint8_t len);
// Bit 3 of `flags` appends the HS6200 CRC; the rest goes to register 0x00.
void HS6200_Configure(uint8_t flags);
// Frame of at most 15 payload bytes.
uint8_t HS6200_WritePayload(const uint8_t *msg, uint8_t len);

// Shared by the layers: the 8 bits of `byte` mirrored, and the top `bits`
// bits of `byte` fed, most significant first, into a CRC-16 with
// polynomial 0x1021.
uint8_t bit_reverse(uint8_t byte);
uint16_t crc16_update(uint16_t crc, uint8_t byte, uint8_t bits);
