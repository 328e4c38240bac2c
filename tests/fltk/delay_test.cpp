// The window's microsecond wait: real time, however many interrupt signals
// arrive meanwhile.
#include <signal.h>
#include <sys/time.h>
#include <time.h>

#include <gtest/gtest.h>

#include "platform/stubs.h"

namespace {

TEST(MicrosecondSleep, LastsItsTimeThoughSignalsArrive)
{
    // The emulated interrupt is a signal every few milliseconds; a wait on
    // the main thread must not end at the first one.
    struct sigaction sa = {}, old_sa;
    sa.sa_handler = [](int) {};
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    ASSERT_EQ(0, sigaction(SIGALRM, &sa, &old_sa));
    itimerval every_ms = {{0, 1000}, {0, 1000}}, off = {}, old_timer;
    ASSERT_EQ(0, setitimer(ITIMER_REAL, &every_ms, &old_timer));
    timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    _usleep(30000);
    clock_gettime(CLOCK_MONOTONIC, &t1);
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &old_sa, nullptr);
    int64_t us = (t1.tv_sec - t0.tv_sec) * 1000000LL + (t1.tv_nsec - t0.tv_nsec) / 1000;
    EXPECT_GE(us, 30000);
}

}  // namespace
