// WK2801, WK2601 and WK2401: ids, bind phases, packet packing, check bytes
// and hopping, each expectation worked out here from the air format.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/mixer.h"
#include "platform/air/chip_models.h"
#include "platform/sim/radio_capture.h"
#include "tests/protocol/protocol_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The identity bytes the CYRF6936 model reports from its manufacturer-id
// register.
const uint8_t *const MFG = [] {
    AirLink link{};
    AIR_CYRF6936_MODEL.link(&link);
    return link.mfg_id;
}();

// Byte 14 is the XOR and byte 15 the sum of the first 14 bytes, both starting from a seed that
// depends on the packet kind. Old check bytes are overwritten without being read, so running this
// on a copy of a sent packet and comparing the two verifies its checks.
void add_checks(Bytes &p, uint8_t seed)
{
    uint8_t x = seed, s = seed;
    for (int i = 0; i < 14; i++) {
        x ^= p[i];
        s = uint8_t(s + p[i]);
    }
    p[14] = x;
    p[15] = s;
}

// Scales a stick value, moves it to the centre and limits it to the range on either side. With 512
// for all three settings, 5000 gives 256 + 512 = 768.
int32_t channel(int32_t value, int32_t scale, int32_t center, int32_t range)
{
    return std::clamp(value * scale / 10000 + center, center - range, center + range);
}

// Runs the protocols through PROTOCOL_Init and the virtual clock and reads what they sent from the
// simulator's air capture. Packet timing is therefore tested along with content.
class WkTest : public ProtocolClockTest {
protected:
    void SetUp() override
    {
        ProtocolClockTest::SetUp();
        AIR_SetChipsAnswer(true);  // the chip model, answering as the chip would
        for (auto &c : Channels)
            c = 0;
    }
    void TearDown() override
    {
        AIR_Reset();
        ProtocolClockTest::TearDown();
    }
    // A fixed id of 0 means the model has none. The capture is emptied after the start, so the
    // next packets() call begins with packets sent from then on.
    void start(unsigned protocol, uint32_t fixed_id = 0)
    {
        Model.protocol = uint8_t(protocol);
        Model.fixed_id = fixed_id;
        PROTOCOL_Init(1);
        SIM_TakeAirEntries();
    }
    // One packet is due every 2800 clock steps. The result holds whatever was sent since the last
    // call, so tests check its size before indexing where a missing packet would matter.
    std::vector<SimAirEntry> packets(unsigned n)
    {
        advance(2800 * n);
        return SIM_TakeAirEntries();
    }
    // The id the module sends: from the model's fixed id, or from the
    // channels it found and the chip's identity.
    static uint32_t expected_id(uint32_t fixed, const uint8_t *ch)
    {
        // Bits 8 to 17 move up by two and bits 18 and 19 drop into the gap at 8 and 9; the low
        // byte stays. For 0x40100, bit 18 lands on 8 and bit 8 on 10, giving 0x500. Higher bits
        // are lost.
        if (fixed)
            return ((fixed & 0x3FF00) << 2) | (((fixed >> 18) & 3) << 8) | (fixed & 0xFF);
        // Each id byte is one channel number XORed with two identity bytes. That makes 24 bits, of
        // which a packet carries the low 20.
        return uint32_t(ch[0] ^ MFG[0] ^ MFG[3]) << 16 | uint32_t(ch[1] ^ MFG[1] ^ MFG[4]) << 8 |
               uint32_t(ch[2] ^ MFG[2] ^ MFG[5]);
    }
    static void put_common(Bytes &p, uint32_t id, unsigned pkt_num)
    {
        p[10] = uint8_t(id);
        p[11] = uint8_t(id >> 8);
        // The upper nibble holds id bits 16 to 19 and the lower one the packet number, which must
        // stay below 16 or it would run into the id.
        p[12] = uint8_t((((id >> 16) & 0xF) << 4) | pkt_num);
    }
    // init holds what differs between protocols: bytes 0, 1, 4 and 13, then the seed of the
    // checks. The three channel numbers sit in bytes 2, 3 and 5.
    static Bytes bind_packet(const uint8_t (&init)[5], const uint8_t *ch, uint32_t id, unsigned pkt_num)
    {
        Bytes p = {init[0], init[1], ch[0], ch[1], init[2], ch[2],   0xFF, 0x00,
                   0x00,    0x32,    0,     0,     0,       init[3], 0,    0};
        put_common(p, id, pkt_num);
        // Has to come last, because the checks cover the id and packet number written just before.
        add_checks(p, init[4]);
        return p;
    }
};

