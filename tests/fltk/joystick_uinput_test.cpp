// The joystick through the kernel: devices made with /dev/uinput, read by
// the emulator as its sticks, and the emulator's own virtual joystick read
// back through evdev. Skipped where /dev/uinput is not writable; the
// guest.joystick test runs them in a Linux guest that has it.
#include <FL/Fl.H>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "config/model.h"
#include "config/tx.h"
#include "engine/mixer.h"
#include "platform/emu_state.h"
#include "platform/fltk/devices.h"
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

class JoystickIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        EMU_Reset();
        Transmitter.mode = MODE_2;
        set_stick_positions();
        JoystickMap map;
        JOYMAP_Default(&map);
        JOYIN_SetMap(map);
    }
    void TearDown() override
    {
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
        libevdev_uinput_write_event(ui, EV_ABS, axis, value);
        libevdev_uinput_write_event(ui, EV_SYN, SYN_REPORT, 0);
    }
    // Unplugs a device made by gamepad().
    void unplug(libevdev_uinput *ui)
    {
        for (libevdev_uinput *&d : devices) {
            if (d == ui) {
                libevdev_uinput_destroy(d);
                d = nullptr;
            }
        }
    }
    std::vector<libevdev_uinput *> devices;
};

// False on a timeout as well as when JOYIN_Read reports the device gone.
bool read_within(int fd, int ms)
{
    return wait_readable(fd, ms) && JOYIN_Read();
}

// Runs the window's event loop until `done` holds, at most `ms`
// milliseconds; whether it came to hold.
bool loop_until(const std::function<bool()> &done, int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        Fl::wait(0.02);
    }
    return true;
}

void loop_for(int ms)
{
    loop_until([] { return false; }, ms);
}

bool device_is(const char *name)
{
    const char *open = JOYIN_DeviceName();
    return open && strcmp(open, name) == 0;
}

// The window's devices on its event loop, stopped however a test ends.
struct DevicesRunning {
    DevicesRunning() { DEVICES_Start(); }
    ~DevicesRunning() { DEVICES_Stop(); }
};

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

// The window's event loop takes a gamepad plugged in after start (the
// mapping file in the start directory names it), keeps it while a second
// one comes, whose axes move nothing, and takes the second once the first
// is unplugged.
TEST_F(JoystickIn, EventLoopTakesALateGamepadAndPassesOverASecondWhileTheFirstIsInUse)
{
    SKIP_WITHOUT_UINPUT();
    StartDir dir;
    // Only these pads: a real one on the machine running the tests is not
    // taken.
    std::ofstream(dir.file(JOYSTICK_INI)) << "[joystick]\ndevice = Pad Under Test\n";
    DevicesRunning running;
    loop_for(100);
    EXPECT_EQ(nullptr, JOYIN_DeviceName());

    libevdev_uinput *first = gamepad("Pad Under Test 1");
    ASSERT_TRUE(first);
    ASSERT_TRUE(loop_until([] { return device_is("Pad Under Test 1"); }, 3000))
        << "the once-a-second scan did not take the gamepad plugged in after start";
    move(first, ABS_X, 32767);
    ASSERT_TRUE(loop_until([] { return CHAN_ReadInput(4) == 10000; }, 2000)) << CHAN_ReadInput(4);

    libevdev_uinput *second = gamepad("Pad Under Test 2");
    ASSERT_TRUE(second);
    ASSERT_TRUE(wait_for_node(libevdev_uinput_get_devnode(second)));
    move(second, ABS_X, -32768);
    move(second, ABS_RX, -32768);
    loop_for(300);
    EXPECT_TRUE(device_is("Pad Under Test 1"));
    EXPECT_EQ(10000, CHAN_ReadInput(4)) << "the second gamepad moved the stick";
    EXPECT_EQ(0, CHAN_ReadInput(1)) << "the second gamepad moved the stick";
    move(first, ABS_X, -16384);
    EXPECT_TRUE(loop_until([] { return CHAN_ReadInput(4) == -5000; }, 2000)) << CHAN_ReadInput(4);

    unplug(first);
    ASSERT_TRUE(loop_until([] { return device_is("Pad Under Test 2"); }, 3000))
        << "the second gamepad was not taken after the first was unplugged";
    EXPECT_EQ(0, CHAN_ReadInput(4)) << "back on its key position until the new pad moves it";
    move(second, ABS_RX, 32767);
    EXPECT_TRUE(loop_until([] { return CHAN_ReadInput(1) == 10000; }, 2000)) << CHAN_ReadInput(1);
}

