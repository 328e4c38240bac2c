/*
 * Checks the two-way CC2500 module by rebuilding its packets, channels, delays and telemetry
 * values from plain arithmetic and comparing them with what its callback produces. A test fills
 * Model, Channels and Telemetry, starts the module with an init or bind command, then calls the
 * timer callback by hand. The packet builders give the expected bytes, and a small state model in
 * the fixture predicts each data step. Those builders read the same global records as the module,
 * so the records must be set before the steps they affect.
 */
#include "protocol/frsky2way_cc2500.h"

#include <gtest/gtest.h>

#include <optional>

#include "protocol/txid.h"
#include "tests/protocol/frsky_reference.h"
#include "tests/protocol/module_fixture.h"

namespace {

using frsky_ref::two_way_chan;
using module_test::AirPacket;

// Indexes into Model.proto_opts. The order has to match the module's option table, whose first
// entry CommandAnswers checks by name and whose length it checks as 5.
enum { OPT_TELEMETRY, OPT_FINE, OPT_COARSE, OPT_AD2GAIN, OPT_RSSICHAN };

// Keeps the low 16 bits of the 32-bit generator result; the packets carry them low byte first.
uint16_t two_way_id(const uint8_t serial[12], uint32_t fixed_id)
{
    return static_cast<uint16_t>(frsky_ref::tx_id(PROTOCOL_TXID_SEED, serial, fixed_id));
}

// Expected bind packet. Each one carries a five-entry slice of the hop table, with the index of
// its first entry in byte 5.
std::vector<uint8_t> bind_packet(uint16_t id, unsigned state)
{
    std::vector<uint8_t> p(18, 0);
    p[0] = 0x11;
    p[1] = 0x03;
    p[2] = 0x01;
    p[3] = static_cast<uint8_t>(id);
    p[4] = static_cast<uint8_t>(id >> 8);
    // Ten packets step through indexes 0 to 49: state 3 gives k = 15 and entries 15 to 19.
    unsigned k = (state % 10) * 5;
    p[5] = static_cast<uint8_t>(k);
    for (unsigned i = 0; i < 5; i++)
        p[6 + i] = static_cast<uint8_t>(two_way_chan(k + i));
    p[17] = 0x01;
    return p;
}

// Expected 12-bit value of channel i. The count check comes first, so with num_channels 0 the
// subtraction below is never reached.
unsigned chan_value(unsigned i)
{
    if (i >= Model.num_channels)
        return 2250;
    // With the option on, the last channel of the model carries the RSSI in place of its stick
    // value, so the result depends on Telemetry at the moment of the call.
    if (Model.proto_opts[OPT_RSSICHAN] == 1 && i == Model.num_channels - 1u)
        return static_cast<unsigned>(Telemetry.value[TELEM_FRSKY_RSSI] * 11 + 1650);
    return static_cast<unsigned>(Channels[i] * 600 / 10000 + 2250);
}

// Expected data packet: eight 12-bit values, stored as two groups of four low bytes, each followed
// by two bytes of high nibbles.
std::vector<uint8_t> data_packet(uint16_t id, unsigned counter)
{
    std::vector<uint8_t> p(18, 0);
    p[0] = 0x11;
    p[1] = static_cast<uint8_t>(id);
    p[2] = static_cast<uint8_t>(id >> 8);
    p[3] = static_cast<uint8_t>(counter);
    p[4] = 0;
    p[5] = 0x01;
    unsigned v[8];
    for (unsigned i = 0; i < 8; i++)
        v[i] = chan_value(i);
    for (unsigned i = 0; i < 4; i++)
        p[6 + i] = static_cast<uint8_t>(v[i]);
    // The even channel's high nibble goes in the low half. Two centred channels, 2250 = 0x8CA,
    // give 0xCA, 0xCA in bytes 6 and 7 and 0x88 here.
    p[10] = static_cast<uint8_t>(((v[0] >> 8) & 0x0F) | (((v[1] >> 8) & 0x0F) << 4));
    p[11] = static_cast<uint8_t>(((v[2] >> 8) & 0x0F) | (((v[3] >> 8) & 0x0F) << 4));
    for (unsigned i = 0; i < 4; i++)
        p[12 + i] = static_cast<uint8_t>(v[4 + i]);
    p[16] = static_cast<uint8_t>(((v[4] >> 8) & 0x0F) | (((v[5] >> 8) & 0x0F) << 4));
    p[17] = static_cast<uint8_t>(((v[6] >> 8) & 0x0F) | (((v[7] >> 8) & 0x0F) << 4));
    return p;
}

// Fixture for the two-way module. Its settings are written after the base SetUp, so nothing that
// one does to Model can replace them; the gain of 100 is also a factor in the replay test's
// voltage 2 formula.
class Frsky2wayTest : public module_test::FrskyFixture {
protected:
    void SetUp() override
    {
        FrskyFixture::SetUp();
        Model.protocol = PROTOCOL_FRSKY2WAY;
        Model.proto_opts[OPT_AD2GAIN] = 100;
    }

