#include "platform/fltk/interrupt_timer.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// Two kernel timers deliver the one signal: the tick timer repeats every
// REPEAT_MS on the phase of the firmware's 5 ms tick, so the steady tick
// costs no re-arming; the shot timer is armed once for each deadline off
// that grid (a protocol callback's), so such a deadline costs one system
// call and leaves the tick where it is.
enum TimerId { TICK_TIMER, SHOT_TIMER, NUM_TIMERS };
timer_t timers[NUM_TIMERS];
bool timers_created;
void (*handler)();
int signal_number;
// Masking depth of the main thread; touched only by the main thread and by
// the signal handler that interrupts it.
volatile sig_atomic_t mask_depth;
std::atomic<uint32_t> runs;
std::atomic<uint32_t> missed;  // expiries merged into a later signal
std::atomic<uint32_t> last_overrun;

constexpr uint32_t REPEAT_MS = 5;
// The tick timer expires at grid + k * REPEAT_MS (whole milliseconds of
// the monotonic clock): whether a deadline falls on it is arithmetic, not
// a count of signals, which the kernel merges under load.
uint32_t grid;
bool grid_known;
// The millisecond the shot timer is armed for; cleared when it fires.
volatile sig_atomic_t shot_armed;
uint32_t shot_due;

int64_t monotonic_ns()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void on_signal(int, siginfo_t *info, void *)
{
    int saved_errno = errno;
    // Masks and unmasks made by the interrupt body only count; the kernel
    // keeps the signal blocked until the handler returns.
    mask_depth = mask_depth + 1;
    if (info->si_code == SI_TIMER) {
        if (info->si_value.sival_int == SHOT_TIMER)
            shot_armed = 0;
        // Expiries that came while the signal was pending are merged into
        // this one: the firmware's clock catches up by its deadlines.
        uint32_t overrun = info->si_overrun > 0 ? static_cast<uint32_t>(info->si_overrun) : 0;
        last_overrun.store(overrun, std::memory_order_relaxed);
        missed.fetch_add(overrun, std::memory_order_relaxed);
    }
    if (handler)
        handler();
    mask_depth = mask_depth - 1;
    runs.fetch_add(1, std::memory_order_relaxed);
    errno = saved_errno;
}

void block(int how)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal_number);
    pthread_sigmask(how, &set, nullptr);
}

// Milliseconds from now until `ms` (the count reaches it at the start of
// that millisecond), and the absolute time of that start.
int32_t ahead_of(uint32_t ms, int64_t now_ns, int64_t *at_ns)
{
    int64_t now_ms = now_ns / 1000000;
    int32_t ahead = static_cast<int32_t>(ms - static_cast<uint32_t>(now_ms));
    *at_ns = ahead <= 0 ? now_ns : (now_ms + ahead) * 1000000;
    return ahead;
}

bool set_timer(TimerId id, int64_t at_ns, uint32_t repeat_ms)
{
    itimerspec expiry = {};
    expiry.it_interval.tv_nsec = repeat_ms * 1000000;
    expiry.it_value.tv_sec = at_ns / 1000000000;
    expiry.it_value.tv_nsec = at_ns % 1000000000;
    if (expiry.it_value.tv_sec == 0 && expiry.it_value.tv_nsec == 0)
        expiry.it_value.tv_nsec = 1;  // zero would disarm the timer
    return timer_settime(timers[id], TIMER_ABSTIME, &expiry, nullptr) == 0;
}

bool on_grid(uint32_t ms)
{
    int32_t offset = static_cast<int32_t>(ms - grid);
    return grid_known && offset % static_cast<int32_t>(REPEAT_MS) == 0;
}

}  // namespace

uint32_t ITIMER_Millis()
{
    return static_cast<uint32_t>(monotonic_ns() / 1000000);
}

bool ITIMER_Start(void (*isr)(), uint32_t first_due_ms)
{
    signal_number = SIGRTMIN;
    handler = isr;
    struct sigaction sa = {};
    sa.sa_sigaction = on_signal;
    sa.sa_flags = SA_RESTART | SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    if (sigaction(signal_number, &sa, nullptr) != 0)
        return false;
    for (int id = 0; id < NUM_TIMERS; id++) {
        struct sigevent sev = {};
        sev.sigev_notify = SIGEV_THREAD_ID;
        sev.sigev_signo = signal_number;
        sev.sigev_value.sival_int = id;
        sev._sigev_un._tid = gettid();
        if (timer_create(CLOCK_MONOTONIC, &sev, &timers[id]) != 0) {
            if (id > 0)
                timer_delete(timers[0]);
            return false;
        }
    }
    timers_created = true;
    grid_known = false;
    shot_armed = 0;
    ITIMER_Arm(first_due_ms, first_due_ms);
    return true;
}

void ITIMER_Arm(uint32_t due_ms, uint32_t tick_ms)
{
    if (!timers_created)
        return;
    int64_t now_ns = monotonic_ns(), at_ns;
    // The tick timer follows the tick's phase; set again only when the tick
    // moved off it (the start, or a tick restarted at another moment).
    if (ahead_of(tick_ms, now_ns, &at_ns) > 0 && !on_grid(tick_ms) &&
        set_timer(TICK_TIMER, at_ns, REPEAT_MS)) {
        grid = tick_ms;
        grid_known = true;
    }
    int32_t ahead = ahead_of(due_ms, now_ns, &at_ns);
    if (ahead > 0 && (on_grid(due_ms) || (shot_armed && shot_due == due_ms)))
        return;
    if (set_timer(SHOT_TIMER, at_ns, 0)) {
        shot_due = due_ms;
        shot_armed = 1;
    }
}

void ITIMER_Stop()
{
    if (timers_created) {
        block(SIG_BLOCK);
        for (timer_t t : timers)
            timer_delete(t);
        timers_created = false;
    }
    handler = nullptr;
}

void ITIMER_Mask()
{
    if (mask_depth == 0)
        block(SIG_BLOCK);
    mask_depth = mask_depth + 1;
}

void ITIMER_Unmask()
{
    mask_depth = mask_depth - 1;
    if (mask_depth == 0)
        block(SIG_UNBLOCK);
}

uint32_t ITIMER_Runs()
{
    return runs.load(std::memory_order_relaxed);
}

uint32_t ITIMER_Missed()
{
    return missed.load(std::memory_order_relaxed);
}

uint32_t ITIMER_LastOverrun()
{
    return last_overrun.load(std::memory_order_relaxed);
}
