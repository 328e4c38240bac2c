/*
 * Runs a FrSky link on the CC2500 as a state machine driven by a timer callback. initialize()
 * clears the shared state, derives id and hop step, calibrates the channels and starts the timer;
 * frskyx_cb() then sends fifty bind packets if asked and goes on to a repeating cycle of send,
 * switch to receive, listen and read. Each data packet carries eight channel words plus the
 * sequence numbers that FRSKYX_CheckTelemetry() updates from the answers. Calibration must finish
 * before the first callback, because hopping only restores the stored values.
 */
#include "protocol/frskyx_cc2500.h"

#include <type_traits>

#include "config/model.h"
#include "engine/misc.h"
#include "engine/mixer.h"
#include "platform/clock.h"
#include "platform/stubs.h"
#include "protocol/chips/cc2500.h"
#include "protocol/frsky_cc2500.h"
#include "protocol/modules.h"
#include "protocol/txid.h"
#include "telemetry/telemetry.h"

namespace {

enum { OPT_FAILSAFE, OPT_AD2GAIN, OPT_FREQFINE, OPT_FORMAT, OPT_RSSICHAN };
enum { FAILSAFE_HOLD, FAILSAFE_NOPULSE, FAILSAFE_RX };
enum { FORMAT_FCC, FORMAT_EU };
enum { RSSICHAN_NONE, RSSICHAN_LAST };

constexpr unsigned NUM_HOPS = 47;
constexpr unsigned BIND_CHANNEL_INDEX = 47;  // calData entry of the bind channel (0)
constexpr uint8_t SEQ_RESYNC = 8;            // seq_rx_expected: resynchronise; seq_tx_send: not started

enum State : uint8_t {
    BIND_END = 50,
    DATA_SEND = 51,
    DATA_RX_MODE = 52,
    DATA_RX_START = 53,
    DATA_RX_READ = 54,
};

constexpr uint8_t hop_data[NUM_HOPS] = {
    0x02, 0xD4, 0xBB, 0xA2, 0x89, 0x70, 0x57, 0x3E, 0x25, 0x0C, 0xDE, 0xC5, 0xAC, 0x93, 0x7A, 0x61,
    0x48, 0x2F, 0x16, 0xE8, 0xCF, 0xB6, 0x9D, 0x84, 0x6B, 0x52, 0x39, 0x20, 0x07, 0xD9, 0xC0, 0xA7,
    0x8E, 0x75, 0x5C, 0x43, 0x2A, 0x11, 0xE3, 0xCA, 0xB1, 0x98, 0x7F, 0x66, 0x4D, 0x34, 0x1B,
};

// Hop table entry i; the bind packets' last group reaches past the table,
// where the bind channel (0) stands in.
constexpr uint8_t hop_channel(unsigned i)
{
    return i < NUM_HOPS ? hop_data[i] : 0;
}

// Reflected CCITT polynomial table, used with the unreflected update.
constexpr std::array<uint16_t, 256> make_crc_table()
{
    std::array<uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; i++) {
        uint16_t c = static_cast<uint16_t>(i);
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0x8408) : static_cast<uint16_t>(c >> 1);
        t[i] = c;
    }
    return t;
}
constexpr std::array<uint16_t, 256> CRCTable = make_crc_table();
static_assert(CRCTable[1] == 0x1189);

constexpr uint16_t packet_crc(const uint8_t *data, unsigned len)
{
    uint16_t crc = 0;
    for (unsigned i = 0; i < len; i++)
        crc = static_cast<uint16_t>((crc << 8) ^ CRCTable[((crc >> 8) ^ data[i]) & 0xFF]);
    return crc;
}

