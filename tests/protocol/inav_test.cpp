// iNAV: address, options and hopping channels, whitening, bind and data
// packets worked out here from the packet layout, the bind phase with and
// without an acknowledge, and the telemetry of the acknowledge payloads.
#include <gtest/gtest.h>

#include <climits>

#include "engine/misc.h"
#include "protocol/modules.h"
#include "tests/protocol/module_fixture.h"

namespace {

using module_test::AirPacket;

// XORs the data, lowest bit first, with a shift register that starts at 0x6B for each packet and
// runs on across its bytes, so a byte's mask depends on its position. Being a plain XOR, a second
// pass restores the input. For a first byte of 0 the register's top bit is set at bits 1, 2, 5, 6
// and 7, giving 0xE6.
Bytes whiten(Bytes b)
{
    unsigned w = 0x6B;
    for (uint8_t &byte : b) {
        for (int bit = 0; bit < 8; bit++) {
            if (w & 0x80) {
                w ^= 0x11;
                byte ^= static_cast<uint8_t>(1 << bit);
            }
            // The register is wider than eight bits here, so the mask drops the bit shifted out at
            // the top.
            w = (w << 1) & 0xFF;
        }
    }
    return b;
}

struct Ref {
    uint8_t addr[5];
    uint8_t chans[4];
};

Ref reference(uint32_t fixed_id)
{
    Ref r{};
    uint32_t s = module_test::id_state(fixed_id);
    for (unsigned k = 0; k < 4; k++) {
        r.addr[k] = static_cast<uint8_t>(s & 0xFF);
        rand32_r(&s, static_cast<uint8_t>(k));
    }
    r.addr[1] &= 0x7F;
    r.addr[3] &= 0x7F;
    r.addr[4] = 0xD2;
    const unsigned c = (r.addr[0] & 7) | 0x10;
    for (unsigned i = 0; i < 4; i++)
        r.chans[i] = static_cast<uint8_t>(c + 12 * i);
    return r;
}

// The plain packet before whitening. The address goes in lowest index first, and bytes 10 to 15
// stay zero.
Bytes bind_packet(const Ref &r)
{
    Bytes p(16, 0);
    p[0] = 0xAD;
    p[1] = 0xC9;
    for (unsigned i = 0; i < 5; i++)
        p[2 + i] = r.addr[i];
    p[7] = 4;
    p[8] = 16;
    p[9] = 16;
    return p;
}

unsigned conv(unsigned ch)
{
    if (ch > 12)
        return 500;
    const int32_t v = Channels[ch];
    // Clips first, then maps -10000..10000 to 0..1000. The division truncates towards zero, so
    // values within +-19 stay at 500, while 20 gives 501 and -20 gives 499.
    return v < -10000 ? 0 : v > 10000 ? 1000 : static_cast<unsigned>(v * 500 / 10000 + 500);
}

// Reads the live Channels, so it must be called while they still hold the values the module sent.
Bytes data_packet()
{
    Bytes p(16, 0);
    const unsigned a = conv(0), b = conv(1), c = conv(2), d = conv(3);
    p[2] = static_cast<uint8_t>(a >> 2);
    p[3] = static_cast<uint8_t>(b >> 2);
    p[4] = static_cast<uint8_t>(c >> 2);
    p[5] = static_cast<uint8_t>(d >> 2);
    // The four sticks are 10-bit values: the upper eight bits have a byte each and the low two are
    // gathered here, the first stick lowest. 501 is split into 125 and 1.
    p[6] = static_cast<uint8_t>((a & 3) | (b & 3) << 2 | (c & 3) << 4 | (d & 3) << 6);
    // Only exactly 0 selects the middle mode; 1 already gives 2.
    p[7] = Channels[4] < 0 ? 0 : Channels[4] == 0 ? 1 : 2;
    // Bits 3 and 4 are not in channel order: channel 9 takes bit 3 and channel 8 bit 4. Both
    // channels are sent again below as 10-bit values.
    p[8] = static_cast<uint8_t>((Channels[5] > 0) | (Channels[6] > 0) << 1 | (Channels[7] > 0) << 2 |
                                (Channels[9] > 0) << 3 | (Channels[8] > 0) << 4);
    const unsigned e = conv(8), f = conv(9), g = conv(10), h = conv(11);
    p[9] = static_cast<uint8_t>(e >> 2);
    p[10] = static_cast<uint8_t>(f >> 2);
    p[11] = static_cast<uint8_t>(g >> 2);
    p[12] = static_cast<uint8_t>(h >> 2);
    p[13] = static_cast<uint8_t>((e & 3) | (f & 3) << 2 | (g & 3) << 4 | (h & 3) << 6);
    // Channels 6 and 7 get a single byte, without low bits; the full 1000 becomes 250, so it fits.
    p[14] = static_cast<uint8_t>(conv(6) / 4);
    p[15] = static_cast<uint8_t>(conv(7) / 4);
    return p;
}

// Looks for an nRF24 register write, command 0x20 | reg, followed by exactly five data bytes. The
// size test comes first, which keeps f[0] and the comparison in bounds; `bytes` must point to five
// readable bytes.
bool writes_multi(const Frames &frames, uint8_t reg, const uint8_t *bytes)
{
    for (const Bytes &f : frames)
        if (f.size() == 6 && f[0] == (0x20 | reg) && std::equal(f.begin() + 1, f.end(), bytes))
            return true;
    return false;
}

class InavTest : public module_test::NrfModuleFixture {
protected:
    void SetUp() override
    {
        NrfModuleFixture::SetUp();
        Model.protocol = PROTOCOL_INAV;
        Model.num_channels = 16;
    }
    // Runs the start call and the four bind packets without an answer, then
    // the call that starts the data phase.
    // The receiver acknowledges the packet sent next with `payload`.
    static void ack_next(const Bytes &payload)
    {
        ASSERT_TRUE(AIR_QueueRx(MODULE_NRF24L01, payload.data(), static_cast<unsigned>(payload.size())));
    }
    // One step sends a packet the receiver acknowledges with `payload`.
    void acknowledge(const Bytes &payload)
    {
        ack_next(payload);
        step();
    }
    void bind(Frames *spi = nullptr)
    {
        EXPECT_EQ(step().delay, 1u);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(step().delay, 4000u);
        Frames f;
        EXPECT_TRUE(step(&f).air.empty());
        if (spi)
            *spi = f;
        EXPECT_EQ(PROTOCOL_Binding(), 0);
    }
};

TEST_F(InavTest, WhiteningTable)
{
    // Whitening zeros exposes the mask itself, so these literals check the reference before it is
    // used to judge the module.
    EXPECT_EQ(whiten(Bytes(4, 0)), (Bytes{0xE6, 0xD4, 0x0C, 0xB6}));
    const Bytes sample = {0x00, 0xFF, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x01, 0x80};
    EXPECT_EQ(whiten(whiten(sample)), sample);
    // The module's whitening of one bind packet: the air carries it whitened.
    Model.fixed_id = 4660;
    start(INAV_Cmds, PROTO_CMD_INIT);
    // Uses up the start call, so that the next packet captured is the first bind packet.
    step();
    std::vector<AirPacket> air = run_packets(1);
    ASSERT_EQ(air.size(), 1u);
    EXPECT_EQ(air[0].bytes, whiten(bind_packet(reference(4660))));
}

TEST_F(InavTest, AddressOptionsChannelsAndBindPackets)
{
    for (uint32_t id : {4660u, 3000000001u}) {
        SCOPED_TRACE(id);
        Model.fixed_id = id;
        const Ref r = reference(id);
        Frames setup;
        EXPECT_EQ(start(INAV_Cmds, PROTO_CMD_BIND, &setup), 500u);
        static const uint8_t bind_addr[5] = {0x4B, 0x5C, 0x6D, 0x7E, 0x8F};
        EXPECT_TRUE(writes_multi(setup, 0x0A, bind_addr));
        EXPECT_TRUE(writes_multi(setup, 0x10, bind_addr));
        EXPECT_TRUE(module_test::nrf_writes_byte(setup, 0x05, 76));
        EXPECT_EQ(Model.proto_opts[1], static_cast<int16_t>(r.addr[0] | r.addr[1] << 8));
        EXPECT_EQ(Model.proto_opts[2], static_cast<int16_t>(r.addr[2] | r.addr[3] << 8));
        EXPECT_GE(Model.proto_opts[1], 0);
        EXPECT_GE(Model.proto_opts[2], 0);
        EXPECT_GT(PROTOCOL_Binding(), 0);
        EXPECT_EQ(step().delay, 1u);
        for (int k = 0; k < 4; k++) {
            module_test::Step s = step();
            ASSERT_EQ(s.air.size(), 1u);
            EXPECT_EQ(s.air[0].channel, 76u);
            EXPECT_EQ(whiten(s.air[0].bytes), bind_packet(r));
        }
        Frames spi;
        EXPECT_TRUE(step(&spi).air.empty());
        EXPECT_EQ(PROTOCOL_Binding(), 0);
        EXPECT_TRUE(writes_multi(spi, 0x0A, r.addr));
        EXPECT_TRUE(writes_multi(spi, 0x10, r.addr));
        for (unsigned n = 0; n < 9; n++) {
            std::vector<AirPacket> air = run_packets(1);
            ASSERT_EQ(air.size(), 1u);
            EXPECT_EQ(air[0].channel, r.chans[n % 4]) << n;
        }
        cmds_(PROTO_CMD_DEINIT);
        // The same address again at the next start.
        Model.proto_opts[1] = Model.proto_opts[2] = 0;
        start(INAV_Cmds, PROTO_CMD_INIT);
        EXPECT_EQ(Model.proto_opts[1], static_cast<int16_t>(r.addr[0] | r.addr[1] << 8));
        cmds_(PROTO_CMD_DEINIT);
    }
}

TEST_F(InavTest, HoppingChannelsOfAnAddress)
{
    // rx_tx_addr[0] = 0x05 gives 21, 33, 45, 57: worked out by the reference.
    for (uint32_t id = 1; id < 5000; id++) {
        const Ref r = reference(id);
        // Searches for an id with the wanted low address bits, as the address cannot be set
        // directly. The first match runs the test and returns; FAIL is reached if none matches.
        if ((r.addr[0] & 7) == 5) {
            EXPECT_EQ(r.chans[0], 21);
            EXPECT_EQ(r.chans[3], 57);
            Model.fixed_id = id;
            start(INAV_Cmds, PROTO_CMD_INIT);
            bind();
            std::vector<unsigned> channels;
            for (AirPacket &p : run_packets(4))
                channels.push_back(p.channel);
            EXPECT_EQ(channels, (std::vector<unsigned>{21, 33, 45, 57}));
            return;
        }
    }
    FAIL() << "no id found";
}

TEST_F(InavTest, DataPacketsAtCentredAndExtremeSticks)
{
    const int32_t centred[16] = {};
    int32_t high[16], low[16];
    for (unsigned i = 0; i < 16; i++) {
        high[i] = 10000;
        low[i] = -10000;
    }
    // Values past the range must clip to 0 or 1000, and the +-1 entries sit right beside the
    // switch and mode thresholds.
    const int32_t beyond[16] = {10001, -10001, 32000, -32000, 1, 1, -1, 1, 15000, -1, 20, -20, 9999, 1, 1, 1};
    // 1234 gives 561, sent as 140 with low bits 1. On channel 10, -9998 gives 1, which shows up in
    // the low bits of byte 13 alone.
    const int32_t mixed[16] = {1234, -4321, 7, -7, -1, 0, 1, 0, 333, 1, -9998, 5000, 0, 0, 0, 0};
    for (uint32_t id : {4660u, 3000000001u}) {
        SCOPED_TRACE(id);
        Model.fixed_id = id;
        start(INAV_Cmds, PROTO_CMD_INIT);
        bind();
        for (const int32_t *values :
             std::initializer_list<const int32_t *>{centred, high, low, beyond, mixed}) {
            for (unsigned i = 0; i < 16; i++)
                Channels[i] = values[i];
            // The channels must be written before this step, which builds the packet from them.
            std::vector<AirPacket> air = run_packets(1);
            ASSERT_EQ(air.size(), 1u);
            EXPECT_EQ(whiten(air[0].bytes), data_packet());
        }
        cmds_(PROTO_CMD_DEINIT);
    }
    // Centred sticks: 125 in bytes 2..5, no low bits, mode 1.
    for (unsigned i = 0; i < 16; i++)
        Channels[i] = 0;
    const Bytes p = data_packet();
    EXPECT_EQ(p[2], 125);
    EXPECT_EQ(p[5], 125);
    EXPECT_EQ(p[6], 0);
    EXPECT_EQ(p[7], 1);
}

TEST_F(InavTest, AcknowledgedBindPacketEndsBindingEarly)
{
    Model.fixed_id = 4660;
    // The receiver acknowledges a bind packet with an empty payload.
    ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_ON, PROTOCOL_INAV));
    start(INAV_Cmds, PROTO_CMD_INIT);
    step();
    EXPECT_EQ(step().air.size(), 1u);  // bind packet 1, acknowledged
    EXPECT_TRUE(step().air.empty());
    EXPECT_GT(PROTOCOL_Binding(), 0);
    EXPECT_TRUE(step().air.empty());  // data phase starts
    EXPECT_EQ(PROTOCOL_Binding(), 0);
    EXPECT_EQ(run_packets(1).size(), 1u);
}

