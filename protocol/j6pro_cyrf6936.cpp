// J6Pro on the CYRF6936: a one-way protocol with a two-way bind handshake.
// Binding sends the identity on one fixed channel, listens for the
// receiver's answer on a second and confirms on a third; in flight each
// 16-byte packet of eight 10-bit channels goes out four times on three
// channels found by a survey. No options, no telemetry.
#include <cstring>
#include <type_traits>

#include "config/model.h"
#include "engine/mixer.h"
#include "platform/clock.h"
#include "protocol/chips/cyrf6936.h"
#include "protocol/modules.h"
#include "protocol/protocol.h"

namespace {

// Start-of-packet codes: the ten codes DOVE uses, one of this protocol's
// own, then the first eight again with their two halves exchanged.
constexpr unsigned NUM_SOP_CODES = 19;
// Wraps the array in a struct so that a constexpr function can return it by value; a plain array
// cannot be returned.
struct SopCodes {
    uint8_t code[NUM_SOP_CODES][8];
};
constexpr uint8_t base_codes[11][8] = {
    {0x3C, 0x37, 0xCC, 0x91, 0xE2, 0xF8, 0xCC, 0x91}, {0x9B, 0xC5, 0xA1, 0x0F, 0xAD, 0x39, 0xA2, 0x0F},
    {0xEF, 0x64, 0xB0, 0x2A, 0xD2, 0x8F, 0xB1, 0x2A}, {0x66, 0xCD, 0x7C, 0x50, 0xDD, 0x26, 0x7C, 0x50},
    {0x5C, 0xE1, 0xF6, 0x44, 0xAD, 0x16, 0xF6, 0x44}, {0x5A, 0xCC, 0xAE, 0x46, 0xB6, 0x31, 0xAE, 0x46},
    {0xA1, 0x78, 0xDC, 0x3C, 0x9E, 0x82, 0xDC, 0x3C}, {0xB9, 0x8E, 0x19, 0x74, 0x6F, 0x65, 0x18, 0x74},
    {0xDF, 0xB1, 0xC0, 0x49, 0x62, 0xDF, 0xC1, 0x49}, {0x97, 0xE5, 0x14, 0x72, 0x7F, 0x1A, 0x14, 0x72},
    {0x82, 0xC7, 0x90, 0x36, 0x21, 0x03, 0xFF, 0x17},
};
constexpr SopCodes make_sopcodes()
{
    // Rows 0 to 10 and 11 to 18 must together fill NUM_SOP_CODES, because a row left out would
    // stay zero and data_setup could still select it.
    SopCodes t{};
    for (unsigned r = 0; r < 11; r++)
        for (unsigned i = 0; i < 8; i++)
            t.code[r][i] = base_codes[r][i];
    for (unsigned r = 0; r < 8; r++)
        for (unsigned i = 0; i < 8; i++)
            t.code[11 + r][i] = base_codes[r][(i + 4) % 8];
    return t;
}
constexpr SopCodes sopcodes = make_sopcodes();
static_assert(sopcodes.code[11][0] == 0xE2 && sopcodes.code[11][4] == 0x3C);
// This is the ninth base row with its halves exchanged. The table exchanges only the first eight,
// so data_setup never selects the bind code.
constexpr uint8_t bind_sop_code[8] = {0x62, 0xDF, 0xC1, 0x49, 0xDF, 0xB1, 0xC0, 0x49};
constexpr uint8_t data_code[16] = {0x02, 0xF9, 0x93, 0x97, 0x02, 0xFA, 0x5C, 0xE3,
                                   0x01, 0x2B, 0xF1, 0xDB, 0x01, 0x32, 0xBE, 0x6F};

struct RegValue {
    uint8_t reg, value;
};
constexpr RegValue init_regs[] = {
    {0x28, 0x02}, {0x32, 0x3C}, {0x35, 0x14}, {0x1C, 0x05}, {0x1B, 0x55}, {0x06, 0x4A},
    {0x03, 0x2F}, {0x12, 0x0E}, {0x10, 0xEE}, {0x1F, 0x00}, {0x1E, 0x00},
};
constexpr uint32_t PREAMBLE = 0x333302;

constexpr uint8_t BIND_TX_CHANNEL = 0x52, BIND_RX_CHANNEL = 0x53, CONFIRM_CHANNEL = 0x54;
constexpr uint8_t DATA_CHANNELS = 8, PACKET_SLOTS = 12;
constexpr uint8_t REG_TX_IRQ_STATUS = 0x04, REG_RX_CTRL = 0x05, REG_RX_IRQ_STATUS = 0x07, REG_RX_COUNT = 0x09,
                  REG_RX_LENGTH = 0x0A;
constexpr uint8_t REPLY_BITS = 0x1A, REPLY_LEN = 15;
constexpr int TX_POLLS = 20;
// The numbering carries the sequence. ST_CONFIRM to ST_CONFIRM_LAST are six sends stepped by
// incrementing, and the step past 9 lands on ST_DATA_SETUP. ST_DATA to ST_DATA_LAST index
// radio_ch, so that range must stay as long as the array.
enum : uint8_t {
    ST_BIND = 0,
    ST_BIND_SEND = 1,
    ST_BIND_LISTEN = 2,
    ST_BIND_REPLY = 3,
    ST_CONFIRM = 4,
    ST_CONFIRM_LAST = 9,
    ST_DATA_SETUP = 10,
    ST_DATA = 11,
    ST_DATA_LAST = 14
};

struct J6proState {
    uint8_t state;
    // Used for sending and receiving: the receiver's answer is read into it and then sent back as
    // the confirmation.
    uint8_t packet[16];
    uint8_t radio_ch[4];
    uint8_t num_channels;
    uint8_t cyrfmfg_id[6];
};
static_assert(std::is_trivially_copyable_v<J6proState>);
J6proState st;

void cyrf_init()
{
    for (const RegValue &r : init_regs)
        CYRF_WriteRegister(r.reg, r.value);
    CYRF_ConfigDataCode(data_code, sizeof data_code);
    CYRF_WritePreamble(PREAMBLE);
    CYRF_GetMfgData(st.cyrfmfg_id);
    // Mixes the model's id into the first four bytes, lowest byte first. Bytes 4 and 5 stay as
    // read from the chip, and a fixed_id of 0 changes nothing.
    for (int i = 0; i < 4; i++)
        st.cyrfmfg_id[i] ^= static_cast<uint8_t>(Model.fixed_id >> (8 * i));
}

// Runs once per bind. Retries rely on the power, code and seed set here, which stay in force until
// the data phase replaces them.
void bind_setup()
{
    CYRF_SetPower(7);
    CYRF_ConfigSOPCode(bind_sop_code);
    CYRF_ConfigCRCSeed(0);
    const uint8_t head[3] = {0x01, 0x01, 0x56};
    memcpy(st.packet, head, sizeof head);
    memcpy(st.packet + 3, st.cyrfmfg_id, sizeof st.cyrfmfg_id);
}

void data_setup()
{
    const uint8_t *id = st.cyrfmfg_id;
    // The sum is an int and can go negative, so it is cut to 8 bits before the modulo to keep the
    // index in range: -1 becomes 255, and 255 % 19 picks row 8.
    CYRF_ConfigSOPCode(sopcodes.code[((id[0] + id[1] + id[2] + id[3] - id[5]) & 0xFF) % NUM_SOP_CODES]);
    const uint8_t hi = static_cast<uint8_t>(id[2] + id[3] + id[5] - id[4]);
    const uint8_t lo = static_cast<uint8_t>(id[1] + id[5] - id[4]);
    CYRF_ConfigCRCSeed(static_cast<uint16_t>(hi << 8 | lo));
}

void build_data_packet()
{
    uint8_t *p = st.packet;
    p[0] = 0xAA;
    uint32_t upper = 0;
    for (unsigned i = 0; i < PACKET_SLOTS; i++) {
        if (i >= st.num_channels) {
            p[i + 1] = 0xFF;
            continue;
        }
        int32_t v = PROTOCOL_ScaleChannelWide(i, 512, 512);
        v = v < 0 ? 0 : v > 1023 ? 1023 : v;
        p[i + 1] = static_cast<uint8_t>(v);
        upper |= static_cast<uint32_t>(v >> 8) << (2 * i);
    }
    p[13] = static_cast<uint8_t>(upper);
    p[14] = static_cast<uint8_t>(upper >> 8);
    p[15] = static_cast<uint8_t>(upper >> 16);
}

// Accepts an answer only when every bit of REPLY_BITS is set, both length registers read 15, the
// first byte is 3 and the id we sent comes back at offset 3.
bool reply_received()
{
    if ((CYRF_ReadRegister(REG_RX_IRQ_STATUS) & REPLY_BITS) != REPLY_BITS)
        return false;
    if (CYRF_ReadRegister(REG_RX_LENGTH) != REPLY_LEN || CYRF_ReadRegister(REG_RX_COUNT) != REPLY_LEN)
        return false;
    // Overwrites the bind packet even if the answer is then rejected, so the caller has to rebuild
    // it before sending again.
    CYRF_ReadDataPacketLen(st.packet, REPLY_LEN);
    return st.packet[0] == 3 && memcmp(st.packet + 3, st.cyrfmfg_id, sizeof st.cyrfmfg_id) == 0;
}

uint16_t j6pro_cb()
{
    switch (st.state) {
    case ST_BIND:
        bind_setup();
        st.state = ST_BIND_SEND;
        [[fallthrough]];
    case ST_BIND_SEND:
        CYRF_ConfigRFChannel(BIND_TX_CHANNEL);
        CYRF_SetTxRxMode(TX_EN);
        CYRF_WriteDataPacketLen(st.packet, 9);
        st.state = ST_BIND_LISTEN;
        return 3000;
    case ST_BIND_LISTEN:
        // Waits for either status bit of the last send, but gives up after 20 reads and listens
        // anyway, so the callback cannot hang here.
        for (int i = 0; i < TX_POLLS; i++) {
            if (CYRF_ReadRegister(REG_TX_IRQ_STATUS) & 0x06)
                break;
        }
        CYRF_ConfigRFChannel(BIND_RX_CHANNEL);
        CYRF_SetTxRxMode(RX_EN);
        CYRF_WriteRegister(REG_RX_CTRL, 0x80);
        st.state = ST_BIND_REPLY;
        return 30000;
    case ST_BIND_REPLY:
        // Without a valid answer the bind repeats with no limit, one round taking 3000 + 30000 +
        // 500 timer units. It resumes at ST_BIND_SEND, as the radio settings still hold.
        if (!reply_received()) {
            // The bind packet again.
            memcpy(st.packet + 3, st.cyrfmfg_id, sizeof st.cyrfmfg_id);
            const uint8_t head[3] = {0x01, 0x01, 0x56};
            memcpy(st.packet, head, sizeof head);
            st.state = ST_BIND_SEND;
            return 500;
        }
        // Only the first byte changes; the other 14 go back as the receiver sent them. The packet
        // is not written here but in the six confirmation steps that follow.
        st.packet[0] = 5;
        CYRF_ConfigRFChannel(CONFIRM_CHANNEL);
        CYRF_SetTxRxMode(TX_EN);
        st.state = ST_CONFIRM;
        return 2000;
    // Reached straight from a normal start, or after the sixth confirmation when binding, which is
    // why the bind window is closed here.
    case ST_DATA_SETUP:
        PROTOCOL_SetBindState(0);
        CYRF_FindBestChannels(st.radio_ch, 3, 5, 8, 77);
        // The survey fills three entries; the fourth send of a round reuses the first channel.
        st.radio_ch[3] = st.radio_ch[0];
        data_setup();
        st.state = ST_DATA;
        [[fallthrough]];
    case ST_DATA:
        // Power and channel values are refreshed only at the start of a round, so its four sends
        // carry the same packet. A round lasts 3 * 3550 + 13900 = 24550 timer units.
        CYRF_SetPower(Model.tx_power);
        build_data_packet();
        [[fallthrough]];
    case ST_DATA + 1:
    case ST_DATA + 2:
    case ST_DATA_LAST:
        CYRF_ConfigRFChannel(st.radio_ch[st.state - ST_DATA]);
        CYRF_SetTxRxMode(TX_EN);
        CYRF_WriteDataPacket(st.packet);
        if (st.state == ST_DATA_LAST) {
            st.state = ST_DATA;
            return 13900;
        }
        st.state++;
        return 3550;
    default:
        // Sends the confirmation once per state from 4 to 9; the last increment moves on to
        // ST_DATA_SETUP.
        if (st.state >= ST_CONFIRM && st.state <= ST_CONFIRM_LAST) {
            CYRF_WriteDataPacketLen(st.packet, REPLY_LEN);
            st.state++;
            return 4600;
        }
        return 0;
    }
}

void initialize(bool bind)
{
    CLOCK_StopTimer();
    // Must come before cyrf_init, which stores the id in st. The timer starts last, so the
    // callback never sees a half-built state.
    st = {};
    CYRF_Reset();
    cyrf_init();
    st.num_channels = DATA_CHANNELS;
    if (bind) {
        st.state = ST_BIND;
        PROTOCOL_SetBindState(-1);  // open until the confirmation has gone out
    } else {
        st.state = ST_DATA_SETUP;
    }
    CLOCK_StartTimer(2400, j6pro_cb);
}

}  // namespace

intptr_t J6PRO_Cmds(ProtoCmds cmd)
{
    switch (cmd) {
    case PROTO_CMD_INIT: initialize(false); return 0;
    case PROTO_CMD_BIND: initialize(true); return 0;
    default: return PROTOCOL_DefaultAnswer(PROTOCOL_J6PRO, cmd);
    }
}
