/*
 * Joins the radio chip models to one simulated receiver. Chip select, byte exchange and reset go
 * to the model of the given module, while a transmitted packet goes to the receiver's decoder,
 * which can be made to lose a share of them. Replies travel the other way, through a queue per
 * module that a chip model peeks and then pops. AIR_SetReceiver picks the decoder and clears the
 * state that the servo, failsafe and statistics functions work on.
 */
#include "platform/air/air.h"

#include <cstring>
#include <iterator>

#include "platform/air/chip_models.h"
#include "platform/air/receivers.h"
#include "protocol/protocol.h"

namespace {

struct RxPacket {
    uint8_t len;
    uint8_t bytes[AIR_RX_BYTES];
};

// A ring: `head` is the oldest packet and the next free slot lies `count` places after it, so
// `count` alone tells empty from full.
struct RxQueue {
    RxPacket packets[AIR_RX_QUEUE];
    uint8_t head, count;
};

RxQueue queues[MODULE_NONE];

const AirChipOps *chip_ops(int module)
{
    // The range check keeps MODULE_NONE and negative numbers out of the table; callers take null
    // as a module with no model.
    return module >= 0 && module < MODULE_NONE ? AIR_CHIP_MODELS[module] : nullptr;
}

struct Receiver {
    const AirReceiverOps *ops;
    AirReceiverMode mode;
    uint8_t kind;
    bool bound;
    int32_t servo[AIR_MAX_SERVOS];
    int32_t failsafe[AIR_MAX_SERVOS];
    uint8_t servo_count, failsafe_count;
    uint32_t failsafe_ms;   // the ops' time unless the receiver measured its own
    uint16_t failsafe_set;  // bit per output: it has a failsafe (else it holds)
    uint32_t last_packet_ms;
    uint32_t loss_percent;
    uint32_t random;  // the loss generator's state
    AirReceiverStats stats;
};

Receiver receiver;
bool chips_answer;
uint8_t noise[AIR_NOISE_CHANNELS];

// Must not be zero: xorshift turns 0 into 0 for ever.
constexpr uint32_t LOSS_SEED = 0x2545F491;

// The receiver's own generator (xorshift32), so that a loss figure never
// disturbs the firmware's random numbers.
uint32_t next_random()
{
    uint32_t x = receiver.random;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    receiver.random = x;
    return x;
}

}  // namespace

void AIR_Select(int module)
{
    if (const AirChipOps *ops = chip_ops(module); ops && ops->select)
        ops->select();
}

void AIR_Deselect(int module)
{
    if (const AirChipOps *ops = chip_ops(module); ops && ops->deselect)
        ops->deselect();
}

uint8_t AIR_Exchange(int module, uint8_t sent)
{
    const AirChipOps *ops = chip_ops(module);
    // With no model to answer, the sent byte comes back as an echo.
    return ops && ops->exchange ? ops->exchange(sent) : sent;
}

void AIR_ResetChip(int module)
{
    if (const AirChipOps *ops = chip_ops(module); ops && ops->reset)
        ops->reset();
}

namespace {

// The receiver hears a packet, unless the loss figure drops it; true when
// it decoded it.
bool hear(const AirLink &link, const uint8_t *bytes, unsigned len)
{
    receiver.stats.heard++;
    // With no loss set the generator does not advance. At 25 percent a draw of 1224 (remainder 24)
    // is lost and 1234 (34) is heard; at 100 each draw is lost.
    if (receiver.loss_percent && next_random() % 100 < receiver.loss_percent) {
        receiver.stats.lost++;
        if (receiver.ops->missed)
            receiver.ops->missed();
        return false;
    }
    if (!receiver.ops->heard(link, bytes, len, AIR_Now()))
        return false;
    receiver.stats.decoded++;
    return true;
}

}  // namespace