struct RegInit {
    uint8_t reg, fcc, eu;
};
constexpr RegInit init_data[] = {
    {0x02, 0x06, 0x06}, {0x00, 0x06, 0x06}, {0x17, 0x0C, 0x0E}, {0x18, 0x18, 0x18}, {0x06, 0x1E, 0x23},
    {0x07, 0x04, 0x04}, {0x08, 0x01, 0x01}, {0x3E, 0xFF, 0xFF}, {0x0B, 0x0A, 0x08}, {0x0C, 0x00, 0x00},
    {0x0D, 0x5C, 0x5C}, {0x0E, 0x76, 0x80}, {0x0F, 0x27, 0x00}, {0x10, 0x7B, 0x7B}, {0x11, 0x61, 0xF8},
    {0x12, 0x13, 0x03}, {0x13, 0x23, 0x23}, {0x14, 0x7A, 0x7A}, {0x15, 0x51, 0x53},
};
static_assert(std::size(init_data) == 19);

struct RegValue {
    uint8_t reg, value;
};
constexpr RegValue init_data_shared[] = {
    {0x19, 0x16}, {0x1A, 0x6C}, {0x1B, 0x43}, {0x1C, 0x40}, {0x1D, 0x91}, {0x21, 0x56},
    {0x22, 0x10}, {0x23, 0xA9}, {0x24, 0x0A}, {0x25, 0x00}, {0x26, 0x11}, {0x29, 0x59},
    {0x2C, 0x88}, {0x2D, 0x31}, {0x2E, 0x0B}, {0x03, 0x07}, {0x09, 0x00},
};
static_assert(std::size(init_data_shared) == 17);

using TelemPacket = std::array<uint8_t, FRSKYX_TELEM_LEN>;

// One replayed telemetry packet: even entries carry RSSI in byte 4 (bit 7
// set), odd ones voltage 1 (0x2D); entry 0 asks for a resynchronisation,
// the others acknowledge the sequence in turn.
constexpr TelemPacket make_telem_test(unsigned i)
{
    TelemPacket p{};
    p[0] = 0x0E;
    p[3] = 0x02;
    p[4] = (i % 2 == 0) ? static_cast<uint8_t>(0x80 | (40 + 3 * i)) : 0x2D;
    // Entry 1 gives 0x10 and entry 2 gives 0x21. The low digit is the number the parser expects
    // next, so a replay in order advances seq_rx_expected at each entry after the first.
    p[5] = i == 0 ? SEQ_RESYNC : static_cast<uint8_t>(((i & 3) << 4) | ((i - 1) & 3));
    // hub data: a frame header, a value id and two value bytes
    p[6] = 0x05;
    p[7] = 0x5E;
    p[8] = 0x02;
    p[9] = static_cast<uint8_t>(20 + i);
    p[10] = 0x00;
    p[11] = 0x5E;
    p[12] = 0x00;
    // The sum covers bytes 3 to 12 only, so the id can be filled into bytes 1 and 2 at replay time
    // without spoiling it.
    uint16_t crc = packet_crc(&p[3], 10);
    p[13] = static_cast<uint8_t>(crc >> 8);
    p[14] = static_cast<uint8_t>(crc);
    p[15] = static_cast<uint8_t>(0xA0 + 2 * i);  // -96 .. -60
    p[16] = static_cast<uint8_t>(0x80 | (100 + i));
    return p;
}

constexpr std::array<TelemPacket, FRSKYX_TELEM_TEST_COUNT> make_telem_tests()
{
    std::array<TelemPacket, FRSKYX_TELEM_TEST_COUNT> t{};
    for (unsigned i = 0; i < t.size(); i++)
        t[i] = make_telem_test(i);
    return t;
}

constexpr unsigned MAX_PACKET = 33;

struct FrskyxState {
    uint8_t packet[MAX_PACKET];
    uint8_t rx[FRSKYX_TELEM_LEN];
    uint8_t calData[NUM_HOPS + 1][3];
    uint16_t fixed_id;
    uint16_t failsafe_count;
    uint8_t packet_size;
    uint8_t num_channels;
    uint8_t channr;
    uint8_t chanskip;
    // chanskip split up for the packet: ctr is the remainder and counter_rst the quotient of a
    // division by 4.
    uint8_t ctr;
    uint8_t counter_rst;
    FrskyTrims trims;  // the fine trim only: the module has no coarse option
    uint8_t seq_rx_expected;
    uint8_t seq_tx_send;
    uint8_t state;
    uint8_t chan_offset;
    uint8_t FS_flag;
    uint8_t failsafe_chan;
    uint8_t telem_idx;
};
static_assert(std::is_trivially_copyable_v<FrskyxState>);

