/*
 * Checks the YD717 protocol driver by running it step by step on a simulated nRF24L01 and
 * comparing its radio packets and SPI register writes with values worked out independently here.
 * The free functions form that reference: address, bind packet and data packet for a given format,
 * fixed id and channel values. The fixture sets the protocol options and plays the receiver's
 * acknowledgements. A test sets options, id and channels first, then calls start(), then steps,
 * and mostly ends with PROTO_CMD_DEINIT so that the next pass can start again.
 */
#include "protocol/yd717_nrf24l01.h"

#include <gtest/gtest.h>

#include "tests/protocol/module_fixture.h"

namespace {

using module_test::AirPacket;

// The values go unchanged into proto_opts[0], so their order is part of what is tested.
enum { YD717, SKY_WLKR, XINXUN, NI_HUI, SYMAX4 };
// Bind packets are expected here too, not just data: expect_packet() checks both kinds against it.
constexpr unsigned DATA_CHANNEL = 0x3C;

Bytes ref_address(uint32_t fixed_id)
{
    const uint32_t s = module_test::id_state(fixed_id);
    // Most significant byte first; the fifth byte is the same for every id.
    return {static_cast<uint8_t>(s >> 24), static_cast<uint8_t>(s >> 16), static_cast<uint8_t>(s >> 8),
            static_cast<uint8_t>(s), 0xC1};
}

Bytes bind_address(int format)
{
    const uint8_t b = format == SYMAX4 ? 0x60 : format == NI_HUI ? 0x64 : 0x65;
    return Bytes(5, b);
}

unsigned conv(int32_t v)
{
    // Clamped before scaling, so 20000 gives the same byte as 10000.
    v = v > 10000 ? 10000 : v < -10000 ? -10000 : v;
    // Maps -10000..10000 to 0..255. The division truncates toward zero: -10000 gives (-255 + 256)
    // >> 1 = 0, -9999 gives (-254 + 256) >> 1 = 1, 0 gives 128 and 10000 gives 511 >> 1 = 255.
    return static_cast<unsigned>((v * 255 / 10000 + 256) >> 1);
}

// The payload with the check byte of every format but YD717.
Bytes framed(Bytes p, int format)
{
    if (format != YD717) {
        unsigned sum = 0;
        for (uint8_t b : p)
            sum += b;
        // The complement makes the low byte of the whole packet's sum 0xFF: bytes adding up to
        // 0x2BC get 0x43, and 0xBC + 0x43 = 0xFF. The packet grows from 8 to 9 bytes.
        p.push_back(static_cast<uint8_t>(~sum));
    }
    return p;
}

Bytes bind_packet(const Bytes &addr, int format)
{
    // Carries the first four address bytes; the constant fifth one is left out.
    return framed({addr[0], addr[1], addr[2], addr[3], 0x56, 0xAA,
                   static_cast<uint8_t>(format == NI_HUI ? 0x00 : 0x32), 0x00},
                  format);
}

unsigned flags_of(const int32_t *ch)
{
    // A switch counts as on strictly above 0, so 0 and -1 both leave its bits clear. Channels 5
    // and 7 on give 0x80 | 0x20 = 0xA0.
    return (ch[4] > 0 ? 0x0Fu : 0) | (ch[5] > 0 ? 0x80u : 0) | (ch[6] > 0 ? 0x40u : 0) |
           (ch[7] > 0 ? 0x20u : 0) | (ch[8] > 0 ? 0x10u : 0);
}

Bytes data_packet(const int32_t *ch, int format)
{
    const unsigned a = conv(ch[0]), e = conv(ch[1]), t = conv(ch[2]), r = conv(ch[3]);
    // XINXUN alone sends the rudder unreversed: at centre 128 instead of 127. The rudder trim
    // below stays reversed for that format as well.
    const unsigned rudder = format == XINXUN ? r : 255 - r;
    // Trims are the stick bytes halved, so they stay within 0..127. At centre the elevator gives
    // 128 >> 1 = 64, the two reversed ones 127 >> 1 = 63.
    const unsigned rudder_trim = (255 - r) >> 1, elevator_trim = e >> 1, aileron_trim = (255 - a) >> 1;
    Bytes p(8);
    p[0] = static_cast<uint8_t>(t);
    p[1] = static_cast<uint8_t>(rudder);
    p[3] = static_cast<uint8_t>(e);
    p[4] = static_cast<uint8_t>(255 - a);
    p[7] = static_cast<uint8_t>(flags_of(ch));
    // The formats differ in which trim goes to bytes 2, 5 and 6. Centred sticks show this only
    // through the elevator's 64, in byte 2 for YD717 and byte 5 otherwise; the extreme-stick test
    // separates the other two.
    const unsigned trims_yd717[3] = {elevator_trim, aileron_trim, rudder_trim};
    const unsigned trims_other[3] = {rudder_trim, elevator_trim, aileron_trim};
    const unsigned *trims = format == YD717 ? trims_yd717 : trims_other;
    p[2] = static_cast<uint8_t>(trims[0]);
    p[5] = static_cast<uint8_t>(trims[1]);
    p[6] = static_cast<uint8_t>(trims[2]);
    return framed(p, format);
}

class Yd717Test : public module_test::NrfFixture {
protected:
    void SetUp() override
    {
        NrfFixture::SetUp();
        Model.protocol = PROTOCOL_YD717;
    }
    void options(int format, bool no_ack)
    {
        Model.proto_opts[0] = static_cast<int16_t>(format);
        Model.proto_opts[1] = no_ack ? 1 : 0;
    }
    static bool addresses(const std::vector<Bytes> &spi, const Bytes &addr)
    {
        // On the nRF24L01, 0x0A is the receive address of pipe 0 and 0x10 the transmit address.
        // Acknowledgements come back on pipe 0, so both must hold the same address.
        return module_test::nrf_writes(spi, 0x0A, addr) && module_test::nrf_writes(spi, 0x10, addr);
    }
    static void expect_packet(const module_test::Step &s, const Bytes &bytes)
    {
        EXPECT_EQ(s.delay, 1000u);
        // Guards the indexing below. A failed ASSERT leaves just this helper, and the calling test
        // goes on.
        ASSERT_EQ(s.air.size(), 1u);
        EXPECT_EQ(s.air[0].channel, DATA_CHANNEL);
        EXPECT_EQ(s.air[0].bytes, bytes);
    }
    // Six bind packets from the bind address, then the first data packet
    // from the module's own (acknowledged with `acknowledged`).
    void expect_bind_round(const Bytes &addr, int format, const Bytes &data, bool acknowledged = false)
    {
        // The address change and the first bind packet belong to the same step, so the loop below
        // covers the other five.
        module_test::Step s = step();
        EXPECT_TRUE(addresses(s.spi, bind_address(format)));
        expect_packet(s, bind_packet(addr, format));
        for (unsigned i = 0; i < 5; i++) {
            SCOPED_TRACE(i);
            s = step();
            expect_packet(s, bind_packet(addr, format));
            EXPECT_EQ(PROTOCOL_Binding(), -1);
        }
        // Must be queued before the step that sends the data packet, since it answers the next
        // transmission.
        if (acknowledged)
            acknowledge_next();
        s = step();
        EXPECT_TRUE(addresses(s.spi, addr));
        expect_packet(s, data);
    }
    // The packet sent next is acknowledged (by a receiver the test plays).
    static void acknowledge_next()
    {
        const uint8_t empty[1] = {};
        ASSERT_TRUE(AIR_QueueRx(MODULE_NRF24L01, empty, 1));
    }
    void expect_bound_step()
    {
        // The step after an acknowledged data packet sends nothing; it is where binding is seen to
        // end.
        module_test::Step s = step();
        EXPECT_EQ(s.delay, 1000u);
        EXPECT_TRUE(s.air.empty());
        EXPECT_EQ(PROTOCOL_Binding(), 0);
    }
};

TEST_F(Yd717Test, WithoutAcknowledgementEveryFormatBindsFirst)
{
    const int32_t centred[9] = {};
    for (int format : {YD717, SKY_WLKR, XINXUN, NI_HUI, SYMAX4}) {
        for (uint32_t fixed_id : {4660u, 987654u}) {
            SCOPED_TRACE(testing::Message() << "format " << format << " id " << fixed_id);
            options(format, true);
            Model.fixed_id = fixed_id;
            const Bytes addr = ref_address(fixed_id);
            EXPECT_EQ(start(YD717_Cmds), 500u);
            EXPECT_EQ(PROTOCOL_Binding(), -1);
            // Setup writes the module's own address even though binding follows; the first step
            // then replaces it with the bind address.
            EXPECT_TRUE(addresses(setup_spi, addr));
            // Register 0x01 enables automatic acknowledgement per pipe: 0x00 turns it off here,
            // 0x3F in the next test turns it on for all six pipes.
            EXPECT_TRUE(module_test::nrf_writes(setup_spi, 0x01, {0x00}));
            expect_bind_round(addr, format, data_packet(centred, format));
            expect_bound_step();
            for (unsigned i = 0; i < 3; i++)
                expect_packet(step(), data_packet(centred, format));
            cmds_(PROTO_CMD_DEINIT);
        }
    }
}

TEST_F(Yd717Test, AcknowledgedDataSkipsBinding)
{
    // Acknowledged, or in the echo build (no chip) whose status reads 0xFF:
    // not "retries exhausted".
    const int32_t centred[9] = {};
    for (bool echo : {false, true})
        for (uint32_t fixed_id : {4660u, 987654u}) {
            SCOPED_TRACE(testing::Message() << "echo " << echo << " id " << fixed_id);
            options(SKY_WLKR, false);
            Model.fixed_id = fixed_id;
            AIR_SetChipsAnswer(!echo);
            start(YD717_Cmds);
            if (!echo)
                acknowledge_next();
            EXPECT_TRUE(module_test::nrf_writes(setup_spi, 0x01, {0x3F}));
            module_test::Step s = step();
            // The size check keeps the negative test from passing merely because no SPI traffic
            // was recorded.
            EXPECT_TRUE(s.spi.size() > 0 && !addresses(s.spi, bind_address(SKY_WLKR)));
            expect_packet(s, data_packet(centred, SKY_WLKR));
            expect_bound_step();
            expect_packet(step(), data_packet(centred, SKY_WLKR));
            cmds_(PROTO_CMD_DEINIT);
        }
}

TEST_F(Yd717Test, ExhaustedRetriesFallBackToBindingUntilAcknowledged)
{
    const int32_t centred[9] = {};
    Model.fixed_id = 4660;
    const Bytes addr = ref_address(4660);
    // One format without and one with the check byte, each with its own bind address.
    for (int format : {YD717, NI_HUI}) {
        SCOPED_TRACE(format);
        options(format, false);
        // Nothing acknowledges: the retries run out (MAX_RT, no TX_DS).
        start(YD717_Cmds);
        expect_packet(step(), data_packet(centred, format));
        expect_bind_round(addr, format, data_packet(centred, format));
        // Still no acknowledgement: another bind round, whose data packet
        // is acknowledged (TX_DS).
        expect_bind_round(addr, format, data_packet(centred, format), true);
        expect_bound_step();
        expect_packet(step(), data_packet(centred, format));
        cmds_(PROTO_CMD_DEINIT);
    }
}

TEST_F(Yd717Test, DataPacketsAtCentredAndExtremeSticksInEveryFormat)
{
    // The last row goes out of range and just inside it: 20000, -20000, 9999, -9999 convert to
    // 255, 0, 255, 1, and its switches give 0x40 | 0x10 = 0x50.
    const int32_t cases[][9] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0},
        {10000, -10000, 10000, -10000, 1, 1, 1, 1, 1},
        {-10000, 10000, -10000, 10000, 0, 1, 0, 1, 0},
        {20000, -20000, 9999, -9999, -1, 0, 1, 0, 1},
    };
    for (int format : {YD717, SKY_WLKR, XINXUN, NI_HUI, SYMAX4}) {
        for (uint32_t fixed_id : {4660u, 987654u}) {
            for (const int32_t *ch : cases) {
                SCOPED_TRACE(testing::Message()
                             << "format " << format << " id " << fixed_id << " ail " << ch[0]);
                options(format, true);
                Model.fixed_id = fixed_id;
                for (unsigned i = 0; i < 9; i++)
                    Channels[i] = ch[i];
                start(YD717_Cmds);
                std::vector<AirPacket> air = run_packets(8);
                ASSERT_EQ(air.size(), 8u);
                EXPECT_EQ(air[0].bytes, bind_packet(ref_address(fixed_id), format));
                // Packets 0 to 5 are bind packets, 6 is the first data packet. The silent step
                // after it adds no entry, so 7 is the next data packet.
                EXPECT_EQ(air[6].bytes, data_packet(ch, format));
                EXPECT_EQ(air[7].bytes, data_packet(ch, format));
                cmds_(PROTO_CMD_DEINIT);
            }
        }
    }
}

