// Flysky: id and hopping sequence, bind and data packets, the channel
// scaling, each "WLToys ext." overlay, the delays and the chip set-up, each
// expectation worked out here from the air format.
#include "protocol/flysky_a7105.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/protocol/module_fixture.h"

namespace {

using module_test::AirPacket;

// These two index Model.proto_opts. The values in the enum below are what the OPT_WLTOYS entry
// holds, with OFF taking the default branch in ref_packet.
enum { OPT_WLTOYS, OPT_TUNE };
enum { OFF, V9X9, V6X6, V912, CX20 };

// The hop rows as digit strings.
const char *const ROWS[8] = {"12345678", "18273645", "41823657", "84136572",
                             "87641532", "76841352", "71628435", "71864352"};

// Ids whose second-lowest hex digit is A to F are moved down by 0x70, so 0xA5 becomes 0x35 and
// 0xF0 becomes 0x80. That digit is the offset subtracted in ref_hops. Held to 9 at most, it leaves
// the lowest channel, 10, at 1 or more.
uint32_t used_id(uint32_t id)
{
    return (id & 0xF0) > 0x90 ? id - 0x70 : id;
}

// The low hex digit of the id picks the row and its direction, the next one shifts the whole
// sequence down. Id 0x13 gives row 3 and offset 1: ROWS[1] is walked backwards, so its last digit,
// 5, comes first as 50 + 80 - 1 = 129. Takes the raw id and folds it itself, so an id already
// folded gives the same result.
Bytes ref_hops(uint32_t raw_id, bool cx20)
{
    const uint32_t id = used_id(raw_id);
    const unsigned row = id & 0x0F, offset = (id & 0xFF) >> 4;
    Bytes h(16);
    for (unsigned i = 0; i < 16; i++) {
        // Each digit yields two neighbouring hops, 80 channels apart: digit 1 gives 10 and 90.
        unsigned c = 10 * (ROWS[row / 2][i / 2] - '0') + (i % 2 ? 80 : 0);
        if (cx20 && c == 10)
            c = 65;
        // The replacement for 160 depends on the offset, which is still subtracted below. Offset 9
        // gives 41 - 9 = 32.
        if (cx20 && c == 160)
            c = offset < 4 ? 55 : offset < 9 ? 45 : 41;
        // Odd rows are filled from the end, which reverses the sequence without a second table.
        h[row % 2 ? 15 - i : i] = static_cast<uint8_t>(c - offset);
    }
    return h;
}

// CRC-32 (reflected 0xEDB88320, start and final inversion), bit by bit.
uint32_t ref_crc32(const void *data, size_t len)
{
    uint32_t crc = 0xFFFFFFFF;
    const uint8_t *p = static_cast<const uint8_t *>(data);
    for (size_t i = 0; i < len; i++) {
        crc ^= p[i];
        for (int k = 0; k < 8; k++)
            crc = (crc >> 1) ^ ((crc & 1) ? 0xEDB88320u : 0);
    }
    return ~crc;
}

// A switch is on only above zero; a channel resting at exactly 0 counts as off.
bool on(unsigned ch)
{
    return Channels[ch] > 0;
}

// The packet the air format gives for the model and Channels; `hop_no` is
// the packet's sequence position, `seq` the "V912" position it carries.
Bytes ref_packet(bool bind, uint32_t id, unsigned hop_no, unsigned seq = 0)
{
    const int variant = Model.proto_opts[OPT_WLTOYS];
    const unsigned n = std::min<unsigned>(Model.num_channels, 12);
    Bytes p(21, 0);
    p[0] = bind ? 0xAA : 0x55;
    for (int i = 0; i < 4; i++)
        p[1 + i] = static_cast<uint8_t>(id >> (8 * i));
    for (unsigned i = 0; i < 8; i++) {
        int v = 0;
        if (i < n) {
            v = Channels[i] * 497 / 10000 + 1497;
            if (variant == CX20 && i == 1)
                v = 3000 - v;
            v = std::max(v, 0);
        }
        module_test::put16(p, 5 + 2 * i, static_cast<unsigned>(v));
    }
    const auto bit = [&](unsigned byte, unsigned b, bool set) {
        if (set)
            p[byte] |= static_cast<uint8_t>(1 << b);
    };
    switch (variant) {
    case V9X9:
        bit(12, 5, on(4));
        bit(10, 6, on(5));
        bit(10, 7, on(6));
        bit(12, 4, on(7));
        break;
    case V6X6:
        p[13] = 0x03;
        p[14] = 0;
        bit(14, 6, on(4));
        bit(14, 7, on(5));
        bit(14, 4, on(6));
        bit(14, 0, on(7));
        bit(13, 7, n > 8 && on(8));
        bit(14, 5, n > 8 && on(8));
        bit(14, 3, n > 9 && on(9));
        bit(14, 2, n > 10 && on(10));
        bit(14, 1, n > 11 && on(11));
        p[15] = 0x10, p[16] = 0x10, p[17] = 0xAA, p[18] = 0xAA, p[19] = 0x60, p[20] = 0x02;
        break;
    case V912: {
        const unsigned values[10] = {20, 49, 64, 73, 73, 73, 73, 73, 73, 73};
        bit(12, 5, true);
        p[13] = 0;
        p[14] = 0;
        bit(14, 7, on(4));
        bit(14, 6, on(5));
        p[15] = 0x27, p[16] = 0x03, p[17] = uint8_t(values[seq]), p[18] = seq == 0 ? 2 : 0;
        p[19] = 0, p[20] = 0;
        break;
    }
    case CX20:
        p[19] = 0;
        p[20] = static_cast<uint8_t>((hop_no << 4) | 0x0A);
        break;
    default: break;
    }
    return p;
}

class FlyskyTest : public module_test::A7105Fixture {
protected:
    // The base set-up runs first so that the protocol chosen here is the one left in Model.
    void SetUp() override
    {
        A7105Fixture::SetUp();
        Model.protocol = PROTOCOL_FLYSKY;
    }
};

TEST_F(FlyskyTest, ReferenceSequencesOfTheAirFormat)
{
    // Guards the test's own restatement with the format's examples.
    EXPECT_EQ(ref_hops(0, false),
              (Bytes{10, 90, 20, 100, 30, 110, 40, 120, 50, 130, 60, 140, 70, 150, 80, 160}));
    EXPECT_EQ(ref_hops(0x13, false),
              (Bytes{129, 49, 119, 39, 139, 59, 109, 29, 149, 69, 99, 19, 159, 79, 89, 9}));
    // 0xA5 is folded to 0x35, so row 5 reads ROWS[2] backwards with offset 3. The first hop is 70
    // + 80 - 3 = 147.
    EXPECT_EQ(ref_hops(0xA5, false),
              (Bytes{147, 67, 127, 47, 137, 57, 107, 27, 97, 17, 157, 77, 87, 7, 117, 37}));
    EXPECT_EQ(ref_hops(0, true),
              (Bytes{65, 90, 20, 100, 30, 110, 40, 120, 50, 130, 60, 140, 70, 150, 80, 55}));
    EXPECT_EQ(ref_crc32("abc", 3), 0x352441C2u);
}

TEST_F(FlyskyTest, FixedIdsHopOverTheirSequenceWithoutBinding)
{
    struct Case {
        uint32_t fixed_id;
        int variant;
    } cases[] = {{0x13, OFF},  {0xA5, OFF},  {0x7E, OFF}, {123456, V9X9},
                 {0x10, CX20}, {0x52, CX20}, {0x91, CX20}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixed_id);
        Model.fixed_id = c.fixed_id;
        Model.proto_opts[OPT_WLTOYS] = static_cast<int16_t>(c.variant);
        EXPECT_EQ(start(FLYSKY_Cmds, PROTO_CMD_INIT), 2400u);
        EXPECT_EQ(PROTOCOL_Binding(), 0);
        // The id in use: 0xA5 is used as 0x35.
        EXPECT_EQ(FLYSKY_Cmds(PROTO_CMD_CURRENT_ID), static_cast<intptr_t>(used_id(c.fixed_id)));
        const Bytes hops = ref_hops(c.fixed_id, c.variant == CX20);
        std::vector<unsigned> delays;
        std::vector<AirPacket> air = run_packets(18, &delays);
        for (unsigned i = 0; i < air.size(); i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(air[i].channel, hops[i % 16]);
            EXPECT_EQ(air[i].bytes, ref_packet(false, used_id(c.fixed_id), i));
        }
        EXPECT_EQ(delays, std::vector<unsigned>(18, c.variant == CX20 ? 3984 : 1510));
        // Stopped, it answers the model's id again (0xA5 as given).
        cmds_(PROTO_CMD_DEINIT);
        EXPECT_EQ(FLYSKY_Cmds(PROTO_CMD_CURRENT_ID), static_cast<intptr_t>(c.fixed_id));
    }
}

