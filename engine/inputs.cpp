/*
 * Translates source numbers into names, steps source selectors and detects which control the user
 * has just moved. A source number runs through transmitter inputs, channels, virtual channels and
 * PPM inputs, with an inversion flag on top that is stripped before a table lookup. Selectors
 * first take a plain step, then pass over ignored inputs and, in abbreviated form, collapse a
 * switch to its first position. Detection compares fresh readings with references kept from
 * earlier calls, so its result depends on when it was last called.
 */
#include "engine/inputs.h"

#include <cstring>
#include <iterator>

#include "config/model.h"
#include "config/tx.h"
#include "platform/emu.h"
#include "platform/printf.h"

namespace {

// A transmitter input: its name and, for a switch, the position it stands for.
struct InputDesc {
    const char *name;
    int8_t pos;  // -1: not a switch position
};

// Indexed by input number. Positions of one switch must stay adjacent, share a name and count up
// from 0, because the switch functions find neighbours by name and subtract the position to reach
// the first one.
constexpr InputDesc tx_inputs[] = {
    {"None", -1}, {"AIL", -1}, {"ELE", -1}, {"THR", -1},  {"RUD", -1},   {"AUX2", -1},  {"HOLD", 0},
    {"HOLD", 1},  {"TRN", 0},  {"TRN", 1},  {"FMODE", 0}, {"FMODE", 1},  {"FMODE", 2},  {"MIX", 0},
    {"MIX", 1},   {"MIX", 2},  {"GEAR", 0}, {"GEAR", 1},  {"AIL DR", 0}, {"AIL DR", 1}, {"SW A", 0},
    {"SW A", 1},  {"SW A", 2}, {"SW B", 0}, {"SW B", 1},  {"SW B", 2},
};
static_assert(std::size(tx_inputs) == NUM_TX_INPUTS + 1);

// Names that older model files used for switches this transmitter calls
// differently.
struct SourceAlias {
    const char *name;
    uint8_t src;
};
// Several old names may lead to the same input. A name without a digit, such as GEAR, stands for
// position 1.
constexpr SourceAlias source_aliases[] = {
    {"DR", INP_AILDR1},      {"RUD DR", INP_AILDR1},  {"ELE_DR", INP_AILDR1},  {"AIL_DR", INP_AILDR1},
    {"GEAR", INP_GEAR1},     {"RUD DR0", INP_AILDR0}, {"RUD DR1", INP_AILDR1}, {"ELE DR0", INP_AILDR0},
    {"ELE DR1", INP_AILDR1}, {"DR0", INP_AILDR0},     {"DR1", INP_AILDR1},
};

constexpr const char *button_names[] = {
    "None",    "TRIMLV-", "TRIMLV+", "TRIMRV-", "TRIMRV+", "TRIMLH-", "TRIMLH+", "TRIMRH-",
    "TRIMRH+", "Left",    "Right",   "Down",    "Up",      "Enter",   "Exit",
};

// Stick detection: a coarse reading (1/128 of the scale) must move by more
// than this, about 45 % of full travel.
constexpr int STICK_DETECT_STEPS = 35;
constexpr int NUM_ANALOG_INPUTS = INP_AUX2;

int8_t last_coarse[NUM_ANALOG_INPUTS];
uint32_t last_switch_on;  // bit n - INP_HOLD0 for switch input n

bool is_tx_input(unsigned num)
{
    return num >= 1 && num <= INP_LAST;
}

// Source 0 is never ignored, which keeps every skipping loop finite.
bool is_ignored(unsigned src)
{
    unsigned num = INPUT_SourceNumber(src);
    // Bit n of the mask hides input n. Channels, virtual channels and PPM sources cannot be
    // hidden.
    return is_tx_input(num) && (Transmitter.ignore_src >> num) & 1;
}

// Without with_digit a switch loses its position, so "!SW A2" becomes "!SW A". With real set, a
// virtual channel keeps its numbered name even if the model gives it one.
const char *source_name(char *str, unsigned src, bool with_digit, bool real)
{
    unsigned num = INPUT_SourceNumber(src);
    const char *prefix = INPUT_IsInverted(src) ? "!" : "";
    if (num == INP_NONE) {
        tfp_snprintf(str, INPUT_NAME_SIZE, "%s", tx_inputs[0].name);
    } else if (num <= INP_LAST) {
        const InputDesc &in = tx_inputs[num];
        if (in.pos >= 0 && with_digit)
            tfp_snprintf(str, INPUT_NAME_SIZE, "%s%s%d", prefix, in.name, in.pos);
        else
            tfp_snprintf(str, INPUT_NAME_SIZE, "%s%s", prefix, in.name);
    } else if (num < SRC_FIRST_VIRT) {
        tfp_snprintf(str, INPUT_NAME_SIZE, "%s%s%d", prefix, "Ch", num - SRC_FIRST_CHANNEL + 1);
    } else if (num < SRC_FIRST_PPM) {
        unsigned k = num - SRC_FIRST_VIRT;
        // The model's name fills its field without a terminator when it is
        // 10 characters long.
        char virtname[sizeof(Model.virtname[0]) + 1];
        memcpy(virtname, Model.virtname[k], sizeof(Model.virtname[0]));
        virtname[sizeof(virtname) - 1] = '\0';
        if (!real && virtname[0])
            tfp_snprintf(str, INPUT_NAME_SIZE, "%s%s", prefix, virtname);
        else
            tfp_snprintf(str, INPUT_NAME_SIZE, "%s%s%d", prefix, "Virt", k + 1);
    } else {
        tfp_snprintf(str, INPUT_NAME_SIZE, "%s%s%d", prefix, "PPM", num - SRC_FIRST_PPM + 1);
    }
    return str;
}

// One step of a source selector over 0..SRC_LAST, stopping at both ends.
unsigned step_source(unsigned num, int dir, uint8_t *changed)
{
    unsigned next = num;
    if (dir > 0 && num < SRC_LAST)
        next = num + 1;
    else if (dir < 0 && num > 0)
        next = num - 1;
    // A number already past the end is pulled back to SRC_LAST, and this counts as a change even
    // when dir is 0.
    if (next > SRC_LAST)
        next = SRC_LAST;
    if (changed)
        *changed = next != num;
    return next;
}

}  // namespace

