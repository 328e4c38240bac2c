// DSM2 and DSMX: identity derivation, the DSMX channel list, bind and data
// packets, the frame timing and telemetry, each expectation worked out here
// from the air format rather than taken from the module.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/mixer.h"
#include "platform/air/air.h"
#include "platform/sim/radio_capture.h"
#include "protocol/dsm2_cyrf6936.h"
#include "tests/protocol/protocol_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The casts come before the shifts so that a first byte of 0x80 or more does not land in the sign
// bit of an int.
uint32_t be32(const uint8_t *p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Channel generator as the air format describes it.
std::vector<uint8_t> reference_dsmx_channels(const uint8_t *id)
{
    // The complemented first four identity bytes serve twice: as the generator's starting value
    // and, through their lowest bit, as the parity rule below.
    const uint32_t seed = ~be32(id);
    uint32_t x = seed;
    std::vector<uint8_t> list;
    while (list.size() < 23) {
        // The generator relies on unsigned wrap-around modulo 2^32. Rejected candidates still
        // advance x, so the order of the draws decides the list.
        x = 1664525u * x + 1013904223u;
        // Drops the low eight bits and maps the rest to 3..75: a remainder of 0 gives 3, and 72
        // gives 75.
        const unsigned c = (x >> 8) % 73 + 3;
        // An even XOR means that c has the seed's parity, and it is skipped. An even seed
        // therefore gives a list of odd channels.
        if ((c ^ seed) % 2 == 0)
            continue;
        if (std::find(list.begin(), list.end(), c) != list.end())
            continue;
        // Counts channels already accepted between lo and hi, both included; the candidate itself
        // is not in the list yet.
        const auto in_band = [&](unsigned lo, unsigned hi) {
            return std::count_if(list.begin(), list.end(), [&](uint8_t v) { return v >= lo && v <= hi; });
        };
        // The caps of 8, 7 and 8 add up to exactly 23, so a finished list fills each band to its
        // cap. Lowering a cap without shortening the list would keep the loop from ending.
        if ((c <= 27 && in_band(0, 27) >= 8) || (c >= 28 && c <= 51 && in_band(28, 51) >= 7) ||
            (c >= 52 && in_band(52, 255) >= 8))
            continue;
        list.push_back(static_cast<uint8_t>(c));
    }
    return list;
}

// Builds the 16 bytes in order: the complemented identity twice, a sum, four bytes of settings and
// a second sum. n is the channel count as sent, which can differ from the model's.
Bytes reference_bind_packet(const uint8_t *id, unsigned n, bool dsmx, bool telemetry)
{
    const unsigned crc = ~((id[0] << 8) | id[1]) & 0xFFFF;
    Bytes p = {uint8_t(crc >> 8), uint8_t(crc), uint8_t(~id[2]), uint8_t(~id[3])};
    p.insert(p.end(), p.begin(), p.end());
    // One running sum serves both checksums; it is not restarted after the first is written out.
    unsigned sum = 368;
    for (uint8_t b : p)
        sum += b;
    p.push_back(uint8_t(sum >> 8));
    p.push_back(uint8_t(sum));
    p.push_back(0x01);
    p.push_back(uint8_t(n));
    // For DSMX, either eight channels or telemetry is enough for 0xB2. For DSM2 only the channel
    // count matters: 7 gives 0x01 and 9 gives 0x02.
    p.push_back(dsmx ? (n >= 8 || telemetry ? 0xB2 : 0xA2) : (n < 8 ? 0x01 : 0x02));
    p.push_back(0x00);
    // Bytes 8 to 13 include the two bytes of the first sum, so the second covers those as well as
    // the settings.
    for (unsigned i = 8; i < 14; i++)
        sum += p[i];
    p.push_back(uint8_t(sum >> 8));
    p.push_back(uint8_t(sum));
    return p;
}

// One word of a data packet: `percent` of full travel (×100 scale) on
// channel `ch`, with B bits of resolution.
unsigned reference_word(unsigned ch, int32_t value, unsigned bits, bool b_packet_first_slot)
{
    const int32_t m = 1 << bits;
    // Multiplies before dividing to keep precision, and truncates towards zero. With 11 bits m / 3
    // is 682, so 10000 gives 1024 + 682 = 1706, and 15000 gives 1024 + 1023 = 2047.
    int32_t v = m / 2 + (m / 3) * value / 10000;
    // Without the clamp a larger value would spill into the channel number, which starts at the
    // next bit up.
    v = std::clamp(v, 0, m - 1);
    return unsigned(v) | (ch << bits) | (b_packet_first_slot ? 0x8000u : 0u);
}

// map gives the channel for each of the seven slots, -1 for an unused one; values is indexed by
// channel, not by slot. Two identity bytes and seven words make 16 bytes.
Bytes reference_data_packet(const uint8_t *id, bool dsmx, const int (&map)[7], const int32_t *values,
                            bool b_packet)
{
    // DSMX carries identity bytes 2 and 3 as they are, DSM2 their complement.
    Bytes p = dsmx ? Bytes{id[2], id[3]} : Bytes{uint8_t(~id[2]), uint8_t(~id[3])};
    for (unsigned i = 0; i < 7; i++) {
        unsigned w = 0xFFFF;
        // An unused slot keeps 0xFFFF. The packet B mark goes on slot 0 alone.
        if (map[i] >= 0)
            w = reference_word(unsigned(map[i]), values[map[i]], dsmx ? 11 : 10, b_packet && i == 0);
        p.push_back(uint8_t(w >> 8));
        p.push_back(uint8_t(w));
    }
    return p;
}

// The position is the slot and the number is the channel, counted from 0: channel 0 travels in
// slot 4. The failsafe test works out its byte offsets from this order.
constexpr int MAP7[7] = {1, 5, 2, 3, 0, 4, 6};
constexpr int MAP12_A_8CH[7] = {1, 5, 2, 4, 6, -1, -1};  // channels 10 and 11 are not sent with 8
constexpr int MAP12_B_8CH[7] = {0, 7, 3, -1, -1, -1, -1};
constexpr int MAP14_A[7] = {1, 5, 2, 3, 4, 6, -1};  // 8 with the eighth slot's channel 8 not sent
// Channels 1, 5, 2 and 3 appear in both high-speed packets, while 4 and 6 are only in A, and 0 and
// 7 only in B.
constexpr int MAP14_B[7] = {1, 5, 2, 3, 0, 7, -1};

// Fixture that puts a protocol on the simulated clock and collects what it sends. A test sets its
// model options, calls start, then steps time with run. Tests that start several cases call
// PROTOCOL_DeInit between them.
class DsmTest : public ProtocolClockTest {
protected:
    void SetUp() override
    {
        ProtocolClockTest::SetUp();
        SIM_ClearRadioCapture();
        // Channels is global, so values left by an earlier test would otherwise show up in the
        // data packets.
        for (auto &c : Channels)
            c = 0;
    }
    void start(unsigned protocol, unsigned channels, bool bind)
    {
        Model.protocol = static_cast<uint8_t>(protocol);
        Model.num_channels = static_cast<uint8_t>(channels);
        PROTOCOL_Init(1);
        if (bind)
            PROTOCOL_Bind();
        SIM_TakeAirEntries();  // nothing sent yet
    }

    // Packets sent within the next `ms`, with their times relative to now.
    std::vector<SimAirEntry> run(uint32_t ms)
    {
        // Taking the entries also empties the capture, so consecutive calls each return only their
        // own packets.
        advance(ms);
        return SIM_TakeAirEntries();
    }
};

TEST(DsmIdentityTest, SeedsAndColumnsFollowTheIdentity)
{
    // Worked by hand, this identity gives crc 0xED0F, sop_col 267 % 8 = 3, data_col 4 and seed
    // 0xED0FF85A. The last two bytes enter none of these expectations.
    const uint8_t other[6] = {0x12, 0xF0, 0x07, 0xA5, 0x00, 0xFF};
    for (const uint8_t *id : {DSM_BuiltinId, other}) {
        const DsmIdentity d = DSM_DeriveIdentity(id);
        EXPECT_EQ(d.crc, uint16_t(~((id[0] << 8) | id[1])));
        EXPECT_EQ(d.sop_col, (id[0] + id[1] + id[2] + 2) % 8);
        EXPECT_EQ(d.data_col, 7 - d.sop_col);
        EXPECT_EQ(d.dsmx_seed, ~be32(id));
    }
}

TEST(DsmIdentityTest, DsmxChannelListMatchesTheGeneratorAndItsLimits)
{
    const uint8_t other[6] = {0x12, 0xF0, 0x07, 0xA5, 0x00, 0xFF};
    for (const uint8_t *id : {DSM_BuiltinId, other}) {
        uint8_t list[23];
        DSM_CalcDsmxChannels(DSM_DeriveIdentity(id).dsmx_seed, list);
        EXPECT_EQ(std::vector<uint8_t>(list, list + 23), reference_dsmx_channels(id));
    }
    // Any seed: one parity, no repeats, 3..75, at most 8 / 7 / 8 per band.
    uint32_t seed = 1;
    // Steps through 300 seeds by a fixed recurrence, so a failure repeats on the next run.
    for (int n = 0; n < 300; n++) {
        seed = seed * 2654435761u + 12345u;
        uint8_t list[23];
        DSM_CalcDsmxChannels(seed, list);
        unsigned bands[3] = {};
        for (unsigned i = 0; i < 23; i++) {
            ASSERT_GE(list[i], 3);
            ASSERT_LE(list[i], 75);
            // A low bit of 1 in the XOR means the channel has the opposite parity to the seed.
            ASSERT_EQ((list[i] ^ seed) & 1, 1u);
            ASSERT_EQ(std::count(list, list + 23, list[i]), 1);
            bands[list[i] <= 27 ? 0 : list[i] <= 51 ? 1 : 2]++;
        }
        // With 23 entries and caps that add up to 23, these three upper limits together require
        // exactly 8, 7 and 8.
        EXPECT_LE(bands[0], 8u);
        EXPECT_LE(bands[1], 7u);
        EXPECT_LE(bands[2], 8u);
    }
}

TEST_F(DsmTest, BindPacketCarriesIdentitySumsChannelCountAndProtocolCode)
{
    // sent_channels is the count expected in the packet: 4 is raised to 6, 14 is cut to 12, and 7,
    // 8 and 9 pass unchanged.
    struct Case {
        unsigned protocol, model_channels, sent_channels;
        bool telemetry;
    } cases[] = {
        {PROTOCOL_DSMX, 7, 7, false},   {PROTOCOL_DSMX, 7, 7, true},  {PROTOCOL_DSMX, 8, 8, false},
        {PROTOCOL_DSM2, 7, 7, false},   {PROTOCOL_DSM2, 9, 9, false}, {PROTOCOL_DSM2, 4, 6, false},
        {PROTOCOL_DSMX, 14, 12, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "protocol " << c.protocol << " channels " << c.model_channels);
        Model.proto_opts[0] = c.telemetry;
        start(c.protocol, c.model_channels, true);
        EXPECT_EQ(PROTOCOL_Binding(), 2000);
        // The two runs pin the first bind packet to exactly 10000 after the start: nothing at
        // 9999, one packet a step later.
        EXPECT_TRUE(run(9999).empty());
        const auto air = run(1);
        ASSERT_EQ(air.size(), 1u);
        EXPECT_EQ(air[0].module, MODULE_CYRF6936);
        EXPECT_EQ(air[0].channel, 13u);
        EXPECT_EQ(air[0].bytes, reference_bind_packet(DSM_BuiltinId, c.sent_channels,
                                                      c.protocol == PROTOCOL_DSMX, c.telemetry));
        PROTOCOL_DeInit();
    }
}

TEST_F(DsmTest, DataPacketsScaleChannelsAtCentreAndFullTravel)
{
    struct Case {
        unsigned protocol;
        int32_t value;
    } cases[] = {
        {PROTOCOL_DSMX, 0},     {PROTOCOL_DSMX, 10000}, {PROTOCOL_DSMX, -10000},
        {PROTOCOL_DSMX, 15000}, {PROTOCOL_DSM2, 0},     {PROTOCOL_DSM2, -15000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "protocol " << c.protocol << " value " << c.value);
        int32_t values[16];
        for (unsigned i = 0; i < 16; i++) {
            // Odd channels take the full value and even ones half, so a channel in a neighbour's
            // slot shows. For DSMX at -10000, channel 1 gives 342 and channel 0 gives 683.
            values[i] = i % 2 ? c.value : c.value / 2;
            Channels[i] = values[i];
        }
        start(c.protocol, 7, false);
        const auto air = run(20000);
        ASSERT_EQ(air.size(), 1u);
        EXPECT_EQ(air[0].bytes,
                  reference_data_packet(DSM_BuiltinId, c.protocol == PROTOCOL_DSMX, MAP7, values, false));
        PROTOCOL_DeInit();
    }
}

TEST_F(DsmTest, EightChannelsSendPacketsAAndBWithUnusedSlotsMarked)
{
    int32_t values[16];
    for (unsigned i = 0; i < 16; i++) {
        // Each channel gets a value of its own, from -5000 to 10000, so a wrong slot map cannot
        // match by chance. Channel 7 at 2000 becomes 1024 + 136 = 1160.
        values[i] = int32_t(i) * 1000 - 5000;
        Channels[i] = values[i];
    }
    for (bool high_speed : {false, true}) {
        SCOPED_TRACE(high_speed ? "HighSpeed" : "normal");
        Model.proto_opts[2] = high_speed;
        start(PROTOCOL_DSMX, 8, false);
        // The first packet goes out at 20000 and the fourth 15010 later, so the run ends exactly
        // on the last one wanted.
        const auto air = run(20000 + 15010);
        ASSERT_EQ(air.size(), 4u);
        const Bytes a =
            reference_data_packet(DSM_BuiltinId, true, high_speed ? MAP14_A : MAP12_A_8CH, values, false);
        const Bytes b =
            reference_data_packet(DSM_BuiltinId, true, high_speed ? MAP14_B : MAP12_B_8CH, values, true);
        // Each packet goes out twice in a row: A, A, B, B.
        EXPECT_EQ(air[0].bytes, a);
        EXPECT_EQ(air[1].bytes, a);
        EXPECT_EQ(air[2].bytes, b);
        EXPECT_EQ(air[3].bytes, b);
        PROTOCOL_DeInit();
    }
}

TEST_F(DsmTest, FrameTimingAndHoppingOverOneCycle)
{
    uint8_t dsmx[23];
    DSM_CalcDsmxChannels(DSM_DeriveIdentity(DSM_BuiltinId).dsmx_seed, dsmx);
    struct Case {
        unsigned protocol, channels;
        // Seven channels need one pair of packets per 22000 frame; eight need a second pair 11000
        // after the first.
        std::vector<uint32_t> offsets;  // send times after the first packet, one frame and the next start
    } cases[] = {
        {PROTOCOL_DSMX, 7, {0, 4010, 22000, 26010}},
        {PROTOCOL_DSMX, 8, {0, 4010, 11000, 15010, 22000}},
        {PROTOCOL_DSM2, 7, {0, 4010, 22000, 26010}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "protocol " << c.protocol << " channels " << c.channels);
        start(c.protocol, c.channels, false);
        EXPECT_TRUE(run(19999).empty());  // set-up, then the first packet 20000 after the start
        // The extra 1 reaches the first packet at 20000, and the rest ends on the last listed
        // offset.
        const auto air = run(1 + c.offsets.back());
        ASSERT_EQ(air.size(), c.offsets.size());
        for (size_t i = 0; i < air.size(); i++) {
            EXPECT_EQ(air[i].ms - air[0].ms, c.offsets[i]) << "packet " << i;
            // DSMX moves one entry along its list with each packet. DSM2 alternates between two
            // channels, so packets 0 and 2 share one, and 1 and 3 the other.
            if (c.protocol == PROTOCOL_DSMX)
                EXPECT_EQ(air[i].channel, dsmx[i % 23]) << "packet " << i;
            else
                EXPECT_EQ(air[i].channel, air[i % 2].channel) << "packet " << i;
        }
        if (c.protocol == PROTOCOL_DSM2) {
            EXPECT_NE(air[0].channel, air[1].channel);
            EXPECT_GE(air[0].channel, 3u);
            EXPECT_LT(air[0].channel, 75u);
        }
        PROTOCOL_DeInit();
    }
}

TEST_F(DsmTest, BindingSendsFailsafePositionsUntilTheSticksMove)
{
    // Only channels 0 and 2 have a failsafe; the others are expected to send their live value of
    // 3000 even while binding.
    Model.limits[0].flags = CH_FAILSAFE_EN;
    Model.limits[0].failsafe = -50;
    Model.limits[2].flags = CH_FAILSAFE_EN;
    Model.limits[2].failsafe = 100;
    int32_t values[16] = {};
    for (unsigned i = 0; i < 16; i++) {
        values[i] = 3000;
        Channels[i] = 3000;
    }
    start(PROTOCOL_DSMX, 7, true);
    auto air = run(10000 + 8500 + 1500 + 10000);
    ASSERT_EQ(air.size(), 2u);  // bind packet, first data packet
    int32_t failsafe_values[16];
    std::copy(values, values + 16, failsafe_values);
    // The failsafe percent on the packet's own scale: 1024 + percent × 682 / 100.
    Bytes expected = reference_data_packet(DSM_BuiltinId, true, MAP7, failsafe_values, false);
    // -50 percent gives 1024 - 341 = 683, and 100 percent gives 1706. With the channel number
    // above the 11 value bits, the words are 0x02AB and 0x16AA.
    const unsigned w0 = (1024 + (-50 * 682) / 100) | (0u << 11), w2 = (1024 + 682) | (2u << 11);
    // The word for slot s starts at byte 2 + 2s, after the two identity bytes, so slot 4 is bytes
    // 10 and 11.
    expected[2 + 2 * 4] = uint8_t(w0 >> 8), expected[3 + 2 * 4] = uint8_t(w0);  // channel 0 in slot 4
    expected[2 + 2 * 2] = uint8_t(w2 >> 8), expected[3 + 2 * 2] = uint8_t(w2);  // channel 2 in slot 2
    EXPECT_EQ(air[1].bytes, expected);
    EXPECT_NE(PROTOCOL_Binding(), 0);

    // Changing the analog readings stands in for moving the sticks, which is what ends the binding
    // state checked below.
    for (int32_t &a : gui.analogs)
        a = 9;
    air = run(22000);
    ASSERT_EQ(air.size(), 2u);  // the failsafe packet's second copy, then the next frame
    EXPECT_EQ(air[1].bytes, reference_data_packet(DSM_BuiltinId, true, MAP7, values, false));
    EXPECT_EQ(PROTOCOL_Binding(), 0);
}

// ---- Telemetry ----

class DsmTelemetryTest : public DsmTest {
protected:
    void SetUp() override
    {
        DsmTest::SetUp();
        // Set before start so that the protocol comes up with telemetry on and a chip that
        // answers.
        Model.proto_opts[0] = 1;   // Telemetry On
        AIR_SetChipsAnswer(true);  // the chip model, answering as the chip would
        start(PROTOCOL_DSMX, 7, false);
        run(20000);  // up to the first data packet
        // Cleared only after the start-up run, so that the values a test reads come from its own
        // packets.
        memset(&Telemetry, 0, sizeof Telemetry);
    }
    void TearDown() override
    {
        AIR_Reset();
        ProtocolClockTest::TearDown();
    }
    // The chip receives `packet` in its next receive window.
    void receive(const Bytes &packet)
    {
        // A failed ASSERT leaves only this helper, not the calling test, whose own checks still
        // run.
        ASSERT_TRUE(AIR_QueueRx(MODULE_CYRF6936, packet.data(), static_cast<unsigned>(packet.size())));
        // 22000 is one whole seven-channel frame, so the run passes through a receive window
        // wherever in the frame it begins.
        run(22000);
        unsigned len = 0;
        // An empty queue shows that the protocol really took the packet; otherwise the checks that
        // follow would be reading older values.
        EXPECT_EQ(AIR_PeekRx(MODULE_CYRF6936, &len), nullptr) << "received";
    }
    // Byte 0 is the type, byte 1 is zero, and up to seven words follow, high byte first unless
    // little is set. Words left out are sent as 0, not as the unset mark 0xFFFF.
    static Bytes packet(uint8_t type, std::initializer_list<unsigned> words, bool little = false)
    {
        Bytes p = {type, 0};
        for (unsigned w : words) {
            p.push_back(uint8_t(little ? w : w >> 8));
            p.push_back(uint8_t(little ? w >> 8 : w));
        }
        p.resize(16, 0);
        return p;
    }
};

TEST_F(DsmTelemetryTest, TableTypesStoreWordsAndSkipUnsetOnes)
{
    receive(packet(0x03, {1234}));
    EXPECT_EQ(Telemetry.value[TELEM_DSM_AMPS1], 1234);
    receive(packet(0x12, {300, 0xFFFF}));
    EXPECT_EQ(Telemetry.value[TELEM_DSM_ALTITUDE], 300);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_ALTITUDE_MAX], 0);
    // The words 1 to 6 are chosen to equal the ids of the fields they land in, so this check
    // depends on those ids running from 1 without gaps.
    receive(packet(0x7F, {1, 2, 3, 4, 5, 6, 4950}));
    for (unsigned id = TELEM_DSM_FLOG_FADESA; id <= TELEM_DSM_FLOG_VOLT1; id++)
        EXPECT_EQ(Telemetry.value[id], id == TELEM_DSM_FLOG_VOLT1 ? 4950 : int32_t(id)) << id;
    receive(packet(0x55, {7777, 7777}));  // unknown type
    EXPECT_EQ(Telemetry.value[TELEM_DSM_AMPS1], 1234);
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_DSM_AMPS1));
}

