/*
 * Builds the label and the selector or button of each table row and answers the GUI's callbacks
 * for them. A PageRowObjs holds the row and its record, and the widgets get its address as
 * callback data, so it must stay in place as long as they exist. Text travels from the record
 * through PAGE_RowValue and PAGE_RowText; a key step goes the other way through select_cb and
 * store_value and is then read back. Lists reuse a fixed set of these slots through list_row_cb.
 */
#include "pages/page_rows.h"

#include <cassert>

#include "config/display.h"
#include "display/lcd.h"
#include "engine/misc.h"
#include "platform/printf.h"

namespace {

// The result is in the row's units when `get` supplies it but in stored units when it comes from
// the field, so callers go through PAGE_RowValue, which scales only the latter.
int32_t stored_value(const PageRow &row, const void *record)
{
    if (row.get)
        return row.get(record);
    return static_cast<int32_t>(CONFIG_LoadField(record, row.field));
}

void store_value(const PageRow &row, void *record, int32_t value)
{
    // A `set` hook gets the row's units and converts for itself. The field path multiplies in 64
    // bits so that the product cannot overflow: 5 at scale 1000 is stored as 5000.
    if (row.set)
        row.set(record, value);
    else
        CONFIG_StoreField(record, row.field, int64_t{value} * row.scale);
}

bool row_enabled(const PageRowObjs &objs)
{
    return !objs.row->enabled || objs.row->enabled(objs.record);
}

// Serves drawing and key steps alike: direction 0 only formats the value. The text may lie in
// `tempstring`, so it holds only until that buffer is filled again.
const char *select_cb(GuiObj *, int8_t direction, void *data)
{
    auto *objs = static_cast<PageRowObjs *>(data);
    const PageRow &row = *objs->row;
    int32_t value = PAGE_RowValue(row, objs->record);
    if (direction != 0 && row_enabled(*objs)) {
        bool changed = false;
        uint32_t large = row.large_step ? row.large_step : row.step;
        int32_t stepped;
        if (row.select) {
            // `select` is given no range, so min, max and `bounds` have no effect on such a row.
            stepped = row.select(value, direction);
            changed = stepped != value;
        } else {
            // Starting from the table's range lets a `bounds` hook narrow just one end.
            int32_t min = row.min, max = row.max;
            if (row.bounds)
                row.bounds(objs->record, &min, &max);
            stepped = GUI_TextSelectHelper(value, min, max, direction, row.step, large, &changed);
        }
        if (changed) {
            store_value(row, objs->record, stepped);
            // Runs after the store, so the hook finds the record already updated. Its argument is
            // the value asked for, not the one read back.
            if (row.changed)
                row.changed(objs->record, stepped);
            // What the record holds now: a `set` may refuse the value.
            value = PAGE_RowValue(row, objs->record);
        }
    }
    return PAGE_RowText(row, value, tempstring);
}

const char *label_cb(GuiObj *, const void *data)
{
    const auto *objs = static_cast<const PageRowObjs *>(data);
    return objs->row->label_text(objs->record);
}

void select_press_cb(GuiObj *obj, void *data)
{
    auto *objs = static_cast<PageRowObjs *>(data);
    if (objs->row->press)
        objs->row->press(obj, objs->record);
}

const char *button_text(GuiObj *, const void *data)
{
    const auto *objs = static_cast<const PageRowObjs *>(data);
    const PageRow &row = *objs->row;
    // The row's field is not consulted for a button: without `get`, the text function receives 0.
    if (!row.text)
        return row.button;
    return row.text(tempstring, row.get ? row.get(objs->record) : 0);
}

void refresh_press(PageRowObjs *objs)
{
    const PageRow &row = *objs->row;
    if (row.press && row.pressable)
        GUI_TextSelectEnablePress(&objs->value.select.header, row.pressable(objs->record));
}

void button_press_cb(GuiObj *obj, const void *data)
{
    const auto *objs = static_cast<const PageRowObjs *>(data);
    if (objs->row->press)
        objs->row->press(obj, objs->record);
}

int list_row_cb(int absrow, int relrow, int y, void *data)
{
    auto *list = static_cast<PageRowList *>(data);
    if (absrow < 0 || absrow >= list->count || relrow < 0 || relrow >= list->shown_count)
        return 0;
    // Title labels are handed out afresh from the top line, so rows have to be created in order
    // from relrow 0.
    if (relrow == 0)
        list->next_title = 0;
    const PageRow *row = &list->rows[absrow];
    guiLabel *title = nullptr;
    if (row->title) {
        assert(list->next_title < list->title_count && "more titles in view than the page keeps labels for");
        // With asserts compiled out, a row whose title finds no free label is not created, which
        // keeps the index inside `titles`.
        if (list->next_title >= list->title_count)
            return 0;
        title = &list->titles[list->next_title++];
    }
    return PAGE_CreateRow(&list->shown[relrow], title, list->layout, y, row, list->record);
}

GuiObj *list_obj_cb(int relrow, int, void *data)
{
    auto *list = static_cast<PageRowList *>(data);
    if (relrow < 0 || relrow >= list->shown_count)
        return nullptr;
    return PAGE_RowObj(&list->shown[relrow]);
}

int list_size_cb(int absrow, void *data)
{
    auto *list = static_cast<PageRowList *>(data);
    return absrow >= 0 && absrow < list->count ? PAGE_RowHeight(list->rows[absrow]) : 1;
}

}  // namespace

