// Bayang: identity, bind and data packets of every format worked out here
// from the packet layout, the XN297 frames that carry them, the packet and
// receive cycle, and the telemetry the receiver sends back.
#include <gtest/gtest.h>

#include "engine/misc.h"
#include "protocol/modules.h"
#include "tests/protocol/chips/rf_frames.h"
#include "tests/protocol/module_fixture.h"

namespace {

using module_test::AirPacket;

// The values index the per-format tables below and are stored in option 1, and the tests loop from
// the first to the last, so a new format needs a row in each table.
enum { REGULAR, X16_AH, IRDRONE, DHD_D4, H8S_3D };

struct Ref {
    uint8_t txid[3];
    uint8_t addr[5];
    uint8_t chans[4];
};

// Byte 0 is the lowest one.
uint8_t byte_n(uint32_t v, unsigned n)
{
    return static_cast<uint8_t>(v >> (8 * n));
}

Ref reference(uint32_t fixed_id, unsigned format)
{
    Ref r{};
    uint32_t s = module_test::id_state(fixed_id);
    r.txid[0] = byte_n(s, 1);
    r.txid[1] = byte_n(s, 2);
    r.txid[2] = byte_n(s, 3);
    r.addr[0] = byte_n(s, 0);
    for (int i = 0; i < 4; i++)
        rand32_r(&s, 0);
    for (unsigned i = 0; i < 4; i++)
        r.addr[1 + i] = byte_n(s, i);
    for (int i = 0; i < 4; i++)
        rand32_r(&s, 0);
    r.chans[0] = format == DHD_D4 ? static_cast<uint8_t>((r.txid[2] & 0x06) | 1) : 0;
    const unsigned b = (s & 0x1F) + 0x10;
    r.chans[1] = static_cast<uint8_t>(b);
    r.chans[2] = static_cast<uint8_t>(b + 0x20);
    r.chans[3] = static_cast<uint8_t>(b + 0x40);
    return r;
}

// Limits the channel to ±10000 and maps it linearly onto lo..hi. Passing lo above hi reverses the
// direction. The division truncates, so the centre gives 511 for 0..1023 but 512 for 1023..0.
int32_t scaled(unsigned ch, int32_t lo, int32_t hi)
{
    int32_t v = Channels[ch];
    v = v > 10000 ? 10000 : v < -10000 ? -10000 : v;
    return lo + (v + 10000) * (hi - lo) / 20000;
}

// Adds bytes 0..13 modulo 256. Byte 14 is left out because it holds the result.
uint8_t sum14(const Bytes &p)
{
    unsigned s = 0;
    for (unsigned i = 0; i < 14; i++)
        s += p[i];
    return static_cast<uint8_t>(s);
}

// Fills the last three bytes, which bind and data packets share. It has to run after all other
// bytes are set, because the checksum covers them.
void tail(Bytes &p, const Ref &r, unsigned format, bool analog)
{
    static const uint8_t fixed[5][2] = {{0, 0}, {0x00, 0x00}, {0xE0, 0x2E}, {0x37, 0xED}, {0, 0x34}};
    // The regular format and H8S_3D send an id byte here; the others have a fixed one.
    p[12] = format == REGULAR || format == H8S_3D ? r.txid[2] : fixed[format][0];
    // Only the regular format sends channel 13 as an analog value, or 0x0A without the option. The
    // other formats keep their fixed byte, so the analog option doesn't alter it.
    p[13] = format == REGULAR ? (analog ? static_cast<uint8_t>(scaled(13, 0, 255)) : 0x0A) : fixed[format][1];
    p[14] = sum14(p);
}

// A bind packet carries what data transmission needs: the address in bytes 1..5 and the four
// channels in bytes 6..9.
Bytes bind_packet(const Ref &r, unsigned format, bool telemetry, bool analog)
{
    Bytes p(15, 0);
    // The first byte reports both options at once, so each of the four combinations has its own
    // value.
    p[0] = telemetry ? (analog ? 0xA1 : 0xA3) : (analog ? 0xA2 : 0xA4);
    for (unsigned i = 0; i < 5; i++)
        p[1 + i] = r.addr[i];
    for (unsigned i = 0; i < 4; i++)
        p[6 + i] = r.chans[i];
    static const uint8_t ids[5][2] = {{0, 0}, {0x00, 0x00}, {0x30, 0x01}, {0xC8, 0x99}, {0, 0}};
    const bool from_id = format == REGULAR || format == H8S_3D;
    p[10] = from_id ? r.txid[0] : ids[format][0];
    p[11] = from_id ? r.txid[1] : ids[format][1];
    tail(p, r, format, analog);
    return p;
}

// Splits a 10-bit value: the low byte goes into p[1], the top two bits into bits 0 and 1 of p[0],
// and the top six bits fill bits 2..7 of p[0]. For example, 512 gives 0x82, 0x00 and 1023 gives
// 0xFF, 0xFF.
void stick(uint8_t *p, int32_t v)
{
    p[0] = static_cast<uint8_t>((v >> 8) + ((v >> 2) & 0xFC));
    p[1] = static_cast<uint8_t>(v);
}

// Builds a data packet from the current Channels. Channels 4 to 11 act as switches that are on
// above 0, and channel 12 is sent only with the analog option.
Bytes data_packet(const Ref &r, unsigned format, bool analog)
{
    auto on = [](unsigned ch) { return Channels[ch] > 0; };
    Bytes p(15, 0);
    p[0] = format == X16_AH || format == IRDRONE ? 0xA6 : 0xA5;
    p[1] = analog ? static_cast<uint8_t>(scaled(12, 0, 255)) : 0xFA;
    p[2] = static_cast<uint8_t>((on(5) ? 0x08 : 0) | (on(6) ? 0x20 : 0) | (on(7) ? 0x10 : 0) |
                                (on(8) ? 0x02 : 0) | (on(9) ? 0x01 : 0));
    p[3] = static_cast<uint8_t>((on(4) ? 0x80 : 0) | (on(10) ? 0x20 : 0) | (on(11) ? 0x04 : 0));
    // Channels 0 and 3 are sent reversed, so a full positive value gives 0.
    stick(&p[4], scaled(0, 1023, 0));
    stick(&p[6], scaled(1, 0, 1023));
    const int32_t t = scaled(2, 0, 1023);
    // The throttle has a constant 0x7C where stick() puts the top six bits, so this byte stays
    // within 0x7C..0x7F.
    p[8] = static_cast<uint8_t>((t >> 8) + 0x7C);
    p[9] = static_cast<uint8_t>(t);
    stick(&p[10], scaled(3, 1023, 0));
    tail(p, r, format, analog);
    return p;
}

// The standard scrambled XN297 frame of a 5-byte address, with its CRC.
Bytes xn297_frame(const uint8_t addr[5], const Bytes &payload)
{
    // The address goes out last byte first, and the payload bytes are bit-reversed. Both are XORed
    // with one continuous whitening sequence, so the payload starts at its index 5.
    Bytes f;
    for (unsigned i = 0; i < 5; i++)
        f.push_back(addr[4 - i] ^ XN297_WHITENING[i]);
    for (unsigned i = 0; i < payload.size(); i++)
        f.push_back(ref_reverse(payload[i]) ^ XN297_WHITENING[5 + i]);
    // The CRC runs over the bytes already whitened. Its final XOR depends on the frame length: 15
    // payload bytes use entry 17.
    const uint16_t crc = ref_crc16(0xB5D2, f) ^ XN297_XOROUT_SCRAMBLED[5 - 3 + payload.size()];
    f.push_back(static_cast<uint8_t>(crc >> 8));
    f.push_back(static_cast<uint8_t>(crc));
    return f;
}

class BayangTest : public module_test::NrfModuleFixture {
protected:
    void SetUp() override
    {
        NrfModuleFixture::SetUp();
        Model.protocol = PROTOCOL_BAYANG;
        Model.num_channels = 14;
    }
    void set_options(unsigned format, bool telemetry, bool analog)
    {
        Model.proto_opts[0] = telemetry;
        Model.proto_opts[1] = static_cast<int16_t>(format);
        Model.proto_opts[2] = analog;
    }
    // Starts and runs through binding (eleven calls); returns the bind packets.
    std::vector<AirPacket> bind()
    {
        EXPECT_EQ(start(Bayang_Cmds, PROTO_CMD_INIT), 500u);
        std::vector<AirPacket> out;
        for (int i = 0; i < 11; i++) {
            module_test::Step s = step();
            EXPECT_EQ(s.delay, 450u);
            out.insert(out.end(), s.air.begin(), s.air.end());
        }
        EXPECT_EQ(PROTOCOL_Binding(), 0);
        return out;
    }
};

TEST_F(BayangTest, IdentityBindPacketsAndTheirFrames)
{
    for (uint32_t id : {4660u, 3000000001u}) {
        SCOPED_TRACE(id);
        Model.fixed_id = id;
        const Ref r = reference(id, REGULAR);
        EXPECT_EQ(start(Bayang_Cmds, PROTO_CMD_BIND), 500u);
        EXPECT_GT(PROTOCOL_Binding(), 0);
        // The start call, then bind packets at the 1st, 5th and 9th bind call.
        Frames spi;
        EXPECT_TRUE(step(&spi).air.empty());
        for (unsigned call = 1; call <= 10; call++) {
            SCOPED_TRACE(call);
            module_test::Step s = step(&spi);
            if (call % 4 == 1) {
                ASSERT_EQ(s.air.size(), 1u);
                EXPECT_EQ(s.air[0].channel, 0u);
                EXPECT_EQ(s.air[0].bytes, bind_packet(r, REGULAR, false, false));
                static const uint8_t zero[5] = {};
                const std::vector<Bytes> frames = module_test::tx_payloads(spi);
                ASSERT_EQ(frames.size(), 1u);
                EXPECT_EQ(frames[0], xn297_frame(zero, bind_packet(r, REGULAR, false, false)));
            } else {
                EXPECT_TRUE(s.air.empty());
            }
            EXPECT_EQ(PROTOCOL_Binding() != 0, call < 10);
        }
        // Data on the derived address, RF channels in turn.
        for (unsigned n = 0; n < 8; n++) {
            SCOPED_TRACE(n);
            EXPECT_TRUE(step().air.empty());
            module_test::Step s = step(&spi);
            ASSERT_EQ(s.air.size(), 1u);
            EXPECT_EQ(s.air[0].channel, r.chans[n % 4]);
            EXPECT_EQ(s.air[0].bytes, data_packet(r, REGULAR, false));
            const std::vector<Bytes> frames = module_test::tx_payloads(spi);
            ASSERT_EQ(frames.size(), 1u);
            EXPECT_EQ(frames[0], xn297_frame(r.addr, data_packet(r, REGULAR, false)));
        }
        cmds_(PROTO_CMD_DEINIT);
    }
}

// Runs five stick sets through 20 combinations of format, analog option and id, and compares
// complete packets with the reference.
TEST_F(BayangTest, DataPacketsOfEveryFormatAtCentredAndExtremeSticks)
{
    const int32_t centred[14] = {};
    const int32_t high[14] = {10000, 10000, 10000, 10000, 10000, 10000, 10000,
                              10000, 10000, 10000, 10000, 10000, 10000, 10000};
    const int32_t low[14] = {-10000, -10000, -10000, -10000, -10000, -10000, -10000,
                             -10000, -10000, -10000, -10000, -10000, -10000, -10000};
    // Mixes values past the limits with 1, 0 and -1 on the switch channels, where the step from
    // off to on lies.
    const int32_t beyond[14] = {15000, -15000, 32000, -32000, 1, -1, 1, 0, 1, -1, 1, 1, 12000, -12000};
    const int32_t mixed[14] = {5000, -2500, 1234, -7777, 0, 1, 0, 1, 0, 1, 0, 1, 3333, -3333};
    for (unsigned format = REGULAR; format <= H8S_3D; format++) {
        for (bool analog : {false, true}) {
            for (uint32_t id : {4660u, 3000000001u}) {
                SCOPED_TRACE(testing::Message()
                             << "format " << format << " analog " << analog << " id " << id);
                set_options(format, false, analog);
                Model.fixed_id = id;
                const Ref r = reference(id, format);
                for (unsigned i = 0; i < 14; i++)
                    Channels[i] = 0;
                bind();
                for (const int32_t *values : {centred, high, low, beyond, mixed}) {
                    for (unsigned i = 0; i < 14; i++)
                        Channels[i] = values[i];
                    // Runs up to the next packet, which has to show the values just set and not
                    // those of the packet before.
                    std::vector<AirPacket> air = run_packets(1);
                    ASSERT_EQ(air.size(), 1u);
                    EXPECT_EQ(air[0].bytes, data_packet(r, format, analog));
                }
                cmds_(PROTO_CMD_DEINIT);
            }
        }
    }
}

// Compares single bytes with written-out numbers, so a mistake shared by the driver and
// data_packet() would still be noticed.
TEST_F(BayangTest, StickAndFlagEdges)
{
    Model.fixed_id = 4660;
    bind();
    struct Case {
        int32_t thr, ail, ch5;
        uint8_t b8, b9, b4, b5, b3;
    };
    // Throttle full down / up, aileron inverted, a switch on only above 0.
    const Case cases[] = {
        {-10000, 10000, 0, 0x7C, 0x00, 0x00, 0x00, 0x00},
        {10000, -10000, 1, 0x7F, 0xFF, 0x03 + 0xFC, 0xFF, 0x80},
        {20000, -20000, -1, 0x7F, 0xFF, 0x03 + 0xFC, 0xFF, 0x00},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.thr);
        Channels[2] = c.thr;
        Channels[0] = c.ail;
        Channels[4] = c.ch5;
        std::vector<AirPacket> air = run_packets(1);
        ASSERT_EQ(air.size(), 1u);
        EXPECT_EQ(air[0].bytes[8], c.b8);
        EXPECT_EQ(air[0].bytes[9], c.b9);
        EXPECT_EQ(air[0].bytes[4], static_cast<uint8_t>(c.b4));
        EXPECT_EQ(air[0].bytes[5], c.b5);
        EXPECT_EQ(air[0].bytes[3], c.b3);
    }
}

