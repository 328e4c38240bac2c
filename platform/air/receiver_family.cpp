// The receiver of every protocol of the family (the frame of
// protocol/family.h), one for all its ids: it listens with the chip the
// registry names for the protocol, on each radio layer that chip carries
// (the NRF24L01 tells its layer by the address it sends behind: XN297
// standard or enhanced, HS6200, or its own), and takes a frame only when
// its address, the layer's CRC, the protocol id, the length for the
// protocol's resolution and the checksum are right.
//
// Waiting to bind, it learns the transmitter id from a bind frame on the
// bind address and the band's first channel (its channels become the
// failsafe); bound, it takes the data frames carrying that id on the
// address made of it. The frame has only the id's low 16 bits: where the
// chip's address holds all 32 (NRF24L01, A7105) the first data frame gives
// the rest and the hop channels follow from the id; where it holds only
// those 16 (CYRF6936 CRC seed, CC2500 sync word) it learns each quarter's
// hop channel from the first data frame heard there. Receiver
// configuration frames are kept apart from the channels. The failsafe
// comes after three frames' silence, timed on the frames it hears. To each data
// frame it answers (when the module listens) with its voltage and signal
// strength, the latter lowered by the share of the last 32 frames missed.
#include <bit>
#include <cstring>

#include "engine/misc.h"
#include "platform/air/hs6200_air.h"
#include "platform/air/receivers.h"
#include "platform/air/xn297_air.h"
#include "protocol/family.h"
#include "protocol/registry.h"
#include "telemetry/telemetry.h"

