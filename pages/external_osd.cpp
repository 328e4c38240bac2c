// External OSD: the screen is left empty for the video overlay.
#include "gui/gui.h"
#include "pages/pages.h"

namespace {

// Exit leaves like on every utility page; without a callback of its own the
// previous page's would act on storage that is cleared.
unsigned osd_keys(uint32_t buttons, uint8_t flags, void *)
{
    if (!(buttons & BUTTON_Mask(BUT_EXIT)))
        return 0;
    if ((flags & (BUTTON_PRESS | BUTTON_LONGPRESS)) && !(flags & BUTTON_RELEASE))
        PAGE_ChangeByID(PAGEID_MENU, -1);
    return 1;
}

}  // namespace

void PAGE_ExternalOSDInit(int8_t)
{
    PAGE_RemoveAllObjects();
    PAGE_SetActionCB(osd_keys);
}
