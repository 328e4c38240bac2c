#include "telemetry/telemetry.h"

#include <cassert>
#include <cstring>
#include <iterator>

#include "config/model.h"
#include "config/tx.h"
#include "engine/mixer.h"
#include "engine/music.h"
#include "engine/ui_hooks.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "platform/printf.h"
#include "platform/sound.h"
#include "protocol/protocol.h"

TelemetryRecord Telemetry;

namespace {

// Ids updated in the previous 5 s window; the alarm cycle moves
// Telemetry.updated here.
uint32_t last_updated[2];

enum Display : uint8_t {
    SHOW_NONE,
    SHOW_NUMBER,     // decimals and unit
    SHOW_TEMP,       // Celsius, or Fahrenheit
    SHOW_DOVE_TEMP,  // raw - 20 Celsius, raw 0 shows 0
    SHOW_LENGTH,     // metres, or feet
    SHOW_AMPS,       // raw * 196791 / 100000
    SHOW_LATITUDE,
    SHOW_LONGITUDE,
    SHOW_ALTITUDE,
    SHOW_SPEED,
    SHOW_TIME,
};

enum Read : uint8_t {
    READ_32,         // the whole slot
    READ_16,         // low 16 bits, signed
    READ_DOVE_TEMP,  // low 16 bits, signed; 255 is "no reading"
};

struct ValueDesc {
    const char *name;
    const char *short_name;
    Display show = SHOW_NONE;
    uint8_t decimals = 0;
    char unit = 0;
    int32_t min = 0, max = 0;
    Read read = READ_32;
};

constexpr ValueDesc dove_values[] = {
    {"", "None"},
    {"TelemV1", "Volt1", SHOW_NUMBER, 1, 'V', 2, 999},
    {"TelemV2", "Volt2", SHOW_NUMBER, 1, 'V', 2, 999},
    {"TelemV3", "Volt3", SHOW_NUMBER, 1, 'V', 2, 999},
    {"TelemT1", "Temp1", SHOW_DOVE_TEMP, 0, 0, -20, 220, READ_DOVE_TEMP},
    {"TelemT2", "Temp2", SHOW_DOVE_TEMP, 0, 0, -20, 220, READ_DOVE_TEMP},
    {"TelemT3", "Temp3", SHOW_DOVE_TEMP, 0, 0, -20, 220, READ_DOVE_TEMP},
    {"TelemT4", "Temp4", SHOW_DOVE_TEMP, 0, 0, -20, 220, READ_DOVE_TEMP},
    {"TelemRPM1", "RPM1", SHOW_NUMBER, 0, 0, 120, 30600},
    {"TelemRPM2", "RPM2", SHOW_NUMBER, 0, 0, 120, 30600},
};

constexpr ValueDesc dsm_values[] = {
    {"", "None"},
    {"FadesA", "FadesA", SHOW_NUMBER, 0, 0, 0, 999},
    {"FadesB", "FadesB", SHOW_NUMBER, 0, 0, 0, 999},
    {"FadesL", "FadesL", SHOW_NUMBER, 0, 0, 0, 999},
    {"FadesR", "FadesR", SHOW_NUMBER, 0, 0, 0, 999},
    {"Loss", "Loss", SHOW_NUMBER, 0, 0, 0, 999},
    {"Holds", "Holds", SHOW_NUMBER, 0, 0, 0, 999},
    {"Volt1", "RxV", SHOW_NUMBER, 2, 'V', 0, 800},
    {"Volt2", "Bat", SHOW_NUMBER, 2, 'V', 0, 6000},
    {"RPM", "RPM", SHOW_NUMBER, 0, 0, 200, 65500},
    {"Temp", "Temp", SHOW_TEMP, 0, 0, -40, 538, READ_16},
    {"Amps", "Amps", SHOW_AMPS, 1, 'A', -762, 762, READ_16},
    {"AirSpd", "AirSpd", SHOW_NUMBER, 0, 0, 0, 999},
    {"Alt.", "Alt.", SHOW_LENGTH, 1, 0, 0, 65500, READ_16},
    {"Alt.max", "Alt.max", SHOW_LENGTH, 1, 0, 0, 65500, READ_16},
    {"g -> X", "g -> X", SHOW_NUMBER, 2, 'g', -4000, 4000, READ_16},
    {"g -> Y", "g -> Y", SHOW_NUMBER, 2, 'g', -4000, 4000, READ_16},
    {"g -> Z", "g -> Z", SHOW_NUMBER, 2, 'g', -4000, 4000, READ_16},
    {"g max X", "g max X", SHOW_NUMBER, 2, 'g', -4000, 4000, READ_16},
    {"g max Y", "g max Y", SHOW_NUMBER, 2, 'g', -4000, 4000, READ_16},
    {"g max Z", "g max Z", SHOW_NUMBER, 2, 'g', -4000, 4000, READ_16},
    {"g min Z", "g min Z", SHOW_NUMBER, 2, 'g', -4000, 4000, READ_16},
    {"Var.Alt", "Var.Alt", SHOW_LENGTH, 1, 0, 0, 65500, READ_16},
    {"Var.CR1", "Var.CR1", SHOW_LENGTH, 1, 0, 0, 25, READ_16},
    {"Var.CR2", "Var.CR2", SHOW_LENGTH, 1, 0, 0, 50, READ_16},
    {"Var.CR3", "Var.CR3", SHOW_LENGTH, 1, 0, 0, 100, READ_16},
    {"Var.CR4", "Var.CR4", SHOW_LENGTH, 1, 0, 0, 150, READ_16},
    {"Var.CR5", "Var.CR5", SHOW_LENGTH, 1, 0, 0, 200, READ_16},
    {"Var.CR6", "Var.CR6", SHOW_LENGTH, 1, 0, 0, 250, READ_16},
};

constexpr ValueDesc frsky_values[] = {
    {"None", "None"},
    {"TelemRSSI", "RSSI", SHOW_NUMBER, 0, 'd', 0, 60000},
    {"TelemV1", "Volt1", SHOW_NUMBER, 2, 'V', 0, 1326},
    {"TelemV2", "Volt2", SHOW_NUMBER, 2, 'V', 0, 8538},
    {"LQI", "LQI", SHOW_NUMBER, 0, 0, 0, 127},
    {"LRSSI", "LRSSI", SHOW_NUMBER, 0, 'd', -200, -10},
};

// Ids TELEM_GPS_LAT.. in order.
constexpr ValueDesc gps_values[] = {
    {"Latitude", "Latitude", SHOW_LATITUDE},
    {"Longitude", "Longitude", SHOW_LONGITUDE},
    {"Altitude", "Altitude", SHOW_ALTITUDE},
    {"Speed", "Speed", SHOW_SPEED},
    {"Time", "Time", SHOW_TIME},
    {"Heading", "Heading", SHOW_NUMBER, 1},
    {"SatCount", "SatCount", SHOW_NUMBER},
};

struct Layout {
    const ValueDesc *values;
    unsigned count;      // ids 1..count have a meaning
    bool numbered_rest;  // ids above count are named "FrST<id>" (GPS long names too)
};

template <unsigned N>
constexpr Layout layout_of(const ValueDesc (&values)[N], bool numbered_rest)
{
    return {values, N - 1, numbered_rest};
}

constexpr Layout layouts[] = {
    /* TELEM_FRSKY */ layout_of(frsky_values, true),
    /* TELEM_DOVE */ layout_of(dove_values, false),
    /* TELEM_DSM */ layout_of(dsm_values, false),
};
static_assert(layout_of(dove_values, false).count == TELEM_DOVE_LAST);
static_assert(layout_of(dsm_values, false).count == TELEM_DSM_LAST);
static_assert(layout_of(frsky_values, true).count == TELEM_FRSKY_LAST);
static_assert(std::size(gps_values) == TELEM_NUM_IDS - TELEM_GPS_LAT);

const Layout &current_layout()
{
    return layouts[TELEMETRY_Type()];
}

// The description of `id` in the current layout, or null where the layout
// leaves the id without a meaning.
const ValueDesc *value_desc(unsigned id)
{
    if (id >= TELEM_GPS_LAT && id < TELEM_NUM_IDS)
        return &gps_values[id - TELEM_GPS_LAT];
    const Layout &l = current_layout();
    return id <= l.count ? &l.values[id] : nullptr;
}

bool fahrenheit()
{
    return Transmitter.telem & TELEMUNIT_FAREN;
}
bool feet()
{
    return Transmitter.telem & TELEMUNIT_FEET;
}

int64_t magnitude(int64_t v)
{
    return v < 0 ? -v : v;
}

// The number formatting shared by every display rule: `decimals` digits
// after the point when the number is short, else only its integer part,
// then the unit character (if any).
const char *format_number(char *str, int64_t value, unsigned decimals, char unit)
{
    uint64_t mag = static_cast<uint64_t>(magnitude(value));
    char rev[24];
    unsigned len = 0;
    do {
        rev[len++] = static_cast<char>('0' + mag % 10);
        mag /= 10;
    } while (mag);
    while (len < decimals + 1)
        rev[len++] = '0';
    char digits[28];
    unsigned n = 0;
    const unsigned int_digits = len - decimals;
    for (unsigned i = 0; i < int_digits; i++)
        digits[n++] = rev[len - 1 - i];
    if (decimals > 0 && value != 0 && len <= decimals + 2) {
        digits[n++] = '.';
        for (unsigned i = int_digits; i < len; i++)
            digits[n++] = rev[len - 1 - i];
        const unsigned keep = len <= 3 ? len + 1 : 4;
        n = keep < n ? keep : n;
    }
    digits[n] = '\0';
    const char units[2] = {unit, '\0'};
    tfp_snprintf(str, TELEM_STR_LEN, "%s%s%s", value < 0 ? "-" : "", digits, units);
    return str;
}

// Temperatures: `unit` names the unit of `value` ('C' or 'F'); shown in
// the transmitter's unit. 0 is shown as 0 in either unit.
const char *format_temp(char *str, int64_t value, unsigned decimals, char unit)
{
    if (fahrenheit()) {
        if (unit == 'C' && value != 0)
            value = (9 * value + 160) / 5;
        unit = 'F';
    } else {
        if (unit == 'F' && value != 0)
            value = (5 * value - 160) / 9;
        unit = 'C';
    }
    return format_number(str, value, decimals, unit);
}

// Lengths: `unit` names the unit of `value` ('m' or '\'' for feet).
const char *format_length(char *str, int64_t value, unsigned decimals, char unit)
{
    if (feet()) {
        if (unit == 'm' && value != 0)
            value = value * 328 / 100;
        unit = '\'';
    } else {
        if (unit == '\'' && value != 0)
            value = value * 100 / 328;
        unit = 'm';
    }
    return format_number(str, value, decimals, unit);
}

// Degrees, minutes and seconds of thousandths of an arc-second.
const char *format_coordinate(char *str, int32_t value, char positive, char negative)
{
    const uint32_t v = static_cast<uint32_t>(magnitude(value));
    tfp_snprintf(str, TELEM_STR_LEN, "%c %3u\xc2\xb0 %02u' %02u.%03u\"", value < 0 ? negative : positive,
                 static_cast<unsigned>(v / 3600000), static_cast<unsigned>(v / 60000 % 60),
                 static_cast<unsigned>(v / 1000 % 60), static_cast<unsigned>(v % 1000));
    return str;
}

// A value in thousandths with three decimals.
const char *format_thousandths(char *str, const char *sign, int64_t thousandths, const char *unit)
{
    const uint64_t v = static_cast<uint64_t>(magnitude(thousandths));
    tfp_snprintf(str, TELEM_STR_LEN, "%s%u.%03u%s", sign, static_cast<unsigned>(v / 1000),
                 static_cast<unsigned>(v % 1000), unit);
    return str;
}

const char *format_time(char *str, uint32_t t)
{
    tfp_snprintf(str, TELEM_STR_LEN, "%2u:%02u:%02u %4u-%02u-%02u", static_cast<unsigned>((t >> 12) & 0x1F),
                 static_cast<unsigned>((t >> 6) & 0x3F), static_cast<unsigned>(t & 0x3F),
                 static_cast<unsigned>((t >> 26) + 2000), static_cast<unsigned>((t >> 22) & 0x0F),
                 static_cast<unsigned>((t >> 17) & 0x1F));
    return str;
}

int32_t gps_value(unsigned id)
{
    const TelemetryGps &g = Telemetry.gps;
    switch (id) {
    case TELEM_GPS_LAT: return g.latitude;
    case TELEM_GPS_LONG: return g.longitude;
    case TELEM_GPS_ALT: return g.altitude;
    case TELEM_GPS_SPEED: return g.velocity;
    case TELEM_GPS_TIME: return static_cast<int32_t>(g.time);
    case TELEM_GPS_HEADING: return g.heading;
    case TELEM_GPS_SATCOUNT: return g.satcount;
    default: return 0;
    }
}

const char *copy_name(char *str, const char *name)
{
    tfp_snprintf(str, TELEM_NAME_LEN, "%s", name);
    return str;
}

const char *name_of(char *str, unsigned id, bool short_name)
{
    const Layout &l = current_layout();
    const bool gps = id >= TELEM_GPS_LAT && id < TELEM_NUM_IDS;
    if (l.numbered_rest && id > l.count && id < TELEM_NUM_IDS && !(gps && short_name)) {
        tfp_snprintf(str, TELEM_NAME_LEN, "FrST%u", id);
        return str;
    }
    const ValueDesc *d = value_desc(id);
    return copy_name(str, d ? (short_name ? d->short_name : d->name) : "");
}

}  // namespace

