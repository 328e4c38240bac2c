#include "platform/clock.h"

#include <cassert>
#include <cstdio>

#include "platform/emu_state.h"
#include "platform/host.h"

uint32_t msec_cbtime[3];
uint8_t timer_enable;
uint16_t (*timer_callback)(void);
std::atomic<uint8_t> priority_ready;

namespace {

constexpr uint32_t FIRST_EXPIRY_MS = 100;
constexpr uint32_t SLEEP_MS = 100;  // PWR_Sleep's longest wait for window events
constexpr uint32_t MEDIUM_PERIOD_MS = 5;
constexpr uint32_t LOW_PERIOD_MS = 100;

// The 5 ms work, handed over by the main program before it starts the tick.
void (*medium_priority_work)();

uint32_t first_expiry;
// Until the first expiry nothing may run; after it the guard is dropped, as
// half the 32-bit range later the start-up moment would read as future.
bool first_expiry_passed;

bool is_enabled(int index)
{
    if (!(timer_enable & (1 << index)))
        return false;
    return index != TIMER_SOON || timer_callback != nullptr;
}

// Arms the interrupt for the earliest enabled deadline, or for the next
// millisecond when one is already due (a late tick catches up one step per
// expiry). Must run with the interrupt masked or from the interrupt itself.
void rearm()
{
    uint32_t now = CLOCK_getms();
    bool any = false;
    int32_t wait = 0;
    for (int i = 0; i < 3; i++) {
        if (!is_enabled(i))
            continue;
        int32_t d = static_cast<int32_t>(msec_cbtime[i] - now);
        if (!any || d < wait)
            wait = d;
        any = true;
    }
    if (!any)
        return;
    uint32_t due = now + static_cast<uint32_t>(wait < 1 ? 1 : wait);
    if (!first_expiry_passed && !CLOCK_IsDue(due, first_expiry))
        due = first_expiry;
    HOST_ArmInterrupt(due, is_enabled(MEDIUM_PRIORITY) ? msec_cbtime[MEDIUM_PRIORITY] : due);
}

}  // namespace

void CLOCK_Init()
{
    timer_callback = nullptr;
    timer_enable = 0;
    first_expiry = CLOCK_getms() + FIRST_EXPIRY_MS;
    first_expiry_passed = false;
    if (!HOST_StartInterrupt(ALARMhandler, first_expiry)) {
        // The one message the program ever prints.
        static const char msg[] = "Couldn't start timer\n";
        fwrite(msg, 1, sizeof(msg) - 1, stdout);
        fflush(stdout);
        HOST_Exit(1);
    }
}

uint32_t CLOCK_getms()
{
    return HOST_Millis();
}

void CLOCK_SetMediumPriorityWork(void (*work)())
{
    HOST_MaskInterrupt();
    medium_priority_work = work;
    HOST_UnmaskInterrupt();
}

void CLOCK_SetMsecCallback(int index, uint32_t period_ms)
{
    assert(index == MEDIUM_PRIORITY || index == LOW_PRIORITY);
    if (index < 0 || index > 1)
        return;
    HOST_MaskInterrupt();
    msec_cbtime[index] = CLOCK_getms() + period_ms;
    timer_enable |= static_cast<uint8_t>(1 << index);
    rearm();
    HOST_UnmaskInterrupt();
}

void CLOCK_ClearMsecCallback(int index)
{
    assert(index == MEDIUM_PRIORITY || index == LOW_PRIORITY);
    if (index < 0 || index > 1)
        return;
    HOST_MaskInterrupt();
    timer_enable &= static_cast<uint8_t>(~(1 << index));
    HOST_UnmaskInterrupt();
}

void CLOCK_StartTimer(uint16_t delay_ms, uint16_t (*cb)(void))
{
    HOST_MaskInterrupt();
    timer_callback = cb;
    msec_cbtime[TIMER_SOON] = CLOCK_getms() + delay_ms;
    timer_enable |= TIMER_ENABLE_MSK;
    rearm();
    HOST_UnmaskInterrupt();
}

void CLOCK_StopTimer()
{
    HOST_MaskInterrupt();
    timer_enable &= static_cast<uint8_t>(~TIMER_ENABLE_MSK);
    HOST_UnmaskInterrupt();
}

void CLOCK_StartWatchdog() {}

void CLOCK_ResetWatchdog()
{
    if (gui.init) {
        gui.init = 0;
        set_stick_positions();
    }
}

void CLOCK_WaitTick()
{
    HOST_WaitForInterrupt();
}

void ALARMhandler()
{
    first_expiry_passed = true;
    if (timer_callback && (timer_enable & TIMER_ENABLE_MSK) &&
        CLOCK_IsDue(CLOCK_getms(), msec_cbtime[TIMER_SOON])) {
        uint16_t next = timer_callback();
        if (next)
            msec_cbtime[TIMER_SOON] += next;
    }
    if ((timer_enable & MEDIUM_PRIORITY_MSK) && CLOCK_IsDue(CLOCK_getms(), msec_cbtime[MEDIUM_PRIORITY])) {
        // A tick without its work would stop the mixer unseen.
        assert(medium_priority_work);
        if (medium_priority_work)
            medium_priority_work();
        priority_ready.fetch_or(MEDIUM_PRIORITY_MSK);
        msec_cbtime[MEDIUM_PRIORITY] += MEDIUM_PERIOD_MS;
    }
    if ((timer_enable & LOW_PRIORITY_MSK) && CLOCK_IsDue(CLOCK_getms(), msec_cbtime[LOW_PRIORITY])) {
        priority_ready.fetch_or(LOW_PRIORITY_MSK);
        msec_cbtime[LOW_PRIORITY] += LOW_PERIOD_MS;
    }
    rearm();
}

void PWR_Init() {}

void PWR_Sleep()
{
    HOST_SleepForEvents(SLEEP_MS);
    // A window event ends the sleep at once, but the main loop reads the
    // keys only once a tick is ready: return then (within 5 ms), so a short
    // tap is still held when the loop looks at it.
    while (!priority_ready && (timer_enable & MEDIUM_PRIORITY_MSK))
        CLOCK_WaitTick();
}

void PWR_Shutdown(int status)
{
    HOST_Exit(status);
}
