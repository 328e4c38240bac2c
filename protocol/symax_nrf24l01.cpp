/*
 * Sends SymaX packets from a timer callback that steps through chip start, binding and endless
 * data. The start command clears the shared state st, picks the format from the model's option,
 * sets up the chip and starts the timer; after that the callback moves the phase on. Each bind or
 * data packet is built in st.packet, closed with a check byte and sent on the current entry of
 * st.chans. The standard format announces its derived address in the bind packets and moves to
 * that address and its own channels when binding ends, while X5C changes just the channel list.
 */
#include "protocol/symax_nrf24l01.h"

#include <cstring>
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

enum { OPT_X5C };

constexpr uint8_t STD_PACKET_SIZE = 10;
constexpr uint8_t X5C_PACKET_SIZE = 16;
constexpr uint8_t ADDRESS_LEN = 5;
constexpr uint8_t MAX_RF_CHANNELS = 17;
constexpr uint8_t BIND_PACKETS = 4;  // after the first one

constexpr uint8_t first_payload[] = {
    0xF9, 0x96, 0x82, 0x1B, 0x20, 0x08, 0x08, 0xF2, 0x7D, 0xEF, 0xFF, 0x00, 0x00, 0x00, 0x00,
};
constexpr uint8_t std_bind_address[ADDRESS_LEN] = {0xAB, 0xAC, 0xAD, 0xAE, 0xAF};
constexpr uint8_t x5c_address[ADDRESS_LEN] = {0x6D, 0x6A, 0x73, 0x73, 0x73};
constexpr uint8_t std_bind_chans[] = {0x4B, 0x30, 0x40, 0x20};
constexpr uint8_t x5c_bind_chans[] = {
    0x27, 0x1B, 0x39, 0x28, 0x24, 0x22, 0x2E, 0x36, 0x19, 0x21, 0x29, 0x14, 0x1E, 0x12, 0x2D, 0x18,
};
constexpr uint8_t x5c_data_chans[] = {
    0x1D, 0x2F, 0x26, 0x3D, 0x15, 0x2B, 0x25, 0x24, 0x27, 0x2C, 0x1C, 0x3E, 0x39, 0x2D, 0x22,
};
constexpr uint8_t STD_DATA_CHANNELS = 4;
constexpr uint8_t start_chans_1[STD_DATA_CHANNELS] = {10, 26, 42, 58};
constexpr uint8_t start_chans_2[STD_DATA_CHANNELS] = {42, 10, 66, 34};
constexpr uint8_t start_chans_3[STD_DATA_CHANNELS] = {26, 58, 18, 50};
constexpr uint8_t chans_30[STD_DATA_CHANNELS] = {0x21, 0x41, 0x18, 0x38};
constexpr uint8_t chans_31[STD_DATA_CHANNELS] = {0x21, 0x41, 0x19, 0x39};
static_assert(sizeof(x5c_bind_chans) <= MAX_RF_CHANNELS && sizeof(x5c_data_chans) <= MAX_RF_CHANNELS);

// Output channels (from 0) of the controls and of the switch flag bits.
enum { CH_AILERON, CH_ELEVATOR, CH_THROTTLE, CH_RUDDER };
struct FlagSwitch {
    uint8_t channel, bit;
};
// The bits do not follow channel order: channel 6 sets FLAG_2 and channel 7 sets FLAG_1.
constexpr FlagSwitch flag_switches[] = {{5, 0x01}, {6, 0x04}, {7, 0x02}, {8, 0x08}};
enum : uint8_t { FLAG_0 = 0x01, FLAG_1 = 0x02, FLAG_2 = 0x04, FLAG_3 = 0x08 };

enum Phase : uint8_t { PHASE_SETUP, PHASE_BIND_START, PHASE_BINDING, PHASE_DATA };

struct SymaxState {
    uint8_t packet[X5C_PACKET_SIZE];
    // Set by chip_setup; build_packet puts the check byte at packet_size - 1, so it must be set
    // before the first packet.
    uint16_t packet_size;
    uint16_t counter;         // bind packets still to send
    uint32_t packet_counter;  // packets sent
    uint32_t tx_power;
    uint8_t throttle, rudder, elevator, aileron;
    uint8_t flags;
    uint8_t rx_tx_addr[ADDRESS_LEN];
    uint8_t current_chan;
    uint8_t chans[MAX_RF_CHANNELS];
    uint8_t num_rf_channels;
    uint8_t phase;
    bool x5c;  // the format chosen at the start
};
static_assert(std::is_trivially_copyable_v<SymaxState>);

