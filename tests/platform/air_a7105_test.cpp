// The A7105 receivers at the other end of the air: AFHDS-2A binds and the
// module keeps the receiver's id, channels come back as servo pulses,
// settings are sent when the receiver asks, sensors and the link quality
// reach the telemetry, the failsafe holds once packets stop; Hubsan4
// completes its handshake, its sticks and switches come back and its
// battery voltage reaches the telemetry. With the receiver off, a packet
// queued by hand is delivered over the chip's 3-wire read.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/mixer.h"
#include "platform/air/air.h"
#include "platform/air/receivers.h"
#include "platform/sim/radio_capture.h"
#include "tests/platform/air_fixture.h"

namespace {

constexpr uint32_t AFHDS2A_FRAME_MS = 3850;
constexpr uint32_t AFHDS2A_START_MS = 50000;
constexpr uint32_t HUBSAN_FRAME_MS = 10000;
constexpr uint32_t HUBSAN_HANDSHAKE_MS = 100000;
enum : unsigned { AFHDS2A_OPT_RX_ID = 4, AFHDS2A_OPT_RX_ID2 = 5, HUBSAN_OPT_TELEMETRY = 2 };
enum : unsigned { HUBSAN_OPT_FORMAT = 0, HUBSAN_H107 = 0, HUBSAN_H301 = 1, HUBSAN_H501 = 2 };
enum : unsigned { HUBSAN_FIRST_KIND = 0, HUBSAN_SECOND_KIND = 1 };
// Long enough for twice twenty unanswered bind rounds and a handshake.
constexpr uint32_t HUBSAN_ID_CYCLES_MS = 700000;

class AirA7105Test : public AirTest {
protected:
    void start(unsigned protocol, unsigned channels, bool bind = false)
    {
        Model.protocol = static_cast<uint8_t>(protocol);
        Model.num_channels = static_cast<uint8_t>(channels);
        PROTOCOL_Init(1);
        if (bind)
            PROTOCOL_Bind();
    }
    // Starts Hubsan4 in `format`, binding (the bind command for the formats
    // that do not bind at start), with the receiver of `kind` waiting to bind.
    static void start_hubsan_bind(unsigned format, unsigned kind)
    {
        ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_BIND, PROTOCOL_HUBSAN, kind));
        Model.protocol = PROTOCOL_HUBSAN;
        Model.num_channels = 13;
        Model.proto_opts[HUBSAN_OPT_FORMAT] = static_cast<int16_t>(format);
        PROTOCOL_Init(1);
        if (format != HUBSAN_H107)
            PROTOCOL_Bind();
    }
    // Hubsan4's sticks at -150 .. +150 % come back within a byte's step,
    // limited as the transmitter limits them.
    static void expect_hubsan_sticks_follow()
    {
        for (int32_t percent : {-150, -100, 0, 100, 150}) {
            SCOPED_TRACE(testing::Message() << percent << " %");
            for (unsigned ch = 0; ch < 4; ch++)
                Channels[ch] = percent * 100 + static_cast<int32_t>(ch) * 53;
            advance(3 * HUBSAN_FRAME_MS);
            std::vector<int> us = servos();
            ASSERT_GE(us.size(), 4u);
            for (unsigned ch = 0; ch < 4; ch++) {
                // A byte per stick: 128 steps to full travel, its ends 0 and 255.
                const int32_t sent = std::clamp(int32_t{Channels[ch]}, -10000, 10000 - 10000 / 128);
                EXPECT_NEAR(us[ch], servo_us(sent), 2 * AIR_SERVO_SPAN_US / 128 + 1) << "Ch" << ch + 1;
            }
        }
    }
    // First bytes of the A7105 packets sent since the last call.
    static std::vector<uint8_t> packet_types()
    {
        std::vector<uint8_t> types;
        for (const SimAirEntry &e : SIM_TakeAirEntries()) {
            if (e.kind == SIM_AIR_PACKET && e.module == MODULE_A7105 && !e.bytes.empty())
                types.push_back(e.bytes[0]);
        }
        return types;
    }
};

