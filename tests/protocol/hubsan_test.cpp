// Hubsan4: session id and channel, the bind handshake (on the desktop's
// silent chip and with a receiver that answers), data packets of the three
// formats, the video frequency and telemetry; expectations worked out here
// from the air format.
#include <gtest/gtest.h>

#include <vector>

#include "engine/misc.h"
#include "engine/mixer.h"
#include "platform/air/air.h"
#include "platform/sim/radio_capture.h"
#include "tests/protocol/protocol_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t ALLOWED_CH[12] = {20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130};

uint8_t check_byte(const Bytes &p)
{
    unsigned sum = 0;
    for (int i = 0; i < 15; i++)
        sum += p[i];
    return uint8_t(-sum);
}

uint32_t session_id(uint32_t fixed_id)
{
    uint32_t s = RAND_SEED_START;
    if (fixed_id)
        for (int i = 0; i < 4; i++)
            rand32_r(&s, uint8_t(fixed_id >> (8 * i)));
    for (int i = 0; i < 4; i++)
        rand32_r(&s, 0);
    return s;
}

class HubsanTest : public ProtocolClockTest {
protected:
    void SetUp() override
    {
        ProtocolClockTest::SetUp();
        for (auto &c : Channels)
            c = 0;
        SIM_ClearRadioCapture();
    }
    void TearDown() override
    {
        AIR_Reset();
        ProtocolClockTest::TearDown();
    }
    void start(int format, uint32_t fixed_id = 0, bool telemetry = false)
    {
        Model.protocol = PROTOCOL_HUBSAN;
        Model.fixed_id = fixed_id;
        Model.proto_opts[0] = int16_t(format);
        Model.proto_opts[2] = telemetry ? 0 : 1;
        PROTOCOL_Init(1);
        SIM_TakeAirEntries();
    }
    std::vector<SimAirEntry> run(uint32_t ms)
    {
        advance(ms);
        return SIM_TakeAirEntries();
    }
    // The chip model with a receiver in front of it that answers every
    // receive window with `reply`.
    static void answer_with(const Bytes &reply)
    {
        AIR_SetChipsAnswer(true);
        answer_ = reply;
        unsigned len = 0;
        while (AIR_PeekRx(MODULE_A7105, &len))
            AIR_PopRx(MODULE_A7105);
    }
    std::vector<SimAirEntry> run_answered(uint32_t ms)
    {
        for (uint32_t i = 0; i < ms; i++) {
            unsigned len = 0;
            if (!AIR_PeekRx(MODULE_A7105, &len))
                AIR_QueueRx(MODULE_A7105, answer_.data(), static_cast<unsigned>(answer_.size()));
            advance(1);
        }
        return SIM_TakeAirEntries();
    }
    // Binds an H107 model with a receiver that confirms at once; returns the
    // air entries up to and including the first data packet.
    std::vector<SimAirEntry> bind_h107(uint32_t fixed_id)
    {
        Bytes reply(16, 0);
        reply[1] = 9;
        reply[2] = 0x12, reply[3] = 0x34, reply[4] = 0x56, reply[5] = 0x78;
        answer_with(reply);
        start(0, fixed_id);
        // bind packets at 10000, 18000, 26000, 34000; confirmed 7500 later; data 28000 after that
        return run_answered(10000 + 24000 + 7500 + 28000);
    }

    static inline Bytes answer_;
};

TEST_F(HubsanTest, SessionIdPicksTheChannelAndFillsTheBindPacket)
{
    for (uint32_t fixed : {0u, 0x00C0FFEEu}) {
        SCOPED_TRACE(fixed);
        start(0, fixed);
        EXPECT_EQ(PROTOCOL_Binding(), -1);
        EXPECT_TRUE(run(9999).empty());
        const auto air = run(1);
        ASSERT_EQ(air.size(), 1u);
        const uint32_t sid = session_id(fixed);
        EXPECT_EQ(air[0].channel, ALLOWED_CH[sid % 12]);
        Bytes p = {1,
                   ALLOWED_CH[sid % 12],
                   uint8_t(sid >> 24),
                   uint8_t(sid >> 16),
                   uint8_t(sid >> 8),
                   uint8_t(sid),
                   0x08,
                   0xE4,
                   0xEA,
                   0x9E,
                   0x50,
                   0xDB,
                   0x04,
                   0x26,
                   0x79,
                   0};
        p[15] = check_byte(p);
        EXPECT_EQ(air[0].bytes, p);
        PROTOCOL_DeInit();
    }
}

// On the desktop every read is 0, which the module takes as "received":
// the handshake runs on zeroed packets and cycles between its last two
// states, the bind window staying open.
TEST_F(HubsanTest, SilentChipCyclesTheLastHandshakeStates)
{
    start(0);
    const auto air = run(10000 + 46500 + 22500);
    std::vector<uint8_t> types;
    std::vector<uint32_t> gaps;
    for (size_t i = 0; i < air.size(); i++) {
        types.push_back(air[i].bytes[0]);
        if (i)
            gaps.push_back(air[i].ms - air[i - 1].ms);
    }
    EXPECT_EQ(types, (std::vector<uint8_t>{1, 3, 1, 9, 9, 9}));
    EXPECT_EQ(gaps, (std::vector<uint32_t>{8000, 8000, 8000, 22500, 22500}));
    EXPECT_EQ(PROTOCOL_Binding(), -1);
}

