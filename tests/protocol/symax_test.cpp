/*
 * Checks the Symax driver packet by packet against expectations worked out here a second time from
 * the fixed id and the channel values. Small helpers turn an id into an address, the address's
 * first byte into a channel list, and the channels into payload bytes. SymaxTest starts
 * SYMAX_Cmds, walks it through the bind phase with expect_bind and then compares the data phase
 * with expect_data. The two belong in that order, because expect_data counts packets from the step
 * that left binding. Tests that loop over ids or sticks send PROTO_CMD_DEINIT before the next
 * start.
 */
#include "protocol/symax_nrf24l01.h"

#include <gtest/gtest.h>

#include "tests/protocol/module_fixture.h"

namespace {

using module_test::AirPacket;

// 15 bytes, expected once before the bind packets and the same in both formats.
const Bytes FIRST_PAYLOAD = {0xF9, 0x96, 0x82, 0x1B, 0x20, 0x08, 0x08, 0xF2, 0x7D, 0xEF, 0xFF, 0, 0, 0, 0};
const Bytes STD_BIND_CHANS = {0x4B, 0x30, 0x40, 0x20};
// Five bind packets at two per channel reach just the first three entries.
const Bytes X5C_BIND_CHANS = {0x27, 0x1B, 0x39, 0x28, 0x24, 0x22, 0x2E, 0x36,
                              0x19, 0x21, 0x29, 0x14, 0x1E, 0x12, 0x2D, 0x18};
// 15 entries make a cycle of 30 packets.
const Bytes X5C_DATA_CHANS = {0x1D, 0x2F, 0x26, 0x3D, 0x15, 0x2B, 0x25, 0x24,
                              0x27, 0x2C, 0x1C, 0x3E, 0x39, 0x2D, 0x22};
const Bytes X5C_ADDRESS = {0x6D, 0x6A, 0x73, 0x73, 0x73};
const Bytes STD_BIND_ADDRESS = {0xAB, 0xAC, 0xAD, 0xAE, 0xAF};

// The standard format's four data channels from address byte 0.
Bytes ref_channels(uint8_t a0)
{
    // The low five bits alone pick the rule, so 0x06 and 0x26 share a list.
    const unsigned a = a0 & 0x1F;
    // One offset row per rule: s1 for 0 to 15, s2 for 16 to 23, s3 for 24 to 29.
    const unsigned s1[4] = {10, 26, 42, 58}, s2[4] = {42, 10, 66, 34}, s3[4] = {26, 58, 18, 50};
    Bytes c(4);
    // Must return before the loop: s3 would give 32, 64, 24, 56, while the list has 33 and 65 in
    // front.
    if (a == 30)
        return {0x21, 0x41, 0x18, 0x38};
    if (a == 31)
        return {0x21, 0x41, 0x19, 0x39};
    for (unsigned i = 0; i < 4; i++) {
        // Value 6 counts as 7, giving 17, 33, 49, 65 instead of 16, 32, 48, 64. With the other
        // exceptions this keeps multiples of 16 out of every list.
        if ((a0 & 0x10) == 0)
            c[i] = static_cast<uint8_t>((a == 6 ? 7 : a) + s1[i]);
        else if (a >= 16 && a <= 23)
            c[i] = static_cast<uint8_t>(s2[i] + (a0 & 7));
        else
            c[i] = static_cast<uint8_t>((a0 & 7) + s3[i]);
    }
    // Here s2 gives 48 and 16 first, which become 49 and 17; 72 and 40 stay.
    if (a == 22) {
        c[0] = static_cast<uint8_t>(c[0] + 1);
        c[1] = static_cast<uint8_t>(c[1] + 1);
    }
    return c;
}

// Bytes 0 to 3 are the low bytes of successive shift-register states and byte 4 is constant. Byte
// 0, which picks the data channels, comes from the id state before the first shift, so the low
// byte has to be taken before the register moves on.
Bytes ref_address(uint32_t fixed_id)
{
    uint32_t s = module_test::id_state(fixed_id);
    Bytes a(5);
    a[4] = 0xA2;
    for (unsigned k = 0; k < 4; k++) {
        a[k] = static_cast<uint8_t>(s & 0xFF);
        s = frsky_ref::lfsr(s, static_cast<uint8_t>(k));
    }
    return a;
}

int32_t limited(int32_t v)
{
    return v > 10000 ? 10000 : v < -10000 ? -10000 : v;
}

// Sign in bit 7, magnitude 0 to 127 below it. The division truncates: -9999 gives 126 and so 0xFE,
// and -50 gives magnitude 0 but keeps its sign, so it becomes 0x80 and not 0.
uint8_t sign_mag(int32_t v)
{
    v = limited(v);
    const unsigned m = static_cast<unsigned>(v < 0 ? -v : v) * 127 / 10000;
    return static_cast<uint8_t>(v < 0 ? 0x80 | m : m);
}

// Unfolds sign and magnitude into a rising scale: -10000 is 0xFF and gives 0, -50 is 0x80 and
// gives 127, 0 gives 128, 10000 gives 255.
uint8_t throttle_byte(int32_t v)
{
    const uint8_t b = sign_mag(v);
    return static_cast<uint8_t>(b >= 0x80 ? 255 - b : b + 128);
}

// The bits don't follow channel order: channel 6 sets 4 and channel 7 sets 2. A channel at exactly
// 0 counts as off, and channel 4 has no bit.
unsigned flags_of(const int32_t *ch)
{
    return (ch[5] > 0 ? 1u : 0u) | (ch[6] > 0 ? 4u : 0u) | (ch[7] > 0 ? 2u : 0u) | (ch[8] > 0 ? 8u : 0u);
}

Bytes std_bind(const Bytes &addr)
{
    // The address goes out last byte first, ahead of the 0xAA filler.
    Bytes p = {addr[4], addr[3], addr[2], addr[1], addr[0], 0xAA, 0xAA, 0xAA, 0, 0};
    uint8_t x = 0;
    for (unsigned i = 0; i < 9; i++)
        x ^= p[i];
    // The check byte is the XOR of the nine bytes before it plus 0x55, wrapped to eight bits.
    p[9] = static_cast<uint8_t>(x + 0x55);
    return p;
}

Bytes std_data(const int32_t *ch)
{
    const uint8_t a = sign_mag(ch[0]), e = sign_mag(ch[1]), t = throttle_byte(ch[2]), r = sign_mag(ch[3]);
    const unsigned f = flags_of(ch);
    Bytes p(10, 0);
    p[0] = t;
    p[1] = e;
    p[2] = r;
    p[3] = a;
    p[4] = static_cast<uint8_t>((f & 2 ? 0x80 : 0) | (f & 4 ? 0x40 : 0));
    // A control byte shifted right by two is at most 63, so it leaves bits 6 and 7 free for
    // constants and flags, here and in the next two bytes.
    p[5] = static_cast<uint8_t>((e >> 2) | 0xC0);
    p[6] = static_cast<uint8_t>((f & 1 ? 0x40 : 0) | (r >> 2));
    p[7] = static_cast<uint8_t>((a >> 2) | (f & 8 ? 0x80 : 0));
    uint8_t x = 0;
    for (unsigned i = 0; i < 9; i++)
        x ^= p[i];
    // With centred sticks only bytes 0 (0x80) and 5 (0xC0) are set: their XOR is 0x40, and adding
    // 0x55 gives 0x95.
    p[9] = static_cast<uint8_t>(x + 0x55);
    return p;
}

// Takes no address, so the same packet is expected for every id. The last byte is the sum of the
// others: 0xAE + 0xA9 + 0xC0 = 0x217, kept as 0x17.
Bytes x5c_bind()
{
    Bytes p(16, 0);
    p[7] = 0xAE;
    p[8] = 0xA9;
    p[14] = 0xC0;
    p[15] = 0x17;
    return p;
}

// Maps sign and magnitude onto 32 to 95, falling as the stick rises: 0xFF gives 95, 0x80 gives 64,
// 0 gives 63 and 0x7F gives 32.
uint8_t side(uint8_t b)
{
    return static_cast<uint8_t>(b & 0x80 ? 32 + (b >> 2) : 32 + ((127 - b) >> 2));
}

Bytes x5c_data(const int32_t *ch)
{
    const uint8_t a = sign_mag(ch[0]), e = sign_mag(ch[1]), t = throttle_byte(ch[2]), r = sign_mag(ch[3]);
    const unsigned f = flags_of(ch);
    Bytes p(16, 0);
    p[0] = t;
    p[1] = r;
    p[2] = static_cast<uint8_t>(e ^ 0x80);
    p[3] = a;
    p[4] = side(r);
    // Same span as side() but in the opposite direction: 0xFF gives 32, 0x80 gives 63, 0 gives 64
    // and 0x7F gives 95.
    p[5] = static_cast<uint8_t>(e & 0x80 ? ((e >> 2) ^ 0x3F) + 32 : (e >> 2) | 0x40);
    p[6] = side(a);
    p[7] = 0xAE;
    p[8] = 0xA9;
    // Bit 2 is set whatever the flags are. Channel 8 (flag 8) has no place in this format.
    p[14] = static_cast<uint8_t>((f & 1) | 0x04 | (f & 4 ? 0x08 : 0) | (f & 2 ? 0x10 : 0));
    unsigned sum = 0;
    for (unsigned i = 0; i < 15; i++)
        sum += p[i];
    // A plain byte sum, unlike the XOR of the standard format. Centred sticks add up to 0x319,
    // sent as 0x19.
    p[15] = static_cast<uint8_t>(sum);
    return p;
}

// Each RF channel of a list carries two consecutive packets.
unsigned channel_of(const Bytes &list, unsigned packet)
{
    // Packets 0 and 1 take entry 0, 2 and 3 take entry 1; with four entries, packet 8 is back at
    // entry 0.
    return list[(packet / 2) % list.size()];
}

class SymaxTest : public module_test::NrfFixture {
protected:
    void SetUp() override
    {
        NrfFixture::SetUp();
        Model.protocol = PROTOCOL_SYMAX;
    }
    // The driver picks up the format when it starts, so call this before start().
    void use_x5c(bool on) { Model.proto_opts[0] = on ? 1 : 0; }

