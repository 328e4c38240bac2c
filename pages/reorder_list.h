// The reorder list of the mixer pages (PAGE_ShowReorderList in pages.h).
#pragma once
#include <cstdint>

#include "gui/gui.h"

struct ReorderListObjs {
    guiButton up, down, copy, add, remove, save;
    guiTextSelect target;
    guiListbox list;
};
