// The toolkit's object list, refresh engine, selection and key handling.
// Kinds are reached only through `kind_table`, one entry per kind.
#include "gui/gui_internal.h"

#include <algorithm>
#include <cassert>
#include <iterator>

#include "display/lcd.h"
#include "platform/emu.h"

// Keeps the widgets in one linked list, repaints those marked dirty, and turns keys and touch
// points into calls on the routines of each widget's kind. List order is drawing order, and a
// modal object limits refresh, touch and selection walks to itself and what follows it. Changes
// merely set dirty flags or raise `FullRedraw`; the drawing happens at the next refresh. A press
// records the touched object and the release is delivered to that same object. Removal clears the
// shared pointers below, because callbacks may remove objects while a key or touch is being
// handled.
GuiObj *objHEAD;
GuiObj *objSELECTED;
// Holds the touch from press to release; while it is set, _GUI_CheckTouch gives no other object
// the point.
GuiObj *objTOUCHED;
GuiObj *objDIALOG;
// The button that Exit presses while a dialog is open, and that Enter falls back to when nothing
// is selected.
GuiObj *objModalButton;
// The selection to give back when the dialog closes. GUI_RemoveObj clears it if that object goes
// away, which is how DialogClose notices.
GuiObj *previous_selected_obj;
// Pending repaint request. Requests are merged with std::max, so the REDRAW_ values must stay
// ordered from weakest to strongest.
uint8_t FullRedraw;
LabelDesc labelDesc;

const ImageMap image_map[NUM_BUTTON_TYPES] = {
    {nullptr, 1, 1, 0, 0},  // BUTTON_TYPE_PLAIN
};