// Axes of odd ranges, calibrated from the device's own range (its centre
// and flat) or from the mapping file, whose values win where they are in
// order.
TEST_F(JoystickIn, OddAxisRangesFromTheDeviceAndFromTheMappingFile)
{
    SKIP_WITHOUT_UINPUT();
    StartDir dir;
    std::ofstream(dir.file(JOYSTICK_INI))
        << "[RIGHT_H]\nmin = 200\ncenter = 100\nmax = 50\nreverse = 1\n"
           "[RIGHT_V]\nmin = 1100\ncenter = 2000\nmax = 2900\ndeadband = 50\n";
    JOYIN_Configure(dir.file(JOYSTICK_INI).c_str());
    const UinputAxis axes[] = {
        {ABS_X, 0, 1023, 0}, {ABS_Y, -100, 900, 20}, {ABS_RX, 0, 255, 0}, {ABS_RY, 1000, 3000, 0}};
    libevdev_uinput *ui = make_uinput_axes("Odd Ranges", axes, 4, pad_keys, 2);
    devices.push_back(ui);
    ASSERT_TRUE(ui);
    const char *node = libevdev_uinput_get_devnode(ui);
    ASSERT_TRUE(wait_for_node(node));
    int fd = JOYIN_Open(node);
    ASSERT_GE(fd, 0);

    struct Case {
        const char *what;
        unsigned axis;
        int raw;
        int input;
        int32_t expected;
    };
    const Case cases[] = {
        {"LEFT_H 0..1023: top", ABS_X, 1023, 4, 10000},
        {"LEFT_H: bottom", ABS_X, 0, 4, -10000},
        {"LEFT_H: the centre is (0 + 1023) / 2", ABS_X, 511, 4, 0},
        {"LEFT_H: half way up", ABS_X, 767, 4, 5000},
        {"LEFT_V -100..900, reversed: the centre 400", ABS_Y, 400, 2, 0},
        {"LEFT_V: within the device's flat of 20", ABS_Y, 420, 2, 0},
        {"LEFT_V: past the flat", ABS_Y, 650, 2, -((650 - 400 - 20) * 10000 / (500 - 20))},
        {"LEFT_V: its minimum", ABS_Y, -100, 2, 10000},
        {"RIGHT_V, the file's range: beyond its max", ABS_RY, 3000, 3, -10000},
        {"RIGHT_V: the file's min", ABS_RY, 1100, 3, 10000},
        {"RIGHT_V: within the file's dead band", ABS_RY, 2050, 3, 0},
        {"RIGHT_V: past the dead band", ABS_RY, 2450, 3, -((2450 - 2000 - 50) * 10000 / (900 - 50))},
        {"RIGHT_H, the file's values out of order: the device's range", ABS_RX, 255, 1, -10000},
        {"RIGHT_H: half way, reversed by the file", ABS_RX, 191, 1, -5000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        move(ui, c.axis, c.raw);
        ASSERT_TRUE(read_within(fd, 2000));
        EXPECT_EQ(c.expected, CHAN_ReadInput(c.input));
    }
}

// The whole way in: a gamepad's axes through CHAN_ReadInput and a mixer
// pass of a model to the channel values.
TEST_F(JoystickIn, GamepadAxesReachTheChannelsThroughAMixerPass)
{
    SKIP_WITHOUT_UINPUT();
    static ModelRecord saved;
    saved = Model;
    memset(&Model, 0, sizeof(Model));
    for (Limit &l : Model.limits)
        MIXER_SetDefaultLimit(&l);
    struct Route {
        unsigned src, channel;
        int scalar;
    };
    constexpr Route routes[] = {
        {INP_AILERON, 0, 100}, {INP_ELEVATOR, 1, 100}, {INP_THROTTLE, 2, 100}, {INP_RUDDER, 3, 50}};
    for (unsigned i = 0; i < std::size(routes); i++) {
        Mixer &m = Model.mixers[i];
        m.src = static_cast<uint8_t>(routes[i].src);
        m.dest = static_cast<uint8_t>(routes[i].channel);
        m.flags = MUX_REPLACE;
        m.scalar = static_cast<int8_t>(routes[i].scalar);
    }
    Model.limits[1].flags = CH_REVERSE;
    MIXER_Init();

    libevdev_uinput *ui = gamepad("Test Gamepad");
    ASSERT_TRUE(ui);
    const char *node = libevdev_uinput_get_devnode(ui);
    ASSERT_TRUE(wait_for_node(node));
    int fd = JOYIN_Open(node);
    ASSERT_GE(fd, 0);
    move(ui, ABS_RX, 16384);  // RIGHT_H: aileron in mode 2
    move(ui, ABS_RY, 8191);   // RIGHT_V: elevator, reversed
    move(ui, ABS_Y, -32768);  // LEFT_V: throttle, reversed: full
    move(ui, ABS_X, -16384);  // LEFT_H: rudder
    ASSERT_TRUE(read_within(fd, 2000));
    MIXER_CalcChannels();
    const int32_t aileron = 16384 * 10000 / 32767, elevator = -(8191 * 10000 / 32767);
    EXPECT_EQ(aileron, Channels[0]);
    EXPECT_EQ(-elevator, Channels[1]) << "the channel is reversed";
    EXPECT_EQ(10000, Channels[2]);
    EXPECT_EQ(-5000 / 2, Channels[3]) << "rudder at 50 %";
    EXPECT_EQ(0, Channels[4]);

    Model = saved;
    MIXER_Init();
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

// The virtual joystick stays while reports come and leaves exactly
// JOYOUT_IDLE_MS after the last one, also where the millisecond clock
// wraps meanwhile: a reader of it sees it go and its node leaves.
TEST_F(JoystickOut, LeavesExactlyTwoSecondsAfterTheLastReport)
{
    SKIP_WITHOUT_UINPUT();
    // Every event queued so far, then what the read says: -EAGAIN while the
    // device is there, -ENODEV once it is gone.
    auto drain = [this] {
        int rc;
        input_event ev;
        do
            rc = libevdev_next_event(reader, LIBEVDEV_READ_FLAG_NORMAL, &ev);
        while (rc == LIBEVDEV_READ_STATUS_SUCCESS || rc == LIBEVDEV_READ_STATUS_SYNC);
        return rc;
    };
    for (uint32_t start : {1000u, UINT32_MAX - 1500}) {
        SCOPED_TRACE(start);
        int8_t report[9] = {0, 10, 20, 30, 40, 50, 60, 70, 0x01};
        uint32_t last = start;
        for (int i = 0; i < 10; i++) {
            report[0] = static_cast<int8_t>(i);
            HID_Write(report, 9);
            last = start + static_cast<uint32_t>(i) * 20;
            JOYOUT_Flush(last);
        }
        ASSERT_TRUE(open_reader());
        std::string node = JOYOUT_DeviceNode();
        JOYOUT_Flush(last + JOYOUT_IDLE_MS);
        EXPECT_EQ(-EAGAIN, drain()) << "gone before the reports stopped long enough";
        EXPECT_EQ(9, libevdev_get_event_value(reader, EV_ABS, ABS_X)) << "the last report";
        struct stat st;
        EXPECT_EQ(0, stat(node.c_str(), &st));

        JOYOUT_Flush(last + JOYOUT_IDLE_MS + 1);
        EXPECT_EQ(nullptr, JOYOUT_DeviceNode());
        wait_readable(fd, 2000);
        EXPECT_EQ(-ENODEV, drain());
        bool node_gone = false;
        for (int i = 0; i < 300 && !node_gone; i++) {
            node_gone = stat(node.c_str(), &st) != 0;
            if (!node_gone)
                usleep(10000);
        }
        EXPECT_TRUE(node_gone) << node;
        libevdev_free(reader);
        reader = nullptr;
        close(fd);
        fd = -1;
    }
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
