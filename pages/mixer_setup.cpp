// The template editor of one channel: the template (None, Simple, Expo&DR,
// Complex, and the cyclic outputs on a helicopter) and the rows of its
// working mixers, with the response graph (Simple, Expo&DR) or the
// channel's resulting output (Complex). Save hands the copies to the mixer;
// Exit drops them.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "config/display.h"
#include "display/lcd.h"
#include "engine/curves.h"
#include "engine/mixer.h"
#include "gui/gui.h"
#include "pages/mixer_page.h"
#include "pages/page_storage.h"
#include "pages/pages.h"
#include "platform/printf.h"

namespace {

// The kind decides which objects editor_row_cb builds for a row and which branch row_select_cb and
// row_press_cb take. Which mixer is acted on is a separate matter, settled by EditRow and
// mixer_of().
enum RowKind : uint8_t {
    ROW_SRC,
    ROW_CURVE,
    ROW_RATE_CURVE,  // an Expo&DR rate's curve, behind its link button
    ROW_SCALE,
    ROW_OFFSET,
    ROW_SWITCH,
    ROW_MIXERS,
    ROW_PAGE,
    ROW_MUX,
    ROW_TRIM,
};

// Not an index: mixer_of() turns it into mem.cur_mixer, so one set of Complex rows serves
// whichever page is shown.
constexpr uint8_t SHOWN_MIXER = 0xFF;  // the Complex template's current mixer

struct EditRow {
    const char *label;
    uint8_t kind;   // RowKind
    uint8_t mixer;  // index of the working mixer, or SHOWN_MIXER
};

constexpr EditRow simple_rows[] = {
    {"Src", ROW_SRC, 0},
    {"Curve", ROW_CURVE, 0},
    {"Scale", ROW_SCALE, 0},
    {"Offset", ROW_OFFSET, 0},
};
// Working mixer 0 is the High-Rate, 1 the Mid-Rate and 2 the Low-Rate. There is a single Src row
// because sync_mixers() copies its source to the other two.
constexpr EditRow expo_rows[] = {
    {"Src", ROW_SRC, 0},        {"High-Rate", ROW_CURVE, 0},     {"Scale", ROW_SCALE, 0},
    {"Switch1", ROW_SWITCH, 1}, {"Mid-Rate", ROW_RATE_CURVE, 1}, {"Scale1", ROW_SCALE, 1},
    {"Switch2", ROW_SWITCH, 2}, {"Low-Rate", ROW_RATE_CURVE, 2}, {"Scale2", ROW_SCALE, 2},
};
// Trim has to stay last: rows_of_template() hides it by reporting one row fewer.
constexpr EditRow complex_rows[] = {
    {"Mixers", ROW_MIXERS, SHOWN_MIXER}, {"Page", ROW_PAGE, SHOWN_MIXER},
    {"Switch", ROW_SWITCH, SHOWN_MIXER}, {"Mux", ROW_MUX, SHOWN_MIXER},
    {"Src", ROW_SRC, SHOWN_MIXER},       {"Curve", ROW_CURVE, SHOWN_MIXER},
    {"Scale", ROW_SCALE, SHOWN_MIXER},   {"Offset", ROW_OFFSET, SHOWN_MIXER},
    {"", ROW_TRIM, SHOWN_MIXER},
};
constexpr unsigned MAX_ROWS = std::size(complex_rows);
static_assert(std::size(expo_rows) <= MAX_ROWS && std::size(simple_rows) <= MAX_ROWS);

constexpr const char *mux_names[] = {"replace", "mult", "add", "max", "min", "delay", "beep"};
// Checks the number of names only. Their order must follow the mux values as well, since
// row_select_cb uses the value as the index.
static_assert(std::size(mux_names) == MUX_LAST);

constexpr int32_t SCALE_MIN = -125, SCALE_MAX = 125, SCALE_FAST_STEP = 5;
constexpr int32_t RESPONSE_LIMIT = 12500;
// Slightly more than RESPONSE_LIMIT, so a response clamped at the limit still falls inside the
// graph.
constexpr int32_t GRAPH_Y_RANGE = 12510;
constexpr int32_t OUTPUT_RANGE = 10000;
// Other entries of the order list are mixer numbers counted from 1, and 0 ends the list.
constexpr uint8_t NEW_MIXER_ENTRY = 255;  // an entry the reorder list inserted
// selected_row() beyond the rows: the title row's template selector and Save.
constexpr int SELECT_TEMPLATE = -2, SELECT_SAVE = -3;

// The rows' screen columns; the region leaves its three last columns to the graph.
constexpr int32_t LABEL_X = 1, LABEL_W = 9, VALUE_X = 12, VALUE_W = 8;
constexpr int32_t REGION_W = 21, REGION_H = 10;
constexpr int32_t GRAPH_X = REGION_W, GRAPH_W = LCD_COLUMNS - REGION_W;

// The objects of one screen line. has_link and has_button tell which union members are live. Code
// that only needs the object header goes through value.select.header even for the Trim button, so
// both kinds must keep their header in the same place.
struct EditRowObjs {
    union {
        guiLabel label;
        guiButton link;  // the Mid-Rate and Low-Rate link buttons
    } left;
    union {
        guiTextSelect select;
        guiButton button;  // the Trim toggle
    } value;
    // UINT8_MAX while the line has not been built, which is beyond the end of every row table.
    uint8_t row;  // index into the template's rows
    uint8_t has_link;
    uint8_t has_button;
};

struct SetupObjs {
    guiLabel name;
    guiTextSelect tmpl;
    guiButton save;
    guiScrollable list;
    EditRowObjs rows[REGION_H];
    union {
        guiXYGraph xy;
        guiBarGraph bar;
    } graph;
};

// The working copies live here. Edits change mem alone until save() passes them on.
MixerPageMem &mem = PAGE_Mem<MixerPageMem>();
SetupObjs &objs = PAGE_Objs<SetupObjs>();
// The selection the editor comes back to from the curve editor or the
// reorder list: the row that opened them.
int return_row = SELECT_TEMPLATE;

struct RowTable {
    const EditRow *rows;
    unsigned count;
};

bool has_graph()
{
    return mem.cur_template == MIXERTEMPLATE_SIMPLE || mem.cur_template == MIXERTEMPLATE_EXPO_DR;
}

// Returns a reference into the working mixers, so callers edit the copy in place.
Mixer &mixer_of(const EditRow &row)
{
    return mem.mixer[row.mixer == SHOWN_MIXER ? mem.cur_mixer : row.mixer];
}

// Asks about the mixer on the shown page, so the answer can change with the page as well as with
// the source.
bool shows_trim()
{
    return MIXER_SourceHasTrim(INPUT_SourceNumber(mem.mixer[mem.cur_mixer].src));
}

// Worked out anew on each call, because the Complex count moves between 8 and 9 with the source.
// None and the cyclic templates give a null table with count 0, so check the count before
// indexing.
RowTable rows_of_template()
{
    switch (mem.cur_template) {
    case MIXERTEMPLATE_SIMPLE: return {simple_rows, std::size(simple_rows)};
    case MIXERTEMPLATE_EXPO_DR: return {expo_rows, std::size(expo_rows)};
    case MIXERTEMPLATE_COMPLEX:
        // The Trim toggle only where a trim acts on the source.
        return {complex_rows, static_cast<unsigned>(std::size(complex_rows)) - (shows_trim() ? 0U : 1U)};
    default: return {nullptr, 0};
    }
}

// Expects rate 1 or 2; whatever is not 1 counts as the Low-Rate.
uint8_t link_bit(unsigned rate)
{
    return rate == 1 ? MIXPAGE_LINK_MID : MIXPAGE_LINK_LOW;
}

bool rate_linked(unsigned rate)
{
    return mem.link & link_bit(rate);
}

// An Expo&DR rate's rows stand still while its switch is not set.
bool row_enabled(const EditRow &row)
{
    // The switch row stays enabled because it is the one that brings the rate into use.
    if (mem.cur_template != MIXERTEMPLATE_EXPO_DR || row.mixer == 0 || row.kind == ROW_SWITCH)
        return true;
    if (!mem.mixer[row.mixer].sw)
        return false;
    // A linked curve is overwritten from the High-Rate by sync_mixers(), so it cannot be stepped
    // by itself.
    return row.kind != ROW_RATE_CURVE || !rate_linked(row.mixer);
}

void set_mux(Mixer &m, unsigned mux)
{
    // Replaces only the mux bits, leaving the trim flag as it was. The mux value must fit the
    // mask, or it would spill into the other flags.
    m.flags = static_cast<uint8_t>((m.flags & ~MIXER_MUX_MASK) | mux);
}

// The working mixers made to fit the template.
void sync_mixers()
{
    // Runs after edits, on template changes and before saving. Running it twice gives the same
    // result, so an extra call does no harm.
    Mixer *m = mem.mixer;
    switch (mem.cur_template) {
    case MIXERTEMPLATE_SIMPLE:
        mem.num_mixers = 1;
        // Simple has no row for the switch or the mux, so values left over from another template
        // would act without being visible.
        m[0].sw = 0;
        set_mux(m[0], MUX_REPLACE);
        break;
    case MIXERTEMPLATE_EXPO_DR:
        m[0].sw = 0;
        // Expo&DR has no Offset row, so a leftover offset is cleared here and, for the rates in
        // use, below.
        m[0].offset = 0;
        set_mux(m[0], MUX_REPLACE);
        mem.num_mixers = 1;
        for (unsigned rate = 1; rate <= 2; rate++) {
            // A rate without a switch is skipped, not cleared: its scale and curve are still there
            // when a switch is chosen again.
            if (!m[rate].sw)
                continue;
            // Counts the rates in use, but the mixers keep their places. With only Switch2 set the
            // count is 2, while the Low-Rate still sits at index 2; save_list() closes the gap.
            mem.num_mixers++;
            m[rate].src = m[0].src;
            m[rate].dest = m[0].dest;
            set_mux(m[rate], MUX_REPLACE);
            m[rate].offset = 0;
            // The trim flag follows the High-Rate, since this template has no trim row of its own.
            m[rate].flags =
                static_cast<uint8_t>((m[rate].flags & ~MIXER_APPLY_TRIM) | (m[0].flags & MIXER_APPLY_TRIM));
            // This copy is what makes a link work: each sync brings the High-Rate's present curve
            // over. After unlinking, the rate starts from the last copy.
            if (rate_linked(rate))
                m[rate].curve = m[0].curve;
        }
        break;
    case MIXERTEMPLATE_COMPLEX: mem.num_mixers = mem.num_complex_mixers; break;
    default: mem.num_mixers = 0; break;
    }
}

// The template's working mixers, as the mixer would store them.
unsigned save_list(Mixer *out)
{
    // The caller's array must hold MIXPAGE_MAX_MIXERS entries, as Complex may fill all of them.
    // The working mixers should have been through sync_mixers() first.
    switch (mem.cur_template) {
    case MIXERTEMPLATE_SIMPLE: out[0] = mem.mixer[0]; return 1;
    case MIXERTEMPLATE_EXPO_DR: {
        // A Low-Rate without a Mid-Rate follows the High-Rate directly.
        unsigned n = 0;
        out[n++] = mem.mixer[0];
        // With Switch1 unset and Switch2 set, the output is mixers 0 and 2 next to each other and
        // the result is 2.
        for (unsigned rate = 1; rate <= 2; rate++)
            if (mem.mixer[rate].sw)
                out[n++] = mem.mixer[rate];
        return n;
    }
    case MIXERTEMPLATE_COMPLEX:
        std::copy_n(mem.mixer, mem.num_complex_mixers, out);
        return mem.num_complex_mixers;
    // None and the cyclic templates are handed over with an empty list.
    default: return 0;
    }
}

bool save()
{
    // Syncing first makes sure the linked curves and shared source are current in the list that is
    // handed over.
    sync_mixers();
    Mixer list[MIXPAGE_MAX_MIXERS];
    unsigned n = save_list(list);
    return PAGE_SaveMixerSetup(mem.channel, &mem.limit, mem.cur_template, list, n);
}

int selected_row();

// ------------------------------------------------------------- graphs

// The mixer the response graph shows: for Expo&DR the rate whose rows hold
// the selection.
unsigned graph_mixer()
{
    if (mem.cur_template != MIXERTEMPLATE_EXPO_DR)
        return mem.cur_mixer;
    // The objects are compared by address, so moving the selection from the Scale1 row to Scale2
    // moves the graph from mixer 1 to mixer 2.
    GuiObj *selected = GUI_GetSelected();
    RowTable table = rows_of_template();
    for (EditRowObjs &r : objs.rows) {
        // Lines that are not built carry UINT8_MAX and are passed over, as their objects may be
        // left from an earlier screen.
        if (r.row >= table.count)
            continue;
        if (selected == &r.left.link.header || selected == &r.value.select.header)
            return table.rows[r.row].mixer;
    }
    // With the selection in the title row, the High-Rate is shown.
    return 0;
}

int32_t response(int32_t x, void *)
{
    const Mixer &m = mem.mixer[graph_mixer()];
    // The scale is a percentage of the curve's value, and the offset is in percent too, hence the
    // factor 100. A curve value of 10000 with scale 125 and offset 20 gives 12500 + 2000 = 14500,
    // which is clamped to 12500.
    int64_t y = int64_t{m.scalar} * CURVE_Evaluate(x, &m.curve) / 100 + m.offset * 100;
    return static_cast<int32_t>(std::clamp<int64_t>(y, -RESPONSE_LIMIT, RESPONSE_LIMIT));
}

bool response_point(int32_t *x, int32_t *y, uint8_t index, void *data)
{
    // There is a single marker, so indexes past 0 end the points.
    if (index != 0)
        return false;
    unsigned src = mem.mixer[graph_mixer()].src;
    // Sources numbered NUM_RAW and up are not looked up here; slot 0 is read in their place. The
    // inversion is applied to x, so the marker moves along the curve the way the mixer's source
    // does.
    int32_t value = MIXER_GetInputs()[INPUT_SourceNumber(src) < NUM_RAW ? INPUT_SourceNumber(src) : 0];
    *x = INPUT_IsInverted(src) ? -value : value;
    *y = response(*x, data);
    return true;
}

bool response_touched(int32_t, int32_t, void *)
{
    // Opened at the next page event: the graph goes with the screen.
    mem.graph_touched = static_cast<uint8_t>(graph_mixer() + 1);
    // The selection has to be noted now, while the editor's objects still exist.
    return_row = selected_row();
    return true;
}

int32_t channel_output(void *)
{
    // Fed from the working mixers and limits, so the bar shows edits that have not been saved.
    return MIXER_PreviewChannel(mem.channel, mem.mixer, mem.num_complex_mixers, &mem.limit);
}

// ------------------------------------------------------------- rows

void refresh_rows()
{
    // Updates the existing objects without building new ones, which keeps the selection and scroll
    // position. It suits only edits that leave the set of rows unchanged.
    RowTable table = rows_of_template();
    for (EditRowObjs &r : objs.rows) {
        if (r.row >= table.count || !(r.value.select.header.flags & OBJ_USED))
            continue;
        // The Trim toggle is a button, not a text select, so it must not be passed to the enable
        // call.
        if (!r.has_button)
            GUI_TextSelectEnable(&r.value.select.header, row_enabled(table.rows[r.row]));
        GUI_Redraw(&r.value.select);
        if (r.has_link)
            GUI_Redraw(&r.left.link);
    }
    GUI_Redraw(&objs.tmpl);
}

void show_editor(int select_row);

// The row holding the selection, the template selector or Save, or -1.
int selected_row()
{
    GuiObj *selected = GUI_GetSelected();
    if (selected == &objs.tmpl.header)
        return SELECT_TEMPLATE;
    if (selected == &objs.save.header)
        return SELECT_SAVE;
    // Reports the row's index in the template's table, not its line on the screen, so the answer
    // stays usable after the screen is built again.
    for (EditRowObjs &r : objs.rows)
        if (r.value.select.header.flags & OBJ_USED &&
            (selected == &r.value.select.header || (r.has_link && selected == &r.left.link.header)))
            return r.row;
    // show_editor() answers -1 by selecting the template selector.
    return -1;
}

// After every edit: the copies fit the template again and show it.
void edited(bool rebuild)
{
    // The sync comes first so that the redraw, or the rebuilt screen, already shows linked curves
    // and copied sources.
    sync_mixers();
    if (rebuild) {
        // The argument is evaluated before show_editor() removes the objects, so the old selection
        // is still readable. After this call the objects the caller was working with have been
        // replaced.
        show_editor(selected_row());
        return;
    }
    refresh_rows();
    MIXPAGE_RedrawGraphs();
}

// The text lives in the shared tempstring and lasts only until that is next written.
const char *number_text(int value)
{
    tfp_snprintf(tempstring, sizeof tempstring, "%d", value);
    return tempstring;
}

const char *row_select_cb(GuiObj *, int8_t dir, void *data)
{
    // The callback data is an index into the current template's table, so the screen must be
    // rebuilt when the template changes.
    const EditRow &row = rows_of_template().rows[GUI_DataToInt(data)];
    Mixer &m = mixer_of(row);
    bool changed = false;
    bool rebuild = false;
    const char *text = "";
    switch (row.kind) {
    case ROW_SRC: {
        // Read before the source is stepped, to compare with the answer afterwards.
        bool had_trim = shows_trim();
        uint8_t moved = 0;
        // With dir 0 nothing is stepped and the call just supplies the text.
        if (dir)
            m.src = static_cast<uint8_t>(INPUT_SelectSource(m.src, dir, &moved));
        changed = moved;
        // A change that adds or removes the Trim row alters the row count, which a plain redraw
        // cannot show.
        rebuild = mem.cur_template == MIXERTEMPLATE_COMPLEX && changed && had_trim != shows_trim();
        text = INPUT_SourceName(tempstring, m.src);
        break;
    }
    case ROW_SWITCH: {
        uint8_t moved = 0;
        if (dir)
            m.sw = static_cast<uint8_t>(INPUT_SelectSource(m.sw, dir, &moved));
        changed = moved;
        text = INPUT_SourceName(tempstring, m.sw);
        break;
    }
    case ROW_RATE_CURVE:
        // Returns before the shared curve code, so keys cannot step a curve that the next sync
        // would overwrite.
        if (rate_linked(row.mixer))
            return "Linked";
        [[fallthrough]];
    case ROW_CURVE: {
        if (dir) {
            unsigned type = static_cast<unsigned>(GUI_TextSelectHelper(
                static_cast<int32_t>(CURVE_Type(&m.curve)), 0, CURVE_MAX, dir, 1, 1, &changed));
            CURVE_SetType(&m.curve, type);
        }
        text = CURVE_GetName(tempstring, &m.curve);
        break;
    }
    case ROW_SCALE:
        // Both limits, -125 and 125, fit the signed byte, so the cast loses nothing.
        m.scalar = static_cast<int8_t>(
            GUI_TextSelectHelper(m.scalar, SCALE_MIN, SCALE_MAX, dir, 1, SCALE_FAST_STEP, &changed));
        text = number_text(m.scalar);
        break;
    case ROW_OFFSET:
        m.offset = static_cast<int8_t>(
            GUI_TextSelectHelper(m.offset, SCALE_MIN, SCALE_MAX, dir, 1, SCALE_FAST_STEP, &changed));
        text = number_text(m.offset);
        break;
    case ROW_MIXERS: {
        unsigned before = mem.num_complex_mixers;
        // The lower limit is the shown page: on page 3 (cur_mixer 2) the count cannot go below 3.
        // Mixers above a lowered count keep their contents and return when it is raised.
        mem.num_complex_mixers = static_cast<uint8_t>(GUI_TextSelectHelper(
            mem.num_complex_mixers, mem.cur_mixer + 1, MIXPAGE_MAX_MIXERS, dir, 1, 1, &changed));
        // A new mixer starts with a source.
        for (unsigned i = before; i < mem.num_complex_mixers; i++)
            if (!mem.mixer[i].src)
                mem.mixer[i].src = 1;
        text = number_text(mem.num_complex_mixers);
        break;
    }
    case ROW_PAGE:
        mem.cur_mixer = static_cast<uint8_t>(
            GUI_TextSelectHelper(mem.cur_mixer, 0, mem.num_complex_mixers - 1, dir, 1, 1, &changed));
        // Every Complex row now stands for another mixer, and the Trim row may come or go with its
        // source.
        rebuild = changed;
        text = number_text(mem.cur_mixer + 1);
        break;
    case ROW_MUX: {
        unsigned mux = m.flags & MIXER_MUX_MASK;
        if (dir)
            set_mux(m, static_cast<unsigned>(GUI_TextSelectHelper(static_cast<int32_t>(mux), 0, MUX_LAST - 1,
                                                                  dir, 1, 1, &changed)));
        // Read again, as set_mux() may just have changed it. The mask may allow values beyond the
        // names, so the lookup is bounded and shows blank for those.
        mux = m.flags & MIXER_MUX_MASK;
        text = mux < MUX_LAST ? mux_names[mux] : "";
        break;
    }
    default: break;
    }
    if (changed) {
        edited(rebuild);
        // The rebuild has replaced the object that asked for this text, so there is nothing useful
        // to return.
        if (rebuild)
            return "";
    }
    return text;
}

void mixer_order_done(uint8_t *order);

const char *mixer_entry_text(uint8_t value)
{
    if (value == NEW_MIXER_ENTRY)
        return "New";
    tfp_snprintf(tempstring, sizeof tempstring, "%s %d", "Mixer", static_cast<int>(value));
    return tempstring;
}

void show_mixer_order()
{
    // Marks the editor as gone: MIXPAGE_RedrawGraphs() then leaves its objects alone, and
    // MIXPAGE_ChangeTemplate() selects return_row on the way back.
    mem.screen = MIXSCREEN_OTHER;
    PAGE_ShowReorderList(mem.order, mem.num_complex_mixers, mem.cur_mixer, MIXPAGE_MAX_MIXERS,
                         mixer_entry_text, mixer_order_done);
}

void mixer_order_done(uint8_t *order)
{
    // A null order leaves the mixers as they were and only brings the editor back.
    if (order) {
        // Collected apart from the working mixers, because writing in place would overwrite ones
        // still to be moved. The order 2, 255, 1 gives old mixer 2, a new one, then old mixer 1.
        Mixer moved[MIXPAGE_MAX_MIXERS];
        unsigned n = 0;
        for (unsigned i = 0; i < MIXPAGE_MAX_MIXERS && order[i]; i++) {
            if (order[i] == NEW_MIXER_ENTRY) {
                moved[n] = Mixer{};
                MIXER_InitMixer(&moved[n], mem.channel);
                moved[n].src = 1;
            } else if (order[i] <= MIXPAGE_MAX_MIXERS) {
                moved[n] = mem.mixer[order[i] - 1];
            } else {
                continue;
            }
            n++;
        }
        // An empty result is ignored: the editor needs at least one mixer, and n - 1 below would
        // wrap around.
        if (n) {
            std::copy_n(moved, n, mem.mixer);
            // Slots past the end are reset with source 0, so raising the mixer count later turns
            // them up as new mixers with a source.
            for (unsigned i = n; i < MIXPAGE_MAX_MIXERS; i++) {
                mem.mixer[i] = Mixer{};
                MIXER_InitMixer(&mem.mixer[i], mem.channel);
                mem.mixer[i].src = 0;
            }
            mem.num_complex_mixers = static_cast<uint8_t>(n);
            // Stays on the same page number, which may now hold another mixer, or moves to the
            // last page if the list got shorter.
            mem.cur_mixer = std::min<uint8_t>(mem.cur_mixer, static_cast<uint8_t>(n - 1));
        }
    }
    MIXPAGE_ChangeTemplate(1);
}

void row_press_cb(GuiObj *, void *data)
{
    const EditRow &row = rows_of_template().rows[GUI_DataToInt(data)];
    Mixer &m = mixer_of(row);
    switch (row.kind) {
    case ROW_SRC:
    case ROW_SWITCH: {
        uint8_t &src = row.kind == ROW_SRC ? m.src : m.sw;
        // An empty source has nothing to invert. Inverting leaves the source number alone, so the
        // Trim row cannot change and no rebuild is needed.
        if (INPUT_SourceNumber(src)) {
            src ^= SRC_INVERTED;
            edited(false);
        }
        break;
    }
    case ROW_RATE_CURVE:
    case ROW_CURVE:
        // Curve types up to CURVE_FIXED do not open the editor, nor does a curve that is linked or
        // belongs to a rate without a switch.
        if (row_enabled(row) && CURVE_Type(&m.curve) > CURVE_FIXED) {
            return_row = static_cast<int>(GUI_DataToInt(data));
            // The editor gets the working curve itself, so its result lands in mem and not in the
            // stored mixers.
            MIXPAGE_EditCurves(&m.curve, [] { MIXPAGE_ChangeTemplate(1); });
        }
        break;
    case ROW_PAGE:
        // Zero ends the list in mixer_order_done(), so entries from an earlier visit are cleared
        // first.
        for (unsigned i = 0; i < MIXPAGE_MAX_MIXERS; i++)
            mem.order[i] = 0;
        return_row = static_cast<int>(GUI_DataToInt(data));
        show_mixer_order();
        break;
    default: break;
    }
}

void row_input_cb(GuiObj *, unsigned source, int32_t, void *data)
{
    const EditRow &row = rows_of_template().rows[GUI_DataToInt(data)];
    if (row.kind != ROW_SRC)
        return;
    Mixer &m = mixer_of(row);
    // As with the keys, the Trim row's presence is compared before and after the change.
    bool had_trim = shows_trim();
    uint8_t changed = 0;
    m.src = static_cast<uint8_t>(INPUT_SelectInput(m.src, source, &changed));
    if (changed)
        edited(mem.cur_template == MIXERTEMPLATE_COMPLEX && had_trim != shows_trim());
}

const char *trim_text(GuiObj *, const void *data)
{
    const EditRow &row = rows_of_template().rows[GUI_DataToInt(data)];
    return (mixer_of(row).flags & MIXER_APPLY_TRIM) ? "Trim" : "No Trim";
}

void trim_pressed(GuiObj *, const void *data)
{
    const EditRow &row = rows_of_template().rows[GUI_DataToInt(data)];
    mixer_of(row).flags ^= MIXER_APPLY_TRIM;
    edited(false);
}

const char *link_text(GuiObj *, const void *data)
{
    return rows_of_template().rows[GUI_DataToInt(data)].label;
}

void link_pressed(GuiObj *, const void *data)
{
    const EditRow &row = rows_of_template().rows[GUI_DataToInt(data)];
    // While the rate has no switch the link cannot be toggled, in step with its disabled curve
    // row.
    if (!mem.mixer[row.mixer].sw)
        return;
    // Linking gives up the rate's own curve: the sync inside edited() copies the High-Rate's over
    // it at once.
    mem.link ^= link_bit(row.mixer);
    edited(false);
}

int editor_row_cb(int absrow, int relrow, int y, void *)
{
    RowTable table = rows_of_template();
    if (absrow < 0 || static_cast<unsigned>(absrow) >= table.count || relrow < 0 || relrow >= REGION_H)
        return 0;
    const EditRow &row = table.rows[absrow];
    EditRowObjs &r = objs.rows[relrow];
    r.row = static_cast<uint8_t>(absrow);
    r.has_link = row.kind == ROW_RATE_CURVE;
    r.has_button = row.kind == ROW_TRIM;
    void *data = GUI_IntToData(absrow);
    // The return value is the number of selectable objects in the row, and must agree with the
    // columns editor_obj_cb() answers for: 2 with a link button, otherwise 1.
    int selectable = 1;
    if (r.has_link) {
        GUI_CreateButtonPlateText(&r.left.link, LABEL_X, y, LABEL_W, 1, &Display.Default, link_text,
                                  link_pressed, data);
        selectable++;
    } else {
        GUI_CreateLabelBox(&r.left.label, LABEL_X, y, LABEL_W, 1, &Display.Default, nullptr, nullptr,
                           row.label);
    }
    if (r.has_button) {
        GUI_CreateButtonPlateText(&r.value.button, VALUE_X, y, VALUE_W, 1, &Display.Default, trim_text,
                                  trim_pressed, data);
        return selectable;
    }
    // These are the kinds row_press_cb() acts on; a new kind handled there has to be added here
    // too.
    bool pressable = row.kind == ROW_SRC || row.kind == ROW_SWITCH || row.kind == ROW_CURVE ||
                     row.kind == ROW_RATE_CURVE || row.kind == ROW_PAGE;
    GuiSelectPressCb press = pressable ? row_press_cb : nullptr;
    if (row.kind == ROW_SRC)
        GUI_CreateTextSourcePlate(&r.value.select, VALUE_X, y, VALUE_W, 1, &Display.textsel, press,
                                  row_select_cb, row_input_cb, data);
    else
        GUI_CreateTextSelectPlate(&r.value.select, VALUE_X, y, VALUE_W, 1, &Display.textsel, press,
                                  row_select_cb, data);
    GUI_TextSelectEnable(&r.value.select.header, row_enabled(row));
    return selectable;
}

GuiObj *editor_obj_cb(int relrow, int col, void *)
{
    if (relrow < 0 || relrow >= REGION_H)
        return nullptr;
    EditRowObjs &r = objs.rows[relrow];
    // In a row with a link button, column 0 is the button and column 1 the value. Elsewhere the
    // value is column 0. A negative column also gives the value.
    if (r.has_link && col == 0)
        return &r.left.link.header;
    if (col > (r.has_link ? 1 : 0))
        return nullptr;
    return &r.value.select.header;
}

// ------------------------------------------------------------- title row

const char *template_select_cb(GuiObj *, int8_t dir, void *)
{
    // The cyclic templates come after Complex, so the upper limit alone keeps them off other model
    // types.
    unsigned last = Model.type == MODELTYPE_HELI ? MIXERTEMPLATE_CYC3 : MIXERTEMPLATE_COMPLEX;
    bool changed = false;
    mem.cur_template = static_cast<uint8_t>(GUI_TextSelectHelper(
        mem.cur_template, MIXERTEMPLATE_NONE, static_cast<int32_t>(last), dir, 1, 1, &changed));
    if (changed) {
        // The working mixers are kept across the change, apart from what sync_mixers() resets for
        // the new template.
        MIXPAGE_ChangeTemplate(1);
        return "";
    }
    return MIXER_TemplateName(mem.cur_template);
}

void save_pressed(GuiObj *, const void *)
{
    save();
    MIXPAGE_ShowList();
}

unsigned editor_keys(uint32_t buttons, uint8_t flags, void *)
{
    // Releases are taken here without effect, so only presses act.
    if (flags & BUTTON_RELEASE)
        return 1;
    if (buttons & BUTTON_Mask(BUT_EXIT)) {
        // Leaves without calling save(). The copies are loaded afresh when a channel is next
        // opened.
        MIXPAGE_ShowList();
        return 1;
    }
    if ((buttons & BUTTON_Mask(BUT_ENTER)) && (flags & BUTTON_LONGPRESS)) {
        save();
        // Built again, the held object is no longer the touched one: the
        // release does not press it.
        show_editor(selected_row());
        return 1;
    }
    return 0;
}

void show_editor(int select_row)
{
    // The state is set and the old objects are removed before any are created, because the new
    // ones reuse the same storage. The caller must work out select_row beforehand, as the
    // selection is lost here.
    mem.screen = MIXSCREEN_TEMPLATE;
    mem.graph_touched = 0;
    PAGE_SetModal(1);
    PAGE_RemoveAllObjects();
    PAGE_SetActionCB(editor_keys);
    GUI_CreateLabelBox(&objs.name, 1, 0, 8, 1, &Display.Default, MIXPAGE_ChanNameProtoCB, nullptr,
                       GUI_IntToData(mem.channel));
    GUI_CreateTextSelectPlate(&objs.tmpl, 9, 0, 8, 1, &Display.textsel, nullptr, template_select_cb, nullptr);
    GUI_CreateButtonPlateText(&objs.save, 19, 0, LCD_COLUMNS - 19, 1, &Display.Default, nullptr, save_pressed,
                              "Save");
    // Marks the lines as not built; otherwise graph_mixer() and the selection loop below could
    // match rows of the previous template.
    for (EditRowObjs &r : objs.rows)
        r.row = UINT8_MAX;
    RowTable table = rows_of_template();
    // With no rows there is no list object, which is why the selection code below tests the count
    // before scrolling.
    if (table.count)
        GUI_CreateScrollable(&objs.list, 0, 1, REGION_W, REGION_H, 1, static_cast<uint8_t>(table.count),
                             editor_row_cb, editor_obj_cb, nullptr, nullptr);
    if (has_graph())
        GUI_CreateXYGraph(&objs.graph.xy, GRAPH_X, 1, GRAPH_W, REGION_H, -10000, -GRAPH_Y_RANGE, 10000,
                          GRAPH_Y_RANGE, 2500, 2500, response, response_point, response_touched, nullptr);
    else if (mem.cur_template == MIXERTEMPLATE_COMPLEX)
        GUI_CreateBarGraph(&objs.graph.bar, GRAPH_X, 1, GRAPH_W, REGION_H, -OUTPUT_RANGE, OUTPUT_RANGE,
                           BAR_VERTICAL, channel_output, nullptr);
    if (select_row == SELECT_SAVE) {
        GUI_SetSelected(&objs.save.header);
    } else if (select_row == SELECT_TEMPLATE || !table.count) {
        GUI_SetSelected(&objs.tmpl.header);
    } else if (select_row >= 0 && static_cast<unsigned>(select_row) < table.count) {
        // Scrolling comes first, because only rows on the screen have objects that can be
        // selected.
        GUI_ShowScrollableRowCol(&objs.list.header, select_row, 0);
        // The value of the row, past a link button.
        for (EditRowObjs &r : objs.rows)
            if (r.row == select_row && r.value.select.header.flags & OBJ_USED)
                GUI_SetSelected(&r.value.select.header);
    } else {
        // Reached for -1, or for a row that is gone, such as Trim at index 8 when the count has
        // dropped to 8.
        GUI_SetSelected(&objs.tmpl.header);
    }
}

}  // namespace

