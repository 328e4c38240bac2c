// AFHDS-2A: identity and hop table, bind exchange, data, settings and
// failsafe packets, the packet schedule, the delays and the telemetry,
// each expectation worked out here from the air format.
#include "protocol/flysky_afhds2a_a7105.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "protocol/txid.h"
#include "tests/protocol/frsky_reference.h"
#include "tests/protocol/module_fixture.h"

namespace {

using module_test::AirPacket;
using module_test::put16;

// Indexes into Model.proto_opts, which must match the order the protocol module uses. The last two
// hold the receiver id in halves, high half first: 9A 31 07 E4 is stored as 0x9A31 and 0x07E4.
enum { OPT_OUTPUTS, OPT_SERVO_HZ, OPT_LQI, OPT_TUNE, OPT_RX_ID, OPT_RX_ID2 };

// The 16 hop channels the air format derives from `seed`.
Bytes ref_hops(uint32_t seed)
{
    Bytes list;
    uint32_t x = seed;
    // The four bands are channels 1 to 42, 43 to 85, 86 to 128 and 129 to 168.
    const auto band = [](unsigned c) { return c <= 42 ? 0 : c <= 85 ? 1 : c <= 128 ? 2 : 3; };
    while (list.size() < 16) {
        // Unsigned arithmetic wraps at 32 bits, and the sequence relies on that.
        x = 1664525u * x + 1013904223u;
        // The shift is the number of channels accepted so far, so a refused draw changes x but not
        // the shift. With seed 0 the first x is 1013904223, whose remainder by 168 is 31, giving
        // channel 32.
        const unsigned c = (x >> list.size()) % 168 + 1;
        // An even seed allows odd channels only, and an odd seed even ones. Channel 32 from seed 0
        // is therefore refused.
        if ((c - 1) % 2 != seed % 2)
            continue;
        if (std::find(list.begin(), list.end(), c) != list.end())
            continue;
        // A band that already holds five channels is full. Three full bands make only 15, so a
        // table of 16 has at least one channel in each band.
        if (std::count_if(list.begin(), list.end(), [&](uint8_t v) { return band(v) == band(c); }) > 4)
            continue;
        list.push_back(static_cast<uint8_t>(c));
    }
    return list;
}

// What one transmitter id determines: the four id bytes of every packet header and the 16 hop
// channels.
struct Identity {
    uint8_t txid[4];
    Bytes hops;
};

// Recomputes the identity by running one 32-bit state through the shift register. The order
// matters, as each round depends on the state before it: serial number, fixed id, four rounds of
// zero, the id bytes, four more rounds of zero, and then the state left over becomes the hop seed.
Identity ref_identity(const uint8_t serial[12], uint32_t fixed_id)
{
    uint32_t s = PROTOCOL_TXID_SEED;
    for (int i = 0; i < 12; i++)
        s = frsky_ref::lfsr(s, serial[i]);
    // A fixed id of 0 is left out altogether, which differs from mixing in four zero bytes. Other
    // ids go in low byte first.
    if (fixed_id)
        for (int i = 0; i < 4; i++)
            s = frsky_ref::lfsr(s, static_cast<uint8_t>(fixed_id >> (8 * i)));
    for (int i = 0; i < 4; i++)
        s = frsky_ref::lfsr(s, 0);
    Identity r{};
    // The low byte of the state is taken before the state is stirred with k, so the first id byte
    // comes straight from the rounds above.
    for (int k = 0; k < 4; k++) {
        r.txid[k] = static_cast<uint8_t>(s);
        s = frsky_ref::lfsr(s, static_cast<uint8_t>(k));
    }
    for (int i = 0; i < 4; i++)
        s = frsky_ref::lfsr(s, 0);
    r.hops = ref_hops(s);
    return r;
}

// Builds the part common to all packets: the type in byte 0, the transmitter id in 1 to 4 and the
// receiver id in 5 to 8. The payload starts at byte 9, and what a caller does not fill stays 0,
// such as byte 37. The receiver id must have at least four bytes.
Bytes header(uint8_t type, const Identity &r, const Bytes &rxid)
{
    Bytes p(38, 0);
    p[0] = type;
    for (int i = 0; i < 4; i++) {
        p[1 + i] = r.txid[i];
        p[5 + i] = rxid[i];
    }
    return p;
}

// Sent in place of the receiver id in bind steps 0 to 2.
const Bytes NO_RXID = {0xFF, 0xFF, 0xFF, 0xFF};

// Builds the bind packet of a step from 0 to 3. The receiver id passed in is used in step 3 only,
// where the hop table is blanked with 0xFF.
Bytes bind_packet(const Identity &r, unsigned step, const Bytes &rxid)
{
    Bytes p = header(step == 0 ? 0xBB : 0xBC, r, step == 3 ? rxid : NO_RXID);
    // Steps 0, 1, 2 and 3 give 1, 0, 1 and 2. Step 0 is handled apart because step - 1 would wrap
    // around there.
    p[9] = step == 0 ? 1 : std::min(step - 1, 2u);
    for (int i = 0; i < 16; i++)
        p[11 + i] = step == 3 ? 0xFF : r.hops[i];
    for (int i = 27; i <= 36; i++)
        p[i] = 0xFF;
    // This has to follow the 0xFF fill, which covers the same two bytes.
    if (step != 0) {
        p[27] = 0x01;
        p[28] = 0x80;
    }
    return p;
}

// Pulse width of a channel value: 1500 ± 500 for ±100 %, limited to
// 875..2125.
unsigned pulse(int32_t v)
{
    // For example 10000 gives 500 + 1500 = 2000, while 30000 gives 3000 and is cut to 2125. The
    // division drops the fraction towards zero.
    return std::clamp(v * 500 / 10000 + 1500, 875, 2125);
}

// Builds a stick packet from the current Model, Channels and Telemetry, so call it before changing
// them. It has 14 slots of two bytes, low byte first, in bytes 9 to 36; slots past the model's
// channel count carry 1500.
Bytes sticks_packet(const Identity &r, const Bytes &rxid)
{
    Bytes p = header(0x58, r, rxid);
    for (unsigned i = 0; i < 14; i++)
        put16(p, 9 + 2 * i, i < Model.num_channels ? pulse(Channels[i]) : 1500);
    // This runs after the slots are filled because it overwrites one of them. Option 1 replaces
    // channel 5 (slot 4) and option 10 the last slot; a link quality of 73 is sent as 1730. Other
    // option values leave the sticks alone.
    const int k = Model.proto_opts[OPT_LQI];
    if (k >= 1 && k <= 10)
        put16(p, 9 + 2 * (k + 3), Telemetry.value[TELEM_FRSKY_LQI] * 10 + 1000);
    return p;
}

// Builds the settings packet. The servo rate is passed in and not read from the model, since a
// rate the module refuses is sent as 50.
Bytes settings_packet(const Identity &r, const Bytes &rxid, unsigned hz)
{
    const int out = Model.proto_opts[OPT_OUTPUTS];  // PWM/IBUS, PPM/IBUS, PWM/SBUS, PPM/SBUS
    Bytes p = header(0xAA, r, rxid);
    p[9] = 0xFD;
    p[10] = 0xFF;
    put16(p, 11, hz);
    p[13] = (out == 1 || out == 3) ? 1 : 0;
    // The fill comes first, as bytes 18 to 21 are then overwritten. Bytes 14 and 37 keep the 0
    // from the header.
    for (int i = 15; i <= 36; i++)
        p[i] = 0xFF;
    p[18] = 0x05;
    p[19] = 0xDC;
    p[20] = 0x05;
    // Outputs 2 and 3 are the SBUS ones; byte 13 above carries the PWM or PPM half of the choice.
    p[21] = out >= 2 ? 0xDD : 0xDE;
    return p;
}

// Builds the failsafe packet with one value per slot, low byte first. Without flag 0x02 a slot
// carries 0xFFFF, whatever its stored failsafe value.
Bytes failsafe_packet(const Identity &r, const Bytes &rxid)
{
    Bytes p = header(0x56, r, rxid);
    for (unsigned i = 0; i < 14; i++) {
        const Limit &l = Model.limits[i];
        // The value is a percentage and is not limited as a stick is: -100 gives 1000 and 127
        // gives 2135, which is above the 2125 of pulse.
        put16(p, 9 + 2 * i, (l.flags & 0x02) ? l.failsafe * 5 + 1500 : 0xFFFF);
    }
    return p;
}

// Puts the two signed options back into id bytes, high byte first. The options 0x1234 and -2 give
// 12 34 FF FE.
Bytes rxid_of(int16_t id, int16_t id2)
{
    return {uint8_t(uint16_t(id) >> 8), uint8_t(id), uint8_t(uint16_t(id2) >> 8), uint8_t(id2)};
}

// The frames of the frequency trim for `offset` kHz.
std::vector<Bytes> trim_frames(int offset)
{
    // For -300 this is -614 after dropping the fraction. Adding 65536 gives 64922, or 0xFD9A, and
    // register 0x11 goes one lower to make up for it. An offset of 0 sends the fraction 2, not 0.
    const int f = offset * 2048 / 1000;
    const unsigned fraction = offset < 0 ? f + 65536 : offset == 0 ? 2 : f;
    return {
        {0x11, uint8_t(offset < 0 ? 0x4A : 0x4B)}, {0x12, uint8_t(fraction >> 8)}, {0x13, uint8_t(fraction)}};
}

// Fixture for the tests that run the protocol through its command handler. It adds a valid
// starting model and helpers that count in whole data cycles instead of single timer callbacks.
class Afhds2aTest : public module_test::A7105Fixture {
protected:
    void SetUp() override
    {
        // The base set-up goes first, so the two model fields are put on top of what it prepares.
        // A rate of 50 is one that the protocol accepts unchanged.
        A7105Fixture::SetUp();
        Model.protocol = PROTOCOL_AFHDS2A;
        Model.proto_opts[OPT_SERVO_HZ] = 50;
    }
    // The three steps of one data cycle: the packet, then the switch to
    // receive.
    // The FIFO bytes read (each a read of register 0x05) among `frames`.
    static unsigned fifo_reads(const Frames &frames)
    {
        // 0x45 is the read flag 0x40 together with register 0x05. Each byte read is a frame of its
        // own, so counting frames counts bytes.
        return static_cast<unsigned>(std::count(frames.begin(), frames.end(), Bytes{0x45}));
    }
    // Runs the two callbacks that make up one data packet and returns that packet. The first sends
    // and asks for a delay of 1700; the second sends nothing and asks for 2150, the window for a
    // reply. Call it only when a packet is due, or the delays are seen swapped.
    AirPacket data_cycle()
    {
        Step a = step();
        EXPECT_EQ(a.delay, 1700u);
        Step b = step();
        EXPECT_EQ(b.delay, 2150u);
        EXPECT_TRUE(b.air.empty());
        EXPECT_EQ(a.air.size(), 1u);
        // If no packet went out, the check above has already failed; an empty packet avoids
        // indexing an empty list.
        return a.air.empty() ? AirPacket{} : a.air[0];
    }
    // Starts in data mode without binding. The ids are written before the command so that the
    // first packet already carries them.
    void start_data(uint32_t fixed_id, int16_t rx, int16_t rx2)
    {
        Model.fixed_id = fixed_id;
        Model.proto_opts[OPT_RX_ID] = rx;
        Model.proto_opts[OPT_RX_ID2] = rx2;
        EXPECT_EQ(start(AFHDS2A_Cmds, PROTO_CMD_INIT), 50000u);
    }
};

// Tests the reference function and not the module, so that a mistake in ref_hops cannot quietly
// become the expectation of the other tests.
TEST_F(Afhds2aTest, ReferenceHopTablesKeepTheirRules)
{
    for (uint32_t seed : {0u, 1u, 0xDEADBEEFu, 0x80000001u, 12345678u}) {
        Bytes h = ref_hops(seed);
        ASSERT_EQ(h.size(), 16u);
        unsigned bands[4] = {};
        for (uint8_t c : h) {
            EXPECT_GE(c, 1);
            EXPECT_LE(c, 168);
            EXPECT_EQ((c - 1) % 2, seed % 2);
            bands[c <= 42 ? 0 : c <= 85 ? 1 : c <= 128 ? 2 : 3]++;
        }
        for (unsigned b : bands)
            EXPECT_LE(b, 5u);
        Bytes sorted = h;
        std::sort(sorted.begin(), sorted.end());
        // After sorting, equal channels would be neighbours; finding none means that all 16
        // differ.
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    }
}

TEST_F(Afhds2aTest, BindPacketsCarryTheIdAndHopTableForTwoIds)
{
    for (uint32_t fixed_id : {0u, 0x12345678u}) {
        SCOPED_TRACE(fixed_id);
        Model.fixed_id = fixed_id;
        const Identity r = ref_identity(serial_, fixed_id);
        EXPECT_EQ(start(AFHDS2A_Cmds, PROTO_CMD_BIND), 50000u);
        // The binding state stays at -1 for as long as no receiver has confirmed.
        EXPECT_EQ(PROTOCOL_Binding(), -1);
        // Without a reply the steps 0, 1, 2 repeat, on 140 and 13 in turn.
        std::vector<unsigned> delays;
        // Four packets take seven callbacks, because a receive window lies between two packets and
        // the run ends on the fourth one.
        std::vector<AirPacket> air = run_packets(4, &delays);
        ASSERT_EQ(air.size(), 4u);
        const unsigned steps[] = {0, 1, 2, 0};
        for (unsigned i = 0; i < 4; i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(air[i].channel, i % 2 ? 13u : 140u);
            EXPECT_EQ(air[i].bytes, bind_packet(r, steps[i], NO_RXID));
        }
        EXPECT_EQ(delays, (std::vector<unsigned>{1700, 2150, 1700, 2150, 1700, 2150, 1700}));
        EXPECT_EQ(PROTOCOL_Binding(), -1);
        // Stops the protocol so that the next id starts from the beginning.
        cmds_(PROTO_CMD_DEINIT);
    }
}

TEST_F(Afhds2aTest, HopTablesOfManyIdsMatchTheRules)
{
    // The large values have the top bit set, which would show up any signed handling of the fixed
    // id.
    for (uint32_t fixed_id : {1u, 2u, 77u, 4660u, 65535u, 99999u, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(fixed_id);
        Model.fixed_id = fixed_id;
        start(AFHDS2A_Cmds, PROTO_CMD_BIND);
        std::vector<AirPacket> air = run_packets(1);
        ASSERT_EQ(air.size(), 1u);
        // Bytes 11 to 26 of the first bind packet are the hop table.
        EXPECT_EQ(Bytes(air[0].bytes.begin() + 11, air[0].bytes.begin() + 27),
                  ref_identity(serial_, fixed_id).hops);
        cmds_(PROTO_CMD_DEINIT);
    }
}

// Plays the receiver's side of the exchange. A reply is queued once a packet is out; the next
// callback opens the window, and the one after it sends the following packet and then reads the
// reply. A reply can therefore change only the packet after that one.
TEST_F(Afhds2aTest, BindExchangeLearnsTheReceiverIdAndStartsData)
{
    Model.fixed_id = 4660;
    const Identity r = ref_identity(serial_, 4660);
    start(AFHDS2A_Cmds, PROTO_CMD_BIND);
    const Bytes rxid = {0x9A, 0x31, 0x07, 0xE4};
    // The receiver id sits at bytes 5 to 8, as in the transmitter's own packets. Byte 9 is 0 here,
    // which means not yet confirmed.
    Bytes reply(51, 0);
    reply[0] = 0xBC;
    for (int i = 0; i < 4; i++)
        reply[5 + i] = rxid[i];

    // A reply received in the window after a bind packet is read after the
    // next one. Step 0 without a reply, then a reply of another type, then
    // one that holds the id but does not yet confirm.
    run_packets(1);
    Bytes other = reply;
    other[0] = 0xBB;
    ASSERT_TRUE(AIR_QueueRx(MODULE_A7105, other.data(), 51));
    step();
    EXPECT_EQ(step().air[0].bytes, bind_packet(r, 1, NO_RXID));
    // A reply of type 0xBB is ignored even though it holds a receiver id.
    EXPECT_EQ(Model.proto_opts[OPT_RX_ID], 0);
    ASSERT_TRUE(AIR_QueueRx(MODULE_A7105, reply.data(), 51));
    step();
    EXPECT_EQ(step().air[0].bytes, bind_packet(r, 2, NO_RXID));
    // The id halves are stored as signed 16-bit options, so 0x9A31 reads as -26063; the cast makes
    // both sides agree.
    EXPECT_EQ(Model.proto_opts[OPT_RX_ID], int16_t(0x9A31));
    EXPECT_EQ(Model.proto_opts[OPT_RX_ID2], int16_t(0x07E4));
    // Step 0 again; its reply confirms (byte 9 = 1).
    Bytes confirm = reply;
    confirm[9] = 1;
    ASSERT_TRUE(AIR_QueueRx(MODULE_A7105, confirm.data(), 51));
    step();
    std::vector<AirPacket> air = run_packets(1);
    EXPECT_EQ(air[0].bytes, bind_packet(r, 0, NO_RXID));

    // Four packets of step 3 carry the receiver id, then data begins at
    // hop index 1 with a count started afresh.
    std::vector<unsigned> delays;
    air = run_packets(4, &delays);
    for (unsigned i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(air[i].channel, i % 2 ? 13u : 140u);  // packets 4..7 of the exchange
        EXPECT_EQ(air[i].bytes, bind_packet(r, 3, rxid));
    }
    // The list begins with 2150 because the run before ended on a packet, so a receive window
    // comes first.
    EXPECT_EQ(delays, (std::vector<unsigned>{2150, 1700, 2150, 1700, 2150, 1700, 2150, 1700}));
    // Binding ends with the fourth step 3 packet.
    EXPECT_EQ(PROTOCOL_Binding(), 0);
    // This is the receive window of that last bind packet; data_cycle expects to begin at a
    // packet.
    EXPECT_EQ(step().delay, 2150u);
    AirPacket first = data_cycle();
    EXPECT_EQ(first.channel, r.hops[1]);
    EXPECT_EQ(first.bytes, sticks_packet(r, rxid));
    AirPacket second = data_cycle();
    EXPECT_EQ(second.channel, r.hops[2]);
    // The count begins anew for data, so the second packet is the settings packet, as after a
    // plain start.
    EXPECT_EQ(second.bytes, settings_packet(r, rxid, 50));
}

TEST_F(Afhds2aTest, DataPacketsAtCentredAndExtremeSticksForTwoIds)
{
    for (uint32_t fixed_id : {0u, 987654321u}) {
        SCOPED_TRACE(fixed_id);
        Model.num_channels = 6;
        // The second half is negative, to check that its sign does not spill into the other id
        // bytes.
        start_data(fixed_id, 0x1234, -2);
        const Identity r = ref_identity(serial_, fixed_id);
        const Bytes rxid = rxid_of(0x1234, -2);
        for (unsigned i = 0; i < NUM_OUT_CHANNELS; i++)
            Channels[i] = 0;
        AirPacket p = data_cycle();
        // A plain start begins at hop index 0, whereas data after binding begins at index 1.
        EXPECT_EQ(p.channel, r.hops[0]);
        Bytes expected = sticks_packet(r, rxid);
        EXPECT_EQ(p.bytes, expected);
        // Checks the reference against a number worked out by hand: 1500 is 0x05DC and the low
        // byte comes first.
        EXPECT_EQ(expected[9], 0xDC);  // 1500
        // The second packet carries settings and uses hop index 1, so the stick values set next go
        // out at index 2.
        EXPECT_EQ(data_cycle().bytes[0], 0xAA);
        // +100 %, -100 %, +150 %, -150 %, past the limits; channel 7 is past
        // the model's six and stays at 1500.
        const int32_t values[] = {10000, -10000, 15000, -15000, 30000, -30000, 10000};
        for (unsigned i = 0; i < 7; i++)
            Channels[i] = values[i];
        p = data_cycle();
        EXPECT_EQ(p.channel, r.hops[2]);
        expected = sticks_packet(r, rxid);
        EXPECT_EQ(p.bytes, expected);
        const unsigned want[] = {2000, 1000, 2125, 875, 2125, 875, 1500, 1500};
        for (unsigned i = 0; i < 8; i++)
            EXPECT_EQ(p.bytes[9 + 2 * i] | p.bytes[10 + 2 * i] << 8, want[i]) << i;
        // The hop index wraps after 16.
        for (unsigned i = 3; i < 17; i++)
            data_cycle();
        // Packets 0 to 16 have gone out, so this is packet 17, and 17 modulo 16 is 1.
        EXPECT_EQ(data_cycle().channel, r.hops[1]);
        cmds_(PROTO_CMD_DEINIT);
    }
}

TEST_F(Afhds2aTest, PacketTypeFollowsTheCountOfThePacketJustSent)
{
    Model.limits[0] = {};
    Model.limits[0].flags = 0x02;
    Model.limits[0].failsafe = -100;
    // A second flag bit is set as well, to check that bit 0x02 alone decides.
    Model.limits[3].flags = 0x02 | 0x01;
    Model.limits[3].failsafe = 50;
    Model.limits[13].flags = 0x02;
    Model.limits[13].failsafe = 127;
    Model.limits[1].failsafe = 20;  // not enabled
    start_data(4660, 7, 8);
    const Identity r = ref_identity(serial_, 4660);
    const Bytes rxid = rxid_of(7, 8);
    // The range takes in settings packets 1, 1314 and 2627 and failsafe packet 1570. Packet 1 is
    // chosen from count 0, which is a multiple of both periods, and the settings packet wins.
    for (unsigned n = 0; n <= 2627; n++) {
        Step a = step();
        step();
        ASSERT_EQ(a.air.size(), 1u);
        const Bytes &b = a.air[0].bytes;
        // Packet n is chosen from count n - 1.
        const uint8_t type = n == 0 ? 0x58 : (n - 1) % 1313 == 0 ? 0xAA : (n - 1) % 1569 == 0 ? 0x56 : 0x58;
        ASSERT_EQ(b[0], type) << n;
        if (n == 1 || n == 1314 || n == 2627) {
            EXPECT_EQ(b, settings_packet(r, rxid, 50)) << n;
        }
        if (n == 1570) {
            EXPECT_EQ(b, failsafe_packet(r, rxid));
        }
    }
    const Bytes fs = failsafe_packet(r, rxid);
    // These numbers check the reference function itself: channel 1 at -100, channel 2 with a value
    // that is not enabled, and channel 14 at 127.
    EXPECT_EQ(fs[9] | fs[10] << 8, 1000);
    EXPECT_EQ(fs[11] | fs[12] << 8, 0xFFFF);
    EXPECT_EQ(fs[35] | fs[36] << 8, 2135);
}

TEST_F(Afhds2aTest, SettingsPacketFollowsOutputsAndServoRate)
{
    struct Case {
        int outputs, hz_option;
        unsigned hz_sent;
        int hz_after_start;
    } cases[] = {
        {0, 0, 50, 50},      // a fresh model: repaired before the first packet
        {1, 333, 333, 333},  // PPM/IBUS
        {2, 400, 400, 400},  // PWM/SBUS
        {3, 1000, 50, 50},   // PPM/SBUS, a hand-edited rate
        {0, 45, 50, 50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.outputs * 10000 + c.hz_option);
        Model.proto_opts[OPT_OUTPUTS] = static_cast<int16_t>(c.outputs);
        Model.proto_opts[OPT_SERVO_HZ] = static_cast<int16_t>(c.hz_option);
        start_data(4660, 1, 2);
        EXPECT_EQ(Model.proto_opts[OPT_SERVO_HZ], c.hz_after_start);
        // The start has replaced a refused rate with 50, so the refused one is put back to see
        // that sending the settings corrects it as well.
        Model.proto_opts[OPT_SERVO_HZ] = static_cast<int16_t>(c.hz_option);  // edited while running
        // The first packet carries sticks; the settings follow in the second.
        data_cycle();
        AirPacket p = data_cycle();
        EXPECT_EQ(p.bytes, settings_packet(ref_identity(serial_, 4660), rxid_of(1, 2), c.hz_sent));
        cmds_(PROTO_CMD_DEINIT);
    }
}

TEST_F(Afhds2aTest, LqiOutputReplacesChannelKPlusFour)
{
    Telemetry.value[TELEM_FRSKY_LQI] = 73;
    // The values -1, 0 and 11 lie outside the accepted range of 1 to 10 and must leave all slots
    // to the sticks.
    for (int k = -1; k <= 11; k++) {
        SCOPED_TRACE(k);
        Model.proto_opts[OPT_LQI] = static_cast<int16_t>(k);
        Model.num_channels = 14;
        // The sticks give 1500, 1525, 1550 and so on. None of them equals 1730, so the link
        // quality cannot be mistaken for a stick.
        for (unsigned i = 0; i < 14; i++)
            Channels[i] = static_cast<int32_t>(i * 500);
        start_data(99, 0, 0);
        AirPacket p = data_cycle();
        EXPECT_EQ(p.bytes, sticks_packet(ref_identity(serial_, 99), rxid_of(0, 0)));
        for (int slot = 0; slot < 14; slot++) {
            const unsigned v = p.bytes[9 + 2 * slot] | p.bytes[10 + 2 * slot] << 8;
            const bool lqi = k >= 1 && k <= 10 && slot == k + 3;  // "Ch<k+4>"
            EXPECT_EQ(v, lqi ? 1730u : pulse(slot * 500)) << slot;
        }
        // The highest choice fills the last slot, bytes 35 and 36, and must not run on into byte
        // 37.
        EXPECT_EQ(p.bytes[37], 0);
        cmds_(PROTO_CMD_DEINIT);
    }
}

TEST_F(Afhds2aTest, TrimAndPowerFollowTheModelWhileRunning)
{
    Model.proto_opts[OPT_TUNE] = -300;
    Model.tx_power = 3;
    start_data(5, 0, 0);
    const std::vector<Bytes> trim = trim_frames(-300);
    EXPECT_EQ(trim[2], (Bytes{0x13, 0x9A}));  // fraction 0xFD9A
    // The three trim frames have to appear next to each other and in order, not merely somewhere
    // in the set-up.
    EXPECT_NE(std::search(setup_spi.begin(), setup_spi.end(), trim.begin(), trim.end()), setup_spi.end());
    data_cycle();
    // While the option is unchanged the trim must not be written again; register 0x11 would give
    // that away.
    for (const Bytes &f : take_spi())
        EXPECT_NE(f[0], 0x11);
    Model.proto_opts[OPT_TUNE] = 120;
    Model.tx_power = 5;
    step();
    std::vector<Bytes> spi = take_spi();
    ASSERT_GE(spi.size(), 3u);
    // One callback is enough to pick up the change, and the trim is written before anything else
    // in it.
    EXPECT_EQ(std::vector<Bytes>(spi.begin(), spi.begin() + 3), trim_frames(120));
    // Register 0x28 holds the power, and 0x17 is its value for tx_power 5.
    EXPECT_NE(std::find(spi.begin(), spi.end(), Bytes{0x28, 0x17}), spi.end());
}

// The set-up's frames as the chip set-up describes them.
std::vector<Bytes> expected_setup(unsigned power_reg, int tune)
{
    // Lists the complete frame sequence of a set-up in which calibration finishes at the first
    // poll. The id frame comes first, then the register table, the calibration, and last the power
    // and the trim.
    std::vector<Bytes> f = {{0x06, 0x54, 0x75, 0xC5, 0x2A}};
    // The index is the register number, and -1 marks a register that the table does not write.
    const int regs[50] = {-1,   0x62, 0x00, 0x25, 0x00, -1,   -1,   0x00, 0x00, 0x00, 0x00, 0x01, 0x3C,
                          0x05, 0x00, 0x50, 0x9E, 0x4B, 0x00, 0x02, 0x16, 0x2B, 0x12, 0x4F, 0x62, 0x80,
                          -1,   -1,   0x2A, 0x32, 0xC3, 0x1F, 0x1E, -1,   0x00, -1,   0x00, 0x00, 0x3B,
                          0x00, 0x17, 0x47, 0x80, 0x03, 0x01, 0x45, 0x18, 0x00, 0x01, 0x0F};
    for (unsigned r = 0; r < 50; r++)
        if (regs[r] >= 0)
            f.push_back({uint8_t(r), uint8_t(regs[r])});
    const std::vector<Bytes> tx = {{0x0B, 0x33}, {0x0C, 0x31}};
    f.push_back({0xA0});
    f.insert(f.end(), tx.begin(), tx.end());
    // Frames with a single byte between 0x40 and 0x7F are register reads: 0x42 polls the
    // calibration register 0x02, and 0x62 reads the flags in 0x22. The next group does the same
    // with 0x65 for register 0x25, once for each of two values in register 0x0F.
    f.insert(f.end(), {{0x02, 0x01}, {0x42}, {0x62}, {0x24, 0x13}, {0x26, 0x3B}});
    f.insert(f.end(),
             {{0x0F, 0x00}, {0x02, 0x02}, {0x42}, {0x65}, {0x0F, 0xA0}, {0x02, 0x02}, {0x42}, {0x65}});
    f.push_back({0x25, 0x0A});
    f.insert(f.end(), tx.begin(), tx.end());
    f.push_back({0x28, uint8_t(power_reg)});
    for (const Bytes &t : trim_frames(tune))
        f.push_back(t);
    f.push_back({0xA0});
    f.insert(f.end(), tx.begin(), tx.end());
    return f;
}

TEST_F(Afhds2aTest, ChipSetUpWritesTheRegisterTableAndCalibrates)
{
    Model.tx_power = 4;
    Model.proto_opts[OPT_TUNE] = 37;
    start_data(1, 0, 0);
    EXPECT_EQ(setup_spi, expected_setup(0x0D, 37));
    // With a chip that is ready at once, the set-up takes no simulated time.
    EXPECT_EQ(setup_ms, 0u);
}

TEST_F(Afhds2aTest, CalibrationTimeOutResetsTheChipAndSetsItUpAgain)
{
    // Busy for 600 polls: the first attempt gives up after 500 ms, the
    // second finishes.
    module_test::SlowCalibration slow(600);
    start_data(1, 0, 0);
    // The lower bound shows that the first attempt ran its full 500 ms. The upper one shows that
    // the second used up only the busy polls that were left.
    EXPECT_GE(setup_ms, 500u);
    EXPECT_LT(setup_ms, 700u);
    const Bytes id = {0x06, 0x54, 0x75, 0xC5, 0x2A};
    // Each attempt begins by writing the id frame, so its count is the number of attempts.
    EXPECT_EQ(std::count(setup_spi.begin(), setup_spi.end(), id), 2);
    const std::vector<Bytes> tail = expected_setup(0x1F, 0);
    // Compared from the end, since the number of poll frames in the middle varies. The last ten
    // frames are those that follow the calibration, from register 0x25 on.
    EXPECT_TRUE(std::equal(tail.rbegin(), tail.rbegin() + 10, setup_spi.rbegin()));
}

// ---- Telemetry ----

struct TelemValues {
    // The lqi is worked out from the received noise as 100 minus it, so noise 12 reads as 88.
    int32_t rssi, volt1, volt2, lqi;
};

TelemValues parse(const Bytes &packet)
{
    // Clears the values and the updated marks of the previous call, so a 0 means that the packet
    // did not set the value.
    memset(&Telemetry, 0, sizeof Telemetry);
    AFHDS2A_ParseTelemetry(packet.data(), static_cast<unsigned>(packet.size()));
    return {Telemetry.value[TELEM_FRSKY_RSSI], Telemetry.value[TELEM_FRSKY_VOLT1],
            Telemetry.value[TELEM_FRSKY_VOLT2], Telemetry.value[TELEM_FRSKY_LQI]};
}

// A 51-byte packet of `type` whose entries start at byte 9; the rest 0xFF.
Bytes telem(uint8_t type, std::initializer_list<unsigned> entries, unsigned len = 51)
{
    // With a length below 51 the entries that do not fit are dropped, and a length of 0 gives an
    // empty packet without a type.
    Bytes p(len, 0xFF);
    if (len)
        p[0] = type;
    unsigned at = 9;
    for (unsigned b : entries)
        if (at < len)
            p[at++] = static_cast<uint8_t>(b);
    return p;
}

TEST(Afhds2aTelemetry, EntriesOfBothPacketKinds)
{
    // An entry is a type, an instance and a value with the low byte first, so 2C 01 is 300. The
    // 0x82 case would report an rssi of 252 if the entry were taken as four bytes. In 0xAC packets
    // the third byte is both the length and the value read: FC 00 02 AA BB takes 3 + 2 = 5 bytes
    // and gives 2.
    struct Case {
        const char *what;
        Bytes packet;
        TelemValues want;
    } cases[] = {
        {"voltage, rssi, noise",
         telem(0xAA, {0x00, 0x00, 0x2C, 0x01, 0xFC, 0x00, 57, 0, 0xFE, 0x00, 12, 0}),
         {57, 300, 0, 88}},
        {"a second voltage sensor reads the first one's value",
         telem(0xAA, {0x00, 0x00, 0xF4, 0x01, 0x00, 0x01, 0x10, 0x02}),
         {0, 500, 500, 0}},
        {"a voltage entry of instance 1 alone", telem(0xAA, {0x00, 0x01, 0xF4, 0x01}), {0, 0, 0, 0}},
        {"0x8x entries take six bytes",
         telem(0xAA, {0x82, 0, 0xFC, 0, 0xFC, 0, 0xFC, 0x00, 40, 0}),
         {40, 0, 0, 0}},
        {"0xFA, 0xFB and unknown types are skipped",
         telem(0xAA, {0xFA, 0, 1, 1, 0xFB, 0, 2, 2, 0x41, 0, 3, 3, 0xFE, 0, 30, 0}),
         {0, 0, 0, 70}},
        {"0xFF ends the list", telem(0xAA, {0xFF, 0x00, 0xFC, 0, 0xFC, 0x00, 9, 0}), {0, 0, 0, 0}},
        {"extended entries: 3 + their byte 2",
         telem(0xAC, {0xFC, 0x00, 0x02, 0xAA, 0xBB, 0xFE, 0x00, 0x01, 0xCC}),
         {2, 0, 0, 99}},
        {"another packet type", telem(0x55, {0xFC, 0x00, 50, 0}), {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TelemValues v = parse(c.packet);
        EXPECT_EQ(v.rssi, c.want.rssi);
        EXPECT_EQ(v.volt1, c.want.volt1);
        EXPECT_EQ(v.volt2, c.want.volt2);
        EXPECT_EQ(v.lqi, c.want.lqi);
    }
}

TEST(Afhds2aTelemetry, TheScanStopsAtOffset32)
{
    // Four-byte entries at 9, 13, .. 29 are read; the one at 33 is not.
    Bytes p = telem(0xAA, {0x41, 0, 0,    0, 0x41, 0, 0,    0, 0x41, 0, 0,    0, 0x41, 0,
                           0,    0, 0x41, 0, 0,    0, 0xFE, 0, 10,   0, 0xFC, 0, 66,   0});
    TelemValues v = parse(p);
    EXPECT_EQ(v.lqi, 90);
    EXPECT_EQ(v.rssi, 0);
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_FRSKY_LQI));
    // The mark tells an entry that was not read from one that was read as 0.
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_FRSKY_RSSI));
}

