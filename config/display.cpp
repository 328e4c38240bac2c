#include "config/display.h"

#include <cstring>

DisplayRecord Display;

void CONFIG_ReadDisplay()
{
    // The theme file is read once the INI reader is in.
    memset(&Display, 0, sizeof(Display));
    Display.Default.font = 7;
    Display.Default.font_color = 0xFFFF;
}
