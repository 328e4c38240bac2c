// Throttle curves and pitch curves: the nine-point curve of the mixer in
// force in each fly mode (and, for pitch, while the throttle is held),
// edited point by point. Points between those in use follow a straight
// line from one in use to the next.
#include <algorithm>
#include <cstring>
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

enum CurveKind : uint8_t { KIND_THROTTLE, KIND_PITCH, KIND_COUNT_ };
constexpr unsigned NUM_POINTS = 9;  // L, 2, 3, 4, M, 6, 7, 8, H
constexpr unsigned LAST_POINT = NUM_POINTS - 1;
constexpr unsigned HOLD_MODE = 3;  // the mode of the pitch hold mixer
constexpr unsigned NUM_MODES = HOLD_MODE + 1;
constexpr int32_t GRAPH_RANGE = 10000;
constexpr unsigned INPUT_THRESHOLD = 100;  // input movement that redraws the graph

struct PointPlace {
    const char *name;
    uint8_t x, y;  // of the label; the selector 3 columns right of it
};
constexpr PointPlace points_at[NUM_POINTS] = {
    {"L", 0, 2},  {"2", 0, 6}, {"3", 11, 6}, {"4", 0, 7},  {"M", 5, 4},
    {"6", 11, 7}, {"7", 0, 8}, {"8", 11, 8}, {"H", 11, 2},
};
static_assert(std::size(points_at) == NUM_POINTS);

struct CurveObjs {
    guiTextSelect mode;
    guiTextSelect hold;
    guiLabel labels[NUM_POINTS];
    guiTextSelect points[NUM_POINTS];
    guiXYGraph graph;
    guiLabel invalid;
};

struct CurveMem {
    Mixer *mixers[STDMIX_MAX_MIXERS];
    unsigned count;
    unsigned positions;  // of the fly-mode switch
    uint8_t hold;        // the pitch has its hold mixer
    uint8_t valid;       // the mixers fit the switches: the page is built
    int32_t cached[NUM_TX_INPUTS + 1];
};

// What outlives a visit: the page shown, its mode, and the points in use
// of each curve (bit i - 1 for point i), none at power-up.
CurveKind kind;
uint8_t mode_shown;
uint8_t in_use[KIND_COUNT_][NUM_MODES];

CurveMem &mem()
{
    return PAGE_Mem<CurveMem>();
}

CurveObjs &objs()
{
    return PAGE_Objs<CurveObjs>();
}

// The mixer of the mode shown, or none (the pitch hold mode without a hold
// mixer).
Mixer *edited_mixer()
{
    const CurveMem &m = mem();
    if (mode_shown < m.positions)
        return m.mixers[mode_shown];
    return mode_shown == HOLD_MODE && m.hold ? m.mixers[m.positions] : nullptr;
}

bool point_in_use(unsigned point)
{
    if (point == 0 || point == LAST_POINT)
        return true;
    return in_use[kind][mode_shown] & (1u << (point - 1));
}

// The nine points of a curve: its own for a nine-point curve, else the
// curve's values at the nine places (a five-point curve's points and the
// middles between them).
void read_points(const Curve &curve, int8_t *points)
{
    if (CURVE_Type(&curve) == CURVE_9POINT) {
        std::copy_n(curve.points, NUM_POINTS, points);
        return;
    }
    for (unsigned i = 0; i < NUM_POINTS; i++) {
        int32_t x = -GRAPH_RANGE + static_cast<int32_t>(i) * (2 * GRAPH_RANGE / LAST_POINT);
        points[i] = static_cast<int8_t>(std::clamp(CURVE_Evaluate(x, &curve) / 100, -100, 100));
    }
}

// Points between two in use lie on the line between them.
void auto_generate(int8_t *points)
{
    unsigned k = 0;
    for (unsigned i = 1; i < NUM_POINTS; i++) {
        if (i != LAST_POINT && !point_in_use(i))
            continue;
        for (unsigned j = k + 1; j < i; j++)
            points[j] = static_cast<int8_t>(points[k] + (points[i] - points[k]) * static_cast<int>(j - k) /
                                                            static_cast<int>(i - k));
        k = i;
    }
}

