// A FrSky X receiver: learns the transmitter id from a bind packet (or,
// already bound, from the first data packet), takes only packets to its
// address byte with that id and a good CRC, turns the 12-bit channel words
// of both halves back into servo positions, keeps the failsafe words the
// transmitter sends one channel at a time, and answers each listening
// window with a telemetry frame that acknowledges the transmitter's
// sequence number.
#include <cstring>

#include "platform/air/frsky_link.h"
#include "platform/air/receivers.h"
#include "protocol/protocol.h"

namespace {

constexpr unsigned FCC_LEN = 30, EU_LEN = 33;
constexpr unsigned CHANNELS = 16;
constexpr unsigned SLOTS = 8;
constexpr unsigned REPLY_LEN = 17;
constexpr int32_t CENTRE = 1024, SPAN = 751;  // word of 0 and of ±100 %
constexpr int32_t UPPER_HALF = 2048;          // added to the words of channels 9..16
constexpr uint8_t FAILSAFE_FLAG = 0x10;
constexpr uint8_t SEQ_RESTART = 8;
constexpr uint32_t FAILSAFE_MS = 1000;  // about eleven data cycles

struct FrskyXReceiver {
    AirReceiverMode mode;
    bool bound, have_id;
    uint16_t id;
    uint8_t tx_sequence;  // the transmitter's send sequence, acknowledged
    uint8_t expected;     // what the transmitter expects from us next
    bool rssi_frame;      // alternate the RSSI and the voltage frames
    FrskyLink link;
};

FrskyXReceiver rx;

// CRC-16 over the reflected CCITT polynomial's table, updated unreflected.
uint16_t crc16(const uint8_t *data, unsigned len)
{
    static const auto table = [] {
        struct {
            uint16_t t[256];
        } tab{};
        for (unsigned i = 0; i < 256; i++) {
            uint16_t c = static_cast<uint16_t>(i);
            for (int k = 0; k < 8; k++)
                c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0x8408) : static_cast<uint16_t>(c >> 1);
            tab.t[i] = c;
        }
        return tab;
    }();
    uint16_t crc = 0;
    for (unsigned i = 0; i < len; i++)
        crc = static_cast<uint16_t>((crc << 8) ^ table.t[((crc >> 8) ^ data[i]) & 0xFF]);
    return crc;
}

bool crc_good(const uint8_t *p, unsigned len)
{
    const uint16_t crc = crc16(p + 3, len - 5);
    return p[len - 2] == (crc >> 8) && p[len - 1] == (crc & 0xFF);
}

void start(AirReceiverMode mode, unsigned)
{
    rx = {};
    rx.mode = mode;
    rx.bound = mode == AIR_RECEIVER_ON;
    rx.tx_sequence = SEQ_RESTART;
    rx.expected = 0;
}

int32_t word_at(const uint8_t *p, unsigned slot)
{
    const uint8_t *w = p + 9 + 3 * (slot / 2);
    return slot % 2 == 0 ? w[0] | (w[1] & 0x0F) << 8 : (w[1] >> 4) | w[2] << 4;
}

bool heard(const AirLink &link, const uint8_t *p, unsigned len, uint32_t now_ms)
{
    if (link.module != MODULE_CC2500 || (len != FCC_LEN && len != EU_LEN) || p[0] + 1u != len)
        return false;
    if (p[1] != link.address || !crc_good(p, len))
        return false;
    const uint16_t id = static_cast<uint16_t>(p[1] | p[2] << 8);
    if (p[1] == 0x03 && p[2] == 0x01 && p[11] == 0x02 && p[12] == 0x10) {
        if (rx.mode == AIR_RECEIVER_BIND && !rx.bound) {
            rx.id = static_cast<uint16_t>(p[3] | p[4] << 8);
            rx.have_id = rx.bound = true;
            AIR_ReceiverBinds();
        }
        return false;
    }
    if (!rx.bound || p[3] != 0x02)
        return false;
    if (!rx.have_id) {
        rx.id = id;
        rx.have_id = true;
    }
    if (id != rx.id)
        return false;
    rx.link.heard();
    rx.expected = p[21] >> 4;
    rx.tx_sequence = p[21] & 0x0F;

    int32_t values[CHANNELS], failsafe[CHANNELS];
    for (unsigned i = 0; i < CHANNELS; i++)
        values[i] = failsafe[i] = AIR_NO_VALUE;
    const bool failsafe_packet = p[7] & FAILSAFE_FLAG;
    const unsigned failsafe_slot = (p[7] & 0x0F) / 2;
    for (unsigned slot = 0; slot < SLOTS; slot++) {
        int32_t w = word_at(p, slot);
        const unsigned ch = slot + (w >= UPPER_HALF ? SLOTS : 0);
        w &= UPPER_HALF - 1;
        if (failsafe_packet && slot == failsafe_slot) {
            // Hold (2047) and no pulses (0) keep the last positions.
            if (w != 0 && w != UPPER_HALF - 1)
                failsafe[ch] = (w - CENTRE) * 10000 / SPAN;
            continue;
        }
        values[ch] = (w - CENTRE) * 10000 / SPAN;
    }
    unsigned count = 0;
    for (unsigned ch = 0; ch < CHANNELS; ch++) {
        if (values[ch] != AIR_NO_VALUE || failsafe[ch] != AIR_NO_VALUE)
            count = ch + 1;
    }
    AIR_StoreServos(values, count, now_ms);
    if (failsafe_packet)
        AIR_StoreFailsafe(failsafe, count);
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
    out[0] = 0x0E;
    out[1] = static_cast<uint8_t>(rx.id);
    out[2] = static_cast<uint8_t>(rx.id >> 8);
    out[3] = 0x02;
    // RSSI (bit 7 set) and the voltage (in tenths of what the layout shows)
    // take turns.
    rx.rssi_frame = !rx.rssi_frame;
    if (rx.rssi_frame)
        out[4] = static_cast<uint8_t>(0x80 | (rx.link.rssi & 0x7F));
    else
        out[4] = static_cast<uint8_t>((rx.link.volt1 / 10) & 0x7F);
    // The acknowledge: the transmitter's sequence number back (8 while it
    // has not started, which starts it), and the number it expects of us.
    const uint8_t ack = rx.tx_sequence == SEQ_RESTART ? SEQ_RESTART : (rx.tx_sequence & 3);
    out[5] = static_cast<uint8_t>(ack << 4 | (rx.expected & 3));
    const uint16_t crc = crc16(out + 3, 10);
    out[13] = static_cast<uint8_t>(crc >> 8);
    out[14] = static_cast<uint8_t>(crc);
    out[15] = rx.link.lrssi_byte();
    out[16] = static_cast<uint8_t>(rx.link.quality());
    return REPLY_LEN;
}

bool set_sensor(unsigned id, int32_t value)
{
    return rx.link.set(id, value);
}

}  // namespace

const AirReceiverOps AIR_FRSKYX_RECEIVER = {PROTOCOL_FRSKYX, PROTOCOL_FRSKYX, FAILSAFE_MS, start,
                                            heard,           missed,          reply,       set_sensor};