SymaxState st;

// Sign-magnitude byte: bit 7 for a negative value, |v| × 127 / 10000 below.
uint8_t sign_magnitude(int32_t v)
{
    // 5000 gives 5000 * 127 / 10000 = 63, and -5000 gives 0x80 | 63 = 0xBF. The magnitude stays
    // clear of the sign bit for values up to full scale.
    const uint32_t magnitude = static_cast<uint32_t>(v < 0 ? -v : v) * 127u / NRFPKT_FULL_SCALE;
    return static_cast<uint8_t>((v < 0 ? 0x80u : 0u) | magnitude);
}

// The throttle goes unsigned: 0 at -100 %, 127 / 128 around the centre,
// 255 at +100 %.
uint8_t unsigned_throttle(uint8_t b)
{
    // The negative half runs backwards in sign-magnitude form, hence the subtraction: 0xFF gives
    // 0, 0x80 gives 127, 0x00 gives 128 and 0x7F gives 255.
    return static_cast<uint8_t>(b & 0x80 ? 255u - b : b + 128u);
}

void read_controls()
{
    st.aileron = sign_magnitude(NRFPKT_Channel(CH_AILERON));
    st.elevator = sign_magnitude(NRFPKT_Channel(CH_ELEVATOR));
    st.throttle = unsigned_throttle(sign_magnitude(NRFPKT_Channel(CH_THROTTLE)));
    st.rudder = sign_magnitude(NRFPKT_Channel(CH_RUDDER));
    st.flags = 0;
    for (const FlagSwitch &f : flag_switches)
        if (NRFPKT_SwitchOn(f.channel))
            st.flags |= f.bit;
}

// Standard check byte: exclusive or plus 0x55; X5C: the sum.
uint8_t check_byte()
{
    // Covers everything before the last byte, so the other bytes must be final before this is
    // called.
    const unsigned len = st.packet_size - 1u;
    return st.x5c ? NRFPKT_Sum(st.packet, len) : static_cast<uint8_t>(NRFPKT_Xor(st.packet, len) + 0x55u);
}

// X5C side byte of a sign-magnitude control.
uint8_t x5c_trim(uint8_t b)
{
    // Falls steadily as the control rises: 0xFF (full negative) gives 95, 0x80 gives 64, 0x00
    // gives 63 and 0x7F gives 32.
    return static_cast<uint8_t>(b & 0x80 ? 32u + (b >> 2) : 32u + ((127u - b) >> 2));
}

void build_packet(bool bind)
{
    uint8_t *p = st.packet;
    // Bytes not written below go out as 0 and count in the check byte, so nothing may be left from
    // the previous packet.
    memset(p, 0, sizeof(st.packet));
    if (st.x5c) {
        p[7] = 0xAE;
        p[8] = 0xA9;
        if (bind) {
            p[14] = 0xC0;
            // Already the sum check: 0xAE + 0xA9 + 0xC0 = 0x217, of which 0x17 is kept. The early
            // return can therefore skip check_byte; a change to bytes 7, 8 or 14 has to change
            // this one too.
            p[15] = 0x17;
            return;
        }
        read_controls();
        p[0] = st.throttle;
        p[1] = st.rudder;
        // Flipping the sign bit reverses the elevator's direction in this format.
        p[2] = st.elevator ^ 0x80;
        p[3] = st.aileron;
        p[4] = x5c_trim(st.rudder);
        // Runs opposite to x5c_trim, matching the reversed elevator: 0xFF gives 32, 0x80 gives 63,
        // 0x00 gives 64 and 0x7F gives 95.
        p[5] = static_cast<uint8_t>(st.elevator & 0x80 ? ((st.elevator >> 2) ^ 0x3Fu) + 32u
                                                       : (st.elevator >> 2) | 0x40u);
        p[6] = x5c_trim(st.aileron);
        p[14] = static_cast<uint8_t>((st.flags & FLAG_0) | 0x04 | (st.flags & FLAG_2 ? 0x08 : 0) |
                                     (st.flags & FLAG_1 ? 0x10 : 0));
    } else if (bind) {
        // The address goes out last byte first, so p[0] is the constant 0xA2 and p[4] is the byte
        // that selects the data channels.
        for (unsigned i = 0; i < ADDRESS_LEN; i++)
            p[i] = st.rx_tx_addr[ADDRESS_LEN - 1 - i];
        p[5] = p[6] = p[7] = 0xAA;
    } else {
        read_controls();
        p[0] = st.throttle;
        p[1] = st.elevator;
        p[2] = st.rudder;
        p[3] = st.aileron;
        p[4] = static_cast<uint8_t>((st.flags & FLAG_1 ? 0x80 : 0) | (st.flags & FLAG_2 ? 0x40 : 0));
        // The three side bytes carry the upper six bits of a control, sign included, which leaves
        // the top two bits free for constants or flags.
        p[5] = static_cast<uint8_t>((st.elevator >> 2) | 0xC0);
        p[6] = static_cast<uint8_t>((st.flags & FLAG_0 ? 0x40 : 0) | (st.rudder >> 2));
        p[7] = static_cast<uint8_t>((st.aileron >> 2) | (st.flags & FLAG_3 ? 0x80 : 0));
    }
    p[st.packet_size - 1] = check_byte();
}

