/*
 * Checks the two-level CC2500 module against expected values worked out independently of its code:
 * hop step, CRCs, channel words, failsafe progress and the telemetry sequence byte. Each data
 * cycle is four callback calls, the first sending a packet and the last receiving. FailsafeRef and
 * SeqRef carry state from cycle to cycle beside the module, and data_packet combines them with the
 * current Model, Channels and Telemetry into the expected bytes. The test list of telemetry
 * packets is replayed one per cycle, so received data and sequence numbers are predictable.
 */
#include "protocol/frskyx_cc2500.h"

#include <gtest/gtest.h>

#include <optional>

#include "protocol/txid.h"
#include "tests/protocol/frsky_reference.h"
#include "tests/protocol/module_fixture.h"

namespace {

using frsky_ref::hop_data;
using module_test::AirPacket;

// Indexes into Model.proto_opts, in the order of the module's option table.
enum { OPT_FAILSAFE, OPT_AD2GAIN, OPT_FINE, OPT_FORMAT, OPT_RSSICHAN };
// Values of the failsafe option. Hold and no-pulse choose the word for channels without a failsafe
// of their own; FS_RX keeps failsafe words from being sent at all.
enum { FS_HOLD, FS_NOPULSE, FS_RX };

// What the formulas give for one model fixed id.
struct XRef {
    uint16_t id;
    // chanskip is the hop step, 1 to 46; ctr is its remainder modulo 4, and counter_rst the
    // quotient. Both of these go into every data packet.
    unsigned chanskip, ctr, counter_rst;
    unsigned size;  // packet length
};

// Derives the link parameters from the generator value: its low 16 bits are the id, and running
// the generator on gives the hop step.
XRef x_ref(const uint8_t serial[12], uint32_t fixed_id, bool eu)
{
    XRef r{};
    uint32_t a = frsky_ref::tx_id(PROTOCOL_TXID_SEED, serial, fixed_id);
    r.id = static_cast<uint16_t>(a);
    uint32_t state = a;
    // A step of 0 would keep the link on one channel, so the generator runs until the remainder is
    // nonzero. As 47 is prime, any other step visits all 47 channels before repeating.
    do {
        state = frsky_ref::lfsr(state, 0);
        r.chanskip = (state & 0xFEFEFEFEu) % 47;
    } while (r.chanskip == 0);
    // Finds the remainder by counting up from the zeroed ctr: a chanskip of 23 stops at ctr = 3
    // and leaves counter_rst = 5. The search stops before ctr could exceed chanskip, so the
    // unsigned difference never wraps.
    while ((r.chanskip - r.ctr) % 4 != 0)
        r.ctr = (r.ctr + 1) % 4;
    r.counter_rst = (r.chanskip - r.ctr) / 4;
    r.size = eu ? 33 : 30;
    return r;
}

// Must run after all other bytes are set. The length byte and the two bytes behind it are not
// covered: a 30-byte packet has its CRC over bytes 3 to 27, stored high byte first in 28 and 29.
void put_crc(std::vector<uint8_t> &p)
{
    unsigned n = static_cast<unsigned>(p.size());
    uint16_t crc = frsky_ref::crc16(&p[3], n - 5);  // bytes 3 .. n-3
    p[n - 2] = static_cast<uint8_t>(crc >> 8);
    p[n - 1] = static_cast<uint8_t>(crc);
}

// Expected bind packet, 30 or 33 bytes long; the bytes between the last field and the CRC stay
// zero.
std::vector<uint8_t> bind_packet(const XRef &r, unsigned state)
{
    std::vector<uint8_t> p(r.size, 0);
    p[0] = static_cast<uint8_t>(r.size - 1);
    p[1] = 0x03;
    p[2] = 0x01;
    p[3] = static_cast<uint8_t>(r.id);
    p[4] = static_cast<uint8_t>(r.id >> 8);
    // Five hop entries per packet and ten different packets, so the fifty packets of a bind send
    // the whole table five times.
    unsigned k = (state % 10) * 5;
    p[5] = static_cast<uint8_t>(k);
    for (unsigned i = 0; i < 5; i++)
        p[6 + i] = k + i < 47 ? hop_data[k + i] : 0;  // past the table: the bind channel 0
    p[11] = 0x02;
    p[12] = 0x10;
    put_crc(p);
    return p;
}

// The channel word of ch as the formulas give it from the model and
// Channels; `fs` for a failsafe word.
unsigned word(unsigned ch, bool fs)
{
    unsigned num = Model.num_channels;
    // A slot past the model's channels repeats the slot eight lower, raised by 2048. With 12
    // channels, index 12 gives word(4) + 2048. The recursion goes one level deep, since ch is at
    // most 15. Failsafe words and lower slots get the centre instead.
    if (ch >= num) {
        if (ch >= 8 && !fs)
            return word(ch - 8, false) + 2048;
        return ch < 8 ? 1024 : 3072;
    }
    int32_t input;
    if (fs) {
        const Limit &l = Model.limits[ch];
        // A channel without its own failsafe gets a special word: 2047 for hold or 0 for no
        // pulses, with 2048 added in the upper half.
        if (!(l.flags & 0x02)) {
            if (Model.proto_opts[OPT_FAILSAFE] == FS_HOLD)
                return ch < 8 ? 2047 : 4095;
            return ch < 8 ? 0 : 2048;
        }
        input = l.failsafe * 100;
    } else {
        input = Channels[ch];
    }
    int32_t v;
    // RSSI replaces the stick without the centre offset: 50 gives 1050, where a centred stick
    // gives 1024.
    if (!fs && Model.proto_opts[OPT_RSSICHAN] == 1 && ch == num - 1u)
        v = Telemetry.value[TELEM_FRSKY_RSSI] * 21;
    else
        v = input * 751 / 10000 + 1024;
    // Clamping to 1 to 2046 keeps 0 and 2047 free for the special failsafe words, so an extreme
    // stick can never be taken for one of them.
    if (v < 1)
        v = 1;
    if (v > 2046)
        v = 2046;
    // The added 2048 is what tells channels 9 to 16 from channels 1 to 8, since both halves use
    // the same packet positions.
    return static_cast<unsigned>(v) + (ch >= 8 ? 2048 : 0);
}

// The data packet of one cycle.
struct DataState {
    // channr is the hop index; chan_offset is 0 or 8 and picks the half being sent; fs_flag is 0
    // outside a failsafe run.
    unsigned channr, chan_offset, fs_flag, fs_chan, seq;
};
// Expected data packet with eight channel words. The CRC is added last because it covers the words
// and the sequence byte.
std::vector<uint8_t> data_packet(const XRef &r, const DataState &s)
{
    std::vector<uint8_t> p(r.size, 0);
    p[0] = static_cast<uint8_t>(r.size - 1);
    p[1] = static_cast<uint8_t>(r.id);
    p[2] = static_cast<uint8_t>(r.id >> 8);
    p[3] = 0x02;
    // ctr is at most 3 and the hop index at most 46, so the two share this byte without
    // overlapping.
    p[4] = static_cast<uint8_t>((r.ctr << 6) + s.channr);
    p[5] = static_cast<uint8_t>(r.counter_rst);
    p[6] = 0x10;
    p[7] = static_cast<uint8_t>(s.fs_flag);
    unsigned w[8];
    for (unsigned i = 0; i < 8; i++) {
        unsigned ch = s.chan_offset + i;
        // The failsafe word takes the slot of its channel within whichever half is going out. With
        // fs_chan 1 and chan_offset 8 it replaces channel 10's word, and its value below 2048
        // still marks it as channel 2.
        if (s.fs_flag && ch == ((s.fs_chan & 7) | s.chan_offset))
            w[i] = word(s.fs_chan, true);
        else
            w[i] = word(ch, false);
    }
    // Packs two words into three bytes: 1024 and 1775 (0x400 and 0x6EF) become 00 F4 6E.
    for (unsigned i = 0; i < 4; i++)
        frsky_ref::put12pair(p, 9 + 3 * i, w[2 * i], w[2 * i + 1]);
    p[21] = static_cast<uint8_t>(s.seq);
    put_crc(p);
    return p;
}

// Failsafe progress before a data packet, as the formulas give it.
struct FailsafeRef {
    unsigned flag = 0, chan = 0, count = 0;
    void before_packet(unsigned chan_offset)
    {
        // Caps the run at 16 channels, even when the model's count is larger.
        unsigned last = Model.num_channels < 16 ? Model.num_channels : 16;
        // count equals the number of packets already sent. It first exceeds 64 before packet 66,
        // but that one carries the upper half, so the run starts with packet 67.
        if (flag == 0 && count > 64 && chan_offset == 0 && Model.proto_opts[OPT_FAILSAFE] != FS_RX) {
            flag = 0x10;
            chan = 0;
        } else if (flag && chan + 1 < last) {
            // The marker follows the channel within its half: 0x10, 0x12 and so on up to 0x1E for
            // channel 8, then 0x10 again for channel 9.
            flag = ((flag + 2) & 0x0F) | 0x10;
            chan++;
        } else if (flag) {
            // The run ends with an ordinary packet. The count restarts here and the increment
            // below then includes this packet, so the next run comes only after another long
            // stretch of normal ones.
            flag = 0;
            count = 0;
        }
        count++;
    }
};

// The telemetry sequence byte as the formulas give it from the replayed
// test packets.
struct SeqRef {
    // The high nibble holds the next expected number and the low one the number sent, so the first
    // packet carries 0x08.
    unsigned rx_expected = 0, tx_send = 8, idx = 0;
    unsigned byte() const { return (rx_expected << 4) | tx_send; }
    void after_receive()
    {
        uint8_t b5 = FRSKYX_TelemTest[idx][5];
        idx = (idx + 1) % FRSKYX_TelemTest.size();
        // An 8 in either nibble of the received byte restarts the exchange. The send number is set
        // to 0 and at once advanced below, so the next packet carries 0x81.
        if ((b5 & 0x0F) == 8 || (b5 >> 4) == 8) {
            rx_expected = 8;
            // The expected number moves on only when the received one matches it, and a mismatch
            // leaves it waiting. From 8, whose low two bits are 0, a match leads to 1.
            tx_send = 0;
        } else if ((b5 & 3) == (rx_expected & 3)) {
            rx_expected = (rx_expected + 1) % 4;
        }
        // The send number stays at 8 until a restart has been received; from then on it runs
        // through 0 to 3 once per cycle.
        if (tx_send != 8)
            tx_send = (tx_send + 1) & 3;
    }
};

// Fixture for this module. expect_data_cycles reads the format option and channel count when it is
// called, so tests set these first.
class FrskyxTest : public module_test::FrskyFixture {
protected:
    void SetUp() override
    {
        FrskyFixture::SetUp();
        Model.protocol = PROTOCOL_FRSKYX;
        Model.proto_opts[OPT_AD2GAIN] = 100;
    }
    // Runs `n` data cycles from a normal start and compares every packet
    // with the formulas (channel, contents, delays).
    void expect_data_cycles(uint32_t fixed_id, unsigned n)
    {
        Model.fixed_id = fixed_id;
        XRef r = x_ref(serial_, fixed_id, Model.proto_opts[OPT_FORMAT] == 1);
        EXPECT_EQ(start(FRSKYX_Cmds, PROTO_CMD_INIT), 100u);
        DataState s{};
        FailsafeRef fs;
        SeqRef seq;
        for (unsigned i = 0; i < n; i++) {
            SCOPED_TRACE(i);
            // Failsafe progress and the sequence byte are settled before the packet, because the
            // packet reports what earlier cycles left behind.
            fs.before_packet(s.chan_offset);
            s.fs_flag = fs.flag;
            s.fs_chan = fs.chan;
            s.seq = seq.byte();
            std::vector<unsigned> delays;
            for (int k = 0; k < 4; k++) {
                module_test::Step st = step();
                delays.push_back(st.delay);
                if (k == 0) {
                    ASSERT_EQ(st.air.size(), 1u);
                    EXPECT_EQ(st.air[0].channel, hop_data[s.channr]);
                    // Built after the step, from the same records the module has just used. A
                    // failed ASSERT above ends only this helper, not the calling test.
                    EXPECT_EQ(st.air[0].bytes, data_packet(r, s));
                } else {
                    EXPECT_TRUE(st.air.empty());
                }
            }
            // The four delays add up to 90, the same spacing as the bind packets.
            EXPECT_EQ(delays, (std::vector<unsigned>{52, 2, 31, 5}));
            // Prepares the next cycle: the hop index advances, the other half of the channels is
            // due, and the replayed packet of this cycle moves the sequence on.
            s.channr = (s.channr + r.chanskip) % 47;
            s.chan_offset ^= 8;
            seq.after_receive();
        }
    }
};

TEST_F(FrskyxTest, TheReferenceCrcTableIsTheReflectedCcittOne)
{
    // Guards the test's own restatement.
    EXPECT_EQ(frsky_ref::crc16_table(1), 0x1189);
    // Seven shifts bring 0x80 down to 1, and the eighth then applies the polynomial once, which
    // leaves the polynomial itself.
    EXPECT_EQ(frsky_ref::crc16_table(0x80), 0x8408);
    const uint8_t one = 1;
    EXPECT_EQ(frsky_ref::crc16(&one, 1), 0x1189);
}

// Reads the hop step off the air instead of from the reference alone: the first packet has hop
// index 0, so the index in the second is the step itself.
TEST_F(FrskyxTest, HopStepIsNeverZeroAndItsCounterRemainderIsAMultipleOfFour)
{
    for (uint32_t fixed_id : {0u, 1u, 2u, 3u, 777u, 4660u, 99999u, 123456u, 654321u, 999999u}) {
        SCOPED_TRACE(fixed_id);
        Model.fixed_id = fixed_id;
        start(FRSKYX_Cmds, PROTO_CMD_INIT);
        std::vector<AirPacket> air = run_packets(2);
        ASSERT_EQ(air.size(), 2u);
        unsigned ctr = air[0].bytes[4] >> 6;
        unsigned chanskip = air[1].bytes[4] & 0x3F;
        EXPECT_EQ(air[0].bytes[4] & 0x3F, 0u);
        EXPECT_NE(chanskip, 0u);
        EXPECT_LT(chanskip, 47u);
        EXPECT_EQ((chanskip - ctr) % 4, 0u);
        EXPECT_EQ(air[0].bytes[5], (chanskip - ctr) / 4);
        XRef r = x_ref(serial_, fixed_id, false);
        EXPECT_EQ(chanskip, r.chanskip);
        EXPECT_EQ(ctr, r.ctr);
        cmds_(PROTO_CMD_DEINIT);
    }
}

TEST_F(FrskyxTest, HopSequenceWalksTheTableByTheStepForTwoIds)
{
    for (uint32_t fixed_id : {4660u, 987654u}) {
        SCOPED_TRACE(fixed_id);
        Model.fixed_id = fixed_id;
        XRef r = x_ref(serial_, fixed_id, false);
        start(FRSKYX_Cmds, PROTO_CMD_INIT);
        // 94 packets are two full rounds of the 47 channels, which covers the wrap of the index.
        std::vector<AirPacket> air = run_packets(94);
        unsigned channr = 0;
        for (unsigned i = 0; i < air.size(); i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(air[i].channel, hop_data[channr]);
            EXPECT_EQ(air[i].bytes[4], (r.ctr << 6) + channr);
            channr = (channr + r.chanskip) % 47;
        }
        cmds_(PROTO_CMD_DEINIT);
    }
}

// Runs both packet lengths and two ids. Binding is still reported after the fiftieth packet and
// ends in the silent step that comes next.
TEST_F(FrskyxTest, BindSendsFiftyBindPacketsOnTheBindChannelThenData)
{
    for (int eu = 0; eu < 2; eu++) {
        for (uint32_t fixed_id : {4660u, 987654u}) {
            SCOPED_TRACE(testing::Message() << "eu " << eu << " id " << fixed_id);
            Model.fixed_id = fixed_id;
            Model.proto_opts[OPT_FORMAT] = static_cast<int16_t>(eu);
            XRef r = x_ref(serial_, fixed_id, eu);
            EXPECT_EQ(start(FRSKYX_Cmds, PROTO_CMD_BIND), 100u);
            EXPECT_EQ(PROTOCOL_Binding(), -1);
            for (unsigned state = 0; state < 50; state++) {
                SCOPED_TRACE(state);
                module_test::Step st = step();
                EXPECT_EQ(st.delay, 90u);
                ASSERT_EQ(st.air.size(), 1u);
                EXPECT_EQ(st.air[0].channel, 0u);
                EXPECT_EQ(st.air[0].bytes, bind_packet(r, state));
            }
            EXPECT_EQ(PROTOCOL_Binding(), -1);
            // An extra call with a delay of 1 and no packet separates binding from data; the data
            // sequence then starts fresh at hop index 0 with sequence byte 0x08.
            module_test::Step end = step();
            EXPECT_EQ(end.delay, 1u);
            EXPECT_TRUE(end.air.empty());
            EXPECT_EQ(PROTOCOL_Binding(), 0);
            module_test::Step first = step();
            EXPECT_EQ(first.delay, 52u);
            ASSERT_EQ(first.air.size(), 1u);
            EXPECT_EQ(first.air[0].channel, hop_data[0]);
            EXPECT_EQ(first.air[0].bytes, data_packet(r, {0, 0, 0, 0, 0x08}));
            cmds_(PROTO_CMD_DEINIT);
        }
    }
}

// The tenth bind packet starts at index 45 of a 47-entry table, so three of its five entries lie
// beyond the end.
TEST_F(FrskyxTest, TheLastBindPacketsReadTheHopTableOnlyUpToItsEnd)
{
    Model.fixed_id = 1;
    XRef r = x_ref(serial_, 1, false);
    start(FRSKYX_Cmds, PROTO_CMD_BIND);
    std::vector<AirPacket> air = run_packets(10);
    ASSERT_EQ(air.size(), 10u);
    // k = 45: entries 45 and 46, then three zeros
    EXPECT_EQ(air[9].bytes[5], 45);
    EXPECT_EQ(std::vector<uint8_t>(air[9].bytes.begin() + 6, air[9].bytes.begin() + 11),
              module_test::bytes({0x34, 0x1B, 0, 0, 0}));
    EXPECT_EQ(air[9].bytes, bind_packet(r, 9));
}

// Inputs past the range check both clamps: 32767 scales to 3484 and becomes 2046, and -15000
// scales to -102 and becomes 1.
TEST_F(FrskyxTest, DataPacketsAtCentredAndExtremeSticks)
{
    const int32_t centred[16] = {};
    const int32_t extremes[16] = {10000,  -10000, 15000,  -15000, 32767, -32768, 5000, -1,
                                  -10000, 10000,  -15000, 15000,  1,     0,      9999, -9999};
    for (int eu = 0; eu < 2; eu++) {
        for (const int32_t *values : {centred, extremes}) {
            for (unsigned num : {8u, 16u}) {
                for (uint32_t fixed_id : {4660u, 987654u}) {
                    SCOPED_TRACE(testing::Message() << "eu " << eu << " num " << num << " id " << fixed_id);
                    Model.num_channels = static_cast<uint8_t>(num);
                    Model.proto_opts[OPT_FORMAT] = static_cast<int16_t>(eu);
                    for (unsigned i = 0; i < 16; i++)
                        Channels[i] = values[i];
                    // Three cycles send the lower half, the upper half and the lower half again.
                    expect_data_cycles(fixed_id, 3);
                    cmds_(PROTO_CMD_DEINIT);
                }
            }
        }
    }
}

TEST_F(FrskyxTest, WordsAtKnownValues)
{
    // Fixed points of the scaling, written out: centre 1024, +100 % 1775,
    // -100 % 273, beyond the range 1 and 2046; the upper half adds 2048.
    Model.fixed_id = 4660;
    Model.num_channels = 16;
    Channels[0] = 0;
    Channels[1] = 10000;
    Channels[2] = -10000;
    Channels[3] = 20000;
    Channels[4] = -20000;
    start(FRSKYX_Cmds, PROTO_CMD_INIT);
    std::vector<AirPacket> air = run_packets(2);
    ASSERT_EQ(air.size(), 2u);
    const std::vector<uint8_t> &p = air[0].bytes;
    // Reverses the packing: even words take the first byte and the low nibble of the middle one,
    // odd words the rest. Bytes 00 F4 6E give 1024 and 1775.
    auto w = [&](unsigned i) {
        unsigned o = 9 + 3 * (i / 2);
        return i % 2 == 0 ? p[o] | ((p[o + 1] & 0x0F) << 8) : (p[o + 1] >> 4) | (p[o + 2] << 4);
    };
    EXPECT_EQ(w(0), 1024u);
    EXPECT_EQ(w(1), 1775u);
    EXPECT_EQ(w(2), 273u);
    EXPECT_EQ(w(3), 2046u);
    EXPECT_EQ(w(4), 1u);
    // The second packet carries the upper half, so its first word is a centred channel 9 raised by
    // 2048.
    EXPECT_EQ(air[1].bytes[9] | ((air[1].bytes[10] & 0x0F) << 8), 1024u + 2048u);
}

TEST_F(FrskyxTest, ChannelsBeyondTheModelCount)
{
    // 6 channels: channels 7 and 8 are 1024; 12: the upper half repeats the
    // lower one beyond channel 12.
    for (unsigned num : {0u, 1u, 6u, 8u, 12u}) {
        SCOPED_TRACE(num);
        Model.num_channels = static_cast<uint8_t>(num);
        for (unsigned i = 0; i < 16; i++)
            Channels[i] = static_cast<int32_t>(i * 1000) - 7000;
        // Two cycles are needed because one packet shows only one half. With a count of 0, both
        // halves must come out centred.
        expect_data_cycles(777, 2);
        cmds_(PROTO_CMD_DEINIT);
    }
}

// The four values cover both clamps: 0 becomes 1, 97 gives 2037 unclamped, and 127 would give 2667
// but is held at 2046.
TEST_F(FrskyxTest, RssiOnTheLastChannel)
{
    Model.proto_opts[OPT_RSSICHAN] = 1;
    for (int32_t rssi : {0, 50, 97, 127}) {
        SCOPED_TRACE(rssi);
        memset(&Telemetry, 0, sizeof(Telemetry));
        Telemetry.value[TELEM_FRSKY_RSSI] = rssi;
        // A stick value that must not show up: if the option were ignored, the last word would be
        // 375 + 1024 = 1399.
        Channels[7] = 5000;
        Model.fixed_id = 4660;
        XRef r = x_ref(serial_, 4660, false);
        start(FRSKYX_Cmds, PROTO_CMD_INIT);
        std::vector<AirPacket> air = run_packets(1);
        ASSERT_EQ(air.size(), 1u);
        EXPECT_EQ(air[0].bytes, data_packet(r, {0, 0, 0, 0, 0x08}));
        // Word 7 is the second of the last pair, in the high nibble of byte 19 and all of byte 20;
        // the checks on it do not rely on the packet builder.
        unsigned w7 = (air[0].bytes[19] >> 4) | (air[0].bytes[20] << 4);
        EXPECT_EQ(w7, static_cast<unsigned>(rssi * 21 < 1 ? 1 : rssi * 21 > 2046 ? 2046 : rssi * 21));
        cmds_(PROTO_CMD_DEINIT);
    }
}

// Failsafe percentages are scaled like sticks: -100 gives 273, 50 gives 1399, and 125 on channel
// 10 gives 1962 + 2048 = 4010.
TEST_F(FrskyxTest, FailsafeValuesGoOutOneChannelAtATime)
{
    // Enabled failsafes on a few channels; the others follow the option.
    Model.limits[0].flags = 0x02;
    Model.limits[0].failsafe = -100;
    Model.limits[2].flags = 0x02;
    Model.limits[2].failsafe = 50;
    Model.limits[9].flags = 0x02;
    Model.limits[9].failsafe = 125;
    for (int16_t option : {FS_HOLD, FS_NOPULSE, FS_RX}) {
        for (unsigned num : {8u, 12u, 16u}) {
            SCOPED_TRACE(testing::Message() << "option " << option << " num " << num);
            Model.proto_opts[OPT_FAILSAFE] = option;
            Model.num_channels = static_cast<uint8_t>(num);
            // Packets 67 to 82 hold a full 16-channel run, so 87 cycles also show the return to
            // ordinary packets.
            expect_data_cycles(4660, 67 + 20);
            cmds_(PROTO_CMD_DEINIT);
        }
    }
}

// Uses literal positions and markers, independent of FailsafeRef, to pin down when a run starts
// and ends.
TEST_F(FrskyxTest, FailsafeStartsOnTheSixtySeventhPacket)
{
    Model.fixed_id = 987654;
    start(FRSKYX_Cmds, PROTO_CMD_INIT);
    std::vector<AirPacket> air = run_packets(76);
    ASSERT_EQ(air.size(), 76u);
    for (unsigned i = 0; i < 66; i++)
        EXPECT_EQ(air[i].bytes[7], 0) << i;
    // packets 67..74 carry channels 1..8, the marker counting up by 2
    for (unsigned k = 0; k < 8; k++)
        EXPECT_EQ(air[66 + k].bytes[7], 0x10 + 2 * k) << k;
    EXPECT_EQ(air[74].bytes[7], 0);
    EXPECT_EQ(air[75].bytes[7], 0);
}

TEST_F(FrskyxTest, AFailsafeChannelNeverReachesSixteenWithACorruptChannelCount)
{
    // A channel count above 16 (a damaged model file) keeps the failsafe
    // channel inside the 16 channels.
    Model.num_channels = 40;
    for (unsigned i = 0; i < 16; i++) {
        Model.limits[i].flags = 0x02;
        Model.limits[i].failsafe = static_cast<int8_t>(i * 8 - 60);
    }
    // No slot lies past this model's count, so nothing is repeated from the lower half; the run
    // itself still has to stop after 16 channels.
    expect_data_cycles(777, 67 + 20);
}

TEST_F(FrskyxTest, DelaySequenceOfAStart)
{
    Model.fixed_id = 4660;
    EXPECT_EQ(start(FRSKYX_Cmds, PROTO_CMD_INIT), 100u);
    std::vector<unsigned> delays;
    for (int i = 0; i < 12; i++)
        delays.push_back(step().delay);
    EXPECT_EQ(delays, (std::vector<unsigned>{52, 2, 31, 5, 52, 2, 31, 5, 52, 2, 31, 5}));
}

TEST_F(FrskyxTest, AFineTuneChangeReachesTheChipAtTheNextDataPacket)
{
    Model.fixed_id = 4660;
    Model.proto_opts[OPT_FINE] = -3;
    start(FRSKYX_Cmds, PROTO_CMD_INIT);
    step();  // data packet
    // The trim was set before init, so the first data step has no reason to write it again.
    EXPECT_FALSE(module_test::cc2500_writes(take_spi(), 0x0C, 0xFD));
    Model.proto_opts[OPT_FINE] = 17;
    for (int i = 0; i < 3; i++)  // the listening steps leave it alone
        step();
    EXPECT_FALSE(module_test::cc2500_writes(take_spi(), 0x0C, 17));
    step();
    EXPECT_TRUE(module_test::cc2500_writes(take_spi(), 0x0C, 17));
    // A whole cycle with its own data packet: an unchanged trim must not be sent a second time.
    for (int i = 0; i < 4; i++)
        step();
    EXPECT_FALSE(module_test::cc2500_writes(take_spi(), 0x0C, 17));
}

TEST_F(FrskyxTest, CommandAnswers)
{
    Model.fixed_id = 123456;
    EXPECT_EQ(FRSKYX_Cmds(PROTO_CMD_NUM_CHANNELS), 16);
    EXPECT_EQ(FRSKYX_Cmds(PROTO_CMD_DEFAULT_CHANNELS), 8);
    EXPECT_EQ(FRSKYX_Cmds(PROTO_CMD_CURRENT_ID), 123456);
    EXPECT_EQ(FRSKYX_Cmds(PROTO_CMD_TELEMETRY_STATE), 1);
    EXPECT_EQ(FRSKYX_Cmds(PROTO_CMD_TELEMETRY_TYPE), TELEM_FRSKY);
    EXPECT_EQ(FRSKYX_Cmds(PROTO_CMD_AUTOBIND), 0);
    EXPECT_EQ(FRSKYX_Cmds(PROTO_CMD_RESET), 1);
    start(FRSKYX_Cmds, PROTO_CMD_INIT);
    EXPECT_EQ(FRSKYX_Cmds(PROTO_CMD_DEINIT), 1);
    EXPECT_FALSE(timer_enable & TIMER_ENABLE_MSK);
}

// Asking for the option table has a side effect on the model: a stored gain of 0 becomes 100,
// while other values stay. The range itself still allows 0.
TEST_F(FrskyxTest, AskingForTheOptionsRepairsAd2gainZero)
{
    for (int16_t gain : {0, 1, 100, 2000}) {
        Model.proto_opts[OPT_AD2GAIN] = gain;
        auto table = reinterpret_cast<const char *const *>(FRSKYX_Cmds(PROTO_CMD_GET_OPTIONS));
        ASSERT_NE(table, nullptr);
        EXPECT_STREQ(table[0], "Failsafe");
        EXPECT_EQ(Model.proto_opts[OPT_AD2GAIN], gain == 0 ? 100 : gain);
    }
    ProtoOption opt;
    auto table = reinterpret_cast<const char *const *>(FRSKYX_Cmds(PROTO_CMD_GET_OPTIONS));
    ASSERT_TRUE(PROTOCOL_ReadOption(table, OPT_AD2GAIN, &opt));
    EXPECT_TRUE(opt.is_range);
    EXPECT_EQ(opt.min, 0);
    EXPECT_EQ(opt.max, 2000);
    EXPECT_EQ(opt.small_step, 1);
    EXPECT_EQ(opt.large_step, 10);
    EXPECT_EQ(PROTOCOL_NumOptions(table), 5u);
}

// Telemetry packets: a valid one, then one fault at a time.
std::vector<uint8_t> telem_packet(uint16_t id, uint8_t b4, uint8_t b5, uint8_t rssi, uint8_t lqi)
{
    // Seventeen bytes: the last two are signal strength and link quality, and lie outside the CRC.
    std::vector<uint8_t> p = {0x0E,
                              static_cast<uint8_t>(id),
                              static_cast<uint8_t>(id >> 8),
                              0x02,
                              b4,
                              b5,
                              0x5E,
                              0x01,
                              0x02,
                              0x03,
                              0x04,
                              0x05,
                              0x5E,
                              0,
                              0,
                              rssi,
                              lqi};
    // The CRC covers bytes 3 to 12, so any change there after this point makes the packet invalid.
    uint16_t crc = frsky_ref::crc16(&p[3], 10);
    p[13] = static_cast<uint8_t>(crc >> 8);
    p[14] = static_cast<uint8_t>(crc);
    return p;
}

// A set top bit in byte 4 marks an RSSI reading in the low seven bits; otherwise the byte is a
// voltage, and at a gain of 100, 0x2D = 45 gives 450.
TEST_F(FrskyxTest, TelemetryParsingTable)
{
    Model.fixed_id = 4660;
    XRef r = x_ref(serial_, 4660, false);
    start(FRSKYX_Cmds, PROTO_CMD_INIT);
    struct Case {
        const char *what;
        std::vector<uint8_t> packet;
        bool used;
        int32_t rssi, volt1, lqi, lrssi;
    };
    auto with = [](std::vector<uint8_t> p, unsigned at, uint8_t v) {
        p[at] = v;
        return p;
    };
    std::vector<uint8_t> good = telem_packet(r.id, 0xC4, 0x01, 0xB0, 0xAA);
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
    // The all-zero packet has a matching CRC, as the CRC of zeros is 0, so it must be refused for
    // its first byte. The top bit of the last byte does not decide acceptance here: rows ending in
    // 0x7F and 0x00 are used.
    const Case cases[] = {
        {"rssi", good, true, 0x44, 0, 0x2A, -80 / 2 - 70},
        {"volt", telem_packet(r.id, 0x2D, 0x01, 0x10, 0x7F), true, 0, 450, 0x7F, 8 - 70},
        {"odd negative lrssi", telem_packet(r.id, 0x80, 0x01, 0xFF, 0x00), true, 0, 0, 0, 0 - 70},
        {"odd lrssi", telem_packet(r.id, 0x81, 0x01, 0x81, 0x80), true, 1, 0, 0, -63 - 70},
        {"length 16", shorter, false, 0, 0, 0, 0},
        {"length 18", longer, false, 0, 0, 0, 0},
        {"marker", with(good, 0, 0x0F), false, 0, 0, 0, 0},
        {"id low", with(good, 1, static_cast<uint8_t>(r.id ^ 1)), false, 0, 0, 0, 0},
        {"id high", with(good, 2, static_cast<uint8_t>((r.id >> 8) ^ 0x80)), false, 0, 0, 0, 0},
        {"crc high", with(good, 13, good[13] ^ 0x01), false, 0, 0, 0, 0},
        {"crc low", with(good, 14, good[14] ^ 0x80), false, 0, 0, 0, 0},
        {"covered byte", with(good, 8, 0x77), false, 0, 0, 0, 0},
        {"all zero", std::vector<uint8_t>(17, 0), false, 0, 0, 0, 0},
        {"all ones", std::vector<uint8_t>(17, 0xFF), false, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        memset(&Telemetry, 0, sizeof(Telemetry));
        FRSKYX_CheckTelemetry(c.packet.data(), static_cast<unsigned>(c.packet.size()));
        EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RSSI], c.rssi);
        EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], c.volt1);
        EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LQI], c.lqi);
        EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LRSSI], c.lrssi);
        EXPECT_EQ(TELEMETRY_IsUpdated(TELEM_FRSKY_LQI) != 0, c.used);
        EXPECT_EQ(TELEMETRY_IsUpdated(TELEM_FRSKY_LRSSI) != 0, c.used);
        // No packet of this kind fills voltage 2, so it has to stay at 0 even for accepted ones.
        EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT2], 0);
    }
    // Lengths that do not describe the packet are refused without reading
    // past the 17 bytes.
    memset(&Telemetry, 0, sizeof(Telemetry));
    FRSKYX_CheckTelemetry(good.data(), 0);
    EXPECT_EQ(Telemetry.updated[0], 0u);
}