TEST_F(HubsanTest, AnsweringReceiverEndsBindingAndDataStartsWithTheVideoFrequency)
{
    Model.proto_opts[1] = 0;  // vTX MHz unset: repaired to 5885
    const auto air = bind_h107(0);
    ASSERT_GE(air.size(), 5u);
    EXPECT_EQ(PROTOCOL_Binding(), 0);
    EXPECT_EQ(Model.proto_opts[1], 5885);
    const Bytes &d = air.back().bytes;
    EXPECT_EQ(air.back().ms - air[air.size() - 2].ms, 3000u + 4500 + 28000);
    EXPECT_EQ(d[0], 0x40);
    EXPECT_EQ(d[1], 0x16);
    EXPECT_EQ(d[2], 0xFD);
    EXPECT_EQ(d[3], 0x82);
    EXPECT_EQ(d[9], 0x0E);  // the first hundred packets
    EXPECT_EQ(d[15], check_byte(d));
}

TEST_F(HubsanTest, H107DataScalingSwitchesAndTheFifthPacketChannel)
{
    Channels[2] = -10000;  // throttle
    Channels[0] = 10000;   // aileron
    auto air = bind_h107(0x1234);
    const uint8_t ch = air[0].channel;
    air = run(10000 * 10);
    ASSERT_EQ(air.size(), 10u);
    for (size_t i = 0; i < air.size(); i++) {
        const Bytes &p = air[i].bytes;
        EXPECT_EQ(air[i].channel, i % 5 == 3 ? ch + 0x23 : ch) << "packet " << i;  // state 12
        EXPECT_EQ(p[0], 0x20);
        EXPECT_EQ(p[2], 0);     // throttle at -100 %
        EXPECT_EQ(p[4], 0x7F);  // rudder centred, inverted
        EXPECT_EQ(p[6], 0x7F);  // elevator centred, inverted
        EXPECT_EQ(p[8], 255);   // 256 is sent as 255
        EXPECT_EQ(p[9], 0x0E);  // switches ignored during the first hundred
        EXPECT_EQ(p[15], check_byte(p));
    }
    for (unsigned ch : {4, 5, 7})
        Channels[ch] = 5000;
    air = run(10000 * 95);
    ASSERT_EQ(air.size(), 95u);
    // The first packet counts twice (video frequency and start-up byte), so
    // the count reaches 100 with the 99th packet after it, which sends the
    // video frequency once more; the switches count from then on.
    EXPECT_EQ(air[87].bytes[9], 0x0E);
    EXPECT_EQ(air[88].bytes[0], 0x40);
    EXPECT_EQ(air[89].bytes[9], 6 | 8 | 1);
}

TEST_F(HubsanTest, H301AndH501StartWithoutBindingInTheirOwnFormats)
{
    struct Case {
        int format;
        uint8_t byte10, byte12, byte14;
    } cases[] = {{1, 0x18, 0x5C, 0xF6}, {2, 0x00, 0x00, 0x00}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        start(c.format);
        EXPECT_EQ(PROTOCOL_Binding(), 0);
        const auto air = run(10000 * 21);
        ASSERT_EQ(air.size(), 21u);
        EXPECT_EQ(air[0].bytes[0], 0x40);  // video frequency first, no bind packets
        const Bytes &p = air[1].bytes;
        EXPECT_EQ(p[0], 0x20);
        EXPECT_EQ(p[10], c.byte10);
        EXPECT_EQ(p[12], c.byte12);
        EXPECT_EQ(p[14], c.byte14);
        if (c.format == 2) {
            EXPECT_EQ(p[2], 0x80);  // start-up packets centre the sticks
            EXPECT_EQ(p[9], 0x06);
            EXPECT_EQ(air[9].bytes, (Bytes{0xE8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x18}));
            EXPECT_EQ(air[19].bytes[0], 0xE9);
            EXPECT_EQ(air[20].bytes[0], 0x20);
        } else {
            EXPECT_EQ(p[9], 0x02);
        }
        PROTOCOL_DeInit();
    }
}

TEST_F(HubsanTest, TelemetryTakesTheVoltageFromValidPacketsOnly)
{
    Bytes reply(16, 0);
    reply[0] = 0xE7;
    reply[13] = 0x42;
    reply[15] = check_byte(reply);
    answer_with(reply);
    start(1, 0, true);
    Telemetry.value[TELEM_DOVE_VOLT1] = 0;
    run_answered(10000 + 10000);
    EXPECT_EQ(Telemetry.value[TELEM_DOVE_VOLT1], 0x42);
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_DOVE_VOLT1));

    reply[13] = 0x10;  // check byte no longer matches
    answer_with(reply);
    run_answered(10000);
    EXPECT_EQ(Telemetry.value[TELEM_DOVE_VOLT1], 0x42);
    reply[0] = 0x20;  // not a telemetry packet
    reply[15] = check_byte(reply);
    answer_with(reply);
    run_answered(10000);
    EXPECT_EQ(Telemetry.value[TELEM_DOVE_VOLT1], 0x42);
}

}  // namespace