TEST(Afhds2aTelemetry, GarbageNeverReadsPastTheBuffer)
{
    // A length that would wrap an 8-bit offset back into the header, where
    // a noise entry waits: the scan ends instead.
    Bytes wrap = telem(0xAC, {0xFC, 0x00, 247});
    // The entry at byte 9 claims 3 + 247 = 250 bytes, so the next would start at 259, which is 3
    // in eight bits. The noise of 10 placed there would show as an lqi of 90.
    wrap[3] = 0xFE;
    wrap[5] = 10;
    TelemValues v = parse(wrap);
    EXPECT_EQ(v.rssi, 247);
    EXPECT_EQ(v.lqi, 0);
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_FRSKY_LQI));
    // Short packets (each in a buffer of exactly its length, so a read past
    // it is caught): only entries that fit are read.
    for (unsigned len = 0; len <= 16; len++) {
        SCOPED_TRACE(len);
        Bytes p = telem(0xAA, {0x00, 0x00, 0x10, 0x27, 0xFC, 0x00, 33, 0}, len);
        std::vector<uint8_t> exact(p.begin(), p.end());
        // An empty vector has no dependable data pointer, so null is passed outright; the call
        // only has to return without reading.
        if (len == 0) {
            AFHDS2A_ParseTelemetry(nullptr, 0);
            continue;
        }
        v = parse(exact);
        // The voltage entry fills bytes 9 to 12 and needs a length of 13; 27 10 in hexadecimal is
        // 10000.
        EXPECT_EQ(v.volt1, len >= 13 ? 10000 : 0);
        // The rssi entry starts at 13 and its value is at byte 15, so 16 bytes are enough although
        // the entry is four bytes long.
        EXPECT_EQ(v.rssi, len >= 16 ? 33 : 0);
    }
    // A longer claim than the module's buffer is cut to it.
    Bytes big = telem(0xAC, {0x41, 0x00, 0x00, 0xFE, 0x00, 0x05});
    big.resize(64, 0xFE);
    AFHDS2A_ParseTelemetry(big.data(), 64);
    // The first entry has length byte 0 and takes three bytes, so the noise entry at byte 12 is
    // still found: 100 - 5 = 95.
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LQI], 95);
    // Zeros after the type: every entry is a voltage of instance 0.
    Bytes zeros(51, 0x00);
    zeros[0] = 0xAA;
    v = parse(zeros);
    EXPECT_EQ(v.volt1, 0);
    // The values are 0 either way, so only the marks show that the entries were read.
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_FRSKY_VOLT1));
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_FRSKY_VOLT2));
}

