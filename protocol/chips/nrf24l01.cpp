#include "protocol/chips/nrf24l01.h"

#include <cstring>

#include "platform/stubs.h"
#include "protocol/chips/chip_select.h"
#include "protocol/protocol.h"

namespace {

constexpr int NRF = MODULE_NRF24L01;

enum : uint8_t {
    CMD_R_REGISTER = 0x00,
    CMD_W_REGISTER = 0x20,
    CMD_R_RX_PL_WID = 0x60,
    CMD_R_RX_PAYLOAD = 0x61,
    CMD_W_TX_PAYLOAD = 0xA0,
    CMD_FLUSH_TX = 0xE1,
    CMD_FLUSH_RX = 0xE2,
    CMD_ACTIVATE = 0x50,
    CMD_NOP = 0xFF,
    REGISTER_MASK = 0x1F,
};

constexpr uint8_t MAX_ADDRESS = 5;
constexpr uint8_t CRC_BYTES = 2;

// The XN297's fixed whitening sequence.
constexpr uint8_t xn297_scramble[] = {
    0xE3, 0xB1, 0x4B, 0xEA, 0x85, 0xBC, 0xE5, 0x66, 0x0D, 0xAE, 0x8C, 0x88,
    0x12, 0x69, 0xEE, 0x1F, 0xC7, 0x62, 0x97, 0xD5, 0x0B, 0x79, 0xCA, 0xCC,
    0x1B, 0x5D, 0x19, 0x10, 0x24, 0xD3, 0xDC, 0x3F, 0x8E, 0xC5, 0x2F,
};
static_assert(sizeof(xn297_scramble) == 35);

// CRC xorout of a standard frame, indexed by address length - 3 + payload length.
constexpr uint16_t xn297_crc_xorout_scrambled[] = {
    0x0000, 0x3448, 0x9BA7, 0x8BBB, 0x85E1, 0x3E8C, 0x451E, 0x18E6, 0x6B24, 0xE7AB,
    0x3828, 0x814B, 0xD461, 0xF494, 0x2503, 0x691D, 0xFE8B, 0x9BA7, 0x8B17, 0x2920,
    0x8B5F, 0x61B1, 0xD391, 0x7401, 0x2138, 0x129F, 0xB3A0, 0x2988,
};
constexpr uint16_t xn297_crc_xorout[] = {
    0x0000, 0x3D5F, 0xA6F1, 0x3A23, 0xAA16, 0x1CAF, 0x62B2, 0xE0EB, 0x0821, 0xBE07,
    0x5F1A, 0xAF15, 0x4F0A, 0xAD24, 0x5E48, 0xED34, 0x068C, 0xF2C9, 0x1852, 0xDF36,
    0x129D, 0xB17C, 0xD5F5, 0x70D7, 0xB798, 0x5133, 0x67DB, 0xD94E,
};
constexpr unsigned XN297_XOROUT_ENTRIES = 28;
static_assert(sizeof(xn297_crc_xorout_scrambled) / 2 == XN297_XOROUT_ENTRIES);
static_assert(sizeof(xn297_crc_xorout) / 2 == XN297_XOROUT_ENTRIES);
constexpr uint16_t XN297_CRC_INIT = 0xB5D2;
constexpr uint8_t XN297_SHORT_PREAMBLE = 0x55;  // ahead of a 3-byte address, outside the CRC

constexpr uint8_t hs6200_scramble[] = {
    0x80, 0xF5, 0x3B, 0x0D, 0x6D, 0x2A, 0xF9, 0xBC, 0x51, 0x8E, 0x4C, 0xFD, 0xC1, 0x65, 0xD0,
};
static_assert(sizeof(hs6200_scramble) == HS6200_MAX_PAYLOAD);
constexpr uint16_t HS6200_CRC_START = 0xFFFF;

uint8_t rf_setup;
uint8_t rf_channel;  // register 0x05 as last written, for the capture's packet reports

uint8_t xn297_scramble_enabled;
uint8_t xn297_addr_len = MAX_ADDRESS;
uint8_t xn297_tx_addr[MAX_ADDRESS];
uint8_t xn297_rx_addr[MAX_ADDRESS];
uint8_t xn297_crc;
uint8_t xn297_pid;  // packet id of the enhanced frame, 0..3

uint8_t hs6200_crc;
// CRC state after the address bytes, prepared by HS6200_SetTXAddr so that each frame can continue
// from it.
uint16_t hs6200_crc_init;
uint8_t hs6200_tx_addr[MAX_ADDRESS];
uint8_t hs6200_address_length = MAX_ADDRESS;
uint8_t hs6200_pid;  // low two bits go on the air

uint8_t command(uint8_t cmd)
{
    PROTO_CS_LO(NRF);
    const uint8_t status = PROTOSPI_xfer(cmd);
    PROTO_CS_HI(NRF);
    return status;
}

uint8_t write_bytes(uint8_t cmd, const uint8_t *buf, uint8_t len)
{
    PROTO_CS_LO(NRF);
    const uint8_t status = PROTOSPI_xfer(cmd);
    for (uint8_t i = 0; i < len; i++)
        PROTOSPI_xfer(buf[i]);
    PROTO_CS_HI(NRF);
    return status;
}

uint8_t read_bytes(uint8_t cmd, uint8_t *buf, uint8_t len)
{
    PROTO_CS_LO(NRF);
    const uint8_t status = PROTOSPI_xfer(cmd);
    for (uint8_t i = 0; i < len; i++)
        buf[i] = PROTOSPI_xfer(CMD_NOP);
    PROTO_CS_HI(NRF);
    return status;
}

uint8_t clamp_length(uint8_t len, uint8_t lo, uint8_t hi)
{
    return len < lo ? lo : len > hi ? hi : len;
}

// Copies the `given` bytes of a caller's address into a 5-byte store; the
// bytes it does not have stay 0, so a short address is never read past.
void store_address(uint8_t *store, const uint8_t *addr, uint8_t given)
{
    memset(store, 0, MAX_ADDRESS);
    memcpy(store, addr, given < MAX_ADDRESS ? given : MAX_ADDRESS);
}

// `index` counts from the first address byte sent and must stay below 35, which the length limits
// of the callers ensure.
uint8_t xn297_mask(unsigned index)
{
    return xn297_scramble_enabled ? xn297_scramble[index] : 0;
}

// The 0x55 byte ahead of a 3-byte address and the address, last byte first.
uint8_t xn297_put_address(uint8_t *frame)
{
    uint8_t last = 0;
    if (xn297_addr_len < 4)
        frame[last++] = XN297_SHORT_PREAMBLE;
    for (uint8_t i = 0; i < xn297_addr_len; i++)
        frame[last++] = xn297_tx_addr[xn297_addr_len - 1 - i] ^ xn297_mask(i);
    return last;
}

uint16_t crc16_bytes(uint16_t crc, const uint8_t *data, unsigned len)
{
    for (unsigned i = 0; i < len; i++)
        crc = crc16_update(crc, data[i], 8);
    return crc;
}

// Chip enable through the module switch.
void chip_enable_low()
{
    PROTOCOL_SetSwitch(NRF);
}

void chip_enable_high()
{
    const unsigned ce = static_cast<unsigned>(SPI_ProtoGetPinConfig(NRF, 1));
    const unsigned csn = static_cast<unsigned>(SPI_ProtoGetPinConfig(NRF, 0));
    SPI_ConfigSwitch(ce | 0x0F, (csn ^ 0x0F) | ce);
}

}  // namespace

