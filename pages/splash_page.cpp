// The welcome page shown at start-up: the name and the version, until the
// transmitter's splash delay has passed or a key is pressed.
#include "config/display.h"
#include "config/tx.h"
#include "gui/gui.h"
#include "pages/page_storage.h"
#include "pages/pages.h"
#include "pages/simple_pages.h"
#include "platform/clock.h"

static_assert(std::is_trivially_copyable_v<SplashObjs> && std::is_trivially_copyable_v<SplashMem>);

namespace {

constexpr uint32_t SPLASH_DELAY_UNIT_MS = 100;  // splash_delay counts tenths of a second

SplashObjs &objs = PAGE_Objs<SplashObjs>();
SplashMem &mem = PAGE_Mem<SplashMem>();

unsigned splash_keys(uint32_t, uint8_t, void *)
{
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    return 1;
}

}  // namespace

void PAGE_SplashInit(int8_t)
{
    if (Transmitter.splash_delay == 0) {
        PAGE_ChangeByID(PAGEID_MAIN, 0);
        return;
    }
    PAGE_RemoveAllObjects();
    PAGE_SetActionCB(splash_keys);
    GUI_CreateLabelBox(&objs.name, 3, 4, 0, 0, &Display.modelname, nullptr, nullptr, "Tavrolin");
    const char *rest = PAGE_SplitVersion(objs.version_head, sizeof objs.version_head);
    GUI_CreateLabelBox(&objs.version[0], 0, 7, 0, 0, &Display.Default, nullptr, nullptr, objs.version_head);
    GUI_CreateLabelBox(&objs.version[1], 0, 8, 0, 0, &Display.Default, nullptr, nullptr, rest);
}

void PAGE_SplashEvent()
{
    // A dialog open at start-up (safety, missing module) keeps the page.
    if (GUI_IsModal())
        return;
    uint32_t now = CLOCK_getms();
    if (mem.deadline == 0) {
        mem.deadline = now + Transmitter.splash_delay * SPLASH_DELAY_UNIT_MS;
        if (mem.deadline == 0)
            mem.deadline = 1;
        return;
    }
    if (static_cast<int32_t>(now - mem.deadline) >= 0)
        PAGE_ChangeByID(PAGEID_MAIN, 0);
}

void PAGE_SplashExit() {}
