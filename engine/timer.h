// The model's four timers and the transmitter's inactivity alarm.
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

constexpr int TIMER_NAME_SIZE = 8;     // "Timer4"
constexpr int TIMER_STRING_SIZE = 12;  // "-596:31:23"
// A permanent timer above this many ms (just under 100 h) starts again at 0.
constexpr int32_t TIMER_PERMANENT_MAX = 359999899;

// Advances the timers to the current time, plays their alerts and applies
// the reset sources (main loop, every 100 ms).
void TIMER_Update();
// Resets all four timers from the model's records (after a model load).
void TIMER_Init();
void TIMER_Reset(unsigned timer);
// Starts or stops a timer that has no proportional rate.
void TIMER_StartStop(unsigned timer);
int32_t TIMER_GetValue(unsigned timer);
// Sets the current value of a permanent timer; ignored for other types.
void TIMER_SetValue(unsigned timer, int32_t ms);
// "MM:SS" or "HH:MM:SS", "-" in front of negative values, into `str`
// (TIMER_STRING_SIZE bytes).
const char *TIMER_SetString(char *str, int32_t ms);
// "Timer<n>" for timer n - 1, into `str` (TIMER_NAME_SIZE bytes).
const char *TIMER_Name(char *str, unsigned timer);
// "stopwatch", "stop-prop", "countdown", "cntdn-prop", "permanent"; null
// for any other type.
const char *TIMER_TypeName(unsigned type);
// The inactivity alarm: plays the shutdown tune every 2 s once the sticks
// and buttons have been left alone for "power_alarm" minutes.
void TIMER_Power();
