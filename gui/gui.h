// The widget toolkit: one list of screen objects, each a plain record that
// starts with the common header GuiObj, drawn by a refresh that repaints
// only what changed, with one selected object moved by the navigation keys.
//
// Widgets live in storage their page supplies (pages zero-fill it); the
// toolkit never allocates. Every record is trivially copyable and begins
// with its header, so a record pointer is an object pointer. Boxes and
// points are character cells of the 24 x 12 screen, signed 32-bit: a cell
// outside the screen is skipped when drawn, never wrapped onto it.
//
// This header is what pages call: the records, the creators and the
// routines that change a widget. A kind is drawn, touched and cleaned up
// through one constexpr table in gui.cpp, indexed by `type`; those routines,
// the object list's own links and the toolkit's state are the toolkit's
// internals (gui/gui_internal.h), which only gui/*.cpp include.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "config/display.h"
#include "engine/buttons.h"

// ---------------------------------------------------------------------------
// Object header

struct GuiBox {
    int32_t x, y;
    int32_t width, height;
};

// A touch or a key standing for one, in cells.
struct GuiPoint {
    int32_t x, y;
};

// Widget kinds; the values of `GuiObj::type`. 0, 4 and 5 are unused.
enum GuiKind : uint32_t {
    KIND_NONE = 0,
    KIND_BUTTON = 1,
    KIND_LABEL = 2,
    KIND_IMAGE = 3,
    KIND_DIALOG = 6,
    KIND_XYGRAPH = 7,
    KIND_BARGRAPH = 8,
    KIND_TEXTSELECT = 9,
    KIND_LISTBOX = 10,
    KIND_KEYBOARD = 11,
    KIND_SCROLLBAR = 12,
    KIND_SCROLLABLE = 13,
    KIND_RECT = 14,
    KIND_COUNT = 15,  // size of the dispatch table
};

// Bits of `GuiObj::flags`.
enum : uint8_t {
    OBJ_USED = 0x01,           // linked into a list
    OBJ_HIDDEN = 0x02,         // not drawn, touched or selected; erased once when hidden
    OBJ_MODAL = 0x04,          // captures input; refresh starts at it
    OBJ_DIRTY = 0x08,          // drawn at the next refresh
    OBJ_TRANSPARENT = 0x10,    // box erased before a partial redraw
    OBJ_SELECTABLE = 0x20,     // may take the selection
    OBJ_IN_SCROLLABLE = 0x40,  // a row object of a scrollable region
};

struct GuiObj {
    GuiBox box;
    GuiObj *next;   // next object of the list that holds it
    uint32_t type;  // GuiKind
    uint8_t flags;
};

// Every widget record: header first, plain data, safe to zero-fill.
template <typename T>
constexpr bool GUI_IsWidgetRecord()
{
    return offsetof(T, header) == 0 && std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T>;
}

// The object of a record (or the object itself); null stays null.
inline GuiObj *GUI_Obj(GuiObj *obj)
{
    return obj;
}
template <typename T>
GuiObj *GUI_Obj(T *record)
{
    static_assert(GUI_IsWidgetRecord<T>());
    return record ? &record->header : nullptr;
}
// The record of an object of a known kind.
template <typename T>
T *GUI_Record(GuiObj *obj)
{
    static_assert(GUI_IsWidgetRecord<T>());
    return reinterpret_cast<T *>(obj);
}

// ---------------------------------------------------------------------------
// Shared pieces of the widget records

// A sprite strip of buttons, icons and image selectors. Frame n lies at
// y_off + n * height in the file.
struct ImageMap {
    const char *file;  // none: no picture
    uint8_t width, height;
    uint16_t x_off, y_off;
};
enum ButtonType : uint8_t { BUTTON_TYPE_PLAIN = 0, NUM_BUTTON_TYPES };