TEST_F(FlyskyTest, WithoutFixedIdTheIdComesFromTheRecordsAndThreeBindPacketsGoFirst)
{
    for (int variant : {OFF, CX20}) {
        SCOPED_TRACE(variant);
        Model.fixed_id = 0;
        Model.proto_opts[OPT_WLTOYS] = static_cast<int16_t>(variant);
        Model.num_channels = 4;
        Channels[0] = 10000;
        // The id is a checksum over the whole of Model and Transmitter, so it must be worked out
        // after the last change to Model and before the start. The sum wraps at 32 bits before the
        // remainder is taken.
        const uint32_t id =
            used_id((ref_crc32(&Model, sizeof Model) + ref_crc32(&Transmitter, sizeof Transmitter)) % 999999);
        EXPECT_EQ(start(FLYSKY_Cmds, PROTO_CMD_INIT), 2400u);
        EXPECT_EQ(FLYSKY_Cmds(PROTO_CMD_CURRENT_ID), static_cast<intptr_t>(id));
        // Both windows are two and a half packet delays: 2.5 × 1510 = 3775 and 2.5 × 3984 = 9960.
        // The count is therefore still above zero after two packets and used up by the third.
        const int32_t window = variant == CX20 ? 9960 : 3775;
        EXPECT_EQ(PROTOCOL_Binding(), window);
        const Bytes hops = ref_hops(id, variant == CX20);
        for (unsigned i = 0; i < 5; i++) {
            SCOPED_TRACE(i);
            Step s = step();
            EXPECT_EQ(s.delay, variant == CX20 ? 3984u : 1510u);
            ASSERT_EQ(s.air.size(), 1u);
            const bool bind = i < 3;
            // Bind packets stay on channel 1 but still use up hop positions, so the first data
            // packet goes out on hops[3], not hops[0].
            EXPECT_EQ(s.air[0].channel, bind ? 1u : hops[i]);
            EXPECT_EQ(s.air[0].bytes, ref_packet(bind, id, i));
            EXPECT_EQ(PROTOCOL_Binding() != 0, i < 2);
        }
        cmds_(PROTO_CMD_DEINIT);
    }
}

