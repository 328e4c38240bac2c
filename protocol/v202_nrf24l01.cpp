// V202 and JXD-506 on the NRF24L01's own packet engine: a 16-byte packet
// every 4000 units, two per RF channel of a 16-entry hopping list taken from
// the transmitter id, with 8-bit controls, a 16-bit switch flag word and an
// LED blink rate set by channel 5. The addresses are the same for every
// transmitter; the id travels in the payload.
#include <cstring>
#include <type_traits>

#include "config/model.h"
#include "engine/mixer.h"
#include "platform/clock.h"
#include "protocol/chips/nrf24l01.h"
#include "protocol/modules.h"
#include "protocol/protocol.h"
#include "protocol/txid.h"

namespace {

constexpr int32_t FULL_SCALE = 10000;  // channel value of +100 %
constexpr uint8_t PACKET_SIZE = 16;
constexpr uint8_t HOPS = 16;
constexpr uint8_t HOP_COUNT_MASK = 0x1F;  // two packets per hop
constexpr uint8_t BIND_PACKETS = 5;
constexpr uint16_t FIRST_DATA_COUNT = 250;
constexpr int32_t BIND_WINDOW_MS = 20;
constexpr uint16_t FIRST_DELAY = 50000;
constexpr uint16_t START_DELAY = 150;
constexpr uint16_t PERIOD = 4000;
constexpr uint16_t POLL_DELAY = 100;

// LED blink periods in callback calls: above LED_ON_ABOVE steady on, below
// LED_BLINK_MIN off, blinking between.
constexpr uint16_t LED_ON_ABOVE = 512;
constexpr uint16_t LED_BLINK_MIN = 64;
constexpr uint16_t LED_PERIOD_ON = 513, LED_PERIOD_OFF = 63, LED_PERIOD_MID = 288;
constexpr uint16_t LED_INITIAL = 512;

constexpr uint16_t FLAG_LED = 0x0010;
constexpr uint16_t FLAGS_BIND = 0x00C0;

enum Option { OPT_FORMAT, OPT_REBIND, OPT_250K };
enum Format : uint8_t { FMT_V202, FMT_JXD506 };
enum Phase : uint8_t { PHASE_BIND_START = 0, PHASE_DATA_START = 1, PHASE_BIND = 3, PHASE_DATA = 4 };

constexpr uint8_t STATUS_TX_BITS = 0x30, STATUS_TX_DS = 0x20;

constexpr uint8_t freq_hopping[4][HOPS] = {
    {0x27, 0x1B, 0x39, 0x28, 0x24, 0x22, 0x2E, 0x36, 0x19, 0x21, 0x29, 0x14, 0x1E, 0x12, 0x2D, 0x18},
    {0x2E, 0x33, 0x25, 0x38, 0x19, 0x12, 0x18, 0x16, 0x2A, 0x1C, 0x1F, 0x37, 0x2F, 0x23, 0x34, 0x10},
    {0x11, 0x1A, 0x35, 0x24, 0x28, 0x18, 0x25, 0x2A, 0x32, 0x2C, 0x14, 0x27, 0x36, 0x34, 0x1C, 0x17},
    {0x22, 0x27, 0x17, 0x39, 0x34, 0x28, 0x2B, 0x1D, 0x18, 0x2A, 0x21, 0x38, 0x10, 0x26, 0x20, 0x1F},
};
constexpr uint8_t rx_addr0[5] = {0x66, 0x88, 0x68, 0x68, 0x68};
constexpr uint8_t rx_addr1[5] = {0x88, 0x66, 0x86, 0x86, 0x86};
constexpr uint8_t pipe_addr[4] = {0xC3, 0xC4, 0xC5, 0xC6};  // low bytes of pipes 2..5

struct V202State {
    uint8_t packet[PACKET_SIZE];
    uint8_t packet_sent;
    uint8_t tx_id[3];
    uint8_t rf_ch_num;
    uint8_t rf_channels[HOPS];
    uint16_t counter;
    uint32_t packet_counter;
    uint8_t tx_power;
    uint16_t led_blink_count;
    uint8_t throttle, rudder, elevator, aileron;
    uint16_t flags;
    uint8_t phase;
    uint8_t num_channels;
};
static_assert(std::is_trivially_copyable_v<V202State>);
V202State st;

bool jxd506()
{
    return Model.proto_opts[OPT_FORMAT] == FMT_JXD506;
}

void v202_init()
{
    NRF24L01_Initialize();
    NRF24L01_WriteReg(NRF_CONFIG, 0x0C);
    NRF24L01_WriteReg(NRF_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF_EN_RXADDR, 0x3F);
    NRF24L01_WriteReg(NRF_SETUP_AW, 0x03);
    NRF24L01_WriteReg(NRF_SETUP_RETR, 0xFF);
    NRF24L01_WriteReg(NRF_RF_CH, 0x08);
    NRF24L01_SetBitrate(Model.proto_opts[OPT_250K] ? NRF24L01_BR_250K : NRF24L01_BR_1M);
    NRF24L01_SetPower(st.tx_power);
    NRF24L01_WriteReg(NRF_STATUS, 0x70);
    for (uint8_t i = 0; i < sizeof pipe_addr; i++)
        NRF24L01_WriteReg(static_cast<uint8_t>(NRF_RX_ADDR_P2 + i), pipe_addr[i]);
    for (uint8_t pipe = 0; pipe < 6; pipe++)
        NRF24L01_WriteReg(static_cast<uint8_t>(NRF_RX_PW_P0 + pipe), PACKET_SIZE);
    NRF24L01_WriteReg(NRF_FIFO_STATUS, 0x00);
    NRF24L01_WriteRegisterMulti(NRF_RX_ADDR_P0, rx_addr0, sizeof rx_addr0);
    NRF24L01_WriteRegisterMulti(NRF_RX_ADDR_P1, rx_addr1, sizeof rx_addr1);
    NRF24L01_WriteRegisterMulti(NRF_TX_ADDR, rx_addr0, sizeof rx_addr0);
}

void set_tx_id(uint32_t s)
{
    st.tx_id[0] = static_cast<uint8_t>(s >> 16);
    st.tx_id[1] = static_cast<uint8_t>(s >> 8);
    st.tx_id[2] = static_cast<uint8_t>(s);
    const uint8_t sum = static_cast<uint8_t>(st.tx_id[0] + st.tx_id[1] + st.tx_id[2]);
    const uint8_t *row = freq_hopping[sum & 0x03];
    const uint8_t increment = static_cast<uint8_t>((sum & 0x1E) >> 2);
    for (unsigned i = 0; i < HOPS; i++) {
        uint8_t c = static_cast<uint8_t>(row[i] + increment);
        if ((c & 0x0F) == 0)
            c = static_cast<uint8_t>(c - 3);
        st.rf_channels[i] = c;
    }
}

int32_t limited(unsigned ch)
{
    const int32_t v = Channels[ch];
    return v > FULL_SCALE ? FULL_SCALE : v < -FULL_SCALE ? -FULL_SCALE : v;
}

// 0 at -100 %, 128 at centre, 255 at +100 %.
uint8_t convert_channel(unsigned ch)
{
    return static_cast<uint8_t>((limited(ch) * 255 / FULL_SCALE + 256) >> 1);
}

// Direction in bit 7, magnitude below it.
uint8_t folded(unsigned ch)
{
    const uint8_t v = convert_channel(ch);
    return v < 128 ? static_cast<uint8_t>(127 - v) : v;
}

uint16_t led_period()
{
    // Limited first: an output beyond +100 % would otherwise come out
    // below 0 and wrap to a period that keeps the LED on.
    const int32_t v = limited(4);
    if (v <= -FULL_SCALE)
        return LED_PERIOD_ON;
    if (v >= FULL_SCALE)
        return LED_PERIOD_OFF;
    return static_cast<uint16_t>(LED_PERIOD_MID - v * 448 / 20000);
}

// The blink period from channel 5; a shorter period cuts the running count.
void read_led_period()
{
    const uint16_t period = led_period();
    if (period != st.led_blink_count) {
        if (st.counter > period)
            st.counter = period;
        st.led_blink_count = period;
    }
}

void set_flag(uint16_t bit, bool on)
{
    st.flags = static_cast<uint16_t>(on ? st.flags | bit : st.flags & ~bit);
}

bool channel_on(unsigned ch)
{
    return st.num_channels > ch && Channels[ch] > 0;
}

void read_controls()
{
    st.throttle = convert_channel(2);
    st.rudder = folded(3);
    st.elevator = folded(1);
    st.aileron = folded(0);
    set_flag(0x0004, Channels[5] > 0);
    set_flag(0x0001, channel_on(6));
    set_flag(0x0002, channel_on(7));
    set_flag(0x0200, channel_on(8));
    if (jxd506()) {
        set_flag(0x8000, channel_on(10));
    } else {
        set_flag(0x0800, channel_on(9));
        set_flag(0x2000, channel_on(10));
    }
}

void send_packet(bool bind)
{
    uint8_t *p = st.packet;
    if (bind) {
        st.flags = FLAGS_BIND;
        memset(p, 0, 7);
    } else {
        read_controls();
        p[0] = st.throttle;
        p[1] = st.rudder;
        p[2] = st.elevator;
        p[3] = st.aileron;
        p[4] = p[5] = p[6] = 0x40;  // trims centred
    }
    memcpy(p + 7, st.tx_id, sizeof st.tx_id);
    p[10] = static_cast<uint8_t>(st.flags >> 8);
    p[11] = p[12] = p[13] = 0;
    if (jxd506()) {
        p[11] = Channels[9] > 0 ? 0x40 : 0x00;
        if (st.num_channels > 11) {
            if (Channels[11] < -4999)
                p[11] |= 0x02;
            else if (Channels[11] > 4999)
                p[11] |= 0x01;
        }
        p[12] = p[13] = 0x40;
    }
    p[14] = static_cast<uint8_t>(st.flags);
    uint8_t sum = 0;
    for (unsigned i = 0; i < 15; i++)
        sum = static_cast<uint8_t>(sum + p[i]);
    p[15] = sum;

    st.packet_sent = 0;
    const uint8_t channel = st.rf_channels[st.rf_ch_num >> 1];
    st.rf_ch_num = (st.rf_ch_num + 1) & HOP_COUNT_MASK;
    NRF24L01_WriteReg(NRF_RF_CH, channel);
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(p, PACKET_SIZE);
    st.packet_counter++;
    st.packet_sent = 1;
    if (st.rf_ch_num == 0 && Model.tx_power != st.tx_power) {
        st.tx_power = Model.tx_power;
        NRF24L01_SetPower(st.tx_power);
    }
}

bool packet_ack()
{
    return (NRF24L01_ReadReg(NRF_STATUS) & STATUS_TX_BITS) == STATUS_TX_DS;
}

// True while the last packet has not been seen going out. A chip that never
// reports it (the desktop's echo reads every status bit set) gets one poll:
// the packet then counts as sent, so the cycle goes on.
bool waiting_for_packet()
{
    if (!st.packet_sent || packet_ack())
        return false;
    st.packet_sent = 0;
    return true;
}

void radio_start()
{
    NRF24L01_FlushTx();
    st.packet_sent = 0;
    st.rf_ch_num = 0;
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_WriteReg(NRF_CONFIG, 0x0E);
}

void update_led()
{
    if (st.led_blink_count > LED_ON_ABOVE) {
        st.flags |= FLAG_LED;
    } else if (st.led_blink_count >= LED_BLINK_MIN) {
        // Counts down to 1 and reloads, so a count of 0 never wraps.
        if (st.counter > 1) {
            st.counter--;
        } else {
            st.counter = st.led_blink_count;
            st.flags ^= FLAG_LED;
        }
    } else {
        st.flags &= static_cast<uint16_t>(~FLAG_LED);
    }
}

uint16_t v202_callback()
{
    switch (st.phase) {
    case PHASE_BIND_START:
        radio_start();
        st.phase = PHASE_BIND;
        return START_DELAY;
    case PHASE_DATA_START:
        radio_start();
        st.phase = PHASE_DATA;
        return START_DELAY;
    case PHASE_BIND:
        if (waiting_for_packet())
            return POLL_DELAY;
        send_packet(true);
        if (--st.counter == 0) {
            st.phase = PHASE_DATA;
            st.counter = st.led_blink_count;
            st.flags = 0;
            PROTOCOL_SetBindState(0);
        }
        return PERIOD;
    default:
        // The period is read ahead of the LED step, so the first data
        // packet already shows the LED as channel 5 sets it.
        read_led_period();
        update_led();
        if (waiting_for_packet())
            return POLL_DELAY;
        send_packet(false);
        return PERIOD;
    }
}

void initialize(bool bind)
{
    CLOCK_StopTimer();
    st = {};
    st.num_channels = static_cast<uint8_t>(PROTOCOL_ChannelsToSend(PROTOCOL_V202));
    st.tx_power = Model.tx_power;
    st.packet_counter = 0;
    st.led_blink_count = LED_INITIAL;
    v202_init();
    if (bind) {
        st.phase = PHASE_BIND_START;
        st.counter = BIND_PACKETS;
        PROTOCOL_SetBindState(BIND_WINDOW_MS);
    } else {
        st.phase = PHASE_DATA_START;
        st.counter = FIRST_DATA_COUNT;
    }
    set_tx_id(PROTOCOL_FixedIdState());
    CLOCK_StartTimer(FIRST_DELAY, v202_callback);
}

}  // namespace

intptr_t V202_Cmds(ProtoCmds cmd)
{
    switch (cmd) {
    case PROTO_CMD_INIT: initialize(Model.proto_opts[OPT_REBIND] != 0); return 0;
    case PROTO_CMD_BIND: initialize(true); return 0;
    default: return PROTOCOL_DefaultAnswer(PROTOCOL_V202, cmd);
    }
}