unsigned MIXPAGE_SaveList(Mixer *out)
{
    // The caller's array needs room for MIXPAGE_MAX_MIXERS entries.
    sync_mixers();
    return save_list(out);
}

void MIXPAGE_EditTemplate(unsigned channel)
{
    // Loads every working copy from the mixer before the screen is built, so nothing from the
    // previously edited channel carries over.
    mem.channel = static_cast<uint8_t>(channel);
    MIXER_GetLimit(channel, &mem.limit);
    unsigned tmpl = MIXER_GetTemplate(channel);
    // A cyclic template means nothing to a plane: it is edited as None.
    if (tmpl >= MIXERTEMPLATE_MAX || (tmpl >= MIXERTEMPLATE_CYC1 && Model.type != MODELTYPE_HELI))
        tmpl = MIXERTEMPLATE_NONE;
    mem.cur_template = static_cast<uint8_t>(tmpl);
    unsigned n = MIXER_GetMixers(channel, mem.mixer, MIXPAGE_MAX_MIXERS);
    // Unused slots get defaults but no source and no switch from an earlier channel; source 0
    // marks them as never filled in.
    for (unsigned i = n; i < MIXPAGE_MAX_MIXERS; i++) {
        mem.mixer[i] = Mixer{};
        MIXER_InitMixer(&mem.mixer[i], channel);
        mem.mixer[i].src = 0;
    }
    mem.num_mixers = static_cast<uint8_t>(tmpl == MIXERTEMPLATE_NONE ? 1 : n);
    // At least 1, as the Complex rows always show some mixer and cur_mixer is 0.
    mem.num_complex_mixers = static_cast<uint8_t>(n ? n : 1);
    mem.cur_mixer = 0;
    // Links are not read from the mixer but worked out from the curves: a rate with a switch whose
    // curve equals the High-Rate's opens as linked.
    mem.link = MIXPAGE_LINK_MID | MIXPAGE_LINK_LOW;
    if (tmpl == MIXERTEMPLATE_EXPO_DR) {
        // A rate in use with a curve of its own; one not in use has none.
        for (unsigned rate = 1; rate <= 2; rate++)
            if (mem.mixer[rate].sw && memcmp(&mem.mixer[rate].curve, &mem.mixer[0].curve, sizeof(Curve)) != 0)
                mem.link &= static_cast<uint8_t>(~link_bit(rate));
    }
    for (unsigned i = 1; i <= INP_LAST; i++)
        mem.cached[i] = MIXER_GetInputs()[i];
    return_row = SELECT_TEMPLATE;
    MIXPAGE_ChangeTemplate(1);
}

void MIXPAGE_ChangeTemplate(int rebuild)
{
    sync_mixers();
    // Keeps the shown page inside the list before any row or graph reads that mixer.
    if (mem.cur_mixer >= mem.num_complex_mixers)
        mem.cur_mixer = 0;
    if (rebuild || mem.screen != MIXSCREEN_TEMPLATE) {
        // The live selection means something only while the editor is on the screen. Coming from
        // another screen, the row noted on leaving is used.
        show_editor(mem.screen == MIXSCREEN_TEMPLATE ? selected_row() : return_row);
        return;
    }
    refresh_rows();
    MIXPAGE_RedrawGraphs();
}

void MIXPAGE_RedrawGraphs()
{
    // On another screen the graph objects are not there to be redrawn.
    if (mem.screen != MIXSCREEN_TEMPLATE)
        return;
    if (has_graph())
        GUI_Redraw(&objs.graph.xy);
    else if (mem.cur_template == MIXERTEMPLATE_COMPLEX)
        GUI_Redraw(&objs.graph.bar);
}