TEST_F(DsmTelemetryTest, RpmVoltageAndTemperature)
{
    // The two readings have different unset marks, 0xFFFF for the rpm word and 0x7FFF for the
    // temperature word, and both are expected to read as 0.
    struct Case {
        unsigned rpm_word, temp_word;
        int32_t rpm, temp;
    } cases[] = {
        {0xFFFF, 0x7FFF, 0, 0},
        {199, 212, 0, 100},     // below 200 reads as stopped; (212 × 5 − 160) / 9
        {200, 32, 300000, 0},   // 60000000 / 200
        {3000, 0, 20000, -17},  // (0 − 160) / 9 truncates towards zero
    };
    for (const Case &c : cases) {
        receive(packet(0x7E, {c.rpm_word, 7400, c.temp_word}));
        EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_RPM1], c.rpm) << c.rpm_word;
        EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT2], 7400);
        EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_TEMP1], c.temp) << c.temp_word;
    }
}

TEST_F(DsmTelemetryTest, GForcesAreLittleEndianOnlyForTheirOwnTypes)
{
    receive(packet(0x14, {0x0102, 0xFFFE, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Telemetry.value[TELEM_DSM_GFORCE_X], 0x0102);  // big-endian type
    // The word is kept unsigned: 0xFFFE is expected as 65534, not as -2.
    EXPECT_EQ(Telemetry.value[TELEM_DSM_GFORCE_Y], 0xFFFE);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_GFORCE_ZMIN], 7);
}

