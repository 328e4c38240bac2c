// DSM2 and DSMX on the CYRF6936: 16-byte packets of up to 12 channels,
// each sent twice per frame half on two RF channels spread with PN codes
// chosen per channel. DSM2 alternates between two quiet channels found by a
// survey at start; DSMX hops over 23 channels computed from the identity.
// Telemetry arrives in a receive window after the second copy.
#include <cstring>
#include <type_traits>

#include "config/model.h"
#include "engine/misc.h"
#include "engine/mixer.h"
#include "platform/clock.h"
#include "protocol/chips/cyrf6936.h"
#include "protocol/dsm2_cyrf6936.h"
#include "protocol/modules.h"
#include "protocol/protocol.h"
#include "telemetry/telemetry.h"

namespace {

// Drives the radio from a timer callback: each call of dsm2_cb does one step and returns the delay
// until the next. initialize prepares the chip, identity and channel list, then enters at state 0
// with the bind packet or at state 2 for normal sending. States 3 to 6 send the first packet of a
// frame twice, 8 to 11 the second, and 7 and 12 read telemetry. The steps share st, whose packet
// buffer serves both sending and receiving, so initialize stops the timer before it clears st. The
// identity functions at the end work only on their arguments.
const uint8_t *const cyrfmfg_id = DSM_BuiltinId;

constexpr unsigned PN_COLUMNS = 9;
constexpr unsigned PN_CODE_LEN = 8;
// 5 rows of 9 eight-byte codes; a 16-byte data code is a code followed by
// the 8 bytes after it in this array.
constexpr uint8_t pncodes[5 * PN_COLUMNS * PN_CODE_LEN] = {
    // row 0
    0x03, 0xBC, 0x6E, 0x8A, 0xEF, 0xBD, 0xFE, 0xF8, 0x88, 0x17, 0x13, 0x3B, 0x2D, 0xBF, 0x06, 0xD6,  //
    0xF1, 0x94, 0x30, 0x21, 0xA1, 0x1C, 0x88, 0xA9, 0xD0, 0xD2, 0x8E, 0xBC, 0x82, 0x2F, 0xE3, 0xB4,  //
    0x8C, 0xFA, 0x47, 0x9B, 0x83, 0xA5, 0x66, 0xD0, 0x07, 0xBD, 0x9F, 0x26, 0xC8, 0x31, 0x0F, 0xB8,  //
    0xEF, 0x03, 0x95, 0x89, 0xB4, 0x71, 0x61, 0x9D, 0x40, 0xBA, 0x97, 0xD5, 0x86, 0x4F, 0xCC, 0xD1,  //
    0xD7, 0xA1, 0x54, 0xB1, 0x5E, 0x89, 0xAE, 0x86,                                                  //
    // row 1
    0x83, 0xF7, 0xA8, 0x2D, 0x7A, 0x44, 0x64, 0xD3, 0x3F, 0x2C, 0x4E, 0xAA, 0x71, 0x48, 0x7A, 0xC9,  //
    0x17, 0xFF, 0x9E, 0x21, 0x36, 0x90, 0xC7, 0x82, 0xBC, 0x5D, 0x9A, 0x5B, 0xEE, 0x7F, 0x42, 0xEB,  //
    0x24, 0xF5, 0xDD, 0xF8, 0x7A, 0x77, 0x74, 0xE7, 0x3D, 0x70, 0x7C, 0x94, 0xDC, 0x84, 0xAD, 0x95,  //
    0x1E, 0x6A, 0xF0, 0x37, 0x52, 0x7B, 0x11, 0xD4, 0x62, 0xF5, 0x2B, 0xAA, 0xFC, 0x33, 0xBF, 0xAF,  //
    0x40, 0x56, 0x32, 0xD9, 0x0F, 0xD9, 0x5D, 0x97,                                                  //
    // row 2
    0x40, 0x56, 0x32, 0xD9, 0x0F, 0xD9, 0x5D, 0x97, 0x8E, 0x4A, 0xD0, 0xA9, 0xA7, 0xFF, 0x20, 0xCA,  //
    0x4C, 0x97, 0x9D, 0xBF, 0xB8, 0x3D, 0xB5, 0xBE, 0x0C, 0x5D, 0x24, 0x30, 0x9F, 0xCA, 0x6D, 0xBD,  //
    0x50, 0x14, 0x33, 0xDE, 0xF1, 0x78, 0x95, 0xAD, 0x0C, 0x3C, 0xFA, 0xF9, 0xF0, 0xF2, 0x10, 0xC9,  //
    0xF4, 0xDA, 0x06, 0xDB, 0xBF, 0x4E, 0x6F, 0xB3, 0x9E, 0x08, 0xD1, 0xAE, 0x59, 0x5E, 0xE8, 0xF0,  //
    0xC0, 0x90, 0x8F, 0xBB, 0x7C, 0x8E, 0x2B, 0x8E,                                                  //
    // row 3
    0xC0, 0x90, 0x8F, 0xBB, 0x7C, 0x8E, 0x2B, 0x8E, 0x80, 0x69, 0x26, 0x80, 0x08, 0xF8, 0x49, 0xE7,  //
    0x7D, 0x2D, 0x49, 0x54, 0xD0, 0x80, 0x40, 0xC1, 0xB6, 0xF2, 0xE6, 0x1B, 0x80, 0x5A, 0x36, 0xB4,  //
    0x42, 0xAE, 0x9C, 0x1C, 0xDA, 0x67, 0x05, 0xF6, 0x9B, 0x75, 0xF7, 0xE0, 0x14, 0x8D, 0xB5, 0x80,  //
    0xBF, 0x54, 0x98, 0xB9, 0xB7, 0x30, 0x5A, 0x88, 0x35, 0xD1, 0xFC, 0x97, 0x23, 0xD4, 0xC9, 0x88,  //
    0xE1, 0xD6, 0x31, 0x26, 0x5F, 0xBD, 0x40, 0x93,                                                  //
    // row 4
    0xE1, 0xD6, 0x31, 0x26, 0x5F, 0xBD, 0x40, 0x93, 0xDC, 0x68, 0x08, 0x99, 0x97, 0xAE, 0xAF, 0x8C,  //
    0xC3, 0x0E, 0x01, 0x16, 0x0E, 0x32, 0x06, 0xBA, 0xE0, 0x83, 0x01, 0xFA, 0xAB, 0x3E, 0x8F, 0xAC,  //
    0x5C, 0xD5, 0x9C, 0xB8, 0x46, 0x9C, 0x7D, 0x84, 0xF1, 0xC6, 0xFE, 0x5C, 0x9D, 0xA5, 0x4F, 0xB7,  //
    0x58, 0xB5, 0xB3, 0xDD, 0x0E, 0x28, 0xF1, 0xB0, 0x5F, 0x30, 0x3B, 0x56, 0x96, 0x45, 0xF4, 0xA1,  //
    0x03, 0xBC, 0x6E, 0x8A, 0xEF, 0xBD, 0xFE, 0xF8,                                                  //
};

// The second half of the data code of row 3, column 7 on OrangeRx receivers.
constexpr uint8_t orange_rx_code_tail[8] = {0x88, 0xE1, 0xD6, 0x31, 0x26, 0x5F, 0xBD, 0x40};

struct RegValue {
    uint8_t reg, value;
};
constexpr RegValue init_vals[] = {
    {0x03, 0x3F}, {0x06, 0x4A}, {0x12, 0x0A}, {0x1B, 0x55}, {0x1C, 0x05},
    {0x32, 0x3C}, {0x35, 0x14}, {0x01, 0x10}, {0x28, 0x02},
};
constexpr uint32_t INIT_PREAMBLE = 0x333304;
constexpr RegValue bind_vals[] = {{0x03, 0x3F}, {0x10, 0x4A}, {0x1E, 0x14}, {0x1F, 0x04}, {0x14, 0x02}};
// Rewrites registers 0x03, 0x10, 0x1E and 0x1F, which bind_vals also sets, so state 2 must write
// this table before the first data packet. The 0x2F in register 0x03 stands only until state 6
// puts in the model's power.
constexpr RegValue transfer_vals[] = {{0x03, 0x2F}, {0x10, 0xEA}, {0x1E, 0x00}, {0x1F, 0x00}};

constexpr uint8_t UNUSED = 0xFF;
constexpr uint8_t MAP_SLOTS = 7;
// Output channel (0-based) carried by each slot of packets A and B.
constexpr uint8_t ch_map7[2][MAP_SLOTS] = {{1, 5, 2, 3, 0, 4, 6}, {}};
// Together the rows carry channels 0 to 11 once per frame; the last slot of both packets stays
// empty.
constexpr uint8_t ch_map12[2][MAP_SLOTS] = {{1, 5, 2, 4, 6, 10, UNUSED}, {0, 7, 3, 8, 9, 11, UNUSED}};
// Channels 1, 2, 3 and 5 ride in both packets and so are refreshed twice per frame. Channels 10
// and 11 have no slot, which is why channel_map uses this table only up to 10 channels.
constexpr uint8_t ch_map14[2][MAP_SLOTS] = {{1, 5, 2, 3, 4, 6, 8}, {1, 5, 2, 3, 0, 7, 9}};

// Option slots (the table of names and values is the registry's).
enum Option { OPT_TELEMETRY, OPT_ORANGERX, OPT_HIGHSPEED, OPT_FLOG_FILTER };

constexpr unsigned DSMX_CHANNELS = DSMX_NUM_CHANNELS;
constexpr uint8_t BIND_RF_CHANNEL = 13;
constexpr int32_t BIND_WINDOW_MS = 2000;
constexpr uint16_t FIRST_DELAY = 10000;
constexpr uint8_t MIN_CHANNELS = 6, MAX_CHANNELS = 12;
constexpr unsigned DSM2_SURVEY = 10;
// Bounds the redraw loop, which could otherwise spin forever on a survey list holding one value
// throughout.
constexpr unsigned DSM2_MAX_DRAWS = 100;  // the second pick gives up drawing after this many tries

// Registers the callback reads.
enum : uint8_t {
    REG_TX_CFG = 0x03,
    REG_TX_IRQ_STATUS = 0x04,
    REG_TX_CTRL = 0x02,
    REG_RX_CTRL = 0x05,
    REG_RX_IRQ_STATUS = 0x07,
    REG_RX_COUNT = 0x09,
    REG_XACT_CFG = 0x0F,
};
constexpr uint8_t TX_DONE = 0x02;
constexpr uint8_t TX_ERROR_BITS = 0x22, TX_ERROR = 0x20;
constexpr uint8_t TX_GO = 0x80;
constexpr uint8_t RX_GO = 0x80;
constexpr uint8_t RX_DONE = 0x02;
constexpr uint8_t FRC_END = 0x20;
constexpr uint8_t TX_CFG_BITS = 0x28;
constexpr int TX_DONE_POLLS = 20, TX_DONE_POLLS_2 = 21, FRC_END_POLLS = 21;

struct DsmState {
    // Holds the outgoing packet until its second copy has been sent; receive_telemetry then
    // overwrites it, which is harmless because states 3 and 8 rebuild it before the next send.
    uint8_t packet[16];
    uint8_t channels[DSMX_CHANNELS];
    // Index of the channel to tune to next, not the current one: set_sop_data_crc uses it and then
    // advances it. The same goes for crcidx.
    uint8_t chidx;
    uint8_t crcidx;
    uint16_t crc;
    uint8_t sop_col, data_col;
    uint8_t model;
    uint8_t num_channels;
    // Set from the bind command until the sticks move; meanwhile data packets carry failsafe
    // positions for channels that have one enabled.
    uint8_t binding;
    uint8_t is_dsmx;
    uint16_t state;
    // Words 1 to 7 of the last telemetry packet; index 0 stays unused so that the index matches
    // the word's place in the packet.
    uint16_t pktTelem[8];
    // Top two BCD digits of the GPS altitude. They arrive in packet 0x17 and are kept for the next
    // packet 0x16, which carries the rest.
    uint8_t altitude;
};
static_assert(std::is_trivially_copyable_v<DsmState>);
DsmState st;

bool option_on(Option o)
{
    return Model.proto_opts[o] != 0;
}

void write_table(const RegValue *table, size_t count)
{
    for (size_t i = 0; i < count; i++)
        CYRF_WriteRegister(table[i].reg, table[i].value);
}

template <size_t N>
void write_table(const RegValue (&table)[N])
{
    write_table(table, N);
}

void write_startup_table()
{
    write_table(init_vals);
    CYRF_WritePreamble(INIT_PREAMBLE);
}

const uint8_t *pncode(unsigned row, unsigned col)
{
    // The data code copies 16 bytes from here, so its column may be at most 7: row 4, column 7
    // starts at byte 344 and ends exactly at the table's 360.
    return &pncodes[(row * PN_COLUMNS + col) * PN_CODE_LEN];
}

// The two picks must differ, since the two copies of a packet go out on one channel each and a
// repeated channel would lose that diversity.
void pick_dsm2_channels()
{
    uint8_t list[DSM2_SURVEY];
    CYRF_FindBestChannels(list, DSM2_SURVEY, 5, 3, 75);
    st.channels[0] = list[rand32() % DSM2_SURVEY];
    for (unsigned tries = 0; tries < DSM2_MAX_DRAWS; tries++) {
        st.channels[1] = list[rand32() % DSM2_SURVEY];
        if (st.channels[1] != st.channels[0])
            return;
    }
    // A survey whose picks all agree: any other channel of the band keeps
    // the pair distinct.
    st.channels[1] = static_cast<uint8_t>(st.channels[0] == 3 ? 4 : st.channels[0] - 1);
}

void put_be16(uint8_t *p, unsigned v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

// Needs crc, num_channels and is_dsmx in st, so initialize calls it last. The second checksum runs
// on from the first and also covers its two bytes, which must therefore be stored before the
// second loop. With the built-in id, bytes 0 to 7 add up to 1082, giving 1450 (0x05AA); adding
// 0x05, 0xAA and, for six DSM2 channels, 1 + 6 + 1 + 0 gives 1633 (0x0661).
void build_bind_packet()
{
    uint8_t *p = st.packet;
    put_be16(p, st.crc);
    p[2] = static_cast<uint8_t>(~cyrfmfg_id[2]);
    p[3] = static_cast<uint8_t>(~cyrfmfg_id[3] + st.model);
    memcpy(p + 4, p, 4);
    unsigned sum = 368;
    for (int i = 0; i < 8; i++)
        sum += p[i];
    put_be16(p + 8, sum);
    p[10] = 0x01;
    p[11] = st.num_channels;
    if (st.is_dsmx)
        p[12] = (st.num_channels >= 8 || option_on(OPT_TELEMETRY)) ? 0xB2 : 0xA2;
    else
        p[12] = st.num_channels < 8 ? 0x01 : 0x02;
    p[13] = 0x00;
    for (int i = 8; i < 14; i++)
        sum += p[i];
    put_be16(p + 14, sum);
}

// The limit of 7 must agree with two_packets in dsm2_cb: the second row of ch_map7 is all zeros
// and would fill a second packet with channel 0.
const uint8_t (*channel_map())[MAP_SLOTS]
{
    if (st.num_channels <= 7)
        return ch_map7;
    // With 11 or 12 channels the high-speed option has no effect, and ch_map12 is used.
    if (st.num_channels <= 10 && option_on(OPT_HIGHSPEED))
        return ch_map14;
    return ch_map12;
}

// Each slot is a big-endian word with the channel number above a 10-bit (DSM2) or 11-bit (DSMX)
// value. Channel 5 at centre is 5 << 10 | 512 = 0x1600 in DSM2 and 5 << 11 | 1024 = 0x2C00 in
// DSMX.
void build_data_packet(bool upper)
{
    const unsigned bits = st.is_dsmx ? 11 : 10;
    const int32_t full = 1 << bits;
    uint8_t *p = st.packet;
    if (st.is_dsmx) {
        p[0] = cyrfmfg_id[2];
        p[1] = static_cast<uint8_t>(cyrfmfg_id[3] + st.model);
    } else {
        p[0] = static_cast<uint8_t>(~cyrfmfg_id[2]);
        p[1] = static_cast<uint8_t>(~cyrfmfg_id[3] + st.model);
    }
    const uint8_t *map = channel_map()[upper ? 1 : 0];
    for (unsigned i = 0; i < MAP_SLOTS; i++) {
        const uint8_t ch = map[i];
        unsigned word = 0xFFFF;
        // The channel count is checked only for two-packet frames; with 7 channels or fewer all
        // seven slots are filled, so a 6-channel model still sends channel 6. Skipped slots go out
        // as 0xFFFF.
        if (ch != UNUSED && !(st.num_channels > 7 && ch >= st.num_channels)) {
            int32_t value;
            // The failsafe setting is a percentage of a third of the range around the centre: -100
            // in DSMX gives 1024 - 682 = 342.
            if (st.binding && (Model.limits[ch].flags & CH_FAILSAFE_EN))
                value = full / 2 + Model.limits[ch].failsafe * (full / 3) / 100;
            else
                value = PROTOCOL_ScaleChannelWide(ch, full / 3, full / 2);
            // Without this clamp an extreme mixer value would spill into the channel bits above
            // it: 2048 in DSMX would read as the next channel at 0.
            if (value < 0)
                value = 0;
            else if (value > full - 1)
                value = full - 1;
            // The highest word possible is 11 << 11 | 2047 = 24575, so bit 15 is free to mark the
            // second packet.
            word = static_cast<unsigned>(value) | (unsigned{ch} << bits);
            if (upper && i == 0)
                word |= 0x8000;
        }
        put_be16(p + 2 + 2 * i, word);
    }
}

// Next RF channel, CRC seed, start-of-packet and data codes.
void set_sop_data_crc()
{
    const uint8_t ch = st.channels[st.chidx];
    // DSMX channels start at 3, so the subtraction cannot wrap. Channel 27 uses row 0 in DSMX and
    // row 2 in DSM2.
    const unsigned row = st.is_dsmx ? (ch - 2u) % 5 : ch % 5u;
    CYRF_ConfigRFChannel(ch);
    // The seed alternates with its complement on every call. DSM2 thus ties one seed to each of
    // its two channels, while in DSMX the odd count of 23 gives a channel the other seed on each
    // round.
    CYRF_ConfigCRCSeed(st.crcidx ? static_cast<uint16_t>(~st.crc) : st.crc);
    CYRF_ConfigSOPCode(pncode(row, st.sop_col));
    uint8_t code[16];
    memcpy(code, pncode(row, st.data_col), sizeof code);
    if (row == 3 && st.data_col == 7 && option_on(OPT_ORANGERX))
        memcpy(code + 8, orange_rx_code_tail, sizeof orange_rx_code_tail);
    CYRF_ConfigDataCode(code, sizeof code);
    // Advances only after the settings above are written. State 2 zeroes both indices first, so
    // the first copy uses channels[0] with the plain seed.
    st.chidx = st.is_dsmx ? static_cast<uint8_t>((st.chidx + 1) % DSMX_CHANNELS) : st.chidx ^ 1;
    st.crcidx ^= 1;
}

// The number of reads is limited so that a transmission that never ends cannot hang the timer
// callback. The last status goes out through `last`, which may be null, for the caller's error
// check.
bool poll_tx_done(int polls, uint8_t *last)
{
    uint8_t v = 0;
    for (int i = 0; i < polls; i++) {
        v = CYRF_ReadRegister(REG_TX_IRQ_STATUS);
        if (v & TX_DONE)
            break;
    }
    if (last)
        *last = v;
    return v & TX_DONE;
}

// ---- Telemetry ----

uint32_t bcd(uint32_t v, unsigned digits)
{
    // Takes the lowest digit first: 0x1234 with 4 digits becomes 4 + 30 + 200 + 1000. Nibbles
    // above 9 are not rejected but count with their value, so 0xF adds 15 times its place.
    uint32_t out = 0, scale = 1;
    for (unsigned i = 0; i < digits; i++) {
        out += (v & 0xF) * scale;
        v >>= 4;
        scale *= 10;
    }
    return out;
}

// A coordinate of four bytes: degrees in BCD in the last, minutes × 10000
// in BCD in the other three; in thousandths of an arc-second.
int32_t coordinate(const uint8_t *p)
{
    // One minute is 10000 in the packet and 60000 in the result, hence the factor 6. Bytes 00 50
    // 34 12 mean 12 degrees and 34.5 minutes: 43200000 + 345000 * 6 = 45270000.
    const uint32_t minutes = bcd((uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0], 6);
    return static_cast<int32_t>(bcd(p[3], 2) * 3600000u + minutes * 6u);
}

// Ids taken word by word from the packet; a word of 0xFFFF is left alone.
void store_words(unsigned first_id, unsigned count)
{
    // Starts at 1 because word 0 holds the packet type. The telemetry ids must follow each other
    // in the order of the words.
    for (unsigned w = 1; w <= count; w++) {
        if (st.pktTelem[w] != 0xFFFF)
            TELEMETRY_SetValue(first_id + w - 1, st.pktTelem[w]);
    }
}

// Flight-log packets that do not continue the stored counts plausibly.
bool flight_log_plausible()
{
    const uint16_t *w = st.pktTelem;
    // This also turns away 0xFFFF, the mark of a missing word.
    if (w[6] > 15)
        return false;
    // A rise in the hold count accepts the packet without looking at the other counters.
    if (Telemetry.value[TELEM_DSM_FLOG_HOLDS] < w[6])
        return true;
    for (unsigned i = 1; i <= 4; i++) {
        // Only upward jumps are limited: with 100 stored, 610 passes and 611 rejects the packet.
        // Missing fade words are exempt, but the frame loss below is not.
        if (w[i] != 0xFFFF && w[i] > Telemetry.value[TELEM_DSM_FLOG_FADESA + i - 1] + 510)
            return false;
    }
    return w[5] <= Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS] + 510;
}

void parse_telemetry(const uint8_t *pkt)
{
    const uint8_t type = pkt[0];
    // These types send their words low byte first, the others high byte first. The GPS cases also
    // read pkt directly, where this swap plays no part.
    const bool little = (type >= 0x15 && type <= 0x18) || type == 0x34;
    for (unsigned w = 1; w <= 7; w++) {
        const uint8_t a = pkt[2 * w], b = pkt[2 * w + 1];
        st.pktTelem[w] = little ? static_cast<uint16_t>(a | (b << 8)) : static_cast<uint16_t>((a << 8) | b);
    }
    const uint16_t *w = st.pktTelem;
    switch (type) {
    case 0x03: store_words(TELEM_DSM_AMPS1, 1); break;
    case 0x11: store_words(TELEM_DSM_AIRSPEED, 1); break;
    case 0x12: store_words(TELEM_DSM_ALTITUDE, 2); break;
    case 0x14: store_words(TELEM_DSM_GFORCE_X, 7); break;
    case 0x40: store_words(TELEM_DSM_VARIO_ALTITUDE, 7); break;
    case 0x7F:
    case 0xFF:
        if (!option_on(OPT_FLOG_FILTER) || flight_log_plausible())
            store_words(TELEM_DSM_FLOG_FADESA, 7);
        break;
    case 0x7E:
    case 0xFE:
        // Converts a period to revolutions per minute: 20000 gives 3000. Periods below 200 count
        // as no reading, which also keeps a zero from reaching the division.
        TELEMETRY_SetValue(TELEM_DSM_FLOG_RPM1, (w[1] == 0xFFFF || w[1] < 200) ? 0 : 60000000 / w[1]);
        TELEMETRY_SetValue(TELEM_DSM_FLOG_VOLT2, w[2]);
        // Fahrenheit to whole degrees Celsius: 212 gives (1060 - 160) / 9 = 100. The value 0x7FFF
        // is stored as 0.
        TELEMETRY_SetValue(TELEM_DSM_FLOG_TEMP1, w[3] == 0x7FFF ? 0 : (int32_t{w[3]} * 5 - 160) / 9);
        break;
    case 0x16: {
        // Joins the kept top digits with the four sent here and leaves the last two at zero: 0x01
        // and 0x2345 form 0x01234500, or 1234500. Until a packet 0x17 has arrived the top digits
        // are zero.
        const uint32_t alt = bcd((uint32_t{st.altitude} << 24) | (uint32_t{w[1]} << 8), 8);
        Telemetry.gps.altitude = (pkt[15] & 0x80) ? -static_cast<int32_t>(alt) : static_cast<int32_t>(alt);
        const int32_t lat = coordinate(pkt + 4);
        Telemetry.gps.latitude = (pkt[15] & 0x01) ? lat : -lat;
        int32_t lon = coordinate(pkt + 8);
        // Two BCD digits reach only 99 degrees, so this flag adds another 100 (100 * 3600000). It
        // must be added before the sign is applied.
        if (pkt[15] & 0x04)
            lon += 360000000;
        Telemetry.gps.longitude = (pkt[15] & 0x02) ? lon : -lon;
        Telemetry.gps.heading = static_cast<uint16_t>(bcd(w[6], 4));
        for (unsigned id : {TELEM_GPS_ALT, TELEM_GPS_LAT, TELEM_GPS_LONG, TELEM_GPS_HEADING})
            TELEMETRY_SetUpdated(id);
        break;
    }
    case 0x17:
        // The factor 5556 / 108 = 51.44 takes tenths of a knot to millimetres per second: 100
        // becomes 5144. Multiplying first keeps the precision, and even the largest input stays
        // within 32 bits.
        Telemetry.gps.velocity = static_cast<int32_t>(bcd(w[1], 4) * 5556 / 4 / 27);
        // Hours, minutes and seconds sit at bits 12, 6 and 0; the date bits above them stay zero.
        Telemetry.gps.time = (bcd(pkt[7], 2) << 12) | (bcd(pkt[6], 2) << 6) | bcd(pkt[5], 2);
        Telemetry.gps.satcount = static_cast<uint8_t>(bcd(pkt[8], 2));
        st.altitude = pkt[9];
        for (unsigned id : {TELEM_GPS_SPEED, TELEM_GPS_TIME, TELEM_GPS_SATCOUNT})
            TELEMETRY_SetUpdated(id);
        break;
    default: break;
    }
}

void receive_telemetry()
{
    uint8_t status = CYRF_ReadRegister(REG_RX_IRQ_STATUS);
    // When bit 1 is set without bit 0, a second read is merged in, so that an error bit that
    // appears slightly later still rejects the packet below.
    if ((status & 0x03) == 0x02)
        status |= CYRF_ReadRegister(REG_RX_IRQ_STATUS);
    if ((status & 0x07) != RX_DONE)
        return;
    CYRF_WriteRegister(REG_RX_IRQ_STATUS, 0x80);
    uint8_t len = CYRF_ReadRegister(REG_RX_COUNT);
    if (len > sizeof st.packet)
        len = sizeof st.packet;
    // Clears the bytes of the sent packet, so that after a short reception the parser sees zeros
    // instead of old transmit data.
    memset(st.packet, 0, sizeof st.packet);
    CYRF_ReadDataPacketLen(st.packet, len);
    parse_telemetry(st.packet);
}

// Leaves the channel, CRC seed and codes unset, so set_sop_data_crc must follow before the next
// packet, as it does in states 4 and 9.
void restart_transmitter()
{
    CYRF_Reset();
    write_startup_table();
    write_table(transfer_vals);
    CYRF_SetTxRxMode(TX_EN);
}

// The delays of a full frame add up to 22000 on every path. Half a frame is 1550 + 2460 + 1550 +
// 5440 = 11000 without telemetry and 1550 + 2460 + 1550 + 4840 + 600 = 11000 with it. A one-packet
// frame waits out the other half, through 16440 in state 6 or the extra 11000 after state 7. Keep
// these sums when changing a step.
uint16_t dsm2_cb()
{
    const bool telemetry = option_on(OPT_TELEMETRY);
    const bool two_packets = st.num_channels > 7;
    switch (st.state) {
    case 0:
        CYRF_WriteDataPacket(st.packet);
        st.state = 1;
        return 8500;
    case 1:
        CYRF_ReadRegister(REG_TX_IRQ_STATUS);
        st.state = 2;
        return 1500;
    case 2:
        write_table(transfer_vals);
        CYRF_SetTxRxMode(TX_EN);
        st.chidx = 0;
        st.crcidx = 0;
        set_sop_data_crc();
        st.state = 3;
        return 10000;
    case 3:
    case 8:
        // Checked before the packet is built, so the first packet after the sticks move already
        // carries live positions.
        if (st.binding && PROTOCOL_SticksMoved(0)) {
            PROTOCOL_SetBindState(0);
            st.binding = 0;
        }
        build_data_packet(st.state == 8);
        CYRF_WriteDataPacket(st.packet);
        st.state++;
        return 1550;
    case 4:
    case 9: {
        uint8_t last;
        poll_tx_done(TX_DONE_POLLS, &last);
        // An error without completion, or a go bit that is still set, means the transmission got
        // stuck. The restart comes before the retuning below because the reset would undo it.
        if (telemetry && ((last & TX_ERROR_BITS) == TX_ERROR || (CYRF_ReadRegister(REG_TX_CTRL) & TX_GO)))
            restart_transmitter();
        set_sop_data_crc();
        st.state++;
        return 2460;
    }
    case 5:
    case 10:
        CYRF_WriteDataPacket(st.packet);
        st.state++;
        return 1550;
    case 6:
    case 11:
        poll_tx_done(TX_DONE_POLLS_2, nullptr);
        // Written once per frame, so a changed power setting takes effect while running, and the
        // power value from transfer_vals is replaced, also after a restart.
        if (st.state == 6)
            CYRF_WriteRegister(REG_TX_CFG,
                               static_cast<uint8_t>(chip_power_level(Model.tx_power) | TX_CFG_BITS));
        if (!telemetry) {
            set_sop_data_crc();
            if (st.state == 11 || two_packets) {
                st.state = st.state == 11 ? 3 : 8;
                return 5440;
            }
            st.state = 3;
            return 16440;
        }
        // Listens on the channel and codes of the copy just sent; retuning waits until the receive
        // window has closed.
        CYRF_SetTxRxMode(RX_EN);
        CYRF_WriteRegister(REG_RX_CTRL, RX_GO);
        st.state++;
        return 4840;
    case 7:
    case 12:
        receive_telemetry();
        // With a single packet per frame the idle second half becomes another receive window: the
        // current reception is ended, with a limited wait for the chip to confirm, and the
        // receiver is started again for state 12 to read.
        if (st.state == 7 && !two_packets) {
            CYRF_WriteRegister(REG_XACT_CFG, CYRF_ReadRegister(REG_XACT_CFG) | FRC_END);
            for (int i = 0; i < FRC_END_POLLS; i++) {
                if (!(CYRF_ReadRegister(REG_XACT_CFG) & FRC_END))
                    break;
            }
            CYRF_WriteRegister(REG_RX_CTRL, RX_GO);
            st.state = 12;
            return 11000;
        }
        CYRF_SetTxRxMode(TX_EN);
        set_sop_data_crc();
        st.state = st.state == 7 ? 8 : 3;
        return 600;
    default: st.state = 2; return 1000;
    }
}

// A bind is a complete restart, so in DSM2 it also surveys and picks new channels. The identity is
// derived first because the DSMX channels and the bind packet depend on it.
void initialize(bool bind)
{
    CLOCK_StopTimer();
    const bool dsmx = Model.protocol == PROTOCOL_DSMX;
    st = {};
    st.is_dsmx = dsmx;
    CYRF_Reset();
    write_startup_table();
    const DsmIdentity ident = DSM_DeriveIdentity(cyrfmfg_id);
    if (dsmx)
        DSM_CalcDsmxChannels(ident.dsmx_seed, st.channels);
    else
        pick_dsm2_channels();
    st.crc = ident.crc;
    st.sop_col = ident.sop_col;
    st.data_col = ident.data_col;
    uint8_t n = Model.num_channels;
    st.num_channels = n < MIN_CHANNELS ? MIN_CHANNELS : n > MAX_CHANNELS ? MAX_CHANNELS : n;
    if (bind) {
        st.state = 0;
        PROTOCOL_SetBindState(BIND_WINDOW_MS);
        write_table(bind_vals);
        CYRF_ConfigRFChannel(BIND_RF_CHANNEL);
        uint8_t code[16];
        memcpy(code, pncode(0, 8), PN_CODE_LEN);
        // Both halves hold the same code, since the 8 bytes after column 8 belong to the next row.
        memcpy(code + PN_CODE_LEN, pncode(0, 8), PN_CODE_LEN);
        CYRF_ConfigDataCode(code, sizeof code);
        build_bind_packet();
        st.binding = 1;
    } else {
        st.state = 2;
    }
    CYRF_SetTxRxMode(TX_EN);
    CLOCK_StartTimer(FIRST_DELAY, dsm2_cb);
}

}  // namespace

