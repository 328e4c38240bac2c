// List boxes: a list of texts drawn by the widget itself, one entry
// highlighted with the selection marker, moved by its own key handler.
#include <algorithm>

#include "display/lcd.h"
#include "gui/gui_internal.h"

namespace {

// Shows a window of lines_per_page entries starting at top_entry, and moves a highlight through
// the list by key, touch or scrollbar. Scrolling by key and by scrollbar meet in scroll_cb, which
// shifts the window and keeps the highlight inside it; GUI_ListBoxSelect then stores the index,
// reports it through select_cb and asks for a redraw. Entry texts are not kept: drawing requests
// them from string_cb for the lines shown. Creation registers listbox_keys with the record as its
// data, and GUI_DetachListbox undoes that.
constexpr uint32_t KEYS_LEFT_RIGHT = BUTTON_Mask(BUT_LEFT) | BUTTON_Mask(BUT_RIGHT);
constexpr uint32_t KEYS_UP_DOWN = BUTTON_Mask(BUT_UP) | BUTTON_Mask(BUT_DOWN);
constexpr uint32_t KEY_ENTER = BUTTON_Mask(BUT_ENTER);

guiListbox *list_of(GuiObj *obj)
{
    return GUI_Record<guiListbox>(obj);
}

// Plain list boxes and key style 1 step with Left and Right, the others
// with Up and Down. The handler is registered for the keys it acts on.
bool steps_with_left_right(const guiListbox *list)
{
    return list->plain || list->key_style == 1;
}

// The selected index may be negative, meaning no highlight; Enter relies on this test to reject
// it, while drawing and touch use it to stop after the last entry.
bool has_entry(const guiListbox *list, int index)
{
    return index >= 0 && index < list->entry_count;
}

// Serves as the scrollbar's callback and is also called by scroll_by_key. A direction of 1 or -1
// moves one entry, values further from zero a page; the returned top entry is the new bar
// position.
int scroll_cb(void *data, uint8_t, int8_t direction, void *)
{
    guiListbox *list = static_cast<guiListbox *>(data);
    GuiObj *obj = &list->header;
    int top = list->top_entry;
    int lines = list->lines_per_page;
    if (direction > 0) {
        int step = direction > 1 ? lines : 1;
        // Stops at the last full page: with 10 entries, 4 lines and top 3, a page down asks for 7
        // but gets 6, showing entries 6 to 9.
        int new_top = std::min(top + step, list->entry_count - lines);
        if (new_top > top) {
            list->top_entry = static_cast<uint8_t>(new_top);
            // If the highlighted entry scrolled off the top, the first line shown takes the
            // highlight.
            list->selected = static_cast<int16_t>(std::max<int>(list->selected, new_top));
            _GUI_Redraw(obj);
        }
    } else if (direction < 0) {
        int step = direction < -1 ? lines : 1;
        int new_top = std::max(top - step, 0);
        if (new_top < top) {
            list->top_entry = static_cast<uint8_t>(new_top);
            // Scrolling up limits the highlight to the last line shown: going from top 6 to top 2
            // with 4 lines turns entry 8 into entry 5.
            list->selected = static_cast<int16_t>(std::min<int>(list->selected, new_top + lines - 1));
            _GUI_Redraw(obj);
        }
    }
    GUI_ListBoxSelect(obj, static_cast<uint16_t>(list->selected));
    return list->top_entry;
}

// Scrolls by one entry as a key move does, the scrollbar following.
void scroll_by_key(guiListbox *list, int8_t direction)
{
    // The bar did not start this scroll, so it has to be told the resulting position afterwards.
    int position = scroll_cb(list, list->scrollbar.position, direction, list);
    GUI_SetScrollbar(&list->scrollbar.header, static_cast<uint8_t>(position));
}

// The step keys act whichever widget is selected, Enter only while the list box itself is. The
// highlight stops at both ends without wrapping, yet the key still returns 1.
unsigned listbox_keys(uint32_t buttons, uint8_t flags, void *data)
{
    guiListbox *list = static_cast<guiListbox *>(data);
    GuiObj *obj = &list->header;
    if (flags & BUTTON_RELEASE)
        return 1;
    bool left_right = steps_with_left_right(list);
    uint32_t next_key = BUTTON_Mask(left_right ? BUT_RIGHT : BUT_DOWN);
    uint32_t prev_key = BUTTON_Mask(left_right ? BUT_LEFT : BUT_UP);
    if (buttons & next_key) {
        if (list->selected < list->entry_count - 1) {
            list->selected++;
            // The highlight moves first and the window follows once it has left the last line: top
            // 2 with 4 lines shows entries 2 to 5, so reaching 6 scrolls to top 3.
            if (list->selected >= list->top_entry + list->lines_per_page)
                scroll_by_key(list, 1);
            GUI_ListBoxSelect(obj, static_cast<uint16_t>(list->selected));
        }
        return 1;
    }
    if (buttons & prev_key) {
        if (list->selected > 0) {
            list->selected--;
            if (list->selected < list->top_entry)
                scroll_by_key(list, -1);
            GUI_ListBoxSelect(obj, static_cast<uint16_t>(list->selected));
        }
        return 1;
    }
    if (buttons & KEY_ENTER) {
        if (objSELECTED != obj)
            return 0;
        // One action per press: a held Enter does not repeat it, and
        // without a highlighted entry there is nothing to act on.
        if (!(flags & BUTTON_PRESS) || !has_entry(list, list->selected))
            return 1;
        auto index = static_cast<uint16_t>(list->selected);
        // Without an enter callback, Enter reports the entry through select_cb instead.
        if (list->enter_cb)
            list->enter_cb(obj, index, list->data);
        else if (list->select_cb)
            list->select_cb(obj, index, list->data);
        return 1;
    }
    return 0;
}

}  // namespace

