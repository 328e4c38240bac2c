// The A7105 as the air sees it: a frame starts with a command byte, either
// a strobe (bit 7 set; the next byte is a command again) or a register
// address (bit 6: read) followed by its data. Register data of a read comes
// over the bidirectional data pin (the 3-wire read), not the exchange. The
// chip has separate transmit and receive FIFOs at register 0x05.
//
// A packet reaches the receive FIFO at a receive strobe; the mode register
// then reports it until the next receive strobe, a transmission in between
// included (the modules read a reply right after sending their next packet).
#include <cstring>

#include "platform/air/chip_models.h"
#include "protocol/protocol.h"

namespace {

constexpr int MODULE = MODULE_A7105;
constexpr uint8_t STROBE = 0x80;
constexpr uint8_t READ = 0x40;
constexpr uint8_t ADDRESS_MASK = 0x3F;

enum : uint8_t {
    REG_MODE = 0x00,
    REG_CALIBRATION = 0x02,
    REG_FIFO = 0x05,
    REG_ID = 0x06,
    REG_CHIP_ID = 0x10,
    REG_IF_CALIB = 0x22,
    REG_VCO_CALIB = 0x25,
    NUM_REGS = 0x40,
};
enum : uint8_t {
    STROBE_RX = 0xC0,
    STROBE_TX = 0xD0,
    STROBE_RST_WRPTR = 0xE0,
    STROBE_RST_RDPTR = 0xF0,
};
constexpr uint8_t CHIP_ID_VALUE = 0x9E;  // what register 0x10 reads after a reset

// Mode register bits.
constexpr uint8_t MODE_TRX_ON = 0x01;    // transmitting or receiving
constexpr uint8_t MODE_TRX_TX = 0x02;    // the transceiver is in transmit
constexpr uint8_t MODE_PLL_XTAL = 0x18;  // PLL and crystal running
constexpr uint8_t MODE_CRC_FAIL = 0x20;  // the last receive window got no packet

struct A7105State {
    uint8_t regs[NUM_REGS];
    uint8_t id[4];
    uint8_t rx_fifo[AIR_RX_BYTES];
    uint8_t rx_len;
    uint8_t rx_read;     // the receive FIFO's read pointer
    bool command_phase;  // the next byte is a command
    uint8_t address;     // register of this frame's data bytes
    uint8_t index;       // data bytes of this frame so far
    bool reading;        // this frame's command was a read
    bool transmitting;   // a transmit strobe came and no receive since
    uint32_t tx_ms;      // when it came
    bool listening;      // a receive strobe came and no transmit since
    bool received;       // a packet reached the receive FIFO at the last receive strobe
    bool ever_listened;
};

A7105State chip;

bool answers()
{
    return AIR_ChipsAnswer();
}

void start_receive()
{
    chip.transmitting = false;
    chip.listening = true;
    chip.ever_listened = true;
    AIR_ReceiverListens(MODULE);
    unsigned len = 0;
    const uint8_t *packet = AIR_PeekRx(MODULE, &len);
    chip.received = packet != nullptr;
    if (packet) {
        memcpy(chip.rx_fifo, packet, len);
        chip.rx_len = static_cast<uint8_t>(len);
        chip.rx_read = 0;
        AIR_PopRx(MODULE);
    }
}

void strobe(uint8_t cmd)
{
    switch (cmd & 0xF0) {
    case STROBE_RX: start_receive(); break;
    case STROBE_TX:
        chip.transmitting = true;
        chip.listening = false;
        chip.tx_ms = AIR_Now();
        break;
    case STROBE_RST_RDPTR: chip.rx_read = 0; break;
    default: break;  // sleep, idle, standby, the write pointer: nothing to keep
    }
}

void reset()
{
    chip = {};
    chip.command_phase = true;
    chip.regs[REG_CHIP_ID] = CHIP_ID_VALUE;
}

void store(uint8_t value)
{
    switch (chip.address) {
    case REG_MODE:
        // Writing the mode register is the chip's software reset.
        reset();
        chip.command_phase = false;
        return;
    case REG_ID:
        if (chip.index < sizeof chip.id)
            chip.id[chip.index] = value;
        return;
    case REG_FIFO: return;  // the transmit FIFO: the packet is reported apart
    default:
        if (chip.index == 0)
            chip.regs[chip.address] = value;
    }
}

// A transmission takes well under a millisecond: it is under way only in
// the millisecond of its strobe.
bool sending()
{
    return chip.transmitting && AIR_Now() == chip.tx_ms;
}

uint8_t mode_register()
{
    uint8_t mode = MODE_PLL_XTAL;
    if (sending())
        mode |= MODE_TRX_ON | MODE_TRX_TX;
    else if (chip.listening && !chip.received)
        mode |= MODE_TRX_ON;
    if (chip.ever_listened && !chip.received)
        mode |= MODE_CRC_FAIL;
    return mode;
}

// The byte a read of the current register gives: a received packet's
// status and bytes always, the rest only with the receiver on (else the 0
// of a data pin nobody drives).
uint8_t read3wire()
{
    switch (chip.address) {
    case REG_MODE:
        if (chip.received || answers())
            return mode_register();
        return 0;
    case REG_FIFO: {
        // A window that got no packet leaves nothing worth reading.
        if (!chip.received)
            return 0;
        const uint8_t i = chip.rx_read;
        if (chip.rx_read < AIR_RX_BYTES)
            chip.rx_read++;
        return i < chip.rx_len ? chip.rx_fifo[i] : 0;
    }
    case REG_CALIBRATION:
    case REG_IF_CALIB:
    case REG_VCO_CALIB: return 0;  // calibrations finish at once and pass
    default: return answers() ? chip.regs[chip.address] : 0;
    }
}

void select()
{
    chip.command_phase = true;
    chip.index = 0;
}

uint8_t exchange(uint8_t sent)
{
    if (chip.command_phase) {
        if (sent & STROBE) {
            strobe(sent);
            return sent;
        }
        chip.command_phase = false;
        chip.reading = sent & READ;
        chip.address = sent & ADDRESS_MASK;
        chip.index = 0;
        return sent;
    }
    if (!chip.reading)
        store(sent);
    chip.index++;
    return sent;
}

void deselect()
{
    chip.command_phase = true;
}

void link(AirLink *l)
{
    l->id = static_cast<uint32_t>(chip.id[0]) << 24 | static_cast<uint32_t>(chip.id[1]) << 16 |
            static_cast<uint32_t>(chip.id[2]) << 8 | chip.id[3];
}

}  // namespace

const AirChipOps AIR_A7105_MODEL = {select, exchange, deselect, reset, link};

uint8_t AIR_Read3Wire(int module)
{
    return module == MODULE ? read3wire() : 0;
}