TEST_F(BayangTest, BindPacketsAndBindChannelByOptions)
{
    // The second and third formats bind on channel 10, the others on 0.
    const unsigned bind_channel[5] = {0, 10, 10, 0, 0};
    for (unsigned format = REGULAR; format <= H8S_3D; format++) {
        for (bool telemetry : {false, true}) {
            for (bool analog : {false, true}) {
                SCOPED_TRACE(testing::Message() << format << telemetry << analog);
                set_options(format, telemetry, analog);
                Model.fixed_id = 987654;
                // With the analog option this gives byte 13 of the regular format the value 15000
                // * 255 / 20000 = 191, well apart from the fixed 0x0A.
                Channels[13] = 5000;
                const std::vector<AirPacket> air = bind();
                ASSERT_EQ(air.size(), 3u);
                for (const AirPacket &p : air) {
                    EXPECT_EQ(p.channel, bind_channel[format]);
                    EXPECT_EQ(p.bytes, bind_packet(reference(987654, format), format, telemetry, analog));
                }
                if (format == DHD_D4) {
                    // Byte 6 is the first data channel. Only bits 1 and 2 may vary, so the mask
                    // must leave exactly 1.
                    EXPECT_EQ(air[0].bytes[6] & 0xF9, 0x01);
                }
                cmds_(PROTO_CMD_DEINIT);
            }
        }
    }
}