// Crc, the PN-code columns and the DSMX hopping seed all follow from it.
const uint8_t DSM_BuiltinId[DSM_ID_LEN] = {0x5A, 0x31, 0xC6, 0x8E, 0x27, 0x93};

// The two columns add up to 7, so they always differ and data_col stays within the 0 to 7 that the
// 16-byte copy allows. For the built-in id the sum is 90 + 49 + 198 + 2 = 339, giving columns 3
// and 4.
DsmIdentity DSM_DeriveIdentity(const uint8_t *id)
{
    DsmIdentity d;
    d.crc = static_cast<uint16_t>(~((id[0] << 8) | id[1]));
    d.sop_col = static_cast<uint8_t>((id[0] + id[1] + id[2] + 2) & 7);
    d.data_col = static_cast<uint8_t>(7 - d.sop_col);
    d.dsmx_seed = ~((uint32_t{id[0]} << 24) | (uint32_t{id[1]} << 16) | (uint32_t{id[2]} << 8) | id[3]);
    return d;
}

// A linear-congruential generator seeded with the identity: channels of
// one parity, no repeats, at most 8 / 7 / 8 in the low, middle and high
// bands.
void DSM_CalcDsmxChannels(uint32_t seed, uint8_t *channels)
{
    // The order in which channels are accepted is the hop order, and `channels` needs room for
    // DSMX_NUM_CHANNELS entries. The arithmetic relies on wrapping at 32 bits.
    uint32_t x = seed;
    unsigned count = 0, band[3] = {};
    // The quotas add up to 23, the number of channels wanted, so the loop ends with every band
    // exactly full. Lowering one would keep it from ending.
    constexpr unsigned band_max[3] = {8, 7, 8};
    while (count < DSMX_NUM_CHANNELS) {
        x = x * 1664525u + 1013904223u;
        // Gives channels 3 to 75.
        const uint8_t c = static_cast<uint8_t>(((x >> 8) % 73) + 3);
        // Keeps channels whose parity is opposite to the seed's lowest bit: an even seed yields
        // odd channels.
        if (((c ^ seed) & 1) == 0)
            continue;
        bool seen = false;
        for (unsigned i = 0; i < count; i++)
            seen = seen || channels[i] == c;
        if (seen)
            continue;
        const unsigned b = c <= 27 ? 0 : c <= 51 ? 1 : 2;
        if (band[b] >= band_max[b])
            continue;
        band[b]++;
        channels[count++] = c;
    }
}

intptr_t DSM2_Cmds(ProtoCmds cmd)
{
    switch (cmd) {
    case PROTO_CMD_INIT: initialize(false); return 0;
    case PROTO_CMD_BIND: initialize(true); return 0;
    // Passes on the model's protocol because this handler serves both DSM2 and DSMX.
    default: return PROTOCOL_DefaultAnswer(Model.protocol, cmd);
    }
}
