// What the FrSky modules on the CC2500 share: the writer of their chip
// set-up tables, the frequency trims of their options and the telemetry
// receive with the desktop's replayed packets. The table values, option
// slots and parsers stay each module's own.
#pragma once
#include <cstddef>
#include <cstdint>

// A set-up table row: a register and its fixed value, or one that the
// frequency trims or binding decide.
enum FrskyRegKind : uint8_t { FRSKY_REG_FIXED, FRSKY_REG_FINE, FRSKY_REG_COARSE, FRSKY_REG_BIND };
struct FrskyRegInit {
    uint8_t reg, value;
    FrskyRegKind kind;
};

// The frequency trims ("Freq-Fine", "Freq-Coarse") the synthesiser has.
struct FrskyTrims {
    int8_t fine;
    int8_t coarse;
};

// Writes every row of `table`: a fine row gets the fine trim, a coarse row
// the coarse trim plus `coarse_offset`, a bind row `bind_value`.
void FRSKY_WriteSetup(const FrskyRegInit *table, size_t count, FrskyTrims trims, int coarse_offset,
                      uint8_t bind_value);
template <size_t N>
void FRSKY_WriteSetup(const FrskyRegInit (&table)[N], FrskyTrims trims, int coarse_offset,
                      uint8_t bind_value = 0)
{
    FRSKY_WriteSetup(table, N, trims, coarse_offset, bind_value);
}
// Takes the trims of the option slots `fine_slot` and `coarse_slot` (-1: a
// module without a coarse option keeps its own); when either changed,
// writes them to the synthesiser: fine to 0x0C, coarse plus `coarse_offset`
// to 0x0F.
void FRSKY_ApplyFrequencyOptions(FrskyTrims *trims, int fine_slot, int coarse_slot, int coarse_offset);
// Reads a received packet into `rx` when the chip's byte count is 1 to
// `max_len` and parses it; then, unless a receiver answers on the air,
// copies the replayed packet `test` (`test_len` bytes) into `rx` with the
// transmitter id in bytes 1 and 2 and parses that too. True when the
// replayed packet was used (the module moves on to its next one).
bool FRSKY_ReceiveTelemetry(uint8_t *rx, unsigned max_len, void (*parse)(const uint8_t *packet, unsigned len),
                            const uint8_t *test, unsigned test_len, uint16_t fixed_id);