TEST_F(BayangTest, ChecksumOfZeroBytesIsZero)
{
    Bytes zero(15, 0);
    EXPECT_EQ(sum14(zero), 0);
}

TEST_F(BayangTest, PacketCycleWithAndWithoutTelemetry)
{
    for (bool telemetry : {false, true}) {
        SCOPED_TRACE(telemetry);
        set_options(REGULAR, telemetry, false);
        Model.fixed_id = 4660;
        bind();  // nothing received
        // The bind count ends at 2: the first data packet comes after the
        // cycle has run back to 0.
        const unsigned period = telemetry ? 5 : 2;
        const unsigned first = telemetry ? 4 : 2;
        unsigned packets = 0, status_reads = 0;
        for (unsigned call = 1; call <= 40; call++) {
            Frames spi;
            module_test::Step s = step(&spi);
            EXPECT_EQ(s.delay, 450u);
            const bool due = call >= first && (call - first) % period == 0;
            EXPECT_EQ(s.air.size(), due ? 1u : 0u) << call;
            packets += static_cast<unsigned>(s.air.size());
            for (const Bytes &f : spi)
                status_reads += f.size() == 2 && f[0] == 0x07;
            if (due && telemetry) {
                EXPECT_TRUE(module_test::nrf_writes_byte(spi, 0x00, 0x03));  // listens after sending
            }
        }
        EXPECT_EQ(packets, telemetry ? 8u : 20u);
        EXPECT_EQ(status_reads, telemetry ? 32u : 0u);
        cmds_(PROTO_CMD_DEINIT);
    }
}

