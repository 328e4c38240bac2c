// About: where the project lives and the firmware version.
#include "config/display.h"
#include "display/lcd.h"
#include "gui/gui.h"
#include "pages/page_storage.h"
#include "pages/pages.h"
#include "pages/simple_pages.h"

// Shows a fixed page of text labels built once by PAGE_AboutInit, with about_keys as its only way
// back to the menu.
static_assert(std::is_trivially_copyable_v<AboutObjs>);

namespace {

constexpr const char *WEB_ADDRESS = "tavrolin.example.org";

AboutObjs &objs = PAGE_Objs<AboutObjs>();

unsigned about_keys(uint32_t buttons, uint8_t flags, void *)
{
    // Leaves on a press or long press of EXIT, never on an event flagged as a release.
    if ((buttons & BUTTON_Mask(BUT_EXIT)) && (flags & (BUTTON_PRESS | BUTTON_LONGPRESS)) &&
        !(flags & BUTTON_RELEASE))
        PAGE_ChangeByID(PAGEID_MENU, -1);
    return 1;
}

}  // namespace

void PAGE_AboutInit(int8_t)
{
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader("About Tavrolin");
    PAGE_SetActionCB(about_keys);
    GUI_CreateLabelBox(&objs.web, 0, 1, LCD_COLUMNS, 1, &Display.Default, nullptr, nullptr, WEB_ADDRESS);
    GUI_CreateLabelBox(&objs.version_title, 0, 4, LCD_COLUMNS, 1, &Display.Default, nullptr, nullptr,
                       "Tavrolin FW version:");
    // The split must run before the two version labels, which show its two parts. The head is
    // stored in objs rather than on the stack, so it outlives this function.
    const char *rest = PAGE_SplitVersion(objs.version_head, sizeof objs.version_head);
    GUI_CreateLabelBox(&objs.version[0], 0, 5, LCD_COLUMNS, 1, &Display.micro, nullptr, nullptr,
                       objs.version_head);
    GUI_CreateLabelBox(&objs.version[1], 0, 6, LCD_COLUMNS, 1, &Display.micro, nullptr, nullptr, rest);
}
