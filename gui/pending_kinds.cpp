// Stand-ins for the routines of scrollable regions, scrollbars, list boxes,
// the keyboard and dialogs that the toolkit's dispatch table and selection
// name, until their own files (scrollable.cpp, scrollbar.cpp, listbox.cpp,
// keyboard.cpp, dialog.cpp) define them. Delete this file then.
#include "gui/gui.h"

void GUI_DrawScrollable(GuiObj *) {}
void GUI_DetachScrollable(GuiObj *) {}
GuiObj *GUI_FindScrollableParent(GuiObj *)
{
    return nullptr;
}
GuiObj *GUI_ScrollableGetNextSelectable(GuiObj *obj, GuiObj *current)
{
    return current ? nullptr : obj;
}
GuiObj *GUI_ScrollableGetPrevSelectable(GuiObj *obj, GuiObj *current)
{
    return current ? nullptr : obj;
}

void GUI_DrawScrollbar(GuiObj *) {}
unsigned GUI_TouchScrollbar(GuiObj *, const GuiPoint *, int8_t)
{
    return 0;
}
void GUI_DetachScrollbar(GuiObj *) {}

void GUI_DrawListbox(GuiObj *, uint8_t) {}
unsigned GUI_TouchListbox(GuiObj *, const GuiPoint *, int8_t)
{
    return 0;
}
void GUI_DetachListbox(GuiObj *) {}

void GUI_DrawKeyboard(GuiObj *) {}
unsigned GUI_TouchKeyboard(GuiObj *, const GuiPoint *, int8_t)
{
    return 0;
}
void GUI_DetachKeyboard(GuiObj *) {}

void GUI_DrawDialog(GuiObj *) {}
void GUI_DialogDrawBackground(int32_t x, int32_t y, int32_t w, int32_t h)
{
    GUI_FillRect(x, y, w, h, 0);
}
void DialogClose(GuiObj *obj, uint8_t result)
{
    auto *dialog = GUI_Record<guiDialog>(obj);
    GuiDialogResultCb result_cb = dialog->result_cb;
    void *data = dialog->string_cb ? dialog->data : nullptr;
    GuiObj *restore = previous_selected_obj;
    GUI_RemoveObj(obj);
    if (result_cb)
        result_cb(result, data);
    if (restore)
        GUI_SetSelected(restore);
}
