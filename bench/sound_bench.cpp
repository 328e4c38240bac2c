// The buzzer's audio callback: one second of sound (44100 frames) in the
// stream's 64-frame buffers, a tune of 100 ms notes chained through the
// next-note function, so each second rebuilds ten tone tables.
#include <benchmark/benchmark.h>

#include "platform/sound.h"
#include "platform/sound_stream.h"

namespace {

unsigned note;

uint16_t next_tone()
{
    constexpr unsigned tones[] = {523, 659, 784, 1047, 880};
    SOUND_SetFrequency(tones[note++ % 5], 80);
    return 100;
}

void BM_SoundCallbackOneSecond(benchmark::State &state)
{
    SOUND_Init();
    SOUND_SetFrequency(440, 80);
    SOUND_Start(100, next_tone);
    float buffer[SOUND_FRAMES_PER_BUFFER * SOUND_CHANNELS];
    for (auto _ : state) {
        for (unsigned frames = 0; frames < SOUND_SAMPLE_RATE; frames += SOUND_FRAMES_PER_BUFFER)
            benchmark::DoNotOptimize(SOUND_Fill(buffer, SOUND_FRAMES_PER_BUFFER));
        benchmark::ClobberMemory();
    }
    SOUND_Stop();
    SOUND_Fill(buffer, 0);
}
BENCHMARK(BM_SoundCallbackOneSecond)->Unit(benchmark::kMicrosecond);

// The request path the interrupt takes for a beep.
void BM_SoundBeepRequest(benchmark::State &state)
{
    SOUND_Init();
    float buffer[2];
    for (auto _ : state) {
        SOUND_SetFrequency(3951, 70);
        SOUND_StartWithoutVibrating(100, nullptr);
    }
    SOUND_Stop();
    SOUND_Fill(buffer, 0);
}
BENCHMARK(BM_SoundBeepRequest);

}  // namespace
