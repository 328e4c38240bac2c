// WK2801, WK2601 and WK2401 on the CYRF6936: 16-byte packets on three RF
// channels chosen at start, four packets per channel, one fixed
// start-of-packet code, no telemetry. The variants differ in how they pack
// the channels: WK2801 eight proportional channels and a failsafe beacon,
// WK2601 four channels plus a three-frame rotation of auxiliary values
// shaped by its channel mode, WK2401 four channels of extended range.
#include <cstdlib>
#include <type_traits>

#include "config/model.h"
#include "engine/mixer.h"
#include "platform/clock.h"
#include "protocol/chips/cyrf6936.h"
#include "protocol/modules.h"
#include "protocol/protocol.h"

namespace {

constexpr uint8_t sopcodes[8] = {0xDF, 0xB1, 0xC0, 0x49, 0x62, 0xDF, 0xC1, 0x49};
// Output channels carried by beacon half 0 (first four) and half 1.
constexpr uint8_t fail_map[8] = {2, 1, 0, 3, 4, 5, 6, 7};
// Entries 0 to 3 go to bytes 0, 1, 4 and 13 of the bind packet; entry 4 is its check seed, equal
// to the seed of the variant's data packets.
constexpr uint8_t init_2801[5] = {0xC5, 0x34, 0x60, 0x00, 0x25};
constexpr uint8_t init_2601[5] = {0xB9, 0x45, 0xB0, 0xF1, 0x3A};
constexpr uint8_t init_2401[5] = {0xA5, 0x23, 0xD0, 0xF0, 0x00};

// Check seeds of the data and beacon packets.
constexpr uint8_t SEED_2801 = 0x25, SEED_BEACON = 0x1C, SEED_2601 = 0x3A, SEED_2401 = 0x00;

enum ChanMode { MODE_5PLUS1, MODE_HELI, MODE_6PLUS1 };
enum Option { OPT_CHAN_MODE, OPT_COL_INV, OPT_COL_LIMIT };

constexpr int32_t BIND_WINDOW_MS = 8344;
constexpr uint16_t FIRST_DELAY = 2800, SEND_DELAY = 1600, FINISH_DELAY = 1200;
// Twelve packets are one round of the three channels. The count must stay below 16 to fit the low
// half of byte 12, and a multiple of 3 to keep the WK2601 frame rotation even across the wrap.
constexpr unsigned PACKETS_PER_CHANNEL = 4, PACKET_CYCLE = 12;
// Bounds the wait for the end of a transmission, so a chip that does not report it cannot hang the
// callback.
constexpr int TX_DONE_POLLS = 21;
constexpr uint8_t REG_TX_CFG = 0x03, REG_TX_IRQ_STATUS = 0x04, TX_DONE = 0x02, TX_CFG_BITS = 0x28;

struct RegValue {
    uint8_t reg, value;
};
// Register set-up after the power register; the start-of-packet code is
// written between the two parts.
constexpr RegValue init_before_sop[] = {
    {0x06, 0x4A}, {0x0B, 0x00}, {0x0C, 0xC0}, {0x0D, 0x04}, {0x0F, 0x2C}, {0x10, 0xEE},
    {0x1B, 0x55}, {0x1C, 0x05}, {0x1D, 0x18}, {0x32, 0x3C}, {0x35, 0x14}, {0x1E, 0x90},
    {0x1F, 0x00}, {0x01, 0x10}, {0x0F, 0x2C}, {0x28, 0x02}, {0x27, 0x02},
};
constexpr RegValue init_after_sop[] = {{0x0F, 0x28}, {0x1E, 0x10}, {0x0E, 0x20}, {0x0F, 0x2C}};

struct WkState {
    uint8_t packet[16];
    // 0: build and write the next packet; 1: finish the one under way.
    uint8_t txState;
    uint8_t pkt_num;
    uint8_t radio_ch[3];
    uint8_t radio_ch_idx;  // current entry of radio_ch
    uint8_t last_beacon;
    uint8_t variant;  // the model's protocol id
    uint32_t fixed_id;
    // WK2801 sequence: 0 binding, 1 to 7 data packets, 8 beacon, then back to 1.
    uint32_t state;
    // Bind packets still to send; once WK2801 runs with a fixed id, a pending bind beacon.
    int16_t bind_counter;
};
static_assert(std::is_trivially_copyable_v<WkState>);
WkState st;

uint8_t power_register()
{
    return static_cast<uint8_t>(chip_power_level(Model.tx_power) | TX_CFG_BITS);
}

// Channels[ch] × scale / 10000 + center, limited to center ± range.
int32_t get_channel(unsigned ch, int32_t scale, int32_t center, int32_t range)
{
    // The range, not the scale, sets the limit: scale 2048 with range 2560 lets outputs beyond 100
    // % through, up to 125 %.
    int32_t v = PROTOCOL_ScaleChannelWide(ch, scale, center);
    if (v > center + range)
        v = center + range;
    if (v < center - range)
        v = center - range;
    return v;
}

void add_pkt_crc(uint8_t seed)
{
    // Despite the name these are an exclusive-or and a byte sum, both started from the seed. They
    // cover bytes 0 to 13, so this has to be the last step of every builder.
    uint8_t x = seed, s = seed;
    for (int i = 0; i < 14; i++) {
        x ^= st.packet[i];
        s = static_cast<uint8_t>(s + st.packet[i]);
    }
    st.packet[14] = x;
    st.packet[15] = s;
}

void set_common_bytes()
{
    // Carries the low 20 bits of the id: 0x12345 with packet number 5 gives 0x45, 0x23, 0x15.
    // Higher bits are dropped.
    st.packet[10] = static_cast<uint8_t>(st.fixed_id);
    st.packet[11] = static_cast<uint8_t>(st.fixed_id >> 8);
    st.packet[12] = static_cast<uint8_t>(((st.fixed_id >> 16) & 0x0F) << 4 | st.pkt_num);
}

void build_bind_pkt(const uint8_t *init)
{
    uint8_t *p = st.packet;
    p[0] = init[0];
    p[1] = init[1];
    p[2] = st.radio_ch[0];
    p[3] = st.radio_ch[1];
    p[4] = init[2];
    p[5] = st.radio_ch[2];
    p[6] = 0xFF;
    p[7] = 0x00;
    p[8] = 0x00;
    p[9] = 0x32;
    set_common_bytes();
    // Replaces the byte set_common_bytes has just written, so it must come after that call and
    // before the check bytes.
    if (st.variant == PROTOCOL_WK2401)
        p[10] = static_cast<uint8_t>((st.fixed_id & 0x0E) | 0x10);
    p[13] = init[3];
    add_pkt_crc(init[4]);
}

void build_data_pkt_2801()
{
    uint8_t *p = st.packet;
    unsigned word = 0;
    uint8_t signs = 0;
    for (unsigned i = 0; i < 8; i++) {
        // Ten-bit magnitudes: the low byte goes to bytes 0 to 3 and 5 to 8, the top two bits
        // collect in word with channel 0 highest, and the sign goes to bit i of byte 13. Channel 0
        // at -100 % is 400 = 0x190, so p[0] = 0x90, the top bits of p[4] are 01 and sign bit 0 is
        // set.
        const int32_t v = get_channel(i, 400, 0, 1023);
        const unsigned m = static_cast<unsigned>(abs(v));
        p[i < 4 ? i : i + 1] = static_cast<uint8_t>(m);
        word = (word << 2) | ((m >> 8) & 3);
        if (v < 0)
            signs |= static_cast<uint8_t>(1 << i);
    }
    p[4] = static_cast<uint8_t>(word >> 8);
    p[9] = static_cast<uint8_t>(word);
    set_common_bytes();
    p[13] = signs;
    add_pkt_crc(SEED_2801);
}

void build_beacon_pkt_2801()
{
    uint8_t *p = st.packet;
    // Beacons alternate between the two halves of fail_map. The state starts at 0, so the first
    // beacon after a start carries half 1.
    st.last_beacon ^= 1;
    p[0] = 0;
    for (unsigned i = 0; i < 4; i++) {
        const Limit &limit = Model.limits[fail_map[4 * st.last_beacon + i]];
        if (limit.flags & CH_FAILSAFE_EN) {
            // Moves the signed failsafe to an unsigned byte with 128 as centre, held to 0..255.
            // Bit i of byte 0 tells a real value from the 0 sent for a channel without failsafe.
            const int value = limit.failsafe + 128;
            p[1 + i] = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
            p[0] |= static_cast<uint8_t>(1 << i);
        } else {
            p[1 + i] = 0;
        }
    }
    // The loop left the fourth value in byte 4; it moves to byte 5 before byte 4 takes the half
    // number.
    p[5] = p[4];
    p[4] = static_cast<uint8_t>(st.last_beacon << 6);
    p[6] = st.radio_ch[0];
    p[7] = st.radio_ch[1];
    p[8] = st.radio_ch[2];
    // The caller counts bind_counter down after this, so the beacon that ends the binding still
    // says 0xE4.
    p[9] = Model.fixed_id == 0 ? 0x99 : st.bind_counter ? 0xE4 : 0x1B;
    set_common_bytes();
    p[13] = 0x00;
    add_pkt_crc(SEED_BEACON);
}

void build_data_pkt_2401()
{
    uint8_t *p = st.packet;
    unsigned word = 0;
    for (unsigned i = 0; i < 4; i++) {
        // The second pair of channels starts one byte later, which keeps byte 4 free for the upper
        // bits.
        const unsigned o = i < 2 ? 0 : 1;
        const int32_t v = get_channel(i, 2048, 0, 2560);
        const unsigned m = static_cast<unsigned>(abs(v));
        uint16_t hi = static_cast<uint16_t>(m >> 2), lo = static_cast<uint16_t>(m & 3);
        // When the first number is full, the second carries the excess instead of the two lowest
        // bits. A magnitude of 2252 gives hi = 563, so lo = (563 - 512) * 4 = 204 and hi = 511,
        // sent as 1023 and 716 for a positive value.
        if (hi > 511) {
            lo = static_cast<uint16_t>((hi - 512) << 2);
            hi = 511;
        }
        if (v >= 0) {
            hi = static_cast<uint16_t>(512 + hi);
            lo = static_cast<uint16_t>(512 + lo);
        } else {
            hi = static_cast<uint16_t>(512 - hi);
            lo = static_cast<uint16_t>(512 - lo);
        }
        p[2 * i + o] = static_cast<uint8_t>(hi);
        p[2 * i + o + 1] = static_cast<uint8_t>(lo);
        // Four upper bits per channel, two from each number, with channel 0 ending in the top half
        // of byte 4.
        word = (word << 4) | ((hi >> 6) & 0x0C) | ((lo >> 8) & 0x03);
    }
    p[4] = static_cast<uint8_t>(word >> 8);
    p[9] = static_cast<uint8_t>(word);
    set_common_bytes();
    p[10] = static_cast<uint8_t>((st.fixed_id & 0x0E) | 0xE0);
    p[13] = 0xF0;
    add_pkt_crc(SEED_2401);
}

// "Heli": channel 5 as collective, its limit and inversion from the options.
void channels_heli_2601(unsigned frame, int32_t &a, int32_t &b)
{
    // Index 5 counts from 0. Frames 0 and 2 keep the a and b the caller passed in.
    const int32_t c = get_channel(5, 1024, 0, 1024);
    if (frame == 1) {
        a = abs(c);
        // A limit of -50 gives 512; from 0 upwards the result reaches 1024 or more and the caller
        // cuts it to 1023.
        b = Model.proto_opts[OPT_COL_LIMIT] * 1024 / 100 + 1024;
    }
    st.packet[7] = Model.proto_opts[OPT_COL_INV] ? 4 : 0;
    st.packet[8] = c >= 0 ? 2 : 0;
}

// "6+1": a throttle-to-pitch mix from channel 2.
void channels_6plus1_2601(unsigned frame, int32_t &a, int32_t &b)
{
    uint8_t *p = st.packet;
    const int32_t t = get_channel(2, 1000, 0, 1000);
    const int32_t s = t <= 0 ? 1 : 0;
    const int32_t m = abs(t);
    int32_t pitch, q;
    // Up to 779 the pitch stays at 218 and q falls as the throttle rises within each half, with s
    // telling the halves apart: t = -390 gives q = 511 and s = 1, t = 390 gives q = 512 and s = 0.
    // Beyond that q stays at its end value and the pitch climbs, to 364 at m = 890 and 511 at m =
    // 1000.
    if (m <= 779) {
        pitch = 218;
        q = m * 1023 / 780;
        if (t > 0)
            q = 1023 - q;
    } else {
        pitch = 293 * (m - 780) / 220 + 218;
        q = t > 0 ? 0 : 1023;
    }
    if (pitch > 511)
        pitch = 511;
    // The pitch takes the place of channel 2, whose sign and ninth bit are cleared from byte 4.
    // The caller must therefore have packed the four channels already.
    p[2] = static_cast<uint8_t>(pitch);
    p[4] = static_cast<uint8_t>((p[4] & 0xF3) | ((pitch >> 6) & 0x04));
    const int32_t c = get_channel(5, 1024, 0, 1024);
    const int32_t s2 = c < 0 ? 1 : 0;
    const int32_t n = abs(c);
    if (frame == 1) {
        a = 0;
        // Higher pitch reduces the value by up to 16 %: n = 1000 at pitch 511 loses 16 * 1000 *
        // 293 / 29300 = 160 and leaves 840.
        b = pitch > 218 ? n - (16 * n * (pitch - 218)) / 29300 : n;
    } else if (frame == 2) {
        a = q;
        b = 512;
    }
    p[7] = static_cast<uint8_t>((s << 5) | (s2 << 2));
    p[8] = 0;
}

void build_data_pkt_2601()
{
    uint8_t *p = st.packet;
    const unsigned frame = st.pkt_num % 3;
    uint8_t pairs = 0;
    for (unsigned i = 0; i < 4; i++) {
        const int32_t v = get_channel(i, 400, 0, 511);
        const unsigned m = static_cast<unsigned>(abs(v));
        p[i] = static_cast<uint8_t>(m);
        // Two bits per channel, sign then ninth magnitude bit, with channel 0 on top. At -100 %
        // the magnitude 400 = 0x190 gives the byte 0x90 and the pair 11.
        pairs = static_cast<uint8_t>((pairs << 2) | ((m >> 8) & 1) | (v < 0 ? 2 : 0));
    }
    p[4] = pairs;
    int32_t a = 512, b = 512;
    if (frame == 0) {
        a = get_channel(6, 512, 512, 512);
        b = 0;
    }
    // Every mode writes bytes 7 and 8, since the buffer still holds the previous packet and byte 8
    // has a bit added further down.
    switch (Model.proto_opts[OPT_CHAN_MODE]) {
    case MODE_HELI: channels_heli_2601(frame, a, b); break;
    case MODE_6PLUS1: channels_6plus1_2601(frame, a, b); break;
    default:  // "5+1"
        if (frame == 1)
            b = 0;
        p[7] = 0;
        p[8] = 0;
        break;
    }
    // Both values have ten bits in the packet; a full 1024 would otherwise wrap to 0.
    if (a > 1023)
        a = 1023;
    if (b > 1023)
        b = 1023;
    p[5] = static_cast<uint8_t>(b);
    p[6] = static_cast<uint8_t>(a);
    if (get_channel(4, 400, 0, 511) > 0)
        p[8] |= 0x01;
    // Upper bits of a in bits 4 and 5, of b in bits 6 and 7, and the frame number in the lowest
    // two. For a = 1023, b = 512 and frame 2 the byte is 0x30 | 0x80 | 0x04 | 2 = 0xB6.
    p[9] = static_cast<uint8_t>(((a >> 4) & 0x30) | ((b >> 2) & 0xC0) | 0x04 | frame);
    set_common_bytes();
    p[13] = 0xFF;
    add_pkt_crc(SEED_2601);
}

void end_binding()
{
    st.bind_counter = 0;
    PROTOCOL_SetBindState(0);
}

void next_pkt_num()
{
    st.pkt_num = static_cast<uint8_t>((st.pkt_num + 1) % PACKET_CYCLE);
}

void build_packet_2801()
{
    switch (st.state) {
    case 0:
        build_bind_pkt(init_2801);
        st.bind_counter--;
        // The packet just built is still sent; moving the sticks ends the binding early.
        if (st.bind_counter <= 0 || PROTOCOL_SticksMoved(0)) {
            end_binding();
            st.state = 1;
        }
        break;
    case 8:
        build_beacon_pkt_2801();
        st.state = 1;
        // Counts just when bind_by_beacon has left a beacon pending, and closes the bind window
        // after it.
        if (st.bind_counter && --st.bind_counter == 0)
            PROTOCOL_SetBindState(0);
        break;
    default:
        build_data_pkt_2801();
        st.state++;
        break;
    }
    next_pkt_num();
}

void build_packet_2601_2401()
{
    // These two variants bind after every start, with or without a fixed id.
    if (st.bind_counter) {
        st.bind_counter--;
        build_bind_pkt(st.variant == PROTOCOL_WK2601 ? init_2601 : init_2401);
        if (st.bind_counter == 0 || PROTOCOL_SticksMoved(0))
            end_binding();
    } else if (st.variant == PROTOCOL_WK2601) {
        build_data_pkt_2601();
    } else {
        build_data_pkt_2401();
    }
    next_pkt_num();
}

uint16_t wk_cb()
{
    // Two calls make one packet: write, 1600 units later finish, 1200 units later the next, so
    // 2800 in all.
    if (st.txState == 0) {
        st.txState = 1;
        if (st.variant == PROTOCOL_WK2801)
            build_packet_2801();
        else
            build_packet_2601_2401();
        CYRF_WriteDataPacket(st.packet);
        return SEND_DELAY;
    }
    st.txState = 0;
    // The packet has to be out before the channel changes below.
    for (int i = 0; i < TX_DONE_POLLS; i++) {
        if (CYRF_ReadRegister(REG_TX_IRQ_STATUS) & TX_DONE)
            break;
    }
    // The builder has already advanced the number, so the hop follows packets 3, 7 and 11, and
    // packet 0 falls on the first channel again. Power is written here too, which picks up a
    // change in the model at the next hop.
    if (st.pkt_num % PACKETS_PER_CHANNEL == 0) {
        st.radio_ch_idx = static_cast<uint8_t>((st.radio_ch_idx + 1) % 3);
        CYRF_ConfigRFChannel(st.radio_ch[st.radio_ch_idx]);
        CYRF_WriteRegister(REG_TX_CFG, power_register());
    }
    return FINISH_DELAY;
}

void cyrf_init()
{
    CYRF_WriteRegister(REG_TX_CFG, power_register());
    // Order matters: registers 0x0F and 0x1E appear in both lists, and the later value stays.
    for (const RegValue &r : init_before_sop)
        CYRF_WriteRegister(r.reg, r.value);
    CYRF_ConfigSOPCode(sopcodes);
    for (const RegValue &r : init_after_sop)
        CYRF_WriteRegister(r.reg, r.value);
}

uint32_t derive_fixed_id()
{
    const uint32_t f = Model.fixed_id;
    // Rearranges the low 20 bits: 0 to 7 stay, 8 to 17 move up to 10 to 19, and 18 and 19 move
    // down to 8 and 9. For example 0x40101 becomes 0x501.
    if (f)
        return ((f << 2) & 0xFFC00) | ((f >> 10) & 0x300) | (f & 0xFF);
    // Without a model id the chip's own data is mixed with the chosen channels, so radio_ch must
    // be filled first, and the id can change when another start picks other channels.
    uint8_t m[6];
    CYRF_GetMfgData(m);
    return (uint32_t{static_cast<uint8_t>(st.radio_ch[0] ^ m[0] ^ m[3])} << 16) |
           (uint32_t{static_cast<uint8_t>(st.radio_ch[1] ^ m[1] ^ m[4])} << 8) |
           static_cast<uint8_t>(st.radio_ch[2] ^ m[2] ^ m[5]);
}

void initialize()
{
    CLOCK_StopTimer();
    st = {};
    st.variant = Model.protocol;
    CYRF_Reset();
    cyrf_init();
    CYRF_SetTxRxMode(TX_EN);
    CYRF_FindBestChannels(st.radio_ch, 3, 4, 4, 80);
    CYRF_ConfigRFChannel(st.radio_ch[0]);
    st.fixed_id = derive_fixed_id();
    if (st.variant == PROTOCOL_WK2401)
        st.fixed_id |= 1;
    // With a fixed id WK2801 sends data at once and binds later on command, by beacon.
    if (st.variant == PROTOCOL_WK2801 && Model.fixed_id) {
        st.state = 1;
        st.bind_counter = 0;
    } else {
        st.bind_counter = 3;
        st.state = 0;
        PROTOCOL_SetBindState(BIND_WINDOW_MS);
    }
    CYRF_ConfigRFChannel(st.radio_ch[st.radio_ch_idx]);
    CLOCK_StartTimer(FIRST_DELAY, wk_cb);
}

// WK2801 with a fixed id binds by beacon: the next beacon says so, then the
// window closes.
void bind_by_beacon()
{
    // Derived again because the model's id may have changed since the start. The running callback
    // does the rest; the timer is not restarted.
    st.fixed_id = derive_fixed_id();
    st.bind_counter = 1;
    PROTOCOL_SetBindState(BIND_WINDOW_MS);
}

}  // namespace

intptr_t WK2x01_Cmds(ProtoCmds cmd)
{
    switch (cmd) {
    case PROTO_CMD_INIT: initialize(); return 0;
    // Otherwise there is nothing to do here, as binding is part of the start.
    case PROTO_CMD_BIND:
        if (Model.protocol == PROTOCOL_WK2801 && Model.fixed_id)
            bind_by_beacon();
        return 0;
    // One handler serves three protocols, so the model's own id selects the table entry.
    default: return PROTOCOL_DefaultAnswer(Model.protocol, cmd);
    }
}