// Stores the points as the mixer's nine-point curve (a curve of another
// shape becomes one), the mixer pass never seeing half of it.
void store_points(Mixer *mixer, const int8_t *points)
{
    Curve curve = mixer->curve;
    CURVE_SetType(&curve, CURVE_9POINT);
    std::copy_n(points, NUM_POINTS, curve.points);
    HOST_MaskInterrupt();
    mixer->curve = curve;
    HOST_UnmaskInterrupt();
}

void redraw_points()
{
    CurveObjs &o = objs();
    for (guiTextSelect &point : o.points)
        GUI_Redraw(&point);
    GUI_Redraw(&o.graph);
}

const char *point_cb(GuiObj *, int8_t direction, void *data)
{
    unsigned point = static_cast<unsigned>(GUI_DataToInt(data));
    Mixer *mixer = edited_mixer();
    if (!mixer)
        return "";
    int8_t points[NUM_POINTS];
    read_points(mixer->curve, points);
    if (direction && point_in_use(point)) {
        bool changed = false;
        int32_t value = GUI_TextSelectHelper(points[point], -100, 100, direction, 1, 5, &changed);
        if (changed) {
            points[point] = static_cast<int8_t>(value);
            auto_generate(points);
            store_points(mixer, points);
            redraw_points();
        }
    }
    tfp_snprintf(tempstring, PAGE_ROW_TEXT, "%d", points[point]);
    return tempstring;
}

// Enter on points 2..8: in use or not; a point that leaves use follows the
// line again.
void point_press_cb(GuiObj *obj, void *data)
{
    unsigned point = static_cast<unsigned>(GUI_DataToInt(data));
    Mixer *mixer = edited_mixer();
    if (!mixer)
        return;
    in_use[kind][mode_shown] ^= static_cast<uint8_t>(1u << (point - 1));
    bool on = point_in_use(point);
    GUI_TextSelectEnable(obj, on);
    if (!on) {
        int8_t points[NUM_POINTS];
        read_points(mixer->curve, points);
        auto_generate(points);
        store_points(mixer, points);
    }
    redraw_points();
}

int32_t graph_curve_cb(int32_t x, void *)
{
    Mixer *mixer = edited_mixer();
    return mixer ? CURVE_Evaluate(x, &mixer->curve) : 0;
}

bool graph_point_cb(int32_t *x, int32_t *y, uint8_t index, void *)
{
    Mixer *mixer = edited_mixer();
    if (index != 0 || !mixer)
        return false;
    unsigned src = INPUT_SourceNumber(mixer->src);
    *x = std::clamp(src <= NUM_TX_INPUTS ? mem().cached[src] : 0, -GRAPH_RANGE, GRAPH_RANGE);
    *y = STDMIX_EvalMixerCb(*x, mixer, GRAPH_RANGE, -GRAPH_RANGE);
    return true;
}

void build_page();

// Throttle steps through the fly modes; pitch also reaches the hold mode,
// right after the last fly mode.
unsigned step_mode(unsigned mode, int direction)
{
    unsigned last = mem().positions - 1;
    if (direction > 0) {
        if (mode < last)
            return mode + 1;
        return kind == KIND_PITCH ? HOLD_MODE : mode;
    }
    if (mode == HOLD_MODE)
        return last;
    return mode > 0 ? mode - 1 : mode;
}

const char *mode_cb(GuiObj *, int8_t direction, void *)
{
    if (direction) {
        unsigned next = step_mode(mode_shown, direction);
        if (next != mode_shown) {
            mode_shown = static_cast<uint8_t>(next);
            build_page();
            GUI_SetSelected(&objs().mode.header);
        }
    }
    return STDMIX_ModeName(mode_shown);
}

// Adds the pitch hold mixer (a copy of the first fly mode's, acting while
// the hold switch is off its first position) or drops it.
const char *hold_cb(GuiObj *, int8_t direction, void *)
{
    CurveMem &m = mem();
    unsigned hold_switch = mapped_std_channels.switches[SWITCHFUNC_HOLD];
    bool want = direction > 0;
    // Without a hold switch the copy would hold the pitch in every fly mode.
    if (want && !hold_switch)
        return "Off";
    if (direction && want != (m.hold != 0)) {
        Mixer list[STDMIX_MAX_MIXERS];
        for (unsigned i = 0; i < m.positions; i++)
            list[i] = *m.mixers[i];
        unsigned count = m.positions;
        if (want) {
            list[count] = *m.mixers[0];
            list[count++].sw = static_cast<uint8_t>(INPUT_GetFirstSwitch(hold_switch) | SRC_INVERTED);
        }
        MIXER_SetMixers(list, count);
        build_page();
        GUI_SetSelected(&objs().hold.header);
    }
    return mem().hold ? "On" : "Off";
}

