// Packets received by the CC2500 protocols with a receive path (FrSky two-way
// with telemetry on, FrSky X): the input picks the protocol, its options and
// channel count, then is cut into packets (a length byte, then the bytes)
// that the chip delivers at the module's receive windows. Whatever arrives,
// the module neither crashes nor reads out of bounds nor stops its timer.
#include "fuzz/fuzz_rx_common.h"

namespace {
constexpr uint32_t FRAME_MS = 360;  // one cycle of the slower link, in ms here
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    fuzz_rx_prepare();
    const bool x = data[0] & 1;
    Model.protocol = x ? PROTOCOL_FRSKYX : PROTOCOL_FRSKY2WAY;
    Model.num_channels = static_cast<uint8_t>(1 + (data[0] >> 1) % 16);
    Model.fixed_id = data[1];
    PROTOCOL_Load();
    if (x) {
        Model.proto_opts[0] = data[1] % 3;         // Failsafe
        Model.proto_opts[3] = (data[1] >> 2) & 1;  // Format
        Model.proto_opts[4] = (data[1] >> 3) & 1;  // RSSIChan
    } else {
        Model.proto_opts[0] = 0;                   // Telemetry On
        Model.proto_opts[3] = data[1];             // AD2GAIN
        Model.proto_opts[4] = (data[1] >> 3) & 1;  // RSSIChan
    }
    PROTOCOL_Init(1);
    fuzz_rx_run(MODULE_CC2500, data, size, 2, 6, 0, FRAME_MS, 2);
    return 0;
}