// Callback shapes. `data` is the owner's, passed back unchanged.
// The text a label or button shows.
using GuiStringCb = const char *(*)(GuiObj *obj, const void *data);
// A label or image pressed: press_type 0 press, 4 long press, -1 release.
using GuiPressTypeCb = void (*)(GuiObj *obj, int8_t press_type, const void *data);
// A button released after its press.
using GuiButtonCb = void (*)(GuiObj *obj, const void *data);
// Runs after a rectangle is drawn, so the page can draw over it.
using GuiRectCb = void (*)(GuiObj *obj, const void *data);
// The value a bar graph shows.
using GuiValueCb = int32_t (*)(void *data);
// Curve of an XY graph: y for x.
using GuiCurveCb = int32_t (*)(int32_t x, void *data);
// Point `index` of an XY graph; false when there is no such point.
using GuiPointCb = bool (*)(int32_t *x, int32_t *y, uint8_t index, void *data);
// A touch at (x, y) in graph units; true when handled.
using GuiXYTouchCb = bool (*)(int32_t x, int32_t y, void *data);
// Text selector: step the value (direction -2, -1, +1, +2; 0 only reads)
// and return the text to show.
using GuiSelectCb = const char *(*)(GuiObj *obj, int8_t direction, void *data);
// Text selector pressed with Enter.
using GuiSelectPressCb = void (*)(GuiObj *obj, void *data);
// Source selector: the stick or switch `source` moved to `value`.
using GuiSelectInputCb = void (*)(GuiObj *obj, unsigned source, int32_t value, void *data);

// A small number carried as a callback's `data` (a slot, a row, an index)
// and read back from it.
inline void *GUI_IntToData(intptr_t value)
{
    return reinterpret_cast<void *>(value);
}
inline intptr_t GUI_DataToInt(const void *data)
{
    return reinterpret_cast<intptr_t>(data);
}

// ---------------------------------------------------------------------------
// Records of the simple widgets and text selectors

struct guiLabel {
    GuiObj header;
    LabelDesc desc;
    GuiStringCb string_cb;  // none: `data` is the text
    GuiPressTypeCb press_cb;
    const void *data;
};

struct guiButton {
    GuiObj header;
    LabelDesc desc;
    const ImageMap *image;
    GuiStringCb string_cb;  // none: `data` is the text
    GuiButtonCb press_cb;
    const void *data;
    uint8_t enable;  // stored for the page; does not change drawing or pressing
};

struct guiImage {
    GuiObj header;
    const char *file;
    uint16_t x_off, y_off;
    uint32_t crc;  // of the file name's bytes
    GuiPressTypeCb press_cb;
    const void *data;
};

struct guiRect {
    GuiObj header;
    LabelDesc desc;
    GuiRectCb draw_cb;
    const void *data;
};

// Bar graph directions.
enum BarGraphDirection : uint8_t {
    BAR_HORIZONTAL = 0,
    BAR_VERTICAL = 1,
    TRIM_HORIZONTAL = 2,
    TRIM_INVHORIZONTAL = 3,  // mirrored: the marker moves right to left
    TRIM_VERTICAL = 4,
};

struct guiBarGraph {
    GuiObj header;
    int32_t min, max;
    uint8_t direction;  // BarGraphDirection
    GuiValueCb value_cb;
    void *data;
};

struct guiXYGraph {
    GuiObj header;
    int32_t min_x, min_y, max_x, max_y;
    uint16_t grid_x, grid_y;
    GuiCurveCb curve_cb;
    GuiPointCb point_cb;
    GuiXYTouchCb touch_cb;
    void *data;
};

// Text selector variants: 0..3 image based (no pictures on this screen, so
// they are 0 cells high), 4 a plate with a label descriptor.
enum TextSelectType : uint32_t {
    TEXTSELECT_WIDE = 0,
    TEXTSELECT_NARROW = 1,
    TEXTSELECT_MEDIUM = 2,
    TEXTSELECT_VERTICAL = 3,
    TEXTSELECT_PLATE = 4,
};
// `state` of a text selector.
enum : uint8_t {
    TEXTSEL_IDLE = 0,
    TEXTSEL_LEFT = 1,
    TEXTSEL_RIGHT = 2,
    TEXTSEL_CENTRE = 4,
    TEXTSEL_LONGPRESS = 0x80,  // a long press has stepped the value
};
// `enable` bits of a text selector.
enum : uint8_t {
    TEXTSEL_ENABLED = 0x01,        // stepping allowed
    TEXTSEL_PRESS_ENABLED = 0x02,  // Enter runs the press callback
};

