// Telemetry config: the model's six telemetry alarms, one row each: the
// watched value, the direction (">" or "<=") and the threshold, shown in
// the value's own units.
#include <algorithm>

#include "config/display.h"
#include "config/model.h"
#include "display/lcd.h"
#include "engine/music.h"
#include "gui/gui.h"
#include "pages/page_storage.h"
#include "pages/pages.h"
#include "pages/telem_pages.h"
#include "platform/printf.h"
#include "telemetry/telemetry.h"

namespace {

// Edits the alarms, each spread over three places in the model: the watched id in telem_alarm, one
// direction bit in telem_flags and the threshold in telem_alarm_th. Init first checks the
// telemetry state and shows just a message if that fails; otherwise the list builds its rows
// through row_cb, which hands each selector the alarm's index as data. The selector callbacks both
// change the model, when given a direction, and return the text to draw. Two helpers for threshold
// steps and messages are declared for use by other pages as well.
struct AlarmRowObjs {
    guiLabel index;
    guiTextSelect value;
    guiTextSelect direction;
    guiTextSelect threshold;
};

struct TelemconfigObjs {
    guiLabel message;
    guiScrollable list;
    AlarmRowObjs rows[NUM_TELEM_ALARMS];
};

// Each row has its own buffers, as the texts of all rows are on the screen together. The index
// label is given a pointer to its text, which therefore cannot be a local of row_cb.
struct TelemconfigMem {
    char message[48];
    char index_text[NUM_TELEM_ALARMS][4];
    char value_text[NUM_TELEM_ALARMS][TELEM_NAME_LEN];
    char threshold_text[NUM_TELEM_ALARMS][TELEM_STR_LEN];
};

static_assert(std::is_trivially_copyable_v<TelemconfigObjs> && std::is_trivially_copyable_v<TelemconfigMem>);

// Where each widget of an alarm row stands.
constexpr int INDEX_X = 0, INDEX_W = 2;
constexpr int VALUE_X = 3, VALUE_W = 7;
constexpr int DIRECTION_X = 12, DIRECTION_W = 3;
constexpr int THRESHOLD_X = 17, THRESHOLD_W = 6;
// The selector ends before column 17 + 6 = 23; the strict comparison keeps one more column free
// for the mark.
static_assert(THRESHOLD_X + THRESHOLD_W < LCD_COLUMNS, "the threshold's right mark stays on the screen");

constexpr int MESSAGE_X = 10, MESSAGE_Y = 5;

TelemconfigObjs &objs = PAGE_Objs<TelemconfigObjs>();
TelemconfigMem &mem = PAGE_Mem<TelemconfigMem>();

// The list position kept from one visit to the next.
uint16_t &current_selected = PAGE_KeptPosition(PAGEID_TELEMCFG);

unsigned alarm_of(const void *data)
{
    return static_cast<unsigned>(GUI_DataToInt(data));
}

// A set bit means "<=", a clear one ">"; bit 0 belongs to the first alarm.
bool is_below(unsigned alarm)
{
    return Model.telem_flags & (1u << alarm);
}

// The next watchable id from `id` in direction `dir`: ids whose maximum is 0
// take no alarm and are skipped; past the last id the search turns back.
unsigned step_source(unsigned id, int dir)
{
    // This is used as the last valid id, not as a count: the search may land on it.
    const int last = TELEMETRY_GetNumTelemSrc();
    int step = dir > 0 ? 1 : -1;
    int next = static_cast<int>(id) + step;
    if (next < 0 || next > last)
        return id;
    // Id 0 ends the search without a test of its maximum, as it stands for an alarm that watches
    // nothing.
    while (next > 0 && TELEMETRY_GetMaxValue(static_cast<unsigned>(next)) == 0) {
        next += step;
        // Turning back makes the search end. If 10 is the last id and 9 and 10 take no alarm, a
        // step up from 8 tries 9 and 10, turns, and comes back to 8.
        if (next > last) {
            step = -1;
            next = last;
        }
    }
    return static_cast<unsigned>(std::max(next, 0));
}

const char *value_cb(GuiObj *, int8_t dir, void *data)
{
    unsigned a = alarm_of(data);
    if (dir != 0) {
        unsigned next = step_source(Model.telem_alarm[a], dir);
        if (next != Model.telem_alarm[a]) {
            Model.telem_alarm[a] = static_cast<uint8_t>(next);
            // The threshold is drawn in the units of the watched value, so its text changes with
            // the id.
            GUI_Redraw(&objs.rows[a].threshold);
        }
    }
    return TELEMETRY_ShortName(mem.value_text[a], Model.telem_alarm[a]);
}

const char *direction_cb(GuiObj *, int8_t dir, void *data)
{
    unsigned a = alarm_of(data);
    if (dir != 0) {
        // Right goes towards ">" and Left towards "<=": the reverse of the
        // bit's own order.
        bool changed = false;
        int32_t below = GUI_TextSelectHelper(is_below(a), 0, 1, static_cast<int8_t>(-dir), 1, 1, &changed);
        if (changed) {
            Model.telem_flags =
                static_cast<uint8_t>(below ? Model.telem_flags | (1u << a) : Model.telem_flags & ~(1u << a));
            // Reset only when the direction really changed; pressing against the end of the range
            // leaves the alarm alone.
            TELEMETRY_ResetAlarm(a);
        }
    }
    return is_below(a) ? "<=" : ">";
}

void direction_press_cb(GuiObj *, void *data)
{
    // Relies on the alarm sounds being numbered in a row, in the order of the alarms.
    MUSIC_Play(static_cast<Music>(MUSIC_TELEMALARM1 + alarm_of(data)));
}

const char *threshold_cb(GuiObj *, int8_t dir, void *data)
{
    unsigned a = alarm_of(data);
    unsigned id = Model.telem_alarm[a];
    // With no watched value there is no range to step in, so the direction is ignored too.
    if (id == 0)
        return "----";
    int32_t &value = Model.telem_alarm_th[a];
    if (dir != 0) {
        TelemThresholdSteps steps = PAGE_TelemThresholdSteps(id, value, dir);
        value = GUI_TextSelectHelper(value, TELEMETRY_GetMinValue(id), TELEMETRY_GetMaxValue(id), dir,
                                     steps.small, steps.large, nullptr);
    }
    return TELEMETRY_GetValueStrByValue(mem.threshold_text[a], id, value);
}

int row_cb(int absrow, int, int y, void *)
{
    if (absrow < 0 || absrow >= NUM_TELEM_ALARMS)
        return 0;
    AlarmRowObjs &row = objs.rows[absrow];
    void *data = GUI_IntToData(absrow);
    tfp_snprintf(mem.index_text[absrow], sizeof mem.index_text[absrow], "%d", absrow + 1);
    GUI_CreateLabelBox(&row.index, INDEX_X, y, INDEX_W, 1, &Display.tiny, nullptr, nullptr,
                       mem.index_text[absrow]);
    GUI_CreateTextSelectPlate(&row.value, VALUE_X, y, VALUE_W, 1, &Display.textsel, nullptr, value_cb, data);
    GUI_CreateTextSelectPlate(&row.direction, DIRECTION_X, y, DIRECTION_W, 1, &Display.tiny,
                              direction_press_cb, direction_cb, data);
    GUI_CreateTextSelectPlate(&row.threshold, THRESHOLD_X, y, THRESHOLD_W, 1, &Display.textsel, nullptr,
                              threshold_cb, data);
    // The number of selectors in the row; getobj_cb finds them as columns 0 to 2.
    return 3;
}

GuiObj *getobj_cb(int relrow, int col, void *)
{
    // Every alarm row fits at once: the shown row is the alarm.
    if (relrow < 0 || relrow >= NUM_TELEM_ALARMS)
        return nullptr;
    AlarmRowObjs &row = objs.rows[relrow];
    switch (col) {
    case 0: return &row.value.header;
    case 1: return &row.direction.header;
    default: return &row.threshold.header;
    }
}

// Exit leaves on the press, and its release is taken as well; other buttons are reported as not
// handled.
unsigned telemconfig_keys(uint32_t buttons, uint8_t flags, void *)
{
    if (!(buttons & BUTTON_Mask(BUT_EXIT)))
        return 0;
    if (!(flags & BUTTON_RELEASE))
        PAGE_ChangeByID(PAGEID_MENU, -1);
    return 1;
}

}  // namespace

