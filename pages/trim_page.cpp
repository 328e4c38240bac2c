// The trim page (header "Input"): the model's six trims, one line each with
// the trim's input, its step and its positive button; and the modal trim
// editor, which edits a copy of one trim and stores it only on "Save".
#include <cstring>

#include "config/display.h"
#include "config/model.h"
#include "config/tx.h"
#include "display/lcd.h"
#include "engine/inputs.h"
#include "engine/mixer.h"
#include "gui/gui.h"
#include "pages/page_storage.h"
#include "pages/pages.h"
#include "platform/printf.h"

namespace {

constexpr int LIST_LINES = 11;
// The trim page's columns: the input, the step (wide enough for
// "Momentary", with the selector's marks in the cells either side) and the
// positive button ("TRIMRH+").
constexpr int INPUT_X = 0, INPUT_W = 6;
constexpr int STEP_X = 7, STEP_W = 9;
constexpr int PLUS_X = 17, PLUS_W = 7;
static_assert(STEP_X > INPUT_X + INPUT_W && PLUS_X > STEP_X + STEP_W && PLUS_X + PLUS_W <= LCD_COLUMNS);

// ---------------------------------------------------------------------------
// The trim step: 1..99 tenths, 100..190 whole steps of s - 90, 191..194 the
// trim buttons as a switch. The selector runs through the switch kinds
// first, then the numbers upwards, and stops at both ends.

constexpr unsigned STEP_KINDS = TRIM_SWITCH_3POS;  // 194 step values
constexpr unsigned STEP_SWITCH_FIRST = TRIM_ONOFF;
constexpr const char *step_switch_names[] = {"On/Off", "Toggle", "Momentary", "3 Pos"};
static_assert(std::size(step_switch_names) == TRIM_SWITCH_3POS - TRIM_ONOFF + 1);
constexpr uint32_t STEP_LARGE = 5;

// The selector's position of step s, and the step of a position.
constexpr int32_t step_position(unsigned s)
{
    return static_cast<int32_t>((s + 3) % STEP_KINDS);
}
constexpr uint8_t step_of_position(int32_t v)
{
    return static_cast<uint8_t>((static_cast<unsigned>(v) + 190) % STEP_KINDS + 1);
}
static_assert(step_position(TRIM_ONOFF) == 0 && step_position(TRIM_SWITCH_3POS) == 3 &&
              step_position(1) == 4 && step_position(190) == STEP_KINDS - 1);
static_assert(step_of_position(0) == TRIM_ONOFF && step_of_position(4) == 1 && step_of_position(193) == 190);

bool step_is_switch(unsigned s)
{
    return s >= STEP_SWITCH_FIRST && s <= TRIM_SWITCH_3POS;
}

// A step read from a file may be any byte: only 1..194 have a text.
const char *step_text(char *buffer, size_t size, unsigned s)
{
    if (step_is_switch(s))
        return step_switch_names[s - STEP_SWITCH_FIRST];
    if (s >= 1 && s < 100)
        tfp_snprintf(buffer, size, "%d.%d", static_cast<int>(s / 10), static_cast<int>(s % 10));
    else if (s >= 100 && s < STEP_SWITCH_FIRST)
        tfp_snprintf(buffer, size, "%d", static_cast<int>(s - 90));
    else
        buffer[0] = '\0';
    return buffer;
}

// Steps `*step` by `direction` (drawing only reads); true when it changed.
bool step_select(uint8_t *step, int8_t direction)
{
    if (direction == 0)
        return false;
    bool changed = false;
    int32_t v =
        GUI_TextSelectHelper(step_position(*step), 0, STEP_KINDS - 1, direction, 1, STEP_LARGE, &changed);
    if (!changed)
        return false;
    *step = step_of_position(v);
    return true;
}

// The trim's input as the stick mode shows it.
const char *input_name(char *buffer, unsigned src)
{
    unsigned number = INPUT_SourceNumber(src);
    return INPUT_SourceName(buffer, MIXER_MapChannel(number) | (src & SRC_INVERTED));
}

Trim &trim_of(const void *data)
{
    intptr_t t = GUI_DataToInt(data);
    return Model.trims[t >= 0 && t < NUM_TRIMS ? t : 0];
}

// ---------------------------------------------------------------------------
// The trim page

struct TrimPageObjs {
    guiLabel step_title, plus_title;
    guiScrollable list;
    struct Line {
        guiButton input;
        guiTextSelect step;
        guiLabel plus;
        char input_text[INPUT_NAME_SIZE];
        char step_text[8];
    } lines[NUM_TRIMS];
};

// The list position, kept between visits.
uint16_t &current_selected = PAGE_KeptPosition(PAGEID_TRIM);

TrimPageObjs &page_objs()
{
    return PAGE_Objs<TrimPageObjs>();
}

void show_trim_page();
void show_editor(unsigned trim);

const char *input_button_text(GuiObj *, const void *data)
{
    intptr_t t = GUI_DataToInt(data);
    return input_name(page_objs().lines[t].input_text, trim_of(data).src);
}

void input_pressed(GuiObj *, const void *data)
{
    PAGE_TrimExit();
    show_editor(static_cast<unsigned>(GUI_DataToInt(data)));
}

const char *step_cb(GuiObj *, int8_t direction, void *data)
{
    Trim &trim = trim_of(data);
    step_select(&trim.step, direction);
    auto &text = page_objs().lines[GUI_DataToInt(data)].step_text;
    return step_text(text, sizeof text, trim.step);
}

const char *plus_text(GuiObj *, const void *data)
{
    return INPUT_ButtonName(trim_of(data).buttons[0]);
}

int trim_row_cb(int absrow, int, int y, void *)
{
    if (absrow < 0 || absrow >= NUM_TRIMS)
        return 0;
    TrimPageObjs::Line &line = page_objs().lines[absrow];
    void *data = GUI_IntToData(absrow);
    GUI_CreateButtonPlateText(&line.input, INPUT_X, y, INPUT_W, 1, &Display.Default, input_button_text,
                              input_pressed, data);
    GUI_CreateTextSelectPlate(&line.step, STEP_X, y, STEP_W, 1, &Display.tiny, nullptr, step_cb, data);
    GUI_CreateLabelBox(&line.plus, PLUS_X, y, PLUS_W, 1, &Display.Default, plus_text, nullptr, data);
    return 2;
}

// Rows are laid out by their trim index (all six fit on the screen).
GuiObj *trim_getobj_cb(int relrow, int col, void *)
{
    TrimPageObjs &o = page_objs();
    int row = GUI_ScrollableCurrentRow(&o.list.header) + relrow;
    if (row < 0 || row >= NUM_TRIMS)
        return nullptr;
    return col == 0 ? &o.lines[row].input.header : &o.lines[row].step.header;
}

void show_trim_page()
{
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader("Input");
    PAGE_SetActionCB(PAGE_ExitToMenuKeys);
    TrimPageObjs &o = page_objs();
    GUI_CreateLabelBox(&o.step_title, STEP_X, 0, STEP_W, 1, &Display.Default, nullptr, nullptr, "Step");
    GUI_CreateLabelBox(&o.plus_title, PLUS_X, 0, PLUS_W, 1, &Display.Default, nullptr, nullptr, "Trim +");
    GUI_CreateScrollable(&o.list, 0, 1, LCD_COLUMNS, LIST_LINES, 1, NUM_TRIMS, trim_row_cb, trim_getobj_cb,
                         nullptr, nullptr);
    GUI_SetSelected(GUI_ShowScrollableRowOffset(&o.list.header, current_selected));
}

// ---------------------------------------------------------------------------
// The trim editor

enum EditorRow : uint8_t { ROW_INPUT, ROW_STEP, ROW_NEG, ROW_POS, ROW_SWITCH, EDITOR_ROWS };

struct TrimEditorObjs {
    guiButton save;
    guiScrollable list;
    guiLabel labels[EDITOR_ROWS];
    guiTextSelect values[EDITOR_ROWS];
};

// The trim being edited, a copy the editor works on.
struct TrimEditorMem {
    Trim edit;
    uint8_t index;
};

TrimEditorObjs &editor_objs()
{
    return PAGE_Objs<TrimEditorObjs>();
}
TrimEditorMem &editor_mem()
{
    return PAGE_Mem<TrimEditorMem>();
}

// Toggle and Momentary use one button; the switch kinds need no switch.
bool negative_enabled(unsigned step)
{
    return step != TRIM_TOGGLE && step != TRIM_MOMENTARY;
}
bool switch_enabled(unsigned step)
{
    return !step_is_switch(step);
}

void apply_enable_rules()
{
    TrimEditorObjs &o = editor_objs();
    unsigned step = editor_mem().edit.step;
    GUI_TextSelectEnable(&o.values[ROW_NEG].header, negative_enabled(step));
    GUI_TextSelectEnable(&o.values[ROW_SWITCH].header, switch_enabled(step));
}

// Buttons 0 (none) .. 14 by name, skipping those the transmitter lacks.
uint8_t button_select(uint8_t button, int8_t direction)
{
    int dir = direction > 0 ? 1 : -1;
    for (int b = button + dir; b >= 0 && b <= static_cast<int>(BUT_LAST); b += dir) {
        if (b == 0 || !(Transmitter.ignore_buttons & (1u << b)))
            return static_cast<uint8_t>(b);
    }
    return button;
}

const char *editor_input_cb(GuiObj *, int8_t direction, void *)
{
    Trim &trim = editor_mem().edit;
    if (direction != 0)
        trim.src = static_cast<uint8_t>(INPUT_PlainNone(INPUT_SelectSource(trim.src, direction, nullptr)));
    return input_name(tempstring, trim.src);
}

void editor_input_moved(GuiObj *, unsigned src, int32_t, void *)
{
    Trim &trim = editor_mem().edit;
    trim.src = static_cast<uint8_t>(INPUT_SelectInput(trim.src, src, nullptr));
}

const char *editor_step_cb(GuiObj *, int8_t direction, void *)
{
    Trim &trim = editor_mem().edit;
    if (step_select(&trim.step, direction))
        apply_enable_rules();
    return step_text(tempstring, sizeof tempstring, trim.step);
}

const char *editor_button_cb(GuiObj *obj, int8_t direction, void *data)
{
    uint8_t &button = editor_mem().edit.buttons[GUI_DataToInt(data)];
    if (!GUI_IsTextSelectEnabled(obj))
        return "None";
    if (direction != 0)
        button = button_select(button, direction);
    return INPUT_ButtonName(button);
}

const char *editor_switch_cb(GuiObj *obj, int8_t direction, void *)
{
    Trim &trim = editor_mem().edit;
    if (!GUI_IsTextSelectEnabled(obj))
        return "None";
    if (direction != 0)
        trim.sw = static_cast<uint8_t>(INPUT_PlainNone(INPUT_SelectAbbrevSource(trim.sw, direction)));
    return INPUT_SourceNameAbbrevSwitch(tempstring, trim.sw);
}

struct EditorRowDesc {
    const char *label;
    GuiSelectCb select;
    GuiSelectInputCb input;
    intptr_t data;  // the button slot of the button rows
};
constexpr EditorRowDesc editor_rows[] = {
    {"Input", editor_input_cb, editor_input_moved, 0}, {"Trim Step", editor_step_cb, nullptr, 0},
    {"Trim -", editor_button_cb, nullptr, 1},          {"Trim +", editor_button_cb, nullptr, 0},
    {"Switch", editor_switch_cb, nullptr, 0},
};
static_assert(std::size(editor_rows) == EDITOR_ROWS);

int editor_row_cb(int absrow, int, int y, void *)
{
    if (absrow < 0 || absrow >= EDITOR_ROWS)
        return 0;
    TrimEditorObjs &o = editor_objs();
    const EditorRowDesc &row = editor_rows[absrow];
    GUI_CreateLabelBox(&o.labels[absrow], 0, y, 12, 1, &Display.Default, nullptr, nullptr, row.label);
    GUI_CreateTextSourcePlate(&o.values[absrow], 13, y, 9, 1, &Display.textsel, nullptr, row.select,
                              row.input, GUI_IntToData(row.data));
    return 1;
}

GuiObj *editor_getobj_cb(int relrow, int, void *)
{
    TrimEditorObjs &o = editor_objs();
    int row = GUI_ScrollableCurrentRow(&o.list.header) + relrow;
    return row >= 0 && row < EDITOR_ROWS ? &o.values[row].header : nullptr;
}

// Only the settings go back: the trim's position may have moved with its
// buttons while the editor was open.
void save_pressed(GuiObj *, const void *)
{
    const TrimEditorMem &m = editor_mem();
    Trim &trim = Model.trims[m.index < NUM_TRIMS ? m.index : 0];
    trim.src = m.edit.src;
    memcpy(trim.buttons, m.edit.buttons, sizeof trim.buttons);
    trim.step = m.edit.step;
    trim.sw = m.edit.sw;
    MIXER_RegisterTrimButtons();
    show_trim_page();
}

unsigned editor_keys(uint32_t buttons, uint8_t flags, void *)
{
    if (flags & BUTTON_RELEASE)
        return 1;
    if (!(buttons & BUTTON_Mask(BUT_EXIT)))
        return 0;
    show_trim_page();
    return 1;
}

void show_editor(unsigned trim)
{
    PAGE_SetModal(1);
    PAGE_RemoveAllObjects();
    TrimEditorMem &m = editor_mem();
    m.index = static_cast<uint8_t>(trim < NUM_TRIMS ? trim : 0);
    m.edit = Model.trims[m.index];
    PAGE_ShowHeader("Edit");
    PAGE_SetActionCB(editor_keys);
    TrimEditorObjs &o = editor_objs();
    GUI_CreateButtonPlateText(&o.save, 13, 0, 8, 1, &Display.Default, nullptr, save_pressed, "Save");
    GUI_CreateScrollable(&o.list, 0, 1, LCD_COLUMNS, LIST_LINES, 1, EDITOR_ROWS, editor_row_cb,
                         editor_getobj_cb, nullptr, nullptr);
    apply_enable_rules();
    GUI_SetSelected(&o.values[ROW_INPUT].header);
}

}  // namespace

void PAGE_TrimInit(int8_t)
{
    show_trim_page();
}

void PAGE_TrimEvent() {}

void PAGE_TrimExit()
{
    if (PAGE_GetModal())
        return;
    current_selected =
        static_cast<uint16_t>(GUI_ScrollableGetObjRowOffset(&page_objs().list.header, GUI_GetSelected()));
}
