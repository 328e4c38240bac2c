#include "platform/sound.h"

#include <atomic>
#include <cmath>
#include <type_traits>

#include "platform/host.h"
#include "platform/sound_stream.h"

namespace {

constexpr unsigned MAX_FREQUENCY = SOUND_SAMPLE_RATE / 2;
constexpr unsigned MAX_VOLUME = 100;
constexpr double TWO_PI = 6.283185307179586476925;

// Tone word: frequency in Hz (bits 0..15, cut to 65535) and volume in
// percent (bits 16..23, at most 100).
constexpr uint32_t pack_tone(unsigned frequency, unsigned volume)
{
    return (frequency < 0xFFFF ? frequency : 0xFFFF) | (volume < MAX_VOLUME ? volume : MAX_VOLUME) << 16;
}
constexpr unsigned tone_frequency(uint32_t tone)
{
    return tone & 0xFFFF;
}
constexpr unsigned tone_volume(uint32_t tone)
{
    return tone >> 16;
}
constexpr bool tone_is_silent(uint32_t tone)
{
    return tone_frequency(tone) == 0 || tone_frequency(tone) > MAX_FREQUENCY;
}

// Request word, replaced as a whole by every start or stop: the tone
// (bits 0..23), the duration in ms (24..47, longer ones are cut to 4.6
// hours), the next-note slot (48..49, 0 = none), start or stop (50) and a
// sequence number (51..63) that tells the audio side a new request came.
constexpr int MS_SHIFT = 24, SLOT_SHIFT = 48, START_SHIFT = 50, SEQ_SHIFT = 51;
constexpr uint64_t MS_MASK = 0xFFFFFF, SLOT_MASK = 3, SEQ_MASK = (1u << (64 - SEQ_SHIFT)) - 1;

constexpr uint64_t request_seq(uint64_t r)
{
    return r >> SEQ_SHIFT;
}

// Next-note functions are few (the tune player's, in practice); a request
// names one by its slot so that the whole request fits one atomic word.
constexpr int NUM_NEXT_SLOTS = 3;

static_assert(std::atomic<uint64_t>::is_always_lock_free);
static_assert(std::atomic<uint32_t>::is_always_lock_free);
static_assert(std::atomic<SoundNextNote>::is_always_lock_free);

std::atomic<bool> enabled;
std::atomic<uint32_t> current_tone;
std::atomic<uint64_t> request;
std::atomic<uint64_t> taken_seq;  // sequence number of the request taken up last
std::atomic<SoundNextNote> next_slots[NUM_NEXT_SLOTS];

// The audio side's own state: only SOUND_Fill touches it.
struct Player {
    float table[SOUND_TABLE_MAX];
    int size;
    int pos;
    uint64_t frames_left;
    uint32_t tone;
    bool table_built;
    bool playing;
    SoundNextNote next;
};
static_assert(std::is_trivially_copyable_v<Player>);
Player player;

unsigned next_slot(SoundNextNote next)
{
    if (!next)
        return 0;
    for (int i = 0; i < NUM_NEXT_SLOTS; i++) {
        SoundNextNote expected = nullptr;
        if (next_slots[i].compare_exchange_strong(expected, next) || expected == next)
            return static_cast<unsigned>(i + 1);
    }
    return 0;  // table full: the note plays without chaining
}

void publish(bool start, unsigned duration_ms, SoundNextNote next)
{
    uint64_t fields = current_tone.load(std::memory_order_acquire);
    fields |= static_cast<uint64_t>(duration_ms < MS_MASK ? duration_ms : MS_MASK) << MS_SHIFT;
    fields |= static_cast<uint64_t>(next_slot(next)) << SLOT_SHIFT;
    fields |= static_cast<uint64_t>(start) << START_SHIFT;
    uint64_t old = request.load(std::memory_order_relaxed);
    uint64_t want;
    do {
        want = fields | ((request_seq(old) + 1) & SEQ_MASK) << SEQ_SHIFT;
    } while (!request.compare_exchange_weak(old, want, std::memory_order_release, std::memory_order_relaxed));
    HOST_SoundWake();
}

// Rebuilds the table for `tone` when it changed; the play position wraps
// into the new table.
void set_tone(uint32_t tone)
{
    if (player.table_built && tone == player.tone)
        return;
    player.tone = tone;
    player.table_built = true;
    player.size = SOUND_TableSize(tone_frequency(tone));
    const double scale = tone_is_silent(tone) ? 0.0 : tone_volume(tone) / 100.0;
    for (int i = 0; i < player.size; i++)
        player.table[i] = static_cast<float>(sin(TWO_PI * i / player.size) * scale);
    player.pos %= player.size;
}

void start_note(uint32_t tone, unsigned ms)
{
    set_tone(tone);
    player.frames_left = SOUND_FramesForMs(ms);
    player.playing = player.frames_left > 0;
    if (player.playing)
        HOST_SoundNoteStarted(tone_frequency(tone), tone_is_silent(tone) ? 0 : tone_volume(tone), ms);
}

// Takes up the latest request if it is new; true when it did.
bool take_request()
{
    uint64_t r = request.load(std::memory_order_acquire);
    if (request_seq(r) == taken_seq.load(std::memory_order_relaxed))
        return false;
    taken_seq.store(request_seq(r), std::memory_order_release);
    if (!(r >> START_SHIFT & 1)) {
        player.playing = false;
        return true;
    }
    unsigned slot = r >> SLOT_SHIFT & SLOT_MASK;
    player.next = slot ? next_slots[slot - 1].load(std::memory_order_relaxed) : nullptr;
    start_note(static_cast<uint32_t>(r & 0xFFFFFF), static_cast<unsigned>(r >> MS_SHIFT & MS_MASK));
    return true;
}

void end_note()
{
    if (take_request())  // a newer request replaces the tune
        return;
    uint16_t ms = player.next ? player.next() : 0;
    if (!ms) {
        player.playing = false;
        return;
    }
    start_note(current_tone.load(std::memory_order_acquire), ms);
    player.pos = 0;
}

}  // namespace

