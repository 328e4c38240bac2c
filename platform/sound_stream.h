// The audio side of the buzzer, for the backends' output streams (and the
// tests of the callback): the request logic of platform/sound.h is turned
// into samples here. Not for firmware modules.
#pragma once
#include <cstdint>

constexpr unsigned SOUND_SAMPLE_RATE = 44100;
constexpr unsigned SOUND_CHANNELS = 2;
constexpr unsigned SOUND_FRAMES_PER_BUFFER = 64;
constexpr int SOUND_TABLE_MAX = 250;  // samples of the longest period (176.4 Hz)
constexpr int SOUND_TABLE_MIN = 2;    // shortest period (22050 Hz)

// Fills `frames` stereo frames (interleaved 32-bit float) from the current
// note, chaining to the next note when one ends. Requests published since
// the last call are taken up first (frames = 0 takes them up only).
// Returns false once nothing sounds any more: the rest of the buffer is
// silence and the stream may stop until the next start request. Audio side
// only: one caller at a time.
bool SOUND_Fill(float *out, unsigned frames);
// True while a start request waits for the audio side to take it up.
bool SOUND_StartPending();

// Samples of one period of `frequency`; a silent tone (0 Hz, or above
// 22050 Hz) keeps the longest table.
int SOUND_TableSize(unsigned frequency);
// Frames of a note of `ms` milliseconds.
constexpr uint64_t SOUND_FramesForMs(uint64_t ms)
{
    return ms * SOUND_SAMPLE_RATE / 1000;
}