int32_t TELEMETRY_GetValue(unsigned id)
{
    int32_t v = 0;
    if (id >= TELEM_GPS_LAT && id < TELEM_NUM_IDS) {
        v = gps_value(id);
    } else if (id > 0 && id < TELEM_NUM_VALUES) {
        const int32_t slot = Telemetry.value[id];
        const ValueDesc *d = value_desc(id);
        const Read read = d ? d->read : READ_32;
        if (read == READ_DOVE_TEMP && slot == 255)
            v = 65535;
        else if (read == READ_32)
            v = slot;
        else
            v = static_cast<int16_t>(slot & 0xFFFF);
    }
    // All low 15 bits set is a receiver's "no reading".
    return (v & 0x7FFF) == 0x7FFF ? 0 : v;
}

const char *TELEMETRY_GetValueStr(char *str, unsigned id)
{
    return TELEMETRY_GetValueStrByValue(str, id, TELEMETRY_GetValue(id));
}

const char *TELEMETRY_GetValueStrByValue(char *str, unsigned id, int32_t value)
{
    const ValueDesc *d = value_desc(id);
    if (!d)
        return "";
    switch (d->show) {
    case SHOW_NONE: return "";
    case SHOW_NUMBER: return format_number(str, value, d->decimals, d->unit);
    case SHOW_TEMP: return format_temp(str, value, d->decimals, 'C');
    case SHOW_DOVE_TEMP: return format_temp(str, value == 0 ? 0 : int64_t{value} - 20, d->decimals, 'C');
    case SHOW_LENGTH: return format_length(str, value, d->decimals, 'm');
    case SHOW_AMPS: return format_number(str, int64_t{value} * 196791 / 100000, d->decimals, d->unit);
    case SHOW_LATITUDE: return format_coordinate(str, value, 'N', 'S');
    case SHOW_LONGITUDE: return format_coordinate(str, value, 'E', 'W');
    case SHOW_ALTITUDE:
        if (feet())
            return format_thousandths(str, value < 0 ? "-" : " ", magnitude(value) * 328 / 100, "ft");
        return format_thousandths(str, value < 0 ? "-" : " ", value, "m");
    case SHOW_SPEED:
        // A negative speed keeps its sign rather than wrapping round.
        if (feet())
            return format_thousandths(str, value < 0 ? "-" : "", int64_t{value} * 2237 / 1000, "mph");
        return format_thousandths(str, value < 0 ? "-" : "", int64_t{value} * 3600 / 1000, "km/h");
    case SHOW_TIME: return format_time(str, static_cast<uint32_t>(value));
    }
    return "";
}