TEST_F(AirA7105Test, Afhds2aEveryChannelComesBackAsItsPulse)
{
    for (unsigned channels : {8u, 14u}) {
        for (int32_t percent : {-150, -100, 0, 100, 150}) {
            SCOPED_TRACE(testing::Message() << channels << " channels " << percent << " %");
            ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_ON, PROTOCOL_AFHDS2A));
            for (unsigned ch = 0; ch < 14; ch++)
                Channels[ch] = percent * 100 + static_cast<int32_t>(ch) * 41;
            start(PROTOCOL_AFHDS2A, channels);
            advance(AFHDS2A_START_MS + 10 * AFHDS2A_FRAME_MS);
            std::vector<int> us = servos();
            ASSERT_EQ(us.size(), 14u);
            for (unsigned ch = 0; ch < 14; ch++) {
                // The module clamps to 875..2125 µs; channels it does not send are centred.
                const int32_t sent = ch < channels ? std::clamp(int32_t{Channels[ch]}, -12500, 12500) : 0;
                EXPECT_NEAR(us[ch], servo_us(sent), 1) << "Ch" << ch + 1;
            }
            PROTOCOL_DeInit();
            AIR_Reset();
        }
    }
}

TEST_F(AirA7105Test, Afhds2aBindStoresTheReceiverIdAndClosesTheBindWindow)
{
    ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_BIND, PROTOCOL_AFHDS2A));
    Model.limits[2].flags |= CH_FAILSAFE_EN;
    Model.limits[2].failsafe = -100;
    start(PROTOCOL_AFHDS2A, 8, true);
    ASSERT_NE(PROTOCOL_Binding(), 0);
    advance(AFHDS2A_START_MS + 10 * AFHDS2A_FRAME_MS);
    EXPECT_TRUE(AIR_ReceiverBound());
    EXPECT_EQ(PROTOCOL_Binding(), 0) << "the receiver's reply ends the bind";
    EXPECT_EQ(static_cast<uint16_t>(Model.proto_opts[AFHDS2A_OPT_RX_ID]), 0x3C5A);
    EXPECT_EQ(static_cast<uint16_t>(Model.proto_opts[AFHDS2A_OPT_RX_ID2]), 0x910E);

    // Data flows to the receiver that bound, and a restart without binding
    // finds it by the stored id.
    Channels[0] = 5000;
    advance(10 * AFHDS2A_FRAME_MS);
    ASSERT_FALSE(servos().empty());
    EXPECT_EQ(servos()[0], servo_us(5000));
    PROTOCOL_DeInit();
    const AirReceiverStats before = AIR_GetReceiverStats();
    start(PROTOCOL_AFHDS2A, 8);
    Channels[0] = -5000;
    advance(AFHDS2A_START_MS + 10 * AFHDS2A_FRAME_MS);
    EXPECT_GT(AIR_GetReceiverStats().decoded, before.decoded + 5);
    EXPECT_EQ(servos()[0], servo_us(-5000));
}

TEST_F(AirA7105Test, Afhds2aAReceiverWaitingToBindIgnoresDataPackets)
{
    ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_BIND, PROTOCOL_AFHDS2A));
    start(PROTOCOL_AFHDS2A, 8);
    advance(AFHDS2A_START_MS + 10 * AFHDS2A_FRAME_MS);
    EXPECT_FALSE(AIR_ReceiverBound());
    EXPECT_TRUE(servos().empty());
}

TEST_F(AirA7105Test, Afhds2aTheFailsafeSentIsHeldWhenPacketsStop)
{
    ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_ON, PROTOCOL_AFHDS2A));
    Model.limits[2].flags |= CH_FAILSAFE_EN;
    Model.limits[2].failsafe = -100;
    Channels[2] = 3000;
    Channels[0] = 2000;
    start(PROTOCOL_AFHDS2A, 8);
    // The failsafe packet follows packet 1569.
    advance(AFHDS2A_START_MS + 1580 * AFHDS2A_FRAME_MS);
    EXPECT_EQ(servos()[2], servo_us(3000));
    AIR_SetLoss(100);
    advance(AIR_AFHDS2A_RECEIVER.failsafe_ms + AFHDS2A_FRAME_MS);
    EXPECT_EQ(servos()[2], servo_us(-10000)) << "the failsafe sent";
    EXPECT_EQ(servos()[0], servo_us(2000)) << "a channel without failsafe holds";
}

TEST_F(AirA7105Test, Afhds2aAReceiverWithoutSettingsAsksForThem)
{
    start(PROTOCOL_AFHDS2A, 8);
    // Past the settings packet that follows the first one.
    advance(AFHDS2A_START_MS + 20 * AFHDS2A_FRAME_MS);
    packet_types();
    advance(20 * AFHDS2A_FRAME_MS);
    std::vector<uint8_t> types = packet_types();
    EXPECT_EQ(std::count(types.begin(), types.end(), 0xAA), 0) << "no receiver, no settings";
    // A receiver switched on now has not heard them: it asks until they come.
    ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_ON, PROTOCOL_AFHDS2A));
    advance(20 * AFHDS2A_FRAME_MS);
    types = packet_types();
    EXPECT_GE(std::count(types.begin(), types.end(), 0xAA), 1);
    advance(20 * AFHDS2A_FRAME_MS);
    types = packet_types();
    EXPECT_EQ(std::count(types.begin(), types.end(), 0xAA), 0) << "and no more once it has them";
}