namespace {

// How a kind is drawn, touched and removed.
enum : uint8_t {
    TOUCH_ANYWHERE = 0x01,  // takes every point, whatever its box
    TOUCH_ROWS = 0x02,      // a touch inside goes to the row objects
    TOUCH_RELEASE = 0x04,   // gets the release (touch routine with press_type -1)
    TOUCH_NEEDS_CB = 0x08,  // takes touches only with its callback (`wants_touch`)
};

using DrawFn = void(GuiObj *obj);
using TouchFn = unsigned(GuiObj *obj, const GuiPoint *point, int8_t press_type);
using WantsTouchFn = bool(const GuiObj *obj);
using DetachFn = void(GuiObj *obj);

// One kind's routines. A null `touch` makes the touch walk pass the object by unless TOUCH_ROWS is
// set; a null `detach` means there is nothing to let go of at removal.
struct KindOps {
    DrawFn *draw;
    TouchFn *touch;
    WantsTouchFn *wants_touch;  // with TOUCH_NEEDS_CB
    DetachFn *detach;           // what the object holds outside its record
    uint8_t touch_flags;
    // Which routines an entry was given, known at compile time (a routine
    // is passed by reference, so it cannot be null).
    bool has_draw, has_touch, has_wants_touch;
};

// A kind that takes no touches itself.
constexpr KindOps drawn(DrawFn &draw, uint8_t touch_flags = 0, DetachFn *detach = nullptr)
{
    return {&draw, nullptr, nullptr, detach, touch_flags, true, false, false};
}
constexpr KindOps touched(DrawFn &draw, TouchFn &touch, uint8_t touch_flags, DetachFn *detach = nullptr)
{
    return {&draw, &touch, nullptr, detach, touch_flags, true, true, false};
}
// A kind that takes touches only while its callback is set.
constexpr KindOps touched_with_cb(DrawFn &draw, TouchFn &touch, WantsTouchFn &wants, uint8_t touch_flags)
{
    return {&draw, &touch, &wants, nullptr, static_cast<uint8_t>(touch_flags | TOUCH_NEEDS_CB),
            true,  true,   true};
}

void detach_dialog(GuiObj *obj);

bool label_has_press(const GuiObj *obj)
{
    return reinterpret_cast<const guiLabel *>(obj)->press_cb != nullptr;
}
bool image_has_press(const GuiObj *obj)
{
    return reinterpret_cast<const guiImage *>(obj)->press_cb != nullptr;
}
bool xygraph_has_touch(const GuiObj *obj)
{
    return reinterpret_cast<const guiXYGraph *>(obj)->touch_cb != nullptr;
}
// The screen refresh always draws a list box whole.
void draw_listbox_full(GuiObj *obj)
{
    GUI_DrawListbox(obj, 1);
}

// A new kind needs a case here and an entry in `all_kinds`. Without a case it gets an empty
// record, which every_kind_is_complete() rejects at compile time once the kind is listed.
constexpr KindOps make_kind_table_entry(GuiKind kind)
{
    switch (kind) {
    case KIND_BUTTON: return touched(GUI_DrawButton, GUI_TouchButton, TOUCH_RELEASE);
    case KIND_LABEL: return touched_with_cb(GUI_DrawLabel, GUI_TouchLabel, label_has_press, TOUCH_RELEASE);
    case KIND_IMAGE: return touched_with_cb(GUI_DrawImage, GUI_TouchImage, image_has_press, TOUCH_RELEASE);
    case KIND_DIALOG: return drawn(GUI_DrawDialog, 0, detach_dialog);
    case KIND_XYGRAPH: return touched_with_cb(GUI_DrawXYGraph, GUI_TouchXYGraph, xygraph_has_touch, 0);
    case KIND_BARGRAPH: return drawn(GUI_DrawBarGraph);
    case KIND_TEXTSELECT: return touched(GUI_DrawTextSelect, GUI_TouchTextSelect, TOUCH_RELEASE);
    case KIND_LISTBOX: return touched(draw_listbox_full, GUI_TouchListbox, 0, GUI_DetachListbox);
    case KIND_KEYBOARD:
        return touched(GUI_DrawKeyboard, GUI_TouchKeyboard, TOUCH_ANYWHERE | TOUCH_RELEASE,
                       GUI_DetachKeyboard);
    case KIND_SCROLLBAR:
        return touched(GUI_DrawScrollbar, GUI_TouchScrollbar, TOUCH_RELEASE, GUI_DetachScrollbar);
    case KIND_SCROLLABLE: return drawn(GUI_DrawScrollable, TOUCH_ROWS, GUI_DetachScrollable);
    case KIND_RECT: return drawn(GUI_DrawRect);
    default: return {};
    }
}

// Fills the table by index at compile time, so an entry's position equals its kind's value and
// ops_of() can index it directly.
constexpr auto build_kind_table()
{
    struct {
        KindOps ops[KIND_COUNT];
    } table{};
    for (uint32_t k = 0; k < KIND_COUNT; k++)
        table.ops[k] = make_kind_table_entry(static_cast<GuiKind>(k));
    return table;
}
constexpr auto kind_table = build_kind_table();

constexpr GuiKind all_kinds[] = {KIND_BUTTON,   KIND_LABEL,     KIND_IMAGE,      KIND_DIALOG,
                                 KIND_XYGRAPH,  KIND_BARGRAPH,  KIND_TEXTSELECT, KIND_LISTBOX,
                                 KIND_KEYBOARD, KIND_SCROLLBAR, KIND_SCROLLABLE, KIND_RECT};
constexpr bool every_kind_is_complete()
{
    for (GuiKind kind : all_kinds) {
        const KindOps &ops = kind_table.ops[kind];
        if (!ops.has_draw)
            return false;
        // These three flags lead to a call of the touch routine. GUI_TouchRelease does not test
        // the pointer, so an entry without a routine must fail the build here.
        if ((ops.touch_flags & (TOUCH_RELEASE | TOUCH_NEEDS_CB | TOUCH_ANYWHERE)) && !ops.has_touch)
            return false;
        if ((ops.touch_flags & TOUCH_NEEDS_CB) && !ops.has_wants_touch)
            return false;
    }
    return true;
}
static_assert(every_kind_is_complete(),
              "every kind has a draw routine, and a touch routine where it takes touches");
// Ties the hand-written list to a fixed count: adding or dropping a kind there means changing this
// number as well.
static_assert(std::size(all_kinds) == 12);

const KindOps &ops_of(const GuiObj *obj)
{
    static constexpr KindOps none{};
    // Only the creators set a type, each its own kind's.
    assert(obj->type < KIND_COUNT);
    // With asserts compiled out, an out-of-range type gets the empty record: nothing is drawn,
    // touched or detached, and the table is not read past its end.
    return obj->type < KIND_COUNT ? kind_table.ops[obj->type] : none;
}

struct button_action modal_key_action;  // every key while a dialog is open
struct button_action key_action;        // the navigation keys
GuiSelectNotifyCb select_notify;
// Remember where a dialog was last drawn. The repair after closing needs the area when `objDIALOG`
// is already null and the record may be in use again.
bool dlg_active;
GuiBox dlg_box;

bool is_visible(const GuiObj *obj)
{
    return !(obj->flags & OBJ_HIDDEN);
}

bool is_visible_selectable(const GuiObj *obj)
{
    // Both bits are tested in one comparison: selectable must be set and hidden must be clear.
    return (obj->flags & (OBJ_HIDDEN | OBJ_SELECTABLE)) == OBJ_SELECTABLE;
}

// Null for every other kind and for a region without rows, so callers can pass the result straight
// to a list walk.
GuiObj *scrollable_rows(GuiObj *obj)
{
    return obj->type == KIND_SCROLLABLE ? GUI_Record<guiScrollable>(obj)->rows_head : nullptr;
}

// Takes obj out of the current list; false when it is not there.
bool unlink_obj(GuiObj *obj)
{
    // Walks the links rather than the objects, so removing the head needs no special case. Rows
    // held by a scrollable are not in this list and are not found.
    for (GuiObj **link = &objHEAD; *link; link = &(*link)->next) {
        if (*link == obj) {
            *link = obj->next;
            obj->next = nullptr;
            return true;
        }
    }
    return false;
}

// Blanks the cells of an area, clipped to the screen.
void erase_area(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (x == 0 && y == 0 && w == LCD_COLUMNS && h == LCD_ROWS) {
        LCD_Clear(0);
        return;
    }
    GUI_FillRect(x, y, w, h, 0);
}

void erase_box(const GuiBox &box)
{
    // Goes through GUI_DrawBackground rather than erase_area, so that the erase is skipped during
    // a full repaint and handed to the dialog's routine while one is open.
    GUI_DrawBackground(box.x, box.y, box.width, box.height);
}

void mark_list(GuiObj *head)
{
    for (GuiObj *obj = head; obj; obj = obj->next) {
        if (!is_visible(obj)) {
            obj->flags &= static_cast<uint8_t>(~OBJ_DIRTY);
            continue;
        }
        obj->flags |= OBJ_DIRTY;
        // Rows hang off their region and not off the main list, so they have to be marked by
        // recursion.
        mark_list(scrollable_rows(obj));
    }
}

// Edges count as touching: a box at 0 with width 5 matches an area starting at 5. The sums are
// made in 64 bits so that extreme coordinates do not wrap.
bool touches_area(const GuiBox &box, int32_t x, int32_t y, int32_t w, int32_t h)
{
    int64_t bx = box.x, by = box.y;
    return bx + box.width >= x && bx <= int64_t(x) + w && by + box.height >= y && by <= int64_t(y) + h;
}

bool point_inside(const GuiBox &box, const GuiPoint &p)
{
    auto in = [](int32_t v, int32_t start, int32_t size) {
        // The start cell counts even when the size is 0, so an icon without an image, whose box is
        // 0 x 0, can still be hit at its origin. Otherwise start 3 and size 4 cover 3 .. 6.
        return v == start || (v > start && int64_t(v) < int64_t(start) + size);
    };
    return in(p.x, box.x, box.width) && in(p.y, box.y, box.height);
}

// With a modal object open the walk begins there, leaving out everything linked before it. A
// dialog's buttons are linked after it and stay reachable.
GuiObj *walk_start(GuiObj *start)
{
    if (start)
        return start;
    GuiObj *modal = GUI_IsModal();
    return modal ? modal : objHEAD;
}

void full_repaint()
{
    // The whole screen is about to be blanked, so no old dialog area is left to repair. A dialog
    // still in the list sets this again below.
    dlg_active = false;
    erase_area(0, 0, LCD_COLUMNS, LCD_ROWS);
    // The widgets' own background requests are skipped: the screen is blank.
    FullRedraw = REDRAW_IF_NOT_MODAL;
    // Draws every visible object whether dirty or not, from the head even under a modal object,
    // since the blanking took them all away.
    for (GuiObj *obj = objHEAD; obj; obj = obj->next) {
        if (!is_visible(obj)) {
            obj->flags &= static_cast<uint8_t>(~OBJ_DIRTY);
            continue;
        }
        if (obj->type == KIND_DIALOG) {
            dlg_box = obj->box;
            dlg_active = true;
        }
        GUI_DrawObject(obj);
    }
    // Reset only after the last draw: GUI_DrawBackground and GUI_DrawDialog both test this value
    // while the objects are being drawn.
    FullRedraw = REDRAW_NONE;
}

// Must run while the dialog is still linked, because `next` leads to the objects to take down with
// it. GUI_RemoveObj therefore detaches before it unlinks.
void detach_dialog(GuiObj *obj)
{
    GUI_HandleModalButtons(0);
    // Its buttons and text, and anything opened on top of it.
    if (obj->next)
        GUI_RemoveHierObjects(obj->next);
    if (objDIALOG == obj)
        objDIALOG = nullptr;
}

bool key_is(uint32_t buttons, unsigned button)
{
    return (buttons & BUTTON_Mask(button)) != 0;
}

// Recording the touch makes the later key release take the first branch of handle_release, which
// hands it to the same object.
void press_text_select(unsigned key, uint8_t flags)
{
    GUI_PressTextSelect(objSELECTED, key, static_cast<int8_t>(flags & BUTTON_LONGPRESS));
    objTOUCHED = objSELECTED;
}

// Returns 1 when the key was used and `not_acted` when it found nothing to do; the caller sets the
// latter to 1 while a modal object is open.
unsigned handle_release(uint32_t buttons, uint8_t flags, unsigned not_acted)
{
    // Ends a press that began on the selected object. This comes before the navigation checks and
    // before the long-press test, so the object gets its release after a long press too.
    if (objSELECTED && objSELECTED == objTOUCHED &&
        (key_is(buttons, BUT_LEFT) || key_is(buttons, BUT_RIGHT) || key_is(buttons, BUT_ENTER))) {
        GUI_TouchRelease();
        return 1;
    }
    // The release that ends a long press must not also move or clear the selection.
    if (flags & BUTTON_HAD_LONGPRESS)
        return 0;
    // With nothing selected, Up behaves like Down and picks the first selectable object.
    if (key_is(buttons, BUT_DOWN) || (key_is(buttons, BUT_UP) && !objSELECTED)) {
        GuiObj *obj = GUI_GetNextSelectable(objSELECTED);
        if (obj && obj != objSELECTED) {
            GUI_SetSelected(obj);
            return 1;
        }
        return not_acted;
    }
    if (key_is(buttons, BUT_UP)) {
        GuiObj *obj = GUI_GetPrevSelectable(objSELECTED);
        if (obj && obj != objSELECTED)
            GUI_SetSelected(obj);
        return not_acted;
    }
    if (key_is(buttons, BUT_EXIT) && objSELECTED) {
        // An open dialog is closed with result 0; otherwise Exit drops the selection, and the old
        // object is marked first so that it is redrawn as unselected.
        if (objDIALOG) {
            DialogClose(objDIALOG, 0);
            return 1;
        }
        _GUI_Redraw(objSELECTED);
        objSELECTED = nullptr;
        if (select_notify)
            select_notify(nullptr);
        return 1;
    }
    return not_acted;
}

unsigned handle_press(uint32_t buttons, uint8_t flags, unsigned not_acted)
{
    if (!objHEAD)
        return not_acted;
    bool long_press = flags & BUTTON_LONGPRESS;
    // These keys act on release, in handle_release. The press is claimed here, while a long press
    // is reported as unused unless a modal object is open.
    if (key_is(buttons, BUT_DOWN) || key_is(buttons, BUT_UP) || key_is(buttons, BUT_EXIT))
        return long_press ? not_acted : 1;
    if ((key_is(buttons, BUT_ENTER) && long_press) || !objSELECTED)
        return not_acted;
    bool other_touched = objTOUCHED && objTOUCHED != objSELECTED;
    if (key_is(buttons, BUT_ENTER)) {
        // Another object still holds the touch, so Enter is consumed without starting a second
        // press.
        if (other_touched)
            return 1;
        if (objSELECTED->type == KIND_TEXTSELECT) {
            press_text_select(BUT_ENTER, 0);
        } else {
            const GuiBox &box = objSELECTED->box;
            // Enter is played as a touch at the middle of the selected box: a 1 x 1 box at (5, 3)
            // gives (5, 3). The ordinary walk then finds the target, so an earlier touchable
            // object covering that point would receive it instead.
            GuiPoint centre = {box.x + box.width / 2, box.y + box.height / 2};
            _GUI_CheckTouch(&centre, flags & BUTTON_LONGPRESS, nullptr);
        }
        return 1;
    }
    if (key_is(buttons, BUT_LEFT) || key_is(buttons, BUT_RIGHT)) {
        // Left and Right change a text select and nothing else; for other selected kinds the key
        // is consumed without effect.
        if (objSELECTED->type == KIND_TEXTSELECT && !other_touched)
            press_text_select(key_is(buttons, BUT_RIGHT) ? BUT_RIGHT : BUT_LEFT, flags);
        return 1;
    }
    return not_acted;
}

// The navigation keys. A modal object consumes every key it does not use.
unsigned handle_buttons(uint32_t buttons, uint8_t flags, void *)
{
    unsigned not_acted = GUI_IsModal() ? 1 : 0;
    if (flags & BUTTON_RELEASE)
        return handle_release(buttons, flags, not_acted);
    return handle_press(buttons, flags, not_acted);
}

// Every key while a dialog is open: Exit presses the default button, Enter
// the selected one; Up and Down go on to move the selection.
unsigned handle_modal_buttons(uint32_t buttons, uint8_t flags, void *)
{
    if (flags & BUTTON_RELEASE)
        return 1;
    if (key_is(buttons, BUT_EXIT)) {
        // A stand-alone release: naming the button as touched lets GUI_TouchRelease run its
        // callback, with no earlier touch needed. If the dialog has no button this is null and
        // nothing runs.
        objTOUCHED = objModalButton;
        GUI_TouchRelease();
        return 1;
    }
    if (key_is(buttons, BUT_ENTER)) {
        objTOUCHED = objSELECTED ? objSELECTED : objModalButton;
        GUI_TouchRelease();
        return 1;
    }
    return 0;
}

}  // namespace

