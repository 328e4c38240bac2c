// The joystick through the kernel: devices made with /dev/uinput, read by
// the emulator as its sticks, and the emulator's own virtual joystick read
// back through evdev. Skipped where /dev/uinput is not writable.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "config/tx.h"
#include "platform/emu_state.h"
#include "platform/fltk/joystick_in.h"
#include "platform/fltk/joystick_out.h"
#include "platform/stubs.h"
#include "tests/fltk/fltk_fixture.h"

namespace {

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test body; from
// a helper it would leave only the helper.
#define SKIP_WITHOUT_UINPUT()                                                                                \
    do {                                                                                                     \
        std::string why = uinput_unavailable();                                                              \
        if (!why.empty())                                                                                    \
            GTEST_SKIP() << why << ": the uinput tests do not run";                                          \
    } while (0)

constexpr unsigned pad_axes[] = {ABS_X, ABS_Y, ABS_RX, ABS_RY};
constexpr unsigned pad_keys[] = {BTN_SOUTH, BTN_EAST};

// Owns the virtual devices of a test and puts the stick map and the sticks back to a known state
// before each one.
class JoystickIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        EMU_Reset();
        // The mode decides which stick is the throttle: in mode 2 it is input 2, which rests at
        // -10000 as the unplug test expects.
        Transmitter.mode = MODE_2;
        set_stick_positions();
        JoystickMap map;
        JOYMAP_Default(&map);
        JOYIN_SetMap(map);
    }
    void TearDown() override
    {
        // The reader lets go of its device before the devices are destroyed. A failed creation is
        // kept as null, hence the check.
        JOYIN_Close();
        for (libevdev_uinput *ui : devices)
            if (ui)
                libevdev_uinput_destroy(ui);
    }
    libevdev_uinput *gamepad(const char *name)
    {
        libevdev_uinput *ui = make_uinput(name, pad_axes, 4, -32768, 32767, pad_keys, 2);
        devices.push_back(ui);
        return ui;
    }
    // One axis event and its report.
    void move(libevdev_uinput *ui, unsigned axis, int value)
    {
        // A reader gets nothing until SYN_REPORT closes the group of events.
        libevdev_uinput_write_event(ui, EV_ABS, axis, value);
        libevdev_uinput_write_event(ui, EV_SYN, SYN_REPORT, 0);
    }
    std::vector<libevdev_uinput *> devices;
};

// False on a timeout as well as when JOYIN_Read reports the device gone.
bool read_within(int fd, int ms)
{
    return wait_readable(fd, ms) && JOYIN_Read();
}

// Axis values reach CHAN_ReadInput at full resolution through the default
// map; unplugged in use, the read reports it, nothing crashes and the
// sticks go back to their keys.
TEST_F(JoystickIn, AxesMoveTheSticksAndUnplugReturnsThemToTheKeys)
{
    SKIP_WITHOUT_UINPUT();
    libevdev_uinput *ui = gamepad("Test Gamepad");
    ASSERT_TRUE(ui);
    const char *node = libevdev_uinput_get_devnode(ui);
    ASSERT_TRUE(wait_for_node(node)) << (node ? node : "no node");
    int fd = JOYIN_Open(node);
    ASSERT_GE(fd, 0);
    EXPECT_STREQ("Test Gamepad", JOYIN_DeviceName());

    move(ui, ABS_X, 16384);   // LEFT_H, input 4
    move(ui, ABS_Y, -32768);  // LEFT_V, input 2, reversed: stick up
    move(ui, ABS_RY, 8191);   // RIGHT_V, input 3, reversed
    // All three reports are queued by now, so a single JOYIN_Read has to take them all.
    ASSERT_TRUE(read_within(fd, 2000));
    // The range -32768..32767 has its centre at -1 / 2 = 0, so the upper half spans 32767: 16384
    // gives 5000, and 8191 gives 2499 before the reversal.
    EXPECT_EQ(16384 * 10000 / 32767, CHAN_ReadInput(4));
    EXPECT_EQ(10000, CHAN_ReadInput(2));
    EXPECT_EQ(-(8191 * 10000 / 32767), CHAN_ReadInput(3));
    EXPECT_EQ(0, CHAN_ReadInput(1)) << "RIGHT_H never moved";

    libevdev_uinput_destroy(ui);
    // Already destroyed above; left in the list, it would be destroyed again by TearDown.
    devices.clear();
    bool gone = false;
    // The removal reaches the reader with a delay, so this polls for up to about 2 s.
    for (int i = 0; i < 100 && !gone; i++) {
        wait_readable(fd, 20);
        gone = !JOYIN_Read();
    }
    ASSERT_TRUE(gone) << "the unplugged device still reads";
    JOYIN_Close();
    EXPECT_EQ(nullptr, JOYIN_DeviceName());
    EXPECT_EQ(-10000, CHAN_ReadInput(2)) << "the throttle's key position (mode 2)";
    EXPECT_EQ(0, CHAN_ReadInput(4));
    EXPECT_FALSE(JOYIN_Read());
}

