// Shared by the NRF24L01 modules of the small toy receivers (SymaX, YD717,
// E012, GD00X): the channel and switch reads, the 8-bit check bytes and the
// power follow-up after each packet. Interrupt-safe.
#pragma once
#include <cstdint>

// A channel's full travel: ±10000 is ±100 %.
inline constexpr int32_t NRFPKT_FULL_SCALE = 10000;

// Channels[ch] (from 0) limited to ±10000.
int32_t NRFPKT_Channel(unsigned ch);
// True when channel `ch` (from 0) is above 0.
bool NRFPKT_SwitchOn(unsigned ch);
// Sum (mod 256) and exclusive or of `len` bytes.
uint8_t NRFPKT_Sum(const uint8_t *buf, unsigned len);
uint8_t NRFPKT_Xor(const uint8_t *buf, unsigned len);
// When the model's power level differs from *applied, stores it there and
// sets the chip's power.
void NRFPKT_FollowPower(uint32_t *applied);
