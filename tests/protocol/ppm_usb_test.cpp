// PPM output on the trainer port and the USB joystick, through the
// framework on the virtual clock, read back from the capture.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sim/radio_capture.h"
#include "protocol/registry.h"
#include "tests/protocol/protocol_fixture.h"

namespace {

class OutputTest : public ProtocolClockTest {
protected:
    void SetUp() override
    {
        ProtocolClockTest::SetUp();
        SIM_ClearRadioCapture();
    }

    // The model fields must be set before `PROTOCOL_Init`. Options and channel values are left
    // alone, so a test sets those before calling this.
    static void start(unsigned id, uint8_t num_channels)
    {
        Model.protocol = id;
        Model.num_channels = num_channels;
        PROTOCOL_Init(1);
    }

    // Empties the whole capture: entries of other kinds are discarded too, and a second call
    // returns only what was sent in between.
    static std::vector<SimAirEntry> take(SimAirKind kind)
    {
        std::vector<SimAirEntry> out;
        for (SimAirEntry &e : SIM_TakeAirEntries())
            if (e.kind == kind)
                out.push_back(std::move(e));
        return out;
    }
};

// ---- PPM ----

TEST_F(OutputTest, PpmChannelCountFollowsThePulseOptions)
{
    Model.protocol = PROTOCOL_PPM;
    PROTOCOL_Load();
    EXPECT_EQ(PROTOCOL_NumChannels(), 10);  // "Center PW" 0
    EXPECT_EQ(PROTOCOL_DefaultNumChannels(), 6);
    PROTOCOL_GetOptions();  // fills in 1100, 400, 400, 22500
    EXPECT_EQ(Model.proto_opts[0], 1100);
    EXPECT_EQ(Model.proto_opts[1], 400);
    EXPECT_EQ(Model.proto_opts[2], 400);
    EXPECT_EQ(Model.proto_opts[3], 22500);
    // 22100 / 1900 is 11.6, rounded down; 1900 is 1100 + 400 + 400.
    EXPECT_EQ(PROTOCOL_NumChannels(), 11);  // (22500 - 400) / 1900
    const int16_t wide[] = {1000, 100, 100, 30000};
    memcpy(Model.proto_opts, wide, sizeof wide);
    EXPECT_EQ(PROTOCOL_NumChannels(), 16);  // 29900 / 1200 = 24, at most 16
}

TEST_F(OutputTest, PpmSendsOnePulsePerChannelEveryFrame)
{
    Channels[0] = 10000;
    Channels[1] = -10000;
    Channels[2] = 5000;
    Channels[3] = 15000;  // 150 %
    start(PROTOCOL_PPM, 4);
    // Starting filled in the defaults.
    EXPECT_EQ(Model.proto_opts[0], 1100);
    advance(999);
    EXPECT_TRUE(take(SIM_AIR_PPM).empty());
    // Reaches 7000 ms, so trains are due at 1000, 4000 and 7000 ms.
    advance(1 + 3000 * 2);
    const auto trains = take(SIM_AIR_PPM);
    ASSERT_EQ(trains.size(), 3u);
    EXPECT_EQ(trains[1].ms - trains[0].ms, 3000u);
    // Centre 1100 plus the channel's share of the delta 400.
    EXPECT_EQ(trains[0].pulses, (std::vector<uint16_t>{1500, 700, 1300, 1700}));
    EXPECT_EQ(PROTOCOL_CurrentID(), 0u);

    PROTOCOL_DeInit();
    // Two full periods, enough for a timer left running to show itself.
    advance(6000);
    EXPECT_TRUE(take(SIM_AIR_PPM).empty());
}

TEST_F(OutputTest, PpmBoundsOptionsPulsesAndTheChannelCount)
{
    const struct {
        int16_t opts[4];
        uint8_t num_channels;
        // Scaled by the bounded delta: 1000 + (-32768 * 700 / 10000) is about -1294, which the
        // third row expects as 1.
        int32_t value;  // every channel
        std::vector<uint16_t> pulses;
    } cases[] = {
        // Options past their ranges count as their nearest bound: centre
        // 1800, delta 700.
        {{32767, 32767, 32767, 30000}, 2, 10000, {2500, 2500}},
        {{1000, -5, 100, 30000}, 1, 10000, {1100}},  // delta at least 100
        // A channel far below -100 % cannot end the train early: at least 1 us.
        {{1000, 700, 100, 30000}, 3, -32768, {1, 1, 1}},
        // The channel count stays 1..16.
        {{1100, 400, 400, 22500}, 0, 0, {1100}},
        {{1100, 400, 400, 22500}, 20, 0, std::vector<uint16_t>(16, 1100)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.opts[0] << "/" << c.opts[1] << " with " << int(c.num_channels));
        memcpy(Model.proto_opts, c.opts, sizeof c.opts);
        for (unsigned i = 0; i < NUM_OUT_CHANNELS; i++)
            Channels[i] = c.value;
        start(PROTOCOL_PPM, c.num_channels);
        // Stops at the first train; the next would come 3000 ms later.
        advance(1000);
        const auto trains = take(SIM_AIR_PPM);
        ASSERT_EQ(trains.size(), 1u);
        EXPECT_EQ(trains[0].pulses, c.pulses);
        PROTOCOL_DeInit();
    }
}

TEST_F(OutputTest, PpmDoesNotStartWhileTheModelReadsPpmInput)
{
    for (unsigned mode : {PPM_IN_CHANNEL, PPM_IN_STICK, PPM_IN_EXTEND}) {
        SCOPED_TRACE(mode);
        Model.num_ppmin = static_cast<uint8_t>(mode << PPMIN_MODE_SHIFT | 4);
        start(PROTOCOL_PPM, 6);
        EXPECT_FALSE(timer_running());
        // Long enough for the trains that a started protocol would send at 1000 and 4000 ms.
        advance(5000);
        EXPECT_TRUE(take(SIM_AIR_PPM).empty());
    }
    // The counter-check: the same count of 4 with the mode bits clear must not block the output.
    Model.num_ppmin = 4;  // count only, mode "none"
    start(PROTOCOL_PPM, 6);
    advance(1000);
    EXPECT_EQ(take(SIM_AIR_PPM).size(), 1u);
}

// ---- USB joystick ----

TEST_F(OutputTest, UsbReportHoldsAxesInPercentAndButtons)
{
    Channels[0] = 15000;   // +150 %: limited
    Channels[1] = -10000;  // -100 %
    Channels[2] = 2550;    // 25.5 %: toward zero
    // -1.99 % becomes -1; rounding down would give -2.
    Channels[3] = -199;
    Channels[4] = -20000;
    Channels[8] = 101;  // button 0: above 0 %
    Channels[9] = 99;   // 0 % after the division: released
    Channels[10] = 10000;
    Channels[11] = -10000;
    start(PROTOCOL_USBHID, 12);
    advance(999);
    EXPECT_TRUE(take(SIM_AIR_USB).empty());
    advance(1 + 50000);
    const auto reports = take(SIM_AIR_USB);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].ms - reports[0].ms, 50000u);
    // Eight signed axis bytes from channels 0 to 7, then the button byte. Channels 8 and 10 are
    // pressed, giving bits 0 and 2, so 0x05. The lower limit is -127, not -128.
    const std::vector<uint8_t> expected = {
        127, static_cast<uint8_t>(-100), 25, static_cast<uint8_t>(-1), static_cast<uint8_t>(-127), 0, 0, 0,
        0x05};
    EXPECT_EQ(reports[0].bytes, expected);

    PROTOCOL_DeInit();
    advance(100000);
    EXPECT_TRUE(take(SIM_AIR_USB).empty());
}

