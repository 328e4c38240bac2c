// The emulator window: screen image, input and channel fields, key map.
#pragma once

// Builds the window and its fields once, at start-up.
void WINDOW_Build();
// Shows the new screen image.
void WINDOW_ScreenChanged();
// Number of window events handled so far (PWR_Sleep returns after one).
unsigned WINDOW_EventsHandled();
