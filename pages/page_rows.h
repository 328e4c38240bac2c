// Rows of a settings page as a table: each row binds a label, a text
// selector (or a button) and one field of a record, with the field's range,
// its step, its large step and how its value reads. A page is then its
// table plus the few rows that are truly its own:
//
//     constexpr PageRow rows[] = {
//         {.label = "Stick mode", .title = "Generic settings",
//          .field = PAGE_ROW_FIELD(TxRecord, FIELD_U8, mode), .min = 1, .max = 4, .format = "Mode %d"},
//         {.label = "Batt alarm", .field = PAGE_ROW_FIELD(TxRecord, FIELD_U16, batt_alarm),
//          .min = 3300, .max = 9000, .step = 10, .large_step = 500, .text = volts_text},
//         {.label = "Sticks", .button = "Calibrate", .press = calibrate_pressed},
//     };
//
// Drawing only displays: the selector reads the field and shows it (an
// out-of-range value from a hand-edited file shows as it is), and stores
// only when a key steps the value to a different one. Then the row's
// `changed` hook runs (play a sound, reset a timer, rebuild the page). The
// row then shows the value read back, so a `set` that refuses a value (a
// check that fails) leaves the old one in view.
#pragma once
#include <cstddef>
#include <cstdint>

#include "config/fields.h"
#include "gui/gui.h"

struct PageRow;

// The text a row shows for `value` (in the row's units), written into
// `buffer` (PAGE_ROW_TEXT bytes) or returned as a constant.
using PageRowTextFn = const char *(*)(char *buffer, int32_t value);
// After a key step stored `value` (in the row's units) into `record`.
using PageRowChangedFn = void (*)(void *record, int32_t value);
// The row's value read from and stored into `record` when it is not one
// plain field (a bit of a byte, a value shared by several fields).
using PageRowGetFn = int32_t (*)(const void *record);
using PageRowSetFn = void (*)(void *record, int32_t value);
// Whether the row's selector may step now (false: shown, not changeable).
using PageRowEnabledFn = bool (*)(const void *record);
// Enter on the row's selector, or the press of its button.
using PageRowPressFn = void (*)(GuiObj *obj, void *record);
// The row's range when it depends on the record (a channel count bounded by
// the protocol): sets *min and *max.
using PageRowBoundsFn = void (*)(const void *record, int32_t *min, int32_t *max);
// The label's text when it depends on the record (one row shown over many
// records, each its own label); built at each draw, into `tempstring` or a
// constant.
using PageRowLabelFn = const char *(*)(const void *record);
// The value one key step (direction -2, -1, +1, +2) goes to from `value`,
// for values that do not step by numbers (a source skips the inputs the
// transmitter lacks).
using PageRowSelectFn = int32_t (*)(int32_t value, int8_t direction);

constexpr size_t PAGE_ROW_TEXT = 24;

struct PageRow {
    const char *label = nullptr;
    const char *button = nullptr;     // a button with this text in place of a selector
                                      // (with `text`: text(buffer, value) instead)
    const char *title = nullptr;      // a section title on a line above the row
    FieldDesc field = {};             // the record's field (PAGE_ROW_FIELD); names for a list
    int32_t min = 0, max = 0;         // in the row's units
    uint16_t step = 1;                // per short press
    uint16_t large_step = 0;          // per long or repeated press; 0: the step
    uint16_t scale = 1;               // stored value = shown value × scale (ms edited as s: 1000)
    const char *format = "%d";        // numbers, unless names or `text` say otherwise
    const char *zero_text = nullptr;  // the text for 0 ("Off"), if any
    PageRowTextFn text = nullptr;
    PageRowGetFn get = nullptr;  // with `set`: the value is not one plain field
    PageRowSetFn set = nullptr;
    PageRowEnabledFn enabled = nullptr;
    PageRowChangedFn changed = nullptr;
    PageRowPressFn press = nullptr;  // Enter on the selector, or the button's press
    // Whether Enter presses the selector now (none: whenever `press` is set).
    PageRowEnabledFn pressable = nullptr;
    PageRowBoundsFn bounds = nullptr;     // none: min and max
    PageRowLabelFn label_text = nullptr;  // in place of `label`
    PageRowSelectFn select = nullptr;     // none: steps of `step` within min..max
};