TEST_F(DsmTelemetryTest, GpsPositionAndStatus)
{
    // Status first: it supplies the altitude's high byte.
    Bytes status = packet(0x17, {0x0123}, true);  // speed 123 in BCD
    // BCD bytes with the lowest unit first: 45 seconds, 30 minutes, 12 hours, then 9 satellites
    // and the altitude's high byte 0x01.
    status[5] = 0x45, status[6] = 0x30, status[7] = 0x12, status[8] = 0x09, status[9] = 0x01;
    receive(status);
    // Integer division from left to right: 683388 / 4 = 170847, then / 27 = 6327.
    EXPECT_EQ(Telemetry.gps.velocity, 123 * 5556 / 4 / 27);
    // Hours start at bit 12 and minutes at bit 6, which makes 12:30:45 the number 51117.
    EXPECT_EQ(Telemetry.gps.time, (12u << 12) | (30u << 6) | 45u);
    EXPECT_EQ(Telemetry.gps.satcount, 9);

    Bytes pos(16, 0);
    pos[0] = 0x16;
    pos[2] = 0x34, pos[3] = 0x12;                                  // altitude word 0x1234, little-endian
    pos[4] = 0x89, pos[5] = 0x67, pos[6] = 0x45, pos[7] = 0x23;    // latitude 23° 45.6789'
    pos[8] = 0x00, pos[9] = 0x00, pos[10] = 0x30, pos[11] = 0x01;  // longitude 1° 30.0000'
    pos[12] = 0x50, pos[13] = 0x12;                                // heading word 0x1250
    pos[15] = 0x80 | 0x04;                                         // altitude negative, south, west, +180°
    receive(pos);
    // BCD of 0x01123400, read from the low digit upwards.
    EXPECT_EQ(Telemetry.gps.altitude, -1123400);
    // A degree is 3600000 units, so a ten-thousandth of a minute is 6. The result is -(82800000 +
    // 2740734) = -85540734.
    EXPECT_EQ(Telemetry.gps.latitude, -(23 * 3600000 + 456789 * 6));
    // The added 360000000 is 100 degrees on this scale, so the expected longitude is 101° 30'
    // west.
    EXPECT_EQ(Telemetry.gps.longitude, -(1 * 3600000 + 300000 * 6 + 360000000));
    EXPECT_EQ(Telemetry.gps.heading, 1250);
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_GPS_LAT));
}

