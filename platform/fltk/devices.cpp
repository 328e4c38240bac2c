#include "platform/fltk/devices.h"

#include <FL/Fl.H>

#include <cstdio>

#include "platform/fltk/interrupt_timer.h"
#include "platform/fltk/joystick_in.h"
#include "platform/fltk/joystick_out.h"
#include "platform/fltk/workdir.h"

namespace {

constexpr char INPUT_DIR[] = "/dev/input";
constexpr double SCAN_INTERVAL_S = 1.0;

int watched_fd = -1;  // the open joystick's descriptor in the event loop

void scan(void *);

void readable(int fd, void *)
{
    if (JOYIN_Read())
        return;
    // Unplugged: stop watching the descriptor before it is closed.
    fprintf(stderr, "tavrolin-emu: joystick \"%s\" unplugged\n", JOYIN_DeviceName());
    Fl::remove_fd(fd);
    watched_fd = -1;
    JOYIN_Close();
    Fl::add_timeout(SCAN_INTERVAL_S, scan);
}

void scan(void *)
{
    int fd = JOYIN_Scan(INPUT_DIR);
    if (fd >= 0) {
        fprintf(stderr, "tavrolin-emu: joystick \"%s\" moves the sticks\n", JOYIN_DeviceName());
        watched_fd = fd;
        Fl::add_fd(fd, FL_READ, readable);
    } else
        Fl::repeat_timeout(SCAN_INTERVAL_S, scan);
}

// After every pass of the event loop, which each interrupt tick wakes.
void flush_reports(void *)
{
    JOYOUT_Flush(ITIMER_Millis());
}

}  // namespace

void DEVICES_Start()
{
    char path[4096];
    if (WORKDIR_Path(path, sizeof(path), JOYSTICK_INI))
        JOYIN_Configure(path);
    else
        JOYIN_Configure("");
    // The first scan needs the map configured above.
    Fl::add_timeout(0.0, scan);
    Fl::add_check(flush_reports);
}

void DEVICES_Stop()
{
    // Unhooked from the event loop first, so that nothing fires on a closed
    // device (the tests start and stop the devices more than once).
    Fl::remove_timeout(scan);
    Fl::remove_check(flush_reports);
    if (watched_fd >= 0)
        Fl::remove_fd(watched_fd);
    watched_fd = -1;
    JOYOUT_Close();
    JOYIN_Close();
}
