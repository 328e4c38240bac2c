// The emulator's joystick.ini over arbitrary bytes: every field stays in
// its range, and any calibration it leaves, completed by a device range
// taken from the same bytes, scales every raw value into ±10000.
#include <climits>
#include <cstring>

#include "fuzz/fuzz_common.h"
#include "platform/fltk/joystick_map.h"

namespace {

int32_t word(const uint8_t *data, size_t size, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; i++)
        v = v << 8 | (at + i < size ? data[at + i] : 0);
    return static_cast<int32_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_enter_workdir();
    fuzz_write_file("joystick.ini", data, size);
    JoystickMap map;
    JOYMAP_Read(&map, "joystick.ini");
    if (!memchr(map.device, 0, sizeof(map.device)))
        abort();
    for (int i = 0; i < JOYSTICK_STICKS; i++) {
        JoystickAxisMap a = map.sticks[i];
        if (a.axis < JOYSTICK_NO_AXIS || a.axis > 63 || a.reverse > 1 || a.deadband < 0)
            abort();
        int32_t lo = word(data, size, 4 * i), hi = word(data, size, 4 * i + 16);
        if (!JOYMAP_Resolve(&a, lo, hi, word(data, size, 32) & 0xFFFF))
            continue;
        const int32_t raws[] = {INT32_MIN, INT32_MAX,           0, a.min, a.center, a.max, lo,
                                hi,        word(data, size, 36)};
        for (int32_t raw : raws) {
            int32_t v = JOYMAP_Scale(a, raw);
            if (v < -JOYSTICK_FULL || v > JOYSTICK_FULL)
                abort();
        }
    }
    return 0;
}
