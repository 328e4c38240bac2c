// DOVE on the CYRF6936: up to 12 channels in 16-byte packets on three
// surveyed RF channels, four packets per channel, every packet but the bind
// packet scrambled with the chip's manufacturer id, a failsafe beacon every
// tenth packet, and the receiver's telemetry listened for between packets.
#include <type_traits>

#include "config/model.h"
#include "engine/misc.h"
#include "engine/mixer.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "platform/stubs.h"
#include "protocol/chips/cyrf6936.h"
#include "protocol/modules.h"
#include "protocol/protocol.h"
#include "protocol/registry.h"
#include "telemetry/telemetry.h"

namespace {

constexpr unsigned PACKET_SIZE = 16;
constexpr unsigned MAX_CHANNELS = 12;
constexpr unsigned MIN_CHANNELS = 4;
constexpr int16_t BIND_PACKETS = 4;
// Channel values go out as ±1600 for the mixer's ±10000.
constexpr int32_t CHANNEL_SPAN = 1600;

// Timer units between the steps of one packet (2400 in all).
constexpr uint16_t FIRST_DELAY = 2400;
constexpr uint16_t PLAIN_STEP = 1200;
constexpr uint16_t SEND_TO_POLL = 900;
constexpr uint16_t POLL_TO_NEXT = 1500;
constexpr uint16_t POLL_TO_RECEIVE = 1300;
constexpr uint16_t RECEIVE_TO_NEXT = 200;

// Polls of the transmit status for the end of a transmission.
constexpr int PLAIN_POLLS = 21;
constexpr int TELEMETRY_POLLS = 20;

enum : uint8_t {
    REG_TX_LENGTH = 0x02,  // TX_CTRL: bit 7 transmit go
    REG_TX_IRQ_STATUS = 0x04,
    REG_RX_IRQ_STATUS = 0x07,
    REG_RX_COUNT = 0x09,
};
enum : uint8_t {
    TX_DONE = 0x02,
    TX_ERROR_MASK = 0x22,  // error and done bits
    TX_ERROR_ONLY = 0x20,
    TX_GO = 0x80,
    RX_COMPLETE_MASK = 0x07,
    RX_COMPLETE = 0x02,
    RX_CLEAR = 0x80,
};

// Packet types in the low nibble of byte 0.
enum : uint8_t {
    PKT_BEACON_LOW = 0x07,   // failsafe of channels 1..8
    PKT_BEACON_HIGH = 0x08,  // failsafe of channels 9..12
    PKT_BIND = 0x0A,
    PKT_DATA = 0x0B,  // + the group of four channels
};

// Flags in byte 10 while the packets carry the bind state.
enum : uint8_t { FLAG_FIXED_ID = 0x80, FLAG_BINDING = 0x40 };

// Scheduler states: 0 and 1 alternate while binding, 2 is the first
// packet after it, 3..11 send data and 12 the beacon.
enum : uint8_t {
    ST_BIND = 0,
    ST_BIND_DATA = 1,
    ST_BOUND = 2,
    ST_DATA_FIRST = 3,
    ST_DATA_AFTER_BIND = 5,
    ST_BEACON = 12,
};

enum TelemetryOption : int16_t { TELEM_ON = 0, TELEM_X350 = 1, TELEM_OFF = 2 };

constexpr uint8_t sopcodes[10][8] = {
    {0x3C, 0x37, 0xCC, 0x91, 0xE2, 0xF8, 0xCC, 0x91}, {0x9B, 0xC5, 0xA1, 0x0F, 0xAD, 0x39, 0xA2, 0x0F},
    {0xEF, 0x64, 0xB0, 0x2A, 0xD2, 0x8F, 0xB1, 0x2A}, {0x66, 0xCD, 0x7C, 0x50, 0xDD, 0x26, 0x7C, 0x50},
    {0x5C, 0xE1, 0xF6, 0x44, 0xAD, 0x16, 0xF6, 0x44}, {0x5A, 0xCC, 0xAE, 0x46, 0xB6, 0x31, 0xAE, 0x46},
    {0xA1, 0x78, 0xDC, 0x3C, 0x9E, 0x82, 0xDC, 0x3C}, {0xB9, 0x8E, 0x19, 0x74, 0x6F, 0x65, 0x18, 0x74},
    {0xDF, 0xB1, 0xC0, 0x49, 0x62, 0xDF, 0xC1, 0x49}, {0x97, 0xE5, 0x14, 0x72, 0x7F, 0x1A, 0x14, 0x72},
};

struct RegValue {
    uint8_t reg, value;
};
constexpr RegValue init_registers[] = {
    {0x1D, 0x38}, {0x03, 0x0F}, {0x06, 0x4A}, {0x0B, 0x00}, {0x10, 0xA4}, {0x11, 0x05},
    {0x12, 0x0E}, {0x1B, 0x55}, {0x1C, 0x05}, {0x32, 0x3C}, {0x35, 0x14}, {0x39, 0x01},
    {0x1E, 0x10}, {0x1F, 0x00}, {0x01, 0x10}, {0x27, 0x02}, {0x28, 0x02},
};

struct DoveState {
    uint8_t packet[PACKET_SIZE];
    uint32_t fixed_id;
    uint8_t radio_ch[5];  // the three channels, then copies of the first two
    uint8_t ch_pos;       // current channel: radio_ch[ch_pos], the next two follow it
    uint8_t pkt_num;      // packet of the current group of four
    uint8_t mfg[6];
    uint8_t num_channels;    // sent: 4, 8 or 12
    uint8_t model_channels;  // the model's count, at most 12
    uint8_t ch_idx;          // group of four channels in the next data packet
    uint8_t use_fixed_id;
    uint8_t failsafe_pkt;  // the next beacon carries channels 9..12
    uint8_t state;
    uint8_t tx_state;
    uint8_t x350;  // GPS coordinates in the X350 receiver's format
    uint8_t running;
    int16_t bind_counter;
};
static_assert(std::is_trivially_copyable_v<DoveState>);
DoveState st;

void cyrf_init()
{
    for (const RegValue &r : init_registers)
        CYRF_WriteRegister(r.reg, r.value);
}

void set_bound_sop_code()
{
    CYRF_SetTxRxMode(TX_EN);
    uint8_t seed = static_cast<uint8_t>(st.mfg[0] + (st.mfg[1] >> 6) + st.mfg[2]);
    if (seed == 0)
        seed = 1;
    CYRF_ConfigCRCSeed(static_cast<uint16_t>(seed * 257));
    CYRF_ConfigSOPCode(sopcodes[static_cast<uint8_t>(st.mfg[0] * 4 + st.mfg[1] + st.mfg[2]) % 10]);
    CYRF_SetPower(Model.tx_power);
}

void hop()
{
    CYRF_SetPower(Model.tx_power);
    st.ch_pos = st.ch_pos == 2 ? 0 : st.ch_pos + 1;
    CYRF_ConfigRFChannel(st.radio_ch[st.ch_pos]);
}

uint8_t bind_flags()
{
    if (!st.use_fixed_id)
        return 0;
    return st.bind_counter > 0 ? FLAG_FIXED_ID | FLAG_BINDING : FLAG_FIXED_ID;
}

// Bytes 10..15, the same in every kind of packet.
void build_tail()
{
    st.packet[10] = static_cast<uint8_t>(bind_flags() | (3 - st.pkt_num));
    st.packet[11] = st.radio_ch[st.ch_pos + 1];
    st.packet[12] = st.radio_ch[st.ch_pos + 2];
    for (unsigned i = 0; i < 3; i++)
        st.packet[13 + i] = static_cast<uint8_t>(st.fixed_id >> (8 * i));
}

void build_bind_packet()
{
    st.packet[0] = static_cast<uint8_t>(st.num_channels << 4 | PKT_BIND);
    st.packet[1] = static_cast<uint8_t>(st.bind_counter);
    st.packet[2] = static_cast<uint8_t>(st.bind_counter >> 8);
    for (unsigned i = 0; i < 3; i++)
        st.packet[3 + i] = st.radio_ch[st.ch_pos + i];
    for (unsigned i = 0; i < 4; i++)
        st.packet[6 + i] = st.mfg[i];
    build_tail();
    for (unsigned i = 0; i < 3; i++)
        st.packet[13 + i] ^= st.mfg[i];
}

// The mixer's value of channel `ch` on the ±1600 scale (not limited).
int32_t channel_value(unsigned ch)
{
    return PROTOCOL_ScaleChannelWide(ch, CHANNEL_SPAN, 0);
}

void build_data_packet()
{
    st.packet[0] = static_cast<uint8_t>(st.num_channels << 4 | (PKT_DATA + st.ch_idx));
    uint8_t signs = 0;
    for (unsigned i = 0; i < 4; i++) {
        int32_t v = channel_value(4u * st.ch_idx + i);
        if (v < 0) {
            signs |= static_cast<uint8_t>(0x80 >> i);
            v = -v;
        }
        st.packet[1 + 2 * i] = static_cast<uint8_t>(v);
        st.packet[2 + 2 * i] = static_cast<uint8_t>(v >> 8);
    }
    st.packet[9] = PKT_DATA | signs;
    build_tail();
    st.ch_idx++;
    if (4u * st.ch_idx >= st.num_channels)
        st.ch_idx = 0;
}

void build_beacon()
{
    const bool high = st.num_channels > 8 && st.failsafe_pkt;
    st.failsafe_pkt = !st.failsafe_pkt;
    st.packet[0] = static_cast<uint8_t>(st.num_channels << 4 | (high ? PKT_BEACON_HIGH : PKT_BEACON_LOW));
    const unsigned first = high ? 8 : 0;
    const unsigned count = high ? 4 : 8;
    uint8_t present = 0;
    for (unsigned k = 0; k < 8; k++) {
        const unsigned ch = first + k;
        const bool has = k < count && ch < st.model_channels && (Model.limits[ch].flags & CH_FAILSAFE_EN);
        st.packet[1 + k] = has ? static_cast<uint8_t>(Model.limits[ch].failsafe) : 0;
        if (has)
            present |= static_cast<uint8_t>(0x80 >> k);
    }
    st.packet[9] = present;
    build_tail();
}

// Bytes 1..15 XORed with the manufacturer id; its own inverse.
void scramble()
{
    for (unsigned i = 0; i < PACKET_SIZE - 1; i++)
        st.packet[i + 1] ^= st.mfg[i & 3];
}

void close_bind_window_when_done()
{
    if (st.bind_counter > 0 && --st.bind_counter == 0)
        PROTOCOL_SetBindState(0);
}

void build_packet()
{
    switch (st.state) {
    case ST_BIND:
        st.bind_counter--;
        build_bind_packet();
        st.state = ST_BIND_DATA;
        break;
    case ST_BIND_DATA:
        st.bind_counter--;
        build_data_packet();
        scramble();
        if (st.bind_counter > 0) {
            st.state = ST_BIND;
        } else {
            st.state = ST_BOUND;
            PROTOCOL_SetBindState(0);
        }
        break;
    case ST_BEACON:
        build_beacon();
        scramble();
        st.state = ST_DATA_FIRST;
        break;
    default:
        build_data_packet();
        scramble();
        st.state++;
        close_bind_window_when_done();
        break;
    }
    st.pkt_num = (st.pkt_num + 1) % 4;
}

void send_packet()
{
    build_packet();
    CYRF_WriteDataPacket(st.packet);
}

// Transmit status after at most `polls` reads, ending early once the
// transmission is done.
uint8_t poll_transmit(int polls)
{
    uint8_t status = 0;
    for (int i = 0; i < polls; i++) {
        status = CYRF_ReadRegister(REG_TX_IRQ_STATUS);
        if (status & TX_DONE)
            break;
    }
    return status;
}

// After the last bind packet has gone out: from now on the bound code.
void leave_bind_phase()
{
    if (st.state == ST_BOUND) {
        st.state = ST_DATA_AFTER_BIND;
        set_bound_sop_code();
    }
}

// Telemetry parsing. The receiver's bytes are arbitrary: digits are taken
// as they come (each byte minus '0'), in unsigned arithmetic.
uint32_t digits(const uint8_t *p, unsigned count)
{
    uint32_t v = 0;
    for (unsigned i = 0; i < count; i++)
        v = v * 10 + (p[i] - uint32_t{'0'});
    return v;
}

// Milliseconds of arc from degrees, minutes and fractions of a minute.
int32_t coordinate(uint32_t degrees, uint32_t minutes, uint32_t fraction, bool negative)
{
    uint32_t v = degrees * 3600000u;
    if (st.x350)
        v += minutes * 36000u + fraction * 36u / 10u;
    else
        v += minutes * 60000u + fraction * 6u;
    return static_cast<int32_t>(negative ? 0u - v : v);
}

// A decimal text of at most 7 characters from p[start], ending at a zero
// byte or at the received length, in thousandths.
int32_t decimal_text(const uint8_t *p, unsigned start, unsigned len)
{
    static constexpr uint32_t fraction_weight[3] = {100, 10, 1};
    uint32_t v = 0;
    bool point = false;
    unsigned decimals = 0;
    for (unsigned i = start; i < start + 7 && i < len && p[i]; i++) {
        const uint32_t digit = p[i] - uint32_t{'0'};
        if (p[i] == '.' && !point) {
            point = true;
            v *= 1000;
        } else if (!point) {
            v = v * 10 + digit;
        } else if (decimals < 3) {
            v += digit * fraction_weight[decimals++];
        }
    }
    return static_cast<int32_t>(point ? v : v * 1000);
}

void store(unsigned id, int32_t value, bool mark)
{
    Telemetry.value[id] = value;
    if (mark)
        TELEMETRY_SetUpdated(id);
}

void parse_telemetry_packet(unsigned len)
{
    // The id check needs the whole packet.
    if (len < PACKET_SIZE)
        return;
    uint8_t *p = st.packet;
    scramble();
    if ((p[0] >> 4) != 0x3)
        return;
    const uint32_t id = p[13] | uint32_t{p[14]} << 8 | uint32_t{p[15]} << 16;
    if (id != (st.fixed_id & 0xFFFFFF))
        return;
    TelemetryGps &gps = Telemetry.gps;
    switch (p[0]) {
    case '0':
        store(TELEM_DOVE_VOLT1, p[1], p[1]);
        store(TELEM_DOVE_VOLT2, p[3], p[3]);
        store(TELEM_DOVE_VOLT3, p[5], p[5]);
        store(TELEM_DOVE_RPM1, p[7] * 120, p[7]);
        store(TELEM_DOVE_RPM2, p[9] * 120, p[9]);
        break;
    case '1':
        for (unsigned i = 0; i < 4; i++)
            store(TELEM_DOVE_TEMP1 + i, p[1 + i], p[1 + i] != 0xFF);
        break;
    case '2':
        gps.longitude = coordinate(digits(p + 1, 3), digits(p + 4, 2), digits(p + 7, 4), p[11] == 'W');
        if (p[1])
            TELEMETRY_SetUpdated(TELEM_GPS_LONG);
        break;
    case '3':
        gps.latitude = coordinate(digits(p + 1, 2), digits(p + 3, 2), digits(p + 6, 4), p[10] == 'S');
        if (p[1])
            TELEMETRY_SetUpdated(TELEM_GPS_LAT);
        break;
    case '4':
        gps.altitude = decimal_text(p, 1, len);
        if (p[1])
            TELEMETRY_SetUpdated(TELEM_GPS_ALT);
        break;
    case '5':
        gps.velocity = decimal_text(p, 7, len);
        if (p[7])
            TELEMETRY_SetUpdated(TELEM_GPS_SPEED);
        break;
    case '6': {
        const uint32_t hour = digits(p + 1, 2), minute = digits(p + 3, 2), second = digits(p + 5, 2);
        const uint32_t day = digits(p + 7, 2), month = digits(p + 9, 2), year = digits(p + 11, 2);
        gps.time = year << 26 | (month & 0xF) << 22 | (day & 0x1F) << 17 | (hour & 0x1F) << 12 |
                   (minute & 0x3F) << 6 | (second & 0x3F);
        if (p[1])
            TELEMETRY_SetUpdated(TELEM_GPS_TIME);
        break;
    }
    default: break;
    }
}

// Nothing reaches this desktop's chip: make up a packet for the last sent
// id, so that the telemetry pages have values to show.
void fabricate_telemetry()
{
    st.packet[0] = static_cast<uint8_t>('0' + rand32() % 7);
    for (unsigned i = 1; i <= 12; i++)
        st.packet[i] = static_cast<uint8_t>(rand32());
    parse_telemetry_packet(PACKET_SIZE);
    // One word write each, as the record's readers expect.
    Telemetry.updated[0] |= 0xFF;
    Telemetry.updated[1] |= 0xFF;
}

void receive_telemetry()
{
    uint8_t status = CYRF_ReadRegister(REG_RX_IRQ_STATUS);
    if ((status & 0x03) == RX_COMPLETE)
        status |= CYRF_ReadRegister(REG_RX_IRQ_STATUS);
    bool received = false;
    if ((status & RX_COMPLETE_MASK) == RX_COMPLETE) {
        CYRF_WriteRegister(REG_RX_IRQ_STATUS, RX_CLEAR);
        uint8_t len = CYRF_ReadRegister(REG_RX_COUNT);
        if (len > PACKET_SIZE)
            len = PACKET_SIZE;
        CYRF_ReadDataPacketLen(st.packet, len);
        parse_telemetry_packet(len);
        received = true;
    }
    CYRF_SetTxRxMode(TX_EN);
    // Without a receiver on the air, make up what it would have sent.
    if (!received && !SPI_ProtoReceiverAnswers())
        fabricate_telemetry();
}

// A transmission that never completed: set the chip up again and go on on
// the current channel.
void recover_chip()
{
    CYRF_Reset();
    cyrf_init();
    set_bound_sop_code();
    CYRF_ConfigRFChannel(st.radio_ch[st.ch_pos]);
}

uint16_t plain_cb()
{
    if (st.tx_state == 0) {
        send_packet();
        st.tx_state = 1;
        return PLAIN_STEP;
    }
    st.tx_state = 0;
    // The chip's echo never reports the end of a transmission: go on after
    // the poll either way, as the telemetry path does.
    poll_transmit(PLAIN_POLLS);
    leave_bind_phase();
    if (st.pkt_num == 0)
        hop();
    return PLAIN_STEP;
}

uint16_t telemetry_cb()
{
    switch (st.tx_state) {
    case 0:
        send_packet();
        st.tx_state = 1;
        return SEND_TO_POLL;
    case 1: {
        const uint8_t status = poll_transmit(TELEMETRY_POLLS);
        st.tx_state = 0;
        if ((status & TX_ERROR_MASK) == TX_ERROR_ONLY || (CYRF_ReadRegister(REG_TX_LENGTH) & TX_GO)) {
            recover_chip();
            return POLL_TO_NEXT;
        }
        leave_bind_phase();
        if (st.pkt_num != 0 && st.bind_counter == 0) {
            CYRF_SetTxRxMode(RX_EN);
            CYRF_StartReceive();
            st.tx_state = 2;
            return POLL_TO_RECEIVE;
        }
        if (st.pkt_num == 0)
            hop();
        return POLL_TO_NEXT;
    }
    default:
        receive_telemetry();
        st.tx_state = 0;
        return RECEIVE_TO_NEXT;
    }
}

// Without a fixed id: the RF channels and the manufacturer id mixed.
uint32_t derived_id()
{
    const uint8_t *m = st.mfg;
    const uint32_t high = static_cast<uint8_t>(st.radio_ch[0] ^ m[0] ^ m[3]);
    const uint32_t mid = static_cast<uint8_t>(st.radio_ch[1] ^ m[1] ^ m[4]);
    const uint32_t low = static_cast<uint8_t>(st.radio_ch[2] ^ m[2] ^ m[5]);
    return (high << 16 | mid << 8 | low) % 1000000;
}

unsigned channels_to_send()
{
    unsigned n = PROTOCOL_ChannelsToSend(PROTOCOL_DOVE);
    n = n < MIN_CHANNELS ? MIN_CHANNELS : n > MAX_CHANNELS ? MAX_CHANNELS : n;
    return (n + 3) / 4 * 4;
}

void dove_init()
{
    CLOCK_StopTimer();
    st = {};
    CYRF_Reset();
    cyrf_init();
    CYRF_GetMfgData(st.mfg);
    CYRF_SetTxRxMode(TX_EN);
    CYRF_ConfigCRCSeed(0);
    CYRF_ConfigSOPCode(sopcodes[0]);
    CYRF_FindBestChannels(st.radio_ch, 3, 4, 4, 80);
    st.radio_ch[3] = st.radio_ch[0];
    st.radio_ch[4] = st.radio_ch[1];
    CYRF_ConfigRFChannel(st.radio_ch[0]);
    st.num_channels = static_cast<uint8_t>(channels_to_send());
    const unsigned model_channels = Model.num_channels;
    st.model_channels = static_cast<uint8_t>(model_channels > MAX_CHANNELS ? MAX_CHANNELS : model_channels);
    st.x350 = Model.proto_opts[0] == TELEM_X350;
    if (Model.fixed_id) {
        st.fixed_id = Model.fixed_id;
        st.use_fixed_id = 1;
        st.state = ST_DATA_FIRST;
        st.bind_counter = 0;
        set_bound_sop_code();
    } else {
        st.fixed_id = derived_id();
        st.bind_counter = BIND_PACKETS;
        st.state = ST_BIND;
        PROTOCOL_SetBindState(PROTOCOL_TableBindWindow(PROTOCOL_DOVE));
    }
    st.running = 1;
    CLOCK_StartTimer(FIRST_DELAY, Model.proto_opts[0] == TELEM_OFF ? plain_cb : telemetry_cb);
}

void dove_bind()
{
    // The callback reads these between its steps.
    HOST_MaskInterrupt();
    if (Model.fixed_id)
        st.fixed_id = Model.fixed_id;
    st.bind_counter = BIND_PACKETS;
    st.use_fixed_id = 1;
    HOST_UnmaskInterrupt();
    PROTOCOL_SetBindState(PROTOCOL_TableBindWindow(PROTOCOL_DOVE));
}

}  // namespace

intptr_t DOVE_Cmds(ProtoCmds cmd)
{
    switch (cmd) {
    case PROTO_CMD_INIT: dove_init(); return 0;
    case PROTO_CMD_BIND: dove_bind(); return 0;
    case PROTO_CMD_SET_OPTIONS: PROTOCOL_Init(0); return 0;
    case PROTO_CMD_CURRENT_ID: return st.running ? st.fixed_id : Model.fixed_id;
    case PROTO_CMD_DEINIT:
    case PROTO_CMD_RESET: st.running = 0; return PROTOCOL_DefaultAnswer(PROTOCOL_DOVE, cmd);
    default: return PROTOCOL_DefaultAnswer(PROTOCOL_DOVE, cmd);
    }
}
