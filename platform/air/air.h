// The other end of the air, on the host side of the radio seam: a model of
// each radio chip that answers the firmware's SPI exchanges, packets queued
// by hand for the chips to receive, and a virtual receiver that listens to
// what the transmitter sends, drives its servo outputs and answers with
// telemetry of its own.
//
// With the receiver off, a chip answers every exchange with the byte sent
// (the echo of a chip that is not there), except the reads that deliver a
// queued packet: so nothing the firmware does changes until a packet is
// queued. With the receiver on, the chip answers as the chip would: the
// registers the drivers read back, transmit-done after a send, receive
// status, length and payload of the receiver's replies. The unit tests'
// chips answer so with the receiver off too (AIR_SetChipsAnswer): the
// packets they give by hand are then all the chip receives.
//
// The chip side (AIR_Select .. AIR_Transmitted) runs where the firmware's
// radio code runs, the interrupt included: it never allocates, locks or
// prints. The control side is called between firmware steps (the runner)
// or from the main thread while the firmware is parked.
//
// How to write a chip model: a file platform/air/<chip>_model.cpp with a
// constexpr AirChipOps (select, exchange, deselect, transmitted) over a
// file-local state record; it reads a queued packet with AIR_PeekRx and
// drops it with AIR_PopRx, and asks the receiver for a reply with
// AIR_ReceiverReply when the firmware starts receiving. A chip reset (the
// platform's reset stub) is seen as AIR_ResetChip.
//
// How to write a receiver: a file platform/air/receiver_<protocol>.cpp
// with an AirReceiverOps for the protocol ids it serves, decoding the
// packets with its own knowledge of the format (never the transmitter's
// code) into the servo outputs, completing the bind exchange where the
// protocol has one, and building its telemetry replies from the sensors.
#pragma once
#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Chip side, called by the backend's radio seam.

void AIR_Select(int module);
void AIR_Deselect(int module);
// The byte the selected chip answers to `sent`.
uint8_t AIR_Exchange(int module, uint8_t sent);
// A packet handed to the chip for transmission on rf channel `channel`.
void AIR_Transmitted(int module, unsigned channel, const uint8_t *payload, unsigned len);
// The chip's reset line was pulsed.
void AIR_ResetChip(int module);
// One byte read over the A7105's bidirectional data pin (0 for any other).
uint8_t AIR_Read3Wire(int module);

// ---------------------------------------------------------------------------
// Packets for the chips to receive

constexpr unsigned AIR_RX_QUEUE = 8;   // packets waiting per chip
constexpr unsigned AIR_RX_BYTES = 64;  // bytes of one packet

// Queues a packet that chip `module` delivers at its next receive; false
// when the queue is full or the packet too long.
bool AIR_QueueRx(int module, const uint8_t *bytes, unsigned len);
// The oldest queued packet of `module` (null when none) and dropping it.
const uint8_t *AIR_PeekRx(int module, unsigned *len);
void AIR_PopRx(int module);
// Forgets every queued packet, the receiver and the chips' states, and
// turns the answering chips off.
void AIR_Reset();
// With `on`, the chip models answer as the chips would even while the
// receiver is off; off (the runner's way), they echo until it is on.
void AIR_SetChipsAnswer(bool on);
// Whether the chips answer as the chips would (receiver on, or answering).
bool AIR_ChipsAnswer();

constexpr unsigned AIR_NOISE_CHANNELS = 80;
// The noise on rf channels 0..count-1 (0..31, what a chip reads as signal
// strength there while nothing is sent); channels not given, and all after
// AIR_Reset, are quiet (0).
void AIR_SetNoise(const uint8_t *levels, unsigned count);

// ---------------------------------------------------------------------------
// The virtual receiver

enum AirReceiverMode : uint8_t { AIR_RECEIVER_OFF, AIR_RECEIVER_ON, AIR_RECEIVER_BIND };

constexpr unsigned AIR_MAX_SERVOS = 16;
constexpr int AIR_SERVO_CENTRE_US = 1500;
constexpr int AIR_SERVO_SPAN_US = 500;  // ±100 % of the channel scale