TEST_F(WkTest, FixedIdsMoveTheirMiddleBits)
{
    // The middle case moves bits; the other two have patterns that the move leaves as they are.
    struct Case {
        uint32_t model, sent;
    } cases[] = {{0x000FFFFF, 0x000FFFFF}, {0x00040100, 0x00000500}, {0x00000001, 0x00000001}};
    for (const Case &c : cases) {
        start(PROTOCOL_WK2801, c.model);
        const auto air = packets(1);
        ASSERT_EQ(air.size(), 1u);
        const Bytes &p = air[0].bytes;
        EXPECT_EQ(uint32_t(p[10] | p[11] << 8 | (p[12] >> 4) << 16), c.sent) << std::hex << c.model;
        EXPECT_EQ(p[12] & 0x0F, 0);  // first packet number
        PROTOCOL_DeInit();
    }
}

TEST_F(WkTest, Wk2801WithoutFixedIdBindsThreeTimesThenCyclesDataAndBeacon)
{
    start(PROTOCOL_WK2801);
    EXPECT_EQ(PROTOCOL_Binding(), 8344);
    // Nothing goes out at the start itself; the first packet waits a full period.
    EXPECT_TRUE(packets(0).empty());
    auto air = packets(3 + 16);
    ASSERT_EQ(air.size(), 19u);
    // The module picks its own channels, so the test learns them from the first bind packet and
    // derives the id from them.
    const uint8_t ch[3] = {air[0].bytes[2], air[0].bytes[3], air[0].bytes[5]};
    const uint32_t id = expected_id(0, ch);
    constexpr uint8_t init_2801[5] = {0xC5, 0x34, 0x60, 0x00, 0x25};
    for (unsigned i = 0; i < 3; i++)
        EXPECT_EQ(air[i].bytes, bind_packet(init_2801, ch, id, i)) << "bind packet " << i;
    EXPECT_EQ(PROTOCOL_Binding(), 0);
    for (unsigned i = 0; i < air.size(); i++) {
        EXPECT_EQ(air[i].ms - air[0].ms, 2800 * i);
        // Three channels of four packets make a cycle of 12, the same length as the packet
        // number's.
        EXPECT_EQ(air[i].channel, ch[(i / 4) % 3]) << "packet " << i;  // four packets per channel
        EXPECT_EQ(air[i].bytes[12] & 0x0F, i % 12);
        // Packets 3 to 9 are data and 10 is a beacon, then 11 to 17 are data and 18 is the next.
        const bool beacon = i == 10 || i == 18;  // after seven data packets
        if (i >= 3) {
            // Centred sticks leave byte 9 of a data packet at 0, so 0x99 together with the first
            // channel in byte 6 singles out a beacon.
            EXPECT_EQ(air[i].bytes[9] == 0x99 && air[i].bytes[6] == ch[0], beacon) << "packet " << i;
        }
    }
}

TEST_F(WkTest, Wk2801DataPacketPacksMagnitudesAndSigns)
{
    const int32_t values[8] = {10000, -10000, 5000, -2500, 15000, 0, -15000, 1};
    for (unsigned i = 0; i < 8; i++)
        Channels[i] = values[i];
    start(PROTOCOL_WK2801, 0x12345);
    const auto air = packets(1);
    ASSERT_EQ(air.size(), 1u);
    Bytes p(16, 0);
    unsigned word = 0, signs = 0;
    for (unsigned i = 0; i < 8; i++) {
        const int32_t v = channel(values[i], 400, 0, 1023);
        // Bytes 4 and 9 hold the high bits, so channels 4 to 7 move up one place to bytes 5 to 8.
        p[i < 4 ? i : i + 1] = uint8_t(abs(v));
        // Two high bits per channel, channel 0 at the top. The magnitudes 400, 400, 200, 100, 600,
        // 0, 600, 0 give 0x5088, split into byte 4 as 0x50 and byte 9 as 0x88.
        word = word << 2 | ((abs(v) >> 8) & 3);
        // Signs run the other way, channel 0 in bit 0. Channels 1, 3 and 6 are negative, which
        // makes 0x4A.
        signs |= (v < 0) << i;
    }
    p[4] = uint8_t(word >> 8);
    p[9] = uint8_t(word);
    put_common(p, expected_id(0x12345, nullptr), 0);
    p[13] = uint8_t(signs);
    add_checks(p, 0x25);
    EXPECT_EQ(air[0].bytes, p);
}