// Picks coarser steps for larger values. On a boundary the direction decides, so that stepping
// down retraces the way up: with a maximum of 10000 or more and a minimum below 50, 1000 goes up
// to 1010 but down to 999.
TelemThresholdSteps PAGE_TelemThresholdSteps(unsigned id, int32_t value, int dir)
{
    const int32_t min = TELEMETRY_GetMinValue(id), max = TELEMETRY_GetMaxValue(id);
    const bool up = dir > 0;
    TelemThresholdSteps steps = {1, 10};
    if (value > 1000 || (value == 1000 && up))
        steps = {10, 100};
    // Tested before the maximum, so such a value moves in fifties whatever its range or size.
    if (min >= 50)
        return {50, 500};
    // These values move in tens from the start, even below 1000.
    if (max < 10000 && max >= 1000)
        return {10, 100};
    if (max >= 10000 && (value > 10000 || (value == 10000 && up)))
        return {100, 1000};
    return steps;
}

void PAGE_ShowTelemetryMessage(guiLabel *label, int x, int y, const char *message)
{
    uint16_t w, h;
    LCD_GetStringDimensions(message, &w, &h);
    // The longest line ends on the last column at the latest.
    int fit = std::max(0, LCD_COLUMNS - static_cast<int>(w));
    // A text 20 columns wide on a 24-column screen starts at column 4 even if x is 10; one wider
    // than the screen starts at 0.
    GUI_CreateLabelBox(label, std::min(x, fit), y, 0, 0, &Display.Default, nullptr, nullptr, message);
}

void PAGE_TelemconfigInit(int8_t)
{
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_SetActionCB(telemconfig_keys);
    if (!PAGE_TelemStateCheck(mem.message, sizeof mem.message)) {
        PAGE_ShowTelemetryMessage(&objs.message, MESSAGE_X, MESSAGE_Y, mem.message);
        return;
    }
    PAGE_ShowHeader(PAGE_GetName(PAGEID_TELEMCFG));
    GUI_CreateScrollable(&objs.list, 0, 1, LCD_COLUMNS, LCD_ROWS - 1, 1, NUM_TELEM_ALARMS, row_cb, getobj_cb,
                         nullptr, nullptr);
    GUI_SetSelected(GUI_ShowScrollableRowOffset(&objs.list.header, current_selected));
}

void PAGE_TelemconfigEvent() {}

void PAGE_TelemconfigExit()
{
    // The list is not created when init stopped at the message; the kept position then stays as it
    // was.
    if (objs.list.header.flags & OBJ_USED)
        current_selected =
            static_cast<uint16_t>(GUI_ScrollableGetObjRowOffset(&objs.list.header, GUI_GetSelected()));
}
