// The limits editor of an output channel: reverse, fail-safe, safety,
// end points, servo scales, subtrim and speed as rows over a copy of the
// channel's limit. Every change is applied at the next page event, so the
// model follows the edit; "Revert" puts back the limit as it was opened.
#include <cstdlib>

#include "config/display.h"
#include "display/lcd.h"
#include "engine/mixer.h"
#include "gui/gui.h"
#include "pages/mixer_page.h"
#include "pages/page_rows.h"
#include "pages/page_storage.h"
#include "pages/pages.h"
#include "platform/printf.h"

namespace {

// Must match the number of entries in limit_rows; the assertion after the table checks it. It also
// sizes the widget array.
constexpr int ROW_COUNT = 10;
// This index and ROW_SCALE_NEG are positions in limit_rows, counted from 0. Moving a row in the
// table means changing them too, which the size assertion cannot notice.
constexpr int ROW_SAFE_VAL = 3;
constexpr int ROW_SCALE_NEG = 6;
constexpr int32_t FAILSAFE_OFF = -126;  // below the range: the fail-safe is off

// An entry of shown whose row pointer is null has no widgets at the moment, so it is tested before
// a refresh or redraw from another row.
struct LimitObjs {
    guiLabel name;
    guiButton revert;
    PageRowList list;
    PageRowObjs shown[ROW_COUNT];
};

MixerPageMem &mem = PAGE_Mem<MixerPageMem>();
LimitObjs &objs = PAGE_Objs<LimitObjs>();

// The row list passes the record as an untyped pointer. It is the &mem.limit given to
// PAGE_CreateRowList(), so the cast holds only for rows of this table.
Limit &limit_of(void *record)
{
    return *static_cast<Limit *>(record);
}
const Limit &limit_of(const void *record)
{
    return *static_cast<const Limit *>(record);
}

// Safe Val can be neither changed nor selected without a safety switch.
void refresh_safe_val()
{
    PageRowObjs &row = objs.shown[ROW_SAFE_VAL];
    if (!row.row)
        return;
    PAGE_RowRefresh(&row);
    // The source number is tested rather than the raw byte, because safetysw also carries the
    // SRC_INVERTED bit.
    GUI_SetSelectable(PAGE_RowObj(&row), INPUT_SourceNumber(mem.limit.safetysw) != 0);
}

// Only raises the flag. PAGE_MixerEvent() then hands the whole limit to the mixer, so several
// steps between two events cost one update.
void mark_changed(void *, int32_t)
{
    mem.changed = 1;
}

void redraw_row(int index)
{
    if (objs.shown[index].row)
        GUI_Redraw(PAGE_RowObj(&objs.shown[index]));
}

// Reverse
int32_t get_reverse(const void *record)
{
    return (limit_of(record).flags & CH_REVERSE) ? 1 : 0;
}
void set_reverse(void *record, int32_t on)
{
    Limit &l = limit_of(record);
    l.flags = static_cast<uint8_t>(on ? l.flags | CH_REVERSE : l.flags & ~CH_REVERSE);
}
// The title's "!" follows: the page event applies the change before the
// screen refresh draws it.
void reverse_changed(void *, int32_t)
{
    mem.changed = 1;
    GUI_Redraw(&objs.name);
}
const char *reverse_text(char *, int32_t on)
{
    return on ? "Reversed" : "Normal";
}
// A press flips the bit through the same get and set pair the selector uses, then redraws the
// selector itself, since the value changed outside its own stepping.
void toggle_reverse(GuiObj *obj, void *record)
{
    set_reverse(record, !get_reverse(record));
    reverse_changed(record, 0);
    GUI_Redraw(GUI_Record<guiTextSelect>(obj));
}

// Fail-safe
bool failsafe_on(const void *record)
{
    return limit_of(record).flags & CH_FAILSAFE_EN;
}
// When the fail-safe is off, the stored value is hidden behind a marker that failsafe_text() shows
// as "Off". The value itself stays in the limit and returns when the fail-safe is switched on
// again.
int32_t get_failsafe(const void *record)
{
    return failsafe_on(record) ? limit_of(record).failsafe : FAILSAFE_OFF;
}
void set_failsafe(void *record, int32_t value)
{
    limit_of(record).failsafe = static_cast<int8_t>(value);
}
const char *failsafe_text(char *buffer, int32_t value)
{
    if (value == FAILSAFE_OFF)
        return "Off";
    tfp_snprintf(buffer, PAGE_ROW_TEXT, "%d", static_cast<int>(value));
    return buffer;
}
// Flips the enable bit alone and refreshes row 1, Fail-safe, because failsafe_on() decides whether
// that row is enabled.
void toggle_failsafe(GuiObj *, void *record)
{
    limit_of(record).flags ^= CH_FAILSAFE_EN;
    mem.changed = 1;
    PAGE_RowRefresh(&objs.shown[1]);
}

// Safety
int32_t get_safety(const void *record)
{
    return limit_of(record).safetysw;
}
void set_safety(void *record, int32_t src)
{
    Limit &l = limit_of(record);
    l.safetysw = static_cast<uint8_t>(src);
    // Without a switch the safety value has no use, so it goes back to 0 and a switch chosen later
    // starts from there.
    if (!INPUT_SourceNumber(l.safetysw))
        l.safetyval = 0;
}
int32_t step_source(int32_t src, int8_t direction)
{
    return static_cast<int32_t>(INPUT_SelectSource(static_cast<unsigned>(src), direction, nullptr));
}
const char *source_text(char *buffer, int32_t src)
{
    return INPUT_SourceName(buffer, static_cast<unsigned>(src));
}
// The choice of switch decides whether Safe Val can be used, so that row is refreshed together
// with this one.
void safety_changed(void *, int32_t)
{
    mem.changed = 1;
    refresh_safe_val();
}
void toggle_safety_inverted(GuiObj *obj, void *record)
{
    Limit &l = limit_of(record);
    // With no switch chosen there is nothing to invert, and the bit must not be set on an empty
    // source.
    if (!INPUT_SourceNumber(l.safetysw))
        return;
    l.safetysw ^= SRC_INVERTED;
    mem.changed = 1;
    GUI_Redraw(GUI_Record<guiTextSelect>(obj));
}
bool has_safety(const void *record)
{
    return INPUT_SourceNumber(limit_of(record).safetysw) != 0;
}

// Min Limit, shown as the negative end point
int32_t get_min(const void *record)
{
    // The field holds the size of the negative end point without its sign. A stored 100 shows as
    // -100, and stepping to -105 stores 105. The row's range of -250 to 0 keeps the result within
    // a byte.
    return -limit_of(record).min;
}
void set_min(void *record, int32_t value)
{
    limit_of(record).min = static_cast<uint8_t>(-value);
}

// Scale-: 0 is "as the positive scale"
int32_t get_scale_neg(const void *record)
{
    const Limit &l = limit_of(record);
    return l.servoscale_neg ? l.servoscale_neg : l.servoscale;
}
void set_scale_neg(void *record, int32_t value)
{
    Limit &l = limit_of(record);
    // A value equal to the positive scale is stored as 0, which joins the two. With Scale+ at 100,
    // setting Scale- to 100 stores 0, and raising Scale+ to 110 then shows 110 in both rows. This
    // is why both rows start at 1.
    l.servoscale_neg = static_cast<uint8_t>(value == l.servoscale ? 0 : value);
}
// Scale- may be showing the positive scale, so it has to be redrawn when Scale+ changes.
void scale_changed(void *, int32_t)
{
    mem.changed = 1;
    redraw_row(ROW_SCALE_NEG);
}

const char *subtrim_text(char *buffer, int32_t tenths)
{
    // The sign is printed separately because integer division loses it for small values: -5 / 10
    // is 0, yet the text has to read "-0.5".
    int32_t a = std::abs(tenths);
    tfp_snprintf(buffer, PAGE_ROW_TEXT, "%s%d.%d", tenths < 0 ? "-" : "", static_cast<int>(a / 10),
                 static_cast<int>(a % 10));
    return buffer;
}

// Rows with a field entry name the member to edit directly. Those with get and set convert between
// the stored and the shown value, or keep a second field in step. Each row reports its edits
// through changed, which marks the limit for the next page event.
constexpr PageRow limit_rows[] = {
    {.label = "Reverse",
     .min = 0,
     .max = 1,
     .text = reverse_text,
     .get = get_reverse,
     .set = set_reverse,
     .changed = reverse_changed,
     .press = toggle_reverse},
    {.label = "Fail-safe",
     .min = -125,
     .max = 125,
     .large_step = 5,
     .text = failsafe_text,
     .get = get_failsafe,
     .set = set_failsafe,
     .enabled = failsafe_on,
     .changed = mark_changed,
     .press = toggle_failsafe},
    {.label = "Safety",
     .text = source_text,
     .get = get_safety,
     .set = set_safety,
     .changed = safety_changed,
     .press = toggle_safety_inverted,
     .select = step_source},
    {.label = "Safe Val",
     .field = PAGE_ROW_FIELD(Limit, FIELD_S16, safetyval),
     .min = -150,
     .max = 150,
     .large_step = 5,
     .enabled = has_safety,
     .changed = mark_changed},
    {.label = "Min Limit",
     .min = -250,
     .max = 0,
     .large_step = 5,
     .get = get_min,
     .set = set_min,
     .changed = mark_changed},
    {.label = "Max Limit",
     .field = PAGE_ROW_FIELD(Limit, FIELD_U8, max),
     .min = 0,
     .max = 250,
     .large_step = 5,
     .changed = mark_changed},
    {.label = "Scale-",
     .min = 1,
     .max = 250,
     .large_step = 5,
     .get = get_scale_neg,
     .set = set_scale_neg,
     .changed = mark_changed},
    {.label = "Scale+",
     .field = PAGE_ROW_FIELD(Limit, FIELD_U8, servoscale),
     .min = 1,
     .max = 250,
     .large_step = 5,
     .changed = scale_changed},
    {.label = "Subtrim",
     .field = PAGE_ROW_FIELD(Limit, FIELD_S16, subtrim),
     .min = -500,
     .max = 500,
     .large_step = 10,
     .text = subtrim_text,
     .changed = mark_changed},
    {.label = "Speed",
     .field = PAGE_ROW_FIELD(Limit, FIELD_U8, speed),
     .min = 0,
     .max = 250,
     .large_step = 5,
     .changed = mark_changed},
};
static_assert(std::size(limit_rows) == ROW_COUNT);

constexpr PageRowLayout LIMIT_LAYOUT = {1, 10, 12, 8};

// Puts the opening copy back and applies it at once instead of waiting for the event. Clearing the
// flag drops an edit still pending. The title reads the reverse flag from the mixer, so its redraw
// follows MIXER_SetLimit().
void revert_pressed(GuiObj *, const void *)
{
    mem.limit = mem.revert;
    MIXER_SetLimit(mem.channel, &mem.limit);
    mem.changed = 0;
    GUI_Redraw(&objs.name);
    for (PageRowObjs &row : objs.shown)
        if (row.row)
            PAGE_RowRefresh(&row);
    refresh_safe_val();
}

unsigned limit_keys(uint32_t buttons, uint8_t flags, void *)
{
    if (flags & BUTTON_RELEASE)
        return 1;
    if (!(buttons & BUTTON_Mask(BUT_EXIT)))
        return 0;
    // A change made since the last event is applied here, before the list is drawn, because the
    // list reads the limits back from the mixer for its "!" marks.
    if (mem.changed) {
        MIXER_SetLimit(mem.channel, &mem.limit);
        mem.changed = 0;
    }
    MIXPAGE_ShowList();
    return 1;
}

}  // namespace

