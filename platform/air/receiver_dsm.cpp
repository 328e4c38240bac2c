// A DSM2 / DSMX receiver: learns the transmitter from its bind packet (or,
// already bound, from the CRC seed and header of the first data packet it
// hears), takes only packets sent with that seed (or its complement) and
// that header, turns the channel words back into servo positions, and
// answers each listening window with a flight-log or a sensor frame.
#include <cstring>

#include "platform/air/receivers.h"
#include "protocol/protocol.h"

namespace {

constexpr unsigned PACKET_LEN = 16;
constexpr unsigned SLOTS = 7;
constexpr unsigned BIND_SUM_BASE = 368;
constexpr uint16_t NO_SLOT = 0xFFFF;

// Telemetry value ids of the DSM layout the receiver reports.
enum : unsigned {
    ID_FADES_A = 1,
    ID_FRAME_LOSS = 5,
    ID_HOLDS = 6,
    ID_VOLT1 = 7,
    ID_VOLT2 = 8,
    ID_RPM = 9,
    ID_TEMP = 10,
};
constexpr uint8_t FRAME_FLIGHT_LOG = 0x7F;
constexpr uint8_t FRAME_SENSORS = 0x7E;
constexpr uint32_t RPM_TIME_BASE = 60000000;
// Three frames of 22000 timer units (read as ms on the desktop).
constexpr uint32_t FAILSAFE_MS = 3 * 22000;

struct DsmReceiver {
    bool dsmx;
    AirReceiverMode mode;
    bool bound;
    bool have_seed;
    uint16_t seed;        // the CRC seed, or its complement
    uint8_t header[2];    // bytes 0 and 1 of every data packet
    bool failsafe_taken;  // after a bind, the first data packet's positions
    uint16_t fades, frame_losses, holds;
    int32_t volt1, volt2, rpm, temp;
    uint8_t next_frame;
};

DsmReceiver rx;

unsigned resolution_bits()
{
    return rx.dsmx ? 11 : 10;
}

uint16_t word_at(const uint8_t *p, unsigned i)
{
    return static_cast<uint16_t>(p[i] << 8 | p[i + 1]);
}

void put_word(uint8_t *p, unsigned i, uint32_t w)
{
    p[i] = static_cast<uint8_t>(w >> 8);
    p[i + 1] = static_cast<uint8_t>(w);
}

// A bind packet: its first four bytes twice and both sums right.
bool is_bind_packet(const uint8_t *p)
{
    if (memcmp(p, p + 4, 4) != 0)
        return false;
    unsigned sum = BIND_SUM_BASE;
    for (unsigned i = 0; i < 8; i++)
        sum += p[i];
    if (word_at(p, 8) != (sum & 0xFFFF))
        return false;
    for (unsigned i = 8; i < 14; i++)
        sum += p[i];
    return word_at(p, 14) == (sum & 0xFFFF);
}

void learn_from_bind(const uint8_t *p)
{
    const uint16_t crc = word_at(p, 0);
    // The bind packet carries the identity complemented; DSMX data packets
    // carry it plain, DSM2 complemented.
    rx.header[0] = rx.dsmx ? static_cast<uint8_t>(~p[2]) : p[2];
    rx.header[1] = rx.dsmx ? static_cast<uint8_t>(~p[3]) : p[3];
    rx.seed = crc;
    rx.have_seed = true;
    rx.bound = true;
    rx.failsafe_taken = false;
    AIR_ReceiverBinds();
}

bool seed_matches(uint16_t seed)
{
    return seed == rx.seed || seed == static_cast<uint16_t>(~rx.seed);
}

void start(AirReceiverMode mode, unsigned protocol)
{
    rx = {};
    rx.dsmx = protocol == PROTOCOL_DSMX;
    rx.mode = mode;
    rx.bound = mode == AIR_RECEIVER_ON;
    rx.failsafe_taken = true;  // a bound receiver holds its last positions
}

bool heard(const AirLink &link, const uint8_t *p, unsigned len, uint32_t now_ms)
{
    if (link.module != MODULE_CYRF6936 || len != PACKET_LEN)
        return false;
    if (is_bind_packet(p)) {
        if (rx.mode == AIR_RECEIVER_BIND && !rx.bound)
            learn_from_bind(p);
        return rx.bound;
    }
    if (!rx.bound)
        return false;
    if (!rx.have_seed) {
        // Bound before: the first packet says which seed and header to expect.
        rx.seed = link.crc_seed;
        rx.header[0] = p[0];
        rx.header[1] = p[1];
        rx.have_seed = true;
    }
    if (!seed_matches(link.crc_seed) || p[0] != rx.header[0] || p[1] != rx.header[1])
        return false;
    const unsigned bits = resolution_bits();
    const int32_t full = 1 << bits, centre = full / 2, third = full / 3;
    int32_t values[AIR_MAX_SERVOS];
    for (int32_t &v : values)
        v = AIR_NO_VALUE;
    unsigned count = 0;
    for (unsigned slot = 0; slot < SLOTS; slot++) {
        const uint16_t w = word_at(p, 2 + 2 * slot);
        if (w == NO_SLOT)
            continue;
        const unsigned ch = (w >> bits) & 0x0F;
        const int32_t value = w & (full - 1);
        if (ch >= AIR_MAX_SERVOS)
            continue;
        values[ch] = (value - centre) * 10000 / third;
        if (ch + 1 > count)
            count = ch + 1;
    }
    AIR_StoreServos(values, count, now_ms);
    if (!rx.failsafe_taken) {
        AIR_StoreFailsafe(values, count);
        rx.failsafe_taken = true;
    }
    return true;
}

void missed()
{
    rx.fades++;
    rx.frame_losses++;
}

// Word 3 of a sensor frame for a temperature: the transmitter reads it as
// (w × 5 − 160) / 9.
uint16_t temperature_word(int32_t celsius)
{
    int32_t w = (celsius * 9 + 160) / 5;
    for (int32_t d : {0, 1, -1, 2}) {
        if (((w + d) * 5 - 160) / 9 == celsius)
            return static_cast<uint16_t>(w + d);
    }
    return static_cast<uint16_t>(w);
}

unsigned reply(int module, uint8_t *out)
{
    if (module != MODULE_CYRF6936 || !rx.bound)
        return 0;
    memset(out, 0, PACKET_LEN);
    if (rx.next_frame++ % 2 == 0) {
        out[0] = FRAME_FLIGHT_LOG;
        const uint32_t words[SLOTS] = {
            rx.fades, 0, 0, 0, rx.frame_losses, rx.holds, static_cast<uint32_t>(rx.volt1)};
        for (unsigned i = 0; i < SLOTS; i++)
            put_word(out, 2 + 2 * i, words[i]);
    } else {
        out[0] = FRAME_SENSORS;
        const uint32_t rpm_word = rx.rpm > 0 ? RPM_TIME_BASE / static_cast<uint32_t>(rx.rpm) : NO_SLOT;
        put_word(out, 2, rpm_word > NO_SLOT ? NO_SLOT : rpm_word);
        put_word(out, 4, static_cast<uint32_t>(rx.volt2));
        put_word(out, 6, rx.temp ? temperature_word(rx.temp) : 0x7FFF);
    }
    return PACKET_LEN;
}

bool set_sensor(unsigned id, int32_t value)
{
    switch (id) {
    case ID_VOLT1: rx.volt1 = value; return true;
    case ID_VOLT2: rx.volt2 = value; return true;
    case ID_RPM: rx.rpm = value; return true;
    case ID_TEMP: rx.temp = value; return true;
    case ID_HOLDS: rx.holds = static_cast<uint16_t>(value); return true;
    default: return false;
    }
}

}  // namespace

const AirReceiverOps AIR_DSM_RECEIVER = {PROTOCOL_DSM2, PROTOCOL_DSMX, FAILSAFE_MS, start,
                                         heard,         missed,        reply,       set_sensor};
