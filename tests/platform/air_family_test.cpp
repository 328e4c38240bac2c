// The family's receiver at the other end of the air, over one module of
// each chip and radio layer: channels come back within the module's
// resolution (and every module binds and is heard in each format), a
// receiver waiting to bind learns the id from the bind frames, sensors
// reach the telemetry and lost frames lower the signal strength reported,
// the failsafe returns to the positions bound three frames after the last,
// configuration frames are no channels, and a frame with a wrong checksum,
// id or address, or a bit flipped on an XN297 or HS6200 layer, is not
// decoded.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/mixer.h"
#include "platform/air/air.h"
#include "platform/air/hs6200_air.h"
#include "platform/air/receivers.h"
#include "platform/air/xn297_air.h"
#include "platform/sim/radio_capture.h"
#include "protocol/family.h"
#include "protocol/registry.h"
#include "tests/platform/air_fixture.h"

namespace {

struct FamilyCase {
    const char *what;
    ProtocolId id;
    int8_t option_slot;  // an option to set first (-1: none)
    int16_t option_value;
    uint32_t bind_ms;   // time the bind frames get before the bind dialog closes
    uint32_t cycle_ms;  // one cycle of the data program
};

// clang-format off
constexpr FamilyCase CASES[] = {
    {"CYRF6936, 8 bits", PROTOCOL_WFLY, -1, 0, 100000, 3400},
    {"A7105, 10 bits", PROTOCOL_BUGS3, -1, 0, 10000, 6000},
    {"CC2500, 12 bits, binds 50 frames", PROTOCOL_SFHSS, -1, 0, 101000, 6800},
    {"CC2500, 11 bits", PROTOCOL_HITEC, -1, 0, 60000, 14292},
    {"CC2500 XN297L, 10 bits", PROTOCOL_E010, -1, 0, 1000, 150},
    {"NRF24L01 plain 2M, 10 bits", PROTOCOL_CFLIE, 0, 1, 50000, 10500},
    {"NRF24L01 plain, 11 bits, binds at 1M", PROTOCOL_ASSAN, -1, 0, 50000, 30520},
    {"NRF24L01 XN297, 10 bits", PROTOCOL_CX10, -1, 0, 1000, 1316},
    {"NRF24L01 XN297 250k, 8 bits", PROTOCOL_MJXQ, 0, 5, 1000, 150},
    {"NRF24L01 XN297 enhanced, 8 bits", PROTOCOL_GW008, -1, 0, 25000, 2700},
    {"NRF24L01 HS6200, 8 bits", PROTOCOL_E015, -1, 0, 1000, 4500},
};
// clang-format on

class AirFamilyTest : public AirTest {
protected:
    // Starts `c` with every channel the model can send; in bind mode it is
    // asked to bind. The bind dialog closes after the case's bind time.
    void start(const FamilyCase &c, AirReceiverMode mode)
    {
        ASSERT_TRUE(AIR_SetReceiver(mode, c.id));
        Model.protocol = static_cast<uint8_t>(c.id);
        Model.num_channels = NUM_OUT_CHANNELS;
        if (c.option_slot >= 0)
            Model.proto_opts[c.option_slot] = c.option_value;
        PROTOCOL_Init(1);
        if (mode == AIR_RECEIVER_BIND)
            PROTOCOL_Bind();
        advance(c.bind_ms);
        if (PROTOCOL_Binding() != 0)
            PROTOCOL_SetBindState(0);
    }
    void stop()
    {
        PROTOCOL_DeInit();
        AIR_Reset();
        memset(&Model, 0, sizeof Model);
    }
    // The largest error of one channel in µs, and one more for the rounding.
    static int tolerance_us(const FamilyCase &c)
    {
        return static_cast<int>(1000 / ((1u << FAMILY_ChannelBits(c.id)) - 1)) + 1;
    }
};

TEST_F(AirFamilyTest, EveryChannelComesBackWithinTheResolution)
{
    for (const FamilyCase &c : CASES) {
        for (AirReceiverMode mode : {AIR_RECEIVER_ON, AIR_RECEIVER_BIND}) {
            SCOPED_TRACE(testing::Message() << c.what << (mode == AIR_RECEIVER_ON ? ", on" : ", bind"));
            start(c, mode);
            EXPECT_TRUE(AIR_ReceiverBound());
            for (int32_t percent : {-150, -100, 0, 100, 150}) {
                SCOPED_TRACE(testing::Message() << percent << " %");
                for (unsigned ch = 0; ch < NUM_OUT_CHANNELS; ch++)
                    Channels[ch] = percent * 100 + static_cast<int32_t>(ch) * 37;
                advance(4 * c.cycle_ms);
                const std::vector<int> us = servos();
                ASSERT_GE(us.size(), 5u);
                for (unsigned ch = 0; ch < us.size(); ch++) {
                    // The module clamps to ±100 %.
                    const int32_t sent = std::clamp(int32_t{Channels[ch]}, -10000, 10000);
                    EXPECT_NEAR(us[ch], servo_us(sent), tolerance_us(c)) << "Ch" << ch + 1;
                }
            }
            stop();
        }
    }
}

TEST_F(AirFamilyTest, EveryModuleOfTheFamilyBindsAndIsHeardInEachOfItsFormats)
{
    for (unsigned id = 0; id < PROTOCOL_COUNT; id++) {
        if (!FAMILY_Has(id))
            continue;
        // The first option ("Format" where a module has one) picks the layer and rate.
        for (int16_t first_option = 0; first_option <= 6; first_option++) {
            for (AirReceiverMode mode : {AIR_RECEIVER_ON, AIR_RECEIVER_BIND}) {
                SCOPED_TRACE(testing::Message() << PROTOCOL_GetName(id) << ", first option " << first_option
                                                << (mode == AIR_RECEIVER_ON ? ", on" : ", bind"));
                const FamilyCase c = {"", static_cast<ProtocolId>(id), 0, first_option, 100000, 25000};
                for (unsigned ch = 0; ch < NUM_OUT_CHANNELS; ch++)
                    Channels[ch] = 3700 - static_cast<int32_t>(ch) * 613;
                start(c, mode);
                advance(4 * c.cycle_ms);
                EXPECT_TRUE(AIR_ReceiverBound());
                const std::vector<int> us = servos();
                EXPECT_GE(us.size(), 4u);
                for (unsigned ch = 0; ch < us.size(); ch++)
                    EXPECT_NEAR(us[ch], servo_us(Channels[ch]), tolerance_us(c)) << "Ch" << ch + 1;
                stop();
            }
        }
    }
}

TEST_F(AirFamilyTest, AReceiverWaitingToBindIgnoresATransmitterThatDoesNotBind)
{
    const FamilyCase &c = CASES[1];  // Bugs3 binds only when asked
    ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_BIND, c.id));
    Model.protocol = static_cast<uint8_t>(c.id);
    Model.num_channels = 8;
    PROTOCOL_Init(1);
    advance(10 * c.cycle_ms);
    EXPECT_FALSE(AIR_ReceiverBound());
    EXPECT_TRUE(servos().empty());
    EXPECT_GT(AIR_GetReceiverStats().heard, 0u);
    EXPECT_EQ(AIR_GetReceiverStats().decoded, 0u);
}

