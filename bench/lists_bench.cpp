// Scrolling a 30-row list one row: the rows are built again (two labels a
// row) and the whole screen is repainted, as a Down key past the last row
// shown does. Also a list box stepping its highlight and redrawing.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "config/display.h"
#include "display/lcd.h"
#include "gui/gui.h"

namespace {

constexpr int ROWS = 30, SHOWN = 12, ENTRIES = 40;

struct BenchList {
    guiScrollable region;
    guiLabel labels[SHOWN][2];
    char text[ROWS][2][12];
    guiListbox list;
    char names[ENTRIES][8];
};
BenchList bench;

void noop_press(GuiObj *, int8_t, const void *) {}

int bench_row(int absrow, int relrow, int y, void *)
{
    for (int c = 0; c < 2; c++)
        GUI_CreateLabelBox(&bench.labels[relrow][c], 1 + 11 * c, y, 10, 1, &Display.Default, nullptr,
                           noop_press, bench.text[absrow][c]);
    return 2;
}

void setup_display()
{
    Display = {};
    Display.Default.font = FONT_NORMAL;
    LCD_SetFont(FONT_NORMAL);
    LCD_SetFontColor(0xFFFF);
    GUI_RemoveAllObjects();
}

void lists_scroll_one_row(benchmark::State &state)
{
    setup_display();
    for (int r = 0; r < ROWS; r++)
        for (int c = 0; c < 2; c++)
            snprintf(bench.text[r][c], sizeof bench.text[r][c], "Row %02d %c", r, 'a' + c);
    GuiObj *region =
        GUI_CreateScrollable(&bench.region, 0, 0, 24, SHOWN, 1, ROWS, bench_row, nullptr, nullptr, nullptr);
    GUI_DrawScreen();
    bool down = true;
    for (auto _ : state) {
        // Alternately one row down from the last object shown and one row
        // up from the first.
        GuiObj *from = down ? GUI_ShowScrollableRowOffset(region, 0 * 256 + 2 * SHOWN - 1)
                            : GUI_ShowScrollableRowOffset(region, 1 * 256);
        GUI_SetSelected(from);
        GuiObj *next = down ? GUI_GetNextSelectable(from) : GUI_GetPrevSelectable(from);
        GUI_SetSelected(next);
        GUI_RefreshScreen();
        down = !down;
    }
}
BENCHMARK(lists_scroll_one_row)->Unit(benchmark::kMicrosecond);

const char *entry(uint8_t index, void *)
{
    return bench.names[index];
}

void lists_listbox_step(benchmark::State &state)
{
    setup_display();
    for (int i = 0; i < ENTRIES; i++)
        snprintf(bench.names[i], sizeof bench.names[i], "Item%02d", i);
    GuiObj *list =
        GUI_CreateListBox(&bench.list, 0, 0, 24, SHOWN, ENTRIES, 0, entry, nullptr, nullptr, nullptr);
    GUI_DrawScreen();
    int index = 0;
    for (auto _ : state) {
        index = (index + 1) % ENTRIES;
        GUI_ListBoxSelect(list, static_cast<uint16_t>(index));
        GUI_RefreshScreen();
    }
}
BENCHMARK(lists_listbox_step)->Unit(benchmark::kMicrosecond);

}  // namespace
