// A Hubsan4 receiver of the kind that answers on the bind chip id
// 0x55201041: it listens on the single channel of the first bind packet it
// hears, answers each step of the handshake (taking the session id as its
// chip id after the second step and confirming the last), then takes the
// data packets sent with the session id, their check byte right, and
// answers each with its battery voltage. A receiver bound before (a format
// that skips the handshake) learns the session from the first data packet.
#include <cstring>

#include "platform/air/receivers.h"
#include "protocol/protocol.h"

namespace {

constexpr uint32_t BIND_ID = 0x55201041;
constexpr unsigned PACKET_LEN = 16;
constexpr uint8_t ALTERNATE_CHANNEL_STEP = 0x23;  // every fifth data packet of one format

enum : uint8_t {
    BIND_FIRST = 1,    // steps one and three
    BIND_SESSION = 3,  // step two: the reply names the chip id to use
    BIND_CONFIRM = 9,  // step four: the reply's byte 1 is 9
    DATA_STICKS = 0x20,
    DATA_VIDEO = 0x40,  // the video frequency instead of the throttle
    TELEMETRY = 0xE1,
};
constexpr uint8_t H107_MARK = 0x64;       // data byte 10 of the format with switches
constexpr uint8_t STARTING_FLAGS = 0x0E;  // byte 9 of the first hundred packets

// Telemetry value id (the DOVE layout's voltage 1, tenths of a volt).
constexpr unsigned ID_VOLT1 = 1;

// Three frames of 10000 timer units (read as ms on the desktop).
constexpr uint32_t FAILSAFE_MS = 3 * 10000;

enum Servo : unsigned { AILERON, ELEVATOR, THROTTLE, RUDDER, SWITCH_5, SWITCH_6, UNUSED_7, SWITCH_8, SERVOS };

struct HubsanReceiver {
    AirReceiverMode mode;
    bool bound;
    bool have_channel, have_session;
    uint8_t channel;
    uint32_t listen_id;  // the chip id it answers on
    uint32_t session;
    uint8_t txid[4];
    uint8_t last[PACKET_LEN];  // the packet a reply is owed to
    bool reply_owed;
    int32_t volt1;
};

HubsanReceiver rx;

uint8_t check_byte(const uint8_t *p)
{
    unsigned sum = 0;
    for (unsigned i = 0; i < PACKET_LEN - 1; i++)
        sum += p[i];
    return static_cast<uint8_t>(256 - sum % 256);
}

uint32_t be32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// A stick byte (0..255, 128 the centre) on the channel scale.
int32_t stick(uint8_t b)
{
    return (static_cast<int32_t>(b) - 128) * 10000 / 128;
}

int32_t switch_value(bool on)
{
    return on ? 10000 : -10000;
}

void start(AirReceiverMode mode, unsigned)
{
    rx = {};
    rx.mode = mode;
    rx.listen_id = BIND_ID;
    rx.volt1 = 42;
    // Packets stop: the motors stop, the rest centres.
    int32_t failsafe[SERVOS] = {};
    failsafe[THROTTLE] = -10000;
    for (unsigned s = SWITCH_5; s < SERVOS; s++)
        failsafe[s] = AIR_NO_VALUE;
    AIR_StoreFailsafe(failsafe, SERVOS);
}

bool hear_bind(const AirLink &link, const uint8_t *p)
{
    if (link.id != rx.listen_id)
        return false;
    if (!rx.have_channel) {
        rx.channel = p[1];
        rx.have_channel = true;
    }
    if (link.channel != rx.channel || p[1] != rx.channel)
        return false;
    memcpy(rx.last, p, PACKET_LEN);
    rx.reply_owed = true;
    if (p[0] == BIND_SESSION)
        memcpy(rx.txid, p + 11, 4);
    return true;
}

bool hear_data(const AirLink &link, const uint8_t *p, uint32_t now_ms)
{
    if (!rx.have_session && rx.mode == AIR_RECEIVER_ON && !rx.have_channel) {
        // Bound before: the first data packet gives the session and channel.
        rx.session = link.id;
        rx.listen_id = link.id;
        rx.channel = static_cast<uint8_t>(link.channel);
        rx.have_session = rx.have_channel = rx.bound = true;
    }
    if (!rx.bound || link.id != rx.session)
        return false;
    if (link.channel != rx.channel && link.channel != rx.channel + unsigned{ALTERNATE_CHANNEL_STEP})
        return false;
    int32_t values[SERVOS];
    for (int32_t &v : values)
        v = AIR_NO_VALUE;
    if (p[0] == DATA_STICKS)
        values[THROTTLE] = stick(p[2]);
    values[RUDDER] = stick(static_cast<uint8_t>(~p[4]));
    values[ELEVATOR] = stick(static_cast<uint8_t>(~p[6]));
    values[AILERON] = stick(p[8]);
    const bool h107 = p[10] == H107_MARK && memcmp(p + 11, rx.txid, 4) == 0;
    if (h107 && p[9] != STARTING_FLAGS) {
        values[SWITCH_5] = switch_value(p[9] & 0x04);
        values[SWITCH_6] = switch_value(p[9] & 0x08);
        values[SWITCH_8] = switch_value(p[9] & 0x01);
    }
    AIR_StoreServos(values, SERVOS, now_ms);
    memcpy(rx.last, p, PACKET_LEN);
    rx.reply_owed = true;
    return true;
}

bool heard(const AirLink &link, const uint8_t *p, unsigned len, uint32_t now_ms)
{
    if (link.module != MODULE_A7105 || len != PACKET_LEN || p[15] != check_byte(p))
        return false;
    switch (p[0]) {
    case BIND_FIRST:
    case BIND_SESSION:
    case BIND_CONFIRM: return hear_bind(link, p);
    case DATA_STICKS:
    case DATA_VIDEO: return hear_data(link, p, now_ms);
    default: return false;
    }
}

unsigned reply(int module, uint8_t *out)
{
    if (module != MODULE_A7105 || !rx.reply_owed)
        return 0;
    rx.reply_owed = false;
    const uint8_t *p = rx.last;
    memset(out, 0, PACKET_LEN);
    if (p[0] == DATA_STICKS || p[0] == DATA_VIDEO) {
        out[0] = TELEMETRY;
        out[13] = static_cast<uint8_t>(rx.volt1);
    } else {
        // A bind step is answered with the next type, the channel and the
        // session id; the confirmation carries 9 where the channel was.
        memcpy(out, p, PACKET_LEN);
        out[0] = static_cast<uint8_t>(p[0] + 1);
        if (p[0] == BIND_CONFIRM) {
            out[1] = BIND_CONFIRM;
            if (!rx.bound) {
                rx.bound = true;
                AIR_ReceiverBinds();
            }
        }
        if (p[0] == BIND_SESSION) {
            // From the next step on, the session id is the chip id.
            rx.session = be32(p + 2);
            rx.listen_id = rx.session;
            rx.have_session = true;
        }
    }
    out[15] = check_byte(out);
    return PACKET_LEN;
}

bool set_sensor(unsigned id, int32_t value)
{
    if (id != ID_VOLT1)
        return false;
    rx.volt1 = value < 0 ? 0 : value > 255 ? 255 : value;
    return true;
}

}  // namespace

const AirReceiverOps AIR_HUBSAN_RECEIVER = {PROTOCOL_HUBSAN, PROTOCOL_HUBSAN, FAILSAFE_MS, start,
                                            heard,           nullptr,         reply,       set_sensor};
