// Page "Mixer": the list of output and virtual channels with their
// templates, the channel names every mixer page shows, the reorder list of
// the channels and the renaming of virtual channels.
#include "pages/mixer_page.h"

#include <cstring>

#include "config/display.h"
#include "display/lcd.h"
#include "engine/curves.h"
#include "engine/mixer.h"
#include "gui/gui.h"
#include "pages/page_storage.h"
#include "pages/pages.h"
#include "platform/host.h"
#include "platform/printf.h"
#include "protocol/protocol.h"

namespace {

constexpr int LIST_ROWS = LCD_ROWS - 1;  // rows the list shows at once
// Channels below this index get the protocol's own function name, if the protocol gives an order.
constexpr unsigned PROTO_NAMED_CHANNELS = 5;
constexpr uint8_t EMPTY_ENTRY = 255;  // an entry the reorder list inserted

// One set per visible row, not per channel: scrolling fills the same widgets with another
// channel's data.
struct ListRowObjs {
    guiLabel name;  // pressable for outputs and named virtual channels
    guiButton tmpl;
    guiLabel source;
};

struct ListObjs {
    guiScrollable list;
    ListRowObjs rows[LIST_ROWS];
};

struct KeyboardObjs {
    guiKeyboard keyboard;
};

static_assert(std::is_trivially_copyable_v<MixerPageMem> && std::is_trivially_copyable_v<ListObjs>);

// The list position of the selected object when the page was left.
uint16_t &saved_offset = PAGE_KeptPosition(PAGEID_MIXER);

MixerPageMem &mem = PAGE_Mem<MixerPageMem>();
ListObjs &objs = PAGE_Objs<ListObjs>();

// Caps the model's count, so that the rows after the outputs are the virtual channels and no
// output index runs past the limits.
unsigned list_channels()
{
    unsigned n = Model.num_channels;
    return n > NUM_OUT_CHANNELS ? unsigned{NUM_OUT_CHANNELS} : n;
}

// Channel index of list row `row`: the outputs in use, then the virtual channels.
unsigned channel_of_row(int row)
{
    // With 8 outputs in use, rows 0 to 7 are channels 0 to 7 and row 8 is VIRT_CHANNEL. The unused
    // outputs between them get no row.
    unsigned outputs = list_channels();
    return static_cast<unsigned>(row) < outputs ? static_cast<unsigned>(row)
                                                : VIRT_CHANNEL + static_cast<unsigned>(row) - outputs;
}

bool is_cyclic_virtual(unsigned channel)
{
    return channel >= VIRT_CHANNEL && channel < VIRT_CHANNEL + 3 && MIXPAGE_HasCyclicNames();
}

// Keeps the list position of the selected object for the list's return.
void remember_position()
{
    GuiObj *selected = GUI_GetSelected();
    // Works only while the list is on screen, since the offset is computed from its widgets.
    // Callers therefore run it before they change mem.screen or remove the objects.
    if (mem.screen == MIXSCREEN_LIST && selected)
        mem.list_offset = static_cast<uint16_t>(GUI_ScrollableGetObjRowOffset(&objs.list.header, selected));
}

// The channel whose row holds the selection (the first shown without one).
unsigned selected_channel()
{
    // The selection is a widget of a visible row, so its channel is the top row plus the widget's
    // row index. With row 4 at the top, a selection in widget row 2 means list row 6.
    int top = GUI_ScrollableCurrentRow(&objs.list.header);
    GuiObj *selected = GUI_GetSelected();
    for (int r = 0; r < LIST_ROWS; r++)
        if (selected && (selected == &objs.rows[r].name.header || selected == &objs.rows[r].tmpl.header))
            return channel_of_row(top + r);
    return channel_of_row(top);
}

const char *template_text(GuiObj *, const void *data)
{
    unsigned channel = static_cast<unsigned>(GUI_DataToInt(data));
    unsigned tmpl = MIXER_GetTemplate(channel);
    // A cyclic template means nothing to a plane: it works as None.
    if (tmpl >= MIXERTEMPLATE_CYC1 && Model.type != MODELTYPE_HELI)
        tmpl = MIXERTEMPLATE_NONE;
    return MIXER_TemplateName(tmpl);
}

// The source of the channel's first mixer; none for a fixed value.
const char *first_source_text(GuiObj *, const void *data)
{
    Mixer first;
    // The count is tested first: a channel without mixers leaves nothing in first to look at.
    if (!MIXER_GetMixers(static_cast<unsigned>(GUI_DataToInt(data)), &first, 1) ||
        CURVE_Type(&first.curve) == CURVE_FIXED)
        return "";
    return INPUT_SourceName(tempstring, first.src);
}

void template_pressed(GuiObj *, const void *data)
{
    remember_position();
    MIXPAGE_EditTemplate(static_cast<unsigned>(GUI_DataToInt(data)));
}

void limits_pressed(GuiObj *, int8_t press_type, const void *data)
{
    // Other press types are ignored, so the editor opens once per press.
    if (press_type != -1)
        return;
    remember_position();
    mem.channel = static_cast<uint8_t>(GUI_DataToInt(data));
    MIXPAGE_EditLimits();
}

// A result of 0 or less keeps the old name. Otherwise the model's field is cleared first, so the
// copy, at most one byte shorter than the field, always ends in a zero.
void rename_done(GuiObj *, int32_t *result)
{
    if (*result > 0) {
        unsigned v = mem.channel - VIRT_CHANNEL;
        memset(Model.virtname[v], 0, sizeof Model.virtname[v]);
        memcpy(Model.virtname[v], mem.name, strnlen(mem.name, sizeof Model.virtname[v] - 1));
    }
    MIXPAGE_ShowList();
}

// Typing happens in mem.name, so the model's name stays unchanged until rename_done(). A channel
// without a name starts from a default: the first virtual channel offers "Virt1".
void rename_pressed(GuiObj *, int8_t press_type, const void *data)
{
    if (press_type != -1)
        return;
    remember_position();
    mem.channel = static_cast<uint8_t>(GUI_DataToInt(data));
    unsigned v = mem.channel - VIRT_CHANNEL;
    memset(mem.name, 0, sizeof mem.name);
    if (Model.virtname[v][0])
        memcpy(mem.name, Model.virtname[v], strnlen(Model.virtname[v], sizeof mem.name - 1));
    else
        tfp_snprintf(mem.name, sizeof mem.name, "Virt%d", static_cast<int>(v + 1));
    mem.kb_result = 0;
    mem.screen = MIXSCREEN_OTHER;
    PAGE_SetModal(1);
    PAGE_RemoveAllObjects();
    // The list's key handler is removed, so its Exit and held Right do not act while the keyboard
    // is shown.
    PAGE_SetActionCB(nullptr);
    GUI_CreateKeyboard(&PAGE_Objs<KeyboardObjs>().keyboard, KEYBOARD_ALPHA, mem.name, sizeof mem.name - 1,
                       rename_done, &mem.kb_result);
}

// Fills widget row relrow with list row absrow and returns how many of its objects can be
// selected: 2 with a pressable name, 1 for a cyclic virtual channel. list_obj_cb() has to agree
// with this count.
int list_row_cb(int absrow, int relrow, int y, void *)
{
    if (relrow < 0 || relrow >= LIST_ROWS)
        return 0;
    unsigned channel = channel_of_row(absrow);
    ListRowObjs &row = objs.rows[relrow];
    void *data = GUI_IntToData(channel);
    int selectable = 1;
    if (channel < VIRT_CHANNEL) {
        GUI_CreateLabelBox(&row.name, 0, y, 7, 1, &Display.Default, MIXPAGE_ChanNameProtoCB, limits_pressed,
                           data);
        selectable++;
    } else if (!is_cyclic_virtual(channel)) {
        GUI_CreateLabelBox(&row.name, 0, y, 7, 1, &Display.Default, MIXPAGE_ChanNameProtoCB, rename_pressed,
                           data);
        selectable++;
    } else {
        GUI_CreateLabelBox(&row.name, 0, y, 7, 1, &Display.Default, MIXPAGE_ChanNameProtoCB, nullptr, data);
    }
    GUI_CreateButtonPlateText(&row.tmpl, 8, y, 8, 1, &Display.Default, template_text, template_pressed, data);
    GUI_CreateLabelBox(&row.source, 17, y, 7, 1, &Display.Default, first_source_text, nullptr, data);
    return selectable;
}

// For a cyclic row, column 0 is shifted to 1 and gives the template button, and column 1 becomes 2
// and gives null. Elsewhere columns 0 and 1 are the name and the template.
GuiObj *list_obj_cb(int relrow, int col, void *)
{
    if (relrow < 0 || relrow >= LIST_ROWS)
        return nullptr;
    ListRowObjs &row = objs.rows[relrow];
    // A row without a pressable name starts at its template button.
    bool name = GUI_IsSelectable(&row.name.header);
    if (!name)
        col++;
    return col == 0 ? &row.name.header : col == 1 ? &row.tmpl.header : nullptr;
}

// Entries count channels from 1, so 1 names channel 0. Values that name no channel show as blank.
const char *order_text(uint8_t value)
{
    if (value == 0 || value == EMPTY_ENTRY || value > NUM_CHANNELS)
        return "";
    return MIXPAGE_ChannelName(tempstring, sizeof tempstring, value - 1U);
}

// Slot j of the new order takes the mixers, template and limit of old slot
// order[j] - 1; a slot that nobody takes loses its mixers. Nothing changes
// when the copies ("Copy To" can repeat a slot) do not fit.
bool apply_order(const uint8_t *order)
{
    static_assert(NUM_CHANNELS * MIXPAGE_MAX_MIXERS >= NUM_MIXERS);
    // The new set is built completely in local copies first. MIXER_GetAllMixers() gives the
    // current mixers, which the calls further down replace.
    Mixer moved[NUM_MIXERS];
    unsigned count[NUM_CHANNELS] = {};
    unsigned n = 0;
    uint8_t templates[NUM_CHANNELS];
    Limit limits[NUM_OUT_CHANNELS];
    const Mixer *all = MIXER_GetAllMixers();
    for (unsigned j = 0; j < NUM_CHANNELS; j++) {
        unsigned from = order[j] >= 1 && order[j] <= NUM_CHANNELS ? order[j] - 1U : j;
        templates[j] = static_cast<uint8_t>(MIXER_GetTemplate(from));
        // Only outputs have limits. An output slot filled from a virtual channel has none to take
        // over and gets the defaults.
        if (j < NUM_OUT_CHANNELS) {
            limits[j] = Limit{};
            if (from < NUM_OUT_CHANNELS)
                MIXER_GetLimit(from, &limits[j]);
            else
                MIXER_SetDefaultLimit(&limits[j]);
        }
        // The whole set is scanned once per new slot, so moved ends up grouped by slot, which the
        // write loop relies on. A slot number that appears twice in the order copies its mixers
        // twice, each copy with its own dest.
        for (unsigned i = 0; i < NUM_MIXERS; i++) {
            if (!all[i].src || all[i].dest != from)
                continue;
            // Copies can exceed the total. This return comes before interrupts are masked and
            // before anything is written, so the old set-up stays whole.
            if (n == NUM_MIXERS)
                return false;
            moved[n] = all[i];
            moved[n++].dest = static_cast<uint8_t>(j);
            count[j]++;
        }
    }
    // The pass sees the old set-up or the new one, never a mix of both.
    HOST_MaskInterrupt();
    // The old templates and mixers are cleared before the new ones go in, so nothing of a slot's
    // former content is left beside its new mixers.
    for (unsigned j = 0; j < NUM_CHANNELS; j++)
        MIXER_SetTemplate(j, MIXERTEMPLATE_NONE);
    MIXER_SetMixers(nullptr, 0);  // no channel keeps a mixer
    for (unsigned j = 0; j < NUM_CHANNELS; j++)
        MIXER_SetTemplate(j, templates[j]);
    for (unsigned j = 0; j < NUM_OUT_CHANNELS; j++)
        MIXER_SetLimit(j, &limits[j]);
    // Index of the current slot's group in moved. With counts 2, 0 and 3, the groups start at 0, 2
    // and 2, and the empty slot is skipped.
    unsigned first = 0;
    for (unsigned j = 0; j < NUM_CHANNELS; j++) {
        // Grouped by slot, in slot order: each group replaces its own slot's.
        if (count[j])
            MIXER_SetMixers(&moved[first], count[j]);
        first += count[j];
    }
    MIXER_SetMixers(nullptr, 0);
    HOST_UnmaskInterrupt();
    return true;
}

// A null order leaves the channels as they are. The list is shown again in either case.
void order_done(uint8_t *order)
{
    if (order)
        apply_order(order);
    MIXPAGE_ShowList();
}

void show_reorder()
{
    // Both the channel and the position come from the list's widgets, so they are read before the
    // screen changes and the reorder list opens.
    unsigned channel = selected_channel();
    remember_position();
    mem.screen = MIXSCREEN_OTHER;
    PAGE_SetModal(1);
    PAGE_ShowReorderList(mem.order, NUM_CHANNELS, static_cast<uint8_t>(channel), 0, order_text, order_done);
}

unsigned list_keys(uint32_t buttons, uint8_t flags, void *)
{
    if (flags & BUTTON_RELEASE)
        return 1;
    if (buttons & BUTTON_Mask(BUT_EXIT)) {
        PAGE_ChangeByID(PAGEID_MENU, -1);
        return 1;
    }
    // A short press of Right is not taken here; only holding it opens the reorder list.
    if ((buttons & BUTTON_Mask(BUT_RIGHT)) && (flags & BUTTON_LONGPRESS)) {
        show_reorder();
        return 1;
    }
    return 0;
}

}  // namespace