int32_t PAGE_RowValue(const PageRow &row, const void *record)
{
    int32_t value = stored_value(row, record);
    // Whole units only: 2500 at scale 1000 shows as 2. A scale of 0 or 1 skips the division.
    return row.get || row.scale <= 1 ? value : value / row.scale;
}

// The first source that applies wins: `zero_text`, `text`, the field's names, then `format`. Use
// the returned pointer, since `buffer` may be left unwritten.
const char *PAGE_RowText(const PageRow &row, int32_t value, char *buffer)
{
    if (value == 0 && row.zero_text)
        return row.zero_text;
    if (row.text)
        return row.text(buffer, value);
    if (row.field.names) {
        const char *name = CONFIG_FieldName(row.field, value);
        return name ? name : "";
    }
    tfp_snprintf(buffer, PAGE_ROW_TEXT, row.format, static_cast<int>(value));
    return buffer;
}

int PAGE_RowHeight(const PageRow &row)
{
    return row.title ? 2 : 1;
}

int PAGE_CreateRow(PageRowObjs *objs, guiLabel *title, const PageRowLayout &layout, int y, const PageRow *row,
                   void *record)
{
    objs->row = row;
    objs->record = record;
    if (row->title) {
        if (title) {
            LabelDesc desc = labelDesc;
            desc.style = LABEL_UNDERLINE;
            GUI_CreateLabelBox(title, 2, y, LCD_COLUMNS - 2, 1, &desc, nullptr, nullptr, row->title);
        }
        y++;
    }
    if (row->label_text)
        GUI_CreateLabelBox(&objs->label, layout.label_x, y, layout.label_w, 1, &Display.Default, label_cb,
                           nullptr, objs);
    else
        GUI_CreateLabelBox(&objs->label, layout.label_x, y, layout.label_w, 1, &Display.Default, nullptr,
                           nullptr, row->label);
    if (row->button) {
        uint8_t width = layout.button_w ? layout.button_w : layout.value_w;
        GUI_CreateButtonPlateText(&objs->value.button, layout.value_x, y, width, 1, &Display.Default,
                                  button_text, button_press_cb, objs);
        return 1;
    }
    GUI_CreateTextSelectPlate(&objs->value.select, layout.value_x, y, layout.value_w, 1, &Display.textsel,
                              row->press ? select_press_cb : nullptr, select_cb, objs);
    GUI_TextSelectEnable(&objs->value.select.header, row_enabled(*objs));
    refresh_press(objs);
    return 1;
}

GuiObj *PAGE_RowObj(PageRowObjs *objs)
{
    // `row` tells which member of the union is in use; a zeroed slot without a row yields the
    // selector.
    return objs->row && objs->row->button ? &objs->value.button.header : &objs->value.select.header;
}

void PAGE_RowRefresh(PageRowObjs *objs)
{
    // A slot of zeroed storage that no row has filled yet has no widgets to refresh.
    if (!objs->row)
        return;
    if (objs->row->button) {
        GUI_Redraw(&objs->value.button);
        return;
    }
    GUI_TextSelectEnable(&objs->value.select.header, row_enabled(*objs));
    refresh_press(objs);
    GUI_Redraw(&objs->value.select);
}

GuiObj *PAGE_CreateRowList(PageRowList *list, int32_t x, int32_t y, int32_t w, int32_t h, const PageRow *rows,
                           uint8_t count, const PageRowLayout &layout, void *record, PageRowObjs *shown,
                           uint8_t shown_count, guiLabel *titles, uint8_t title_count)
{
    // All that the callbacks read is set before the scrollable is created, so they work even when
    // called during creation. Only pointers are kept: rows, record, slots and titles must outlive
    // the list.
    list->titles = titles;
    list->title_count = title_count;
    list->next_title = 0;
    list->rows = rows;
    list->count = count;
    list->layout = layout;
    list->record = record;
    list->shown = shown;
    list->shown_count = shown_count;
    return GUI_CreateScrollable(&list->list, x, y, w, h, 1, count, list_row_cb, list_obj_cb, list_size_cb,
                                list);
}
