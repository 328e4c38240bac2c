// The emulated clock: millisecond count, the 5 ms and 100 ms ticks and the
// one-shot protocol timer, all run from the emulated interrupt.
#pragma once
#include <atomic>
#include <cstdint>

enum {
    MEDIUM_PRIORITY = 0,  // 5 ms tick: the mixer pass
    LOW_PRIORITY = 1,     // 100 ms tick: the main loop's slow group
    TIMER_SOON = 2,       // the protocol callback
};
enum {
    MEDIUM_PRIORITY_MSK = 1 << MEDIUM_PRIORITY,
    LOW_PRIORITY_MSK = 1 << LOW_PRIORITY,
    TIMER_ENABLE_MSK = 1 << TIMER_SOON,
};

extern uint32_t msec_cbtime[3];
extern uint8_t timer_enable;
extern uint16_t (*timer_callback)(void);
// Raised from interrupt context, cleared by the main loop.
extern std::atomic<uint8_t> priority_ready;

void CLOCK_Init();
uint32_t CLOCK_getms();
void CLOCK_SetMsecCallback(int index, uint32_t period_ms);
void CLOCK_ClearMsecCallback(int index);
void CLOCK_StartTimer(uint16_t delay_ms, uint16_t (*cb)(void));
void CLOCK_StopTimer();
void CLOCK_StartWatchdog();
void CLOCK_ResetWatchdog();
// Sleeps until the next run of the interrupt (for busy-waits).
void CLOCK_WaitTick();

// True when `deadline` has been reached at `now`, across the 32-bit wrap.
constexpr bool CLOCK_IsDue(uint32_t now, uint32_t deadline)
{
    return static_cast<int32_t>(now - deadline) >= 0;
}

// The emulated interrupt body, run once per expiry.
void ALARMhandler();

void PWR_Init();
void PWR_Sleep();
int PWR_CheckPowerSwitch();
// The exit status of a power-off whose save failed (the old files stay).
constexpr int PWR_EXIT_SAVE_FAILED = 3;
// Powers off with the exit status `status` (0, or PWR_EXIT_SAVE_FAILED).
[[noreturn]] void PWR_Shutdown(int status = 0);