const char *TELEMETRY_Name(char *str, unsigned id)
{
    return name_of(str, id, false);
}

const char *TELEMETRY_ShortName(char *str, unsigned id)
{
    return name_of(str, id, true);
}

int32_t TELEMETRY_GetMinValue(unsigned id)
{
    const ValueDesc *d = value_desc(id);
    return d ? d->min : 0;
}

int32_t TELEMETRY_GetMaxValue(unsigned id)
{
    const ValueDesc *d = value_desc(id);
    return d ? d->max : 0;
}

int TELEMETRY_Type()
{
    if (Telemetry.layout & TELEMFLAG_DSM)
        return TELEM_DSM;
    if (Telemetry.layout & TELEMFLAG_FRSKY)
        return TELEM_FRSKY;
    return TELEM_DOVE;
}

void TELEMETRY_SetType(int type)
{
    const uint16_t bits = type == TELEM_DSM ? TELEMFLAG_DSM : type == TELEM_FRSKY ? TELEMFLAG_FRSKY : 0;
    Telemetry.layout = static_cast<uint16_t>((Telemetry.layout & ~(TELEMFLAG_DSM | TELEMFLAG_FRSKY)) | bits);
}

void TELEMETRY_Clear(int type)
{
    memset(&Telemetry, 0, sizeof(Telemetry));
    memset(last_updated, 0, sizeof(last_updated));
    TELEMETRY_SetType(type);
}

