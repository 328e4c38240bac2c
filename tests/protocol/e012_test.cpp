#include "protocol/e012_nrf24l01.h"

#include <gtest/gtest.h>

#include <tuple>

#include "tests/protocol/chips/chip_fixture.h"
#include "tests/protocol/chips/rf_frames.h"
#include "tests/protocol/module_fixture.h"

namespace {

using module_test::AirPacket;

// The highest bit of the last byte is set, which is why the set-up is expected to write a preamble
// of 0x55.
const Bytes BIND_ADDRESS = {0x55, 0x42, 0x9C, 0x8F, 0xC9};
constexpr unsigned BIND_CHANNEL = 0x3C;
constexpr unsigned PERIOD = 4525;

struct Identity {
    Bytes tx_addr;
    Bytes rf_chans;
};

Identity ref_identity(uint32_t fixed_id)
{
    uint32_t s = module_test::id_state(fixed_id);
    Identity id;
    for (unsigned k = 0; k < 4; k++)
        id.tx_addr.push_back(static_cast<uint8_t>(s >> (8 * k)));
    s = frsky_ref::lfsr(s, 0);
    id.tx_addr.push_back(static_cast<uint8_t>(s));
    s = frsky_ref::lfsr(s, 0);
    for (unsigned k = 0; k < 4; k++)
        id.rf_chans.push_back(static_cast<uint8_t>(((s >> (8 * k)) & 0xFF) % 50 + 16));
    return id;
}

int32_t scaled(int32_t v, int32_t lo, int32_t hi)
{
    v = v > 10000 ? 10000 : v < -10000 ? -10000 : v;
    // `lo` may be larger than `hi`, which reverses the direction. Truncation favours `lo`: 1 on
    // 0..200 gives 100, but -1 on 200..0 gives 200 - 99 = 101.
    return lo + static_cast<int32_t>(static_cast<int64_t>(v + 10000) * (hi - lo) / 20000);
}

Bytes bind_packet(const Identity &id)
{
    const Bytes &t = id.tx_addr;
    const Bytes &c = id.rf_chans;
    // Carries the hop list and the whole address, between the same first, fourteenth and last
    // bytes that data packets use.
    return {t[1], 0xAA, c[0], c[1], c[2], c[3], t[0], t[1], t[2], t[3], t[4], 0, 0, 0x56, t[2]};
}

Bytes data_packet(const Identity &id, const int32_t *ch)
{
    const Bytes &t = id.tx_addr;
    Bytes p(15, 0);
    p[0] = t[1];
    // The switches count as on only above zero, so a centred channel is off. Channels 4, 6 and 7
    // do not enter the packet.
    p[1] = static_cast<uint8_t>((ch[9] > 0 ? 5 : 1) | (ch[8] > 0 ? 0x10 : 0) | (ch[5] > 0 ? 0x40 : 0));
    p[2] = static_cast<uint8_t>(scaled(ch[0], 200, 0));
    p[3] = static_cast<uint8_t>(scaled(ch[1], 0, 200));
    p[4] = static_cast<uint8_t>(scaled(ch[3], 200, 0));
    p[5] = static_cast<uint8_t>(scaled(ch[2], 0, 200));
    p[6] = 0xAA;
    p[7] = 0x02;
    p[13] = 0x56;
    p[14] = t[2];
    return p;
}

// The HS6200 air frame of `msg` to `addr` with packet id `pid`: address
// last byte first, two guard bytes, the packet control byte, the
// no-acknowledge bit, the whitened payload one bit late, the CRC behind it.
Bytes hs6200_frame(const Bytes &addr, const Bytes &msg, unsigned pid)
{
    Bytes f(addr.rbegin(), addr.rend());
    f.push_back(addr[0]);
    f.push_back(addr[0]);
    const size_t control = f.size();
    // Six bits of length above two bits of packet id: the 15-byte payloads give 0x3C plus the id.
    f.push_back(static_cast<uint8_t>(((msg.size() & 0x3F) << 2) | (pid & 3)));
    // The no-acknowledge bit takes the top of this byte, and the seven bits below it receive the
    // start of the payload.
    f.push_back(0x80);
    uint8_t prev = 0;
    for (size_t i = 0; i < msg.size(); i++) {
        const uint8_t s = msg[i] ^ HS6200_WHITENING[i];
        if (i == 0)
            f.back() |= static_cast<uint8_t>(s >> 1);
        else
            f.push_back(static_cast<uint8_t>((prev << 7) | (s >> 1)));
        prev = s;
    }
    // The last payload bit stands alone at the top, and the CRC fills in from the next bit.
    f.push_back(static_cast<uint8_t>(prev << 7));
    uint16_t crc = ref_crc16(0xFFFF, Bytes(addr.rbegin(), addr.rend()));
    // The CRC leaves out the two guard bytes. It runs over the address, then the control byte and
    // the full bytes after it, and finally the single payload bit left over in the next byte.
    crc = ref_crc16(crc, Bytes(f.begin() + control, f.begin() + control + msg.size() + 1));
    crc = ref_crc16_bits(crc, f[control + msg.size() + 1], 1);
    const uint8_t h = static_cast<uint8_t>(crc >> 8), l = static_cast<uint8_t>(crc);
    f.back() |= static_cast<uint8_t>(h >> 1);
    f.push_back(static_cast<uint8_t>((h << 7) | (l >> 1)));
    f.push_back(static_cast<uint8_t>(l << 7));
    return f;
}

class E012Test : public module_test::NrfFixture {
protected:
    void SetUp() override
    {
        NrfFixture::SetUp();
        Model.protocol = PROTOCOL_E012;
        Model.num_channels = 10;
    }
    // The four bind steps, then the step that takes the own address.
    void expect_bind(const Identity &id)
    {
        EXPECT_EQ(start(E012_Cmds), 500u);
        EXPECT_GT(PROTOCOL_Binding(), 0);
        for (unsigned i = 0; i < 4; i++) {
            SCOPED_TRACE(i);
            module_test::Step s = step();
            EXPECT_EQ(s.delay, PERIOD);
            ASSERT_EQ(s.air.size(), 2u) << "each packet is written twice";
            for (const AirPacket &p : s.air) {
                EXPECT_EQ(p.channel, BIND_CHANNEL);
                EXPECT_EQ(p.bytes, bind_packet(id));
            }
            bind_frames_ = module_test::tx_payloads(s.spi);
        }
        module_test::Step s = step();
        EXPECT_EQ(s.delay, PERIOD);
        EXPECT_TRUE(s.air.empty());
        EXPECT_EQ(PROTOCOL_Binding(), 0);
        // The address register takes the preamble that suits the new address.
        EXPECT_TRUE(module_test::nrf_writes(s.spi, 0x10, Bytes(5, id.tx_addr[4] & 0x80 ? 0x55 : 0xAA)));
    }
    void expect_data(const Identity &id, const int32_t *ch, unsigned count)
    {
        for (unsigned i = 0; i < count; i++) {
            SCOPED_TRACE(i);
            module_test::Step s = step();
            EXPECT_EQ(s.delay, PERIOD);
            ASSERT_EQ(s.air.size(), 2u);
            for (const AirPacket &p : s.air) {
                EXPECT_EQ(p.channel, id.rf_chans[i % 4]);
                EXPECT_EQ(p.bytes, data_packet(id, ch));
            }
            data_frames_ = module_test::tx_payloads(s.spi);
        }
    }
    std::vector<Bytes> bind_frames_, data_frames_;
};

TEST_F(E012Test, BindsOnTheFixedChannelThenHopsOverTheDerivedList)
{
    const int32_t centred[10] = {};
    for (uint32_t fixed_id : {4660u, 987654u}) {
        SCOPED_TRACE(fixed_id);
        Model.fixed_id = fixed_id;
        const Identity id = ref_identity(fixed_id);
        expect_bind(id);
        EXPECT_TRUE(module_test::nrf_writes(setup_spi, 0x10, Bytes(5, 0x55)));
        expect_data(id, centred, 9);
        cmds_(PROTO_CMD_DEINIT);
    }
}

TEST_F(E012Test, HopsStayWithinSixteenToSixtyFive)
{
    // This loop checks the range on the reference derivation alone. The module itself is then
    // compared with it for fixed id 0.
    for (uint32_t fixed_id = 0; fixed_id < 3000; fixed_id += 7)
        for (uint8_t c : ref_identity(fixed_id).rf_chans)
            ASSERT_TRUE(c >= 16 && c <= 65) << fixed_id;
    Model.fixed_id = 0;
    const int32_t centred[10] = {};
    expect_bind(ref_identity(0));
    expect_data(ref_identity(0), centred, 4);
}

TEST_F(E012Test, DataPacketsAtCentredAndExtremeSticks)
{
    // The last row exceeds full travel and must give the same bytes as 10000 and -10000, while 1
    // and -1 test the rounding around centre.
    const int32_t cases[][10] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {10000, -10000, 10000, -10000, 0, 1, 0, 0, 1, 0},
        {-10000, 10000, -10000, 10000, 0, 0, 0, 0, 0, 1},
        {25000, -25000, 1, -1, 0, 1, 0, 0, 1, 1},
    };
    for (uint32_t fixed_id : {4660u, 987654u}) {
        for (const int32_t *ch : cases) {
            SCOPED_TRACE(testing::Message() << "id " << fixed_id << " ail " << ch[0]);
            Model.fixed_id = fixed_id;
            for (unsigned i = 0; i < 10; i++)
                Channels[i] = ch[i];
            const Identity id = ref_identity(fixed_id);
            expect_bind(id);
            expect_data(id, ch, 2);
            cmds_(PROTO_CMD_DEINIT);
        }
    }
}

