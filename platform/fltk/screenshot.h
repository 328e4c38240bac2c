// The window's screenshot key: the screen image as a numbered PNG in the
// start directory, the same image the headless runner's `png` writes.
#pragma once

// Writes the next free screenshot-NNNN.png (0001..9999; an existing file is
// never overwritten). Returns the number written, or -1 on failure.
int SCREENSHOT_Save();
