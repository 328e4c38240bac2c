// The buzzer: one audio stream that plays a tone table or silence.
//
// The requests below only publish what should sound next through lock-free
// atomics; the audio stream's callback (platform/sound_stream.h) takes them
// up. So the mixer's beep and the trims may call them from the interrupt:
// they never allocate, lock or do I/O.
#pragma once
#include <cstdint>

// Plays the next note of a tune: sets its tone and returns its length in
// ms, or 0 when the tune has ended. Runs on the audio side.
using SoundNextNote = uint16_t (*)();

// Opens the audio stream once; with no audio device sound stays off and
// every request is ignored.
void SOUND_Init();
// Closes the stream before the process ends.
void SOUND_Shutdown();

// Tone of the following notes: frequency in Hz (0, or above 22050, is
// silence), volume in percent (above 100 counts as 100).
void SOUND_SetFrequency(unsigned frequency, unsigned volume);
// Plays the current tone for `duration_ms` (0 ends at once), then asks
// `next` (may be null) for the following note. Replaces whatever plays.
void SOUND_Start(unsigned duration_ms, SoundNextNote next);
void SOUND_StartWithoutVibrating(unsigned duration_ms, SoundNextNote next);
// Silences the buzzer; the tune that played is dropped.
void SOUND_Stop();
