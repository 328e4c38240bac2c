// The firmware's start-up, main loop and the work of the 5 ms tick.
#pragma once
#include <cstdint>

// Runs the firmware: start-up, then the main loop; never returns.
[[noreturn]] void MAIN_Run();
void Init();
void EventLoop();
void VIDEO_Update();
void TOUCH_Handler();
// The work of the 5 ms tick, run in interrupt context (MAIN_Run hands it to
// the clock).
void medium_priority_cb();
// Mixer passes the 5 ms tick has run since start-up (wraps).
uint32_t MAIN_TickMixerPasses();
