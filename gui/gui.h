// The widget toolkit's screen handling.
#pragma once

#include <cstdint>

void GUI_HandleButtons(unsigned enable);
// A stick or switch moved: a focused source selector may take it.
void GUI_HandleInput(unsigned source, int32_t value);
void GUI_DrawScreen();
void GUI_RefreshScreen();
