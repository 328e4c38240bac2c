// Pages still to be built: each shows its title and a note, and Exit goes
// back to the menu it was opened from. A page's own file replaces its
// group below (the groups stand apart so that each can go on its own).
#include "config/display.h"
#include "display/lcd.h"
#include "gui/gui.h"
#include "pages/page_storage.h"
#include "pages/pages.h"
#include "pages/simple_pages.h"

namespace {

// Argument -1 keeps the menu flag set when the entry was pressed: after Reverse it is 0x01 and the
// model menu opens, after USB it is 0x00 and the main menu opens.
unsigned placeholder_keys(uint32_t buttons, uint8_t flags, void *)
{
    if (flags & BUTTON_RELEASE)
        return 1;
    if (!(buttons & BUTTON_Mask(BUT_EXIT)))
        return 0;
    PAGE_ChangeByID(PAGEID_MENU, -1);
    return 1;
}

void show_placeholder(const char *title)
{
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(title);
    PAGE_SetActionCB(placeholder_keys);
    GUI_CreateLabelBox(&PAGE_Objs<PlaceholderObjs>().note, 0, 5, LCD_COLUMNS, 1, &Display.Default, nullptr,
                       nullptr, "Not available yet");
}

}  // namespace

// ---------------------------------------------------------------------------
// Model setup pages: placeholders until their files come.
void PAGE_ModelInit(int8_t)
{
    show_placeholder(PAGE_GetName(PAGEID_MODEL));
}
void PAGE_ModelEvent() {}
void PAGE_ModelExit() {}
void PAGE_VideoSetupInit(int8_t)
{
    show_placeholder(PAGE_GetName(PAGEID_VIDEOCFG));
}

// ---------------------------------------------------------------------------
// The layout loader of the file chooser: Exit goes back to the layout editor.
namespace {
// Calls the editor's init directly instead of changing pages, so no exit routine runs and pagemem
// keeps its contents.
unsigned loader_keys(uint32_t buttons, uint8_t flags, void *)
{
    if (flags & BUTTON_RELEASE)
        return 1;
    if (!(buttons & BUTTON_Mask(BUT_EXIT)))
        return 0;
    PAGE_MainLayoutInit(-1);
    return 1;
}
}  // namespace

// The loader has no page id and leaves cur_page alone, so the 100 ms and exit routines remain
// those of the page that opened it.
void PAGE_LoadLayoutInit()
{
    show_placeholder("Load layout");
    // Must follow show_placeholder, which installs placeholder_keys; in the other order Exit would
    // lead to the menu.
    PAGE_SetActionCB(loader_keys);
}
