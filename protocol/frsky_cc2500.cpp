/*
 * Carries the CC2500 work that FrSky modules share: filling the chip's registers from a table,
 * following the frequency options while the link runs, and fetching telemetry. The code keeps no
 * state of its own; trims, receive buffer and parser come from the caller. Received and replayed
 * packets go through the same parser.
 */
#include "protocol/frsky_cc2500.h"

#include "platform/stubs.h"
#include "protocol/chips/cc2500.h"
#include "protocol/modules.h"

namespace {

constexpr uint8_t REG_FREQ_FINE = 0x0C, REG_FREQ_COARSE = 0x0F, REG_RX_BYTES = 0xFB;

}  // namespace

void FRSKY_WriteSetup(const FrskyRegInit *table, size_t count, FrskyTrims trims, int coarse_offset,
                      uint8_t bind_value)
{
    for (size_t i = 0; i < count; i++) {
        const FrskyRegInit &r = table[i];
        uint8_t value = r.value;
        switch (r.kind) {
        case FRSKY_REG_FIXED: break;
        case FRSKY_REG_FINE: value = static_cast<uint8_t>(trims.fine); break;
        case FRSKY_REG_COARSE: value = static_cast<uint8_t>(trims.coarse + coarse_offset); break;
        case FRSKY_REG_BIND: value = bind_value; break;
        }
        CC2500_WriteReg(r.reg, value);
    }
}

void FRSKY_ApplyFrequencyOptions(FrskyTrims *trims, int fine_slot, int coarse_slot, int coarse_offset)
{
    const int8_t fine = static_cast<int8_t>(PROTOCOL_Option(fine_slot));
    // A negative coarse slot compares the trim with itself, so only a changed fine option gets
    // past the test below.
    const int8_t coarse = coarse_slot < 0 ? trims->coarse : static_cast<int8_t>(PROTOCOL_Option(coarse_slot));
    if (fine == trims->fine && coarse == trims->coarse)
        return;
    trims->fine = fine;
    trims->coarse = coarse;
    CC2500_WriteReg(REG_FREQ_FINE, static_cast<uint8_t>(fine));
    if (coarse_slot >= 0)
        CC2500_WriteReg(REG_FREQ_COARSE, static_cast<uint8_t>(coarse + coarse_offset));
}

bool FRSKY_ReceiveTelemetry(uint8_t *rx, unsigned max_len, void (*parse)(const uint8_t *packet, unsigned len),
                            const uint8_t *test, unsigned test_len, uint16_t fixed_id)
{
    const unsigned len = CC2500_ReadReg(REG_RX_BYTES);
    if (len >= 1 && len <= max_len) {
        CC2500_ReadData(rx, static_cast<uint8_t>(len));
        parse(rx, len);
    }
    if (SPI_ProtoReceiverAnswers())
        return false;
    // The replay overwrites rx, so rx must hold test_len bytes as well as max_len, and a packet
    // received just above has to be parsed first.
    for (unsigned i = 0; i < test_len; i++)
        rx[i] = test[i];
    rx[1] = static_cast<uint8_t>(fixed_id);
    rx[2] = static_cast<uint8_t>(fixed_id >> 8);
    parse(rx, test_len);
    return true;
}
