// A J6Pro receiver: waiting to bind, it hears the transmitter's identity on
// the bind channel and answers with it (the handshake the transmitter waits
// for), then takes the confirmation; bound, it takes only packets sent with
// the CRC seed the identity gives, and turns the 10-bit channels back into
// servo positions. The protocol has no telemetry.
#include <cstring>

#include "platform/air/receivers.h"
#include "protocol/protocol.h"

namespace {

constexpr unsigned BIND_LEN = 9, REPLY_LEN = 15, DATA_LEN = 16;
constexpr unsigned CHANNELS = 8;
constexpr uint8_t BIND_TYPE = 0x01, REPLY_TYPE = 0x03, CONFIRM_TYPE = 0x05, DATA_TYPE = 0xAA;
constexpr int32_t CENTRE = 512;
// A data packet goes out four times in 24550 timer units (read as ms).
constexpr uint32_t FAILSAFE_MS = 3 * 24550;

struct J6proReceiver {
    AirReceiverMode mode;
    bool bound;
    bool heard_identity;  // a bind packet came: the reply is due
    bool have_seed;
    uint8_t identity[6];
    uint16_t seed;
};

J6proReceiver rx;

void start(AirReceiverMode mode, unsigned)
{
    rx = {};
    rx.mode = mode;
    rx.bound = mode == AIR_RECEIVER_ON;
}

// The seed of the data packets: high byte id2 + id3 + id5 − id4, low byte
// id1 + id5 − id4.
uint16_t data_seed()
{
    const uint8_t *id = rx.identity;
    const uint8_t high = static_cast<uint8_t>(id[2] + id[3] + id[5] - id[4]);
    const uint8_t low = static_cast<uint8_t>(id[1] + id[5] - id[4]);
    return static_cast<uint16_t>(high << 8 | low);
}

bool heard(const AirLink &link, const uint8_t *p, unsigned len, uint32_t now_ms)
{
    if (link.module != MODULE_CYRF6936)
        return false;
    if (len == BIND_LEN && p[0] == BIND_TYPE && p[1] == 0x01 && p[2] == 0x56) {
        if (rx.mode == AIR_RECEIVER_BIND && !rx.bound) {
            memcpy(rx.identity, p + 3, 6);
            rx.heard_identity = true;
        }
        return false;
    }
    if (len == REPLY_LEN && p[0] == CONFIRM_TYPE) {
        if (rx.heard_identity && !rx.bound && memcmp(p + 3, rx.identity, 6) == 0) {
            rx.bound = true;
            rx.seed = data_seed();
            rx.have_seed = true;
            AIR_ReceiverBinds();
        }
        return false;
    }
    if (!rx.bound || len != DATA_LEN || p[0] != DATA_TYPE)
        return false;
    if (!rx.have_seed) {
        rx.seed = link.crc_seed;  // bound before: the seed of the first packet
        rx.have_seed = true;
    }
    if (link.crc_seed != rx.seed)
        return false;
    const uint32_t top = p[13] | p[14] << 8 | p[15] << 16;
    int32_t values[CHANNELS];
    for (unsigned i = 0; i < CHANNELS; i++) {
        const int32_t v = p[1 + i] | ((top >> (2 * i)) & 3) << 8;
        values[i] = (v - CENTRE) * 10000 / CENTRE;
    }
    AIR_StoreServos(values, CHANNELS, now_ms);
    return true;
}

unsigned reply(int module, uint8_t *out)
{
    if (module != MODULE_CYRF6936 || !rx.heard_identity || rx.bound)
        return 0;
    memset(out, 0, REPLY_LEN);
    out[0] = REPLY_TYPE;
    memcpy(out + 3, rx.identity, 6);
    return REPLY_LEN;
}

}  // namespace

const AirReceiverOps AIR_J6PRO_RECEIVER = {PROTOCOL_J6PRO, PROTOCOL_J6PRO, FAILSAFE_MS, start,
                                           heard,          nullptr,        reply,       nullptr};