    // From the first data step on: per call the delay, and the counter of
    // the packet sent (0 when none).
    void expect_data_calls(uint16_t id, unsigned calls)
    {
        // State 10 is the entry point after init or binding. It goes straight to 12, so the first
        // cycle has four calls and two packets, while later ones have five calls and three
        // packets.
        unsigned state = 10, counter = 0;
        for (unsigned c = 0; c < calls; c++) {
            SCOPED_TRACE(c);
            unsigned delay;
            bool sends = false;
            // The fourth listening step leaves the counter alone and sends nothing; it only leads
            // back to state 11.
            if (state == 15) {
                state = 11;
                delay = 92;
            } else {
                if (state == 10) {
                    state = 12;
                    counter = 0;
                }
                // The counter also advances on the silent state 14, so one number is skipped on
                // the air in each cycle: 1, 2, then 4, 5, 6, then 8, 9, 10. The period of 188 is
                // four times the 47 hop channels.
                counter = (counter + 1) % 188;
                if (state == 14) {
                    state = 15;
                    delay = 13;
                } else {
                    sends = true;
                    delay = state == 13 ? 75 : 90;
                    state++;
                }
            }
            // the packet is built after this call's telemetry, so compute
            // it from the record the step leaves behind
            module_test::Step st = step();
            EXPECT_EQ(st.delay, delay);
            if (sends) {
                // A failed ASSERT leaves only this helper, not the test that called it. It is
                // needed because the next lines index air[0].
                ASSERT_EQ(st.air.size(), 1u);
                EXPECT_EQ(st.air[0].channel, two_way_chan(counter % 47));
                EXPECT_EQ(st.air[0].bytes, data_packet(id, counter));
            } else {
                EXPECT_TRUE(st.air.empty());
            }
        }
    }
};

TEST_F(Frsky2wayTest, HopChannels)
{
    EXPECT_EQ(two_way_chan(3), 91u);
    EXPECT_EQ(two_way_chan(47), 1u);
    EXPECT_EQ(two_way_chan(48), 0u);
    // the module's channel sequence over a whole counter period
    Model.fixed_id = 4660;
    start(FRSKY2WAY_Cmds, PROTO_CMD_INIT);
    // After 234 calls the counter stands at 187. Call 235 wraps it to 0 and sends on hop index 0,
    // and the last three calls check that counting goes on from there.
    expect_data_calls(two_way_id(serial_, 4660), 5 * 47 + 3);
}

// Binding must still be reported as -1 after the tenth bind packet; it ends somewhere within the
// data calls that follow. The second id shows that a deinit leaves nothing behind that changes the
// next bind.
TEST_F(Frsky2wayTest, BindSendsTenBindPacketsThenData)
{
    for (uint32_t fixed_id : {4660u, 987654u}) {
        SCOPED_TRACE(fixed_id);
        Model.fixed_id = fixed_id;
        uint16_t id = two_way_id(serial_, fixed_id);
        EXPECT_EQ(start(FRSKY2WAY_Cmds, PROTO_CMD_BIND), 100u);
        EXPECT_EQ(PROTOCOL_Binding(), -1);
        for (unsigned state = 0; state < 10; state++) {
            SCOPED_TRACE(state);
            module_test::Step st = step();
            EXPECT_EQ(st.delay, 90u);
            ASSERT_EQ(st.air.size(), 1u);
            EXPECT_EQ(st.air[0].channel, 0u);
            EXPECT_EQ(st.air[0].bytes, bind_packet(id, state));
        }
        EXPECT_EQ(PROTOCOL_Binding(), -1);
        expect_data_calls(id, 12);
        EXPECT_EQ(PROTOCOL_Binding(), 0);
        cmds_(PROTO_CMD_DEINIT);
    }
}

// State 9 starts at k = 45, so its slice asks for indexes 45 to 49. Index 47 still has a value,
// 1410 % 235 + 1 = 1, while 48 and 49 give 0.
TEST_F(Frsky2wayTest, TheLastBindPacketsReachPastTheHopTableAsZero)
{
    Model.fixed_id = 1;
    start(FRSKY2WAY_Cmds, PROTO_CMD_BIND);
    std::vector<AirPacket> air = run_packets(10);
    ASSERT_EQ(air.size(), 10u);
    EXPECT_EQ(std::vector<uint8_t>(air[9].bytes.begin() + 5, air[9].bytes.begin() + 11),
              module_test::bytes({45, (45 * 30) % 235, (46 * 30) % 235, 1, 0, 0}));
}

// The extremes go past full travel to show that this link does not clamp: 25000 gives 3750 and
// -25000 gives 750, both still within 12 bits. Inputs 1 and -1 both truncate to the centre. With 4
// channels the other slots stay at 2250.
TEST_F(Frsky2wayTest, DataPacketsAtCentredAndExtremeSticks)
{
    const int32_t centred[8] = {};
    const int32_t extremes[8] = {10000, -10000, 15000, -15000, 25000, -25000, 1, -1};
    for (const int32_t *values : {centred, extremes}) {
        for (unsigned num : {4u, 8u}) {
            for (uint32_t fixed_id : {4660u, 987654u}) {
                SCOPED_TRACE(testing::Message() << "num " << num << " id " << fixed_id);
                Model.fixed_id = fixed_id;
                Model.num_channels = static_cast<uint8_t>(num);
                for (unsigned i = 0; i < 8; i++)
                    Channels[i] = values[i];
                EXPECT_EQ(start(FRSKY2WAY_Cmds, PROTO_CMD_INIT), 100u);
                expect_data_calls(two_way_id(serial_, fixed_id), 10);
                cmds_(PROTO_CMD_DEINIT);
            }
        }
    }
}

// Written-out numbers guard chan_value itself, which the packet comparisons would otherwise take
// on trust.
TEST_F(Frsky2wayTest, ValuesAtKnownPoints)
{
    // centre 2250 (0x8CA), +100 % 2850, -100 % 1650; beyond the count 2250;
    // the last channel with RSSI: RSSI x 11 + 1650.
    Model.fixed_id = 4660;
    Model.num_channels = 8;
    Model.proto_opts[OPT_RSSICHAN] = 1;
    Telemetry.value[TELEM_FRSKY_RSSI] = 100;
    Channels[0] = 0;
    Channels[1] = 10000;
    Channels[2] = -10000;
    start(FRSKY2WAY_Cmds, PROTO_CMD_INIT);
    // Only the first packet is used: replayed telemetry first arrives on the fifth call and would
    // overwrite the RSSI set above.
    std::vector<AirPacket> air = run_packets(1);
    ASSERT_EQ(air.size(), 1u);
    const std::vector<uint8_t> &p = air[0].bytes;
    EXPECT_EQ(p[6] | ((p[10] & 0x0F) << 8), 2250);
    EXPECT_EQ(p[7] | ((p[10] >> 4) << 8), 2850);
    EXPECT_EQ(p[8] | ((p[11] & 0x0F) << 8), 1650);
    EXPECT_EQ(p[15] | ((p[17] >> 4) << 8), 100 * 11 + 1650);
}

// A full cycle of 90 + 90 + 75 + 13 + 92 adds up to 360, four slots of 90. The first cycle lacks
// one slot and adds up to 270.
TEST_F(Frsky2wayTest, DelaySequence)
{
    Model.fixed_id = 4660;
    EXPECT_EQ(start(FRSKY2WAY_Cmds, PROTO_CMD_INIT), 100u);
    std::vector<unsigned> delays;
    for (int i = 0; i < 12; i++)
        delays.push_back(step().delay);
    EXPECT_EQ(delays, (std::vector<unsigned>{90, 75, 13, 92, 90, 90, 75, 13, 92, 90, 90, 75}));
}

// Builds a received packet: length byte, id, body, then the two trailing bytes for signal strength
// and link quality.
std::vector<uint8_t> telem(uint16_t id, std::initializer_list<unsigned> body, unsigned lrssi, unsigned lqi)
{
    std::vector<uint8_t> p = {0, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)};
    for (unsigned b : body)
        p.push_back(static_cast<uint8_t>(b));
    p.push_back(static_cast<uint8_t>(lrssi));
    p.push_back(static_cast<uint8_t>(lqi));
    // The length counts what follows the id, the two trailing bytes included: a six-byte body
    // makes 11 bytes in all and a length of 8.
    p[0] = static_cast<uint8_t>(p.size() - 3);
    return p;
}

