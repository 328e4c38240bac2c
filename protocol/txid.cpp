#include "protocol/txid.h"

#include "config/model.h"
#include "engine/misc.h"
#include "platform/stubs.h"

uint32_t PROTOCOL_TxIdSerialState()
{
    uint8_t serial[12];
    MCU_SerialNumber(serial, sizeof serial);
    uint32_t state = PROTOCOL_TXID_SEED;
    for (uint8_t b : serial)
        rand32_r(&state, b);
    return state;
}

uint32_t PROTOCOL_DeriveTxId()
{
    uint32_t state = PROTOCOL_TxIdSerialState();
    for (int i = 0; i < 4; i++)
        rand32_r(&state, static_cast<uint8_t>(Model.fixed_id >> (8 * i)));
    return rand32_r(&state, 0);
}

uint32_t PROTOCOL_FixedIdState()
{
    uint32_t state = RAND_SEED_START;
    if (Model.fixed_id) {
        for (int i = 0; i < 4; i++)
            rand32_r(&state, static_cast<uint8_t>(Model.fixed_id >> (8 * i)));
    }
    for (int i = 0; i < 4; i++)
        rand32_r(&state, 0);
    return state;
}
