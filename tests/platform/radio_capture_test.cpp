/*
 * Drives the chip drivers, the pulse output and the report call on the simulated host and compares
 * what was captured with expected text or raw frames. SPI traffic and on-air entries are two
 * streams, and a take empties only its own. Text lines begin with the simulated millisecond, so
 * the tests step the clock between calls; the fixture sets clock and capture back first.
 */
#include "platform/sim/radio_capture.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/host.h"
#include "platform/sim/sim.h"
#include "platform/stubs.h"
#include "protocol/chips/a7105.h"
#include "protocol/chips/chip_select.h"
#include "protocol/chips/cyrf6936.h"
#include "protocol/chips/nrf24l01.h"

namespace {

class RadioCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SIM_Reset(0);
        SIM_ClearRadioCapture();
    }
    void TearDown() override
    {
        // Stopped before the capture is cleared, so that a late timer callback cannot add entries
        // for the next test.
        HOST_StopInterrupt();
        SIM_ClearRadioCapture();
    }
};

TEST_F(RadioCapture, SpiLinesShowEachChipSelectFrame)
{
    for (int i = 0; i < 12; i++)
        SIM_Step();
    CYRF_WriteRegister(0x1D, 0x01);
    SIM_Step();
    A7105_Strobe(0xA0);
    NRF24L01_WriteReg(0x05, 0x4C);
    PROTOSPI_xfer(0x5A);  // outside any frame
    // A CYRF6936 write sends 0x80 | 0x1D = 0x9D and an NRF24L01 write 0x20 | 0x05 = 0x25; a byte
    // outside any frame has "-" for its chip.
    EXPECT_EQ(
        "12 CYRF6936 9D 01\n"
        "13 A7105 A0\n"
        "13 NRF24l01 25 4C\n"
        "13 - 5A\n",
        SIM_TakeSpiText());
    EXPECT_EQ("", SIM_TakeSpiText()) << "each take shows what came since the last";
}

TEST_F(RadioCapture, AirLinesShowPacketsPulseTrainsAndReports)
{
    SIM_Step();
    const uint8_t packet[3] = {0x01, 0xAB, 0xFF};
    CYRF_ConfigRFChannel(34);
    CYRF_WriteDataPacketLen(packet, 3);
    SIM_Step();
    volatile uint16_t pulses[] = {1500, 1000, 2000, 0};
    PPM_Enable(400, pulses);
    const int8_t report[3] = {127, -100, 0};
    HID_Write(report, 3);
    NRF24L01_WriteReg(0x05, 2);
    // A payload of length 0 still makes an entry: channel 2 and no bytes.
    NRF24L01_WritePayload(packet, 0);
    EXPECT_EQ(
        "1 CYRF6936 34 01 AB FF\n"
        "2 PPM - 1500 1000 2000\n"
        "2 USBHID - 7F 9C 00\n"
        "2 NRF24l01 2\n",
        SIM_TakeAirText());
    EXPECT_EQ("", SIM_TakeAirText());
    EXPECT_NE("", SIM_TakeSpiText()) << "the streams are taken apart";
}

TEST_F(RadioCapture, AFullRingKeepsTheNewestAndSaysHowManyWereLost)
{
    // Far more frames than the ring holds between two takes.
    const int total = 300000;
    for (int i = 0; i < total; i++)
        CYRF_WriteRegister(0x00, static_cast<uint8_t>(i));
    uint64_t lost = 0;
    std::vector<SimSpiFrame> frames = SIM_TakeSpiFrames(&lost);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(static_cast<uint64_t>(total), lost + frames.size());
    EXPECT_EQ(static_cast<uint8_t>(total - 1), frames.back().bytes[1]);
    // Values count up modulo 256, so 255 is followed by 0 and a gap among the kept frames shows as
    // another step.
    for (size_t i = 1; i < frames.size(); i++)
        ASSERT_EQ(static_cast<uint8_t>(frames[i - 1].bytes[1] + 1), frames[i].bytes[1]);
    for (int i = 0; i < total; i++)
        CYRF_WriteRegister(0x00, 1);
    const std::string text = SIM_TakeSpiText();
    EXPECT_EQ(0u, text.find("# ")) << text.substr(0, 40);
    EXPECT_NE(std::string::npos, text.find(" frames lost\n0 CYRF6936 80 01\n"));
}

TEST_F(RadioCapture, AChipModelAnswersInPlaceOfTheEcho)
{
    // Static, since a lambda turned into a function pointer cannot capture locals.
    static int selects, deselects;
    selects = deselects = 0;
    static constexpr SimRadioModel model = {
        [](int) { selects++; },
        [](int module, uint8_t sent) -> uint8_t { return static_cast<uint8_t>(module * 16 + (sent & 0x0F)); },
        [](int module) -> uint8_t { return static_cast<uint8_t>(0xE0 + module); },
        [](int) { deselects++; },
    };
    SIM_SetRadioModel(&model);
    // 3 * 16 + (0xFF & 0x0F) = 0x3F. The A7105 read gets its answer from the third callback
    // instead, 0xE0 + 1.
    EXPECT_EQ(0x3F, NRF24L01_ReadReg(0x05)) << "module 3 answering the dummy 0xFF";
    EXPECT_EQ(0xE1, A7105_ReadReg(0x10));
    EXPECT_EQ(2, selects);
    EXPECT_EQ(2, deselects);
    SIM_SetRadioModel(nullptr);
    EXPECT_EQ(0x5A, PROTOSPI_xfer(0x5A));
    EXPECT_EQ(0, PROTOSPI_read3wire());
}

// A tiny protocol: one CYRF6936 packet every 4 ms from the timer callback.
uint8_t counter;
uint16_t send_step()
{
    // The increment comes before the channel is worked out: the first packet carries 0 and goes to
    // 10 + 1 % 3 = 11.
    uint8_t packet[2] = {0xC0, counter++};
    CYRF_ConfigRFChannel(static_cast<uint8_t>(10 + counter % 3));
    CYRF_WriteDataPacketLen(packet, 2);
    return 4;
}

TEST_F(RadioCapture, PacketsFromTheInterruptCarryTheVirtualTime)
{
    CLOCK_Init();
    while (SIM_Elapsed() < 120)
        SIM_Step();
    counter = 0;
    // First call at 120 + 2 = 122, then every 4 ms; the one due at 142 lies past the loop's end,
    // which leaves five packets.
    CLOCK_StartTimer(2, send_step);
    while (SIM_Elapsed() < 140)
        SIM_Step();
    CLOCK_StopTimer();
    EXPECT_EQ(
        "122 CYRF6936 11 C0 00\n"
        "126 CYRF6936 12 C0 01\n"
        "130 CYRF6936 10 C0 02\n"
        "134 CYRF6936 11 C0 03\n"
        "138 CYRF6936 12 C0 04\n",
        SIM_TakeAirText());
    const std::string spi = SIM_TakeSpiText();
    EXPECT_EQ(0u, spi.find("122 CYRF6936 80 0B\n122 CYRF6936 81 02\n122 CYRF6936 82 40\n"
                           "122 CYRF6936 A0 C0 00\n122 CYRF6936 82 80\n126 CYRF6936 80 0C\n"))
        << spi.substr(0, 200);
}

}  // namespace