namespace {

constexpr unsigned ADDRESS_LEN = FAMILY_ADDRESS_LEN;
constexpr unsigned MAX_FRAME = 32;
constexpr unsigned CHECKSUM_LEN = 1;
// The NRF24L01's own transmit address behind which an XN297 frame goes
// (its register bytes, least significant first), and the HS6200's two.
constexpr uint8_t XN297_CARRIER[ADDRESS_LEN] = {0x55, 0x0F, 0x71, 0x0C, 0x00};
constexpr uint8_t HS6200_CARRIER_HIGH = 0x55, HS6200_CARRIER_LOW = 0xAA;
constexpr uint16_t ENHANCED_CRC_XOROUT = 0;

// The failsafe comes after three frames' silence: three of the longest
// gap measured between two frames with consecutive counters, and until
// one is measured three of the family's longest (22520 timer units between
// two of Assan's frames, read as ms on the desktop). A longer gap is no
// frame gap (frames were missed).
constexpr uint32_t FAILSAFE_FRAMES = 3;
constexpr uint32_t LONGEST_GAP_MS = 22520;
constexpr uint32_t FAILSAFE_MS = FAILSAFE_FRAMES * LONGEST_GAP_MS;

constexpr int32_t DEFAULT_VOLT1 = 500;
constexpr int32_t DEFAULT_RSSI = 100;
constexpr unsigned LOSS_WINDOW = 32;

// The layer a frame came on, which the reply takes too.
enum Layer : uint8_t { PLAIN, XN297, XN297_ENHANCED, HS6200, XN297L };

struct FamilyReceiver {
    AirReceiverMode mode;
    uint8_t protocol;
    int8_t chip;
    uint8_t bits;
    bool dsm_layout, telemetry;
    bool bound;     // knows the id's low 16 bits
    uint8_t id[4];  // the id, low byte first
    bool full_id;   // all four bytes known
    uint8_t hops[FAMILY_HOPS];
    uint8_t hops_known;  // bit per quarter
    int32_t config[MAX_FRAME];
    uint8_t config_count;
    bool reply_owed;
    uint8_t reply_counter;
    Layer reply_layer;
    uint32_t misses;  // bit per frame of the last LOSS_WINDOW, set: missed
    bool heard_one;
    uint8_t last_counter;
    uint32_t last_ms;
    uint32_t longest_gap;
    int32_t volt1, rssi;
};

FamilyReceiver rx;

// A frame as the chip delivered it: the bytes, and the address they came
// on with how many of its id bytes the chip's address holds (2 or 4) and
// whether it ends in the protocol id.
struct Heard {
    uint8_t frame[MAX_FRAME];
    unsigned len;
    uint8_t address[ADDRESS_LEN];
    unsigned id_bytes;
    bool has_protocol_byte;
    Layer layer;
};

void start(AirReceiverMode mode, unsigned protocol)
{
    rx = {};
    rx.mode = mode;
    rx.protocol = static_cast<uint8_t>(protocol);
    const ProtocolEntry *e = PROTOCOL_GetEntry(protocol);
    rx.chip = static_cast<int8_t>(e ? e->module : MODULE_NONE);
    rx.telemetry = e && e->telemetry != TELEMSTATE_NONE;
    rx.dsm_layout = e && e->telemetry_type == TELEM_DSM;
    rx.bits = static_cast<uint8_t>(FAMILY_ChannelBits(protocol));
    rx.volt1 = DEFAULT_VOLT1;
    rx.rssi = DEFAULT_RSSI;
}

uint32_t bits_at(const uint8_t *p, unsigned pos, unsigned bits)
{
    uint32_t v = 0;
    for (unsigned b = 0; b < bits; b++, pos++)
        v = v << 1 | (p[pos / 8] >> (7 - pos % 8) & 1);
    return v;
}

// The channel slots of a sound frame of this protocol, 0 for any other.
unsigned channel_slots(const uint8_t *p, unsigned len)
{
    constexpr unsigned overhead = FAMILY_HEADER_LEN + CHECKSUM_LEN;
    if (rx.bits == 0 || len <= overhead || len > MAX_FRAME || p[0] != rx.protocol)
        return 0;
    unsigned sum = 0;
    for (unsigned i = 0; i < len; i++)
        sum += p[i];
    if (sum % 256 != 0)
        return 0;
    const unsigned slots = (len - overhead) * 8 / rx.bits;
    return overhead + (slots * rx.bits + 7) / 8 == len ? slots : 0;
}

// ---- The chip's layers ----

bool all_bytes(const uint8_t *a, unsigned len, uint8_t value)
{
    for (unsigned i = 0; i < len; i++)
        if (a[i] != value)
            return false;
    return true;
}

bool take_nrf(const AirLink &link, const uint8_t *bytes, unsigned len, Heard *h)
{
    if (!link.tx_address || link.tx_address_len < 3)
        return false;
    h->id_bytes = 4;
    h->has_protocol_byte = true;
    const uint8_t *carrier = link.tx_address;
    const unsigned carrier_len = link.tx_address_len;
    // The HS6200 layer leaves the address width as it is: any run of its bytes.
    if (all_bytes(carrier, carrier_len, HS6200_CARRIER_HIGH) ||
        all_bytes(carrier, carrier_len, HS6200_CARRIER_LOW)) {
        h->len = AIR_Hs6200Decode(bytes, len, ADDRESS_LEN, h->address, h->frame, AIR_HS6200_MAX_PAYLOAD);
        h->layer = HS6200;
        // The carrier follows the top bit of the address's last byte.
        const uint8_t expected =
            h->address[ADDRESS_LEN - 1] & 0x80 ? HS6200_CARRIER_HIGH : HS6200_CARRIER_LOW;
        return h->len != 0 && carrier[0] == expected;
    }
    if (carrier_len != ADDRESS_LEN)
        return false;
    if (memcmp(carrier, XN297_CARRIER, ADDRESS_LEN) == 0) {
        if (len > ADDRESS_LEN + 2 && len - ADDRESS_LEN - 2 <= MAX_FRAME &&
            AIR_Xn297Decode(bytes, len, ADDRESS_LEN, len - ADDRESS_LEN - 2, true, h->address, h->frame)) {
            h->len = len - ADDRESS_LEN - 2;
            h->layer = XN297;
            return true;
        }
        h->len = AIR_Xn297DecodeEnhanced(bytes, len, ADDRESS_LEN, true, ENHANCED_CRC_XOROUT, h->address,
                                         h->frame, MAX_FRAME);
        h->layer = XN297_ENHANCED;
        return h->len != 0;
    }
    if (len > MAX_FRAME)
        return false;
    memcpy(h->address, carrier, ADDRESS_LEN);
    memcpy(h->frame, bytes, len);
    h->len = len;
    h->layer = PLAIN;
    return true;
}

bool take_cc2500(const AirLink &link, const uint8_t *bytes, unsigned len, Heard *h)
{
    if (len <= MAX_FRAME && channel_slots(bytes, len)) {
        memcpy(h->frame, bytes, len);
        h->len = len;
        h->address[0] = static_cast<uint8_t>(link.sync);
        h->address[1] = static_cast<uint8_t>(link.sync >> 8);
        h->id_bytes = 2;
        h->layer = PLAIN;
        return true;
    }
    // The XN297L emulation: the whole XN297 frame as the CC2500's payload.
    if (len <= ADDRESS_LEN + 2 || len - ADDRESS_LEN - 2 > MAX_FRAME ||
        !AIR_Xn297Decode(bytes, len, ADDRESS_LEN, len - ADDRESS_LEN - 2, true, h->address, h->frame))
        return false;
    h->len = len - ADDRESS_LEN - 2;
    h->id_bytes = 4;
    h->has_protocol_byte = true;
    h->layer = XN297L;
    return true;
}

bool take(const AirLink &link, const uint8_t *bytes, unsigned len, Heard *h)
{
    *h = {};
    switch (link.module) {
    case MODULE_CYRF6936:
    case MODULE_A7105:
        if (len > MAX_FRAME)
            return false;
        memcpy(h->frame, bytes, len);
        h->len = len;
        h->layer = PLAIN;
        if (link.module == MODULE_A7105) {
            for (unsigned i = 0; i < 4; i++)
                h->address[i] = static_cast<uint8_t>(link.id >> (8 * i));
            h->id_bytes = 4;
        } else {
            h->address[0] = static_cast<uint8_t>(link.crc_seed);
            h->address[1] = static_cast<uint8_t>(link.crc_seed >> 8);
            h->id_bytes = 2;
        }
        return true;
    case MODULE_CC2500: return take_cc2500(link, bytes, len, h);
    case MODULE_NRF24L01: return take_nrf(link, bytes, len, h);
    default: return false;
    }
}

// ---- Binding, the id and the hops ----

void make_hops()
{
    const FamilyBand band = FAMILY_BandOf(static_cast<Module>(rx.chip));
    const unsigned quarter = band.count / FAMILY_HOPS;
    uint32_t state = static_cast<uint32_t>(rx.id[0]) | static_cast<uint32_t>(rx.id[1]) << 8 |
                     static_cast<uint32_t>(rx.id[2]) << 16 | static_cast<uint32_t>(rx.id[3]) << 24;
    for (unsigned i = 0; i < FAMILY_HOPS; i++)
        rx.hops[i] = static_cast<uint8_t>(band.first + i * quarter +
                                          rand32_r(&state, static_cast<uint8_t>(i)) % quarter);
    rx.hops_known = (1u << FAMILY_HOPS) - 1;
}

// Whether a data frame on `channel` is on one of our hops; a quarter whose
// hop is not known yet takes the first channel heard in it.
bool on_hop(unsigned channel)
{
    const FamilyBand band = FAMILY_BandOf(static_cast<Module>(rx.chip));
    const unsigned quarter = band.count / FAMILY_HOPS;
    if (channel < band.first || channel >= band.first + FAMILY_HOPS * quarter)
        return false;
    const unsigned q = (channel - band.first) / quarter;
    if (!(rx.hops_known >> q & 1)) {
        rx.hops[q] = static_cast<uint8_t>(channel);
        rx.hops_known = static_cast<uint8_t>(rx.hops_known | 1u << q);
    }
    return rx.hops[q] == channel;
}

bool address_is_bind(const Heard &h)
{
    return memcmp(h.address, FAMILY_BIND_ADDRESS, h.id_bytes) == 0;
}

// The data address: the id's bytes the chip holds, the first data frame
// giving the two the frames do not carry.
bool address_is_ours(const Heard &h)
{
    if (h.address[0] != rx.id[0] || h.address[1] != rx.id[1])
        return false;
    if (h.id_bytes < 4)
        return true;
    if (!rx.full_id) {
        rx.id[2] = h.address[2];
        rx.id[3] = h.address[3];
        rx.full_id = true;
        make_hops();
    }
    return h.address[2] == rx.id[2] && h.address[3] == rx.id[3];
}

void learn_id(const uint8_t *p)
{
    if (rx.bound && (p[2] != rx.id[0] || p[3] != rx.id[1])) {
        // Another transmitter: its address and hops are still to learn.
        rx.full_id = false;
        rx.hops_known = 0;
    }
    rx.id[0] = p[2];
    rx.id[1] = p[3];
    if (!rx.bound) {
        rx.bound = true;
        AIR_ReceiverBinds();
    }
}

// ---- Frames ----

// A frame taken: its gap to the one before, when that one came just
// before it, may set the failsafe time.
void time_frame(uint8_t counter, uint32_t now_ms)
{
    const uint32_t gap = now_ms - rx.last_ms;
    if (rx.heard_one && counter == ((rx.last_counter + 1) & FAMILY_COUNTER_MASK) && gap > rx.longest_gap &&
        gap <= LONGEST_GAP_MS) {
        rx.longest_gap = gap;
        AIR_SetFailsafeTime(FAILSAFE_FRAMES * gap);
    }
    rx.heard_one = true;
    rx.last_counter = counter;
    rx.last_ms = now_ms;
    rx.misses <<= 1;
}

void take_slots(const uint8_t *p, unsigned slots, int32_t *values)
{
    const int32_t top = static_cast<int32_t>((1u << rx.bits) - 1);
    for (unsigned i = 0; i < slots; i++) {
        const auto v = static_cast<int32_t>(bits_at(p, FAMILY_HEADER_LEN * 8 + i * rx.bits, rx.bits));
        values[i] = static_cast<int32_t>(int64_t{v} * 20000 / top - 10000);
    }
}

bool heard(const AirLink &link, const uint8_t *bytes, unsigned len, uint32_t now_ms)
{
    Heard h;
    if (link.module != rx.chip || !take(link, bytes, len, &h))
        return false;
    const uint8_t *p = h.frame;
    const unsigned slots = channel_slots(p, h.len);
    if (!slots || (h.has_protocol_byte && h.address[ADDRESS_LEN - 1] != rx.protocol))
        return false;
    int32_t values[AIR_MAX_SERVOS];
    const unsigned servos = slots < AIR_MAX_SERVOS ? slots : AIR_MAX_SERVOS;
    if (p[1] & FAMILY_FLAG_BIND) {
        if (!address_is_bind(h) || link.channel != FAMILY_BandOf(static_cast<Module>(rx.chip)).first)
            return false;
        learn_id(p);
        take_slots(p, servos, values);
        AIR_StoreFailsafe(values, servos);
        AIR_StoreServos(values, servos, now_ms);
        time_frame(p[1] & FAMILY_COUNTER_MASK, now_ms);
        return true;
    }
    if (!rx.bound && rx.mode == AIR_RECEIVER_ON)
        learn_id(p);  // bound before: the first data frame names the id
    if (!rx.bound || p[2] != rx.id[0] || p[3] != rx.id[1] || !address_is_ours(h) || !on_hop(link.channel))
        return false;
    time_frame(p[1] & FAMILY_COUNTER_MASK, now_ms);
    if (p[1] & FAMILY_FLAG_CONFIG) {
        // The receiver's configuration, not channels.
        rx.config_count = static_cast<uint8_t>(slots);
        for (unsigned i = 0; i < slots; i++)
            rx.config[i] = static_cast<int32_t>(bits_at(p, FAMILY_HEADER_LEN * 8 + i * rx.bits, rx.bits));
        return true;
    }
    take_slots(p, servos, values);
    AIR_StoreServos(values, servos, now_ms);
    rx.reply_owed = true;
    rx.reply_counter = p[1] & FAMILY_COUNTER_MASK;
    rx.reply_layer = h.layer;
    return true;
}

void missed()
{
    rx.misses = rx.misses << 1 | 1;
}

uint8_t checksum(const uint8_t *p, unsigned len)
{
    unsigned sum = 0;
    for (unsigned i = 0; i < len; i++)
        sum += p[i];
    return static_cast<uint8_t>(0x100 - sum % 256);
}

unsigned reply(int module, uint8_t *out)
{
    if (module != rx.chip || !rx.reply_owed || !rx.telemetry)
        return 0;
    rx.reply_owed = false;
    uint8_t p[FAMILY_REPLY_LEN];
    p[0] = rx.protocol;
    p[1] = static_cast<uint8_t>(0x80 | rx.reply_counter);
    p[2] = rx.id[0];
    p[3] = rx.id[1];
    p[4] = static_cast<uint8_t>(rx.volt1 >> 8);
    p[5] = static_cast<uint8_t>(rx.volt1);
    const auto heard_share =
        static_cast<int32_t>(LOSS_WINDOW - static_cast<unsigned>(std::popcount(rx.misses)));
    p[6] = static_cast<uint8_t>(rx.rssi * heard_share / static_cast<int32_t>(LOSS_WINDOW));
    p[7] = checksum(p, FAMILY_REPLY_LEN - 1);
    switch (rx.reply_layer) {
    case PLAIN: memcpy(out, p, FAMILY_REPLY_LEN); return FAMILY_REPLY_LEN;
    case XN297: {
        uint8_t address[ADDRESS_LEN];
        memcpy(address, rx.id, 4);
        address[ADDRESS_LEN - 1] = rx.protocol;
        return AIR_Xn297ReceivedBytes(address, ADDRESS_LEN, p, FAMILY_REPLY_LEN, true, out);
    }
    default: return 0;  // no module of the other layers listens
    }
}

int32_t clamp(int32_t v, int32_t hi)
{
    return v < 0 ? 0 : v > hi ? hi : v;
}

bool set_sensor(unsigned id, int32_t value)
{
    if (!rx.telemetry)
        return false;
    if (rx.dsm_layout ? id == TELEM_DSM_FLOG_VOLT1 : id == TELEM_FRSKY_VOLT1) {
        rx.volt1 = clamp(value, 0xFFFF);
        return true;
    }
    if (!rx.dsm_layout && id == TELEM_FRSKY_RSSI) {
        rx.rssi = clamp(value, 0xFF);
        return true;
    }
    return false;
}

}  // namespace

// Serves the ids FAMILY_Has names (AIR_FindReceiver asks it), not a range.
const AirReceiverOps AIR_FAMILY_RECEIVER = {1, 0, FAILSAFE_MS, start, heard, missed, reply, set_sensor};
