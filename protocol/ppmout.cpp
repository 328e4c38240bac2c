// PPM output on the trainer port: the channels as a pulse train, one pulse
// width per channel, restarted every frame by the timer.
#include <type_traits>

#include "config/model.h"
#include "engine/mixer.h"
#include "platform/clock.h"
#include "platform/stubs.h"
#include "protocol/modules.h"
#include "protocol/registry.h"

namespace {

enum { OPT_CENTER_PW, OPT_DELTA_PW, OPT_NOTCH_PW };

constexpr unsigned MAX_PULSES = 16;
constexpr int32_t FULL_SCALE = 10000;  // a channel at 100 %
constexpr uint16_t FIRST_DELAY = 1000;
constexpr uint16_t FRAME_DELAY = 3000;

struct State {
    uint8_t num_channels;
};
static_assert(std::is_trivially_copyable_v<State>);
State st;
// Pulse widths in us, 0 ends the list; the output walks it between frames.
volatile uint16_t pulses[MAX_PULSES + 1];

// Width of one channel's pulse: centre plus the channel's share of the
// delta, at least 1 us (a 0 would end the list) and within 16 bits.
uint16_t pulse_width(int32_t value, int32_t center, int32_t delta)
{
    const int64_t width = center + int64_t{value} * delta / FULL_SCALE;
    return static_cast<uint16_t>(width < 1 ? 1 : width > UINT16_MAX ? UINT16_MAX : width);
}

uint16_t ppmout_cb()
{
    // Each option bounded by its range, whatever the model file held.
    const int32_t center = PROTOCOL_OptionValue(PROTOCOL_PPM, OPT_CENTER_PW);
    const int32_t delta = PROTOCOL_OptionValue(PROTOCOL_PPM, OPT_DELTA_PW);
    const int32_t notch = PROTOCOL_OptionValue(PROTOCOL_PPM, OPT_NOTCH_PW);
    for (unsigned i = 0; i < st.num_channels; i++)
        pulses[i] = pulse_width(Channels[i], center, delta);
    pulses[st.num_channels] = 0;
    PPM_Enable(static_cast<unsigned>(notch), pulses);
    return FRAME_DELAY;
}

void initialize()
{
    CLOCK_StopTimer();
    // The trainer port is taken while the model reads PPM input.
    if ((Model.num_ppmin >> PPMIN_MODE_SHIFT) != PPM_IN_NONE)
        return;
    PWM_Initialize();
    st = {};
    st.num_channels = Model.num_channels < 1            ? 1
                      : Model.num_channels > MAX_PULSES ? MAX_PULSES
                                                        : Model.num_channels;
    // Unset pulse options take their defaults.
    PROTOCOL_TableAnswer(PROTOCOL_PPM, PROTO_CMD_GET_OPTIONS);
    CLOCK_StartTimer(FIRST_DELAY, ppmout_cb);
}

}  // namespace

intptr_t PPMOUT_Cmds(ProtoCmds cmd)
{
    switch (cmd) {
    case PROTO_CMD_INIT:
    case PROTO_CMD_BIND: initialize(); return 0;
    case PROTO_CMD_DEINIT:
        CLOCK_StopTimer();
        PWM_Stop();
        return 0;
    default: return PROTOCOL_DefaultAnswer(PROTOCOL_PPM, cmd);
    }
}
