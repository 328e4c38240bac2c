/*
 * Drives the CYRF6936 over SPI with single-register and block transfers. The configuration calls
 * are thin wrappers over these, sending loads the chip's buffer and then starts it, and the
 * channel survey runs the chip as a receiver to rank channels by signal strength. The last channel
 * written is kept in rf_channel, so channel changes have to pass through CYRF_WriteRegister for
 * packet reports to carry the right one.
 */
#include "protocol/chips/cyrf6936.h"

#include <cstring>

#include "config/tx.h"
#include "platform/stubs.h"
#include "protocol/chips/chip_select.h"
#include "protocol/protocol.h"

namespace {

constexpr int CYRF = MODULE_CYRF6936;
constexpr uint8_t WRITE = 0x80;
constexpr int SURVEY_CHANNELS = 80;
constexpr uint8_t MIN_SURVEY_CHANNEL = 4;

enum : uint8_t {
    REG_CHANNEL = 0x00,
    REG_TX_LENGTH = 0x01,
    REG_TX_CTRL = 0x02,
    REG_TX_CFG = 0x03,
    REG_RX_CTRL = 0x05,
    REG_IO_CFG = 0x0D,
    REG_GPIO_CTRL = 0x0E,
    REG_XACT_CFG = 0x0F,
    REG_RSSI = 0x13,
    REG_CRC_SEED_LSB = 0x15,
    REG_CRC_SEED_MSB = 0x16,
    REG_TX_BUFFER = 0x20,
    REG_RX_BUFFER = 0x21,
    REG_SOP_CODE = 0x22,
    REG_DATA_CODE = 0x23,
    REG_PREAMBLE = 0x24,
    REG_MFG_ID = 0x25,
};
constexpr uint8_t TX_CLEAR = 0x40;
constexpr uint8_t TX_GO = 0x80;
constexpr uint8_t RX_GO = 0x80;
constexpr uint8_t RSSI_SOP = 0x80;
constexpr uint8_t RSSI_MASK = 0x1F;

// The channel register as last written, for the capture's packet reports.
uint8_t rf_channel;

void write_multi(uint8_t reg, const uint8_t *data, uint8_t len)
{
    PROTO_CS_LO(CYRF);
    PROTOSPI_xfer(WRITE | reg);
    for (uint8_t i = 0; i < len; i++)
        PROTOSPI_xfer(data[i]);
    PROTO_CS_HI(CYRF);
}

void read_multi(uint8_t reg, uint8_t *data, uint8_t len)
{
    PROTO_CS_LO(CYRF);
    PROTOSPI_xfer(reg);
    for (uint8_t i = 0; i < len; i++)
        data[i] = PROTOSPI_xfer(0);
    PROTO_CS_HI(CYRF);
}

// The front-end wiring of the module: normal, or its variant behind the
// multi-module switch (high byte of the pin value).
int front_end_variant()
{
    // A pin value of 0x0200 on the switch port gives variant 2; a module on another port gives 0
    // and takes the default case in CYRF_SetTxRxMode.
    const mcu_pin &pin = Transmitter.module_enable[MODULE_CYRF6936];
    return pin.port == SWITCH_PORT ? static_cast<int>((pin.pin >> 8) & 0xFF) : 0;
}

}  // namespace

void CYRF_WriteRegister(uint8_t reg, uint8_t value)
{
    if (reg == REG_CHANNEL)
        rf_channel = value;
    PROTO_CS_LO(CYRF);
    PROTOSPI_xfer(WRITE | reg);
    PROTOSPI_xfer(value);
    PROTO_CS_HI(CYRF);
}

uint8_t CYRF_ReadRegister(uint8_t reg)
{
    PROTO_CS_LO(CYRF);
    PROTOSPI_xfer(reg);
    const uint8_t value = PROTOSPI_xfer(0);
    PROTO_CS_HI(CYRF);
    return value;
}

void CYRF_SetTxRxMode(int mode)
{
    const bool tx = mode == TX_EN;
    const bool rx = mode == RX_EN;
    CYRF_WriteRegister(REG_XACT_CFG, tx ? 0x28 : rx ? 0x2C : 0x24);
    switch (front_end_variant()) {
    case 1:
        // This variant is steered by register 0x0D and the switch together. Receive and off get
        // the same settings here and differ only in register 0x0F.
        CYRF_WriteRegister(REG_IO_CFG, tx ? 0x40 : 0x00);
        if (tx)
            SPI_ConfigSwitch(0x8F, 0x8E);
        else
            SPI_ConfigSwitch(0x0F, 0x0E);
        break;
    case 2:  // transmit and receive lines swapped
        CYRF_WriteRegister(REG_GPIO_CTRL, tx ? 0x20 : rx ? 0x80 : 0x00);
        break;
    default: CYRF_WriteRegister(REG_GPIO_CTRL, tx ? 0x80 : rx ? 0x20 : 0x00); break;
    }
}

void CYRF_ConfigRFChannel(uint8_t ch)
{
    CYRF_WriteRegister(REG_CHANNEL, ch);
}

void CYRF_SetPower(unsigned level)
{
    // The upper five bits hold other settings that must survive, hence the read first. With 0x28
    // in the register, level 9 counts as 7 and gives 0x2F.
    const uint8_t cfg = CYRF_ReadRegister(REG_TX_CFG);
    CYRF_WriteRegister(REG_TX_CFG, static_cast<uint8_t>((cfg & 0xF8) | chip_power_level(level)));
}

