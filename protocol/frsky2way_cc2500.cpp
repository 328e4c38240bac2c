/*
 * Sends eight channels in each packet through a CC2500 radio chip and receives telemetry in a
 * listening slot of the data cycle. frsky2way_cb is the timer-driven state machine: ten bind
 * packets if asked for, then a cycle of three transmissions, a retune and the start of reception.
 * What arrived is read at the start of the next cycle; FRSKY2WAY_ParseTelemetry stores its values,
 * and the RSSI can go back out on the last channel. One counter in st selects the hop channel for
 * both directions and is sent in each data packet.
 */
#include "protocol/frsky2way_cc2500.h"

#include <type_traits>

#include "config/model.h"
#include "engine/mixer.h"
#include "platform/clock.h"
#include "platform/stubs.h"
#include "protocol/chips/cc2500.h"
#include "protocol/frsky_cc2500.h"
#include "protocol/modules.h"
#include "protocol/txid.h"
#include "telemetry/telemetry.h"

namespace {

enum { OPT_TELEMETRY, OPT_FREQFINE, OPT_FREQCOARSE, OPT_AD2GAIN, OPT_RSSICHAN };
enum { RSSICHAN_NONE, RSSICHAN_LAST };

constexpr unsigned PACKET_LEN = 18;
// Four times 47, so the hop sequence runs on unbroken when the counter wraps: 187 is hop 46 and 0
// is hop 0.
constexpr unsigned COUNTER_PERIOD = 188;
constexpr unsigned NUM_HOPS = 47;

// Order matters because the callback moves on with state++. The delays of the five data states,
// 90, 90, 75, 13 and 92, add up to 360: four slots of 90, matching the four counter steps per
// cycle.
enum State : uint8_t {
    BIND_END = 10,  // 0 .. 9: bind packets
    DATA1 = 11,     // reads the telemetry of the listening slot first
    DATA2 = 12,
    DATA3 = 13,
    RX_TUNE = 14,
    RX_START = 15,
};

// Hop channel of index i.
constexpr uint8_t get_chan_num(unsigned i)
{
    if (i >= 48)
        return 0;
    // Steps of 30 modulo 235 give 47 different multiples of 5. Index 23 gives 690 % 235 = 220,
    // moved to 221. Indices from 47 up occur only in the last bind packet.
    unsigned ch = (i * 30) % 235;
    if (i == 3 || i == 23 || i == 47)
        ch++;
    return static_cast<uint8_t>(ch);
}
static_assert(get_chan_num(3) == 91 && get_chan_num(47) == 1 && get_chan_num(48) == 0);

// Chip set-up: fixed values, and the three registers that depend on the
// options or on binding.
constexpr int COARSE_OFFSET = 0x27;  // the coarse register holds the trim plus 0x27
constexpr FrskyRegKind REG_FIXED = FRSKY_REG_FIXED, REG_FINE = FRSKY_REG_FINE, REG_COARSE = FRSKY_REG_COARSE,
                       REG_BIND = FRSKY_REG_BIND;
constexpr FrskyRegInit init_regs[] = {
    {0x17, 0x0C, REG_FIXED}, {0x18, 0x18, REG_FIXED}, {0x06, 0x19, REG_FIXED},  {0x07, 0x04, REG_FIXED},
    {0x08, 0x05, REG_FIXED}, {0x3E, 0xFF, REG_FIXED}, {0x0B, 0x08, REG_FIXED},  {0x0C, 0x00, REG_FINE},
    {0x0D, 0x5C, REG_FIXED}, {0x0E, 0x76, REG_FIXED}, {0x0F, 0x27, REG_COARSE}, {0x10, 0xAA, REG_FIXED},
    {0x11, 0x39, REG_FIXED}, {0x12, 0x11, REG_FIXED}, {0x13, 0x23, REG_FIXED},  {0x14, 0x7A, REG_FIXED},
    {0x15, 0x42, REG_FIXED}, {0x19, 0x16, REG_FIXED}, {0x1A, 0x6C, REG_FIXED},  {0x1B, 0x03, REG_BIND},
    {0x1C, 0x40, REG_FIXED}, {0x1D, 0x91, REG_FIXED}, {0x21, 0x56, REG_FIXED},  {0x22, 0x10, REG_FIXED},
    {0x23, 0xA9, REG_FIXED}, {0x24, 0x0A, REG_FIXED}, {0x25, 0x00, REG_FIXED},  {0x26, 0x11, REG_FIXED},
    {0x29, 0x59, REG_FIXED}, {0x2C, 0x88, REG_FIXED}, {0x2D, 0x31, REG_FIXED},  {0x2E, 0x0B, REG_FIXED},
    {0x03, 0x07, REG_FIXED}, {0x09, 0x00, REG_FIXED},
};

using TelemRecord = std::array<uint8_t, FRSKY2WAY_TELEM_TEST_LEN>;

// A replayed packet: length byte, id, voltage 1 and 2, RSSI, hub bytes,
// then the chip's RSSI and its LQI with the CRC-good bit.
constexpr TelemRecord make_telem_test(unsigned i)
{
    TelemRecord p{};
    // The parser wants len to be this byte plus 3, as the length byte itself and the two status
    // bytes aren't counted.
    p[0] = FRSKY2WAY_TELEM_TEST_LEN - 3;
    p[3] = static_cast<uint8_t>(0x60 + 0x10 * i);  // 4.99 V .. 7.48 V
    p[4] = static_cast<uint8_t>(0x40 + 0x08 * i);
    p[5] = static_cast<uint8_t>(90 + 5 * i);
    p[6] = 0x05;
    p[7] = 0x5E;
    p[8] = 0x00;
    // 0xB0 is -80 as a signed byte, which the parser turns into -80 / 2 - 70 = -110.
    p[18] = static_cast<uint8_t>(0xB0 + 3 * i);
    p[19] = static_cast<uint8_t>(0x80 | (110 + i));
    return p;
}
constexpr std::array<TelemRecord, FRSKY2WAY_TELEM_TEST_COUNT> make_telem_tests()
{
    std::array<TelemRecord, FRSKY2WAY_TELEM_TEST_COUNT> t{};
    for (unsigned i = 0; i < t.size(); i++)
        t[i] = make_telem_test(i);
    return t;
}

struct Frsky2wayState {
    uint8_t packet[PACKET_LEN];
    uint8_t rx[FRSKY2WAY_RX_MAX];
    uint16_t fixed_id;
    uint8_t state;
    uint8_t counter;
    uint8_t num_channels;
    FrskyTrims trims;
    uint8_t telem_idx;
};
static_assert(std::is_trivially_copyable_v<Frsky2wayState>);

Frsky2wayState st;

void frsky2way_init(bool bind)
{
    CC2500_Reset();
    FRSKY_WriteSetup(init_regs, st.trims, COARSE_OFFSET, bind ? 0x43 : 0x03);
    CC2500_SetTxRxMode(TX_EN);
    CC2500_SetPower(Model.tx_power);
    CC2500_Strobe(CC2500_SIDLE);
    // Follows FRSKY_WriteSetup because the table holds 0x00 for register 0x09 and 0xA9 for 0x23.
    // The address equals p[1] of the packets: 0x03 in bind packets, the low id byte in data
    // packets.
    CC2500_WriteReg(0x09, bind ? 0x03 : static_cast<uint8_t>(st.fixed_id));
    CC2500_WriteReg(0x07, 0x04);
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_WriteReg(0x0A, 0);
    CC2500_WriteReg(0x23, 0x89);
    CC2500_Strobe(CC2500_SFRX);
}

void build_bind_packet()
{
    uint8_t *p = st.packet;
    for (unsigned i = 0; i < PACKET_LEN; i++)
        p[i] = 0;
    p[0] = 0x11;
    p[1] = 0x03;
    p[2] = 0x01;
    p[3] = static_cast<uint8_t>(st.fixed_id);
    p[4] = static_cast<uint8_t>(st.fixed_id >> 8);
    // Ten states cover the hop list in fives. State 9 starts at index 45 and sends 175, 205, 1, 0,
    // 0.
    unsigned k = (st.state % 10) * 5;
    p[5] = static_cast<uint8_t>(k);
    for (unsigned i = 0; i < 5; i++)
        p[6 + i] = get_chan_num(k + i);
    p[17] = 0x01;
}

// 12-bit value of channel i.
unsigned channel_value(unsigned i)
{
    if (i >= st.num_channels)
        return 2250;
    // Replaces the stick value of the last channel in use; an RSSI of 50 gives 2200.
    if (PROTOCOL_Option(OPT_RSSICHAN) == RSSICHAN_LAST && i == st.num_channels - 1u)
        return static_cast<unsigned>(Telemetry.value[TELEM_FRSKY_RSSI] * 11 + 1650);
    return static_cast<unsigned>(PROTOCOL_ScaleChannelWide(i, 600, 2250));
}

uint8_t high_nibbles(unsigned a, unsigned b)
{
    // The first value takes the low nibble: 2250 (0x8CA) and 1500 (0x5DC) give 0x58.
    return static_cast<uint8_t>(((a >> 8) & 0x0F) | (((b >> 8) & 0x0F) << 4));
}

void build_data_packet()
{
    unsigned v[8];
    for (unsigned i = 0; i < 8; i++)
        v[i] = channel_value(i);
    uint8_t *p = st.packet;
    p[0] = 0x11;
    p[1] = static_cast<uint8_t>(st.fixed_id);
    p[2] = static_cast<uint8_t>(st.fixed_id >> 8);
    p[3] = st.counter;
    p[4] = 0x00;
    p[5] = 0x01;
    for (unsigned i = 0; i < 4; i++) {
        p[6 + i] = static_cast<uint8_t>(v[i]);
        p[12 + i] = static_cast<uint8_t>(v[4 + i]);
    }
    p[10] = high_nibbles(v[0], v[1]);
    p[11] = high_nibbles(v[2], v[3]);
    p[16] = high_nibbles(v[4], v[5]);
    p[17] = high_nibbles(v[6], v[7]);
}

void receive_telemetry()
{
    // Without a receiver on the air, the next test packet is parsed as well.
    if (!FRSKY_ReceiveTelemetry(st.rx, FRSKY2WAY_RX_MAX, FRSKY2WAY_ParseTelemetry,
                                FRSKY2WAY_TelemTest[st.telem_idx].data(), FRSKY2WAY_TELEM_TEST_LEN,
                                st.fixed_id))
        return;
    st.telem_idx = static_cast<uint8_t>((st.telem_idx + 1) % FRSKY2WAY_TELEM_TEST_COUNT);
}

uint16_t frsky2way_cb()
{
    if (st.state < BIND_END) {
        build_bind_packet();
        CC2500_Strobe(CC2500_SIDLE);
        CC2500_WriteReg(0x0A, 0);
        CC2500_WriteData(st.packet, PACKET_LEN);
        st.state++;
        return 90;
    }
    if (st.state == BIND_END) {
        // Skips DATA1, since no listening slot has gone before. A start without binding comes
        // through here too; after a bind, the second frsky2way_init moves the chip off the bind
        // settings.
        st.state = DATA2;
        PROTOCOL_SetBindState(0);
        frsky2way_init(false);
        st.counter = 0;
    } else if (st.state == RX_START) {
        // Starts the receiver on the channel tuned in the call before. The counter stays put
        // because the two calls share one slot.
        CC2500_Strobe(CC2500_SRX);
        st.state = DATA1;
        return 92;
    }
    // Advances before use, so the first data packet carries 1 and goes out on hop 1, channel 30.
    st.counter = static_cast<uint8_t>((st.counter + 1) % COUNTER_PERIOD);
    if (st.state == RX_TUNE) {
        CC2500_SetTxRxMode(RX_EN);
        CC2500_Strobe(CC2500_SIDLE);
        CC2500_WriteReg(0x0A, get_chan_num(st.counter % NUM_HOPS));
        CC2500_WriteReg(0x23, 0x89);
        st.state = RX_START;
        return 13;
    }
    // The reception must be read before the CC2500_SFRX strobe below empties the receive FIFO;
    // only then does the chip go back to transmit.
    if (st.state == DATA1) {
        receive_telemetry();
        CC2500_SetTxRxMode(TX_EN);
        CC2500_SetPower(Model.tx_power);
    }
    CC2500_Strobe(CC2500_SIDLE);
    FRSKY_ApplyFrequencyOptions(&st.trims, OPT_FREQFINE, OPT_FREQCOARSE, COARSE_OFFSET);
    CC2500_WriteReg(0x0A, get_chan_num(st.counter % NUM_HOPS));
    CC2500_WriteReg(0x23, 0x89);
    CC2500_Strobe(CC2500_SFRX);
    build_data_packet();
    CC2500_WriteData(st.packet, PACKET_LEN);
    st.state++;
    // After DATA3 the wait is shorter, so that the retune and its delay of 13 fit before a full
    // slot of 90 has passed.
    return st.state == RX_TUNE ? 75 : 90;
}

void initialize(bool bind)
{
    CLOCK_StopTimer();
    st = {};
    st.trims.coarse = static_cast<int8_t>(PROTOCOL_Option(OPT_FREQCOARSE));
    st.trims.fine = static_cast<int8_t>(PROTOCOL_Option(OPT_FREQFINE));
    st.fixed_id = static_cast<uint16_t>(PROTOCOL_DeriveTxId());
    st.num_channels = static_cast<uint8_t>(PROTOCOL_ChannelsToSend(PROTOCOL_FRSKY2WAY));
    frsky2way_init(bind);
    if (bind) {
        PROTOCOL_SetBindState(-1);
        st.state = 0;
    } else {
        st.state = BIND_END;
    }
    CLOCK_StartTimer(100, frsky2way_cb);
}

}  // namespace

