// Bar graphs and trim indicators. Trims are drawn cell by cell in the
// normal font: the marker's column is a cell, whatever font was last used.
#include "gui/gui_internal.h"

#include <algorithm>

#include "display/lcd.h"

namespace {

// Draws a value-driven widget as a solid bar or as a trim line with a moving marker. Each draw
// puts the graph's limits in order, reads the value afresh through the callback, clamps it and
// scales it to whole cells. Positions are worked out in 64 bits and cut to the screen just before
// printing, so a large box or range cannot overflow on the way. Nothing is remembered between
// draws, which is why a bar also repaints its unfilled part.
struct Range {
    int64_t min, max;
};

// The graph's range in order; max == min is a range of one value.
Range range_of(const guiBarGraph *graph)
{
    return {std::min(graph->min, graph->max), std::max(graph->min, graph->max)};
}

// Without a callback the value is 0, which is still clamped: a range of 10 .. 20 then shows 10.
// The scaling helpers rely on the result lying inside `r`.
int64_t value_of(const guiBarGraph *graph, const Range &r)
{
    int64_t value = graph->value_cb ? graph->value_cb(graph->data) : 0;
    return std::clamp(value, r.min, r.max);
}

// Cells of `length` that `value` fills, rounded down; none for an empty range.
int64_t filled_cells(int64_t length, int64_t value, const Range &r)
{
    // A length of 10 with value 55 in 0 .. 100 gives 550 / 100 = 5 cells; only the maximum fills
    // the whole length.
    return r.max > r.min ? length * (value - r.min) / (r.max - r.min) : 0;
}

// Marker position 0 .. length - 1, rounded to the nearest cell; the middle
// for an empty range.
int64_t marker_pos(int64_t length, int64_t value, const Range &r)
{
    if (r.max == r.min)
        return length / 2;
    // Adding half the divisor rounds to nearest: length 11, range -100 .. 100 and value 0 give (10
    // * 100 + 100) / 200 = 5, the middle cell.
    return ((length - 1) * (value - r.min) + (r.max - r.min) / 2) / (r.max - r.min);
}

void print_at(int64_t x, int64_t y, char c)
{
    // Checked before the narrowing casts, so a widget partly off the screen loses just the cells
    // outside it.
    if (x < 0 || y < 0 || x >= LCD_COLUMNS || y >= LCD_ROWS)
        return;
    LCD_PrintCharXY(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<uint8_t>(c));
}

void draw_bar(const GuiObj *obj, const guiBarGraph *graph)
{
    const GuiBox &box = obj->box;
    // The outermost cell on each side is left untouched, so a box under 3 cells in either
    // direction shows nothing.
    int64_t x = box.x + 1, y = box.y + 1, w = int64_t(box.width) - 2, h = int64_t(box.height) - 2;
    if (w <= 0 || h <= 0)
        return;
    Range r = range_of(graph);
    int64_t value = value_of(graph, r);
    bool transparent = Display.flags & BAR_TRANSPARENT;
    // The unfilled part must be painted too, or a falling value would leave old filled cells
    // behind. With BAR_TRANSPARENT it goes through the background routine, which follows the
    // repaint and dialog rules.
    auto fill_rest = [&](int64_t rx, int64_t ry, int64_t rw, int64_t rh) {
        if (transparent)
            GUI_DrawBackground(static_cast<int32_t>(rx), static_cast<int32_t>(ry), static_cast<int32_t>(rw),
                               static_cast<int32_t>(rh));
        else
            GUI_FillRect(static_cast<int32_t>(rx), static_cast<int32_t>(ry), static_cast<int32_t>(rw),
                         static_cast<int32_t>(rh), Display.bargraph.bg_color);
    };
    if (graph->direction == BAR_HORIZONTAL) {
        int64_t filled = filled_cells(w, value, r);
        GUI_FillRect(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(filled),
                     static_cast<int32_t>(h), Display.bargraph.fg_color_pos);
        fill_rest(x + filled, y, w - filled, h);
    } else {
        int64_t filled = filled_cells(h, value, r);
        // Grows from the bottom: with h = 8 and 3 cells filled, the fill starts at y + 5.
        GUI_FillRect(static_cast<int32_t>(x), static_cast<int32_t>(y + h - filled), static_cast<int32_t>(w),
                     static_cast<int32_t>(filled), Display.bargraph.fg_color_pos);
        fill_rest(x, y, w, h - filled);
    }
}

void draw_horizontal_trim(const GuiObj *obj, const guiBarGraph *graph)
{
    const GuiBox &box = obj->box;
    int64_t x = box.x, y = box.y, w = box.width;
    if (w <= 0 || box.height <= 0)
        return;
    // The order matters: line, end brackets, centre mark, then the marker, each overwriting what
    // is under it. The marker therefore stays visible at the ends and the centre.
    for (int64_t c = x + 1; c <= x + w - 2; c++)
        print_at(c, y, '=');
    print_at(x, y, '[');
    print_at(x + w - 1, y, ']');
    print_at(x + w / 2, y, 'l');
    Range r = range_of(graph);
    int64_t value = value_of(graph, r);
    int64_t centre = (r.min + r.max) / 2;
    int64_t pos = marker_pos(w, value, r);
    // The other direction mirrors the marker: with w = 11, pos 2 lands on column x + 8.
    int64_t column = graph->direction == TRIM_HORIZONTAL ? x + pos : x + w - pos - 1;
    print_at(column, y, value == centre ? '^' : value > centre ? '<' : '>');
}

void draw_vertical_trim(const GuiObj *obj, const guiBarGraph *graph)
{
    const GuiBox &box = obj->box;
    int64_t x = box.x, y = box.y, h = box.height;
    if (h <= 0 || box.width <= 0)
        return;
    for (int64_t row = y + 1; row <= y + h - 2; row++)
        print_at(x, row, '=');
    print_at(x, y + h / 2, '-');
    print_at(x, y, '^');
    print_at(x, y + h - 1, '`');
    Range r = range_of(graph);
    int64_t value = value_of(graph, r);
    int64_t centre = (r.min + r.max) / 2;
    // Rows count downwards, so the position is flipped to put the maximum at the top row.
    int64_t row = y + h - marker_pos(h, value, r) - 1;
    print_at(x, row, value == centre ? ']' : value > centre ? '>' : '<');
}

}  // namespace

