// Transmitter ids drawn from the shared LFSR generator: from the platform
// serial number (the FrSky family and AFHDS-2A), or from the model's fixed
// id alone (Hubsan4, Joysway).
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

// rand32_r from the shared generator's power-on state (RAND_SEED_START) over
// the model's fixed id when it is set (least significant byte first), then
// four steps with 0; the final state. Interrupt-safe.
uint32_t PROTOCOL_DeriveFixedIdSeed();
