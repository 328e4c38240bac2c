// Telemetry monitor: the values of the protocol's telemetry layout on a
// first screen and the GPS values on a second, Right and Left between them.
// A value not received lately is drawn inverted; one whose alarm sounds
// blinks. Holding Up resets the values, Enter or Exit mutes the alarms.
#include <algorithm>
#include <string_view>

#include "config/display.h"
#include "display/lcd.h"
#include "gui/gui.h"
#include "pages/page_storage.h"
#include "pages/pages.h"
#include "pages/telem_pages.h"
#include "platform/printf.h"
#include "telemetry/telemetry.h"

namespace {

// What a screen entry shows.
enum EntryKind : uint8_t {
    ENTRY_INDEX,  // the row number `id`, in the tiny style
    ENTRY_TITLE,  // the fixed word `title`
    ENTRY_VALUE,  // the display text of value `id`
    ENTRY_NAME,   // the short name of value `id` and ":"
};

// One label of a screen: where it stands and what fills it. The place is relative to the list row,
// and the kind decides whether id or title is read. The entry's index in its table also picks its
// label, its text buffer and its last drawn value, so these always go together.
struct MonitorEntry {
    uint8_t row;   // list row
    uint8_t line;  // line inside the row
    uint8_t col, width;
    EntryKind kind;
    uint8_t id;
    const char *title;
};

// A column title on the page's top line, above the list, so it does not belong to a row.
struct MonitorHeading {
    uint8_t col;
    const char *text;
};

// A whole screen as constant data. The tables are held as pointers, which lose their length, so
// the counts are kept beside them.
struct MonitorScreen {
    const char *title;  // the page title; "" where the headings stand on the title line
    const MonitorHeading *headings;
    uint8_t heading_count;
    const MonitorEntry *entries;
    uint8_t entry_count;
    uint8_t rows;
};

constexpr uint8_t VALUE_W = 6;
constexpr uint8_t INDEX_W = 2;

// Rows count from 0 but are shown from 1, so row 0 gets the text "1".
constexpr MonitorEntry index_at(uint8_t row)
{
    return {row, 0, 0, INDEX_W, ENTRY_INDEX, static_cast<uint8_t>(row + 1), nullptr};
}
constexpr MonitorEntry value_at(uint8_t row, uint8_t col, uint8_t id, uint8_t width = VALUE_W)
{
    return {row, 0, col, width, ENTRY_VALUE, id, nullptr};
}
// The width is the length of the word, which lets entries_fit check titles like any other entry.
constexpr MonitorEntry title_at(uint8_t row, uint8_t col, const char *title)
{
    return {row, 0, col, static_cast<uint8_t>(std::string_view(title).size()), ENTRY_TITLE, 0, title};
}

constexpr MonitorHeading dove_headings[] = {{2, "Temp"}, {9, "Volt"}, {16, "RPM"}};
constexpr MonitorEntry dove_entries[] = {
    index_at(0),
    index_at(1),
    index_at(2),
    index_at(3),
    value_at(0, 2, TELEM_DOVE_TEMP1),
    value_at(1, 2, TELEM_DOVE_TEMP2),
    value_at(2, 2, TELEM_DOVE_TEMP3),
    value_at(3, 2, TELEM_DOVE_TEMP4),
    value_at(0, 9, TELEM_DOVE_VOLT1),
    value_at(1, 9, TELEM_DOVE_VOLT2),
    value_at(2, 9, TELEM_DOVE_VOLT3),
    value_at(0, 16, TELEM_DOVE_RPM1),
    value_at(1, 16, TELEM_DOVE_RPM2),
};

constexpr MonitorHeading dsm_headings[] = {{18, "DSM"}};
// The "RxV" and "RPM" titles stand after the six columns an inverted
// voltage or temperature takes from column 5 ("]12.3V"), so that the value
// never runs into them.
constexpr uint8_t DSM_TITLE2_X = 12;
// The values in column 12 are 5 wide instead of the usual 6, so they end at column 16, just before
// the titles in column 17.
constexpr MonitorEntry dsm_entries[] = {
    title_at(0, 0, "A"),
    value_at(0, 2, TELEM_DSM_FLOG_FADESA),
    title_at(0, 9, "B"),
    value_at(0, 12, TELEM_DSM_FLOG_FADESB, 5),
    title_at(0, 17, "F"),
    value_at(0, 18, TELEM_DSM_FLOG_FRAMELOSS),
    title_at(1, 0, "L"),
    value_at(1, 2, TELEM_DSM_FLOG_FADESL),
    title_at(1, 9, "R"),
    value_at(1, 12, TELEM_DSM_FLOG_FADESR, 5),
    title_at(1, 17, "H"),
    value_at(1, 18, TELEM_DSM_FLOG_HOLDS),
    title_at(2, 0, "Temp"),
    value_at(2, 5, TELEM_DSM_FLOG_TEMP1, 5),
    title_at(2, DSM_TITLE2_X, "RxV"),
    value_at(2, 18, TELEM_DSM_FLOG_VOLT1),
    title_at(3, 0, "Bat"),
    value_at(3, 5, TELEM_DSM_FLOG_VOLT2, 5),
    title_at(3, DSM_TITLE2_X, "RPM"),
    value_at(3, 18, TELEM_DSM_FLOG_RPM1),
};

constexpr MonitorHeading frsky_headings[] = {{2, "Misc"}, {9, "Bat"}, {16, "Signl"}};
// The order of entries is free, as row_cb picks them by their row number and not by their position
// in the table.
constexpr MonitorEntry frsky_entries[] = {
    index_at(0),
    value_at(0, 2, TELEM_FRSKY_RSSI),
    value_at(0, 9, TELEM_FRSKY_VOLT1),
    value_at(0, 18, TELEM_FRSKY_LQI),
    index_at(1),
    value_at(1, 9, TELEM_FRSKY_VOLT2),
    value_at(1, 18, TELEM_FRSKY_LRSSI),
};

constexpr uint8_t GPS_NAME_W = 12, GPS_VALUE_X = 2, GPS_VALUE_W = 22;
// Each value takes two lines: its name from column 0, then its text on the next line, indented to
// column 2. With a width of 22 the text ends before column 24.
constexpr MonitorEntry gps_pair(uint8_t row, uint8_t line, uint8_t id, EntryKind kind)
{
    return kind == ENTRY_NAME ? MonitorEntry{row, line, 0, GPS_NAME_W, ENTRY_NAME, id, nullptr}
                              : MonitorEntry{row, line, GPS_VALUE_X, GPS_VALUE_W, ENTRY_VALUE, id, nullptr};
}
constexpr MonitorHeading gps_headings[] = {{18, "GPS"}};
constexpr MonitorEntry gps_entries[] = {
    gps_pair(0, 0, TELEM_GPS_LAT, ENTRY_NAME),   gps_pair(0, 1, TELEM_GPS_LAT, ENTRY_VALUE),
    gps_pair(0, 2, TELEM_GPS_LONG, ENTRY_NAME),  gps_pair(0, 3, TELEM_GPS_LONG, ENTRY_VALUE),
    gps_pair(1, 0, TELEM_GPS_ALT, ENTRY_NAME),   gps_pair(1, 1, TELEM_GPS_ALT, ENTRY_VALUE),
    gps_pair(1, 2, TELEM_GPS_SPEED, ENTRY_NAME), gps_pair(1, 3, TELEM_GPS_SPEED, ENTRY_VALUE),
    gps_pair(2, 0, TELEM_GPS_TIME, ENTRY_NAME),  gps_pair(2, 1, TELEM_GPS_TIME, ENTRY_VALUE),
};

constexpr const char MONITOR_TITLE[] = "Telemetry monitor";

// Both lengths are deduced from the arrays, so adding an entry to a table needs no count changed
// by hand.
template <size_t H, size_t E>
constexpr MonitorScreen screen_of(const char *title, const MonitorHeading (&headings)[H],
                                  const MonitorEntry (&entries)[E], uint8_t rows)
{
    return {title, headings, static_cast<uint8_t>(H), entries, static_cast<uint8_t>(E), rows};
}

// The first screens, by telemetry layout (TelemetryType), and the GPS screen.
constexpr MonitorScreen first_screens[] = {
    screen_of("", frsky_headings, frsky_entries, 2),
    screen_of("", dove_headings, dove_entries, 4),
    screen_of(MONITOR_TITLE, dsm_headings, dsm_entries, 4),
};
// screen() uses the telemetry type as the index, so the table must stay in the order of the type's
// values.
static_assert(std::size(first_screens) == 3 && TELEM_FRSKY == 0 && TELEM_DOVE == 1 && TELEM_DSM == 2);
constexpr MonitorScreen gps_screen = screen_of(MONITOR_TITLE, gps_headings, gps_entries, 3);

// Only one screen exists at a time, so all share the same labels and buffers, sized for the
// longest table.
constexpr size_t MAX_ENTRIES = std::max(
    {std::size(dove_entries), std::size(dsm_entries), std::size(frsky_entries), std::size(gps_entries)});
constexpr size_t MAX_HEADINGS = 3;

// The lines row `row` takes: as many as its entries use, so that the GPS
// screen's time (a row of two lines) fits below its two rows of four.
constexpr int row_lines(const MonitorScreen &s, int row)
{
    // A row without entries still takes one line. The rows of the GPS screen come to 4, 4 and 2
    // lines.
    int lines = 1;
    for (unsigned i = 0; i < s.entry_count; i++) {
        if (s.entries[i].row == row)
            lines = std::max(lines, s.entries[i].line + 1);
    }
    return lines;
}

// Every entry on the screen's width, and every row in the list's lines.
constexpr bool entries_fit(const MonitorScreen &s)
{
    int lines = 0;
    for (int row = 0; row < s.rows; row++)
        lines += row_lines(s, row);
    for (unsigned i = 0; i < s.entry_count; i++) {
        const MonitorEntry &e = s.entries[i];
        // The sum is the first column after the entry, so it may equal LCD_COLUMNS.
        if (e.row >= s.rows || e.col + e.width > LCD_COLUMNS)
            return false;
    }
    return s.heading_count <= MAX_HEADINGS && lines <= LCD_ROWS - 1;
}
static_assert(entries_fit(first_screens[0]) && entries_fit(first_screens[1]) &&
              entries_fit(first_screens[2]) && entries_fit(gps_screen));

// SCREEN_NONE stands for the message shown without telemetry. There is then no list or entry
// label, so the keys for changing screens and the periodic update both stop on it.
constexpr uint8_t SCREEN_FIRST = 0, SCREEN_GPS = 1, SCREEN_NONE = 2;
constexpr int ARROW_X = 22;
constexpr int MESSAGE_X = 20, MESSAGE_Y = 10;
constexpr unsigned BLINK_EVENTS = 4;  // a sounding alarm's value is inverted every fourth event

struct TelemtestObjs {
    guiLabel headings[MAX_HEADINGS];
    guiLabel arrow;
    guiLabel message;
    guiScrollable list;
    guiLabel entries[MAX_ENTRIES];
};

// The text and shown arrays are indexed by the entry's place in the current table. After a change
// of screen the same slots serve other values.
struct TelemtestMem {
    char message[48];
    char text[MAX_ENTRIES][TELEM_STR_LEN];
    int32_t shown[MAX_ENTRIES];  // the value each value entry last drew
    uint32_t events;
};

static_assert(std::is_trivially_copyable_v<TelemtestObjs> && std::is_trivially_copyable_v<TelemtestMem>);

TelemtestObjs &objs = PAGE_Objs<TelemtestObjs>();
TelemtestMem &mem = PAGE_Mem<TelemtestMem>();

// The screen shown, kept from one visit to the next.
uint8_t current_screen;

const MonitorScreen &screen()
{
    if (current_screen == SCREEN_GPS)
        return gps_screen;
    int type = TELEMETRY_Type();
    // An unknown type falls back to the Dove layout instead of indexing past the table.
    return first_screens[type >= 0 && type < static_cast<int>(std::size(first_screens)) ? type : TELEM_DOVE];
}

// Supplies the text of every kind of entry. The data is the entry's index and not the id of a
// value, because the index leads to both the table entry and its buffer. It is only meaningful for
// the screen now shown, so labels must not outlive a change of current_screen.
const char *entry_text(GuiObj *, const void *data)
{
    unsigned i = static_cast<unsigned>(GUI_DataToInt(data));
    const MonitorEntry &e = screen().entries[i];
    char *text = mem.text[i];
    switch (e.kind) {
    case ENTRY_INDEX: tfp_snprintf(text, TELEM_STR_LEN, "%d", e.id); break;
    case ENTRY_TITLE: return e.title;
    case ENTRY_VALUE: return TELEMETRY_GetValueStr(text, e.id);
    case ENTRY_NAME: {
        char name[TELEM_NAME_LEN];
        // The name is built in a local array, so it is copied into the entry's own buffer, which
        // is still there after the return.
        tfp_snprintf(text, TELEM_STR_LEN, "%s:", TELEMETRY_ShortName(name, e.id));
        break;
    }
    }
    return text;
}

// A value is inverted while it is not received, and blinks while its alarm sounds.
LabelDesc value_desc(unsigned id)
{
    // True on events 0, 4, 8 and so on while the alarm sounds, which gives one inverted event in
    // four. A value that is not received is inverted on every event, so no blink is seen on it.
    bool blink = mem.events % BLINK_EVENTS == 0 && TELEMETRY_HasAlarm(id);
    LabelDesc desc = !TELEMETRY_IsUpdated(id) || blink ? Display.normalboxneg : Display.normalbox;
    // Changes the font in a local copy; the shared display style stays as it is.
    desc.font = Display.tiny.font;
    return desc;
}

int row_cb(int absrow, int, int y, void *)
{
    const MonitorScreen &s = screen();
    for (unsigned i = 0; i < s.entry_count; i++) {
        const MonitorEntry &e = s.entries[i];
        if (e.row != absrow)
            continue;
        // Only values carry the changing style; indexes and words keep a fixed one.
        LabelDesc desc = e.kind == ENTRY_VALUE   ? value_desc(e.id)
                         : e.kind == ENTRY_INDEX ? Display.tiny
                                                 : Display.Default;
        // Notes the value at creation, so that the event function redraws only once it differs.
        if (e.kind == ENTRY_VALUE)
            mem.shown[i] = TELEMETRY_GetValue(e.id);
        GUI_CreateLabelBox(&objs.entries[i], e.col, y + e.line, e.width, 1, &desc, entry_text, nullptr,
                           GUI_IntToData(i));
    }
    // The row holds nothing to select, which is why the list is created without a callback for
    // finding objects.
    return 0;
}

int size_cb(int absrow, void *)
{
    return row_lines(screen(), absrow);
}

// Builds the screen that current_screen names, so the caller must set that first. The old objects
// are removed before anything is created, because both screens use the same label objects.
void show_screen()
{
    PAGE_RemoveAllObjects();
    const MonitorScreen &s = screen();
    PAGE_ShowHeader(s.title);
    for (unsigned h = 0; h < s.heading_count; h++)
        GUI_CreateLabelBox(&objs.headings[h], s.headings[h].col, 0, 0, 0, &Display.Default, nullptr, nullptr,
                           s.headings[h].text);
    // The arrow shows which key leads to the other screen: Right from the first, Left from the GPS
    // values.
    GUI_CreateLabelBox(&objs.arrow, ARROW_X, 0, 0, 0, &Display.narrow, nullptr, nullptr,
                       current_screen == SCREEN_FIRST ? "->" : "<-");
    GUI_CreateScrollable(&objs.list, 0, 1, LCD_COLUMNS, LCD_ROWS - 1, 1, s.rows, row_cb, nullptr, size_cb,
                         nullptr);
}

// Returns 1 for an event it has used and 0 for the rest. Up is taken only when held, and the tests
// for Enter and Exit come before the check for SCREEN_NONE, so Exit also works from the message.
unsigned telemtest_keys(uint32_t buttons, uint8_t flags, void *)
{
    const bool release = flags & BUTTON_RELEASE;
    if ((buttons & BUTTON_Mask(BUT_UP)) && (flags & BUTTON_LONGPRESS) && !release) {
        BUTTON_InterruptLongPress();
        TELEMETRY_ResetValues();
        return 1;
    }
    if (buttons & (BUTTON_Mask(BUT_ENTER) | BUTTON_Mask(BUT_EXIT))) {
        // The press is taken without effect and the work is done on release, so holding the button
        // does not repeat it.
        if (!release)
            return 1;
        TELEMETRY_MuteAlarm();
        if (buttons & BUTTON_Mask(BUT_EXIT)) {
            labelDesc.font = Display.Default.font;
            PAGE_ChangeByID(PAGEID_MENU, -1);
        }
        return 1;
    }
    // Releases and long presses do not change the screen, so holding Right or Left moves at most
    // once.
    if (current_screen == SCREEN_NONE || release || (flags & BUTTON_LONGPRESS))
        return 0;
    if ((buttons & BUTTON_Mask(BUT_RIGHT)) && current_screen == SCREEN_FIRST) {
        current_screen = SCREEN_GPS;
        show_screen();
        return 1;
    }
    if ((buttons & BUTTON_Mask(BUT_LEFT)) && current_screen == SCREEN_GPS) {
        current_screen = SCREEN_FIRST;
        show_screen();
        return 1;
    }
    return 0;
}

}  // namespace

