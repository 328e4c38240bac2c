// The buzzer: one audio stream that plays a tone table or silence.
#pragma once
#include <cstdint>

void SOUND_Init();
// Stops the stream before the process ends.
void SOUND_Shutdown();
// Tone of the next note: frequency in Hz (0 = silence), volume in percent.
void SOUND_SetFrequency(unsigned frequency, unsigned volume);
// Plays the tone for `msec` ms, then asks `next` for the next note's
// duration (null: one note). No vibration motor is fitted.
void SOUND_StartWithoutVibrating(unsigned msec, uint16_t (*next)());
