// An iNAV receiver (a flight controller behind an NRF24L01 acknowledging
// with payload): it takes the bind packet on the bind address and learns
// the data address and the four hopping channels from it; bound, it takes
// the data packets sent to that address on those channels, removes the
// payload whitening, turns the channels back into servo positions, and
// answers every packet it takes with an acknowledgement payload carrying
// its battery voltage and current, whitened too.
#include <cstring>

#include "platform/air/receivers.h"
#include "protocol/protocol.h"

namespace {

constexpr unsigned ADDRESS_LEN = 5;
constexpr uint8_t BIND_ADDRESS[ADDRESS_LEN] = {0x4B, 0x5C, 0x6D, 0x7E, 0x8F};
constexpr unsigned PACKET_LEN = 16;
constexpr unsigned ACK_LEN = 16;
constexpr uint8_t BIND_MARK[2] = {0xAD, 0xC9};
constexpr unsigned HOPS = 4;
constexpr uint8_t ACK_STATUS = 'S';  // battery voltage, current

// Telemetry value ids (DSM layout) the receiver reports.
enum : unsigned { ID_VOLT2 = 8, ID_AMPS = 11 };

// Three packets of 4000 timer units (read as ms on the desktop).
constexpr uint32_t FAILSAFE_MS = 3 * 4000;

enum Servo : unsigned { MODE = 4, SWITCH_6 = 5, SERVOS = 12 };

struct InavReceiver {
    AirReceiverMode mode;
    bool bound;
    uint8_t address[ADDRESS_LEN];
    uint8_t hops[HOPS];
    bool have_hops;
    bool ack_owed;
    int32_t volt2, amps;
};

InavReceiver rx;

// The link's whitening: its own inverse.
void whiten(uint8_t *buf, unsigned len)
{
    uint8_t w = 0x6B;
    for (unsigned i = 0; i < len; i++) {
        for (uint8_t m = 1; m; m = static_cast<uint8_t>(m << 1)) {
            if (w & 0x80) {
                w ^= 0x11;
                buf[i] ^= m;
            }
            w = static_cast<uint8_t>(w << 1);
        }
    }
}

// A 10-bit channel (0..1000, 500 the centre) back on the channel scale.
int32_t ten_bits(const uint8_t *p, unsigned high, unsigned low_byte, unsigned shift)
{
    const int32_t v = p[high] << 2 | (p[low_byte] >> shift & 3);
    return (v - 500) * 20;
}

void start(AirReceiverMode mode, unsigned)
{
    rx = {};
    rx.mode = mode;
    rx.volt2 = 1180;
}

void learn_from_bind(const uint8_t *p)
{
    memcpy(rx.address, p + 2, ADDRESS_LEN);
    const uint8_t c = static_cast<uint8_t>((rx.address[0] & 7) | 0x10);
    for (unsigned i = 0; i < HOPS; i++)
        rx.hops[i] = static_cast<uint8_t>(c + 12 * i);
    rx.have_hops = true;
    if (!rx.bound) {
        rx.bound = true;
        AIR_ReceiverBinds();
    }
}

bool on_our_channel(unsigned channel)
{
    if (!rx.have_hops)
        return true;
    for (uint8_t h : rx.hops) {
        if (h == channel)
            return true;
    }
    return false;
}

void take_channels(const uint8_t *p, uint32_t now_ms)
{
    int32_t values[SERVOS];
    for (unsigned i = 0; i < 4; i++) {
        values[i] = ten_bits(p, 2 + i, 6, 2 * i);
        values[8 + i] = ten_bits(p, 9 + i, 13, 2 * i);
    }
    values[MODE] = p[7] == 0 ? -10000 : p[7] == 1 ? 0 : 10000;
    values[SWITCH_6] = p[8] & 0x01 ? 10000 : -10000;
    values[6] = (p[14] * 4 - 500) * 20;
    values[7] = (p[15] * 4 - 500) * 20;
    AIR_StoreServos(values, SERVOS, now_ms);
}

bool heard(const AirLink &link, const uint8_t *frame, unsigned len, uint32_t now_ms)
{
    if (link.module != MODULE_NRF24L01 || !link.tx_address || link.tx_address_len != ADDRESS_LEN ||
        len != PACKET_LEN)
        return false;
    uint8_t p[PACKET_LEN];
    memcpy(p, frame, PACKET_LEN);
    whiten(p, PACKET_LEN);
    if (memcmp(link.tx_address, BIND_ADDRESS, ADDRESS_LEN) == 0) {
        if (p[0] != BIND_MARK[0] || p[1] != BIND_MARK[1])
            return false;
        // A receiver bound before takes its transmitter's bind packets too.
        learn_from_bind(p);
        rx.ack_owed = false;  // a bind packet is acknowledged without payload
        return true;
    }
    if (!rx.bound && rx.mode == AIR_RECEIVER_ON) {
        memcpy(rx.address, link.tx_address, ADDRESS_LEN);
        rx.bound = true;
    }
    if (!rx.bound || memcmp(link.tx_address, rx.address, ADDRESS_LEN) != 0 || !on_our_channel(link.channel))
        return false;
    take_channels(p, now_ms);
    rx.ack_owed = true;
    return true;
}

unsigned reply(int module, uint8_t *out)
{
    if (module != MODULE_NRF24L01 || !rx.ack_owed)
        return 0;
    rx.ack_owed = false;
    memset(out, 0, ACK_LEN);
    out[2] = ACK_STATUS;
    out[3] = static_cast<uint8_t>(rx.volt2);
    out[4] = static_cast<uint8_t>(rx.volt2 >> 8);
    out[5] = static_cast<uint8_t>(rx.amps);
    out[6] = static_cast<uint8_t>(rx.amps >> 8);
    whiten(out, ACK_LEN);
    return ACK_LEN;
}

bool set_sensor(unsigned id, int32_t value)
{
    const int32_t clamped = value < 0 ? 0 : value > 65535 ? 65535 : value;
    switch (id) {
    case ID_VOLT2: rx.volt2 = clamped; return true;
    case ID_AMPS: rx.amps = clamped; return true;
    default: return false;
    }
}

}  // namespace

const AirReceiverOps AIR_INAV_RECEIVER = {PROTOCOL_INAV, PROTOCOL_INAV, FAILSAFE_MS, start,
                                          heard,         nullptr,       reply,       set_sensor};
