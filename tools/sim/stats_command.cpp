#include "tools/sim/stats_command.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>

#include "config/model.h"
#include "display/lcd.h"
#include "engine/main.h"
#include "engine/timer.h"
#include "platform/sim/sim.h"

namespace {

// The runner's resident memory in kB (0 when /proc cannot tell).
long resident_kb()
{
    long pages_total = 0, pages_resident = 0;
    FILE *f = fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    if (fscanf(f, "%ld %ld", &pages_total, &pages_resident) != 2)
        pages_resident = 0;
    fclose(f);
    return pages_resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

// `<ms> mixer <passes> timers <t1> <t2> <t3> <t4> idle <ms> offscreen <n>
// heap <bytes> rss <kB>`: virtual ms since boot, mixer passes of the 5 ms
// tick, the timers' values in ms, when the main loop last went to sleep,
// cells printed off the screen, the heap in use and the runner's
// resident memory.
std::string cmd_stats(SimContext &, const std::vector<std::string> &args)
{
    // `stats offscreen`: only the off-screen cells, the same in every
    // build, for scenarios to show a page stays on the screen.
    if (args.size() == 1 && args[0] == "offscreen") {
        printf("offscreen %u\n", LCD_OffScreenCells());
        return "";
    }
    if (!args.empty())
        return "usage: stats [offscreen]";
    printf("%u mixer %u timers", SIM_Elapsed(), MAIN_TickMixerPasses());
    for (unsigned i = 0; i < NUM_TIMERS; i++)
        printf(" %d", TIMER_GetValue(i));
    printf(" idle %u offscreen %u", SIM_LastIdle(), LCD_OffScreenCells());
    printf(" heap %zu rss %ld\n", mallinfo2().uordblks, resident_kb());
    return "";
}
