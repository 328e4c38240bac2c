// The FrSky two-way receiver at the other end of the air: channels come
// back as servo positions, a bind is learned, the receiver's voltage, RSSI
// and link quality reach the telemetry (the desktop's test packets stop
// while it answers), and packet loss lowers the link quality.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/mixer.h"
#include "platform/air/air.h"
#include "platform/air/receivers.h"
#include "platform/sim/radio_capture.h"
#include "tests/platform/air_fixture.h"

namespace {

constexpr uint32_t CYCLE_MS = 360;  // three data packets and one listening window

class AirFrskyTest : public AirTest {
protected:
    void start(bool bind = false)
    {
        Model.protocol = PROTOCOL_FRSKY2WAY;
        Model.num_channels = 8;
        Model.fixed_id = 987654;
        PROTOCOL_Load();
        Model.proto_opts[0] = 0;    // Telemetry "On" (the first name)
        Model.proto_opts[3] = 100;  // AD2GAIN
        PROTOCOL_Init(1);
        if (bind)
            PROTOCOL_Bind();
    }
};

TEST_F(AirFrskyTest, EveryChannelComesBackWithinTheResolution)
{
    for (int32_t percent : {-150, -100, 0, 100, 150}) {
        SCOPED_TRACE(testing::Message() << percent << " %");
        ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_ON, PROTOCOL_FRSKY2WAY));
        for (unsigned ch = 0; ch < 8; ch++)
            Channels[ch] = percent * 100 + static_cast<int32_t>(ch) * 37;
        start();
        advance(10 * CYCLE_MS);
        std::vector<int> us = servos();
        ASSERT_EQ(us.size(), 8u);
        for (unsigned ch = 0; ch < 8; ch++) {
            // One step of the 12-bit value is 10000 / 600 of the scale.
            EXPECT_NEAR(us[ch], servo_us(Channels[ch]), 2) << "Ch" << ch + 1;
        }
        PROTOCOL_DeInit();
        AIR_Reset();
    }
}

TEST_F(AirFrskyTest, SensorsReplaceTheDesktopTestPackets)
{
    ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_ON, PROTOCOL_FRSKY2WAY));
    ASSERT_TRUE(AIR_SetSensor(TELEM_FRSKY_VOLT1, 520));
    ASSERT_TRUE(AIR_SetSensor(TELEM_FRSKY_RSSI, 77));
    ASSERT_TRUE(AIR_SetSensor(TELEM_FRSKY_LRSSI, -60));
    start();
    advance(20 * CYCLE_MS);
    // Every value is the receiver's, at every window: no test packet in between.
    for (int i = 0; i < 5; i++) {
        advance(CYCLE_MS);
        EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_VOLT1), 520);
        EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_RSSI), 77);
        EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_LRSSI), -60);
        EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_LQI), 100);
    }
    // Half the packets lost: the link quality falls with them.
    AIR_SetLoss(50);
    advance(40 * CYCLE_MS);
    EXPECT_LT(TELEMETRY_GetValue(TELEM_FRSKY_LQI), 80);
    EXPECT_GT(AIR_GetReceiverStats().lost, 0u);
}

TEST_F(AirFrskyTest, WithTheReceiverOffTheTestPacketsStay)
{
    start();
    advance(20 * CYCLE_MS);
    EXPECT_NE(TELEMETRY_GetValue(TELEM_FRSKY_VOLT1), 0) << "the desktop's test telemetry";
}

TEST_F(AirFrskyTest, ABindIsLearnedFromTheBindPackets)
{
    ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_BIND, PROTOCOL_FRSKY2WAY));
    Channels[0] = 4000;
    start(true);
    // Ten bind packets 90 ms apart, then data to the learned id.
    advance(800);
    ASSERT_TRUE(AIR_ReceiverBound());
    EXPECT_TRUE(servos().empty()) << "still binding: no data yet";
    advance(5 * CYCLE_MS);
    ASSERT_FALSE(servos().empty());
    EXPECT_NEAR(servos()[0], servo_us(4000), 2);
    // Packets stop: the servos hold their last positions.
    AIR_SetLoss(100);
    advance(AIR_FRSKY2WAY_RECEIVER.failsafe_ms + CYCLE_MS);
    EXPECT_NEAR(servos()[0], servo_us(4000), 2);
}

}  // namespace

