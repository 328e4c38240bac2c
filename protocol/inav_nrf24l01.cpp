// iNAV on the NRF24L01 at 250 kbit/s: a flight controller as receiver that
// acknowledges every packet with a payload carrying telemetry. Payloads are
// whitened both ways by a small LFSR. Every start derives the receiver
// address, sends it in up to four bind packets on a fixed bind address and
// keeps it in two options; data packets then hop over four channels.
#include <cstring>
#include <type_traits>

#include "config/model.h"
#include "engine/misc.h"
#include "engine/mixer.h"
#include "platform/clock.h"
#include "protocol/chips/nrf24l01.h"
#include "protocol/modules.h"
#include "protocol/protocol.h"
#include "protocol/txid.h"
#include "telemetry/telemetry.h"

namespace {

constexpr uint8_t PACKET_SIZE = 16;
constexpr uint8_t RC_CHANNELS = 16;
constexpr uint8_t RF_CHANNELS = 4;
constexpr uint8_t ADDRESS_SIZE = 5;
constexpr uint8_t ACK_PAYLOAD_MAX = NRF24L01_FIFO_SIZE;
constexpr uint16_t BIND_PACKETS = 4;
constexpr int32_t BIND_WINDOW_MS = 17;
constexpr uint16_t FIRST_DELAY = 500;
constexpr uint16_t PERIOD = 4000;
constexpr uint8_t BIND_RF_CHANNEL = 76;
constexpr int32_t FULL_SCALE = 10000;

constexpr uint8_t rx_tx_addr_bind[ADDRESS_SIZE] = {0x4B, 0x5C, 0x6D, 0x7E, 0x8F};

enum Option { OPT_TELEMETRY, OPT_ADDR1, OPT_ADDR2 };
enum Phase : uint8_t { PHASE_BIND_START, PHASE_BIND, PHASE_DATA };
enum Ack : uint8_t { ACK_PENDING, ACK_RECEIVED, ACK_TIMEOUT };

constexpr uint8_t STATUS_TX_DS = 0x20, STATUS_MAX_RT = 0x10;
constexpr uint8_t ACTIVATE_FEATURES = 0x73;

struct InavState {
    uint8_t packet[PACKET_SIZE];
    uint8_t payload_size;
    uint8_t rc_channel_count;
    uint8_t tx_power;
    uint8_t rx_tx_addr[ADDRESS_SIZE];
    uint8_t ackPayloadSize;
    uint8_t ackPayload[ACK_PAYLOAD_MAX];
    uint8_t rf_channels[RF_CHANNELS];
    uint8_t rf_channel_count;
    uint8_t rf_channel_index;
    uint32_t lost_packet_counter;
    uint32_t packet_counter;
    uint8_t phase;
    uint16_t bind_counter;
    uint16_t bind_acked;
};
static_assert(std::is_trivially_copyable_v<InavState>);
InavState st;

// Its own inverse: the register restarts at every call.
void whiten_payload(uint8_t *buf, unsigned len)
{
    uint8_t w = 0x6B;
    for (unsigned i = 0; i < len; i++) {
        // The mask is wider than a byte so that it can reach 0x100 and end the loop. From 0x6B the
        // first byte has bits 1, 2, 5, 6 and 7 flipped, so 0x00 becomes 0xE6.
        for (unsigned m = 0x01; m <= 0x80; m <<= 1) {
            if (w & 0x80) {
                w ^= 0x11;
                buf[i] ^= static_cast<uint8_t>(m);
            }
            w = static_cast<uint8_t>(w << 1);
        }
    }
}

void init_nrf24l01()
{
    NRF24L01_Initialize();
    NRF24L01_WriteReg(NRF_CONFIG, 0x0E);
    NRF24L01_WriteReg(NRF_EN_AA, 0x01);
    NRF24L01_WriteReg(NRF_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF_SETUP_AW, 0x03);
    NRF24L01_WriteReg(NRF_SETUP_RETR, 0x91);
    NRF24L01_WriteReg(NRF_RF_CH, BIND_RF_CHANNEL);
    NRF24L01_SetBitrate(NRF24L01_BR_250K);
    NRF24L01_SetPower(st.tx_power);
    NRF24L01_WriteReg(NRF_STATUS, 0x70);
    NRF24L01_WriteRegisterMulti(NRF_RX_ADDR_P0, rx_tx_addr_bind, ADDRESS_SIZE);
    NRF24L01_WriteRegisterMulti(NRF_TX_ADDR, rx_tx_addr_bind, ADDRESS_SIZE);
    NRF24L01_ReadReg(NRF_FEATURE);
    NRF24L01_Activate(ACTIVATE_FEATURES);
    NRF24L01_ReadReg(NRF_FEATURE);
    NRF24L01_WriteReg(NRF_DYNPD, 0x01);
    NRF24L01_WriteReg(NRF_FEATURE, 0x06);
    NRF24L01_SetTxRxMode(TX_EN);
}

void initialize_rx_tx_addr()
{
    uint32_t state = PROTOCOL_FixedIdState();
    for (uint8_t k = 0; k < 4; k++) {
        st.rx_tx_addr[k] = static_cast<uint8_t>(state);
        rand32_r(&state, k);
    }
    // Clearing the top bits keeps both options built from these bytes within 0 to 32767. Byte 4 is
    // fixed and so needs no option.
    st.rx_tx_addr[1] &= 0x7F;
    st.rx_tx_addr[3] &= 0x7F;
    st.rx_tx_addr[4] = 0xD2;
}

void inav_init()
{
    st.payload_size = PACKET_SIZE;
    st.rc_channel_count = RC_CHANNELS;
    st.rf_channel_count = RF_CHANNELS;
    initialize_rx_tx_addr();
    Model.proto_opts[OPT_ADDR1] = static_cast<int16_t>(st.rx_tx_addr[0] | st.rx_tx_addr[1] << 8);
    Model.proto_opts[OPT_ADDR2] = static_cast<int16_t>(st.rx_tx_addr[2] | st.rx_tx_addr[3] << 8);
    st.packet_counter = 0;
    st.rf_channel_index = 0;
    // The first channel lies in 16 to 23: an address byte of 0x35 gives 21, then 33, 45 and 57.
    const uint8_t c = static_cast<uint8_t>((st.rx_tx_addr[0] & 7) | 0x10);
    for (uint8_t i = 0; i < RF_CHANNELS; i++)
        st.rf_channels[i] = static_cast<uint8_t>(c + 12 * i);
}

// 0..1000, 500 at centre; the channels past 13 read as centre.
unsigned convert_channel(unsigned ch)
{
    if (ch > 12)
        return 500;
    const int32_t v = Channels[ch];
    if (v < -FULL_SCALE)
        return 0;
    if (v > FULL_SCALE)
        return 1000;
    // -10000 gives 0, 0 gives 500 and 2500 gives 625; the product stays within 5000000 either way.
    return static_cast<unsigned>(v * 500 / FULL_SCALE + 500);
}

uint8_t convert_channel8(unsigned ch)
{
    return static_cast<uint8_t>(convert_channel(ch) / 4);
}

// Four 10-bit values: their top 8 bits in four bytes, the low 2 bits of
// each packed into a fifth.
void put_channels(uint8_t *p, unsigned first)
{
    uint8_t low = 0;
    for (unsigned i = 0; i < 4; i++) {
        const unsigned v = convert_channel(first + i);
        p[i] = static_cast<uint8_t>(v >> 2);
        // 625 leaves 156 in its own byte and 1 here, in bits 0 and 1 for the first channel, 2 and
        // 3 for the second.
        low = static_cast<uint8_t>(low | (v & 3) << (2 * i));
    }
    p[4] = low;
}

// Tells the receiver the address for the data phase and how many hop channels, payload bytes and
// control channels to expect.
void build_bind_packet()
{
    memset(st.packet, 0, sizeof st.packet);
    st.packet[0] = 0xAD;
    st.packet[1] = 0xC9;
    memcpy(st.packet + 2, st.rx_tx_addr, ADDRESS_SIZE);
    st.packet[7] = st.rf_channel_count;
    st.packet[8] = st.payload_size;
    st.packet[9] = st.rc_channel_count;
}

// Writes all 16 bytes, which it must, because send_packet() whitened the last packet in the same
// buffer.
void build_data_packet()
{
    uint8_t *p = st.packet;
    p[0] = p[1] = 0;
    put_channels(p + 2, 0);
    p[7] = Channels[4] < 0 ? 0 : Channels[4] == 0 ? 1 : 2;
    p[8] = static_cast<uint8_t>((Channels[5] > 0 ? 0x01 : 0) | (Channels[6] > 0 ? 0x02 : 0) |
                                (Channels[7] > 0 ? 0x04 : 0) | (Channels[9] > 0 ? 0x08 : 0) |
                                (Channels[8] > 0 ? 0x10 : 0));
    put_channels(p + 9, 8);
    p[14] = convert_channel8(6);
    p[15] = convert_channel8(7);
}

void send_packet(bool bind)
{
    if (bind)
        build_bind_packet();
    else
        build_data_packet();
    NRF24L01_WriteReg(NRF_STATUS, STATUS_MAX_RT);
    whiten_payload(st.packet, st.payload_size);
    NRF24L01_WritePayload(st.packet, st.payload_size);
    if (!bind) {
        if (++st.rf_channel_index >= st.rf_channel_count)
            st.rf_channel_index = 0;
        NRF24L01_WriteReg(NRF_RF_CH, st.rf_channels[st.rf_channel_index]);
    }
    st.packet_counter++;
    if (Model.tx_power != st.tx_power) {
        st.tx_power = Model.tx_power;
        NRF24L01_SetPower(st.tx_power);
    }
}

Ack packet_ack()
{
    const uint8_t status = NRF24L01_ReadReg(NRF_STATUS);
    if (status & STATUS_TX_DS) {
        const uint8_t size = NRF24L01_GetDynamicPayloadSize();
        if (size > ACK_PAYLOAD_MAX) {
            st.ackPayloadSize = 0;
            NRF24L01_FlushRx();
            return ACK_PENDING;
        }
        st.ackPayloadSize = size;
        NRF24L01_ReadPayload(st.ackPayload, size);
        // Nothing of an earlier, longer payload stays behind the new one.
        memset(st.ackPayload + size, 0, ACK_PAYLOAD_MAX - size);
        whiten_payload(st.ackPayload, size);
        NRF24L01_WriteReg(NRF_STATUS, STATUS_TX_DS);
        return ACK_RECEIVED;
    }
    if (status & STATUS_MAX_RT) {
        NRF24L01_WriteReg(NRF_STATUS, STATUS_MAX_RT);
        NRF24L01_FlushTx();
        return ACK_TIMEOUT;
    }
    return ACK_PENDING;
}

void set_data_phase()
{
    st.lost_packet_counter = 0;
    st.packet_counter = 0;
    st.phase = PHASE_DATA;
    st.rf_channel_index = 0;
    NRF24L01_WriteReg(NRF_RF_CH, st.rf_channels[0]);
    NRF24L01_WriteRegisterMulti(NRF_RX_ADDR_P0, st.rx_tx_addr, ADDRESS_SIZE);
    NRF24L01_WriteRegisterMulti(NRF_TX_ADDR, st.rx_tx_addr, ADDRESS_SIZE);
}

// ---- Telemetry ----

uint16_t u16_at(unsigned at)
{
    return static_cast<uint16_t>(st.ackPayload[at] | st.ackPayload[at + 1] << 8);
}

int64_t s32_at(unsigned at)
{
    // Unsigned parts keep the top byte's shift away from the sign bit; the cast then restores
    // negative values.
    const uint32_t v = uint32_t{st.ackPayload[at]} | uint32_t{st.ackPayload[at + 1]} << 8 |
                       uint32_t{st.ackPayload[at + 2]} << 16 | uint32_t{st.ackPayload[at + 3]} << 24;
    return static_cast<int32_t>(v);
}

// A GPS value worked out in 64 bits, stored within the 32-bit field.
int32_t gps_value(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

void update_telemetry()
{
    st.lost_packet_counter += NRF24L01_ReadReg(NRF_OBSERVE_TX) >> 4;
    NRF24L01_WriteReg(NRF_RF_CH, st.rf_channels[st.rf_channel_index]);
    // No quality before the first packet is counted; never below 0 when
    // the chip reports more losses than packets.
    if (st.packet_counter) {
        const uint64_t lost = st.lost_packet_counter;
        const int32_t quality =
            lost >= st.packet_counter ? 0 : static_cast<int32_t>(100 - lost * 100 / st.packet_counter);
        TELEMETRY_SetValue(TELEM_DSM_FLOG_FRAMELOSS, quality);
    }
    switch (st.ackPayload[2]) {
    case 'G':
        Telemetry.gps.latitude = gps_value(s32_at(3) * 18 / 5);
        Telemetry.gps.longitude = gps_value(s32_at(7) * 18 / 5);
        Telemetry.gps.velocity = st.ackPayload[11] * 1000;
        Telemetry.gps.altitude = gps_value(s32_at(12) * 10);
        Telemetry.gps.satcount = static_cast<uint8_t>(st.ackPayload[16] >> 2);
        for (unsigned id :
             {TELEM_GPS_LAT, TELEM_GPS_LONG, TELEM_GPS_SPEED, TELEM_GPS_ALT, TELEM_GPS_SATCOUNT})
            TELEMETRY_SetUpdated(id);
        break;
    case 'S':
        TELEMETRY_SetValue(TELEM_DSM_FLOG_VOLT2, u16_at(3));
        TELEMETRY_SetValue(TELEM_DSM_AMPS1, u16_at(5));
        TELEMETRY_SetValue(TELEM_DSM_AIRSPEED, st.ackPayload[8]);
        break;
    case 'A':
        Telemetry.gps.heading = u16_at(7);
        TELEMETRY_SetUpdated(TELEM_GPS_HEADING);
        TELEMETRY_SetValue(TELEM_DSM_FLOG_FADESL, static_cast<int16_t>(u16_at(3)));
        TELEMETRY_SetValue(TELEM_DSM_FLOG_FADESR, static_cast<int16_t>(u16_at(5)));
        TELEMETRY_SetValue(TELEM_DSM_FLOG_HOLDS, u16_at(7));
        break;
    default: break;
    }
}

uint16_t inav_callback()
{
    switch (st.phase) {
    case PHASE_BIND_START:
        st.phase = PHASE_BIND;
        st.bind_counter = BIND_PACKETS;
        st.bind_acked = 0;
        return 1;
    case PHASE_BIND:
        // Without an acknowledgement four ticks send a bind packet and the fifth changes to data.
        // An acknowledgement sets the counter to 0, and the tick after it makes the change.
        if (st.bind_counter) {
            if (packet_ack() == ACK_RECEIVED)
                st.bind_acked = 1;
            if (st.bind_acked) {
                st.bind_counter = 0;
            } else {
                send_packet(true);
                st.bind_counter--;
            }
        } else {
            set_data_phase();
            PROTOCOL_SetBindState(0);
        }
        return PERIOD;
    default:
        // The loss count is read before the next send, and the answer to the last one is collected
        // before a new payload is written.
        update_telemetry();
        packet_ack();
        send_packet(false);
        return PERIOD;
    }
}

void initialize()
{
    CLOCK_StopTimer();
    st = {};
    // init_nrf24l01() reads the power from st, so it is stored after the clearing and before the
    // chip set-up.
    st.tx_power = Model.tx_power;
    st.ackPayloadSize = 0;
    inav_init();
    init_nrf24l01();
    st.phase = PHASE_BIND_START;
    PROTOCOL_SetBindState(BIND_WINDOW_MS);
    CLOCK_StartTimer(FIRST_DELAY, inav_callback);
}

}  // namespace

intptr_t INAV_Cmds(ProtoCmds cmd)
{
    switch (cmd) {
    case PROTO_CMD_INIT:
    case PROTO_CMD_BIND: initialize(); return 0;
    default: return PROTOCOL_DefaultAnswer(PROTOCOL_INAV, cmd);
    }
}
