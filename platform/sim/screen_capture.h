// The headless backend's text view of the screen (its image as a PNG file is
// platform/png.h).
#pragma once
#include <string>

// The 24 x 12 cells as text: a border line, twelve lines "|...|" of one
// UTF-8 character a cell, and the border again, each line ending in '\n'.
// A big-font character stands in its top-left cell; its other three cells
// show blank.
std::string SIM_ScreenText();