TEST_F(AirA7105Test, Afhds2aSensorsAndLinkQualityReachTheTelemetry)
{
    ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_ON, PROTOCOL_AFHDS2A));
    ASSERT_TRUE(AIR_SetSensor(TELEM_FRSKY_VOLT1, 512));
    ASSERT_TRUE(AIR_SetSensor(TELEM_FRSKY_RSSI, 77));
    EXPECT_FALSE(AIR_SetSensor(TELEM_FRSKY_LRSSI, 1)) << "not reported";
    start(PROTOCOL_AFHDS2A, 8);
    advance(AFHDS2A_START_MS + 40 * AFHDS2A_FRAME_MS);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_VOLT1), 512);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_RSSI), 77);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_LQI), 100);
    AIR_SetLoss(50);
    advance(60 * AFHDS2A_FRAME_MS);
    EXPECT_LT(TELEMETRY_GetValue(TELEM_FRSKY_LQI), 80);
    EXPECT_GT(TELEMETRY_GetValue(TELEM_FRSKY_LQI), 20);
}

TEST_F(AirA7105Test, HubsanCompletesTheHandshakeAndItsSticksComeBack)
{
    ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_BIND, PROTOCOL_HUBSAN));
    start(PROTOCOL_HUBSAN, 8);
    ASSERT_EQ(PROTOCOL_Binding(), -1);
    advance(HUBSAN_HANDSHAKE_MS);
    EXPECT_TRUE(AIR_ReceiverBound());
    EXPECT_EQ(PROTOCOL_Binding(), 0) << "the receiver's confirmation ends the bind";
    expect_hubsan_sticks_follow();
    // The switches come after the first hundred packets.
    Channels[4] = 10000;
    Channels[5] = -10000;
    Channels[7] = 10000;
    advance(100 * HUBSAN_FRAME_MS);
    std::vector<int> us = servos();
    ASSERT_EQ(us.size(), 8u);
    EXPECT_EQ(us[4], 2000);
    EXPECT_EQ(us[5], 1000);
    EXPECT_EQ(us[7], 2000);
    // Packets stop: the motors stop.
    AIR_SetLoss(100);
    advance(AIR_HUBSAN_RECEIVER.failsafe_ms + HUBSAN_FRAME_MS);
    EXPECT_EQ(servos()[2], 1000);
}

TEST_F(AirA7105Test, HubsanFormatsWithoutAHandshakeAreFollowedByABoundReceiver)
{
    for (int format : {1, 2}) {  // "H301", "H501": the init command skips the handshake
        SCOPED_TRACE(format);
        ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_ON, PROTOCOL_HUBSAN));
        Model.proto_opts[HUBSAN_OPT_FORMAT] = static_cast<int16_t>(format);
        start(PROTOCOL_HUBSAN, 8);
        EXPECT_EQ(PROTOCOL_Binding(), 0);
        Channels[0] = 5000;
        // Past the first hundred packets, which centre the sticks.
        advance(110 * HUBSAN_FRAME_MS);
        ASSERT_GE(servos().size(), 4u);
        EXPECT_NEAR(servos()[0], servo_us(5000), 4);
        PROTOCOL_DeInit();
        AIR_Reset();
    }
}

TEST_F(AirA7105Test, HubsanBatteryVoltageReachesTheTelemetryOnlyWithItOn)
{
    for (int telemetry_off : {0, 1}) {
        SCOPED_TRACE(telemetry_off ? "telemetry Off" : "telemetry On");
        Telemetry.value[TELEM_DOVE_VOLT1] = 0;
        ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_ON, PROTOCOL_HUBSAN));
        ASSERT_TRUE(AIR_SetSensor(TELEM_DOVE_VOLT1, 37));
        Model.proto_opts[HUBSAN_OPT_TELEMETRY] = static_cast<int16_t>(telemetry_off);
        start(PROTOCOL_HUBSAN, 8);
        advance(HUBSAN_HANDSHAKE_MS + 5 * HUBSAN_FRAME_MS);
        EXPECT_TRUE(AIR_ReceiverBound());
        EXPECT_EQ(TELEMETRY_GetValue(TELEM_DOVE_VOLT1), telemetry_off ? 0 : 37);
        PROTOCOL_DeInit();
        AIR_Reset();
    }
}

