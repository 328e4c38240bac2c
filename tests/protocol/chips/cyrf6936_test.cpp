#include "protocol/chips/chip_select.h"
#include "protocol/chips/cyrf6936.h"
#include "protocol/protocol.h"

#include "platform/air/air.h"
#include "platform/air/chip_models.h"
#include "platform/stubs.h"
#include "tests/protocol/chips/chip_fixture.h"

namespace {

constexpr int CYRF = 0;

class CyrfTest : public ChipTest {};

struct FrameCase {
    const char *what;
    std::function<void()> call;
    Frames expected;
};

TEST_F(CyrfTest, EveryOperationIsFramedExactly)
{
    const uint8_t sop[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t code16[16] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                                0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F};
    const uint8_t packet[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    uint8_t rx[3];
    // Bit 7 of the first byte marks a write, so register 0x1D is sent as 0x9D. The CRC seed and
    // the preamble go out low byte first: 0x333304 becomes 04 33 33. Two cases rest on reads
    // giving zero: the power write is then 0x05 with no other bits to keep, and an RSSI with bit 7
    // clear needs no second reading.
    const FrameCase cases[] = {
        {"write register", [] { CYRF_WriteRegister(0x1D, 0x01); }, {{0x9D, 0x01}}},
        {"read register", [] { CYRF_ReadRegister(0x10); }, {{0x10, 0x00}}},
        {"rf channel", [] { CYRF_ConfigRFChannel(42); }, {{0x80, 42}}},
        {"crc seed", [] { CYRF_ConfigCRCSeed(0xA1B2); }, {{0x95, 0xB2}, {0x96, 0xA1}}},
        {"sop code", [&] { CYRF_ConfigSOPCode(sop); }, {{0xA2, 1, 2, 3, 4, 5, 6, 7, 8}}},
        {"data code of 8",
         [&] { CYRF_ConfigDataCode(code16, 8); },
         {{0xA3, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17}}},
        {"data code of 16",
         [&] { CYRF_ConfigDataCode(code16, 16); },
         {{0xA3, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E,
           0x1F}}},
        {"preamble", [] { CYRF_WritePreamble(0x333304); }, {{0xA4, 0x04, 0x33, 0x33}}},
        {"preamble ignores the top byte", [] { CYRF_WritePreamble(0xFF010203); }, {{0xA4, 0x03, 0x02, 0x01}}},
        {"start receive", [] { CYRF_StartReceive(); }, {{0x85, 0x80}}},
        {"read packet", [&] { CYRF_ReadDataPacketLen(rx, 3); }, {{0x21, 0, 0, 0}}},
        {"write packet",
         [&] { CYRF_WriteDataPacketLen(packet, 4); },
         {{0x81, 4}, {0x82, 0x40}, {0xA0, 0xDE, 0xAD, 0xBE, 0xEF}, {0x82, 0x80}}},
        {"transmit mode", [] { CYRF_SetTxRxMode(TX_EN); }, {{0x8F, 0x28}, {0x8E, 0x80}}},
        {"receive mode", [] { CYRF_SetTxRxMode(RX_EN); }, {{0x8F, 0x2C}, {0x8E, 0x20}}},
        {"off", [] { CYRF_SetTxRxMode(TXRX_OFF); }, {{0x8F, 0x24}, {0x8E, 0x00}}},
        {"power reads then writes the PA field", [] { CYRF_SetPower(5); }, {{0x03, 0x00}, {0x83, 0x05}}},
        {"identity from the chip",
         [&] {
             // Reached through the chip because SetUp leaves txid at 0. The 0xFF and 0x00 writes
             // to register 0x25 must enclose the six-byte read.
             uint8_t id[6];
             CYRF_GetMfgData(id);
         },
         {{0xA5, 0xFF}, {0x25, 0, 0, 0, 0, 0, 0}, {0xA5, 0x00}}},
        {"rssi", [] { CYRF_ReadRSSI(0); }, {{0x13, 0x00}}},
        {"rssi with a dummy read", [] { CYRF_ReadRSSI(1); }, {{0x13, 0x00}, {0x13, 0x00}}},
    };
    for (const FrameCase &c : cases) {
        SCOPED_TRACE(c.what);
        c.call();
        EXPECT_EQ(c.expected, frames(CYRF));
    }
}

TEST_F(CyrfTest, WholePacketOf16AndItsAirReport)
{
    uint8_t packet[16];
    for (int i = 0; i < 16; i++)
        packet[i] = static_cast<uint8_t>(0xF0 + i);
    CYRF_ConfigRFChannel(0x17);
    // Drains the channel write, so f below holds just the four frames of the packet and the load
    // is f[2].
    frames(CYRF);
    CYRF_WriteDataPacket(packet);
    Frames f = frames(CYRF);
    ASSERT_EQ(4u, f.size());
    EXPECT_EQ((Bytes{0x81, 16}), f[0]);
    Bytes load = {0xA0};
    load.insert(load.end(), packet, packet + 16);
    EXPECT_EQ(load, f[2]);
    auto sent = air();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(SIM_AIR_PACKET, sent[0].kind);
    EXPECT_EQ(CYRF, sent[0].module);
    EXPECT_EQ(0x17u, sent[0].channel) << "the channel as last set";
    EXPECT_EQ(Bytes(packet, packet + 16), sent[0].bytes);
}

TEST_F(CyrfTest, FrontEndVariantsBehindTheSwitch)
{
    struct Case {
        uint32_t port, pin;
        int mode;
        Frames expected;
    };
    // The port is decided before the pin: 0x0200 swaps the lines behind SWITCH_PORT but changes
    // nothing on 0xBBBBBBBB. Swapping exchanges the values 0x80 and 0x20 in register 0x0E. Variant
    // 1 writes register 0x0D instead, and just its SPI half is compared here.
    const Case cases[] = {
        // Variant 1 drives the PA through the I/O configuration and the switch.
        {SWITCH_PORT, 0x0100, TX_EN, {{0x8F, 0x28}, {0x8D, 0x40}}},
        {SWITCH_PORT, 0x0100, RX_EN, {{0x8F, 0x2C}, {0x8D, 0x00}}},
        {SWITCH_PORT, 0x0100, TXRX_OFF, {{0x8F, 0x24}, {0x8D, 0x00}}},
        // Variant 2 swaps the transmit and receive lines.
        {SWITCH_PORT, 0x0200, TX_EN, {{0x8F, 0x28}, {0x8E, 0x20}}},
        {SWITCH_PORT, 0x0200, RX_EN, {{0x8F, 0x2C}, {0x8E, 0x80}}},
        {SWITCH_PORT, 0x0200, TXRX_OFF, {{0x8F, 0x24}, {0x8E, 0x00}}},
        // Any other variant, or a directly wired module whatever its pin, is the normal wiring.
        {SWITCH_PORT, 0x0300, TX_EN, {{0x8F, 0x28}, {0x8E, 0x80}}},
        {SWITCH_PORT, 0x0000, RX_EN, {{0x8F, 0x2C}, {0x8E, 0x20}}},
        {0xBBBBBBBB, 0x0200, TX_EN, {{0x8F, 0x28}, {0x8E, 0x80}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.port << " pin " << c.pin << " mode " << c.mode);
        Transmitter.module_enable[CYRF] = {c.port, c.pin};
        CYRF_SetTxRxMode(c.mode);
        EXPECT_EQ(c.expected, frames(CYRF));
    }
}

TEST_F(CyrfTest, PowerKeepsTheOtherBitsAndCapsTheLevel)
{
    const struct {
        unsigned level;
        uint8_t written;
    } cases[] = {{0, 0xA8}, {3, 0xAB}, {7, 0xAF}, {8, 0xAF}, {9, 0xAF}, {255, 0xAF}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.level);
        CYRF_WriteRegister(0x03, 0xAD);  // TX_CFG holds 0xAD
        frames(CYRF);
        CYRF_SetPower(c.level);
        EXPECT_EQ((Frames{{0x03, 0x00}, {0x83, c.written}}), frames(CYRF));
        EXPECT_EQ(c.written, CYRF_ReadRegister(0x03));
        frames(CYRF);
    }
}

TEST_F(CyrfTest, RssiTakesTheSecondReadingAfterAStartOfPacket)
{
    // Readings that saw a start of packet (bit 7), which the noise the chip
    // model reads never shows.
    std::vector<uint8_t> readings;
    TestChip chip;
    chip.answer = [&readings](int, unsigned pos, uint8_t cmd, uint8_t, uint8_t model) -> uint8_t {
        if (cmd != 0x13 || pos != 1 || readings.empty())
            return model;
        uint8_t r = readings.front();
        readings.erase(readings.begin());
        return r;
    };
    chip.install();
    readings = {0x0C};
    EXPECT_EQ(0x0C, CYRF_ReadRSSI(0));
    readings = {0x9F, 0x27};
    EXPECT_EQ(0x07, CYRF_ReadRSSI(0)) << "bit 7 set: read again, low 5 bits";
    readings = {0x9F, 0x63};
    EXPECT_EQ(0x03, CYRF_ReadRSSI(1)) << "the dummy reading is dropped";
    EXPECT_EQ(1u + 2u + 2u, frames(CYRF).size()) << "one reading, two after a start of packet, dummy and one";
}

TEST_F(CyrfTest, IdentityFromTheSerialNumberWhenATxidIsSet)
{
    Transmitter.txid = 0x12345678;
    uint8_t id[6], serial[6];
    CYRF_GetMfgData(id);
    EXPECT_TRUE(frames(CYRF).empty()) << "the chip is not asked";
    MCU_SerialNumber(serial, 6);
    EXPECT_EQ(Bytes(serial, serial + 6), Bytes(id, id + 6));

    Transmitter.txid = 0;
    CYRF_GetMfgData(id);
    AirLink link{};
    AIR_CYRF6936_MODEL.link(&link);
    EXPECT_EQ(Bytes(link.mfg_id, link.mfg_id + 6), Bytes(id, id + 6)) << "the chip's manufacturer id";
}

// A band with a noise level per channel, read as the RSSI of the channel
// the chip is tuned to.
void set_band(const std::vector<uint8_t> &rssi)
{
    AIR_SetNoise(rssi.data(), static_cast<unsigned>(rssi.size()));
}

std::vector<uint8_t> find_best(uint8_t count, uint8_t minspace, uint8_t minch, uint8_t maxch)
{
    // Prefilled with 0xEE = 238, outside the band, so an entry the driver leaves unwritten can't
    // pass for a pick.
    std::vector<uint8_t> list(count, 0xEE);
    CYRF_FindBestChannels(list.data(), count, minspace, minch, maxch);
    return list;
}

TEST_F(CyrfTest, SurveyOfAFlatBandPicksEveryMinspace)
{
    set_band(std::vector<uint8_t>(80, 9));
    EXPECT_EQ((std::vector<uint8_t>{4, 8, 12}), find_best(3, 4, 4, 80));
    EXPECT_EQ((std::vector<uint8_t>{4, 9, 14, 19}), find_best(4, 5, 0, 90)) << "minch 0 starts at 4";
    EXPECT_EQ((std::vector<uint8_t>{10, 15}), find_best(2, 5, 10, 20));
}

TEST_F(CyrfTest, SurveyPicksTheQuietestAndKeepsItsDistance)
{
    std::vector<uint8_t> rssi(80, 20);
    rssi[30] = 2;
    rssi[32] = 3;  // within minspace of 30: blanked after the first pick
    rssi[50] = 5;
    rssi[60] = 5;  // tie with 50: the lower channel first
    rssi[79] = 0;  // above maxch - 1 = 78: never picked
    rssi[2] = 0;   // below minch 4
    set_band(rssi);
    EXPECT_EQ((std::vector<uint8_t>{30, 50, 60, 4}), find_best(4, 4, 0, 79));
}

TEST_F(CyrfTest, SurveyStopsBeforeChannel80)
{
    std::vector<uint8_t> rssi(80, 20);
    rssi[79] = 1;
    set_band(rssi);
    EXPECT_EQ((std::vector<uint8_t>{79}), find_best(1, 1, 4, 90)) << "maxch 90 walks up to 79";
    EXPECT_EQ((std::vector<uint8_t>{79}), find_best(1, 1, 200, 90))
        << "a minch past the band stays inside it";
}

TEST_F(CyrfTest, SurveyTunesEveryChannelAndEndsInTransmitMode)
{
    set_band(std::vector<uint8_t>(80, 9));
    find_best(1, 1, 4, 80);
    Frames f = frames(CYRF);
    // CRC seed (2), receive mode (2); the first channel starts the receive
    // (channel, receive-go check, receive go, discarded and kept rssi), which
    // runs on through the other 79 x (channel, receive-go check, rssi);
    // transmit mode (2).
    ASSERT_EQ(2u + 2u + 5u + 79u * 3u + 2u, f.size());
    EXPECT_EQ((Frames{{0x95, 0}, {0x96, 0}, {0x8F, 0x2C}, {0x8E, 0x20}}), Frames(f.begin(), f.begin() + 4));
    EXPECT_EQ((Frames{{0x80, 0}, {0x05, 0}, {0x85, 0x80}, {0x13, 0}, {0x13, 0}}),
              Frames(f.begin() + 4, f.begin() + 9));
    for (int ch = 1; ch < 80; ch++) {
        SCOPED_TRACE(ch);
        EXPECT_EQ((Frames{{0x80, static_cast<uint8_t>(ch)}, {0x05, 0}, {0x13, 0}}),
                  Frames(f.begin() + 6 + 3 * ch, f.begin() + 9 + 3 * ch));
    }
    EXPECT_EQ((Frames{{0x8F, 0x28}, {0x8E, 0x80}}), Frames(f.end() - 2, f.end()));
}

TEST_F(CyrfTest, SurveyRestartsAStoppedReceiver)
{
    // The echo of an absent chip reads register 0x05 as 0 (receiver stopped)
    // on every channel: receive go, then a discarded RSSI reading.
    AIR_SetChipsAnswer(false);
    find_best(1, 1, 4, 80);
    Frames f = frames(CYRF);
    ASSERT_EQ(2u + 2u + 80u * 5u + 2u, f.size());
    EXPECT_EQ((Frames{{0x80, 0}, {0x05, 0}, {0x85, 0x80}, {0x13, 0}, {0x13, 0}}),
              Frames(f.begin() + 4, f.begin() + 9));
}

}  // namespace
