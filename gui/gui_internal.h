// The toolkit's internals, for gui/*.cpp only: the object list's links, the
// toolkit's state, the drawing and touch routines the dispatch table and the
// refresh call, and the kinds' clean-up on removal. Pages use gui/gui.h.
#pragma once
#include <cstdint>

#include "gui/gui.h"

// ---------------------------------------------------------------------------
// Records and the object list

// Takes obj out of the screen list without the clean-up of GUI_RemoveObj:
// its record is about to be filled again.
void GUI_UnlinkObj(GuiObj *obj);
// Every creator starts with this: unlinked if it was linked, then zeroed,
// so that stale flags cannot make the new widget hidden or modal.
template <typename T>
void GUI_ClearRecord(T *record)
{
    static_assert(GUI_IsWidgetRecord<T>());
    GUI_UnlinkObj(&record->header);
    *record = T{};
}

// The maps of the button types: type 0 has no file and is 1 x 1 cell.
extern const ImageMap image_map[NUM_BUTTON_TYPES];

// Links obj at the end of the screen list, marked used and dirty. A record
// already linked is unlinked first.
void connect_object(GuiObj *obj);

// ---------------------------------------------------------------------------
// Toolkit state, owned by gui.cpp

// `FullRedraw` values.
enum : uint8_t {
    REDRAW_NONE = 0,
    REDRAW_IF_NOT_MODAL = 1,  // whole screen unless a modal dialog is up
    REDRAW_EVERYTHING = 2,
};

extern GuiObj *objHEAD;                // first object of the screen list (drawn first, below the others)
extern GuiObj *objSELECTED;            // the selected object, or none
extern GuiObj *objTOUCHED;             // the object being pressed, or none
extern GuiObj *objDIALOG;              // the open dialog, or none (set by the dialog)
extern GuiObj *objModalButton;         // the dialog button the Exit key presses, or none
extern GuiObj *previous_selected_obj;  // selection saved when the dialog opened
extern uint8_t FullRedraw;

// ---------------------------------------------------------------------------
// Drawing

// Draws obj with its kind's routine and clears its dirty bit.
void GUI_DrawObject(GuiObj *obj);
// Draws every visible object of the current list (objHEAD).
void GUI_DrawObjects();
// Erases an area (skipped while a full repaint is pending, which erases
// everything anyway; through the dialog while one is open).
void GUI_DrawBackground(int32_t x, int32_t y, int32_t w, int32_t h);
// Blanks the cells of a rectangle with spaces of the current font, clipped
// to the screen (the colour is not used).
void GUI_FillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t color);
// Partial or full refresh of the list starting at `start` (none: the
// screen list).
void _GUI_RefreshScreen(GuiObj *start);
// Frame `state` of a sprite strip (draws nothing on this screen).
void GUI_DrawImageHelper(int32_t x, int32_t y, const ImageMap *map, uint8_t state);

// ---------------------------------------------------------------------------
// Input

// Registers (or removes) the handler that routes every key to a dialog.
void GUI_HandleModalButtons(unsigned enable);
// Offers a touch to the objects from `start` (none: the modal object or the
// screen list); returns 1 when an object took it.
unsigned _GUI_CheckTouch(const GuiPoint *point, uint8_t long_press, GuiObj *start);
unsigned GUI_CheckTouch(const GuiPoint *point, uint8_t long_press);
// Releases the touched object; its callback may change the page.
void GUI_TouchRelease();

// ---------------------------------------------------------------------------
// Each kind's routines for the dispatch table ([table]) and the selection
// ([toolkit])

void GUI_DrawLabel(GuiObj *obj);
// Prints text in a box: with the selection marker "]" before it when
// selected (or style inverted, but never with style fill), else on the
// erased box.
void GUI_DrawLabelHelper(int32_t x, int32_t y, int32_t w, int32_t h, const char *text, const LabelDesc *desc,
                         bool selected);
unsigned GUI_TouchLabel(GuiObj *obj, const GuiPoint *point, int8_t press_type);
void GUI_DrawButton(GuiObj *obj);
// Press: marked dirty, taken (1). Release (press_type < 0): marked dirty,
// then the press callback runs.
unsigned GUI_TouchButton(GuiObj *obj, const GuiPoint *point, int8_t press_type);
void GUI_DrawImage(GuiObj *obj);
unsigned GUI_TouchImage(GuiObj *obj, const GuiPoint *point, int8_t press_type);
void GUI_DrawRect(GuiObj *obj);
void GUI_DrawBarGraph(GuiObj *obj);
void GUI_DrawXYGraph(GuiObj *obj);
unsigned GUI_TouchXYGraph(GuiObj *obj, const GuiPoint *point, int8_t press_type);
void GUI_DrawTextSelect(GuiObj *obj);
// Press (0), long press (4) or release (negative; no point) of a selector.
unsigned GUI_TouchTextSelect(GuiObj *obj, const GuiPoint *point, int8_t press_type);
// A key as a touch: 9 Left end, 10 Right end, 13 Enter (centre).
unsigned GUI_PressTextSelect(GuiObj *obj, unsigned key, int8_t press_type);
void GUI_DrawScrollable(GuiObj *obj);  // [table]
// Removes its row objects and its scrollbar. [table: clean-up on removal]
void GUI_DetachScrollable(GuiObj *obj);
GuiObj *GUI_FindScrollableParent(GuiObj *obj);                                       // [toolkit]
GuiObj *GUI_ScrollableGetNextSelectable(GuiObj *obj, GuiObj *current);               // [toolkit]
GuiObj *GUI_ScrollableGetPrevSelectable(GuiObj *obj, GuiObj *current);               // [toolkit]
void GUI_DrawScrollbar(GuiObj *obj);                                                 // [table]
unsigned GUI_TouchScrollbar(GuiObj *obj, const GuiPoint *point, int8_t press_type);  // [table]
void GUI_DetachScrollbar(GuiObj *obj);                                               // [table]
void GUI_DrawListbox(GuiObj *obj, uint8_t full);                                     // [table, full = 1]
unsigned GUI_TouchListbox(GuiObj *obj, const GuiPoint *point, int8_t press_type);    // [table]
void GUI_DetachListbox(GuiObj *obj);                                                 // [table]
void GUI_DrawKeyboard(GuiObj *obj);                                                  // [table]
unsigned GUI_TouchKeyboard(GuiObj *obj, const GuiPoint *point, int8_t press_type);   // [table]
void GUI_DetachKeyboard(GuiObj *obj);                                                // [table]
void GUI_DrawDialog(GuiObj *obj);                                                    // [table]
// Erases by printing spaces, clipped at the right edge. [toolkit: every
// erase while a dialog is open]
void GUI_DialogDrawBackground(int32_t x, int32_t y, int32_t w, int32_t h);
