// DSM2 / DSMX identity derivation, shared by the module and its tests.
#pragma once
#include <cstdint>

inline constexpr unsigned DSM_ID_LEN = 6;
inline constexpr unsigned DSMX_NUM_CHANNELS = 23;

// The transmitter identity the module always uses.
extern const uint8_t DSM_BuiltinId[DSM_ID_LEN];

struct DsmIdentity {
    uint16_t crc;        // CRC seed base
    uint8_t sop_col;     // PN-code column of the start-of-packet code, 0..7
    uint8_t data_col;    // PN-code column of the data code, 0..7
    uint32_t dsmx_seed;  // seed of the DSMX channel generator
};
DsmIdentity DSM_DeriveIdentity(const uint8_t *id);
// The 23 DSMX channels (3..75) generated from `seed`.
void DSM_CalcDsmxChannels(uint32_t seed, uint8_t *channels);
