// Filled rectangles, optionally with a callback that draws over them.
#include "gui/gui_internal.h"

#include "display/lcd.h"

// Creates rectangles and draws them in two layers, first the fill or background, then whatever the
// optional callback adds; GUI_CreateRect is the same creation without a callback.
GuiObj *GUI_CreateRectCB(guiRect *rect, int32_t x, int32_t y, int32_t w, int32_t h, const LabelDesc *desc,
                         GuiRectCb draw_cb, const void *data)
{
    GUI_ClearRecord(rect);
    GuiObj *obj = &rect->header;
    obj->box = {x, y, w, h};
    obj->type = KIND_RECT;
    if (desc)
        rect->desc = *desc;
    rect->draw_cb = draw_cb;
    rect->data = data;
    connect_object(obj);
    return obj;
}

GuiObj *GUI_CreateRect(guiRect *rect, int32_t x, int32_t y, int32_t w, int32_t h, const LabelDesc *desc)
{
    return GUI_CreateRectCB(rect, x, y, w, h, desc, nullptr, nullptr);
}

// The callback runs last, since the fill would otherwise cover its drawing. It runs at each redraw
// and receives the data pointer given at creation.
void GUI_DrawRect(GuiObj *obj)
{
    auto *rect = GUI_Record<guiRect>(obj);
    const GuiBox &box = obj->box;
    if (rect->desc.style == LABEL_OUTLINE)
        GUI_DrawBackground(box.x, box.y, box.width, box.height);
    else
        GUI_FillRect(box.x, box.y, box.width, box.height, rect->desc.fill_color);
    // The outline is a stroke: nothing shows on the overlay.
    if (rect->draw_cb)
        rect->draw_cb(obj, rect->data);
}