// The acknowledge payload as the receiver sends it: whitened.
Bytes ack(char kind, std::initializer_list<std::pair<unsigned, uint32_t>> fields, unsigned size = 32)
{
    Bytes p(size, 0);
    p[2] = static_cast<uint8_t>(kind);
    // Each field writes up to four bytes, low byte first, whatever its real width. Fields must
    // therefore be listed by rising offset, so that a later one overwrites the spill of the one
    // before: in the 'S' payload the field at 5 replaces bytes 5 and 6 written by the field at 3.
    // The size check cuts off the last field at the payload's end.
    for (auto [at, v] : fields)
        for (unsigned i = 0; i < 4 && at + i < size; i++)
            p[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return whiten(p);
}

int32_t clamp32(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

TEST_F(InavTest, TelemetryOfTheAcknowledgePayloads)
{
    Model.fixed_id = 4660;
    start(INAV_Cmds, PROTO_CMD_INIT);
    bind();
    struct GpsRow {
        int32_t lat, lon;
        uint8_t speed;
        int32_t alt;
        uint8_t sats;
    };
    const GpsRow gps[] = {
        {473977418, 85455939, 12, 4321, 0x2C},
        {-338688197, -1512092955, 255, -120, 0xFF},
        {900000000, -900000000, 0, 250000000, 3},  // beyond 32 bits once scaled
    };
    for (const GpsRow &g : gps) {
        SCOPED_TRACE(g.lat);
        acknowledge(ack('G',
                        {{3, static_cast<uint32_t>(g.lat)},
                         {7, static_cast<uint32_t>(g.lon)},
                         {11, g.speed},
                         {12, static_cast<uint32_t>(g.alt)},
                         {16, g.sats}},
                        17));
        step();  // the acknowledge is read
        Telemetry.updated[0] = Telemetry.updated[1] = 0;
        step();  // and parsed before the next packet
        EXPECT_EQ(Telemetry.gps.latitude, clamp32(int64_t{g.lat} * 18 / 5));
        EXPECT_EQ(Telemetry.gps.longitude, clamp32(int64_t{g.lon} * 18 / 5));
        EXPECT_EQ(Telemetry.gps.velocity, g.speed * 1000);
        EXPECT_EQ(Telemetry.gps.altitude, clamp32(int64_t{g.alt} * 10));
        EXPECT_EQ(Telemetry.gps.satcount, g.sats >> 2);
        for (unsigned id :
             {TELEM_GPS_LAT, TELEM_GPS_LONG, TELEM_GPS_ALT, TELEM_GPS_SPEED, TELEM_GPS_SATCOUNT})
            EXPECT_TRUE(Telemetry.updated[id / 32] & (1u << (id % 32))) << id;
    }
    acknowledge(ack('S', {{3, 1234}, {5, 0xFEDC}, {8, 77}}, 9));
    step();
    step();
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT2], 1234);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_AMPS1], 0xFEDC);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_AIRSPEED], 77);

    acknowledge(ack('A', {{3, 0xFFFF & static_cast<uint32_t>(-450)}, {5, 900}, {7, 3599}}, 9));
    step();
    step();
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FADESL], -450);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FADESR], 900);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_HOLDS], 3599);
    EXPECT_EQ(Telemetry.gps.heading, 3599);

    // Kept and parsed again while nothing new arrives; an unknown kind
    // changes nothing.
    Telemetry.value[TELEM_DSM_FLOG_HOLDS] = 0;
    step();
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_HOLDS], 3599);
    acknowledge(ack('X', {{3, 1}, {5, 2}, {7, 3}}, 9));
    step();
    Telemetry.value[TELEM_DSM_FLOG_HOLDS] = 0;
    step();
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_HOLDS], 0);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_AMPS1], 0xFEDC);
}

