// The buzzer: one audio stream that plays a tone table or silence.
#pragma once
#include <cstdint>

// Plays the next note of a tune: sets its tone and returns its length in
// ms, or 0 when the tune has ended.
using SoundNextNote = uint16_t (*)();

void SOUND_Init();
// Stops the stream before the process ends.
void SOUND_Shutdown();

// Tone of the following notes: frequency in Hz (0 = silence), volume in
// percent 0..100. Safe to call from the interrupt.
void SOUND_SetFrequency(unsigned frequency, unsigned volume);
// Plays the current tone for `duration_ms`, then asks `next` (may be null)
// for the following note. Safe to call from the interrupt.
void SOUND_Start(unsigned duration_ms, SoundNextNote next);
void SOUND_StartWithoutVibrating(unsigned duration_ms, SoundNextNote next);
void SOUND_Stop();

// The audio path is not built yet: the operations only remember the last
// request, so that the code that plays tones can be checked.
struct SoundRequest {
    unsigned frequency;
    unsigned volume;
    unsigned duration_ms;
    unsigned starts;  // number of SOUND_Start calls so far
};
const volatile SoundRequest &SOUND_LastRequest();