TEST_F(E012Test, ControlEndsAndSwitchByte)
{
    const struct {
        int32_t v;
        uint8_t throttle, aileron;
    } ends[] = {{-10000, 0, 200}, {10000, 200, 0}};
    for (const auto &e : ends) {
        for (unsigned c : {0u, 2u, 3u})
            Channels[c] = e.v;
        start(E012_Cmds);
        // The four bind steps send eight packets, so the last of these ten is the second copy of
        // the first data packet.
        std::vector<AirPacket> air = run_packets(10);
        ASSERT_EQ(air.size(), 10u);
        EXPECT_EQ(air[9].bytes[5], e.throttle);
        EXPECT_EQ(air[9].bytes[2], e.aileron);
        EXPECT_EQ(air[9].bytes[4], e.aileron);
    }
    const struct {
        bool ch6, ch9, ch10;
        uint8_t byte1;
    } switches[] = {{true, true, false, 0x51}, {false, false, true, 0x05}, {false, false, false, 0x01}};
    for (const auto &s : switches) {
        // The values 0, 1 and -1 test the threshold right at zero. The first row adds 0x40 and
        // 0x10 to the base 0x01, giving 0x51.
        Channels[5] = s.ch6 ? 10000 : -10000;
        Channels[8] = s.ch9 ? 10000 : 0;
        Channels[9] = s.ch10 ? 1 : -1;
        std::vector<AirPacket> air = run_packets(2);
        ASSERT_EQ(air.size(), 2u);
        EXPECT_EQ(air[1].bytes[1], s.byte1);
    }
}