// The channel advances after a packet whose count was odd, so packet_counter and current_chan have
// to be reset together to keep the pairs aligned.
void send_packet(bool bind)
{
    build_packet(bind);
    // Writing ones clears the chip's three interrupt flags; the flush then drops a payload still
    // waiting, so the new one is next to go out.
    NRF24L01_WriteReg(NRF_STATUS, 0x70);
    NRF24L01_WriteReg(NRF_CONFIG, 0x2E);
    NRF24L01_WriteReg(NRF_RF_CH, st.chans[st.current_chan]);
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(st.packet, static_cast<uint8_t>(st.packet_size));
    // Two consecutive packets per RF channel.
    if (st.packet_counter++ & 1)
        st.current_chan = static_cast<uint8_t>((st.current_chan + 1u) % st.num_rf_channels);
    NRFPKT_FollowPower(&st.tx_power);
}

void derive_address()
{
    uint32_t state = PROTOCOL_FixedIdState();
    st.rx_tx_addr[4] = 0xA2;
    for (uint8_t k = 0; k < 4; k++) {
        // The low byte is taken before the generator steps, so byte 0 comes straight from the
        // start state. The same fixed id gives the same address at every start.
        st.rx_tx_addr[k] = static_cast<uint8_t>(state);
        rand32_r(&state, k);
    }
}

void use_channels(const uint8_t *chans, uint8_t count)
{
    // The count must not exceed MAX_RF_CHANNELS. current_chan is left alone, so the caller resets
    // it: index 15 is valid in the X5C bind list but lies past the end of the 15-entry data list.
    memcpy(st.chans, chans, count);
    st.num_rf_channels = count;
}

// The four data channels of the standard format, from address byte 0.
void set_channels(uint8_t a0)
{
    // The top three bits of the byte have no influence, so addresses that differ just there share
    // their channels.
    const uint8_t a = a0 & 0x1F;
    uint8_t *c = st.chans;
    st.num_rf_channels = STD_DATA_CHANNELS;
    if (a == 30 || a == 31) {
        memcpy(c, a == 30 ? chans_30 : chans_31, STD_DATA_CHANNELS);
        return;
    }
    // Values 0 to 15 add to the first list, 16 to 23 to the second and 24 to 29 to the third. For
    // example 5 gives 15, 31, 47, 63; 18 gives 44, 12, 68, 36; and 25 gives 27, 59, 19, 51. A
    // value of 6 counts as 7.
    for (unsigned i = 0; i < STD_DATA_CHANNELS; i++) {
        if (!(a0 & 0x10))
            c[i] = static_cast<uint8_t>((a == 6 ? 7u : a) + start_chans_1[i]);
        else if (a < 24)
            c[i] = static_cast<uint8_t>(start_chans_2[i] + (a0 & 7u));
        else
            c[i] = static_cast<uint8_t>((a0 & 7u) + start_chans_3[i]);
    }
    // The second list gives 48, 16, 72, 40 here, which becomes 49, 17, 72, 40.
    if (a == 22) {
        c[0]++;
        c[1]++;
    }
}

