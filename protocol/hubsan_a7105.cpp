// Hubsan4 on the A7105: a two-way protocol for small multicopters in three
// receiver formats ("H107", "H301", "H501"). Binding is a handshake on one
// RF channel in which the receiver supplies the chip id used afterwards; in
// flight one 16-byte packet goes out every 10000 timer units with a
// telemetry listening window in between. No hopping.
#include <cstring>
#include <type_traits>

#include "config/model.h"
#include "engine/mixer.h"
#include "platform/clock.h"
#include "protocol/chips/a7105.h"
#include "protocol/modules.h"
#include "protocol/protocol.h"
#include "protocol/txid.h"
#include "telemetry/telemetry.h"

namespace {

constexpr uint8_t allowed_ch[12] = {20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130};
constexpr uint32_t txid = 0xDB042679;
// The chip id a bind starts with, and the one tried alternately with it when no receiver answers.
// id_data remembers the choice, which also selects the packet layout.
constexpr uint32_t ID_NORMAL = 0x55201041, ID_PLUS = 0xAA201041;
constexpr uint8_t h107_bind_bytes[5] = {0x08, 0xE4, 0xEA, 0x9E, 0x50};

enum Option { OPT_FORMAT, OPT_VTX_MHZ, OPT_TELEMETRY, OPT_FREQ_TUNE };
enum Format { FORMAT_H107, FORMAT_H301, FORMAT_H501 };
constexpr int16_t DEFAULT_VTX_MHZ = 5885;

// States 0 to 7 are the handshake, even ones sending and odd ones reading, with SENDING added
// while a packet is on the air; 8 to 12 repeat in flight.
constexpr uint8_t STATE_DATA = 8, STATE_LAST_DATA = 12, SENDING = 0x80;
constexpr uint8_t RF_SENT = 0xD0, RF_RECEIVING = 0xC0;
constexpr uint8_t MODE_BUSY = 0x01;
// Reads of a calibration register before it counts as timed out even if the
// clock stands still, and chip set-ups tried before the start goes on with a
// chip that never calibrates.
constexpr unsigned SETUP_ATTEMPTS = 10;
constexpr uint8_t H501_CYCLE = 20;

struct RegValue {
    uint8_t reg, value;
};
constexpr RegValue init_regs[] = {
    {0x01, 0x63}, {0x03, 0x0F}, {0x0D, 0x05}, {0x0E, 0x04}, {0x15, 0x2B}, {0x18, 0x62},
    {0x19, 0x80}, {0x1C, 0x0A}, {0x1F, 0x07}, {0x20, 0x17}, {0x29, 0x47},
};

struct HubsanState {
    // Shared by sending and receiving: a read replaces the packet last sent, and hubsan_cb()
    // relies on the old contents where nothing was read.
    uint8_t packet[16];
    uint8_t channel;
    uint8_t state;
    uint8_t packet_count;
    uint8_t bind_count;
    uint8_t txState;
    uint8_t rfMode;
    uint8_t handshake_counter;
    uint8_t h501_packet;
    uint32_t sessionid;
    uint32_t id_data;
    // The video frequency last announced to the receiver; 0 forces an announcement in the first
    // data packet.
    int16_t vtx_freq;
    int16_t freq_offset;
    uint16_t delay;
};
static_assert(std::is_trivially_copyable_v<HubsanState>);
HubsanState st;

bool is_format(Format f)
{
    return PROTOCOL_Option(OPT_FORMAT) == f;
}

void repair_vtx()
{
    if (Model.proto_opts[OPT_VTX_MHZ] == 0)
        Model.proto_opts[OPT_VTX_MHZ] = DEFAULT_VTX_MHZ;
}

// 0..255 around 128; full travel up reads 255.
uint8_t get_channel(unsigned ch)
{
    constexpr int32_t scale = 128, center = 128, range = 128;
    int32_t v = PROTOCOL_ScaleChannelWide(ch, scale, center);
    if (v < center - range)
        v = center - range;
    // Full travel up computes 256, which would turn into 0 in a byte.
    if (v >= center + range)
        v = center + range - 1;
    return static_cast<uint8_t>(v);
}

bool channel_on(unsigned ch)
{
    return Channels[ch] > 0;
}

uint8_t check_byte(const uint8_t *p)
{
    // The first 15 bytes and the check byte add up to 0 modulo 256: a sum of 0x130 gives 0xD0.
    unsigned sum = 0;
    for (int i = 0; i < 15; i++)
        sum += p[i];
    return static_cast<uint8_t>(256 - (sum & 0xFF));
}

void update_crc()
{
    st.packet[15] = check_byte(st.packet);
}

void put_be32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

bool hubsan_init()
{
    A7105_WriteID(ID_NORMAL);
    for (const RegValue &r : init_regs)
        A7105_WriteReg(r.reg, r.value);
    A7105_Strobe(A7105_STANDBY);

    A7105_WriteReg(A7105_REG_CALIBRATION, 0x01);  // IF filter
    A7105_ReadReg(A7105_REG_CALIBRATION);
    CLOCK_ResetWatchdog();
    // A false return makes initialize() reset the chip and try again, up to SETUP_ATTEMPTS times.
    if (!A7105_WaitCalibration(A7105Timeout::PastLimit))
        return false;
    const uint8_t if_status = A7105_ReadReg(A7105_REG_IF_CALIB_I);
    A7105_ReadReg(A7105_REG_VCO_CURRENT_CALIB);
    if (if_status & 0x10)
        return false;

    A7105_WriteReg(A7105_REG_PLL_I, 0x00);
    A7105_WriteReg(A7105_REG_CALIBRATION, 0x02);  // VCO, low channel
    if (!A7105_WaitCalibration(A7105Timeout::PastLimit) ||
        (A7105_ReadReg(A7105_REG_VCO_SINGLE_CALIB_I) & 0x08))
        return false;

    A7105_WriteReg(A7105_REG_PLL_I, 0xA0);
    A7105_WriteReg(A7105_REG_CALIBRATION, 0x02);  // VCO, high channel
    if (!A7105_WaitCalibration(A7105Timeout::PastLimit))
        return false;
    A7105_ReadReg(A7105_REG_VCO_SINGLE_CALIB_I);

    A7105_SetTxRxMode(TX_EN);
    A7105_SetPower(Model.tx_power);
    st.freq_offset = PROTOCOL_Option(OPT_FREQ_TUNE);
    A7105_AdjustLOBaseFreq(st.freq_offset);
    A7105_Strobe(A7105_STANDBY);
    return true;
}

void finish_binding()
{
    st.state = STATE_DATA;
    A7105_WriteReg(A7105_REG_CODE, 0x0F);
    PROTOCOL_SetBindState(0);
}

void build_bind_packet(uint8_t type)
{
    uint8_t *p = st.packet;
    // Only state 6 counts, so the count is back at 0 whenever the handshake gets there from the
    // start.
    if (st.state < 6)
        st.handshake_counter = 0;
    memset(p, 0, sizeof st.packet);
    p[0] = type;
    p[1] = st.channel;
    put_be32(p + 2, st.sessionid);
    if (st.id_data == ID_NORMAL && !is_format(FORMAT_H501)) {
        memcpy(p + 6, h107_bind_bytes, sizeof h107_bind_bytes);
        put_be32(p + 11, txid);
    } else {
        if (st.state >= 2) {
            p[7] = 0x62;
            p[8] = 0x16;
        }
        // Replaces the top byte of the session id by 0, 1, 2 and so on; hubsan_cb() ends an
        // ID_PLUS bind once the packet sent carries 9.
        if (st.state == 6)
            p[2] = st.handshake_counter++;
    }
    update_crc();
}

void build_data_packet()
{
    uint8_t *p = st.packet;
    memset(p, 0, sizeof st.packet);
    const int16_t vtx = PROTOCOL_Option(OPT_VTX_MHZ);
    // The frequency is announced when it changes and once more when the starting count reaches
    // 100. The default 5885 is 0x16FD and goes out as 0x16, 0xFD.
    if (vtx != st.vtx_freq || st.packet_count == 100) {
        st.vtx_freq = vtx;
        p[0] = 0x40;
        p[1] = static_cast<uint8_t>(static_cast<uint16_t>(vtx) >> 8);
        p[2] = static_cast<uint8_t>(vtx);
        p[3] = 0x82;
        // Moves the count past 100; otherwise this packet would be repeated for ever.
        st.packet_count++;
        // Restarts the H501 cycle, so neither of its two special packets can overwrite this
        // announcement.
        st.h501_packet = 0;
    } else {
        p[0] = 0x20;
        p[2] = get_channel(2);
    }
    // Inverting mirrors the stick: 255 becomes 0 and 128 becomes 127.
    p[4] = static_cast<uint8_t>(~get_channel(3));
    p[6] = static_cast<uint8_t>(~get_channel(1));
    p[8] = get_channel(0);

    // Until the count reaches 100, byte 9 carries a fixed value instead of the switches, and each
    // such packet advances the count.
    const bool starting = st.packet_count <= 99;
    if (is_format(FORMAT_H107) && st.id_data == ID_NORMAL) {
        if (starting) {
            p[9] = 0x0E;
            st.packet_count++;
        } else {
            p[9] = static_cast<uint8_t>((channel_on(4) ? 6 : 2) | (channel_on(5) ? 8 : 0) |
                                        (channel_on(7) ? 1 : 0));
        }
        p[10] = 0x64;
        put_be32(p + 11, txid);
    } else if (is_format(FORMAT_H301)) {
        if (starting) {
            p[9] = 0x02;
            st.packet_count++;
        } else {
            p[9] = static_cast<uint8_t>((channel_on(4) ? 0x10 : 0) | (channel_on(5) ? 0x02 : 0) |
                                        (channel_on(7) ? 0x01 : 0) | (channel_on(9) ? 0x40 : 0));
        }
        p[10] = 0x18;
        p[12] = 0x5C;
        p[14] = 0xF6;
    } else {
        // Reached by H501 and by H107 receivers that were bound with ID_PLUS.
        const bool h501 = is_format(FORMAT_H501);
        p[3] = p[5] = p[7] = h501 ? 0 : 0x64;
        if (h501) {
            p[9] = static_cast<uint8_t>((channel_on(4) ? 6 : 2) | (channel_on(7) ? 0x01 : 0) |
                                        (channel_on(12) ? 0x08 : 0) | (channel_on(9) ? 0x20 : 0) |
                                        (channel_on(10) ? 0x80 : 0) | (channel_on(8) ? 0x40 : 0));
            p[13] = static_cast<uint8_t>((channel_on(8) ? 0x02 : 0) | (channel_on(5) ? 0x08 : 0) |
                                         (channel_on(6) ? 0x01 : 0));
            p[11] = static_cast<uint8_t>(0x40 | (Channels[11] < 0 ? 1 : Channels[11] > 0 ? 3 : 2));
        } else {
            p[9] = static_cast<uint8_t>((channel_on(7) ? 7 : 6) | (channel_on(8) ? 0x08 : 0));
            p[10] = 0x19;
            p[12] = 0x5C;
            p[13] = static_cast<uint8_t>((channel_on(5) ? 0x80 : 0) | (channel_on(6) ? 0x01 : 0));
            p[14] = 0x49;
        }
        if (starting) {
            p[2] = p[4] = p[6] = p[8] = 0x80;
            p[9] = 0x06;
            p[13] = 0;
            st.packet_count++;
        }
        if (h501) {
            // Counts 1 to 20. The tenth packet is cleared and becomes 0xE8, the twentieth 0xE9,
            // and the count starts again. Both replace a control packet, so they carry no stick
            // values.
            st.h501_packet++;
            if (st.h501_packet == 10) {
                memset(p, 0, sizeof st.packet);
                p[0] = 0xE8;
            } else if (st.h501_packet == H501_CYCLE) {
                memset(p, 0, sizeof st.packet);
                p[0] = 0xE9;
            }
            if (st.h501_packet >= H501_CYCLE)
                st.h501_packet = 0;
        }
    }
    update_crc();
}

void update_telemetry()
{
    const uint8_t *p = st.packet;
    // The buffer is read whether or not a packet came, so the type and the check byte decide
    // whether it holds a usable answer.
    if ((p[0] == 0xE1 || p[0] == 0xE7) && p[15] == check_byte(p)) {
        TELEMETRY_SetValue(TELEM_DOVE_VOLT1, p[13]);
    }
}

// Reads the mode register until the chip is idle again; true when it is.
bool wait_idle(int reads)
{
    // The number of reads bounds the wait, so a chip that stays busy cannot hang the timer
    // callback.
    for (int i = 0; i < reads; i++) {
        if (!(A7105_ReadReg(A7105_REG_MODE) & MODE_BUSY))
            return true;
    }
    return false;
}

uint16_t data_step()
{
    // Step 0 sends and steps 1 to 7 listen: 3000 + 7 * 1000 makes the 10000 units between packets.
    // With telemetry on, step 1 switches to receive, and steps 2 to 7 read and start receiving
    // again.
    if (st.txState == 0) {
        st.rfMode = RF_SENT;
        if (st.state == STATE_DATA)
            A7105_SetPower(Model.tx_power);
        build_data_packet();
        A7105_Strobe(A7105_STANDBY);
        // With H107 and ID_NORMAL, every fifth packet goes out 0x23 higher: channel 50 becomes 85.
        const bool alternate =
            st.state == STATE_LAST_DATA && st.id_data == ID_NORMAL && is_format(FORMAT_H107);
        A7105_WriteData(st.packet, sizeof st.packet,
                        static_cast<uint8_t>(alternate ? st.channel + 0x23 : st.channel));
        // Runs from 8 to 12 and back to 8, so the power setting above follows the model once in
        // five packets.
        st.state = st.state == STATE_LAST_DATA ? STATE_DATA : st.state + 1;
        st.delay = 3000;
    } else {
        if (PROTOCOL_Option(OPT_TELEMETRY) == 0) {
            if (st.rfMode == RF_SENT) {
                wait_idle(10);
                A7105_SetTxRxMode(RX_EN);
                A7105_Strobe(A7105_RX);
                st.rfMode = RF_RECEIVING;
            } else if (st.rfMode == RF_RECEIVING) {
                wait_idle(10);
                A7105_ReadData(st.packet, sizeof st.packet);
                update_telemetry();
                A7105_Strobe(A7105_RX);
            }
        }
        st.delay = 1000;
    }
    if (++st.txState == 8) {
        st.txState = 0;
        A7105_SetTxRxMode(TX_EN);
    }
    return st.delay;
}

constexpr uint8_t bind_types[4] = {1, 3, 1, 9};

uint16_t hubsan_cb()
{
    if (PROTOCOL_Option(OPT_FREQ_TUNE) != st.freq_offset) {
        st.freq_offset = PROTOCOL_Option(OPT_FREQ_TUNE);
        A7105_AdjustLOBaseFreq(st.freq_offset);
    }
    switch (st.state) {
    case 0:
        // State 0 comes round again after silence in state 1, 3 or 5, so the twentieth try swaps
        // the id between ID_NORMAL and ID_PLUS. H501 stays with ID_NORMAL.
        if (++st.bind_count == 20 && !is_format(FORMAT_H501)) {
            st.id_data = st.id_data == ID_NORMAL ? ID_PLUS : ID_NORMAL;
            A7105_WriteID(st.id_data);
            st.bind_count = 0;
        }
        [[fallthrough]];
    case 2:
    case 4:
    case 6:
        build_bind_packet(bind_types[st.state / 2]);
        A7105_Strobe(A7105_STANDBY);
        A7105_WriteData(st.packet, sizeof st.packet, st.channel);
        st.state |= SENDING;
        return 3000;
    case SENDING | 0:
    case SENDING | 2:
    case SENDING | 4:
    case SENDING | 6:
        wait_idle(20);
        A7105_SetTxRxMode(RX_EN);
        A7105_Strobe(A7105_RX);
        st.state &= static_cast<uint8_t>(~SENDING);
        // packet still holds the bytes just sent, so this tests our own handshake count. An
        // ID_PLUS bind ends after ten type 9 packets, numbered 0 to 9, without needing a
        // confirmation.
        if (st.id_data == ID_PLUS && st.state == 6 && st.packet[2] == 9) {
            finish_binding();
            return 4500;
        }
        st.state++;
        return 4500;
    case 1:
    case 3:
    case 5:
        A7105_SetTxRxMode(TX_EN);
        // Still busy means nothing arrived in the listening time, and the handshake starts over
        // from state 0.
        if (A7105_ReadReg(A7105_REG_MODE) & MODE_BUSY) {
            st.state = 0;
            return 4500;
        }
        A7105_ReadData(st.packet, sizeof st.packet);
        st.state++;
        if (st.state == 4) {
            const uint8_t *p = st.packet;
            // The second reply names the chip id in bytes 2 to 5, high byte first. It is written
            // before state 4 sends, so the rest of the handshake and the data packets use it.
            A7105_WriteID((uint32_t{p[2]} << 24) | (uint32_t{p[3]} << 16) | (uint32_t{p[4]} << 8) | p[5]);
        }
        return 500;
    case 7:
        // The receiver's confirmation: a packet received in this window
        // whose byte 1 is 9.
        A7105_SetTxRxMode(TX_EN);
        if (!(A7105_ReadReg(A7105_REG_MODE) & MODE_BUSY))
            A7105_ReadData(st.packet, sizeof st.packet);
        // With nothing received, byte 1 still holds our own channel, which is at least 20 and so
        // cannot be mistaken for 9.
        if (st.packet[1] == 9 && st.id_data == ID_NORMAL) {
            finish_binding();
            return 28000;
        }
        // Goes back to sending type 9 rather than to the start, which keeps the chip id learned
        // from the receiver.
        st.state = 6;
        return 15000;
    default:
        if (st.state >= STATE_DATA && st.state <= STATE_LAST_DATA)
            return data_step();
        return 0;
    }
}

void initialize(bool bind)
{
    CLOCK_StopTimer();
    st = {};
    for (unsigned attempt = 0; attempt < SETUP_ATTEMPTS; attempt++) {
        A7105_Reset();
        CLOCK_ResetWatchdog();
        if (hubsan_init())
            break;
    }
    st.sessionid = PROTOCOL_FixedIdState();
    st.channel = allowed_ch[st.sessionid % 12];
    st.id_data = ID_NORMAL;
    // H107 shakes hands at every start. The other formats do so only on a bind command and
    // otherwise use the session id itself as chip id.
    if (!bind && !is_format(FORMAT_H107)) {
        st.state = STATE_DATA;
        A7105_WriteID(st.sessionid);
        A7105_WriteReg(A7105_REG_CODE, 0x0F);
        PROTOCOL_SetBindState(0);
    } else {
        PROTOCOL_SetBindState(-1);  // open until the handshake ends
        st.state = 0;
    }
    st.vtx_freq = 0;
    st.packet_count = 0;
    st.bind_count = 0;
    // Has to precede the data packets: they compare the option with vtx_freq, and an option of 0
    // would match and suppress the first announcement.
    repair_vtx();
    CLOCK_StartTimer(10000, hubsan_cb);
}

}  // namespace

intptr_t HUBSAN_Cmds(ProtoCmds cmd)
{
    switch (cmd) {
    case PROTO_CMD_INIT: initialize(false); return 0;
    case PROTO_CMD_BIND: initialize(true); return 0;
    default: return PROTOCOL_DefaultAnswer(PROTOCOL_HUBSAN, cmd);
    }
}