// Feeds packets straight to the parser. The refused ones mostly differ from a good one in a single
// respect, so a failing row names the check that broke.
TEST_F(Frsky2wayTest, TelemetryParsingTable)
{
    Model.fixed_id = 4660;
    uint16_t id = two_way_id(serial_, 4660);
    start(FRSKY2WAY_Cmds, PROTO_CMD_INIT);
    struct Case {
        const char *what;
        std::vector<uint8_t> packet;
        int16_t gain;
        bool used;
        int32_t v1, v2, rssi, lqi, lrssi;
    };
    // Takes the packet by value, so `good` stays intact for the rows that follow.
    auto with = [](std::vector<uint8_t> p, unsigned at, uint8_t v) {
        p[at] = v;
        return p;
    };
    std::vector<uint8_t> good = telem(id, {0x7B, 0x40, 0x55, 1, 2, 3}, 0xA0, 0xB2);
    // The added byte has its top bit set, so this packet still ends like a valid one and only the
    // length byte gives it away.
    std::vector<uint8_t> longer = good;
    longer.push_back(0x80);
    // Correct in every field but 40 bytes long, one more than the longest packet the receive test
    // below expects to be read.
    std::vector<uint8_t> big =
        telem(id, {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
                   19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35},
              0x10, 0x80);
    // Integer division truncates: 0x7B gives 123 * 52 / 10 = 639. The signal byte is signed and
    // rounds toward zero: 0xA0 is -96 and gives -118, while 0xFF is -1 and gives -70. A clear top
    // bit in the last byte means a bad CRC.
    const Case cases[] = {
        {"good", good, 100, true, 0x7B * 52 / 10, 0x40 * 100 * 132 / 1000, 0x55, 0x32, -96 / 2 - 70},
        {"gain 255", good, 255, true, 639, 0x40 * 255 * 132 / 1000, 0x55, 0x32, -118},
        {"shortest", telem(id, {0xFF, 0xFF, 0}, 0x7F, 0xFF), 1, true, 1326, 33, 0, 0x7F, 127 / 2 - 70},
        {"odd negative lrssi", telem(id, {1, 1, 1}, 0xFF, 0x80), 100, true, 5, 13, 1, 0, -70},
        {"too short", telem(id, {1, 1}, 0x10, 0x80), 100, false, 0, 0, 0, 0, 0},
        {"crc bad", with(good, static_cast<unsigned>(good.size() - 1), 0x32), 100, false, 0, 0, 0, 0, 0},
        {"id", with(good, 1, static_cast<uint8_t>(id + 1)), 100, false, 0, 0, 0, 0, 0},
        {"id high", with(good, 2, static_cast<uint8_t>((id >> 8) + 1)), 100, false, 0, 0, 0, 0, 0},
        {"length byte", with(good, 0, good[0] + 1), 100, false, 0, 0, 0, 0, 0},
        {"longer", longer, 100, false, 0, 0, 0, 0, 0},
        {"beyond the buffer", big, 100, false, 0, 0, 0, 0, 0},
        {"zeros", std::vector<uint8_t>(20, 0), 100, false, 0, 0, 0, 0, 0},
        {"ones", std::vector<uint8_t>(20, 0xFF), 100, false, 0, 0, 0, 0, 0},
    };
    ASSERT_EQ(big.size(), 40u);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        memset(&Telemetry, 0, sizeof(Telemetry));
        Model.proto_opts[OPT_AD2GAIN] = c.gain;
        FRSKY2WAY_ParseTelemetry(c.packet.data(), static_cast<unsigned>(c.packet.size()));
        EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], c.v1);
        EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT2], c.v2);
        EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RSSI], c.rssi);
        EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LQI], c.lqi);
        EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LRSSI], c.lrssi);
        // Zero values alone would not prove a refusal, since the record was just cleared; the
        // updated marks tell a refused packet from one that carried zeros.
        for (unsigned tid = TELEM_FRSKY_RSSI; tid <= TELEM_FRSKY_LRSSI; tid++)
            EXPECT_EQ(TELEMETRY_IsUpdated(tid) != 0, c.used) << tid;
    }
    memset(&Telemetry, 0, sizeof(Telemetry));
    FRSKY2WAY_ParseTelemetry(good.data(), 0);
    EXPECT_EQ(Telemetry.updated[0], 0u);
}

