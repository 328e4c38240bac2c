// DOVE on the virtual clock. Every expected byte is worked out here from
// the protocol's formulas (packet layout, scrambling, id, channel survey,
// SOP code and CRC seed), independently of the module.
#include <array>
#include <cstring>
#include <vector>

#include "engine/misc.h"
#include "platform/air/air.h"
#include "platform/air/chip_models.h"
#include "protocol/chips/cyrf6936.h"
#include "tests/protocol/chips/chip_fixture.h"
#include "tests/protocol/protocol_fixture.h"

namespace {

// Runs the DOVE protocol on a simulated clock and compares what it sends, byte for byte, with
// packets computed here. derive() works out the ids and channels from the chip's manufacturer id
// and the noise floor, plan() lays out the order of packets, and expected_packets() turns both
// into bytes, reading the same Channels and Model the protocol reads. Those have to be set before
// the protocol starts and left alone until the comparison. Received telemetry is queued on the
// simulated air and checked in the Telemetry record.
constexpr int CYRF = 0;
constexpr uint32_t PERIOD = 2400;  // timer units (ms here) per packet

using Packet = std::array<uint8_t, 16>;

// Row 0 is the code used while binding. Afterwards bound_sop() picks a row from the manufacturer
// id.
constexpr uint8_t SOPCODES[10][8] = {
    {0x3C, 0x37, 0xCC, 0x91, 0xE2, 0xF8, 0xCC, 0x91}, {0x9B, 0xC5, 0xA1, 0x0F, 0xAD, 0x39, 0xA2, 0x0F},
    {0xEF, 0x64, 0xB0, 0x2A, 0xD2, 0x8F, 0xB1, 0x2A}, {0x66, 0xCD, 0x7C, 0x50, 0xDD, 0x26, 0x7C, 0x50},
    {0x5C, 0xE1, 0xF6, 0x44, 0xAD, 0x16, 0xF6, 0x44}, {0x5A, 0xCC, 0xAE, 0x46, 0xB6, 0x31, 0xAE, 0x46},
    {0xA1, 0x78, 0xDC, 0x3C, 0x9E, 0x82, 0xDC, 0x3C}, {0xB9, 0x8E, 0x19, 0x74, 0x6F, 0x65, 0x18, 0x74},
    {0xDF, 0xB1, 0xC0, 0x49, 0x62, 0xDF, 0xC1, 0x49}, {0x97, 0xE5, 0x14, 0x72, 0x7F, 0x1A, 0x14, 0x72},
};

// The manufacturer id the CYRF6936 model reads out.
const uint8_t *model_mfg()
{
    AirLink link{};
    AIR_CYRF6936_MODEL.link(&link);
    return link.mfg_id;
}

// What the transmitter is expected to derive.
struct Expect {
    uint8_t mfg[6];
    // The hop channels in the order they are used; the order also enters the id and the bytes of
    // bind packets.
    uint8_t ch[3];
    uint32_t id;
    unsigned nch;        // channels sent
    unsigned model_nch;  // the model's count
};

// The quietest `count` channels of minch..maxch-1, each pick blanking
// minspace around it.
std::vector<uint8_t> survey(const uint8_t *rssi, unsigned count, int minspace, int minch, int maxch)
{
    // Works on a copy, as picked channels are blanked in it. The mask keeps the low five bits of a
    // reading, so real values end at 31.
    uint8_t r[80];
    for (int c = 0; c < 80; c++)
        r[c] = rssi[c] & 0x1F;
    std::vector<uint8_t> picks;
    for (unsigned k = 0; k < count; k++) {
        int best = minch;
        // The strict comparison keeps the lowest channel on a tie. On an all-quiet band this picks
        // 4, then 8, then 12.
        for (int c = minch; c < maxch; c++)
            if (r[c] < r[best])
                best = c;
        picks.push_back(static_cast<uint8_t>(best));
        // The blanked range is half open. After a pick of 37 with minspace 4 it covers 33 to 40,
        // so 41 may still be chosen. 255 lies above any masked reading and cannot win against a
        // free channel.
        for (int c = best - minspace; c < best + minspace; c++)
            if (c >= 0 && c < 80)
                r[c] = 255;
    }
    return picks;
}

Expect derive(const uint8_t *mfg, const uint8_t *rssi, unsigned model_nch, uint32_t fixed_id)
{
    Expect e{};
    memcpy(e.mfg, mfg, 6);
    std::vector<uint8_t> ch = survey(rssi, 3, 4, 4, 80);
    memcpy(e.ch, ch.data(), 3);
    const uint8_t *m = mfg;
    // A fixed id is taken as it stands. Otherwise three bytes, each a hop channel xored with two
    // manufacturer bytes, form a 24-bit number that is reduced below 1000000. With a zero
    // manufacturer id and channels 4, 8 and 12 this is 0x04080C, or 264204.
    e.id = fixed_id ? fixed_id
                    : ((uint32_t(ch[0] ^ m[0] ^ m[3]) << 16 | uint32_t(ch[1] ^ m[1] ^ m[4]) << 8 |
                        uint32_t(ch[2] ^ m[2] ^ m[5])) %
                       1000000);
    unsigned n = model_nch < 4 ? 4 : model_nch > 12 ? 12 : model_nch;
    // Clamps to 4 to 12 channels, then rounds up to a multiple of four, because a data packet
    // carries four. A model with 9 channels sends 12.
    e.nch = (n + 3) / 4 * 4;
    // Kept as the model has it, without clamping, because failsafe values are sent just for
    // channels the model really has.
    e.model_nch = model_nch;
    return e;
}

uint8_t bound_seed_byte(const uint8_t *m)
{
    // The sum is cut to eight bits. A result of 0 is replaced by 1, as 0 is the seed of the bind
    // phase.
    uint8_t s = static_cast<uint8_t>(m[0] + (m[1] >> 6) + m[2]);
    return s ? s : 1;
}

const uint8_t *bound_sop(const uint8_t *m)
{
    // The cast wraps the sum to eight bits before the modulo, and this changes the row: 400 wraps
    // to 144 and selects row 4, not row 0.
    return SOPCODES[static_cast<uint8_t>(m[0] * 4 + m[1] + m[2]) % 10];
}

void scramble(Packet &p, const uint8_t *mfg)
{
    // Byte 0 stays readable and the first four manufacturer bytes repeat over bytes 1 to 15. As an
    // xor it undoes itself, so the telemetry test uses the same function for packets coming in.
    for (int i = 0; i < 15; i++)
        p[i + 1] ^= mfg[i & 3];
}

// The kinds of packet in sending order.
enum Kind { BIND, DATA, BEACON };

struct Planned {
    Kind kind;
    int bind_counter;  // after the packet's own decrement (bind packets)
    uint8_t flags;     // byte 10's high bits
};

// The schedule from start: four bind-phase packets (bind, data, bind,
// data) unless a fixed id is used, then seven data packets and a beacon,
// then nine data packets and a beacon, and so on.
std::vector<Planned> plan(bool binding, unsigned count)
{
    std::vector<Planned> out;
    // Binding takes four packets counted down from 3 to 0. The first beacon then comes after seven
    // data packets, at index 11, and later ones at 21, 31 and so on.
    if (binding) {
        out.push_back({BIND, 3, 0});
        out.push_back({DATA, 2, 0});
        out.push_back({BIND, 1, 0});
        out.push_back({DATA, 0, 0});
        for (int i = 0; i < 7; i++)
            out.push_back({DATA, 0, 0});
        out.push_back({BEACON, 0, 0});
    }
    // Only a fixed id starts out with 0x80; a protocol that has just bound keeps sending zero
    // flags.
    const uint8_t flags = binding ? 0 : 0x80;
    while (out.size() < count) {
        for (int i = 0; i < 9; i++)
            out.push_back({DATA, 0, flags});
        out.push_back({BEACON, 0, flags});
    }
    // The loop adds whole blocks of ten and may overshoot, so the surplus is cut off here.
    out.resize(count);
    return out;
}

int32_t scaled(int32_t channel)
{
    // The product is formed in 64 bits, and the division cuts towards zero: -7 becomes -1, and
    // 12500 becomes 2000.
    return static_cast<int32_t>(int64_t{channel} * 1600 / 10000);
}

// Packet n (from 0) of the plan: channel position, group and beacon half
// follow from the packets before it.
std::vector<Packet> expected_packets(const Expect &e, const std::vector<Planned> &plan)
{
    std::vector<Packet> out;
    // The group index moves on data packets alone; bind packets and beacons leave it, so the next
    // data packet continues where the last one stopped.
    unsigned ch_idx = 0;
    bool high_beacon = false;
    for (unsigned n = 0; n < plan.size(); n++) {
        const Planned &pl = plan[n];
        // Four packets share a channel before the hop. Packet 13 is the second on the first
        // channel again: 13 / 4 = 3, and 3 % 3 = 0.
        const unsigned hop = (n / 4) % 3;
        const unsigned pkt_num = n % 4;
        Packet p{};
        // The low two bits count down from 3 to 0 within the four packets on one channel.
        p[10] = static_cast<uint8_t>(pl.flags | (3 - pkt_num));
        // Names the next two hop channels, so a receiver that hears one packet can follow the
        // sequence.
        p[11] = e.ch[(hop + 1) % 3];
        p[12] = e.ch[(hop + 2) % 3];
        for (int i = 0; i < 3; i++)
            p[13 + i] = static_cast<uint8_t>(e.id >> (8 * i));
        if (pl.kind == BIND) {
            p[0] = static_cast<uint8_t>(e.nch << 4 | 0x0A);
            p[1] = static_cast<uint8_t>(pl.bind_counter);
            p[2] = static_cast<uint8_t>(pl.bind_counter >> 8);
            // The channels are listed from the current one on, so the same three values appear
            // rotated after a hop.
            for (int i = 0; i < 3; i++)
                p[3 + i] = e.ch[(hop + i) % 3];
            for (int i = 0; i < 4; i++)
                p[6 + i] = e.mfg[i];
            // Gives the id bytes the same masking that scramble() gives them in other packets:
            // bytes 13 to 15 meet manufacturer bytes 0 to 2 there as well.
            for (int i = 0; i < 3; i++)
                p[13 + i] ^= e.mfg[i];
            out.push_back(p);  // not scrambled
            continue;
        }
        if (pl.kind == DATA) {
            p[0] = static_cast<uint8_t>(e.nch << 4 | (0x0B + ch_idx));
            p[9] = 0x0B;
            for (unsigned i = 0; i < 4; i++) {
                // Values are sent as a magnitude, low byte first, with the sign kept in the upper
                // bits of byte 9. A channel at -10000 becomes 1600, or 0x0640: bytes 0x40 and
                // 0x06, and for the first of the four the sign bit 0x80.
                const int32_t v = scaled(Channels[4 * ch_idx + i]);
                const uint32_t mag = static_cast<uint32_t>(v < 0 ? -v : v);
                p[1 + 2 * i] = static_cast<uint8_t>(mag & 0xFF);
                p[2 + 2 * i] = static_cast<uint8_t>(mag >> 8);
                if (v < 0)
                    p[9] |= static_cast<uint8_t>(0x80 >> i);
            }
            // Wraps once the sent channels are covered: with 8 the groups alternate 0, 1, 0, and
            // with 4 the index stays 0.
            ch_idx = (ch_idx + 1) * 4 >= e.nch ? 0 : ch_idx + 1;
        } else {
            // A second half exists only above 8 channels. The flag flips on each beacon
            // regardless, but up to 8 channels the low form is always chosen.
            const bool high = e.nch > 8 && high_beacon;
            high_beacon = !high_beacon;
            p[0] = static_cast<uint8_t>(e.nch << 4 | (high ? 0x08 : 0x07));
            const unsigned first = high ? 8 : 0, count = high ? 4 : 8;
            for (unsigned k = 0; k < count; k++) {
                const unsigned c = first + k;
                // Tests the model's own count and not the rounded one. A model of 11 channels
                // sends 12, yet a failsafe set on the twelfth must not appear.
                if (c < e.model_nch && (Model.limits[c].flags & CH_FAILSAFE_EN)) {
                    // The value goes out as a signed byte, so -100 is sent as 0x9C, and a bit in
                    // byte 9 marks the position as set. Positions without a failsafe stay 0.
                    p[1 + k] = static_cast<uint8_t>(Model.limits[c].failsafe);
                    p[9] |= static_cast<uint8_t>(0x80 >> k);
                }
            }
        }
        scramble(p, e.mfg);
        out.push_back(p);
    }
    return out;
}

// Two identities: the chip model's on a band with an uneven noise floor,
// and the echo of an absent chip (all zeros, every channel equally quiet).
struct Identity {
    const char *what;
    bool model;
};
constexpr Identity identities[] = {{"chip model", true}, {"echo", false}};
constexpr uint8_t NO_MFG[6] = {};

void uneven_noise(uint8_t *rssi)
{
    // The formula yields 2 to 30, so the channels lowered below are quieter than the others, and
    // the five-bit mask in survey() changes nothing.
    for (int c = 0; c < 80; c++)
        rssi[c] = static_cast<uint8_t>((c * 7 + 11) % 29 + 2);
    rssi[37] = 0;  // the quietest, then 61 and 17 next quietest
    // 17 and 61 tie, so the lower one is taken first and the hop order is 37, 17, 61.
    rssi[61] = 1;
    rssi[17] = 1;
    rssi[38] = 0;  // within 4 of 37: never picked after it
}

// Brings the protocol, the chips, the air and the model to one known state. prepare() is separate
// from SetUp() so that a test can go through several identities and start afresh for each.
class DoveTest : public ProtocolClockTest {
protected:
    void SetUp() override
    {
        ProtocolClockTest::SetUp();
        prepare();
    }
    // A DOVE model of 8 channels, centred, no failsafe; the echo chip.
    void prepare()
    {
        // A protocol from an earlier round has to stop before the chip overrides, the air and the
        // model are changed beneath it.
        PROTOCOL_DeInit();
        TestChip::uninstall();
        AIR_Reset();
        SIM_ClearRadioCapture();
        Model.protocol = PROTOCOL_DOVE;
        Model.num_channels = 8;
        // Resets the limits too, or failsafe flags set in one round would show up in the beacons
        // of the next.
        for (Limit &l : Model.limits)
            MIXER_SetDefaultLimit(&l);
        for (auto &c : Channels)
            c = 0;
    }
    void TearDown() override
    {
        TestChip::uninstall();
        AIR_Reset();
        ProtocolClockTest::TearDown();
    }
    // The chip model, answering as the chip would, on a band with uneven
    // noise (into `rssi`).
    static void use_chip_model(uint8_t *rssi)
    {
        // This has to happen before start(), because the protocol surveys the channels and derives
        // its id during initialisation.
        AIR_SetChipsAnswer(true);
        uneven_noise(rssi);
        AIR_SetNoise(rssi, 80);
    }
    // Starts the protocol as the framework does once the sticks are safe.
    void start()
    {
        PROTOCOL_Init(1);
        start_ms_ = SIM_Elapsed();
        // Whatever the initialisation left on the air or the SPI record is dropped, so packet 0 in
        // a test is the first one sent by the running schedule.
        SIM_TakeAirEntries();
        SIM_TakeSpiFrames();
    }
    // Advances until `count` packets went out; returns them.
    std::vector<SimAirEntry> packets(unsigned count)
    {
        std::vector<SimAirEntry> got;
        // Steps one unit at a time and stops two periods after the last packet was due. A silent
        // protocol therefore returns a short list, which callers check by size, and not an endless
        // loop.
        for (uint32_t ms = 0; got.size() < count && ms < PERIOD * (count + 2); ms++) {
            advance(1);
            for (SimAirEntry &e : SIM_TakeAirEntries())
                got.push_back(std::move(e));
        }
        return got;
    }
    // Checks bytes, RF channel and timing of the air entries against the
    // plan.
    void expect_air(const Expect &e, const std::vector<Planned> &pl, const std::vector<SimAirEntry> &got,
                    uint32_t first_ms)
    {
        const std::vector<Packet> want = expected_packets(e, pl);
        // A fatal check, since the loop below indexes both lists with the same number.
        ASSERT_EQ(want.size(), got.size());
        for (unsigned n = 0; n < want.size(); n++) {
            SCOPED_TRACE("packet " + std::to_string(n));
            EXPECT_EQ(Bytes(want[n].begin(), want[n].end()), got[n].bytes);
            EXPECT_EQ(e.ch[(n / 4) % 3], got[n].channel);
            // Times are measured from the first packet and not from the one before, so a small
            // drift per packet would add up and show.
            EXPECT_EQ(first_ms + PERIOD * n, got[n].ms);
        }
    }