// The raw FIFO bytes that the XN297 layer decodes into `msg` (5-byte address).
Bytes received(const Bytes &msg)
{
    // The receiving side undoes this by XORing first and then reversing the bits. Whitening starts
    // at index 5 because the address has used the first five entries.
    Bytes raw;
    for (unsigned i = 0; i < msg.size(); i++)
        raw.push_back(ref_reverse(msg[i]) ^ XN297_WHITENING[5 + i]);
    return raw;
}

// The body starts at byte 1, after the header 0x85. The checksum goes in last and follows the same
// rule as in the packets sent.
Bytes telemetry_packet(std::initializer_list<unsigned> body)
{
    Bytes p(15, 0);
    p[0] = 0x85;
    unsigned i = 1;
    for (unsigned b : body)
        p[i++] = static_cast<uint8_t>(b);
    p[14] = sum14(p);
    return p;
}

TEST_F(BayangTest, TelemetryFillsTheDsmLayout)
{
    struct Row {
        Bytes packet;
        int32_t volt1, volt2, holds, fades_l;
        unsigned counter_id;
        int32_t counter;
    };
    const Row rows[] = {
        {telemetry_packet({0, 0, 0x04, 0xB0, 0x03, 0x20, 7, 0x12, 0x34}), 0x4B0, 0x320, 14, 0,
         TELEM_DSM_FLOG_FADESA, 0x1234},
        {telemetry_packet({0, 0, 0x0F, 0xFF, 0xFF, 0xFF, 200, 0x7F, 0xFF}), 0x7FF, 0x7FF, 400, 100,
         TELEM_DSM_FLOG_FADESB, 0x3FFF},
        {telemetry_packet({0, 0, 0x08, 0x01, 0x00, 0x02, 0, 0x80, 0x05}), 0x001, 0x002, 0, 100,
         TELEM_DSM_FLOG_FADESR, 5},
        {telemetry_packet({0, 0, 0x01, 0x00, 0x02, 0x00, 1, 0xC1, 0x00}), 0x100, 0x200, 2, 0, 0, 0x100},
    };
    Model.fixed_id = 4660;
    set_options(REGULAR, true, false);
    bind();
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT1], 888);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT2], 888);
    // Calls 1..3 listen, 4 sends (and switches into receive, where the chip
    // takes the packet waiting), 5 listens and reads it.
    step();
    step();
    step();
    auto receive = [](const Bytes &packet) {
        const Bytes raw = received(packet);
        ASSERT_TRUE(AIR_QueueRx(MODULE_NRF24L01, raw.data(), static_cast<unsigned>(raw.size())));
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.volt1);
        receive(row.packet);
        step();
        Telemetry.updated[0] = Telemetry.updated[1] = 0;
        take_spi();
        Frames spi;
        step(&spi);
        EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT1], row.volt1);
        EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT2], row.volt2);
        EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_HOLDS], row.holds);
        EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FADESL], row.fades_l);
        EXPECT_EQ(Telemetry.value[row.counter_id], row.counter);
        for (unsigned id :
             {TELEM_DSM_FLOG_VOLT1, TELEM_DSM_FLOG_VOLT2, TELEM_DSM_FLOG_HOLDS, TELEM_DSM_FLOG_FADESL})
            EXPECT_TRUE(Telemetry.updated[0] & (1u << id)) << id;
        EXPECT_TRUE(module_test::nrf_writes_byte(spi, 0x07, 0xFF));
        unsigned payload_bytes = 0;
        for (const Bytes &f : spi)
            payload_bytes += f[0] == 0x61 ? static_cast<unsigned>(f.size() - 1) : 0;
        EXPECT_EQ(payload_bytes, 15u);
        // Back at the next receive slot; one packet per cycle of five.
        for (int i = 0; i < 3; i++)
            step();
    }
    // A wrong header or checksum changes nothing.
    for (int bad = 0; bad < 2; bad++) {
        Bytes p = telemetry_packet({0, 0, 0x05, 0x55, 0x05, 0x55, 9, 0, 9});
        if (bad == 0) {
            p[0] = 0x84;
        } else {
            p[14] ^= 1;
        }
        receive(p);
        step();
        Telemetry.updated[0] = Telemetry.updated[1] = 0;
        step();
        EXPECT_EQ(Telemetry.updated[0], 0u);
        EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT1], 0x100);
        for (int i = 0; i < 3; i++)
            step();
    }
}

