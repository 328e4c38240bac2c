// The headless backend's views of the screen: the text of the character
// cells and the pixel image as a PNG file.
#pragma once
#include <string>

// The 24 x 12 cells as text: a border line, twelve lines "|...|" of one
// UTF-8 character a cell, and the border again, each line ending in '\n'.
// A big-font character stands in its top-left cell; its other three cells
// show blank.
std::string SIM_ScreenText();
// Writes the 288 x 216 image as an RGB PNG; false on any error.
bool SIM_WritePng(const char *path);
