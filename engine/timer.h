// The model's four timers.
#pragma once
#include <cstdint>

enum TimerType : uint32_t {
    TIMER_STOPWATCH,
    TIMER_STOPWATCH_PROP,
    TIMER_COUNTDOWN,
    TIMER_COUNTDOWN_PROP,
    TIMER_PERMANENT,
    TIMER_LAST,
};

constexpr int TIMER_NAME_SIZE = 8;  // "Timer4"

void TIMER_Update();
// Resets all four timers from the model's records (after a model load).
void TIMER_Init();
void TIMER_Reset(unsigned timer);
int32_t TIMER_GetValue(unsigned timer);
// "Timer<n>" for timer n - 1, into `str` (TIMER_NAME_SIZE bytes).
const char *TIMER_Name(char *str, unsigned timer);
// "stopwatch", "stop-prop", "countdown", "cntdn-prop", "permanent"; null
// for any other type.
const char *TIMER_TypeName(unsigned type);
