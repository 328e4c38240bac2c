/*
 * Checks the GD00X protocol on air and on SPI against packets and frames worked out independently
 * here. ref_identity turns a fixed id into the id bytes and hop list, packet builds the expected
 * 15-byte payload from them and the sticks, and xn297_frame turns that into the bytes the chip
 * must be given. expect_run drives one session from start through binding into data, keeping the
 * last SPI payloads of both phases for the frame test. Sessions repeated within a test end with a
 * deinit before the next id or stick case starts.
 */
#include "protocol/gd00x_nrf24l01.h"

#include <gtest/gtest.h>

#include "tests/protocol/chips/chip_fixture.h"
#include "tests/protocol/chips/rf_frames.h"
#include "tests/protocol/module_fixture.h"

namespace {

using module_test::AirPacket;

constexpr unsigned BIND_CHANNEL = 0x02;
constexpr unsigned PERIOD = 100;
const Bytes XN297_ADDRESS(5, 0xCC);

struct Identity {
    Bytes id;  // rx_tx_addr[0..3]
    Bytes hops;
};

Bytes ref_hops(uint8_t a0)
{
    // The low two bits of the first id byte pick one of four lists, each stepping down by 2: 0x02
    // gives 0x4E, 0x4C, 0x4A, 0x48.
    const unsigned r = (a0 & 3u) | 0x4C;
    return {static_cast<uint8_t>(r), static_cast<uint8_t>(r - 2), static_cast<uint8_t>(r - 4),
            static_cast<uint8_t>(r - 6)};
}

Identity ref_identity(uint32_t fixed_id)
{
    const uint32_t s = module_test::id_state(fixed_id);
    Identity i;
    // Only the low 16 bits of the state reach the id; the last two bytes are constant.
    i.id = {static_cast<uint8_t>(s), static_cast<uint8_t>(s >> 8), 0x12, 0x13};
    i.hops = ref_hops(i.id[0]);
    return i;
}

int32_t scaled(int32_t v, int32_t lo, int32_t hi)
{
    // Clamping first makes 30000 give the same word as 10000.
    v = v > 10000 ? 10000 : v < -10000 ? -10000 : v;
    // With lo above hi the range falls: 2500 over 2000..1000 is 2000 - 625 = 1375. Division
    // truncates toward zero, so the result leans toward lo.
    return lo + static_cast<int32_t>(static_cast<int64_t>(v + 10000) * (hi - lo) / 20000);
}

Bytes packet(const Identity &id, const int32_t *ch, bool bind)
{
    Bytes p(15, 0);
    p[0] = bind ? 0xAA : 0x55;
    for (unsigned i = 0; i < 4; i++)
        p[1 + i] = id.id[i];
    // Channel 0 is sent twice, falling and rising, with channel 2 between them.
    const int32_t words[3] = {scaled(ch[0], 2000, 1000), scaled(ch[2], 1000, 2000),
                              scaled(ch[0], 1000, 2000)};
    for (unsigned w = 0; w < 3; w++) {
        // Low byte first, so 1000 goes out as 0xE8, 0x03.
        p[5 + 2 * w] = static_cast<uint8_t>(words[w] & 0xFF);
        p[6 + 2 * w] = static_cast<uint8_t>(words[w] >> 8);
    }
    // Strictly above zero: 0 and -1 both give 8, while 1 gives 12. Bytes 12 to 14 stay zero.
    p[11] = ch[4] > 0 ? 12 : 8;
    return p;
}

// The scrambled standard XN297 frame of `msg` to a 5-byte address: the
// address last byte first and the bit-mirrored payload, both whitened, then
// the CRC from 0xB5D2 with the xorout of address length 5 and this length.
Bytes xn297_frame(const Bytes &addr, const Bytes &msg)
{
    Bytes f;
    for (size_t i = 0; i < addr.size(); i++)
        f.push_back(addr[addr.size() - 1 - i] ^ XN297_WHITENING[i]);
    // The whitening index runs on from the address instead of restarting.
    for (size_t i = 0; i < msg.size(); i++)
        f.push_back(ref_reverse(msg[i]) ^ XN297_WHITENING[addr.size() + i]);
    // The CRC covers the whitened bytes. Five address and 15 payload bytes select xorout entry 17.
    const uint16_t crc = ref_crc16(0xB5D2, f) ^ XN297_XOROUT_SCRAMBLED[addr.size() - 3 + msg.size()];
    f.push_back(static_cast<uint8_t>(crc >> 8));
    f.push_back(static_cast<uint8_t>(crc & 0xFF));
    return f;
}

class Gd00xTest : public module_test::NrfFixture {
protected:
    void SetUp() override
    {
        NrfFixture::SetUp();
        Model.protocol = PROTOCOL_GD00X;
        Model.num_channels = 5;
    }
    // Nineteen bind packets on the bind channel, then data on the hops.
    void expect_run(const Identity &id, const int32_t *ch, unsigned data_packets)
    {
        EXPECT_EQ(start(GD00X_Cmds), 500u);
        EXPECT_GT(PROTOCOL_Binding(), 0);
        for (unsigned i = 0; i < 19; i++) {
            SCOPED_TRACE(i);
            module_test::Step s = step();
            EXPECT_EQ(s.delay, PERIOD);
            // A failed ASSERT leaves only this helper; the calling test carries on.
            ASSERT_EQ(s.air.size(), 1u);
            EXPECT_EQ(s.air[0].channel, BIND_CHANNEL);
            EXPECT_EQ(s.air[0].bytes, packet(id, ch, true));
            EXPECT_GT(PROTOCOL_Binding(), 0);
            bind_frames_ = module_test::tx_payloads(s.spi);
        }
        for (unsigned i = 0; i < data_packets; i++) {
            SCOPED_TRACE(i);
            module_test::Step s = step();
            EXPECT_EQ(s.delay, PERIOD);
            ASSERT_EQ(s.air.size(), 1u);
            // The hop index starts at 0 with the first data packet and wraps after four.
            EXPECT_EQ(s.air[0].channel, id.hops[i % 4]);
            EXPECT_EQ(s.air[0].bytes, packet(id, ch, false));
            EXPECT_EQ(PROTOCOL_Binding(), 0);
            data_frames_ = module_test::tx_payloads(s.spi);
        }
    }
    // Overwritten on each step, so they hold the payloads of the last bind and last data step.
    std::vector<Bytes> bind_frames_, data_frames_;
};

TEST_F(Gd00xTest, ReferenceHopsOfTheListedId)
{
    // Pins the helper to literal values, since the other tests compare the protocol only with the
    // helper itself.
    EXPECT_EQ(ref_hops(0x07), Bytes({0x4F, 0x4D, 0x4B, 0x49}));
}

TEST_F(Gd00xTest, TwentyBindCallsThenDataOnTheDerivedHops)
{
    // Channels is not written in this test, so the expectation relies on it being all zero.
    const int32_t centred[5] = {};
    for (uint32_t fixed_id : {4660u, 987654u}) {
        SCOPED_TRACE(fixed_id);
        Model.fixed_id = fixed_id;
        // Nine data packets go through the four hops twice and return to the first.
        expect_run(ref_identity(fixed_id), centred, 9);
        // XN297 address register, 5-byte width, RF channel 2, 250 kbit/s.
        EXPECT_TRUE(module_test::nrf_writes(setup_spi, 0x10, {0x55, 0x0F, 0x71, 0x0C, 0x00}));
        EXPECT_TRUE(module_test::nrf_writes(setup_spi, 0x03, {0x03}));
        EXPECT_TRUE(module_test::nrf_writes(setup_spi, 0x05, {0x02}));
        // Bit 5 selects 250 kbit/s, bits 1 and 2 the highest output power.
        EXPECT_TRUE(module_test::nrf_writes(setup_spi, 0x06, {0x27}));
        cmds_(PROTO_CMD_DEINIT);
    }
}

TEST_F(Gd00xTest, PacketsAtCentredAndExtremeSticks)
{
    // Covers centre, both ends, values beyond the clamp and one unit off centre, where channel 2
    // at -1 gives 1499 instead of 1500. The last column tries both sides of the zero threshold.
    const int32_t cases[][5] = {
        {0, 0, 0, 0, 0},           {10000, 0, -10000, 0, 1}, {-10000, 0, 10000, 0, 0},
        {30000, 0, -30000, 0, -1}, {1, 0, -1, 0, 10000},
    };
    for (uint32_t fixed_id : {4660u, 987654u}) {
        for (const int32_t *ch : cases) {
            SCOPED_TRACE(testing::Message() << "id " << fixed_id << " ail " << ch[0]);
            Model.fixed_id = fixed_id;
            for (unsigned i = 0; i < 5; i++)
                Channels[i] = ch[i];
            expect_run(ref_identity(fixed_id), ch, 2);
            cmds_(PROTO_CMD_DEINIT);
        }
    }
}

TEST_F(Gd00xTest, PulseWidthsAtTheEnds)
{
    Channels[0] = 10000;
    Channels[2] = -10000;
    start(GD00X_Cmds);
    // The first packet is a bind packet, which already carries the stick words.
    std::vector<AirPacket> air = run_packets(1);
    ASSERT_EQ(air.size(), 1u);
    const Bytes &p = air[0].bytes;
    EXPECT_EQ(p[5] | p[6] << 8, 1000);
    EXPECT_EQ(p[7] | p[8] << 8, 1000);
    EXPECT_EQ(p[9] | p[10] << 8, 2000);
}

TEST_F(Gd00xTest, AirFramesAreScrambledXn297Frames)
{
    // Off-centre values make the three words differ: 1375, 1200 and 1625.
    const int32_t ch[5] = {2500, 0, -6000, 0, 1};
    for (unsigned i = 0; i < 5; i++)
        Channels[i] = ch[i];
    for (uint32_t fixed_id : {4660u, 987654u}) {
        SCOPED_TRACE(fixed_id);
        Model.fixed_id = fixed_id;
        const Identity id = ref_identity(fixed_id);
        expect_run(id, ch, 1);
        ASSERT_EQ(bind_frames_.size(), 1u);
        ASSERT_EQ(data_frames_.size(), 1u);
        EXPECT_EQ(bind_frames_[0], xn297_frame(XN297_ADDRESS, packet(id, ch, true)));
        EXPECT_EQ(data_frames_[0], xn297_frame(XN297_ADDRESS, packet(id, ch, false)));
        cmds_(PROTO_CMD_DEINIT);
    }
}

TEST_F(Gd00xTest, CommandAnswers)
{
    Model.fixed_id = 123456;
    // These queries come before start, so they must be answered without a running session.
    EXPECT_EQ(GD00X_Cmds(PROTO_CMD_NUM_CHANNELS), 5);
    EXPECT_EQ(GD00X_Cmds(PROTO_CMD_DEFAULT_CHANNELS), 5);
    EXPECT_EQ(GD00X_Cmds(PROTO_CMD_AUTOBIND), 1);
    EXPECT_EQ(GD00X_Cmds(PROTO_CMD_CURRENT_ID), 123456);
    EXPECT_EQ(GD00X_Cmds(PROTO_CMD_TELEMETRY_STATE), -1);
    EXPECT_EQ(GD00X_Cmds(PROTO_CMD_GET_OPTIONS), 0);
    EXPECT_EQ(GD00X_Cmds(PROTO_CMD_RESET), 1);
    start(GD00X_Cmds);
    EXPECT_EQ(GD00X_Cmds(PROTO_CMD_DEINIT), 1);
    // Deinit must also leave the protocol timer disabled.
    EXPECT_FALSE(timer_enable & TIMER_ENABLE_MSK);
}

}  // namespace
