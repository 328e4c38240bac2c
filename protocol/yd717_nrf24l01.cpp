/*
 * Runs a quadcopter link on the NRF24L01 from a timer callback that sends at most one packet per
 * call. YD717_Cmds starts it through initialize, which fills the shared state st, sets up the chip
 * and starts the timer; after that yd717_callback moves st.phase along. With acknowledgement on, a
 * data packet to the transmitter's own address goes first, and bind packets follow only if it
 * times out. With acknowledgement off, binding comes first. Packets are built in st.packet, either
 * from the address or from the current controls.
 */
#include "protocol/yd717_nrf24l01.h"

#include <cstring>
#include <type_traits>

#include "config/model.h"
#include "platform/clock.h"
#include "protocol/chips/nrf24l01.h"
#include "protocol/modules.h"
#include "protocol/nrf_packet.h"
#include "protocol/registry.h"
#include "protocol/txid.h"

namespace {

enum { OPT_FORMAT, OPT_NO_ACK };
// The numbers are the values of the model's format option, and initialize checks the range by the
// first and last names, so new formats have to keep those ends right.
enum Format : uint8_t { FORMAT_YD717, FORMAT_SKYWLKR, FORMAT_XINXUN, FORMAT_NIHUI, FORMAT_SYMAX4 };

constexpr uint8_t ADDRESS_LEN = 5;
constexpr uint8_t PAYLOAD_LEN = 8;  // without the check byte
// Counts the packets sent from PHASE_BINDING; start_binding sends one more itself, so a round has
// six.
constexpr uint8_t BIND_PACKETS = 5;

// Output channels (from 0) of the controls; channel 5 (index 4) sets the
// low four flag bits together, channels 6..9 one bit each.
enum { CH_AILERON, CH_ELEVATOR, CH_THROTTLE, CH_RUDDER };
struct FlagSwitch {
    uint8_t channel, bits;
};
constexpr FlagSwitch flag_switches[] = {{4, 0x0F}, {5, 0x80}, {6, 0x40}, {7, 0x20}, {8, 0x10}};

enum Phase : uint8_t { PHASE_START, PHASE_BINDING, PHASE_WAIT_ACK, PHASE_BOUND };
enum Ack : uint8_t { ACK_OK = 1, ACK_TIMEOUT = 2 };

struct Yd717State {
    uint8_t packet[PAYLOAD_LEN + 1];
    uint16_t counter;         // bind packets still to send
    uint32_t packet_counter;  // packets sent
    uint32_t tx_power;
    uint8_t throttle, rudder, elevator, aileron;
    uint8_t rudder_trim, elevator_trim, aileron_trim;
    uint8_t flags;
    uint8_t rx_tx_addr[ADDRESS_LEN];
    uint8_t phase;
    uint8_t format;
    bool no_ack;  // "USE A.ACK" is "No"
};
static_assert(std::is_trivially_copyable_v<Yd717State>);

Yd717State st;

// 0 at -100 %, 128 at 0 %, 255 at +100 %.
uint8_t control(unsigned ch)
{
    // At full scale 255 + 256 = 511, halved to 255; at the negative end -255 + 256 = 1, halved to
    // 0. The result fits a byte only while the channel stays within full scale.
    const int32_t v = NRFPKT_Channel(ch);
    return static_cast<uint8_t>((v * 255 / NRFPKT_FULL_SCALE + 256) >> 1);
}

void read_controls()
{
    const uint8_t aileron = control(CH_AILERON);
    const uint8_t elevator = control(CH_ELEVATOR);
    const uint8_t rudder = control(CH_RUDDER);
    st.throttle = control(CH_THROTTLE);
    st.rudder = st.format == FORMAT_XINXUN ? rudder : static_cast<uint8_t>(255u - rudder);
    // The trim comes from the reversed rudder in every format, even XinXun, where the rudder byte
    // itself is not reversed.
    st.rudder_trim = static_cast<uint8_t>((255u - rudder) >> 1);
    st.elevator = elevator;
    st.elevator_trim = static_cast<uint8_t>(elevator >> 1);
    st.aileron = static_cast<uint8_t>(255u - aileron);
    st.aileron_trim = static_cast<uint8_t>((255u - aileron) >> 1);
    for (const FlagSwitch &f : flag_switches) {
        if (NRFPKT_SwitchOn(f.channel))
            st.flags |= f.bits;
        else
            st.flags &= static_cast<uint8_t>(~f.bits);
    }
}

void build_packet(bool bind)
{
    uint8_t *p = st.packet;
    if (bind) {
        // Only four address bytes are sent; the fifth is the constant set in derive_address.
        memcpy(p, st.rx_tx_addr, 4);
        p[4] = 0x56;
        p[5] = 0xAA;
        p[6] = st.format == FORMAT_NIHUI ? 0x00 : 0x32;
        p[7] = 0x00;
    } else {
        read_controls();
        p[0] = st.throttle;
        p[1] = st.rudder;
        p[3] = st.elevator;
        p[4] = st.aileron;
        // The same three trims travel in a different order: YD717 has the rudder trim last, the
        // other formats have it first.
        if (st.format == FORMAT_YD717) {
            p[2] = st.elevator_trim;
            p[5] = st.aileron_trim;
            p[6] = st.rudder_trim;
        } else {
            p[2] = st.rudder_trim;
            p[5] = st.elevator_trim;
            p[6] = st.aileron_trim;
        }
        p[7] = st.flags;
    }
}

void send_packet(bool bind)
{
    build_packet(bind);
    // Writing ones clears TX_DS and MAX_RT, so packet_ack later sees the outcome of this packet
    // alone. A set MAX_RT would also keep the chip from sending, and the flush drops a payload
    // left over after failed retries.
    NRF24L01_WriteReg(NRF_STATUS, 0x30);
    NRF24L01_FlushTx();
    if (st.format == FORMAT_YD717) {
        NRF24L01_WritePayload(st.packet, PAYLOAD_LEN);
    } else {
        // The formats other than YD717 append the inverted sum as a ninth byte, computed after the
        // first eight are final.
        st.packet[PAYLOAD_LEN] = static_cast<uint8_t>(~NRFPKT_Sum(st.packet, PAYLOAD_LEN));
        NRF24L01_WritePayload(st.packet, PAYLOAD_LEN + 1);
    }
    st.packet_counter++;
    NRFPKT_FollowPower(&st.tx_power);
}

void set_address(const uint8_t *addr)
{
    // The chip receives acknowledgements on pipe 0 under the address it sent to, so both registers
    // must hold the same address.
    NRF24L01_WriteRegisterMulti(NRF_RX_ADDR_P0, addr, ADDRESS_LEN);
    NRF24L01_WriteRegisterMulti(NRF_TX_ADDR, addr, ADDRESS_LEN);
}

void set_bind_address()
{
    const uint8_t b = st.format == FORMAT_SYMAX4 ? 0x60 : st.format == FORMAT_NIHUI ? 0x64 : 0x65;
    const uint8_t addr[ADDRESS_LEN] = {b, b, b, b, b};
    set_address(addr);
}

// Exhausted retries (MAX_RT without TX_DS) time out; anything else counts
// as acknowledged.
Ack packet_ack()
{
    if (st.no_ack)
        return ACK_OK;
    return (NRF24L01_ReadReg(NRF_STATUS) & 0x30) == 0x10 ? ACK_TIMEOUT : ACK_OK;
}

void start_binding()
{
    set_bind_address();
    st.counter = BIND_PACKETS;
    st.phase = PHASE_BINDING;
    send_packet(true);
}

void derive_address()
{
    const uint32_t state = PROTOCOL_FixedIdState();
    // Most significant byte first: 0x12345678 gives 12 34 56 78, then C1.
    for (unsigned k = 0; k < 4; k++)
        st.rx_tx_addr[k] = static_cast<uint8_t>(state >> (24 - 8 * k));
    st.rx_tx_addr[4] = 0xC1;
}

void chip_setup()
{
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_WriteReg(NRF_CONFIG, 0x0A);
    NRF24L01_WriteReg(NRF_EN_AA, st.no_ack ? 0x00 : 0x3F);
    NRF24L01_WriteReg(NRF_EN_RXADDR, 0x3F);
    // Selects five-byte addresses, which must agree with ADDRESS_LEN.
    NRF24L01_WriteReg(NRF_SETUP_AW, 0x03);
    NRF24L01_WriteReg(NRF_SETUP_RETR, 0x1A);
    NRF24L01_WriteReg(NRF_RF_CH, 0x3C);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_WriteReg(NRF_STATUS, 0x70);
    NRF24L01_WriteReg(NRF_RX_ADDR_P2, 0xC3);
    NRF24L01_WriteReg(NRF_RX_ADDR_P3, 0xC4);
    NRF24L01_WriteReg(NRF_RX_ADDR_P4, 0xC5);
    NRF24L01_WriteReg(NRF_RX_ADDR_P5, 0xC6);
    for (uint8_t reg = 0x11; reg <= 0x16; reg++)
        NRF24L01_WriteReg(reg, 0x08);
    NRF24L01_WriteReg(NRF_FIFO_STATUS, 0x00);
    NRF24L01_WriteReg(NRF_DYNPD, 0x3F);
    NRF24L01_ReadReg(NRF_FEATURE);
    // On chips that lock DYNPD and FEATURE until this command, the earlier DYNPD write has no
    // effect, hence the second one below.
    NRF24L01_Activate(0x73);
    NRF24L01_ReadReg(NRF_FEATURE);
    NRF24L01_WriteReg(NRF_DYNPD, 0x3F);
    NRF24L01_WriteReg(NRF_FEATURE, 0x07);
    set_address(st.rx_tx_addr);
}

uint16_t yd717_callback()
{
    switch (st.phase) {
    case PHASE_START:
        if (st.no_ack) {
            start_binding();
        } else {
            // A receiver that already knows this address acknowledges here, and the bind packets
            // are skipped.
            send_packet(false);
            st.phase = PHASE_WAIT_ACK;
        }
        break;
    case PHASE_BINDING:
        if (st.counter) {
            send_packet(true);
            st.counter--;
        } else {
            // The bind address is still in the chip, so the own address must be restored before
            // the first data packet.
            set_address(st.rx_tx_addr);
            send_packet(false);
            st.phase = PHASE_WAIT_ACK;
        }
        break;
    case PHASE_WAIT_ACK:
        // With acknowledgement off this succeeds at once. A timeout starts another bind round,
        // repeated until a data packet passes; once bound, the status is not checked again.
        if (packet_ack() == ACK_OK) {
            st.phase = PHASE_BOUND;
            PROTOCOL_SetBindState(0);
        } else {
            start_binding();
        }
        break;
    default: send_packet(false); break;
    }
    return 1000;
}

void initialize()
{
    // Stopped first so that the callback cannot run on a half-filled state. The options and the
    // address must be set before chip_setup, which reads no_ack and rx_tx_addr.
    CLOCK_StopTimer();
    st = {};
    const int format = Model.proto_opts[OPT_FORMAT];
    st.format =
        static_cast<uint8_t>(format >= FORMAT_YD717 && format <= FORMAT_SYMAX4 ? format : FORMAT_YD717);
    st.no_ack = Model.proto_opts[OPT_NO_ACK] != 0;
    st.tx_power = Model.tx_power;
    derive_address();
    chip_setup();
    st.phase = PHASE_START;
    PROTOCOL_SetBindState(PROTOCOL_TableBindWindow(PROTOCOL_YD717));
    CLOCK_StartTimer(500, yd717_callback);
}

}  // namespace

intptr_t YD717_Cmds(ProtoCmds cmd)
{
    switch (cmd) {
    case PROTO_CMD_INIT:
    // A bind command is a full restart, so with acknowledgement on it too tries the own address
    // before any bind packet.
    case PROTO_CMD_BIND: initialize(); return 0;
    default: return PROTOCOL_DefaultAnswer(PROTOCOL_YD717, cmd);
    }
}