TEST_F(E012Test, AirFramesAreHs6200Frames)
{
    const int32_t ch[10] = {3000, -7000, 10000, -10000, 0, 1, 0, 0, 0, 1};
    for (unsigned i = 0; i < 10; i++)
        Channels[i] = ch[i];
    for (uint32_t fixed_id : {4660u, 987654u}) {
        SCOPED_TRACE(fixed_id);
        Model.fixed_id = fixed_id;
        const Identity id = ref_identity(fixed_id);
        expect_bind(id);
        expect_data(id, ch, 1);
        for (const auto &[frames, addr, msg] : {std::tuple{bind_frames_, BIND_ADDRESS, bind_packet(id)},
                                                std::tuple{data_frames_, id.tx_addr, data_packet(id, ch)}}) {
            ASSERT_EQ(frames.size(), 2u);
            // Five address bytes and two guard bytes come first, so index 7 is the control byte
            // read next for the packet id.
            ASSERT_GT(frames[0].size(), 7u);
            // The packet id runs on from frame to frame.
            const unsigned pid = frames[0][7] & 3;
            EXPECT_EQ(frames[0], hs6200_frame(addr, msg, pid));
            EXPECT_EQ(frames[1], hs6200_frame(addr, msg, (pid + 1) & 3));
        }
        cmds_(PROTO_CMD_DEINIT);
    }
}

TEST_F(E012Test, CommandAnswers)
{
    Model.fixed_id = 123456;
    EXPECT_EQ(E012_Cmds(PROTO_CMD_NUM_CHANNELS), 10);
    EXPECT_EQ(E012_Cmds(PROTO_CMD_DEFAULT_CHANNELS), 10);
    EXPECT_EQ(E012_Cmds(PROTO_CMD_AUTOBIND), 1);
    EXPECT_EQ(E012_Cmds(PROTO_CMD_CURRENT_ID), 123456);
    EXPECT_EQ(E012_Cmds(PROTO_CMD_TELEMETRY_STATE), -1);
    EXPECT_EQ(E012_Cmds(PROTO_CMD_GET_OPTIONS), 0);
    EXPECT_EQ(E012_Cmds(PROTO_CMD_RESET), 1);
    // Starting the module first gives the deinit something to stop, so the timer check after it
    // has a meaning.
    start(E012_Cmds);
    EXPECT_EQ(E012_Cmds(PROTO_CMD_DEINIT), 1);
    EXPECT_FALSE(timer_enable & TIMER_ENABLE_MSK);
}

}  // namespace
