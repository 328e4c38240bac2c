/*
 * Moves the transmitter record between memory and a text file of keys and sections. Loading fills
 * the record with defaults, lets tx_handler overwrite what the file names, and then keeps a
 * checksum of the result. Saving compares a new checksum with the kept one and writes the whole
 * text again when they differ. The field tables drive both directions, so a number added to one of
 * them is read and written without further code, while calibration and units have their own paths.
 */
#include "config/tx_file.h"

#include <cstddef>
#include <cstring>

#include "config/fields.h"
#include "config/file_writer.h"
#include "config/hardware.h"
#include "config/ini.h"
#include "config/language.h"
#include "engine/misc.h"
#include "platform/emu.h"
#include "platform/printf.h"
#include "platform/stubs.h"

namespace {

constexpr char TX_FILE[] = "tx.ini";
constexpr char CALIBRATE[] = "calibrate";
constexpr size_t CALIBRATE_LEN = sizeof(CALIBRATE) - 1;

// The numeric settings, in the fields of the record (config/fields.h).
#define TX_FIELD(kind, key, member) CONFIG_FIELD(TransmitterRecord, kind, member, key, 0)

// Keys before any section, in the order they are written.
constexpr FieldDesc top_fields[] = {
    TX_FIELD(FIELD_U8, "current_model", current_model),
    TX_FIELD(FIELD_U8, "language", language),
    TX_FIELD(FIELD_U8, "music_shutdown", music_shutdown),
    TX_FIELD(FIELD_S32, "mode", mode),
    TX_FIELD(FIELD_U8, "brightness", brightness),
    TX_FIELD(FIELD_U8, "contrast", contrast),
    TX_FIELD(FIELD_U8, "volume", volume),
    TX_FIELD(FIELD_U8, "vibration", vibration),
    TX_FIELD(FIELD_U8, "power_alarm", power_alarm),
    TX_FIELD(FIELD_U16, "batt_alarm", batt_alarm),
    TX_FIELD(FIELD_U16, "batt_critical", batt_critical),
    TX_FIELD(FIELD_U16, "batt_warning_interval", batt_warning_interval),
    TX_FIELD(FIELD_U8, "splash_delay", splash_delay),
};
constexpr FieldDesc dimmer_fields[] = {
    TX_FIELD(FIELD_U32, "timer", auto_dimmer.timer),
    TX_FIELD(FIELD_U8, "dimvalue", auto_dimmer.backlight),
};
constexpr FieldDesc countdown_fields[] = {
    TX_FIELD(FIELD_U32, "prealerttime", countdown_timer_settings.prealert_time),
    TX_FIELD(FIELD_U16, "prealertinterval", countdown_timer_settings.prealert_interval),
    TX_FIELD(FIELD_U16, "timeupinterval", countdown_timer_settings.timeup_interval),
};
#undef TX_FIELD

struct FieldGroup {
    const FieldDesc *fields;
    size_t count;
};
// Takes the count from the array type, so it follows when a table gains or loses an entry;
// top_fields gives 13.
template <size_t N>
constexpr FieldGroup group(const FieldDesc (&fields)[N])
{
    return {fields, N};
}

// Sections of plain numbers, in the order they are written.
struct TxSection {
    const char *name;
    FieldGroup group;
};
constexpr TxSection number_sections[] = {
    {"autodimmer", group(dimmer_fields)},
    {"countdowntimersettings", group(countdown_fields)},
};

// The position ties a key to its value: entries[] in set_calibration and values[] in write_tx_body
// use the same order, so a change here must be made in both.
constexpr const char *calibration_keys[] = {"max", "min", "zero"};

// One bit of Transmitter.telem and its two texts in the file. Reading compares with on_text, so a
// changed spelling there would make existing files read as off.
struct UnitBit {
    const char *key;
    uint8_t bit;
    const char *off_text;
    const char *on_text;
};
constexpr UnitBit unit_bits[] = {
    {"temp", TELEMUNIT_FAREN, "celcius", "farenheit"},
    {"length", TELEMUNIT_FEET, "meters", "feet"},
};

// Has a meaning only once tx_loaded is true.
uint32_t tx_crc;
bool tx_loaded;

uint32_t record_crc()
{
    return Crc(&Transmitter, sizeof(Transmitter));
}

// 1 when `key` names a field of the group (and stores the value).
int set_field(FieldGroup g, const char *key, const char *value)
{
    const FieldDesc *f = CONFIG_FindField(g.fields, g.count, key);
    if (f)
        CONFIG_ReadField(&Transmitter, *f, value);
    return f != nullptr;
}

// `number` is what follows "calibrate" in the section name: [calibrate3] passes "3" and fills
// calibration[2]. Number 0 has no entry and is refused.
int set_calibration(const char *number, const char *key, const char *value)
{
    uint8_t n = static_cast<uint8_t>(ini_number(number, 10));
    if (n == 0)
        return 0;
    // Sections beyond the last input are accepted but dropped, which keeps the index below inside
    // the array.
    if (n > NUM_CALIBRATED_INPUTS)
        return 1;
    StickCalibrate &c = Transmitter.calibration[n - 1];
    uint16_t *entries[] = {&c.max, &c.min, &c.zero};
    for (size_t i = 0; i < 3; i++) {
        if (mapstrcasecmp(key, calibration_keys[i]) == 0) {
            *entries[i] = static_cast<uint16_t>(ini_number(value, 10));
            return 1;
        }
    }
    return 0;
}

int set_unit(const char *key, const char *value)
{
    for (const UnitBit &u : unit_bits) {
        if (mapstrcasecmp(key, u.key) == 0) {
            // The bit is only set here, never cleared; "off" relies on set_defaults having zeroed
            // telem. Any other text for a known key is accepted and changes nothing.
            if (mapstrcasecmp(value, u.on_text) == 0)
                Transmitter.telem |= u.bit;
            return 1;
        }
    }
    return 0;
}

int tx_handler(void *, const char *section, const char *key, const char *value)
{
    if (section[0] == 0)
        return set_field(group(top_fields), key, value);
    // A bare "calibrate" has no number, fails this test and ends at the final return 0 like any
    // unknown section.
    if (CONFIG_HasPrefix(section, CALIBRATE) && section[CALIBRATE_LEN])
        return set_calibration(section + CALIBRATE_LEN, key, value);
    for (const TxSection &s : number_sections) {
        if (mapstrcasecmp(section, s.name) == 0)
            return set_field(s.group, key, value);
    }
    if (mapstrcasecmp(section, "telemetry") == 0)
        return set_unit(key, value);
    return 0;
}

// Signed fields as signed numbers, the others unsigned.
bool write_fields(FILE *f, FieldGroup g)
{
    for (size_t i = 0; i < g.count; i++) {
        const FieldDesc &field = g.fields[i];
        int64_t v = CONFIG_LoadField(&Transmitter, field);
        // The sign matters for mode, the one signed field: -1 is written as -1, where %u would
        // give 4294967295.
        bool ok = field.kind == FIELD_S32
                      ? tfp_fprintf_checked(f, "%s=%d\n", field.key, static_cast<int32_t>(v))
                      : tfp_fprintf_checked(f, "%s=%u\n", field.key, static_cast<uint32_t>(v));
        if (!ok)
            return false;
    }
    return true;
}

int write_tx_body(FILE *f, void *)
{
    // These keys carry no section name, so they must come before the first section header; after
    // one they would be read as part of it.
    if (!write_fields(f, group(top_fields)))
        return 0;
    for (int n = 0; n < NUM_CALIBRATED_INPUTS; n++) {
        const StickCalibrate &c = Transmitter.calibration[n];
        const uint16_t values[] = {c.max, c.min, c.zero};
        if (!tfp_fprintf_checked(f, "[%s%d]\n", CALIBRATE, n + 1))
            return 0;
        for (size_t i = 0; i < 3; i++) {
            if (!tfp_fprintf_checked(f, "  %s=%d\n", calibration_keys[i], values[i]))
                return 0;
        }
    }
    for (const TxSection &s : number_sections) {
        if (!tfp_fprintf_checked(f, "[%s]\n", s.name) || !write_fields(f, s.group))
            return 0;
    }
    if (!tfp_fprintf_checked(f, "[%s]\n", "telemetry"))
        return 0;
    for (const UnitBit &u : unit_bits) {
        // Both states are written out: telem 0x40 gives temp=celcius and length=feet.
        const char *text = (Transmitter.telem & u.bit) ? u.on_text : u.off_text;
        if (!tfp_fprintf_checked(f, "%s=%s\n", u.key, text))
            return 0;
    }
    return 1;
}

void set_defaults()
{
    // Clears the padding too, which the checksum covers, and leaves each setting not named below
    // at 0.
    memset(&Transmitter, 0, sizeof(Transmitter));
    Transmitter.current_model = 1;
    Transmitter.brightness = 5;
    Transmitter.contrast = 5;
    Transmitter.mode = MODE_2;
    Transmitter.batt_alarm = 6600;
    Transmitter.batt_critical = 3900;
    Transmitter.batt_warning_interval = 30;
    Transmitter.splash_delay = 35;
    Transmitter.volume = 10;
    Transmitter.auto_dimmer.timer = 20000;
    Transmitter.countdown_timer_settings.prealert_time = 30000;
    Transmitter.countdown_timer_settings.prealert_interval = 10000;
    Transmitter.countdown_timer_settings.timeup_interval = 10000;
}

}  // namespace