void CYRF_ConfigCRCSeed(uint16_t seed)
{
    CYRF_WriteRegister(REG_CRC_SEED_LSB, static_cast<uint8_t>(seed & 0xFF));
    CYRF_WriteRegister(REG_CRC_SEED_MSB, static_cast<uint8_t>(seed >> 8));
}

void CYRF_ConfigSOPCode(const uint8_t *code)
{
    write_multi(REG_SOP_CODE, code, 8);
}

void CYRF_ConfigDataCode(const uint8_t *code, uint8_t len)
{
    write_multi(REG_DATA_CODE, code, len);
}

void CYRF_WritePreamble(uint32_t value)
{
    const uint8_t bytes[3] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF),
                              static_cast<uint8_t>((value >> 16) & 0xFF)};
    write_multi(REG_PREAMBLE, bytes, 3);
}

void CYRF_StartReceive()
{
    CYRF_WriteRegister(REG_RX_CTRL, RX_GO);
}

void CYRF_ReadDataPacketLen(uint8_t *buf, uint8_t len)
{
    read_multi(REG_RX_BUFFER, buf, len);
}

void CYRF_WriteDataPacketLen(const uint8_t *buf, uint8_t len)
{
    SPI_ProtoReportPacket(CYRF, rf_channel, buf, len);
    // The order matters: length, clear, bytes, go. Clearing after the load would drop the bytes
    // just written, and starting before it would send an incomplete buffer.
    CYRF_WriteRegister(REG_TX_LENGTH, len);
    CYRF_WriteRegister(REG_TX_CTRL, TX_CLEAR);
    write_multi(REG_TX_BUFFER, buf, len);
    CYRF_WriteRegister(REG_TX_CTRL, TX_GO);
}

void CYRF_WriteDataPacket(const uint8_t *buf)
{
    CYRF_WriteDataPacketLen(buf, 16);
}

uint8_t CYRF_ReadRSSI(uint32_t dodummyread)
{
    if (dodummyread)
        CYRF_ReadRegister(REG_RSSI);
    uint8_t rssi = CYRF_ReadRegister(REG_RSSI);
    if (rssi & RSSI_SOP)
        rssi = CYRF_ReadRegister(REG_RSSI);
    return rssi & RSSI_MASK;
}

void CYRF_GetMfgData(uint8_t *buf)
{
    if (Transmitter.txid) {
        MCU_SerialNumber(buf, 6);
        return;
    }
    // The id is readable only between these two writes: 0xFF opens register 0x25 for reading and
    // 0x00 closes it again.
    CYRF_WriteRegister(REG_MFG_ID, 0xFF);
    read_multi(REG_MFG_ID, buf, 6);
    CYRF_WriteRegister(REG_MFG_ID, 0x00);
}

void CYRF_FindBestChannels(uint8_t *list, uint8_t count, uint8_t minspace, uint8_t minch, uint8_t maxch)
{
    uint8_t rssi[SURVEY_CHANNELS];
    if (minch < MIN_SURVEY_CHANNEL)
        minch = MIN_SURVEY_CHANNEL;
    if (maxch > SURVEY_CHANNELS)
        maxch = SURVEY_CHANNELS;
    // The first candidate of every pick is minch; it must be a surveyed channel.
    if (minch > SURVEY_CHANNELS - 1)
        minch = SURVEY_CHANNELS - 1;
    memset(list, 0, count);

    CYRF_ConfigCRCSeed(0x0000);
    CYRF_SetTxRxMode(RX_EN);
    _usleep(1000);
    for (int ch = 0; ch < SURVEY_CHANNELS; ch++) {
        CYRF_ConfigRFChannel(static_cast<uint8_t>(ch));
        // Lets the synthesizer settle on the new channel before its level is read. Over 80
        // channels these waits alone block the caller for about 21.6 ms.
        _usleep(270);
        if (!(CYRF_ReadRegister(REG_RX_CTRL) & RX_GO)) {
            CYRF_WriteRegister(REG_RX_CTRL, RX_GO);
            _usleep(10);
            CYRF_ReadRegister(REG_RSSI);
            _usleep(15);
        }
        rssi[ch] = CYRF_ReadRegister(REG_RSSI) & RSSI_MASK;
    }

    // Each pass takes the lowest reading, and the strict comparison gives a tie to the lower
    // channel. Blocked channels hold 0xFF, above the highest masked reading of 31, so they lose to
    // any free one; once none is free, minch is repeated.
    for (uint8_t i = 0; i < count; i++) {
        int kept = minch;
        for (int ch = minch; ch < maxch; ch++) {
            if (rssi[ch] < rssi[kept])
                kept = ch;
        }
        list[i] = static_cast<uint8_t>(kept);
        // Later picks keep their distance from this one.
        for (int ch = kept - minspace; ch < kept + minspace; ch++) {
            // With minspace 8 a pick of 40 blocks 32 to 47, so 31 and 48 are still open. A
            // minspace of 0 blocks nothing and the same channel is picked again.
            if (ch >= 0 && ch < SURVEY_CHANNELS)
                rssi[ch] = 0xFF;
        }
    }
    // Channel 79 and CRC seed 0 are still set in the chip at this point, so a caller sets its own
    // channel and seed afterwards.
    CYRF_SetTxRxMode(TX_EN);
}
