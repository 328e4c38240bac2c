/*
 * Reads a joystick mapping into four stick records and turns raw axis readings into stick values.
 * JOYMAP_Read lays down the default layout and has ini_parse hand each entry to read_line, which
 * finds the stick by section name and lets read_axis_line store the setting. The has_ flags set
 * there tell JOYMAP_Resolve which calibration values to take from the device instead. JOYMAP_Scale
 * relies on the order that a successful JOYMAP_Resolve leaves, so a record has to be resolved
 * first.
 */
#include "platform/fltk/joystick_map.h"

#include <linux/input-event-codes.h>
#include <strings.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "config/ini.h"
#include "engine/misc.h"
#include "platform/emu.h"

namespace {

struct AxisName {
    const char *name;
    int code;
};
constexpr AxisName axis_names[] = {
    {"ABS_X", ABS_X},
    {"ABS_Y", ABS_Y},
    {"ABS_Z", ABS_Z},
    {"ABS_RX", ABS_RX},
    {"ABS_RY", ABS_RY},
    {"ABS_RZ", ABS_RZ},
    {"ABS_THROTTLE", ABS_THROTTLE},
    {"ABS_RUDDER", ABS_RUDDER},
    {"ABS_WHEEL", ABS_WHEEL},
    {"ABS_GAS", ABS_GAS},
    {"ABS_BRAKE", ABS_BRAKE},
    {"ABS_HAT0X", ABS_HAT0X},
    {"ABS_HAT0Y", ABS_HAT0Y},
    {"ABS_HAT1X", ABS_HAT1X},
    {"ABS_HAT1Y", ABS_HAT1Y},
    {"ABS_HAT2X", ABS_HAT2X},
    {"ABS_HAT2Y", ABS_HAT2Y},
    {"ABS_HAT3X", ABS_HAT3X},
    {"ABS_HAT3Y", ABS_HAT3Y},
    {"ABS_MISC", ABS_MISC},
};
constexpr int MAX_AXIS_CODE = 0x3f;
// Differs from JOYSTICK_NO_AXIS (-1), which is a valid choice and must not be taken for an error.
constexpr int BAD_AXIS = -2;

// Values of a file are cut to the raw range an evdev axis can report.
int32_t to_int32(const char *value)
{
    long long v = ini_number(value, 10);
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

// Accepts one optional sign and then decimal digits only: "-5" passes, while "", "-", "1.5" and
// "0x10" fail.
bool is_number(const char *s)
{
    if (*s == '-' || *s == '+')
        s++;
    if (!*s)
        return false;
    for (; *s; s++) {
        if (*s < '0' || *s > '9')
            return false;
    }
    return true;
}

int stick_of_section(const char *section)
{
    for (int i = 0; i < JOYSTICK_STICKS; i++) {
        if (strcasecmp(section, tx_stick_names[i]) == 0)
            return i;
    }
    return -1;
}

int read_axis_line(JoystickAxisMap &a, const char *name, const char *value)
{
    if (strcasecmp(name, "axis") == 0) {
        int code = JOYMAP_AxisCode(value);
        if (code == BAD_AXIS)
            return 0;
        a.axis = static_cast<int16_t>(code);
        return 1;
    }
    if (strcasecmp(name, "reverse") == 0) {
        a.reverse = ini_number(value, 10) != 0;
        return 1;
    }
    // Pairs each calibration value with its has_ flag through member pointers, so one loop parses
    // them all and cannot set a value without its flag.
    struct Field {
        const char *name;
        int32_t JoystickAxisMap::*value;
        uint8_t JoystickAxisMap::*given;
    };
    static constexpr Field fields[] = {
        {"min", &JoystickAxisMap::min, &JoystickAxisMap::has_min},
        {"center", &JoystickAxisMap::center, &JoystickAxisMap::has_center},
        {"max", &JoystickAxisMap::max, &JoystickAxisMap::has_max},
        {"deadband", &JoystickAxisMap::deadband, &JoystickAxisMap::has_deadband},
    };
    for (const Field &f : fields) {
        if (strcasecmp(name, f.name) != 0)
            continue;
        if (!is_number(value))
            return 0;
        a.*f.value = to_int32(value);
        a.*f.given = 1;
        // JOYMAP_Scale needs a deadband of at least 0: with -5 even the exact centre would fall
        // outside it and give a nonzero value.
        if (f.value == &JoystickAxisMap::deadband && a.deadband < 0)
            a.deadband = 0;
        return 1;
    }
    return 0;
}

int read_line(void *user, const char *section, const char *name, const char *value)
{
    JoystickMap *map = static_cast<JoystickMap *>(user);
    if (strcasecmp(section, "joystick") == 0) {
        if (strcasecmp(name, "device") != 0)
            return 0;
        strlcpy(map->device, value, sizeof(map->device));
        return 1;
    }
    int stick = stick_of_section(section);
    if (stick < 0)
        return 0;
    return read_axis_line(map->sticks[stick], name, value);
}

// The strict order gives both sides of the centre a span of at least 1 in JOYMAP_Scale.
bool in_order(const JoystickAxisMap &a)
{
    return a.min < a.center && a.center < a.max;
}

}  // namespace

void JOYMAP_Default(JoystickMap *map)
{
    memset(map, 0, sizeof(*map));
    // Indexed like tx_stick_names: RIGHT_H, LEFT_V, RIGHT_V, LEFT_H.
    static constexpr struct {
        int16_t axis;
        uint8_t reverse;
    } layout[JOYSTICK_STICKS] = {{ABS_RX, 0}, {ABS_Y, 1}, {ABS_RY, 1}, {ABS_X, 0}};
    for (int i = 0; i < JOYSTICK_STICKS; i++) {
        map->sticks[i].axis = layout[i].axis;
        map->sticks[i].reverse = layout[i].reverse;
    }
}

int JOYMAP_Read(JoystickMap *map, const char *path)
{
    // The defaults go in first, so entries the file omits keep them and a missing file still
    // leaves a complete map.
    JOYMAP_Default(map);
    return ini_parse(path, read_line, map);
}

int JOYMAP_AxisCode(const char *name)
{
    if (strcasecmp(name, "none") == 0)
        return JOYSTICK_NO_AXIS;
    if (is_number(name)) {
        long long v = ini_number(name, 10);
        // A numeric "-1" is rejected here; only the word "none" selects JOYSTICK_NO_AXIS.
        return v >= 0 && v <= MAX_AXIS_CODE ? static_cast<int>(v) : BAD_AXIS;
    }
    for (const AxisName &a : axis_names) {
        if (strcasecmp(name, a.name) == 0)
            return a.code;
    }
    return BAD_AXIS;
}

bool JOYMAP_Resolve(JoystickAxisMap *axis, int32_t dev_min, int32_t dev_max, int32_t dev_flat)
{
    int32_t dev_center = static_cast<int32_t>((static_cast<int64_t>(dev_min) + dev_max) / 2);
    if (!axis->has_min)
        axis->min = dev_min;
    if (!axis->has_max)
        axis->max = dev_max;
    // Runs after min and max are settled, so a file minimum of 100 with a device maximum of 255
    // centres at 177. The 64-bit sum cannot overflow.
    if (!axis->has_center)
        axis->center = static_cast<int32_t>((static_cast<int64_t>(axis->min) + axis->max) / 2);
    if (!axis->has_deadband)
        axis->deadband = dev_flat > 0 ? dev_flat : 0;
    if (in_order(*axis))
        return true;
    // Replaces all three together, since mixing file and device values could break the order
    // again. The deadband stays as it was. A device range of 0..1 still fails, because its centre
    // rounds to 0.
    axis->min = dev_min;
    axis->center = dev_center;
    axis->max = dev_max;
    return in_order(*axis);
}

// Each side of the centre is scaled by its own span. With 0/127/255 and a deadband of 8, raw 200
// is 73 above the centre and gives (73 - 8) * 10000 / 120 = 5416.
int32_t JOYMAP_Scale(const JoystickAxisMap &axis, int32_t raw)
{
    int64_t offset = static_cast<int64_t>(raw) - axis.center;
    int64_t magnitude = offset < 0 ? -offset : offset;
    int64_t span = offset < 0 ? static_cast<int64_t>(axis.center) - axis.min
                              : static_cast<int64_t>(axis.max) - axis.center;
    // Taking the deadband off the span lets the output rise from 0 at the deadband's edge instead
    // of jumping.
    int64_t live = span - axis.deadband;
    int64_t value;
    if (magnitude <= axis.deadband)
        value = 0;
    else if (live <= 0 || magnitude >= span)
        value = JOYSTICK_FULL;
    else
        value = (magnitude - axis.deadband) * JOYSTICK_FULL / live;
    if (offset < 0)
        value = -value;
    if (axis.reverse)
        value = -value;
    return static_cast<int32_t>(value);
}