int SOUND_TableSize(unsigned frequency)
{
    if (frequency == 0 || frequency > MAX_FREQUENCY)
        return SOUND_TABLE_MAX;
    int size = static_cast<int>(SOUND_SAMPLE_RATE / frequency);
    return size < SOUND_TABLE_MIN ? SOUND_TABLE_MIN : size > SOUND_TABLE_MAX ? SOUND_TABLE_MAX : size;
}

bool SOUND_Fill(float *out, unsigned frames)
{
    take_request();
    for (unsigned i = 0; i < frames; i++) {
        float sample = 0;
        if (player.playing) {
            sample = player.table[player.pos];
            player.pos++;
            if (--player.frames_left == 0)
                end_note();
            if (player.pos >= player.size)
                player.pos -= player.size;
        }
        out[2 * i] = sample;
        out[2 * i + 1] = sample;
    }
    return player.playing;
}

bool SOUND_StartPending()
{
    uint64_t r = request.load(std::memory_order_acquire);
    return (r >> START_SHIFT & 1) && request_seq(r) != taken_seq.load(std::memory_order_acquire);
}

void SOUND_Init()
{
    enabled.store(false);
    player = Player{};
    current_tone.store(0);
    request.store(0);
    taken_seq.store(0);
    enabled.store(HOST_SoundOpen());
}

void SOUND_Shutdown()
{
    if (enabled.exchange(false))
        HOST_SoundClose();
}

void SOUND_SetFrequency(unsigned frequency, unsigned volume)
{
    current_tone.store(pack_tone(frequency, volume), std::memory_order_release);
}

void SOUND_Start(unsigned duration_ms, SoundNextNote next)
{
    if (enabled.load(std::memory_order_relaxed))
        publish(true, duration_ms, next);
}

void SOUND_StartWithoutVibrating(unsigned duration_ms, SoundNextNote next)
{
    SOUND_Start(duration_ms, next);
}

void SOUND_Stop()
{
    if (enabled.load(std::memory_order_relaxed))
        publish(false, 0, nullptr);
}
