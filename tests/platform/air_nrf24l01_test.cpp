// The NRF24L01 receivers at the other end of the air: Bayang's receiver
// takes the XN297 frames off the wire (address, scrambling and CRC
// checked), learns its transmitter from the bind packets, turns the sticks
// and switches back into servo positions and answers with its voltages,
// which reach the telemetry; a frame that fails its CRC is not heard.
// YD717's receiver binds by acknowledging, which ends the transmitter's
// bind; iNAV's answers with acknowledgement payloads, and what it does not
// acknowledge lowers the link quality. With the receiver off, a packet
// queued by hand reaches the module.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/mixer.h"
#include "platform/air/air.h"
#include "platform/air/receivers.h"
#include "platform/air/xn297_air.h"
#include "platform/sim/radio_capture.h"
#include "tests/platform/air_fixture.h"

namespace {

constexpr uint32_t BAYANG_CYCLE_MS = 2250;  // a packet and four receive checks, with telemetry
enum : unsigned { BAYANG_OPT_TELEMETRY = 0, BAYANG_OPT_ANALOG_AUX = 2 };

class AirNrf24l01Test : public AirTest {
protected:
    void start(unsigned protocol, unsigned channels)
    {
        Model.protocol = static_cast<uint8_t>(protocol);
        Model.num_channels = static_cast<uint8_t>(channels);
        PROTOCOL_Init(1);
    }
};

TEST_F(AirNrf24l01Test, BayangSticksAndSwitchesComeBackWithinTheResolution)
{
    for (int telemetry : {0, 1}) {
        for (int32_t percent : {-150, -100, 0, 100, 150}) {
            SCOPED_TRACE(testing::Message() << "telemetry " << telemetry << ", " << percent << " %");
            ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_BIND, PROTOCOL_BAYANG));
            Model.proto_opts[BAYANG_OPT_TELEMETRY] = static_cast<int16_t>(telemetry);
            for (unsigned ch = 0; ch < 4; ch++)
                Channels[ch] = percent * 100 + static_cast<int32_t>(ch) * 29;
            for (unsigned ch = 4; ch < 12; ch++)
                Channels[ch] = (ch % 2 ? 1 : -1) * percent * 100;
            start(PROTOCOL_BAYANG, 14);
            advance(20 * BAYANG_CYCLE_MS);
            EXPECT_TRUE(AIR_ReceiverBound());
            std::vector<int> us = servos();
            ASSERT_EQ(us.size(), 14u);
            for (unsigned ch = 0; ch < 4; ch++) {
                // 10 bits over the full travel; the module clamps to ±100 %.
                const int32_t sent = std::clamp(int32_t{Channels[ch]}, -10000, 10000);
                EXPECT_NEAR(us[ch], servo_us(sent), 2) << "Ch" << ch + 1;
            }
            for (unsigned ch = 4; ch < 12; ch++)
                EXPECT_EQ(us[ch], Channels[ch] > 0 ? 2000 : 1000) << "Ch" << ch + 1;
            PROTOCOL_DeInit();
            AIR_Reset();
        }
    }
}

TEST_F(AirNrf24l01Test, BayangVoltagesReachTheTelemetryAndLossTheFrameCount)
{
    ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_ON, PROTOCOL_BAYANG));
    ASSERT_TRUE(AIR_SetSensor(TELEM_DSM_FLOG_VOLT1, 395));
    ASSERT_TRUE(AIR_SetSensor(TELEM_DSM_FLOG_VOLT2, 1160));
    ASSERT_TRUE(AIR_SetSensor(TELEM_DSM_FLOG_HOLDS, 6));
    EXPECT_FALSE(AIR_SetSensor(TELEM_DSM_FLOG_TEMP1, 1)) << "not reported";
    Model.proto_opts[BAYANG_OPT_TELEMETRY] = 1;
    start(PROTOCOL_BAYANG, 14);
    advance(20 * BAYANG_CYCLE_MS);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_FLOG_VOLT1), 395);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_FLOG_VOLT2), 1160);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_FLOG_HOLDS), 6);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_FLOG_FADESA), 0);
    // The module counts the replies in each window of 1000 calls (450 ms each).
    advance(1001 * 450);
    const int32_t all = TELEMETRY_GetValue(TELEM_DSM_FLOG_FRAMELOSS);
    EXPECT_GT(all, 150);
    AIR_SetLoss(50);
    advance(2 * 1001 * 450);
    EXPECT_LT(TELEMETRY_GetValue(TELEM_DSM_FLOG_FRAMELOSS), all * 3 / 4);
    EXPECT_GT(TELEMETRY_GetValue(TELEM_DSM_FLOG_FADESA), 0) << "the receiver counts what it missed";
    // Packets stop: the servos hold.
    AIR_SetLoss(100);
    Channels[2] = 5000;
    advance(AIR_BAYANG_RECEIVER.failsafe_ms + BAYANG_CYCLE_MS);
    EXPECT_EQ(servos()[2], 1500);
}

