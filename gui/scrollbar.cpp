// Scrollbars: a one-column bar beside a list, with a thumb at the list's
// position. On the character screen the thumb is blank cells, so the bar
// always looks empty; it still takes touches and scrolls its owner.
#include <algorithm>

#include "display/lcd.h"
#include "gui/gui_internal.h"

namespace {

constexpr int32_t THUMB_ROWS = 6;
// The upper touch area is this high at position 0 and grows with the
// position over the rest of the bar.
constexpr int32_t UPPER_AREA_MIN = 4;
constexpr uint8_t SCROLLBAR_IDLE = SCROLLBAR_UP_IDLE | SCROLLBAR_DOWN_IDLE;

guiScrollbar *bar_of(GuiObj *obj)
{
    return GUI_Record<guiScrollbar>(obj);
}

// Row offset of `position` on a travel of `travel` rows (may be negative
// for a bar shorter than the thumb).
int32_t scaled_offset(const guiScrollbar *bar, int32_t travel)
{
    return static_cast<int32_t>(int64_t(bar->position) * travel / (bar->num_items - 1));
}

// Asks the owner to scroll; a negative answer keeps the position.
void scroll_owner(guiScrollbar *bar, int8_t direction)
{
    if (!bar->callback)
        return;
    int position = bar->callback(bar->data, bar->position, direction, bar->parent);
    if (position >= 0)
        GUI_SetScrollbar(&bar->header, static_cast<uint8_t>(std::min(position, 255)));
}

}  // namespace

GuiObj *GUI_CreateScrollbar(guiScrollbar *bar, int32_t x, int32_t y, int32_t h, uint8_t num_items, void *data,
                            GuiScrollCb callback, void *parent)
{
    // Cleared below: a registration left in the record must leave the chain first.
    BUTTON_UnregisterCallback(&bar->action);
    GUI_ClearRecord(bar);
    GuiObj *obj = &bar->header;
    obj->box = {x, y, 1, h};
    obj->type = KIND_SCROLLBAR;
    bar->state = SCROLLBAR_IDLE;
    bar->num_items = num_items;
    bar->position = 0;
    bar->data = data;
    bar->callback = callback;
    bar->parent = parent;
    connect_object(obj);
    return obj;
}

void GUI_SetScrollbar(GuiObj *obj, uint8_t position)
{
    guiScrollbar *bar = bar_of(obj);
    if (bar->position == position)
        return;
    bar->position = position;
    _GUI_Redraw(obj);
}

uint8_t GUI_GetScrollbarNumItems(GuiObj *obj)
{
    return bar_of(obj)->num_items;
}

void GUI_DrawScrollbar(GuiObj *obj)
{
    guiScrollbar *bar = bar_of(obj);
    if (bar->num_items < 2)
        return;
    const GuiBox &box = obj->box;
    GUI_DrawBackground(box.x, box.y, box.width, box.height);
    // The thumb stays inside the bar, whatever the position or the height.
    int32_t top = box.y + scaled_offset(bar, box.height - THUMB_ROWS);
    int32_t first = std::max(top, box.y);
    int32_t last = std::min(top + THUMB_ROWS, box.y + box.height);
    if (first >= last)
        return;
    // Cells of the bar's own width: the normal font, whatever was current.
    uint8_t font = LCD_SetFont(FONT_NORMAL);
    GUI_FillRect(box.x, first, box.width, last - first, Display.scrollbar.fg_color);
    LCD_SetFont(font);
}

unsigned GUI_TouchScrollbar(GuiObj *obj, const GuiPoint *point, int8_t press_type)
{
    guiScrollbar *bar = bar_of(obj);
    if (press_type < 0) {
        uint8_t state = bar->state;
        bar->state = SCROLLBAR_IDLE;
        if (!(state & SCROLLBAR_LONGPRESS)) {
            if (state & SCROLLBAR_UP_PRESSED)
                scroll_owner(bar, -1);
            else if (state & SCROLLBAR_DOWN_PRESSED)
                scroll_owner(bar, 1);
        }
        return 1;
    }
    if (!point || bar->num_items < 2)
        return 0;
    const GuiBox &box = obj->box;
    int32_t upper_rows = UPPER_AREA_MIN + scaled_offset(bar, box.height - 2 * UPPER_AREA_MIN);
    bool upper = point->y < box.y + upper_rows;
    if (press_type == 0) {
        bar->state =
            upper ? SCROLLBAR_UP_PRESSED | SCROLLBAR_DOWN_IDLE : SCROLLBAR_UP_IDLE | SCROLLBAR_DOWN_PRESSED;
        return 1;
    }
    // A long press scrolls a page at once and on every repeat; its release
    // only ends it.
    bar->state = static_cast<uint8_t>(bar->state | SCROLLBAR_LONGPRESS);
    scroll_owner(bar, upper ? -2 : 2);
    return 1;
}

void GUI_DetachScrollbar(GuiObj *obj)
{
    BUTTON_UnregisterCallback(&bar_of(obj)->action);
}
