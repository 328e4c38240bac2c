// The mixer pages, all shown inside page "Mixer": the channel list
// (pages/mixer_page.cpp), the template editor (mixer_setup.cpp), the limits
// editor (mixer_limits.cpp) and the curve editor (mixer_curves.cpp).
//
// The editors work on copies of the channel's records kept in the page
// state below (in `pagemem`): the template editor hands them to the mixer
// on Save, the limits editor applies its copy at the next 100 ms event, so
// the model reacts while the pilot edits. Each screen rebuilds the page's
// widgets in its own record over `gui_objs`.
#pragma once
#include <cstdint>

#include "config/model.h"
#include "engine/inputs.h"

struct GuiObj;

constexpr unsigned MIXPAGE_MAX_MIXERS = 10;  // mixers the template editor keeps for one channel

// The screen shown inside the page.
enum MixerScreen : uint8_t {
    MIXSCREEN_LIST,
    MIXSCREEN_TEMPLATE,
    MIXSCREEN_LIMITS,
    MIXSCREEN_CURVE,
    MIXSCREEN_OTHER,  // the reorder list or the rename keyboard
};

// Expo&DR rate links: a linked rate takes the High-Rate curve.
constexpr uint8_t MIXPAGE_LINK_MID = 0x01;
constexpr uint8_t MIXPAGE_LINK_LOW = 0x02;

// The curve editor's state.
struct MixerCurveEdit {
    Curve curve;          // the working copy
    Curve *origin;        // the mixer's curve it came from
    void (*return_cb)();  // shows the screen the editor came from
    int8_t point;         // selected point 0..12; for EXPO and Deadband 0 Pos, 1 Neg, -1 Symmetric
    uint8_t inverted;     // the mixer's source is inverted: the graph is mirrored
};

struct MixerPageMem {
    uint8_t changed;       // a limit field was edited and not yet applied
    uint16_t list_offset;  // the list position to return to (a scrollable row offset)
    uint8_t screen;        // MixerScreen
    uint8_t channel;       // the edited channel index, 0..25
    Mixer mixer[MIXPAGE_MAX_MIXERS];
    uint8_t cur_mixer;  // index of the mixer shown
    uint8_t num_mixers;
    uint8_t num_complex_mixers;
    uint8_t link;  // MIXPAGE_LINK_MID, MIXPAGE_LINK_LOW
    uint8_t cur_template;
    uint8_t graph_touched;  // the response graph was touched: open the curve editor
    Limit limit;
    Limit revert;                       // the limits editor's copy for "Revert"
    int32_t cached[NUM_TX_INPUTS + 1];  // inputs the graphs were last drawn with
    MixerCurveEdit edit;
    uint8_t order[NUM_CHANNELS];   // the reorder list's entries
    char name[NUM_VIRT_CHANNELS];  // a virtual channel's name being typed (9 characters)
    int32_t kb_result;
};

MixerPageMem &MIXPAGE_Mem();

// The name of channel index `channel` as every mixer page shows it, into
// `buffer` (at least 16 bytes). Label callbacks with the channel as data.
const char *MIXPAGE_ChannelName(char *buffer, unsigned size, unsigned channel);
const char *MIXPAGE_ChannelNameCB(GuiObj *obj, const void *data);
const char *MIXPAGE_ChanNameProtoCB(GuiObj *obj, const void *data);
// Whether virtual channels 1..3 carry a helicopter's cyclic mixes (they are
// then named CYC-AIL, CYC-ELE, CYC-COL).
bool MIXPAGE_HasCyclicNames();

// The channel list again, at the row it was left.
void MIXPAGE_ShowList();
// The template editor of `channel`, loaded from the model.
void MIXPAGE_EditTemplate(unsigned channel);
// The template editor's screen for the working copies; `rebuild` also
// rebuilds it after a change of template.
void MIXPAGE_ChangeTemplate(int rebuild);
// The limits editor of the output channel in MIXPAGE_Mem().channel.
void MIXPAGE_EditLimits();
// The curve editor over `curve` (a curve of the working mixers); `return_cb`
// shows the screen to go back to.
void MIXPAGE_EditCurves(Curve *curve, void (*return_cb)());
// Redraws the template editor's graphs.
void MIXPAGE_RedrawGraphs();
// The working mixers of the template, ready to save: returns their count.
unsigned MIXPAGE_SaveList(Mixer *out);