// Checks the length of the FIFO burst, not the parsed values. Counts 1 to 39 are read in full; 0
// and anything from 40 up must cause no FIFO read at all.
TEST_F(Frsky2wayTest, AReceivedPacketIsReadOnlyAsFarAsTheBufferReaches)
{
    Model.fixed_id = 4660;
    uint16_t id = two_way_id(serial_, 4660);
    std::vector<uint8_t> packet = telem(id, {0x10, 0x20, 0x30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                             0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                        0x20, 0x85);
    ASSERT_EQ(packet.size(), 39u);
    // Counts up to 64 are the bytes the chip received (the packet cut or
    // padded to them); the overflow flag and 0xFF come from a faulty chip.
    const uint8_t counts[] = {39, 20, 1, 40, 64, 0x80 | 20, 0xFF, 0};
    for (uint8_t count : counts) {
        SCOPED_TRACE(static_cast<int>(count));
        start(FRSKY2WAY_Cmds, PROTO_CMD_INIT);
        std::vector<uint8_t> received = packet;
        // Masks off the overflow flag, so 0x80 | 20 leaves 20 bytes. For counts above the FIFO
        // size the data is not queued; the garbled count alone stands in for the chip's answer.
        received.resize(count & 0x7F);
        if (count && count <= AIR_RX_BYTES) {
            ASSERT_TRUE(AIR_QueueRx(MODULE_CC2500, received.data(), count));
        }
        std::optional<module_test::GarbledCount> garbled;
        if (count > AIR_RX_BYTES)
            garbled.emplace(count);
        for (int i = 0; i < 5; i++)  // 10/12, 13, 14, 15, then 11 reads
            step();
        std::vector<unsigned> expected;
        if (count >= 1 && count <= 39)
            expected.push_back(count);
        EXPECT_EQ(module_test::fifo_reads(take_spi()), expected);
        garbled.reset();
        cmds_(PROTO_CMD_DEINIT);
    }
}

// One record is parsed per five-call cycle, in list order. Going round the list twice also covers
// the wrap to the first record.
TEST_F(Frsky2wayTest, TheTestListIsReplayedOncePerListeningCycle)
{
    ASSERT_GE(FRSKY2WAY_TelemTest.size(), 2u);
    Model.fixed_id = 987654;
    uint16_t id = two_way_id(serial_, 987654);
    start(FRSKY2WAY_Cmds, PROTO_CMD_INIT);
    // calls: 10/12, 13, 14, 15, then 11 parses the first record
    for (int i = 0; i < 4; i++)
        step();
    for (unsigned r = 0; r < 2 * FRSKY2WAY_TelemTest.size(); r++) {
        SCOPED_TRACE(r);
        // Cleared before each parsing step, so a record that was skipped cannot pass on the values
        // of the one before.
        memset(&Telemetry, 0, sizeof(Telemetry));
        step();
        std::vector<uint8_t> rec(FRSKY2WAY_TelemTest[r % FRSKY2WAY_TelemTest.size()].begin(),
                                 FRSKY2WAY_TelemTest[r % FRSKY2WAY_TelemTest.size()].end());
        // The stored records do not carry this model's id, so the expected copy gets the id that
        // the parser will accept.
        rec[1] = static_cast<uint8_t>(id);
        rec[2] = static_cast<uint8_t>(id >> 8);
        ASSERT_EQ(rec.size(), rec[0] + 3u);
        ASSERT_TRUE(rec.back() & 0x80);
        EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], rec[3] * 52 / 10);
        EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT2], rec[4] * 100 * 132 / 1000);
        EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RSSI], rec[5]);
        EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LQI], rec.back() & 0x7F);
        EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LRSSI], static_cast<int8_t>(rec[rec.size() - 2]) / 2 - 70);
        // Goes through states 12 to 15, so that the next turn of the loop starts on the parsing
        // call again.
        for (int i = 0; i < 4; i++)
            step();
    }
}

