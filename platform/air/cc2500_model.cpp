// The CC2500 as the air sees it: the first byte of a chip-select frame is
// a header (bit 7 read, bit 6 burst, the address below), answered with the
// chip's status byte; 0x30..0x3D alone are command strobes, with the burst
// bit the status registers; 0x3F is the FIFO (written: the packet to send,
// read: the packet received).
#include "platform/air/chip_models.h"
#include "protocol/protocol.h"

namespace {

constexpr int MODULE = MODULE_CC2500;
constexpr uint8_t READ = 0x80;
constexpr uint8_t BURST = 0x40;
constexpr uint8_t ADDRESS_MASK = 0x3F;

enum : uint8_t {
    REG_SYNC1 = 0x04,
    REG_SYNC0 = 0x05,
    REG_ADDR = 0x09,
    REG_CHANNR = 0x0A,
    REG_FREQ1 = 0x0E,
    FIRST_STROBE = 0x30,
    LAST_STROBE = 0x3D,
    STROBE_SRES = 0x30,
    STROBE_SRX = 0x34,
    STROBE_STX = 0x35,
    STATUS_MARCSTATE = 0x35,
    STATUS_TXBYTES = 0x3A,
    STATUS_RXBYTES = 0x3B,
    REG_PATABLE = 0x3E,
    REG_FIFO = 0x3F,
    NUM_REGS = 0x40,
};
constexpr uint8_t FREQ1_RESET = 0xC4;  // what the presence check looks for
constexpr uint8_t MARCSTATE_IDLE = 0x01;
constexpr uint8_t MARCSTATE_RX = 0x0D;

struct Cc2500State {
    uint8_t regs[NUM_REGS];
    bool header_phase;
    bool reading, burst;
    uint8_t address;
    // Counts the data bytes since the header: bursts add it to the address, FIFO reads use it as
    // the offset into the packet.
    uint8_t index;
    bool receiving;
    bool read_fifo;
};

Cc2500State chip;

bool answers()
{
    return AIR_ChipsAnswer();
}

void strobe(uint8_t cmd)
{
    switch (cmd) {
    case STROBE_SRES:
        // The strobe's own frame goes on with its header read.
        chip = {};
        // Every other register restarts at zero, but this one must read back its reset value for
        // the presence check.
        chip.regs[REG_FREQ1] = FREQ1_RESET;
        break;
    case STROBE_SRX:
        // Until this is set, queued packets stay in the queue and reads do not see them.
        chip.receiving = true;
        AIR_ReceiverListens(MODULE);
        break;
    case STROBE_STX: chip.receiving = false; break;
    default: break;
    }
}

// A waiting packet is reported even while the chip otherwise echoes: with 12 bytes queued, RXBYTES
// reads 12 whatever was sent. This only peeks, so polling the length does not use the packet up.
uint8_t read_status(uint8_t sent)
{
    unsigned len = 0;
    const uint8_t *packet = chip.receiving ? AIR_PeekRx(MODULE, &len) : nullptr;
    switch (chip.address) {
    case STATUS_RXBYTES:
        if (packet)
            return static_cast<uint8_t>(len);
        return answers() ? 0 : sent;
    case STATUS_TXBYTES: return answers() ? 0 : sent;
    case STATUS_MARCSTATE: return answers() ? (chip.receiving ? MARCSTATE_RX : MARCSTATE_IDLE) : sent;
    default: return answers() ? 0 : sent;
    }
}

uint8_t read_data(uint8_t sent)
{
    // Tested before the status registers because 0x3F also lies above FIRST_STROBE: header 0xFF
    // means read, burst, address 0x3F, and must reach the packet.
    if (chip.address == REG_FIFO) {
        unsigned len = 0;
        const uint8_t *packet = chip.receiving ? AIR_PeekRx(MODULE, &len) : nullptr;
        if (packet) {
            chip.read_fifo = true;
            return chip.index < len ? packet[chip.index] : 0;
        }
        return answers() ? 0 : sent;
    }
    if (chip.address >= FIRST_STROBE && chip.burst)
        return read_status(sent);
    // A burst walks upwards: address 0x0D at index 2 reads 0x0F.
    const uint8_t reg = static_cast<uint8_t>(chip.burst ? chip.address + chip.index : chip.address);
    return answers() && reg < NUM_REGS ? chip.regs[reg] : sent;
}

void write_data(uint8_t value)
{
    if (chip.address == REG_FIFO || chip.address == REG_PATABLE)
        return;
    const unsigned reg = chip.burst ? chip.address + chip.index : chip.address;
    // A burst that runs past 0x2F drops the rest, so strobe and status addresses never overwrite a
    // stored register.
    if (reg < FIRST_STROBE)
        chip.regs[reg] = value;
}

void select()
{
    chip.header_phase = true;
    chip.index = 0;
    chip.read_fifo = false;
}

uint8_t exchange(uint8_t sent)
{
    if (chip.header_phase) {
        chip.header_phase = false;
        chip.reading = sent & READ;
        chip.burst = sent & BURST;
        chip.address = sent & ADDRESS_MASK;
        chip.index = 0;
        // 0x35 runs STX at once, within the header byte; 0xF5 has the burst bit set, so the same
        // address is read as MARCSTATE by the next byte.
        if (chip.address >= FIRST_STROBE && chip.address <= LAST_STROBE && !chip.burst)
            strobe(chip.address);
        return sent;
    }
    const uint8_t reply = chip.reading ? read_data(sent) : sent;
    if (!chip.reading)
        write_data(sent);
    chip.index++;
    return reply;
}

void deselect()
{
    // A frame that read even one FIFO byte uses up the whole packet, so its bytes must be fetched
    // in a single burst.
    if (chip.read_fifo)
        AIR_PopRx(MODULE);
    chip.read_fifo = false;
    chip.header_phase = true;
}

void reset()
{
    chip = {};
    // Unlike the SRES strobe, this runs outside a frame, so the next byte must count as a header.
    chip.header_phase = true;
    chip.regs[REG_FREQ1] = FREQ1_RESET;
}

void link(AirLink *l)
{
    l->address = chip.regs[REG_ADDR];
    // SYNC1 0x12 with SYNC0 0x34 gives 0x1234.
    l->sync = static_cast<uint16_t>(chip.regs[REG_SYNC1] << 8 | chip.regs[REG_SYNC0]);
}

}  // namespace

const AirChipOps AIR_CC2500_MODEL = {select, exchange, deselect, reset, link};