FrskyxState st;

void frskyX_init()
{
    CC2500_Reset();
    bool eu = PROTOCOL_Option(OPT_FORMAT) == FORMAT_EU;
    for (const RegInit &r : init_data)
        CC2500_WriteReg(r.reg, eu ? r.eu : r.fcc);
    for (const RegValue &r : init_data_shared)
        CC2500_WriteReg(r.reg, r.value);
    CC2500_WriteReg(0x0C, static_cast<uint8_t>(st.trims.fine));
    CC2500_Strobe(CC2500_SIDLE);
    for (unsigned i = 0; i <= NUM_HOPS; i++) {
        CC2500_Strobe(CC2500_SIDLE);
        CC2500_WriteReg(0x0A, hop_channel(i));
        CC2500_Strobe(CC2500_SCAL);
        // The calibration started above needs time to finish; reading sooner could store values of
        // a synthesiser that has not settled.
        _usleep(900);
        for (unsigned k = 0; k < 3; k++)
            st.calData[i][k] = CC2500_ReadReg(static_cast<uint8_t>(0x23 + k));
    }
}

void initialize_data(bool bind)
{
    CC2500_WriteReg(0x0C, static_cast<uint8_t>(st.trims.fine));
    // Turns off the chip's automatic calibration, which init_data had enabled, so the values
    // set_start() restores stay in force.
    CC2500_WriteReg(0x18, 0x08);
    // The address the chip compares with the byte after the length: 0x03 as in bind packets, the
    // low id byte as in data packets. Register 0x07 below switches the comparison on.
    CC2500_WriteReg(0x09, bind ? 0x03 : static_cast<uint8_t>(st.fixed_id));
    CC2500_WriteReg(0x07, 0x05);
}

void set_start(unsigned i)
{
    CC2500_Strobe(CC2500_SIDLE);
    for (unsigned k = 0; k < 3; k++)
        CC2500_WriteReg(static_cast<uint8_t>(0x23 + k), st.calData[i][k]);
    CC2500_WriteReg(0x0A, hop_channel(i));
}

void put_crc()
{
    unsigned n = st.packet_size;
    // A packet of 30 bytes sums 25 bytes, 3 to 27, and keeps the result in 28 and 29, high byte
    // first.
    uint16_t crc = packet_crc(&st.packet[3], n - 5);  // bytes 3 .. n - 3
    st.packet[n - 2] = static_cast<uint8_t>(crc >> 8);
    st.packet[n - 1] = static_cast<uint8_t>(crc);
}

void frskyX_build_bind_packet()
{
    uint8_t *p = st.packet;
    for (unsigned i = 0; i < st.packet_size; i++)
        p[i] = 0;
    p[0] = static_cast<uint8_t>(st.packet_size - 1);
    p[1] = 0x03;
    p[2] = 0x01;
    p[3] = static_cast<uint8_t>(st.fixed_id);
    p[4] = static_cast<uint8_t>(st.fixed_id >> 8);
    // States 0 to 49 give the start entries 0, 5 and so on up to 45, so the hop table goes out
    // five times in groups of five. The last group holds entries 45 and 46 and three zeros.
    unsigned k = (st.state % 10) * 5;
    p[5] = static_cast<uint8_t>(k);
    for (unsigned i = 0; i < 5; i++)
        p[6 + i] = hop_channel(k + i);
    p[11] = 0x02;
    p[12] = 0x10;
    put_crc();
}

