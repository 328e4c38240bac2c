// The emulated interrupt on Linux: a POSIX timer on CLOCK_MONOTONIC whose
// signal is delivered to the thread that started it (the main thread), so
// the handler pre-empts the main loop exactly as a hardware interrupt
// pre-empts a single-core firmware. A repeating timer keeps the 5 ms tick
// and a one-shot timer serves the deadlines between its expiries, so an
// idle program is not woken every millisecond.
#pragma once
#include <cstdint>

uint32_t ITIMER_Millis();
// Creates the timers; `isr` first runs at `first_due_ms`. False on failure.
bool ITIMER_Start(void (*isr)(), uint32_t first_due_ms);
// The next run at `due_ms`; the tick timer kept on the phase of `tick_ms`.
void ITIMER_Arm(uint32_t due_ms, uint32_t tick_ms);
void ITIMER_Stop();
void ITIMER_Mask();
void ITIMER_Unmask();
// Count of handler runs (read by waits that poll for the next one).
uint32_t ITIMER_Runs();
// Expiries the kernel merged into later signals (the timers' overruns), in
// all and at the last signal.
uint32_t ITIMER_Missed();
uint32_t ITIMER_LastOverrun();
