/*
 * Stateless helpers for building packets: channel reads go through scale_channel, so a channel
 * number out of range reads as 0, and the caller keeps the power level that NRFPKT_FollowPower
 * compares against.
 */
#include "protocol/nrf_packet.h"

#include "config/model.h"
#include "protocol/chips/nrf24l01.h"
#include "protocol/modules.h"
#include "protocol/protocol.h"

int32_t NRFPKT_Channel(unsigned ch)
{
    return scale_channel(ch, -NRFPKT_FULL_SCALE, NRFPKT_FULL_SCALE);
}

bool NRFPKT_SwitchOn(unsigned ch)
{
    // Strictly above 0, so a centred channel counts as off.
    return NRFPKT_Channel(ch) > 0;
}

uint8_t NRFPKT_Sum(const uint8_t *buf, unsigned len)
{
    uint8_t sum = 0;
    for (unsigned i = 0; i < len; i++)
        sum = static_cast<uint8_t>(sum + buf[i]);
    return sum;
}

uint8_t NRFPKT_Xor(const uint8_t *buf, unsigned len)
{
    uint8_t x = 0;
    for (unsigned i = 0; i < len; i++)
        x ^= buf[i];
    return x;
}

void NRFPKT_FollowPower(uint32_t *applied)
{
    if (Model.tx_power == *applied)
        return;
    *applied = Model.tx_power;
    NRF24L01_SetPower(*applied);
}
