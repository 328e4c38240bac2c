// USB joystick: the channels as a 9-byte report, sent every 50 000 timer
// units while the output is enabled.
#include <type_traits>

#include "config/model.h"
#include "engine/mixer.h"
#include "platform/clock.h"
#include "platform/stubs.h"
#include "protocol/modules.h"

namespace {

constexpr unsigned REPORT_LEN = 9;
constexpr unsigned AXES = 8;
constexpr unsigned BUTTONS = 4;
constexpr uint16_t FIRST_DELAY = 1000;
constexpr uint16_t REPORT_DELAY = 50000;

struct State {
    uint8_t num_channels;
    volatile bool enabled;
    int8_t report[REPORT_LEN];
};
static_assert(std::is_trivially_copyable_v<State>);
State st;

// A channel in percent (toward zero), limited to a signed byte's ±127.
int8_t axis(unsigned ch)
{
    const int32_t percent = Channels[ch] / 100;
    return static_cast<int8_t>(percent > 127 ? 127 : percent < -127 ? -127 : percent);
}

// Axes 0..7 from the first eight channels, buttons 0..3 from channels 8..11
// (pressed above 0 %); a channel the model does not send reads as 0 or
// released.
void build_report()
{
    for (unsigned i = 0; i < AXES; i++)
        st.report[i] = i < st.num_channels ? axis(i) : 0;
    uint8_t buttons = 0;
    for (unsigned i = 0; i < BUTTONS; i++)
        if (AXES + i < st.num_channels && Channels[AXES + i] / 100 > 0)
            buttons |= static_cast<uint8_t>(1u << i);
    st.report[AXES] = static_cast<int8_t>(buttons);
}

uint16_t usbhid_cb()
{
    if (st.enabled) {
        build_report();
        HID_Write(st.report, REPORT_LEN);
    }
    return REPORT_DELAY;
}

void initialize()
{
    CLOCK_StopTimer();
    st = {};
    const unsigned count = Model.num_channels;
    st.num_channels = static_cast<uint8_t>(count > NUM_OUT_CHANNELS ? unsigned{NUM_OUT_CHANNELS} : count);
    st.enabled = true;
    HID_Enable();
    CLOCK_StartTimer(FIRST_DELAY, usbhid_cb);
}

}  // namespace

intptr_t USBHID_Cmds(ProtoCmds cmd)
{
    switch (cmd) {
    case PROTO_CMD_INIT:
    case PROTO_CMD_BIND: initialize(); return 0;
    case PROTO_CMD_DEINIT:
        CLOCK_StopTimer();
        st.enabled = false;
        HID_Disable();
        return 0;
    default: return PROTOCOL_DefaultAnswer(PROTOCOL_USBHID, cmd);
    }
}
