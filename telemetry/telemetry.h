// Telemetry values received from the model: the record protocols fill, the
// naming and formatting of its values, and the telemetry alarms.
//
// The meaning of value ids 1..28 depends on the layout the protocol chose
// (DOVE, DSM or FrSky); ids 29..35 are the GPS values of every layout.
#pragma once
#include <cstdint>

// Layout numbers as TELEMETRY_Type returns them.
enum TelemetryType : int {
    TELEM_FRSKY = 0,
    TELEM_DOVE = 1,
    TELEM_DSM = 2,
};

// Bits of Telemetry.layout.
enum { TELEMFLAG_DSM = 0x01, TELEMFLAG_FRSKY = 0x02 };

inline constexpr unsigned TELEM_NUM_VALUES = 29;   // value slots; slot 0 unused
inline constexpr unsigned TELEM_NUM_IDS = 36;      // ids 0..35
inline constexpr unsigned TELEM_UPDATE_ANY = 255;  // TELEMETRY_IsUpdated: any id
inline constexpr unsigned TELEM_NAME_LEN = 10;     // name buffers hold at least this much
inline constexpr unsigned TELEM_STR_LEN = 32;      // value text buffers hold at least this much

// DOVE layout ids.
enum {
    TELEM_DOVE_VOLT1 = 1,
    TELEM_DOVE_VOLT2,
    TELEM_DOVE_VOLT3,
    TELEM_DOVE_TEMP1,
    TELEM_DOVE_TEMP2,
    TELEM_DOVE_TEMP3,
    TELEM_DOVE_TEMP4,
    TELEM_DOVE_RPM1,
    TELEM_DOVE_RPM2,
    TELEM_DOVE_LAST = TELEM_DOVE_RPM2,
};

// DSM layout ids.
enum {
    TELEM_DSM_FLOG_FADESA = 1,
    TELEM_DSM_FLOG_FADESB,
    TELEM_DSM_FLOG_FADESL,
    TELEM_DSM_FLOG_FADESR,
    TELEM_DSM_FLOG_FRAMELOSS,
    TELEM_DSM_FLOG_HOLDS,
    TELEM_DSM_FLOG_VOLT1,
    TELEM_DSM_FLOG_VOLT2,
    TELEM_DSM_FLOG_RPM1,
    TELEM_DSM_FLOG_TEMP1,
    TELEM_DSM_AMPS1,
    TELEM_DSM_AIRSPEED,
    TELEM_DSM_ALTITUDE,
    TELEM_DSM_ALTITUDE_MAX,
    TELEM_DSM_GFORCE_X,
    TELEM_DSM_GFORCE_Y,
    TELEM_DSM_GFORCE_Z,
    TELEM_DSM_GFORCE_XMAX,
    TELEM_DSM_GFORCE_YMAX,
    TELEM_DSM_GFORCE_ZMAX,
    TELEM_DSM_GFORCE_ZMIN,
    TELEM_DSM_VARIO_ALTITUDE,
    TELEM_DSM_VARIO_CLIMBRATE1,
    TELEM_DSM_VARIO_CLIMBRATE2,
    TELEM_DSM_VARIO_CLIMBRATE3,
    TELEM_DSM_VARIO_CLIMBRATE4,
    TELEM_DSM_VARIO_CLIMBRATE5,
    TELEM_DSM_VARIO_CLIMBRATE6,
    TELEM_DSM_LAST = TELEM_DSM_VARIO_CLIMBRATE6,
};

// FrSky layout ids.
enum {
    TELEM_FRSKY_RSSI = 1,
    TELEM_FRSKY_VOLT1,
    TELEM_FRSKY_VOLT2,
    TELEM_FRSKY_LQI,
    TELEM_FRSKY_LRSSI,
    TELEM_FRSKY_LAST = TELEM_FRSKY_LRSSI,
};

// GPS ids, the same in every layout.
enum {
    TELEM_GPS_LAT = 29,
    TELEM_GPS_LONG,
    TELEM_GPS_ALT,
    TELEM_GPS_SPEED,
    TELEM_GPS_TIME,
    TELEM_GPS_HEADING,
    TELEM_GPS_SATCOUNT,
};

struct TelemetryGps {
    int32_t latitude;   // thousandths of an arc-second, positive north
    int32_t longitude;  // same units, positive east
    int32_t altitude;   // mm
    int32_t velocity;   // mm/s
    uint32_t time;      // packed: s 0..5, min 6..11, h 12..16, day 17..21, month 22..25, year-2000 26..31
    uint16_t heading;   // tenths of a degree
    uint8_t satcount;
    uint8_t pad_;
};

// Plain data, written by protocols from interrupt context: one aligned word
// per value, one word write per update bit.
struct TelemetryRecord {
    TelemetryGps gps;
    int32_t value[TELEM_NUM_VALUES];  // slot i holds id i (1..28)
    uint16_t layout;                  // TELEMFLAG_* bits
    uint16_t pad_;
    uint32_t updated[2];  // bit (id % 32) of word (id / 32)
};
static_assert(sizeof(TelemetryRecord) == 24 + 4 * TELEM_NUM_VALUES + 4 + 8);

extern TelemetryRecord Telemetry;

int32_t TELEMETRY_GetValue(unsigned id);
// Display text of the current value of `id` into str (TELEM_STR_LEN bytes).
const char *TELEMETRY_GetValueStr(char *str, unsigned id);
// Display text of `value` as a value of `id`; a constant "" for ids without
// a display.
const char *TELEMETRY_GetValueStrByValue(char *str, unsigned id, int32_t value);
// Long and short names into str (TELEM_NAME_LEN bytes).
const char *TELEMETRY_Name(char *str, unsigned id);
const char *TELEMETRY_ShortName(char *str, unsigned id);
// Alarm threshold limits in raw units; a max of 0 marks an id without alarms.
int32_t TELEMETRY_GetMinValue(unsigned id);
int32_t TELEMETRY_GetMaxValue(unsigned id);
int TELEMETRY_Type();
void TELEMETRY_SetType(int type);
// Clears the record and the previous update window and sets the layout of
// `type`, as loading a protocol with telemetry does: nothing received for
// another model counts as updated for this one.
void TELEMETRY_Clear(int type);
// Number of ids the current layout uses: 9, 28 or 5.
int TELEMETRY_GetNumTelemSrc();
// Marks `id` as refreshed; safe from interrupt context.
void TELEMETRY_SetUpdated(unsigned id);
// Stores `value` as value `id` and marks it refreshed, as a received packet
// does; safe from interrupt context.
void TELEMETRY_SetValue(unsigned id, int32_t value);
// True when `id` (or, for TELEM_UPDATE_ANY, any id) was refreshed in the
// current or the previous update window.
int TELEMETRY_IsUpdated(unsigned id);
// Asks the protocol to reset its telemetry and beeps.
void TELEMETRY_ResetValues();

// Telemetry alarms. One step of the checking cycle (main loop, every
// 100 ms): examines one of the six alarms and starts at most one tune
// every 2 s.
void TELEMETRY_Alarm();
// Alarm `alarm` (0..5) back to idle, its mute offset cleared.
void TELEMETRY_ResetAlarm(unsigned alarm);
// Silences every sounding alarm until its value moves on past the
// threshold relative to the value it was muted at.
void TELEMETRY_MuteAlarm();
// True when the first alarm watching `id` is sounding.
int TELEMETRY_HasAlarm(unsigned id);
