// Scrollable regions: a list longer than the screen, of which only the rows
// that fit exist as widgets. The page creates one row's widgets on request
// (the row callback); the region keeps them in a private list and builds
// them again, one row further, when the selection moves past the first or
// last row shown.
#include <algorithm>

#include "gui/gui_internal.h"

namespace {

guiScrollable *region_of(GuiObj *obj)
{
    return GUI_Record<guiScrollable>(obj);
}

// Height of a row in row units; a size callback's answer below 1 counts as
// 1, so that every row takes room.
int row_size(const guiScrollable *s, int row)
{
    if (!s->size_cb)
        return 1;
    return std::max(s->size_cb(row, s->data), 1);
}

bool counts_as_selectable(const GuiObj *obj)
{
    return (obj->flags & (OBJ_SELECTABLE | OBJ_HIDDEN)) == OBJ_SELECTABLE;
}

// Index of `target` among the selectable row objects, or -1.
int selectable_index(const guiScrollable *s, const GuiObj *target)
{
    if (!target)
        return -1;
    int index = 0;
    for (GuiObj *obj = s->rows_head; obj; obj = obj->next) {
        if (!counts_as_selectable(obj))
            continue;
        if (obj == target)
            return index;
        index++;
    }
    return -1;
}

// The selectable row object with `index`, or none.
GuiObj *selectable_at(const guiScrollable *s, int index)
{
    if (index < 0)
        return nullptr;
    for (GuiObj *obj = s->rows_head; obj; obj = obj->next) {
        if (counts_as_selectable(obj) && index-- == 0)
            return obj;
    }
    return nullptr;
}

bool rows_remain_below(const guiScrollable *s)
{
    return s->current_row < s->row_count - s->visible_rows;
}

// The first row to show when the page asks for `row`: the list from `row`
// on, but never empty space after the list's end. `offset` is the scroll
// step that led here (0 for a jump).
int adjust_row(const guiScrollable *s, int row, int offset)
{
    row = std::clamp(row, 0, static_cast<int>(s->row_count));
    int remaining = s->fit_rows;
    int r = row;
    while (r < s->row_count && remaining > 0)
        remaining -= row_size(s, r++);
    int start = row;
    if (remaining < 0) {
        // The last row taken does not fit.
        if (offset <= 0) {
            remaining += row_size(s, r - 1);
        } else if (r - 1 < s->visible_rows + s->current_row + offset) {
            start = r;
            remaining = s->fit_rows;
        }
    }
    // The end of the list was reached with room left: show rows above.
    while (start > 0 && remaining > 0)
        remaining -= row_size(s, --start);
    if (offset <= 0 && start - remaining == row)
        return row;
    return start + (remaining < 0 && start < row ? 1 : 0);
}

// Runs the body with the region's row list as the toolkit's current list,
// so that widgets created or removed meanwhile land in (or leave) the rows.
class RowListScope {
public:
    explicit RowListScope(guiScrollable *s) : region_(s), saved_(objHEAD) { objHEAD = s->rows_head; }
    ~RowListScope()
    {
        region_->rows_head = objHEAD;
        objHEAD = saved_;
    }
    RowListScope(const RowListScope &) = delete;
    RowListScope &operator=(const RowListScope &) = delete;

private:
    guiScrollable *region_;
    GuiObj *saved_;
};

void update_scrollbar(guiScrollable *s, int made)
{
    GuiObj *bar = &s->scrollbar.header;
    bool everything_fits = made >= s->row_count;
    GUI_SetHidden(bar, everything_fits);
    if (everything_fits)
        return;
    int position;
    if (s->current_row == 0)
        position = 0;
    else if (s->current_row + made == s->row_count)
        position = s->row_count - 1;
    else
        position = (2 * s->current_row + made) / 2;
    GUI_SetScrollbar(bar, static_cast<uint8_t>(position));
}

// Builds the rows from `row` (or, for row 0 with an offset, from
// `current_row` + offset). Returns the index the selected row object has
// among the new selectable row objects (-1 for none), so that the caller
// can select its neighbour.
int create_scrollable_objs(guiScrollable *s, int row, int offset)
{
    if (!s->row_cb)
        return -1;
    int sel = selectable_index(s, objSELECTED);
    const int old_current = s->current_row;
    const int old_visible = s->visible_rows;
    const int old_count = s->selectable_count;
    if (row == 0 && offset != 0)
        row = s->current_row + offset;
    row = adjust_row(s, row, offset);
    int delta = row - s->current_row;
    if (s->rows_head && delta == 0)
        return sel;

    s->current_row = static_cast<uint8_t>(row);
    GUI_RemoveScrollableObjs(&s->header);
    // Rows at or after this one were not shown before the rebuild.
    const int first_new_below = old_current + old_visible;
    const GuiBox &box = s->header.box;
    const int bottom = box.y + box.height;
    int y = box.y;
    int count = 0, made = 0;
    {
        RowListScope rows(s);
        while (y < bottom && row < s->row_count && made < s->fit_rows) {
            GuiObj *before = nullptr;  // the last object of the rows made so far
            for (GuiObj *o = objHEAD; o; o = o->next)
                before = o;
            int n = s->row_cb(row, made, y, s->data);
            y += s->row_height * row_size(s, row);
            if (y > bottom) {
                // The row does not fit: its widgets stay in the list but the
                // row does not count as shown, and they are hidden (never drawn,
                // so there is nothing to erase), so no half row hangs at the
                // bottom and nothing is printed below the region.
                for (GuiObj *o = before ? before->next : objHEAD; o; o = o->next)
                    o->flags = static_cast<uint8_t>((o->flags | OBJ_HIDDEN) & ~OBJ_DIRTY);
                break;
            }
            if (delta < 0 && sel != -1) {
                // A row above the old first row: the selection moves down.
                sel += n;
                delta++;
            }
            if (delta > 0 && sel != -1 && row >= first_new_below)
                sel -= n;
            count += n;
            row++;
            made++;
        }
    }
    if (delta > 0 && sel != -1)
        sel += count - old_count;
    s->selectable_count = static_cast<uint8_t>(count);
    s->visible_rows = static_cast<uint8_t>(made);
    for (GuiObj *obj = s->rows_head; obj; obj = obj->next)
        obj->flags |= OBJ_IN_SCROLLABLE;
    update_scrollbar(s, made);
    if (sel < 0)
        sel = -1;
    if (sel >= count)
        sel = count;
    return sel;
}

}  // namespace