void CONFIG_LoadTx()
{
    // The order matters: defaults come first because a key absent from the file keeps its value,
    // and the checksum comes last so that nothing set during loading counts as a change.
    set_defaults();
    CHAN_SetSwitchCfg("");
    MCU_InitModules();
    CONFIG_LoadHardware();
    CONFIG_IniParse(TX_FILE, tx_handler, nullptr);
    tx_crc = record_crc();
    tx_loaded = true;
}

bool CONFIG_TxLoaded()
{
    return tx_loaded;
}

// Leaves tx_crc alone, so after a direct call CONFIG_SaveTxIfNeeded still sees a changed record
// and writes once more.
int CONFIG_WriteTx()
{
    // Files always hold the built-in texts.
    CONFIG_EnableLanguage(0);
    int ok = CONFIG_WriteFileAtomically(TX_FILE, write_tx_body, nullptr);
    // Reached after a failed write as well, since the result is held in `ok` instead of returned
    // at once.
    CONFIG_EnableLanguage(1);
    return ok;
}

int CONFIG_SaveTxIfNeeded()
{
    if (!tx_loaded)
        return 1;
    uint32_t crc = record_crc();
    if (crc == tx_crc)
        return 1;
    if (!CONFIG_WriteTx())
        return 0;
    // Stored only after a successful write; storing it earlier would make a failed save look up to
    // date.
    tx_crc = crc;
    return 1;
}
