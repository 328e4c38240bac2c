#include "engine/timer.h"

#include "config/model.h"
#include "config/tx.h"
#include "engine/inputs.h"
#include "engine/mixer.h"
#include "engine/music.h"
#include "platform/clock.h"
#include "platform/emu.h"
#include "platform/printf.h"
#include "protocol/protocol.h"

namespace {

constexpr const char *type_names[TIMER_LAST] = {"stopwatch", "stop-prop", "countdown", "cntdn-prop",
                                                "permanent"};

// A source counts as on unless it sits at the bottom of its travel.
constexpr int32_t SOURCE_ON_ABOVE = -9000;
// Stick deflection or throttle change (per 100 ms) that counts as activity.
constexpr int32_t ACTIVITY_LIMIT = 999;
constexpr uint32_t POWER_ALARM_REPEAT_MS = 2000;

struct TimerState {
    uint8_t running[NUM_TIMERS];
    int32_t value[NUM_TIMERS];  // ms
};
TimerState timer_state;

struct LastTime {
    uint32_t timer[NUM_TIMERS];  // clock time up to which each timer has advanced
    uint32_t power_deadline;     // the inactivity alarm sounds once this is reached
    int32_t power_throttle;      // |throttle| at the previous check
    bool power_armed;            // the deadline has been set
};
LastTime last_time;

bool is_prop(uint32_t type)
{
    return type == TIMER_STOPWATCH_PROP || type == TIMER_COUNTDOWN_PROP;
}

bool is_countup(uint32_t type)
{
    return type == TIMER_STOPWATCH || type == TIMER_STOPWATCH_PROP;
}

// The value of a timer's source or reset source, inverted as the source
// byte says; outputs and virtual channels with their limits applied.
int32_t source_value(uint8_t src)
{
    int32_t v = MIXER_GetSourceVal(INPUT_SourceNumber(src), APPLY_SAFETY);
    return INPUT_IsInverted(src) ? -v : v;
}

int32_t saturate(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

int32_t magnitude(int32_t v)
{
    return v < 0 ? -v : v;
}

// True when the count from `before` down by `elapsed` reaches or passes
// the mark `t` that lies below `before`.
bool passes(int64_t before, int64_t elapsed, int64_t t)
{
    return before > t && before - elapsed <= t;
}

// One step of a countdown: the pre-alert warnings in its last seconds, the
// time-up alarm and its repeats, then the count itself.
int32_t count_down(unsigned i, int32_t value, uint32_t elapsed)
{
    const CountDownTimerSettings &cfg = Transmitter.countdown_timer_settings;
    const int64_t v = value;
    const int64_t e = elapsed;
    if (cfg.prealert_time && cfg.prealert_interval) {
        const int64_t interval = cfg.prealert_interval;
        if (v > interval && v < int64_t{cfg.prealert_time} + 1000 && passes(v, e, v / interval * interval))
            MUSIC_Play(MUSIC_TIMER_WARNING);
    }
    if (v < 0 && cfg.timeup_interval) {
        const int64_t interval = cfg.timeup_interval;
        if (passes(v, e, (v - interval) / interval * interval))
            MUSIC_Play(static_cast<Music>(MUSIC_ALARM1 + i));
    }
    if (v >= 0 && v < e)
        MUSIC_Play(static_cast<Music>(MUSIC_ALARM1 + i));
    return saturate(v - e);
}

void advance(unsigned i, uint32_t now, uint32_t rate)
{
    Timer &t = Model.timer[i];
    uint32_t elapsed = now - last_time.timer[i];
    if (is_prop(t.type))
        elapsed = static_cast<uint32_t>(uint64_t{elapsed} * rate / 100);
    int32_t &value = timer_state.value[i];
    if (t.type == TIMER_PERMANENT) {
        const int64_t v = int64_t{value} + elapsed;
        value = v > TIMER_PERMANENT_MAX ? 0 : static_cast<int32_t>(v);
        t.val = value;
    } else if (is_countup(t.type)) {
        value = saturate(int64_t{value} + elapsed);
    } else {
        value = count_down(i, value, elapsed);
    }
    last_time.timer[i] = now;
}

void update_timer(unsigned i, uint32_t now)
{
    const Timer &t = Model.timer[i];
    uint32_t rate = 0;  // percent, prop types only
    if (t.src) {
        const int32_t v = source_value(t.src);
        if (is_prop(t.type)) {
            const int32_t percent = magnitude(v) / 100;
            rate = static_cast<uint32_t>(percent > 100 ? 100 : percent);
        } else {
            const uint8_t on = v > SOURCE_ON_ABOVE;
            if (on != timer_state.running[i]) {
                timer_state.running[i] = on;
                if (on)
                    last_time.timer[i] = now;
            }
        }
    }
    if (timer_state.running[i])
        advance(i, now, rate);
    if (t.resetsrc && source_value(t.resetsrc) > SOURCE_ON_ABOVE)
        TIMER_Reset(i);
}

}  // namespace

void TIMER_Update()
{
    const uint32_t now = CLOCK_getms();
    if (PROTOCOL_WaitingForSafe()) {
        // The timers stand still while the radio waits for safe sticks;
        // they go on from here rather than jumping by the whole wait.
        for (unsigned i = 0; i < NUM_TIMERS; i++)
            last_time.timer[i] = now;
        return;
    }
    if (Transmitter.power_alarm)
        TIMER_Power();
    else
        last_time.power_armed = false;  // a new limit counts from when it is set
    for (unsigned i = 0; i < NUM_TIMERS; i++)
        update_timer(i, now);
}

void TIMER_Power()
{
    const uint32_t now = CLOCK_getms();
    const uint32_t limit = Transmitter.power_alarm * 60000u;
    if (!last_time.power_armed) {
        last_time.power_deadline = now + limit;
        last_time.power_armed = true;
    }
    const Mode mode = CONFIG_StickMode();
    const bool throttle_on_2 = mode == MODE_2 || mode == MODE_4;
    const int32_t throttle = magnitude(CHAN_ReadInput(throttle_on_2 ? INP_ELEVATOR : INP_THROTTLE));
    const int32_t elevator = magnitude(CHAN_ReadInput(throttle_on_2 ? INP_THROTTLE : INP_ELEVATOR));
    const bool active = elevator > ACTIVITY_LIMIT ||
                        magnitude(CHAN_ReadInput(INP_AILERON)) > ACTIVITY_LIMIT ||
                        magnitude(CHAN_ReadInput(INP_RUDDER)) > ACTIVITY_LIMIT ||
                        magnitude(throttle - last_time.power_throttle) > ACTIVITY_LIMIT || ScanButtons() != 0;
    if (active) {
        last_time.power_deadline = now + limit;
    } else if (CLOCK_IsDue(now, last_time.power_deadline)) {
        MUSIC_Play(MUSIC_SHUTDOWN);
        last_time.power_deadline = now + POWER_ALARM_REPEAT_MS;
    }
    last_time.power_throttle = throttle;
}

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
        last_time.timer[i] = CLOCK_getms();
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

void TIMER_StartStop(unsigned i)
{
    if (i >= NUM_TIMERS || is_prop(Model.timer[i].type))
        return;
    timer_state.running[i] = !timer_state.running[i];
    if (timer_state.running[i])
        last_time.timer[i] = CLOCK_getms();
}

int32_t TIMER_GetValue(unsigned i)
{
    return i < NUM_TIMERS ? timer_state.value[i] : 0;
}

void TIMER_SetValue(unsigned i, int32_t ms)
{
    if (i < NUM_TIMERS && Model.timer[i].type == TIMER_PERMANENT)
        timer_state.value[i] = ms;
}

const char *TIMER_SetString(char *str, int32_t ms)
{
    const uint32_t seconds = static_cast<uint32_t>(ms < 0 ? -int64_t{ms} : ms) / 1000;
    const unsigned hours = seconds / 3600;
    const unsigned minutes = (seconds - 3600 * hours) / 60;
    const unsigned secs = seconds % 60;
    const char *sign = ms < 0 ? "-" : "";
    if (hours)
        tfp_snprintf(str, TIMER_STRING_SIZE, "%s%02u:%02u:%02u", sign, hours, minutes, secs);
    else
        tfp_snprintf(str, TIMER_STRING_SIZE, "%s%02u:%02u", sign, minutes, secs);
    return str;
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
