// J6Pro and Joysway: identities, the J6Pro bind handshake (silent and
// answered), data packets and their channel sequences; expectations worked
// out here from the air format.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/misc.h"
#include "engine/mixer.h"
#include "platform/air/chip_models.h"
#include "platform/sim/radio_capture.h"
#include "tests/protocol/chips/chip_fixture.h"
#include "tests/protocol/protocol_fixture.h"

namespace {

// The manufacturer id the CYRF6936 model reads out.
const uint8_t *mfg()
{
    AirLink link{};
    AIR_CYRF6936_MODEL.link(&link);
    return link.mfg_id;
}

class J6proTest : public ProtocolClockTest {
protected:
    void SetUp() override
    {
        ProtocolClockTest::SetUp();
        for (auto &c : Channels)
            c = 0;
        AIR_SetChipsAnswer(true);  // the chip model, answering as the chip would
    }
    void TearDown() override
    {
        AIR_Reset();
        ProtocolClockTest::TearDown();
    }
    void start(bool bind, uint32_t fixed_id = 0)
    {
        Model.protocol = PROTOCOL_J6PRO;
        Model.fixed_id = fixed_id;
        PROTOCOL_Init(1);
        if (bind)
            PROTOCOL_Bind();
        SIM_TakeAirEntries();
        SIM_TakeSpiFrames();
    }
    std::vector<SimAirEntry> run(uint32_t ms)
    {
        advance(ms);
        return SIM_TakeAirEntries();
    }
    static Bytes identity(uint32_t fixed_id)
    {
        Bytes id(mfg(), mfg() + 6);
        for (int i = 0; i < 4; i++)
            id[i] ^= uint8_t(fixed_id >> (8 * i));
        return id;
    }
};

TEST_F(J6proTest, DataPacketsScaleEightChannelsAndGoOutFourTimes)
{
    // Covers both ends, both overshoots and the steps next to zero; -1 and 1 both scale to 512
    // because the division drops the fraction.
    const int32_t values[8] = {-10000, 0, 10000, 15000, -15000, 5000, -1, 1};
    for (unsigned i = 0; i < 8; i++)
        Channels[i] = values[i];
    start(false);
    EXPECT_TRUE(run(2399).empty());
    // Together with the 2399 before it this ends exactly at 26950, the time of the fifth packet;
    // the packets fall at 2400, 5950, 9500, 13050 and 26950.
    const auto air = run(1 + 3 * 3550 + 13900);
    ASSERT_EQ(air.size(), 5u);
    Bytes p = {0xAA};
    uint32_t upper = 0;
    for (unsigned i = 0; i < 8; i++) {
        const int32_t v = std::clamp(values[i] * 512 / 10000 + 512, 0, 1023);
        p.push_back(uint8_t(v));
        // Two top bits per channel, the first channel lowest. The values 0, 512, 1023, 1023, 0,
        // 768, 512, 512 give 0xACF8, so the last three bytes are F8 AC 00.
        upper |= uint32_t(v >> 8) << (2 * i);
    }
    for (int i = 0; i < 4; i++)
        p.push_back(0xFF);
    p.push_back(uint8_t(upper));
    p.push_back(uint8_t(upper >> 8));
    p.push_back(uint8_t(upper >> 16));
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 0);  // 512: low byte 0, top bits 2
    EXPECT_EQ(p[3], 0xFF);
    // Three short gaps separate the four copies; the long one leads to the next group, which
    // repeats the same bytes because the channels have not moved.
    const uint32_t gaps[4] = {3550, 3550, 3550, 13900};
    for (size_t i = 0; i < air.size(); i++) {
        EXPECT_EQ(air[i].bytes, p) << "copy " << i;
        if (i) {
            EXPECT_EQ(air[i].ms - air[i - 1].ms, gaps[i - 1]);
        }
    }
    EXPECT_EQ(air[3].channel, air[0].channel);  // the fourth copy on the first channel again
    EXPECT_NE(air[1].channel, air[0].channel);
    EXPECT_EQ(PROTOCOL_Binding(), 0);
}

