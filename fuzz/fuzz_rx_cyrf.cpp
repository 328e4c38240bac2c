// Packets received by the CYRF6936 protocols with a receive path (DSM2 and
// DSMX with telemetry on, DOVE): the input picks the protocol, its options and
// channel count, then is cut into packets (a length byte, then the bytes)
// that the chip delivers at the module's receive windows. Whatever arrives,
// the module neither crashes nor reads out of bounds nor stops its timer.
#include "fuzz/fuzz_rx_common.h"

namespace {
constexpr uint32_t FRAME_MS = 22000;  // one frame of the slowest layout, in ms here
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    fuzz_rx_prepare();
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
    fuzz_rx_run(MODULE_CYRF6936, data, size, 2, 6, 0, FRAME_MS, 2);
    return 0;
}
