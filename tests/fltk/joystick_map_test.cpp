/*
 * Checks the steps from a line of joystick.ini to a stick value in -10000..10000. JOYMAP_Read
 * fills a map with axis codes, calibration values and has_ flags; JOYMAP_Resolve uses those flags
 * to fill the gaps from the device's own range; JOYMAP_Scale then turns a raw reading into a
 * value. The steps are tested apart, with axis_with building an axis directly so that the later
 * ones need no file, and no input device is opened. The scale is compared both with worked
 * constants and with expected_scale, a separate calculation of the same rule.
 */
#include "platform/fltk/joystick_map.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <climits>
#include <fstream>

#include "tests/fltk/fltk_fixture.h"

namespace {

// Indices of the map's sticks, as the file's section names.
enum { RIGHT_H, LEFT_V, RIGHT_V, LEFT_H };

TEST(JoystickMap, WithoutAFileAGamepadsSticksDriveTheSticks)
{
    JoystickMap map;
    // The read returns -1 but must still leave the gamepad defaults in the map.
    EXPECT_EQ(-1, JOYMAP_Read(&map, "/nonexistent/joystick.ini"));
    // An empty name leaves the choice open, so a scan takes the first joystick; the word none
    // would refuse them all.
    EXPECT_EQ(0, map.device[0]);
    EXPECT_EQ(ABS_RX, map.sticks[RIGHT_H].axis);
    EXPECT_EQ(ABS_RY, map.sticks[RIGHT_V].axis);
    EXPECT_EQ(ABS_X, map.sticks[LEFT_H].axis);
    EXPECT_EQ(ABS_Y, map.sticks[LEFT_V].axis);
    EXPECT_TRUE(map.sticks[LEFT_V].reverse && map.sticks[RIGHT_V].reverse)
        << "a gamepad reads up as less; up must be +100 %";
    EXPECT_FALSE(map.sticks[LEFT_H].reverse || map.sticks[RIGHT_H].reverse);
    for (const JoystickAxisMap &a : map.sticks)
        EXPECT_FALSE(a.has_min || a.has_center || a.has_max || a.has_deadband);
}

// Bad lines are skipped (the first is reported), the rest still apply.
TEST(JoystickMap, FileSetsDeviceAxesAndCalibrationSkippingBadLines)
{
    StartDir dir;
    std::string path = dir.file("joystick.ini");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before JOYMAP_Read opens it.
    std::ofstream(path) << "; a transmitter\n"          // 1
                           "[joystick]\n"               // 2
                           "device = Transmitter 7\n"   // 3
                           "[RIGHT_H]\n"                // 4
                           "axis = abs_z\n"             // 5
                           "min = 100\n"                // 6
                           "center = 1000 ; trimmed\n"  // 7
                           "max = 1900\n"               // 8
                           "[left_v]\n"                 // 9
                           "axis = 6\n"                 // 10
                           "reverse = 1\n"              // 11
                           "deadband = -5\n"            // 12
                           "[RIGHT_V]\n"                // 13
                           "axis = none\n"              // 14
                           "[LEFT_H]\n"                 // 15
                           "axis = ABS_BOGUS\n"         // 16: unknown axis
                           "max = 12x\n"                // 17: not a number
                           "min = -99999999999\n"       // 18: cut to 32 bits
                           "[mystery]\n"                // 19
                           "colour = blue\n";           // 20: unknown section
    JoystickMap map;
    // The result is the number of the first bad line: 16, although 17 and 20 are bad too.
    EXPECT_EQ(16, JOYMAP_Read(&map, path.c_str()));
    EXPECT_STREQ("Transmitter 7", map.device);
    const JoystickAxisMap &rh = map.sticks[RIGHT_H];
    EXPECT_EQ(ABS_Z, rh.axis);
    EXPECT_TRUE(rh.has_min && rh.has_center && rh.has_max && !rh.has_deadband);
    EXPECT_EQ(100, rh.min);
    EXPECT_EQ(1000, rh.center);
    EXPECT_EQ(1900, rh.max);
    EXPECT_EQ(ABS_THROTTLE, map.sticks[LEFT_V].axis);
    EXPECT_TRUE(map.sticks[LEFT_V].reverse);
    // The flag stays set beside a value of 0, which tells a dead band of none from one left to the
    // device.
    EXPECT_TRUE(map.sticks[LEFT_V].has_deadband);
    EXPECT_EQ(0, map.sticks[LEFT_V].deadband) << "a negative dead band means none";
    EXPECT_EQ(JOYSTICK_NO_AXIS, map.sticks[RIGHT_V].axis);
    EXPECT_EQ(ABS_X, map.sticks[LEFT_H].axis) << "a bad axis keeps the default";
    EXPECT_FALSE(map.sticks[LEFT_H].has_max);
    EXPECT_EQ(INT32_MIN, map.sticks[LEFT_H].min);
}

// Names match in either case and need their ABS_ prefix; plain numbers are accepted from 0 to 63.
// Anything else gives -2, while none is a valid choice with its own code.
TEST(JoystickMap, AxisNames)
{
    struct Case {
        const char *name;
        int code;
    };
    constexpr Case cases[] = {
        {"ABS_X", ABS_X},
        {"abs_rz", ABS_RZ},
        {"ABS_RUDDER", ABS_RUDDER},
        {"ABS_HAT0Y", ABS_HAT0Y},
        {"0", 0},
        {"63", 63},
        {"64", -2},
        {"-1", -2},
        {"none", JOYSTICK_NO_AXIS},
        {"NONE", JOYSTICK_NO_AXIS},
        {"", -2},
        {"X", -2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.code, JOYMAP_AxisCode(c.name)) << c.name;
}

JoystickAxisMap axis_with(bool has_min, int32_t min, bool has_center, int32_t center, bool has_max,
                          int32_t max)
{
    JoystickAxisMap a = {};
    a.axis = ABS_X;
    a.has_min = has_min;
    a.min = min;
    a.has_center = has_center;
    a.center = center;
    a.has_max = has_max;
    a.max = max;
    return a;
}

TEST(JoystickMap, CalibrationFromTheFileCompletedByTheDevice)
{
    // Each case starts from a new axis because JOYMAP_Resolve writes its results into the one it
    // is given. The centre here is (0 + 255) / 2, cut to 127.
    JoystickAxisMap a = axis_with(false, 0, false, 0, false, 0);
    ASSERT_TRUE(JOYMAP_Resolve(&a, 0, 255, 15));
    EXPECT_EQ(0, a.min);
    EXPECT_EQ(127, a.center);
    EXPECT_EQ(255, a.max);
    EXPECT_EQ(15, a.deadband) << "the device's flat is the default dead band";

    a = axis_with(true, 200, false, 0, true, 1800);
    ASSERT_TRUE(JOYMAP_Resolve(&a, 0, 2047, 0));
    EXPECT_EQ(1000, a.center) << "midway between the file's ends";

    a = axis_with(false, 0, true, 700, false, 0);
    ASSERT_TRUE(JOYMAP_Resolve(&a, 0, 1023, 0));
    EXPECT_EQ(0, a.min);
    EXPECT_EQ(700, a.center);
    EXPECT_EQ(1023, a.max);

    // Out of order: the device's own range instead.
    a = axis_with(true, 500, true, 100, true, 900);
    // One value out of order drops all three. The centre is -1 / 2, which truncates to 0.
    ASSERT_TRUE(JOYMAP_Resolve(&a, -512, 511, 0));
    EXPECT_EQ(-512, a.min);
    EXPECT_EQ(0, a.center);
    EXPECT_EQ(511, a.max);

    a = axis_with(false, 0, false, 0, false, 0);
    EXPECT_FALSE(JOYMAP_Resolve(&a, 0, 0, 0)) << "a device axis without range cannot be used";
    // The midpoint of 0..1 truncates to 0, the same as the minimum, so the lower half would have
    // no width.
    a = axis_with(false, 0, false, 0, false, 0);
    EXPECT_FALSE(JOYMAP_Resolve(&a, 0, 1, 0));
}

// Expected values: linear from the edge of the dead band to the end of each
// half, truncated towards zero, limited to ±10000, then reversed.
int32_t expected_scale(int64_t min, int64_t center, int64_t max, int64_t dead, bool reverse, int64_t raw)
{
    // 64 bits hold the distance between the 32-bit extremes and its product with 10000.
    int64_t d = raw - center;
    int64_t span = d < 0 ? center - min : max - center;
    int64_t m = d < 0 ? -d : d;
    // The dead band is tested first, so one wider than the half still gives 0 inside it. The
    // division is reached only when dead < m < span, which keeps its divisor above zero. For
    // 0..1000..1500 with dead 100, raw 1101 gives 1 * 10000 / 400 = 25 and raw 899 gives 1 * 10000
    // / 900 = 11, made -11 below.
    int64_t v = m <= dead ? 0 : m >= span ? 10000 : (m - dead) * 10000 / (span - dead);
    v = d < 0 ? -v : v;
    return static_cast<int32_t>(reverse ? -v : v);
}

TEST(JoystickMap, ScaleTable)
{
    struct Case {
        int32_t min, center, max, dead;
        bool reverse;
        int32_t raw;
        int32_t expect;
    };
    constexpr Case cases[] = {
        {0, 1000, 1500, 0, false, 1000, 0},
        {0, 1000, 1500, 0, false, 1500, 10000},
        {0, 1000, 1500, 0, false, 1250, 5000},
        {0, 1000, 1500, 0, false, 500, -5000},  // the halves scale apart
        {0, 1000, 1500, 0, false, 0, -10000},
        {0, 1000, 1500, 0, false, -400, -10000},  // beyond the calibration
        {0, 1000, 1500, 0, false, 9999, 10000},
        {0, 1000, 1500, 0, true, 1250, -5000},
        {0, 1000, 1500, 100, false, 1100, 0},
        {0, 1000, 1500, 100, false, 1101, 25},
        {0, 1000, 1500, 100, false, 1300, 5000},
        {0, 1000, 1500, 100, false, 900, 0},
        {0, 1000, 1500, 100, false, 899, -11},
        {0, 1000, 1500, 600, false, 1499, 0},  // dead band wider than a half
        {0, 1000, 1500, 600, false, 1700, 10000},
        {-32768, 0, 32767, 0, false, 16384, 5000},
        {-32768, 0, 32767, 0, false, 1, 0},
        {INT32_MIN, 0, INT32_MAX, 0, false, INT32_MAX, 10000},
        {INT32_MIN, 0, INT32_MAX, 0, true, INT32_MIN, 10000},
        {INT32_MIN, 0, INT32_MAX, 0, false, INT32_MAX / 2, 4999},
    };
    for (const Case &c : cases) {
        JoystickAxisMap a = axis_with(true, c.min, true, c.center, true, c.max);
        // JOYMAP_Scale must go by the dead band's value, since has_deadband stays false here.
        a.deadband = c.dead;
        a.reverse = c.reverse;
        int32_t got = JOYMAP_Scale(a, c.raw);
        EXPECT_EQ(expected_scale(c.min, c.center, c.max, c.dead, c.reverse, c.raw), got) << c.raw;
        EXPECT_EQ(c.expect, got) << "raw " << c.raw << " on " << c.min << ".." << c.center << ".." << c.max
                                 << " dead " << c.dead;
    }
}

}  // namespace
