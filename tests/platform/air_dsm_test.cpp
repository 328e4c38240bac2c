// The DSM receiver at the other end of the air: channels sent come back as
// servo positions, a bind is learned from the bind packet, sensors reach
// the transmitter's telemetry, packet loss shows in the frame losses, and
// the failsafe holds once packets stop. Packets queued by hand reach the
// module while the receiver is off.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/mixer.h"
#include "platform/air/air.h"
#include "platform/air/receivers.h"
#include "platform/sim/radio_capture.h"
#include "tests/platform/air_fixture.h"

namespace {

constexpr uint32_t FRAME_MS = 22000;  // DSM's 22000 timer units, read as ms here

class AirDsmTest : public AirTest {
protected:
    void start(unsigned protocol, unsigned channels, bool telemetry, bool bind = false)
    {
        Model.protocol = static_cast<uint8_t>(protocol);
        Model.num_channels = static_cast<uint8_t>(channels);
        Model.proto_opts[0] = telemetry;
        PROTOCOL_Init(1);
        if (bind)
            PROTOCOL_Bind();
    }
};

// µs of a channel value as the receiver shows it.
TEST_F(AirDsmTest, EveryChannelComesBackWithinTheResolution)
{
    struct Case {
        unsigned protocol;
        unsigned channels;
        int tolerance_us;  // one step of the protocol's resolution, in µs
    };
    for (const Case &c :
         {Case{PROTOCOL_DSMX, 7, 1}, Case{PROTOCOL_DSMX, 12, 1}, Case{PROTOCOL_DSM2, 12, 2}}) {
        for (int32_t percent : {-150, -100, 0, 100, 150}) {
            SCOPED_TRACE(testing::Message() << PROTOCOL_GetName(c.protocol) << " " << c.channels
                                            << " channels " << percent << " %");
            ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_ON, c.protocol));
            for (unsigned ch = 0; ch < c.channels; ch++)
                Channels[ch] = percent * 100 + static_cast<int32_t>(ch) * 37;  // each its own value
            start(c.protocol, c.channels, false);
            advance(10 * FRAME_MS);
            std::vector<int> us = servos();
            ASSERT_EQ(us.size(), c.channels);
            for (unsigned ch = 0; ch < c.channels; ch++) {
                // The protocol clamps to its word: ±150 % is its end.
                int32_t sent = std::clamp(int32_t{Channels[ch]}, -15000, 15000);
                EXPECT_NEAR(us[ch], servo_us(sent), c.tolerance_us + 1) << "Ch" << ch + 1;
            }
            PROTOCOL_DeInit();
            AIR_Reset();
        }
    }
}

TEST_F(AirDsmTest, AReceiverWaitingToBindIgnoresDataPackets)
{
    ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_BIND, PROTOCOL_DSMX));
    start(PROTOCOL_DSMX, 7, false);
    advance(10 * FRAME_MS);
    EXPECT_FALSE(AIR_ReceiverBound()) << "no bind packet, no bind";
    EXPECT_TRUE(servos().empty());
    EXPECT_EQ(AIR_GetReceiverStats().decoded, 0u);
}

TEST_F(AirDsmTest, ABindIsLearnedAndItsFailsafeHeldWhenPacketsStop)
{
    ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_BIND, PROTOCOL_DSMX));
    // Failsafe on channel 1 (throttle) at -100 %, sent while binding.
    Model.limits[0].flags |= CH_FAILSAFE_EN;
    Model.limits[0].failsafe = -100;
    Channels[0] = 5000;
    start(PROTOCOL_DSMX, 7, false, true);
    advance(3 * FRAME_MS);
    ASSERT_TRUE(AIR_ReceiverBound());
    // The sticks never moved: the packets still carry the failsafe.
    EXPECT_NEAR(servos()[0], servo_us(-10000), 2);
    // The sticks move: the bind ends and the throttle follows.
    for (int i = 0; i < 4; i++)
        gui.analogs[i] = 8;  // three steps off the centre, every stick
    advance(3 * FRAME_MS);
    EXPECT_NEAR(servos()[0], servo_us(5000), 2);
    // Packets stop: the receiver goes to the failsafe it learned at bind.
    AIR_SetLoss(100);
    advance(AIR_DSM_RECEIVER.failsafe_ms + FRAME_MS);
    EXPECT_NEAR(servos()[0], servo_us(-10000), 2);
}