// The 12-bit word of channel ch (0..15), live or as a failsafe word.
uint16_t scaleForPXX(unsigned ch, bool failsafe)
{
    unsigned num = st.num_channels;
    if (ch >= num) {
        // With eight outputs, slot 8 repeats channel 0 and slot 9 channel 1, raised by 2048 to
        // mark the upper half. Slots end at 15, so the call nests once at most.
        if (ch >= 8 && !failsafe)
            return static_cast<uint16_t>(scaleForPXX(ch - 8, false) + 2048);
        return ch < 8 ? 1024 : 3072;
    }
    int32_t input;
    if (failsafe) {
        const Limit &limit = Model.limits[ch];
        if (!(limit.flags & CH_FAILSAFE_EN)) {
            // Computed words are clamped to 1..2046 below, which leaves 2047 free for hold and 0
            // for no pulses, or 4095 and 2048 in the upper half.
            if (PROTOCOL_Option(OPT_FAILSAFE) == FAILSAFE_HOLD)
                return ch < 8 ? 2047 : 4095;
            return ch < 8 ? 0 : 2048;
        }
        input = limit.failsafe * 100;
    } else {
        input = Channels[ch];
    }
    // An input of 10000 gives 751 + 1024 = 1775, and -10000 gives 273. The product is 64 bits wide
    // so that a large input cannot overflow it.
    int32_t value;
    // The last output can carry the received RSSI instead of its mixer value: 60 becomes 1260,
    // while 98 or more runs into the upper clamp.
    if (!failsafe && PROTOCOL_Option(OPT_RSSICHAN) == RSSICHAN_LAST && ch == num - 1)
        value = Telemetry.value[TELEM_FRSKY_RSSI] * 21;
    else
        value = static_cast<int32_t>(static_cast<int64_t>(input) * 751 / 10000) + 1024;
    if (value < 1)
        value = 1;
    if (value > 2046)
        value = 2046;
    return static_cast<uint16_t>(value + (ch >= 8 ? 2048 : 0));
}

// Failsafe progress before a data packet: a new round starts on a packet
// of channels 1..8 after more than 64 packets, one channel per packet. The
// channel count is at most 16, so failsafe_chan stays inside the outputs.
void update_failsafe()
{
    unsigned last = st.num_channels < 16u ? st.num_channels : 16u;
    if (st.FS_flag == 0 && st.failsafe_count > 64 && st.chan_offset == 0 &&
        PROTOCOL_Option(OPT_FAILSAFE) != FAILSAFE_RX) {
        st.FS_flag = 0x10;
        st.failsafe_chan = 0;
    } else if (st.FS_flag && st.failsafe_chan + 1u < last) {
        // The low digit steps 0, 2, 4 up to 14 and wraps, so the flag runs from 0x10 to 0x1E and
        // is back at 0x10 for channel 8.
        st.FS_flag = static_cast<uint8_t>(((st.FS_flag + 2) & 0x0F) | 0x10);
        st.failsafe_chan++;
    } else if (st.FS_flag) {
        st.FS_flag = 0;
        st.failsafe_count = 0;
    }
    st.failsafe_count++;
}