    // From the start through the first payload and the five bind packets
    // to the step that switches to data; checks every packet on the way.
    void expect_bind(const Bytes &bind_packet, const Bytes &bind_chans)
    {
        EXPECT_EQ(start(SYMAX_Cmds), 500u);
        EXPECT_GT(PROTOCOL_Binding(), 0);
        module_test::Step s = step();
        EXPECT_EQ(s.delay, 1u);
        // A failed ASSERT leaves this helper but not the test that called it; here it guards the
        // air[0] reads below.
        ASSERT_EQ(s.air.size(), 1u);
        EXPECT_EQ(s.air[0].channel, 8u);
        EXPECT_EQ(s.air[0].bytes, FIRST_PAYLOAD);
        for (unsigned i = 0; i < 5; i++) {
            SCOPED_TRACE(i);
            s = step();
            EXPECT_EQ(s.delay, 4000u);
            ASSERT_EQ(s.air.size(), 1u);
            EXPECT_EQ(s.air[0].channel, channel_of(bind_chans, i));
            EXPECT_EQ(s.air[0].bytes, bind_packet);
            EXPECT_GT(PROTOCOL_Binding(), 0);
        }
        // The sixth step sends nothing. It ends binding and moves the chip to its data settings,
        // so its SPI frames are kept for the address checks.
        s = step();
        EXPECT_EQ(s.delay, 4000u);
        EXPECT_TRUE(s.air.empty());
        EXPECT_EQ(PROTOCOL_Binding(), 0);
        last_switch_spi_ = s.spi;
    }
    // Counts from packet 0 of the data phase, so call it right after expect_bind; a later call
    // would expect the list to start over.
    void expect_data(const Bytes &chans, const Bytes &packet, unsigned count)
    {
        for (unsigned i = 0; i < count; i++) {
            SCOPED_TRACE(i);
            module_test::Step s = step();
            EXPECT_EQ(s.delay, 4000u);
            ASSERT_EQ(s.air.size(), 1u);
            EXPECT_EQ(s.air[0].channel, channel_of(chans, i));
            EXPECT_EQ(s.air[0].bytes, packet);
        }
    }
    std::vector<Bytes> last_switch_spi_;
};

// Tests the reference function itself on its exceptional values, since a mistake there would
// otherwise look like a driver error.
TEST_F(SymaxTest, ReferenceChannelListOfTheListedAddresses)
{
    EXPECT_EQ(ref_channels(0x06), Bytes({17, 33, 49, 65}));
    EXPECT_EQ(ref_channels(0x16), Bytes({49, 17, 72, 40}));
    EXPECT_EQ(ref_channels(0x1E), Bytes({0x21, 0x41, 0x18, 0x38}));
}

TEST_F(SymaxTest, StandardFormatBindsThenSendsDataOnTheDerivedAddressAndChannels)
{
    const int32_t centred[9] = {};
    for (uint32_t fixed_id : {4660u, 987654u}) {
        SCOPED_TRACE(fixed_id);
        Model.fixed_id = fixed_id;
        const Bytes addr = ref_address(fixed_id);
        expect_bind(std_bind(addr), STD_BIND_CHANS);
        EXPECT_TRUE(module_test::nrf_writes(setup_spi, 0x10, STD_BIND_ADDRESS));
        // Register 0x10 is the transmit address: the shared bind address at setup, then the one
        // derived from the id at the switch.
        EXPECT_TRUE(module_test::nrf_writes(last_switch_spi_, 0x10, addr));
        // Ten packets cover the four channels twice each and show the wrap to the first.
        expect_data(ref_channels(addr[0]), std_data(centred), 10);
        cmds_(PROTO_CMD_DEINIT);
    }
}

TEST_F(SymaxTest, X5cFormatBindsThenSendsDataOnTheFixedLists)
{
    use_x5c(true);
    const int32_t centred[9] = {};
    for (uint32_t fixed_id : {4660u, 987654u}) {
        SCOPED_TRACE(fixed_id);
        Model.fixed_id = fixed_id;
        expect_bind(x5c_bind(), X5C_BIND_CHANS);
        EXPECT_TRUE(module_test::nrf_writes(setup_spi, 0x10, X5C_ADDRESS));
        // 0x30 is the write command 0x20 combined with register 0x10, so no frame of the switch
        // may rewrite the transmit address.
        for (const Bytes &f : last_switch_spi_)
            EXPECT_NE(f[0], 0x30) << "the X5C address stays";
        // 32 packets are one full cycle of 30 plus the first channel again.
        expect_data(X5C_DATA_CHANS, x5c_data(centred), 32);
        cmds_(PROTO_CMD_DEINIT);
    }
}

TEST_F(SymaxTest, BitRateAndPacketSizeFollowTheFormat)
{
    // rf_setup starts at 0x0F; 250 kbit/s sets bit 5 and clears bit 3.
    start(SYMAX_Cmds);
    EXPECT_TRUE(module_test::nrf_writes(setup_spi, 0x06, {0x27}));
    use_x5c(true);
    start(SYMAX_Cmds);
    // 0x0F with bit 3 cleared and bit 5 left clear is 0x07, the chip's 1 Mbit/s setting.
    EXPECT_TRUE(module_test::nrf_writes(setup_spi, 0x06, {0x07}));
    EXPECT_FALSE(module_test::nrf_writes(setup_spi, 0x06, {0x27}));
}

TEST_F(SymaxTest, DataChannelsOfEveryAddressClass)
{
    // Fixed ids whose address byte 0 falls into each rule of the list.
    auto rule = [](uint8_t a0) {
        const unsigned a = a0 & 0x1F;
        if ((a0 & 0x10) == 0)
            return a == 6 ? 0 : 1;
        // 22 must be caught before the 16 to 23 range that contains it.
        if (a == 22)
            return 2;
        if (a <= 23)
            return 3;
        if (a <= 29)
            return 4;
        return a == 30 ? 5 : 6;
    };
    // Zero marks a class without an id yet, which is why the search begins at id 1.
    uint32_t found[7] = {};
    unsigned missing = 7;
    for (uint32_t id = 1; id < 20000 && missing; id++) {
        const int r = rule(ref_address(id)[0]);
        if (!found[r]) {
            found[r] = id;
            missing--;
        }
    }
    // Stops here if the bounded search left a class empty; otherwise the loop below would run with
    // id 0.
    ASSERT_EQ(missing, 0u);
    const int32_t centred[9] = {};
    for (uint32_t id : found) {
        const Bytes addr = ref_address(id);
        SCOPED_TRACE(testing::Message() << "id " << id << " a0 " << unsigned(addr[0]));
        Model.fixed_id = id;
        expect_bind(std_bind(addr), STD_BIND_CHANS);
        expect_data(ref_channels(addr[0]), std_data(centred), 8);
        cmds_(PROTO_CMD_DEINIT);
    }
}

TEST_F(SymaxTest, DataPacketsAtCentredAndExtremeSticks)
{
    // The rows cover centre, full throw, values beyond the range that must clamp, and small
    // negatives that truncate to 0x80. Channel 4 at 10000 in the third row must leave the packets
    // unchanged.
    const int32_t cases[][9] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0},
        {10000, -10000, 10000, -10000, 0, 1, 1, 1, 1},
        {-10000, 10000, -10000, 10000, 10000, 1, 0, 0, 1},
        {15000, -25000, -15000, 30000, 0, 0, 1, 1, 0},
        {-50, 50, -50, -9999, 0, -1, -1, -1, -1},
    };
    for (bool x5c : {false, true}) {
        for (uint32_t fixed_id : {4660u, 987654u}) {
            for (const int32_t *ch : cases) {
                SCOPED_TRACE(testing::Message() << "x5c " << x5c << " id " << fixed_id << " ail " << ch[0]);
                use_x5c(x5c);
                Model.fixed_id = fixed_id;
                for (unsigned i = 0; i < 9; i++)
                    Channels[i] = ch[i];
                const Bytes addr = ref_address(fixed_id);
                expect_bind(x5c ? x5c_bind() : std_bind(addr), x5c ? X5C_BIND_CHANS : STD_BIND_CHANS);
                // Three packets suffice to see the payload repeat and the channel change at the
                // third.
                expect_data(x5c ? X5C_DATA_CHANS : ref_channels(addr[0]), x5c ? x5c_data(ch) : std_data(ch),
                            3);
                cmds_(PROTO_CMD_DEINIT);
            }
        }
    }
}