TEST_F(WkTest, Wk2801BeaconCarriesFailsafeHalvesAndTheBindMark)
{
    Model.limits[5].flags = CH_FAILSAFE_EN;
    Model.limits[5].failsafe = -100;
    Model.limits[7].flags = CH_FAILSAFE_EN;
    Model.limits[7].failsafe = 127;
    Model.limits[2].flags = CH_FAILSAFE_EN;
    Model.limits[2].failsafe = 10;
    start(PROTOCOL_WK2801, 0x777);
    EXPECT_EQ(PROTOCOL_Binding(), 0);  // a fixed id starts with data
    // Seven data packets come first, so the eighth is the beacon.
    auto air = packets(8);
    ASSERT_EQ(air.size(), 8u);
    const Bytes &b1 = air[7].bytes;  // first beacon: half 1, channels 4..7
    EXPECT_EQ(b1[0], 0x0A);          // slots 1 (channel 5) and 3 (channel 7)
    EXPECT_EQ(b1[1], 0);
    // Failsafe values are sent with 128 added: -100 becomes 28. Slots without a failsafe, like
    // bytes 1 and 3, stay 0.
    EXPECT_EQ(b1[2], 28);
    EXPECT_EQ(b1[3], 0);
    EXPECT_EQ(b1[4], 0x40);
    EXPECT_EQ(b1[5], 255);  // 127 + 128, the fourth slot moved up
    EXPECT_EQ(b1[9], 0x1B);

    // Binding again with a fixed id restarts the binding count while the beacon halves go on
    // alternating.
    PROTOCOL_Bind();
    EXPECT_EQ(PROTOCOL_Binding(), 8344);
    air = packets(8);
    const Bytes &b0 = air[7].bytes;  // half 0: channels 2, 1, 0, 3
    EXPECT_EQ(b0[0], 0x01);
    // Channel 2 is in slot 0 of this half: 10 + 128 = 138.
    EXPECT_EQ(b0[1], 138);
    EXPECT_EQ(b0[4], 0x00);
    // 0xE4 is the bitwise complement of the 0x1B found in the beacons before and after this bind
    // run.
    EXPECT_EQ(b0[9], 0xE4);
    EXPECT_EQ(PROTOCOL_Binding(), 0);
    Bytes check = b0;
    // Beacons use the seed 0x1C, not the 0x25 of WK2801 bind and data packets.
    add_checks(check, 0x1C);
    EXPECT_EQ(check, b0);
    air = packets(8);
    EXPECT_EQ(air[7].bytes[9], 0x1B);
}

TEST_F(WkTest, BindCommandChangesNothingWithoutAFixedIdWk2801)
{
    for (unsigned protocol : {PROTOCOL_WK2801, PROTOCOL_WK2601, PROTOCOL_WK2401}) {
        start(protocol);
        // Three bind packets and one data packet, so binding has ended before the command is
        // given.
        packets(4);
        ASSERT_EQ(PROTOCOL_Binding(), 0) << protocol;
        PROTOCOL_Bind();
        EXPECT_EQ(PROTOCOL_Binding(), 0) << protocol;
        PROTOCOL_DeInit();
    }
}

TEST_F(WkTest, Wk2401ExtendedRangeAndBindMark)
{
    // Channel 0 at +100 %, 1 at -100 %, 2 at 0, 3 at +125 % (beyond the 9-bit high part).
    const int32_t values[4] = {10000, -10000, 0, 12500};
    for (unsigned i = 0; i < 4; i++)
        Channels[i] = values[i];
    start(PROTOCOL_WK2401);
    auto air = packets(4);
    ASSERT_EQ(air.size(), 4u);
    const uint8_t ch[3] = {air[0].bytes[2], air[0].bytes[3], air[0].bytes[5]};
    const uint32_t id = expected_id(0, ch) | 1;
    Bytes bind = bind_packet({0xA5, 0x23, 0xD0, 0xF0, 0x00}, ch, id, 0);
    // WK2401 sends just bits 1 to 3 of the low id byte, with 0x10 above them while binding; data
    // packets have 0xE0 there.
    bind[10] = uint8_t((id & 0x0E) | 0x10);
    // Byte 10 has changed since bind_packet() computed the checks, so they are worked out again.
    add_checks(bind, 0x00);
    EXPECT_EQ(air[0].bytes, bind);

    const Bytes &p = air[3].bytes;
    // The high part is capped at 511, whose low byte is 0xFF; at -100 % it is -511, whose low byte
    // is 0x01.
    EXPECT_EQ(p[0], 0xFF);
    EXPECT_EQ(p[1], 0x00);
    EXPECT_EQ(p[2], 0x01);
    EXPECT_EQ(p[3], 0x00);
    EXPECT_EQ(p[5], 0x00);  // channel 2 at offset 1: bytes 5, 6
    EXPECT_EQ(p[6], 0x00);
    // +125 %: |v| = 2560, hi 640 → 511 with lo (640 − 512) << 2 = 512, then 1023 and 1024.
    EXPECT_EQ(p[7], 0xFF);
    EXPECT_EQ(p[8], 0x00);
    const unsigned word = 0xE << 12 | 0x2 << 8 | 0xA << 4 | (0xC | 0x0);
    // The remaining bits are split as in WK2801: byte 4 gets 0xE2 and byte 9 gets 0xAC.
    EXPECT_EQ(p[4], word >> 8);
    EXPECT_EQ(p[9], word & 0xFF);
    EXPECT_EQ(p[10], (id & 0x0E) | 0xE0);
    EXPECT_EQ(p[13], 0xF0);
}