struct TelemetryCase {
    const char *what;
    ProtocolId id;
    int8_t option_slot;
    int16_t option_value;
    uint32_t cycle_ms;
    bool dsm;  // the DSM layout: the flight-log voltage only
};
constexpr TelemetryCase TELEMETRY_CASES[] = {
    {"Bugs3, A7105", PROTOCOL_BUGS3, -1, 0, 6000, false},
    {"Hitec, CC2500", PROTOCOL_HITEC, -1, 0, 14292, false},
    {"CFlie, NRF24L01 plain", PROTOCOL_CFLIE, 0, 1, 10500, true},
    {"Bugs3Mini, NRF24L01 XN297", PROTOCOL_BUGS3MINI, -1, 0, 6840, false},
    {"NCC1701, NRF24L01 plain", PROTOCOL_NCC1701, -1, 0, 10333, false},
    {"LOLI, NRF24L01 plain", PROTOCOL_LOLI, -1, 0, 5000, false},
};

TEST_F(AirFamilyTest, SensorsReachTheTelemetryAndLossLowersTheSignalStrength)
{
    for (const TelemetryCase &c : TELEMETRY_CASES) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_ON, c.id));
        const unsigned volt = c.dsm ? unsigned{TELEM_DSM_FLOG_VOLT1} : unsigned{TELEM_FRSKY_VOLT1};
        ASSERT_TRUE(AIR_SetSensor(volt, 1234));
        EXPECT_EQ(AIR_SetSensor(TELEM_FRSKY_RSSI, 200), !c.dsm);
        EXPECT_FALSE(AIR_SetSensor(c.dsm ? unsigned{TELEM_DSM_FLOG_TEMP1} : unsigned{TELEM_FRSKY_LQI}, 1))
            << "not reported";
        Model.protocol = static_cast<uint8_t>(c.id);
        Model.num_channels = 8;
        if (c.option_slot >= 0)
            Model.proto_opts[c.option_slot] = c.option_value;
        PROTOCOL_Init(1);
        if (PROTOCOL_Binding() != 0) {
            advance(c.cycle_ms);
            PROTOCOL_SetBindState(0);
        }
        advance(10 * c.cycle_ms);
        EXPECT_EQ(TELEMETRY_GetValue(volt), 1234);
        if (!c.dsm) {
            EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_RSSI), 200);
            AIR_SetLoss(50);
            advance(64 * c.cycle_ms);
            const int32_t rssi = TELEMETRY_GetValue(TELEM_FRSKY_RSSI);
            EXPECT_LT(rssi, 160) << "about half the last 32 frames missed";
            EXPECT_GT(rssi, 40);
            AIR_SetLoss(0);
        }
        AIR_SetSensor(volt, 987);
        advance(4 * c.cycle_ms);
        EXPECT_EQ(TELEMETRY_GetValue(volt), 987);
        stop();
    }
}