TEST_F(J6proTest, DataSetUpDerivesTheCodeAndSeedFromTheIdentity)
{
    for (uint32_t fixed : {0u, 0x01020304u}) {
        start(false, fixed);
        run(2400);
        const Bytes id = identity(fixed);
        std::vector<Bytes> sop, seed_lo, seed_hi;
        for (const SimSpiFrame &f : SIM_TakeSpiFrames()) {
            // A nine-byte frame is the command and an eight-byte code; 0x80 is the chip's write
            // bit, so reads of the same register are not collected.
            if (f.bytes.size() == 9 && f.bytes[0] == (0x80 | 0x22))
                sop.push_back(Bytes(f.bytes.begin() + 1, f.bytes.end()));
            if (f.bytes.size() == 2 && f.bytes[0] == (0x80 | 0x15))
                seed_lo.push_back({f.bytes[1]});
            if (f.bytes.size() == 2 && f.bytes[0] == (0x80 | 0x16))
                seed_hi.push_back({f.bytes[1]});
        }
        ASSERT_EQ(sop.size(), 1u);
        // The sum is cut to a byte before the modulo, and that changes the row: for fixed id 0 it
        // is 500, cut to 244, giving row 16, while 500 % 19 would give 6. Fixed id 0x01020304
        // gives 246 and row 18.
        const unsigned row = uint8_t(id[0] + id[1] + id[2] + id[3] - id[5]) % 19;
        // Rows 11..18 are rows 0..7 with the halves exchanged; check the row through its relation to
        // the DOVE codes it is built from.
        constexpr uint8_t dove_first_bytes[10] = {0x3C, 0x9B, 0xEF, 0x66, 0x5C, 0x5A, 0xA1, 0xB9, 0xDF, 0x97};
        const uint8_t first = row < 10 ? dove_first_bytes[row] : row == 10 ? 0x82 : 0;
        if (row <= 10) {
            EXPECT_EQ(sop[0][0], first) << "row " << row;
        } else {
            // With the halves exchanged, the first byte of the base row sits at index 4: row 16 is
            // checked against entry 5, 0x5A.
            EXPECT_EQ(sop[0][4], dove_first_bytes[row - 11]) << "row " << row;
        }
        ASSERT_FALSE(seed_lo.empty());
        // The last write is the one in force when the data phase starts. For fixed id 0 the low
        // seed is B2 + F6 - E5 = C3 and the high one wraps to A8.
        EXPECT_EQ(seed_lo.back()[0], uint8_t(id[1] + id[5] - id[4]));
        EXPECT_EQ(seed_hi.back()[0], uint8_t(id[2] + id[3] + id[5] - id[4]));
        // Stops this run before the loop starts the protocol again with the other fixed id.
        PROTOCOL_DeInit();
    }
}

TEST_F(J6proTest, SilentReceiverRepeatsTheBindPacket)
{
    start(true, 0x0000ABCD);
    EXPECT_EQ(PROTOCOL_Binding(), -1);
    // Ends exactly on the third packet: 2400, 35900 and 69400.
    const auto air = run(2400 + 2 * 33500);
    ASSERT_EQ(air.size(), 3u);
    Bytes bind = {0x01, 0x01, 0x56};
    const Bytes id = identity(0x0000ABCD);
    bind.insert(bind.end(), id.begin(), id.end());
    for (size_t i = 0; i < air.size(); i++) {
        EXPECT_EQ(air[i].bytes, bind);
        EXPECT_EQ(air[i].channel, 0x52u);
        if (i) {
            EXPECT_EQ(air[i].ms - air[i - 1].ms, 3000u + 30000 + 500);
        }
    }
    EXPECT_EQ(PROTOCOL_Binding(), -1);
}