    uint32_t start_ms_ = 0;
};

// Compares 26 packets for both identities, which covers the bind phase and the beacons at 11 and
// 21. The stick values include negatives, zero, one that scales to almost nothing and one beyond
// the normal range.
TEST_F(DoveTest, BindsThenSendsDataAndBeaconsHoppingEveryFourPackets)
{
    const int32_t values[8] = {-10000, 12500, 0, 5000, -7, 10000, -3333, 20000};
    for (const Identity &id : identities) {
        SCOPED_TRACE(id.what);
        prepare();
        for (int i = 0; i < 8; i++)
            Channels[i] = values[i];
        Model.limits[2].flags |= CH_FAILSAFE_EN;
        Model.limits[2].failsafe = -100;
        // Left all zero for the echo identity, which stands for a band where no channel is quieter
        // than another.
        uint8_t rssi[80] = {};
        if (id.model)
            use_chip_model(rssi);
        const Expect e = derive(id.model ? model_mfg() : NO_MFG, rssi, 8, 0);
        if (!id.model) {
            EXPECT_EQ((std::vector<uint8_t>{4, 8, 12}), std::vector<uint8_t>(e.ch, e.ch + 3));
        }
        start();
        EXPECT_EQ(e.id, PROTOCOL_CurrentID());
        EXPECT_GT(PROTOCOL_Binding(), 0) << "autobind opens the bind window";
        expect_air(e, plan(true, 26), packets(26), start_ms_ + PERIOD);
        EXPECT_EQ(0, PROTOCOL_Binding()) << "closed by the last bind packet";
    }
}

// Start-of-packet codes and CRC seeds among SPI frames, in order.
void codes_and_seeds(const std::vector<SimSpiFrame> &fs, Frames *codes, std::vector<int> *seeds)
{
    for (const SimSpiFrame &f : fs) {
        // Bit 7 of the first byte marks a CYRF6936 register write, so 0xA2 is a write to register
        // 0x22: one command byte and the eight code bytes.
        if (f.bytes.size() == 9 && f.bytes[0] == 0xA2)
            codes->push_back(Bytes(f.bytes.begin() + 1, f.bytes.end()));
        if (f.bytes.size() == 2 && f.bytes[0] == 0x95)
            seeds->push_back(f.bytes[1]);
        // The high byte is merged into the low byte seen last. One that arrives with no low byte
        // before it is ignored, as back() needs a non-empty vector.
        if (f.bytes.size() == 2 && f.bytes[0] == 0x96 && !seeds->empty())
            seeds->back() |= f.bytes[1] << 8;
    }
}

TEST_F(DoveTest, BindPhaseUsesTheBindCodeThenTheBoundOne)
{
    const uint8_t *m = model_mfg();
    uint8_t rssi[80];
    use_chip_model(rssi);
    SIM_TakeSpiFrames();
    // Called directly and not through start(), which would throw away the SPI frames this test
    // wants to look at.
    PROTOCOL_Init(1);
    Frames codes;
    std::vector<int> seeds;
    codes_and_seeds(SIM_TakeSpiFrames(), &codes, &seeds);
    ASSERT_FALSE(codes.empty());
    ASSERT_FALSE(seeds.empty());
    // The last write counts, since initialisation may load a code more than once.
    EXPECT_EQ(Bytes(SOPCODES[0], SOPCODES[0] + 8), codes.back()) << "binding on code 0";
    EXPECT_EQ(0, seeds.back()) << "with seed 0";

    packets(4);
    codes.clear();
    seeds.clear();
    codes_and_seeds(SIM_TakeSpiFrames(), &codes, &seeds);
    EXPECT_TRUE(codes.empty() && seeds.empty()) << "no change during the bind phase";

    advance(PERIOD);  // the fourth packet's completion, and the fifth packet
    codes_and_seeds(SIM_TakeSpiFrames(), &codes, &seeds);
    ASSERT_EQ(1u, codes.size());
    EXPECT_EQ(Bytes(bound_sop(m), bound_sop(m) + 8), codes[0]);
    ASSERT_EQ(1u, seeds.size());
    // Multiplying by 257 puts the same byte in both halves of the 16-bit seed: 0x12 becomes
    // 0x1212.
    EXPECT_EQ(bound_seed_byte(m) * 257, seeds[0]);
}

TEST_F(DoveTest, FixedIdSkipsBindingAndCarriesTheBoundFlag)
{
    Model.fixed_id = 123456;
    Model.num_channels = 12;
    for (int i = 0; i < 12; i++)
        Channels[i] = (i - 6) * 1500;
    // Failsafe on 1, 3 and 10; channel 12 has one but the model sends 11.
    for (int c : {0, 2, 9, 11})
        Model.limits[c].flags |= CH_FAILSAFE_EN;
    Model.limits[0].failsafe = -100;
    Model.limits[2].failsafe = 50;
    Model.limits[9].failsafe = 25;
    Model.limits[11].failsafe = 99;
    Model.num_channels = 11;
    uint8_t zeros[80] = {};
    const uint8_t none[6] = {};
    // 11 channels are sent as 12, so the beacons alternate between a low and a high half, while
    // failsafes are looked up for the first 11 only.
    const Expect e = derive(none, zeros, 11, 123456);
    start();
    EXPECT_EQ(0, PROTOCOL_AutoBindEnabled());
    EXPECT_EQ(0, PROTOCOL_Binding());
    EXPECT_EQ(123456u, PROTOCOL_CurrentID());
    // 30 packets: three beacons, low, high, low.
    expect_air(e, plan(false, 30), packets(30), start_ms_ + PERIOD);
}

TEST_F(DoveTest, ChannelCountIsRoundedAndClamped)
{
    static constexpr struct {
        unsigned model, sent;
    } cases[] = {{0, 4}, {1, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 12}, {12, 12}, {13, 12}, {255, 12}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        Model.num_channels = static_cast<uint8_t>(c.model);
        // With a fixed id the bind phase is skipped, so the very first packet is a data packet and
        // its byte 0 shows the count: 9 channels are sent as 12, which gives 0xCB.
        Model.fixed_id = 1;
        start();
        std::vector<SimAirEntry> got = packets(1);
        ASSERT_EQ(1u, got.size());
        EXPECT_EQ(c.sent << 4 | 0x0B, got[0].bytes[0]) << "first data packet, byte 0 is not scrambled";
    }
}

TEST_F(DoveTest, BindCommandRestartsTheCountdownWithTheBindFlags)
{
    Model.fixed_id = 777;
    uint8_t zeros[80] = {};
    const uint8_t none[6] = {};
    const Expect e = derive(none, zeros, 8, 777);
    start();
    // Lets packets 0 to 2 pass, so the command arrives in the middle of a hop group. The expected
    // list is therefore compared from index 3 on.
    packets(3);
    PROTOCOL_Bind();
    EXPECT_GT(PROTOCOL_Binding(), 0);
    std::vector<SimAirEntry> got = packets(12);
    ASSERT_EQ(12u, got.size());
    // Packets 3..14 of the plan: the four data packets after the command
    // (a beacon would not count) carry 0xC0, the rest 0x80.
    std::vector<Planned> pl = plan(false, 15);
    int left = 4;
    for (unsigned n = 3; n < pl.size(); n++) {
        // The flag is set whatever the kind of packet, but the countdown below moves on data
        // packets alone, so a beacon in between would carry 0xC0 without using up a count.
        if (left > 0)
            pl[n].flags = 0xC0;
        if (pl[n].kind == DATA && left > 0)
            left--;
    }
    const std::vector<Packet> want = expected_packets(e, pl);
    for (unsigned n = 0; n < 12; n++) {
        SCOPED_TRACE(n + 3);
        EXPECT_EQ(Bytes(want[n + 3].begin(), want[n + 3].end()), got[n].bytes);
    }
    EXPECT_EQ(0, PROTOCOL_Binding()) << "closed once the countdown ended";
}

// Telemetry: a receiver's packet in plain text, before scrambling; bytes
// 13..15 are set to the id by the test unless `foreign`.
struct TelemCase {
    // One received packet and the telemetry it should leave behind. Values and update marks are
    // listed apart because a value can be stored without being marked as new.
    const char *what;
    int16_t option;  // 0 On, 1 X350
    Bytes plain;     // bytes 0..12
    uint8_t count;   // what the chip reports as received length
    bool foreign;
    // Expected: value slots and GPS fields changed, ids marked updated.
    std::vector<std::pair<unsigned, int32_t>> values;
    std::vector<unsigned> updated;
};

// Positions are in milliseconds of arc: 012 degrees 34.5678 minutes is 12 * 3600000 + 34 * 60000 +
// 5678 * 6, negative for west or south. The X350 format weighs the two digits before the point as
// hundredths of a degree, 36000 each. Altitude and speed are in thousandths, and further decimals
// are dropped. In the first case zero readings are stored but not marked.
const TelemCase telem_cases[] = {
    {"voltages and rpm",
     0,
     {'0', 67, 9, 0, 9, 12, 0, 100, 0, 0, 0, 0, 0},
     16,
     false,
     {{1, 67}, {2, 0}, {3, 12}, {8, 12000}, {9, 0}},
     {1, 3, 8}},
    {"temperatures, 0xFF absent",
     0,
     {'1', 45, 0xFF, 0, 200, 0, 0, 0, 0, 0, 0, 0, 0},
     16,
     false,
     {{4, 45}, {5, 255}, {6, 0}, {7, 200}},
     {4, 6, 7}},
    {"longitude west",
     0,
     {'2', '0', '1', '2', '3', '4', '.', '5', '6', '7', '8', 'W', 0},
     16,
     false,
     {{30, -(12 * 3600000 + 34 * 60000 + 5678 * 6)}},
     {30}},
    {"longitude in the X350 format",
     1,
     {'2', '1', '7', '9', '5', '9', '.', '9', '9', '9', '9', 'E', 0},
     16,
     false,
     {{30, 179 * 3600000 + 59 * 36000 + 9999 * 36 / 10}},
     {30}},
    {"latitude north",
     0,
     {'3', '4', '8', '0', '7', '.', '0', '3', '8', '0', 'N', 0, 0},
     16,
     false,
     {{29, 48 * 3600000 + 7 * 60000 + 380 * 6}},
     {29}},
    {"latitude south",
     0,
     {'3', '3', '3', '5', '1', '.', '9', '0', '8', '6', 'S', 0, 0},
     16,
     false,
     {{29, -(33 * 3600000 + 51 * 60000 + 9086 * 6)}},
     {29}},
    {"altitude with decimals",
     0,
     {'4', '1', '2', '3', '.', '4', '5', 0, 0, 0, 0, 0, 0},
     16,
     false,
     {{31, 123450}},
     {31}},
    {"altitude without a point",
     0,
     {'4', '1', '2', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     16,
     false,
     {{31, 12000}},
     {31}},
    {"altitude: three decimals, seven characters",
     0,
     {'4', '1', '.', '2', '3', '4', '5', '6', '7', 0, 0, 0, 0},
     16,
     false,
     {{31, 1234}},
     {31}},
    {"speed from byte 7",
     0,
     {'5', 9, 9, 9, 9, 9, 9, '4', '5', '.', '6', 0, 0},
     16,
     false,
     {{32, 45600}},
     {32}},
    {"empty speed: stored, not marked",
     0,
     {'5', 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0},
     16,
     false,
     {{32, 0}},
     {}},
    {"time",
     0,
     {'6', '1', '2', '3', '4', '5', '6', '2', '4', '1', '2', '2', '6'},
     16,
     false,
     {{33, int32_t(26u << 26 | 12u << 22 | 24u << 17 | 12u << 12 | 34u << 6 | 56u)}},
     {33}},
    {"garbage digits stay unvalidated",
     0,
     {'2', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0},
     16,
     false,
     {{30, int32_t((207u * 100 + 207 * 10 + 207) * 3600000u + (207u * 10 + 207) * 60000u +
                   (207u * 1000 + 207 * 100 + 207 * 10 + 207) * 6u)}},
     {30}},
    {"type outside '0'..'?'", 0, {'@', 67, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 16, false, {}, {}},
    {"type without content", 0, {'9', 67, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 16, false, {}, {}},
    {"foreign id", 0, {'0', 67, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 16, true, {}, {}},
    {"short packet: no id to check", 0, {'0', 67, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 12, false, {}, {}},
    {"overlong length reads 16 bytes",
     0,
     {'0', 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     200,
     false,
     {{1, 50}},
     {1}},
};

// Sends each case through the whole receive path: the plain packet is given an id, scrambled,
// queued on the air and picked up by the running protocol, and the Telemetry record is then
// compared in full.
TEST_F(DoveTest, ReceivedTelemetryIsParsedIntoTheDoveLayout)
{
    uint8_t rssi[80];
    use_chip_model(rssi);
    const uint8_t *mfg = model_mfg();
    const Expect e = derive(mfg, rssi, 8, 0);
    // Matches no option, so the first case starts the protocol. Later cases restart it only when
    // their option differs, and otherwise run on the same session.
    int16_t running_option = -1;
    for (const TelemCase &c : telem_cases) {
        SCOPED_TRACE(c.what);
        if (c.option != running_option) {
            running_option = Model.proto_opts[0] = c.option;
            start();
            packets(6);  // past the bind phase
        }
        Packet p{};
        std::copy(c.plain.begin(), c.plain.end(), p.begin());
        // The xor changes the lowest bit of all three id bytes, so the foreign packet differs from
        // the own id in each of them.
        const uint32_t id = c.foreign ? e.id ^ 0x10101 : e.id;
        for (int i = 0; i < 3; i++)
            p[13 + i] = static_cast<uint8_t>(id >> (8 * i));
        scramble(p, mfg);
        // The packet received with `count` bytes (cut or padded to them); a
        // count past the chip's buffer is a garbled one of a faulty chip.
        Bytes rx(p.begin(), p.end());
        rx.resize(std::min<unsigned>(c.count, AIR_RX_BYTES), 0);
        TestChip garbled;
        // Overrides one answer, the received length in register 0x09, and passes the model's
        // answers through for the rest.
        garbled.answer = [&c](int, unsigned pos, uint8_t command, uint8_t, uint8_t model) -> uint8_t {
            return command == 0x09 && pos == 1 ? static_cast<uint8_t>(c.count) : model;
        };
        if (c.count > AIR_RX_BYTES)
            garbled.install();
        // Cleared for each case, so that a value left by the previous one cannot pass for a new
        // result.
        memset(&Telemetry, 0, sizeof(Telemetry));
        TELEMETRY_SetType(TELEM_DOVE);
        SIM_TakeSpiFrames();
        ASSERT_TRUE(AIR_QueueRx(CYRF, rx.data(), static_cast<unsigned>(rx.size())));
        unsigned len = 0;
        // Waits until the chip has taken the packet off the air, for three periods at most; the
        // check after the loop tells a packet that was never received from one that was parsed
        // wrongly.
        for (int ms = 0; ms < 3 * int(PERIOD) && AIR_PeekRx(CYRF, &len); ms++)
            advance(1);
        ASSERT_FALSE(AIR_PeekRx(CYRF, &len)) << "received";
        for (const SimSpiFrame &f : SIM_TakeSpiFrames()) {
            if (!f.bytes.empty() && f.bytes[0] == 0x21) {
                // One command byte plus the data. A reported length of 200 must still lead to a
                // read of 16, the size of the packet.
                EXPECT_EQ(1u + std::min<unsigned>(c.count, 16), f.bytes.size()) << "read no more than fits";
            }
        }
        // Starts from zero, so fields a case does not list are expected to be untouched, and stray
        // writes show up as differences.
        TelemetryRecord want{};
        want.layout = Telemetry.layout;
        for (const auto &[vid, v] : c.values) {
            switch (vid) {
            case TELEM_GPS_LAT: want.gps.latitude = v; break;
            case TELEM_GPS_LONG: want.gps.longitude = v; break;
            case TELEM_GPS_ALT: want.gps.altitude = v; break;
            case TELEM_GPS_SPEED: want.gps.velocity = v; break;
            case TELEM_GPS_TIME: want.gps.time = static_cast<uint32_t>(v); break;
            default: want.value[vid] = v; break;
            }
        }
        for (unsigned u : c.updated)
            want.updated[u / 32] |= 1u << (u % 32);
        for (unsigned vid = 1; vid < TELEM_NUM_VALUES; vid++)
            EXPECT_EQ(want.value[vid], Telemetry.value[vid]) << "value " << vid;
        EXPECT_EQ(want.gps.latitude, Telemetry.gps.latitude);
        EXPECT_EQ(want.gps.longitude, Telemetry.gps.longitude);
        EXPECT_EQ(want.gps.altitude, Telemetry.gps.altitude);
        EXPECT_EQ(want.gps.velocity, Telemetry.gps.velocity);
        EXPECT_EQ(want.gps.time, Telemetry.gps.time);
        EXPECT_EQ(want.updated[0], Telemetry.updated[0]);
        EXPECT_EQ(want.updated[1], Telemetry.updated[1]);
    }
}

// No packet is queued here; what gets marked comes from the bytes the echo returns when the
// protocol reads the chip.
TEST_F(DoveTest, EchoChipGetsMadeUpTelemetryForItsOwnId)
{
    start();
    packets(8);
    advance(PERIOD);
    // The mask looks at the low eight bits of each word, which are ids 0 to 7 and 32 to 39.
    EXPECT_EQ(0xFFu, Telemetry.updated[0] & 0xFF) << "the low ids of both words are marked";
    EXPECT_EQ(0xFFu, Telemetry.updated[1] & 0xFF);
}

TEST_F(DoveTest, TelemetryOffSendsOnThePlainScheduleAndStillHops)
{
    // The echo never sets the transmit-done bit: the plain callback must
    // go on after its poll.
    Model.proto_opts[0] = 2;
    uint8_t zeros[80] = {};
    const uint8_t none[6] = {};
    const Expect e = derive(none, zeros, 8, 0);
    start();
    EXPECT_EQ(0, PROTOCOL_GetTelemetryState());
    std::vector<SimAirEntry> got = packets(16);
    // The expected list is the one used with telemetry on: turning it off must change neither the
    // bytes, nor the hops, nor the spacing of 2400.
    expect_air(e, plan(true, 16), got, start_ms_ + PERIOD);
    for (const SimSpiFrame &f : SIM_TakeSpiFrames())
        EXPECT_NE((Bytes{0x85, 0x80}), f.bytes) << "never listens";
}

TEST_F(DoveTest, ChangingTheTelemetryOptionRestarts)
{
    start();
    EXPECT_EQ(1, PROTOCOL_GetTelemetryState());
    // Goes past the four bind packets, so the bind window seen after the option change comes from
    // the restart and not from the first start.
    packets(6);
    Model.proto_opts[0] = 2;
    PROTOCOL_SetOptions();
    EXPECT_EQ(0, PROTOCOL_GetTelemetryState());
    EXPECT_GT(PROTOCOL_Binding(), 0) << "a restart binds again";
    const uint32_t restart = SIM_Elapsed();
    std::vector<SimAirEntry> got = packets(2);
    ASSERT_EQ(2u, got.size());
    // The schedule begins anew at the moment of the change, with the first packet one full period
    // later.
    EXPECT_EQ(restart + PERIOD, got[0].ms);
    // 8 channels in the upper half and 0x0A for a bind packet in the lower give 0x8A.
    EXPECT_EQ(0x8Au, got[0].bytes[0]) << "a bind packet first";
}

}  // namespace