TEST_F(InavTest, AcknowledgePayloadLengths)
{
    Model.fixed_id = 4660;
    start(INAV_Cmds, PROTO_CMD_INIT);
    bind();
    // A long 'S' payload first, then a short one: nothing of the long one
    // is read behind the short one's end.
    acknowledge(ack('S', {{3, 1111}, {5, 2222}, {8, 33}}, 32));
    step();
    step();
    EXPECT_EQ(Telemetry.value[TELEM_DSM_AIRSPEED], 33);
    acknowledge(ack('S', {{3, 4444}, {5, 5555}}, 7));
    step();
    step();
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT2], 4444);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_AMPS1], 5555);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_AIRSPEED], 0);
    // Longer than the FIFO: not read, the receive FIFO flushed. A width
    // past the model's 64 bytes is a garbled one of a faulty chip.
    for (unsigned width : {33u, 64u, 255u}) {
        SCOPED_TRACE(width);
        const Bytes long_payload(width < AIR_RX_BYTES ? width : AIR_RX_BYTES, 0xAA);
        acknowledge(long_payload);
        TestChip garbled;
        garbled.answer = [width](int, unsigned pos, uint8_t cmd, uint8_t, uint8_t model) -> uint8_t {
            return cmd == 0x60 && pos == 1 ? static_cast<uint8_t>(width) : model;
        };
        if (width > AIR_RX_BYTES)
            garbled.install();
        take_spi();
        Frames spi;
        step(&spi);
        TestChip::uninstall();
        bool flushed = false, read = false;
        for (const Bytes &f : spi) {
            flushed = flushed || (f.size() == 1 && f[0] == 0xE2);
            read = read || f[0] == 0x61;
        }
        EXPECT_TRUE(flushed);
        EXPECT_FALSE(read);
        step();
        EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT2], 4444);
    }
    // Retransmits exhausted (nothing acknowledged the packet sent last):
    // flag cleared, transmit FIFO flushed.
    take_spi();
    Frames spi;
    step(&spi);
    EXPECT_TRUE(module_test::nrf_writes_byte(spi, 0x07, 0x10));
    bool flushed = false;
    for (const Bytes &f : spi)
        flushed = flushed || (f.size() == 1 && f[0] == 0xE1);
    EXPECT_TRUE(flushed);
}

