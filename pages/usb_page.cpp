// USB: Enter turns the USB drive on, after saving the model; the next
// press and release of Enter turns it off again, and the model is read back
// from its file, which the computer may have changed.
#include "config/display.h"
#include "config/model_file.h"
#include "config/tx.h"
#include "display/lcd.h"
#include "engine/misc.h"
#include "engine/mixer.h"
#include "engine/model_load.h"
#include "gui/gui.h"
#include "pages/page_storage.h"
#include "pages/pages.h"
#include "platform/printf.h"
#include "platform/stubs.h"
#include "protocol/protocol.h"

namespace {

struct UsbObjs {
    guiLabel text;
};

struct UsbMem {
    struct button_action enter;  // the Enter handler, ahead of every other
    char text[48];
};

static_assert(std::is_trivially_copyable_v<UsbObjs> && std::is_trivially_copyable_v<UsbMem>);

UsbObjs &objs = PAGE_Objs<UsbObjs>();
UsbMem &mem = PAGE_Mem<UsbMem>();

unsigned usb_page_keys(uint32_t buttons, uint8_t flags, void *)
{
    if ((buttons & BUTTON_Mask(BUT_EXIT)) && !(flags & BUTTON_RELEASE))
        PAGE_ChangeByID(PAGEID_MENU, 0);
    return buttons & BUTTON_Mask(BUT_EXIT) ? 1 : 0;
}

void show_page(bool on)
{
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(PAGE_GetName(PAGEID_USB));
    PAGE_SetActionCB(usb_page_keys);
    tfp_snprintf(mem.text, sizeof mem.text, "%s %s", "Press ENT to turn \nUSB drive", on ? "Off" : "On");
    GUI_CreateLabelBox(&objs.text, 0, 3, LCD_COLUMNS, 9, &Display.Default, nullptr, nullptr, mem.text);
}

// The model read back as a model load reads it: the protocol stopped first,
// so that its handler is never swapped under its running timer, then the
// mixer run once over the new model and the protocol started again.
void reload_model()
{
    PROTOCOL_DeInit();
    CONFIG_ReadModel(CONFIG_GetCurrentModel());
    MIXER_Init();
    MIXER_CalcChannels();
    PROTOCOL_Init(0);
}

unsigned usb_enter(uint32_t, uint8_t flags, void *)
{
    if (!(flags & BUTTON_RELEASE))
        return 1;
    show_page(true);
    GUI_RefreshScreen();
    CONFIG_SaveModelIfNeeded();
    USB_Enable(0, 1);
    // Nothing else runs while the drive is on: a press and release of Enter ends it.
    wait_release();
    wait_press();
    wait_release();
    USB_Disable();
    reload_model();
    show_page(false);
    return 1;
}

}  // namespace

void PAGE_USBInit(int8_t)
{
    PAGE_SetModal(0);
    show_page(false);
    BUTTON_RegisterCallback(&mem.enter, BUTTON_Mask(BUT_ENTER),
                            BUTTON_PRESS | BUTTON_RELEASE | BUTTON_PRIORITY, usb_enter, nullptr);
}

void PAGE_USBEvent() {}

void PAGE_USBExit()
{
    BUTTON_UnregisterCallback(&mem.enter);
}
