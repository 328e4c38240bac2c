/*
 * Turns the numbers stored in a main-page layout into the names used for them. Element and page
 * names come from constant tables; box source names are built in the caller's buffer by the timer,
 * telemetry or input code, depending on the range the number falls in. Numbers outside the known
 * ranges give null, an empty string or the name of source 0.
 */
#include "config/layout.h"

#include <iterator>

#include "engine/inputs.h"
#include "engine/timer.h"
#include "telemetry/telemetry.h"

namespace {

constexpr const char *elem_names[ELEM_LAST] = {
    "Small-box", "Big-box", "Toggle", "Bargraph", "V-trim", "H-trim", "Model", "Battery", "TxPower",
};

// Indexed by page id; ids 0 and 1 (the main page and the menu) are no quick
// page.
constexpr const char *page_names[NUM_PAGE_NAMES] = {
    "None",
    "None",
    "Reverse",
    "D/R & Exp",
    "Subtrim",
    "Travel adjust",
    "Throttle curves",
    "Pitch curves",
    "Throttle hold",
    "Gyro sense",
    "Swash",
    "Fail-safe",
    "Switch assignment",
    "Mixer",
    "Model setup",
    "Timers",
    "Telemetry config",
    "Video setup",
    "Trims",
    "Main page config",
    "Transmitter config",
    "Telemetry monitor",
    "Channel monitor",
    "Range Test",
    "About Tavrolin",
    "USB",
    "External OSD",
    "Welcome",
};
static_assert(std::size(page_names) == NUM_PAGE_NAMES);

}  // namespace

const char *GetElemName(unsigned kind)
{
    return kind < ELEM_LAST ? elem_names[kind] : nullptr;
}

const char *GetBoxSource(char *str, unsigned src, bool real)
{
    // One buffer size serves all three name builders, so it has to be at least as large as the
    // largest of them needs.
    static_assert(BOX_NAME_SIZE >= INPUT_NAME_SIZE && BOX_NAME_SIZE >= TELEM_NAME_LEN &&
                  BOX_NAME_SIZE >= TIMER_NAME_SIZE);
    if (src >= BOX_FIRST_TIMER && src < BOX_FIRST_TELEMETRY)
        return TIMER_Name(str, src - BOX_FIRST_TIMER);
    if (src >= BOX_FIRST_TELEMETRY && src <= BOX_LAST_TELEMETRY)
        return TELEMETRY_Name(str, src - BOX_FIRST_TELEMETRY + 1);
    // Box source 33 becomes channel source 26 and 58 becomes 51; 0 and numbers above 58 fall back
    // to source 0.
    unsigned source = src >= BOX_FIRST_CHANNEL && src <= BOX_LAST_CHANNEL ? src - BOX_SOURCE_OFFSET : 0;
    return real ? INPUT_SourceNameReal(str, source) : INPUT_SourceName(str, source);
}

const char *GetBoxSourceReal(char *str, unsigned src)
{
    return GetBoxSource(str, src, true);
}

const char *CONFIG_GetPageName(unsigned id)
{
    return id < NUM_PAGE_NAMES ? page_names[id] : "";
}
