// Replies received by the family's modules that listen (Bugs3, Hitec,
// CFlie, Bugs3Mini, NCC1701, LOLI), and frames heard by the family's
// receiver: the input picks the module, its options and whether the
// virtual receiver is on (bound or waiting to bind) (its replies then mix with the input's), then is
// cut into packets (a length byte, then the bytes) that the chip delivers
// at the module's receive windows. With the receiver on, each packet is
// first handed to it as a frame on the air, on a channel and behind an
// address its first byte picks (the frame's own, the XN297 or the HS6200
// carrier). Whatever arrives, neither the module nor the receiver crashes
// or reads out of bounds, and the module's timer keeps running.
#include "fuzz/fuzz_rx_common.h"
#include "protocol/registry.h"

namespace {
constexpr uint32_t FRAME_MS = 14292;  // one data cycle of the slowest of them, in ms here
constexpr uint32_t START_MS = 1000;
constexpr uint8_t PROTOCOLS[] = {PROTOCOL_BUGS3,     PROTOCOL_HITEC,   PROTOCOL_CFLIE,
                                 PROTOCOL_BUGS3MINI, PROTOCOL_NCC1701, PROTOCOL_LOLI};
constexpr uint8_t XN297_CARRIER[5] = {0x55, 0x0F, 0x71, 0x0C, 0x00};
constexpr uint8_t HS6200_CARRIER[5] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA};

// Each packet of `data` from `at` as a frame on the air of `module`.
void hear_packets(int module, const uint8_t *data, size_t size, size_t at)
{
    while (at < size) {
        const unsigned len = data[at++] % (AIR_RX_BYTES + 1);
        if (len == 0 || at + len > size)
            break;
        const uint8_t *p = data + at;
        AirLink link{};
        link.module = module;
        link.channel = p[0];
        link.crc_seed = static_cast<uint16_t>(p[0] << 8 | p[len - 1]);
        link.sync = link.crc_seed;
        link.id = static_cast<uint32_t>(p[0]) * 0x01010101u;
        switch (p[0] % 3) {
        case 0: link.tx_address = len >= 5 ? p : XN297_CARRIER; break;
        case 1: link.tx_address = XN297_CARRIER; break;
        default: link.tx_address = HS6200_CARRIER; break;
        }
        link.tx_address_len = 5;
        link.on_wire = module == MODULE_NRF24L01;
        AIR_HearFrame(link, p, len);
        at += len;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    fuzz_rx_prepare();
    const uint8_t protocol = PROTOCOLS[(data[0] & 7) % sizeof PROTOCOLS];
    const bool receiver = data[0] & 8;
    Model.protocol = protocol;
    Model.num_channels = static_cast<uint8_t>(1 + (data[0] >> 4) % 16);
    if (protocol == PROTOCOL_CFLIE) {
        Model.proto_opts[0] = static_cast<int16_t>(data[1] % 3);         // Telemetry
        Model.proto_opts[1] = static_cast<int16_t>((data[1] >> 2) & 1);  // CRTP Mode
    }
    PROTOCOL_Load();
    const int module = PROTOCOL_GetEntry(protocol)->module;
    if (receiver) {
        AIR_SetReceiver(data[1] & 0x80 ? AIR_RECEIVER_ON : AIR_RECEIVER_BIND, protocol);
        hear_packets(module, data, size, 2);
    }
    PROTOCOL_Init(1);
    if (PROTOCOL_Binding() != 0)
        PROTOCOL_SetBindState(0);  // the bind dialog closed: the data program listens
    fuzz_rx_run(module, data, size, 2, 8, START_MS, FRAME_MS, 2);
    return 0;
}
