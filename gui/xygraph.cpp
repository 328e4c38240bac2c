// Curve graphs. The overlay shows only the blanked box and the point
// areas; the grid, axes and curve are strokes, which draw nothing, but the
// callbacks run as they would on a graphic screen.
#include "gui/gui_internal.h"

#include <algorithm>

#include "display/lcd.h"

namespace {

// Plots a numeric range inside a box and turns touches on the box back into values.
// GUI_CreateXYGraph fills the caller's record with range, grid steps and callbacks, which drawing
// and touch read back later. Drawing goes from background through grid, axes, curve and points to
// the outline, so later layers cover earlier ones. Positions are computed in 64 bits and narrowed
// only for the drawing calls, and y is flipped because rows count downwards while values grow
// upwards.
uint16_t cell(int64_t v)
{
    // Clamping before the cast keeps -1 at 0, where the bare cast would wrap it to 65535.
    return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, UINT16_MAX));
}

void draw_grid(const GuiBox &box, const guiXYGraph *graph, int64_t span_x, int64_t span_y)
{
    // A step of 0 turns these lines off; without the test the loop would never advance.
    if (graph->grid_x) {
        // Lines lie strictly inside the range: 0 to 100 in steps of 25 gives 25, 50 and 75.
        for (int64_t v = int64_t(graph->min_x) + graph->grid_x; v < graph->max_x; v += graph->grid_x) {
            // Zero is left to draw_axes, which draws it in the axis colour.
            if (v != 0)
                LCD_DrawFastVLine(cell(box.x + (v - graph->min_x + 1) * box.width / span_x), cell(box.y),
                                  cell(box.height), Display.xygraph.grid_color);
        }
    }
    if (graph->grid_y) {
        for (int64_t v = int64_t(graph->min_y) + graph->grid_y; v < graph->max_y; v += graph->grid_y) {
            if (v != 0)
                LCD_DrawFastHLine(cell(box.x),
                                  cell(box.y + box.height - (v - graph->min_y + 1) * box.height / span_y),
                                  cell(box.width), Display.xygraph.grid_color);
        }
    }
}

void draw_axes(const GuiBox &box, const guiXYGraph *graph)
{
    if (graph->min_x < 0 && graph->max_x > 0)
        LCD_DrawFastVLine(
            cell(box.x + int64_t(box.width) * -graph->min_x / (int64_t(graph->max_x) - graph->min_x)),
            cell(box.y), cell(box.height), Display.xygraph.axis_color);
    if (graph->min_y < 0 && graph->max_y > 0)
        LCD_DrawFastHLine(cell(box.x),
                          cell(box.y + box.height -
                               int64_t(box.height) * -graph->min_y / (int64_t(graph->max_y) - graph->min_y)),
                          cell(box.width), Display.xygraph.axis_color);
}

void draw_curve(const GuiBox &box, const guiXYGraph *graph, int64_t span_x, int64_t span_y)
{
    if (!graph->curve_cb)
        return;
    int64_t last_x = 0, last_y = 0;
    // One sample per column: with a width of 50 and a range of 0 to 99, column 10 asks for the
    // value at 20.
    for (int64_t i = 0; i < box.width; i++) {
        int64_t xv = graph->min_x + span_x * i / box.width;
        int64_t yv = graph->curve_cb(static_cast<int32_t>(xv), graph->data);
        // min_y gives offset 0, the bottom row, and max_y stays below box.height, so it still
        // lands inside the box.
        int64_t offset = (yv - graph->min_y) * box.height / span_y;
        int64_t px = box.x + i, py = box.y + box.height - offset - 1;
        // The first column has no predecessor to join, so it only sets the starting point.
        if (i > 0)
            LCD_DrawLine(cell(last_x), cell(last_y), cell(px), cell(py), Display.xygraph.fg_color);
        last_x = px;
        last_y = py;
    }
}