void PAGE_TelemtestInit(int8_t)
{
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_SetActionCB(telemtest_keys);
    if (!PAGE_TelemStateCheck(mem.message, sizeof mem.message)) {
        // Tells the key handler and the event function that no entries were created.
        current_screen = SCREEN_NONE;
        PAGE_ShowTelemetryMessage(&objs.message, MESSAGE_X, MESSAGE_Y, mem.message);
        return;
    }
    // Replaces the SCREEN_NONE left by an earlier visit that ended at the message; a kept GPS
    // screen is shown again.
    if (current_screen > SCREEN_GPS)
        current_screen = SCREEN_FIRST;
    show_screen();
}

void PAGE_TelemtestEvent()
{
    if (current_screen == SCREEN_NONE)
        return;
    // Drives the blinking. The counter may overflow without a jump in the rhythm, as its range is
    // a multiple of BLINK_EVENTS.
    mem.events++;
    const MonitorScreen &s = screen();
    for (unsigned i = 0; i < s.entry_count; i++) {
        const MonitorEntry &e = s.entries[i];
        guiLabel &label = objs.entries[i];
        // Both flags are tested in one comparison: the label must be in use and must not be
        // hidden. Indexes, titles and names never change, so they are left alone.
        if (e.kind != ENTRY_VALUE || (label.header.flags & (OBJ_USED | OBJ_HIDDEN)) != OBJ_USED)
            continue;
        LabelDesc desc = value_desc(e.id);
        // The style is set on every event, as reception and blinking can change while the number
        // stays the same.
        GUI_SetLabelDesc(&label.header, &desc);
        int32_t value = TELEMETRY_GetValue(e.id);
        // An unchanged value asks for no redraw of its text here.
        if (value != mem.shown[i]) {
            mem.shown[i] = value;
            GUI_Redraw(&label);
        }
    }
}

// Opens the monitor when an alarm needs showing, but stays put on either telemetry page: the
// monitor is not restarted and the editing of alarms is not interrupted.
void PAGE_ShowTelemetryAlarm()
{
    unsigned page = PAGE_GetID();
    if (page != PAGEID_TELEMCFG && page != PAGEID_TELEMMON)
        PAGE_ChangeByID(PAGEID_TELEMMON, -1);
}
