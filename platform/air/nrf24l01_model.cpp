// The NRF24L01 as the air sees it: the first byte of a chip-select frame is
// a command (read or write a register, read the receive payload, write the
// transmit payload, flush, ...), the chip shifts its status out with it,
// and the bytes after it are the command's data. A transmit payload goes on
// the air behind the chip's transmit address once its frame ends; the
// receiver hears those bytes (for the XN297 and HS6200 links: the whole
// emulated frame, address, scrambling and CRC included).
//
// A queued packet is what the receive FIFO gives: the bytes after the
// receive address. The chip takes one into its FIFO when it is switched
// into receive (when the receiver is asked for its reply too) and, still
// receiving, when its FIFO is emptied.
//
// With the receiver on, a transmission ends in the millisecond after its
// payload was written (so a channel change right after the write does not
// clear its lost count). With automatic acknowledgement on pipe 0, a packet
// the receiver took is then acknowledged, the receiver's reply coming back
// as the acknowledgement's payload; one it did not take exhausts the
// retransmits and counts as lost in the observe register. The answering
// chips of the tests (AIR_SetChipsAnswer, no receiver) see a packet queued
// by hand as the acknowledgement's payload.
#include <cstring>

#include "platform/air/chip_models.h"
#include "protocol/protocol.h"