TEST_F(FlyskyTest, TheBindCommandBindsWithAFixedIdToo)
{
    Model.fixed_id = 0x13;
    start(FLYSKY_Cmds, PROTO_CMD_BIND);
    EXPECT_EQ(PROTOCOL_Binding(), 3775);
    std::vector<AirPacket> air = run_packets(4);
    for (unsigned i = 0; i < 3; i++)
        EXPECT_EQ(air[i].bytes, ref_packet(true, 0x13, i));
    // The hop position has moved on during the three bind packets here as well.
    EXPECT_EQ(air[3].channel, ref_hops(0x13, false)[3]);
    EXPECT_EQ(PROTOCOL_Binding(), 0);
}

TEST_F(FlyskyTest, ChannelScaling)
{
    // Channel 6 is expected as 0 because the model below has six channels, 0 to 5. The CX20 rows
    // show channel 1 mirrored, 3000 - 1994 = 1006, while channel 0 is left alone.
    struct Case {
        int variant;
        unsigned ch;
        int32_t value;
        unsigned sent;
    } cases[] = {
        {OFF, 0, 10000, 1994},  {OFF, 0, -10000, 1000}, {OFF, 0, 0, 1497},      {OFF, 2, 15000, 2242},
        {OFF, 3, -15000, 752},  {OFF, 6, 10000, 0},     {CX20, 1, 10000, 1006}, {CX20, 1, -10000, 2000},
        {CX20, 0, 10000, 1994}, {CX20, 1, 32767, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.variant << " ch" << c.ch << " " << c.value);
        Model.fixed_id = 4321;
        Model.num_channels = 6;
        Model.proto_opts[OPT_WLTOYS] = static_cast<int16_t>(c.variant);
        // Clears the value left by the case before, since the whole packet is compared below.
        for (unsigned i = 0; i < NUM_OUT_CHANNELS; i++)
            Channels[i] = 0;
        Channels[c.ch] = c.value;
        start(FLYSKY_Cmds, PROTO_CMD_INIT);
        std::vector<AirPacket> air = run_packets(1);
        ASSERT_EQ(air.size(), 1u);
        // Joins the two bytes of the slot, low byte first.
        EXPECT_EQ(air[0].bytes[5 + 2 * c.ch] | air[0].bytes[6 + 2 * c.ch] << 8, c.sent);
        EXPECT_EQ(air[0].bytes, ref_packet(false, used_id(4321), 0));
        cmds_(PROTO_CMD_DEINIT);
    }
    // +100 % as the bytes 0xCA, 0x07.
    Channels[0] = 10000;
    Model.proto_opts[OPT_WLTOYS] = OFF;
    start(FLYSKY_Cmds, PROTO_CMD_INIT);
    std::vector<AirPacket> air = run_packets(1);
    EXPECT_EQ(air[0].bytes[5], 0xCA);
    EXPECT_EQ(air[0].bytes[6], 0x07);
}

