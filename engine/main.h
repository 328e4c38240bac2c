// The firmware's start-up, main loop and the work of the 5 ms tick.
#pragma once

// Runs the firmware: start-up, then the main loop; never returns.
[[noreturn]] void firmware_main();
void Init();
void EventLoop();
void VIDEO_Update();
// Saves what changed, as every power-off does: nothing once the battery is
// critical (it saved then) or before the configuration was loaded.
void save_for_power_off();
void TOUCH_Handler();
// The work of the 5 ms tick, run in interrupt context.
void medium_priority_cb();
