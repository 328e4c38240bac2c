/*
 * Sends eight channels through a CC2500 radio chip, four to a packet, without listening for an
 * answer. initialize loads the trims and the id, sets the chip up and arms the timer; frsky1way_cb
 * then sends one packet per call and returns the delay to the next. When binding, st.state first
 * counts 200 bind packets, then it cycles through the five data states. The bind packets announce
 * the channel list, and the data packets carry the seed that picks their channel.
 */
#include "protocol/frsky1way_cc2500.h"

#include <type_traits>

#include "config/model.h"
#include "engine/mixer.h"
#include "platform/clock.h"
#include "protocol/chips/cc2500.h"
#include "protocol/frsky_cc2500.h"
#include "protocol/modules.h"
#include "protocol/txid.h"

namespace {

enum { OPT_FREQFINE, OPT_FREQCOARSE };

constexpr unsigned PACKET_LEN = 15;

enum State : uint8_t {
    BIND_END = 200,  // 0 .. 199: bind packets
    DATA_FIRST = 201,
    DATA_LAST = 205,
};

// Chip set-up: fixed values and the two frequency trims.
constexpr int COARSE_OFFSET = -99;  // the coarse register holds the trim minus 99
constexpr FrskyRegKind REG_FIXED = FRSKY_REG_FIXED, REG_FINE = FRSKY_REG_FINE, REG_COARSE = FRSKY_REG_COARSE;
// Register 0x0A, the channel, isn't in the table because the callback writes it before each
// packet.
constexpr FrskyRegInit init_regs[] = {
    {0x17, 0x0C, REG_FIXED}, {0x18, 0x18, REG_FIXED}, {0x06, 0xFF, REG_FIXED},  {0x07, 0x04, REG_FIXED},
    {0x08, 0x05, REG_FIXED}, {0x3E, 0xFE, REG_FIXED}, {0x0B, 0x08, REG_FIXED},  {0x0C, 0x00, REG_FINE},
    {0x0D, 0x5C, REG_FIXED}, {0x0E, 0x58, REG_FIXED}, {0x0F, 0x00, REG_COARSE}, {0x10, 0xAA, REG_FIXED},
    {0x11, 0x10, REG_FIXED}, {0x12, 0x93, REG_FIXED}, {0x13, 0x23, REG_FIXED},  {0x14, 0x7A, REG_FIXED},
    {0x15, 0x41, REG_FIXED}, {0x19, 0x16, REG_FIXED}, {0x1A, 0x6C, REG_FIXED},  {0x1B, 0x43, REG_FIXED},
    {0x1C, 0x40, REG_FIXED}, {0x1D, 0x91, REG_FIXED}, {0x21, 0x56, REG_FIXED},  {0x22, 0x10, REG_FIXED},
    {0x23, 0xA9, REG_FIXED}, {0x24, 0x0A, REG_FIXED}, {0x25, 0x00, REG_FIXED},  {0x26, 0x11, REG_FIXED},
    {0x29, 0x59, REG_FIXED}, {0x2C, 0x88, REG_FIXED}, {0x2D, 0x31, REG_FIXED},  {0x2E, 0x0B, REG_FIXED},
    {0x03, 0x07, REG_FIXED}, {0x09, 0x00, REG_FIXED},
};

// CRC-8, polynomial 0x07, most significant bit first.
uint8_t crc8(uint8_t start, const uint8_t *data, unsigned len)
{
    // A single byte 0x01 from start 0 gives 0x07; with no data the start value comes back.
    unsigned value = start;
    for (unsigned i = 0; i < len; i++) {
        value ^= data[i];
        for (int k = 0; k < 8; k++)
            value = ((value & 0x80) ? (value << 1) ^ 0x07 : value << 1) & 0xFF;
    }
    return static_cast<uint8_t>(value);
}

// Reflected CRC-8 (0x83, least significant bit first) from a mirrored start.
uint8_t crc8_le(uint8_t start, const uint8_t *data, unsigned len)
{
    unsigned value = 0;
    // Mirrors the start value: 0x6B becomes 0xD6.
    for (int b = 0; b < 8; b++)
        if (start & (1u << b))
            value |= 0x80u >> b;
    for (unsigned i = 0; i < len; i++) {
        value ^= data[i];
        for (int k = 0; k < 8; k++)
            value = (value >> 1) ^ ((value & 1) * 0x83u);
    }
    return static_cast<uint8_t>(value);
}

struct Frsky1wayState {
    uint8_t packet[PACKET_LEN];
    uint8_t state;
    uint16_t seed;
    uint16_t fixed_id;
    uint8_t crc;
    uint8_t num_channels;
    FrskyTrims trims;
};
static_assert(std::is_trivially_copyable_v<Frsky1wayState>);

Frsky1wayState st;

void frsky_init()
{
    CC2500_Reset();
    FRSKY_WriteSetup(init_regs, st.trims, COARSE_OFFSET);
    CC2500_SetTxRxMode(TX_EN);
    CC2500_SetPower(Model.tx_power);
    CC2500_Strobe(CC2500_SIDLE);
}

void build_bind_packet()
{
    uint8_t *p = st.packet;
    p[0] = 0x0E;
    p[1] = 0x03;
    p[2] = 0x01;
    p[3] = static_cast<uint8_t>(st.fixed_id);
    p[4] = static_cast<uint8_t>(st.fixed_id >> 8);
    unsigned k = (st.state % 10) * 5;
    p[5] = static_cast<uint8_t>(k);
    // Same formula as the callback's channel * 5 + 6, so the list names the channels the data
    // packets use. In state 3, k is 15 and the entries are 81, 86, 91, 96 and 101. Ten packets
    // cover all 50 channels, and 200 packets repeat the list 20 times.
    for (unsigned i = 0; i < 5; i++)
        p[6 + i] = static_cast<uint8_t>(5 * k + 6 + 5 * i);
    p[11] = p[12] = p[13] = 0;
    p[14] = crc8(0x93, p, 14);
}

void build_data_packet()
{
    uint8_t *p = st.packet;
    p[0] = 0x0E;
    p[1] = static_cast<uint8_t>(st.fixed_id);
    p[2] = static_cast<uint8_t>(st.fixed_id >> 8);
    p[3] = static_cast<uint8_t>(st.seed);
    p[4] = static_cast<uint8_t>(st.seed >> 8);
    // States 202 and 204 carry channels 5 to 8; 201, 203 and 205 carry 1 to 4, with 0x00 instead
    // of 0x0F in p[5] for 205.
    bool upper = st.state == 202 || st.state == 204;
    p[5] = st.state == DATA_LAST ? 0x00 : upper ? 0xF0 : 0x0F;
    unsigned first = upper ? 4 : 0;
    for (unsigned i = 0; i < 4; i++) {
        unsigned c = first + i;
        unsigned value = 2250;
        if (c < st.num_channels)
            value = static_cast<unsigned>(PROTOCOL_ScaleChannelWide(c, 600, 2250));
        p[6 + 2 * i] = static_cast<uint8_t>(value);
        p[7 + 2 * i] = static_cast<uint8_t>(value >> 8);
    }
    // Starts from the value derived from the id, unlike the fixed 0x93 of the bind packets.
    p[14] = crc8(st.crc, p, 14);
}

uint16_t frsky1way_cb()
{
    if (st.state < BIND_END) {
        build_bind_packet();
        CC2500_Strobe(CC2500_SIDLE);
        CC2500_WriteReg(0x0A, 0);
        CC2500_WriteData(st.packet, PACKET_LEN);
        st.state++;
        return 53460;
    }
    // No return here: the first data packet leaves in this same call.
    if (st.state == BIND_END) {
        st.state = DATA_FIRST;
        PROTOCOL_SetBindState(0);
    }
    // From 1 the seed runs 170, 28900, 674. Its low byte picks the channel: 170 gives channel 20
    // and register value 106. It has to advance before build_data_packet, which sends it.
    st.seed = static_cast<uint16_t>(st.seed * 170u % 30323u);
    unsigned channel = (st.seed & 0xFF) % 50;
    CC2500_Strobe(CC2500_SIDLE);
    FRSKY_ApplyFrequencyOptions(&st.trims, OPT_FREQFINE, OPT_FREQCOARSE, COARSE_OFFSET);
    CC2500_WriteReg(0x0A, static_cast<uint8_t>(channel * 5 + 6));
    build_data_packet();
    // The state moves on only after the packet is built, since it selects the channels sent. The
    // power setting is applied again once per five packets.
    if (st.state == DATA_LAST) {
        CC2500_SetPower(Model.tx_power);
        st.state = DATA_FIRST;
    } else {
        st.state++;
    }
    CC2500_WriteData(st.packet, PACKET_LEN);
    return 9006;
}

void initialize(bool bind)
{
    CLOCK_StopTimer();
    st = {};
    // The trims are loaded before frsky_init, which passes them to the chip set-up.
    st.trims.coarse = static_cast<int8_t>(PROTOCOL_Option(OPT_FREQCOARSE));
    st.trims.fine = static_cast<int8_t>(PROTOCOL_Option(OPT_FREQFINE));
    uint32_t id = PROTOCOL_DeriveTxId();
    st.fixed_id = static_cast<uint16_t>(id & 0x7FFF);
    // High byte first here, while the packets send the id low byte first.
    const uint8_t id_bytes[2] = {static_cast<uint8_t>((id >> 8) & 0x7F), static_cast<uint8_t>(st.fixed_id)};
    st.crc = crc8_le(0x6B, id_bytes, 2);
    st.num_channels = static_cast<uint8_t>(PROTOCOL_ChannelsToSend(PROTOCOL_FRSKY1WAY));
    frsky_init();
    // Must not be 0: the multiplication in the callback would then give 0 for ever, and with it a
    // single channel.
    st.seed = 1;
    if (bind) {
        PROTOCOL_SetBindState(-1);
        st.state = 0;
    } else {
        st.state = DATA_FIRST;
    }
    CLOCK_StartTimer(10000, frsky1way_cb);
}

}  // namespace

intptr_t FRSKY1WAY_Cmds(ProtoCmds cmd)
{
    switch (cmd) {
    case PROTO_CMD_INIT: initialize(false); return 0;
    case PROTO_CMD_BIND: initialize(true); return 0;
    default: return PROTOCOL_DefaultAnswer(PROTOCOL_FRSKY1WAY, cmd);
    }
}