TEST_F(InavTest, LinkQuality)
{
    Model.fixed_id = 4660;
    start(INAV_Cmds, PROTO_CMD_INIT);
    bind();
    // Losses per packet as the chip counts them; expected from the counts.
    // The chip loses a packet nobody acknowledges; more than one between two
    // reads (the count cleared with every channel) only a faulty chip reports.
    const uint8_t lost[] = {0, 0, 1, 0, 2, 0, 0, 15, 0, 0};
    // Before the first packet is counted there is nothing to report.
    Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS] = -7;
    ack_next(Bytes(9, 0));
    step();
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], -7);
    EXPECT_FALSE(Telemetry.updated[0] & (1u << TELEM_DSM_FLOG_FRAMELOSS));
    uint64_t total = 0, sent = 1;
    for (unsigned i = 0; i < std::size(lost); i++) {
        const uint8_t l = lost[i];
        TestChip faulty;
        faulty.answer = [l](int, unsigned pos, uint8_t cmd, uint8_t, uint8_t model) -> uint8_t {
            return cmd == 0x08 && pos == 1 ? static_cast<uint8_t>(l << 4 | 0x03) : model;
        };
        if (l > 1)
            faulty.install();
        if (i + 1 < std::size(lost) && lost[i + 1] == 0)
            ack_next(Bytes(9, 0));
        step();
        TestChip::uninstall();
        total += l;
        const int32_t expected = total >= sent ? 0 : static_cast<int32_t>(100 - total * 100 / sent);
        EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], expected) << sent;
        sent++;
    }
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], 0);  // 18 lost of 10
}