const char *INPUT_SourceName(char *str, unsigned src)
{
    return source_name(str, src, true, false);
}

const char *INPUT_SourceNameReal(char *str, unsigned src)
{
    return source_name(str, src, true, true);
}

const char *INPUT_SourceNameAbbrevSwitch(char *str, unsigned src)
{
    return source_name(str, src, false, false);
}

const char *INPUT_SourceNameAbbrevSwitchReal(char *str, unsigned src)
{
    return source_name(str, src, false, true);
}

const char *INPUT_MapSourceName(unsigned idx, unsigned *src)
{
    // Callers can count idx up from 0 until null comes back; src is left untouched then.
    if (idx >= std::size(source_aliases))
        return nullptr;
    *src = source_aliases[idx].src;
    return source_aliases[idx].name;
}

const char *INPUT_ButtonName(unsigned button)
{
    return button < std::size(button_names) ? button_names[button] : "";
}

int INPUT_SwitchPos(unsigned src)
{
    unsigned num = INPUT_SourceNumber(src);
    return num <= INP_LAST ? tx_inputs[num].pos : -1;
}

int INPUT_NumSwitchPos(unsigned src)
{
    unsigned num = INPUT_SourceNumber(src);
    int pos = INPUT_SwitchPos(num);
    if (pos < 0)
        return 0;
    const char *name = tx_inputs[num].name;
    // Walks up from the given position while the name stays the same. With nothing ignored,
    // starting at SW A1 moves pos from 1 to 2 and returns 3, the same as starting at SW A0.
    while (num < INP_LAST && strcmp(tx_inputs[num + 1].name, name) == 0) {
        num++;
        pos = tx_inputs[num].pos;
        while (num < INP_LAST && is_ignored(num + 1))
            num++;
    }
    return pos + 1;
}

unsigned INPUT_GetFirstSwitch(unsigned src)
{
    int pos = INPUT_SwitchPos(src);
    // Subtracts from src rather than the bare number, so the inversion flag survives.
    return pos < 0 ? src : src - static_cast<unsigned>(pos);
}

unsigned INPUT_GetAbbrevSource(unsigned origval, unsigned newval, int dir)
{
    if (newval == origval || newval == 0)
        return newval;
    // Without a direction, step down as the selectors do; otherwise an
    // ignored source would never be left.
    if (dir == 0)
        dir = -1;
    for (;;) {
        int pos = INPUT_SwitchPos(newval);
        if (pos > 0) {
            // Going up, a later position jumps past the end of its switch: from SW A1 the step is
            // 3 - 1 = 2, landing on SW B0. Going down, SW A2 drops by 2 to SW A0.
            if (dir > 0)
                newval += static_cast<unsigned>(INPUT_NumSwitchPos(newval) - pos);
            else
                newval -= static_cast<unsigned>(pos);
        }
        if (!is_ignored(newval))
            return newval;
        // Stepping down ends at source 0 at the latest, and stepping up ends at the first channel,
        // since neither can be ignored. The unsigned cast of -1 wraps, so the addition subtracts
        // one.
        newval += static_cast<unsigned>(dir);
    }
}