TEST_F(AirFamilyTest, ThreeFramesAfterTheLastTheServosReturnToTheBoundPositions)
{
    struct Case {
        const FamilyCase &module;
        uint32_t gap_ms;  // the longest between two frames
    };
    for (const Case &c : {Case{CASES[1], 1800 + 2200}, Case{CASES[10], 4500}, Case{CASES[4], 150}}) {
        SCOPED_TRACE(c.module.what);
        for (unsigned ch = 0; ch < NUM_OUT_CHANNELS; ch++)
            Channels[ch] = 5000;
        start(c.module, AIR_RECEIVER_BIND);
        advance(c.module.cycle_ms);  // the bind frame that ends the bind
        for (unsigned ch = 0; ch < NUM_OUT_CHANNELS; ch++)
            Channels[ch] = -5000;
        advance(4 * c.module.cycle_ms);
        EXPECT_EQ(AIR_FailsafeTime(), 3 * c.gap_ms);
        const int tolerance = tolerance_us(c.module);
        ASSERT_FALSE(servos().empty());
        EXPECT_NEAR(servos()[0], 1250, tolerance);
        PROTOCOL_DeInit();
        advance(2 * c.gap_ms);
        EXPECT_NEAR(servos()[0], 1250, tolerance) << "not yet";
        advance(c.gap_ms);
        for (int us : servos())
            EXPECT_NEAR(us, 1750, tolerance);
        stop();
    }
}

TEST_F(AirFamilyTest, ConfigurationFramesAreNoChannels)
{
    ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_ON, PROTOCOL_LOLI));
    Model.protocol = PROTOCOL_LOLI;
    Model.num_channels = 8;
    for (unsigned i = 0; i < 8; i++)
        Model.proto_opts[i] = 3;  // "Chan 1" PPM .. : far from the centred channels
    PROTOCOL_Init(1);
    // The four configuration frames go first, one every 5000 units.
    advance(3 * 5000);
    EXPECT_GE(AIR_GetReceiverStats().decoded, 3u);
    EXPECT_TRUE(servos().empty());
    advance(5 * 5000);
    const std::vector<int> us = servos();
    ASSERT_EQ(us.size(), 8u);
    for (int v : us)
        EXPECT_NEAR(v, 1500, 1);
}

TEST_F(AirFamilyTest, AFrameWithAWrongChecksumIdOrAddressIsNotDecoded)
{
    // Hitec's frames on the CC2500 carry no chip CRC: the checksum, the
    // protocol id, the id bytes and the sync word are all there is.
    ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_ON, PROTOCOL_HITEC));
    Model.protocol = PROTOCOL_HITEC;
    Model.num_channels = 8;
    PROTOCOL_Init(1);
    advance(60000);
    PROTOCOL_SetBindState(0);
    advance(4 * 14292);
    SIM_TakeAirEntries();
    advance(14292);
    std::vector<SimAirEntry> sent = SIM_TakeAirEntries();
    ASSERT_FALSE(sent.empty());
    const SimAirEntry good = sent.back();
    PROTOCOL_DeInit();
    ASSERT_GT(good.bytes.size(), 6u);
    AirLink link{};
    link.module = MODULE_CC2500;
    link.channel = good.channel;
    link.sync = static_cast<uint16_t>(good.bytes[3] << 8 | good.bytes[2]);
    const auto hear = [&](std::vector<uint8_t> f, const AirLink &l) {
        return AIR_HearFrame(l, f.data(), static_cast<unsigned>(f.size()));
    };
    // Channel 1 at full travel, the checksum put right.
    std::vector<uint8_t> moved = good.bytes;
    moved[4] = 0xFF;
    moved[5] |= 0xE0;
    unsigned sum = 0;
    for (size_t i = 0; i + 1 < moved.size(); i++)
        sum += moved[i];
    moved.back() = static_cast<uint8_t>(0x100 - sum % 256);
    const auto with = [](std::vector<uint8_t> f, size_t at, uint8_t value, bool fix_sum) {
        const uint8_t old = f[at];
        f[at] = value;
        if (fix_sum)
            f.back() = static_cast<uint8_t>(f.back() + old - value);
        return f;
    };
    const int before = servos()[0];
    EXPECT_FALSE(hear(with(moved, moved.size() - 1, static_cast<uint8_t>(moved.back() + 1), false), link))
        << "checksum";
    EXPECT_FALSE(hear(with(moved, 0, PROTOCOL_SFHSS, true), link)) << "protocol id";
    EXPECT_FALSE(hear(with(moved, 2, static_cast<uint8_t>(moved[2] + 1), true), link)) << "id byte";
    EXPECT_FALSE(hear(std::vector<uint8_t>(moved.begin(), moved.end() - 1), link)) << "length";
    AirLink other = link;
    other.sync ^= 0x0100;
    EXPECT_FALSE(hear(moved, other)) << "sync word";
    other = link;
    other.channel = good.channel + 1;
    EXPECT_FALSE(hear(moved, other)) << "off our hop";
    EXPECT_EQ(servos()[0], before);
    EXPECT_TRUE(hear(moved, link));
    EXPECT_EQ(servos()[0], 2000);
}

