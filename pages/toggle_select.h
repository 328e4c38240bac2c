// The toggle icon chooser of the layout editor: one icon per switch position.
#pragma once
#include <cstdint>

#include "gui/gui.h"

constexpr int TGLICO_MAX_POSITIONS = 3;
constexpr int TGLICO_SHOWN_ROWS = 4;  // icon rows of the list on the screen
constexpr int TGLICO_ROW_ICONS = 7;   // icons a row

struct ToggleSelectObjs {
    guiButton revert;
    guiLabel position[TGLICO_MAX_POSITIONS];
    guiLabel icon[TGLICO_MAX_POSITIONS];
    guiScrollable list;
    guiLabel choice[TGLICO_SHOWN_ROWS][TGLICO_ROW_ICONS];
    char title[16];
};

struct ToggleSelectMem {
    uint8_t element;                      // layout slot
    uint8_t saved[TGLICO_MAX_POSITIONS];  // its icons as they were, for "Revert"
    uint8_t position;                     // highlighted switch position
};

// Opens the chooser for layout slot `element` (nothing for an element
// without a switch source).
void TGLICO_Select(GuiObj *obj, unsigned element);
// The text of icon `icon`, into tempstring ("" for 0, no icon).
const char *TGLICO_font_cb(GuiObj *obj, const void *icon);
// How many icons the picture strips hold (read once).
unsigned TGLICO_IconCount();
