// The emulated interrupt on Linux: a POSIX timer on CLOCK_MONOTONIC whose
// signal is delivered to the thread that started it (the main thread), so
// the handler pre-empts the main loop exactly as a hardware interrupt
// pre-empts a single-core firmware. The timer is one-shot, armed for the
// next deadline only, so an idle program is not woken every millisecond.
#pragma once
#include <cstdint>

uint32_t ITIMER_Millis();
// Creates the timer; `isr` first runs at `first_due_ms`. False on failure.
bool ITIMER_Start(void (*isr)(), uint32_t first_due_ms);
void ITIMER_Arm(uint32_t due_ms);
void ITIMER_Stop();
void ITIMER_Mask();
void ITIMER_Unmask();
// Count of handler runs (read by waits that poll for the next one).
uint32_t ITIMER_Runs();