void frskyX_data_frame()
{
    update_failsafe();
    uint8_t *p = st.packet;
    for (unsigned i = 0; i < st.packet_size; i++)
        p[i] = 0;
    p[0] = static_cast<uint8_t>(st.packet_size - 1);
    p[1] = static_cast<uint8_t>(st.fixed_id);
    p[2] = static_cast<uint8_t>(st.fixed_id >> 8);
    p[3] = 0x02;
    p[4] = static_cast<uint8_t>((st.ctr << 6) + st.channr);
    p[5] = st.counter_rst;
    p[6] = 0x10;
    p[7] = st.FS_flag;
    p[8] = 0;
    // The failsafe word replaces the live word in one slot of the half being sent. Channel 8,
    // whose turn comes while chan_offset is 0, lands in slot 0; its word still carries the 2048 of
    // the upper half.
    unsigned fs_slot = (st.failsafe_chan & 7) | st.chan_offset;
    for (unsigned i = 0; i < 8; i += 2) {
        unsigned ch = st.chan_offset + i;
        uint16_t a =
            (st.FS_flag && ch == fs_slot) ? scaleForPXX(st.failsafe_chan, true) : scaleForPXX(ch, false);
        uint16_t b = (st.FS_flag && ch + 1 == fs_slot) ? scaleForPXX(st.failsafe_chan, true)
                                                       : scaleForPXX(ch + 1, false);
        // Two 12-bit words fill three bytes, low bits first: 0x123 and 0xABC become 0x23, 0xC1,
        // 0xAB.
        uint8_t *w = &p[9 + 3 * (i / 2)];
        w[0] = static_cast<uint8_t>(a);
        w[1] = static_cast<uint8_t>(((a >> 8) & 0x0F) | ((b & 0x0F) << 4));
        w[2] = static_cast<uint8_t>(b >> 4);
    }
    // Starts as 0x08. After a resynchronisation the next packet carries 0x81, since seq_tx_send
    // steps once more before that packet is built.
    p[21] = static_cast<uint8_t>((st.seq_rx_expected << 4) | st.seq_tx_send);
    put_crc();
    st.chan_offset ^= 8;
}

void receive_telemetry()
{
    // The chip's count is only believed as far as the buffer reaches. Without
    // a receiver on the air, the next test packet is replayed as well.
    if (!FRSKY_ReceiveTelemetry(st.rx, sizeof st.rx, FRSKYX_CheckTelemetry,
                                FRSKYX_TelemTest[st.telem_idx].data(), FRSKYX_TELEM_LEN, st.fixed_id))
        return;
    st.telem_idx = static_cast<uint8_t>((st.telem_idx + 1) % FRSKYX_TELEM_TEST_COUNT);
}

void send_packet()
{
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_WriteData(st.packet, static_cast<uint8_t>(st.packet[0] + 1));
}

uint16_t frskyx_cb()
{
    if (st.state < BIND_END) {
        set_start(BIND_CHANNEL_INDEX);
        CC2500_SetPower(Model.tx_power);
        CC2500_Strobe(CC2500_SFRX);
        frskyX_build_bind_packet();
        send_packet();
        st.state++;
        return 90;
    }
    switch (st.state) {
    case BIND_END:
        PROTOCOL_SetBindState(0);
        initialize_data(false);
        st.channr = 0;
        st.state = DATA_SEND;
        return 1;
    case DATA_SEND:
        FRSKY_ApplyFrequencyOptions(&st.trims, OPT_FREQFINE, -1, 0);
        CC2500_SetTxRxMode(TX_EN);
        set_start(st.channr);
        CC2500_SetPower(Model.tx_power);
        CC2500_Strobe(CC2500_SFRX);
        frskyX_data_frame();
        send_packet();
        // The new channel takes effect at the next set_start(), so the listening slot stays on the
        // channel just used for sending. The step is 1 to 46 and 47 is prime, so all 47 channels
        // are visited before one repeats.
        st.channr = static_cast<uint8_t>((st.channr + st.chanskip) % NUM_HOPS);
        st.state = DATA_RX_MODE;
        // The four returns, 52, 2, 31 and 5, make a cycle of 90 timer units, the same spacing as
        // between bind packets.
        return 52;
    case DATA_RX_MODE:
        CC2500_SetTxRxMode(RX_EN);
        CC2500_Strobe(CC2500_SIDLE);
        st.state = DATA_RX_START;
        return 2;
    case DATA_RX_START:
        CC2500_Strobe(CC2500_SRX);
        st.state = DATA_RX_READ;
        return 31;
    case DATA_RX_READ:
        receive_telemetry();
        // Steps once per cycle, answered or not, as soon as a resynchronisation has taken it off
        // SEQ_RESYNC.
        if (st.seq_tx_send != SEQ_RESYNC)
            st.seq_tx_send = (st.seq_tx_send + 1) & 3;
        st.state = DATA_SEND;
        return 5;
    default: return 0;
    }
}

