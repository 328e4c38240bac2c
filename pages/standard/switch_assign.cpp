// Switch assignment: the switch of each standard function (fly mode, throttle
// hold, gyro, the three rates). The choices are kept on the page until Enter
// saves them: the switch mixers are then rebuilt for the new switches.
#include <iterator>

#include "display/lcd.h"
#include "engine/inputs.h"
#include "engine/music.h"
#include "pages/page_storage.h"
#include "pages/pages.h"
#include "pages/standard/common_standard.h"

namespace {

struct SwitchObjs {
    guiScrollable list;
    PageRowObjs rows[SWITCHFUNC_LAST];
};

// One function's switch: its first position.
struct SwitchChoice {
    uint8_t src;
};

struct SwitchMem {
    SwitchChoice switches[SWITCHFUNC_LAST];  // by StdSwitch
};

// The transmitter's switches only: the sticks are no switch, and a channel
// would give its function a single position, dropping the others' mixers.
int32_t step_switch(int32_t current, int8_t direction)
{
    unsigned src = static_cast<unsigned>(current);
    unsigned next = INPUT_GetFirstSwitch(INPUT_SelectAbbrevSource(src, direction > 0 ? 1 : -1));
    if (next < INP_HOLD0)
        return INP_HOLD0;
    return next > INP_LAST ? current : static_cast<int32_t>(next);
}

const char *switch_text(char *buffer, int32_t src)
{
    static_assert(PAGE_ROW_TEXT >= INPUT_NAME_SIZE);
    return INPUT_SourceNameAbbrevSwitch(buffer, static_cast<unsigned>(src));
}

constexpr PageRow switch_row(const char *name)
{
    return {.label = name,
            .field = PAGE_ROW_FIELD(SwitchChoice, FIELD_U8, src),
            .text = switch_text,
            .select = step_switch};
}

constexpr PageRow rows[] = {
    switch_row("Fly mode"),     switch_row("Thr hold"),     switch_row("Gyro sense"),
    switch_row("D/R&Exp -AIL"), switch_row("D/R&Exp -ELE"), switch_row("D/R&Exp -RUD"),
};
static_assert(std::size(rows) == SWITCHFUNC_LAST);

// Names from column 0, the switch in columns 16..22.
constexpr PageRowLayout LAYOUT = {0, 15, 16, 7};

int row_cb(int absrow, int relrow, int y, void *)
{
    if (absrow < 0 || absrow >= SWITCHFUNC_LAST || relrow < 0 || relrow >= SWITCHFUNC_LAST)
        return 0;
    return PAGE_CreateRow(&PAGE_Objs<SwitchObjs>().rows[relrow], nullptr, LAYOUT, y, &rows[absrow],
                          &PAGE_Mem<SwitchMem>().switches[absrow]);
}

GuiObj *row_obj_cb(int relrow, int, void *)
{
    if (relrow < 0 || relrow >= SWITCHFUNC_LAST)
        return nullptr;
    return PAGE_RowObj(&PAGE_Objs<SwitchObjs>().rows[relrow]);
}

void save_switches()
{
    MUSIC_Play(MUSIC_SAVING);
    StdMixerChannels &m = mapped_std_channels;
    const SwitchMem &mem = PAGE_Mem<SwitchMem>();
    const unsigned old_hold = INPUT_GetFirstSwitch(m.switches[SWITCHFUNC_HOLD]);
    for (unsigned f = 0; f < SWITCHFUNC_LAST; f++)
        m.switches[f] = mem.switches[f].src;
    const auto new_hold =
        static_cast<uint8_t>(INPUT_GetFirstSwitch(m.switches[SWITCHFUNC_HOLD]) | SRC_INVERTED);
    Limit &throttle = Model.limits[m.throttle % NUM_OUT_CHANNELS];
    if (throttle.safetysw)
        throttle.safetysw = new_hold;
    // The pitch hold mixer is told by its switch: it moves to the new hold
    // switch first, or the rebuild would take it for a fly mode's.
    Mixer *pitch[STDMIX_MAX_MIXERS];
    unsigned n = STDMIX_GetMixers(pitch, m.pitch, STDMIX_MAX_MIXERS);
    if (old_hold && n > 2 && pitch[n - 1]->sw == (old_hold | SRC_INVERTED))
        pitch[n - 1]->sw = new_hold;
    STDMIXER_SaveSwitches();
}

unsigned switch_keys(uint32_t buttons, uint8_t flags, void *data)
{
    if (!(flags & BUTTON_RELEASE) && (buttons & BUTTON_Mask(BUT_ENTER))) {
        if (flags & BUTTON_PRESS)
            save_switches();
        return 1;
    }
    return PAGE_ExitToMenuKeys(buttons, flags, data);
}

}  // namespace

void PAGE_SwitchAssignInit(int8_t)
{
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader("Press ENT to change");
    PAGE_SetActionCB(switch_keys);
    STDMIXER_InitSwitches();
    SwitchMem &mem = PAGE_Mem<SwitchMem>();
    for (unsigned f = 0; f < SWITCHFUNC_LAST; f++)
        mem.switches[f].src = static_cast<uint8_t>(INPUT_GetFirstSwitch(mapped_std_channels.switches[f]));
    SwitchObjs &objs = PAGE_Objs<SwitchObjs>();
    GUI_CreateScrollable(&objs.list, 0, 1, LCD_COLUMNS, LCD_ROWS - 1, 1, SWITCHFUNC_LAST, row_cb, row_obj_cb,
                         nullptr, nullptr);
}
