// Packets received by the A7105 protocols with a receive path (AFHDS-2A's
// bind replies, settings requests and telemetry; Hubsan4's handshake and
// telemetry in each format): the input picks the protocol, whether it
// binds, and its options, then is cut into packets (a length byte, then
// the bytes) that the chip delivers at the module's receive windows.
// Whatever arrives, the module neither crashes nor reads out of bounds nor
// stops its timer.
#include "fuzz/fuzz_rx_common.h"

namespace {
constexpr uint32_t FRAME_MS = 10000;  // one frame of the slower module, in ms here
constexpr uint32_t START_MS = 50000;  // AFHDS-2A's first delay
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    fuzz_rx_prepare();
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
    fuzz_rx_run(MODULE_A7105, data, size, 2, 8, START_MS, FRAME_MS, 2);
    return 0;
}