void draw_points(const GuiBox &box, const guiXYGraph *graph, int64_t span_x, int64_t span_y)
{
    if (!graph->point_cb)
        return;
    int32_t px, py;
    // The index is wider than the uint8_t passed on, so the loop ends after 255 instead of
    // wrapping; the callback ends it earlier by returning 0.
    for (unsigned index = 0; index <= UINT8_MAX; index++) {
        if (!graph->point_cb(&px, &py, static_cast<uint8_t>(index), graph->data))
            break;
        int64_t cx = box.x + (int64_t(px) - graph->min_x + 1) * box.width / span_x;
        int64_t cy = box.y + box.height - (int64_t(py) - graph->min_y + 1) * box.height / span_y;
        // A point is a five by five square cut to the box: centred on the left edge, it keeps
        // three columns. One wholly outside ends up with x0 > x1 or y0 > y1 and is skipped.
        int64_t x0 = std::max<int64_t>(cx - 2, box.x), x1 = std::min<int64_t>(cx + 2, box.x + box.width - 1);
        int64_t y0 = std::max<int64_t>(cy - 2, box.y), y1 = std::min<int64_t>(cy + 2, box.y + box.height - 1);
        if (x0 <= x1 && y0 <= y1)
            GUI_FillRect(static_cast<int32_t>(x0), static_cast<int32_t>(y0),
                         static_cast<int32_t>(x1 - x0 + 1), static_cast<int32_t>(y1 - y0 + 1),
                         Display.xygraph.point_color);
    }
}

}  // namespace

GuiObj *GUI_CreateXYGraph(guiXYGraph *graph, int32_t x, int32_t y, int32_t w, int32_t h, int32_t min_x,
                          int32_t min_y, int32_t max_x, int32_t max_y, uint16_t grid_x, uint16_t grid_y,
                          GuiCurveCb curve_cb, GuiPointCb point_cb, GuiXYTouchCb touch_cb, void *data)
{
    // Clearing comes first, as it would wipe out fields set before it.
    GUI_ClearRecord(graph);
    GuiObj *obj = &graph->header;
    obj->box = {x, y, w, h};
    obj->type = KIND_XYGRAPH;
    graph->min_x = min_x;
    graph->min_y = min_y;
    graph->max_x = max_x;
    graph->max_y = max_y;
    graph->grid_x = grid_x;
    graph->grid_y = grid_y;
    graph->curve_cb = curve_cb;
    graph->point_cb = point_cb;
    graph->touch_cb = touch_cb;
    graph->data = data;
    connect_object(obj);
    return obj;
}

void GUI_DrawXYGraph(GuiObj *obj)
{
    auto *graph = GUI_Record<guiXYGraph>(obj);
    const GuiBox &box = obj->box;
    // The sizes are divisors in draw_curve, so an empty box must stop here.
    if (box.width <= 0 || box.height <= 0)
        return;
    GUI_FillRect(box.x, box.y, box.width, box.height, Display.xygraph.bg_color);
    // Both spans count their end values; a reversed range has none to show.
    int64_t span_x = int64_t(graph->max_x) - graph->min_x + 1,
            span_y = int64_t(graph->max_y) - graph->min_y + 1;
    if (span_x <= 0 || span_y <= 0)
        return;
    draw_grid(box, graph, span_x, span_y);
    draw_axes(box, graph);
    draw_curve(box, graph, span_x, span_y);
    draw_points(box, graph, span_x, span_y);
    if (Display.xygraph.outline_color != Display.xygraph.bg_color)
        LCD_DrawRect(cell(box.x), cell(box.y), cell(box.width), cell(box.height),
                     Display.xygraph.outline_color);
}

unsigned GUI_TouchXYGraph(GuiObj *obj, const GuiPoint *point, int8_t)
{
    auto *graph = GUI_Record<guiXYGraph>(obj);
    const GuiBox &box = obj->box;
    if (!graph->touch_cb || !point || box.width <= 0 || box.height <= 0)
        return 0;
    int64_t span_x = int64_t(graph->max_x) - graph->min_x + 1,
            span_y = int64_t(graph->max_y) - graph->min_y + 1;
    // With box.x 10, width 50 and a range of 0 to 99, a touch at 20 gives 10 * 100 / 50 = 20.
    int64_t x = graph->min_x + (int64_t(point->x) - box.x) * span_x / box.width;
    int64_t y = (int64_t(box.height) + box.y - point->y - 1) * span_y / box.height + graph->min_y;
    if (!graph->touch_cb(static_cast<int32_t>(x), static_cast<int32_t>(y), graph->data))
        return 0;
    // A nonzero callback result is what triggers the redraw and reports the touch as handled.
    _GUI_Redraw(obj);
    return 1;
}