void GUI_FillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t color)
{
    // Clips in 64 bits before narrowing: x = -2 with w = 5 becomes columns 0 .. 2. Without this a
    // negative start would wrap to a large unsigned value in the casts.
    int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    int64_t x1 = std::min<int64_t>(int64_t(x) + w, LCD_COLUMNS),
            y1 = std::min<int64_t>(int64_t(y) + h, LCD_ROWS);
    if (x0 >= x1 || y0 >= y1)
        return;
    LCD_FillRect(static_cast<uint16_t>(x0), static_cast<uint16_t>(y0), static_cast<uint16_t>(x1 - x0),
                 static_cast<uint16_t>(y1 - y0), color);
}

// Takes the object off the list and does no more: no detach, no clearing of shared pointers, no
// repaint request. GUI_CreateDialog uses it before clearing a record whose buttons may still be
// linked.
void GUI_UnlinkObj(GuiObj *obj)
{
    unlink_obj(obj);
}

void connect_object(GuiObj *obj)
{
    assert(obj);
    GuiObj **link = &objHEAD;
    // Ends at the tail link, so the object is appended and drawn after the others. An object
    // already in the list is moved to the end.
    while (*link) {
        if (*link == obj) {
            // Linked already: linking it again would close a cycle.
            *link = obj->next;
            continue;
        }
        link = &(*link)->next;
    }
    *link = obj;
    obj->next = nullptr;
    obj->flags |= OBJ_USED | OBJ_DIRTY;
}