// Reads st.x5c for bit rate, packet size and address, so the format must be chosen first.
void chip_setup()
{
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_ReadReg(NRF_STATUS);
    NRF24L01_WriteReg(NRF_CONFIG, 0x0C);
    // With automatic acknowledgement off, the chip sends a packet once and expects no reply.
    NRF24L01_WriteReg(NRF_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF_EN_RXADDR, 0x3F);
    NRF24L01_WriteReg(NRF_SETUP_AW, 0x03);
    NRF24L01_WriteReg(NRF_SETUP_RETR, 0xFF);
    NRF24L01_WriteReg(NRF_RF_CH, 0x08);
    NRF24L01_SetBitrate(st.x5c ? NRF24L01_BR_1M : NRF24L01_BR_250K);
    st.packet_size = st.x5c ? X5C_PACKET_SIZE : STD_PACKET_SIZE;
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_WriteReg(NRF_STATUS, 0x70);
    NRF24L01_WriteReg(NRF_OBSERVE_TX, 0x00);
    NRF24L01_WriteReg(NRF_RPD, 0x00);
    NRF24L01_WriteReg(NRF_RX_ADDR_P2, 0xC3);
    NRF24L01_WriteReg(NRF_RX_ADDR_P3, 0xC4);
    NRF24L01_WriteReg(NRF_RX_ADDR_P4, 0xC5);
    NRF24L01_WriteReg(NRF_RX_ADDR_P5, 0xC6);
    for (uint8_t reg = 0x11; reg <= 0x16; reg++)
        NRF24L01_WriteReg(reg, 0x0A);
    NRF24L01_WriteReg(NRF_FIFO_STATUS, 0x00);
    // The standard format starts on the shared bind address; its own address replaces this one
    // after binding.
    NRF24L01_WriteRegisterMulti(NRF_TX_ADDR, st.x5c ? x5c_address : std_bind_address, ADDRESS_LEN);
    NRF24L01_ReadReg(NRF_STATUS);
    NRF24L01_FlushTx();
    NRF24L01_ReadReg(NRF_STATUS);
    NRF24L01_WriteReg(NRF_STATUS, 0x0E);
    NRF24L01_ReadReg(NRF_CONFIG);
    NRF24L01_WriteReg(NRF_CONFIG, 0x0C);
    // Sets the power-up bit on top of the configuration just written.
    NRF24L01_WriteReg(NRF_CONFIG, 0x0E);
}

uint16_t symax_callback()
{
    switch (st.phase) {
    case PHASE_SETUP:
        NRF24L01_FlushTx();
        NRF24L01_WriteReg(NRF_RF_CH, 0x08);
        NRF24L01_WritePayload(first_payload, sizeof(first_payload));
        if (st.x5c) {
            use_channels(x5c_bind_chans, sizeof(x5c_bind_chans));
        } else {
            derive_address();
            use_channels(std_bind_chans, sizeof(std_bind_chans));
        }
        st.current_chan = 0;
        st.packet_counter = 0;
        st.phase = PHASE_BIND_START;
        return 1;
    case PHASE_BIND_START:
        // This packet plus four more make five bind packets.
        st.counter = BIND_PACKETS;
        st.phase = PHASE_BINDING;
        send_packet(true);
        return 4000;
    case PHASE_BINDING:
        if (st.counter) {
            send_packet(true);
            st.counter--;
            return 4000;
        }
        if (st.x5c) {
            use_channels(x5c_data_chans, sizeof(x5c_data_chans));
        } else {
            // Uses the address derived in the setup phase, the same one the bind packets carried.
            set_channels(st.rx_tx_addr[0]);
            NRF24L01_WriteRegisterMulti(NRF_TX_ADDR, st.rx_tx_addr, ADDRESS_LEN);
        }
        // Five bind packets leave the index at 2 and the count odd, so both restart before the
        // first data packet, which follows 4000 units later.
        st.current_chan = 0;
        st.packet_counter = 0;
        st.phase = PHASE_DATA;
        PROTOCOL_SetBindState(0);
        return 4000;
    default: send_packet(false); return 4000;
    }
}

void initialize()
{
    // The callback must not run while the state it uses is being cleared and rebuilt.
    CLOCK_StopTimer();
    st = {};
    // Latched here, so a changed option takes effect at the next init or bind command, not in the
    // middle of a run.
    st.x5c = Model.proto_opts[OPT_X5C] != 0;
    st.tx_power = Model.tx_power;
    chip_setup();
    st.phase = PHASE_SETUP;
    PROTOCOL_SetBindState(PROTOCOL_TableBindWindow(PROTOCOL_SYMAX));
    CLOCK_StartTimer(500, symax_callback);
}

}  // namespace

intptr_t SYMAX_Cmds(ProtoCmds cmd)
{
    switch (cmd) {
    // Both commands restart everything, so every start goes through binding.
    case PROTO_CMD_INIT:
    case PROTO_CMD_BIND: initialize(); return 0;
    default: return PROTOCOL_DefaultAnswer(PROTOCOL_SYMAX, cmd);
    }
}