TEST_F(AirFamilyTest, EveryFamilyProtocolHasTheReceiverAndOthersWithoutOneNone)
{
    for (unsigned id = 0; id < PROTOCOL_COUNT; id++) {
        SCOPED_TRACE(id);
        if (FAMILY_Has(id))
            EXPECT_EQ(AIR_FindReceiver(id), &AIR_FAMILY_RECEIVER);
        else
            EXPECT_NE(AIR_FindReceiver(id), &AIR_FAMILY_RECEIVER);
    }
    EXPECT_EQ(AIR_FindReceiver(PROTOCOL_PPM), nullptr);
    EXPECT_EQ(AIR_FindReceiver(PROTOCOL_E012), nullptr);
    EXPECT_FALSE(AIR_SetReceiver(AIR_RECEIVER_ON, PROTOCOL_E012));
}

TEST_F(AirFamilyTest, AnXn297OrHs6200FrameWithABitFlippedIsNotDecoded)
{
    enum Kind { STANDARD, ENHANCED, HS6200 };
    struct Case {
        const FamilyCase &module;
        Kind kind;
        unsigned padding_bits;  // after the CRC in the last byte: not on the air
    };
    const auto decode = [](Kind kind, const std::vector<uint8_t> &f, uint8_t *address) {
        uint8_t payload[32];
        const auto n = static_cast<unsigned>(f.size());
        switch (kind) {
        case STANDARD: return n > 7 && AIR_Xn297Decode(f.data(), n, 5, n - 7, true, address, payload);
        case ENHANCED: return AIR_Xn297DecodeEnhanced(f.data(), n, 5, true, 0, address, payload, 32) != 0;
        default: return AIR_Hs6200Decode(f.data(), n, 5, address, payload, AIR_HS6200_MAX_PAYLOAD) != 0;
        }
    };
    for (const Case &c :
         {Case{CASES[7], STANDARD, 0}, Case{CASES[9], ENHANCED, 6}, Case{CASES[10], HS6200, 7}}) {
        SCOPED_TRACE(c.module.what);
        start(c.module, AIR_RECEIVER_ON);
        advance(4 * c.module.cycle_ms);
        SIM_TakeSpiFrames();
        advance(c.module.cycle_ms);
        // The frame as the NRF24L01 sends it: its transmit payload.
        std::vector<uint8_t> frame;
        for (const SimSpiFrame &s : SIM_TakeSpiFrames())
            if (s.module == MODULE_NRF24L01 && s.bytes.size() > 1 && s.bytes[0] == 0xA0)
                frame.assign(s.bytes.begin() + 1, s.bytes.end());
        ASSERT_FALSE(frame.empty());
        uint8_t address[5];
        ASSERT_TRUE(decode(c.kind, frame, address));
        EXPECT_EQ(address[4], c.module.id);
        for (unsigned bit = 0; bit < frame.size() * 8 - c.padding_bits; bit++) {
            std::vector<uint8_t> flipped = frame;
            flipped[bit / 8] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
            EXPECT_FALSE(decode(c.kind, flipped, address)) << "bit " << bit;
        }
        EXPECT_FALSE(decode(c.kind, std::vector<uint8_t>(frame.begin(), frame.end() - 1), address))
            << "short";
        stop();
    }
}

}  // namespace