// Axes and buttons read only the channels the model sends.
TEST_F(OutputTest, UsbReportIgnoresChannelsBeyondTheCount)
{
    const struct {
        uint8_t num_channels;
        std::vector<uint8_t> report;
    } cases[] = {
        {6, {50, 50, 50, 50, 50, 50, 0, 0, 0x00}},    {8, {50, 50, 50, 50, 50, 50, 50, 50, 0x00}},
        {9, {50, 50, 50, 50, 50, 50, 50, 50, 0x01}},  {10, {50, 50, 50, 50, 50, 50, 50, 50, 0x03}},
        {12, {50, 50, 50, 50, 50, 50, 50, 50, 0x0F}}, {16, {50, 50, 50, 50, 50, 50, 50, 50, 0x0F}},
    };
    // Every channel holds 50 %, so one read past the count would show up as a 50 or an extra
    // button bit. Only channels 8 to 11 are buttons, hence 0x0F for both 12 and 16 channels.
    for (unsigned i = 0; i < NUM_OUT_CHANNELS; i++)
        Channels[i] = 5000;
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.num_channels));
        start(PROTOCOL_USBHID, c.num_channels);
        advance(1000);
        const auto reports = take(SIM_AIR_USB);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].bytes, c.report);
        // Ends this row's output before the next row starts the protocol with another count.
        PROTOCOL_DeInit();
    }
}

}  // namespace
