// Packets received by the A7105 protocols with a receive path (AFHDS-2A's
// bind replies, settings requests and telemetry; Hubsan4's handshake and
// telemetry in each format): the input picks the protocol, whether it
// binds, and its options, then is cut into packets (a length byte, then
// the bytes) that the chip delivers at the module's receive windows.
// Whatever arrives, the module neither crashes nor reads out of bounds nor
// stops its timer.
#include <cstdlib>
#include <cstring>

#include "config/model.h"
#include "config/tx.h"
#include "platform/air/air.h"
#include "platform/clock.h"
#include "platform/sim/sim.h"
#include "protocol/protocol.h"

namespace {

constexpr uint32_t FRAME_MS = 10000;  // one frame of the slower module, in ms here
constexpr uint32_t START_MS = 50000;  // AFHDS-2A's first delay
constexpr unsigned MAX_PACKETS = 8;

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
    const bool hubsan = data[0] & 1;
    const bool bind = data[0] & 2;
    Model.protocol = hubsan ? PROTOCOL_HUBSAN : PROTOCOL_AFHDS2A;
    Model.num_channels = static_cast<uint8_t>(1 + (data[0] >> 2) % 14);
    if (hubsan) {
        Model.proto_opts[0] = static_cast<int16_t>(data[1] % 3);  // Format
        Model.proto_opts[2] = (data[1] >> 2) & 1;                 // Telemetry Off
    } else {
        Model.proto_opts[0] = static_cast<int16_t>(data[1] % 4);          // Outputs
        Model.proto_opts[2] = static_cast<int16_t>((data[1] >> 2) % 11);  // LQI output
    }
    PROTOCOL_Load();
    PROTOCOL_Init(1);
    if (bind)
        PROTOCOL_Bind();
    size_t at = 2;
    unsigned queued = 0;
    while (at < size && queued < MAX_PACKETS) {
        unsigned len = data[at++] % (AIR_RX_BYTES + 1);
        if (len == 0 || at + len > size)
            break;
        if (!AIR_QueueRx(MODULE_A7105, data + at, len))
            break;
        at += len;
        queued++;
    }
    for (uint32_t t = 0; t < START_MS + (queued + 2) * FRAME_MS; t++)
        SIM_Step();
    // The module must still be running: its timer armed.
    if (!(timer_enable & TIMER_ENABLE_MSK))
        abort();
    PROTOCOL_DeInit();
    AIR_Reset();
    return 0;
}