TEST_F(AirA7105Test, HubsanEachReceiverKindBindsOnTheChipIdItAnswers)
{
    // Bind rounds the transmitter sends before the first answer (the first
    // type-3 packet follows an answered round): the second kind is tried
    // from the 20th round on, and never for "H501".
    struct Case {
        const char *name;
        unsigned format, kind;
        bool receiver;
        unsigned rounds;  // 0: never binds
    };
    const Case cases[] = {
        {"H107, first kind", HUBSAN_H107, HUBSAN_FIRST_KIND, true, 1},
        {"H107, second kind", HUBSAN_H107, HUBSAN_SECOND_KIND, true, 20},
        {"H301, second kind", HUBSAN_H301, HUBSAN_SECOND_KIND, true, 20},
        {"H501, first kind", HUBSAN_H501, HUBSAN_FIRST_KIND, true, 1},
        {"H501, second kind", HUBSAN_H501, HUBSAN_SECOND_KIND, true, 0},
        {"H107, no receiver", HUBSAN_H107, HUBSAN_FIRST_KIND, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start_hubsan_bind(c.format, c.kind);
        if (!c.receiver)
            AIR_SetReceiver(AIR_RECEIVER_OFF, PROTOCOL_HUBSAN);
        ASSERT_EQ(PROTOCOL_Binding(), -1);
        advance(HUBSAN_ID_CYCLES_MS);
        const std::vector<uint8_t> types = packet_types();
        const auto session = std::find(types.begin(), types.end(), 3);
        if (c.rounds == 0) {
            EXPECT_EQ(PROTOCOL_Binding(), -1) << "the bind window stays open";
            EXPECT_FALSE(AIR_ReceiverBound());
            if (c.receiver) {
                EXPECT_EQ(session, types.end()) << "no round was answered";
            }
        } else {
            EXPECT_EQ(PROTOCOL_Binding(), 0) << "the handshake with the receiver ends the bind";
            EXPECT_TRUE(AIR_ReceiverBound());
            EXPECT_EQ(std::count(types.begin(), session, 1), c.rounds);
            // Data flows to the receiver that bound.
            EXPECT_NE(std::find(session, types.end(), 0x20), types.end());
            EXPECT_FALSE(servos().empty());
        }
        PROTOCOL_DeInit();
        AIR_Reset();
    }
}

TEST_F(AirA7105Test, HubsanTheSecondKindHasBoundOnceItHeardTheTenthNumberedPacket)
{
    start_hubsan_bind(HUBSAN_H107, HUBSAN_SECOND_KIND);
    // The last step's packets carry their number in byte 2; the receiver
    // does not answer them, the transmitter goes on after the tenth.
    std::vector<uint8_t> numbers;
    bool bound_before_tenth = false;
    for (uint32_t t = 0; t < HUBSAN_ID_CYCLES_MS && PROTOCOL_Binding() != 0; t++) {
        advance(1);
        for (const SimAirEntry &e : SIM_TakeAirEntries()) {
            if (e.module == MODULE_A7105 && e.bytes.size() == 16 && e.bytes[0] == 9)
                numbers.push_back(e.bytes[2]);
        }
        if (numbers.empty() || numbers.back() != 9)
            bound_before_tenth |= AIR_ReceiverBound();
    }
    EXPECT_EQ(numbers, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_FALSE(bound_before_tenth);
    EXPECT_TRUE(AIR_ReceiverBound());
    EXPECT_EQ(PROTOCOL_Binding(), 0);
}

TEST_F(AirA7105Test, HubsanSticksAndSwitchesComeBackInEachDataLayout)
{
    // The switch outputs each layout carries (by channel index), and the
    // three-way one.
    struct Case {
        const char *name;
        unsigned format, kind;
        std::vector<unsigned> switches;
        int three_way;  // -1: none
    };
    const Case cases[] = {
        {"H107", HUBSAN_H107, HUBSAN_FIRST_KIND, {4, 5, 7}, -1},
        {"H107, second kind", HUBSAN_H107, HUBSAN_SECOND_KIND, {5, 6, 7, 8}, -1},
        {"H301, second kind", HUBSAN_H301, HUBSAN_SECOND_KIND, {4, 5, 7, 9}, -1},
        {"H501", HUBSAN_H501, HUBSAN_FIRST_KIND, {4, 5, 6, 7, 8, 9, 10, 12}, 11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start_hubsan_bind(c.format, c.kind);
        advance(HUBSAN_ID_CYCLES_MS);
        ASSERT_TRUE(AIR_ReceiverBound());
        // Past the first hundred packets, which centre the sticks or fix the switches.
        advance(100 * HUBSAN_FRAME_MS);
        expect_hubsan_sticks_follow();
        // Every other switch on, then the other way round: each bit lands
        // on its own output.
        for (bool odd : {false, true}) {
            for (unsigned ch = 4; ch < 13; ch++)
                Channels[ch] = ((ch & 1) == odd) ? 10000 : -10000;
            advance(3 * HUBSAN_FRAME_MS);
            std::vector<int> us = servos();
            for (unsigned ch : c.switches) {
                ASSERT_LT(ch, us.size());
                EXPECT_EQ(us[ch], ((ch & 1) == odd) ? 2000 : 1000) << "Ch" << ch + 1;
            }
        }
        if (c.three_way >= 0) {
            for (int32_t value : {-10000, 0, 10000}) {
                Channels[c.three_way] = value;
                advance(3 * HUBSAN_FRAME_MS);
                EXPECT_EQ(servos()[c.three_way], servo_us(value));
            }
        }
        // The transmitter stops: the motors stop, the rest centres.
        PROTOCOL_DeInit();
        advance(AIR_HUBSAN_RECEIVER.failsafe_ms);
        std::vector<int> us = servos();
        ASSERT_GE(us.size(), 4u);
        EXPECT_EQ(us[2], 1000);
        EXPECT_EQ(us[0], 1500);
        EXPECT_EQ(us[c.switches[0]], c.switches[0] & 1 ? 2000 : 1000) << "a switch holds";
        AIR_Reset();
    }
}

TEST_F(AirA7105Test, HubsanSwitchesThatLookLikeTheStartingFlagsCountOnceTheStartIsOver)
{
    start_hubsan_bind(HUBSAN_H107, HUBSAN_FIRST_KIND);
    advance(HUBSAN_HANDSHAKE_MS + 100 * HUBSAN_FRAME_MS);
    advance(3 * HUBSAN_FRAME_MS);
    ASSERT_EQ(servos()[4], 1000);
    // Ch5 and Ch6 on, Ch8 off: the byte the first hundred packets carry.
    Channels[4] = 10000;
    Channels[5] = 10000;
    advance(3 * HUBSAN_FRAME_MS);
    EXPECT_EQ(servos()[4], 2000);
    EXPECT_EQ(servos()[5], 2000);
    EXPECT_EQ(servos()[7], 1000);
}

TEST_F(AirA7105Test, HubsanTheSecondKindReportsItsBatteryVoltage)
{
    start_hubsan_bind(HUBSAN_H107, HUBSAN_SECOND_KIND);
    ASSERT_TRUE(AIR_SetSensor(TELEM_DOVE_VOLT1, 37));
    advance(HUBSAN_ID_CYCLES_MS);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DOVE_VOLT1), 37);
    ASSERT_TRUE(AIR_SetSensor(TELEM_DOVE_VOLT1, 300));
    advance(2 * HUBSAN_FRAME_MS);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DOVE_VOLT1), 255) << "a byte";
}

