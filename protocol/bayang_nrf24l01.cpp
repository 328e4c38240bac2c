// Bayang on the NRF24L01 through the XN297 layer: 15-byte packets with four
// 10-bit sticks, eleven switch flags and optional analog aux bytes, in five
// receiver formats; three bind packets on the bind channel, then data on
// four RF channels in turn. With telemetry the receiver answers between the
// data packets with its voltages and link counters (DSM layout).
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

constexpr uint8_t PACKET_SIZE = 15;
constexpr uint8_t ADDRESS_SIZE = 5;
constexpr uint8_t RF_CHANNELS = 4;
// Counts callbacks, not packets: one bind packet goes out on every fourth call, so calls 1, 5 and
// 9 of the ten send the three packets.
constexpr uint16_t BIND_CALLS = 10;
constexpr uint16_t PERIOD = 450;
constexpr uint16_t FIRST_DELAY = 500;
constexpr int32_t BIND_WINDOW_MS = 4;
constexpr uint16_t TELEMETRY_WINDOW = 1000;  // callback calls per link-count window
constexpr int32_t VOLTAGE_PRESET = 888;      // shown until the receiver reports
constexpr uint8_t TELEMETRY_HEADER = 0x85;

// The order is the index into Model.proto_opts, so entries cannot be moved without changing what
// stored models mean.
enum Option { OPT_TELEMETRY, OPT_FORMAT, OPT_ANALOG_AUX };
enum Format : uint8_t { FMT_REGULAR, FMT_X16_AH, FMT_IRDRONE, FMT_DHD_D4, FMT_H8S3D };
enum Phase : uint8_t { PHASE_START, PHASE_BIND, PHASE_DATA };

constexpr uint8_t STATUS_RX_DR = 0x40;
constexpr uint8_t ACTIVATE_FEATURES = 0x73;
constexpr uint8_t CONFIG_POWER_UP_RX = 0x03;

// Telemetry value ids by the top two bits of the counter word.
constexpr uint8_t counter_ids[4] = {TELEM_DSM_FLOG_FADESA, TELEM_DSM_FLOG_FADESB, TELEM_DSM_FLOG_FADESR, 0};

// Everything a running session keeps; initialize clears it as a whole. Sharing the packet buffer
// between both directions works because the two build functions write all 15 bytes before each
// send, so received bytes are not sent out again.
struct BayangState {
    uint8_t packet[PACKET_SIZE];  // also the receive buffer
    uint8_t txid[3];
    uint8_t rx_tx_addr[ADDRESS_SIZE];
    uint8_t rf_channels[RF_CHANNELS];
    uint8_t rf_chan;
    uint8_t bind_chan;
    uint8_t phase;
    uint16_t counter;
    // Position in the send cycle, where 0 means transmit: it wraps after 4 calls while binding, 2
    // in plain data mode and 5 with telemetry.
    uint8_t bay_count;
    uint8_t telemetry;
    uint8_t analogaux;
    uint8_t tx_power;
    uint16_t telemetry_count;
    uint16_t last_telemetry_count;
    uint16_t loopcount;
};
static_assert(std::is_trivially_copyable_v<BayangState>);
BayangState st;

// Read from the model at each use, unlike the telemetry and analog aux options, which are copied
// at start. The bind channel and the hop channels are also fixed at start, so they keep the format
// that was set then.
uint8_t format()
{
    return static_cast<uint8_t>(Model.proto_opts[OPT_FORMAT]);
}

uint8_t checksum(const uint8_t *p, unsigned len)
{
    uint8_t sum = 0;
    for (unsigned i = 0; i < len; i++)
        sum = static_cast<uint8_t>(sum + p[i]);
    return sum;
}

uint8_t byte_of(uint32_t v, unsigned n)
{
    return static_cast<uint8_t>(v >> (8 * n));
}