void GUI_RemoveObj(GuiObj *obj)
{
    if (!obj)
        return;
    // Saved before detaching, because a dialog's detach removes further objects and each of those
    // raises the request.
    uint8_t pending = FullRedraw;
    const KindOps &ops = ops_of(obj);
    if (ops.detach)
        ops.detach(obj);
    // No shared pointer may outlast the object, as its record may be reused or freed by the owner.
    // DialogClose also compares `previous_selected_obj` after its callback to see whether the
    // object survived.
    for (GuiObj **global : {&objTOUCHED, &objSELECTED, &objModalButton, &previous_selected_obj, &objDIALOG}) {
        if (*global == obj)
            *global = nullptr;
    }
    obj->flags &= static_cast<uint8_t>(~OBJ_USED);
    unlink_obj(obj);
    if (obj->type == KIND_DIALOG) {
        // The dialog's area is repaired by the refresh; a repaint asked for
        // before stays asked for.
        FullRedraw = pending;
    } else {
        // Never lowers a pending request. Once the list is empty the stronger value is used, so
        // the next refresh blanks the screen.
        FullRedraw = std::max<uint8_t>(pending, objHEAD ? REDRAW_IF_NOT_MODAL : REDRAW_EVERYTHING);
    }
}

void GUI_RemoveAllObjects()
{
    while (objHEAD)
        GUI_RemoveObj(objHEAD);
    FullRedraw = REDRAW_EVERYTHING;
}

