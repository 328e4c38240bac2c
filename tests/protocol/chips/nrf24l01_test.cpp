#include "protocol/chips/nrf24l01.h"

#include "platform/air/air.h"

#include "tests/protocol/chips/chip_fixture.h"

namespace {

constexpr int NRF = 3;

class Nrf24l01Test : public ChipTest {
protected:
    void SetUp() override
    {
        ChipTest::SetUp();
        // Initialising puts nothing on the bus. The comparisons depend on that, because they
        // expect the frames of the tested calls alone.
        NRF24L01_Initialize();
    }
};

struct FrameCase {
    const char *what;
    std::function<uint8_t()> call;
    Frames expected;
    uint8_t result;  // with the echo exchange: the status is the command byte
};

TEST_F(Nrf24l01Test, EveryCommandIsFramedExactly)
{
    AIR_SetChipsAnswer(false);  // no chip: the echo
    const uint8_t addr[5] = {0x66, 0x88, 0x68, 0x68, 0x68};
    const uint8_t payload[3] = {0x01, 0x02, 0x03};
    uint8_t rx[5];
    const FrameCase cases[] = {
        {"write register", [] { return NRF24L01_WriteReg(0x05, 0x2A); }, {{0x25, 0x2A}}, 0x25},
        {"register numbers wrap at 5 bits",
         [] { return NRF24L01_WriteReg(0x25, 0x01); },
         {{0x25, 0x01}},
         0x25},
        {"write address",
         [&] { return NRF24L01_WriteRegisterMulti(0x10, addr, 5); },
         {{0x30, 0x66, 0x88, 0x68, 0x68, 0x68}},
         0x30},
        {"write payload",
         [&] { return NRF24L01_WritePayload(payload, 3); },
         {{0xA0, 0x01, 0x02, 0x03}},
         0xA0},
        {"read register (the byte read)", [] { return NRF24L01_ReadReg(0x07); }, {{0x07, 0xFF}}, 0xFF},
        {"read address",
         [&] { return NRF24L01_ReadRegisterMulti(0x0A, rx, 5); },
         {{0x0A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
         0x0A},
        {"read payload", [&] { return NRF24L01_ReadPayload(rx, 4); }, {{0x61, 0xFF, 0xFF, 0xFF, 0xFF}}, 0x61},
        {"flush tx", [] { return NRF24L01_FlushTx(); }, {{0xE1}}, 0xE1},
        {"flush rx", [] { return NRF24L01_FlushRx(); }, {{0xE2}}, 0xE2},
        {"status", [] { return NRF24L01_GetStatus(); }, {{0xFF}}, 0xFF},
        {"dynamic payload size", [] { return NRF24L01_GetDynamicPayloadSize(); }, {{0x60, 0xFF}}, 0xFF},
        {"activate", [] { return NRF24L01_Activate(0x73); }, {{0x50, 0x73}}, 0x50},
        {"reset",
         [] { return static_cast<uint8_t>(NRF24L01_Reset()); },
         {{0xE1}, {0xE2}, {0xFF}, {0x07, 0xFF}, {0x20, 0x08}},
         1},
        {"transmit mode",
         [] {
             NRF24L01_SetTxRxMode(TX_EN);
             return uint8_t{0};
         },
         {{0x27, 0x70}, {0x20, 0x0E}},
         0},
        {"receive mode",
         [] {
             NRF24L01_SetTxRxMode(RX_EN);
             return uint8_t{0};
         },
         {{0x27, 0x70}, {0x20, 0x0F}},
         0},
        {"off",
         [] {
             NRF24L01_SetTxRxMode(TXRX_OFF);
             return uint8_t{0};
         },
         {{0x20, 0x08}},
         0},
    };
    for (const FrameCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result, c.call());
        EXPECT_EQ(c.expected, frames(NRF));
    }
}

TEST_F(Nrf24l01Test, BitrateAndPowerShareTheRfSetupShadow)
{
    // rf_setup starts at 0x0F: 2 Mbit/s bit set, PA field 3, LNA bit.
    struct Case {
        std::function<void()> call;
        uint8_t written;
    };
    // The rows build on each other and must stay in this order. From 0x0F, 1 Mbit/s clears 0x08 to
    // give 0x07, 250 kbit/s adds 0x20 to give 0x27, and power 0 clears the two PA bits (0x06) to
    // give 0x21.
    const Case cases[] = {
        {[] { NRF24L01_SetBitrate(NRF24L01_BR_1M); }, 0x07},
        {[] { NRF24L01_SetBitrate(NRF24L01_BR_250K); }, 0x27},
        {[] { NRF24L01_SetPower(0); }, 0x21},  // keeps 250 kbit/s
        {[] { NRF24L01_SetPower(2); }, 0x21},
        {[] { NRF24L01_SetPower(3); }, 0x23},
        {[] { NRF24L01_SetPower(4); }, 0x23},
        {[] { NRF24L01_SetPower(5); }, 0x25},
        {[] { NRF24L01_SetPower(6); }, 0x27},
        {[] { NRF24L01_SetPower(7); }, 0x27},
        {[] { NRF24L01_SetPower(9); }, 0x27},
        {[] { NRF24L01_SetPower(200); }, 0x27},
        {[] { NRF24L01_SetBitrate(NRF24L01_BR_2M); }, 0x0F},
        {[] { NRF24L01_WriteReg(0x06, 0x01); }, 0x01},  // a direct write moves the shadow too
        {[] { NRF24L01_SetPower(5); }, 0x05},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(i);
        cases[i].call();
        EXPECT_EQ((Frames{{0x26, cases[i].written}}), frames(NRF));
    }
    // The last row left the shadow at 0x05, so without this reset power 0 would write 0x01 instead
    // of 0x09.
    NRF24L01_Initialize();
    NRF24L01_SetPower(0);
    EXPECT_EQ((Frames{{0x26, 0x09}}), frames(NRF)) << "initialise resets the shadow to 0x0F";
}

TEST_F(Nrf24l01Test, PlainPayloadGoesOnTheAirAsGivenAndAtMostAFifo)
{
    uint8_t big[40];
    for (int i = 0; i < 40; i++)
        big[i] = static_cast<uint8_t>(i);
    NRF24L01_WriteReg(0x05, 76);
    NRF24L01_WritePayload(big, 16);
    NRF24L01_WritePayload(big, 40);
    Frames f = frames(NRF);
    // Three frames: the channel write and the two payloads. The channel write puts nothing on the
    // air, hence two entries there.
    ASSERT_EQ(3u, f.size());
    EXPECT_EQ(17u, f[1].size());
    EXPECT_EQ(33u, f[2].size()) << "the command and 32 bytes";
    auto sent = air();
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ(76u, sent[0].channel);
    EXPECT_EQ(Bytes(big, big + 16), sent[0].bytes);
    EXPECT_EQ(Bytes(big, big + 32), sent[1].bytes);
}

TEST_F(Nrf24l01Test, ReadsReturnWhatTheChipShiftsOut)
{
    EXPECT_EQ(0x0E, NRF24L01_ReadReg(0x07)) << "status: nothing received";
    NRF24L01_WriteReg(0x05, 0x2A);
    EXPECT_EQ(0x2A, NRF24L01_ReadReg(0x05));
    uint8_t packet[40];
    for (unsigned i = 0; i < 40; i++)
        packet[i] = static_cast<uint8_t>(0x62 + i);
    ASSERT_TRUE(AIR_QueueRx(NRF, packet, 40));
    NRF24L01_SetTxRxMode(RX_EN);  // the packet reaches the receive FIFO
    EXPECT_EQ(40, NRF24L01_GetDynamicPayloadSize());
    uint8_t rx[40] = {};
    rx[32] = 0xAB;
    EXPECT_EQ(0x40, NRF24L01_ReadPayload(rx, 40)) << "status: received on pipe 0";
    EXPECT_EQ(0x62, rx[0]);
    EXPECT_EQ(static_cast<uint8_t>(0x62 + 31), rx[31]);
    EXPECT_EQ(0xAB, rx[32]) << "a read stops at the FIFO's 32 bytes";
    EXPECT_EQ(0x4E, NRF24L01_GetStatus()) << "the FIFO read empty, the flag kept until cleared";
}

}  // namespace