// Derives the ids and hop channels from the transmitter's fixed id. The number and order of
// generator steps are part of the result: changing them gives the same transmitter a different
// address and different channels.
void initialize_txid()
{
    uint32_t state = PROTOCOL_FixedIdState();
    for (unsigned i = 0; i < 3; i++)
        st.txid[i] = byte_of(state, i + 1);
    st.rx_tx_addr[0] = byte_of(state, 0);
    for (int i = 0; i < 4; i++)
        rand32_r(&state, 0);
    for (unsigned i = 0; i < 4; i++)
        st.rx_tx_addr[1 + i] = byte_of(state, i);
    for (int i = 0; i < 4; i++)
        rand32_r(&state, 0);
    // The first hop channel is 0 except for DHD D4, where it is one of 1, 3, 5 or 7.
    st.rf_channels[0] = format() == FMT_DHD_D4 ? static_cast<uint8_t>((st.txid[2] & 0x06) | 1) : 0;
    // The base lies in 0x10..0x2F and the other channels are 0x20 apart, so they cannot coincide.
    // With low state bits of 5 they are 0x15, 0x35 and 0x55; the highest possible is 0x6F.
    const uint8_t b = static_cast<uint8_t>((state & 0x1F) + 0x10);
    for (unsigned i = 1; i < RF_CHANNELS; i++)
        st.rf_channels[i] = static_cast<uint8_t>(b + 0x20 * (i - 1));
}

bool on(unsigned ch)
{
    return Channels[ch] > 0;
}

// Stick value of 10 bits in two bytes: the top two bits together with bits
// 2..7 in the first byte.
void put_stick(uint8_t *p, int32_t v)
{
    // Bits 4..9 of the value fill bits 2..7 here, above a second copy of its top two bits. For
    // 0x2A5 the bytes are 0xAA and 0xA5. Values must stay within 0..1023.
    p[0] = static_cast<uint8_t>((v >> 8) + ((v >> 2) & 0xFC));
    p[1] = static_cast<uint8_t>(v & 0xFF);
}

// Bytes 12 and 13, the same in bind and data packets.
void put_trailer(uint8_t *p)
{
    switch (format()) {
    case FMT_X16_AH:
        p[0] = 0x00;
        p[1] = 0x00;
        break;
    case FMT_IRDRONE:
        p[0] = 0xE0;
        p[1] = 0x2E;
        break;
    case FMT_DHD_D4:
        p[0] = 0x37;
        p[1] = 0xED;
        break;
    case FMT_H8S3D:
        p[0] = st.txid[2];
        p[1] = 0x34;
        break;
    default:
        p[0] = st.txid[2];
        // Only the regular format has room for this second analog channel; the first one, in byte
        // 1 of the data packet, is sent in every format.
        p[1] = st.analogaux ? static_cast<uint8_t>(scale_channel(13, 0, 255)) : 0x0A;
        break;
    }
}

void build_bind_packet()
{
    uint8_t *p = st.packet;
    // The first byte encodes both options in 0xA1..0xA4, while data packets start with 0xA5 or
    // 0xA6, so the two kinds cannot be confused.
    if (st.telemetry)
        p[0] = st.analogaux ? 0xA1 : 0xA3;
    else
        p[0] = st.analogaux ? 0xA2 : 0xA4;
    memcpy(p + 1, st.rx_tx_addr, ADDRESS_SIZE);
    memcpy(p + 6, st.rf_channels, RF_CHANNELS);
    switch (format()) {
    case FMT_X16_AH:
        p[10] = 0x00;
        p[11] = 0x00;
        break;
    case FMT_IRDRONE:
        p[10] = 0x30;
        p[11] = 0x01;
        break;
    case FMT_DHD_D4:
        p[10] = 0xC8;
        p[11] = 0x99;
        break;
    // H8S 3D shares these id bytes with the regular format and differs from it only in the
    // trailer.
    default:
        p[10] = st.txid[0];
        p[11] = st.txid[1];
        break;
    }
    put_trailer(p + 12);
    // The sum, modulo 256, covers bytes 0..13, so it has to be computed after the trailer is in
    // place.
    p[14] = checksum(p, 14);
}

