// The transmitter id of the modules that derive it from the platform serial
// number: one generator, started from a fixed seed.
#pragma once
#include <cstdint>

// Start state of the generator.
inline constexpr uint32_t PROTOCOL_TXID_SEED = 0x6C3A91E5u;

// rand32_r from PROTOCOL_TXID_SEED over the 12 serial-number bytes and the
// model's fixed id (least significant byte first), then one more step with
// 0; the result is the 32-bit id value. Interrupt-safe.
uint32_t PROTOCOL_DeriveTxId();
// The same from a module's own seed (the protocol family gives each of its
// modules one).
uint32_t PROTOCOL_DeriveTxIdFrom(uint32_t seed);