// The style a plate selector's descriptor takes while pressing is enabled
// (center while it is not); no box style of its own.
constexpr uint32_t TEXTSEL_PRESS_STYLE = 9;

struct guiTextSelect {
    GuiObj header;
    const ImageMap *image;  // image-based variants; none for plates
    uint8_t state;
    uint32_t select_type;  // TextSelectType
    uint32_t repeat;       // 0 image based, all ones for plates; not used otherwise
    GuiSelectCb select_cb;
    GuiSelectPressCb press_cb;
    GuiSelectInputCb input_cb;
    void *data;
    LabelDesc desc;
    uint8_t enable;
};

// ---------------------------------------------------------------------------
// Records of scrollable regions, scrollbars, list boxes, the keyboard and
// dialogs (their routines are built by the lists-and-dialogs work, see the
// declarations further down).

// Scrolls the owner of a scrollbar: returns the new position, or a negative
// value to keep the old one.
using GuiScrollCb = int (*)(void *data, uint8_t position, int8_t direction, void *parent);

// `state` bits of a scrollbar; created as SCROLLBAR_UP_IDLE | SCROLLBAR_DOWN_IDLE.
enum : uint8_t {
    SCROLLBAR_UP_PRESSED = 0x01,
    SCROLLBAR_UP_IDLE = 0x02,
    SCROLLBAR_DOWN_PRESSED = 0x04,
    SCROLLBAR_DOWN_IDLE = 0x08,
    SCROLLBAR_LONGPRESS = 0x80,
};

struct guiScrollbar {
    GuiObj header;
    uint8_t state;
    uint8_t num_items;
    uint8_t position;
    button_action action;  // reserved for a key handler
    void *data;
    GuiScrollCb callback;  // none for a scrollable region's own bar
    void *parent;
};

// Creates the widgets of list row `absrow` shown as row `relrow` at cell row
// `y`; returns how many selectable objects it created.
using GuiRowCb = int (*)(int absrow, int relrow, int y, void *data);
// A widget of shown row `relrow`, column `col`, or none.
using GuiRowObjCb = GuiObj *(*)(int relrow, int col, void *data);
// Height of row `absrow` in row units.
using GuiRowSizeCb = int (*)(int absrow, void *data);

struct guiScrollable {
    GuiObj header;
    uint8_t row_count;
    uint8_t row_height;
    uint8_t selectable_count;
    uint8_t current_row;
    uint8_t visible_rows;
    uint8_t fit_rows;
    GuiObj *rows_head;  // the private list of row objects
    guiScrollbar scrollbar;
    GuiRowCb row_cb;
    GuiRowObjCb getobj_cb;
    GuiRowSizeCb size_cb;  // none: every row is one unit
    void *data;
};

using GuiListStringCb = const char *(*)(uint8_t index, void *data);
using GuiListSelectCb = void (*)(GuiObj *obj, uint16_t index, void *data);

struct guiListbox {
    GuiObj header;
    LabelDesc desc;
    uint8_t line_height;
    uint8_t lines_per_page;
    uint8_t entry_count;
    uint8_t top_entry;
    int16_t selected;
    guiScrollbar scrollbar;
    GuiListStringCb string_cb;
    GuiListSelectCb select_cb;
    GuiListSelectCb enter_cb;
    void *data;
    uint32_t plain;      // created without a descriptor
    uint32_t key_style;  // 1: Left and Right move the highlight, else Up and Down
    button_action action;
};

enum KeyboardLayout : uint32_t { KEYBOARD_ALPHA = 0, KEYBOARD_NUMBERS = 1, KEYBOARD_SPECIAL = 2 };
// `case_state` bits of the keyboard.
enum : uint8_t { KEYBOARD_CAPS = 0x01, KEYBOARD_KEYNAV = 0x02 };

// The keyboard finished: *result is 0 on cancel, at least 1 on DONE.
using GuiKeyboardDoneCb = void (*)(GuiObj *obj, int32_t *result);