void GUI_RemoveHierObjects(GuiObj *first)
{
    // Removing from the head on means removing everything, and there would be no predecessor to
    // cut after.
    if (first && first == objHEAD) {
        GUI_RemoveAllObjects();
        return;
    }
    GuiObj *prev = nullptr;
    GuiObj *obj = objHEAD;
    while (obj && obj != first) {
        prev = obj;
        obj = obj->next;
    }
    if (obj != first || !prev)
        return;
    // `prev->next` is read again each time because one removal can take several objects: a dialog
    // removes all those linked after it.
    while (prev->next)
        GUI_RemoveObj(prev->next);
    FullRedraw = std::max<uint8_t>(FullRedraw, REDRAW_IF_NOT_MODAL);
}

bool GUI_IsEmpty()
{
    return objHEAD == nullptr;
}

// Only marks the object, so repeated calls before a refresh cost one draw. Null is accepted, which
// lets callers pass an empty selection.
void _GUI_Redraw(GuiObj *obj)
{
    if (obj)
        obj->flags |= OBJ_DIRTY;
}

void GUI_RedrawAllObjects()
{
    mark_list(objHEAD);
}

void GUI_RedrawUnderlyingObjects(int32_t x, int32_t y, int32_t w, int32_t h)
{
    for (GuiObj *obj = objHEAD; obj; obj = obj->next) {
        if (!is_visible(obj))
            continue;
        // Labels are marked wherever they lie; other kinds only when their box meets or borders
        // the area.
        if (obj->type == KIND_LABEL || touches_area(obj->box, x, y, w, h)) {
            obj->flags |= OBJ_DIRTY;
            mark_list(scrollable_rows(obj));
        }
    }
}

