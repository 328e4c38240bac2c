/*
 * Transmits 14 channels through an A7105 radio chip, learns a receiver's id while binding and
 * passes its telemetry on. AFHDS2A_Cmds calls initialize, which clears the shared state, retries
 * the chip set-up until it calibrates, derives the id and hop table, and arms the timer. From then
 * on afhds2a_cb runs as a state machine: one call transmits and looks for received data, the next
 * switches the chip to receive, and each returns the delay until the following call. The bind
 * states fill in the receiver id that later packet headers carry.
 */
#include "protocol/flysky_afhds2a_a7105.h"

#include <iterator>
#include <type_traits>

#include "config/model.h"
#include "engine/misc.h"
#include "engine/mixer.h"
#include "platform/clock.h"
#include "protocol/chips/a7105.h"
#include "protocol/modules.h"
#include "protocol/registry.h"
#include "protocol/txid.h"
#include "telemetry/telemetry.h"

namespace {

enum { OPT_OUTPUTS, OPT_SERVO_HZ, OPT_LQI_OUTPUT, OPT_FREQ_TUNE, OPT_RX_ID, OPT_RX_ID2 };
enum { OUTPUTS_PWM_IBUS, OUTPUTS_PPM_IBUS, OUTPUTS_PWM_SBUS, OUTPUTS_PPM_SBUS };

constexpr uint32_t CHIP_ID = 0x5475C52A;
constexpr unsigned NUM_HOPS = 16;
constexpr unsigned NUM_SLOTS = 14;  // channel slots of a sticks or failsafe packet
constexpr unsigned NUM_RF_CHANNELS = 168;
constexpr int16_t SERVO_HZ_MIN = 50, SERVO_HZ_MAX = 400, SERVO_HZ_DEFAULT = 50;
constexpr unsigned LQI_OUTPUT_MAX = 10;  // "Ch14"
constexpr uint32_t SETTINGS_EVERY = 1313, FAILSAFE_EVERY = 1569;
constexpr unsigned BIND_REPLIES = 4;
constexpr uint8_t BIND_CHANNEL_ODD = 13, BIND_CHANNEL_EVEN = 140;

constexpr uint16_t FIRST_DELAY = 50000;
constexpr uint16_t TX_DELAY = 1700;  // from a transmission to the switch to receive
constexpr uint16_t RX_DELAY = 2150;  // listening before the next transmission
constexpr uint16_t IDLE_DELAY = TX_DELAY + RX_DELAY;

constexpr uint8_t MODE_REPLY_WAITING = 0x1B;
constexpr uint8_t MODE_RX_ERRORS = 0x60;  // CRC error, and no packet received

constexpr uint8_t SKIP = 0xFF;
// Indexed by register number: entry 0x01 puts 0x62 in register 0x01. Inserting or dropping an
// entry would move all later values to the wrong registers, which the size check below catches.
// SKIP leaves a register alone, so 0xFF itself can't be set through this table.
constexpr uint8_t AFHDS2A_regs[] = {
    SKIP, 0x62, 0x00, 0x25, 0x00, SKIP, SKIP, 0x00, 0x00, 0x00, 0x00, 0x01, 0x3C, 0x05, 0x00, 0x50,  //
    0x9E, 0x4B, 0x00, 0x02, 0x16, 0x2B, 0x12, 0x4F, 0x62, 0x80, SKIP, SKIP, 0x2A, 0x32, 0xC3, 0x1F,  //
    0x1E, SKIP, 0x00, SKIP, 0x00, 0x00, 0x3B, 0x00, 0x17, 0x47, 0x80, 0x03, 0x01, 0x45, 0x18, 0x00,  //
    0x01, 0x0F,                                                                                      //
};
static_assert(std::size(AFHDS2A_regs) == 50);

enum PacketType : uint8_t { PACKET_STICKS, PACKET_SETTINGS, PACKET_FAILSAFE };

// BIND1 to BIND4 are 0 to 3 and double as the step number for build_bind_packet, so their values
// matter. WAIT_WRITE is or-ed on top: DATA becomes 0x84.
enum : uint8_t {
    BIND1,
    BIND2,
    BIND3,
    BIND4,
    DATA,
    WAIT_WRITE = 0x80,  // a transmission went out; the next call listens
};

enum : uint8_t {
    TYPE_STICKS = 0x58,
    TYPE_FAILSAFE = 0x56,
    TYPE_SETTINGS = 0xAA,
    TYPE_BIND_FIRST = 0xBB,
    TYPE_BIND = 0xBC,
    TYPE_TELEMETRY = 0xAA,
    TYPE_TELEMETRY_EXT = 0xAC,
    TELEMETRY_ASKS_SETTINGS = 0xFC,
};

// Zeroed by initialize, then used by the timer callback. packet serves both directions, so it has
// the larger receive size, and the builders rewrite all 38 bytes sent because a reply may have
// overwritten them. tx_power and freq_offset remember what the chip was last given, so that the
// callback writes them only on a change. packet_type is the kind of the next data packet.
struct Afhds2aState {
    uint8_t packet[AFHDS2A_RX_LEN];
    uint8_t txid[4];
    uint8_t rxid[4];
    uint8_t hopping_frequency[NUM_HOPS];
    uint32_t packet_count;
    uint32_t tx_power;
    int16_t freq_offset;
    uint8_t packet_type;
    uint8_t bind_reply;
    uint8_t state;
    uint8_t channel;
    uint8_t num_channels;
};
static_assert(std::is_trivially_copyable_v<Afhds2aState>);

Afhds2aState st;

// "Servo Hz" as sent: a value outside the receiver's range counts as 50.
uint16_t servo_hz()
{
    const int v = PROTOCOL_Option(OPT_SERVO_HZ);
    return static_cast<uint16_t>(v < SERVO_HZ_MIN || v > SERVO_HZ_MAX ? SERVO_HZ_DEFAULT : v);
}

void put16(uint8_t *p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void fill(uint8_t *p, unsigned n, uint8_t v)
{
    for (unsigned i = 0; i < n; i++)
        p[i] = v;
}

// Returns false when a calibration times out or reports failure; initialize then resets the chip
// and starts over. st must be cleared before, since the applied power and offset are recorded in
// it.
bool afhds2a_init()
{
    A7105_WriteID(CHIP_ID);
    for (unsigned reg = 0; reg < std::size(AFHDS2A_regs); reg++)
        if (AFHDS2A_regs[reg] != SKIP)
            A7105_WriteReg(static_cast<uint8_t>(reg), AFHDS2A_regs[reg]);
    A7105_Strobe(A7105_STANDBY);
    A7105_SetTxRxMode(TX_EN);

    A7105_WriteReg(A7105_REG_CALIBRATION, 0x01);  // IF filter
    if (!A7105_WaitCalibration(A7105Timeout::AtLimit) || (A7105_ReadReg(A7105_REG_IF_CALIB_I) & 0x10))
        return false;
    A7105_WriteReg(A7105_REG_VCO_CURRENT_CALIB, 0x13);
    A7105_WriteReg(A7105_REG_VCO_SINGLE_CALIB_II, 0x3B);
    for (uint8_t channel : {0x00, 0xA0}) {  // VCO at both ends of the band
        A7105_WriteReg(A7105_REG_PLL_I, channel);
        A7105_WriteReg(A7105_REG_CALIBRATION, 0x02);
        if (!A7105_WaitCalibration(A7105Timeout::AtLimit) ||
            (A7105_ReadReg(A7105_REG_VCO_SINGLE_CALIB_I) & 0x08))
            return false;
    }
    A7105_WriteReg(A7105_REG_VCO_SINGLE_CALIB_I, 0x0A);
    A7105_SetTxRxMode(TX_EN);
    st.tx_power = Model.tx_power;
    A7105_SetPower(st.tx_power);
    st.freq_offset = static_cast<int16_t>(PROTOCOL_Option(OPT_FREQ_TUNE));
    A7105_AdjustLOBaseFreq(st.freq_offset);
    A7105_Strobe(A7105_STANDBY);
    A7105_SetTxRxMode(TX_EN);
    return true;
}

// 16 distinct channels 1..168 of the seed's parity, at most 5 in each of
// the four bands.
void calc_fh_channels(uint32_t seed)
{
    uint32_t x = seed;
    uint8_t in_band[4] = {};
    unsigned chosen = 0;
    // Draws until 16 candidates pass. Four bands of at most five leave room for 20, so the band
    // limit can't block the last hop.
    while (chosen < NUM_HOPS) {
        x = x * 1664525u + 1013904223u;
        const uint8_t c = static_cast<uint8_t>((x >> chosen) % NUM_RF_CHANNELS + 1);
        // Tests c - 1, so an even seed keeps odd channel numbers and an odd seed even ones; any
        // two hops are therefore at least two channels apart.
        if (((c - 1u) ^ seed) & 1)
            continue;
        bool taken = false;
        for (unsigned i = 0; i < chosen; i++)
            taken |= st.hopping_frequency[i] == c;
        if (taken)
            continue;
        const unsigned band = c <= 42 ? 0 : c <= 85 ? 1 : c <= 128 ? 2 : 3;
        if (in_band[band] > 4)
            continue;
        in_band[band]++;
        st.hopping_frequency[chosen++] = c;
    }
}

void initialize_tx_id()
{
    // Id and hop table come from one generator state, so the order and number of rand32_r rounds
    // are part of the result: changing them gives a model another id and other hops than its
    // receiver learned at bind. fixed_id is mixed in low byte first; 0 skips that step.
    uint32_t state = PROTOCOL_TxIdSerialState();
    if (Model.fixed_id)
        for (int i = 0; i < 4; i++)
            rand32_r(&state, static_cast<uint8_t>(Model.fixed_id >> (8 * i)));
    for (int i = 0; i < 4; i++)
        rand32_r(&state, 0);
    for (uint8_t k = 0; k < 4; k++) {
        st.txid[k] = static_cast<uint8_t>(state);
        rand32_r(&state, k);
    }
    for (int i = 0; i < 4; i++)
        rand32_r(&state, 0);
    calc_fh_channels(state);
}

void put_header(uint8_t type)
{
    st.packet[0] = type;
    for (unsigned i = 0; i < 4; i++) {
        st.packet[1 + i] = st.txid[i];
        st.packet[5 + i] = st.rxid[i];
    }
    st.packet[37] = 0;
}

uint16_t stick_pulse(unsigned ch)
{
    int32_t v = PROTOCOL_ScaleChannelWide(ch, 500, 1500);
    v = v < 875 ? 875 : v > 2125 ? 2125 : v;
    return static_cast<uint16_t>(v);
}

void build_sticks_packet()
{
    put_header(TYPE_STICKS);
    for (unsigned i = 0; i < NUM_SLOTS; i++)
        put16(&st.packet[9 + 2 * i], i < st.num_channels ? stick_pulse(i) : 1500);
    // "LQI output" k ("Ch5".."Ch14") takes channel k + 4, slot k + 3.
    const int k = PROTOCOL_Option(OPT_LQI_OUTPUT);
    // Runs after the loop because it replaces a stick value. k = 1 hits slot 4, bytes 17 and 18; k
    // = 10 hits slot 13, the last one, bytes 35 and 36. An LQI of 80 goes out as 1800, and k = 0
    // leaves all slots to the sticks.
    if (k >= 1 && k <= static_cast<int>(LQI_OUTPUT_MAX)) {
        const int32_t lqi = Telemetry.value[TELEM_FRSKY_LQI] * 10 + 1000;
        put16(&st.packet[9 + 2 * (k + 3)], static_cast<uint16_t>(lqi));
    }
}

void build_failsafe_packet()
{
    put_header(TYPE_FAILSAFE);
    for (unsigned i = 0; i < NUM_SLOTS; i++) {
        const Limit &l = Model.limits[i];
        // A failsafe of -100 becomes 1000 and 100 becomes 2000; 0xFFFF marks a channel without
        // one.
        const uint16_t v = (l.flags & CH_FAILSAFE_EN) ? static_cast<uint16_t>(l.failsafe * 5 + 1500) : 0xFFFF;
        put16(&st.packet[9 + 2 * i], v);
    }
}

void build_settings_packet()
{
    put_header(TYPE_SETTINGS);
    const int outputs = PROTOCOL_Option(OPT_OUTPUTS);
    const bool ppm = outputs == OUTPUTS_PPM_IBUS || outputs == OUTPUTS_PPM_SBUS;
    const bool sbus = outputs == OUTPUTS_PWM_SBUS || outputs == OUTPUTS_PPM_SBUS;
    uint8_t *p = st.packet;
    p[9] = 0xFD;
    p[10] = 0xFF;
    put16(&p[11], servo_hz());
    p[13] = ppm ? 1 : 0;
    p[14] = 0;
    // Must come before the writes to bytes 18 to 21, which it would otherwise overwrite.
    fill(&p[15], 22, 0xFF);
    p[18] = 0x05;
    p[19] = 0xDC;
    p[20] = 0x05;
    p[21] = sbus ? 0xDD : 0xDE;
}

// Bind step 0..3 (the state without its WAIT_WRITE bit).
void build_bind_packet(unsigned step)
{
    put_header(step == 0 ? TYPE_BIND_FIRST : TYPE_BIND);
    uint8_t *p = st.packet;
    // Steps 0 to 2 send the hop table with the receiver id blank; the last step sends the learned
    // id back and blanks the table. Byte 9 is 1, 0, 1, 2 for steps 0 to 3.
    if (step != BIND4)
        fill(&p[5], 4, 0xFF);
    p[9] = step == 0 ? 1 : static_cast<uint8_t>(step - 1 < 2 ? step - 1 : 2);
    p[10] = 0;
    for (unsigned i = 0; i < NUM_HOPS; i++)
        p[11 + i] = step == BIND4 ? 0xFF : st.hopping_frequency[i];
    fill(&p[27], 10, 0xFF);
    if (step != 0) {
        p[27] = 0x01;
        p[28] = 0x80;
    }
}

void send_bind_packet()
{
    A7105_Strobe(A7105_STANDBY);
    A7105_SetTxRxMode(TX_EN);
    build_bind_packet(st.state);
    // The channel follows the parity of packet_count while the first three steps repeat in threes,
    // so over six packets each of them goes out on both channels.
    A7105_WriteData(st.packet, AFHDS2A_TX_LEN, (st.packet_count & 1) ? BIND_CHANNEL_ODD : BIND_CHANNEL_EVEN);
}

void start_receive()
{
    A7105_SetTxRxMode(RX_EN);
    A7105_Strobe(A7105_RX);
}

// A bind reply of the receiver: its id, kept in the options.
void check_bind_reply()
{
    if (A7105_ReadReg(A7105_REG_MODE) != MODE_REPLY_WAITING)
        return;
    A7105_ReadData(st.packet, AFHDS2A_RX_LEN);
    const uint8_t *p = st.packet;
    if (p[0] != TYPE_BIND)
        return;
    for (unsigned i = 0; i < 4; i++)
        st.rxid[i] = p[5 + i];
    // The id spans two 16-bit options, high byte first: bytes 12 34 are kept as 0x1234. initialize
    // splits them the same way, so a later start without binding addresses the same receiver.
    Model.proto_opts[OPT_RX_ID] = static_cast<int16_t>((p[5] << 8) | p[6]);
    Model.proto_opts[OPT_RX_ID2] = static_cast<int16_t>((p[7] << 8) | p[8]);
    // Any other value keeps the bind steps cycling, though the id is already stored. The caller
    // then adds WAIT_WRITE, so a listening slot comes before the first BIND4 packet.
    if (p[9] == 1)
        st.state = BIND4;
}

void check_telemetry()
{
    if (A7105_ReadReg(A7105_REG_MODE) & MODE_RX_ERRORS)
        return;
    A7105_ReadData(st.packet, 1);
    if (st.packet[0] != TYPE_TELEMETRY && st.packet[0] != TYPE_TELEMETRY_EXT)
        return;
    A7105_ReadData(st.packet, AFHDS2A_RX_LEN);
    // Runs after send_data_packet has chosen the next type, so a request replaces that choice and
    // the settings go out in the next data packet.
    if (st.packet[9] == TELEMETRY_ASKS_SETTINGS)
        st.packet_type = PACKET_SETTINGS;
    else
        AFHDS2A_ParseTelemetry(st.packet, AFHDS2A_RX_LEN);
}

void send_data_packet()
{
    A7105_Strobe(A7105_STANDBY);
    A7105_SetTxRxMode(TX_EN);
    switch (st.packet_type) {
    case PACKET_SETTINGS: build_settings_packet(); break;
    case PACKET_FAILSAFE: build_failsafe_packet(); break;
    default: build_sticks_packet(); break;
    }
    A7105_WriteData(st.packet, AFHDS2A_TX_LEN, st.hopping_frequency[st.channel]);
    st.channel = static_cast<uint8_t>((st.channel + 1) % NUM_HOPS);
    // Picks the type of the next packet from the count of the one just sent. From count 0 the
    // first packet carries sticks and the second settings; where both intervals divide the count,
    // settings win.
    if (st.packet_count % SETTINGS_EVERY == 0)
        st.packet_type = PACKET_SETTINGS;
    else if (st.packet_count % FAILSAFE_EVERY == 0)
        st.packet_type = PACKET_FAILSAFE;
    else
        st.packet_type = PACKET_STICKS;
    if (Model.tx_power != st.tx_power) {
        st.tx_power = Model.tx_power;
        A7105_SetPower(st.tx_power);
    }
}

uint16_t afhds2a_cb()
{
    const int16_t tune = static_cast<int16_t>(PROTOCOL_Option(OPT_FREQ_TUNE));
    if (tune != st.freq_offset) {
        st.freq_offset = tune;
        A7105_AdjustLOBaseFreq(tune);
    }
    switch (st.state) {
    case BIND1:
    case BIND2:
    case BIND3:
        send_bind_packet();
        check_bind_reply();
        st.packet_count++;
        st.state |= WAIT_WRITE;
        return TX_DELAY;
    case BIND1 | WAIT_WRITE:
    case BIND2 | WAIT_WRITE:
    case BIND3 | WAIT_WRITE:
        start_receive();
        // Steps 0, 1, 2 and back to 0; BIND4 is reached only through a reply.
        st.state = static_cast<uint8_t>(((st.state & ~WAIT_WRITE) + 1) % BIND4);
        return RX_DELAY;
    case BIND4:
        send_bind_packet();
        st.packet_count++;
        // The fourth BIND4 packet ends binding. The count restarts at 0 so that settings follow
        // the first stick packet, and WAIT_WRITE added below still gives this packet its listening
        // slot.
        if (++st.bind_reply >= BIND_REPLIES) {
            st.packet_count = 0;
            st.channel = 1;
            st.state = DATA;
            PROTOCOL_SetBindState(0);
        }
        st.state |= WAIT_WRITE;
        return TX_DELAY;
    case BIND4 | WAIT_WRITE:
        start_receive();
        st.state = BIND4;
        return RX_DELAY;
    case DATA:
        send_data_packet();
        check_telemetry();
        st.packet_count++;
        st.state |= WAIT_WRITE;
        return TX_DELAY;
    case DATA | WAIT_WRITE:
        st.state = DATA;
        start_receive();
        return RX_DELAY;
    default: return IDLE_DELAY;
    }
}

void initialize(bool bind)
{
    // The callback works on st, so the timer has to stop before st is cleared.
    CLOCK_StopTimer();
    st = {};
    // A fresh model holds 0: repaired before the first settings packet.
    PROTOCOL_DefaultAnswer(PROTOCOL_AFHDS2A, PROTO_CMD_GET_OPTIONS);
    // Doesn't return until the chip calibrates; the watchdog is reset on each pass so that it
    // doesn't fire during the wait.
    do {
        A7105_Reset();
        CLOCK_ResetWatchdog();
    } while (!afhds2a_init());
    initialize_tx_id();
    st.num_channels = static_cast<uint8_t>(PROTOCOL_ChannelsToSend(PROTOCOL_AFHDS2A));
    if (bind) {
        st.state = BIND1;
        PROTOCOL_SetBindState(PROTOCOL_TableBindWindow(PROTOCOL_AFHDS2A));
    } else {
        st.state = DATA;
        const uint16_t id = static_cast<uint16_t>(PROTOCOL_Option(OPT_RX_ID));
        const uint16_t id2 = static_cast<uint16_t>(PROTOCOL_Option(OPT_RX_ID2));
        st.rxid[0] = static_cast<uint8_t>(id >> 8);
        st.rxid[1] = static_cast<uint8_t>(id);
        st.rxid[2] = static_cast<uint8_t>(id2 >> 8);
        st.rxid[3] = static_cast<uint8_t>(id2);
    }
    st.channel = 0;
    CLOCK_StartTimer(FIRST_DELAY, afhds2a_cb);
}

}  // namespace

void AFHDS2A_ParseTelemetry(const uint8_t *packet, unsigned len)
{
    if (len > AFHDS2A_RX_LEN)
        len = AFHDS2A_RX_LEN;
    if (len < 1 || (packet[0] != TYPE_TELEMETRY && packet[0] != TYPE_TELEMETRY_EXT))
        return;
    const bool extended = packet[0] == TYPE_TELEMETRY_EXT;
    const int32_t voltage = len >= 13 ? packet[11] | (packet[12] << 8) : 0;
    unsigned voltages = 0;
    // Each entry: type, instance, value...; its length is the sender's
    // word, so the walk is bounded by the buffer, not by it.
    for (unsigned at = 9; at <= 32 && at + 3 <= len && packet[at] != 0xFF;) {
        // The loop condition guarantees that e[0] to e[2] can be read; a type of 0xFF ends the
        // list.
        const uint8_t *e = &packet[at];
        switch (e[0]) {
        case 0x00:
            voltages++;
            if (e[1] == 0)
                TELEMETRY_SetValue(TELEM_FRSKY_VOLT1, voltage);
            if (voltages == 2)
                TELEMETRY_SetValue(TELEM_FRSKY_VOLT2, voltage);
            break;
        case 0xFC: TELEMETRY_SetValue(TELEM_FRSKY_RSSI, e[2]); break;
        case 0xFE: TELEMETRY_SetValue(TELEM_FRSKY_LQI, 100 - e[2]); break;
        default: break;
        }
        // The step is at least 3, so the walk ends even if e[2] is 0. In the plain format, types
        // 0x80 to 0x8F take 6 bytes and others 4.
        if (extended)
            at += 3u + e[2];
        else
            at += (e[0] & 0xF0) == 0x80 ? 6 : 4;
    }
}

intptr_t AFHDS2A_Cmds(ProtoCmds cmd)
{
    switch (cmd) {
    case PROTO_CMD_INIT: initialize(false); return 0;
    case PROTO_CMD_BIND: initialize(true); return 0;
    default: return PROTOCOL_DefaultAnswer(PROTOCOL_AFHDS2A, cmd);
    }
}