TEST_F(SymaxTest, ControlBytesAtTheEnds)
{
    // (aileron, throttle) -> (byte 3, byte 0) of a standard data packet.
    const struct {
        int32_t aileron, throttle;
        uint8_t aileron_byte, throttle_byte;
    } cases[] = {
        {-10000, -10000, 0xFF, 0},
        {-50, 0, 0x80, 128},
        {0, 10000, 0x00, 255},
        {10000, -50, 0x7F, 127},
    };
    Model.fixed_id = 4660;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.aileron);
        Channels[0] = c.aileron;
        Channels[2] = c.throttle;
        start(SYMAX_Cmds);
        // One first payload and five bind packets come before data, so index 6 is the first data
        // packet.
        std::vector<AirPacket> air = run_packets(7);
        ASSERT_EQ(air.size(), 7u);
        EXPECT_EQ(air[6].bytes[3], c.aileron_byte);
        EXPECT_EQ(air[6].bytes[0], c.throttle_byte);
        cmds_(PROTO_CMD_DEINIT);
    }
}

TEST_F(SymaxTest, FormatOptionTakesEffectAtTheNextStart)
{
    start(SYMAX_Cmds);
    // Set after the driver has started, so the packets keep the standard length of 10 until the
    // next start.
    use_x5c(true);
    std::vector<AirPacket> air = run_packets(8);
    ASSERT_EQ(air.size(), 8u);
    EXPECT_EQ(air[7].bytes.size(), 10u);
    start(SYMAX_Cmds, PROTO_CMD_BIND);
    air = run_packets(8);
    ASSERT_EQ(air.size(), 8u);
    EXPECT_EQ(air[7].bytes.size(), 16u);
}