TEST_F(Yd717Test, ControlAndCheckByteEnds)
{
    // Channels -100 %, 0, +100 % give 0, 128, 255 (throttle, byte 0); the
    // aileron (byte 4) is sent as 255, 127, 0.
    const struct {
        int32_t v;
        uint8_t throttle, aileron;
    } cases[] = {{-10000, 0, 255}, {0, 128, 127}, {10000, 255, 0}};
    // With acknowledgements on, the first packet after start() is already data, so one packet per
    // case is enough.
    options(SKY_WLKR, false);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.v);
        Channels[0] = c.v;
        Channels[2] = c.v;
        start(YD717_Cmds);
        std::vector<AirPacket> air = run_packets(1);
        ASSERT_EQ(air.size(), 1u);
        ASSERT_EQ(air[0].bytes.size(), 9u);
        EXPECT_EQ(air[0].bytes[0], c.throttle);
        EXPECT_EQ(air[0].bytes[4], c.aileron);
        unsigned sum = 0;
        for (unsigned i = 0; i < 9; i++)
            sum += air[0].bytes[i];
        EXPECT_EQ(sum & 0xFF, 0xFFu) << "the check byte completes the sum to 0xFF";
        cmds_(PROTO_CMD_DEINIT);
    }
}

TEST_F(Yd717Test, SwitchFlagsFollowTheirChannelsBothWays)
{
    options(YD717, false);
    // A receiver that binds, then acknowledges every packet.
    ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_BIND, PROTOCOL_YD717));
    start(YD717_Cmds);
    // The limit of 20 steps turns a bind that does not complete into a failed assertion instead of
    // an endless loop.
    for (unsigned i = 0; i < 20 && !(AIR_ReceiverBound() && PROTOCOL_Binding() == 0); i++)
        step();
    ASSERT_TRUE(AIR_ReceiverBound());
    step();
    const struct {
        unsigned channel;
        uint8_t flag;
    } cases[] = {{4, 0x0F}, {5, 0x80}, {6, 0x40}, {7, 0x20}, {8, 0x10}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.channel);
        Channels[c.channel] = 10000;
        std::vector<AirPacket> air = run_packets(1);
        ASSERT_EQ(air.size(), 1u);
        // Compares the whole byte, so a bit set by another channel fails too. This needs the other
        // switch channels at 0, hence the reset after each case.
        EXPECT_EQ(air[0].bytes[7], c.flag);
        Channels[c.channel] = 0;
        air = run_packets(1);
        ASSERT_EQ(air.size(), 1u);
        EXPECT_EQ(air[0].bytes[7], 0);
    }
}

TEST_F(Yd717Test, CommandAnswers)
{
    Model.fixed_id = 123456;
    EXPECT_EQ(YD717_Cmds(PROTO_CMD_NUM_CHANNELS), 9);
    EXPECT_EQ(YD717_Cmds(PROTO_CMD_DEFAULT_CHANNELS), 5);
    EXPECT_EQ(YD717_Cmds(PROTO_CMD_AUTOBIND), 1);
    EXPECT_EQ(YD717_Cmds(PROTO_CMD_CURRENT_ID), 123456);
    EXPECT_EQ(YD717_Cmds(PROTO_CMD_TELEMETRY_STATE), -1);
    // The answer is a pointer carried in the integer return value.
    auto table = reinterpret_cast<const char *const *>(YD717_Cmds(PROTO_CMD_GET_OPTIONS));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(PROTOCOL_NumOptions(table), 2u);
    EXPECT_EQ(YD717_Cmds(PROTO_CMD_RESET), 1);
    start(YD717_Cmds);
    EXPECT_EQ(YD717_Cmds(PROTO_CMD_DEINIT), 1);
    // The timer must be off after DEINIT, or the driver's callback could still run.
    EXPECT_FALSE(timer_enable & TIMER_ENABLE_MSK);
}

}  // namespace