TEST_F(Afhds2aTest, TelemetryIsReadAfterEveryDataPacket)
{
    start_data(4660, 0, 0);
    const Identity r = ref_identity(serial_, 4660);
    // A telemetry packet received in the window after a data packet (neither
    // error bit set) is read after the next one.
    const Bytes volt = telem(0xAA, {0x00, 0x00, 0x2C, 0x01, 0xFC, 0x00, 57, 0});
    ASSERT_TRUE(AIR_QueueRx(MODULE_A7105, volt.data(), 51));
    data_cycle();
    // The second cycle is needed because the reply is read right after its packet has been sent.
    data_cycle();
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], 300);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RSSI], 57);
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_FRSKY_RSSI));
    // Error bits set: the FIFO is not read. A window without a packet reads
    // as a CRC error; a packet with an FEC error is a faulty chip's.
    take_spi();
    data_cycle();
    {
        TestChip fec;
        // Changes only the answer to 0x40, the read of the mode register: the CRC error bit 0x20
        // is cleared and the FEC error bit 0x40 set, so the FEC bit alone must keep the FIFO from
        // being read.
        fec.answer3wire = [](int, unsigned, uint8_t command, uint8_t model) -> uint8_t {
            return command == 0x40 ? static_cast<uint8_t>((model & ~0x20) | 0x40) : model;
        };
        fec.install();
        ASSERT_TRUE(AIR_QueueRx(MODULE_A7105, volt.data(), 51));
        data_cycle();
        data_cycle();
        // The chip is a local object and has to be taken out before the block ends.
        TestChip::uninstall();
    }
    // Covers all cycles since take_spi above, both the empty window and the faulty packet.
    EXPECT_EQ(fifo_reads(take_spi()), 0u);
    // Another first byte: only that byte is read.
    const Bytes other(51, 0x58);
    ASSERT_TRUE(AIR_QueueRx(MODULE_A7105, other.data(), 51));
    data_cycle();
    AirPacket p = data_cycle();
    EXPECT_EQ(fifo_reads(take_spi()), 1u);
    // The receiver asks for the settings: the next packet carries them.
    const Bytes asks = telem(0xAC, {0xFC, 0x00, 0x01, 0x00});
    ASSERT_TRUE(AIR_QueueRx(MODULE_A7105, asks.data(), static_cast<unsigned>(asks.size())));
    data_cycle();
    p = data_cycle();
    // The request is read only after this packet has gone out, so it still carries sticks.
    EXPECT_EQ(p.bytes[0], 0x58);
    p = data_cycle();
    // This packet would have been a stick packet by its count; the request puts the settings in
    // its place.
    EXPECT_EQ(p.bytes, settings_packet(r, rxid_of(0, 0), 50));
}