TEST_F(InavTest, CommandAnswers)
{
    Model.fixed_id = 123456;
    EXPECT_EQ(INAV_Cmds(PROTO_CMD_NUM_CHANNELS), 16);
    EXPECT_EQ(INAV_Cmds(PROTO_CMD_DEFAULT_CHANNELS), 16);
    // The answer is 0 even though a fixed id is set.
    EXPECT_EQ(INAV_Cmds(PROTO_CMD_CURRENT_ID), 0);
    EXPECT_EQ(INAV_Cmds(PROTO_CMD_AUTOBIND), 1);
    EXPECT_EQ(INAV_Cmds(PROTO_CMD_TELEMETRY_TYPE), TELEM_DSM);
    // Option 0 works inverted: 0 reports telemetry as on, 1 as off.
    Model.proto_opts[0] = 0;
    EXPECT_EQ(INAV_Cmds(PROTO_CMD_TELEMETRY_STATE), 1);
    Model.proto_opts[0] = 1;
    EXPECT_EQ(INAV_Cmds(PROTO_CMD_TELEMETRY_STATE), 0);
    start(INAV_Cmds, PROTO_CMD_INIT);
    EXPECT_EQ(INAV_Cmds(PROTO_CMD_DEINIT), 1);
    EXPECT_FALSE(timer_enable & TIMER_ENABLE_MSK);
}

}  // namespace
