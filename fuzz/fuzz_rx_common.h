// Shared by the receive-path fuzz targets: the virtual clock with a zeroed
// model and every radio chip fitted, then the rest of the input cut into
// packets (a length byte, then the bytes) that a chip delivers at the
// module's receive windows. Whatever arrives, the module must neither crash
// nor read out of bounds nor stop its timer.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "config/model.h"
#include "config/tx.h"
#include "platform/air/air.h"
#include "platform/clock.h"
#include "platform/sim/sim.h"
#include "protocol/protocol.h"

// The clock past its first expiry, a zeroed model, every chip fitted.
inline void fuzz_rx_prepare()
{
    SIM_Reset(10000);
    CLOCK_Init();
    for (int i = 0; i < 100; i++)
        SIM_Step();
    memset(&Model, 0, sizeof Model);
    for (mcu_pin &p : Transmitter.module_enable)
        p = {1, 0};
    Transmitter.module_enable[MODULE_MULTIMOD] = {0, 0};
}

// Queues up to `max_packets` packets of `data` from `at` for `module`, runs
// the started protocol for `start_ms` and then `frame_ms` per packet and
// `spare_frames` more, and checks that its timer still runs.
inline void fuzz_rx_run(int module, const uint8_t *data, size_t size, size_t at, unsigned max_packets,
                        uint32_t start_ms, uint32_t frame_ms, unsigned spare_frames)
{
    unsigned queued = 0;
    while (at < size && queued < max_packets) {
        unsigned len = data[at++] % (AIR_RX_BYTES + 1);
        if (len == 0 || at + len > size)
            break;
        if (!AIR_QueueRx(module, data + at, len))
            break;
        at += len;
        queued++;
    }
    for (uint32_t t = 0; t < start_ms + (queued + spare_frames) * frame_ms; t++)
        SIM_Step();
    if (!(timer_enable & TIMER_ENABLE_MSK))
        abort();
    PROTOCOL_DeInit();
    AIR_Reset();
}