struct guiKeyboard {
    GuiObj header;
    uint8_t row;
    uint8_t column;
    uint8_t cur_key;
    char *text;
    int32_t max_size;  // text layouts: length; numeric layout: value
    uint8_t case_state;
    uint32_t kb_layout;  // KeyboardLayout
    button_action action;
    GuiKeyboardDoneCb done_cb;
    int32_t *result;
};

// Buttons of a dialog.
enum DialogType : uint8_t { DIALOG_OK = 0, DIALOG_CANCEL = 1, DIALOG_OKCANCEL = 2, DIALOG_NONE = 3 };
// The dialog closed: result 1 for "Ok", 0 for "Cancel" or a forced close.
using GuiDialogResultCb = void (*)(uint8_t result, void *data);

struct guiDialog {
    GuiObj header;
    GuiBox text_box;  // where the message was last printed; 0 x 0 before the first draw
    guiButton button1;
    guiButton button2;
    const char *title;
    GuiStringCb string_cb;  // none: `data` is the message
    GuiDialogResultCb result_cb;
    void *data;
};

static_assert(std::is_trivially_copyable_v<GuiObj>);
static_assert(GUI_IsWidgetRecord<guiLabel>() && GUI_IsWidgetRecord<guiButton>() &&
              GUI_IsWidgetRecord<guiImage>() && GUI_IsWidgetRecord<guiRect>() &&
              GUI_IsWidgetRecord<guiBarGraph>() && GUI_IsWidgetRecord<guiXYGraph>() &&
              GUI_IsWidgetRecord<guiTextSelect>() && GUI_IsWidgetRecord<guiScrollbar>() &&
              GUI_IsWidgetRecord<guiScrollable>() && GUI_IsWidgetRecord<guiListbox>() &&
              GUI_IsWidgetRecord<guiKeyboard>() && GUI_IsWidgetRecord<guiDialog>());

// ---------------------------------------------------------------------------
// Toolkit state, owned by gui.cpp

// Scratch descriptor pages fill before they create widgets.
extern LabelDesc labelDesc;

// Told of every change of selection (none when Exit clears it).
using GuiSelectNotifyCb = void (*)(GuiObj *obj);

// ---------------------------------------------------------------------------
// Object list and state

// Unlinks obj and clears every toolkit pointer that names it; the kind's
// own clean-up runs first (a dialog takes the objects after it along).
void GUI_RemoveObj(GuiObj *obj);
void GUI_RemoveAllObjects();
// Removes `first` and every object after it; none removes nothing but
// still asks for a repaint.
void GUI_RemoveHierObjects(GuiObj *first);
bool GUI_IsEmpty();
// Marks obj for redrawing at the next refresh.
void _GUI_Redraw(GuiObj *obj);
template <typename T>
void GUI_Redraw(T *record)
{
    _GUI_Redraw(GUI_Obj(record));
}
// Marks every visible object dirty (rows of scrollable regions too).
void GUI_RedrawAllObjects();
// Marks dirty every visible object touching the area, and every label.
void GUI_RedrawUnderlyingObjects(int32_t x, int32_t y, int32_t w, int32_t h);
void GUI_SetHidden(GuiObj *obj, bool hidden);
bool GUI_IsHidden(const GuiObj *obj);
void GUI_SetSelectable(GuiObj *obj, bool selectable);
bool GUI_IsSelectable(const GuiObj *obj);
bool GUI_ObjectNeedsRedraw(const GuiObj *obj);
void GUI_GetSize(const GuiObj *obj, int32_t *width, int32_t *height);
// The open dialog, else the first visible modal object, else none.
GuiObj *GUI_IsModal();

// ---------------------------------------------------------------------------
// Selection

GuiObj *GUI_GetSelected();
// Selects obj (none does nothing); returns it.
GuiObj *GUI_SetSelected(GuiObj *obj);
GuiObj *GUI_Select1stSelectableObj();
void GUI_SelectionNotify(GuiSelectNotifyCb callback);
// The next / previous visible selectable object after / before current,
// wrapping around; rows of scrollable regions are entered.
GuiObj *GUI_GetNextSelectable(GuiObj *current);
GuiObj *GUI_GetPrevSelectable(GuiObj *current);

// ---------------------------------------------------------------------------
// Drawing

// Refreshes the screen list and shows the result.
void GUI_RefreshScreen();
// Repaints the whole screen and shows it.
void GUI_DrawScreen();