void GUI_SetHidden(GuiObj *obj, bool hidden)
{
    if (hidden == GUI_IsHidden(obj))
        return;
    if (hidden)
        obj->flags |= OBJ_HIDDEN;
    else
        obj->flags &= static_cast<uint8_t>(~OBJ_HIDDEN);
    // Marked in both cases: the refresh erases the box of a dirty hidden object and draws a dirty
    // visible one.
    obj->flags |= OBJ_DIRTY;
}

bool GUI_IsHidden(const GuiObj *obj)
{
    return obj->flags & OBJ_HIDDEN;
}

void GUI_SetSelectable(GuiObj *obj, bool selectable)
{
    if (selectable) {
        obj->flags |= OBJ_SELECTABLE;
        return;
    }
    obj->flags &= static_cast<uint8_t>(~OBJ_SELECTABLE);
    if (obj == objSELECTED) {
        // Deselects directly, without calling `select_notify`.
        objSELECTED = nullptr;
        _GUI_Redraw(obj);
    }
}

bool GUI_IsSelectable(const GuiObj *obj)
{
    return obj->flags & OBJ_SELECTABLE;
}

bool GUI_ObjectNeedsRedraw(const GuiObj *obj)
{
    return obj->flags & OBJ_DIRTY;
}

void GUI_GetSize(const GuiObj *obj, int32_t *width, int32_t *height)
{
    *width = obj->box.width;
    *height = obj->box.height;
}

// An open dialog wins over any other modal object. Failing that, the first visible one in list
// order counts, so hiding a modal object also lifts its hold.
GuiObj *GUI_IsModal()
{
    if (objDIALOG)
        return objDIALOG;
    for (GuiObj *obj = objHEAD; obj; obj = obj->next) {
        if ((obj->flags & (OBJ_USED | OBJ_MODAL | OBJ_HIDDEN)) == (OBJ_USED | OBJ_MODAL))
            return obj;
    }
    return nullptr;
}

GuiObj *GUI_GetSelected()
{
    return objSELECTED;
}

GuiObj *GUI_SetSelected(GuiObj *obj)
{
    // Null does not clear the selection, and choosing the selected object again neither notifies
    // nor redraws.
    if (!obj || obj == objSELECTED)
        return obj;
    _GUI_Redraw(objSELECTED);
    // Set before the callback runs, so the callback already sees the new selection.
    objSELECTED = obj;
    if (select_notify)
        select_notify(obj);
    _GUI_Redraw(obj);
    return obj;
}

GuiObj *GUI_Select1stSelectableObj()
{
    for (GuiObj *obj = objHEAD; obj; obj = obj->next) {
        if (obj->flags & OBJ_SELECTABLE)
            return GUI_SetSelected(obj);
    }
    return nullptr;
}

void GUI_SelectionNotify(GuiSelectNotifyCb callback)
{
    select_notify = callback;
}

GuiObj *GUI_GetNextSelectable(GuiObj *current)
{
    if (!objHEAD)
        return nullptr;
    if (current && (current->flags & OBJ_IN_SCROLLABLE)) {
        // Inside a scrollable the region is asked for its next row first. When it has none, the
        // search goes on from the region's own place in the main list.
        if (GuiObj *region = GUI_FindScrollableParent(current)) {
            if (GuiObj *row = GUI_ScrollableGetNextSelectable(region, current))
                return row;
            current = region;
        }
    }
    for (GuiObj *obj = current ? current->next : walk_start(nullptr); obj; obj = obj->next) {
        if (!is_visible_selectable(obj))
            continue;
        return obj->type == KIND_SCROLLABLE ? GUI_ScrollableGetNextSelectable(obj, nullptr) : obj;
    }
    // Past the end it starts over once, from the modal object or the head. The second call has a
    // null `current`, so the recursion ends there even when nothing is selectable.
    return current ? GUI_GetNextSelectable(nullptr) : nullptr;
}

