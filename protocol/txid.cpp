/*
 * Folds bytes one at a time through rand32_r on a local state, so no call leaves anything behind
 * and the same serial number, seed and fixed id give the same result.
 */
#include "protocol/txid.h"

#include "config/model.h"
#include "engine/misc.h"
#include "platform/stubs.h"

namespace {

// `seed` fed with the 12 serial-number bytes.
uint32_t serial_state(uint32_t seed)
{
    uint8_t serial[12];
    MCU_SerialNumber(serial, sizeof serial);
    uint32_t state = seed;
    for (uint8_t b : serial)
        rand32_r(&state, b);
    return state;
}

}  // namespace

uint32_t PROTOCOL_TxIdSerialState()
{
    return serial_state(PROTOCOL_TXID_SEED);
}

uint32_t PROTOCOL_DeriveTxIdFrom(uint32_t seed)
{
    uint32_t state = serial_state(seed);
    // Shifts of 0, 8, 16 and 24 feed 0x12345678 as 78, 56, 34, 12. A fixed id of 0 still takes
    // these four steps.
    for (int i = 0; i < 4; i++)
        rand32_r(&state, static_cast<uint8_t>(Model.fixed_id >> (8 * i)));
    return rand32_r(&state, 0);
}

uint32_t PROTOCOL_DeriveTxId()
{
    return PROTOCOL_DeriveTxIdFrom(PROTOCOL_TXID_SEED);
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
