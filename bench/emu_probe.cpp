// The emulator with probes, linked as emu-probe with two of its functions
// wrapped (-Wl,--wrap), for bench/first-screen.sh and bench/mixer-rate.sh:
//   TAVROLIN_PROBE=first-screen: once the first screen has been drawn,
//     prints "first screen MS ms" on standard error, MS counted from the
//     CLOCK_REALTIME nanoseconds in TAVROLIN_PROBE_T0, and exits;
//   TAVROLIN_PROBE=mixer-rate: from the first screen on, prints the mixer
//     passes of each wall second, "mixer N", for TAVROLIN_PROBE_SECONDS
//     (default 10) seconds after TAVROLIN_PROBE_SETTLE (default 6), then
//     exits.
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host.h"

extern "C" void __real__Z20WINDOW_ScreenChangedv();
extern "C" void __real__Z18MIXER_CalcChannelsv();

namespace {

std::atomic<uint32_t> passes;
bool first_drawn;
int64_t count_from_ns, next_second_ns;
int seconds_counted, seconds_wanted;
uint32_t passes_at_second;

int64_t realtime_ns()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int64_t env_number(const char *name, int64_t fallback)
{
    const char *v = getenv(name);
    return v ? atoll(v) : fallback;
}

bool mode(const char *name)
{
    const char *v = getenv("TAVROLIN_PROBE");
    return v && strcmp(v, name) == 0;
}

}  // namespace

// Every screen change runs on the main loop, which the 100 ms tick wakes
// at the latest: the mixer rate is read here, a second at a time.
extern "C" void __wrap__Z20WINDOW_ScreenChangedv()
{
    __real__Z20WINDOW_ScreenChangedv();
    int64_t now = realtime_ns();
    if (!first_drawn && mode("first-screen")) {
        fprintf(stderr, "first screen %.1f ms\n", (now - env_number("TAVROLIN_PROBE_T0", 0)) / 1e6);
        HOST_Exit(0);
    }
    if (!first_drawn) {
        first_drawn = true;
        count_from_ns = now + env_number("TAVROLIN_PROBE_SETTLE", 6) * 1000000000;
        next_second_ns = count_from_ns;
        seconds_wanted = static_cast<int>(env_number("TAVROLIN_PROBE_SECONDS", 10));
    }
}

extern "C" void __wrap__Z18MIXER_CalcChannelsv()
{
    __real__Z18MIXER_CalcChannelsv();
    uint32_t n = passes.fetch_add(1, std::memory_order_relaxed) + 1;
    if (!first_drawn || !mode("mixer-rate"))
        return;
    // In the interrupt: only arithmetic here; one short line a second.
    int64_t now = realtime_ns();
    if (now < next_second_ns)
        return;
    if (seconds_counted > 0) {
        char line[24] = "mixer ";
        char digits[12];
        int d = 0;
        for (uint32_t v = n - passes_at_second; d == 0 || v; v /= 10)
            digits[d++] = static_cast<char>('0' + v % 10);
        size_t len = 6;
        while (d)
            line[len++] = digits[--d];
        line[len++] = '\n';
        if (write(2, line, len) < 0)
            return;
    }
    passes_at_second = n;
    next_second_ns += 1000000000;
    if (++seconds_counted > seconds_wanted)
        _exit(0);
}
