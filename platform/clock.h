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

// Deadlines of the three, indexed as above (ms, wrap-safe).
extern uint32_t msec_cbtime[3];
// The enabled ones, as the masks above.
extern uint8_t timer_enable;
// The protocol callback; returns the ms to its next run, 0 to stop.
extern uint16_t (*timer_callback)(void);
// Raised from interrupt context, cleared by the main loop.
extern std::atomic<uint8_t> priority_ready;

// Starts the emulated interrupt (first expiry after 100 ms) with every tick
// and the protocol timer stopped; exits when the host has no timer.
void CLOCK_Init();
// Milliseconds since start-up.
uint32_t CLOCK_getms();
// The work the 5 ms tick runs in interrupt context (the main program hands
// over its mixer pass); the tick asserts that there is one.
void CLOCK_SetMediumPriorityWork(void (*work)());
// Starts tick `index` (MEDIUM_PRIORITY or LOW_PRIORITY), first due after
// `period_ms`; each expiry raises its bit in priority_ready.
void CLOCK_SetMsecCallback(int index, uint32_t period_ms);
// Stops tick `index`.
void CLOCK_ClearMsecCallback(int index);
// Runs `cb` after `delay_ms` in interrupt context, then again after each
// delay it returns until it returns 0 or the timer is stopped.
void CLOCK_StartTimer(uint16_t delay_ms, uint16_t (*cb)(void));
// Stops the protocol timer.
void CLOCK_StopTimer();
// The watchdog: nothing to start on this hardware.
void CLOCK_StartWatchdog();
// Called by every long loop; the first call after the window's start also
// takes the stick positions the window shows.
void CLOCK_ResetWatchdog();
// Sleeps until the next run of the interrupt (for busy-waits).
void CLOCK_WaitTick();

// True when `deadline` has been reached at `now`, across the 32-bit wrap.
constexpr bool CLOCK_IsDue(uint32_t now, uint32_t deadline)
{
    return static_cast<int32_t>(now - deadline) >= 0;
}

// The emulated interrupt body, run once per expiry: the protocol callback,
// the 5 ms work, the tick flags, then the next expiry armed.
void ALARMhandler();

// Power: nothing to set up; the main loop's idle wait (until 0.1 s passed
// or a window event was handled); the power switch (1 when it asks to
// power off); the end of the program.
void PWR_Init();
void PWR_Sleep();
int PWR_CheckPowerSwitch();
// The exit status of a power-off whose save failed (the old files stay).
constexpr int PWR_EXIT_SAVE_FAILED = 3;
// Powers off with the exit status `status` (0, or PWR_EXIT_SAVE_FAILED).
[[noreturn]] void PWR_Shutdown(int status = 0);
