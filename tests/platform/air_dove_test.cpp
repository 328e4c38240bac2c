// The DOVE receiver at the other end of the air: it binds from the bind
// packets, unscrambles the channels back into servo positions, keeps the
// beacons' failsafe values, and its sensors replace the desktop's made-up
// telemetry.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/mixer.h"
#include "platform/air/air.h"
#include "platform/air/receivers.h"
#include "tests/platform/air_fixture.h"

namespace {

// The wait loops below count in this period, so a wait of 20 * PACKET_MS is 48000 ms.
constexpr uint32_t PACKET_MS = 2400;  // timer units, read as ms here

class AirDoveTest : public AirTest {
protected:
    // Starts DOVE without a separate bind call: a fixed_id of 0 makes the start itself bind, while
    // a nonzero one goes straight to data. Telemetry is an index into the option's values, so the
    // default 0 is "On" and 2 is "Off".
    void start(unsigned channels, uint32_t fixed_id, unsigned telemetry = 0)
    {
        Model.protocol = PROTOCOL_DOVE;
        Model.num_channels = static_cast<uint8_t>(channels);
        Model.fixed_id = fixed_id;
        PROTOCOL_Load();
        Model.proto_opts[0] = static_cast<uint8_t>(telemetry);  // "On", "X350", "Off"
        PROTOCOL_Init(1);
    }
};

TEST_F(AirDoveTest, EveryChannelComesBackWithinTheResolution)
{
    for (unsigned channels : {8u, 12u}) {
        for (int32_t percent : {-150, -100, 0, 100, 150}) {
            SCOPED_TRACE(testing::Message() << channels << " channels " << percent << " %");
            ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_ON, PROTOCOL_DOVE));
            // The 37-unit offset gives each channel its own value. It is worth about 1.85 µs
            // (10000 units are 500 µs), so channels two or more apart differ by more than the 1 µs
            // tolerance and a mix-up shows.
            for (unsigned ch = 0; ch < channels; ch++)
                Channels[ch] = percent * 100 + static_cast<int32_t>(ch) * 37;
            start(channels, 123456, 2);
            advance(20 * PACKET_MS);
            std::vector<int> us = servos();
            ASSERT_EQ(us.size(), channels);
            for (unsigned ch = 0; ch < channels; ch++)
                EXPECT_NEAR(us[ch], servo_us(Channels[ch]), 1) << "Ch" << ch + 1;
            // The next round sets up its own receiver and channel count, so both ends are torn
            // down here.
            PROTOCOL_DeInit();
            AIR_Reset();
        }
    }
}

TEST_F(AirDoveTest, ABindIsLearnedAndTheBeaconsFailsafeHeldWhenPacketsStop)
{
    ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_BIND, PROTOCOL_DOVE));
    Model.limits[1].flags |= CH_FAILSAFE_EN;
    // The failsafe is in percent and channel values in hundredths of one, so 40 is expected back
    // as 4000 (1700 µs). That is far from the -7000 (1150 µs) sent, so a held position cannot pass
    // for it.
    Model.limits[1].failsafe = 40;
    Channels[1] = -7000;
    start(8, 0);  // no fixed id: the start binds
    advance(30 * PACKET_MS);
    ASSERT_TRUE(AIR_ReceiverBound());
    EXPECT_NEAR(servos()[1], servo_us(-7000), 1);
    AIR_SetLoss(100);
    // The extra packet period lets the whole failsafe time run out after the last packet received.
    advance(AIR_DOVE_RECEIVER.failsafe_ms + PACKET_MS);
    EXPECT_NEAR(servos()[1], servo_us(4000), 1) << "the beacon's failsafe";
    EXPECT_NEAR(servos()[0], servo_us(0), 1) << "no failsafe: held";
}

TEST_F(AirDoveTest, SensorsReplaceTheMadeUpTelemetry)
{
    ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_ON, PROTOCOL_DOVE));
    ASSERT_TRUE(AIR_SetSensor(TELEM_DOVE_VOLT1, 84));
    ASSERT_TRUE(AIR_SetSensor(TELEM_DOVE_TEMP1, 35));
    ASSERT_TRUE(AIR_SetSensor(TELEM_DOVE_RPM1, 2400));
    start(8, 123456);
    for (int window = 0; window < 6; window++) {
        advance(4 * PACKET_MS);
        // The first two windows, 8 packet periods, give the sensor values time to arrive. The four
        // later checks, at 12 to 24 periods, catch a made-up value that overwrites them
        // afterwards.
        if (window < 2)
            continue;
        EXPECT_EQ(TELEMETRY_GetValue(TELEM_DOVE_VOLT1), 84);
        EXPECT_EQ(TELEMETRY_GetValue(TELEM_DOVE_TEMP1), 35);
        EXPECT_EQ(TELEMETRY_GetValue(TELEM_DOVE_RPM1), 2400);
        EXPECT_EQ(TELEMETRY_GetValue(TELEM_DOVE_VOLT2), 0) << "nothing made up";
    }
}

}  // namespace

namespace {

// J6Pro: the bind handshake with the receiver, then the channels back.
class AirJ6proTest : public AirDoveTest {
protected:
    void start_j6(bool bind)
    {
        Model.protocol = PROTOCOL_J6PRO;
        Model.num_channels = 8;
        PROTOCOL_Load();
        PROTOCOL_Init(1);
        if (bind)
            PROTOCOL_Bind();
    }
};

TEST_F(AirJ6proTest, TheBindCompletesOnlyWithAReceiverThatAnswers)
{
    start_j6(true);
    // No receiver is set yet, so this run shows that time alone does not end the bind.
    advance(200000);
    EXPECT_NE(PROTOCOL_Binding(), 0) << "nobody answers: the bind packet goes on";
    PROTOCOL_DeInit();

    ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_BIND, PROTOCOL_J6PRO));
    Channels[0] = 5000;
    start_j6(true);
    advance(100000);
    EXPECT_TRUE(AIR_ReceiverBound());
    EXPECT_EQ(PROTOCOL_Binding(), 0) << "the handshake and its confirmation ended the bind";
    // The bind is already over; this second wait is for data packets to carry the channels.
    advance(100000);
    ASSERT_FALSE(servos().empty());
    EXPECT_NEAR(servos()[0], servo_us(5000), 1);
}

TEST_F(AirJ6proTest, EveryChannelComesBackWithinTheResolution)
{
    for (int32_t percent : {-150, -100, 0, 100, 150}) {
        SCOPED_TRACE(testing::Message() << percent << " %");
        ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_ON, PROTOCOL_J6PRO));
        for (unsigned ch = 0; ch < 8; ch++)
            Channels[ch] = percent * 100 + static_cast<int32_t>(ch) * 37;
        start_j6(false);
        advance(100000);
        std::vector<int> us = servos();
        ASSERT_EQ(us.size(), 8u);
        // Only the values inside the range tell the channels apart: at +100 % and ±150 % all eight
        // are clamped to one end. The top is 511 * 10000 / 512 = 9980, about 1999 µs, and one step
        // is about 1 µs, within the tolerance of 2.
        for (unsigned ch = 0; ch < 8; ch++) {
            // 0..1023 around 512: a little under ±100 % at the top.
            const int32_t sent = std::clamp(int32_t{Channels[ch]}, -10000, 511 * 10000 / 512);
            EXPECT_NEAR(us[ch], servo_us(sent), 2) << "Ch" << ch + 1;
        }
        PROTOCOL_DeInit();
        AIR_Reset();
    }
}

}  // namespace