void AIR_Transmitted(int module, unsigned channel, const uint8_t *payload, unsigned len)
{
    if (receiver.mode == AIR_RECEIVER_OFF || !receiver.ops)
        return;
    AirLink link{};
    link.module = module;
    link.channel = channel;
    // The model adds what only the chip knows, such as the id the A7105 was given.
    if (const AirChipOps *ops = chip_ops(module); ops && ops->link)
        ops->link(&link);
    if (!link.on_wire)
        hear(link, payload, len);
}

bool AIR_HearFrame(const AirLink &link, const uint8_t *frame, unsigned len)
{
    return receiver.mode != AIR_RECEIVER_OFF && receiver.ops && hear(link, frame, len);
}

bool AIR_QueueRx(int module, const uint8_t *bytes, unsigned len)
{
    if (module < 0 || module >= MODULE_NONE || len == 0 || len > AIR_RX_BYTES)
        return false;
    RxQueue &q = queues[module];
    // A full queue refuses the new packet and keeps the older ones.
    if (q.count == AIR_RX_QUEUE)
        return false;
    // With the head in the last slot and one packet waiting, this wraps to slot 0.
    RxPacket &p = q.packets[(q.head + q.count) % AIR_RX_QUEUE];
    p.len = static_cast<uint8_t>(len);
    memcpy(p.bytes, bytes, len);
    q.count++;
    return true;
}

// The pointer leads into the queue itself, so copy the bytes before popping, as a later packet may
// reuse the slot. When null is returned, `len` is left unset.
const uint8_t *AIR_PeekRx(int module, unsigned *len)
{
    if (module < 0 || module >= MODULE_NONE || queues[module].count == 0)
        return nullptr;
    const RxPacket &p = queues[module].packets[queues[module].head];
    *len = p.len;
    return p.bytes;
}

void AIR_PopRx(int module)
{
    if (module < 0 || module >= MODULE_NONE || queues[module].count == 0)
        return;
    RxQueue &q = queues[module];
    q.head = static_cast<uint8_t>((q.head + 1) % AIR_RX_QUEUE);
    q.count--;
}

void AIR_Reset()
{
    // The queues are emptied and the receiver cleared, loss figure included, which AIR_SetReceiver
    // would keep.
    for (RxQueue &q : queues)
        q = {};
    receiver = {};
    chips_answer = false;
    memset(noise, 0, sizeof noise);
    for (int m = 0; m < MODULE_NONE; m++)
        AIR_ResetChip(m);
}

void AIR_SetChipsAnswer(bool on)
{
    chips_answer = on;
}

bool AIR_ChipsAnswer()
{
    return chips_answer || receiver.mode != AIR_RECEIVER_OFF;
}

void AIR_SetNoise(const uint8_t *levels, unsigned count)
{
    // Each call replaces the whole table: channels past `count` fall to 0, and levels keep their
    // low five bits (0x25 becomes 5).
    for (unsigned c = 0; c < AIR_NOISE_CHANNELS; c++)
        noise[c] = c < count ? static_cast<uint8_t>(levels[c] & 0x1F) : 0;
}

uint8_t AIR_Noise(unsigned channel)
{
    return channel < AIR_NOISE_CHANNELS ? noise[channel] : 0;
}

bool AIR_SetReceiver(AirReceiverMode mode, unsigned protocol, unsigned kind)
{
    const AirReceiverOps *ops = nullptr;
    if (mode != AIR_RECEIVER_OFF) {
        // Checked before any state changes, so a refused request leaves the previous receiver
        // running.
        ops = AIR_FindReceiver(protocol);
        if (!ops || kind >= AIR_ReceiverKinds(protocol))
            return false;
    } else {
        kind = 0;
    }
    // The loss figure outlives a change of receiver, but the generator restarts from its seed, so
    // runs repeat the same losses.
    const uint32_t loss = receiver.loss_percent;
    receiver = {};
    receiver.loss_percent = loss;
    receiver.random = LOSS_SEED;
    receiver.ops = ops;
    receiver.mode = mode;
    receiver.kind = static_cast<uint8_t>(kind);
    receiver.failsafe_ms = ops ? ops->failsafe_ms : 0;
    receiver.bound = mode == AIR_RECEIVER_ON;
    // Called last, because the clearing above would wipe whatever the decoder sets as it starts.
    if (ops)
        ops->start(mode, protocol);
    return true;
}

