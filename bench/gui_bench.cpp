// The toolkit's refresh on a screen of 30 widgets (labels, buttons, trim
// indicators, bar graphs and text selectors): a full redraw, and the
// refresh every 100 ms tick runs when nothing changed. Built twice: into
// tavrolin-bench on the headless backend and into gui-window-bench on the
// window backend (run under Xvfb).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "config/display.h"
#include "display/lcd.h"
#include "gui/gui.h"
#include "platform/emu.h"

namespace {

struct BenchScreen {
    guiLabel labels[12];
    guiBarGraph trims[6];
    guiBarGraph bars[2];
    guiTextSelect selects[6];
    guiButton buttons[4];
    char names[12][12];
};
BenchScreen screen;
static_assert(sizeof(screen.labels) / sizeof(screen.labels[0]) + 6 + 2 + 6 + 4 == 30);

int32_t half_value(void *)
{
    return 2500;
}

const char *select_text(GuiObj *, int8_t, void *)
{
    return "-100.0";
}

void build_screen()
{
    static bool window_open;
    if (!window_open) {
        LCD_Init();
        window_open = true;
    }
    Display = {};
    Display.Default.font = FONT_NORMAL;
    LCD_SetFont(FONT_NORMAL);
    LCD_SetFontColor(0xFFFF);
    GUI_RemoveAllObjects();
    screen = {};
    for (int i = 0; i < 12; i++) {
        snprintf(screen.names[i], sizeof(screen.names[i]), "Label %02d", i);
        GUI_CreateLabelBox(&screen.labels[i], i < 6 ? 0 : 12, i % 6, 10, 1, &Display.Default, nullptr,
                           nullptr, screen.names[i]);
    }
    for (int i = 0; i < 4; i++)
        GUI_CreateBarGraph(&screen.trims[i], 1, 6 + i, 10, 1, -100, 100, TRIM_HORIZONTAL, half_value,
                           nullptr);
    GUI_CreateBarGraph(&screen.trims[4], 0, 6, 1, 5, -100, 100, TRIM_VERTICAL, half_value, nullptr);
    GUI_CreateBarGraph(&screen.trims[5], 23, 6, 1, 5, -100, 100, TRIM_VERTICAL, half_value, nullptr);
    GUI_CreateBarGraph(&screen.bars[0], 1, 10, 10, 2, 0, 100, BAR_HORIZONTAL, half_value, nullptr);
    GUI_CreateBarGraph(&screen.bars[1], 11, 10, 2, 2, 0, 100, BAR_VERTICAL, half_value, nullptr);
    for (int i = 0; i < 6; i++)
        GUI_CreateTextSelectPlate(&screen.selects[i], i < 3 ? 13 : 19, 6 + i % 3, 4, 1, &Display.Default,
                                  nullptr, select_text, nullptr);
    for (int i = 0; i < 4; i++)
        GUI_CreateButton(&screen.buttons[i], 14 + 2 * i, 10, BUTTON_TYPE_PLAIN, nullptr, nullptr, "Go");
    GUI_SetSelected(&screen.selects[0].header);
    GUI_DrawScreen();
}

void gui_full_redraw(benchmark::State &state)
{
    build_screen();
    for (auto _ : state)
        GUI_DrawScreen();
    state.SetItemsProcessed(state.iterations() * 30);
}
BENCHMARK(gui_full_redraw)->Unit(benchmark::kMicrosecond);

void gui_idle_refresh(benchmark::State &state)
{
    build_screen();
    for (auto _ : state)
        GUI_RefreshScreen();
}
BENCHMARK(gui_idle_refresh);

// One selector changed: the common case of a key press.
void gui_one_widget_refresh(benchmark::State &state)
{
    build_screen();
    for (auto _ : state) {
        GUI_Redraw(&screen.selects[0]);
        GUI_RefreshScreen();
    }
}
BENCHMARK(gui_one_widget_refresh);

}  // namespace
