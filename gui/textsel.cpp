// Text selectors: a value shown as text, stepped with Left and Right (a
// small step per press, a large step repeated while held), pressed with
// Enter. The owner keeps the value; its select callback steps it and
// returns the text.
#include "gui/gui_internal.h"

#include <algorithm>

#include "display/lcd.h"

namespace {

// The image-based variants have no pictures on this screen.
constexpr ImageMap no_image = {nullptr, 0, 0, 0, 0};

// Common body of both plate creators. The record is cleared before any field is set, and the
// object is connected once its box, type, callbacks and data are in place.
GuiObj *create_plate(guiTextSelect *sel, int32_t x, int32_t y, int32_t w, int32_t h, const LabelDesc *desc,
                     GuiSelectPressCb press_cb, GuiSelectCb select_cb, GuiSelectInputCb input_cb, void *data)
{
    GUI_ClearRecord(sel);
    GuiObj *obj = &sel->header;
    sel->select_type = TEXTSELECT_PLATE;
    obj->box = {x, y, w, h};
    obj->type = KIND_TEXTSELECT;
    obj->flags |= OBJ_SELECTABLE;
    sel->repeat = UINT32_MAX;
    if (desc)
        sel->desc = *desc;
    if ((w == 0 || h == 0) && sel->desc.style != LABEL_UNDERLINE)
        sel->desc.style = LABEL_NO_BOX;
    sel->press_cb = press_cb;
    sel->select_cb = select_cb;
    sel->input_cb = input_cb;
    sel->data = data;
    sel->enable = TEXTSEL_ENABLED;
    connect_object(obj);
    // Runs after the description is copied because, for a plate, it writes desc.style:
    // TEXTSEL_PRESS_STYLE with a press callback, LABEL_CENTER without one.
    GUI_TextSelectEnablePress(obj, press_cb != nullptr);
    return obj;
}

// Common body of both image-style creators. A select_type of TEXTSELECT_PLATE or above becomes
// TEXTSELECT_WIDE, so these records never take the plate branches in drawing or in
// GUI_TextSelectEnablePress.
GuiObj *create_image_select(guiTextSelect *sel, int32_t x, int32_t y, uint32_t select_type,
                            GuiSelectPressCb press_cb, GuiSelectCb select_cb, GuiSelectInputCb input_cb,
                            void *data)
{
    GUI_ClearRecord(sel);
    GuiObj *obj = &sel->header;
    sel->select_type = select_type < TEXTSELECT_PLATE ? select_type : TEXTSELECT_WIDE;
    sel->image = &no_image;
    // With the empty picture the box is 0 + 2 = 2 columns wide and 0 rows high; its left and right
    // ends are columns x and x + 1.
    obj->box = {x, y, sel->image->width + 2, sel->image->height};
    obj->type = KIND_TEXTSELECT;
    obj->flags |= OBJ_TRANSPARENT | OBJ_SELECTABLE;
    sel->desc.font = Display.Default.font;
    sel->press_cb = press_cb;
    sel->select_cb = select_cb;
    sel->input_cb = input_cb;
    sel->data = data;
    sel->enable = TEXTSEL_ENABLED;
    connect_object(obj);
    GUI_TextSelectEnablePress(obj, press_cb != nullptr);
    return obj;
}

bool in_column(const GuiPoint &p, int32_t column, const GuiBox &box)
{
    // The first row matches even when the height is 0, as it is for the image variants. The sum is
    // taken in 64 bits so that a large box cannot overflow.
    return p.x == column && (p.y == box.y || (p.y > box.y && int64_t(p.y) < int64_t(box.y) + box.height));
}

// Floor division, so that negative values round like positive ones.
int64_t floor_div(int64_t a, int64_t b)
{
    int64_t q = a / b;
    // Division truncates toward zero, so an inexact quotient of operands with different signs is
    // one too high: -7 / 5 gives -1 and becomes -2.
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

GuiObj *GUI_CreateTextSelectPlate(guiTextSelect *sel, int32_t x, int32_t y, int32_t w, int32_t h,
                                  const LabelDesc *desc, GuiSelectPressCb press_cb, GuiSelectCb select_cb,
                                  void *data)
{
    return create_plate(sel, x, y, w, h, desc, press_cb, select_cb, nullptr, data);
}

// Differs from GUI_CreateTextSelectPlate only in storing an input callback in the record.
GuiObj *GUI_CreateTextSourcePlate(guiTextSelect *sel, int32_t x, int32_t y, int32_t w, int32_t h,
                                  const LabelDesc *desc, GuiSelectPressCb press_cb, GuiSelectCb select_cb,
                                  GuiSelectInputCb input_cb, void *data)
{
    return create_plate(sel, x, y, w, h, desc, press_cb, select_cb, input_cb, data);
}

GuiObj *GUI_CreateTextSelect(guiTextSelect *sel, int32_t x, int32_t y, uint32_t select_type,
                             GuiSelectPressCb press_cb, GuiSelectCb select_cb, void *data)
{
    return create_image_select(sel, x, y, select_type, press_cb, select_cb, nullptr, data);
}

GuiObj *GUI_CreateTextSource(guiTextSelect *sel, int32_t x, int32_t y, uint32_t select_type,
                             GuiSelectPressCb press_cb, GuiSelectCb select_cb, GuiSelectInputCb input_cb,
                             void *data)
{
    return create_image_select(sel, x, y, select_type, press_cb, select_cb, input_cb, data);
}

void GUI_DrawTextSelect(GuiObj *obj)
{
    auto *sel = GUI_Record<guiTextSelect>(obj);
    const GuiBox &box = obj->box;
    // Direction 0 asks the owner for the current text without taking a step, so a select callback
    // has to accept 0 as well as -2, -1, 1 and 2.
    const char *text = sel->select_cb ? sel->select_cb(obj, 0, sel->data) : "";
    bool selected = obj == objSELECTED;
    bool enabled = sel->enable & TEXTSEL_ENABLED, press = sel->enable & TEXTSEL_PRESS_ENABLED;
    if (sel->select_type == TEXTSELECT_PLATE)
        LCD_SetFont(sel->desc.font);
    GUI_DrawBackground(box.x, box.y, box.width, box.height);
    // The marks tell what the keys do on the selected object: < > for stepping and pressing, [ ]
    // for stepping only, ( ) for pressing only. Unselected objects print blanks, which wipe old
    // marks, since the background fill covers only the box. The layout must leave one free column
    // on each side.
    if (enabled || press) {
        // The editing marks, just outside the box.
        const char *left = " ", *right = " ";
        if (selected && enabled) {
            left = press ? "<" : "[";
            right = press ? ">" : "]";
        } else if (selected) {
            left = "(";
            right = ")";
        }
        LCD_PrintStringXY(box.x - 1, box.y, left);
        LCD_PrintStringXY(box.x + box.width, box.y, right);
    }
    // The label itself shows the selection only when the object can be neither stepped nor
    // pressed, because no marks are printed then.
    GUI_DrawLabelHelper(box.x, box.y, box.width, box.height, text, &sel->desc,
                        selected && !enabled && !press);
}

// Changes only the stepping bit; the press bit is independent. Nothing is redrawn when the bit
// already has the wanted value.
void GUI_TextSelectEnable(GuiObj *obj, bool enable)
{
    auto *sel = GUI_Record<guiTextSelect>(obj);
    uint8_t bits = enable ? sel->enable | TEXTSEL_ENABLED : sel->enable & ~TEXTSEL_ENABLED;
    if (bits == sel->enable)
        return;
    sel->enable = bits;
    _GUI_Redraw(obj);
}

bool GUI_IsTextSelectEnabled(const GuiObj *obj)
{
    return reinterpret_cast<const guiTextSelect *>(obj)->enable & TEXTSEL_ENABLED;
}

// For a plate the style is overwritten on each call, even if the press bit stays the same, so a
// caller wanting another style must set it afterwards. The other variants redraw themselves, but
// only when the bit changes.
void GUI_TextSelectEnablePress(GuiObj *obj, bool enable)
{
    auto *sel = GUI_Record<guiTextSelect>(obj);
    uint8_t old = sel->enable;
    sel->enable = enable ? sel->enable | TEXTSEL_PRESS_ENABLED : sel->enable & ~TEXTSEL_PRESS_ENABLED;
    if (sel->select_type == TEXTSELECT_PLATE) {
        // A pressable plate is told apart by its style; the page redraws.
        sel->desc.style = enable ? TEXTSEL_PRESS_STYLE : uint32_t{LABEL_CENTER};
        return;
    }
    sel->image = &no_image;
    if (sel->enable != old)
        _GUI_Redraw(obj);
}

// A press (0) only records which part was hit, and the release (negative) carries out the step or
// press. A long press steps at once by the large step and sets TEXTSEL_LONGPRESS, so its release
// just returns to idle. The result is 1 when the event was used.
unsigned GUI_TouchTextSelect(GuiObj *obj, const GuiPoint *point, int8_t press_type)
{
    auto *sel = GUI_Record<guiTextSelect>(obj);
    if (press_type < 0) {
        uint8_t state = sel->state;
        // A release without an accepted press before it is not used.
        if (state == TEXTSEL_IDLE)
            return 0;
        // The state is reset before the callbacks, using the saved copy afterwards, because a
        // callback may rebuild the page that holds this record.
        sel->state = TEXTSEL_IDLE;
        _GUI_Redraw(obj);
        // The callbacks run last: they may change the page.
        if (state & TEXTSEL_LONGPRESS)
            return 1;
        if ((state == TEXTSEL_LEFT || state == TEXTSEL_RIGHT) && sel->select_cb)
            sel->select_cb(obj, state == TEXTSEL_LEFT ? -1 : 1, sel->data);
        else if (state == TEXTSEL_CENTRE && sel->press_cb)
            sel->press_cb(obj, sel->data);
        return 1;
    }
    if (!point)
        return 0;
    const GuiBox &box = obj->box;
    if (sel->enable & TEXTSEL_ENABLED) {
        // The left end is tested first, so a box one column wide steps left.
        uint8_t side = in_column(*point, box.x, box)                   ? TEXTSEL_LEFT
                       : in_column(*point, box.x + box.width - 1, box) ? TEXTSEL_RIGHT
                                                                       : TEXTSEL_IDLE;
        if (side != TEXTSEL_IDLE) {
            if (press_type == BUTTON_LONGPRESS) {
                if (sel->select_cb) {
                    _GUI_Redraw(obj);
                    sel->state |= TEXTSEL_LONGPRESS;
                    sel->select_cb(obj, side == TEXTSEL_LEFT ? -2 : 2, sel->data);
                }
            } else if (sel->state == TEXTSEL_IDLE) {
                sel->state = side;
                _GUI_Redraw(obj);
            }
            return 1;
        }
    }
    // Points at either end reach this test only while stepping is disabled; then the ends press
    // too. A long press here changes nothing, so the release after it still runs the press
    // callback.
    if (press_type == 0 && sel->state == TEXTSEL_IDLE && sel->press_cb &&
        (sel->enable & TEXTSEL_PRESS_ENABLED)) {
        sel->state = TEXTSEL_CENTRE;
        _GUI_Redraw(obj);
        return 1;
    }
    return 0;
}

// Turns a key into a touch so that both share one state machine. For a box at x 7 and width 5,
// Left touches column 7, Enter 9 and Right 11. Other keys return 0.
unsigned GUI_PressTextSelect(GuiObj *obj, unsigned key, int8_t press_type)
{
    const GuiBox &box = obj->box;
    GuiPoint point = {box.x, box.y};
    switch (key) {
    case BUT_RIGHT: point.x = box.x + box.width - 1; break;
    case BUT_LEFT: break;
    case BUT_ENTER: point.x = box.x + box.width / 2; break;
    default: return 0;
    }
    return GUI_TouchTextSelect(obj, &point, press_type);
}

// Steps value by direction (1 or -1 small, beyond that large) and keeps it within min to max,
// which must be in order. The sums are 64-bit, so stepping near the int32_t limits cannot wrap. An
// end reached by clamping is returned without rounding.
int32_t GUI_TextSelectHelper(int32_t value, int32_t min, int32_t max, int8_t direction, uint32_t small_step,
                             uint32_t large_step, bool *changed)
{
    int64_t v = value;
    if (direction > 0 && v < max)
        v += direction > 1 ? large_step : small_step;
    else if (direction < 0 && v > min)
        v -= direction < -1 ? large_step : small_step;
    if (v > max) {
        v = max;
    } else if (v < min) {
        v = min;
    } else if (small_step > 1) {
        // Rounds to the nearest multiple of the small step, also for direction 0. With step 5, 52
        // stepped up gives 57, then floor(59 / 5) * 5 = 55.
        int64_t step = small_step;
        int64_t unrounded = v;
        v = floor_div(v + step / 2, step) * step;
        // Rounding can leave the range by one multiple: with max 98 and step 5, 98 rounds to 100
        // and comes back to 95.
        if (v > max)
            v -= step;
        if (v < min)
            v += step;
        // No multiple of the step lies in the range: the nearer end.
        if (v > max || v < min)
            v = unrounded - min <= max - unrounded ? min : max;
    }
    // Compared with the value passed in, so clamping or rounding alone also counts as a change.
    // The pointer may be null.
    if (changed)
        *changed = v != value;
    return static_cast<int32_t>(v);
}