namespace {

constexpr uint32_t X_CYCLE_MS = 90;  // one data packet and its listening window

class AirFrskyXTest : public AirFrskyTest {
protected:
    void start_x(unsigned channels, bool bind = false)
    {
        Model.protocol = PROTOCOL_FRSKYX;
        Model.num_channels = static_cast<uint8_t>(channels);
        Model.fixed_id = 4242;
        PROTOCOL_Load();
        Model.proto_opts[0] = 0;  // Failsafe "Hold"
        Model.proto_opts[1] = 100;
        PROTOCOL_Init(1);
        if (bind)
            PROTOCOL_Bind();
        SIM_TakeAirEntries();
    }
};

TEST_F(AirFrskyXTest, BothHalvesComeBackWithinTheResolution)
{
    for (int32_t percent : {-150, -100, 0, 100, 150}) {
        SCOPED_TRACE(testing::Message() << percent << " %");
        ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_ON, PROTOCOL_FRSKYX));
        for (unsigned ch = 0; ch < 16; ch++)
            Channels[ch] = percent * 100 + static_cast<int32_t>(ch) * 37;
        start_x(16);
        advance(20 * X_CYCLE_MS);
        std::vector<int> us = servos();
        ASSERT_EQ(us.size(), 16u);
        for (unsigned ch = 0; ch < 16; ch++) {
            // The word is limited to 1..2046: a little over ±136 %.
            const int32_t sent = std::clamp(int32_t{Channels[ch]}, -1023 * 10000 / 751, 1022 * 10000 / 751);
            EXPECT_NEAR(us[ch], servo_us(sent), 2) << "Ch" << ch + 1;
        }
        PROTOCOL_DeInit();
        AIR_Reset();
    }
}

TEST_F(AirFrskyXTest, TheReceiverAcknowledgesTheSequenceAndReportsItsSensors)
{
    ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_ON, PROTOCOL_FRSKYX));
    ASSERT_TRUE(AIR_SetSensor(TELEM_FRSKY_VOLT1, 840));
    ASSERT_TRUE(AIR_SetSensor(TELEM_FRSKY_RSSI, 66));
    start_x(8);
    advance(30 * X_CYCLE_MS);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_VOLT1), 840);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_RSSI), 66);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_LQI), 100);
    // Byte 21 of the data packets: both sequence numbers run 0..3 in step,
    // the restart (8) long over.
    SIM_TakeAirEntries();
    advance(8 * X_CYCLE_MS);
    std::vector<SimAirEntry> sent = SIM_TakeAirEntries();
    ASSERT_GE(sent.size(), 6u);
    for (size_t i = 1; i < sent.size(); i++) {
        const uint8_t seq = sent[i].bytes[21], before = sent[i - 1].bytes[21];
        EXPECT_NE(seq & 0x0F, 8) << i;
        EXPECT_NE(seq >> 4, 8) << i;
        EXPECT_EQ(seq & 0x0F, ((before & 0x0F) + 1) & 3) << i;
        EXPECT_EQ(seq >> 4, ((before >> 4) + 1) & 3) << i;
    }
}

TEST_F(AirFrskyXTest, TheFailsafeSentOneChannelAtATimeIsHeldWhenPacketsStop)
{
    ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_BIND, PROTOCOL_FRSKYX));
    Model.limits[2].flags |= CH_FAILSAFE_EN;
    Model.limits[2].failsafe = -100;
    Channels[2] = 6000;
    start_x(8, true);
    advance(50 * 90 + 100);  // fifty bind packets
    ASSERT_TRUE(AIR_ReceiverBound());
    PROTOCOL_SetBindState(0);
    PROTOCOL_Init(1);
    // More than 64 data packets before the failsafe words go out.
    advance(200 * X_CYCLE_MS);
    EXPECT_NEAR(servos()[2], servo_us(6000), 2);
    AIR_SetLoss(100);
    advance(AIR_FRSKYX_RECEIVER.failsafe_ms + X_CYCLE_MS);
    EXPECT_NEAR(servos()[2], servo_us(-10000), 2) << "the failsafe channel";
    EXPECT_NEAR(servos()[0], servo_us(0), 2) << "no failsafe: held";
}

}  // namespace