// mem.channel must already name an output channel. The limit is read from the mixer and copied to
// mem.revert before any row can change it, so Revert returns to the state at opening, not to the
// last applied edit.
void MIXPAGE_EditLimits()
{
    mem.screen = MIXSCREEN_LIMITS;
    mem.changed = 0;
    MIXER_GetLimit(mem.channel, &mem.limit);
    mem.revert = mem.limit;
    PAGE_SetModal(1);
    PAGE_RemoveAllObjects();
    PAGE_SetActionCB(limit_keys);
    GUI_CreateLabelBox(&objs.name, 1, 0, 10, 1, &Display.Default, MIXPAGE_ChanNameProtoCB, nullptr,
                       GUI_IntToData(mem.channel));
    GUI_CreateButtonPlateText(&objs.revert, 16, 0, 8, 1, &Display.Default, nullptr, revert_pressed, "Revert");
    PAGE_CreateRowList(&objs.list, 0, 1, LCD_COLUMNS, LCD_ROWS - 1, limit_rows, LIMIT_LAYOUT, &mem.limit,
                       objs.shown);
    // Rows are created without regard to the switch, so Safe Val gets its selectable state here,
    // once its widgets exist.
    refresh_safe_val();
    GUI_SetSelected(PAGE_RowObj(&objs.shown[0]));
}
