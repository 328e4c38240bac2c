#include "platform/sim/sound_capture.h"

#include <iterator>

#include "platform/host.h"
#include "platform/sim/sim.h"
#include "platform/sound_stream.h"

namespace {

// Filled from the interrupt as well (the beep), so fixed storage only.
constexpr unsigned NUM_EVENTS = 4096;
SimSoundEvent events[NUM_EVENTS];
unsigned first_event, num_events, lost_events;
SimTone last_tone;

bool stream_running;
uint64_t frames_played;  // since the stream began to run
uint32_t stream_start_ms;

void record(const SimSoundEvent &ev)
{
    if (num_events == NUM_EVENTS) {
        first_event = (first_event + 1) % NUM_EVENTS;
        num_events--;
        lost_events++;
    }
    events[(first_event + num_events) % NUM_EVENTS] = ev;
    num_events++;
}

}  // namespace

bool HOST_SoundOpen()
{
    stream_running = false;
    num_events = first_event = lost_events = 0;
    last_tone = SimTone{};
    return true;
}

void HOST_SoundWake()
{
    // The audio side takes the request up at once, so that the note
    // starts at the virtual millisecond it was asked for.
    float none[2];
    if (!stream_running && SOUND_StartPending()) {
        stream_running = true;
        frames_played = 0;
        stream_start_ms = SIM_Elapsed();
    }
    if (stream_running)
        stream_running = SOUND_Fill(none, 0);
}

void HOST_SoundClose()
{
    stream_running = false;
}

void HOST_SoundTuneStarted(const char *name)
{
    record({SIM_Elapsed(), name, 0, 0, 0});
}

void HOST_SoundNoteStarted(unsigned frequency, unsigned volume, unsigned duration_ms)
{
    record({SIM_Elapsed(), nullptr, frequency, volume, duration_ms});
    last_tone = {frequency, volume, duration_ms, last_tone.starts + 1};
}

void SIM_SoundReset()
{
    stream_running = false;
}

void SIM_SoundStep()
{
    if (!stream_running)
        return;
    // 44.1 frames a millisecond: the count since the start keeps the
    // fraction.
    static float buffer[2 * (SOUND_SAMPLE_RATE / 1000 + 1)];
    constexpr uint64_t CAPACITY = std::size(buffer) / SOUND_CHANNELS;
    uint64_t due = SOUND_FramesForMs(SIM_Elapsed() - stream_start_ms);
    uint64_t frames = due - frames_played;
    frames_played = due;
    stream_running = SOUND_Fill(buffer, static_cast<unsigned>(frames < CAPACITY ? frames : CAPACITY));
}

unsigned SIM_SoundTakeEvents(void (*sink)(const SimSoundEvent &ev, void *user), void *user)
{
    for (unsigned i = 0; i < num_events; i++)
        sink(events[(first_event + i) % NUM_EVENTS], user);
    unsigned lost = lost_events;
    num_events = first_event = lost_events = 0;
    return lost;
}

SimTone SIM_LastTone()
{
    return last_tone;
}
