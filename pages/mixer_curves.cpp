// The curve editor of a working mixer's curve: the type among the point
// curves, smoothing and the points, or the two sides of an EXPO or
// Deadband curve, or the parameter of the one-parameter curves, with the
// curve's graph. Save copies the edit into the mixer.
#include <cstdlib>

#include "config/display.h"
#include "display/lcd.h"
#include "engine/curves.h"
#include "gui/gui.h"
#include "pages/mixer_page.h"
#include "pages/page_storage.h"
#include "pages/pages.h"
#include "platform/printf.h"

namespace {

// Stands in mem.edit.point for both sides at once. It is no index: value_index() turns it into 0
// before curve.points is read or written.
constexpr int8_t SYMMETRIC = -1;
// Full deflection on both graph axes. A graph coordinate divided by 100 is the percentage a point
// stores, so 10000 becomes 100.
constexpr int32_t FULL = 10000;
constexpr int32_t GRAPH_X = 4, GRAPH_Y = 5, GRAPH_W = 16, GRAPH_H = 7;

// Row 2 always holds Value, while rows 0 and 1 exist only for the curve types that need them. Code
// that walks the rows has to skip the unused ones.
struct CurveObjs {
    guiTextSelect type;
    guiButton save;
    guiLabel labels[3];
    guiTextSelect rows[3];  // Smooth and Point, or Pos/Neg; then Value
    guiXYGraph graph;
};

MixerPageMem &mem = PAGE_Mem<MixerPageMem>();
CurveObjs &objs = PAGE_Objs<CurveObjs>();
// Names the working copy, not the mixer's own curve. Edits made through it reach the mixer only
// when store() runs.
Curve &curve = mem.edit.curve;

unsigned type()
{
    return CURVE_Type(&curve);
}

bool two_sided()
{
    return type() == CURVE_EXPO || type() == CURVE_DEADBAND;
}

bool point_curve()
{
    return type() >= CURVE_3POINT && type() <= CURVE_13POINT;
}

// The point that Value edits.
int8_t value_index()
{
    return mem.edit.point < 0 ? 0 : mem.edit.point;
}

void redraw_all()
{
    // A one-parameter curve has neither row 0 nor row 1, and a two-sided curve lacks row 0, so the
    // flag is tested before a redraw.
    for (guiTextSelect &row : objs.rows)
        if (row.header.flags & OBJ_USED)
            GUI_Redraw(&row);
    GUI_Redraw(&objs.type);
    GUI_Redraw(&objs.graph);
}

// Symmetric: the negative side follows the positive one.
void follow_symmetric()
{
    if (two_sided() && mem.edit.point == SYMMETRIC)
        curve.points[1] = curve.points[0];
}

void show_editor();

// Steps only among the point curves. An EXPO, Deadband or one-parameter curve ignores the
// direction and just shows its name, so the set of rows built by show_editor() still fits the
// type.
const char *type_cb(GuiObj *, int8_t dir, void *)
{
    if (point_curve() && dir) {
        bool changed = false;
        unsigned next = static_cast<unsigned>(GUI_TextSelectHelper(static_cast<int32_t>(type()), CURVE_3POINT,
                                                                   CURVE_13POINT, dir, 1, 1, &changed));
        if (changed) {
            CURVE_SetType(&curve, next);
            // A smaller type can leave the selected point past the end. With point 12 selected, a
            // change to a curve of 5 points moves the selection to 4, the last valid index.
            if (mem.edit.point >= static_cast<int>(CURVE_NumPoints(&curve)))
                mem.edit.point = static_cast<int8_t>(CURVE_NumPoints(&curve) - 1);
            redraw_all();
        }
    }
    return CURVE_GetName(tempstring, &curve);
}

const char *smooth_cb(GuiObj *, int8_t dir, void *)
{
    if (dir) {
        CURVE_SetSmoothing(&curve, dir > 0);
        GUI_Redraw(&objs.graph);
    }
    return CURVE_Smoothing(&curve) ? "Yes" : "No";
}

// The state counts points from 0 and the text from 1, so index 4 reads "5". Value shows the
// selected point, hence its redraw when the selection moves.
const char *point_cb(GuiObj *, int8_t dir, void *)
{
    int32_t last = static_cast<int32_t>(CURVE_NumPoints(&curve)) - 1;
    bool changed = false;
    mem.edit.point = static_cast<int8_t>(GUI_TextSelectHelper(mem.edit.point, 0, last, dir, 1, 1, &changed));
    if (changed)
        GUI_Redraw(&objs.rows[2]);
    tfp_snprintf(tempstring, sizeof tempstring, "%d", mem.edit.point + 1);
    return tempstring;
}

const char *side_cb(GuiObj *, int8_t dir, void *)
{
    static constexpr const char *sides[] = {"Pos", "Neg", "Symmetric"};
    // Pos 0, Neg 1, Symmetric 2 on the selector; Symmetric is -1 in the state.
    int32_t shown = mem.edit.point == SYMMETRIC ? 2 : mem.edit.point;
    bool changed = false;
    shown = GUI_TextSelectHelper(shown, 0, 2, dir, 1, 1, &changed);
    if (changed) {
        mem.edit.point = static_cast<int8_t>(shown == 2 ? SYMMETRIC : shown);
        // Choosing Symmetric overwrites the negative side with the positive one at once, so the
        // graph and Value redrawn next already show the joined curve.
        follow_symmetric();
        redraw_all();
    }
    return sides[shown];
}

const char *value_cb(GuiObj *, int8_t dir, void *)
{
    bool changed = false;
    // A reference into the working copy: assigning to it below edits the curve directly, before
    // follow_symmetric() copies side 0 to side 1.
    int8_t &point = curve.points[value_index()];
    if (type() == CURVE_DEADBAND) {
        // Tenths of a percent, 0..25.5 %.
        auto tenths = static_cast<uint8_t>(point);
        tenths = static_cast<uint8_t>(GUI_TextSelectHelper(tenths, 0, 255, dir, 1, 5, &changed));
        // The byte is kept in a signed field. 200 tenths, shown as 20.0, is stored as -56, and the
        // cast to uint8_t above turns it back into 200 on the next call.
        point = static_cast<int8_t>(tenths);
        tfp_snprintf(tempstring, sizeof tempstring, "%d.%d", tenths / 10, tenths % 10);
    } else {
        point = static_cast<int8_t>(GUI_TextSelectHelper(point, -100, 100, dir, 1, 5, &changed));
        tfp_snprintf(tempstring, sizeof tempstring, "%d", point);
    }
    if (changed) {
        follow_symmetric();
        GUI_Redraw(&objs.graph);
        GUI_Redraw(&objs.type);
    }
    return tempstring;
}

int32_t curve_y(int32_t x, void *)
{
    // The graph is drawn as the pilot sees it: mirrored for an inverted source.
    return mem.edit.inverted ? -CURVE_Evaluate(-x, &curve) : CURVE_Evaluate(x, &curve);
}

// On a point curve the touch selects the nearest point by x and sets its height from y. On a
// two-sided curve only the height counts, for the side being edited. For the other curves the
// horizontal position becomes the parameter.
bool curve_touched(int32_t x, int32_t y, void *)
{
    if (point_curve()) {
        int32_t n = static_cast<int32_t>(CURVE_NumPoints(&curve));
        int32_t spacing = 2 * FULL / (n - 1);
        // Adding half a spacing rounds to the nearest point. With 5 points the spacing is 5000,
        // and x = -4000 gives (-4000 + 10000 + 2500) / 5000 = 1, the point at -5000. The clamp
        // below holds touches beyond the ends on the first or last point.
        int32_t index = (x + FULL + spacing / 2) / spacing;
        index = index < 0 ? 0 : index >= n ? n - 1 : index;
        mem.edit.point = static_cast<int8_t>(index);
        curve.points[index] = static_cast<int8_t>(y / 100);
    } else if (two_sided()) {
        curve.points[value_index()] = static_cast<int8_t>(y / 100);
        follow_symmetric();
    } else {
        curve.points[0] = static_cast<int8_t>(x / 100);
    }
    redraw_all();
    return true;
}

// Writes to the curve that MIXPAGE_EditCurves() was given, which belongs to the working mixers.
// Saving those to the model is a separate step.
void store()
{
    follow_symmetric();
    *mem.edit.origin = curve;
}

void save_pressed(GuiObj *, const void *)
{
    store();
    mem.edit.return_cb();
}

unsigned curve_keys(uint32_t buttons, uint8_t flags, void *)
{
    // Releases are answered before the buttons are looked at, so Exit and a held Enter act once,
    // on the press.
    if (flags & BUTTON_RELEASE)
        return 1;
    // Leaves without store(), so the edits since the last store are dropped.
    if (buttons & BUTTON_Mask(BUT_EXIT)) {
        mem.edit.return_cb();
        return 1;
    }
    // Holding Enter stores the curve and also saves the channel's whole mixer set-up, then stays
    // in the editor. store() has to come first, because the list is collected from the working
    // mixers.
    if ((buttons & BUTTON_Mask(BUT_ENTER)) && (flags & BUTTON_LONGPRESS)) {
        store();
        Mixer list[MIXPAGE_MAX_MIXERS];
        unsigned n = MIXPAGE_SaveList(list);
        PAGE_SaveMixerSetup(mem.channel, &mem.limit, mem.cur_template, list, n);
        // Built again, the held object is no longer the touched one: the
        // release does not press it.
        show_editor();
        return 1;
    }
    return 0;
}

// "Symmetric" takes one cell more than the other values.
void create_row(int index, int y, const char *label, GuiSelectCb select_cb, int32_t width = 8)
{
    GUI_CreateLabelBox(&objs.labels[index], 1, y, 9, 1, &Display.Default, nullptr, nullptr, label);
    GUI_CreateTextSelectPlate(&objs.rows[index], 12, y, width, 1, &Display.textsel, nullptr, select_cb,
                              nullptr);
}

// Builds the rows from the current curve type, so the working copy must be loaded before the call.
// Value is created for each type and takes the selection.
void show_editor()
{
    mem.screen = MIXSCREEN_CURVE;
    PAGE_SetModal(1);
    PAGE_RemoveAllObjects();
    PAGE_SetActionCB(curve_keys);
    GUI_CreateTextSelectPlate(&objs.type, 1, 0, 10, 1, &Display.textsel, nullptr, type_cb, nullptr);
    GUI_CreateButtonPlateText(&objs.save, 14, 0, 6, 1, &Display.Default, nullptr, save_pressed, "Save");
    if (point_curve()) {
        create_row(0, 1, "Smooth", smooth_cb);
        create_row(1, 2, "Point", point_cb);
    } else if (two_sided()) {
        create_row(1, 2, "Pos/Neg", side_cb, 10);
    }
    create_row(2, 3, "Value", value_cb);
    GUI_CreateXYGraph(&objs.graph, GRAPH_X, GRAPH_Y, GRAPH_W, GRAPH_H, -FULL, -FULL, FULL, FULL, 2500, 2500,
                      curve_y, nullptr, curve_touched, nullptr);
    GUI_SetSelected(&objs.rows[2].header);
}

}  // namespace

// Loads the working copy and opens the editor. The origin pointer is kept and written through
// later, so the curve must stay in place while the editor is open. Types up to CURVE_FIXED have
// nothing to edit here and leave the screen as it is.
void MIXPAGE_EditCurves(Curve *origin, void (*return_cb)())
{
    if (CURVE_Type(origin) <= CURVE_FIXED)
        return;
    mem.edit.curve = *origin;
    mem.edit.origin = origin;
    mem.edit.return_cb = return_cb;
    mem.edit.inverted = 0;
    // The curve itself does not know its source, so the owning mixer is found by comparing
    // addresses. If none matches, the graph stays unmirrored.
    for (const Mixer &m : mem.mixer)
        if (&m.curve == origin)
            mem.edit.inverted = INPUT_IsInverted(m.src);
    // Equal sides open as Symmetric, so a change of Value keeps them equal. Different sides open
    // on Pos, which leaves the negative side untouched until it is chosen.
    if (type() == CURVE_EXPO || type() == CURVE_DEADBAND)
        mem.edit.point = curve.points[0] == curve.points[1] ? SYMMETRIC : 0;
    else
        mem.edit.point = 0;
    show_editor();
}
