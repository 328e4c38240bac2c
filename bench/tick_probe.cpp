// Probe of the real emulated interrupt: how late each expiry runs after the
// millisecond it was due, over a run of N seconds (default 10), for the
// 1 ms re-armed schedule of a protocol callback (beside the 5 ms tick's
// grid) and the steady 5 ms tick; and how many expiries the kernel merged.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/fltk/interrupt_timer.h"

namespace {

constexpr size_t MAX_SAMPLES = 200000;
int64_t lateness_ns[MAX_SAMPLES];
size_t samples;
int64_t due_ms;  // full monotonic milliseconds of the next expiry
uint32_t step_ms = 1;

int64_t monotonic_ns()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t tick_ms;  // the 5 ms grid the tick timer keeps

void on_tick()
{
    int64_t now = monotonic_ns();
    if (samples < MAX_SAMPLES)
        lateness_ns[samples++] = now - due_ms * 1000000;
    // Expiries merged into this signal were never run: the next one due is
    // after them (counting them as run would read every later expiry as
    // late by their number).
    due_ms += step_ms * (1 + ITIMER_LastOverrun());
    while (tick_ms <= now / 1000000)
        tick_ms += 5;
    ITIMER_Arm(static_cast<uint32_t>(due_ms), static_cast<uint32_t>(step_ms == 5 ? due_ms : tick_ms));
}

void report(const char *name, size_t from, size_t to)
{
    std::vector<int64_t> v(lateness_ns + from, lateness_ns + to);
    if (v.empty())
        return;
    std::sort(v.begin(), v.end());
    auto pct = [&](double p) { return v[static_cast<size_t>(p * (v.size() - 1))] / 1000.0; };
    printf("%-22s n=%zu  p50=%.1f us  p99=%.1f us  max=%.1f us\n", name, v.size(), pct(0.5), pct(0.99),
           v.back() / 1000.0);
}

void idle_for(double seconds)
{
    int64_t end = monotonic_ns() + static_cast<int64_t>(seconds * 1e9);
    while (monotonic_ns() < end) {
        timespec ts = {0, 100000000};
        nanosleep(&ts, nullptr);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    double seconds = argc > 1 ? atof(argv[1]) : 10;
    due_ms = monotonic_ns() / 1000000 + 100;
    tick_ms = due_ms;
    if (!ITIMER_Start(on_tick, static_cast<uint32_t>(due_ms))) {
        fprintf(stderr, "cannot start the timer\n");
        return 1;
    }
    idle_for(seconds / 2);
    ITIMER_Mask();
    size_t split = samples;
    step_ms = 5;
    ITIMER_Unmask();
    idle_for(seconds / 2);
    ITIMER_Stop();
    printf("interrupt lateness over %.0f s\n", seconds);
    report("1 ms re-armed", 1, split);
    report("5 ms steady", split + 1, samples);
    printf("expiries merged by the kernel: %u\n", ITIMER_Missed());
    return 0;
}
