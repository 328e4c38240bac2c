// Linked into the emulator as first-screen-probe, with the window's
// WINDOW_ScreenChanged wrapped (-Wl,--wrap): after the first screen has
// been drawn it prints, on standard error, the milliseconds since the
// CLOCK_REALTIME nanoseconds in TAVROLIN_PROBE_T0 (taken by
// bench/first-screen.sh just before it started the program), and exits.
#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "platform/host.h"

extern "C" void __real__Z20WINDOW_ScreenChangedv();

extern "C" void __wrap__Z20WINDOW_ScreenChangedv()
{
    __real__Z20WINDOW_ScreenChangedv();
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const char *t0 = getenv("TAVROLIN_PROBE_T0");
    long long start = t0 ? atoll(t0) : 0;
    long long ns = static_cast<long long>(now.tv_sec) * 1000000000 + now.tv_nsec - start;
    fprintf(stderr, "first screen %.1f ms\n", ns / 1e6);
    HOST_Exit(0);
}