// Counts up to 17 are read and larger ones left unread. At 16 the bytes are fetched but the parser
// refuses them, so the voltage stays 0.
TEST_F(FrskyxTest, AReceivedPacketIsReadOnlyAsFarAsTheBufferReaches)
{
    Model.fixed_id = 4660;
    XRef r = x_ref(serial_, 4660, false);
    // a voltage packet: the replayed packet that follows carries RSSI and
    // leaves voltage 1 alone
    std::vector<uint8_t> volt = telem_packet(r.id, 0x11, 0x01, 0x20, 0x90);
    struct Case {
        uint8_t count;
        std::vector<unsigned> reads;
        int32_t volt1;
    };
    // Counts up to 64 are the bytes the chip received (the packet cut or
    // padded to them); the overflow flag and 0xFF come from a faulty chip.
    const Case cases[] = {
        {17, {17}, 170}, {16, {16}, 0}, {18, {}, 0}, {64, {}, 0}, {0x80 | 17, {}, 0},  // overflow flag
        {0xFF, {}, 0},   {0, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.count));
        memset(&Telemetry, 0, sizeof(Telemetry));
        start(FRSKYX_Cmds, PROTO_CMD_INIT);
        std::vector<uint8_t> received = volt;
        received.resize(c.count & 0x7F);
        if (c.count && c.count <= AIR_RX_BYTES) {
            ASSERT_TRUE(AIR_QueueRx(MODULE_CC2500, received.data(), c.count));
        }
        std::optional<module_test::GarbledCount> garbled;
        if (c.count > AIR_RX_BYTES)
            garbled.emplace(c.count);
        // One whole cycle; the receive happens on its last call, followed at once by the replayed
        // packet.
        for (int i = 0; i < 4; i++)
            step();
        EXPECT_EQ(module_test::fifo_reads(take_spi()), c.reads);
        EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], c.volt1);
        // The replayed packet must arrive whatever the chip answered, so a bad count cannot stall
        // the replay.
        EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RSSI], FRSKYX_TelemTest[0][4] & 0x7F);
        garbled.reset();
        cmds_(PROTO_CMD_DEINIT);
    }
}

