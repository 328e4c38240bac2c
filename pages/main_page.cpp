/*
 * Shows the model's layout elements and redraws one only when what it displays has changed.
 * PAGE_MainInit creates a widget per slot and notes its value in mem.value; PAGE_MainEvent reads
 * the sources again, compares them with those values and asks for redraws. Most drawing callbacks
 * take the noted value instead of the source, so it must be stored before the redraw is requested.
 * The battery has its own slower cycle, and the key handler passes on what it does not use to the
 * quick pages and then the trims.
 */
#include "pages/main_page.h"

#include <algorithm>

#include "config/display.h"
#include "config/tx.h"
#include "engine/inputs.h"
#include "engine/mixer.h"
#include "engine/timer.h"
#include "pages/main_layout.h"
#include "pages/page_storage.h"
#include "pages/pages.h"
#include "pages/toggle_select.h"
#include "platform/clock.h"
#include "platform/printf.h"
#include "platform/stubs.h"
#include "telemetry/telemetry.h"

static_assert(std::is_trivially_copyable_v<MainPageObjs> && std::is_trivially_copyable_v<MainPageMem>);

namespace {

constexpr uint32_t BATTERY_SCAN_MSEC = 2000;
constexpr uint32_t BATTERY_NO_READING_MV = 1000;  // at or below: "-.--V"
constexpr unsigned BAR_CHANNEL_FLAGS = APPLY_SAFETY;
constexpr unsigned BOX_CHANNEL_FLAGS = APPLY_SAFETY | APPLY_SCALAR;
constexpr int32_t CHANNEL_MAX = 10000;
constexpr int32_t NO_ICON = -1;       // a toggle's remembered icon while it is hidden
constexpr int32_t NEG_BOX_WIDTH = 7;  // the marker and "-MM:SS"

MainPageObjs &objs = PAGE_Objs<MainPageObjs>();
MainPageMem &mem = PAGE_Mem<MainPageMem>();

bool is_timer(unsigned src)
{
    return src >= BOX_FIRST_TIMER && src < BOX_FIRST_TELEMETRY;
}
bool is_telemetry(unsigned src)
{
    return src >= BOX_FIRST_TELEMETRY && src <= BOX_LAST_TELEMETRY;
}
bool is_channel(unsigned src)
{
    return src >= BOX_FIRST_CHANNEL && src <= BOX_LAST_CHANNEL;
}

// Gives the number that refresh_box compares. Channels are reduced to whole percent, 5050 becoming
// 50, so changes too small to show cause no redraw.
int32_t box_value(unsigned src)
{
    if (is_timer(src))
        return TIMER_GetValue(src - BOX_FIRST_TIMER);
    if (is_telemetry(src))
        return TELEMETRY_GetValue(src - BOX_FIRST_TELEMETRY + 1);
    if (is_channel(src))
        return MIXER_GetChannel(src - BOX_FIRST_CHANNEL, BOX_CHANNEL_FLAGS) / 100;
    return 0;
}

// Timers and channels are printed from the noted value, telemetry from its current one, because
// its formatting belongs to the telemetry code.
const char *box_text(GuiObj *, const void *data)
{
    intptr_t slot = GUI_DataToInt(data);
    unsigned src = ELEM_SRC(Model.elements[slot]);
    if (is_timer(src))
        return TIMER_SetString(tempstring, mem.value[slot]);
    if (is_telemetry(src))
        return TELEMETRY_GetValueStr(tempstring, src - BOX_FIRST_TELEMETRY + 1);
    tfp_snprintf(tempstring, sizeof tempstring, "%3d%%", static_cast<int>(mem.value[slot]));
    return tempstring;
}

const LabelDesc *box_desc(unsigned kind, bool negative)
{
    if (kind == ELEM_BIGBOX)
        return negative ? &Display.bigboxneg : &Display.bigbox;
    return negative ? &Display.smallboxneg : &Display.smallbox;
}

int32_t bar_value(void *data)
{
    return mem.value[GUI_DataToInt(data)];
}

int32_t trim_value(void *data)
{
    // Brings trim steps to the scale of the bar, which runs to CHANNEL_MAX: a trim of 25 is drawn
    // as 2500 of 10000.
    return mem.value[GUI_DataToInt(data)] * 100;
}

int32_t read_channel(unsigned src)
{
    // Sources count from 1 and channels from 0; source 0 or one beyond the last channel reads as
    // 0.
    return src >= 1 && src <= NUM_CHANNELS ? MIXER_GetChannel(src - 1, BAR_CHANNEL_FLAGS) : 0;
}

int32_t read_trim(unsigned src)
{
    // The range is checked before the pointer for the trim is fetched and read.
    return src >= 1 && src <= NUM_TRIMS ? *MIXER_GetTrim(src - 1) : 0;
}

const char *battery_text(GuiObj *, const void *)
{
    if (mem.battery_mv <= BATTERY_NO_READING_MV)
        return "-.--V";
    // Cuts to hundredths without rounding: 4987 mV gives 4 and 987 / 10 = 98, shown as " 4.98V".
    tfp_snprintf(tempstring, sizeof tempstring, "%2d.%02dV", static_cast<int>(mem.battery_mv / 1000),
                 static_cast<int>(mem.battery_mv % 1000 / 10));
    return tempstring;
}

const char *txpower_text(GuiObj *, const void *)
{
    // A power beyond the table shows its last entry instead of reading past the end.
    return RADIO_TX_POWER_VAL[Model.tx_power < NUM_TX_POWERS ? Model.tx_power : NUM_TX_POWERS - 1];
}

// The icon a toggle shows now, or NO_ICON.
int32_t toggle_icon(const elem &e)
{
    unsigned src = INPUT_SourceNumber(ELEM_SRC(e));
    if (src == 0 || src > SRC_LAST)
        return NO_ICON;
    volatile int32_t *raw = MIXER_GetInputs();
    // Sources outside the switch range have two states: extra[1] is the icon for a value above 0,
    // extra[0] for the rest. An entry of 0 means no icon.
    if (src < INP_HOLD0 || src > INP_LAST) {
        unsigned position = raw[src] > 0 ? 1 : 0;
        return e.extra[position] ? e.extra[position] : NO_ICON;
    }
    // Only the switch's own positions: the sources after them are another
    // switch's.
    int positions = std::min(INPUT_NumSwitchPos(src), TGLICO_MAX_POSITIONS);
    // A switch has one input per position, counted from src. With src + 2 active, extra[2] is
    // shown; if that entry is 0, the search goes on and normally ends with no icon.
    for (int j = 0; j < positions; j++) {
        if (e.extra[j] && src + j <= INP_LAST && raw[src + j] > 0)
            return e.extra[j];
    }
    return NO_ICON;
}

// Creates the widget for one slot, whose location the caller has already checked. Boxes, bars and
// trims without a source return early and leave created at 0, so the refresh code never touches
// their unused storage.
void create_element(int slot, const elem &e)
{
    int32_t x, y, w, h;
    GetWidgetLoc(e, &x, &y, &w, &h);
    unsigned src = ELEM_SRC(e);
    MainPageElemObj &obj = objs.elem[slot];
    switch (ELEM_TYPE(e)) {
    case ELEM_SMALLBOX:
    case ELEM_BIGBOX:
        if (!src)
            return;
        // Noted before the label is created, since the sign of a timer picks the style.
        mem.value[slot] = box_value(src);
        // The "neg" styles put the marker before the text: boxes that can
        // take them get one more cell, so that their erase covers it.
        if (is_timer(src) || is_telemetry(src))
            w = std::max(w, NEG_BOX_WIDTH);
        GUI_CreateLabelBox(&obj.label, x, y, w, h,
                           box_desc(ELEM_TYPE(e), is_timer(src) && mem.value[slot] < 0), box_text, nullptr,
                           GUI_IntToData(slot));
        break;
    case ELEM_TOGGLE:
        // The toggle starts hidden with NO_ICON noted, so the first refresh_toggle sees any icon
        // as a change and shows it. The icon passed as data here is replaced before that.
        mem.value[slot] = NO_ICON;
        GUI_CreateLabelBox(&obj.label, x, y, 2, 2, &Display.Default, TGLICO_font_cb, nullptr,
                           GUI_IntToData(e.extra[0]));
        GUI_SetHidden(&obj.label.header, true);
        break;
    case ELEM_BAR:
        if (!src)
            return;
        mem.value[slot] = read_channel(src);
        GUI_CreateBarGraph(&obj.bar, x, y, w, h, -CHANNEL_MAX, CHANNEL_MAX, BAR_VERTICAL, bar_value,
                           GUI_IntToData(slot));
        break;
    case ELEM_VTRIM:
    case ELEM_HTRIM:
        if (!src)
            return;
        mem.value[slot] = read_trim(src);
        GUI_CreateBarGraph(&obj.bar, x, y, w, h, -CHANNEL_MAX, CHANNEL_MAX,
                           ELEM_TYPE(e) == ELEM_VTRIM ? TRIM_VERTICAL : TRIM_INVHORIZONTAL, trim_value,
                           GUI_IntToData(slot));
        break;
    case ELEM_MODELICO:
        GUI_CreateImageOffset(&obj.image, x, y, w, h, 0, 0, CONFIG_GetCurrentIcon(), nullptr, nullptr);
        break;
    case ELEM_BATTERY:
        GUI_CreateLabelBox(&obj.label, x, y, w, h, &Display.micro, battery_text, nullptr, nullptr);
        break;
    case ELEM_TXPOWER:
        GUI_CreateLabelBox(&obj.label, x, y, w, h, &Display.micro, txpower_text, nullptr, nullptr);
        break;
    default: return;
    }
    // Reached only when a widget was created above.
    mem.created[slot] = 1;
}

void refresh_box(int slot, const elem &e)
{
    unsigned src = ELEM_SRC(e);
    guiLabel *label = &objs.elem[slot].label;
    int32_t value = box_value(src);
    if (is_timer(src)) {
        bool negative = value < 0;
        // The sign is checked apart from the seconds: going from 300 to -200 gives 0 for both
        // after the division, yet the style must change.
        if (negative != (mem.value[slot] < 0)) {
            GUI_SetLabelDesc(&label->header, box_desc(ELEM_TYPE(e), negative));
            mem.value[slot] = value;
            // The text callback prints mem.value, so the new value is stored first.
            GUI_Redraw(label);
        } else if (value / 1000 != mem.value[slot] / 1000) {
            // Timers are redrawn once per 1000 units: 61200 and 61900 both give 61, and the label
            // is left alone.
            mem.value[slot] = value;
            GUI_Redraw(label);
        }
    } else if (is_telemetry(src)) {
        unsigned id = src - BOX_FIRST_TELEMETRY + 1;
        // During an alarm, or when no telemetry is updated, the box takes the "neg" style and the
        // noted value is left as it was.
        if (TELEMETRY_HasAlarm(id) || !TELEMETRY_IsUpdated(TELEM_UPDATE_ANY)) {
            GUI_SetLabelDesc(&label->header, box_desc(ELEM_TYPE(e), true));
        } else if (value != mem.value[slot]) {
            GUI_SetLabelDesc(&label->header, box_desc(ELEM_TYPE(e), false));
            mem.value[slot] = value;
            GUI_Redraw(label);
        }
    } else if (value != mem.value[slot]) {
        mem.value[slot] = value;
        GUI_Redraw(label);
    }
}

void refresh_toggle(int slot, const elem &e)
{
    int32_t icon = toggle_icon(e);
    if (icon == mem.value[slot])
        return;
    // Only on a change of icon: hiding erases the old one, showing draws
    // the new one.
    guiLabel *label = &objs.elem[slot].label;
    mem.value[slot] = icon;
    GUI_SetHidden(&label->header, true);
    if (icon != NO_ICON) {
        // The label's data is the icon that gets drawn, so it is changed while the label is
        // hidden, after the old icon is erased.
        label->data = GUI_IntToData(icon);
        GUI_SetHidden(&label->header, false);
    }
}

// Every 2 s: reads the battery. Returns what the battery labels must do.
enum : unsigned { BATTERY_REDRAW = 1, BATTERY_ALARM = 2 };
unsigned check_voltage()
{
    uint32_t now = CLOCK_getms();
    // The signed difference stays right when the millisecond counter wraps: now 5 and next_scan
    // 0xFFFFFFF0 give 21, which is due.
    if (static_cast<int32_t>(now - mem.next_scan) < 0)
        return 0;
    mem.next_scan = now + BATTERY_SCAN_MSEC;
    uint32_t mv = PWR_ReadVoltage();
    // The alarm is tested at every scan, even when the shown voltage stays the same.
    unsigned result = mv < Transmitter.batt_alarm ? unsigned{BATTERY_ALARM} : 0u;
    // A reading one step above the shown one is taken as noise.
    uint32_t shown = mem.battery_mv / 10, reading = mv / 10;
    // Compared in steps of 10 mV against the shown voltage, not the previous reading. With 4.98 V
    // shown, 4.99 is ignored, while 4.97 and 5.00 are taken, so a slow rise still gets through.
    if (reading != shown && reading != shown + 1) {
        mem.battery_mv = mv;
        result |= BATTERY_REDRAW;
    }
    return result;
}

void refresh_battery(unsigned what)
{
    for (int slot = 0; slot < NUM_LAYOUT_ELEMS; slot++) {
        // The created mark is tested first, as only then does the slot's storage hold a label.
        if (!mem.created[slot] || ELEM_TYPE(Model.elements[slot]) != ELEM_BATTERY)
            continue;
        guiLabel *label = &objs.elem[slot].label;
        // Once in alarm the label stays inverted while the page is shown.
        if ((what & BATTERY_ALARM) && label->desc.style != LABEL_INVERTED) {
            // Changes this label's own copy of the style, not the shared Display.micro.
            label->desc.style = LABEL_INVERTED;
            GUI_Redraw(label);
        }
        if (what & BATTERY_REDRAW)
            GUI_Redraw(label);
    }
}

// The first three cases need flags to be exactly BUTTON_PRESS, so releases and long presses fall
// through to the quick pages. Trims get a key only if no quick page took it. Each event is
// reported as handled.
unsigned main_keys(uint32_t buttons, uint8_t flags, void *)
{
    if (flags == BUTTON_PRESS && (buttons & BUTTON_Mask(BUT_ENTER))) {
        // Argument 0 selects the main menu rather than the one shown last.
        PAGE_ChangeByID(PAGEID_MENU, 0);
    } else if (flags == BUTTON_PRESS && (buttons & BUTTON_Mask(BUT_RIGHT))) {
        for (unsigned t = 0; t < NUM_TIMERS; t++)
            TIMER_StartStop(t);
    } else if (flags == BUTTON_PRESS && (buttons & BUTTON_Mask(BUT_LEFT))) {
        for (unsigned t = 0; t < NUM_TIMERS; t++)
            TIMER_Reset(t);
    } else if (!PAGE_QuickPage(buttons, flags)) {
        MIXER_UpdateTrim(buttons, flags);
    }
    return 1;
}

}  // namespace

