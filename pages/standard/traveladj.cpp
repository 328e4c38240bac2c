// Travel adjust: each output channel's down and up travel (the negative and
// positive servo scales), the channel's limits widened to follow a travel
// beyond 150 %.
#include <cstring>

#include "config/display.h"
#include "display/lcd.h"
#include "pages/page_storage.h"
#include "pages/pages.h"
#include "pages/standard/common_standard.h"
#include "platform/printf.h"

namespace {

constexpr int32_t MAX_TRAVEL = 175;
constexpr uint8_t DEFAULT_LIMIT = 150;
constexpr unsigned SHOWN_ROWS = 11;

struct TravelRowObjs {
    guiTextSelect down;
    guiTextSelect up;
};

// One label for the column titles and one for the names of the channels in
// view: a label per row does not fit beside two selectors per row.
struct TravelObjs {
    guiLabel titles;
    guiLabel names;
    guiScrollable list;
    TravelRowObjs rows[SHOWN_ROWS];
};

// The list position of the last visit.
uint16_t &current_selected = PAGE_KeptPosition(PAGEID_TRAVELADJ);

uint8_t widened_limit(int32_t travel)
{
    return static_cast<uint8_t>(travel > DEFAULT_LIMIT ? travel : DEFAULT_LIMIT);
}

Limit &limit_of(const void *data)
{
    return Model.limits[GUI_DataToInt(data)];
}

const char *up_cb(GuiObj *, int8_t direction, void *data)
{
    Limit &l = limit_of(data);
    if (direction) {
        bool changed = false;
        int32_t scale = GUI_TextSelectHelper(l.servoscale, 1, MAX_TRAVEL, direction, 1, 5, &changed);
        if (changed) {
            // A down travel that followed the up travel keeps its value.
            if (l.servoscale_neg == 0)
                l.servoscale_neg = l.servoscale;
            l.servoscale = static_cast<uint8_t>(scale);
            l.max = widened_limit(scale);
        }
    }
    tfp_snprintf(tempstring, PAGE_ROW_TEXT, "+%d", l.servoscale);
    return tempstring;
}

const char *down_cb(GuiObj *, int8_t direction, void *data)
{
    Limit &l = limit_of(data);
    int32_t value = -(l.servoscale_neg ? l.servoscale_neg : l.servoscale);
    if (direction) {
        bool changed = false;
        value = GUI_TextSelectHelper(value, -MAX_TRAVEL, -1, direction, 1, 5, &changed);
        if (changed) {
            l.servoscale_neg = static_cast<uint8_t>(-value);
            l.min = widened_limit(-value);
        }
    }
    tfp_snprintf(tempstring, PAGE_ROW_TEXT, "%d", static_cast<int>(value));
    return tempstring;
}

unsigned row_count()
{
    return Model.num_channels < NUM_OUT_CHANNELS ? Model.num_channels : unsigned{NUM_OUT_CHANNELS};
}

// The names of the channels in view, one a line.
const char *names_cb(GuiObj *, const void *)
{
    TravelObjs &objs = PAGE_Objs<TravelObjs>();
    unsigned first = static_cast<unsigned>(GUI_ScrollableCurrentRow(&objs.list.header));
    // At most 11 names of at most 8 characters and their line breaks.
    static_assert(sizeof tempstring >= SHOWN_ROWS * PAGE_ROW_TEXT);
    size_t used = 0;
    tempstring[0] = '\0';
    for (unsigned c = first; c < row_count() && c < first + SHOWN_ROWS; c++) {
        char *line = tempstring + used;
        if (c != first)
            *line++ = '\n';
        STDMIX_ChannelName(line, PAGE_ROW_TEXT - 1, c);
        used = strlen(tempstring);
    }
    return tempstring;
}

int row_cb(int absrow, int relrow, int y, void *)
{
    if (absrow < 0 || static_cast<unsigned>(absrow) >= row_count() || relrow < 0 ||
        relrow >= static_cast<int>(SHOWN_ROWS))
        return 0;
    TravelObjs &objs = PAGE_Objs<TravelObjs>();
    TravelRowObjs &row = objs.rows[relrow];
    void *channel = GUI_IntToData(absrow);
    if (relrow == 0)
        GUI_Redraw(&objs.names);
    GUI_CreateTextSelectPlate(&row.down, 9, y, 5, 1, &Display.textsel, nullptr, down_cb, channel);
    GUI_CreateTextSelectPlate(&row.up, 17, y, 5, 1, &Display.textsel, nullptr, up_cb, channel);
    return 2;
}

GuiObj *row_obj_cb(int relrow, int col, void *)
{
    if (relrow < 0 || relrow >= static_cast<int>(SHOWN_ROWS))
        return nullptr;
    TravelRowObjs &row = PAGE_Objs<TravelObjs>().rows[relrow];
    return col == 0 ? &row.down.header : &row.up.header;
}

}  // namespace

void PAGE_TravelAdjInit(int8_t)
{
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader("");
    PAGE_SetActionCB(PAGE_ExitToMenuKeys);
    TravelObjs &objs = PAGE_Objs<TravelObjs>();
    // "Down" in column 10, "Up" in column 18.
    GUI_CreateLabelBox(&objs.titles, 10, 0, 0, 0, &Display.Default, nullptr, nullptr, "Down    Up");
    GUI_CreateLabelBox(&objs.names, 0, 1, 8, SHOWN_ROWS, &Display.Default, names_cb, nullptr, nullptr);
    GUI_CreateScrollable(&objs.list, 0, 1, LCD_COLUMNS, LCD_ROWS - 1, 1, static_cast<uint8_t>(row_count()),
                         row_cb, row_obj_cb, nullptr, nullptr);
    GUI_SetSelected(GUI_ShowScrollableRowOffset(&objs.list.header, current_selected));
}

void PAGE_TravelAdjExit()
{
    TravelObjs &objs = PAGE_Objs<TravelObjs>();
    current_selected =
        static_cast<uint16_t>(GUI_ScrollableGetObjRowOffset(&objs.list.header, GUI_GetSelected()));
}
