#include "protocol/frsky1way_cc2500.h"

#include <gtest/gtest.h>

#include "protocol/txid.h"
#include "tests/protocol/frsky_reference.h"
#include "tests/protocol/module_fixture.h"

namespace {

using module_test::AirPacket;

struct OneWayRef {
    uint16_t id;
    uint8_t crc;
};

// Keeps the low 15 bits of the mixed id and derives the data checksum seed from those same bits,
// high byte first. The 0x7F mask keeps the dropped bit 15 out of the checksum as well.
OneWayRef one_way_ref(const uint8_t serial[12], uint32_t fixed_id)
{
    uint32_t a = frsky_ref::tx_id(PROTOCOL_TXID_SEED, serial, fixed_id);
    OneWayRef r{};
    r.id = static_cast<uint16_t>(a & 0x7FFF);
    const uint8_t two[2] = {static_cast<uint8_t>((a >> 8) & 0x7F), static_cast<uint8_t>(r.id & 0xFF)};
    r.crc = frsky_ref::crc8_le(0x6B, two, 2);
    return r;
}

// Each bind packet carries five consecutive hop channels, with their start index in byte 5. State
// 3 gives index 15 and channels 81, 86, 91, 96 and 101. State 9 ends at 251, which still fits a
// byte, so ten states cover the 50 entries. The checksum starts from the constant 0x93, not from
// the seed derived from the id.
std::vector<uint8_t> bind_packet(const OneWayRef &r, unsigned state)
{
    std::vector<uint8_t> p(15, 0);
    p[0] = 0x0E;
    p[1] = 0x03;
    p[2] = 0x01;
    p[3] = static_cast<uint8_t>(r.id);
    p[4] = static_cast<uint8_t>(r.id >> 8);
    unsigned k = (state % 10) * 5;
    p[5] = static_cast<uint8_t>(k);
    for (unsigned i = 0; i < 5; i++)
        p[6 + i] = static_cast<uint8_t>(5 * k + 6 + 5 * i);
    p[14] = frsky_ref::crc8(0x93, p.data(), 14);
    return p;
}

std::vector<uint8_t> data_packet(const OneWayRef &r, unsigned state, unsigned seed)
{
    std::vector<uint8_t> p(15, 0);
    p[0] = 0x0E;
    p[1] = static_cast<uint8_t>(r.id);
    p[2] = static_cast<uint8_t>(r.id >> 8);
    p[3] = static_cast<uint8_t>(seed);
    p[4] = static_cast<uint8_t>(seed >> 8);
    p[5] = state == 201 || state == 203 ? 0x0F : state == 202 || state == 204 ? 0xF0 : 0x00;
    // Only states 202 and 204 carry channels 4 to 7. State 205 repeats the first half like 201 and
    // 203, but with marker 0x00.
    unsigned first = state == 202 || state == 204 ? 4 : 0;
    for (unsigned i = 0; i < 4; i++) {
        unsigned c = first + i;
        // Full deflection of 10000 adds 600 to the centre, giving 2850, and -10000 gives 1650.
        // Integer division truncates toward zero, so 1 and -1 both stay at 2250.
        unsigned v = c < Model.num_channels ? static_cast<unsigned>(Channels[c] * 600 / 10000 + 2250) : 2250;
        p[6 + 2 * i] = static_cast<uint8_t>(v);
        p[7 + 2 * i] = static_cast<uint8_t>(v >> 8);
    }
    p[14] = frsky_ref::crc8(r.crc, p.data(), 14);
    return p;
}

class Frsky1wayTest : public module_test::FrskyFixture {
protected:
    void SetUp() override
    {
        FrskyFixture::SetUp();
        Model.protocol = PROTOCOL_FRSKY1WAY;
    }
    void expect_data(const OneWayRef &r, unsigned packets)
    {
        unsigned state = 201, seed = 1;
        for (unsigned i = 0; i < packets; i++) {
            SCOPED_TRACE(i);
            seed = seed * 170 % 30323;
            module_test::Step st = step();
            EXPECT_EQ(st.delay, 9006u);
            ASSERT_EQ(st.air.size(), 1u);
            EXPECT_EQ(st.air[0].channel, ((seed & 0xFF) % 50) * 5 + 6);
            EXPECT_EQ(st.air[0].bytes, data_packet(r, state, seed));
            state = state == 205 ? 201 : state + 1;
        }
    }
};

TEST_F(Frsky1wayTest, ReferenceCrcs)
{
    // Guards the test's own restatements: the CRC-8 (0x07) check value
    // of "123456789" is 0xF4; mirroring 0x6B gives 0xD6.
    const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(frsky_ref::crc8(0, digits, 9), 0xF4);
    EXPECT_EQ(frsky_ref::crc8_le(0x6B, nullptr, 0), 0xD6);
    const uint8_t one = 0x01;
    // 0xD6 ^ 1 = 0xD7, eight reflected steps of 0x83
    unsigned v = 0xD7;
    // Works the register out by hand, shifting right and folding in 0x83 whenever a 1 drops out:
    // 0xD7 becomes 0xE8, 0x74, 0x3A, 0x1D, 0x8D, 0xC5, 0xE1 and finally 0xF3.
    for (int k = 0; k < 8; k++)
        v = (v >> 1) ^ ((v & 1) * 0x83u);
    EXPECT_EQ(frsky_ref::crc8_le(0x6B, &one, 1), v);
}

TEST_F(Frsky1wayTest, BindSendsTwoHundredBindPacketsThenData)
{
    for (uint32_t fixed_id : {4660u, 987654u}) {
        SCOPED_TRACE(fixed_id);
        Model.fixed_id = fixed_id;
        OneWayRef r = one_way_ref(serial_, fixed_id);
        EXPECT_EQ(start(FRSKY1WAY_Cmds, PROTO_CMD_BIND), 10000u);
        EXPECT_EQ(PROTOCOL_Binding(), -1);
        for (unsigned state = 0; state < 200; state++) {
            SCOPED_TRACE(state);
            module_test::Step st = step();
            EXPECT_EQ(st.delay, 53460u);
            ASSERT_EQ(st.air.size(), 1u);
            EXPECT_EQ(st.air[0].channel, 0u);
            EXPECT_EQ(st.air[0].bytes, bind_packet(r, state));
        }
        EXPECT_EQ(PROTOCOL_Binding(), -1);
        expect_data(r, 1);
        EXPECT_EQ(PROTOCOL_Binding(), 0);
        cmds_(PROTO_CMD_DEINIT);
    }
}

TEST_F(Frsky1wayTest, DataPacketsAtCentredAndExtremeSticks)
{
    const int32_t centred[8] = {};
    const int32_t extremes[8] = {10000, -10000, 15000, -15000, 25000, -25000, 1, -1};
    for (const int32_t *values : {centred, extremes}) {
        // With three channels, slot 3 and the whole second half must read 2250 whatever the sticks
        // hold.
        for (unsigned num : {3u, 8u}) {
            for (uint32_t fixed_id : {4660u, 987654u}) {
                SCOPED_TRACE(testing::Message() << "num " << num << " id " << fixed_id);
                Model.fixed_id = fixed_id;
                Model.num_channels = static_cast<uint8_t>(num);
                for (unsigned i = 0; i < 8; i++)
                    Channels[i] = values[i];
                EXPECT_EQ(start(FRSKY1WAY_Cmds, PROTO_CMD_INIT), 10000u);
                // Forty packets make eight full rounds of the five data states.
                expect_data(one_way_ref(serial_, fixed_id), 40);
                cmds_(PROTO_CMD_DEINIT);
            }
        }
    }
}

TEST_F(Frsky1wayTest, MarkersAndHalvesOverOneRound)
{
    Model.fixed_id = 4660;
    Channels[0] = 10000;
    Channels[4] = -10000;
    start(FRSKY1WAY_Cmds, PROTO_CMD_INIT);
    std::vector<AirPacket> air = run_packets(6);
    ASSERT_EQ(air.size(), 6u);
    const unsigned markers[6] = {0x0F, 0xF0, 0x0F, 0xF0, 0x00, 0x0F};
    // Channel 0 shows as 2850 and channel 4 as 1650, so this word tells which half was sent. The
    // sixth entry proves that the round wraps back to its first state.
    const unsigned first[6] = {2850, 1650, 2850, 1650, 2850, 2850};
    for (unsigned i = 0; i < 6; i++) {
        EXPECT_EQ(air[i].bytes[5], markers[i]) << i;
        EXPECT_EQ(air[i].bytes[6] | (air[i].bytes[7] << 8), first[i]) << i;
        EXPECT_EQ(air[i].bytes[8] | (air[i].bytes[9] << 8), 0x08CA) << i;
    }
}

TEST_F(Frsky1wayTest, IdIsFifteenBits)
{
    for (uint32_t fixed_id : {0u, 1u, 4660u, 987654u, 999999u}) {
        SCOPED_TRACE(fixed_id);
        Model.fixed_id = fixed_id;
        OneWayRef r = one_way_ref(serial_, fixed_id);
        start(FRSKY1WAY_Cmds, PROTO_CMD_INIT);
        std::vector<AirPacket> air = run_packets(1);
        ASSERT_EQ(air.size(), 1u);
        EXPECT_EQ(air[0].bytes[1] | (air[0].bytes[2] << 8), r.id);
        EXPECT_EQ(air[0].bytes[2] & 0x80, 0);
        cmds_(PROTO_CMD_DEINIT);
    }
}

TEST_F(Frsky1wayTest, FrequencyTrimsReachTheChipAtTheNextDataPacket)
{
    Model.fixed_id = 4660;
    Model.proto_opts[1] = 100;
    start(FRSKY1WAY_Cmds, PROTO_CMD_INIT);
    step();
    take_spi();
    Model.proto_opts[0] = 7;
    Model.proto_opts[1] = -20;
    step();
    std::vector<std::vector<uint8_t>> frames = take_spi();
    EXPECT_TRUE(module_test::cc2500_writes(frames, 0x0C, 7));
    EXPECT_TRUE(module_test::cc2500_writes(frames, 0x0F, static_cast<uint8_t>(-20 - 99)));
    step();
    EXPECT_FALSE(module_test::cc2500_writes(take_spi(), 0x0C, 7));
}

TEST_F(Frsky1wayTest, CommandAnswers)
{
    Model.fixed_id = 123456;
    EXPECT_EQ(FRSKY1WAY_Cmds(PROTO_CMD_NUM_CHANNELS), 8);
    EXPECT_EQ(FRSKY1WAY_Cmds(PROTO_CMD_DEFAULT_CHANNELS), 8);
    EXPECT_EQ(FRSKY1WAY_Cmds(PROTO_CMD_CURRENT_ID), 123456);
    EXPECT_EQ(FRSKY1WAY_Cmds(PROTO_CMD_TELEMETRY_STATE), -1);
    EXPECT_EQ(FRSKY1WAY_Cmds(PROTO_CMD_TELEMETRY_TYPE), 0);
    EXPECT_EQ(FRSKY1WAY_Cmds(PROTO_CMD_AUTOBIND), 0);
    EXPECT_EQ(FRSKY1WAY_Cmds(PROTO_CMD_RESET), 1);
    // The command returns the option table's address as an integer, hence the cast back to a
    // pointer.
    auto table = reinterpret_cast<const char *const *>(FRSKY1WAY_Cmds(PROTO_CMD_GET_OPTIONS));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(PROTOCOL_NumOptions(table), 2u);
    EXPECT_STREQ(table[0], "Freq-Fine");
    start(FRSKY1WAY_Cmds, PROTO_CMD_INIT);
    EXPECT_EQ(FRSKY1WAY_Cmds(PROTO_CMD_DEINIT), 1);
    EXPECT_FALSE(timer_enable & TIMER_ENABLE_MSK);
}

}  // namespace
