// Packets received by the CYRF6936 protocols with a receive path (DSM2 and
// DSMX with telemetry on, DOVE): the input picks the protocol, its options and
// channel count, then is cut into packets (a length byte, then the bytes)
// that the chip delivers at the module's receive windows. Whatever arrives,
// the module neither crashes nor reads out of bounds nor stops its timer.
#include <cstdlib>
#include <cstring>

#include "config/model.h"
#include "config/tx.h"
#include "platform/air/air.h"
#include "platform/clock.h"
#include "platform/sim/sim.h"
#include "protocol/protocol.h"

namespace {

constexpr uint32_t FRAME_MS = 22000;  // one frame of the slowest layout, in ms here
constexpr unsigned MAX_PACKETS = 6;

void start_clock()
{
    SIM_Reset(10000);
    CLOCK_Init();
    for (int i = 0; i < 100; i++)
        SIM_Step();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    start_clock();
    memset(&Model, 0, sizeof Model);
    for (mcu_pin &p : Transmitter.module_enable)
        p = {1, 0};
    Transmitter.module_enable[MODULE_MULTIMOD] = {0, 0};
    static constexpr uint8_t protocols[] = {PROTOCOL_DSM2, PROTOCOL_DSMX, PROTOCOL_DOVE};
    Model.protocol = protocols[data[0] % 3];
    Model.num_channels = static_cast<uint8_t>(1 + (data[0] >> 2) % 14);
    Model.fixed_id = data[1] & 0x80 ? 0x3456 : 0;
    PROTOCOL_Load();
    if (Model.protocol == PROTOCOL_DOVE) {
        Model.proto_opts[0] = data[1] & 1;  // "On" or "X350"
    } else {
        Model.proto_opts[0] = 1;                   // Telemetry On
        Model.proto_opts[3] = (data[1] & 1);       // the flight-log filter
        Model.proto_opts[1] = (data[1] >> 1) & 1;  // OrangeRx
    }
    PROTOCOL_Init(1);
    size_t at = 2;
    unsigned queued = 0;
    while (at < size && queued < MAX_PACKETS) {
        unsigned len = data[at++] % (AIR_RX_BYTES + 1);
        if (len == 0 || at + len > size)
            break;
        if (!AIR_QueueRx(MODULE_CYRF6936, data + at, len))
            break;
        at += len;
        queued++;
    }
    for (uint32_t t = 0; t < (queued + 2) * FRAME_MS; t++)
        SIM_Step();
    // The module must still be running: its timer armed.
    if (!(timer_enable & TIMER_ENABLE_MSK))
        abort();
    PROTOCOL_DeInit();
    AIR_Reset();
    return 0;
}