void PAGE_MainInit(int8_t)
{
    // Clearing mem also resets the created marks, which create_element sets again for this layout.
    mem = MainPageMem{};
    objs = MainPageObjs{};
    PAGE_SetModal(0);
    PAGE_SetActionCB(main_keys);
    PAGE_RemoveAllObjects();
    mem.next_scan = CLOCK_getms() + BATTERY_SCAN_MSEC;
    GUI_CreateLabelBox(&objs.name, 0, 0, 0, 0, &Display.small, nullptr, nullptr, Model.name);
    for (int slot = 0; slot < NUM_LAYOUT_ELEMS; slot++) {
        int32_t x, y, w, h;
        // The first empty slot or unknown kind ends the layout; PAGE_MainEvent stops at the same
        // place.
        if (!GetWidgetLoc(Model.elements[slot], &x, &y, &w, &h))
            break;
        create_element(slot, Model.elements[slot]);
    }
    // The first voltage is read here without an alarm check, so the alarm style appears at the
    // first scan at the earliest.
    mem.battery_mv = PWR_ReadVoltage();
}

void PAGE_MainEvent()
{
    // Nothing is refreshed while a modal screen is up. The noted values stay, so later changes are
    // still found once it closes.
    if (PAGE_GetModal())
        return;
    for (int slot = 0; slot < NUM_LAYOUT_ELEMS; slot++) {
        const elem &e = Model.elements[slot];
        int32_t x, y, w, h;
        // Also guards the switch below, which runs only for known kinds.
        if (!GetWidgetLoc(e, &x, &y, &w, &h))
            break;
        if (!mem.created[slot])
            continue;
        unsigned src = ELEM_SRC(e);
        switch (ELEM_TYPE(e)) {
        case ELEM_SMALLBOX:
        case ELEM_BIGBOX: refresh_box(slot, e); break;
        case ELEM_TOGGLE: refresh_toggle(slot, e); break;
        case ELEM_BAR: {
            int32_t value = read_channel(src);
            if (value != mem.value[slot]) {
                mem.value[slot] = value;
                GUI_Redraw(&objs.elem[slot].bar);
            }
            break;
        }
        case ELEM_VTRIM:
        case ELEM_HTRIM: {
            int32_t value = read_trim(src);
            if (value != mem.value[slot]) {
                mem.value[slot] = value;
                GUI_Redraw(&objs.elem[slot].bar);
            }
            break;
        }
        default: break;
        }
    }
    // Runs after the elements on each call; check_voltage returns 0 until its interval has passed.
    if (unsigned what = check_voltage())
        refresh_battery(what);
}

void PAGE_MainExit() {}