TEST_F(J6proTest, ReceiverAnswerIsConfirmedSixTimesThenDataStarts)
{
    const Bytes id = identity(0);
    struct Case {
        const char *name;
        uint8_t type, id_byte_xor;
        bool accepted;
    } cases[] = {{"matching", 3, 0, true}, {"wrong type", 4, 0, false}, {"wrong id", 3, 0x01, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes reply = {c.type, 0x11, 0x22};
        reply.insert(reply.end(), id.begin(), id.end());
        reply.resize(15, 0x77);
        reply[8] ^= c.id_byte_xor;
        // The receiver's answer, waiting for the chip's receive window.
        ASSERT_TRUE(AIR_QueueRx(MODULE_CYRF6936, reply.data(), static_cast<unsigned>(reply.size())));
        start(true);
        auto air = run(2400 + 3000 + 30000);
        ASSERT_EQ(air.size(), 1u);  // the bind packet
        if (!c.accepted) {
            air = run(500);
            ASSERT_EQ(air.size(), 1u);
            EXPECT_EQ(air[0].bytes.size(), 9u);  // the bind packet again
            EXPECT_EQ(PROTOCOL_Binding(), -1);
            PROTOCOL_DeInit();
            continue;
        }
        air = run(2000 + 5 * 4600);
        ASSERT_EQ(air.size(), 6u);
        Bytes confirm = reply;
        confirm[0] = 5;
        for (const SimAirEntry &e : air) {
            EXPECT_EQ(e.bytes, confirm);
            EXPECT_EQ(e.channel, 0x54u);
        }
        EXPECT_EQ(PROTOCOL_Binding(), -1);
        air = run(4600);
        ASSERT_EQ(air.size(), 1u);
        EXPECT_EQ(air[0].bytes[0], 0xAA);
        EXPECT_EQ(PROTOCOL_Binding(), 0);
        PROTOCOL_DeInit();
    }
}

// ---- Joysway ----

class JoyswayTest : public ProtocolClockTest {
protected:
    void SetUp() override
    {
        ProtocolClockTest::SetUp();
        for (auto &c : Channels)
            c = 0;
    }
    void TearDown() override
    {
        TestChip::uninstall();
        ProtocolClockTest::TearDown();
    }
    void start(uint8_t channels, uint32_t fixed_id = 0)
    {
        Model.protocol = PROTOCOL_JOYSWAY;
        Model.num_channels = channels;
        Model.fixed_id = fixed_id;
        PROTOCOL_Init(1);
        SIM_TakeAirEntries();
    }
    std::vector<SimAirEntry> run(uint32_t ms)
    {
        advance(ms);
        return SIM_TakeAirEntries();
    }
    static uint32_t expected_id(uint32_t fixed)
    {
        uint32_t s = RAND_SEED_START;
        if (fixed)
            for (int i = 0; i < 4; i++)
                rand32_r(&s, uint8_t(fixed >> (8 * i)));
        for (int i = 0; i < 4; i++)
            rand32_r(&s, 0);
        return (s >> 8) | 0xF8000000;
    }
};

TEST_F(JoyswayTest, PacketsCarryIdChannelsAndMarkers)
{
    Channels[0] = -10000;
    Channels[1] = 10000;
    Channels[2] = 5000;  // beyond the model's two channels
    for (uint32_t fixed : {0u, 0xDEADBEEFu}) {
        SCOPED_TRACE(fixed);
        start(2, fixed);
        EXPECT_TRUE(run(2399).empty());
        const auto air = run(1 + 6000);
        ASSERT_EQ(air.size(), 2u);
        const uint32_t id = expected_id(fixed);
        for (unsigned n = 0; n < 2; n++) {
            // Byte 7 is the second channel at full travel, 204. The third channel is past the
            // model's count, so its 5000 is ignored and byte 8 holds the same 100 as the remaining
            // ones.
            Bytes p = {uint8_t(n == 0 ? 0xDD : 0xFF),
                       uint8_t(id >> 24),
                       uint8_t(id >> 16),
                       uint8_t(id >> 8),
                       uint8_t(id),
                       0,
                       0,
                       204,
                       100,
                       100,
                       100,
                       100,
                       100,
                       100,
                       uint8_t(n == 0 ? 0x30 : 0xAA),
                       0};
            // An eight-bit sum over the first 15 bytes that wraps on overflow; it goes into the
            // last byte, which is 0 until then.
            uint8_t sum = 0;
            for (int i = 0; i < 15; i++)
                sum = uint8_t(sum + p[i]);
            p[15] = sum;
            EXPECT_EQ(air[n].bytes, p) << "packet " << n;
            EXPECT_EQ(air[n].channel, 48u);
        }
        PROTOCOL_DeInit();
    }
}

TEST_F(JoyswayTest, ChannelSequenceHopsOnEvenCountsAndBindsEvery254)
{
    start(4);
    const auto air = run(2400 + 6000 * 300);
    ASSERT_EQ(air.size(), 301u);
    unsigned hop = 48, counter = 0;
    for (size_t n = 0; n < air.size(); n++) {
        unsigned expected;
        bool bind = false;
        // Resetting the counter before the checks below makes packet 254 count as 0: it advances
        // the hop channel and carries the same marker bytes as the first packet, but goes out on
        // channel 10.
        if (counter == 254) {
            counter = 0;
            expected = 10;
            bind = true;
        } else if (counter == 2 || counter % 2) {
            expected = 48;
        } else {
            expected = hop;
        }
        // The hop channel also advances on the counts that do not use it. Count 0 sends on 48 and
        // moves to 49, count 2 sends on 48 and moves to 50, so count 4 is the first to leave 48,
        // on channel 50.
        if (counter % 2 == 0)
            hop = hop == 68 ? 48 : hop + 1;
        EXPECT_EQ(air[n].channel, expected) << "packet " << n;
        EXPECT_EQ(air[n].bytes[0], counter == 0 ? 0xDD : 0xFF) << "packet " << n;
        EXPECT_EQ(air[n].bytes[14], counter == 0 ? 0x30 : 0xAA) << "packet " << n;
        if (bind) {
            // The next one would be packet 508, so 301 packets contain exactly one.
            EXPECT_EQ(n, 254u);
        }
        counter++;
    }
}

// A chip whose calibration never completes: the start gives up after a
// bounded number of set-ups instead of hanging, and the packets still flow.
TEST_F(JoyswayTest, CalibrationThatNeverEndsDoesNotHangTheStart)
{
    TestChip busy;
    busy.answer3wire = [](int, unsigned, uint8_t, uint8_t) -> uint8_t { return 0x01; };
    busy.install();
    start(4);
    EXPECT_EQ(run(2400).size(), 1u);
}

}  // namespace
