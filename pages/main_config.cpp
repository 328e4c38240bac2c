/*
 * Builds the layout editor as one scrolling list: element rows grouped by kind, then the quick
 * page rows, then a row with the Load button. build() first maps rows to model slots in mem, and
 * the list's callbacks use that map to create the widgets of the rows on screen. The selectors'
 * text callbacks do the editing, writing each step straight into Model. Deleting an element shifts
 * the slots, so the page is then built again. The list position has to be saved before the storage
 * is cleared or another screen opens.
 */
#include "pages/main_config.h"

#include <algorithm>

#include "config/display.h"
#include "display/lcd.h"
#include "engine/inputs.h"
#include "pages/main_layout.h"
#include "pages/page_storage.h"
#include "pages/pages.h"
#include "pages/toggle_select.h"
#include "platform/printf.h"
#include "protocol/protocol.h"
#include "telemetry/telemetry.h"

// Both structs are reset by assigning a fresh value, which for trivially copyable types is a plain
// copy with nothing to destroy.
static_assert(std::is_trivially_copyable_v<MainLayoutObjs> && std::is_trivially_copyable_v<MainLayoutMem>);

namespace {

constexpr uint8_t SRC_DELETE = 255;       // the selector's "Delete" state
constexpr unsigned SRC_DELETE_MIN = 128;  // from here the selector shows "Delete"
constexpr int QUICK_ROWS = NUM_QUICKPAGES;
constexpr int MAX_BAR_SOURCE = NUM_CHANNELS;
constexpr int TELEMETRY_ON = 1;

// Element groups in the order of the list, with the names of their rows.
struct ElemGroup {
    unsigned kind;  // the first kind of the group
    const char *name;
};
constexpr ElemGroup groups[] = {
    {ELEM_SMALLBOX, "Box"},   {ELEM_TOGGLE, "Toggle"}, {ELEM_BAR, "Bar"},       {ELEM_VTRIM, "Trimbar"},
    {ELEM_MODELICO, nullptr}, {ELEM_BATTERY, nullptr}, {ELEM_TXPOWER, nullptr},
};

MainLayoutObjs &objs = PAGE_Objs<MainLayoutObjs>();
MainLayoutMem &mem = PAGE_Mem<MainLayoutMem>();

// The list position kept while the editor is left for another screen.
uint16_t &current_selected = PAGE_KeptPosition(PAGEID_MAINCFG);

void build();

// Numbers restart at 1 in each group and follow slot order: toggles in slots 0 and 3 become number
// 1 and 2. A slot falls into one group at most, so the entries cannot outgrow the arrays of
// NUM_LAYOUT_ELEMS.
void collect_elements()
{
    mem.count = 0;
    for (const ElemGroup &group : groups) {
        uint8_t number = 0;
        for (int slot = MAINPAGE_FindNextElem(group.kind, 0); slot >= 0;
             slot = MAINPAGE_FindNextElem(group.kind, slot + 1)) {
            mem.order[mem.count] = static_cast<uint8_t>(slot);
            mem.number[mem.count] = ++number;
            mem.count++;
        }
    }
}

const char *group_name(unsigned kind)
{
    // A big box finds "Box" through its group; groups without a name here use the name of the
    // kind.
    for (const ElemGroup &group : groups) {
        if (MAINPAGE_KindGroup(kind) == group.kind)
            return group.name ? group.name : GetElemName(kind);
    }
    return GetElemName(kind);
}

// A toggle's name button finds its text through the row that holds it.
const char *toggle_name_text(GuiObj *obj, const void *)
{
    // The button's data already holds the slot for toggle_pressed, so the row is found by
    // comparing addresses.
    for (MainLayoutRowObjs &row : objs.row) {
        if (&row.name.button.header == obj)
            return row.name_text;
    }
    return "";
}

// Stepping of a box source over the telemetry values the protocol has.
unsigned adjust_telemetry(unsigned value, int direction)
{
    if (value < BOX_FIRST_TELEMETRY || value > BOX_LAST_TELEMETRY)
        return value;
    // Without telemetry the whole range is jumped: down lands on the source just before it, up on
    // the first channel.
    if (PROTOCOL_GetTelemetryState() != TELEMETRY_ON)
        return direction < 0 ? BOX_FIRST_TELEMETRY - 1 : BOX_FIRST_CHANNEL;
    // With 5 telemetry values, last is BOX_FIRST_TELEMETRY + 4: coming down from the channels
    // stops there, going up past it continues at the first channel. With none, last lies just
    // before the range, so both directions still leave it.
    unsigned last = static_cast<unsigned>(TELEMETRY_GetNumTelemSrc()) + BOX_FIRST_TELEMETRY - 1;
    if (value > last)
        return direction > 0 ? BOX_FIRST_CHANNEL : last;
    return value;
}

// "Delete" lies one step below source 0. Each result is stored in the model at once, even the
// Delete mark, which removes nothing until the selector is pressed. Names are mostly built in the
// shared tempstring and last only until its next use.
const char *source_text(GuiObj *obj, int8_t direction, void *data)
{
    int slot = static_cast<int>(GUI_DataToInt(data));
    elem &e = Model.elements[slot];
    unsigned src = ELEM_SRC(e);
    if (src == 0 && direction < 0) {
        src = SRC_DELETE;
    } else if (src == SRC_DELETE && direction > 0) {
        src = 0;
        // This step is used up by leaving "Delete"; a direction still set would carry the source
        // on to 1 below.
        direction = 0;
    }
    if (src >= SRC_DELETE_MIN) {
        ELEM_SET_SRC(e, src);
        GUI_TextSelectEnablePress(obj, true);
        return "Delete";
    }
    GUI_TextSelectEnablePress(obj, false);
    const char *text = tempstring;
    bool changed = false;
    switch (ELEM_TYPE(e)) {
    case ELEM_TOGGLE:
        src = INPUT_SelectAbbrevSource(src, direction);
        text = INPUT_SourceNameAbbrevSwitch(tempstring, src);
        break;
    case ELEM_BAR:
        src = static_cast<unsigned>(
            GUI_TextSelectHelper(static_cast<int32_t>(src), 0, MAX_BAR_SOURCE, direction, 1, 1, nullptr));
        // Bar sources count channels from 1, so src 3 is named as SRC_FIRST_CHANNEL + 2, while 0
        // stays the empty source.
        text = INPUT_SourceName(tempstring, src ? src + SRC_FIRST_CHANNEL - 1 : 0);
        break;
    case ELEM_VTRIM:
    case ELEM_HTRIM:
        src = static_cast<unsigned>(
            GUI_TextSelectHelper(static_cast<int32_t>(src), 0, NUM_TRIMS, direction, 1, 1, nullptr));
        if (src)
            tfp_snprintf(tempstring, sizeof tempstring, "%s%d", "Trim", static_cast<int>(src));
        else
            text = "None";
        break;
    case ELEM_SMALLBOX:
    case ELEM_BIGBOX:
        src = static_cast<unsigned>(
            GUI_TextSelectHelper(static_cast<int32_t>(src), 0, BOX_LAST_CHANNEL, direction, 1, 1, &changed));
        // Only a real step is moved out of the unavailable telemetry values; mere drawing keeps a
        // stored source even if the protocol does not offer it now.
        if (changed && direction)
            src = adjust_telemetry(src, direction);
        text = GetBoxSource(tempstring, src, false);
        break;
    default: text = "None"; break;
    }
    ELEM_SET_SRC(e, src);
    return text;
}

void delete_pressed(GuiObj *, void *data)
{
    int slot = static_cast<int>(GUI_DataToInt(data));
    if (ELEM_SRC(Model.elements[slot]) < SRC_DELETE_MIN)
        return;
    // Must come before build(), which clears the list the position is read from.
    MAINCFG_SavePosition();
    int i = slot;
    // Closes the gap, because searches stop at the first unused slot. Deleting slot 1 of 4 moves 2
    // to 1 and 3 to 2, then empties 3. In a full table the loop ends on the last slot, which is
    // emptied too.
    for (; i + 1 < NUM_LAYOUT_ELEMS && ELEM_USED(Model.elements[i + 1]); i++)
        Model.elements[i] = Model.elements[i + 1];
    Model.elements[i] = elem{};
    // The existing rows carry slot numbers that the shift has made stale.
    build();
}

void toggle_pressed(GuiObj *obj, const void *data)
{
    MAINCFG_SavePosition();
    TGLICO_Select(obj, static_cast<unsigned>(static_cast<int>(GUI_DataToInt(data))));
}

const char *quickpage_text(GuiObj *, int8_t direction, void *data)
{
    int q = static_cast<int>(GUI_DataToInt(data));
    uint8_t &page = Model.pagecfg2_quickpage[q];
    int first = static_cast<int>(PAGE_GetStartPage()), last = static_cast<int>(PAGE_GetNumPages()) - 1;
    // The clamp only gives stepping a valid start; the model is not written unless a step
    // succeeds.
    int old = std::clamp<int>(page, first, last);
    int value = GUI_TextSelectHelper(old, first, last, direction, 1, 1, nullptr);
    if (value != old) {
        int step = value > old ? 1 : -1;
        // Passes over invalid pages in the direction of the step: from 4 upwards with 5 invalid,
        // the result is 6. If the search runs off either end, the stored page stays.
        while (value >= first && value <= last && !PAGE_IsValid(static_cast<unsigned>(value)))
            value += step;
        if (value >= first && value <= last)
            page = static_cast<uint8_t>(value);
    }
    return PAGE_GetName(page);
}

void load_pressed(GuiObj *, const void *)
{
    MAINCFG_SavePosition();
    PAGE_LoadLayoutInit();
}

int row_size_cb(int absrow, void *)
{
    // A quick page row needs two lines, its name above its selector.
    return absrow >= mem.count && absrow < mem.count + QUICK_ROWS ? 2 : 1;
}

// Fills the storage of the visible row relrow, which serves other list rows after scrolling, and
// returns how many of its widgets can be selected.
int row_cb(int absrow, int relrow, int y, void *)
{
    if (relrow < 0 || relrow >= MAINCFG_SHOWN_ROWS)
        return 0;
    MainLayoutRowObjs &row = objs.row[relrow];
    if (absrow < mem.count) {
        int slot = mem.order[absrow];
        unsigned kind = ELEM_TYPE(Model.elements[slot]);
        tfp_snprintf(row.name_text, sizeof row.name_text, "%s%d", group_name(kind), mem.number[absrow]);
        int selectable = 1;
        if (kind == ELEM_TOGGLE) {
            GUI_CreateButtonPlateText(&row.name.button, 1, y, 9, 1, &Display.Default, toggle_name_text,
                                      toggle_pressed, GUI_IntToData(slot));
            selectable = 2;
        } else {
            GUI_CreateLabelBox(&row.name.label, 1, y, 9, 1, &Display.Default, nullptr, nullptr,
                               row.name_text);
        }
        GUI_CreateTextSelectPlate(&row.value, 13, y, 9, 1, &Display.textsel, delete_pressed, source_text,
                                  GUI_IntToData(slot));
        // A Delete mark stays in the model while its row is scrolled away, so a row created again
        // must accept the press at once.
        GUI_TextSelectEnablePress(&row.value.header, ELEM_SRC(Model.elements[slot]) >= SRC_DELETE_MIN);
        return selectable;
    }
    if (absrow < mem.count + QUICK_ROWS) {
        int q = absrow - mem.count;
        tfp_snprintf(row.name_text, sizeof row.name_text, "%s %d", "Menu", q + 1);
        GUI_CreateLabelBox(&row.name.label, 2, y, 19, 1, &Display.Default, nullptr, nullptr, row.name_text);
        GUI_CreateTextSelectPlate(&row.value, 1, y + 1, 21, 1, &Display.textsel, nullptr, quickpage_text,
                                  GUI_IntToData(q));
        return 1;
    }
    GUI_CreateButtonPlateText(&row.name.button, 13, y, 9, 1, &Display.Default, nullptr, load_pressed, "Load");
    return 1;
}

// Has to match what row_cb created: reading the wrong member of the name union would return a
// widget that is not there.
GuiObj *getobj_cb(int relrow, int col, void *)
{
    if (relrow < 0 || relrow >= MAINCFG_SHOWN_ROWS)
        return nullptr;
    MainLayoutRowObjs &row = objs.row[relrow];
    int absrow = GUI_ScrollableCurrentRow(&objs.list.header) + relrow;
    if (absrow >= mem.count + QUICK_ROWS)
        return &row.name.button.header;
    bool has_button = absrow < mem.count && ELEM_TYPE(Model.elements[mem.order[absrow]]) == ELEM_TOGGLE;
    if (has_button && col == 0)
        return &row.name.button.header;
    return &row.value.header;
}

unsigned layout_keys(uint32_t buttons, uint8_t flags, void *)
{
    if (flags & BUTTON_RELEASE)
        return 1;
    if ((flags & BUTTON_PRESS) && (buttons & BUTTON_Mask(BUT_EXIT))) {
        // The argument -1 leaves the menu's state alone, so Exit returns to the menu shown before.
        PAGE_ChangeByID(PAGEID_MENU, -1);
        return 1;
    }
    return 0;
}

void build()
{
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(PAGE_GetName(PAGEID_MAINCFG));
    PAGE_SetActionCB(layout_keys);
    objs = MainLayoutObjs{};
    mem = MainLayoutMem{};
    // Comes before the list is created, as its length and its row callbacks depend on mem.
    collect_elements();
    GUI_CreateScrollable(&objs.list, 0, 1, LCD_COLUMNS, 11, 1,
                         static_cast<uint8_t>(mem.count + QUICK_ROWS + 1), row_cb, getobj_cb, row_size_cb,
                         nullptr);
    GUI_SetSelected(GUI_ShowScrollableRowOffset(&objs.list.header, current_selected));
}

}  // namespace

void MAINCFG_SavePosition()
{
    // Without a list in use there is no position to read, and the kept one stays.
    if (objs.list.header.flags & OBJ_USED)
        current_selected =
            static_cast<uint16_t>(GUI_ScrollableGetObjRowOffset(&objs.list.header, GUI_GetSelected()));
}

void PAGE_MainLayoutInit(int8_t)
{
    PAGE_SetModal(0);
    build();
}

void PAGE_MainLayoutEvent() {}

void PAGE_MainLayoutExit()
{
    MAINCFG_SavePosition();
}