// V912 has its own test because its packets depend on a position that outlives a run. The three
// channel counts reach both sides of the n > 8 to n > 11 conditions in ref_packet.
TEST_F(FlyskyTest, EachWlToysOverlayOnDataAndBindPackets)
{
    // Channel patterns: all off, all on, alternating, and the upper ones.
    const std::vector<std::vector<int32_t>> patterns = {
        std::vector<int32_t>(12, -5000),
        std::vector<int32_t>(12, 7000),
        {1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1},
        {0, 0, 0, 0, 0, 0, 0, 0, 9000, 9000, 9000, 9000},
        {0, 0, 0, 0, 10000, 0, 10000, 0, 0, 10000, 0, 10000},
    };
    for (int variant : {V9X9, V6X6, CX20}) {
        for (unsigned num : {8u, 10u, 12u}) {
            for (size_t k = 0; k < patterns.size(); k++) {
                SCOPED_TRACE(testing::Message()
                             << "variant " << variant << " channels " << num << " pattern " << k);
                Model.fixed_id = 0;  // bind packets first
                Model.num_channels = static_cast<uint8_t>(num);
                Model.proto_opts[OPT_WLTOYS] = static_cast<int16_t>(variant);
                for (unsigned i = 0; i < 12; i++)
                    Channels[i] = patterns[k][i];
                // Channel count and overlay are part of Model, so the id differs between
                // combinations and has to be computed anew in each round. Channels lies outside
                // Model and does not affect it.
                const uint32_t id = used_id(
                    (ref_crc32(&Model, sizeof Model) + ref_crc32(&Transmitter, sizeof Transmitter)) % 999999);
                start(FLYSKY_Cmds, PROTO_CMD_INIT);
                // Three bind packets and two data packets, so the overlay is checked on both
                // kinds.
                std::vector<AirPacket> air = run_packets(5);
                for (unsigned i = 0; i < air.size(); i++)
                    EXPECT_EQ(air[i].bytes, ref_packet(i < 3, id, i)) << i;
                cmds_(PROTO_CMD_DEINIT);
            }
        }
    }
}