// The scan takes the first joystick of the directory in number order,
// passing over a keyboard and the emulator's own virtual joystick.
TEST_F(JoystickIn, ScanPassesOverKeyboardsAndTheEmulatorsOwnJoystick)
{
    SKIP_WITHOUT_UINPUT();
    constexpr unsigned keyboard_keys[] = {KEY_A, KEY_B};
    libevdev_uinput *keyboard = make_uinput("Test Keyboard", nullptr, 0, 0, 0, keyboard_keys, 2);
    devices.push_back(keyboard);
    // This device differs from the wanted one only in its name, so the name is what makes the scan
    // pass over it.
    libevdev_uinput *own = gamepad(JOYSTICK_OWN_NAME);
    libevdev_uinput *pad = gamepad("Test Gamepad 2");
    ASSERT_TRUE(keyboard && own && pad);
    StartDir dir;
    struct Link {
        libevdev_uinput *ui;
        const char *name;
    } links[] = {{keyboard, "event1"}, {own, "event2"}, {pad, "event10"}};
    // Links in a private directory keep the machine's real devices out of the scan. In number
    // order both devices to be passed over come before event10.
    for (const Link &l : links) {
        const char *node = libevdev_uinput_get_devnode(l.ui);
        ASSERT_TRUE(wait_for_node(node));
        ASSERT_EQ(0, symlink(node, dir.file(l.name).c_str()));
    }
    EXPECT_EQ(-1, JOYIN_Scan("/nonexistent"));
    JoystickMap map;
    JOYMAP_Default(&map);
    strcpy(map.device, "none");
    JOYIN_SetMap(map);
    EXPECT_EQ(-1, JOYIN_Scan(dir.path().c_str())) << "device = none takes no joystick";
    JOYMAP_Default(&map);
    JOYIN_SetMap(map);
    int fd = JOYIN_Scan(dir.path().c_str());
    ASSERT_GE(fd, 0);
    EXPECT_STREQ("Test Gamepad 2", JOYIN_DeviceName());
    move(pad, ABS_RX, -32768);
    ASSERT_TRUE(read_within(fd, 2000));
    EXPECT_EQ(-10000, CHAN_ReadInput(1));
}

class JoystickOut : public ::testing::Test {
protected:
    void TearDown() override
    {
        // libevdev_free does not close the descriptor, so the fixture does that itself. A skipped
        // test gets here with neither opened.
        if (reader)
            libevdev_free(reader);
        if (fd >= 0)
            close(fd);
        JOYOUT_Close();
    }
    bool open_reader()
    {
        const char *node = JOYOUT_DeviceNode();
        if (!node || !wait_for_node(node))
            return false;
        // Without O_NONBLOCK the reading loop would block once the queue is empty instead of
        // getting -EAGAIN.
        fd = open(node, O_RDONLY | O_NONBLOCK);
        return fd >= 0 && libevdev_new_from_fd(fd, &reader) == 0;
    }
    libevdev *reader = nullptr;
    int fd = -1;
};

// Entry i is the axis of report byte i, and button i is bit i of the ninth byte.
constexpr unsigned out_axes[8] = {ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ, ABS_THROTTLE, ABS_RUDDER};
constexpr unsigned out_buttons[4] = {BTN_TRIGGER, BTN_THUMB, BTN_THUMB2, BTN_TOP};

