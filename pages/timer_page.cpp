// The "Timers" page: the model's four timers, one screen each. A timer's
// type decides which of its lines exist (a reset button for the permanent
// timer, a reset switch for the others, a start time for countdowns); a
// change of type rebuilds the page with the lines of the new type.
#include "config/display.h"
#include "config/model.h"
#include "display/lcd.h"
#include "engine/inputs.h"
#include "engine/mixer_standard.h"
#include "engine/timer.h"
#include "gui/gui.h"
#include "pages/page_storage.h"
#include "pages/pages.h"

namespace {

// Passed to the scrollable both as its height and as the height of one row, so one timer fills the
// list and scrolling moves from timer to timer.
constexpr int TIMER_LINES = 11;            // a timer's screen: the whole list
constexpr int LABEL_X = 0, LABEL_W = 10;   // columns 0..9
constexpr int VALUE_X = 11, VALUE_W = 11;  // columns 11..21
// 99 minutes in seconds. The limit fits the uint16_t the start time is stored in, and multiplied
// by 1000 it still fits an int32_t.
constexpr int32_t START_MAX_S = 5940;
constexpr uint32_t START_STEP_S = 5, START_LARGE_STEP_S = 30;

// The lines of one timer; only those its type shows are created.
enum TimerLine : uint8_t { LINE_TYPE, LINE_SOURCE, LINE_RESET, LINE_RESET_SW, LINE_START, LINE_COUNT };

// The reset line uses the button and the other lines the select, so a line's index alone tells
// which union member is in use.
struct TimerLineObjs {
    guiLabel label;
    union {
        guiTextSelect select;
        guiButton button;
    } value;
};

struct TimerObjs {
    guiScrollable list;
    TimerLineObjs lines[LINE_COUNT];
    // Packed without gaps, so an index here is a column for getobj_cb and not a TimerLine: for a
    // countdown in standard mode entry 2 is the start time, although LINE_START is 4.
    GuiObj *selectable[LINE_COUNT];  // the shown selectable objects, in order
    uint8_t selectable_count;
    char name[TIMER_NAME_SIZE];
    char reset_text[TIMER_STRING_SIZE];
    int32_t reset_shown;  // the permanent value the reset button shows
};

// The list position, kept between visits.
uint16_t &current_selected = PAGE_KeptPosition(PAGEID_TIMER);

TimerObjs &objs()
{
    return PAGE_Objs<TimerObjs>();
}

bool standard_mode()
{
    return Model.mixer_mode == MIXER_STANDARD;
}

bool is_countdown(uint32_t type)
{
    return type == TIMER_COUNTDOWN || type == TIMER_COUNTDOWN_PROP;
}

bool is_prop(uint32_t type)
{
    return type == TIMER_STOPWATCH_PROP || type == TIMER_COUNTDOWN_PROP;
}

// row_cb asks this while it creates the lines, so a change of type or mode takes effect on the
// screen only when the row is built again.
bool line_shown(TimerLine line, uint32_t type)
{
    switch (line) {
    case LINE_RESET: return type == TIMER_PERMANENT;
    case LINE_RESET_SW: return type != TIMER_PERMANENT && !standard_mode();
    case LINE_START: return is_countdown(type);
    default: return true;
    }
}

// Timer `t` of the model, carried as the callbacks' data.
Timer &timer_of(const void *data)
{
    intptr_t t = GUI_DataToInt(data);
    // An index outside 0..NUM_TIMERS-1 falls back to timer 0. index_of applies the same rule, so a
    // callback that uses both edits and resets the same timer.
    return Model.timer[t >= 0 && t < NUM_TIMERS ? t : 0];
}
unsigned index_of(const void *data)
{
    intptr_t t = GUI_DataToInt(data);
    return t >= 0 && t < NUM_TIMERS ? static_cast<unsigned>(t) : 0;
}

void build_page(int row_offset);

// Type

void change_type(unsigned t, uint32_t type)
{
    // The type must be stored before the rebuild, because row_cb reads it from the model to choose
    // the lines. The rebuild comes last since it removes the selector whose callback may still be
    // running. The offset holds the row in its high byte and the object within the row in its low
    // byte: timer 2 gives 512, row 2 and object 0, the type selector.
    Model.timer[t].type = type;
    TIMER_Reset(t);
    // The lines of the new type, with the type selector still selected.
    build_page(static_cast<int>(t) * 256);
}

const char *type_cb(GuiObj *, int8_t direction, void *data)
{
    Timer &timer = timer_of(data);
    if (direction != 0) {
        bool changed = false;
        int32_t type = GUI_TextSelectHelper(static_cast<int32_t>(timer.type), TIMER_STOPWATCH, TIMER_LAST - 1,
                                            direction, 1, 1, &changed);
        if (changed) {
            change_type(index_of(data), static_cast<uint32_t>(type));
            // The page has been rebuilt by now, so the call ends with an empty text instead of
            // going on for the old selector.
            return "";
        }
    }
    const char *name = TIMER_TypeName(timer.type);
    return name ? name : "";
}

void type_press_cb(GuiObj *, void *data)
{
    Timer &timer = timer_of(data);
    // A press steps forward through the types and wraps from the last one to TIMER_STOPWATCH,
    // while type_cb works within the range's two ends.
    change_type(index_of(data), timer.type + 1 < TIMER_LAST ? timer.type + 1 : TIMER_STOPWATCH);
}

// Sources

// In standard mode a timer runs on the throttle channel (inverted or not)
// or on nothing, which has no inverted form.
unsigned standard_source_step(unsigned src, int8_t direction)
{
    // Source 0 is none and the transmitter inputs take 1..NUM_TX_INPUTS, so channel index 2
    // becomes source NUM_TX_INPUTS + 3.
    unsigned throttle = mapped_std_channels.throttle + NUM_TX_INPUTS + 1;
    // The inversion flag survives a step up, but a step down returns plain 0 and drops it.
    unsigned inverted = src & SRC_INVERTED;
    if (direction > 0)
        return throttle | inverted;
    return direction < 0 ? 0 : src;
}

const char *source_text(GuiObj *obj, unsigned src)
{
    // Pressing inverts the source, so it is enabled only while there is one; the press callbacks
    // check the same condition again. The text lies in the shared tempstring and lasts until that
    // buffer is next written.
    GUI_TextSelectEnablePress(obj, INPUT_SourceNumber(src) != 0);
    return INPUT_SourceName(tempstring, src);
}

const char *source_cb(GuiObj *obj, int8_t direction, void *data)
{
    Timer &timer = timer_of(data);
    if (direction != 0) {
        uint8_t changed = 0;
        unsigned src = standard_mode() && Model.type == MODELTYPE_HELI
                           ? standard_source_step(timer.src, direction)
                           : INPUT_PlainNone(INPUT_SelectSource(timer.src, direction, &changed));
        // The result is compared with the stored source because standard_source_step does not
        // report through `changed`. The timer is reset only when the source really differs.
        if (src != timer.src) {
            timer.src = static_cast<uint8_t>(src);
            TIMER_Reset(index_of(data));
        }
    }
    return source_text(obj, timer.src);
}

void source_input_cb(GuiObj *, unsigned src, int32_t, void *data)
{
    Timer &timer = timer_of(data);
    // The throttle is the only source on offer in this mode, so moving another input must not
    // select it.
    if (standard_mode() && Model.type == MODELTYPE_HELI)
        return;
    uint8_t changed = 0;
    unsigned chosen = INPUT_SelectInput(timer.src, src, &changed);
    if (changed) {
        timer.src = static_cast<uint8_t>(chosen);
        TIMER_Reset(index_of(data));
    }
}

void source_press_cb(GuiObj *obj, void *data)
{
    Timer &timer = timer_of(data);
    // None must stay plain 0; toggling the flag on it would store an inverted nothing.
    if (!INPUT_SourceNumber(timer.src))
        return;
    timer.src ^= SRC_INVERTED;
    TIMER_Reset(index_of(data));
    GUI_Redraw(obj);
}

const char *reset_source_cb(GuiObj *obj, int8_t direction, void *data)
{
    Timer &timer = timer_of(data);
    if (direction != 0) {
        uint8_t changed = 0;
        // There is no standard mode case as in source_cb, because line_shown leaves this line out
        // in that mode.
        unsigned src = INPUT_PlainNone(INPUT_SelectSource(timer.resetsrc, direction, &changed));
        if (src != timer.resetsrc) {
            timer.resetsrc = static_cast<uint8_t>(src);
            TIMER_Reset(index_of(data));
        }
    }
    return source_text(obj, timer.resetsrc);
}

void reset_source_input_cb(GuiObj *, unsigned src, int32_t, void *data)
{
    Timer &timer = timer_of(data);
    uint8_t changed = 0;
    unsigned chosen = INPUT_SelectInput(timer.resetsrc, src, &changed);
    if (changed) {
        timer.resetsrc = static_cast<uint8_t>(chosen);
        TIMER_Reset(index_of(data));
    }
}

void reset_source_press_cb(GuiObj *obj, void *data)
{
    Timer &timer = timer_of(data);
    if (!INPUT_SourceNumber(timer.resetsrc))
        return;
    timer.resetsrc ^= SRC_INVERTED;
    TIMER_Reset(index_of(data));
    GUI_Redraw(obj);
}

// The permanent timer's reset button and the start time

const char *reset_text_cb(GuiObj *, const void *data)
{
    TimerObjs &o = objs();
    // Remembering the value at each drawing lets PAGE_TimerEvent redraw the button only after the
    // timer has moved on.
    o.reset_shown = TIMER_GetValue(index_of(data));
    return TIMER_SetString(o.reset_text, o.reset_shown);
}

void reset_press_cb(GuiObj *obj, const void *data)
{
    PAGE_ShowResetPermTimerDialog(obj, static_cast<int>(index_of(data)));
}

const char *start_cb(GuiObj *, int8_t direction, void *data)
{
    Timer &timer = timer_of(data);
    if (direction != 0) {
        bool changed = false;
        // The start time is kept in whole seconds from 0 to START_MAX_S, with 5 s as the normal
        // step and 30 s as the large one.
        int32_t start = GUI_TextSelectHelper(timer.timer, 0, START_MAX_S, direction, START_STEP_S,
                                             START_LARGE_STEP_S, &changed);
        if (changed) {
            timer.timer = static_cast<uint16_t>(start);
            TIMER_Reset(index_of(data));
        }
    }
    // The stored seconds become the milliseconds the formatter takes: 90 s is passed as 90000.
    return TIMER_SetString(tempstring, int32_t{timer.timer} * 1000);
}

// The list

const char *line_label(TimerLine line, const Timer &timer, unsigned t)
{
    switch (line) {
    // One name buffer is enough for the page, since a single timer is on the screen at a time.
    case LINE_TYPE: return TIMER_Name(objs().name, t);
    case LINE_SOURCE: return is_prop(timer.type) ? "Control" : "Switch";
    case LINE_RESET: return "Reset";
    case LINE_RESET_SW: return "Reset sw";
    default: return "Start";
    }
}

// Creates the value object of one line in its own slot. `data` carries the timer's index, from
// which the callbacks find their timer again through timer_of and index_of.
GuiObj *create_value(TimerLine line, TimerLineObjs &l, int y, void *data)
{
    const LabelDesc *desc = &Display.textsel;
    switch (line) {
    case LINE_TYPE:
        return GUI_CreateTextSelectPlate(&l.value.select, VALUE_X, y, VALUE_W, 1, desc, type_press_cb,
                                         type_cb, data);
    case LINE_SOURCE:
        return GUI_CreateTextSourcePlate(&l.value.select, VALUE_X, y, VALUE_W, 1, desc, source_press_cb,
                                         source_cb, source_input_cb, data);
    case LINE_RESET:
        return GUI_CreateButtonPlateText(&l.value.button, VALUE_X, y, VALUE_W, 1, &Display.Default,
                                         reset_text_cb, reset_press_cb, data);
    case LINE_RESET_SW:
        return GUI_CreateTextSourcePlate(&l.value.select, VALUE_X, y, VALUE_W, 1, desc, reset_source_press_cb,
                                         reset_source_cb, reset_source_input_cb, data);
    default:
        return GUI_CreateTextSelectPlate(&l.value.select, VALUE_X, y, VALUE_W, 1, desc, nullptr, start_cb,
                                         data);
    }
}

// A timer's screen: its shown lines one below the other, so that in
// standard mode "Start" takes the reset switch's line. Returns the number
// of selectable objects actually made.
int row_cb(int absrow, int relrow, int y, void *)
{
    // A row is as high as the list, so the row at relative position 0 is the only one to build.
    if (absrow < 0 || absrow >= NUM_TIMERS || relrow != 0)
        return 0;
    TimerObjs &o = objs();
    const unsigned t = static_cast<unsigned>(absrow);
    const Timer &timer = Model.timer[t];
    void *data = GUI_IntToData(absrow);
    // Timers differ in their number of lines, so the count starts again for each timer scrolled
    // to.
    o.selectable_count = 0;
    int line_y = y;
    for (int i = 0; i < LINE_COUNT; i++) {
        auto line = static_cast<TimerLine>(i);
        if (!line_shown(line, timer.type))
            continue;
        // Storage goes by line and screen position by line_y. PAGE_TimerEvent can thus find the
        // reset button at lines[LINE_RESET] wherever it is drawn.
        TimerLineObjs &l = o.lines[i];
        GUI_CreateLabelBox(&l.label, LABEL_X, line_y, LABEL_W, 1, &Display.Default, nullptr, nullptr,
                           line_label(line, timer, t));
        // A countdown outside standard mode gets four objects, with "Start" at y + 3; in standard
        // mode it gets three, with "Start" at y + 2.
        o.selectable[o.selectable_count++] = create_value(line, l, line_y, data);
        line_y++;
    }
    return o.selectable_count;
}

GuiObj *getobj_cb(int relrow, int col, void *)
{
    TimerObjs &o = objs();
    // Columns at or past the count are refused, because entries there may be left over from a
    // timer with more lines.
    if (relrow != 0 || col < 0 || col >= o.selectable_count)
        return nullptr;
    return o.selectable[col];
}

void build_page(int row_offset)
{
    PAGE_SetModal(0);
    // The old objects must go before the new ones are made, since both use the same page storage.
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(PAGE_GetName(PAGEID_TIMER));
    PAGE_SetActionCB(PAGE_ExitToMenuKeys);
    TimerObjs &o = objs();
    GUI_CreateScrollable(&o.list, 0, 1, LCD_COLUMNS, TIMER_LINES, TIMER_LINES, NUM_TIMERS, row_cb, getobj_cb,
                         nullptr, nullptr);
    GUI_SetSelected(GUI_ShowScrollableRowOffset(&o.list.header, row_offset));
}

}  // namespace

void PAGE_TimerInit(int8_t)
{
    build_page(current_selected);
}

// The permanent timer counts on while the page is shown.
void PAGE_TimerEvent()
{
    TimerObjs &o = objs();
    unsigned t = static_cast<unsigned>(GUI_ScrollableCurrentRow(&o.list.header));
    // The type is tested before the button is used, because for other types the button was not
    // created. A negative row turns into a huge unsigned number and fails the range test. The
    // redraw runs reset_text_cb, which updates reset_shown and so ends the difference.
    if (t < NUM_TIMERS && Model.timer[t].type == TIMER_PERMANENT && TIMER_GetValue(t) != o.reset_shown)
        GUI_Redraw(&o.lines[LINE_RESET].value.button);
}

void PAGE_TimerExit()
{
    // Stores the same row and object offset that build_page takes, so the next visit selects the
    // same line. The list and the selection must still exist at this point.
    current_selected =
        static_cast<uint16_t>(GUI_ScrollableGetObjRowOffset(&objs().list.header, GUI_GetSelected()));
}