MixerPageMem &MIXPAGE_Mem()
{
    return PAGE_Mem<MixerPageMem>();
}

// True only for a helicopter model in which an output in use has one of the three cyclic
// templates. The scan stops at the first match, and virtual channels are not searched.
bool MIXPAGE_HasCyclicNames()
{
    if (Model.type != MODELTYPE_HELI)
        return false;
    for (unsigned c = 0; c < list_channels(); c++) {
        unsigned tmpl = MIXER_GetTemplate(c);
        if (tmpl >= MIXERTEMPLATE_CYC1 && tmpl <= MIXERTEMPLATE_CYC3)
            return true;
    }
    return false;
}

// Tries three forms in turn: the fixed cyclic name such as "CYC-AIL", then number and function for
// the first outputs when the protocol gives an order, then the plain source name. The text goes to
// the caller's buffer; name is only a local work area.
const char *MIXPAGE_ChannelName(char *buffer, unsigned size, unsigned channel)
{
    static constexpr const char *cyclic[3] = {"AIL", "ELE", "COL"};
    char name[INPUT_NAME_SIZE];
    if (is_cyclic_virtual(channel)) {
        tfp_snprintf(buffer, size, "%s-%s", "CYC", cyclic[channel - VIRT_CHANNEL]);
        return buffer;
    }
    bool reversed = false;
    // Limits are read for outputs in use only, so a virtual channel never gets the "!" of a
    // reversed one.
    if (channel < list_channels()) {
        Limit limit;
        MIXER_GetLimit(channel, &limit);
        reversed = limit.flags & CH_REVERSE;
    }
    const uint8_t *order = PROTOCOL_ChannelOrder();
    if (order && channel < PROTO_NAMED_CHANNELS) {
        tfp_snprintf(buffer, size, "%s%d-%s", reversed ? "!" : "", static_cast<int>(channel + 1),
                     INPUT_SourceNameAbbrevSwitch(name, order[channel]));
        return buffer;
    }
    tfp_snprintf(buffer, size, "%s%s", reversed ? "!" : "",
                 INPUT_SourceName(name, SRC_FIRST_CHANNEL + channel));
    return buffer;
}

