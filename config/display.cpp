#include "config/display.h"

#include <cstring>

DisplayRecord Display;

void CONFIG_ReadDisplay()
{
    // Built-in defaults until the theme reader arrives: the normal font in
    // white everywhere.
    memset(&Display, 0, sizeof(Display));
    LabelDesc *styles = &Display.Default;
    for (int i = 0; i < NUM_LABEL_STYLES; i++)
        styles[i] = {1, 0, 0xFFFF, 0, 0};
}
