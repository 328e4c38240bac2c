// Joysway on the A7105: one-way, four channels, binding by itself. Every
// 254th packet goes out on a fixed bind channel under the chip's default
// id, all others under the transmitter's id, alternating between a fixed
// channel and a hopping one. One option, a frequency trim.
#include <type_traits>

#include "config/model.h"
#include "engine/mixer.h"
#include "platform/clock.h"
#include "protocol/chips/a7105.h"
#include "protocol/modules.h"
#include "protocol/protocol.h"
#include "protocol/txid.h"

namespace {

// Doubles as a marker, so the table cannot write a real 0xFF. Registers 0x02, 0x24 and 0x25 are
// marked this way and are written by calibrate instead.
constexpr uint8_t NOT_WRITTEN = 0xFF;
// Registers 0x00..0x32; NOT_WRITTEN leaves a register alone.
constexpr uint8_t A7105_regs[51] = {
    0x00, 0x62, 0xFF, 0x0F, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x05, 0x00, 0x01, 0x00, 0xF5, 0x00, 0x15, 0x9E,
    0x4B, 0x00, 0x03, 0x56, 0x2B, 0x12, 0x4A, 0x02, 0x80, 0x80, 0x00, 0x0E, 0x91, 0x03, 0x0F, 0x16, 0x2A,
    0x00, 0xFF, 0xFF, 0xFF, 0x3A, 0x06, 0x1F, 0x47, 0x80, 0x01, 0x05, 0x45, 0x18, 0x00, 0x01, 0x0F, 0x00,
};
// Packet bytes of channels 1..4.
constexpr uint8_t chmap[4] = {6, 7, 10, 11};

constexpr uint32_t DEFAULT_ID = 0x5475C52A;
constexpr uint8_t BIND_CHANNEL = 10, FIXED_CHANNEL = 48, HOP_FIRST = 48, HOP_LAST = 68;
constexpr uint8_t COUNTER_CYCLE = 254;
constexpr uint16_t PACKET_PERIOD = 6000;
// Reads of the calibration register before it counts as timed out even if
// the clock stands still, and chip set-ups tried before the start goes on
// with a chip that never calibrates.
constexpr unsigned SETUP_ATTEMPTS = 10;
constexpr int OPT_FREQ_TUNE = 0;

struct JoyswayState {
    uint32_t id;
    uint8_t packet[16];
    uint8_t counter;
    uint8_t next_ch;
    uint8_t tx_power;
    int16_t freq_offset;
};
static_assert(std::is_trivially_copyable_v<JoyswayState>);
JoyswayState st;

bool calibrate(uint32_t chip_id)
{
    A7105_WriteID(chip_id);
    A7105_Strobe(A7105_PLL);
    A7105_WriteReg(A7105_REG_CALIBRATION, 0x01);
    A7105_ReadReg(A7105_REG_CALIBRATION);
    CLOCK_ResetWatchdog();
    if (!A7105_WaitCalibration(A7105Timeout::PastLimit))
        return false;
    A7105_Strobe(A7105_STANDBY);
    if (A7105_ReadReg(A7105_REG_IF_CALIB_I) & 0x10)
        return false;
    A7105_WriteReg(A7105_REG_VCO_CURRENT_CALIB, 0x13);
    A7105_WriteReg(A7105_REG_VCO_SINGLE_CALIB_I, 0x09);
    return true;
}

bool joysway_init()
{
    st.counter = 0;
    st.next_ch = HOP_FIRST;
    for (uint8_t reg = 0; reg < sizeof A7105_regs; reg++) {
        if (A7105_regs[reg] != NOT_WRITTEN)
            A7105_WriteReg(reg, A7105_regs[reg]);
    }
    // Calibrates under both ids in use. The order matters: st.id comes second and so stays loaded
    // for the first packets.
    if (!calibrate(DEFAULT_ID) || !calibrate(st.id))
        return false;
    A7105_SetTxRxMode(TX_EN);
    st.tx_power = static_cast<uint8_t>(Model.tx_power);
    A7105_SetPower(Model.tx_power);
    st.freq_offset = Model.proto_opts[OPT_FREQ_TUNE];
    A7105_AdjustLOBaseFreq(st.freq_offset);
    A7105_Strobe(A7105_STANDBY);
    return true;
}

void build_packet()
{
    uint8_t *p = st.packet;
    p[0] = st.counter == 0 ? 0xDD : 0xFF;
    for (int i = 0; i < 4; i++)
        p[1 + i] = static_cast<uint8_t>(st.id >> (24 - 8 * i));
    p[5] = 0;
    for (uint8_t b : {8, 9, 12, 13})
        p[b] = 100;
    for (unsigned i = 0; i < 4; i++) {
        uint8_t value = 100;
        if (i < Model.num_channels) {
            const int32_t v = PROTOCOL_ScaleChannelWide(i, 102, 0);
            value = v < -102 ? 0 : static_cast<uint8_t>(v + 102 > 255 ? 255 : v + 102);
        }
        p[chmap[i]] = value;
    }
    p[14] = st.counter == 0 ? 0x30 : 0xAA;
    uint8_t sum = 0;
    for (int i = 0; i < 15; i++)
        sum = static_cast<uint8_t>(sum + p[i]);
    p[15] = sum;
}

uint16_t joysway_cb()
{
    uint8_t channel;
    // The count runs from 0 to 253. The default id loaded here also covers the packet at count 1,
    // until count 2 loads st.id again. The very first packet after a start has count 0 without
    // passing through here, so it goes out on the hopping channel under st.id.
    if (st.counter == COUNTER_CYCLE) {
        st.counter = 0;
        A7105_WriteID(DEFAULT_ID);
        channel = BIND_CHANNEL;
    } else if (st.counter == 2) {
        A7105_WriteID(st.id);
        channel = FIXED_CHANNEL;
    } else {
        channel = (st.counter & 1) ? FIXED_CHANNEL : st.next_ch;
    }
    // Steps on every even count, even when the packet used another channel. After a start, count 0
    // uses 48, count 2 sends on the fixed channel but still moves next_ch on, and count 4 uses 50.
    // After 68 it returns to 48.
    if ((st.counter & 1) == 0)
        st.next_ch = st.next_ch == HOP_LAST ? HOP_FIRST : st.next_ch + 1;
    build_packet();
    A7105_Strobe(A7105_STANDBY);
    A7105_WriteData(st.packet, sizeof st.packet, channel);
    st.counter++;
    // Power and trim changes made in flight reach the chip only when they differ from the last
    // applied value.
    if (Model.tx_power != st.tx_power) {
        st.tx_power = static_cast<uint8_t>(Model.tx_power);
        A7105_SetPower(st.tx_power);
    }
    if (Model.proto_opts[OPT_FREQ_TUNE] != st.freq_offset) {
        st.freq_offset = Model.proto_opts[OPT_FREQ_TUNE];
        A7105_AdjustLOBaseFreq(st.freq_offset);
    }
    return PACKET_PERIOD;
}

uint32_t derive_id()
{
    return (PROTOCOL_FixedIdState() >> 8) | 0xF8000000;
}

void initialize()
{
    CLOCK_StopTimer();
    st = {};
    // Must follow the clearing of st and precede joysway_init, which calibrates under this id.
    st.id = derive_id();
    for (unsigned attempt = 0; attempt < SETUP_ATTEMPTS; attempt++) {
        A7105_Reset();
        CLOCK_ResetWatchdog();
        if (joysway_init())
            break;
    }
    CLOCK_StartTimer(2400, joysway_cb);
}

}  // namespace

intptr_t JOYSWAY_Cmds(ProtoCmds cmd)
{
    switch (cmd) {
    // Both commands start the same way, because bind packets recur during normal sending.
    case PROTO_CMD_INIT:
    case PROTO_CMD_BIND: initialize(); return 0;
    default: return PROTOCOL_DefaultAnswer(PROTOCOL_JOYSWAY, cmd);
    }
}
