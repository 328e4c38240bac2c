// The screen's pixel image as a PNG file, for both backends: the runner's
// `png` command and the window's screenshot key.
#pragma once

// Writes the 288 x 216 image as an RGB PNG; false on any error.
bool PNG_WriteScreen(const char *path);
