// CYRF6936 driver: register access, front end, power, identity and the
// channel survey. SPI framing: the first byte is the register address, bit 7
// set for a write; multi-byte transfers continue from that address. Every
// exchange is one chip-select frame of module 0.
#pragma once
#include <cstdint>

#include "platform/stubs.h"  // CYRF_Reset: the chip's reset line is the platform's
#include "protocol/chips/chip_common.h"

void CYRF_WriteRegister(uint8_t reg, uint8_t value);
uint8_t CYRF_ReadRegister(uint8_t reg);
// Transaction end state (register 0x0F) and the external front end, which
// depends on how the module is wired (normal, or behind the switch with
// front-end variant 1 or 2).
void CYRF_SetTxRxMode(int mode);
void CYRF_ConfigRFChannel(uint8_t ch);
// Level 0..7 into the PA field of register 0x03.
void CYRF_SetPower(unsigned level);
void CYRF_ConfigCRCSeed(uint16_t seed);
void CYRF_ConfigSOPCode(const uint8_t *code);                // 8 bytes
void CYRF_ConfigDataCode(const uint8_t *code, uint8_t len);  // 8 or 16 bytes
// The low three bytes of `value`, least significant first, to register 0x24.
void CYRF_WritePreamble(uint32_t value);
void CYRF_StartReceive();
void CYRF_ReadDataPacketLen(uint8_t *buf, uint8_t len);
// Loads `len` bytes into the transmit buffer and starts the transmission.
void CYRF_WriteDataPacketLen(const uint8_t *buf, uint8_t len);
void CYRF_WriteDataPacket(const uint8_t *buf);  // 16 bytes
// RSSI 0..31; with `dodummyread` a first reading is discarded.
uint8_t CYRF_ReadRSSI(uint32_t dodummyread);
// The 6-byte transmitter identity: the chip's manufacturer id, or the
// serial number when the hardware description sets a txid.
void CYRF_GetMfgData(uint8_t *buf);
// Surveys channels 0..79 and stores in `list` the `count` quietest
// channels of minch..maxch-1 (minch at least 4, maxch at most 80), each
// pick keeping `minspace` from the earlier ones; ends in transmit mode.
void CYRF_FindBestChannels(uint8_t *list, uint8_t count, uint8_t minspace, uint8_t minch, uint8_t maxch);