GuiObj *GUI_CreateScrollable(guiScrollable *scrollable, int32_t x, int32_t y, int32_t w, int32_t h,
                             uint8_t row_height, uint8_t row_count, GuiRowCb row_cb, GuiRowObjCb getobj_cb,
                             GuiRowSizeCb size_cb, void *data)
{
    // The embedded scrollbar is linked in the screen list: unlinked before
    // the record that holds it is cleared.
    GUI_UnlinkObj(&scrollable->scrollbar.header);
    GUI_ClearRecord(scrollable);
    GuiObj *obj = &scrollable->header;
    scrollable->row_cb = row_cb;
    scrollable->getobj_cb = getobj_cb;
    scrollable->size_cb = size_cb;
    scrollable->data = data;
    scrollable->row_height = std::max<uint8_t>(row_height, 1);
    scrollable->row_count = row_count;
    int fit = (h + scrollable->row_height / 2) / scrollable->row_height;
    scrollable->fit_rows = static_cast<uint8_t>(std::clamp(fit, 0, static_cast<int>(row_count)));
    // The last column belongs to the scrollbar.
    obj->box = {x, y, w - 1, h};
    obj->type = KIND_SCROLLABLE;
    obj->flags |= OBJ_SELECTABLE;
    connect_object(obj);
    GUI_CreateScrollbar(&scrollable->scrollbar, x + w - 1, y, h, row_count, nullptr, nullptr, obj);
    create_scrollable_objs(scrollable, 0, 0);
    if (scrollable->selectable_count == 0)
        objSELECTED = obj;
    return obj;
}

void GUI_DrawScrollable(GuiObj *obj)
{
    RowListScope rows(region_of(obj));
    GUI_DrawObjects();
}

