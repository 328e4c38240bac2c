#include "gui/gui.h"

#include "platform/emu.h"

void GUI_HandleButtons(unsigned) {}

void GUI_HandleInput(unsigned, int32_t) {}

void GUI_DrawScreen()
{
    LCD_ForceUpdate();
}

void GUI_RefreshScreen()
{
    LCD_ForceUpdate();
}
