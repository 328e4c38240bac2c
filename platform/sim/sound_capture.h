// The headless backend's buzzer: the audio side runs on virtual time (one
// millisecond's frames at every step) and what it plays is recorded.
#pragma once
#include <cstdint>

struct SimSoundEvent {
    uint32_t at_ms;    // virtual ms since boot
    const char *tune;  // section name of a MUSIC_Play, null for a note
    unsigned frequency, volume, duration_ms;
};

// Stops the stream (SIM_Reset: virtual time starts again).
void SIM_SoundReset();
// Plays the frames of the millisecond that has just begun (SIM_Step).
void SIM_SoundStep();
// Hands the events recorded since the last call to `sink`, oldest first,
// and forgets them; returns how many older ones were lost to a full record.
unsigned SIM_SoundTakeEvents(void (*sink)(const SimSoundEvent &ev, void *user), void *user);

// The note started last and the number of notes started so far.
struct SimTone {
    unsigned frequency, volume, duration_ms;
    unsigned starts;
};
SimTone SIM_LastTone();
