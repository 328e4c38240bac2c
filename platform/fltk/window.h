// The emulator window: screen image, input and channel fields, key map.
#pragma once

void window_build();
void window_screen_changed();
// Number of window events handled so far (PWR_Sleep returns after one).
unsigned window_events_handled();