unsigned INPUT_SelectSource(unsigned src, int dir, uint8_t *changed)
{
    unsigned num = step_source(INPUT_SourceNumber(src), dir, changed);
    if (dir == 0)
        dir = -1;
    while (num <= INP_LAST && is_ignored(num))
        num += static_cast<unsigned>(dir);
    return num | (src & SRC_INVERTED);
}

unsigned INPUT_SelectAbbrevSource(unsigned src, int dir)
{
    // The plain step may land inside a switch; the second call then moves on to a first position
    // in the same direction.
    return INPUT_GetAbbrevSource(src, INPUT_SelectSource(src, dir, nullptr), dir);
}

unsigned INPUT_SelectInput(unsigned src, unsigned newsrc, uint8_t *changed)
{
    // Only the numbers are compared: the result keeps the inversion of src, whatever newsrc
    // carries.
    if (changed)
        *changed = INPUT_SourceNumber(src) != INPUT_SourceNumber(newsrc);
    return INPUT_SourceNumber(newsrc) | (src & SRC_INVERTED);
}

// The swaps are symmetric, so mapping a result again in the same mode gives the original input. In
// mode 2 the elevator maps to the throttle and the throttle back to the elevator.
unsigned MIXER_MapChannel(unsigned input)
{
    // Stick-mode swaps: 2 <-> 3 (modes 2, 4) and 1 <-> 4 (modes 3, 4).
    // Anything but a stick maps to itself (asked for every channel's trim
    // at every mixer pass, so it is answered before the mode is read).
    if (input < INP_AILERON || input > INP_RUDDER)
        return input;
    const Mode mode = CONFIG_StickMode();
    bool swap_23 = mode == MODE_2 || mode == MODE_4;
    bool swap_14 = mode == MODE_3 || mode == MODE_4;
    switch (input) {
    case INP_AILERON: return swap_14 ? INP_RUDDER : input;
    case INP_ELEVATOR: return swap_23 ? INP_THROTTLE : input;
    case INP_THROTTLE: return swap_23 ? INP_ELEVATOR : input;
    case INP_RUDDER: return swap_14 ? INP_AILERON : input;
    default: return input;
    }
}

unsigned INPUT_CheckChanges(int32_t *moved_value)
{
    unsigned detected = INP_NONE;
    int32_t value = 0;
    for (int i = 1; i <= NUM_ANALOG_INPUTS; i++) {
        int32_t reading = CHAN_ReadInput(i);
        // Full travel of 10000 becomes 78 and -10000 becomes -79, which fit in the int8_t.
        int8_t coarse = static_cast<int8_t>(reading >> 7);
        int diff = coarse - last_coarse[i - 1];
        // The reference moves only on detection, so slow movement adds up: from 0, a reading of
        // 2000 gives 15 and is passed over, then 4700 gives 36 and is reported. A second stick
        // moved in the same pass keeps its old reference and can be reported by the next call.
        if (!detected && (diff > STICK_DETECT_STEPS || diff < -STICK_DETECT_STEPS)) {
            detected = MIXER_MapChannel(static_cast<unsigned>(i));
            value = reading;
            last_coarse[i - 1] = coarse;
        }
    }
    for (unsigned i = INP_HOLD0; i <= INP_LAST; i++) {
        uint32_t bit = 1u << (i - INP_HOLD0);
        bool on = CHAN_ReadInput(static_cast<int>(i)) > 0;
        // Only a change from off to on counts, so moving a switch reports the position it arrives
        // at. The stored bits start at 0, so a position already on at the first call counts as
        // new.
        if (!detected && on && !(last_switch_on & bit)) {
            detected = i;
            value = 10000;
        }
        // Refreshed even when another control was detected, unlike the stick references.
        last_switch_on = on ? last_switch_on | bit : last_switch_on & ~bit;
    }
    // The value is 0 when nothing moved; callers that don't need it may pass null.
    if (moved_value)
        *moved_value = value;
    return detected;
}
