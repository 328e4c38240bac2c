#include "platform/fltk/joystick_in.h"

#include <dirent.h>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/emu_state.h"

namespace {

JoystickMap configured;
// The map of the open device, its calibration completed from the device.
JoystickMap active;
bool usable[JOYSTICK_STICKS];
libevdev *device;
int device_fd = -1;

// Nodes found not to be a joystick, so that the poll does not open them
// again and again; a node whose change time moved (permissions granted
// later, a new device under the same number) is looked at again.
struct Rejected {
    dev_t rdev;
    time_t ctime;
    long ctime_ns;
};
Rejected rejected[64];
unsigned rejected_next;

// At most this many events are taken per read, so a flood cannot hold the
// window; the rest wait for the next pass of the event loop.
constexpr int MAX_EVENTS_PER_READ = 512;

bool was_rejected(const struct stat &st)
{
    for (const Rejected &r : rejected) {
        if (r.rdev == st.st_rdev && r.rdev != 0 && r.ctime == st.st_ctim.tv_sec &&
            r.ctime_ns == st.st_ctim.tv_nsec)
            return true;
    }
    return false;
}

void remember_rejected(const struct stat &st)
{
    rejected[rejected_next % std::size(rejected)] = {st.st_rdev, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
    rejected_next++;
}

bool has_mapped_axis(libevdev *dev)
{
    for (const JoystickAxisMap &a : configured.sticks) {
        if (a.axis >= 0 && libevdev_has_event_code(dev, EV_ABS, static_cast<unsigned>(a.axis)))
            return true;
    }
    return false;
}

// Joystick buttons (BTN_JOYSTICK up to the last gamepad button: triggers,
// thumbs, A/B/X/Y), or axes only joysticks have (a transmitter in joystick
// mode may offer no button at all).
bool looks_like_joystick(libevdev *dev)
{
    for (unsigned code = BTN_JOYSTICK; code <= BTN_THUMBR; code++) {
        if (libevdev_has_event_code(dev, EV_KEY, code))
            return true;
    }
    for (unsigned code = ABS_RX; code <= ABS_BRAKE; code++) {
        if (libevdev_has_event_code(dev, EV_ABS, code))
            return true;
    }
    return false;
}

// Touch pads, tablets, touch screens and accelerometers report absolute
// axes too.
bool is_pointer(libevdev *dev)
{
    return libevdev_has_event_code(dev, EV_KEY, BTN_TOUCH) ||
           libevdev_has_event_code(dev, EV_KEY, BTN_TOOL_FINGER) ||
           libevdev_has_event_code(dev, EV_KEY, BTN_TOOL_PEN) ||
           libevdev_has_event_code(dev, EV_ABS, ABS_MT_POSITION_X) ||
           libevdev_has_property(dev, INPUT_PROP_DIRECT) || libevdev_has_property(dev, INPUT_PROP_POINTER);
}

bool fits(libevdev *dev)
{
    const char *name = libevdev_get_name(dev);
    name = name ? name : "";
    if (strcmp(name, JOYSTICK_OWN_NAME) == 0 || !has_mapped_axis(dev))
        return false;
    if (strcasecmp(configured.device, JOYSTICK_NO_DEVICE) == 0)
        return false;
    if (configured.device[0])
        return strstr(name, configured.device) != nullptr;
    return looks_like_joystick(dev) && !is_pointer(dev);
}

void take_device(libevdev *dev, int fd)
{
    device = dev;
    device_fd = fd;
    active = configured;
    for (int i = 0; i < JOYSTICK_STICKS; i++) {
        JoystickAxisMap &a = active.sticks[i];
        const input_absinfo *info =
            a.axis >= 0 ? libevdev_get_abs_info(dev, static_cast<unsigned>(a.axis)) : nullptr;
        usable[i] = info && JOYMAP_Resolve(&a, info->minimum, info->maximum, info->flat);
    }
}

void apply(const input_event &ev)
{
    if (ev.type != EV_ABS)
        return;
    for (int i = 0; i < JOYSTICK_STICKS; i++) {
        if (usable[i] && active.sticks[i].axis == ev.code)
            EMU_SetStickInput(i + 1, JOYMAP_Scale(active.sticks[i], ev.value));
    }
}

}  // namespace

void JOYIN_Configure(const char *ini_path)
{
    int result = JOYMAP_Read(&configured, ini_path);
    if (result > 0)
        fprintf(stderr, "tavrolin-emu: %s: line %d not understood, skipped\n", JOYSTICK_INI, result);
}

void JOYIN_SetMap(const JoystickMap &map)
{
    configured = map;
}

int JOYIN_Open(const char *path)
{
    if (device)
        return device_fd;
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISCHR(st.st_mode) || was_rejected(st))
        return -1;
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Not readable now; udev may grant access a moment later, which
        // changes the node's change time.
        remember_rejected(st);
        return -1;
    }
    libevdev *dev = nullptr;
    if (libevdev_new_from_fd(fd, &dev) != 0 || !fits(dev)) {
        if (dev)
            libevdev_free(dev);
        close(fd);
        remember_rejected(st);
        return -1;
    }
    take_device(dev, fd);
    return fd;
}

int JOYIN_Scan(const char *dir)
{
    if (device)
        return device_fd;
    if (strcasecmp(configured.device, JOYSTICK_NO_DEVICE) == 0)
        return -1;
    DIR *d = opendir(dir);
    if (!d)
        return -1;
    // The nodes in number order, so that the same device is chosen each
    // time: collect the numbers first.
    unsigned numbers[256];
    unsigned count = 0;
    while (dirent *e = readdir(d)) {
        unsigned n;
        char rest;
        if (sscanf(e->d_name, "event%u%c", &n, &rest) == 1 && count < std::size(numbers))
            numbers[count++] = n;
    }
    closedir(d);
    qsort(numbers, count, sizeof(numbers[0]), [](const void *a, const void *b) {
        unsigned x = *static_cast<const unsigned *>(a), y = *static_cast<const unsigned *>(b);
        return x < y ? -1 : x > y;
    });
    for (unsigned i = 0; i < count; i++) {
        char path[512];
        snprintf(path, sizeof(path), "%s/event%u", dir, numbers[i]);
        int fd = JOYIN_Open(path);
        if (fd >= 0)
            return fd;
    }
    return -1;
}

bool JOYIN_Read()
{
    if (!device)
        return false;
    unsigned flag = LIBEVDEV_READ_FLAG_NORMAL;
    for (int n = 0; n < MAX_EVENTS_PER_READ; n++) {
        input_event ev;
        int rc = libevdev_next_event(device, flag, &ev);
        if (rc == -EAGAIN) {
            if (flag == LIBEVDEV_READ_FLAG_SYNC) {
                flag = LIBEVDEV_READ_FLAG_NORMAL;
                continue;
            }
            return true;
        }
        if (rc == LIBEVDEV_READ_STATUS_SYNC) {
            // The kernel's buffer overran: libevdev replays the state in
            // sync mode until it is caught up.
            flag = LIBEVDEV_READ_FLAG_SYNC;
            apply(ev);
            continue;
        }
        if (rc != LIBEVDEV_READ_STATUS_SUCCESS)
            return false;  // -ENODEV once unplugged, or a read error
        apply(ev);
    }
    return true;
}

void JOYIN_Close()
{
    if (device) {
        libevdev_free(device);
        close(device_fd);
    }
    device = nullptr;
    device_fd = -1;
    EMU_ReleaseStickInputs();
}

const char *JOYIN_DeviceName()
{
    if (!device)
        return nullptr;
    const char *name = libevdev_get_name(device);
    return name ? name : "";
}
