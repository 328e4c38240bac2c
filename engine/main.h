// The firmware's start-up, main loop and the work of the 5 ms tick.
#pragma once

// Runs the firmware: start-up, then the main loop; never returns.
[[noreturn]] void MAIN_Run();
void Init();
void EventLoop();
void VIDEO_Update();
void TOUCH_Handler();
// The work of the 5 ms tick, run in interrupt context.
void medium_priority_cb();
