// A Bayang receiver (an XN297 with scrambling and a 5-byte address):
// waiting to bind, it takes a bind packet sent to the all-zero address and
// learns from it the address, the four channels, whether the analog aux
// channels and the telemetry are on; bound, it takes the data packets sent
// to that address on those channels, their CRC and checksum right, turns
// the sticks, switches and aux bytes back into servo positions, and (with
// telemetry on) answers each with its voltages and link counters.
#include <cstring>

#include "platform/air/receivers.h"
#include "platform/air/xn297_air.h"
#include "protocol/protocol.h"

namespace {

constexpr unsigned ADDRESS_LEN = 5;
constexpr unsigned PACKET_LEN = 15;
constexpr uint8_t BIND_ADDRESS[ADDRESS_LEN] = {};
// The NRF24L01's own transmit address behind which an XN297 frame goes
// (its register bytes, least significant first).
constexpr uint8_t XN297_CARRIER[ADDRESS_LEN] = {0x55, 0x0F, 0x71, 0x0C, 0x00};

enum : uint8_t {
    BIND_TELEMETRY_AUX = 0xA1,
    BIND_NO_TELEMETRY_AUX = 0xA2,
    BIND_TELEMETRY = 0xA3,
    BIND_NO_TELEMETRY = 0xA4,
    DATA = 0xA5,
    DATA_ALT = 0xA6,  // two of the formats
    TELEMETRY = 0x85,
};
constexpr uint8_t NO_AUX = 0xFA;

// Telemetry value ids (DSM layout) the receiver reports.
enum : unsigned { ID_HOLDS = 6, ID_VOLT1 = 7, ID_VOLT2 = 8 };

// Three packet cycles of 2250 timer units (read as ms on the desktop).
constexpr uint32_t FAILSAFE_MS = 3 * 2250;

enum Servo : unsigned { AILERON, ELEVATOR, THROTTLE, RUDDER, SERVOS = 14 };

// Switch flags: byte, bit, the channel (index) it carries.
struct SwitchBit {
    uint8_t byte, mask, channel;
};
constexpr SwitchBit SWITCHES[] = {{2, 0x08, 5}, {2, 0x20, 6}, {2, 0x10, 7},  {2, 0x02, 8},
                                  {2, 0x01, 9}, {3, 0x80, 4}, {3, 0x20, 10}, {3, 0x04, 11}};

struct BayangReceiver {
    AirReceiverMode mode;
    bool bound;
    bool telemetry, analog_aux;
    uint8_t address[ADDRESS_LEN];
    uint8_t channels[4];
    bool have_channels;
    bool reply_owed;
    uint16_t missed;
    int32_t volt1, volt2, holds;
};

BayangReceiver rx;

uint8_t checksum(const uint8_t *p)
{
    unsigned sum = 0;
    for (unsigned i = 0; i < PACKET_LEN - 1; i++)
        sum += p[i];
    return static_cast<uint8_t>(sum);
}

unsigned ten_bits(const uint8_t *p, unsigned i)
{
    return static_cast<unsigned>((p[i] & 0x03) << 8 | p[i + 1]);
}

// A 10-bit stick (0..1023) back on the channel scale; `inverted` for the
// sticks sent the other way round.
int32_t stick(unsigned v, bool inverted)
{
    const int32_t up = inverted ? 1023 - static_cast<int32_t>(v) : static_cast<int32_t>(v);
    return up * 20000 / 1023 - 10000;
}

int32_t aux_byte(uint8_t b)
{
    return static_cast<int32_t>(b) * 20000 / 255 - 10000;
}

void start(AirReceiverMode mode, unsigned)
{
    rx = {};
    rx.mode = mode;
    rx.volt1 = 412;
    rx.volt2 = 0;
}

void learn_from_bind(const uint8_t *p)
{
    memcpy(rx.address, p + 1, ADDRESS_LEN);
    memcpy(rx.channels, p + 6, 4);
    rx.have_channels = true;
    rx.telemetry = p[0] == BIND_TELEMETRY || p[0] == BIND_TELEMETRY_AUX;
    rx.analog_aux = p[0] == BIND_TELEMETRY_AUX || p[0] == BIND_NO_TELEMETRY_AUX;
    if (!rx.bound) {
        rx.bound = true;
        AIR_ReceiverBinds();
    }
}

bool on_our_channel(unsigned channel)
{
    if (!rx.have_channels)
        return true;
    for (uint8_t c : rx.channels) {
        if (c == channel)
            return true;
    }
    return false;
}

void take_channels(const uint8_t *p, uint32_t now_ms)
{
    int32_t values[SERVOS];
    for (int32_t &v : values)
        v = AIR_NO_VALUE;
    values[AILERON] = stick(ten_bits(p, 4), true);
    values[ELEVATOR] = stick(ten_bits(p, 6), false);
    values[THROTTLE] = stick(ten_bits(p, 8), false);
    values[RUDDER] = stick(ten_bits(p, 10), true);
    for (const SwitchBit &s : SWITCHES)
        values[s.channel] = p[s.byte] & s.mask ? 10000 : -10000;
    if (rx.analog_aux && p[1] != NO_AUX) {
        values[12] = aux_byte(p[1]);
        values[13] = aux_byte(p[13]);
    }
    AIR_StoreServos(values, SERVOS, now_ms);
}

bool heard(const AirLink &link, const uint8_t *frame, unsigned len, uint32_t now_ms)
{
    if (link.module != MODULE_NRF24L01 || !link.tx_address || link.tx_address_len != ADDRESS_LEN ||
        memcmp(link.tx_address, XN297_CARRIER, ADDRESS_LEN) != 0)
        return false;
    uint8_t address[ADDRESS_LEN], p[PACKET_LEN];
    if (!AIR_Xn297Decode(frame, len, ADDRESS_LEN, PACKET_LEN, true, address, p) || p[14] != checksum(p))
        return false;
    if (memcmp(address, BIND_ADDRESS, ADDRESS_LEN) == 0) {
        if (p[0] < BIND_TELEMETRY_AUX || p[0] > BIND_NO_TELEMETRY)
            return false;
        // A receiver bound before takes its transmitter's bind packets too.
        learn_from_bind(p);
        return true;
    }
    if (p[0] != DATA && p[0] != DATA_ALT)
        return false;
    if (!rx.bound && rx.mode == AIR_RECEIVER_ON) {
        // Bound before, its bind packets missed: the first data packet says
        // which address is ours (its telemetry is on: it answers).
        memcpy(rx.address, address, ADDRESS_LEN);
        rx.bound = true;
        rx.telemetry = true;
    }
    if (!rx.bound || memcmp(address, rx.address, ADDRESS_LEN) != 0 || !on_our_channel(link.channel))
        return false;
    take_channels(p, now_ms);
    rx.reply_owed = rx.telemetry;
    return true;
}

void missed()
{
    rx.missed++;
}

unsigned reply(int module, uint8_t *out)
{
    if (module != MODULE_NRF24L01 || !rx.reply_owed)
        return 0;
    rx.reply_owed = false;
    uint8_t p[PACKET_LEN] = {};
    p[0] = TELEMETRY;
    const auto v1 = static_cast<uint32_t>(rx.volt1), v2 = static_cast<uint32_t>(rx.volt2);
    p[3] = static_cast<uint8_t>(v1 >> 8 & 0x07);
    p[4] = static_cast<uint8_t>(v1);
    p[5] = static_cast<uint8_t>(v2 >> 8 & 0x07);
    p[6] = static_cast<uint8_t>(v2);
    p[7] = static_cast<uint8_t>(rx.holds / 2);
    // The link counter: the packets it missed, as fades A.
    const uint32_t counter = rx.missed & 0x3FFF;
    p[8] = static_cast<uint8_t>(counter >> 8);
    p[9] = static_cast<uint8_t>(counter);
    p[14] = checksum(p);
    return AIR_Xn297ReceivedBytes(rx.address, ADDRESS_LEN, p, PACKET_LEN, true, out);
}

bool set_sensor(unsigned id, int32_t value)
{
    const int32_t clamped = value < 0 ? 0 : value > 2047 ? 2047 : value;
    switch (id) {
    case ID_VOLT1: rx.volt1 = clamped; return true;
    case ID_VOLT2: rx.volt2 = clamped; return true;
    case ID_HOLDS: rx.holds = value < 0 ? 0 : value > 510 ? 510 : value; return true;
    default: return false;
    }
}

}  // namespace

const AirReceiverOps AIR_BAYANG_RECEIVER = {PROTOCOL_BAYANG, PROTOCOL_BAYANG, FAILSAFE_MS, start,
                                            heard,           missed,          reply,       set_sensor};
