// The widget toolkit's screen handling.
#pragma once

void GUI_HandleButtons(unsigned enable);
void GUI_DrawScreen();
void GUI_RefreshScreen();
