#include "platform/fltk/interrupt_timer.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

timer_t timer;
bool timer_created;
void (*handler)();
int signal_number;
// Masking depth of the main thread; touched only by the main thread and by
// the signal handler that interrupts it.
volatile sig_atomic_t mask_depth;
std::atomic<uint32_t> runs;

// The timer repeats every REPEAT_MS after the expiry it was armed for, so
// the steady 5 ms mixer tick needs no re-arming: `next_expiry` is the
// millisecond at which the kernel will deliver the next signal.
constexpr uint32_t REPEAT_MS = 5;
uint32_t next_expiry;
bool next_expiry_known;

int64_t monotonic_ns()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void on_signal(int)
{
    int saved_errno = errno;
    // Masks and unmasks made by the interrupt body only count; the kernel
    // keeps the signal blocked until the handler returns.
    mask_depth = mask_depth + 1;
    next_expiry += REPEAT_MS;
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
    sa.sa_handler = on_signal;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    if (sigaction(signal_number, &sa, nullptr) != 0)
        return false;
    struct sigevent sev = {};
    sev.sigev_notify = SIGEV_THREAD_ID;
    sev.sigev_signo = signal_number;
    sev._sigev_un._tid = gettid();
    if (timer_create(CLOCK_MONOTONIC, &sev, &timer) != 0)
        return false;
    timer_created = true;
    ITIMER_Arm(first_due_ms);
    return true;
}

void ITIMER_Arm(uint32_t due_ms)
{
    if (!timer_created || (next_expiry_known && due_ms == next_expiry))
        return;
    int64_t now_ns = monotonic_ns();
    int64_t now_ms = now_ns / 1000000;
    int32_t ahead = static_cast<int32_t>(due_ms - static_cast<uint32_t>(now_ms));
    // The millisecond count reaches due_ms at the start of that millisecond.
    int64_t at_ns = ahead <= 0 ? now_ns : (now_ms + ahead) * 1000000;
    itimerspec expiry = {};
    expiry.it_interval.tv_nsec = REPEAT_MS * 1000000;
    expiry.it_value.tv_sec = at_ns / 1000000000;
    expiry.it_value.tv_nsec = at_ns % 1000000000;
    if (expiry.it_value.tv_sec == 0 && expiry.it_value.tv_nsec == 0)
        expiry.it_value.tv_nsec = 1;  // zero would disarm the timer
    if (timer_settime(timer, TIMER_ABSTIME, &expiry, nullptr) == 0) {
        next_expiry = ahead <= 0 ? static_cast<uint32_t>(now_ms) : due_ms;
        next_expiry_known = ahead > 0;
    }
}

void ITIMER_Stop()
{
    if (timer_created) {
        block(SIG_BLOCK);
        timer_delete(timer);
        timer_created = false;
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
