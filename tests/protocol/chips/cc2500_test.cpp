#include "protocol/chips/cc2500.h"

#include "platform/air/air.h"

#include "tests/protocol/chips/chip_fixture.h"

namespace {

constexpr int CC2500 = 2;

class CC2500Test : public ChipTest {};

struct FrameCase {
    const char *what;
    std::function<void()> call;
    Frames expected;
};

TEST_F(CC2500Test, EveryOperationIsFramedExactly)
{
    const uint8_t regs[3] = {0x0C, 0x0D, 0x0E};
    const uint8_t packet[4] = {0x03, 0x7A, 0x00, 0xFF};
    uint8_t rx[3];
    // The first byte is the address plus flags: 0x80 reads and 0x40 bursts, so 0x10 becomes 0x50
    // or 0xD0, and FIFO address 0x3F becomes 0x7F or 0xFF. The zeros in read frames are filler the
    // driver clocks out.
    const FrameCase cases[] = {
        {"write register", [] { CC2500_WriteReg(0x0A, 0x22); }, {{0x0A, 0x22}}},
        {"read register", [] { CC2500_ReadReg(0x0E); }, {{0x8E, 0x00}}},
        {"burst write", [&] { CC2500_WriteRegisterMulti(0x10, regs, 3); }, {{0x50, 0x0C, 0x0D, 0x0E}}},
        {"burst read", [&] { CC2500_ReadRegisterMulti(0x10, rx, 3); }, {{0xD0, 0, 0, 0}}},
        {"read data from the FIFO", [&] { CC2500_ReadData(rx, 2); }, {{0xFF, 0, 0}}},
        {"write data: flush, load, transmit",
         [&] { CC2500_WriteData(packet, 4); },
         {{0x3B}, {0x7F, 0x03, 0x7A, 0x00, 0xFF}, {0x35}}},
        {"strobe", [] { CC2500_Strobe(CC2500_SIDLE); }, {{0x36}}},
        {"transmit mode", [] { CC2500_SetTxRxMode(TX_EN); }, {{0x00, 0x2F}, {0x02, 0x6F}}},
        {"receive mode", [] { CC2500_SetTxRxMode(RX_EN); }, {{0x02, 0x2F}, {0x00, 0x6F}}},
        {"off", [] { CC2500_SetTxRxMode(TXRX_OFF); }, {{0x02, 0x2F}, {0x00, 0x2F}}},
    };
    for (const FrameCase &c : cases) {
        SCOPED_TRACE(c.what);
        c.call();
        EXPECT_EQ(c.expected, frames(CC2500));
    }
}

TEST_F(CC2500Test, SwappedFrontEndDrivesGdo0LowAndGdo2HighForTransmit)
{
    // Exchanges the roles of registers 0x00 and 0x02. In both wirings the line going low (0x2F) is
    // written before the one going high (0x6F), so a change between transmit and receive doesn't
    // leave both high.
    Transmitter.module_config[CC2500] = 1;
    CC2500_SetTxRxMode(TX_EN);
    EXPECT_EQ((Frames{{0x02, 0x2F}, {0x00, 0x6F}}), frames(CC2500));
    CC2500_SetTxRxMode(RX_EN);
    EXPECT_EQ((Frames{{0x00, 0x2F}, {0x02, 0x6F}}), frames(CC2500));
    CC2500_SetTxRxMode(TXRX_OFF);
    EXPECT_EQ((Frames{{0x00, 0x2F}, {0x02, 0x2F}}), frames(CC2500));
    Transmitter.module_config[CC2500] = 2;  // only 1 swaps
    CC2500_SetTxRxMode(TX_EN);
    EXPECT_EQ((Frames{{0x00, 0x2F}, {0x02, 0x6F}}), frames(CC2500));
}

TEST_F(CC2500Test, PowerTableAndLevelsAboveIt)
{
    const uint8_t expected[] = {0x60, 0xA0, 0x46, 0x57, 0x97, 0xE7, 0xFE, 0xFF, 0xFF, 0xFF};
    // Level 6 gives 0xFE and 7 gives 0xFF, so the cap for 9 and 255 must land on the last entry.
    const unsigned levels[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 255};
    for (int i = 0; i < 10; i++) {
        SCOPED_TRACE(levels[i]);
        CC2500_SetPower(levels[i]);
        EXPECT_EQ((Frames{{0x3E, expected[i]}}), frames(CC2500));
    }
}

TEST_F(CC2500Test, AirReportCarriesTheChannelRegister)
{
    const uint8_t packet[2] = {0x11, 0x22};
    const uint8_t burst[4] = {0x05, 0x06, 0x77, 0x08};  // registers 0x08..0x0B: channel 0x77
    CC2500_WriteReg(0x0A, 0x40);
    CC2500_WriteData(packet, 2);
    CC2500_WriteRegisterMulti(0x08, burst, 4);
    CC2500_WriteData(packet, 1);
    // Both reports are fetched after the register has become 0x77, so 0x40 in the first shows that
    // the channel is taken at transmit time.
    auto sent = air();
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ(0x40u, sent[0].channel);
    EXPECT_EQ((Bytes{0x11, 0x22}), sent[0].bytes);
    EXPECT_EQ(0x77u, sent[1].channel);
    EXPECT_EQ((Bytes{0x11}), sent[1].bytes);
}

TEST_F(CC2500Test, ReadsReturnWhatTheChipShiftsOut)
{
    EXPECT_EQ(0xC4, CC2500_ReadReg(0x0E)) << "its reset value";
    CC2500_WriteReg(0x0E, 0x5A);
    EXPECT_EQ(0x5A, CC2500_ReadReg(0x0E));
    const uint8_t packet[] = {3, 6, 9};
    ASSERT_TRUE(AIR_QueueRx(CC2500, packet, 3));
    CC2500_Strobe(CC2500_SRX);
    uint8_t rx[3];
    CC2500_ReadData(rx, 3);
    EXPECT_EQ((Bytes{3, 6, 9}), Bytes(rx, rx + 3));
}

}  // namespace
