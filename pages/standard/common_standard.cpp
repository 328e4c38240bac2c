/*
 * Names output channels and switch modes, collects a channel's mixers, evaluates one for a graph,
 * and builds the list pages that edit one field of each channel's limit record. STANDARD_Init puts
 * the page description in page memory, and list_row_cb takes it from there to bind a row to an
 * element of Model.limits. The row's label gets only that pointer and works the channel number
 * back out of it. The label callbacks format into the shared tempstring, so their text holds only
 * until that buffer is written again.
 */
#include "pages/standard/common_standard.h"

#include <algorithm>

#include "config/display.h"
#include "display/lcd.h"
#include "engine/curves.h"
#include "engine/inputs.h"
#include "engine/mixer.h"
#include "pages/page_storage.h"
#include "pages/pages.h"
#include "platform/printf.h"
#include "protocol/protocol.h"

namespace {

// The first five channels take their names from the protocol's order.
constexpr unsigned ORDERED_CHANNELS = 5;
constexpr unsigned PITCH_CHANNEL = 5;  // 6-PIT: the third cyclic servo
constexpr unsigned AUX_OFFSET = 4;     // channel 7 is AUX2

// Channel name label and a selector in columns 10..19.
constexpr PageRowLayout LIST_LAYOUT = {0, 10, 10, 10};

unsigned list_count()
{
    // A model that claims more channels than NUM_OUT_CHANNELS gets no rows for the excess.
    return std::min<unsigned>(Model.num_channels, NUM_OUT_CHANNELS);
}

int list_row_cb(int absrow, int relrow, int y, void *)
{
    auto &objs = PAGE_Objs<StandardListObjs>();
    const StandardPage *page = PAGE_Mem<StandardListMem>().page;
    // absrow picks the limit record and relrow the object slot; they differ once the list scrolls.
    // With the list three rows down, slot 0 edits limits[3].
    if (absrow < 0 || static_cast<unsigned>(absrow) >= list_count() || relrow < 0 ||
        relrow >= static_cast<int>(STANDARD_SHOWN_ROWS))
        return 0;
    return PAGE_CreateRow(&objs.shown[relrow], nullptr, LIST_LAYOUT, y, &page->row, &Model.limits[absrow]);
}

GuiObj *list_obj_cb(int relrow, int, void *)
{
    auto &objs = PAGE_Objs<StandardListObjs>();
    if (relrow < 0 || relrow >= static_cast<int>(STANDARD_SHOWN_ROWS))
        return nullptr;
    return PAGE_RowObj(&objs.shown[relrow]);
}

}  // namespace

const char *STDMIX_ChannelName(char *buffer, unsigned size, unsigned channel)
{
    const uint8_t *order = PROTOCOL_ChannelOrder();
    if (channel < ORDERED_CHANNELS && order) {
        char name[INPUT_NAME_SIZE];
        tfp_snprintf(buffer, size, "%d-%s", channel + 1, INPUT_SourceNameAbbrevSwitch(name, order[channel]));
    } else if (channel == PITCH_CHANNEL) {
        tfp_snprintf(buffer, size, "%d-%s", channel + 1, "PIT");
    } else {
        // Signed arithmetic, because without a protocol order channels 0 to 4 land here too:
        // channel 6 gives "7-AUX2", channel 0 gives "1-AUX-4" instead of a huge number.
        tfp_snprintf(buffer, size, "%d-%s%d", channel + 1, "AUX",
                     static_cast<int>(channel) - static_cast<int>(AUX_OFFSET));
    }
    return buffer;
}

const char *STDMIX_channelname_cb(GuiObj *, const void *data)
{
    return STDMIX_ChannelName(tempstring, PAGE_ROW_TEXT, static_cast<unsigned>(GUI_DataToInt(data)));
}

const char *STDMIX_ModeName(unsigned mode)
{
    switch (mode) {
    case 0: return "Normal";
    case 1: return "Idle Up 1";
    case 2: return "Idle Up 2";
    default: return "Thr hold";
    }
}

unsigned STDMIX_GetMixers(Mixer **mixers, unsigned channel, unsigned max)
{
    unsigned n = 0;
    for (Mixer &m : Model.mixers) {
        // Tested before the store, so the caller's array is never overrun; a result equal to max
        // may mean that more mixers exist.
        if (n >= max)
            break;
        if (m.src && m.dest == channel)
            mixers[n++] = &m;
    }
    return n;
}

unsigned STDMIX_SwitchPositions(StdSwitch func)
{
    unsigned first = INPUT_GetFirstSwitch(mapped_std_channels.switches[func]);
    int positions = INPUT_NumSwitchPos(first);
    // At least 1, so a function without a switch still expects one mixer.
    return positions > 0 ? static_cast<unsigned>(positions) : 1;
}

int32_t STDMIX_EvalMixerCb(int32_t x, const Mixer *mixer, int32_t max, int32_t min)
{
    int64_t y = CURVE_Evaluate(INPUT_IsInverted(mixer->src) ? -x : x, &mixer->curve);
    // The scalar and the offset are percentages, while 100 units of y make one percent: a curve
    // value of 5000 with scalar 50 and offset 10 gives 2500 + 1000 = 3500.
    y = y * mixer->scalar / 100 + int64_t{mixer->offset} * 100;
    return static_cast<int32_t>(std::clamp<int64_t>(y, min, max));
}

void STDMIX_ShowInvalidModel(guiLabel *label)
{
    GUI_CreateLabelBox(label, 0, 1, 0, 0, &Display.Default, nullptr, nullptr, "Invalid model ini!");
}

unsigned STANDARD_LimitChannel(const void *limit)
{
    // Pointer subtraction yields the index, so the record must be an element of Model.limits and
    // not a copy.
    return static_cast<unsigned>(static_cast<const Limit *>(limit) - Model.limits);
}

const char *STANDARD_ChannelLabel(const void *limit)
{
    return STDMIX_ChannelName(tempstring, PAGE_ROW_TEXT, STANDARD_LimitChannel(limit));
}

void STANDARD_Init(const StandardPage *page)
{
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(page->title);
    PAGE_SetActionCB(PAGE_ExitToMenuKeys);
    // Must be set before the list is created, since the row callback dereferences it.
    PAGE_Mem<StandardListMem>().page = page;
    auto &objs = PAGE_Objs<StandardListObjs>();
    GUI_CreateScrollable(&objs.list, 0, 1, LCD_COLUMNS, LCD_ROWS - 1, 1, static_cast<uint8_t>(list_count()),
                         list_row_cb, list_obj_cb, nullptr, nullptr);
}
