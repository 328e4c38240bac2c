// The layout editor ("Main page config"): each element's source, deleting
// elements, the toggle icons, the quick pages and loading a layout file.
#pragma once
#include <cstdint>

#include "config/model.h"
#include "gui/gui.h"

constexpr int MAINCFG_SHOWN_ROWS = 11;

struct MainLayoutRowObjs {
    union {
        guiLabel label;
        guiButton button;
    } name;
    guiTextSelect value;
    char name_text[12];
};

struct MainLayoutObjs {
    guiScrollable list;
    MainLayoutRowObjs row[MAINCFG_SHOWN_ROWS];
};

struct MainLayoutMem {
    uint8_t count;                     // elements in use
    uint8_t order[NUM_LAYOUT_ELEMS];   // slot of each element row, grouped by kind
    uint8_t number[NUM_LAYOUT_ELEMS];  // its number within its group, from 1
};

// The editor's list position, kept while other screens are shown.
void MAINCFG_SavePosition();
