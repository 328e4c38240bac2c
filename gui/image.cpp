// Pictures from files. The overlay shows no pictures (every image is 0 x 0
// cells), but the widgets exist, take touches and run their callbacks.
#include "gui/gui_internal.h"

#include <algorithm>
#include <cstring>

#include "display/lcd.h"
#include "engine/misc.h"

namespace {

// Hashes the characters of the name, so a name rewritten in the same buffer gives a different
// value although its pointer is unchanged; a null name gives 0.
uint32_t name_crc(const char *file)
{
    return file ? Crc(file, std::strlen(file)) : 0;
}

}  // namespace

// The record keeps the file pointer itself, not a copy of the text, so the name must stay valid as
// long as the widget uses it.
GuiObj *GUI_CreateImageOffset(guiImage *image, int32_t x, int32_t y, int32_t w, int32_t h, uint16_t x_off,
                              uint16_t y_off, const char *file, GuiPressTypeCb press_cb, const void *data)
{
    GUI_ClearRecord(image);
    GuiObj *obj = &image->header;
    obj->box = {x, y, w, h};
    obj->type = KIND_IMAGE;
    if (file && LCD_ImageIsTransparent(file))
        obj->flags |= OBJ_TRANSPARENT;
    // Without a callback the image cannot be selected.
    if (press_cb)
        obj->flags |= OBJ_SELECTABLE;
    image->file = file;
    image->x_off = x_off;
    image->y_off = y_off;
    image->crc = name_crc(file);
    image->press_cb = press_cb;
    image->data = data;
    connect_object(obj);
    return obj;
}

void GUI_DrawImage(GuiObj *obj)
{
    auto *image = GUI_Record<guiImage>(obj);
    const GuiBox &box = obj->box;
    GUI_DrawBackground(box.x - 1, box.y - 1, box.width + 2, box.height + 2);
    // An origin off the screen is skipped here because the clamp below would move a negative one
    // to cell 0.
    if (image->file && box.x >= 0 && box.y >= 0 && box.x < LCD_COLUMNS && box.y < LCD_ROWS) {
        // A plain cast would wrap a negative size: -1 would become 65535.
        auto cell = [](int32_t v) { return static_cast<uint16_t>(std::clamp<int32_t>(v, 0, UINT16_MAX)); };
        LCD_DrawWindowedImageFromFile(cell(box.x), cell(box.y), image->file, cell(box.width),
                                      cell(box.height), image->x_off, image->y_off);
        if (obj == objSELECTED)
            LCD_DrawRect(cell(box.x), cell(box.y), cell(box.width), cell(box.height), 0xFFFF);
    }
}

// The touch counts as taken even without a callback; presses and releases both reach the callback,
// told apart by press_type.
unsigned GUI_TouchImage(GuiObj *obj, const GuiPoint *, int8_t press_type)
{
    auto *image = GUI_Record<guiImage>(obj);
    if (image->press_cb)
        image->press_cb(obj, press_type, image->data);
    return 1;
}

void _GUI_ChangeImage(GuiObj *obj, const char *file, uint16_t x_off, uint16_t y_off, bool replace)
{
    auto *image = GUI_Record<guiImage>(obj);
    uint32_t crc = name_crc(file);
    // Pointer and CRC must both match, so new text in the old buffer still counts as a change.
    if (file == image->file && crc == image->crc && x_off == image->x_off && y_off == image->y_off)
        return;
    if (replace) {
        uint16_t new_w = 0, new_h = 0;
        if (file)
            LCD_ImageDimensions(file, &new_w, &new_h);
        GuiBox &box = obj->box;
        // The erases need the old box, so it is resized after them. Going from 10 x 4 to 6 x 3
        // clears a 10 x 1 strip below, then a 4 x 3 strip at the right. With no file the new size
        // is 0 x 0 and the first strip covers the whole old box.
        if (new_h < box.height)
            GUI_DrawBackground(box.x, box.y + new_h, box.width, box.height - new_h);
        if (new_w < box.width)
            GUI_DrawBackground(box.x + new_w, box.y, box.width - new_w, std::min<int32_t>(new_h, box.height));
        box.width = new_w;
        box.height = new_h;
    }
    image->crc = crc;
    image->file = file;
    image->x_off = x_off;
    image->y_off = y_off;
    if (file && LCD_ImageIsTransparent(file))
        obj->flags |= OBJ_TRANSPARENT;
    else
        obj->flags &= static_cast<uint8_t>(~OBJ_TRANSPARENT);
    _GUI_Redraw(obj);
}

void GUI_ChangeImage(GuiObj *obj, const char *file, uint16_t x_off, uint16_t y_off)
{
    _GUI_ChangeImage(obj, file, x_off, y_off, false);
}

void GUI_ReplaceImage(GuiObj *obj, const char *file, uint16_t x_off, uint16_t y_off)
{
    _GUI_ChangeImage(obj, file, x_off, y_off, true);
}
