// Hubsan4 receivers of two kinds, told apart by the chip id they answer on
// while binding: 0x55201041 (the first) and 0xAA201041 (the second). Either
// listens on the single channel of the first bind packet it hears and
// answers the handshake's first three steps, the second with the session
// id, its chip id from then on. The first kind answers the last step with
// its confirmation; the second answers none of the ten numbered last
// packets and has bound once it heard the tenth (or, if that was lost, a
// data packet after some of them). Bound, it takes the data packets sent
// with the session id, their check byte right, decodes the sticks and the
// switches of the layout the packet carries (known by its fixed bytes), and
// answers each with its battery voltage. A receiver bound before (a format
// that skips the handshake) learns the session from the first data packet.
#include <cstring>

#include "platform/air/receivers.h"
#include "protocol/protocol.h"

namespace {

constexpr unsigned PACKET_LEN = 16;
constexpr uint8_t ALTERNATE_CHANNEL_STEP = 0x23;  // every fifth data packet of one format

enum : uint8_t {
    BIND_FIRST = 1,    // steps one and three
    BIND_SESSION = 3,  // step two: the reply names the chip id to use
    BIND_LAST = 9,     // the last step, repeated
    DATA_STICKS = 0x20,
    DATA_VIDEO = 0x40,     // the video frequency instead of the throttle
    DATA_EMPTY_10 = 0xE8,  // one format's empty 10th and 20th packets of each twenty
    DATA_EMPTY_20 = 0xE9,
};
constexpr uint8_t CONFIRMATION = 9;         // byte 1 of the first kind's answer to the last step
constexpr uint8_t LAST_HANDSHAKE = 9;       // byte 2 of the second kind's tenth last-step packet
constexpr unsigned STARTING_PACKETS = 100;  // the first data packets, switches not sent

struct Kind {
    uint32_t bind_id;
    bool confirms;      // answers the last step (else counts its packets)
    uint8_t telemetry;  // first byte of its answers to data packets
};
constexpr Kind KINDS[] = {{0x55201041, true, 0xE1}, {0xAA201041, false, 0xE7}};
static_assert(sizeof KINDS / sizeof KINDS[0] == AIR_HUBSAN_KINDS);

// Telemetry value id (the DOVE layout's voltage 1, tenths of a volt).
constexpr unsigned ID_VOLT1 = 1;

// Three frames of 10000 timer units (read as ms on the desktop).
constexpr uint32_t FAILSAFE_MS = 3 * 10000;

enum Servo : unsigned { AILERON, ELEVATOR, THROTTLE, RUDDER, FIRST_SWITCH, STICK_SERVOS = 8, SERVOS = 13 };

// The data layouts: the fixed bytes that tell one (a mask of 0 matches
// any packet), and where its switches are.
struct Mark {
    uint8_t byte, mask, value;
};
struct SwitchBit {
    uint8_t byte, mask, servo;  // a mask of 0: an unused slot
};
struct Layout {
    Mark marks[3];
    bool txid_follows;       // bytes 11..14 are the transmitter id the bind sent
    uint8_t starting_flags;  // byte 9 of the starting packets (0: none)
    SwitchBit switches[8];
    uint8_t three_way_servo;  // byte 11's low bits: 1 low, 2 centre, 3 high (0: none)
    uint8_t servos;
};
constexpr Layout LAYOUTS[] = {
    // "H107" sent to the first kind: the transmitter id follows its mark.
    {{{10, 0xFF, 0x64}}, true, 0x0E, {{9, 0x04, 4}, {9, 0x08, 5}, {9, 0x01, 7}}, 0, 8},
    // "H301", to either kind.
    {{{10, 0xFF, 0x18}, {12, 0xFF, 0x5C}, {14, 0xFF, 0xF6}},
     false,
     0x02,
     {{9, 0x10, 4}, {9, 0x02, 5}, {9, 0x01, 7}, {9, 0x40, 9}},
     0,
     10},
    // "H107" sent to the second kind.
    {{{10, 0xFF, 0x19}, {12, 0xFF, 0x5C}, {14, 0xFF, 0x49}},
     false,
     0,
     {{13, 0x80, 5}, {13, 0x01, 6}, {9, 0x01, 7}, {9, 0x08, 8}},
     0,
     9},
    // "H501": eight switches, and a three-way one in byte 11.
    {{{11, 0xFC, 0x40}, {10, 0xFF, 0}, {14, 0xFF, 0}},
     false,
     0x06,
     {{9, 0x04, 4},
      {13, 0x08, 5},
      {13, 0x01, 6},
      {9, 0x01, 7},
      {9, 0x40, 8},
      {9, 0x20, 9},
      {9, 0x80, 10},
      {9, 0x08, 12}},
     11,
     13},
};

constexpr bool layouts_fit()
{
    for (const Layout &l : LAYOUTS) {
        if (l.servos > SERVOS || l.three_way_servo >= l.servos)
            return false;
        for (const Mark &m : l.marks) {
            if (m.byte >= PACKET_LEN - 1)
                return false;
        }
        for (const SwitchBit &s : l.switches) {
            if (s.byte >= PACKET_LEN - 1 || (s.mask && s.servo >= l.servos))
                return false;
        }
    }
    return true;
}
static_assert(layouts_fit(), "every layout's bytes inside the packet, its outputs inside its count");

struct HubsanReceiver {
    AirReceiverMode mode;
    const Kind *kind;
    bool bound;
    bool have_channel, have_session;
    bool handshaking;  // a last-step packet was heard
    uint8_t channel;
    uint32_t session;
    uint8_t txid[4];
    uint8_t last[PACKET_LEN];  // the packet a reply is owed to
    bool reply_owed;
    bool started;  // the starting packets are over
    uint8_t starting_heard;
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
    const unsigned kind = AIR_ReceiverKind();
    rx.kind = &KINDS[kind < AIR_HUBSAN_KINDS ? kind : 0];
    rx.volt1 = 42;
    // Packets stop: the motors stop, the rest centres.
    int32_t failsafe[SERVOS] = {};
    failsafe[THROTTLE] = -10000;
    for (unsigned s = FIRST_SWITCH; s < SERVOS; s++)
        failsafe[s] = AIR_NO_VALUE;
    AIR_StoreFailsafe(failsafe, SERVOS);
}

void owe_reply(const uint8_t *p)
{
    memcpy(rx.last, p, PACKET_LEN);
    rx.reply_owed = true;
}

bool hear_bind(const AirLink &link, const uint8_t *p)
{
    // Its bind id, or the session's once the second step named it (the
    // transmitter starts over on the chip id it has when a step fails).
    if (link.id != rx.kind->bind_id && !(rx.have_session && link.id == rx.session))
        return false;
    if (!rx.have_channel) {
        rx.channel = p[1];
        rx.have_channel = true;
    }
    if (link.channel != rx.channel || p[1] != rx.channel)
        return false;
    if (p[0] == BIND_SESSION)
        memcpy(rx.txid, p + 11, 4);
    if (p[0] != BIND_LAST || rx.kind->confirms) {
        owe_reply(p);
        return true;
    }
    rx.handshaking = true;
    if (p[2] == LAST_HANDSHAKE && !rx.bound) {
        rx.bound = true;
        AIR_ReceiverBinds();
    }
    return true;
}

bool matches(const Layout &l, const uint8_t *p)
{
    for (const Mark &m : l.marks) {
        if ((p[m.byte] & m.mask) != m.value)
            return false;
    }
    return !l.txid_follows || memcmp(p + 11, rx.txid, 4) == 0;
}

const Layout *layout_of(const uint8_t *p)
{
    for (const Layout &l : LAYOUTS) {
        if (matches(l, p))
            return &l;
    }
    return nullptr;
}

// The first hundred packets after a bind carry fixed flags in place of the
// switches; their end shows as the first other value.
bool starting(const Layout &l, const uint8_t *p)
{
    if (rx.started || !l.starting_flags)
        return false;
    if (p[9] != l.starting_flags || ++rx.starting_heard > STARTING_PACKETS) {
        rx.started = true;
        return false;
    }
    return true;
}

// The switches of layout `l` into `values`; how many outputs it drives.
unsigned decode_switches(const uint8_t *p, int32_t *values)
{
    const Layout *l = layout_of(p);
    if (!l)
        return STICK_SERVOS;
    if (starting(*l, p))
        return l->servos;
    for (const SwitchBit &s : l->switches) {
        if (s.mask)
            values[s.servo] = switch_value(p[s.byte] & s.mask);
    }
    if (l->three_way_servo) {
        const unsigned position = p[11] & 0x03;
        values[l->three_way_servo] = position == 1 ? -10000 : position == 3 ? 10000 : 0;
    }
    return l->servos;
}

bool hear_data(const AirLink &link, const uint8_t *p, uint32_t now_ms)
{
    if (!rx.have_session && rx.mode == AIR_RECEIVER_ON && !rx.have_channel) {
        // Bound before: the first data packet gives the session and channel.
        rx.session = link.id;
        rx.channel = static_cast<uint8_t>(link.channel);
        rx.have_session = rx.have_channel = rx.bound = true;
    }
    if (!rx.have_session || link.id != rx.session)
        return false;
    if (link.channel != rx.channel && link.channel != rx.channel + unsigned{ALTERNATE_CHANNEL_STEP})
        return false;
    if (!rx.bound) {
        // The second kind whose tenth last-step packet was lost.
        if (!rx.handshaking)
            return false;
        rx.bound = true;
        AIR_ReceiverBinds();
    }
    int32_t values[SERVOS];
    for (int32_t &v : values)
        v = AIR_NO_VALUE;
    unsigned count = 0;  // an empty packet only keeps the link
    if (p[0] == DATA_STICKS || p[0] == DATA_VIDEO) {
        if (p[0] == DATA_STICKS)
            values[THROTTLE] = stick(p[2]);
        values[RUDDER] = stick(static_cast<uint8_t>(~p[4]));
        values[ELEVATOR] = stick(static_cast<uint8_t>(~p[6]));
        values[AILERON] = stick(p[8]);
        count = decode_switches(p, values);
    }
    AIR_StoreServos(values, count, now_ms);
    owe_reply(p);
    return true;
}

bool heard(const AirLink &link, const uint8_t *p, unsigned len, uint32_t now_ms)
{
    if (link.module != MODULE_A7105 || len != PACKET_LEN || p[15] != check_byte(p))
        return false;
    switch (p[0]) {
    case BIND_FIRST:
    case BIND_SESSION:
    case BIND_LAST: return hear_bind(link, p);
    case DATA_STICKS:
    case DATA_VIDEO:
    case DATA_EMPTY_10:
    case DATA_EMPTY_20: return hear_data(link, p, now_ms);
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
    if (p[0] >= DATA_STICKS) {
        out[0] = rx.kind->telemetry;
        out[13] = static_cast<uint8_t>(rx.volt1);
    } else {
        // A bind step is answered with the next type, the channel and the
        // session id; the confirmation carries 9 where the channel was.
        memcpy(out, p, PACKET_LEN);
        out[0] = static_cast<uint8_t>(p[0] + 1);
        if (p[0] == BIND_LAST) {
            out[1] = CONFIRMATION;
            if (!rx.bound) {
                rx.bound = true;
                AIR_ReceiverBinds();
            }
        }
        if (p[0] == BIND_SESSION) {
            // From the next step on, the session id is the chip id.
            rx.session = be32(p + 2);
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
