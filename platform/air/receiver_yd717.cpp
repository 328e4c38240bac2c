// A YD717 receiver (an NRF24L01 acknowledging every packet it takes):
// waiting to bind, it takes a bind packet sent to one of the bind
// addresses and learns from it the transmitter's data address; bound, it
// takes the data packets sent to that address (the 8-byte form, or the
// 9-byte form whose last byte complements the sum), turning the sticks and
// flags back into servo positions. Its acknowledgement is what tells the
// transmitter it is bound. (The "XinXun" form sends the rudder the other
// way round; this receiver reads it as the others.)
#include <cstring>

#include "platform/air/receivers.h"
#include "protocol/protocol.h"

namespace {

constexpr unsigned ADDRESS_LEN = 5;
constexpr uint8_t BIND_ADDRESS_BYTES[] = {0x65, 0x60, 0x64};  // one per receiver family
constexpr uint8_t DATA_ADDRESS_LAST = 0xC1;
constexpr unsigned PLAIN_LEN = 8, CHECKED_LEN = 9;
constexpr uint8_t BIND_MARK[2] = {0x56, 0xAA};  // bind packet bytes 4 and 5
// Three packets of 1000 timer units (read as ms on the desktop).
constexpr uint32_t FAILSAFE_MS = 3 * 1000;

enum Servo : unsigned { AILERON, ELEVATOR, THROTTLE, RUDDER, FLAGS_5, SERVOS = 9 };
struct FlagBit {
    uint8_t mask, channel;
};
constexpr FlagBit FLAGS[] = {{0x0F, 4}, {0x80, 5}, {0x40, 6}, {0x20, 7}, {0x10, 8}};

struct Yd717Receiver {
    AirReceiverMode mode;
    bool bound;
    uint8_t address[ADDRESS_LEN];  // register order, as the transmitter writes it
};

Yd717Receiver rx;

bool is_bind_address(const uint8_t *a)
{
    for (uint8_t b : BIND_ADDRESS_BYTES) {
        bool all = true;
        for (unsigned i = 0; i < ADDRESS_LEN; i++)
            all = all && a[i] == b;
        if (all)
            return true;
    }
    return false;
}

// A byte sent as (v × 255 / 10000 + 256) >> 1 back on the channel scale.
int32_t control(uint8_t b)
{
    return (static_cast<int32_t>(b) * 2 - 255) * 10000 / 255;
}

void start(AirReceiverMode mode, unsigned)
{
    rx = {};
    rx.mode = mode;
}

bool hear_bind(const uint8_t *p, unsigned len)
{
    if (len < PLAIN_LEN || p[4] != BIND_MARK[0] || p[5] != BIND_MARK[1])
        return false;
    if (rx.mode == AIR_RECEIVER_BIND || rx.bound) {
        memcpy(rx.address, p, 4);
        rx.address[4] = DATA_ADDRESS_LAST;
        if (!rx.bound) {
            rx.bound = true;
            AIR_ReceiverBinds();
        }
        return true;
    }
    return false;
}

bool checksum_right(const uint8_t *p)
{
    unsigned sum = 0;
    for (unsigned i = 0; i < PLAIN_LEN; i++)
        sum += p[i];
    return p[PLAIN_LEN] == static_cast<uint8_t>(~sum);
}

bool heard(const AirLink &link, const uint8_t *p, unsigned len, uint32_t now_ms)
{
    if (link.module != MODULE_NRF24L01 || !link.tx_address || link.tx_address_len != ADDRESS_LEN)
        return false;
    if (is_bind_address(link.tx_address))
        return hear_bind(p, len);
    if (!rx.bound && rx.mode == AIR_RECEIVER_ON && link.tx_address[4] == DATA_ADDRESS_LAST) {
        // Bound before: its transmitter's data address.
        memcpy(rx.address, link.tx_address, ADDRESS_LEN);
        rx.bound = true;
    }
    if (!rx.bound || memcmp(link.tx_address, rx.address, ADDRESS_LEN) != 0)
        return false;
    if (len != PLAIN_LEN && !(len == CHECKED_LEN && checksum_right(p)))
        return false;
    int32_t values[SERVOS];
    values[THROTTLE] = control(p[0]);
    values[RUDDER] = control(static_cast<uint8_t>(255 - p[1]));
    values[ELEVATOR] = control(p[3]);
    values[AILERON] = control(static_cast<uint8_t>(255 - p[4]));
    for (const FlagBit &f : FLAGS)
        values[f.channel] = (p[7] & f.mask) == f.mask ? 10000 : -10000;
    AIR_StoreServos(values, SERVOS, now_ms);
    return true;
}

}  // namespace

const AirReceiverOps AIR_YD717_RECEIVER = {PROTOCOL_YD717, PROTOCOL_YD717, FAILSAFE_MS, start,
                                           heard,          nullptr,        nullptr,     nullptr};
