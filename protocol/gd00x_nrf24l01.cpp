/*
 * Sends fixed-wing control packets through an nRF24L01 acting as an XN297. initialize() derives
 * the id and the hop channels, sets up the chip and starts the timer; gd00x_callback() then builds
 * and sends one packet per period. The phase in the shared state decides the packet's first byte
 * and whether the channel hops, and a countdown moves it from bind to data. The init and bind
 * commands both run the bind phase.
 */
#include "protocol/gd00x_nrf24l01.h"

#include <type_traits>

#include "config/model.h"
#include "platform/clock.h"
#include "protocol/chips/nrf24l01.h"
#include "protocol/modules.h"
#include "protocol/nrf_packet.h"
#include "protocol/registry.h"
#include "protocol/txid.h"

namespace {

constexpr uint8_t PACKET_LEN = 15;
constexpr uint8_t NUM_RF_CHANS = 4;
constexpr uint16_t BIND_PACKETS = 20;
constexpr uint8_t BIND_CHANNEL = 0x02;
constexpr uint16_t PACKET_PERIOD = 100;

constexpr uint8_t XN297_ADDRESS_LEN = 5;
constexpr uint8_t xn297_address[XN297_ADDRESS_LEN] = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC};

// Output channels (from 0).
enum { CH_AILERON = 0, CH_THROTTLE = 2, CH_SWITCH = 4 };

enum Phase : uint8_t { PHASE_BIND, PHASE_DATA };

struct Gd00xState {
    uint32_t tx_power;
    uint8_t packet[PACKET_LEN];
    uint8_t hopping_frequency_no;  // 0..3
    uint8_t rx_tx_addr[5];         // bytes 0..3 used
    uint8_t hopping_frequency[NUM_RF_CHANS];
    uint16_t bind_counter;
    uint8_t phase;
};
static_assert(std::is_trivially_copyable_v<Gd00xState>);

Gd00xState st;

void put16(uint8_t *p, int32_t value)
{
    const uint16_t v = static_cast<uint16_t>(value);
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void build_packet()
{
    uint8_t *p = st.packet;
    p[0] = st.phase == PHASE_BIND ? 0xAA : 0x55;
    for (unsigned i = 0; i < 4; i++)
        p[1 + i] = st.rx_tx_addr[i];
    // Aileron goes out twice with its end points swapped, so the two fields move against each
    // other. put16() stores the low byte first: 1000 becomes 0xE8, 0x03.
    put16(p + 5, scale_channel(CH_AILERON, 2000, 1000));
    put16(p + 7, scale_channel(CH_THROTTLE, 1000, 2000));
    put16(p + 9, scale_channel(CH_AILERON, 1000, 2000));
    p[11] = NRFPKT_SwitchOn(CH_SWITCH) ? 12 : 8;
    p[12] = p[13] = p[14] = 0;
}

void send_packet()
{
    build_packet();
    XN297_Configure(0x0E);
    // Bind packets leave the channel register alone, so they stay on BIND_CHANNEL as set by
    // chip_setup().
    if (st.phase == PHASE_DATA) {
        NRF24L01_WriteReg(NRF_RF_CH, st.hopping_frequency[st.hopping_frequency_no]);
        st.hopping_frequency_no = (st.hopping_frequency_no + 1) & 3;
    }
    NRF24L01_WriteReg(NRF_STATUS, 0x70);
    NRF24L01_FlushTx();
    XN297_WritePayload(st.packet, PACKET_LEN);
    NRFPKT_FollowPower(&st.tx_power);
}

void derive_identity()
{
    const uint32_t state = PROTOCOL_FixedIdState();
    st.rx_tx_addr[0] = static_cast<uint8_t>(state);
    st.rx_tx_addr[1] = static_cast<uint8_t>(state >> 8);
    st.rx_tx_addr[2] = 0x12;
    st.rx_tx_addr[3] = 0x13;
    // Ranges from 0x4C to 0x4F by the low two id bits. A low id byte of 0x02 gives the channels
    // 0x4E, 0x4C, 0x4A and 0x48.
    const uint8_t first = static_cast<uint8_t>((st.rx_tx_addr[0] & 3) | 0x4C);
    for (unsigned k = 0; k < NUM_RF_CHANS; k++)
        st.hopping_frequency[k] = static_cast<uint8_t>(first - 2 * k);
}

void chip_setup()
{
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    XN297_SetTXAddr(xn297_address, XN297_ADDRESS_LEN);
    NRF24L01_WriteReg(NRF_RF_CH, BIND_CHANNEL);
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_WriteReg(NRF_STATUS, 0x70);
    NRF24L01_WriteReg(NRF_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF_EN_RXADDR, 0x01);
    NRF24L01_SetBitrate(NRF24L01_BR_250K);
    NRF24L01_SetPower(st.tx_power);
}

uint16_t gd00x_callback()
{
    // The count falls before the packet is built, so the callback that reaches zero already sends
    // a data packet.
    if (st.phase == PHASE_BIND && --st.bind_counter == 0) {
        PROTOCOL_SetBindState(0);
        st.phase = PHASE_DATA;
    }
    send_packet();
    return PACKET_PERIOD;
}

void initialize()
{
    CLOCK_StopTimer();
    st = {};
    // chip_setup() reads st.tx_power, so it has to be filled in first.
    st.tx_power = Model.tx_power;
    PROTOCOL_SetBindState(PROTOCOL_TableBindWindow(PROTOCOL_GD00X));
    derive_identity();
    chip_setup();
    st.hopping_frequency_no = 0;
    st.bind_counter = BIND_PACKETS;
    st.phase = PHASE_BIND;
    CLOCK_StartTimer(500, gd00x_callback);
}

}  // namespace

intptr_t GD00X_Cmds(ProtoCmds cmd)
{
    switch (cmd) {
    case PROTO_CMD_INIT:
    case PROTO_CMD_BIND: initialize(); return 0;
    default: return PROTOCOL_DefaultAnswer(PROTOCOL_GD00X, cmd);
    }
}
