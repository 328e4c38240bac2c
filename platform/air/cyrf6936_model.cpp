// The CYRF6936 as the air sees it: the first byte of a chip-select frame is
// the register address (bit 7: write), the bytes after it its data; the
// buffer and code registers take or give several bytes at one address.
#include <cstring>

#include "platform/air/chip_models.h"
#include "protocol/protocol.h"

namespace {

constexpr int MODULE = MODULE_CYRF6936;
constexpr uint8_t WRITE = 0x80;
constexpr uint8_t ADDRESS_MASK = 0x3F;

enum : uint8_t {
    REG_CHANNEL = 0x00,
    REG_TX_CTRL = 0x02,
    REG_TX_IRQ_STATUS = 0x04,
    REG_RX_CTRL = 0x05,
    REG_RX_IRQ_STATUS = 0x07,
    REG_RX_COUNT = 0x09,
    REG_RX_LENGTH = 0x0A,
    REG_XACT_CFG = 0x0F,
    REG_FRAMING_CFG = 0x10,
    REG_RSSI = 0x13,
    REG_CRC_SEED_LSB = 0x15,
    REG_CRC_SEED_MSB = 0x16,
    REG_TX_BUFFER = 0x20,
    REG_RX_BUFFER = 0x21,
    REG_SOP_CODE = 0x22,
    REG_DATA_CODE = 0x23,
    REG_MFG_ID = 0x25,
    NUM_REGS = 0x40,
};
constexpr uint8_t TX_GO = 0x80;
constexpr uint8_t RX_GO = 0x80;
constexpr uint8_t TX_DONE = 0x02;  // TX_IRQ_STATUS: complete, no error
constexpr uint8_t RX_DONE = 0x02;  // RX_IRQ_STATUS: complete, no error
constexpr uint8_t RX_BUFFER_1 = 0x08, RX_BUFFER_8 = 0x10, RX_BUFFER_16 = 0x20;  // bytes waiting
constexpr uint8_t FRC_END = 0x20;            // XACT_CFG: force the end of a transaction
constexpr uint8_t FRAMING_CFG_RESET = 0xA5;  // what the presence check looks for
// The manufacturer id the chip reads out (while it answers at all).
constexpr uint8_t MFG_ID[6] = {0x4D, 0x9B, 0x32, 0x17, 0xA0, 0xC6};

struct CyrfState {
    uint8_t regs[NUM_REGS];
    uint8_t sop[8];
    uint8_t data_code[16];
    bool address_phase;  // the next byte is an address
    bool writing;
    uint8_t address;
    uint8_t index;        // bytes of this frame after the address
    bool receiving;       // RX_GO written since the last send
    bool rx_go;           // the receive runs: RX_GO reads set until it ends
    bool read_rx_buffer;  // this frame read the receive buffer
};

CyrfState chip;

bool answers()
{
    return AIR_ChipsAnswer();
}

void store(uint8_t value)
{
    switch (chip.address) {
    case REG_SOP_CODE:
        if (chip.index < sizeof chip.sop)
            chip.sop[chip.index] = value;
        return;
    case REG_DATA_CODE:
        if (chip.index < sizeof chip.data_code)
            chip.data_code[chip.index] = value;
        return;
    case REG_TX_BUFFER: return;
    case REG_TX_CTRL:
        if (value & TX_GO) {
            // The send completes at once: the flag clears, the status says so.
            chip.receiving = false;
            chip.rx_go = false;
            chip.regs[REG_TX_IRQ_STATUS] = TX_DONE;
            value = static_cast<uint8_t>(value & ~TX_GO);
        }
        break;
    case REG_RX_CTRL:
        if (value & RX_GO) {
            chip.receiving = true;
            chip.rx_go = true;
            AIR_ReceiverListens(MODULE);
            value = static_cast<uint8_t>(value & ~RX_GO);
        }
        break;
    case REG_XACT_CFG:
        if (value & FRC_END)
            chip.rx_go = false;
        value = static_cast<uint8_t>(value & ~FRC_END);
        break;
    default: break;
    }
    if (chip.index == 0)
        chip.regs[chip.address] = value;
}

// The reply to a read: the queued packet's status, length and bytes while
// the chip listens, else the register (with the receiver on) or the echo.
uint8_t read(uint8_t sent)
{
    unsigned len = 0;
    const uint8_t *packet = chip.receiving ? AIR_PeekRx(MODULE, &len) : nullptr;
    if (packet)
        chip.rx_go = false;  // the receive ended with it
    switch (chip.address) {
    case REG_RX_IRQ_STATUS:
        if (packet)
            return static_cast<uint8_t>(RX_DONE | RX_BUFFER_1 | (len >= 8 ? RX_BUFFER_8 : 0) |
                                        (len >= 16 ? RX_BUFFER_16 : 0));
        break;
    case REG_RX_CTRL:
        // Set from receive go until a packet, a send or a forced end.
        if (answers() && chip.rx_go)
            return static_cast<uint8_t>(chip.regs[REG_RX_CTRL] | RX_GO);
        break;
    case REG_RX_COUNT:
    case REG_RX_LENGTH:
        if (packet)
            return static_cast<uint8_t>(len);
        break;
    case REG_RSSI:
        // The noise of the channel tuned (no start of packet seen).
        if (answers())
            return AIR_Noise(chip.regs[REG_CHANNEL]);
        break;
    case REG_MFG_ID:
        if (answers())
            return chip.index < sizeof MFG_ID ? MFG_ID[chip.index] : 0;
        break;
    case REG_RX_BUFFER:
        if (packet) {
            chip.read_rx_buffer = true;
            return chip.index < len ? packet[chip.index] : 0;
        }
        break;
    default: break;
    }
    return answers() ? chip.regs[chip.address] : sent;
}

void select()
{
    chip.address_phase = true;
    chip.index = 0;
    chip.read_rx_buffer = false;
}

uint8_t exchange(uint8_t sent)
{
    if (chip.address_phase) {
        chip.address_phase = false;
        chip.writing = sent & WRITE;
        chip.address = sent & ADDRESS_MASK;
        chip.index = 0;
        return sent;
    }
    uint8_t reply = sent;
    if (chip.writing)
        store(sent);
    else
        reply = read(sent);
    chip.index++;
    return reply;
}

void deselect()
{
    // A packet is taken off the chip once its bytes were read.
    if (chip.read_rx_buffer)
        AIR_PopRx(MODULE);
    chip.read_rx_buffer = false;
    chip.address_phase = true;
}

void reset()
{
    chip = {};
    chip.address_phase = true;
    chip.regs[REG_FRAMING_CFG] = FRAMING_CFG_RESET;
}

void link(AirLink *l)
{
    l->crc_seed = static_cast<uint16_t>(chip.regs[REG_CRC_SEED_MSB] << 8 | chip.regs[REG_CRC_SEED_LSB]);
    l->sop = chip.sop;
    l->mfg_id = MFG_ID;
}

}  // namespace

const AirChipOps AIR_CYRF6936_MODEL = {select, exchange, deselect, reset, link};