void build_data_packet()
{
    uint8_t *p = st.packet;
    const uint8_t fmt = format();
    p[0] = fmt == FMT_X16_AH || fmt == FMT_IRDRONE ? 0xA6 : 0xA5;
    p[1] = st.analogaux ? static_cast<uint8_t>(scale_channel(12, 0, 255)) : 0xFA;
    p[2] = static_cast<uint8_t>((on(5) ? 0x08 : 0) | (on(6) ? 0x20 : 0) | (on(7) ? 0x10 : 0) |
                                (on(8) ? 0x02 : 0) | (on(9) ? 0x01 : 0));
    p[3] = static_cast<uint8_t>((on(4) ? 0x80 : 0) | (on(10) ? 0x20 : 0) | (on(11) ? 0x04 : 0));
    // Channels 0 and 3 are sent with their limits swapped, so they run opposite to channels 1 and
    // 2.
    put_stick(p + 4, scale_channel(0, 1023, 0));
    put_stick(p + 6, scale_channel(1, 0, 1023));
    const int32_t t = scale_channel(2, 0, 1023);
    // This channel carries a constant in the upper six bits where the other sticks repeat value
    // bits. 0x7C leaves the low two bits free, so 1023 becomes 0x7F 0xFF and 512 becomes 0x7E
    // 0x00.
    p[8] = static_cast<uint8_t>((t >> 8) + 0x7C);
    p[9] = static_cast<uint8_t>(t & 0xFF);
    put_stick(p + 10, scale_channel(3, 1023, 0));
    put_trailer(p + 12);
    p[14] = checksum(p, 14);
}

void send_packet(bool bind)
{
    uint8_t channel;
    if (bind) {
        build_bind_packet();
        channel = st.bind_chan;
    } else {
        build_data_packet();
        channel = st.rf_channels[st.rf_chan];
        // The mask wraps 3 back to 0 and works only while RF_CHANNELS is a power of two.
        st.rf_chan = (st.rf_chan + 1) & (RF_CHANNELS - 1);
    }
    NRF24L01_WriteReg(NRF_RF_CH, channel);
    // Writing ones to the status flags clears them; together with the flush this keeps an earlier
    // packet's state out of the next transmission.
    NRF24L01_WriteReg(NRF_STATUS, 0x70);
    NRF24L01_FlushTx();
    XN297_WritePayload(st.packet, PACKET_SIZE);
    NRF24L01_SetTxRxMode(TXRX_OFF);
    NRF24L01_SetTxRxMode(TX_EN);
    XN297_Configure(0x0E);
    // Leaves the chip as a receiver between sends, so that check_rx can find an answer; the next
    // call of send_packet switches it back to transmitting.
    if (st.telemetry)
        NRF24L01_WriteReg(NRF_CONFIG, CONFIG_POWER_UP_RX);
    // A power change made while running is noticed after a packet has been set up, and the
    // register is written only when the value differs.
    if (Model.tx_power != st.tx_power) {
        st.tx_power = Model.tx_power;
        NRF24L01_SetPower(st.tx_power);
    }
}

void parse_telemetry(const uint8_t *p)
{
    TELEMETRY_SetValue(TELEM_DSM_FLOG_VOLT1, ((p[3] & 7) << 8) | p[4]);
    TELEMETRY_SetValue(TELEM_DSM_FLOG_VOLT2, ((p[5] & 7) << 8) | p[6]);
    TELEMETRY_SetValue(TELEM_DSM_FLOG_HOLDS, p[7] * 2);
    TELEMETRY_SetValue(TELEM_DSM_FLOG_FADESL, (p[3] & 0x08) ? 100 : 0);
    // The top two bits of the word choose the counter and the other 14 are its value: bytes 0x41
    // 0x02 store 258 under TELEM_DSM_FLOG_FADESB.
    TELEMETRY_SetValue(counter_ids[p[8] >> 6], ((p[8] & 0x3F) << 8) | p[9]);
    st.telemetry_count++;
}

void check_rx()
{
    if (!(NRF24L01_ReadReg(NRF_STATUS) & STATUS_RX_DR))
        return;
    XN297_ReadPayload(st.packet, PACKET_SIZE);
    // The received flag is cleared only after the payload has been read; left set, it would make
    // the next poll take the same packet for a new one.
    NRF24L01_WriteReg(NRF_STATUS, 0xFF);
    NRF24L01_FlushRx();
    if (st.packet[0] == TELEMETRY_HEADER && st.packet[14] == checksum(st.packet, 14))
        parse_telemetry(st.packet);
}

void count_telemetry()
{
    // Because the comparison includes 1000, a window closes on its 1001st call.
    if (++st.loopcount <= TELEMETRY_WINDOW)
        return;
    st.loopcount = 0;
    Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS] = st.telemetry_count;
    // The count is stored after every window but marked as updated only when it fell: 180 answers
    // followed by 150 mark it, a steady or rising count does not.
    if (st.telemetry_count < st.last_telemetry_count)
        TELEMETRY_SetUpdated(TELEM_DSM_FLOG_FRAMELOSS);
    st.last_telemetry_count = st.telemetry_count;
    st.telemetry_count = 0;
}