TEST_F(DsmTelemetryTest, FlightLogFilterDropsImplausibleCounts)
{
    // Set after the protocol has started, so the filter option has to be read as packets arrive,
    // not just at start-up.
    Model.proto_opts[3] = 1;
    // Gives the filter its baseline of 10 fades and 2 holds; the sixth word is the hold count.
    receive(packet(0xFF, {10, 10, 10, 10, 10, 2, 5000}));
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FADESA], 10);
    receive(packet(0xFF, {10, 10, 10, 10, 10, 16, 5000}));  // holds above 15
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_HOLDS], 2);
    // The jump is 590 with holds still at 2, so the packet is dropped and 10 stays. The same jump
    // is accepted below once holds rise to 3.
    receive(packet(0xFF, {600, 10, 10, 10, 10, 2, 5000}));  // fades jump by more than 510
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FADESA], 10);
    receive(packet(0xFF, {600, 10, 10, 10, 10, 3, 5000}));  // more holds: taken
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FADESA], 600);
}

TEST_F(DsmTelemetryTest, ShortPacketsLeaveTheRestZero)
{
    // Only the high byte of the word arrives; the missing low byte has to read as zero.
    receive(Bytes{0x03, 0x00, 0x01});  // three bytes: word 1 = 0x0100
    EXPECT_EQ(Telemetry.value[TELEM_DSM_AMPS1], 0x0100);
}

}  // namespace
