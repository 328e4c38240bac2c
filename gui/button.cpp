// Buttons and icons: text (or an icon's picture) that Enter presses; the
// callback runs on the release.
#include "gui/gui_internal.h"

#include <algorithm>

#include "display/lcd.h"

namespace {

const char *button_text(GuiObj *obj)
{
    auto *button = GUI_Record<guiButton>(obj);
    const char *text =
        button->string_cb ? button->string_cb(obj, button->data) : static_cast<const char *>(button->data);
    return text ? text : "";
}

const ImageMap *map_of(uint8_t type)
{
    return &image_map[type < NUM_BUTTON_TYPES ? type : uint8_t{BUTTON_TYPE_PLAIN}];
}

GuiObj *create_button(guiButton *button, int32_t x, int32_t y, const ImageMap *image, GuiStringCb string_cb,
                      GuiButtonCb press_cb, const void *data)
{
    GUI_ClearRecord(button);
    GuiObj *obj = &button->header;
    obj->box = {x, y, image ? image->width : 0, image ? image->height : 0};
    obj->type = KIND_BUTTON;
    obj->flags |= OBJ_TRANSPARENT | OBJ_SELECTABLE;
    button->image = image;
    button->desc.font = Display.Default.font;
    button->string_cb = string_cb;
    button->press_cb = press_cb;
    button->data = data;
    button->enable = 1;
    connect_object(obj);
    return obj;
}

}  // namespace

GuiObj *GUI_CreateButton(guiButton *button, int32_t x, int32_t y, uint8_t type, GuiStringCb string_cb,
                         GuiButtonCb press_cb, const void *data)
{
    return create_button(button, x, y, map_of(type), string_cb, press_cb, data);
}

GuiObj *GUI_CreateButtonPlateText(guiButton *button, int32_t x, int32_t y, int32_t w, int32_t h,
                                  const LabelDesc *desc, GuiStringCb string_cb, GuiButtonCb press_cb,
                                  const void *data)
{
    GuiObj *obj = create_button(button, x, y, map_of(BUTTON_TYPE_PLAIN), string_cb, press_cb, data);
    if (desc)
        button->desc = *desc;
    obj->box.width = w;
    obj->box.height = h;
    return obj;
}

GuiObj *GUI_CreateIcon(guiButton *button, int32_t x, int32_t y, const ImageMap *image, GuiButtonCb press_cb,
                       const void *data)
{
    return create_button(button, x, y, image, nullptr, press_cb, data);
}

void GUI_DrawButton(GuiObj *obj)
{
    auto *button = GUI_Record<guiButton>(obj);
    const char *text = button_text(obj);
    uint16_t text_w, text_h, char_w, char_h;
    LCD_GetStringDimensions(text, &text_w, &text_h);
    LCD_GetCharDimensions('A', &char_w, &char_h);
    // A button box smaller than its text (a plain button is 1 x 1) is drawn
    // as wide as the text and the selection marker, so that the erase
    // before the text also takes away what the selected state drew.
    int32_t w = std::max<int32_t>(obj->box.width, text_w + char_w);
    int32_t h = std::max<int32_t>(obj->box.height, text_h);
    GUI_DrawLabelHelper(obj->box.x, obj->box.y, w, h, text, &button->desc, obj == objSELECTED);
}

unsigned GUI_TouchButton(GuiObj *obj, const GuiPoint *, int8_t press_type)
{
    auto *button = GUI_Record<guiButton>(obj);
    _GUI_Redraw(obj);
    // The release runs the callback last: it may remove the button.
    if (press_type < 0 && button->press_cb)
        button->press_cb(obj, button->data);
    return 1;
}

void GUI_ButtonEnable(GuiObj *obj, bool enable)
{
    auto *button = GUI_Record<guiButton>(obj);
    if (button->enable == enable)
        return;
    button->enable = enable;
    _GUI_Redraw(obj);
}

bool GUI_IsButtonEnabled(const GuiObj *obj)
{
    return reinterpret_cast<const guiButton *>(obj)->enable;
}

int32_t GUI_ButtonWidth(uint8_t type)
{
    return map_of(type)->width;
}

int32_t GUI_ButtonHeight(uint8_t type)
{
    return map_of(type)->height;
}