// WK2601 auxiliary values for each channel mode, frame by frame.
TEST_F(WkTest, Wk2601ChannelModes)
{
    struct Case {
        const char *name;
        int16_t mode, col_inv, col_limit;
        int32_t ch2, ch5, ch6;
        unsigned frame;                 // packet number mod 3 of the packet examined
        int a, b, byte7, byte8, byte2;  // byte2 -1: the plain throttle byte
    } cases[] = {
        {"5+1 frame 0", 0, 0, 0, 0, 0, 5000, 0, channel(5000, 512, 512, 512), 0, 0, 0, -1},
        {"5+1 frame 1", 0, 0, 0, 0, 0, 5000, 1, 512, 0, 0, 0, -1},
        {"5+1 frame 2", 0, 0, 0, 0, 0, 5000, 2, 512, 512, 0, 0, -1},
        {"heli limit 0", 1, 0, 0, 0, -4000, 0, 1, 409, 1023, 0, 0, -1},
        {"heli limit -50 inverted", 1, 1, -50, 0, 4000, 0, 1, 409, 512, 4, 2, -1},
        {"6+1 throttle 0 frame 2", 2, 0, 0, 0, 0, 0, 2, 0, 512, 1 << 5, 0, 218},
        {"6+1 throttle +1 frame 2", 2, 0, 0, 10, 0, 0, 2, 1022, 512, 0, 0, 218},
        {"6+1 throttle full frame 1", 2, 0, 0, 10000, -10000, 0, 1, 0, 1024 - 16 * 1024 * 293 / 29300, 1 << 2,
         0, 511 & 0xFF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Model.proto_opts[0] = c.mode;
        Model.proto_opts[1] = c.col_inv;
        Model.proto_opts[2] = c.col_limit;
        Channels[2] = c.ch2;
        Channels[5] = c.ch5;
        Channels[6] = c.ch6;
        start(PROTOCOL_WK2601);
        // The last packet has number 6 + frame, and since 6 is a multiple of 3 its remainder is
        // the wanted frame.
        const auto air = packets(3 + 3 + c.frame + 1);  // bind packets 0..2, then data from packet number 3
        const Bytes &p = air.back().bytes;
        ASSERT_EQ((p[12] & 0x0F) % 3, c.frame);
        // Both values have ten bits in the packet, so 1023 is the most they can carry.
        const int a = std::min(c.a, 1023), b = std::min(c.b, 1023);
        EXPECT_EQ(p[6], a & 0xFF);
        EXPECT_EQ(p[5], b & 0xFF);
        // Bits 8 and 9 of a go to bits 4 and 5, those of b to bits 6 and 7, and the frame to the
        // lowest two. In the first case a = 768 and b = 0 give 0x34, with 0 in byte 6.
        EXPECT_EQ(p[9], ((a >> 4) & 0x30) | ((b >> 2) & 0xC0) | 0x04 | c.frame);
        EXPECT_EQ(p[7], c.byte7);
        EXPECT_EQ(p[8], c.byte8);
        if (c.byte2 >= 0) {
            EXPECT_EQ(p[2], c.byte2);
        }
        Bytes check = p;
        // 0x3A is the seed of WK2601 data packets.
        add_checks(check, 0x3A);
        EXPECT_EQ(check, p);
        PROTOCOL_DeInit();
    }
}

}  // namespace