GuiObj *GUI_GetPrevSelectable(GuiObj *current)
{
    if (current && (current->flags & OBJ_IN_SCROLLABLE)) {
        if (GuiObj *region = GUI_FindScrollableParent(current)) {
            if (GuiObj *row = GUI_ScrollableGetPrevSelectable(region, current))
                return row;
            current = region;
        }
    }
    GuiObj *last = nullptr;
    GuiObj *obj = walk_start(nullptr);
    // The list has no back links, so the walk remembers the latest selectable object seen before
    // `current`. With a null `current` it runs to the end and yields the last one.
    for (; obj && obj != current; obj = obj->next) {
        if (is_visible_selectable(obj))
            last = obj;
    }
    // For A, B, C with A current, nothing precedes it, so the search continues behind A and ends
    // with C.
    if (obj && !last) {
        // Wrap around to the last selectable object.
        for (obj = obj->next; obj; obj = obj->next) {
            if (is_visible_selectable(obj))
                last = obj;
        }
    }
    if (!last)
        last = current;
    if (last && last->type == KIND_SCROLLABLE)
        return GUI_ScrollableGetPrevSelectable(last, nullptr);
    return last;
}

void GUI_DrawObject(GuiObj *obj)
{
    if (auto draw = ops_of(obj).draw)
        draw(obj);
    // Cleared after drawing, so a dirty mark that the draw routine sets on its own object does not
    // last.
    obj->flags &= static_cast<uint8_t>(~OBJ_DIRTY);
}

void GUI_DrawObjects()
{
    for (GuiObj *obj = objHEAD; obj; obj = obj->next) {
        if (is_visible(obj))
            GUI_DrawObject(obj);
        else
            obj->flags &= static_cast<uint8_t>(~OBJ_DIRTY);
    }
}

void GUI_DrawBackground(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (w <= 0 || h <= 0)
        return;
    // Outside a full repaint the area is really erased. During one the screen is already blank and
    // a late erase could wipe objects drawn earlier, so only a request for the whole screen goes
    // through.
    if (FullRedraw == REDRAW_NONE) {
        if (objDIALOG)
            GUI_DialogDrawBackground(x, y, w, h);
        else
            erase_area(x, y, w, h);
    } else if (x == 0 && y == 0 && w == LCD_COLUMNS && h == LCD_ROWS) {
        erase_area(x, y, w, h);
    }
}

void _GUI_RefreshScreen(GuiObj *start)
{
    GuiObj *modal = GUI_IsModal();
    if (FullRedraw != REDRAW_NONE) {
        // The weaker request is dropped while a dialog is modal: the page beneath stays as it is,
        // and only dirty objects from the dialog onwards are drawn.
        if (modal && modal->type == KIND_DIALOG && FullRedraw == REDRAW_IF_NOT_MODAL) {
            FullRedraw = REDRAW_NONE;
        } else {
            full_repaint();
            return;
        }
    }
    if (dlg_active && !objDIALOG) {
        // The dialog closed: repair what it covered.
        dlg_active = false;
        // Erase first, then mark what lay beneath, so that the passes below draw it again in this
        // same refresh.
        erase_box(dlg_box);
        GUI_RedrawUnderlyingObjects(dlg_box.x, dlg_box.y, dlg_box.width, dlg_box.height);
    }
    GuiObj *first = start ? start : (modal ? modal : objHEAD);
    // Hidden objects are erased in a pass of their own, before any drawing, so that an erase
    // cannot remove an object drawn in this refresh.
    for (GuiObj *obj = first; obj; obj = obj->next) {
        if ((obj->flags & (OBJ_HIDDEN | OBJ_DIRTY)) == (OBJ_HIDDEN | OBJ_DIRTY)) {
            erase_box(obj->box);
            obj->flags &= static_cast<uint8_t>(~OBJ_DIRTY);
        }
    }
    for (GuiObj *obj = first; obj; obj = obj->next) {
        if (!is_visible(obj))
            continue;
        // A region with rows is not drawn itself here; its rows get their own refresh, each by its
        // own dirty flag.
        if (GuiObj *rows = scrollable_rows(obj)) {
            _GUI_RefreshScreen(rows);
            continue;
        }
        if (!(obj->flags & OBJ_DIRTY))
            continue;
        if (obj->flags & OBJ_TRANSPARENT) {
            // A transparent object does not cover its old picture, so the box is blanked before it
            // is drawn again.
            erase_box(obj->box);
        } else if (obj->type == KIND_DIALOG) {
            dlg_box = obj->box;
            dlg_active = true;
        }
        GUI_DrawObject(obj);
    }
}

