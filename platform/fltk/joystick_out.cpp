/*
 * Carries joystick reports from the interrupt to a virtual uinput device. JOYOUT_Post copies a
 * report into one shared buffer under a sequence count, and JOYOUT_Flush in the main loop compares
 * that count with the last one taken, copies the report out, creates the device if needed and
 * writes the events. The buffer holds a single report, so of several posted between two flushes
 * only the newest is sent.
 */
#include "platform/fltk/joystick_out.h"

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/fltk/joystick_in.h"

namespace {

// Report byte i moves axis i; bit i of the last byte is button i.
constexpr unsigned report_axes[8] = {ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ, ABS_THROTTLE, ABS_RUDDER};
constexpr unsigned report_buttons[4] = {BTN_TRIGGER, BTN_THUMB, BTN_THUMB2, BTN_TOP};
constexpr int AXIS_LIMIT = 127;

// The last report, handed from the interrupt to the main loop. The writer
// is the interrupt, which never waits for the main loop: the sequence is odd
// while it copies, and the reader copies again when it changed meanwhile.
std::atomic<uint32_t> posted_sequence;
// A lock inside the atomic could be held by the very code the interrupt has stopped, and the
// interrupt would then wait forever.
static_assert(std::atomic<uint32_t>::is_always_lock_free);
uint8_t posted[JOYOUT_REPORT_SIZE];

uint32_t sent_sequence;
uint32_t last_report_ms;
libevdev_uinput *uinput;
bool unavailable;  // said once; not tried again

// A copy counts only if the sequence was even and did not change around it: 6 before and 8 after
// means a report arrived meanwhile. After four failed tries sent_sequence is unchanged, so the
// next flush tries again.
bool take_report(uint8_t *out)
{
    for (int tries = 0; tries < 4; tries++) {
        uint32_t before = posted_sequence.load(std::memory_order_acquire);
        // Keeps the compiler from moving the copy outside the two sequence reads; it adds no
        // processor barrier.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        memcpy(out, posted, JOYOUT_REPORT_SIZE);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        uint32_t after = posted_sequence.load(std::memory_order_acquire);
        if (before == after && !(before & 1)) {
            sent_sequence = before;
            return true;
        }
    }
    return false;
}

bool create_device()
{
    libevdev *dev = libevdev_new();
    if (!dev)
        return false;
    libevdev_set_name(dev, JOYSTICK_OWN_NAME);
    libevdev_set_id_bustype(dev, BUS_VIRTUAL);
    libevdev_enable_event_type(dev, EV_ABS);
    input_absinfo info = {};
    info.minimum = -AXIS_LIMIT;
    info.maximum = AXIS_LIMIT;
    for (unsigned axis : report_axes)
        libevdev_enable_event_code(dev, EV_ABS, axis, &info);
    libevdev_enable_event_type(dev, EV_KEY);
    for (unsigned button : report_buttons)
        libevdev_enable_event_code(dev, EV_KEY, button, nullptr);
    // In managed mode libevdev opens /dev/uinput itself and closes it when the device is
    // destroyed. The description is no longer needed afterwards, whatever the result.
    int rc = libevdev_uinput_create_from_device(dev, LIBEVDEV_UINPUT_OPEN_MANAGED, &uinput);
    libevdev_free(dev);
    if (rc != 0) {
        uinput = nullptr;
        fprintf(stderr,
                "tavrolin-emu: /dev/uinput is not writable (%s), the USB joystick is not offered to the "
                "desktop\n",
                strerror(-rc));
        unavailable = true;
        return false;
    }
    return true;
}

void send(const uint8_t *report)
{
    for (unsigned i = 0; i < std::size(report_axes); i++) {
        // The byte is read as signed: 0xFF is -1, and 0x80 is -128, which is raised to -127 to
        // stay in the declared range.
        int value = static_cast<int8_t>(report[i]);
        value = value < -AXIS_LIMIT ? -AXIS_LIMIT : value;
        libevdev_uinput_write_event(uinput, EV_ABS, report_axes[i], value);
    }
    for (unsigned i = 0; i < std::size(report_buttons); i++)
        libevdev_uinput_write_event(uinput, EV_KEY, report_buttons[i], (report[8] >> i) & 1);
    // Closes the batch, so readers take all axes and buttons as one change.
    libevdev_uinput_write_event(uinput, EV_SYN, SYN_REPORT, 0);
}

}  // namespace

void JOYOUT_Post(const uint8_t *report, unsigned len)
{
    uint32_t seq = posted_sequence.load(std::memory_order_relaxed);
    posted_sequence.store(seq + 1, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    for (unsigned i = 0; i < JOYOUT_REPORT_SIZE; i++)
        posted[i] = i < len ? report[i] : 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    posted_sequence.store(seq + 2, std::memory_order_release);
}

void JOYOUT_Flush(uint32_t now_ms)
{
    if (posted_sequence.load(std::memory_order_acquire) == sent_sequence) {
        // The unsigned difference stays right when the millisecond count wraps.
        if (uinput && now_ms - last_report_ms > JOYOUT_IDLE_MS)
            JOYOUT_Close();
        return;
    }
    uint8_t report[JOYOUT_REPORT_SIZE];
    // The report is taken even when the device is unavailable, which marks it as seen and lets
    // later calls return early.
    if (!take_report(report) || unavailable)
        return;
    last_report_ms = now_ms;
    if (!uinput && !create_device())
        return;
    send(report);
}

void JOYOUT_Close()
{
    if (uinput)
        libevdev_uinput_destroy(uinput);
    // Makes a second call do nothing and lets the next report create a new device.
    uinput = nullptr;
}

const char *JOYOUT_DeviceNode()
{
    return uinput ? libevdev_uinput_get_devnode(uinput) : nullptr;
}
