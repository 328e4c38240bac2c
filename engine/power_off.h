// The save every power-off makes, for the waits that can power off.
#pragma once

// Saves what changed, as every power-off does: the page's range test ends,
// then the model and tx.ini are saved when they changed; nothing once the
// battery is critical (it saved then) or before the configuration was
// loaded. Defined by the main loop (engine/main.cpp). Returns the exit
// status of the power-off: 0, or PWR_EXIT_SAVE_FAILED when a save failed.
int MAIN_SaveForPowerOff();