const char *MIXPAGE_ChannelNameCB(GuiObj *, const void *data)
{
    return MIXPAGE_ChannelName(tempstring, sizeof tempstring, static_cast<unsigned>(GUI_DataToInt(data)));
}

const char *MIXPAGE_ChanNameProtoCB(GuiObj *obj, const void *data)
{
    return MIXPAGE_ChannelNameCB(obj, data);
}

// Other screens return through here. It relies on mem.list_offset, which each of them had stored
// by remember_position() before replacing the list.
void MIXPAGE_ShowList()
{
    mem.screen = MIXSCREEN_LIST;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader("Mixer    Reorder:Hold R+");
    PAGE_SetActionCB(list_keys);
    int rows = static_cast<int>(list_channels() + NUM_VIRT_CHANNELS);
    // The row is the offset divided by 256: 2560 means row 10. If the list now has only 10 rows, 0
    // to 9, that row is gone and the list opens at the top.
    if (mem.list_offset / 256 >= rows)
        mem.list_offset = 0;
    GUI_CreateScrollable(&objs.list, 0, 1, LCD_COLUMNS, LIST_ROWS, 1, static_cast<uint8_t>(rows), list_row_cb,
                         list_obj_cb, nullptr, nullptr);
    GUI_SetSelected(GUI_ShowScrollableRowOffset(&objs.list.header, mem.list_offset));
}

