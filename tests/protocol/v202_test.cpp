// V202: id and hopping list, bind and data packets of both formats worked
// out here from the packet layout, the LED blink control, the hop cycle,
// and the wait for a packet the chip does not report as sent.
#include <gtest/gtest.h>

#include "engine/misc.h"
#include "protocol/modules.h"
#include "tests/protocol/module_fixture.h"

namespace {

using module_test::AirPacket;

// The low two bits of the id byte sum pick the row.
constexpr uint8_t HOP_TABLE[4][16] = {
    {0x27, 0x1B, 0x39, 0x28, 0x24, 0x22, 0x2E, 0x36, 0x19, 0x21, 0x29, 0x14, 0x1E, 0x12, 0x2D, 0x18},
    {0x2E, 0x33, 0x25, 0x38, 0x19, 0x12, 0x18, 0x16, 0x2A, 0x1C, 0x1F, 0x37, 0x2F, 0x23, 0x34, 0x10},
    {0x11, 0x1A, 0x35, 0x24, 0x28, 0x18, 0x25, 0x2A, 0x32, 0x2C, 0x14, 0x27, 0x36, 0x34, 0x1C, 0x17},
    {0x22, 0x27, 0x17, 0x39, 0x34, 0x28, 0x2B, 0x1D, 0x18, 0x2A, 0x21, 0x38, 0x10, 0x26, 0x20, 0x1F},
};

struct Ref {
    uint8_t id[3];
    uint8_t hops[16];
};

// Works out what the driver should derive from a fixed id: the low 24 bits of the id state, high
// byte first, and 16 channels chosen and shifted by the sum of those three bytes.
Ref reference(uint32_t fixed_id)
{
    const uint32_t s = module_test::id_state(fixed_id);
    Ref r{};
    r.id[0] = static_cast<uint8_t>(s >> 16);
    r.id[1] = static_cast<uint8_t>(s >> 8);
    r.id[2] = static_cast<uint8_t>(s);
    const unsigned sum = (r.id[0] + r.id[1] + r.id[2]) % 256;
    for (unsigned i = 0; i < 16; i++) {
        // Bits 0 and 1 of the sum choose the row and bits 2 to 4 a shift of 0 to 7; bit 1 passes
        // the mask but is shifted out. A sum of 12 means row 0 with every entry raised by 3.
        unsigned c = (HOP_TABLE[sum & 3][i] + ((sum & 0x1E) >> 2)) % 256;
        // Channels that are multiples of 16 are avoided by going down 3, so 0x30 becomes 0x2D.
        if ((c & 0x0F) == 0)
            c -= 3;
        r.hops[i] = static_cast<uint8_t>(c);
    }
    return r;
}

// Clamps, then maps -10000, 0 and 10000 to 0, 128 and 255. The division truncates toward zero: -40
// becomes -1 and so 127, while -39 becomes 0 and stays at 128.
uint8_t conv(int32_t v)
{
    v = v > 10000 ? 10000 : v < -10000 ? -10000 : v;
    return static_cast<uint8_t>((v * 255 / 10000 + 256) >> 1);
}

// Turns the lower half around so that it grows away from centre: 127 becomes 0 and 0 becomes 127.
// Values from 128 up stay, which keeps bit 7 as the direction.
uint8_t fold(uint8_t v)
{
    return v < 128 ? static_cast<uint8_t>(127 - v) : v;
}

// Fills bytes 7 to 15 and closes the packet with its sum. Bytes 0 to 6 must be in place beforehand
// because the sum covers them. It reads the global Channels, so the expectation has to be built
// while they still hold the values the driver sent.
void finish(Bytes &p, const Ref &r, uint16_t flags, bool jxd, unsigned n)
{
    p[7] = r.id[0];
    p[8] = r.id[1];
    p[9] = r.id[2];
    p[10] = static_cast<uint8_t>(flags >> 8);
    if (jxd) {
        // Channel 9 counts here whatever n is, while channel 11 needs all 12 channels. In the
        // plain format bytes 11 to 13 keep the zeros the callers put there.
        p[11] = Channels[9] > 0 ? 0x40 : 0;
        // The thresholds make -5000 and 5000 the first round values that set a bit; anything
        // between leaves both clear.
        if (n > 11 && Channels[11] < -4999)
            p[11] |= 2;
        if (n > 11 && Channels[11] > 4999)
            p[11] |= 1;
        p[12] = p[13] = 0x40;
    }
    p[14] = static_cast<uint8_t>(flags);
    unsigned sum = 0;
    for (unsigned i = 0; i < 15; i++)
        sum += p[i];
    p[15] = static_cast<uint8_t>(sum);
}

Bytes bind_packet(const Ref &r, bool jxd, unsigned n)
{
    Bytes p(16, 0);
    // 0xC0 lands in byte 14 and marks a bind packet. The control bytes stay zero whatever the
    // sticks do.
    finish(p, r, 0x00C0, jxd, n);
    return p;
}

Bytes data_packet(const Ref &r, bool jxd, unsigned n, bool led)
{
    // A channel beyond the model's channel count reads as off even if its value is positive.
    auto on = [n](unsigned ch) { return n > ch && Channels[ch] > 0; };
    // The LED state is passed in because blinking depends on a packet count that the channels
    // alone don't show.
    uint16_t flags = led ? 0x10 : 0;
    flags |= Channels[5] > 0 ? 0x04 : 0;
    flags |= on(6) ? 0x01 : 0;
    flags |= on(7) ? 0x02 : 0;
    flags |= on(8) ? 0x200 : 0;
    if (jxd) {
        // The upper flag byte goes to byte 10, so 0x8000 shows there as 0x80. Channel 9 has no
        // flag in this format because finish() puts it in byte 11.
        flags |= on(10) ? 0x8000 : 0;
    } else {
        flags |= on(9) ? 0x800 : 0;
        flags |= on(10) ? 0x2000 : 0;
    }
    Bytes p(16, 0);
    // Throttle runs straight from 0 to 255; the other three are folded around their centre.
    p[0] = conv(Channels[2]);
    p[1] = fold(conv(Channels[3]));
    p[2] = fold(conv(Channels[1]));
    p[3] = fold(conv(Channels[0]));
    p[4] = p[5] = p[6] = 0x40;
    finish(p, r, flags, jxd, n);
    return p;
}

class V202Test : public module_test::NrfModuleFixture {
protected:
    void SetUp() override
    {
        NrfModuleFixture::SetUp();
        Model.protocol = PROTOCOL_V202;
        // All 12 channels are on unless a test lowers the count, so no switch is masked by
        // accident.
        Model.num_channels = 12;
    }
};

TEST_F(V202Test, BindPacketsOnTheHoppingListThenData)
{
    for (uint32_t id : {4660u, 3000000001u}) {
        SCOPED_TRACE(id);
        Model.fixed_id = id;
        const Ref r = reference(id);
        EXPECT_EQ(start(V202_Cmds, PROTO_CMD_BIND), 50000u);
        EXPECT_GT(PROTOCOL_Binding(), 0);
        EXPECT_EQ(step().delay, 150u);
        for (unsigned k = 0; k < 5; k++) {
            SCOPED_TRACE(k);
            module_test::Step s = step();
            EXPECT_EQ(s.delay, 4000u);
            ASSERT_EQ(s.air.size(), 1u);
            // Each hop carries two packets, so the five bind packets use hops 0, 0, 1, 1 and 2.
            EXPECT_EQ(s.air[0].channel, r.hops[k / 2]);
            EXPECT_EQ(s.air[0].bytes, bind_packet(r, false, 12));
            // Binding ends with the fifth packet itself; there is no separate switching step.
            EXPECT_EQ(PROTOCOL_Binding() != 0, k < 4);
        }
        Channels[4] = -10000;  // LED steady on
        // k runs on from the bind packets because data continues the same hop cycle. After 32
        // packets it wraps, so k = 32 is back on hop 0.
        for (unsigned k = 5; k < 40; k++) {
            SCOPED_TRACE(k);
            module_test::Step s = step();
            EXPECT_EQ(s.delay, 4000u);
            ASSERT_EQ(s.air.size(), 1u);
            EXPECT_EQ(s.air[0].channel, r.hops[(k % 32) / 2]);
            EXPECT_EQ(s.air[0].bytes, data_packet(r, false, 12, true));
        }
        cmds_(PROTO_CMD_DEINIT);
    }
}

TEST_F(V202Test, DataPacketsAtCentredAndExtremeSticks)
{
    // Every set holds channel 4 at -10000 or below, which keeps the LED steadily on and lets the
    // comparison expect it in each packet.
    const int32_t centred[12] = {0, 0, 0, 0, -10000};
    const int32_t high[12] = {10000, 10000, 10000, 10000, -10000, 10000,
                              10000, 10000, 10000, 10000, 10000,  10000};
    const int32_t low[12] = {-10000, -10000, -10000, -10000, -10000, -10000,
                             -10000, -10000, -10000, -10000, -10000, -10000};
    const int32_t beyond[12] = {15000, -15000, 32000, -32000, -20000, 1, -1, 1, 1, -1, 1, 5000};
    const int32_t mixed[12] = {3000, -1, 1, -9999, -10000, 0, 1, 0, 1, 1, 0, -5000};
    for (bool jxd : {false, true}) {
        // 6 channels mask the optional switches, 9 admit channels 6 to 8, 11 add 9 and 10, and 12
        // add the last one.
        for (unsigned n : {6u, 9u, 11u, 12u}) {
            for (uint32_t id : {4660u, 3000000001u}) {
                SCOPED_TRACE(testing::Message() << "jxd " << jxd << " n " << n << " id " << id);
                Model.fixed_id = id;
                Model.num_channels = static_cast<uint8_t>(n);
                Model.proto_opts[0] = jxd;
                const Ref r = reference(id);
                // With the re-bind option at 0, PROTO_CMD_INIT goes straight to data.
                start(V202_Cmds, PROTO_CMD_INIT);
                EXPECT_EQ(PROTOCOL_Binding(), 0);
                step();
                for (const int32_t *values : {centred, high, low, beyond, mixed}) {
                    for (unsigned i = 0; i < 12; i++)
                        Channels[i] = values[i];
                    // The sticks change between packets without a restart, so each packet must
                    // pick up the new values.
                    std::vector<AirPacket> air = run_packets(1);
                    ASSERT_EQ(air.size(), 1u);
                    EXPECT_EQ(air[0].bytes, data_packet(r, jxd, n, true));
                }
                cmds_(PROTO_CMD_DEINIT);
            }
        }
    }
}

TEST_F(V202Test, ControlConversionEdges)
{
    Model.fixed_id = 4660;
    start(V202_Cmds, PROTO_CMD_INIT);
    struct Case {
        int32_t v;
        uint8_t throttle, rudder;
    };
    // Both controls get the same value, which shows the difference: just below centre, at -40, the
    // throttle reads 127 but the folded rudder 0.
    const Case cases[] = {{-10000, 0, 127}, {0, 128, 128}, {10000, 255, 255}, {-40, 127, 0}};
    for (const Case &c : cases) {
        Channels[2] = c.v;
        Channels[3] = c.v;
        std::vector<AirPacket> air = run_packets(1);
        ASSERT_EQ(air.size(), 1u);
        EXPECT_EQ(air[0].bytes[0], c.throttle) << c.v;
        EXPECT_EQ(air[0].bytes[1], c.rudder) << c.v;
    }
}

TEST_F(V202Test, LedFollowsChannelFive)
{
    struct Case {
        int32_t ch5;
        int expected;  // 1 on, 0 off, 2 blinking
    };
    // Values beyond the range must act like the nearer end, not like the blinking middle.
    const Case cases[] = {{-10000, 1}, {10000, 0}, {0, 2}, {15000, 0}, {-15000, 1}, {32767, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ch5);
        Model.fixed_id = 4660;
        Channels[4] = c.ch5;
        start(V202_Cmds, PROTO_CMD_INIT);
        step();
        std::vector<int> led;
        // 700 packets are enough for both toggles, which fall at index 249 and 249 + 288 = 537.
        for (AirPacket &p : run_packets(700))
            led.push_back((p.bytes[14] & 0x10) ? 1 : 0);
        if (c.expected < 2) {
            for (size_t i = 0; i < led.size(); i++)
                ASSERT_EQ(led[i], c.expected) << i;
        } else {
            // The start count of 250 runs out first, then the period of 288.
            std::vector<size_t> toggles;
            // A toggle is recorded at the first packet that shows the new state.
            for (size_t i = 1; i < led.size(); i++)
                if (led[i] != led[i - 1])
                    toggles.push_back(i);
            ASSERT_GE(toggles.size(), 2u);
            EXPECT_EQ(toggles[1] - toggles[0], 288u);
            // Blinking starts in the dark phase.
            EXPECT_EQ(led[0], 0);
            EXPECT_EQ(toggles[0], 249u);
        }
        cmds_(PROTO_CMD_DEINIT);
    }
}

TEST_F(V202Test, PacketNotReportedSentWaitsOnePoll)
{
    Model.fixed_id = 4660;
    // The desktop's echo chip reads 0xFF: neither sent nor cleanly timed out.
    for (uint8_t status : {0xFF, 0x1E, 0x0E}) {
        SCOPED_TRACE(status);
        start(V202_Cmds, PROTO_CMD_INIT);
        EXPECT_EQ(step().delay, 150u);
        // Put in place after the start and the first step, so those two run with the ordinary
        // status.
        module_test::StuckStatus chip(status);
        std::vector<unsigned> delays;
        std::vector<AirPacket> air = run_packets(10, &delays);
        EXPECT_EQ(air.size(), 10u);
        // Each packet is followed by one extra poll of 100 before the next is sent. Ten packets
        // give ten waits of 4000 and nine polls, since the run ends with the tenth packet.
        const std::vector<unsigned> expected = {4000, 100, 4000, 100, 4000, 100, 4000, 100, 4000, 100,
                                                4000, 100, 4000, 100, 4000, 100, 4000, 100, 4000};
        EXPECT_EQ(delays, expected);
        cmds_(PROTO_CMD_DEINIT);
    }
}

TEST_F(V202Test, ReBindOptionBitRateAndHopCorrection)
{
    for (int rebind : {0, 1}) {
        for (int slow : {0, 1}) {
            SCOPED_TRACE(testing::Message() << rebind << slow);
            Model.fixed_id = 4660;
            Model.proto_opts[1] = static_cast<int16_t>(rebind);
            Model.proto_opts[2] = static_cast<int16_t>(slow);
            Frames setup;
            start(V202_Cmds, PROTO_CMD_INIT, &setup);
            EXPECT_EQ(PROTOCOL_Binding() != 0, rebind == 1);
            EXPECT_TRUE(module_test::nrf_writes_byte(setup, 0x06, slow ? 0x27 : 0x07));
            step();
            std::vector<AirPacket> air = run_packets(1);
            ASSERT_EQ(air.size(), 1u);
            // Sticks are centred and the blinking LED starts dark, so a data packet has 0 in byte
            // 14 and 0xC0 can only mean binding.
            EXPECT_EQ(air[0].bytes[14] == 0xC0, rebind == 1);
            cmds_(PROTO_CMD_DEINIT);
        }
    }
    // An id whose hopping list has a channel moved down by 3.
    uint32_t id = 1;
    for (; id < 100000; id++) {
        Ref r = reference(id);
        const unsigned sum = (r.id[0] + r.id[1] + r.id[2]) % 256;
        // Row 0 with a shift of 3 is the combination that turns 0x2D into 0x30. The loop has a
        // bound, and the check after it catches a search that found nothing.
        if ((sum & 3) == 0 && ((sum & 0x1E) >> 2) == 3)
            break;
    }
    ASSERT_LT(id, 100000u);
    Model.fixed_id = id;
    // The loop above left re-binding on; turned off, so that these 32 packets are data from the
    // start.
    Model.proto_opts[1] = 0;
    start(V202_Cmds, PROTO_CMD_INIT);
    step();
    std::vector<unsigned> channels;
    for (AirPacket &p : run_packets(32))
        channels.push_back(p.channel);
    EXPECT_EQ(channels[28], 0x2Du);  // row 0 entry 14: 0x2D + 3 = 0x30 moved down to 0x2D
    EXPECT_EQ(channels[29], 0x2Du);
    const Ref r = reference(id);
    // Two packets per hop make the 32 packets cover the complete list once.
    for (unsigned k = 0; k < 32; k++)
        EXPECT_EQ(channels[k], r.hops[k / 2]) << k;
}

TEST_F(V202Test, PowerChangeWaitsForTheEndOfTheHopCycle)
{
    Model.fixed_id = 4660;
    Model.tx_power = 7;
    start(V202_Cmds, PROTO_CMD_INIT);
    step();
    run_packets(1);
    // The change comes after the first packet of the cycle, which leaves 31 packets for it to
    // wait.
    Model.tx_power = 1;
    auto power_writes = [](const Frames &frames) {
        unsigned n = 0;
        // Counts two-byte frames writing register 0x06 (0x20 + 0x06) with the amplifier bits 1 and
        // 2 clear, as power 1 needs.
        for (const Bytes &f : frames)
            n += f.size() == 2 && f[0] == 0x26 && (f[1] & 0x06) == 0;
        return n;
    };
    unsigned before = 0;
    // Packets 2 to 31 of the cycle must pass without the new power.
    for (unsigned k = 1; k < 31; k++) {
        Frames spi;
        step(&spi);
        before += power_writes(spi);
    }
    EXPECT_EQ(before, 0u);
    Frames spi;
    step(&spi);  // the 32nd packet closes the cycle
    EXPECT_EQ(power_writes(spi), 1u);
}

TEST_F(V202Test, CommandAnswers)
{
    Model.fixed_id = 123456;
    EXPECT_EQ(V202_Cmds(PROTO_CMD_NUM_CHANNELS), 12);
    EXPECT_EQ(V202_Cmds(PROTO_CMD_DEFAULT_CHANNELS), 6);
    EXPECT_EQ(V202_Cmds(PROTO_CMD_CURRENT_ID), 123456);
    EXPECT_EQ(V202_Cmds(PROTO_CMD_TELEMETRY_STATE), -1);
    EXPECT_EQ(V202_Cmds(PROTO_CMD_AUTOBIND), 0);
    start(V202_Cmds, PROTO_CMD_INIT);
    EXPECT_EQ(V202_Cmds(PROTO_CMD_RESET), 1);
    // Reset alone has to stop the protocol timer; no PROTO_CMD_DEINIT is sent here.
    EXPECT_FALSE(timer_enable & TIMER_ENABLE_MSK);
}

}  // namespace
