// The menu page: the main menu and the model and transmitter menus.
#pragma once
#include <cstdint>

#include "gui/gui.h"

constexpr int MENU_SHOWN_ROWS = 11;  // rows of the list on the screen

struct MenuObjs {
    guiScrollable list;
    guiLabel number[MENU_SHOWN_ROWS];
    guiLabel name[MENU_SHOWN_ROWS];
    char number_text[MENU_SHOWN_ROWS][4];  // "15."; must outlive every draw of its row
};

struct MenuMem {
    uint16_t *position;  // the saved list position of the menu shown
};

// Every menu opens at its first entry again (start-up).
void PAGE_MenuResetPositions();