GuiObj *GUI_CreateBarGraph(guiBarGraph *graph, int32_t x, int32_t y, int32_t w, int32_t h, int32_t min,
                           int32_t max, uint8_t direction, GuiValueCb value_cb, void *data)
{
    // Cleared before any field is set. The caller's record itself is linked into the object list,
    // so it must stay alive until the object is removed.
    GUI_ClearRecord(graph);
    GuiObj *obj = &graph->header;
    obj->box = {x, y, w, h};
    obj->type = KIND_BARGRAPH;
    graph->min = min;
    graph->max = max;
    graph->direction = direction;
    graph->value_cb = value_cb;
    graph->data = data;
    connect_object(obj);
    return obj;
}

void GUI_DrawBarGraph(GuiObj *obj)
{
    auto *graph = GUI_Record<guiBarGraph>(obj);
    // The cell-by-cell drawing needs the normal font; the previous one is put back below for
    // whatever is drawn next.
    uint8_t old_font = LCD_SetFont(FONT_NORMAL);
    switch (graph->direction) {
    case BAR_HORIZONTAL:
    case BAR_VERTICAL: draw_bar(obj, graph); break;
    case TRIM_HORIZONTAL:
    case TRIM_INVHORIZONTAL: draw_horizontal_trim(obj, graph); break;
    case TRIM_VERTICAL: draw_vertical_trim(obj, graph); break;
    default: break;
    }
    LCD_SetFont(old_font);
}
