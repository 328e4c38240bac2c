// Packets received by the NRF24L01 protocols with a receive path (Bayang's
// telemetry, iNAV's acknowledgement payloads, YD717's acknowledgements):
// the input picks the protocol, its options and whether the virtual
// receiver is on (it acknowledges, and its replies mix with the input's),
// then is cut into packets (a length byte, then the bytes) that the chip
// delivers as its receive FIFO would. Whatever arrives, the module neither
// crashes nor reads out of bounds nor stops its timer.
#include <cstdlib>
#include <cstring>

#include "config/model.h"
#include "config/tx.h"
#include "platform/air/air.h"
#include "platform/clock.h"
#include "platform/sim/sim.h"
#include "protocol/protocol.h"

namespace {

constexpr uint32_t FRAME_MS = 4000;  // one packet of the slowest module, in ms here
constexpr unsigned MAX_PACKETS = 8;
constexpr uint8_t PROTOCOLS[] = {PROTOCOL_BAYANG, PROTOCOL_INAV, PROTOCOL_YD717};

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
    const uint8_t protocol = PROTOCOLS[(data[0] & 3) % sizeof PROTOCOLS];
    const bool receiver = data[0] & 4;
    Model.protocol = protocol;
    Model.num_channels = static_cast<uint8_t>(1 + (data[0] >> 3) % 16);
    switch (protocol) {
    case PROTOCOL_BAYANG:
        Model.proto_opts[0] = 1;                                  // Telemetry On
        Model.proto_opts[1] = static_cast<int16_t>(data[1] % 5);  // Format
        Model.proto_opts[2] = (data[1] >> 3) & 1;                 // Analog Aux
        break;
    case PROTOCOL_INAV: Model.proto_opts[0] = 0; break;  // Telemetry On
    default:
        Model.proto_opts[0] = static_cast<int16_t>(data[1] % 5);  // Format
        Model.proto_opts[1] = (data[1] >> 3) & 1;                 // USE A.ACK
        break;
    }
    PROTOCOL_Load();
    if (receiver)
        AIR_SetReceiver(AIR_RECEIVER_ON, protocol);
    PROTOCOL_Init(1);
    size_t at = 2;
    unsigned queued = 0;
    while (at < size && queued < MAX_PACKETS) {
        unsigned len = data[at++] % (AIR_RX_BYTES + 1);
        if (len == 0 || at + len > size)
            break;
        if (!AIR_QueueRx(MODULE_NRF24L01, data + at, len))
            break;
        at += len;
        queued++;
    }
    for (uint32_t t = 0; t < (queued + 4) * FRAME_MS; t++)
        SIM_Step();
    // The module must still be running: its timer armed.
    if (!(timer_enable & TIMER_ENABLE_MSK))
        abort();
    PROTOCOL_DeInit();
    AIR_Reset();
    return 0;
}