const std::array<TelemRecord, FRSKY2WAY_TELEM_TEST_COUNT> FRSKY2WAY_TelemTest = make_telem_tests();

// Damaged packets, short ones and those with another id are dropped without touching the stored
// values. p[0] above 4 makes sure that p[5], the last value read at a fixed index, belongs to the
// packet.
void FRSKY2WAY_ParseTelemetry(const uint8_t *p, unsigned len)
{
    // The length byte must describe exactly what was read, within the
    // receive buffer; the chip's status byte carries the CRC result.
    if (len > FRSKY2WAY_RX_MAX || len < 3 || len != p[0] + 3u || p[0] <= 4)
        return;
    if (!(p[len - 1] & 0x80) || p[1] != static_cast<uint8_t>(st.fixed_id) ||
        p[2] != static_cast<uint8_t>(st.fixed_id >> 8))
        return;
    TELEMETRY_SetValue(TELEM_FRSKY_VOLT1, p[3] * 52 / 10);
    // Widened to 64 bits so that the product with the gain can't overflow. A byte of 64 with a
    // gain of 100 gives 844.
    TELEMETRY_SetValue(TELEM_FRSKY_VOLT2, static_cast<int32_t>(static_cast<int64_t>(p[4]) *
                                                               PROTOCOL_Option(OPT_AD2GAIN) * 132 / 1000));
    TELEMETRY_SetValue(TELEM_FRSKY_RSSI, p[5]);
    TELEMETRY_SetValue(TELEM_FRSKY_LQI, p[len - 1] & 0x7F);
    TELEMETRY_SetValue(TELEM_FRSKY_LRSSI, static_cast<int8_t>(p[len - 2]) / 2 - 70);
}

intptr_t FRSKY2WAY_Cmds(ProtoCmds cmd)
{
    switch (cmd) {
    case PROTO_CMD_INIT: initialize(false); return 0;
    case PROTO_CMD_BIND: initialize(true); return 0;
    default: return PROTOCOL_DefaultAnswer(PROTOCOL_FRSKY2WAY, cmd);
    }
}
