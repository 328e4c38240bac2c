// The character screen's drawing cost: a full screen of text in each font,
// and clearing the screen.
#include <benchmark/benchmark.h>

#include "display/lcd.h"

namespace {

void print_full_screen(benchmark::State &state)
{
    _lcd_init();
    unsigned font = static_cast<unsigned>(state.range(0));
    LCD_SetFont(font);
    LCD_SetFontColor(0xFFFF);
    int step = font == FONT_BIG ? 2 : 1;
    const char line[] = "Ch1 -100.0% THR 12:34 OK";
    for (auto _ : state) {
        for (int y = 0; y < LCD_ROWS; y += step)
            LCD_PrintStringXY(0, y, line + (step == 2 ? 12 : 0));
    }
    state.SetItemsProcessed(state.iterations() * (LCD_COLUMNS / step) * (LCD_ROWS / step));
}
BENCHMARK(print_full_screen)->Arg(FONT_NORMAL)->Arg(FONT_BIG);

void clear_screen(benchmark::State &state)
{
    _lcd_init();
    for (auto _ : state)
        LCD_Clear(0);
}
BENCHMARK(clear_screen);

}  // namespace