TEST_F(SymaxTest, PowerChangeReachesTheChipAfterTheNextPacket)
{
    start(SYMAX_Cmds);
    run_packets(7);
    Model.tx_power = 1;
    module_test::Step s = step();
    // 250 kbit/s rf_setup 0x27 with the amplifier field 0.
    EXPECT_TRUE(module_test::nrf_writes(s.spi, 0x06, {0x21}));
    s = step();
    // The register is written once per change, not with every packet.
    EXPECT_FALSE(module_test::nrf_writes(s.spi, 0x06, {0x21}));
}

TEST_F(SymaxTest, CommandAnswers)
{
    Model.fixed_id = 123456;
    EXPECT_EQ(SYMAX_Cmds(PROTO_CMD_NUM_CHANNELS), 9);
    EXPECT_EQ(SYMAX_Cmds(PROTO_CMD_DEFAULT_CHANNELS), 6);
    EXPECT_EQ(SYMAX_Cmds(PROTO_CMD_AUTOBIND), 1);
    EXPECT_EQ(SYMAX_Cmds(PROTO_CMD_CURRENT_ID), 123456);
    EXPECT_EQ(SYMAX_Cmds(PROTO_CMD_TELEMETRY_STATE), -1);
    // The option table comes back as a pointer carried in the command's integer result.
    auto table = reinterpret_cast<const char *const *>(SYMAX_Cmds(PROTO_CMD_GET_OPTIONS));
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(table[0], "SymaX5C");
    EXPECT_EQ(SYMAX_Cmds(PROTO_CMD_RESET), 1);
    start(SYMAX_Cmds);
    EXPECT_EQ(SYMAX_Cmds(PROTO_CMD_DEINIT), 1);
    EXPECT_FALSE(timer_enable & TIMER_ENABLE_MSK);
}

}  // namespace