TEST_F(FlyskyTest, V912SequenceRunsOnAcrossRestarts)
{
    Model.fixed_id = 0x13;
    Model.proto_opts[OPT_WLTOYS] = V912;
    Channels[4] = 100;
    Channels[5] = 100;
    start(FLYSKY_Cmds, PROTO_CMD_INIT);
    std::vector<AirPacket> air = run_packets(12);
    // The position runs on from earlier runs in this program: find it.
    unsigned first = 10;
    for (unsigned i = 0; i < 10; i++)
        if (air[i].bytes[17] == 20)
            first = i;
    ASSERT_LT(first, 10u);
    // If packet 3 carries the 20, packet 0 was at position 7, as (7 + 3) % 10 = 0. The outer
    // remainder turns 10 into 0 when packet 0 itself has it.
    const unsigned seq0 = (10 - first) % 10;  // position of packet 0
    for (unsigned i = 0; i < air.size(); i++)
        EXPECT_EQ(air[i].bytes, ref_packet(false, 0x13, i, (seq0 + i) % 10)) << i;
    // A restart goes on from the position reached.
    cmds_(PROTO_CMD_DEINIT);
    Channels[5] = -100;
    // Starting with the bind command shows that bind packets take their turn in the sequence too.
    // The first run used 12 positions, hence seq0 + 12.
    start(FLYSKY_Cmds, PROTO_CMD_BIND);
    air = run_packets(11);
    for (unsigned i = 0; i < air.size(); i++)
        EXPECT_EQ(air[i].bytes, ref_packet(i < 3, 0x13, i, (seq0 + 12 + i) % 10)) << i;
}

TEST_F(FlyskyTest, PowerAndTrimFollowTheModelAfterDataPackets)
{
    Model.fixed_id = 77;
    Model.tx_power = 2;
    Model.proto_opts[OPT_TUNE] = -300;
    start(FLYSKY_Cmds, PROTO_CMD_INIT);
    const std::vector<Bytes> tail(setup_spi.end() - 4, setup_spi.end());
    EXPECT_EQ(tail, (std::vector<Bytes>{{0x28, 0x02}, {0x11, 0x4A}, {0x12, 0xFD}, {0x13, 0x9A}}));
    step();
    std::vector<Bytes> spi = take_spi();
    EXPECT_EQ(spi.size(), 3u);  // FIFO, channel, transmit
    Model.tx_power = 6;
    Model.proto_opts[OPT_TUNE] = 250;  // 250 × 2048 / 1000 = 512
    step();
    spi = take_spi();
    ASSERT_EQ(spi.size(), 7u);
    EXPECT_EQ(std::vector<Bytes>(spi.begin() + 3, spi.end()),
              (std::vector<Bytes>{{0x28, 0x1F}, {0x11, 0x4B}, {0x12, 0x02}, {0x13, 0x00}}));
    EXPECT_EQ(spi[1], (Bytes{0x0F, ref_hops(77, false)[1]}));
    EXPECT_EQ(spi[2], Bytes{0xD0});
}