constexpr uint32_t YD717_PACKET_MS = 1000;
constexpr uint32_t INAV_PACKET_MS = 4000;

TEST_F(AirNrf24l01Test, Yd717BindsByAcknowledgingAndItsControlsComeBack)
{
    struct Case {
        int format;  // "YD717" sends 8 bytes, "Sky Wlkr" 9 with a check byte
        bool bind;   // the receiver waits to bind, or was bound before
    };
    for (const Case &c : {Case{0, true}, Case{1, true}, Case{0, false}}) {
        for (int32_t percent : {-150, -100, 0, 100, 150}) {
            SCOPED_TRACE(testing::Message()
                         << "format " << c.format << (c.bind ? " bind " : " on ") << percent << " %");
            ASSERT_TRUE(AIR_SetReceiver(c.bind ? AIR_RECEIVER_BIND : AIR_RECEIVER_ON, PROTOCOL_YD717));
            Model.proto_opts[0] = static_cast<int16_t>(c.format);
            for (unsigned ch = 0; ch < 4; ch++)
                Channels[ch] = percent * 100 + static_cast<int32_t>(ch) * 31;
            for (unsigned ch = 4; ch < 9; ch++)
                Channels[ch] = (ch % 2 ? 1 : -1) * percent * 100;
            start(PROTOCOL_YD717, 9);
            ASSERT_EQ(PROTOCOL_Binding(), -1);
            advance(30 * YD717_PACKET_MS);
            EXPECT_TRUE(AIR_ReceiverBound());
            EXPECT_EQ(PROTOCOL_Binding(), 0) << "the acknowledgement ends the bind";
            std::vector<int> us = servos();
            ASSERT_EQ(us.size(), 9u);
            for (unsigned ch = 0; ch < 4; ch++) {
                const int32_t sent = std::clamp(int32_t{Channels[ch]}, -10000, 10000);
                EXPECT_NEAR(us[ch], servo_us(sent), 5) << "Ch" << ch + 1;
            }
            for (unsigned ch = 4; ch < 9; ch++)
                EXPECT_EQ(us[ch], Channels[ch] > 0 ? 2000 : 1000) << "Ch" << ch + 1;
            PROTOCOL_DeInit();
            AIR_Reset();
        }
    }
}

TEST_F(AirNrf24l01Test, Yd717WithoutAReceiverKeepsBinding)
{
    ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_BIND, PROTOCOL_DSMX));  // nobody acknowledges
    start(PROTOCOL_YD717, 9);
    advance(30 * YD717_PACKET_MS);
    EXPECT_EQ(PROTOCOL_Binding(), -1);
}

TEST_F(AirNrf24l01Test, InavChannelsComeBackAndItsAcknowledgementsCarryTelemetry)
{
    ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_BIND, PROTOCOL_INAV));
    ASSERT_TRUE(AIR_SetSensor(TELEM_DSM_FLOG_VOLT2, 1234));
    ASSERT_TRUE(AIR_SetSensor(TELEM_DSM_AMPS1, 56));
    EXPECT_FALSE(AIR_SetSensor(TELEM_DSM_FLOG_TEMP1, 1)) << "not reported";
    start(PROTOCOL_INAV, 16);
    for (int32_t percent : {-150, -100, 0, 100, 150}) {
        SCOPED_TRACE(testing::Message() << percent << " %");
        for (unsigned ch : {0u, 1u, 2u, 3u, 6u, 7u, 8u, 9u, 10u, 11u})
            Channels[ch] = percent * 100 + static_cast<int32_t>(ch) * 23;
        Channels[4] = percent * 100;
        Channels[5] = percent * 100;
        advance(5 * INAV_PACKET_MS);
        EXPECT_TRUE(AIR_ReceiverBound());
        std::vector<int> us = servos();
        ASSERT_EQ(us.size(), 12u);
        for (unsigned ch : {0u, 1u, 2u, 3u, 8u, 9u, 10u, 11u}) {
            // 1000 steps over the full travel, clamped to it.
            const int32_t sent = std::clamp(int32_t{Channels[ch]}, -10000, 10000);
            EXPECT_NEAR(us[ch], servo_us(sent), 1) << "Ch" << ch + 1;
        }
        for (unsigned ch : {6u, 7u}) {
            // A byte: a quarter of that resolution.
            const int32_t sent = std::clamp(int32_t{Channels[ch]}, -10000, 10000);
            EXPECT_NEAR(us[ch], servo_us(sent), 4) << "Ch" << ch + 1;
        }
        EXPECT_EQ(us[4], percent < 0 ? 1000 : percent == 0 ? 1500 : 2000) << "the three-position mode";
        EXPECT_EQ(us[5], percent > 0 ? 2000 : 1000);
    }
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_FLOG_VOLT2), 1234);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_AMPS1), 56);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_FLOG_FRAMELOSS), 100) << "every packet acknowledged";
    AIR_SetLoss(50);
    advance(100 * INAV_PACKET_MS);
    EXPECT_LT(TELEMETRY_GetValue(TELEM_DSM_FLOG_FRAMELOSS), 90);
    EXPECT_GT(TELEMETRY_GetValue(TELEM_DSM_FLOG_FRAMELOSS), 40);
    // Packets stop: the servos hold.
    AIR_SetLoss(100);
    advance(AIR_INAV_RECEIVER.failsafe_ms + INAV_PACKET_MS);
    EXPECT_FALSE(servos().empty());
}