void GUI_RemoveScrollableObjs(GuiObj *obj)
{
    guiScrollable *s = region_of(obj);
    if (!s->rows_head)
        return;
    RowListScope rows(s);
    GUI_RemoveAllObjects();
}

void GUI_DetachScrollable(GuiObj *obj)
{
    GUI_RemoveScrollableObjs(obj);
    GUI_RemoveObj(&region_of(obj)->scrollbar.header);
}

GuiObj *GUI_GetScrollableObj(GuiObj *obj, int row, int col)
{
    guiScrollable *s = region_of(obj);
    if (row < s->current_row || row >= s->current_row + s->visible_rows || !s->getobj_cb)
        return nullptr;
    return s->getobj_cb(row - s->current_row, col, s->data);
}

GuiObj *GUI_ShowScrollableRowCol(GuiObj *obj, int row, int col)
{
    guiScrollable *s = region_of(obj);
    if (row < s->current_row || row >= s->current_row + s->visible_rows)
        create_scrollable_objs(s, row, 0);
    return GUI_GetScrollableObj(obj, row, col);
}

int GUI_ScrollableGetObjRowOffset(GuiObj *obj, GuiObj *row_obj)
{
    guiScrollable *s = region_of(obj);
    // An object that is not a selectable row object saves the first one.
    int index = std::max(selectable_index(s, row_obj), 0);
    return s->current_row * 256 + index;
}

GuiObj *GUI_ShowScrollableRowOffset(GuiObj *obj, int row_offset)
{
    guiScrollable *s = region_of(obj);
    row_offset = std::max(row_offset, 0);
    create_scrollable_objs(s, row_offset / 256, 0);
    return selectable_at(s, std::min(row_offset % 256, s->selectable_count - 1));
}

int GUI_ScrollableCurrentRow(GuiObj *obj)
{
    return region_of(obj)->current_row;
}

int GUI_ScrollableVisibleRows(GuiObj *obj)
{
    return region_of(obj)->visible_rows;
}

GuiObj *GUI_FindScrollableParent(GuiObj *obj)
{
    if (!obj)
        return nullptr;
    for (GuiObj *region = objHEAD; region; region = region->next) {
        if (region->type != KIND_SCROLLABLE)
            continue;
        for (GuiObj *row = region_of(region)->rows_head; row; row = row->next) {
            if (row == obj)
                return region;
        }
    }
    return nullptr;
}

GuiObj *GUI_ScrollableGetNextSelectable(GuiObj *obj, GuiObj *current)
{
    guiScrollable *s = region_of(obj);
    int index;
    if (!current) {
        // Entering from outside: the list from its start.
        index = -1;
        if (s->selectable_count) {
            create_scrollable_objs(s, 0, 0);
            index = 0;
        }
    } else {
        int own = selectable_index(s, current);
        index = own >= 0 ? own + 1 : -1;
    }
    if ((index == -1 || index == s->selectable_count) && rows_remain_below(s)) {
        int sel = create_scrollable_objs(s, 0, 1);
        index = std::min(sel + 1, s->selectable_count - 1);
    }
    if ((index < 0 || index >= s->selectable_count) && !rows_remain_below(s))
        return nullptr;
    GuiObj *next = selectable_at(s, index);
    return next ? next : obj;
}

GuiObj *GUI_ScrollableGetPrevSelectable(GuiObj *obj, GuiObj *current)
{
    guiScrollable *s = region_of(obj);
    int index;
    if (!current) {
        // Entering from below: the end of the list, at its last object.
        index = -1;
        if (s->selectable_count) {
            create_scrollable_objs(s, s->row_count, 0);
            index = s->selectable_count - 1;
        }
    } else {
        int own = selectable_index(s, current);
        index = own >= 0 ? own - 1 : -1;
    }
    if (index == -1 && s->current_row > 0) {
        int sel = create_scrollable_objs(s, 0, -1);
        index = std::max(sel - 1, 0);
    }
    if (index < 0 && s->current_row == 0)
        return nullptr;
    GuiObj *prev = selectable_at(s, index);
    return prev ? prev : obj;
}