void GUI_RefreshScreen()
{
    _GUI_RefreshScreen(nullptr);
    LCD_ForceUpdate();
}

void GUI_DrawScreen()
{
    FullRedraw = REDRAW_EVERYTHING;
    GUI_RefreshScreen();
}

void GUI_DrawImageHelper(int32_t x, int32_t y, const ImageMap *map, uint8_t state)
{
    if (!map || !map->file || x < 0 || y < 0 || x >= LCD_COLUMNS || y >= LCD_ROWS)
        return;
    // `state` picks one of several pictures stacked in the file: with height 16 and y_off 0, state
    // 2 starts at row 32.
    LCD_DrawWindowedImageFromFile(static_cast<uint16_t>(x), static_cast<uint16_t>(y), map->file, map->width,
                                  map->height, map->x_off,
                                  static_cast<uint16_t>(map->y_off + map->height * state));
}

void GUI_HandleButtons(unsigned enable)
{
    constexpr uint32_t keys = BUTTON_Mask(BUT_LEFT) | BUTTON_Mask(BUT_RIGHT) | BUTTON_Mask(BUT_DOWN) |
                              BUTTON_Mask(BUT_UP) | BUTTON_Mask(BUT_ENTER) | BUTTON_Mask(BUT_EXIT);
    if (enable)
        BUTTON_RegisterCallback(&key_action, keys,
                                BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS | BUTTON_PRIORITY,
                                handle_buttons, nullptr);
    else
        BUTTON_UnregisterCallback(&key_action);
}

void GUI_HandleModalButtons(unsigned enable)
{
    if (enable)
        BUTTON_RegisterCallback(&modal_key_action, 0xFFFFFFFF,
                                BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS | BUTTON_PRIORITY,
                                handle_modal_buttons, nullptr);
    else
        BUTTON_UnregisterCallback(&modal_key_action);
}

// The first object in list order that accepts the point gets it, and the walk stops there. The
// return value is that of its touch routine, or 0 when none took the point.
unsigned _GUI_CheckTouch(const GuiPoint *point, uint8_t long_press, GuiObj *start)
{
    for (GuiObj *obj = walk_start(start); obj; obj = obj->next) {
        if (!is_visible(obj))
            continue;
        const KindOps &ops = ops_of(obj);
        if (!ops.touch && !(ops.touch_flags & TOUCH_ROWS))
            continue;
        if (!(ops.touch_flags & TOUCH_ANYWHERE) && !point_inside(obj->box, *point))
            continue;
        if ((ops.touch_flags & TOUCH_NEEDS_CB) && !ops.wants_touch(obj))
            continue;
        // Until the release, a point that falls on a different object is ignored rather than
        // passed on.
        if (objTOUCHED && objTOUCHED != obj)
            return 0;
        if (ops.touch_flags & TOUCH_ROWS) {
            if (GuiObj *rows = scrollable_rows(obj))
                return _GUI_CheckTouch(point, long_press, rows);
            continue;
        }
        // Set before the call, so the touch routine runs with itself recorded and the later
        // release knows where to go.
        objTOUCHED = obj;
        return ops.touch(obj, point, static_cast<int8_t>(long_press));
    }
    return 0;
}

unsigned GUI_CheckTouch(const GuiPoint *point, uint8_t long_press)
{
    return _GUI_CheckTouch(point, long_press, nullptr);
}

void GUI_TouchRelease()
{
    GuiObj *obj = objTOUCHED;
    if (!obj)
        return;
    // Cleared first: the callback may remove the object or change the page.
    objTOUCHED = nullptr;
    const KindOps &ops = ops_of(obj);
    // The press type -1 marks a release and comes with a null point, so touch routines with
    // TOUCH_RELEASE must not read the point then.
    if (ops.touch_flags & TOUCH_RELEASE)
        ops.touch(obj, nullptr, -1);
}

// Passes an input to the selected text select, if it has an input callback, and marks it for
// redraw afterwards. Any other selection, or none, ignores the input.
void GUI_HandleInput(unsigned source, int32_t value)
{
    GuiObj *obj = objSELECTED;
    if (!obj || obj->type != KIND_TEXTSELECT)
        return;
    auto *sel = GUI_Record<guiTextSelect>(obj);
    if (!sel->input_cb)
        return;
    sel->input_cb(obj, source, value, sel->data);
    _GUI_Redraw(obj);
}