// A row field: `member` of `Record`, its kind checked against its width.
#define PAGE_ROW_FIELD(Record, kind, member)                                                                 \
    FieldDesc                                                                                                \
    {                                                                                                        \
        "", kind, config_field_offset<sizeof(Record::member), kind>(offsetof(Record, member)), 0, nullptr, 0 \
    }
// A row field whose values are the names of `table`, by index.
#define PAGE_ROW_NAMED(Record, member, table)                                                                \
    FieldDesc                                                                                                \
    {                                                                                                        \
        "", FIELD_NAMES, config_field_offset<sizeof(Record::member), FIELD_NAMES>(offsetof(Record, member)), \
            0, table, static_cast<uint8_t>(std::size(table))                                                 \
    }

// Where a table's rows stand: label and value columns and widths.
struct PageRowLayout {
    uint8_t label_x, label_w;
    uint8_t value_x, value_w;
    uint8_t button_w = 0;  // a button's width; 0: value_w
};
// Labels in columns 0..12, values in 14..21: the settings pages' layout.
constexpr PageRowLayout PAGE_ROW_LAYOUT = {0, 13, 14, 8};

// The widgets of one shown row (a section title's label is kept apart: few
// rows have one).
struct PageRowObjs {
    guiLabel label;
    union {
        guiTextSelect select;
        guiButton button;
    } value;
    const PageRow *row;
    void *record;
};

// Creates row `row` bound to `record` at screen row `y` (a titled row puts
// its title, in `title`, on `y` and itself on the line below); returns how
// many selectable objects it made.
int PAGE_CreateRow(PageRowObjs *objs, guiLabel *title, const PageRowLayout &layout, int y, const PageRow *row,
                   void *record);
// The row's selectable widget (its selector or its button).
GuiObj *PAGE_RowObj(PageRowObjs *objs);
// Height in lines of a row: 2 with a title.
int PAGE_RowHeight(const PageRow &row);
// Re-reads whether the row may step and be pressed (its `enabled` and
// `pressable` rules), for rows whose rules depend on another row; redraws it.
void PAGE_RowRefresh(PageRowObjs *objs);

// The value a row shows, in its units, and the text it shows for it.
int32_t PAGE_RowValue(const PageRow &row, const void *record);
const char *PAGE_RowText(const PageRow &row, int32_t value, char *buffer);

// A scrollable list of a table's rows over one record. The page keeps the
// list, one PageRowObjs per line the region shows, and a label for each
// section title that can be in view at once, in its widget storage.
struct PageRowList {
    guiScrollable list;
    const PageRow *rows;
    void *record;
    PageRowObjs *shown;
    guiLabel *titles;
    PageRowLayout layout;
    uint8_t count;
    uint8_t shown_count;
    uint8_t title_count;
    uint8_t next_title;  // the title label the next titled row takes
};
GuiObj *PAGE_CreateRowList(PageRowList *list, int32_t x, int32_t y, int32_t w, int32_t h, const PageRow *rows,
                           uint8_t count, const PageRowLayout &layout, void *record, PageRowObjs *shown,
                           uint8_t shown_count, guiLabel *titles, uint8_t title_count);
template <size_t N, size_t M>
GuiObj *PAGE_CreateRowList(PageRowList *list, int32_t x, int32_t y, int32_t w, int32_t h,
                           const PageRow (&rows)[N], const PageRowLayout &layout, void *record,
                           PageRowObjs (&shown)[M], guiLabel *titles = nullptr, uint8_t title_count = 0)
{
    static_assert(N < 256 && M < 256);
    return PAGE_CreateRowList(list, x, y, w, h, rows, static_cast<uint8_t>(N), layout, record, shown,
                              static_cast<uint8_t>(M), titles, title_count);
}