// The report as the USB module sends it (HID_Write) is what a program of
// the desktop reads from the virtual joystick: 8 axes of -127..127 and 4
// buttons; the device goes when the reports stop and comes back with them.
TEST_F(JoystickOut, ReportsReadBackThroughEvdev)
{
    SKIP_WITHOUT_UINPUT();
    const int8_t first[9] = {100, -100, 127, -127, 0, 5, -5, 1, 0x05};
    EXPECT_EQ(9, HID_Write(first, 9));
    JOYOUT_Flush(1000);
    ASSERT_TRUE(open_reader()) << "no virtual joystick after a report";
    EXPECT_STREQ(JOYSTICK_OWN_NAME, libevdev_get_name(reader));
    // libevdev_new_from_fd fetched the current state when the reader was opened, so the first
    // report's values are there without reading an event.
    for (int i = 0; i < 8; i++) {
        const input_absinfo *info = libevdev_get_abs_info(reader, out_axes[i]);
        ASSERT_TRUE(info) << i;
        EXPECT_EQ(-127, info->minimum);
        EXPECT_EQ(127, info->maximum);
        EXPECT_EQ(first[i], libevdev_get_event_value(reader, EV_ABS, out_axes[i])) << "axis " << i;
    }
    for (int i = 0; i < 4; i++)
        EXPECT_EQ((first[8] >> i) & 1, libevdev_get_event_value(reader, EV_KEY, out_buttons[i])) << i;

    // Every axis differs from the first report and 0x0A flips all four buttons of 0x05, so no old
    // value can pass for a new one.
    const int8_t second[9] = {-1, 2, -3, 4, -5, 6, -7, 8, 0x0A};
    HID_Write(second, 9);
    JOYOUT_Flush(1050);
    ASSERT_TRUE(wait_readable(fd, 2000));
    // The reader's values change only as events are taken from it. The loop ends when nothing more
    // comes within 200 ms, and 64 rounds bound it.
    for (int n = 0; n < 64; n++) {
        input_event ev;
        int rc = libevdev_next_event(reader, LIBEVDEV_READ_FLAG_NORMAL, &ev);
        if (rc == -EAGAIN && !wait_readable(fd, 200))
            break;
    }
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(second[i], libevdev_get_event_value(reader, EV_ABS, out_axes[i])) << "axis " << i;
    for (int i = 0; i < 4; i++)
        EXPECT_EQ((second[8] >> i) & 1, libevdev_get_event_value(reader, EV_KEY, out_buttons[i])) << i;

    // The last report was flushed at 1050. Exactly JOYOUT_IDLE_MS later the device is still there;
    // one millisecond more removes it.
    JOYOUT_Flush(1050 + JOYOUT_IDLE_MS);
    EXPECT_NE(nullptr, JOYOUT_DeviceNode()) << "removed before the reports stopped long enough";
    JOYOUT_Flush(1051 + JOYOUT_IDLE_MS);
    EXPECT_EQ(nullptr, JOYOUT_DeviceNode());
    HID_Write(first, 9);
    JOYOUT_Flush(9000);
    EXPECT_NE(nullptr, JOYOUT_DeviceNode()) << "the next report brings it back";
}

// Where uinput cannot be used the emulator says so once and goes on.
TEST(JoystickOutUnavailable, SaysSoOnceOnStandardError)
{
    if (uinput_unavailable().empty())
        GTEST_SKIP() << "/dev/uinput is writable here; this checks a machine without it";
    const int8_t report[9] = {1, 2, 3, 4, 5, 6, 7, 8, 1};
    testing::internal::CaptureStderr();
    for (uint32_t ms = 0; ms < 20; ms++) {
        int8_t r[9];
        memcpy(r, report, sizeof(r));
        // The first byte changes each round, so the reports are not repeats of one another.
        r[0] = static_cast<int8_t>(ms);
        HID_Write(r, 9);
        JOYOUT_Flush(ms * 50);
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("/dev/uinput is not writable")) << err;
    // Both searches find the same newline only when there is just one.
    EXPECT_EQ(err.find('\n'), err.rfind('\n')) << "more than one line: " << err;
    EXPECT_EQ(nullptr, JOYOUT_DeviceNode());
}

}  // namespace