// Turns the receiver of `protocol` on (bound to this transmitter), on and
// waiting to bind, or off; `kind` picks one of the receivers that serve the
// protocol (0: the first). False when no receiver serves that protocol or
// it has no such kind.
bool AIR_SetReceiver(AirReceiverMode mode, unsigned protocol, unsigned kind = 0);
// How many kinds of receiver serve `protocol` (0: none, else mostly 1).
unsigned AIR_ReceiverKinds(unsigned protocol);
AirReceiverMode AIR_GetReceiver();
// Whether the receiver has bound (in bind mode: completed the exchange).
bool AIR_ReceiverBound();
// The receiver's servo outputs at `now_ms`: how many it drives, each in µs
// (AIR_SERVO_CENTRE_US ± AIR_SERVO_SPAN_US for ±100 %), the failsafe once
// packets have stopped for the receiver's failsafe time (a few of the
// protocol's frames). 0 while nothing was received.
unsigned AIR_Servos(int *us, unsigned max, uint32_t now_ms);
// A value the receiver reports, by the telemetry id of the protocol's
// layout, in the units the telemetry values use. False for an id the
// receiver does not report.
bool AIR_SetSensor(unsigned id, int32_t value);
// Packets the receiver misses, in percent, from its own seeded generator.
void AIR_SetLoss(unsigned percent);
// Packets heard, decoded and missed so far.
struct AirReceiverStats {
    uint32_t heard, decoded, lost;
};
AirReceiverStats AIR_GetReceiverStats();

// ---------------------------------------------------------------------------
// Between the chip models and the receivers

// The chip state a receiver checks a packet against: what a receiver's own
// chip would have to match to hear it.
struct AirLink {
    int module;
    unsigned channel;
    uint16_t crc_seed;      // CYRF6936
    const uint8_t *sop;     // CYRF6936: the start-of-packet code (8 bytes)
    const uint8_t *mfg_id;  // CYRF6936: the chip's manufacturer id (6 bytes)
    uint8_t address;        // CC2500: the byte its address filter takes
    uint16_t sync;          // CC2500: its sync word (SYNC1 high, SYNC0 low)
    uint32_t id;            // A7105: the chip id (most significant byte first on the wire)
    // NRF24L01: its transmit address register as written (least significant
    // byte first), and that the receiver hears the frame the chip sends (the
    // bytes after that address) through AIR_HearFrame rather than the payload.
    const uint8_t *tx_address;
    uint8_t tx_address_len;
    bool on_wire;
};

struct AirReceiverOps {
    unsigned protocol_first, protocol_last;
    uint32_t failsafe_ms;  // without a packet this long, the failsafe
    void (*start)(AirReceiverMode mode, unsigned protocol);
    // A packet sent; returns true when the receiver decoded it.
    bool (*heard)(const AirLink &link, const uint8_t *payload, unsigned len, uint32_t now_ms);
    // A packet sent that the receiver missed (the loss figure).
    void (*missed)();
    // The firmware listens on `module`: the reply to queue, if any (into
    // `reply`, at most AIR_RX_BYTES), its length or 0.
    unsigned (*reply)(int module, uint8_t *reply);
    bool (*set_sensor)(unsigned id, int32_t value);
};

// The chip models ask for the receiver's reply when the firmware starts
// receiving; it is queued like a packet given by hand.
void AIR_ReceiverListens(int module);
// A frame a chip model saw go out on the air (for a link with on_wire);
// true when the receiver took it (what an acknowledging receiver answers).
bool AIR_HearFrame(const AirLink &link, const uint8_t *frame, unsigned len);
// Servo outputs stored by a receiver, on the ±10000 channel scale.
void AIR_StoreServos(const int32_t *values, unsigned count, uint32_t now_ms);
// Outputs the receiver holds when packets stop (none: hold the last).
void AIR_StoreFailsafe(const int32_t *values, unsigned count);
void AIR_ReceiverBinds();
// The receiver's failsafe time in place of its ops' (for one that times
// its protocol's frames), and the one in force.
void AIR_SetFailsafeTime(uint32_t ms);
uint32_t AIR_FailsafeTime();
// The kind AIR_SetReceiver started, for a receiver's start.
unsigned AIR_ReceiverKind();