GuiObj *GUI_CreateListBoxPlateText(guiListbox *list, int32_t x, int32_t y, int32_t w, int32_t h,
                                   uint8_t entry_count, int16_t selected, const LabelDesc *desc,
                                   uint32_t key_style, GuiListStringCb string_cb, GuiListSelectCb select_cb,
                                   GuiListSelectCb enter_cb, void *data)
{
    // Cleared below: the key registration and the scrollbar must leave the
    // handler chain and the screen list first.
    BUTTON_UnregisterCallback(&list->action);
    GUI_UnlinkObj(&list->scrollbar.header);
    GUI_ClearRecord(list);
    GuiObj *obj = &list->header;
    // The rightmost pixel column is kept out of the box because the scrollbar is created there, at
    // x + w - 1.
    obj->box = {x, y, w - 1, h};
    obj->type = KIND_LISTBOX;
    obj->flags |= OBJ_SELECTABLE;
    connect_object(obj);

    if (desc) {
        list->desc = *desc;
        list->plain = 0;
    } else {
        list->plain = 1;
        list->desc.font = Display.listbox.font ? Display.listbox.font : Display.Default.font;
    }
    // Character dimensions are those of the current font, so it is set before measuring; line
    // height and page size both depend on the result.
    LCD_SetFont(list->desc.font);
    uint16_t char_w, char_h;
    LCD_GetCharDimensions('A', &char_w, &char_h);
    list->line_height = static_cast<uint8_t>(char_h);
    // Only whole lines inside the box: the highlight is always on a line shown.
    int lines = std::max(h, 0) / char_h;
    int spare, top;
    // Puts the highlight near the middle where the list allows. With 20 entries and 4 lines, spare
    // is 16: entry 10 gives top 8, entry 1 gives top 0, and entry 17 gives top 16, the last full
    // page.
    if (lines < entry_count) {
        spare = entry_count - lines;
        if (selected < 0)
            top = 0;
        else if (selected >= spare)
            top = spare;
        else
            top = std::max(0, selected - lines / 2);
    } else {
        lines = entry_count;
        spare = entry_count;
        top = 0;
    }
    list->lines_per_page = static_cast<uint8_t>(lines);
    list->top_entry = static_cast<uint8_t>(top);
    list->entry_count = entry_count;
    list->selected = selected;
    list->key_style = key_style;
    list->string_cb = string_cb;
    list->select_cb = select_cb;
    list->enter_cb = enter_cb;
    list->data = data;

    // The bar counts window positions, not entries: 20 entries on 4 lines allow tops 0 to 16,
    // hence 17 positions. The cap keeps the count within uint8_t.
    GuiObj *bar = GUI_CreateScrollbar(&list->scrollbar, x + w - 1, y, h,
                                      static_cast<uint8_t>(std::min(spare + 1, 255)), list, scroll_cb, list);
    GUI_SetScrollbar(bar, list->top_entry);
    if (lines >= entry_count)
        GUI_SetHidden(bar, true);

    // Registered with priority after the toolkit's handler: the list box
    // sees its keys first for as long as it exists.
    uint32_t keys = (steps_with_left_right(list) ? KEYS_LEFT_RIGHT : KEYS_UP_DOWN) | KEY_ENTER;
    BUTTON_RegisterCallback(&list->action, keys, BUTTON_PRESS | BUTTON_LONGPRESS | BUTTON_PRIORITY,
                            listbox_keys, list);
    return obj;
}

