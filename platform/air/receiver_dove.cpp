// A DOVE receiver: learns the transmitter's scrambling key (its chip's
// manufacturer id) and its id from a bind packet, or, already bound, takes
// them from the chip and the first data packet it hears; takes only packets
// with the CRC seed that key gives and that id; turns the channel magnitudes and
// signs back into servo positions, keeps the beacons' failsafe values, and
// answers each listening window with a voltage/RPM or a temperature frame,
// scrambled as the transmitter expects.
#include <cstring>

#include "platform/air/receivers.h"
#include "protocol/protocol.h"

namespace {

constexpr unsigned PACKET_LEN = 16;
constexpr unsigned CHANNELS = 12;
constexpr int32_t SPAN = 1600;  // magnitude of ±100 %
constexpr uint8_t TYPE_BIND = 0x0A, TYPE_DATA = 0x0B, TYPE_BEACON_LOW = 0x07, TYPE_BEACON_HIGH = 0x08;
// Four packets to a group (2400 units each, read as ms), a hop after each.
constexpr uint32_t FAILSAFE_MS = 3 * 4 * 2400;

// Telemetry value ids of the DOVE layout the receiver reports.
enum : unsigned { ID_VOLT1 = 1, ID_VOLT3 = 3, ID_TEMP1 = 4, ID_TEMP4 = 7, ID_RPM1 = 8, ID_RPM2 = 9 };
constexpr int32_t RPM_UNIT = 120;

struct DoveReceiver {
    AirReceiverMode mode;
    bool bound, have_key, have_id;
    bool heard_bound_code;  // a packet with the bound seed came: seed 0 no longer
    uint8_t key[4];         // the manufacturer id's first four bytes
    uint32_t id;            // low 24 bits
    int32_t volt[3], temp[4], rpm[2];
    bool temperature_frame;
};

DoveReceiver rx;

void unscramble(const uint8_t *in, uint8_t *out)
{
    out[0] = in[0];
    for (unsigned i = 0; i < PACKET_LEN - 1; i++)
        out[i + 1] = static_cast<uint8_t>(in[i + 1] ^ rx.key[i & 3]);
}

void start(AirReceiverMode mode, unsigned)
{
    rx = {};
    rx.mode = mode;
    rx.bound = mode == AIR_RECEIVER_ON;
    for (int32_t &t : rx.temp)
        t = 0xFF;  // no sensor
}

// The seed the transmitter uses once bound, from its chip's id.
uint16_t bound_seed()
{
    unsigned s = (rx.key[0] + (rx.key[1] >> 6) + rx.key[2]) & 0xFF;
    if (s == 0)
        s = 1;
    return static_cast<uint16_t>(s * 257);
}

void learn_from_bind(const uint8_t *p)
{
    memcpy(rx.key, p + 6, 4);
    rx.id = (p[13] ^ rx.key[0]) | (p[14] ^ rx.key[1]) << 8 | (p[15] ^ rx.key[2]) << 16;
    rx.have_key = rx.have_id = rx.bound = true;
    AIR_ReceiverBinds();
}

bool heard(const AirLink &link, const uint8_t *raw, unsigned len, uint32_t now_ms)
{
    if (link.module != MODULE_CYRF6936 || len != PACKET_LEN)
        return false;
    const uint8_t type = raw[0] & 0x0F;
    if (type == TYPE_BIND) {
        // Sent with the unbound code and seed 0, not scrambled.
        if (rx.mode == AIR_RECEIVER_BIND && !rx.bound)
            learn_from_bind(raw);
        return false;
    }
    if (!rx.bound)
        return false;
    if (!rx.have_key) {
        // Bound before: the key is the transmitter chip's id.
        if (!link.mfg_id)
            return false;
        memcpy(rx.key, link.mfg_id, 4);
        rx.have_key = true;
    }
    // The data packets of the bind phase still go with the unbound seed 0.
    if (link.crc_seed == bound_seed())
        rx.heard_bound_code = true;
    else if (link.crc_seed != 0 || rx.heard_bound_code)
        return false;
    uint8_t p[PACKET_LEN];
    unscramble(raw, p);
    const uint32_t id = p[13] | p[14] << 8 | p[15] << 16;
    if (!rx.have_id) {
        rx.id = id;
        rx.have_id = true;
    }
    if (id != rx.id)
        return false;
    int32_t values[CHANNELS];
    for (int32_t &v : values)
        v = AIR_NO_VALUE;
    if (type >= TYPE_DATA && type < TYPE_DATA + 3) {
        const unsigned first = 4 * (type - TYPE_DATA);
        for (unsigned i = 0; i < 4; i++) {
            const int32_t magnitude = p[1 + 2 * i] | p[2 + 2 * i] << 8;
            const bool negative = p[9] & (0x80 >> i);
            values[first + i] = (negative ? -magnitude : magnitude) * 10000 / SPAN;
        }
        AIR_StoreServos(values, first + 4, now_ms);
        return true;
    }
    if (type == TYPE_BEACON_LOW || type == TYPE_BEACON_HIGH) {
        const unsigned first = type == TYPE_BEACON_LOW ? 0 : 8;
        const unsigned count = type == TYPE_BEACON_LOW ? 8 : 4;
        for (unsigned i = 0; i < count; i++) {
            if (p[9] & (0x80 >> i))
                values[first + i] = static_cast<int8_t>(p[1 + i]) * 100;
        }
        AIR_StoreFailsafe(values, first + count);
        return true;
    }
    return false;
}

unsigned reply(int module, uint8_t *out)
{
    if (module != MODULE_CYRF6936 || !rx.have_key || !rx.have_id)
        return 0;
    uint8_t p[PACKET_LEN] = {};
    rx.temperature_frame = !rx.temperature_frame;
    if (rx.temperature_frame) {
        p[0] = '1';
        for (unsigned i = 0; i < 4; i++)
            p[1 + i] = static_cast<uint8_t>(rx.temp[i]);
    } else {
        p[0] = '0';
        for (unsigned i = 0; i < 3; i++)
            p[1 + 2 * i] = static_cast<uint8_t>(rx.volt[i]);
        for (unsigned i = 0; i < 2; i++)
            p[7 + 2 * i] = static_cast<uint8_t>(rx.rpm[i] / RPM_UNIT);
    }
    p[13] = static_cast<uint8_t>(rx.id);
    p[14] = static_cast<uint8_t>(rx.id >> 8);
    p[15] = static_cast<uint8_t>(rx.id >> 16);
    // Scrambled as the transmitter scrambles: the same XOR both ways.
    unscramble(p, out);
    return PACKET_LEN;
}

bool set_sensor(unsigned id, int32_t value)
{
    if (id >= ID_VOLT1 && id <= ID_VOLT3)
        rx.volt[id - ID_VOLT1] = value;
    else if (id >= ID_TEMP1 && id <= ID_TEMP4)
        rx.temp[id - ID_TEMP1] = value;
    else if (id == ID_RPM1 || id == ID_RPM2)
        rx.rpm[id - ID_RPM1] = value;
    else
        return false;
    return true;
}

}  // namespace

const AirReceiverOps AIR_DOVE_RECEIVER = {PROTOCOL_DOVE, PROTOCOL_DOVE, FAILSAFE_MS, start,
                                          heard,         nullptr,       reply,       set_sensor};
