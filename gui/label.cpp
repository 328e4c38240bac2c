// Labels: fixed or computed text in a box, optionally pressable; and the
// text drawing that buttons and selectors share.
#include "gui/gui_internal.h"

#include <cstring>

#include "display/lcd.h"

namespace {

// Creates, draws and presses labels, and lends its text drawing to other widgets through
// GUI_DrawLabelHelper. Creation settles style and font in the record's own descriptor, then links
// the object. GUI_DrawLabel later reads that descriptor and fetches the text afresh, so a string
// callback may return something different at each redraw. GUI_SetLabelDesc changes the look of the
// widget kinds listed in desc_of and leaves others alone.
const char *label_text(GuiObj *obj)
{
    auto *label = GUI_Record<guiLabel>(obj);
    const char *text =
        label->string_cb ? label->string_cb(obj, label->data) : static_cast<const char *>(label->data);
    return text ? text : "";
}

// The descriptor of a widget that has one.
LabelDesc *desc_of(GuiObj *obj)
{
    switch (obj->type) {
    case KIND_LABEL: return &GUI_Record<guiLabel>(obj)->desc;
    case KIND_BUTTON: return &GUI_Record<guiButton>(obj)->desc;
    case KIND_RECT: return &GUI_Record<guiRect>(obj)->desc;
    case KIND_TEXTSELECT: return &GUI_Record<guiTextSelect>(obj)->desc;
    case KIND_LISTBOX: return &GUI_Record<guiListbox>(obj)->desc;
    default: return nullptr;
    }
}

}  // namespace

GuiObj *GUI_CreateLabelBox(guiLabel *label, int32_t x, int32_t y, int32_t w, int32_t h, const LabelDesc *desc,
                           GuiStringCb string_cb, GuiPressTypeCb press_cb, const void *data)
{
    GUI_ClearRecord(label);
    GuiObj *obj = &label->header;
    obj->box = {x, y, w, h};
    obj->type = KIND_LABEL;
    if (press_cb)
        obj->flags |= OBJ_SELECTABLE;
    if (desc)
        label->desc = *desc;
    // With no fixed size on one of the axes there is no set box to fill or frame, so the style
    // falls back to LABEL_NO_BOX; the underline style is kept.
    if ((w == 0 || h == 0) && label->desc.style != LABEL_UNDERLINE)
        label->desc.style = LABEL_NO_BOX;
    if (label->desc.font == 0)
        label->desc.font = Display.Default.font;
    label->string_cb = string_cb;
    label->press_cb = press_cb;
    label->data = data;
    connect_object(obj);
    return obj;
}

void GUI_DrawLabel(GuiObj *obj)
{
    auto *label = GUI_Record<guiLabel>(obj);
    LCD_SetFont(label->desc.font);
    const GuiBox &box = obj->box;
    GUI_DrawLabelHelper(box.x, box.y, box.width, box.height, label_text(obj), &label->desc,
                        obj == objSELECTED);
}

void GUI_DrawLabelHelper(int32_t x, int32_t y, int32_t w, int32_t h, const char *text, const LabelDesc *desc,
                         bool selected)
{
    if (!text)
        text = "";
    uint16_t text_w, text_h, char_w, char_h;
    LCD_GetStringDimensions(text, &text_w, &text_h);
    LCD_GetCharDimensions('A', &char_w, &char_h);
    // One extra cell makes room for the marker: with 6-pixel characters and a 30-pixel text the
    // automatic width is 36, so the background drawn after deselection also covers the end of the
    // text that stood shifted right.
    text_w = static_cast<uint16_t>(text_w + char_w);
    if (w == 0)
        w = text_w;
    if (h == 0)
        h = text_h;
    uint32_t style = desc ? desc->style : LABEL_NO_BOX;
    // LABEL_INVERTED shows the marker even when not selected; LABEL_FILL never shows it.
    if (style == LABEL_INVERTED || (style != LABEL_FILL && selected)) {
        // The selection marker, in the cell before the text.
        LCD_PrintStringXY(x, y, "]");
        x += char_w;
    } else {
        GUI_DrawBackground(x, y, w, h);
    }
    LCD_PrintStringXY(x, y, text);
}

unsigned GUI_TouchLabel(GuiObj *obj, const GuiPoint *, int8_t press_type)
{
    auto *label = GUI_Record<guiLabel>(obj);
    if (label->press_cb)
        label->press_cb(obj, press_type, label->data);
    return 1;
}

void GUI_SetLabelDesc(GuiObj *obj, const LabelDesc *desc)
{
    LabelDesc *own = desc_of(obj);
    if (!own || !desc)
        return;
    LabelDesc copy = *desc;
    // An identical descriptor causes no redraw, so setting the same look repeatedly costs little.
    if (std::memcmp(own, &copy, sizeof(LabelDesc)) == 0)
        return;
    *own = copy;
    _GUI_Redraw(obj);
}
