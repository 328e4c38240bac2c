// What the standard-mode (helicopter) pages share: the names of the output
// channels, the mixers of one function channel, a mixer evaluated for a
// curve graph, the note of a model whose mixers do not fit, the key
// callback that leaves for the menu, and the per-channel list pages.
//
// The pages edit Model in place: the limits of the output channels, the
// swash fields and the mixers of the channels mapped_std_channels names.
// A function channel holds one mixer per position of its switch, in slot
// order (the standard mixer rebuilds them that way), and a page that finds
// another number shows only "Invalid model ini!".
#pragma once
#include <cstdint>

#include "config/model.h"
#include "engine/mixer_standard.h"
#include "gui/gui.h"
#include "pages/page_rows.h"

// Three switch positions and a hold mixer.
constexpr unsigned STDMIX_MAX_MIXERS = 4;

// "%d-%s": the number of output channel `channel` (0-based) and its function.
const char *STDMIX_ChannelName(char *buffer, unsigned size, unsigned channel);
// A label's string callback naming the channel `data` holds (GUI_IntToData).
const char *STDMIX_channelname_cb(GuiObj *obj, const void *data);
// "Normal", "Idle Up 1", "Idle Up 2", any other mode "Thr hold".
const char *STDMIX_ModeName(unsigned mode);
// Up to `max` used mixers of `channel` in slot order, as pointers into the
// model's list (edits reach the channels at once).
unsigned STDMIX_GetMixers(Mixer **mixers, unsigned channel, unsigned max);
// The positions of the switch assigned to `func` (1 for a plain source).
unsigned STDMIX_SwitchPositions(StdSwitch func);
// The mixer's output for input x as a graph draws it: its curve, scaled,
// offset and clamped to [min, max].
int32_t STDMIX_EvalMixerCb(int32_t x, const Mixer *mixer, int32_t max, int32_t min);
// The only thing a page shows when the model's mixers do not fit it.
void STDMIX_ShowInvalidModel(guiLabel *label);

// ---------------------------------------------------------------------------
// Per-channel list pages: one row per output channel of the model, the
// channel's name and one selector bound to the channel's limit record.

struct StandardPage {
    const char *title;
    PageRow row;  // its record is the channel's Limit; the label is the channel's name
};

constexpr unsigned STANDARD_SHOWN_ROWS = 11;

struct StandardListObjs {
    guiScrollable list;
    PageRowObjs shown[STANDARD_SHOWN_ROWS];
};

struct StandardListMem {
    const StandardPage *page;
};

// Builds the page of `page`, which must outlive it (a constexpr table).
void STANDARD_Init(const StandardPage *page);
// The output channel (0-based) of a limit record of the model, and its name
// (a row's label_text).
unsigned STANDARD_LimitChannel(const void *limit);
const char *STANDARD_ChannelLabel(const void *limit);