// Trims changed while the link is running must be picked up by the next sending step and then not
// be written again.
TEST_F(Frsky2wayTest, FrequencyTrimsReachTheChipAtTheNextDataPacket)
{
    Model.fixed_id = 4660;
    Model.proto_opts[OPT_FINE] = 10;
    Model.proto_opts[OPT_COARSE] = -5;
    start(FRSKY2WAY_Cmds, PROTO_CMD_INIT);
    step();
    // Drops the frames of the first data step, so that the writes found below can only come from
    // the changed options.
    take_spi();
    Model.proto_opts[OPT_FINE] = -20;
    Model.proto_opts[OPT_COARSE] = 3;
    step();  // state 13 sends
    std::vector<std::vector<uint8_t>> frames = take_spi();
    // Negative trims go out in two's complement, here 0xEC; the coarse trim is offset by 0x27 and
    // gives 0x2A.
    EXPECT_TRUE(module_test::cc2500_writes(frames, 0x0C, static_cast<uint8_t>(-20)));
    EXPECT_TRUE(module_test::cc2500_writes(frames, 0x0F, 3 + 0x27));
    for (int i = 0; i < 5; i++)
        step();
    frames = take_spi();
    EXPECT_FALSE(module_test::cc2500_writes(frames, 0x0F, 3 + 0x27));
}

