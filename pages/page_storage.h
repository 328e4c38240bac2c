// The storage the current page keeps its widgets and state in. Both areas
// are cleared at every page change, between the old page's exit routine and
// the new page's init routine; `gui_objs` also whenever a page rebuilds
// itself (PAGE_RemoveAllObjects). Each page owns one member of the unions.
#pragma once
#include <cstdint>
#include <type_traits>

#include "gui/gui.h"
#include "pages/main_config.h"
#include "pages/main_page.h"
#include "pages/menus.h"
#include "pages/reorder_list.h"
#include "pages/simple_pages.h"
#include "pages/toggle_select.h"

// The system dialog, ahead of the page's widgets: its record and its text
// live as long as the page's objects, and a page rebuild that removes it
// also forgets that it was shown.
struct SystemDialogObjs {
    guiDialog dialog;
    char text[160];  // the dialog's message; outlives every draw
    uint8_t shown;
};

struct GuiObjects {
    SystemDialogObjs dialog;
    union {
        MenuObjs menu;
        MainPageObjs mainpage;
        MainLayoutObjs mainlayout;
        ToggleSelectObjs toggle;
        ReorderListObjs reorder;
        SplashObjs splash;
        AboutObjs about;
        PlaceholderObjs placeholder;
    } u;
};

struct PageMemory {
    union {
        MenuMem menu;
        MainPageMem mainpage;
        MainLayoutMem mainlayout;
        ToggleSelectMem toggle;
        SplashMem splash;
    } u;
};

// Zero-filled records only: no constructors, nothing that a clear breaks.
static_assert(std::is_trivially_copyable_v<GuiObjects> && std::is_standard_layout_v<GuiObjects>);
static_assert(std::is_trivially_copyable_v<PageMemory> && std::is_standard_layout_v<PageMemory>);
static_assert(offsetof(GuiObjects, dialog) == 0);

extern GuiObjects gui_objs;
extern PageMemory pagemem;
