#include "protocol/chips/a7105.h"

#include "platform/air/air.h"

#include "tests/protocol/chips/chip_fixture.h"

namespace {

constexpr int A7105 = 1;

class A7105Test : public ChipTest {};

struct FrameCase {
    const char *what;
    std::function<void()> call;
    Frames expected;
};

TEST_F(A7105Test, EveryOperationIsFramedExactly)
{
    const uint8_t packet[5] = {0x01, 0x02, 0x03, 0x04, 0x05};
    uint8_t rx[2];
    // In the write-data case the 0x05 after 0xE0 is the FIFO register, read back as 0x45 = 0x05 |
    // 0x40, not the length of the five-byte packet. What lands in rx is left to the data-pin test.
    const FrameCase cases[] = {
        {"write register", [] { A7105_WriteReg(0x28, 0x1F); }, {{0x28, 0x1F}}},
        {"read register: address | 0x40, value over the data pin", [] { A7105_ReadReg(0x10); }, {{0x50}}},
        {"strobe", [] { A7105_Strobe(A7105_STANDBY); }, {{0xA0}}},
        {"id, most significant first", [] { A7105_WriteID(0x5475C52A); }, {{0x06, 0x54, 0x75, 0xC5, 0x2A}}},
        {"write data: FIFO load in one frame, channel, transmit",
         [&] { A7105_WriteData(packet, 5, 0x3C); },
         {{0xE0, 0x05, 0x01, 0x02, 0x03, 0x04, 0x05}, {0x0F, 0x3C}, {0xD0}}},
        {"read data: pointer reset, then single reads",
         [&] { A7105_ReadData(rx, 2); },
         {{0xF0}, {0x45}, {0x45}}},
        {"transmit mode", [] { A7105_SetTxRxMode(TX_EN); }, {{0x0B, 0x33}, {0x0C, 0x31}}},
        {"receive mode", [] { A7105_SetTxRxMode(RX_EN); }, {{0x0B, 0x31}, {0x0C, 0x33}}},
        {"off", [] { A7105_SetTxRxMode(TXRX_OFF); }, {{0x0B, 0x33}, {0x0C, 0x33}}},
    };
    for (const FrameCase &c : cases) {
        SCOPED_TRACE(c.what);
        c.call();
        EXPECT_EQ(c.expected, frames(A7105));
    }
}

TEST_F(A7105Test, WriteDataReportsThePacketOnItsChannel)
{
    const uint8_t packet[3] = {0xAA, 0x55, 0x00};
    // A different channel goes in first, so the report has to carry the 0x91 set by
    // A7105_WriteData itself rather than the old 7.
    A7105_WriteReg(0x0F, 7);
    A7105_WriteData(packet, 3, 0x91);
    auto sent = air();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(A7105, sent[0].module);
    EXPECT_EQ(0x91u, sent[0].channel);
    EXPECT_EQ((Bytes{0xAA, 0x55, 0x00}), sent[0].bytes);
}

TEST_F(A7105Test, ReadDataTakesTheBytesFromTheDataPin)
{
    const uint8_t packet[] = {0x30, 0x31, 0x32};
    ASSERT_TRUE(AIR_QueueRx(A7105, packet, 3));
    A7105_Strobe(A7105_RX);  // the packet reaches the receive FIFO
    uint8_t rx[3] = {};
    A7105_ReadData(rx, 3);
    EXPECT_EQ((Bytes{0x30, 0x31, 0x32}), Bytes(rx, rx + 3));
    A7105_ReadData(rx, 2);
    EXPECT_EQ((Bytes{0x30, 0x31, 0x32}), Bytes(rx, rx + 3)) << "each read starts at the FIFO's beginning";
}

TEST_F(A7105Test, PowerTableAndLevelsAboveIt)
{
    // Register 0x28 = PA current << 3 | buffer gain.
    const uint8_t expected[] = {0 << 3 | 0, 0 << 3 | 1, 0 << 3 | 2, 0 << 3 | 4, 1 << 3 | 5,
                                2 << 3 | 7, 3 << 3 | 7, 3 << 3 | 7, 3 << 3 | 7, 3 << 3 | 7};
    // Levels 6 and 7 already share 3 << 3 | 7 = 0x1F; 8 and 1000 have to stay there.
    const unsigned levels[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 1000};
    for (int i = 0; i < 10; i++) {
        SCOPED_TRACE(levels[i]);
        A7105_SetPower(levels[i]);
        EXPECT_EQ((Frames{{0x28, expected[i]}}), frames(A7105));
    }
}

TEST_F(A7105Test, FrequencyTrim)
{
    struct Case {
        int16_t offset;
        uint8_t pll2;
        uint16_t fraction;
    };
    // A negative offset lowers 0x11 from 0x4B to 0x4A and stores the fraction modulo 65536. At
    // 32767 the scaled value is 67106, which keeps its low 16 bits, 1570, while 0x11 stays 0x4B.
    const Case cases[] = {
        {-300, 0x4A, 65536 - 614},  // -300 * 2048 / 1000 = -614.4, truncated: 64922 = 0xFD9A
        {0, 0x4B, 2},               // the chip's default fraction
        {300, 0x4B, 614},
        {1, 0x4B, 2},  // 2048 / 1000 = 2
        {-1, 0x4A, 65536 - 2},
        {32767, 0x4B, static_cast<uint16_t>(32767 * 2048 / 1000)},
        {-32768, 0x4A, static_cast<uint16_t>(65536 - 32768 * 2048 / 1000)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.offset);
        A7105_AdjustLOBaseFreq(c.offset);
        EXPECT_EQ((Frames{{0x11, c.pll2},
                          {0x12, static_cast<uint8_t>(c.fraction >> 8)},
                          {0x13, static_cast<uint8_t>(c.fraction & 0xFF)}}),
                  frames(A7105));
    }
    A7105_AdjustLOBaseFreq(-300);
    EXPECT_EQ((Frames{{0x11, 0x4A}, {0x12, 0xFD}, {0x13, 0x9A}}), frames(A7105));
}

}  // namespace
