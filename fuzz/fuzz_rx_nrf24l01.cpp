// Packets received by the NRF24L01 protocols with a receive path (Bayang's
// telemetry, iNAV's acknowledgement payloads, YD717's acknowledgements):
// the input picks the protocol, its options and whether the virtual
// receiver is on (it acknowledges, and its replies mix with the input's),
// then is cut into packets (a length byte, then the bytes) that the chip
// delivers as its receive FIFO would. Whatever arrives, the module neither
// crashes nor reads out of bounds nor stops its timer.
#include "fuzz/fuzz_rx_common.h"

namespace {
constexpr uint32_t FRAME_MS = 4000;  // one packet of the slowest module, in ms here
constexpr uint8_t PROTOCOLS[] = {PROTOCOL_BAYANG, PROTOCOL_INAV, PROTOCOL_YD717};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    fuzz_rx_prepare();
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
    fuzz_rx_run(MODULE_NRF24L01, data, size, 2, 8, 0, FRAME_MS, 4);
    return 0;
}
