#include "protocol/flysky_a7105.h"

#include <iterator>
#include <type_traits>

#include "config/model.h"
#include "config/tx.h"
#include "engine/misc.h"
#include "engine/mixer.h"
#include "platform/clock.h"
#include "protocol/chips/a7105.h"
#include "protocol/modules.h"

namespace {

enum { OPT_WLTOYS, OPT_FREQ_TUNE };
enum { WLTOYS_OFF, WLTOYS_V9X9, WLTOYS_V6X6, WLTOYS_V912, WLTOYS_CX20 };

constexpr uint32_t CHIP_ID = 0x5475C52A;
constexpr unsigned NUM_HOPS = 16;
constexpr unsigned NUM_PACKET_CHANNELS = 8;
constexpr uint16_t PERIOD = 1510, PERIOD_CX20 = 3984;
constexpr uint16_t FIRST_DELAY = 2400;
constexpr uint16_t BIND_PACKETS = 3;
constexpr uint8_t BIND_CHANNEL = 1;
constexpr uint32_t ID_MODULUS = 999999;

// Marks registers the table load leaves alone. The table index is the register number, so an entry
// must keep its place.
constexpr uint8_t SKIP = 0xFF;
constexpr uint8_t A7105_regs[] = {
    SKIP, 0x42, 0x00, 0x14, 0x00, SKIP, SKIP, 0x00, 0x00, 0x00, 0x00, 0x01, 0x21, 0x05, 0x00, 0x50,  //
    0x9E, 0x4B, 0x00, 0x02, 0x16, 0x2B, 0x12, 0x00, 0x62, 0x80, 0x80, 0x00, 0x0A, 0x32, 0xC3, 0x0F,  //
    0x13, 0xC3, 0x00, SKIP, 0x00, 0x00, 0x3B, 0x00, 0x17, 0x47, 0x80, 0x03, 0x01, 0x45, 0x18, 0x00,  //
    0x01, 0x0F, SKIP,                                                                                //
};
static_assert(std::size(A7105_regs) == 0x33);

// Registers the "CX20" receivers want set otherwise.
struct RegValue {
    uint8_t reg, value;
};
constexpr RegValue cx20_regs[] = {{0x0E, 0x01}, {0x1F, 0x1F}, {0x20, 0x1E}};

// Rows of eight 4-bit digits; a digit d gives channel 10 d, or 10 d + 80
// at odd positions.
constexpr uint8_t tx_channels[8][4] = {
    {0x12, 0x34, 0x56, 0x78}, {0x18, 0x27, 0x36, 0x45}, {0x41, 0x82, 0x36, 0x57}, {0x84, 0x13, 0x65, 0x72},
    {0x87, 0x64, 0x15, 0x32}, {0x76, 0x84, 0x13, 0x52}, {0x71, 0x62, 0x84, 0x35}, {0x71, 0x86, 0x43, 0x52},
};

// The "V912" sequence byte, by sequence position.
constexpr uint8_t v912_sequence[10] = {20, 49, 64, 73, 73, 73, 73, 73, 73, 73};

struct FlyskyState {
    uint32_t id;
    uint32_t tx_power;
    uint8_t packet[FLYSKY_PACKET_LEN];
    uint8_t hopping_frequency[NUM_HOPS];
    uint8_t hopping_frequency_no;
    uint8_t num_channels;
    uint16_t counter;
    uint16_t packet_period;
    int16_t freq_offset;
};
static_assert(std::is_trivially_copyable_v<FlyskyState>);

FlyskyState st;
// "V912" sequence position: runs on across restarts.
uint8_t seq_counter;

bool cx20()
{
    return PROTOCOL_Option(OPT_WLTOYS) == WLTOYS_CX20;
}

uint8_t reg_value(unsigned reg)
{
    if (cx20())
        for (const RegValue &r : cx20_regs)
            if (r.reg == reg)
                return r.value;
    return A7105_regs[reg];
}

// One discarded read, then the calibration register polled until the chip
// clears it, at most 500 ms.
bool wait_calibration()
{
    A7105_ReadReg(A7105_REG_CALIBRATION);
    CLOCK_ResetWatchdog();
    return A7105_WaitCalibration(A7105Timeout::AtLimit);
}

bool flysky_init()
{
    A7105_WriteID(CHIP_ID);
    for (unsigned reg = 0; reg < std::size(A7105_regs); reg++) {
        const uint8_t v = reg_value(reg);
        if (v != SKIP)
            A7105_WriteReg(static_cast<uint8_t>(reg), v);
    }
    A7105_Strobe(A7105_STANDBY);

    A7105_WriteReg(A7105_REG_CALIBRATION, 0x01);  // IF filter
    if (!wait_calibration() || (A7105_ReadReg(A7105_REG_IF_CALIB_I) & 0x10))
        return false;
    A7105_WriteReg(A7105_REG_VCO_CURRENT_CALIB, 0x13);
    A7105_WriteReg(A7105_REG_VCO_SINGLE_CALIB_II, 0x3B);
    for (uint8_t channel : {0x00, 0xA0}) {  // VCO at both ends of the band
        A7105_WriteReg(A7105_REG_PLL_I, channel);
        A7105_WriteReg(A7105_REG_CALIBRATION, 0x02);
        if (!wait_calibration() || (A7105_ReadReg(A7105_REG_VCO_SINGLE_CALIB_I) & 0x08))
            return false;
    }
    A7105_WriteReg(A7105_REG_VCO_SINGLE_CALIB_I, 0x08);
    A7105_SetTxRxMode(TX_EN);
    A7105_SetPower(Model.tx_power);
    A7105_Strobe(A7105_STANDBY);
    return true;
}

uint32_t derive_id()
{
    if (Model.fixed_id)
        return Model.fixed_id;
    // Without a fixed id the sum, which may wrap at 32 bits, covers the whole Model and
    // Transmitter, so editing either can change the id. For that case initialize sends bind
    // packets on a plain start too.
    const uint32_t sum = Crc(&Model, sizeof Model) + Crc(&Transmitter, sizeof Transmitter);
    return sum % ID_MODULUS;
}

void calc_hopping()
{
    // Bits 1..3 of the id pick the table row, bit 0 reverses the order and bits 4..7 are
    // subtracted from every channel. For id 0x21 that is row 0, reversed, offset 2: i = 0 reads
    // digit 1, giving 10 - 2 = 8 in slot 15, and i = 1 reads the same digit, giving 90 - 2 = 88 in
    // slot 14. Digits run from 1 to 8 and the offset must be at most 9, which keeps results within
    // 1..160.
    const unsigned row = st.id & 0x0F;
    const unsigned offset = (st.id & 0xFF) >> 4;
    for (unsigned i = 0; i < NUM_HOPS; i++) {
        const uint8_t b = tx_channels[row >> 1][i >> 2];
        const unsigned digit = (i & 2) ? (b & 0x0F) : (b >> 4);
        unsigned c = 10 * digit + ((i & 1) ? 80 : 0);
        if (cx20()) {
            if (c == 10)
                c = 65;
            else if (c == 160)
                c = offset <= 3 ? 55 : offset <= 8 ? 45 : 41;
        }
        st.hopping_frequency[(row & 1) ? 15 - i : i] = static_cast<uint8_t>(c - offset);
    }
}

bool channel_on(unsigned ch)
{
    return Channels[ch] > 0;
}

void set_bit(unsigned byte, unsigned bit, bool on)
{
    // Only ever sets bits, so the byte must have been written earlier in the same packet. Bytes 10
    // and 12 are the high bytes of channels 2 and 3 (counted from 0), where a value such as 1994
    // (0x07CA) leaves bits 4..7 free for flags.
    if (on)
        st.packet[byte] |= static_cast<uint8_t>(1u << bit);
}

void flysky_apply_extension_flags()
{
    uint8_t *p = st.packet;
    switch (PROTOCOL_Option(OPT_WLTOYS)) {
    case WLTOYS_V9X9:
        set_bit(12, 5, channel_on(4));
        set_bit(10, 6, channel_on(5));
        set_bit(10, 7, channel_on(6));
        set_bit(12, 4, channel_on(7));
        break;
    case WLTOYS_V6X6: {
        const unsigned n = st.num_channels;
        p[13] = 0x03;
        p[14] = 0;
        set_bit(14, 6, channel_on(4));
        set_bit(14, 7, channel_on(5));
        set_bit(14, 4, channel_on(6));
        set_bit(14, 0, channel_on(7));
        if (n > 8 && channel_on(8)) {
            set_bit(13, 7, true);
            set_bit(14, 5, true);
        }
        set_bit(14, 3, n > 9 && channel_on(9));
        set_bit(14, 2, n > 10 && channel_on(10));
        set_bit(14, 1, n > 11 && channel_on(11));
        constexpr uint8_t tail[6] = {0x10, 0x10, 0xAA, 0xAA, 0x60, 0x02};
        for (unsigned i = 0; i < 6; i++)
            p[15 + i] = tail[i];
        break;
    }
    case WLTOYS_V912: {
        seq_counter = static_cast<uint8_t>(seq_counter >= 9 ? 0 : seq_counter + 1);
        set_bit(12, 5, true);
        p[13] = 0;
        p[14] = 0;
        set_bit(14, 7, channel_on(4));
        set_bit(14, 6, channel_on(5));
        const uint8_t tail[6] = {
            0x27, 0x03, v912_sequence[seq_counter], uint8_t(seq_counter == 0 ? 0x02 : 0x00), 0x00, 0x00};
        for (unsigned i = 0; i < 6; i++)
            p[15 + i] = tail[i];
        break;
    }
    case WLTOYS_CX20:
        p[19] = 0x00;
        p[20] = static_cast<uint8_t>(st.hopping_frequency_no << 4 | 0x0A);
        break;
    default: break;
    }
}

uint16_t channel_value(unsigned ch)
{
    if (ch >= st.num_channels)
        return 0;
    int32_t v = PROTOCOL_ScaleChannelWide(ch, 497, 1497);
    if (ch == 1 && cx20())
        v = 3000 - v;
    return static_cast<uint16_t>(v < 0 ? 0 : v);
}

void flysky_build_packet(bool bind)
{
    uint8_t *p = st.packet;
    p[0] = bind ? 0xAA : 0x55;
    for (unsigned i = 0; i < 4; i++)
        p[1 + i] = static_cast<uint8_t>(st.id >> (8 * i));
    for (unsigned i = 0; i < NUM_PACKET_CHANNELS; i++) {
        const uint16_t v = channel_value(i);
        p[5 + 2 * i] = static_cast<uint8_t>(v);
        p[6 + 2 * i] = static_cast<uint8_t>(v >> 8);
    }
    // Must come after the channel loop, which would otherwise overwrite the flag bits and the
    // replaced bytes.
    flysky_apply_extension_flags();
}

uint16_t flysky_cb()
{
    if (st.counter) {
        flysky_build_packet(true);
        A7105_WriteData(st.packet, FLYSKY_PACKET_LEN, BIND_CHANNEL);
        if (--st.counter == 0)
            PROTOCOL_SetBindState(0);
    } else {
        flysky_build_packet(false);
        A7105_WriteData(st.packet, FLYSKY_PACKET_LEN, st.hopping_frequency[st.hopping_frequency_no & 0x0F]);
        if (Model.tx_power != st.tx_power) {
            st.tx_power = Model.tx_power;
            A7105_SetPower(st.tx_power);
        }
        const int16_t tune = static_cast<int16_t>(PROTOCOL_Option(OPT_FREQ_TUNE));
        if (tune != st.freq_offset) {
            st.freq_offset = tune;
            A7105_AdjustLOBaseFreq(tune);
        }
    }
    st.hopping_frequency_no++;
    return st.packet_period;
}

void initialize(bool bind)
{
    CLOCK_StopTimer();
    st = {};
    st.packet_period = cx20() ? PERIOD_CX20 : PERIOD;
    do {
        A7105_Reset();
        CLOCK_ResetWatchdog();
    } while (!flysky_init());
    st.id = derive_id();
    if ((st.id & 0xF0) > 0x90)  // the id's second digit stays 0..9
        st.id -= 0x70;
    st.num_channels = static_cast<uint8_t>(PROTOCOL_ChannelsToSend(PROTOCOL_FLYSKY));
    calc_hopping();
    st.tx_power = Model.tx_power;
    A7105_SetPower(st.tx_power);
    st.freq_offset = static_cast<int16_t>(PROTOCOL_Option(OPT_FREQ_TUNE));
    A7105_AdjustLOBaseFreq(st.freq_offset);
    st.hopping_frequency_no = 0;
    if (bind || Model.fixed_id == 0) {
        st.counter = BIND_PACKETS;
        PROTOCOL_SetBindState(st.packet_period * 2500 / 1000);
    }
    CLOCK_StartTimer(FIRST_DELAY, flysky_cb);
}

}  // namespace

intptr_t FLYSKY_Cmds(ProtoCmds cmd)
{
    switch (cmd) {
    case PROTO_CMD_INIT: initialize(false); return 0;
    case PROTO_CMD_BIND: initialize(true); return 0;
    // The id in use once running; until then the model's fixed id, as for every
    // module that derives its id at start.
    case PROTO_CMD_CURRENT_ID: return static_cast<intptr_t>(st.id ? st.id : Model.fixed_id);
    // A stopped module has no id in use: the next model's must not be
    // answered with this one's.
    case PROTO_CMD_DEINIT:
    case PROTO_CMD_RESET: st.id = 0; return PROTOCOL_DefaultAnswer(PROTOCOL_FLYSKY, cmd);
    default: return PROTOCOL_DefaultAnswer(PROTOCOL_FLYSKY, cmd);
    }
}