// Timer callback that does one step and returns the delay to the next. The first call only enters
// the bind phase; data packets then leave every second call, or every fifth with telemetry, the
// four calls between them polling for an answer.
uint16_t bay_callback()
{
    switch (st.phase) {
    case PHASE_START: st.phase = PHASE_BIND; break;
    case PHASE_BIND:
        if (st.counter > 0) {
            if (st.bay_count == 0)
                send_packet(true);
            st.bay_count = (st.bay_count + 1) & 3;
            st.counter--;
        }
        // Tested separately from the block above, so the call that uses up the last bind count
        // also switches to the session address and ends binding. bay_count is then 2, so the first
        // data packet follows a few calls later.
        if (st.counter == 0) {
            XN297_SetTXAddr(st.rx_tx_addr, ADDRESS_SIZE);
            XN297_SetRXAddr(st.rx_tx_addr, ADDRESS_SIZE);
            st.phase = PHASE_DATA;
            PROTOCOL_SetBindState(0);
        }
        break;
    default:
        if (!st.telemetry) {
            if (st.bay_count == 0)
                send_packet(false);
            // Any count left over from binding falls back into the 0/1 cycle.
            st.bay_count = st.bay_count == 0 ? 1 : 0;
            break;
        }
        count_telemetry();
        if (st.bay_count == 0)
            send_packet(false);
        else
            check_rx();
        st.bay_count = (st.bay_count + 1) % 5;
        break;
    }
    return PERIOD;
}

void bay_init()
{
    static constexpr uint8_t no_address[ADDRESS_SIZE] = {};
    const uint8_t fmt = format();
    // "DHD D4" and "H8S 3D" bind on channel 0, as "regular" does.
    st.bind_chan = fmt == FMT_X16_AH || fmt == FMT_IRDRONE ? 10 : 0;
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    XN297_SetTXAddr(no_address, ADDRESS_SIZE);
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    // With the chip's own acknowledgement and retransmission off, each send is a single
    // transmission, and pipe 0 expects packets of a fixed size.
    NRF24L01_WriteReg(NRF_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF_RX_PW_P0, PACKET_SIZE);
    NRF24L01_WriteReg(NRF_SETUP_RETR, 0x00);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRF24L01_SetPower(st.tx_power);
    // On the NRF24L01 this command toggles access to the feature registers, so it is sent before
    // the two writes to open them and again afterwards to close them.
    NRF24L01_Activate(ACTIVATE_FEATURES);
    NRF24L01_WriteReg(NRF_DYNPD, 0x00);
    NRF24L01_WriteReg(NRF_FEATURE, 0x01);
    NRF24L01_Activate(ACTIVATE_FEATURES);
    NRF24L01_SetTxRxMode(TX_EN);
    // The XN297 CRC from the first bind packet on, whatever the layer was
    // left with by the protocol that ran before.
    XN297_Configure(0x0E);
}

void initialize()
{
    // The timer stops before the state is cleared and starts again as the last step, so the
    // callback does not run on half-prepared state.
    CLOCK_StopTimer();
    st = {};
    st.tx_power = Model.tx_power;
    st.counter = BIND_CALLS;
    st.telemetry = Model.proto_opts[OPT_TELEMETRY] != 0;
    st.analogaux = Model.proto_opts[OPT_ANALOG_AUX] != 0;
    if (st.telemetry) {
        // Written straight into the value table without marking an update, so the preset does not
        // count as a report from the receiver.
        Telemetry.value[TELEM_DSM_FLOG_VOLT1] = VOLTAGE_PRESET;
        Telemetry.value[TELEM_DSM_FLOG_VOLT2] = VOLTAGE_PRESET;
    }
    initialize_txid();
    bay_init();
    st.phase = PHASE_START;
    PROTOCOL_SetBindState(BIND_WINDOW_MS);
    CLOCK_StartTimer(FIRST_DELAY, bay_callback);
}

}  // namespace

intptr_t Bayang_Cmds(ProtoCmds cmd)
{
    switch (cmd) {
    // Init and bind do the same full restart, so every start of the protocol goes through the bind
    // phase.
    case PROTO_CMD_INIT:
    case PROTO_CMD_BIND: initialize(); return 0;
    default: return PROTOCOL_DefaultAnswer(PROTOCOL_BAYANG, cmd);
    }
}