AirReceiverMode AIR_GetReceiver()
{
    return receiver.mode;
}

bool AIR_ReceiverBound()
{
    return receiver.mode != AIR_RECEIVER_OFF && receiver.bound;
}

void AIR_ReceiverBinds()
{
    receiver.bound = true;
}

void AIR_SetFailsafeTime(uint32_t ms)
{
    receiver.failsafe_ms = ms;
}

uint32_t AIR_FailsafeTime()
{
    return receiver.failsafe_ms;
}

unsigned AIR_ReceiverKind()
{
    return receiver.kind;
}

unsigned AIR_Servos(int *us, unsigned max, uint32_t now_ms)
{
    if (receiver.mode == AIR_RECEIVER_OFF || receiver.servo_count == 0)
        return 0;
    // The unsigned difference survives the clock's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
    const int32_t silent = static_cast<int32_t>(now_ms - receiver.last_packet_ms);
    const bool failsafe = silent >= static_cast<int32_t>(receiver.failsafe_ms);
    unsigned n = receiver.servo_count < max ? receiver.servo_count : max;
    for (unsigned i = 0; i < n; i++) {
        int32_t v = receiver.servo[i];
        // An output without a failsafe value of its own holds its last position.
        if (failsafe && i < receiver.failsafe_count && (receiver.failsafe_set >> i & 1))
            v = receiver.failsafe[i];
        // A value of 10000 is one full span from the centre, -5000 half a span below it; the
        // product is taken in 64 bits so it cannot overflow.
        us[i] = AIR_SERVO_CENTRE_US + static_cast<int>(int64_t{v} * AIR_SERVO_SPAN_US / 10000);
    }
    return n;
}

void AIR_StoreServos(const int32_t *values, unsigned count, uint32_t now_ms)
{
    for (unsigned i = 0; i < count && i < AIR_MAX_SERVOS; i++) {
        if (values[i] != AIR_NO_VALUE)
            receiver.servo[i] = values[i];
    }
    // The count only grows: after a packet of 4 values, one of 2 leaves the other outputs in
    // place.
    if (count > receiver.servo_count)
        receiver.servo_count = static_cast<uint8_t>(count < AIR_MAX_SERVOS ? count : AIR_MAX_SERVOS);
    receiver.last_packet_ms = now_ms;
}

void AIR_StoreFailsafe(const int32_t *values, unsigned count)
{
    for (unsigned i = 0; i < count && i < AIR_MAX_SERVOS; i++) {
        if (values[i] != AIR_NO_VALUE) {
            receiver.failsafe[i] = values[i];
            receiver.failsafe_set = static_cast<uint16_t>(receiver.failsafe_set | 1u << i);
        }
    }
    if (count > receiver.failsafe_count)
        receiver.failsafe_count = static_cast<uint8_t>(count < AIR_MAX_SERVOS ? count : AIR_MAX_SERVOS);
}

bool AIR_SetSensor(unsigned id, int32_t value)
{
    return receiver.ops && receiver.ops->set_sensor && receiver.ops->set_sensor(id, value);
}

void AIR_SetLoss(unsigned percent)
{
    receiver.loss_percent = percent > 100 ? 100 : percent;
    // After AIR_Reset the state is 0, which would draw 0 each time and lose every packet.
    if (!receiver.random)
        receiver.random = LOSS_SEED;
}

AirReceiverStats AIR_GetReceiverStats()
{
    return receiver.stats;
}

// Runs before the chip model looks in its queue, so a reply made here can be picked up in the same
// receive strobe.
void AIR_ReceiverListens(int module)
{
    if (receiver.mode == AIR_RECEIVER_OFF || !receiver.ops || !receiver.ops->reply)
        return;
    uint8_t reply[AIR_RX_BYTES];
    unsigned len = receiver.ops->reply(module, reply);
    if (len)
        AIR_QueueRx(module, reply, len);
}
