#include "protocol/chips/a7105.h"

#include "platform/clock.h"
#include "platform/stubs.h"
#include "protocol/chips/chip_select.h"
#include "protocol/protocol.h"

namespace {

constexpr int A7105 = MODULE_A7105;
constexpr uint8_t READ = 0x40;

enum : uint8_t {
    REG_FIFO_DATA = 0x05,
    REG_ID_DATA = 0x06,
    REG_GIO1 = 0x0B,
    REG_GIO2 = 0x0C,
    REG_PLL_I = 0x0F,
    REG_PLL_II = 0x11,
    REG_PLL_III = 0x12,
    REG_PLL_IV = 0x13,
    REG_TX_II = 0x28,
};

// Register 0x28 per power level: PA current << 3 | buffer gain.
constexpr uint8_t POWER_TABLE[CHIP_MAX_POWER_LEVEL + 1] = {
    0 << 3 | 0, 0 << 3 | 1, 0 << 3 | 2, 0 << 3 | 4, 1 << 3 | 5, 2 << 3 | 7, 3 << 3 | 7, 3 << 3 | 7,
};

// The channel register as last written, for the capture's packet reports.
uint8_t rf_channel;

}  // namespace

void A7105_WriteReg(uint8_t reg, uint8_t value)
{
    if (reg == REG_PLL_I)
        rf_channel = value;
    PROTO_CS_LO(A7105);
    PROTOSPI_xfer(reg);
    PROTOSPI_xfer(value);
    PROTO_CS_HI(A7105);
}

uint8_t A7105_ReadReg(uint8_t reg)
{
    PROTO_CS_LO(A7105);
    PROTOSPI_xfer(READ | reg);
    // The address must go out first in the same frame; the chip then answers on the shared data
    // pin.
    const uint8_t value = PROTOSPI_read3wire();
    PROTO_CS_HI(A7105);
    return value;
}

void A7105_WriteData(const uint8_t *buf, uint8_t len, uint8_t channel)
{
    SPI_ProtoReportPacket(A7105, channel, buf, len);
    PROTO_CS_LO(A7105);
    PROTOSPI_xfer(A7105_RST_WRPTR);
    PROTOSPI_xfer(REG_FIFO_DATA);
    for (uint8_t i = 0; i < len; i++)
        PROTOSPI_xfer(buf[i]);
    PROTO_CS_HI(A7105);
    // Tuning follows the FIFO load, and the strobe comes last because it starts the transmission.
    A7105_WriteReg(REG_PLL_I, channel);
    A7105_Strobe(A7105_TX);
}

void A7105_ReadData(uint8_t *buf, uint8_t len)
{
    // Puts the read pointer at the start of the FIFO. Each read of the FIFO register then yields
    // the next byte, in a frame of its own.
    A7105_Strobe(A7105_RST_RDPTR);
    for (uint8_t i = 0; i < len; i++)
        buf[i] = A7105_ReadReg(REG_FIFO_DATA);
}

void A7105_WriteID(uint32_t id)
{
    PROTO_CS_LO(A7105);
    PROTOSPI_xfer(REG_ID_DATA);
    // shift has to be signed: the loop ends when it reaches -8. An id of 0x12345678 is sent as
    // 0x12, 0x34, 0x56, 0x78.
    for (int shift = 24; shift >= 0; shift -= 8)
        PROTOSPI_xfer(static_cast<uint8_t>((id >> shift) & 0xFF));
    PROTO_CS_HI(A7105);
}

void A7105_Strobe(uint8_t cmd)
{
    PROTO_CS_LO(A7105);
    PROTOSPI_xfer(cmd);
    PROTO_CS_HI(A7105);
}

void A7105_SetTxRxMode(int mode)
{
    // GIO1 and GIO2 select which front-end pin is driven.
    if (mode == TX_EN) {
        A7105_WriteReg(REG_GIO1, 0x33);
        A7105_WriteReg(REG_GIO2, 0x31);
    } else if (mode == RX_EN) {
        A7105_WriteReg(REG_GIO1, 0x31);
        A7105_WriteReg(REG_GIO2, 0x33);
    } else {
        A7105_WriteReg(REG_GIO1, 0x33);
        A7105_WriteReg(REG_GIO2, 0x33);
    }
}

void A7105_SetPower(unsigned level)
{
    // The last two table entries are equal, so the top two levels set the same value.
    A7105_WriteReg(REG_TX_II, POWER_TABLE[chip_power_level(level)]);
}

void A7105_AdjustLOBaseFreq(int16_t offset)
{
    // The fraction counts 2048 steps per MHz; 2 is the chip's default.
    const int32_t f = static_cast<int32_t>(offset) * 2048 / 1000;
    uint16_t fraction;
    if (offset < 0) {
        // A negative trim lowers the integer part by one and makes up for it with 65536 fraction
        // steps. For -100 kHz, f is -204 and the fraction 65332 (0xFF34); for +100 kHz it is
        // simply 204 (0x00CC).
        A7105_WriteReg(REG_PLL_II, 0x4A);
        fraction = static_cast<uint16_t>(f + 65536);
    } else {
        A7105_WriteReg(REG_PLL_II, 0x4B);
        fraction = offset == 0 ? 2 : static_cast<uint16_t>(f);
    }
    A7105_WriteReg(REG_PLL_III, static_cast<uint8_t>(fraction >> 8));
    A7105_WriteReg(REG_PLL_IV, static_cast<uint8_t>(fraction & 0xFF));
}

bool A7105_WaitCalibration(A7105Timeout timeout)
{
    const uint32_t start = CLOCK_getms();
    while (A7105_ReadReg(A7105_REG_CALIBRATION)) {
        const uint32_t waited = CLOCK_getms() - start;
        if (timeout == A7105Timeout::AtLimit ? waited >= A7105_CALIBRATION_MS : waited > A7105_CALIBRATION_MS)
            return false;
        CLOCK_WaitTick();
    }
    return true;
}
