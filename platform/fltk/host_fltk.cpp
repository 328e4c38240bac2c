// The real backend: FLTK window events, the POSIX timer interrupt and the
// monotonic clock.
#include <FL/Fl.H>
#include <FL/x.H>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/air/air.h"
#include "platform/emu_state.h"
#include "platform/fltk/devices.h"
#include "platform/fltk/interrupt_timer.h"
#include "platform/fltk/joystick_out.h"
#include "platform/fltk/window.h"
#include "platform/host.h"
#include "platform/sound.h"

namespace {

// Ctrl+C or SIGTERM in the terminal: the handler only raises this flag; the
// event pump turns it into the power key, so the firmware saves and shuts
// down as it does for that key.
volatile sig_atomic_t stop_requested;

void request_stop(int)
{
    stop_requested = 1;
}

void catch_stop_signals()
{
    struct sigaction sa = {};
    sa.sa_handler = request_stop;
    sigemptyset(&sa.sa_mask);
    // A second signal ends the program at once, should the first not.
    sa.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

// Raised by SIGIO when the X connection has input; the idle wait sleeps
// until a signal and checks it, instead of polling the connection at every
// interrupt signal.
volatile sig_atomic_t x_input;
bool x_input_signalled;
bool interrupt_running;

void on_x_input(int)
{
    x_input = 1;
}

// Asks for SIGIO on the main thread when the X connection has input.
void signal_x_input()
{
    if (!fl_display)
        return;
    struct sigaction sa = {};
    sa.sa_handler = on_x_input;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGIO, &sa, nullptr);
    int fd = ConnectionNumber(fl_display);
    f_owner_ex owner = {F_OWNER_TID, static_cast<pid_t>(gettid())};
    int flags = fcntl(fd, F_GETFL);
    x_input_signalled =
        flags >= 0 && fcntl(fd, F_SETOWN_EX, &owner) == 0 && fcntl(fd, F_SETFL, flags | O_ASYNC) == 0;
}

void take_stop_request()
{
    if (stop_requested)
        gui.powerdown = 1;
}

}  // namespace

uint32_t HOST_Millis()
{
    return ITIMER_Millis();
}

int64_t HOST_UnixSeconds()
{
    return static_cast<int64_t>(time(nullptr));
}

bool HOST_StartInterrupt(void (*isr)(), uint32_t first_due_ms)
{
    interrupt_running = ITIMER_Start(isr, first_due_ms);
    return interrupt_running;
}

void HOST_ArmInterrupt(uint32_t due_ms, uint32_t tick_ms)
{
    ITIMER_Arm(due_ms, tick_ms);
}

void HOST_StopInterrupt()
{
    interrupt_running = false;
    ITIMER_Stop();
}

void HOST_MaskInterrupt()
{
    ITIMER_Mask();
}

void HOST_UnmaskInterrupt()
{
    ITIMER_Unmask();
}

void HOST_SleepForEvents(uint32_t max_ms)
{
    // Fl::wait returns at every interrupt signal (200 a second while idle)
    // and reads the X connection each time. So FLTK runs once; between the
    // signals that follow, the loop only sleeps until the next signal, and
    // hands over to FLTK again when the X connection signalled input, until
    // the time is over or a window event was handled. Input that arrives
    // just before the sleep waits for the next interrupt signal (5 ms).
    uint32_t start = ITIMER_Millis();
    unsigned handled = WINDOW_EventsHandled();
    bool dispatch = true;
    bool queued = false;
    for (;;) {
        int32_t left = static_cast<int32_t>(max_ms - (ITIMER_Millis() - start));
        if (left <= 0)
            return;
        if (dispatch) {
            x_input = 0;
            Fl::wait(left / 1000.0);
            // Only FLTK reads the X connection, so events it left in the
            // queue are known now and stay known across the sleeps below.
            queued = XEventsQueued(fl_display, QueuedAlready) > 0;
        }
        take_stop_request();
        if (WINDOW_EventsHandled() != handled || stop_requested)
            return;
        dispatch = !x_input_signalled || x_input || queued;
        if (!dispatch) {
            // The interrupt's timer repeats every few ms, so a signal is
            // sure to end the sleep; a timed sleep costs a kernel timer at
            // every pass and is kept for when the interrupt is not running.
            if (interrupt_running) {
                pause();
            } else {
                timespec sleep = {left / 1000, (left % 1000) * 1000000L};
                ppoll(nullptr, 0, &sleep, nullptr);
            }
            dispatch = x_input != 0;
        }
    }
}

void HOST_PumpEvents()
{
    Fl::check();
    take_stop_request();
}

void HOST_WaitForInterrupt()
{
    // A signal ends the sleep early; at most one millisecond otherwise.
    timespec ts = {0, 1000000};
    nanosleep(&ts, nullptr);
}

void HOST_DelayMicroseconds(uint32_t us)
{
    // The interrupt signal ends a sleep early (sleeps are never restarted),
    // so sleep towards an absolute deadline until it is reached.
    timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += us / 1000000;
    until.tv_nsec += static_cast<long>(us % 1000000) * 1000;
    if (until.tv_nsec >= 1000000000) {
        until.tv_sec++;
        until.tv_nsec -= 1000000000;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

void HOST_BuildWindow()
{
    catch_stop_signals();
    WINDOW_Build();
    signal_x_input();
}

void HOST_ScreenChanged()
{
    WINDOW_ScreenChanged();
}

// The window's radio talks to the air's chip models (the echo while no
// receiver listens and no packet is queued).
namespace {
int selected_radio = -1;
}  // namespace

void HOST_RadioSelect(int module)
{
    selected_radio = module;
    AIR_Select(module);
}

void HOST_RadioDeselect(int module)
{
    AIR_Deselect(module);
    selected_radio = -1;
}

uint8_t HOST_RadioExchange(uint8_t sent)
{
    return AIR_Exchange(selected_radio, sent);
}

uint8_t HOST_RadioRead3Wire()
{
    return AIR_Read3Wire(selected_radio);
}

void HOST_RadioPacket(int module, unsigned channel, const uint8_t *payload, unsigned len)
{
    AIR_Transmitted(module, channel, payload, len);
}
void HOST_PpmPulses(const volatile uint16_t *) {}
// The USB joystick report goes to the desktop's virtual joystick; from the
// interrupt it is only copied, the main loop sends it.
void HOST_UsbReport(const uint8_t *report, unsigned len)
{
    JOYOUT_Post(report, len);
}

void HOST_Exit(int status)
{
    ITIMER_Stop();
    SOUND_Shutdown();
    DEVICES_Stop();
    exit(status);
}

void HOST_RadioReset(int module)
{
    AIR_ResetChip(module);
}

bool HOST_RadioReceiverAnswers()
{
    return AIR_GetReceiver() != AIR_RECEIVER_OFF;
}