int TELEMETRY_GetNumTelemSrc()
{
    return static_cast<int>(current_layout().count);
}

void TELEMETRY_SetUpdated(unsigned id)
{
    if (id < 64)
        Telemetry.updated[id / 32] |= 1u << (id % 32);
}

void TELEMETRY_SetValue(unsigned id, int32_t value)
{
    // Modules store their layout's own ids.
    assert(id < TELEM_NUM_VALUES);
    if (id >= TELEM_NUM_VALUES)
        return;
    Telemetry.value[id] = value;
    TELEMETRY_SetUpdated(id);
}

int TELEMETRY_IsUpdated(unsigned id)
{
    if (id == TELEM_UPDATE_ANY)
        return (Telemetry.updated[0] | Telemetry.updated[1] | last_updated[0] | last_updated[1]) != 0;
    if (id >= 64)
        return 0;
    const uint32_t bit = 1u << (id % 32);
    return ((Telemetry.updated[id / 32] | last_updated[id / 32]) & bit) != 0;
}

void TELEMETRY_ResetValues()
{
    PROTOCOL_ResetTelemetry();
    MIXER_Beep();
}

namespace {

constexpr uint32_t UPDATE_WINDOW_MS = 5000;
constexpr uint32_t ALARM_CHECK_MS = 500;
constexpr uint32_t ALARM_SOUND_MS = 2000;
// Alarms from this index on bring up the telemetry monitor when they sound.
constexpr unsigned FIRST_MONITOR_ALARM = 3;
// The highest id of a layout that the monitor shows is 9 + the layout number.
constexpr unsigned MONITOR_BASE_ID = 9;
// A muted "<=" alarm compares against a value lowered this much.
constexpr int32_t MUTE_BELOW_MARGIN = 256;

enum AlarmState : uint8_t { ALARM_IDLE, ALARM_SOUNDING, ALARM_MUTED };

struct AlarmRecord {
    uint8_t state[NUM_TELEM_ALARMS];
    int32_t offset[NUM_TELEM_ALARMS];       // subtracted from the value before comparing
    uint32_t next_check[NUM_TELEM_ALARMS];  // not examined before this time
    uint8_t last;                           // the alarm examined last
    uint32_t next_sound;                    // no alarm tune starts before this time
    uint32_t window_end;                    // end of the current update window
    uint32_t played[NUM_TELEM_ALARMS];      // order of the last tunes: higher is more recent
    uint32_t plays;                         // tunes started so far
};
AlarmRecord alarms = {{}, {}, {}, NUM_TELEM_ALARMS - 1, 0, 0, {}, 0};

bool below_alarm(unsigned i)
{
    return Model.telem_flags & (1u << i);
}

int32_t clamp32(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// The alarm condition of alarm i on its watched value, less the offset.
bool alarm_condition(unsigned i)
{
    const int64_t d = int64_t{TELEMETRY_GetValue(Model.telem_alarm[i])} - alarms.offset[i];
    const int64_t threshold = Model.telem_alarm_th[i];
    return below_alarm(i) ? d <= threshold : d > threshold;
}

// Values count as updated in the window they arrived in and the next one.
void roll_update_window(uint32_t now)
{
    if (!CLOCK_IsDue(now, alarms.window_end))
        return;
    alarms.window_end = now + UPDATE_WINDOW_MS;
    // A value that arrives between the copy and the clear would be lost.
    HOST_MaskInterrupt();
    for (unsigned w = 0; w < 2; w++) {
        last_updated[w] = Telemetry.updated[w];
        Telemetry.updated[w] = 0;
    }
    HOST_UnmaskInterrupt();
}

void check_alarm(unsigned i, uint32_t now)
{
    if (!CLOCK_IsDue(now, alarms.next_check[i]))
        return;
    alarms.next_check[i] = now + ALARM_CHECK_MS;
    const unsigned id = Model.telem_alarm[i];
    if (!id || !TELEMETRY_IsUpdated(id)) {
        TELEMETRY_ResetAlarm(i);
        return;
    }
    const bool condition = alarm_condition(i);
    if (condition && alarms.state[i] == ALARM_IDLE)
        alarms.state[i] = ALARM_SOUNDING;
    else if (!condition && alarms.state[i] != ALARM_IDLE)
        alarms.state[i] = ALARM_IDLE;
}

// Whether another sounding alarm played less recently than alarm i. The
// tune goes to the one that waited longest, so that sounding alarms take
// turns: by the cycle alone an alarm whose turn directly follows another's
// would never get the 2 s slot.
bool others_waited_longer(unsigned i)
{
    for (unsigned j = 0; j < NUM_TELEM_ALARMS; j++) {
        if (j != i && alarms.state[j] == ALARM_SOUNDING && alarms.played[j] < alarms.played[i])
            return true;
    }
    return false;
}

void sound_alarm(unsigned i, uint32_t now)
{
    if (alarms.state[i] != ALARM_SOUNDING || !CLOCK_IsDue(now, alarms.next_sound) || others_waited_longer(i))
        return;
    alarms.next_sound = now + ALARM_SOUND_MS;
    alarms.played[i] = ++alarms.plays;
    if (i >= FIRST_MONITOR_ALARM &&
        Model.telem_alarm[i] <= MONITOR_BASE_ID + static_cast<unsigned>(TELEMETRY_Type()))
        UI_ShowTelemetryAlarm();
    MUSIC_Play(static_cast<Music>(MUSIC_TELEMALARM1 + i));
}

}  // namespace

void TELEMETRY_Alarm()
{
    if (PROTOCOL_GetTelemetryState() == 0)
        return;  // the protocol has telemetry but it is switched off
    const uint32_t now = CLOCK_getms();
    roll_update_window(now);
    alarms.last = static_cast<uint8_t>((alarms.last + 1) % NUM_TELEM_ALARMS);
    check_alarm(alarms.last, now);
    sound_alarm(alarms.last, now);
}

void TELEMETRY_ResetAlarm(unsigned i)
{
    if (i >= NUM_TELEM_ALARMS)
        return;
    alarms.state[i] = ALARM_IDLE;
    alarms.offset[i] = 0;
}

void TELEMETRY_MuteAlarm()
{
    for (unsigned i = 0; i < NUM_TELEM_ALARMS; i++) {
        if (alarms.state[i] != ALARM_SOUNDING)
            continue;
        const int32_t margin = below_alarm(i) ? MUTE_BELOW_MARGIN : 0;
        alarms.offset[i] = clamp32(int64_t{TELEMETRY_GetValue(Model.telem_alarm[i])} - margin);
        alarms.state[i] = ALARM_MUTED;
    }
}

int TELEMETRY_HasAlarm(unsigned id)
{
    if (!id)
        return 0;
    for (unsigned i = 0; i < NUM_TELEM_ALARMS; i++) {
        if (Model.telem_alarm[i] == id)
            return alarms.state[i] == ALARM_SOUNDING;
    }
    return 0;
}
