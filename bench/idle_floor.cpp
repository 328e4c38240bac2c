// The machine's floor for idle CPU: a bare process woken 200 times a second
// by a timer signal, doing nothing else. bench/idle-cpu.sh runs it beside
// the emulator and compares the two.
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

constexpr long PERIOD_US = 5000;  // 200 wake-ups a second

volatile sig_atomic_t ticks;

void on_tick(int)
{
    ticks = ticks + 1;
}

}  // namespace

int main()
{
    struct sigaction action = {};
    action.sa_handler = on_tick;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    itimerval period = {{0, PERIOD_US}, {0, PERIOD_US}};
    setitimer(ITIMER_REAL, &period, nullptr);
    for (;;)
        pause();
}