TEST_F(BayangTest, FrameLossWindowCountsReceivedPackets)
{
    Model.fixed_id = 4660;
    set_options(REGULAR, true, false);
    const Bytes raw = received(telemetry_packet({0, 0, 1, 2, 3, 4, 5, 6, 7}));
    bind();
    // Window one: one packet in each of the first three cycles.
    unsigned call = 0;
    auto run_to = [&](unsigned last, unsigned feed_cycles) {
        for (; call < last; call++) {
            // Calls 1..3 of each cycle of five listen (call % 5 == 0, 1, 2 after the first);
            // the packet comes in as the chip switches into receive after sending (call % 5 == 3).
            if (feed_cycles && call % 5 == 3) {
                ASSERT_TRUE(AIR_QueueRx(MODULE_NRF24L01, raw.data(), static_cast<unsigned>(raw.size())));
                feed_cycles--;
            }
            step();
        }
    };
    run_to(1000, 3);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], 0);
    Telemetry.updated[0] = 0;
    run_to(1001, 0);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], 3);
    EXPECT_FALSE(Telemetry.updated[0] & (1u << TELEM_DSM_FLOG_FRAMELOSS));  // not lower than the last window
    run_to(2001, 1);
    Telemetry.updated[0] = 0;
    run_to(2002, 0);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], 1);
    EXPECT_TRUE(Telemetry.updated[0] & (1u << TELEM_DSM_FLOG_FRAMELOSS));
}

