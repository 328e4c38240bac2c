#include "engine/timer.h"

#include "config/model.h"
#include "platform/clock.h"
#include "platform/printf.h"

namespace {

constexpr const char *type_names[TIMER_LAST] = {"stopwatch", "stop-prop", "countdown", "cntdn-prop",
                                                "permanent"};

struct TimerState {
    uint8_t running[NUM_TIMERS];
    int32_t value[NUM_TIMERS];     // ms
    uint32_t last_ms[NUM_TIMERS];  // clock time up to which the timer has advanced
};
TimerState timer_state;

bool is_prop(uint32_t type)
{
    return type == TIMER_STOPWATCH_PROP || type == TIMER_COUNTDOWN_PROP;
}

}  // namespace

void TIMER_Update() {}

void TIMER_Init()
{
    for (unsigned i = 0; i < NUM_TIMERS; i++)
        TIMER_Reset(i);
}

void TIMER_Reset(unsigned i)
{
    if (i >= NUM_TIMERS)
        return;
    const Timer &t = Model.timer[i];
    // Proportional timers always run; their source sets the rate.
    if (is_prop(t.type)) {
        timer_state.running[i] = 1;
        timer_state.last_ms[i] = CLOCK_getms();
    } else {
        timer_state.running[i] = 0;
    }
    switch (t.type) {
    case TIMER_STOPWATCH:
    case TIMER_STOPWATCH_PROP: timer_state.value[i] = 0; break;
    case TIMER_COUNTDOWN:
    case TIMER_COUNTDOWN_PROP: timer_state.value[i] = t.timer * 1000; break;
    case TIMER_PERMANENT: timer_state.value[i] = t.val; break;
    default: break;
    }
}

int32_t TIMER_GetValue(unsigned i)
{
    return i < NUM_TIMERS ? timer_state.value[i] : 0;
}

const char *TIMER_Name(char *str, unsigned timer)
{
    tfp_snprintf(str, TIMER_NAME_SIZE, "%s%u", "Timer", timer + 1);
    return str;
}

const char *TIMER_TypeName(unsigned type)
{
    return type < TIMER_LAST ? type_names[type] : nullptr;
}
