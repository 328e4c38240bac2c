// How a joystick's axes drive the transmitter's four stick inputs: which
// evdev axis moves which input, reversed or not, and its calibration. Read
// from joystick.ini in the start directory; without the file a gamepad's
// usual layout applies, calibrated by the device's own range.
#pragma once
#include <cstdint>
#include <type_traits>

constexpr int JOYSTICK_STICKS = 4;        // inputs 1..4: RIGHT_H, LEFT_V, RIGHT_V, LEFT_H
constexpr int JOYSTICK_NO_AXIS = -1;      // the input stays on its keys
constexpr int32_t JOYSTICK_FULL = 10000;  // the inputs' scale, ±100 %
constexpr char JOYSTICK_INI[] = "joystick.ini";
constexpr char JOYSTICK_NO_DEVICE[] = "none";

struct JoystickAxisMap {
    int16_t axis;  // evdev absolute axis code, or JOYSTICK_NO_AXIS
    uint8_t reverse;
    uint8_t has_min, has_center, has_max, has_deadband;  // given in the file
    int32_t min, center, max;                            // raw values at -100 %, 0 and +100 %
    int32_t deadband;                                    // raw units either side of centre read as centre
};

struct JoystickMap {
    // Part of the device's name; empty: the first joystick or gamepad;
    // JOYSTICK_NO_DEVICE: none at all.
    char device[64];
    JoystickAxisMap sticks[JOYSTICK_STICKS];
};
static_assert(std::is_trivially_copyable_v<JoystickMap>);

// The layout without a file: left stick ABS_X / ABS_Y, right stick
// ABS_RX / ABS_RY, the vertical axes reversed (a gamepad reads up as less).
void JOYMAP_Default(JoystickMap *map);
// Reads `path` over the defaults. Returns -1 when there is no file, 0 when
// every line was understood, else the number of the first line that was
// not (that line is skipped, the rest still apply).
int JOYMAP_Read(JoystickMap *map, const char *path);
// The evdev code of an axis name ("ABS_X", "ABS_THROTTLE", case ignored, or
// a number 0..63), JOYSTICK_NO_AXIS for "none", -2 for anything else.
int JOYMAP_AxisCode(const char *name);
// Fills what the file left out from the device's range (minimum, maximum,
// flat). An axis whose values are not in order (min < center < max) is
// calibrated from the device's range alone; returns false when even that
// is unusable (the input then stays on its keys).
bool JOYMAP_Resolve(JoystickAxisMap *axis, int32_t dev_min, int32_t dev_max, int32_t dev_flat);
// A raw value of a resolved axis on the ±10000 scale.
int32_t JOYMAP_Scale(const JoystickAxisMap &axis, int32_t raw);