TEST_F(Afhds2aTest, AnswersOfTheHandler)
{
    Model.fixed_id = 321;
    EXPECT_EQ(AFHDS2A_Cmds(PROTO_CMD_NUM_CHANNELS), 14);
    EXPECT_EQ(AFHDS2A_Cmds(PROTO_CMD_DEFAULT_CHANNELS), 8);
    EXPECT_EQ(AFHDS2A_Cmds(PROTO_CMD_CURRENT_ID), 321);
    EXPECT_EQ(AFHDS2A_Cmds(PROTO_CMD_TELEMETRY_STATE), 1);
    EXPECT_EQ(AFHDS2A_Cmds(PROTO_CMD_TELEMETRY_TYPE), TELEM_FRSKY);
    EXPECT_EQ(AFHDS2A_Cmds(PROTO_CMD_AUTOBIND), 0);
    // Just above 400, a rate accepted elsewhere in these tests. Asking for the options already
    // repairs it, without a start.
    Model.proto_opts[OPT_SERVO_HZ] = 401;
    EXPECT_NE(AFHDS2A_Cmds(PROTO_CMD_GET_OPTIONS), 0);
    EXPECT_EQ(Model.proto_opts[OPT_SERVO_HZ], 50);
    start_data(321, 0, 0);
    EXPECT_EQ(AFHDS2A_Cmds(PROTO_CMD_DEINIT), 1);
    // After DEINIT the timer must be off, or the callback of a stopped protocol would go on
    // running.
    EXPECT_FALSE(timer_enable & TIMER_ENABLE_MSK);
}

}  // namespace