TEST(AirXn297Test, AFrameFailingItsCrcOrAddressLengthIsRefused)
{
    const uint8_t addr[5] = {1, 2, 3, 4, 5};
    const uint8_t payload[4] = {0xA5, 0x10, 0x00, 0xFF};
    uint8_t frame[32] = {};
    // The delivered bytes are the frame after the address; put it back in front.
    uint8_t body[32];
    const unsigned n = AIR_Xn297ReceivedBytes(addr, 5, payload, 4, true, body);
    ASSERT_EQ(n, 6u);
    uint8_t got_addr[5], got[4];
    // An address of zeros whitened is the sequence's first five bytes.
    const uint8_t head[5] = {0x05 ^ 0xE3, 0x04 ^ 0xB1, 0x03 ^ 0x4B, 0x02 ^ 0xEA, 0x01 ^ 0x85};
    memcpy(frame, head, 5);
    memcpy(frame + 5, body, n);
    ASSERT_TRUE(AIR_Xn297Decode(frame, 11, 5, 4, true, got_addr, got));
    EXPECT_EQ(memcmp(got_addr, addr, 5), 0);
    EXPECT_EQ(memcmp(got, payload, 4), 0);
    frame[10] ^= 1;
    EXPECT_FALSE(AIR_Xn297Decode(frame, 11, 5, 4, true, got_addr, got)) << "bad CRC";
    frame[10] ^= 1;
    EXPECT_FALSE(AIR_Xn297Decode(frame, 10, 5, 4, true, got_addr, got)) << "short";
    EXPECT_FALSE(AIR_Xn297Decode(frame, 11, 2, 4, true, got_addr, got)) << "no such address length";
    EXPECT_FALSE(AIR_Xn297Decode(frame, 11, 5, 4, false, got_addr, got)) << "not scrambled";
}

TEST_F(AirNrf24l01Test, APacketQueuedByHandReachesBayangWithTheReceiverOff)
{
    Model.proto_opts[BAYANG_OPT_TELEMETRY] = 1;
    start(PROTOCOL_BAYANG, 14);
    advance(20 * BAYANG_CYCLE_MS);
    // What the chip's FIFO gives for a telemetry packet to the module's
    // address: its payload whitened, as the receiver would send it.
    uint8_t p[15] = {0x85, 0, 0, 0x01, 0x2C, 0x00, 0x00, 0x02};
    unsigned sum = 0;
    for (unsigned i = 0; i < 14; i++)
        sum += p[i];
    p[14] = static_cast<uint8_t>(sum);
    const uint8_t any_addr[5] = {};
    uint8_t bytes[32];
    const unsigned n = AIR_Xn297ReceivedBytes(any_addr, 5, p, 15, true, bytes);
    ASSERT_TRUE(AIR_QueueRx(MODULE_NRF24L01, bytes, n));
    advance(2 * BAYANG_CYCLE_MS);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_FLOG_VOLT1), 300);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_FLOG_HOLDS), 4);
    unsigned len = 0;
    EXPECT_EQ(AIR_PeekRx(MODULE_NRF24L01, &len), nullptr) << "taken into the chip";
}

}  // namespace
