// The chip models of the air, one per radio chip, indexed by module.
#pragma once
#include <cstdint>

#include "platform/air/air.h"

struct AirChipOps {
    void (*select)();
    uint8_t (*exchange)(uint8_t sent);
    void (*deselect)();
    void (*reset)();
    // Fills in what a receiver checks a packet against (CRC seed, codes).
    void (*link)(AirLink *link);
};

// The models; a module without one answers with the echo.
extern const AirChipOps AIR_CYRF6936_MODEL;
extern const AirChipOps AIR_CC2500_MODEL;
extern const AirChipOps AIR_A7105_MODEL;
extern const AirChipOps AIR_NRF24L01_MODEL;
// Indexed by module (protocol/protocol.h's MODULE_*); null: no model.
extern const AirChipOps *const AIR_CHIP_MODELS[];

// The noise on rf channel `channel` (0 past the band).
uint8_t AIR_Noise(unsigned channel);

// The host clock the air keeps its time by (ms, wrap-safe).
uint32_t AIR_Now();