void initialize(bool bind)
{
    // The callback works on st, so the timer has to stop before st is cleared.
    CLOCK_StopTimer();
    st = {};
    st.trims.fine = static_cast<int8_t>(PROTOCOL_Option(OPT_FREQFINE));
    st.packet_size = PROTOCOL_Option(OPT_FORMAT) == FORMAT_EU ? 33 : 30;
    uint32_t id = PROTOCOL_DeriveTxId();
    st.fixed_id = static_cast<uint16_t>(id);
    st.num_channels = static_cast<uint8_t>(PROTOCOL_ChannelsToSend(PROTOCOL_FRSKYX));
    st.seq_tx_send = SEQ_RESYNC;

    uint32_t hop_state = id;
    do {
        st.chanskip = static_cast<uint8_t>((rand32_r(&hop_state, 0) & 0xFEFEFEFEu) % NUM_HOPS);
    } while (st.chanskip == 0);
    while ((st.chanskip - st.ctr) % 4 != 0)
        st.ctr = (st.ctr + 1) % 4;
    // A step of 23 gives ctr 3 and counter_rst 5, and 5 * 4 + 3 leads back to 23.
    st.counter_rst = static_cast<uint8_t>((st.chanskip - st.ctr) / 4);

    frskyX_init();
    CC2500_SetTxRxMode(TX_EN);
    if (bind) {
        PROTOCOL_SetBindState(-1);
        st.state = 0;
        initialize_data(true);
    } else {
        st.state = DATA_SEND;
        initialize_data(false);
    }
    CLOCK_StartTimer(100, frskyx_cb);
}

}  // namespace

const std::array<TelemPacket, FRSKYX_TELEM_TEST_COUNT> FRSKYX_TelemTest = make_telem_tests();

void FRSKYX_CheckTelemetry(const uint8_t *packet, unsigned len)
{
    if (len != FRSKYX_TELEM_LEN || packet[0] != 0x0E || packet[1] != static_cast<uint8_t>(st.fixed_id) ||
        packet[2] != static_cast<uint8_t>(st.fixed_id >> 8))
        return;
    uint16_t crc = packet_crc(&packet[3], 10);
    if (packet[13] != static_cast<uint8_t>(crc >> 8) || packet[14] != static_cast<uint8_t>(crc))
        return;
    if (packet[4] & 0x80)
        TELEMETRY_SetValue(TELEM_FRSKY_RSSI, packet[4] & 0x7F);
    else
        TELEMETRY_SetValue(TELEM_FRSKY_VOLT1, packet[4] * 10);
    TELEMETRY_SetValue(TELEM_FRSKY_LQI, packet[len - 1] & 0x7F);
    // The chip appends two status bytes, signal strength and link quality. Strength is signed and
    // in half-dB steps: 0xA0 is -96, which gives -96 / 2 - 70 = -118.
    TELEMETRY_SetValue(TELEM_FRSKY_LRSSI, static_cast<int8_t>(packet[len - 2]) / 2 - 70);

    uint8_t seq = packet[5];
    if ((seq & 0x0F) == SEQ_RESYNC || (seq >> 4) == SEQ_RESYNC) {
        // The low two bits of 8 are 0, so the next number accepted after this is 0.
        st.seq_rx_expected = SEQ_RESYNC;
        st.seq_tx_send = 0;
    } else if ((seq & 3) == (st.seq_rx_expected & 3)) {
        // Only the expected number advances the count. A repeated or skipped one leaves it alone,
        // although the packet's values were already stored above.
        st.seq_rx_expected = (st.seq_rx_expected + 1) % 4;
    }
}

intptr_t FRSKYX_Cmds(ProtoCmds cmd)
{
    switch (cmd) {
    case PROTO_CMD_INIT: initialize(false); return 0;
    case PROTO_CMD_BIND: initialize(true); return 0;
    default: return PROTOCOL_DefaultAnswer(PROTOCOL_FRSKYX, cmd);
    }
}