TEST_F(AirDsmTest, SensorsReachTheTelemetryAndLossTheFrameLosses)
{
    ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_ON, PROTOCOL_DSMX));
    ASSERT_TRUE(AIR_SetSensor(TELEM_DSM_FLOG_VOLT1, 512));
    ASSERT_TRUE(AIR_SetSensor(TELEM_DSM_FLOG_VOLT2, 1180));
    ASSERT_TRUE(AIR_SetSensor(TELEM_DSM_FLOG_TEMP1, 41));
    ASSERT_TRUE(AIR_SetSensor(TELEM_DSM_FLOG_RPM1, 3000));
    EXPECT_FALSE(AIR_SetSensor(TELEM_DSM_GFORCE_X, 1)) << "not reported";
    start(PROTOCOL_DSMX, 7, true);
    advance(10 * FRAME_MS);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_FLOG_VOLT1), 512);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_FLOG_VOLT2), 1180);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_FLOG_TEMP1), 41);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_FLOG_RPM1), 3000);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_FLOG_FRAMELOSS), 0);

    AIR_SetLoss(50);
    advance(20 * FRAME_MS);
    const AirReceiverStats stats = AIR_GetReceiverStats();
    EXPECT_GT(stats.lost, 0u);
    EXPECT_GT(TELEMETRY_GetValue(TELEM_DSM_FLOG_FRAMELOSS), 0);
    EXPECT_LE(TELEMETRY_GetValue(TELEM_DSM_FLOG_FRAMELOSS), static_cast<int32_t>(stats.lost));
}

TEST_F(AirDsmTest, APacketQueuedByHandReachesTheModuleWithTheReceiverOff)
{
    start(PROTOCOL_DSMX, 7, true);
    const uint8_t flight_log[16] = {0x7F, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0x02, 0x58};
    ASSERT_TRUE(AIR_QueueRx(MODULE_CYRF6936, flight_log, sizeof flight_log));
    advance(3 * FRAME_MS);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_FLOG_FADESA), 3);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_FLOG_FRAMELOSS), 9);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_FLOG_VOLT1), 600);
    unsigned len = 0;
    EXPECT_EQ(AIR_PeekRx(MODULE_CYRF6936, &len), nullptr) << "taken off the chip once read";
}

TEST(AirQueueTest, TheQueueIsBoundedAndRefusesWhatCannotFit)
{
    AIR_Reset();
    uint8_t packet[AIR_RX_BYTES + 1] = {1, 2, 3};
    for (unsigned i = 0; i < AIR_RX_QUEUE; i++)
        EXPECT_TRUE(AIR_QueueRx(MODULE_A7105, packet, 3));
    EXPECT_FALSE(AIR_QueueRx(MODULE_A7105, packet, 3)) << "full";
    EXPECT_FALSE(AIR_QueueRx(MODULE_CC2500, packet, AIR_RX_BYTES + 1)) << "too long";
    EXPECT_FALSE(AIR_QueueRx(MODULE_CC2500, packet, 0)) << "empty";
    EXPECT_FALSE(AIR_QueueRx(MODULE_NONE, packet, 3)) << "no such chip";
    unsigned len = 0;
    const uint8_t *first = AIR_PeekRx(MODULE_A7105, &len);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(len, 3u);
    AIR_PopRx(MODULE_A7105);
    EXPECT_TRUE(AIR_QueueRx(MODULE_A7105, packet, 3)) << "room again";
    AIR_Reset();
}

}  // namespace