TEST_F(BayangTest, PowerChangeReachesTheChipWithTheNextPacket)
{
    Model.fixed_id = 4660;
    Model.tx_power = 7;
    bind();
    Model.tx_power = 2;
    Frames spi;
    step(&spi);
    Frames more;
    step(&more);
    // The frames of two calls are joined because the first data packet comes on the second call
    // after binding.
    spi.insert(spi.end(), more.begin(), more.end());
    bool wrote = false;
    for (const Bytes &f : spi)
        wrote = wrote || (f.size() == 2 && f[0] == 0x26 && (f[1] & 0x06) == 0);
    EXPECT_TRUE(wrote);
}

TEST_F(BayangTest, CommandAnswers)
{
    Model.fixed_id = 123456;
    EXPECT_EQ(Bayang_Cmds(PROTO_CMD_NUM_CHANNELS), 14);
    EXPECT_EQ(Bayang_Cmds(PROTO_CMD_DEFAULT_CHANNELS), 14);
    EXPECT_EQ(Bayang_Cmds(PROTO_CMD_CURRENT_ID), 123456);
    EXPECT_EQ(Bayang_Cmds(PROTO_CMD_AUTOBIND), 1);
    EXPECT_EQ(Bayang_Cmds(PROTO_CMD_TELEMETRY_TYPE), TELEM_DSM);
    // The telemetry state follows option 0 at the moment of the question, without a restart.
    Model.proto_opts[0] = 1;
    EXPECT_EQ(Bayang_Cmds(PROTO_CMD_TELEMETRY_STATE), 1);
    Model.proto_opts[0] = 0;
    EXPECT_EQ(Bayang_Cmds(PROTO_CMD_TELEMETRY_STATE), 0);
    start(Bayang_Cmds, PROTO_CMD_INIT);
    EXPECT_EQ(Bayang_Cmds(PROTO_CMD_DEINIT), 1);
    // Shutting down must also stop the timer, or the protocol callback would go on being called.
    EXPECT_FALSE(timer_enable & TIMER_ENABLE_MSK);
}

}  // namespace
