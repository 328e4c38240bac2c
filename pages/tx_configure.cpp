// The "Configure" page: the transmitter-wide settings as a row table bound
// to `Transmitter`, and the stick calibration, which runs a loop of its own
// in place of the main loop until the user keeps or cancels it.
#include <cstring>

#include "config/display.h"
#include "config/tx.h"
#include "display/lcd.h"
#include "engine/buttons.h"
#include "engine/music.h"
#include "engine/power_off.h"
#include "engine/timer.h"
#include "gui/gui.h"
#include "pages/page_rows.h"
#include "pages/page_storage.h"
#include "pages/pages.h"
#include "platform/clock.h"
#include "platform/emu.h"
#include "platform/printf.h"
#include "platform/stubs.h"
#include "protocol/protocol.h"

namespace {

// ---------------------------------------------------------------------------
// The rows

constexpr const char *off_on[] = {"Off", "On"};

const char *volts_text(char *buffer, int32_t mv)
{
    tfp_snprintf(buffer, PAGE_ROW_TEXT, "%2d.%02dV", static_cast<int>(mv / 1000),
                 static_cast<int>(mv / 10 % 100));
    return buffer;
}

// Rows whose value is in seconds, shown as the timers show a time.
const char *seconds_as_time(char *buffer, int32_t seconds)
{
    return TIMER_SetString(buffer, seconds * 1000);
}

int32_t get_fahrenheit(const void *record)
{
    return (static_cast<const TransmitterRecord *>(record)->telem & TELEMUNIT_FAREN) != 0;
}
void set_fahrenheit(void *record, int32_t on)
{
    auto *tx = static_cast<TransmitterRecord *>(record);
    tx->telem = static_cast<uint8_t>(on ? tx->telem | TELEMUNIT_FAREN : tx->telem & ~TELEMUNIT_FAREN);
}
const char *temperature_text(char *, int32_t fahrenheit)
{
    return fahrenheit ? "Fahren" : "Celsius";
}

int32_t get_feet(const void *record)
{
    return (static_cast<const TransmitterRecord *>(record)->telem & TELEMUNIT_FEET) != 0;
}
void set_feet(void *record, int32_t on)
{
    auto *tx = static_cast<TransmitterRecord *>(record);
    tx->telem = static_cast<uint8_t>(on ? tx->telem | TELEMUNIT_FEET : tx->telem & ~TELEMUNIT_FEET);
}
const char *length_text(char *, int32_t feet)
{
    return feet ? "Foot" : "Meter";
}

void volume_changed(void *, int32_t)
{
    MUSIC_Play(MUSIC_VOLUME);
}
void brightness_changed(void *, int32_t level)
{
    BACKLIGHT_Brightness(static_cast<unsigned>(level));
}
void contrast_changed(void *, int32_t level)
{
    LCD_Contrast(static_cast<unsigned>(level));
}
bool dimmer_on(const void *record)
{
    return static_cast<const TransmitterRecord *>(record)->auto_dimmer.timer != 0;
}
void dimmer_time_changed(void *, int32_t);
void calibrate_pressed(GuiObj *, void *);

constexpr PageRow rows[] = {
    {.label = "Stick mode",
     .title = "Generic settings",
     .field = PAGE_ROW_FIELD(TransmitterRecord, FIELD_S32, mode),
     .min = MODE_1,
     .max = MODE_4,
     .format = "Mode %d"},
    {.label = "Sticks", .button = "Calibrate", .press = calibrate_pressed},
    {.label = "Buzz volume",
     .title = "Buzz settings",
     .field = PAGE_ROW_FIELD(TransmitterRecord, FIELD_U8, volume),
     .min = 0,
     .max = 10,
     .zero_text = "Off",
     .changed = volume_changed},
    {.label = "Vibration", .field = PAGE_ROW_NAMED(TransmitterRecord, vibration, off_on), .min = 0, .max = 1},
    {.label = "PwrOn alarm",
     .field = PAGE_ROW_FIELD(TransmitterRecord, FIELD_U8, power_alarm),
     .min = 0,
     .max = 60,
     .large_step = 5,
     .format = "%2dmn",
     .zero_text = "Off"},
    {.label = "Batt alarm",
     .field = PAGE_ROW_FIELD(TransmitterRecord, FIELD_U16, batt_alarm),
     .min = 3300,
     .max = 9000,
     .step = 10,
     .large_step = 500,
     .text = volts_text},
    {.label = "Alarm intvl",
     .field = PAGE_ROW_FIELD(TransmitterRecord, FIELD_U16, batt_warning_interval),
     .min = 0,
     .max = 60,
     .step = 5,
     .large_step = 30,
     .zero_text = "Off",
     .text = seconds_as_time},
    {.label = "PwrDn alert",
     .field = PAGE_ROW_NAMED(TransmitterRecord, music_shutdown, off_on),
     .min = 0,
     .max = 1},
    {.label = "Backlight",
     .title = "LCD settings",
     .field = PAGE_ROW_FIELD(TransmitterRecord, FIELD_U8, brightness),
     .min = 0,
     .max = 10,
     .zero_text = "Off",
     .changed = brightness_changed},
    {.label = "Contrast",
     .field = PAGE_ROW_FIELD(TransmitterRecord, FIELD_U8, contrast),
     .min = 0,
     .max = 10,
     .zero_text = "Off",
     .changed = contrast_changed},
    {.label = "Dimmer time",
     .field = PAGE_ROW_FIELD(TransmitterRecord, FIELD_U32, auto_dimmer.timer),
     .min = 0,
     .max = 120,
     .step = 5,
     .large_step = 10,
     .scale = 1000,
     .zero_text = "Off",
     .text = seconds_as_time,
     .changed = dimmer_time_changed},
    {.label = "Dimmer target",
     .field = PAGE_ROW_FIELD(TransmitterRecord, FIELD_U8, auto_dimmer.backlight),
     .min = 0,
     .max = 10,
     .zero_text = "Off",
     .enabled = dimmer_on},
    {.label = "Prealert time",
     .title = "Timer settings",
     .field = PAGE_ROW_FIELD(TransmitterRecord, FIELD_U32, countdown_timer_settings.prealert_time),
     .min = 0,
     .max = 60,
     .step = 5,
     .large_step = 10,
     .scale = 1000,
     .zero_text = "Off",
     .text = seconds_as_time},
    {.label = "Prealert intvl",
     .field = PAGE_ROW_FIELD(TransmitterRecord, FIELD_U16, countdown_timer_settings.prealert_interval),
     .min = 0,
     .max = 60,
     .large_step = 5,
     .scale = 1000,
     .zero_text = "Off"},
    {.label = "Timeup intvl",
     .field = PAGE_ROW_FIELD(TransmitterRecord, FIELD_U16, countdown_timer_settings.timeup_interval),
     .min = 0,
     .max = 60,
     .large_step = 5,
     .scale = 1000,
     .zero_text = "Off"},
    {.label = "Temperature",
     .title = "Telemetry settings",
     .min = 0,
     .max = 1,
     .text = temperature_text,
     .get = get_fahrenheit,
     .set = set_fahrenheit},
    {.label = "Length", .min = 0, .max = 1, .text = length_text, .get = get_feet, .set = set_feet},
};
static_assert(std::size(rows) == 17);
constexpr const PageRow &dimmer_target_row = rows[11];
static_assert(rows[10].changed == dimmer_time_changed && rows[11].enabled == dimmer_on);

// At most three section titles are in view at once in the 11 lines of the
// list (rows 8..16 take them all but one).
constexpr uint8_t LIST_LINES = 11;
constexpr uint8_t TITLES_IN_VIEW = 3;

struct TxConfigObjs {
    PageRowList list;
    PageRowObjs shown[LIST_LINES];
    guiLabel titles[TITLES_IN_VIEW];
};

// The calibration screen takes the widget storage the rows had.
struct CalibrationObjs {
    guiLabel message;
};

enum : uint8_t { ACTION_NONE = 0, ACTION_CALIBRATE = 2 };
enum CalibrationState : uint8_t {
    CALIB_CENTRE = 0,
    CALIB_MOVE = 1,
    CALIB_DONE_MESSAGE = 2,
    CALIB_KEPT = 3,
    CALIB_CANCELLED = 4,
};

struct TxConfigMem {
    uint8_t action;
    uint8_t calibration_state;
    StickCalibrate saved[NUM_CALIBRATED_INPUTS];
};

// The list position, kept between visits.
uint16_t &current_selected = PAGE_KeptPosition(PAGEID_TXCFG);
// The calibration's key handler, registered only while it runs.
button_action calibration_keys_action;

TxConfigObjs &objs()
{
    return PAGE_Objs<TxConfigObjs>();
}
TxConfigMem &mem()
{
    return PAGE_Mem<TxConfigMem>();
}

void dimmer_time_changed(void *, int32_t)
{
    for (PageRowObjs &shown : objs().shown)
        if (shown.row == &dimmer_target_row)
            PAGE_RowRefresh(&shown);
}

void calibrate_pressed(GuiObj *, void *)
{
    mem().action = ACTION_CALIBRATE;
}

void build_page()
{
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader("Configure");
    PAGE_SetActionCB(PAGE_ExitToMenuKeys);
    TxConfigObjs &o = objs();
    GuiObj *list = PAGE_CreateRowList(&o.list, 0, 1, LCD_COLUMNS, LIST_LINES, rows, PAGE_ROW_LAYOUT,
                                      &Transmitter, o.shown, o.titles, TITLES_IN_VIEW);
    GUI_SetSelected(GUI_ShowScrollableRowOffset(list, current_selected));
}

// ---------------------------------------------------------------------------
// Stick calibration

// Each step's message replaces the last one (a box sized to its text
// leaves nothing of a longer text behind).
void show_calibration_message(const char *text)
{
    PAGE_RemoveAllObjects();
    GUI_CreateLabelBox(&PAGE_Objs<CalibrationObjs>().message, 1, 0, 0, 0, &Display.Default, nullptr, nullptr,
                       text);
}

// Enter goes on to the next step, Exit cancels (or, on the done message,
// keeps); both act on the release. The handler sits first in the chain and
// takes the presses too, so the page and the toolkit see nothing.
unsigned calibration_keys(uint32_t buttons, uint8_t flags, void *)
{
    if (!(flags & BUTTON_RELEASE))
        return 1;
    TxConfigMem &m = mem();
    if (buttons & BUTTON_Mask(BUT_ENTER)) {
        switch (m.calibration_state) {
        case CALIB_CENTRE:
            for (int i = 0; i < NUM_CALIBRATED_INPUTS; i++) {
                StickCalibrate &entry = Transmitter.calibration[i];
                entry.zero = static_cast<uint16_t>(CHAN_ReadRawInput(i + 1));
                entry.max = 0;
                entry.min = 0xFFFF;
            }
            show_calibration_message("Move sticks and knobs\nto max & min positions\nthen press ENT");
            m.calibration_state = CALIB_MOVE;
            break;
        case CALIB_MOVE:
            show_calibration_message("Calibration done.\n \nPress ENT.");
            m.calibration_state = CALIB_DONE_MESSAGE;
            break;
        case CALIB_DONE_MESSAGE: m.calibration_state = CALIB_KEPT; break;
        default: break;
        }
    } else if (buttons & BUTTON_Mask(BUT_EXIT)) {
        m.calibration_state = m.calibration_state == CALIB_DONE_MESSAGE ? CALIB_KEPT : CALIB_CANCELLED;
    }
    return 1;
}

// The widest readings seen so far: the raw value against the stored 16-bit
// extremes, compared as signed numbers and stored cut to 16 bits.
void widen_calibration()
{
    for (int i = 0; i < NUM_CALIBRATED_INPUTS; i++) {
        StickCalibrate &entry = Transmitter.calibration[i];
        int32_t raw = CHAN_ReadRawInput(i + 1);
        if (raw > int32_t{entry.max})
            entry.max = static_cast<uint16_t>(raw);
        else if (raw < int32_t{entry.min})
            entry.min = static_cast<uint16_t>(raw);
    }
}

void restore_calibration()
{
    memcpy(Transmitter.calibration, mem().saved, sizeof Transmitter.calibration);
}

void calibrate_sticks()
{
    TxConfigMem &m = mem();
    // The page comes back at the "Sticks" row.
    PAGE_TxConfigureExit();
    PROTOCOL_DeInit();
    PAGE_SetModal(1);
    BUTTON_RegisterCallback(&calibration_keys_action, BUTTON_Mask(BUT_ENTER) | BUTTON_Mask(BUT_EXIT),
                            BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS | BUTTON_PRIORITY,
                            calibration_keys, nullptr);
    show_calibration_message("Center all \nsticks and knobs\nthen press ENT");
    memcpy(m.saved, Transmitter.calibration, sizeof m.saved);
    m.calibration_state = CALIB_CENTRE;

    // In place of the main loop: only the buttons, the screen, the watchdog
    // and the power switch are served. Each pass sleeps as the main loop
    // does (until the next event or at most 0.1 s).
    while (m.calibration_state != CALIB_KEPT && m.calibration_state != CALIB_CANCELLED) {
        CLOCK_ResetWatchdog();
        if (PWR_CheckPowerSwitch()) {
            // Half a calibration is not kept; whatever else changed before
            // it is saved as at every power-off.
            restore_calibration();
            BUTTON_UnregisterCallback(&calibration_keys_action);
            MAIN_SaveForPowerOff();
            PWR_Shutdown();
        }
        if (priority_ready & MEDIUM_PRIORITY_MSK) {
            BUTTON_Handler();
            priority_ready.fetch_and(static_cast<uint8_t>(~MEDIUM_PRIORITY_MSK));
        }
        if (priority_ready & LOW_PRIORITY_MSK) {
            GUI_RefreshScreen();
            priority_ready.fetch_and(static_cast<uint8_t>(~(MEDIUM_PRIORITY_MSK | LOW_PRIORITY_MSK)));
        }
        widen_calibration();
        if (m.calibration_state != CALIB_KEPT && m.calibration_state != CALIB_CANCELLED)
            PWR_Sleep();
    }

    if (m.calibration_state == CALIB_CANCELLED)
        restore_calibration();
    BUTTON_UnregisterCallback(&calibration_keys_action);
    PROTOCOL_Init(0);
    m.action = ACTION_NONE;
    build_page();
}

}  // namespace

void PAGE_TxConfigureInit(int8_t)
{
    mem().action = ACTION_NONE;
    build_page();
}

void PAGE_TxConfigureEvent()
{
    if (mem().action == ACTION_CALIBRATE)
        calibrate_sticks();
}

void PAGE_TxConfigureExit()
{
    current_selected =
        static_cast<uint16_t>(GUI_ScrollableGetObjRowOffset(&objs().list.list.header, GUI_GetSelected()));
}
