// Helpers of the window backend's tests: a temporary start directory and a
// virtual input device made through /dev/uinput (tests that need one skip
// with a message where /dev/uinput is not writable).
#pragma once
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/fltk/workdir.h"

// A fresh directory remembered as the start directory; removed afterwards.
class StartDir {
public:
    StartDir()
    {
        char pattern[] = "/tmp/tavrolin-emu-XXXXXX";
        path_ = mkdtemp(pattern) ? pattern : "";
        char old[4096];
        if (!path_.empty() && getcwd(old, sizeof(old)) && chdir(path_.c_str()) == 0) {
            WORKDIR_Remember();
            if (chdir(old) != 0)
                path_.clear();
        }
    }
    ~StartDir()
    {
        if (!path_.empty())
            (void)system(("rm -rf '" + path_ + "'").c_str());
    }
    const std::string &path() const { return path_; }
    std::string file(const char *name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// An empty string when /dev/uinput can make devices here, else why not.
inline std::string uinput_unavailable()
{
    if (access("/dev/uinput", W_OK) != 0)
        return std::string("/dev/uinput is not writable here (") + strerror(errno) + ")";
    return "";
}

// An absolute axis of a uinput device and its range.
struct UinputAxis {
    unsigned code;
    int min, max, flat;
};

// A uinput device with the given name, absolute axes and keys. Null when
// it cannot be made.
inline libevdev_uinput *make_uinput_axes(const char *name, const UinputAxis *axes, int naxes,
                                         const unsigned *keys, int nkeys)
{
    libevdev *dev = libevdev_new();
    libevdev_set_name(dev, name);
    libevdev_set_id_bustype(dev, BUS_USB);
    if (naxes)
        libevdev_enable_event_type(dev, EV_ABS);
    for (int i = 0; i < naxes; i++) {
        input_absinfo info = {};
        info.minimum = axes[i].min;
        info.maximum = axes[i].max;
        info.flat = axes[i].flat;
        libevdev_enable_event_code(dev, EV_ABS, axes[i].code, &info);
    }
    libevdev_enable_event_type(dev, EV_KEY);
    for (int i = 0; i < nkeys; i++)
        libevdev_enable_event_code(dev, EV_KEY, keys[i], nullptr);
    libevdev_uinput *ui = nullptr;
    if (libevdev_uinput_create_from_device(dev, LIBEVDEV_UINPUT_OPEN_MANAGED, &ui) != 0)
        ui = nullptr;
    libevdev_free(dev);
    return ui;
}

// The same with every axis on the range lo..hi.
inline libevdev_uinput *make_uinput(const char *name, const unsigned *axes, int naxes, int lo, int hi,
                                    const unsigned *keys, int nkeys)
{
    UinputAxis spec[ABS_CNT];
    for (int i = 0; i < naxes && i < ABS_CNT; i++)
        spec[i] = {axes[i], lo, hi, 0};
    return make_uinput_axes(name, spec, naxes, keys, nkeys);
}

// Waits up to 3 s for a device node to appear (udev may create it late).
inline bool wait_for_node(const char *node)
{
    for (int i = 0; node && i < 300; i++) {
        struct stat st;
        if (stat(node, &st) == 0 && access(node, R_OK) == 0)
            return true;
        usleep(10000);
    }
    return false;
}

inline bool wait_readable(int fd, int ms)
{
    pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, ms) > 0;
}
