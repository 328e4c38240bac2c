#include "protocol/txid.h"

#include "config/model.h"
#include "engine/misc.h"
#include "platform/stubs.h"

uint32_t PROTOCOL_DeriveTxId()
{
    return PROTOCOL_DeriveTxIdFrom(PROTOCOL_TXID_SEED);
}

uint32_t PROTOCOL_DeriveTxIdFrom(uint32_t seed)
{
    uint8_t serial[12];
    MCU_SerialNumber(serial, sizeof serial);
    uint32_t state = seed;
    for (uint8_t b : serial)
        rand32_r(&state, b);
    for (int i = 0; i < 4; i++)
        rand32_r(&state, static_cast<uint8_t>(Model.fixed_id >> (8 * i)));
    return rand32_r(&state, 0);
}
