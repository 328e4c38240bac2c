// Fail-safe: each output channel's fail-safe position, or "Off"; Enter on
// a channel turns its fail-safe on or off.
#include "engine/mixer.h"
#include "pages/pages.h"
#include "pages/standard/common_standard.h"
#include "platform/printf.h"

namespace {

bool failsafe_on(const void *limit)
{
    return (static_cast<const Limit *>(limit)->flags & CH_FAILSAFE_EN) != 0;
}

// Beyond the range: the text of a channel without fail-safe.
constexpr int32_t FAILSAFE_OFF = 1000;

int32_t get_failsafe(const void *limit)
{
    return failsafe_on(limit) ? static_cast<const Limit *>(limit)->failsafe : FAILSAFE_OFF;
}

void set_failsafe(void *limit, int32_t value)
{
    static_cast<Limit *>(limit)->failsafe = static_cast<int8_t>(value);
}

const char *failsafe_text(char *buffer, int32_t value)
{
    if (value == FAILSAFE_OFF)
        return "Off";
    tfp_snprintf(buffer, PAGE_ROW_TEXT, "%d", static_cast<int>(value));
    return buffer;
}

void toggle_failsafe(GuiObj *obj, void *limit)
{
    auto *l = static_cast<Limit *>(limit);
    l->flags ^= CH_FAILSAFE_EN;
    GUI_TextSelectEnable(obj, failsafe_on(l));
    GUI_Redraw(obj);
}

constexpr StandardPage failsafe_page = {
    "Fail-safe",
    {.min = -125,
     .max = 125,
     .step = 1,
     .large_step = 5,
     .text = failsafe_text,
     .get = get_failsafe,
     .set = set_failsafe,
     .enabled = failsafe_on,
     .press = toggle_failsafe,
     .label_text = STANDARD_ChannelLabel},
};

}  // namespace

void PAGE_FailSafeInit(int8_t)
{
    STANDARD_Init(&failsafe_page);
}
