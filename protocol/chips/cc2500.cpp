/*
 * Drives the CC2500 through single and burst register transfers, each in its own chip-select
 * frame, with one-byte strobes for commands. Data packets are burst transfers to the FIFO
 * register. Both write paths note the channel register as it passes, since CC2500_WriteData has no
 * channel argument and needs it for its report; the channel must therefore be written before the
 * packet.
 */
#include "protocol/chips/cc2500.h"

#include "config/tx.h"
#include "platform/stubs.h"
#include "protocol/chips/chip_select.h"
#include "protocol/protocol.h"

namespace {

constexpr int CC2500 = MODULE_CC2500;
constexpr uint8_t READ = 0x80;
constexpr uint8_t BURST = 0x40;

enum : uint8_t {
    REG_IOCFG2 = 0x00,
    REG_IOCFG0 = 0x02,
    REG_CHANNR = 0x0A,
    REG_PATABLE = 0x3E,
    REG_FIFO = 0x3F,
};
// GDO configurations: the pin held low, and its inverted form, held high.
constexpr uint8_t GDO_LOW = 0x2F;
// Bit 6 inverts the pin: 0x2F | 0x40 = 0x6F.
constexpr uint8_t GDO_HIGH = 0x6F;

constexpr uint8_t POWER_TABLE[CHIP_MAX_POWER_LEVEL + 1] = {0x60, 0xA0, 0x46, 0x57, 0x97, 0xE7, 0xFE, 0xFF};

// The channel register as last written, for the capture's packet reports.
uint8_t rf_channel;

// Finds the channel inside a burst: four bytes from 0x08 cover 0x08..0x0B, so values[2] is the
// channel. FIFO and PA table writes start above REG_CHANNR and fail the first test, which keeps
// payload bytes from being taken for a channel.
void note_channel(uint8_t reg, const uint8_t *values, uint8_t len)
{
    // Burst writes below the FIFO and PA table address successive registers.
    if (reg <= REG_CHANNR && REG_CHANNR < reg + len)
        rf_channel = values[REG_CHANNR - reg];
}

}  // namespace

void CC2500_WriteReg(uint8_t reg, uint8_t value)
{
    note_channel(reg, &value, 1);
    PROTO_CS_LO(CC2500);
    PROTOSPI_xfer(reg);
    PROTOSPI_xfer(value);
    PROTO_CS_HI(CC2500);
}

uint8_t CC2500_ReadReg(uint8_t reg)
{
    PROTO_CS_LO(CC2500);
    PROTOSPI_xfer(READ | reg);
    // The zero is a filler: the chip shifts its answer out only while a byte is clocked in.
    const uint8_t value = PROTOSPI_xfer(0);
    PROTO_CS_HI(CC2500);
    return value;
}

void CC2500_WriteRegisterMulti(uint8_t reg, const uint8_t *buf, uint8_t len)
{
    note_channel(reg, buf, len);
    PROTO_CS_LO(CC2500);
    PROTOSPI_xfer(BURST | reg);
    for (uint8_t i = 0; i < len; i++)
        PROTOSPI_xfer(buf[i]);
    PROTO_CS_HI(CC2500);
}

void CC2500_ReadRegisterMulti(uint8_t reg, uint8_t *buf, uint8_t len)
{
    PROTO_CS_LO(CC2500);
    PROTOSPI_xfer(READ | BURST | reg);
    for (uint8_t i = 0; i < len; i++)
        buf[i] = PROTOSPI_xfer(0);
    PROTO_CS_HI(CC2500);
}

void CC2500_ReadData(uint8_t *buf, uint8_t len)
{
    CC2500_ReadRegisterMulti(REG_FIFO, buf, len);
}

void CC2500_WriteData(const uint8_t *buf, uint8_t len)
{
    SPI_ProtoReportPacket(CC2500, rf_channel, buf, len);
    // Drops what is left in the transmit FIFO, which would otherwise go out ahead of this packet.
    // The transmit strobe follows the load, so the data is in place when sending starts.
    CC2500_Strobe(CC2500_SFTX);
    CC2500_WriteRegisterMulti(REG_FIFO, buf, len);
    CC2500_Strobe(CC2500_STX);
}

void CC2500_Strobe(uint8_t cmd)
{
    PROTO_CS_LO(CC2500);
    PROTOSPI_xfer(cmd);
    PROTO_CS_HI(CC2500);
}

void CC2500_SetTxRxMode(int mode)
{
    // B enables the power amplifier, A the low-noise amplifier.
    const bool swapped = Transmitter.module_config[MODULE_CC2500] == 1;
    const uint8_t a = swapped ? REG_IOCFG0 : REG_IOCFG2;
    const uint8_t b = swapped ? REG_IOCFG2 : REG_IOCFG0;
    // In either direction the pin going low is written before the one going high, so that the two
    // amplifiers are not enabled together during the change.
    if (mode == TX_EN) {
        CC2500_WriteReg(a, GDO_LOW);
        CC2500_WriteReg(b, GDO_HIGH);
    } else if (mode == RX_EN) {
        CC2500_WriteReg(b, GDO_LOW);
        CC2500_WriteReg(a, GDO_HIGH);
    } else {
        CC2500_WriteReg(b, GDO_LOW);
        CC2500_WriteReg(a, GDO_LOW);
    }
}

void CC2500_SetPower(unsigned level)
{
    // A single write in its own frame sets the first entry of the PA table.
    CC2500_WriteReg(REG_PATABLE, POWER_TABLE[chip_power_level(level)]);
}
