/*
 * Runs one list screen and the widgets that its first four rows open. The widgets and their text
 * buffers lie in demo, which is cleared on each opening, while the choices made lie in state and
 * outlive both that and the rebuilds. A press reaches row_pressed, which opens a dialog, a
 * keyboard or a list box, and their callbacks store the result in state. The dialog's callback
 * only rewrites its row; those of the keyboard and the list box remove their widget and call
 * build, which lays the page out again from state.
 */
#include "pages/lists_demo.h"

#include <cstdio>
#include <cstring>

#include "config/display.h"
#include "engine/buttons.h"
#include "gui/gui.h"

namespace {

constexpr int NUM_ROWS = 30, MAX_SHOWN = 11, NUM_PICKS = 12;
constexpr int32_t NAME_LENGTH = 8, NUMBER_MAX = 255;

enum Row { ROW_ASK, ROW_NAME, ROW_NUMBER, ROW_PICK };

struct ListsDemo {
    guiLabel title;
    guiScrollable list;
    guiLabel rows[MAX_SHOWN];
    // One buffer for each row on the screen, not for each of the 30 rows. Its address also tells
    // row_pressed which row was pressed.
    char row_text[MAX_SHOWN][24];
    guiDialog dialog;
    guiKeyboard keyboard;
    guiListbox picker;
    char pick_names[NUM_PICKS][8];
};
ListsDemo demo;

// What the rows show; kept across the page's rebuilds.
struct ListsState {
    const char *answer = "-";
    char name[NAME_LENGTH + 1] = "Tav";
    char number[12] = "42";
    int pick = 0;
    // Working copy for the keyboard, so that a result of 0 or less leaves name and number as they
    // were.
    char edit[NAME_LENGTH + 4];
    int32_t keyboard_result;
    int row_offset;  // where the list was when a keyboard took the screen
};
ListsState state;

struct button_action long_exit;

void row_pressed(GuiObj *obj, int8_t press_type, const void *data);

int make_row(int absrow, int relrow, int y, void *)
{
    char *text = demo.row_text[relrow];
    switch (absrow) {
    // Padding to six characters makes "Ok" as long as "Cancel", so the shorter answer overwrites
    // all of the longer one.
    case ROW_ASK: snprintf(text, sizeof demo.row_text[0], "Ask: %-6s", state.answer); break;
    case ROW_NAME: snprintf(text, sizeof demo.row_text[0], "Name: %s", state.name); break;
    case ROW_NUMBER: snprintf(text, sizeof demo.row_text[0], "Number: %s", state.number); break;
    case ROW_PICK: snprintf(text, sizeof demo.row_text[0], "Pick: %s", demo.pick_names[state.pick]); break;
    default: snprintf(text, sizeof demo.row_text[0], "Row %d", absrow); break;
    }
    GUI_CreateLabelBox(&demo.rows[relrow], 1, y, 20, 1, &Display.Default, nullptr, row_pressed, text);
    return 1;
}

GuiObj *row_obj(int relrow, int, void *)
{
    return relrow >= 0 && relrow < MAX_SHOWN ? &demo.rows[relrow].header : nullptr;
}

// Builds the page; `row_offset` >= 0 reopens the list where it was.
void build(int row_offset)
{
    GUI_RemoveAllObjects();
    GUI_CreateLabelBox(&demo.title, 0, 0, 0, 0, &Display.title, nullptr, nullptr, "Lists");
    GUI_CreateScrollable(&demo.list, 0, 1, 24, 11, 1, NUM_ROWS, make_row, row_obj, nullptr, nullptr);
    if (row_offset >= 0)
        GUI_SetSelected(GUI_ShowScrollableRowOffset(&demo.list.header, row_offset));
}

void ask_result(uint8_t result, void *)
{
    state.answer = result ? "Ok" : "Cancel";
    GuiObj *row = GUI_GetScrollableObj(&demo.list.header, ROW_ASK, 0);
    // Without a row object there is nothing to redraw; make_row reads state.answer when it next
    // builds the row.
    if (row) {
        snprintf(demo.row_text[ROW_ASK - GUI_ScrollableCurrentRow(&demo.list.header)],
                 sizeof demo.row_text[0], "Ask: %-6s", state.answer);
        GUI_Redraw(row);
    }
}

void keyboard_done(GuiObj *obj, int32_t *result)
{
    GUI_RemoveObj(obj);
    if (*result > 0) {
        bool numeric = demo.keyboard.kb_layout == KEYBOARD_NUMBERS;
        char *target = numeric ? state.number : state.name;
        size_t size = numeric ? sizeof state.number : sizeof state.name;
        snprintf(target, size, "%s", state.edit);
    }
    build(state.row_offset);
}

void open_keyboard(uint32_t layout, const char *text, int32_t max_size)
{
    snprintf(state.edit, sizeof state.edit, "%s", text);
    state.keyboard_result = 0;
    // Read before the keyboard is created, while the list still has its selection; keyboard_done
    // hands it to build.
    state.row_offset = GUI_ScrollableGetObjRowOffset(&demo.list.header, objSELECTED);
    GUI_CreateKeyboard(&demo.keyboard, layout, state.edit, max_size, keyboard_done, &state.keyboard_result);
}

const char *pick_name(uint8_t index, void *)
{
    return demo.pick_names[index];
}

void picked(GuiObj *obj, uint16_t index, void *)
{
    state.pick = index;
    GUI_RemoveObj(obj);
    build(state.row_offset);
}

void row_pressed(GuiObj *, int8_t press_type, const void *data)
{
    if (press_type >= 0)
        return;  // the release acts
    int row = 0;
    // A label's data is its text buffer, so the matching address gives the position on the screen.
    // With row 2 at the top, buffer 1 means row 3, which is ROW_PICK.
    for (int i = 0; i < MAX_SHOWN; i++) {
        if (data == demo.row_text[i])
            row = GUI_ScrollableCurrentRow(&demo.list.header) + i;
    }
    switch (row) {
    case ROW_ASK:
        GUI_CreateDialog(&demo.dialog, 2, 3, 20, 6, "Ask", nullptr, ask_result, DIALOG_OKCANCEL,
                         const_cast<char *>("Really?"));
        break;
    case ROW_NAME: open_keyboard(KEYBOARD_ALPHA, state.name, NAME_LENGTH); break;
    case ROW_NUMBER: open_keyboard(KEYBOARD_NUMBERS, state.number, NUMBER_MAX); break;
    case ROW_PICK:
        state.row_offset = GUI_ScrollableGetObjRowOffset(&demo.list.header, objSELECTED);
        GUI_CreateListBoxPlateText(&demo.picker, 14, 2, 10, 6, NUM_PICKS, static_cast<int16_t>(state.pick),
                                   &Display.Default, 0, pick_name, nullptr, picked, nullptr);
        GUI_SetSelected(&demo.picker.header);
        break;
    default: break;
    }
}

unsigned long_exit_pressed(uint32_t, uint8_t, void *)
{
    if (GUI_IsModal())
        return 0;
    BUTTON_InterruptLongPress();
    PAGE_ListsDemoInit();
    return 1;
}

}  // namespace

void PAGE_ListsDemoRegister()
{
    BUTTON_RegisterCallback(&long_exit, BUTTON_Mask(BUT_EXIT), BUTTON_LONGPRESS, long_exit_pressed, nullptr);
}

void PAGE_ListsDemoInit()
{
    // state is left alone, so the choices of an earlier visit show again. The pick names must be
    // filled in before build, because make_row reads them.
    demo = {};
    for (int i = 0; i < NUM_PICKS; i++)
        snprintf(demo.pick_names[i], sizeof demo.pick_names[i], "Pick%d", i);
    build(-1);
}