TEST_F(AirA7105Test, OnlyHubsanHasASecondReceiverKind)
{
    EXPECT_EQ(AIR_ReceiverKinds(PROTOCOL_HUBSAN), 2u);
    EXPECT_EQ(AIR_ReceiverKinds(PROTOCOL_AFHDS2A), 1u);
    EXPECT_EQ(AIR_ReceiverKinds(PROTOCOL_NONE), 0u);
    EXPECT_FALSE(AIR_SetReceiver(AIR_RECEIVER_ON, PROTOCOL_AFHDS2A, 1));
    EXPECT_FALSE(AIR_SetReceiver(AIR_RECEIVER_ON, PROTOCOL_HUBSAN, 2));
    EXPECT_EQ(AIR_GetReceiver(), AIR_RECEIVER_OFF);
}

TEST_F(AirA7105Test, APacketQueuedByHandIsReadOverTheDataPinWithTheReceiverOff)
{
    start(PROTOCOL_AFHDS2A, 8);
    advance(AFHDS2A_START_MS + 2 * AFHDS2A_FRAME_MS);
    uint8_t telemetry[38];
    memset(telemetry, 0xFF, sizeof telemetry);
    const uint8_t head[] = {0xAA, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x2C, 0x01, 0xFC, 0x00, 0x42, 0x00};
    memcpy(telemetry, head, sizeof head);
    ASSERT_TRUE(AIR_QueueRx(MODULE_A7105, telemetry, sizeof telemetry));
    advance(2 * AFHDS2A_FRAME_MS);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_VOLT1), 300);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_RSSI), 0x42);
    unsigned len = 0;
    EXPECT_EQ(AIR_PeekRx(MODULE_A7105, &len), nullptr) << "taken off the chip at the receive";
}

}  // namespace
