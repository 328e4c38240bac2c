// Transmitter ids drawn from the shared LFSR generator: from the platform
// serial number (the FrSky family and AFHDS-2A), or from the model's fixed
// id alone (Hubsan4, Joysway), or from a family module's own seed.
#pragma once
#include <cstdint>

// Start state of the generator.
inline constexpr uint32_t PROTOCOL_TXID_SEED = 0x6C3A91E5u;

// rand32_r from PROTOCOL_TXID_SEED over the 12 serial-number bytes: the
// state every derived id starts from. Interrupt-safe.
uint32_t PROTOCOL_TxIdSerialState();

// PROTOCOL_TxIdSerialState, then the model's fixed id (least significant
// byte first), then one more step with 0; the result is the 32-bit id
// value. Interrupt-safe.
uint32_t PROTOCOL_DeriveTxId();
// The same from a module's own seed (the protocol family gives each of its
// modules one).
uint32_t PROTOCOL_DeriveTxIdFrom(uint32_t seed);

// The generator state of the modules that derive their id from the model
// alone: from the shared generator's start state (RAND_SEED_START), the
// model's fixed id fed with rand32_r when it is not 0 (least significant
// byte first), then four zero bytes. Interrupt-safe.
uint32_t PROTOCOL_FixedIdState();