// The command handler is called without a running module first: the queries must work before init.
// The telemetry state follows the option, 1 for option value 0 and 0 for option value 1.
TEST_F(Frsky2wayTest, CommandAnswers)
{
    Model.fixed_id = 123456;
    EXPECT_EQ(FRSKY2WAY_Cmds(PROTO_CMD_NUM_CHANNELS), 8);
    EXPECT_EQ(FRSKY2WAY_Cmds(PROTO_CMD_DEFAULT_CHANNELS), 8);
    EXPECT_EQ(FRSKY2WAY_Cmds(PROTO_CMD_CURRENT_ID), 123456);
    EXPECT_EQ(FRSKY2WAY_Cmds(PROTO_CMD_TELEMETRY_STATE), 1);
    Model.proto_opts[OPT_TELEMETRY] = 1;
    EXPECT_EQ(FRSKY2WAY_Cmds(PROTO_CMD_TELEMETRY_STATE), 0);
    EXPECT_EQ(FRSKY2WAY_Cmds(PROTO_CMD_TELEMETRY_TYPE), TELEM_FRSKY);
    EXPECT_EQ(FRSKY2WAY_Cmds(PROTO_CMD_AUTOBIND), 0);
    EXPECT_EQ(FRSKY2WAY_Cmds(PROTO_CMD_RESET), 1);
    auto table = reinterpret_cast<const char *const *>(FRSKY2WAY_Cmds(PROTO_CMD_GET_OPTIONS));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(PROTOCOL_NumOptions(table), 5u);
    EXPECT_STREQ(table[0], "Telemetry");
    start(FRSKY2WAY_Cmds, PROTO_CMD_INIT);
    EXPECT_EQ(FRSKY2WAY_Cmds(PROTO_CMD_DEINIT), 1);
    EXPECT_FALSE(timer_enable & TIMER_ENABLE_MSK);
}

}  // namespace