// ---------------------------------------------------------------------------
// Input

// Registers (or removes) the toolkit's handler of the navigation keys.
void GUI_HandleButtons(unsigned enable);
// A stick or switch moved: a selected source selector may take it.
void GUI_HandleInput(unsigned source, int32_t value);

// ---------------------------------------------------------------------------
// Labels, buttons, images, rectangles, graphs (gui/label.cpp, button.cpp,
// image.cpp, rect.cpp, bargraph.cpp, xygraph.cpp)

// A label shows string_cb's text, or `data` as the text. Selectable when it
// has a press callback. A zero width or height means "as wide / high as the
// text" and drops the box style (but underline).
GuiObj *GUI_CreateLabelBox(guiLabel *label, int32_t x, int32_t y, int32_t w, int32_t h, const LabelDesc *desc,
                           GuiStringCb string_cb, GuiPressTypeCb press_cb, const void *data);
// Copies a descriptor into a label (or any widget whose descriptor follows
// its header); redraws only when it differs.
void GUI_SetLabelDesc(GuiObj *obj, const LabelDesc *desc);

GuiObj *GUI_CreateButton(guiButton *button, int32_t x, int32_t y, uint8_t type, GuiStringCb string_cb,
                         GuiButtonCb press_cb, const void *data);
GuiObj *GUI_CreateButtonPlateText(guiButton *button, int32_t x, int32_t y, int32_t w, int32_t h,
                                  const LabelDesc *desc, GuiStringCb string_cb, GuiButtonCb press_cb,
                                  const void *data);
GuiObj *GUI_CreateIcon(guiButton *button, int32_t x, int32_t y, const ImageMap *image, GuiButtonCb press_cb,
                       const void *data);
void GUI_ButtonEnable(GuiObj *obj, bool enable);
bool GUI_IsButtonEnabled(const GuiObj *obj);
int32_t GUI_ButtonWidth(uint8_t type);
int32_t GUI_ButtonHeight(uint8_t type);

GuiObj *GUI_CreateImageOffset(guiImage *image, int32_t x, int32_t y, int32_t w, int32_t h, uint16_t x_off,
                              uint16_t y_off, const char *file, GuiPressTypeCb press_cb, const void *data);
// Shows another picture (or the same at other offsets); `replace` also
// resizes the box to the new picture, erasing what it no longer covers.
void _GUI_ChangeImage(GuiObj *obj, const char *file, uint16_t x_off, uint16_t y_off, bool replace);
void GUI_ChangeImage(GuiObj *obj, const char *file, uint16_t x_off, uint16_t y_off);
void GUI_ReplaceImage(GuiObj *obj, const char *file, uint16_t x_off, uint16_t y_off);

GuiObj *GUI_CreateRect(guiRect *rect, int32_t x, int32_t y, int32_t w, int32_t h, const LabelDesc *desc);
GuiObj *GUI_CreateRectCB(guiRect *rect, int32_t x, int32_t y, int32_t w, int32_t h, const LabelDesc *desc,
                         GuiRectCb draw_cb, const void *data);

GuiObj *GUI_CreateBarGraph(guiBarGraph *graph, int32_t x, int32_t y, int32_t w, int32_t h, int32_t min,
                           int32_t max, uint8_t direction, GuiValueCb value_cb, void *data);

GuiObj *GUI_CreateXYGraph(guiXYGraph *graph, int32_t x, int32_t y, int32_t w, int32_t h, int32_t min_x,
                          int32_t min_y, int32_t max_x, int32_t max_y, uint16_t grid_x, uint16_t grid_y,
                          GuiCurveCb curve_cb, GuiPointCb point_cb, GuiXYTouchCb touch_cb, void *data);

// ---------------------------------------------------------------------------
// Text selectors (gui/textsel.cpp)

GuiObj *GUI_CreateTextSelectPlate(guiTextSelect *sel, int32_t x, int32_t y, int32_t w, int32_t h,
                                  const LabelDesc *desc, GuiSelectPressCb press_cb, GuiSelectCb select_cb,
                                  void *data);