// Passing no descriptor makes the list plain, so it uses the list box font and steps with Left and
// Right.
GuiObj *GUI_CreateListBox(guiListbox *list, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t entry_count,
                          int16_t selected, GuiListStringCb string_cb, GuiListSelectCb select_cb,
                          GuiListSelectCb enter_cb, void *data)
{
    return GUI_CreateListBoxPlateText(list, x, y, w, h, entry_count, selected, nullptr, 1, string_cb,
                                      select_cb, enter_cb, data);
}

// Neither checks the index nor scrolls: an entry outside the window becomes the selected one, but
// no line shows the marker.
void GUI_ListBoxSelect(GuiObj *obj, uint16_t index)
{
    guiListbox *list = list_of(obj);
    list->selected = static_cast<int16_t>(index);
    if (list->select_cb)
        list->select_cb(obj, index, list->data);
    _GUI_Redraw(obj);
}

void GUI_DrawListbox(GuiObj *obj, uint8_t)
{
    guiListbox *list = list_of(obj);
    const GuiBox &box = obj->box;
    // Its own font, whatever the widget drawn before it selected.
    LCD_SetFont(list->desc.font);
    uint16_t char_w, char_h;
    LCD_GetCharDimensions('A', &char_w, &char_h);
    const int32_t right = box.x + box.width;
    for (int i = 0; i < list->lines_per_page; i++) {
        int index = list->top_entry + i;
        if (!has_entry(list, index))
            break;
        const char *text =
            list->string_cb ? list->string_cb(static_cast<uint8_t>(index), list->data) : nullptr;
        if (!text)
            text = "";
        int32_t row = box.y + i * list->line_height;
        int32_t col = box.x;
        if (index == list->selected) {
            LCD_PrintStringXY(col, row, "]");
            col += char_w;
        }
        LCD_PrintStringXY(col, row, text);
        uint16_t text_w, text_h;
        LCD_GetStringDimensions(text, &text_w, &text_h);
        col += text_w;
        // Lines are not wiped beforehand; clearing from the end of the text to the right edge
        // removes what a longer or marker-shifted text left there.
        if (col < right)
            GUI_DrawBackground(col, row, right - col, list->line_height);
    }
}

unsigned GUI_TouchListbox(GuiObj *obj, const GuiPoint *point, int8_t press_type)
{
    guiListbox *list = list_of(obj);
    if (!point || list->line_height == 0)
        return 0;
    int line = (point->y - obj->box.y) / list->line_height;
    int index = list->top_entry + line;
    if (line < 0 || line >= list->lines_per_page || !has_entry(list, index))
        return 1;
    // Touching another entry just highlights it; enter_cb needs a touch on the highlighted entry
    // with a nonzero press type.
    if (index == list->selected) {
        if (press_type != 0 && list->enter_cb)
            list->enter_cb(obj, static_cast<uint16_t>(index), list->data);
        return 1;
    }
    list->selected = static_cast<int16_t>(index);
    if (list->select_cb)
        list->select_cb(obj, static_cast<uint16_t>(index), list->data);
    _GUI_Redraw(obj);
    return 1;
}

void GUI_DetachListbox(GuiObj *obj)
{
    guiListbox *list = list_of(obj);
    // The handler was registered with a pointer to this record; left in the chain, it would still
    // be called for a list box that is gone.
    BUTTON_UnregisterCallback(&list->action);
    // Its scrollbar lives in the list box's record: it goes with it.
    GUI_RemoveObj(&list->scrollbar.header);
}
