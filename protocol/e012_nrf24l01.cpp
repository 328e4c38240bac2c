#include "protocol/e012_nrf24l01.h"

#include <type_traits>

#include "config/model.h"
#include "engine/misc.h"
#include "platform/clock.h"
#include "protocol/chips/nrf24l01.h"
#include "protocol/modules.h"
#include "protocol/nrf_packet.h"
#include "protocol/registry.h"
#include "protocol/txid.h"

namespace {

constexpr uint8_t ADDRESS_LEN = 5;
constexpr uint8_t PACKET_LEN = 15;
constexpr uint8_t NUM_RF_CHANS = 4;
constexpr uint8_t BIND_PACKETS = 4;
constexpr uint8_t BIND_CHANNEL = 0x3C;
constexpr uint16_t PACKET_PERIOD = 4525;

constexpr uint8_t bind_address[ADDRESS_LEN] = {0x55, 0x42, 0x9C, 0x8F, 0xC9};

// Output channels (from 0).
enum { CH_AILERON, CH_ELEVATOR, CH_THROTTLE, CH_RUDDER, CH_SW6 = 5, CH_SW9 = 8, CH_SW10 = 9 };

enum Phase : uint8_t { PHASE_BIND, PHASE_DATA };

struct E012State {
    uint8_t tx_addr[ADDRESS_LEN];
    uint8_t rf_chans[NUM_RF_CHANS];
    uint8_t packet[PACKET_LEN];
    uint8_t phase;
    uint16_t bind_counter;  // bind packets still to send
    uint32_t tx_power;
    uint8_t current_chan;  // 0..3
};
static_assert(std::is_trivially_copyable_v<E012State>);

E012State st;

void build_packet(bool bind)
{
    uint8_t *p = st.packet;
    p[0] = st.tx_addr[1];
    if (bind) {
        p[1] = 0xAA;
        for (unsigned i = 0; i < NUM_RF_CHANS; i++)
            p[2 + i] = st.rf_chans[i];
        for (unsigned i = 0; i < ADDRESS_LEN; i++)
            p[6 + i] = st.tx_addr[i];
    } else {
        // Bit 0 is set in each data packet; SW10 adds 0x04, SW9 0x10 and SW6 0x40, so all three on
        // give 0x55.
        p[1] =
            static_cast<uint8_t>((NRFPKT_SwitchOn(CH_SW10) ? 0x05 : 0x01) |
                                 (NRFPKT_SwitchOn(CH_SW9) ? 0x10 : 0) | (NRFPKT_SwitchOn(CH_SW6) ? 0x40 : 0));
        p[2] = static_cast<uint8_t>(scale_channel(CH_AILERON, 200, 0));
        p[3] = static_cast<uint8_t>(scale_channel(CH_ELEVATOR, 0, 200));
        p[4] = static_cast<uint8_t>(scale_channel(CH_RUDDER, 200, 0));
        p[5] = static_cast<uint8_t>(scale_channel(CH_THROTTLE, 0, 200));
        p[6] = 0xAA;
        p[7] = 0x02;
        p[8] = p[9] = p[10] = 0;
    }
    p[11] = 0;
    p[12] = 0;
    p[13] = 0x56;
    p[14] = st.tx_addr[2];
}

void send_packet(bool bind)
{
    build_packet(bind);
    HS6200_Configure(0x0E);
    if (bind) {
        NRF24L01_WriteReg(NRF_RF_CH, BIND_CHANNEL);
    } else {
        NRF24L01_WriteReg(NRF_RF_CH, st.rf_chans[st.current_chan]);
        st.current_chan = (st.current_chan + 1) & 3;
    }
    NRF24L01_WriteReg(NRF_STATUS, 0x70);
    NRF24L01_FlushTx();
    HS6200_WritePayload(st.packet, PACKET_LEN);
    HS6200_WritePayload(st.packet, PACKET_LEN);
    NRFPKT_FollowPower(&st.tx_power);
}

void derive_identity()
{
    uint32_t state = PROTOCOL_FixedIdState();
    for (unsigned k = 0; k < 4; k++)
        st.tx_addr[k] = static_cast<uint8_t>(state >> (8 * k));
    // Stepping the generator here and again below keeps the fifth address byte and the channels
    // from repeating the first four bytes.
    rand32_r(&state, 0);
    st.tx_addr[4] = static_cast<uint8_t>(state);
    rand32_r(&state, 0);
    // Each state byte gives a channel in 16..65: 120 % 50 + 16 = 36.
    for (unsigned k = 0; k < NUM_RF_CHANS; k++)
        st.rf_chans[k] = static_cast<uint8_t>(((state >> (8 * k)) & 0xFFu) % 50u + 16u);
}

void chip_setup()
{
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    HS6200_SetTXAddr(bind_address, ADDRESS_LEN);
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_WriteReg(NRF_STATUS, 0x70);
    NRF24L01_WriteReg(NRF_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF_SETUP_AW, 0x03);
    NRF24L01_WriteReg(NRF_SETUP_RETR, 0x00);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRF24L01_SetPower(st.tx_power);
    NRF24L01_Activate(0x73);
    NRF24L01_WriteReg(NRF_DYNPD, 0x00);
    NRF24L01_WriteReg(NRF_FEATURE, 0x01);
    NRF24L01_Activate(0x73);
}

uint16_t e012_callback()
{
    if (st.phase == PHASE_BIND) {
        // With a counter of 4, calls one to four send, the fifth switches over and the sixth sends
        // the first data packet.
        if (st.bind_counter) {
            send_packet(true);
            st.bind_counter--;
        } else {
            HS6200_SetTXAddr(st.tx_addr, ADDRESS_LEN);
            st.phase = PHASE_DATA;
            PROTOCOL_SetBindState(0);
        }
    } else {
        send_packet(false);
    }
    return PACKET_PERIOD;
}

void initialize()
{
    // The callback works on `st`, so the timer has to stop before the state is cleared.
    CLOCK_StopTimer();
    st = {};
    // Set before chip_setup(), which hands this power to the chip.
    st.tx_power = Model.tx_power;
    derive_identity();
    chip_setup();
    st.bind_counter = BIND_PACKETS;
    st.current_chan = 0;
    PROTOCOL_SetBindState(PROTOCOL_TableBindWindow(PROTOCOL_E012));
    st.phase = PHASE_BIND;
    CLOCK_StartTimer(500, e012_callback);
}

}  // namespace

intptr_t E012_Cmds(ProtoCmds cmd)
{
    switch (cmd) {
    case PROTO_CMD_INIT:
    case PROTO_CMD_BIND: initialize(); return 0;
    default: return PROTOCOL_DefaultAnswer(PROTOCOL_E012, cmd);
    }
}