unsigned curve_channel()
{
    return kind == KIND_THROTTLE ? mapped_std_channels.throttle : mapped_std_channels.pitch;
}

// Reads the channel's mixers; false when they do not fit the switches.
bool read_mixers()
{
    CurveMem &m = mem();
    m = CurveMem{};
    m.count = STDMIX_GetMixers(m.mixers, curve_channel(), STDMIX_MAX_MIXERS);
    m.positions = std::min(STDMIX_SwitchPositions(SWITCHFUNC_FLYMODE), HOLD_MODE);
    unsigned hold_switch = INPUT_GetFirstSwitch(mapped_std_channels.switches[SWITCHFUNC_HOLD]);
    if (kind == KIND_PITCH && m.count >= 3 && hold_switch)
        m.hold = INPUT_SourceNumber(m.mixers[m.count - 1]->sw) == hold_switch;
    return m.count == m.positions + m.hold;
}

void build_page()
{
    PAGE_RemoveAllObjects();
    CurveObjs &o = objs();
    if (!read_mixers()) {
        STDMIX_ShowInvalidModel(&o.invalid);
        return;
    }
    CurveMem &m = mem();
    m.valid = 1;
    if (mode_shown >= m.positions && (kind == KIND_THROTTLE || mode_shown != HOLD_MODE))
        mode_shown = 0;
    PAGE_ShowHeader("Mode");
    GUI_CreateTextSelectPlate(&o.mode, 7, 0, 10, 1, &Display.textsel, nullptr, mode_cb, nullptr);
    GUI_CreateTextSelectPlate(&o.hold, 19, 0, 4, 1, &Display.textsel, nullptr, hold_cb, nullptr);
    GUI_SetHidden(&o.hold.header, mode_shown != HOLD_MODE);
    bool shown = edited_mixer() != nullptr;
    for (unsigned i = 0; i < NUM_POINTS; i++) {
        const PointPlace &at = points_at[i];
        bool ends = i == 0 || i == LAST_POINT;
        GUI_CreateLabelBox(&o.labels[i], at.x, at.y, 2, 1, &Display.tiny, nullptr, nullptr, at.name);
        GUI_CreateTextSelectPlate(&o.points[i], at.x + 3, at.y, 5, 1, &Display.tiny,
                                  ends ? nullptr : point_press_cb, point_cb, GUI_IntToData(i));
        GUI_TextSelectEnable(&o.points[i].header, point_in_use(i));
        GUI_SetHidden(&o.labels[i].header, !shown);
        GUI_SetHidden(&o.points[i].header, !shown);
    }
    // Beyond this screen's columns: nothing shows, the callbacks still run.
    GUI_CreateXYGraph(&o.graph, 46, 5, 6, 4, -GRAPH_RANGE, -GRAPH_RANGE, GRAPH_RANGE, GRAPH_RANGE, 0, 0,
                      graph_curve_cb, graph_point_cb, nullptr, nullptr);
    GUI_SetHidden(&o.graph.header, !shown);
}

void show_curves(CurveKind which)
{
    PAGE_SetModal(0);
    PAGE_SetActionCB(PAGE_ExitToMenuKeys);
    if (kind != which)
        mode_shown = 0;
    kind = which;
    build_page();
}

}  // namespace

void PAGE_ResetStandardCurves()
{
    kind = CurveKind{};
    mode_shown = 0;
    memset(in_use, 0, sizeof in_use);
}

void PAGE_ThroCurvesInit(int8_t)
{
    show_curves(KIND_THROTTLE);
}

void PAGE_PitCurvesInit(int8_t)
{
    show_curves(KIND_PITCH);
}

void PAGE_CurvesEvent()
{
    CurveMem &m = mem();
    guiXYGraph &graph = objs().graph;
    if (!m.valid || GUI_IsHidden(&graph.header))
        return;
    if (MIXER_GetCachedInputs(m.cached, INPUT_THRESHOLD))
        GUI_Redraw(&graph);
}