// Checks the list that SeqRef and the replay tests depend on. RSSI and voltage packets must take
// turns within it, and each voltage entry carries the value 0x2D.
TEST_F(FrskyxTest, TheReplayedTelemetryPacketsAreValid)
{
    ASSERT_EQ(FRSKYX_TelemTest.size(), 19u);
    bool alternates = true;
    for (unsigned i = 0; i < FRSKYX_TelemTest.size(); i++) {
        SCOPED_TRACE(i);
        const auto &p = FRSKYX_TelemTest[i];
        EXPECT_EQ(p[0], 0x0E);
        EXPECT_EQ(p[3], 0x02);
        uint16_t crc = frsky_ref::crc16(&p[3], 10);
        EXPECT_EQ(p[13], crc >> 8);
        EXPECT_EQ(p[14], crc & 0xFF);
        if (i > 0 && ((p[4] & 0x80) != 0) == ((FRSKYX_TelemTest[i - 1][4] & 0x80) != 0))
            alternates = false;
        if (!(p[4] & 0x80)) {
            EXPECT_EQ(p[4], 0x2D);
        }
    }
    EXPECT_TRUE(alternates);
}

// 45 cycles go through the 19 packets twice and seven more, so the list wraps twice; the run ends
// before packet 67 and no failsafe words mix in.
TEST_F(FrskyxTest, TelemetryReplayFillsTheRecordAndDrivesTheSequence)
{
    // The sequence byte of each data packet follows the replayed packets.
    expect_data_cycles(4660, 45);
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_FRSKY_LQI));
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_FRSKY_LRSSI));
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_FRSKY_RSSI));
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_FRSKY_VOLT1));
    // 45 cycles: the last packet used is entry 44 % 19 = 6
    const auto &last = FRSKYX_TelemTest[44 % 19];
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LQI], last[16] & 0x7F);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LRSSI], static_cast<int8_t>(last[15]) / 2 - 70);
}

}  // namespace
