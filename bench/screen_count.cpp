// The main page's screen work on the headless backend, each in a function
// of its own so that bench/screen-callgrind.sh counts the instructions
// with callgrind's --toggle-collect: a full repaint (GUI_DrawScreen) and
// the refresh the 100 ms tick runs when nothing changed. Run in a
// directory holding filesystem/koraxt5-QS.
#include <cstdio>

#include "gui/gui.h"
#include "platform/sim/sim.h"

constexpr int REPAINTS = 100;
constexpr int REFRESHES = 1000;

__attribute__((noinline)) void count_full_repaint()
{
    for (int i = 0; i < REPAINTS; i++)
        GUI_DrawScreen();
}

__attribute__((noinline)) void count_idle_refresh()
{
    for (int i = 0; i < REFRESHES; i++)
        GUI_RefreshScreen();
}

int main()
{
    SIM_Boot();
    // Past the welcome page: the main page is on screen and settled.
    SIM_Advance(6000);
    count_full_repaint();
    count_idle_refresh();
    printf("%d full repaints, %d idle refreshes\n", REPAINTS, REFRESHES);
    return 0;
}