GuiObj *GUI_CreateTextSourcePlate(guiTextSelect *sel, int32_t x, int32_t y, int32_t w, int32_t h,
                                  const LabelDesc *desc, GuiSelectPressCb press_cb, GuiSelectCb select_cb,
                                  GuiSelectInputCb input_cb, void *data);
GuiObj *GUI_CreateTextSelect(guiTextSelect *sel, int32_t x, int32_t y, uint32_t select_type,
                             GuiSelectPressCb press_cb, GuiSelectCb select_cb, void *data);
GuiObj *GUI_CreateTextSource(guiTextSelect *sel, int32_t x, int32_t y, uint32_t select_type,
                             GuiSelectPressCb press_cb, GuiSelectCb select_cb, GuiSelectInputCb input_cb,
                             void *data);
void GUI_TextSelectEnable(GuiObj *obj, bool enable);
bool GUI_IsTextSelectEnabled(const GuiObj *obj);
void GUI_TextSelectEnablePress(GuiObj *obj, bool enable);
// Steps value by the small (direction +-1) or large (+-2) step, clamps it
// to [min, max] and rounds it to a multiple of the small step inside the
// range. *changed (when given) tells whether the value changed.
int32_t GUI_TextSelectHelper(int32_t value, int32_t min, int32_t max, int8_t direction, uint32_t small_step,
                             uint32_t large_step, bool *changed);

// ---------------------------------------------------------------------------
// Scrollable regions, scrollbars, list boxes, the keyboard and dialogs
// (gui/scrollable.cpp, scrollbar.cpp, listbox.cpp, keyboard.cpp,
// dialog.cpp; built by the lists-and-dialogs work).

GuiObj *GUI_CreateScrollable(guiScrollable *scrollable, int32_t x, int32_t y, int32_t w, int32_t h,
                             uint8_t row_height, uint8_t row_count, GuiRowCb row_cb, GuiRowObjCb getobj_cb,
                             GuiRowSizeCb size_cb, void *data);
void GUI_RemoveScrollableObjs(GuiObj *obj);
GuiObj *GUI_GetScrollableObj(GuiObj *obj, int row, int col);
GuiObj *GUI_ShowScrollableRowCol(GuiObj *obj, int row, int col);
int GUI_ScrollableGetObjRowOffset(GuiObj *obj, GuiObj *row_obj);
GuiObj *GUI_ShowScrollableRowOffset(GuiObj *obj, int row_offset);
int GUI_ScrollableCurrentRow(GuiObj *obj);
int GUI_ScrollableVisibleRows(GuiObj *obj);

GuiObj *GUI_CreateScrollbar(guiScrollbar *bar, int32_t x, int32_t y, int32_t h, uint8_t num_items, void *data,
                            GuiScrollCb callback, void *parent);
void GUI_SetScrollbar(GuiObj *obj, uint8_t position);
uint8_t GUI_GetScrollbarNumItems(GuiObj *obj);

GuiObj *GUI_CreateListBoxPlateText(guiListbox *list, int32_t x, int32_t y, int32_t w, int32_t h,
                                   uint8_t entry_count, int16_t selected, const LabelDesc *desc,
                                   uint32_t key_style, GuiListStringCb string_cb, GuiListSelectCb select_cb,
                                   GuiListSelectCb enter_cb, void *data);
GuiObj *GUI_CreateListBox(guiListbox *list, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t entry_count,
                          int16_t selected, GuiListStringCb string_cb, GuiListSelectCb select_cb,
                          GuiListSelectCb enter_cb, void *data);
void GUI_ListBoxSelect(GuiObj *obj, uint16_t index);

GuiObj *GUI_CreateKeyboard(guiKeyboard *keyboard, uint32_t layout, char *text, int32_t max_size,
                           GuiKeyboardDoneCb done_cb, int32_t *result);

GuiObj *GUI_CreateDialog(guiDialog *dialog, int32_t x, int32_t y, int32_t w, int32_t h, const char *title,
                         GuiStringCb string_cb, GuiDialogResultCb result_cb, uint8_t type, void *data);
// Closes the dialog: removes it, reports `result`, restores the selection.
// [toolkit: Exit]
void DialogClose(GuiObj *obj, uint8_t result);