// Builds the SPI frames in the exact order expected, as the test compares the whole list. A frame
// is an address followed by data, or one byte for a strobe or a read.
std::vector<Bytes> expected_setup(bool cx20, unsigned power_reg)
{
    // 0x00..0x32, -1 not written.
    int regs[0x33] = {-1,   0x42, 0x00, 0x14, 0x00, -1,   -1,   0x00, 0x00, 0x00, 0x00, 0x01, 0x21,
                      0x05, 0x00, 0x50, 0x9E, 0x4B, 0x00, 0x02, 0x16, 0x2B, 0x12, 0x00, 0x62, 0x80,
                      0x80, 0x00, 0x0A, 0x32, 0xC3, 0x0F, 0x13, 0xC3, 0x00, -1,   0x00, 0x00, 0x3B,
                      0x00, 0x17, 0x47, 0x80, 0x03, 0x01, 0x45, 0x18, 0x00, 0x01, 0x0F, -1};
    if (cx20) {
        regs[0x0E] = 0x01;
        regs[0x1F] = 0x1F;
        regs[0x20] = 0x1E;
    }
    // The chip id is sent ahead of the register table, which is why entry 0x06 in the table is
    // marked as not written.
    std::vector<Bytes> f = {{0x06, 0x54, 0x75, 0xC5, 0x2A}};
    for (unsigned r = 0; r < 0x33; r++)
        if (regs[r] >= 0)
            f.push_back({uint8_t(r), uint8_t(regs[r])});
    f.push_back({0xA0});
    // Each calibration writes register 0x02 and then reads it back until it is done. Reads carry
    // 0x40 on top of the address, so 0x42 reads 0x02, 0x62 reads 0x22 and 0x65 reads 0x25.
    f.insert(f.end(), {{0x02, 0x01}, {0x42}, {0x42}, {0x62}, {0x24, 0x13}, {0x26, 0x3B}});
    // The second kind of calibration is done twice, once with channel register 0x0F at 0x00 and
    // once at 0xA0.
    f.insert(f.end(), {{0x0F, 0x00}, {0x02, 0x02}, {0x42}, {0x42}, {0x65}});
    f.insert(f.end(), {{0x0F, 0xA0}, {0x02, 0x02}, {0x42}, {0x42}, {0x65}});
    f.insert(f.end(), {{0x25, 0x08}, {0x0B, 0x33}, {0x0C, 0x31}, {0x28, uint8_t(power_reg)}, {0xA0}});
    // Power goes out a second time here, followed by the trim, so these four frames are the tail
    // that the power and trim test picks out.
    f.insert(f.end(), {{0x28, uint8_t(power_reg)}, {0x11, 0x4B}, {0x12, 0x00}, {0x13, 0x02}});
    return f;
}

TEST_F(FlyskyTest, ChipSetUpWritesTheRegisterTableAndCalibrates)
{
    for (bool cx20 : {false, true}) {
        SCOPED_TRACE(cx20);
        Model.fixed_id = 5;
        Model.tx_power = 5;
        Model.proto_opts[OPT_WLTOYS] = cx20 ? CX20 : OFF;
        start(FLYSKY_Cmds, PROTO_CMD_INIT);
        // Power level 5 in the model corresponds to register value 0x17.
        EXPECT_EQ(setup_spi, expected_setup(cx20, 0x17));
        cmds_(PROTO_CMD_DEINIT);
    }
}

TEST_F(FlyskyTest, CalibrationTimeOutResetsTheChipAndSetsItUpAgain)
{
    Model.fixed_id = 5;
    module_test::SlowCalibration slow(700);
    start(FLYSKY_Cmds, PROTO_CMD_INIT);
    EXPECT_GE(setup_ms, 500u);
    const Bytes id = {0x06, 0x54, 0x75, 0xC5, 0x2A};
    EXPECT_EQ(std::count(setup_spi.begin(), setup_spi.end(), id), 2);
    std::vector<AirPacket> air = run_packets(1);
    EXPECT_EQ(air[0].bytes, ref_packet(false, 5, 0));
}

TEST_F(FlyskyTest, AnswersOfTheHandler)
{
    // Binding by itself is reported only while no fixed id is set, matching the bind packets seen
    // after INIT in the tests above.
    Model.fixed_id = 0;
    EXPECT_EQ(FLYSKY_Cmds(PROTO_CMD_AUTOBIND), 1);
    Model.fixed_id = 9;
    EXPECT_EQ(FLYSKY_Cmds(PROTO_CMD_AUTOBIND), 0);
    EXPECT_EQ(FLYSKY_Cmds(PROTO_CMD_NUM_CHANNELS), 12);
    EXPECT_EQ(FLYSKY_Cmds(PROTO_CMD_DEFAULT_CHANNELS), 8);
    EXPECT_EQ(FLYSKY_Cmds(PROTO_CMD_TELEMETRY_STATE), -1);
    EXPECT_NE(FLYSKY_Cmds(PROTO_CMD_GET_OPTIONS), 0);
    start(FLYSKY_Cmds, PROTO_CMD_INIT);
    EXPECT_EQ(FLYSKY_Cmds(PROTO_CMD_RESET), 1);
    // A reset must also leave the timer off, so that no further packet step is due.
    EXPECT_FALSE(timer_enable & TIMER_ENABLE_MSK);
}

}  // namespace
