// Throttle hold: the throttle channel's safety switch (the hold switch,
// inverted, so the hold acts off its first position) and the position the
// throttle is held at.
#include <iterator>

#include "engine/inputs.h"
#include "pages/page_storage.h"
#include "pages/pages.h"
#include "pages/standard/common_standard.h"
#include "platform/printf.h"

namespace {

constexpr int16_t DEFAULT_HOLD_POSITION = -110;
// Beyond the range: the hold position of a hold that is off.
constexpr int32_t HOLD_OFF = 1000;

struct HoldObjs {
    PageRowObjs rows[2];
};

bool hold_on(const void *limit)
{
    return static_cast<const Limit *>(limit)->safetysw != 0;
}

int32_t get_hold(const void *limit)
{
    return hold_on(limit);
}

void set_hold(void *limit, int32_t on)
{
    auto *l = static_cast<Limit *>(limit);
    if (!on) {
        l->safetysw = 0;
        return;
    }
    // The position first: the mixer pass may run between the two stores.
    if (l->safetyval == 0)
        l->safetyval = DEFAULT_HOLD_POSITION;
    unsigned hold = mapped_std_channels.switches[SWITCHFUNC_HOLD];
    l->safetysw = static_cast<uint8_t>(hold ? INPUT_GetFirstSwitch(hold) | SRC_INVERTED : 0);
}

const char *on_off_text(char *, int32_t on)
{
    return on ? "On" : "Off";
}

int32_t get_position(const void *limit)
{
    return hold_on(limit) ? static_cast<const Limit *>(limit)->safetyval : HOLD_OFF;
}

void set_position(void *limit, int32_t value)
{
    static_cast<Limit *>(limit)->safetyval = static_cast<int16_t>(value);
}

const char *position_text(char *buffer, int32_t value)
{
    if (value == HOLD_OFF)
        return "Off";
    tfp_snprintf(buffer, PAGE_ROW_TEXT, "%d", static_cast<int>(value));
    return buffer;
}

void hold_changed(void *, int32_t)
{
    PAGE_RowRefresh(&PAGE_Objs<HoldObjs>().rows[1]);
}

constexpr PageRow rows[] = {
    {.label = "Thr hold",
     .min = 0,
     .max = 1,
     .text = on_off_text,
     .get = get_hold,
     .set = set_hold,
     .changed = hold_changed},
    {.label = "Hold position",
     .min = -200,
     .max = 200,
     .step = 1,
     .large_step = 5,
     .text = position_text,
     .get = get_position,
     .set = set_position,
     .enabled = hold_on},
};

// Labels from column 0, selectors in columns 16..21.
constexpr PageRowLayout LAYOUT = {0, 15, 16, 6};

}  // namespace

void PAGE_ThroHoldInit(int8_t)
{
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader("Throttle hold");
    PAGE_SetActionCB(PAGE_ExitToMenuKeys);
    HoldObjs &objs = PAGE_Objs<HoldObjs>();
    Limit *throttle = &Model.limits[mapped_std_channels.throttle % NUM_OUT_CHANNELS];
    for (unsigned i = 0; i < std::size(rows); i++)
        PAGE_CreateRow(&objs.rows[i], nullptr, LAYOUT, static_cast<int>(2 + i), &rows[i], throttle);
}
