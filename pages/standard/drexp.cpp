// D/R & Exp: the rate (the mixer's scalar) and the exponential of
// aileron, elevator or rudder in each position of its rate switch, one
// mixer per position.
#include <algorithm>
#include <iterator>

#include "config/display.h"
#include "engine/curves.h"
#include "engine/inputs.h"
#include "engine/mixer.h"
#include "pages/page_storage.h"
#include "pages/pages.h"
#include "pages/standard/common_standard.h"
#include "platform/host.h"
#include "platform/printf.h"

namespace {

// The values index type_names and type_switches, so all three must keep the same order; the
// asserts check only the lengths.
enum DrExpType : uint8_t { DREXP_AIL, DREXP_ELE, DREXP_RUD, DREXP_TYPES };
constexpr const char *type_names[] = {"AIL", "ELE", "RUD"};
static_assert(std::size(type_names) == DREXP_TYPES);
constexpr StdSwitch type_switches[] = {SWITCHFUNC_DREXP_AIL, SWITCHFUNC_DREXP_ELE, SWITCHFUNC_DREXP_RUD};
static_assert(std::size(type_switches) == DREXP_TYPES);

constexpr int32_t GRAPH_X = 10000;
// Just above MARK_LIMIT, so a mark clamped to 12500 (full input at the top rate of 125%) still
// falls inside the graph.
constexpr int32_t GRAPH_Y = 12510;
constexpr int32_t MARK_LIMIT = 12500;
// Must stay within int8_t, the type rate_cb casts to before storing the scalar.
constexpr int32_t MAX_RATE = 125;
constexpr unsigned INPUT_THRESHOLD = 100;  // input movement that redraws the graph

struct DrExpRowObjs {
    guiLabel mode;
    guiTextSelect rate;
    guiTextSelect expo;
};

struct DrExpObjs {
    guiTextSelect type;
    guiScrollable list;
    DrExpRowObjs rows[STDMIX_MAX_MIXERS];
    guiXYGraph graph;
    guiLabel invalid;
};

// Cleared by each build_page. The mixer pointers lead into the model's own list, so edits through
// them change the model directly.
struct DrExpMem {
    Mixer *mixers[STDMIX_MAX_MIXERS];
    unsigned count;
    unsigned graph_row;  // the mixer the graph draws
    // Set once the mixers match the switch; until then there is no graph for the event handler to
    // redraw.
    uint8_t valid;
    int32_t cached[NUM_TX_INPUTS + 1];
};

// The function shown; kept between visits.
DrExpType type;

DrExpMem &mem()
{
    return PAGE_Mem<DrExpMem>();
}

DrExpObjs &objs()
{
    return PAGE_Objs<DrExpObjs>();
}

unsigned type_channel()
{
    const StdMixerChannels &m = mapped_std_channels;
    return type == DREXP_AIL ? m.aile : type == DREXP_ELE ? m.elev : m.rudd;
}

// The graph follows the row last changed or last selected.
void show_in_graph(GuiObj *obj, unsigned row, bool changed)
{
    DrExpMem &m = mem();
    // The callbacks also run for rows that are not selected, and those must not take over the
    // graph. Comparing the row avoids a redraw when the selected row is already the one drawn.
    if (changed || (obj == GUI_GetSelected() && row != m.graph_row)) {
        m.graph_row = row;
        GUI_Redraw(&objs().graph);
    }
}

// The callback data is the row number itself, not a pointer. A row beyond the mixers found gives
// null, which the selectors show as empty text.
Mixer *row_mixer(const void *data)
{
    unsigned row = static_cast<unsigned>(GUI_DataToInt(data));
    return row < mem().count ? mem().mixers[row] : nullptr;
}

const char *rate_cb(GuiObj *obj, int8_t direction, void *data)
{
    Mixer *mixer = row_mixer(data);
    if (!mixer)
        return "";
    bool changed = false;
    // With direction 0 the call only supplies the text and leaves the mixer alone.
    if (direction) {
        int32_t rate = GUI_TextSelectHelper(mixer->scalar, 0, MAX_RATE, direction, 1, 5, &changed);
        if (changed)
            mixer->scalar = static_cast<int8_t>(rate);
    }
    show_in_graph(obj, static_cast<unsigned>(GUI_DataToInt(data)), changed);
    tfp_snprintf(tempstring, PAGE_ROW_TEXT, "%d%s", mixer->scalar, "%");
    return tempstring;
}

// Both sides of the curve take the same exponential.
const char *expo_cb(GuiObj *obj, int8_t direction, void *data)
{
    Mixer *mixer = row_mixer(data);
    if (!mixer)
        return "";
    bool changed = false;
    // Read from the first point whatever the curve's type; nothing is converted until the value
    // really changes.
    int32_t expo = mixer->curve.points[0];
    if (direction) {
        expo = GUI_TextSelectHelper(expo, -100, 100, direction, 1, 5, &changed);
        if (changed) {
            // The page edits exponentials: another curve here becomes one.
            Curve curve = mixer->curve;
            CURVE_SetType(&curve, CURVE_EXPO);
            curve.points[0] = curve.points[1] = static_cast<int8_t>(expo);
            // The type and both points have to change together, so the finished copy goes in with
            // interrupts masked and the mixer never runs on a half-written curve.
            HOST_MaskInterrupt();
            mixer->curve = curve;
            HOST_UnmaskInterrupt();
        }
    }
    show_in_graph(obj, static_cast<unsigned>(GUI_DataToInt(data)), changed);
    // An exponential of 0 is a straight line, hence the name in place of "0%".
    if (expo == 0)
        return "LIN";
    tfp_snprintf(tempstring, PAGE_ROW_TEXT, "%d%s", static_cast<int>(expo), "%");
    return tempstring;
}

const char *mode_name_cb(GuiObj *, const void *data)
{
    return STDMIX_ModeName(static_cast<unsigned>(GUI_DataToInt(data)));
}

int row_cb(int absrow, int relrow, int y, void *)
{
    if (absrow < 0 || static_cast<unsigned>(absrow) >= mem().count || relrow < 0 ||
        relrow >= static_cast<int>(STDMIX_MAX_MIXERS))
        return 0;
    // Objects are reused by visible slot, while the data carries the absolute row, so the
    // callbacks find the right mixer wherever the row is drawn.
    DrExpRowObjs &row = objs().rows[relrow];
    void *data = GUI_IntToData(absrow);
    GUI_CreateLabelBox(&row.mode, 1, y, 14, 1, &Display.Default, mode_name_cb, nullptr, data);
    // The selectors sit one line below the mode name, which is why the list is created with rows
    // two lines high.
    GUI_CreateTextSelectPlate(&row.rate, 1, y + 1, 5, 1, &Display.tiny, nullptr, rate_cb, data);
    GUI_CreateTextSelectPlate(&row.expo, 9, y + 1, 6, 1, &Display.tiny, nullptr, expo_cb, data);
    return 2;
}

GuiObj *row_obj_cb(int relrow, int col, void *)
{
    if (relrow < 0 || relrow >= static_cast<int>(STDMIX_MAX_MIXERS))
        return nullptr;
    DrExpRowObjs &row = objs().rows[relrow];
    // Column 0 is the rate; any other column gives the exponential.
    return col == 0 ? &row.rate.header : &row.expo.header;
}

int32_t graph_curve_cb(int32_t x, void *)
{
    DrExpMem &m = mem();
    if (m.graph_row >= m.count)
        return 0;
    const Mixer *mixer = m.mixers[m.graph_row];
    // The scalar is a percentage: a curve value of 8000 at rate 50 is drawn at 4000.
    return static_cast<int32_t>(int64_t{CURVE_Evaluate(x, &mixer->curve)} * mixer->scalar / 100);
}

bool graph_point_cb(int32_t *x, int32_t *y, uint8_t index, void *)
{
    DrExpMem &m = mem();
    // The graph has a single mark, index 0; false for any other index says there is no further
    // one.
    if (index != 0 || m.graph_row >= m.count)
        return false;
    const Mixer *mixer = m.mixers[m.graph_row];
    // The source number drops flags such as inversion, so it can index the cached inputs. A source
    // beyond the transmitter's inputs has no cached value, and its mark stays at x = 0.
    unsigned src = INPUT_SourceNumber(mixer->src);
    *x = std::clamp(src <= NUM_TX_INPUTS ? m.cached[src] : 0, -GRAPH_X, GRAPH_X);
    *y = STDMIX_EvalMixerCb(*x, mixer, MARK_LIMIT, -MARK_LIMIT);
    return true;
}

// Declared early because type_cb rebuilds the page and build_page in turn installs type_cb.
void build_page();

const char *type_cb(GuiObj *, int8_t direction, void *)
{
    if (direction) {
        bool changed = false;
        int32_t next = GUI_TextSelectHelper(type, 0, DREXP_TYPES - 1, direction, 1, 1, &changed);
        if (changed) {
            type = static_cast<DrExpType>(next);
            build_page();
            // The rebuild removed every object, this selector included, so the selection is put
            // back for the next key to act on it again.
            GUI_SetSelected(&objs().type.header);
        }
    }
    return type_names[type];
}

void build_page()
{
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader("");
    DrExpObjs &o = objs();
    DrExpMem &m = mem();
    // Also resets graph_row to 0, so the graph starts on the first switch position after every
    // rebuild.
    m = DrExpMem{};
    // Created before the mixer check, so the user can still step to another function when this
    // one's mixers do not fit.
    GUI_CreateTextSelectPlate(&o.type, 1, 0, 5, 1, &Display.textsel, nullptr, type_cb, nullptr);
    m.count = STDMIX_GetMixers(m.mixers, type_channel(), STDMIX_MAX_MIXERS);
    // A three-position switch needs exactly three mixers on the channel, a function without a
    // switch exactly one.
    if (m.count != STDMIX_SwitchPositions(type_switches[type])) {
        STDMIX_ShowInvalidModel(&o.invalid);
        return;
    }
    m.valid = 1;
    // Ten lines at two per row have room for five rows, more than the four mixers there can be, so
    // each row has its own slot in rows.
    GUI_CreateScrollable(&o.list, 0, 2, 22, 10, 2, static_cast<uint8_t>(m.count), row_cb, row_obj_cb, nullptr,
                         nullptr);
    // Beyond this screen's columns: nothing shows, the callbacks still run.
    GUI_CreateXYGraph(&o.graph, 46, 5, 6, 4, -GRAPH_X, -GRAPH_Y, GRAPH_X, GRAPH_Y, 0, 0, graph_curve_cb,
                      graph_point_cb, nullptr, nullptr);
}

}  // namespace

void PAGE_ResetDrExp()
{
    // Value initialisation gives 0, which is DREXP_AIL.
    type = DrExpType{};
}

void PAGE_DrExpInit(int8_t)
{
    PAGE_SetModal(0);
    PAGE_SetActionCB(PAGE_ExitToMenuKeys);
    // The type is left alone, so the page reopens on the function shown last.
    build_page();
}

void PAGE_DrExpCurvesEvent()
{
    DrExpMem &m = mem();
    // valid is tested first, so a page without a graph neither reads the inputs nor redraws. The
    // refreshed cache is what graph_point_cb places the mark from.
    if (m.valid && MIXER_GetCachedInputs(m.cached, INPUT_THRESHOLD))
        GUI_Redraw(&objs().graph);
}