namespace {

constexpr int MODULE = MODULE_NRF24L01;
constexpr unsigned FIFO_BYTES = 32;
constexpr unsigned ADDRESS_BYTES = 5;

enum : uint8_t {
    CMD_R_REGISTER = 0x00,
    CMD_W_REGISTER = 0x20,
    CMD_REGISTER_MASK = 0x1F,
    CMD_R_RX_PL_WID = 0x60,
    CMD_R_RX_PAYLOAD = 0x61,
    CMD_W_TX_PAYLOAD = 0xA0,
    CMD_W_TX_PAYLOAD_NOACK = 0xB0,
    CMD_FLUSH_TX = 0xE1,
    CMD_FLUSH_RX = 0xE2,
};
enum : uint8_t {
    REG_CONFIG = 0x00,
    REG_EN_AA = 0x01,
    REG_SETUP_AW = 0x03,
    REG_RF_CH = 0x05,
    REG_STATUS = 0x07,
    REG_OBSERVE_TX = 0x08,
    REG_RX_ADDR_P0 = 0x0A,
    REG_RX_ADDR_P1 = 0x0B,
    REG_TX_ADDR = 0x10,
    REG_FIFO_STATUS = 0x17,
    NUM_REGS = 0x20,
};
constexpr uint8_t CONFIG_PRIM_RX = 0x01;
constexpr uint8_t CONFIG_PWR_UP = 0x02;
constexpr uint8_t STATUS_RX_DR = 0x40;
constexpr uint8_t STATUS_TX_DS = 0x20;
constexpr uint8_t STATUS_MAX_RT = 0x10;
constexpr uint8_t LOST_COUNT_STEP = 0x10;  // the observe register's high nibble counts lost packets
constexpr uint8_t STATUS_IRQS = 0x70;
constexpr uint8_t STATUS_RX_EMPTY = 0x0E;  // receive pipe number 7: nothing to read
constexpr uint8_t FIFO_RX_EMPTY = 0x01;
constexpr uint8_t FIFO_TX_EMPTY = 0x10;

enum Command : uint8_t { NONE, READ_REG, WRITE_REG, READ_PAYLOAD, READ_WIDTH, WRITE_PAYLOAD, OTHER };

struct NrfState {
    uint8_t regs[NUM_REGS];
    uint8_t rx_addr_p0[ADDRESS_BYTES], rx_addr_p1[ADDRESS_BYTES], tx_addr[ADDRESS_BYTES];
    uint8_t irqs;  // the status register's interrupt flags
    uint8_t rx_fifo[AIR_RX_BYTES];
    uint8_t rx_len;
    bool rx_full;
    uint8_t tx_fifo[FIFO_BYTES];
    uint8_t tx_len;
    bool command_phase;
    Command command;
    bool no_ack;  // this payload asks for no acknowledgement
    enum : uint8_t { IDLE, SENDING, ACKNOWLEDGED, UNANSWERED } transmission;
    uint32_t tx_ms;  // when the payload was written
    uint8_t reg;
    uint8_t index;
};

NrfState chip;

bool answers()
{
    return AIR_ChipsAnswer();
}

bool receiving()
{
    const uint8_t c = chip.regs[REG_CONFIG];
    return (c & CONFIG_PWR_UP) && (c & CONFIG_PRIM_RX);
}

// A receiving chip with room takes the next packet off the air (an
// acknowledgement's payload comes while it transmits).
void take_packet(bool acknowledgement = false)
{
    if (chip.rx_full || !(receiving() || acknowledgement))
        return;
    unsigned len = 0;
    const uint8_t *packet = AIR_PeekRx(MODULE, &len);
    if (!packet)
        return;
    memcpy(chip.rx_fifo, packet, len);
    chip.rx_len = static_cast<uint8_t>(len);
    chip.rx_full = true;
    chip.irqs |= STATUS_RX_DR;
    AIR_PopRx(MODULE);
}

uint8_t status()
{
    return static_cast<uint8_t>(chip.irqs | (chip.rx_full ? 0 : STATUS_RX_EMPTY));
}

// A read reports the chip only when it holds a received packet or the
// receiver is on; else it is the echo of a chip that is not there.
bool reports()
{
    return chip.rx_full || answers();
}

uint8_t *address_register(uint8_t reg)
{
    switch (reg) {
    case REG_RX_ADDR_P0: return chip.rx_addr_p0;
    case REG_RX_ADDR_P1: return chip.rx_addr_p1;
    case REG_TX_ADDR: return chip.tx_addr;
    default: return nullptr;
    }
}

unsigned address_width()
{
    const unsigned aw = (chip.regs[REG_SETUP_AW] & 0x03) + 2u;
    return aw < 3 ? 3 : aw;
}

void write_register(uint8_t value)
{
    if (uint8_t *a = address_register(chip.reg)) {
        if (chip.index < ADDRESS_BYTES)
            a[chip.index] = value;
        return;
    }
    if (chip.index != 0)
        return;
    if (chip.reg == REG_STATUS) {
        chip.irqs &= static_cast<uint8_t>(~(value & STATUS_IRQS));
        return;
    }
    const bool was_receiving = receiving();
    chip.regs[chip.reg] = value;
    if (chip.reg == REG_RF_CH)
        chip.regs[REG_OBSERVE_TX] &= 0x0F;  // a new channel restarts the lost count
    if (chip.reg == REG_CONFIG && receiving() && !was_receiving) {
        AIR_ReceiverListens(MODULE);
        take_packet();
    }
}

uint8_t read_register(uint8_t sent)
{
    if (!reports())
        return sent;
    if (const uint8_t *a = address_register(chip.reg))
        return chip.index < ADDRESS_BYTES ? a[chip.index] : 0;
    switch (chip.reg) {
    case REG_STATUS: return status();
    case REG_FIFO_STATUS:
        return static_cast<uint8_t>((chip.rx_full ? 0 : FIFO_RX_EMPTY) | (chip.tx_len ? 0 : FIFO_TX_EMPTY));
    default: return chip.regs[chip.reg];
    }
}

Command decode(uint8_t cmd)
{
    if (cmd < CMD_W_REGISTER)
        return READ_REG;
    if (cmd < 0x40)
        return WRITE_REG;
    switch (cmd) {
    case CMD_R_RX_PAYLOAD: return READ_PAYLOAD;
    case CMD_R_RX_PL_WID: return READ_WIDTH;
    case CMD_W_TX_PAYLOAD:
    case CMD_W_TX_PAYLOAD_NOACK: return WRITE_PAYLOAD;
    default: return OTHER;
    }
}

void run_command(uint8_t cmd)
{
    if (cmd == CMD_FLUSH_RX) {
        chip.rx_full = false;
        chip.rx_len = 0;
        take_packet();
    } else if (cmd == CMD_FLUSH_TX) {
        chip.tx_len = 0;
    }
}

// A transmission under way ends once its millisecond has passed.
void end_transmission()
{
    if (chip.transmission == NrfState::IDLE || AIR_Now() == chip.tx_ms)
        return;
    switch (chip.transmission) {
    case NrfState::ACKNOWLEDGED:
        chip.irqs |= STATUS_TX_DS;
        take_packet(true);
        break;
    case NrfState::UNANSWERED:
        chip.irqs |= STATUS_MAX_RT;
        if ((chip.regs[REG_OBSERVE_TX] & 0xF0) != 0xF0)
            chip.regs[REG_OBSERVE_TX] = static_cast<uint8_t>(chip.regs[REG_OBSERVE_TX] + LOST_COUNT_STEP);
        break;
    default: chip.irqs |= STATUS_TX_DS; break;
    }
    chip.transmission = NrfState::IDLE;
}

uint8_t command_byte(uint8_t sent)
{
    end_transmission();
    const uint8_t reply = reports() ? status() : sent;
    chip.command = decode(sent);
    chip.reg = sent & CMD_REGISTER_MASK;
    chip.index = 0;
    if (chip.command == WRITE_PAYLOAD) {
        chip.tx_len = 0;
        chip.no_ack = sent == CMD_W_TX_PAYLOAD_NOACK;
    }
    if (chip.command == OTHER)
        run_command(sent);
    return reply;
}

uint8_t data_byte(uint8_t sent)
{
    uint8_t reply = sent;
    switch (chip.command) {
    case READ_REG: reply = read_register(sent); break;
    case WRITE_REG: write_register(sent); break;
    case READ_PAYLOAD:
        if (chip.rx_full)
            reply = chip.index < chip.rx_len ? chip.rx_fifo[chip.index] : 0;
        else if (answers())
            reply = 0;
        break;
    case READ_WIDTH:
        if (chip.rx_full)
            reply = chip.rx_len;
        else if (answers())
            reply = 0;
        break;
    case WRITE_PAYLOAD:
        if (chip.tx_len < FIFO_BYTES)
            chip.tx_fifo[chip.tx_len++] = sent;
        break;
    default: break;
    }
    chip.index++;
    return reply;
}

void link(AirLink *l)
{
    l->tx_address = chip.tx_addr;
    l->tx_address_len = static_cast<uint8_t>(address_width());
    l->on_wire = true;
}

// A payload went out: heard or not, sent, acknowledged or lost.
void send_payload(bool no_ack)
{
    AirLink l{};
    l.module = MODULE;
    l.channel = chip.regs[REG_RF_CH];
    link(&l);
    bool taken = AIR_HearFrame(l, chip.tx_fifo, chip.tx_len);
    chip.tx_len = 0;
    if (!answers())
        return;
    // With no receiver on the air, a packet queued by hand is the reply of
    // an acknowledging receiver.
    unsigned len = 0;
    if (AIR_GetReceiver() == AIR_RECEIVER_OFF)
        taken = AIR_PeekRx(MODULE, &len) != nullptr;
    chip.tx_ms = AIR_Now();
    if (no_ack || !(chip.regs[REG_EN_AA] & 0x01)) {
        chip.transmission = NrfState::SENDING;
    } else if (taken) {
        chip.transmission = NrfState::ACKNOWLEDGED;
        AIR_ReceiverListens(MODULE);
    } else {
        chip.transmission = NrfState::UNANSWERED;
    }
}

void select()
{
    chip.command_phase = true;
    chip.command = NONE;
}

uint8_t exchange(uint8_t sent)
{
    if (chip.command_phase) {
        chip.command_phase = false;
        return command_byte(sent);
    }
    return data_byte(sent);
}

void deselect()
{
    if (chip.command == WRITE_PAYLOAD && chip.tx_len)
        send_payload(chip.no_ack);
    if (chip.command == READ_PAYLOAD && chip.rx_full) {
        // The packet read leaves the FIFO.
        chip.rx_full = false;
        chip.rx_len = 0;
    }
    chip.command = NONE;
    chip.command_phase = true;
}

void reset()
{
    chip = {};
    chip.command_phase = true;
}

}  // namespace

const AirChipOps AIR_NRF24L01_MODEL = {select, exchange, deselect, reset, link};
