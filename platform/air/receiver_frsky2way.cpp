// A FrSky two-way (D8) receiver: learns the transmitter id from a bind
// packet (or, already bound, from the first data packet it hears), takes
// only packets sent to its address byte with that id, turns the 12-bit
// channel values back into servo positions, and answers each listening
// window with a frame of its voltages, RSSI and link quality.
#include <cstring>

#include "platform/air/frsky_link.h"
#include "platform/air/receivers.h"
#include "protocol/protocol.h"

namespace {

constexpr unsigned PACKET_LEN = 18;
constexpr unsigned CHANNELS = 8;
constexpr uint8_t PACKET_LENGTH_BYTE = 0x11;
constexpr unsigned REPLY_LEN = 20;            // its length byte + 3
constexpr int32_t CENTRE = 2250, SPAN = 600;  // 12-bit value of 0 and of ±100 %
constexpr uint32_t FAILSAFE_MS = 1000;        // about three cycles of three packets

struct FrskyReceiver {
    AirReceiverMode mode;
    bool bound, have_id;
    uint16_t id;
    FrskyLink link;
};

FrskyReceiver rx;

bool is_bind_packet(const uint8_t *p)
{
    if (p[1] != 0x03 || p[2] != 0x01 || p[17] != 0x01)
        return false;
    for (unsigned i = 11; i < 17; i++) {
        if (p[i])
            return false;
    }
    return true;
}

void start(AirReceiverMode mode, unsigned)
{
    rx = {};
    rx.mode = mode;
    rx.bound = mode == AIR_RECEIVER_ON;
}

bool heard(const AirLink &link, const uint8_t *p, unsigned len, uint32_t now_ms)
{
    if (link.module != MODULE_CC2500 || len != PACKET_LEN || p[0] != PACKET_LENGTH_BYTE)
        return false;
    // The chip's address filter: the first byte after the length.
    if (p[1] != link.address)
        return false;
    if (is_bind_packet(p)) {
        if (rx.mode == AIR_RECEIVER_BIND && !rx.bound) {
            rx.id = static_cast<uint16_t>(p[3] | p[4] << 8);
            rx.have_id = rx.bound = true;
            AIR_ReceiverBinds();
        }
        return false;
    }
    if (!rx.bound || p[5] != 0x01)
        return false;
    const uint16_t id = static_cast<uint16_t>(p[1] | p[2] << 8);
    if (!rx.have_id) {
        rx.id = id;
        rx.have_id = true;
    }
    if (id != rx.id)
        return false;
    rx.link.heard();
    int32_t values[CHANNELS];
    for (unsigned ch = 0; ch < CHANNELS; ch++) {
        const unsigned lo = ch < 4 ? 6 + ch : 12 + (ch - 4);
        const unsigned hi = ch < 4 ? 10 + ch / 2 : 16 + (ch - 4) / 2;
        const int32_t nibble = ch % 2 ? p[hi] >> 4 : p[hi] & 0x0F;
        const int32_t v = p[lo] | nibble << 8;
        values[ch] = (v - CENTRE) * 10000 / SPAN;
    }
    AIR_StoreServos(values, CHANNELS, now_ms);
    return true;
}

void missed()
{
    rx.link.missed();
}

unsigned reply(int module, uint8_t *out)
{
    if (module != MODULE_CC2500 || !rx.have_id)
        return 0;
    memset(out, 0, REPLY_LEN);
    out[0] = PACKET_LENGTH_BYTE;
    out[1] = static_cast<uint8_t>(rx.id);
    out[2] = static_cast<uint8_t>(rx.id >> 8);
    // The transmitter reads A1 as raw × 52 / 10.
    const int32_t a1 = (rx.link.volt1 * 10 + 51) / 52;
    out[3] = static_cast<uint8_t>(a1 < 0 ? 0 : a1 > 255 ? 255 : a1);
    out[5] = static_cast<uint8_t>(rx.link.rssi);
    out[REPLY_LEN - 2] = rx.link.lrssi_byte();
    out[REPLY_LEN - 1] = static_cast<uint8_t>(0x80 | (rx.link.quality() & 0x7F));
    return REPLY_LEN;
}

bool set_sensor(unsigned id, int32_t value)
{
    return rx.link.set(id, value);
}

}  // namespace

const AirReceiverOps AIR_FRSKY2WAY_RECEIVER = {
    PROTOCOL_FRSKY2WAY, PROTOCOL_FRSKY2WAY, FAILSAFE_MS, start, heard, missed, reply, set_sensor};
