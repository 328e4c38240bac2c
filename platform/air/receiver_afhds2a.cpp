// An AFHDS-2A receiver: hears only the family's chip id; waiting to bind,
// it learns the transmitter id and hopping channels from a bind packet on a
// bind channel and answers with its own receiver id; bound, it takes the
// stick and failsafe packets addressed to it (transmitter and receiver id)
// on its hopping channels, asks for the settings until it has heard them,
// and answers each packet with its voltage, signal strength and error rate.
#include <cstring>

#include "platform/air/receivers.h"
#include "protocol/protocol.h"

namespace {

constexpr uint32_t CHIP_ID = 0x5475C52A;
constexpr unsigned PACKET_LEN = 38;
constexpr unsigned CHANNELS = 14;
constexpr unsigned HOPS = 16;
constexpr uint8_t BIND_CHANNELS[] = {13, 140};
// The receiver's own id, sent in its bind reply.
constexpr uint8_t RECEIVER_ID[4] = {0x3C, 0x5A, 0x91, 0x0E};

enum : uint8_t {
    TYPE_STICKS = 0x58,
    TYPE_FAILSAFE = 0x56,
    TYPE_SETTINGS = 0xAA,
    TYPE_BIND_FIRST = 0xBB,
    TYPE_BIND = 0xBC,
    TYPE_TELEMETRY = 0xAA,
};
// Sensor entry types of a telemetry reply (type, instance, value LE16).
enum : uint8_t {
    SENSOR_VOLTAGE = 0x00,
    SENSOR_RSSI = 0xFC,
    SENSOR_ERRORS = 0xFE,
    SENSOR_END = 0xFF,
};
constexpr uint8_t ASK_SETTINGS = 0xFC;
constexpr uint16_t NO_FAILSAFE = 0xFFFF;

// Telemetry value ids (FrSky layout) the receiver takes from its sensors;
// the link quality it measures itself.
enum : unsigned { ID_RSSI = 1, ID_VOLT1 = 2 };

// Four frames of 3850 timer units (read as ms on the desktop).
constexpr uint32_t FAILSAFE_MS = 4 * 3850;
// The error rate counts the packets missed among the last this many.
constexpr unsigned QUALITY_WINDOW = 32;

struct Afhds2aReceiver {
    AirReceiverMode mode;
    bool bound;
    bool have_ids;
    bool have_hops;
    uint8_t txid[4];
    uint8_t rxid[4];
    uint8_t hops[HOPS];
    bool settings_heard;
    bool reply_owed;
    uint8_t reply_to_bind;  // the bind packet type last heard while binding
    uint16_t servo_hz;
    int32_t volt1, rssi;
    uint32_t history;  // bit per packet of the window, 1: missed
};

Afhds2aReceiver rx;

uint16_t word_at(const uint8_t *p, unsigned i)
{
    return static_cast<uint16_t>(p[i] | p[i + 1] << 8);
}

bool is_bind_channel(unsigned channel)
{
    for (uint8_t c : BIND_CHANNELS) {
        if (channel == c)
            return true;
    }
    return false;
}

bool is_hop(unsigned channel)
{
    if (!rx.have_hops)
        return true;  // bound before: it follows whatever it hears
    for (uint8_t c : rx.hops) {
        if (channel == c)
            return true;
    }
    return false;
}

void note_packet(bool missed)
{
    rx.history = rx.history << 1 | (missed ? 1u : 0u);
}

unsigned error_percent()
{
    const uint32_t window = rx.history & ((uint64_t{1} << QUALITY_WINDOW) - 1);
    return static_cast<unsigned>(__builtin_popcount(window)) * 100 / QUALITY_WINDOW;
}

void start(AirReceiverMode mode, unsigned)
{
    rx = {};
    rx.mode = mode;
    rx.bound = mode == AIR_RECEIVER_ON;
    memcpy(rx.rxid, RECEIVER_ID, sizeof rx.rxid);
    rx.volt1 = 500;
    rx.rssi = 60;
}

// A bind packet: learn the transmitter; in its last step it names us.
bool hear_bind(const uint8_t *p, unsigned channel)
{
    if (!is_bind_channel(channel) || rx.mode != AIR_RECEIVER_BIND)
        return false;
    if (!rx.bound && memcmp(p + 5, rx.rxid, 4) == 0) {
        // The transmitter sends our id back: it took the reply.
        rx.bound = true;
        rx.have_ids = true;
        AIR_ReceiverBinds();
        return true;
    }
    if (rx.bound)
        return memcmp(p + 1, rx.txid, 4) == 0;
    memcpy(rx.txid, p + 1, 4);
    if (p[11] != 0xFF) {
        memcpy(rx.hops, p + 11, HOPS);
        rx.have_hops = true;
    }
    rx.reply_to_bind = p[0];
    rx.reply_owed = true;
    return true;
}

bool addressed_to_us(const uint8_t *p)
{
    if (!rx.have_ids) {
        // Bound before: the first packet says who we are to this transmitter.
        memcpy(rx.txid, p + 1, 4);
        memcpy(rx.rxid, p + 5, 4);
        rx.have_ids = true;
    }
    return memcmp(p + 1, rx.txid, 4) == 0 && memcmp(p + 5, rx.rxid, 4) == 0;
}

void take_channels(const uint8_t *p, bool failsafe, uint32_t now_ms)
{
    int32_t values[CHANNELS];
    for (unsigned i = 0; i < CHANNELS; i++) {
        const uint16_t us = word_at(p, 9 + 2 * i);
        values[i] = failsafe && us == NO_FAILSAFE
                        ? AIR_NO_VALUE
                        : (static_cast<int32_t>(us) - AIR_SERVO_CENTRE_US) * 10000 / AIR_SERVO_SPAN_US;
    }
    if (failsafe)
        AIR_StoreFailsafe(values, CHANNELS);
    else
        AIR_StoreServos(values, CHANNELS, now_ms);
}

bool heard(const AirLink &link, const uint8_t *p, unsigned len, uint32_t now_ms)
{
    if (link.module != MODULE_A7105 || link.id != CHIP_ID || len != PACKET_LEN)
        return false;
    if (p[0] == TYPE_BIND_FIRST || p[0] == TYPE_BIND)
        return hear_bind(p, link.channel);
    if (!rx.bound || !is_hop(link.channel) || !addressed_to_us(p))
        return false;
    note_packet(false);
    switch (p[0]) {
    case TYPE_STICKS: take_channels(p, false, now_ms); break;
    case TYPE_FAILSAFE: take_channels(p, true, now_ms); break;
    case TYPE_SETTINGS:
        rx.settings_heard = true;
        rx.servo_hz = word_at(p, 11);
        break;
    default: return false;
    }
    rx.reply_owed = true;
    return true;
}

void missed()
{
    note_packet(true);
}

unsigned build_bind_reply(uint8_t *out)
{
    memset(out, 0xFF, PACKET_LEN);
    out[0] = TYPE_BIND;
    memcpy(out + 1, rx.txid, 4);
    memcpy(out + 5, rx.rxid, 4);
    out[9] = 1;  // done: the transmitter may confirm
    out[10] = 0;
    return PACKET_LEN;
}

void put_sensor(uint8_t *e, uint8_t type, uint8_t instance, uint32_t value)
{
    e[0] = type;
    e[1] = instance;
    e[2] = static_cast<uint8_t>(value);
    e[3] = static_cast<uint8_t>(value >> 8);
}

unsigned build_telemetry(uint8_t *out)
{
    memset(out, SENSOR_END, PACKET_LEN);
    out[0] = TYPE_TELEMETRY;
    memcpy(out + 1, rx.txid, 4);
    memcpy(out + 5, rx.rxid, 4);
    if (!rx.settings_heard) {
        out[9] = ASK_SETTINGS;
        return PACKET_LEN;
    }
    put_sensor(out + 9, SENSOR_VOLTAGE, 0, static_cast<uint32_t>(rx.volt1));
    put_sensor(out + 13, SENSOR_RSSI, 0, static_cast<uint32_t>(rx.rssi));
    put_sensor(out + 17, SENSOR_ERRORS, 0, error_percent());
    return PACKET_LEN;
}

unsigned reply(int module, uint8_t *out)
{
    if (module != MODULE_A7105 || !rx.reply_owed)
        return 0;
    rx.reply_owed = false;
    if (!rx.bound)
        return build_bind_reply(out);
    return build_telemetry(out);
}

bool set_sensor(unsigned id, int32_t value)
{
    switch (id) {
    case ID_VOLT1: rx.volt1 = value; return true;
    case ID_RSSI: rx.rssi = value; return true;
    default: return false;
    }
}

}  // namespace

const AirReceiverOps AIR_AFHDS2A_RECEIVER = {
    PROTOCOL_AFHDS2A, PROTOCOL_AFHDS2A, FAILSAFE_MS, start, heard, missed, reply, set_sensor};