// Clears the whole page state first, so no pending edit or graph touch is carried over. The
// position is set after that and before the list is built. An argument of 3 opens row 3, while 0
// or less uses the kept position.
void PAGE_MixerInit(int8_t argument)
{
    mem = MixerPageMem{};
    // The menu opens the list where it was left; a caller may name a row.
    mem.list_offset = argument > 0 ? static_cast<uint16_t>(argument * 256) : saved_offset;
    MIXPAGE_ShowList();
}

void PAGE_MixerEvent()
{
    // Stands before the screen test, because limit edits are made on a screen for which the rest
    // of this function does not run.
    if (mem.changed) {
        MIXER_SetLimit(mem.channel, &mem.limit);
        mem.changed = 0;
    }
    if (mem.screen != MIXSCREEN_TEMPLATE)
        return;
    // The field holds the mixer index plus 1, so 0 can mean no touch. It is cleared before the
    // editor opens, so one touch opens it once.
    if (mem.graph_touched) {
        unsigned m = mem.graph_touched - 1U;
        mem.graph_touched = 0;
        if (m < MIXPAGE_MAX_MIXERS && CURVE_Type(&mem.mixer[m].curve) > CURVE_FIXED) {
            // The curve lies in the page's own mixer array, which stays in place while the editor
            // is open. On return, the template screen is rebuilt from the same working mixers.
            MIXPAGE_EditCurves(&mem.mixer[m].curve, [] { MIXPAGE_ChangeTemplate(1); });
            return;
        }
    }
    bool graphs = mem.cur_template == MIXERTEMPLATE_SIMPLE || mem.cur_template == MIXERTEMPLATE_EXPO_DR ||
                  mem.cur_template == MIXERTEMPLATE_COMPLEX;
    // Only these three templates have graphs. For the others the inputs are not even compared,
    // because the first condition fails.
    if (graphs && MIXER_GetCachedInputs(mem.cached, 100))
        MIXPAGE_RedrawGraphs();
}

// An edit made after the last event is still applied here, before the page state is given up. If
// another screen than the list is open, remember_position() changes nothing and the offset stored
// on leaving the list is kept.
void PAGE_MixerExit()
{
    if (mem.changed) {
        MIXER_SetLimit(mem.channel, &mem.limit);
        mem.changed = 0;
    }
    remember_position();
    saved_offset = mem.list_offset;
}