// Swaps the halves, then pairs, then neighbouring bits: 0x13 becomes 0x31, then 0xC4 and finally
// 0xC8.
uint8_t bit_reverse(uint8_t byte)
{
    byte = static_cast<uint8_t>((byte & 0xF0) >> 4 | (byte & 0x0F) << 4);
    byte = static_cast<uint8_t>((byte & 0xCC) >> 2 | (byte & 0x33) << 2);
    return static_cast<uint8_t>((byte & 0xAA) >> 1 | (byte & 0x55) << 1);
}

// With 2 bits the byte is masked by 0xC0, and with 0 bits the CRC stays as it was. Frames whose
// payload is not aligned to bytes end their CRC with such a short step.
uint16_t crc16_update(uint16_t crc, uint8_t byte, uint8_t bits)
{
    if (bits > 8)
        bits = 8;
    // Only the top `bits` bits take part; the ones below would stay behind
    // in the register.
    byte &= static_cast<uint8_t>(0xFF00 >> bits);
    crc = static_cast<uint16_t>(crc ^ byte << 8);
    while (bits--)
        crc = static_cast<uint16_t>(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
    return crc;
}

void NRF24L01_Initialize()
{
    rf_setup = 0x0F;
    xn297_scramble_enabled = 1;
}

uint8_t NRF24L01_WriteReg(uint8_t reg, uint8_t value)
{
    reg &= REGISTER_MASK;
    if (reg == NRF_RF_CH)
        rf_channel = value;
    else if (reg == NRF_RF_SETUP)
        rf_setup = value;
    return write_bytes(CMD_W_REGISTER | reg, &value, 1);
}

uint8_t NRF24L01_WriteRegisterMulti(uint8_t reg, const uint8_t *buf, uint8_t len)
{
    return write_bytes(CMD_W_REGISTER | (reg & REGISTER_MASK), buf, len);
}

uint8_t NRF24L01_WritePayload(const uint8_t *buf, uint8_t len)
{
    if (len > NRF24L01_FIFO_SIZE)
        len = NRF24L01_FIFO_SIZE;
    SPI_ProtoReportPacket(NRF, rf_channel, buf, len);
    return write_bytes(CMD_W_TX_PAYLOAD, buf, len);
}

uint8_t NRF24L01_ReadReg(uint8_t reg)
{
    uint8_t value;
    read_bytes(CMD_R_REGISTER | (reg & REGISTER_MASK), &value, 1);
    return value;
}

uint8_t NRF24L01_ReadRegisterMulti(uint8_t reg, uint8_t *buf, uint8_t len)
{
    return read_bytes(CMD_R_REGISTER | (reg & REGISTER_MASK), buf, len);
}

uint8_t NRF24L01_ReadPayload(uint8_t *buf, uint8_t len)
{
    if (len > NRF24L01_FIFO_SIZE)
        len = NRF24L01_FIFO_SIZE;
    return read_bytes(CMD_R_RX_PAYLOAD, buf, len);
}

uint8_t NRF24L01_FlushTx()
{
    return command(CMD_FLUSH_TX);
}

uint8_t NRF24L01_FlushRx()
{
    return command(CMD_FLUSH_RX);
}

uint8_t NRF24L01_GetStatus()
{
    return command(CMD_NOP);
}

uint8_t NRF24L01_GetDynamicPayloadSize()
{
    uint8_t size;
    read_bytes(CMD_R_RX_PL_WID, &size, 1);
    return size;
}

uint8_t NRF24L01_Activate(uint8_t code)
{
    return write_bytes(CMD_ACTIVATE, &code, 1);
}

uint8_t NRF24L01_SetBitrate(uint8_t rate)
{
    // Data rate bits: RF_DR_LOW (5) for 250 kbit/s, RF_DR_HIGH (3) for 2 Mbit/s.
    return NRF24L01_WriteReg(NRF_RF_SETUP,
                             static_cast<uint8_t>((rf_setup & 0xD7) | (rate & 2) << 4 | (rate & 1) << 3));
}

uint8_t NRF24L01_SetPower(unsigned level)
{
    static constexpr uint8_t PA_BY_LEVEL[CHIP_MAX_POWER_LEVEL + 1] = {0, 0, 0, 1, 1, 2, 3, 3};
    const uint8_t pa = PA_BY_LEVEL[chip_power_level(level)];
    return NRF24L01_WriteReg(NRF_RF_SETUP, static_cast<uint8_t>((rf_setup & 0xF9) | pa << 1));
}

void NRF24L01_SetTxRxMode(int mode)
{
    if (mode == TX_EN || mode == RX_EN) {
        chip_enable_low();
        NRF24L01_WriteReg(NRF_STATUS, 0x70);                         // clear the interrupt flags
        NRF24L01_WriteReg(NRF_CONFIG, mode == TX_EN ? 0x0E : 0x0F);  // CRC 2 bytes, power up, PTX/PRX
        _usleep(130);
        chip_enable_high();
    } else {
        NRF24L01_WriteReg(NRF_CONFIG, 0x08);  // CRC on, powered down
        chip_enable_low();
    }
}

int NRF24L01_Reset()
{
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_GetStatus();
    NRF24L01_ReadReg(NRF_STATUS);
    NRF24L01_SetTxRxMode(TXRX_OFF);
    return 1;
}

// XN297_SetRXAddr works the mask into the chip's address register, so choose the mode before that
// call; frames built later pick it up by themselves.
void XN297_SetScrambledMode(uint8_t on)
{
    xn297_scramble_enabled = on;
}

void XN297_SetTXAddr(const uint8_t *addr, uint8_t len)
{
    static constexpr uint8_t preamble[] = {0x55, 0x0F, 0x71, 0x0C, 0x00, 0x00};
    const uint8_t given = len;
    len = clamp_length(len, 3, MAX_ADDRESS);
    xn297_addr_len = len;
    // A 3-byte address is preceded by the 0x55 in the payload instead.
    NRF24L01_WriteRegisterMulti(NRF_TX_ADDR, len == 3 ? preamble + 1 : preamble, 5);
    NRF24L01_WriteReg(NRF_SETUP_AW, static_cast<uint8_t>(len - 2));
    store_address(xn297_tx_addr, addr, given);
}

void XN297_SetRXAddr(const uint8_t *addr, uint8_t len)
{
    const uint8_t given = len;
    len = clamp_length(len, 3, MAX_ADDRESS);
    store_address(xn297_rx_addr, addr, given);
    uint8_t buf[MAX_ADDRESS] = {};
    for (uint8_t i = 0; i < xn297_addr_len; i++)
        buf[i] = xn297_rx_addr[i] ^ xn297_mask(xn297_addr_len - i - 1u);
    NRF24L01_WriteReg(NRF_SETUP_AW, static_cast<uint8_t>(len - 2));
    NRF24L01_WriteRegisterMulti(NRF_RX_ADDR_P0, buf, 5);
}

void XN297_Configure(uint8_t flags)
{
    xn297_crc = (flags & 0x08) ? 1 : 0;
    NRF24L01_WriteReg(NRF_CONFIG, flags & 0xF3);
}

uint8_t XN297_MaxPayload()
{
    const unsigned head = (xn297_addr_len < 4 ? 1u : 0u) + xn297_addr_len;
    // A 5-byte address with CRC leaves 32 - 5 - 2 = 25 bytes, equal to the table limit of 27 - 2.
    // A 3-byte address also loses a byte to the 0x55 and leaves 26.
    unsigned most = NRF24L01_FIFO_SIZE - head - (xn297_crc ? CRC_BYTES : 0);
    // The xorout table covers address length - 3 + payload length up to its end.
    if (xn297_crc && most > XN297_XOROUT_ENTRIES - 1 - (xn297_addr_len - 3u))
        most = XN297_XOROUT_ENTRIES - 1 - (xn297_addr_len - 3u);
    return static_cast<uint8_t>(most);
}

uint8_t XN297_MaxEnhancedPayload()
{
    // Address, packet control field with the payload (2 bytes beyond it), CRC.
    const unsigned head = (xn297_addr_len < 4 ? 1u : 0u) + xn297_addr_len;
    return static_cast<uint8_t>(NRF24L01_FIFO_SIZE - head - 2 - CRC_BYTES);
}

uint8_t XN297_EncodeFrame(uint8_t *frame, const uint8_t *addr, uint8_t addr_len, const uint8_t *msg,
                          uint8_t len, uint8_t scramble, uint8_t crc_on)
{
    addr_len = clamp_length(addr_len, 3, MAX_ADDRESS);
    const auto mask = [scramble](unsigned index) { return scramble ? xn297_scramble[index] : uint8_t{0}; };
    const uint8_t crc_from = addr_len < 4 ? 1 : 0;
    uint8_t last = 0;
    if (addr_len < 4)
        frame[last++] = XN297_SHORT_PREAMBLE;
    for (uint8_t i = 0; i < addr_len; i++)
        frame[last++] = addr[addr_len - 1 - i] ^ mask(i);
    for (uint8_t i = 0; i < len; i++)
        frame[last++] = bit_reverse(msg[i]) ^ mask(addr_len + i);
    if (!crc_on)
        return last;
    // Five address bytes and 10 payload bytes give index 12 and a frame of 5 + 10 + 2 = 17 bytes.
    // The CRC is taken over the bytes after masking, without the 0x55, and goes out high byte
    // first.
    const unsigned index = addr_len - 3u + len;
    uint16_t crc = crc16_bytes(XN297_CRC_INIT, frame + crc_from, last - crc_from);
    crc ^= scramble ? xn297_crc_xorout_scrambled[index] : xn297_crc_xorout[index];
    frame[last++] = static_cast<uint8_t>(crc >> 8);
    frame[last++] = static_cast<uint8_t>(crc & 0xFF);
    return last;
}

uint8_t XN297_WritePayload(const uint8_t *msg, uint8_t len)
{
    uint8_t frame[NRF24L01_FIFO_SIZE];
    if (len > XN297_MaxPayload())
        len = XN297_MaxPayload();
    const uint8_t last =
        XN297_EncodeFrame(frame, xn297_tx_addr, xn297_addr_len, msg, len, xn297_scramble_enabled, xn297_crc);
    SPI_ProtoReportPacket(NRF, rf_channel, msg, len);
    return write_bytes(CMD_W_TX_PAYLOAD, frame, last);
}

uint8_t XN297_WriteEnhancedPayload(const uint8_t *msg, uint8_t len, uint8_t noack, uint16_t crc_xorout)
{
    // An empty message has no first byte to share the second control byte, and msg[len - 1] would
    // lie outside it. The packet id does not advance.
    if (len == 0)
        return 0;
    if (len > XN297_MaxEnhancedPayload())
        len = XN297_MaxEnhancedPayload();
    uint8_t frame[NRF24L01_FIFO_SIZE];
    const uint8_t crc_from = xn297_addr_len < 4 ? 1 : 0;
    uint8_t last = xn297_put_address(frame);
    unsigned s = xn297_addr_len;  // scramble index of the next byte
    // Packet control field: 6-bit length, 2-bit packet id, no-ack flag; the
    // payload follows it shifted by 2 bits against the byte boundaries.
    frame[last++] = static_cast<uint8_t>(len << 1 | xn297_pid >> 1) ^ xn297_mask(s++);
    // The packet id is split across the two control bytes. With length 16, id 3 and no-ack set
    // they are, before masking, 0x21 and 0xC0, the latter also taking the first six payload bits.
    frame[last++] = static_cast<uint8_t>(xn297_pid << 7 | (noack ? 1 : 0) << 6 | bit_reverse(msg[0]) >> 2) ^
                    xn297_mask(s++);
    for (uint8_t i = 0; i + 1 < len; i++)
        frame[last++] =
            static_cast<uint8_t>(bit_reverse(msg[i]) << 6 | bit_reverse(msg[i + 1]) >> 2) ^ xn297_mask(s++);
    // Only the last two payload bits sit here, at the top. The mask is cut to them so the lower
    // six bits stay 0 for the CRC to be ORed in.
    frame[last++] = static_cast<uint8_t>(bit_reverse(msg[len - 1]) << 6) ^ (xn297_mask(s++) & 0xC0);

    // The last byte has only two valid bits so far, so the CRC takes the whole bytes before it and
    // then those two. The result goes out in pieces of 6, 8 and 2 bits: 0xABCD adds 0x2A to the
    // last byte, followed by 0xF3 and 0x40.
    uint16_t crc = crc16_bytes(XN297_CRC_INIT, frame + crc_from, last - 1u - crc_from);
    crc = crc16_update(crc, frame[last - 1] & 0xC0, 2);
    crc ^= crc_xorout;
    frame[last - 1] |= static_cast<uint8_t>(crc >> 10);
    frame[last++] = static_cast<uint8_t>(crc >> 2);
    frame[last++] = static_cast<uint8_t>(crc << 6);

    SPI_ProtoReportPacket(NRF, rf_channel, msg, len);
    const uint8_t status = write_bytes(CMD_W_TX_PAYLOAD, frame, last);
    xn297_pid = (xn297_pid + 1) & 3;
    return status;
}

uint8_t XN297_ReadPayload(uint8_t *msg, uint8_t len)
{
    // At most the FIFO, and no further than the scramble sequence reaches.
    unsigned most = sizeof(xn297_scramble) - xn297_addr_len;
    if (most > NRF24L01_FIFO_SIZE)
        most = NRF24L01_FIFO_SIZE;
    if (len > most)
        len = static_cast<uint8_t>(most);
    const uint8_t status = NRF24L01_ReadPayload(msg, len);
    for (uint8_t i = 0; i < len; i++) {
        // The chip has already matched and removed the address, so the first payload byte takes
        // the mask entry just after it. The mask is mirrored as well because the byte is mirrored
        // before the XOR.
        msg[i] = bit_reverse(msg[i]);
        if (xn297_scramble_enabled)
            msg[i] ^= bit_reverse(xn297_scramble[xn297_addr_len + i]);
    }
    return status;
}

uint8_t XN297_ReadEnhancedPayload(uint8_t *msg, uint8_t len)
{
    uint8_t raw[NRF24L01_FIFO_SIZE];
    // Two bytes beyond the payload: the packet control field's spill-over;
    // and the scramble sequence must reach the last of them.
    unsigned most = NRF24L01_FIFO_SIZE - 2u;
    if (most > sizeof(xn297_scramble) - 2u - xn297_addr_len)
        most = sizeof(xn297_scramble) - 2u - xn297_addr_len;
    if (len > most)
        len = static_cast<uint8_t>(most);
    NRF24L01_ReadPayload(raw, static_cast<uint8_t>(len + 2));
    // The first byte holds the length above the high bit of the packet id, so unmasking and
    // shifting by one leaves the length. It comes from the air and can exceed `len`, so it is no
    // count of the bytes stored in `msg`.
    uint8_t announced = raw[0];
    if (xn297_scramble_enabled)
        announced ^= xn297_scramble[xn297_addr_len];
    announced >>= 1;
    for (uint8_t i = 0; i < len; i++) {
        // Each payload byte straddles two received ones, six bits from the first and two from the
        // next. The mask is put together in the same way before it is mirrored.
        msg[i] = bit_reverse(static_cast<uint8_t>(raw[i + 1] << 2 | raw[i + 2] >> 6));
        if (xn297_scramble_enabled) {
            const unsigned k = xn297_addr_len + i + 1u;
            msg[i] ^= bit_reverse(static_cast<uint8_t>(xn297_scramble[k] << 2 | xn297_scramble[k + 1] >> 6));
        }
    }
    return announced;
}

void HS6200_SetTXAddr(const uint8_t *addr, uint8_t len)
{
    const uint8_t given = len;
    len = len <= 3 ? 4 : len > MAX_ADDRESS ? MAX_ADDRESS : len;
    store_address(hs6200_tx_addr, addr, given);
    hs6200_address_length = len;
    uint8_t preamble[MAX_ADDRESS];
    memset(preamble, hs6200_tx_addr[len - 1] & 0x80 ? 0x55 : 0xAA, sizeof(preamble));
    NRF24L01_WriteRegisterMulti(NRF_TX_ADDR, preamble, sizeof(preamble));
    uint16_t crc = HS6200_CRC_START;
    for (int i = len - 1; i >= 0; i--)
        crc = crc16_update(crc, hs6200_tx_addr[i], 8);
    hs6200_crc_init = crc;
}

void HS6200_Configure(uint8_t flags)
{
    hs6200_crc = (flags & 0x08) ? 1 : 0;
    NRF24L01_WriteReg(NRF_CONFIG, flags & 0xF3);
}

uint8_t HS6200_WritePayload(const uint8_t *msg, uint8_t len)
{
    if (len > HS6200_MAX_PAYLOAD)
        len = HS6200_MAX_PAYLOAD;
    uint8_t frame[NRF24L01_FIFO_SIZE];
    uint8_t pos = 0;
    for (int i = hs6200_address_length - 1; i >= 0; i--)
        frame[pos++] = hs6200_tx_addr[i];
    // Two guard bytes.
    frame[pos++] = hs6200_tx_addr[0];
    frame[pos++] = hs6200_tx_addr[0];
    const uint8_t control = pos;
    // Length 15 with id 2 gives 0x3E. The counter is a full byte, and its wrap at 256 keeps the
    // two-bit sequence unbroken.
    frame[pos++] = static_cast<uint8_t>((len & 0x3F) << 2 | (hs6200_pid & 3));
    hs6200_pid++;
    frame[pos++] = 0x80;  // no acknowledge
    // The payload follows the no-ack bit, shifted by one bit.
    uint8_t prev = 0;
    // Payload bytes are masked but, unlike in the XN297 frame, not mirrored. A first masked byte
    // of 0x81 puts 0x40 below the no-ack bit, making 0xC0, and its last bit leads the next byte as
    // 0x80.
    for (uint8_t i = 0; i < len; i++) {
        const uint8_t s = msg[i] ^ hs6200_scramble[i];
        if (i == 0)
            frame[pos - 1] |= s >> 1;
        else
            frame[pos++] = static_cast<uint8_t>(prev << 7 | s >> 1);
        prev = s;
    }
    if (len)
        frame[pos++] = static_cast<uint8_t>(prev << 7);
    if (hs6200_crc) {
        // The address is already in the start value and the guard bytes are left out, so the CRC
        // runs from the control byte on. It takes len + 1 whole bytes and one bit of the next,
        // which also holds for an empty payload, where that bit is the no-ack flag.
        uint16_t crc = crc16_bytes(hs6200_crc_init, frame + control, len + 1u);
        crc = crc16_update(crc, frame[control + len + 1] & 0x80, 1);
        const uint8_t h = static_cast<uint8_t>(crc >> 8);
        const uint8_t l = static_cast<uint8_t>(crc & 0xFF);
        // Seven bits of the last byte are still free, so the CRC is spread over three bytes,
        // shifted by one: 0xABCD adds 0x55, followed by 0xE6 and 0x80.
        frame[pos - 1] |= h >> 1;
        frame[pos++] = static_cast<uint8_t>(h << 7 | l >> 1);
        frame[pos++] = static_cast<uint8_t>(l << 7);
    }
    SPI_ProtoReportPacket(NRF, rf_channel, msg, len);
    return write_bytes(CMD_W_TX_PAYLOAD, frame, pos);
}
