/*
 * Converts a model record to and from its text file and decides when the current model has to be
 * saved. Reading runs through the INI parser to model_handler, which passes each line to the
 * reader of its section; the readers change only what the file mentions, so defaults have to be in
 * the record beforehand. Writing works on a snapshot of Model and leaves out many values that
 * equal the defaults, so the defaults, the key tables and the writer have to agree. A stored CRC
 * of the record tells whether anything changed since the last load or save.
 */
#include "config/model_file.h"

#include <cstddef>
#include <cstring>
#include <iterator>

#include "config/fields.h"
#include "config/file_writer.h"
#include "config/ini.h"
#include "config/layout.h"
#include "config/tx.h"
#include "config/tx_file.h"
#include "engine/curves.h"
#include "engine/inputs.h"
#include "engine/misc.h"
#include "engine/mixer.h"
#include "engine/mixer_standard.h"
#include "engine/timer.h"
#include "platform/clock.h"
#include "platform/emu.h"
#include "platform/host.h"
#include "platform/printf.h"
#include "protocol/protocol.h"
#include "protocol/registry.h"
#include "telemetry/telemetry.h"

namespace {

// CRC-32 of Model when it was loaded or last saved.
uint32_t crc32_stored;
// Saves write a snapshot: the beep latch of the mixer pass may change Model.
ModelRecord save_buf;

constexpr const char MODEL_DIR[] = "models/";
constexpr const char TEMPLATE_DIR[] = "template/";
constexpr const char LAYOUT_DIR[] = "layout/";
constexpr const char DEFAULT_LAYOUT[] = "layout/default.ini";

// Both limits leave out the terminator that copy_text adds: 22 + 1 bytes fit name[24], and 9 + 1
// fill an entry of virtname exactly.
constexpr size_t NAME_MAX_CHARS = 22;
constexpr size_t VIRTNAME_MAX_CHARS = 9;
// The swash mix and the mixer scalar are also the values the writer leaves out. Changing one
// therefore changes the meaning of existing files that lack the key.
constexpr uint8_t FRESH_SWASH_MIX = 60;
constexpr int8_t FRESH_MIXER_SCALAR = 100;
constexpr uint16_t FRESH_PPM_CENTER = 1500;
constexpr uint16_t FRESH_PPM_DELTA = 400;
constexpr int8_t PPM_UNMAPPED = -1;
constexpr unsigned MAX_SECTION_NUMBER = 255;
constexpr unsigned NUM_LAYOUT_NUMBERS = 5;
// Entry 0 belongs to "Auto" and entries 1..59 to the sources, 60 in all.
constexpr unsigned NUM_SAFETY = NUM_SOURCES + 1;
constexpr unsigned LAST_BUTTON = 14;

// The position of a name is the number kept in the mixer's flags, so the order is part of the
// record's format.
constexpr const char *mux_names[MUX_LAST] = {"replace", "multiply", "add", "max", "min", "delay", "beep"};
constexpr const char *template_names[MIXERTEMPLATE_MAX] = {"none",    "simple",  "expo_dr", "complex",
                                                           "cyclic1", "cyclic2", "cyclic3"};
constexpr const char *safety_names[] = {"none", "min", "zero", "max"};
// The position is the mode kept in bits 6..7 of num_ppmin; four names use up the two bits.
constexpr const char *ppm_mode_names[] = {"none", "channel", "stick", "extend"};
constexpr const char *swash_inv_keys[] = {"ele_inv", "ail_inv", "col_inv"};  // bits 0, 1, 2
// The order differs from the inversion keys above: "ele_inv" is bit 0, but "ail_mix" is
// swashmix[0].
constexpr const char *swash_mix_keys[] = {"ail_mix", "ele_mix", "col_mix"};  // swashmix[0..2]
constexpr unsigned NUM_SWASH_TYPES = SWASH_TYPE_90 + 1;

// ------------------------------------------------------------ values

int64_t number(const char *value)
{
    return ini_number(value, 10);
}

bool flag(const char *value)
{
    // A value that does not start with a number reads as 0, so a word such as "yes" means off.
    return number(value) != 0;
}

// Copies at most `max_bytes` bytes of `src`, never cutting a UTF-8
// sequence, and terminates `dst`.
void copy_text(char *dst, const char *src, size_t max_bytes)
{
    size_t n = strlen(src);
    if (n > max_bytes) {
        n = max_bytes;
        // A continuation byte (binary 10xxxxxx) at the cut means that a character would be split.
        // With a limit of 22 and a three-byte character at bytes 21..23, src[22] is such a byte,
        // so n drops to 21 and the whole character is left out.
        while (n > 0 && (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80)
            n--;
    }
    // A blank left at the end would not survive the file.
    while (n > 0 && strchr(" \t\n\v\f\r", src[n - 1]))
        n--;
    memcpy(dst, src, n);
    dst[n] = '\0';
}

// A source by its file name, its stick position name or an old alias,
// optionally preceded by "!" for an inverted source. False when nothing
// matches (the source is then 0).
bool parse_source(const char *value, uint8_t *out)
{
    *out = 0;
    uint8_t inverted = 0;
    if (*value == '!') {
        inverted = SRC_INVERTED;
        value++;
    }
    char name[INPUT_NAME_SIZE];
    // Source 0 is compared too, so its own name counts as a match. A leading "!" has no effect
    // there: 0 stays 0 and never carries the inverted flag.
    for (unsigned s = 0; s <= SRC_LAST; s++) {
        if (mapstrcasecmp(INPUT_SourceNameReal(name, s), value) == 0) {
            *out = s ? static_cast<uint8_t>(s | inverted) : 0;
            return true;
        }
    }
    // Tried only after the source names; the position in the stick table is added to INP_AILERON.
    for (unsigned i = 0; i < NUM_STICKS; i++) {
        if (mapstrcasecmp(tx_stick_names[i], value) == 0) {
            *out = static_cast<uint8_t>((INP_AILERON + i) | inverted);
            return true;
        }
    }
    unsigned src;
    const char *alias;
    // The alias list has no count; a null alias ends it.
    for (unsigned i = 0; (alias = INPUT_MapSourceName(i, &src)) != nullptr; i++) {
        if (mapstrcasecmp(alias, value) == 0) {
            *out = static_cast<uint8_t>(src | inverted);
            return true;
        }
    }
    return false;
}

uint8_t get_source(const char *value)
{
    // src needs no initial value, because parse_source sets it to 0 before searching. An unknown
    // name thus reads as no source.
    uint8_t src;
    parse_source(value, &src);
    return src;
}

// A switch by its abbreviated name (the position-0 source of the switch).
bool parse_switch(const char *value, uint8_t *out)
{
    char name[INPUT_NAME_SIZE];
    for (unsigned s = 0; s <= SRC_LAST; s++) {
        if (mapstrcasecmp(INPUT_SourceNameAbbrevSwitchReal(name, s), value) == 0) {
            *out = static_cast<uint8_t>(s);
            return true;
        }
    }
    // Unlike parse_source, a failed search leaves *out untouched, so a caller has to give it a
    // value first.
    return false;
}

uint8_t get_button(const char *value)
{
    for (unsigned b = 0; b <= LAST_BUTTON; b++) {
        if (mapstrcasecmp(INPUT_ButtonName(b), value) == 0)
            return static_cast<uint8_t>(b);
    }
    // An unknown name reads as button 0, the value the writer leaves out.
    return 0;
}

// A plain channel source (Ch1..Ch16, Virt1..Virt10) as channel index 0..25,
// or -1.
int channel_index(uint8_t src)
{
    // Channel sources start at 26, so source 28 gives index 2. An inverted channel carries a flag
    // bit that puts it outside the range and gives -1.
    if (src >= SRC_FIRST_CHANNEL && src < SRC_FIRST_CHANNEL + unsigned{NUM_CHANNELS})
        return src - SRC_FIRST_CHANNEL;
    return -1;
}

// Comma-separated numbers ("-" anywhere makes a number negative) into a
// signed 8-bit list; stops at any other character or when the list is full.
void parse_list(const char *value, int8_t *list, unsigned size)
{
    constexpr int LIMIT = 127;
    const char *p = value;
    // Entries the text does not reach keep their old values, while an empty entry between two
    // commas stores 0.
    for (unsigned i = 0; i < size && *p; i++) {
        int v = 0;
        bool negative = false;
        // The number stops growing once it is above 127, so long digit runs cannot overflow:
        // "9999" stops at 999 and is stored as 127. The stored range is -127..127.
        for (; *p && *p != ','; p++) {
            if (*p == '-')
                negative = true;
            else if (*p >= '0' && *p <= '9')
                v = v > LIMIT ? v : v * 10 + (*p - '0');
            else
                break;
        }
        if (v > LIMIT)
            v = LIMIT;
        list[i] = static_cast<int8_t>(negative ? -v : v);
        // The entry in hand is stored before stopping, so "1,2x,3" sets the first two entries to 1
        // and 2 and leaves the third.
        if (*p != ',')
            break;
        p++;
    }
}

// --------------------------------------------------- key tables

// Keys whose value is a plain number, a source or a button (config/fields.h),
// with the value the writer leaves out.
constexpr FieldDesc radio_keys[] = {
    CONFIG_FIELD(ModelRecord, FIELD_U8, num_channels, "num_channels", 0),
    CONFIG_FIELD(ModelRecord, FIELD_U32, fixed_id, "fixed_id", 0),
    CONFIG_FIELD(ModelRecord, FIELD_SOURCE, videosrc, "videosrc", 0),
    CONFIG_FIELD(ModelRecord, FIELD_U8, videoch, "videoch", 0),
    CONFIG_FIELD(ModelRecord, FIELD_U8, video_contrast, "videocontrast", 0),
    CONFIG_FIELD(ModelRecord, FIELD_U8, video_brightness, "videobrightness", 0),
};
// In the order the writer puts them.
constexpr FieldDesc limit_keys[] = {
    CONFIG_FIELD(Limit, FIELD_SOURCE, safetysw, "safetysw", 0),
    CONFIG_FIELD(Limit, FIELD_S16, safetyval, "safetyval", 0),
    CONFIG_FIELD(Limit, FIELD_U8, max, "max", 150),
    CONFIG_FIELD(Limit, FIELD_U8, speed, "speed", 0),
    CONFIG_FIELD(Limit, FIELD_U8, servoscale, "scalar", 100),
    CONFIG_FIELD(Limit, FIELD_U8, servoscale_neg, "scalar-", 0),
    CONFIG_FIELD(Limit, FIELD_S16, subtrim, "subtrim", 0),
};
// The scalar's fallback has to equal what fresh_mixer sets; otherwise a key left out on saving
// would read back as a different value.
constexpr FieldDesc mixer_keys[] = {
    CONFIG_FIELD(Mixer, FIELD_SOURCE, sw, "switch", 0),
    CONFIG_FIELD(Mixer, FIELD_S8, scalar, "scalar", FRESH_MIXER_SCALAR),
    CONFIG_FIELD(Mixer, FIELD_S8, offset, "offset", 0),
};
// "src" is written apart (stick position names).
constexpr FieldDesc trim_keys[] = {
    CONFIG_FIELD(Trim, FIELD_BUTTON, buttons[0], "pos", 0),
    CONFIG_FIELD(Trim, FIELD_BUTTON, buttons[1], "neg", 0),
    CONFIG_FIELD(Trim, FIELD_U8, step, "step", 1),
    CONFIG_FIELD(Trim, FIELD_SOURCE, src, "src", 0),
};
// Keeps the writer away from "src", which therefore has to stay the last entry of trim_keys.
constexpr unsigned NUM_TRIM_WRITTEN_KEYS = 3;
// "time" and "val" are written only for the timer types that use them.
constexpr FieldDesc timer_keys[] = {
    CONFIG_FIELD(Timer, FIELD_SOURCE, src, "src", 0),
    CONFIG_FIELD(Timer, FIELD_SOURCE, resetsrc, "resetsrc", 0),
    CONFIG_FIELD(Timer, FIELD_U16, timer, "time", 0),
    CONFIG_FIELD(Timer, FIELD_S32, val, "val", 0),
};
// Covers the two source keys, so "time" and "val" have to stay behind them in timer_keys.
constexpr unsigned NUM_TIMER_WRITTEN_KEYS = 2;
// The writer takes the first two entries from here and handles "switch" itself. The fallback is 0
// and not the fresh width, so the default widths 1500 and 400 are written out.
constexpr FieldDesc ppm_keys[] = {
    CONFIG_FIELD(ModelRecord, FIELD_U16, ppmin_centerpw, "centerpw", 0),
    CONFIG_FIELD(ModelRecord, FIELD_U16, ppmin_deltapw, "deltapw", 0),
    CONFIG_FIELD(ModelRecord, FIELD_SOURCE, train_sw, "switch", 0),
};

// Reads `key` if `table` has it; false otherwise.
template <size_t N>
bool read_key(const FieldDesc (&table)[N], void *record, const char *key, const char *value)
{
    const FieldDesc *k = CONFIG_FindField(table, key);
    if (!k)
        return false;
    // Sources and buttons stand in the file as names, which have to be looked up before storing;
    // the other kinds are parsed by CONFIG_ReadField.
    if (k->kind == FIELD_SOURCE)
        CONFIG_StoreField(record, *k, get_source(value));
    else if (k->kind == FIELD_BUTTON)
        CONFIG_StoreField(record, *k, get_button(value));
    else
        CONFIG_ReadField(record, *k, value);
    return true;
}

// ------------------------------------------------------------ reading

struct ReadCtx {
    // Belongs to the caller and is changed line by line, so values read before an error remain in
    // it.
    ModelRecord *m;
    int mixer;         // slot the mixer keys go to, -1 before the first "src"
    bool mixers_full;  // the last "src" found no free slot
    // May be null, for a read that must not select a protocol.
    ProtocolSelectedFn on_protocol;
    ModelFileInfo info;
};

const char *const *option_table(unsigned protocol)
{
    // The table, not the loaded handler: options of a protocol whose radio
    // chip is not fitted must survive a load and a save.
    const ProtocolEntry *e = PROTOCOL_GetEntry(protocol);
    // Callers take null as "no options to read, write or bound".
    return e ? e->options : nullptr;
}

void fresh_mixer(Mixer &m)
{
    // This clears src as well, so the slot still counts as free until a source is stored in it.
    memset(&m, 0, sizeof m);
    m.scalar = FRESH_MIXER_SCALAR;
    m.flags = MIXER_APPLY_TRIM;
}

// The number after a section word: 0 when there is none, values above 255
// saturate at 256 (out of range, not wrapped).
unsigned section_number(const char *digits)
{
    unsigned n = 0;
    // n stops growing once it is above 255, so "999999" stops at 999 and gives 256. Reading ends
    // at the first character that is no digit.
    for (; *digits >= '0' && *digits <= '9'; digits++)
        n = n > MAX_SECTION_NUMBER ? n : n * 10 + static_cast<unsigned>(*digits - '0');
    return n > MAX_SECTION_NUMBER ? MAX_SECTION_NUMBER + 1 : n;
}

// Takes the keys before the first section header. Like the other section readers it returns 1 for
// an accepted line and 0 for one in error.
int read_top(ReadCtx &c, const char *key, const char *value)
{
    ModelRecord *m = c.m;
    if (mapstrcasecmp(key, "name") == 0) {
        copy_text(m->name, value, NAME_MAX_CHARS);
        return 1;
    }
    // Accepted without effect on the record; name_handler is the one that uses this key.
    if (mapstrcasecmp(key, "template") == 0)
        return 1;
    if (mapstrcasecmp(key, "icon") == 0)
        return CONFIG_ParseIconName(m->icon, value);
    if (mapstrcasecmp(key, "permanent_timer") == 0) {
        m->permanent_timer = static_cast<uint32_t>(number(value));
        return 1;
    }
    if (mapstrcasecmp(key, "type") == 0) {
        // An unknown type marks the line in error and keeps the old type, whereas an unknown mixer
        // mode below is passed over as a good line.
        int type = CONFIG_FindName(MODEL_TYPE_NAMES, value);
        if (type < 0)
            return 0;
        m->type = static_cast<uint32_t>(type);
        return 1;
    }
    // The wish goes to the caller through ModelFileInfo and not into the record. It is only ever
    // switched on: a later "automap=0" does not take it back.
    if (mapstrcasecmp(key, "automap") == 0) {
        if (flag(value))
            c.info.auto_map = true;
        return 1;
    }
    if (mapstrcasecmp(key, "mixermode") == 0) {
        int mode = CONFIG_FindNameOf(STDMIXER_ModeName, MIXER_ADVANCED, MIXER_STANDARD, value);
        if (mode >= 0)
            m->mixer_mode = static_cast<unsigned>(mode);
        return 1;
    }
    return 0;
}

int read_radio(ReadCtx &c, const char *key, const char *value)
{
    ModelRecord *m = c.m;
    if (mapstrcasecmp(key, "protocol") == 0) {
        int id = PROTOCOL_FindByName(value);
        // With an unknown protocol name the line still counts as good, but the old protocol stays,
        // no callback runs and protocol_seen is not set.
        if (id >= 0) {
            m->protocol = static_cast<uint32_t>(id);
            // The protocol is selected at once: its telemetry layout names
            // the alarm sources that follow.
            if (c.on_protocol)
                c.on_protocol(static_cast<unsigned>(id));
            c.info.protocol_seen = true;
        }
        return 1;
    }
    if (mapstrcasecmp(key, "tx_power") == 0) {
        int power = CONFIG_FindName(RADIO_TX_POWER_VAL, value);
        if (power >= 0)
            m->tx_power = static_cast<uint32_t>(power);
        return 1;
    }
    return read_key(radio_keys, m, key, value);
}

int read_protocol_opts(ReadCtx &c, const char *key, const char *value)
{
    // The table follows from the protocol already in the record, so "protocol" has to be read
    // before this section. With no table the lines are accepted and dropped.
    const char *const *table = option_table(c.m->protocol);
    if (!table)
        return 1;
    ProtoOption opt;
    for (unsigned i = 0; i < PROTO_MAX_OPTIONS && PROTOCOL_ReadOption(table, i, &opt); i++) {
        if (mapstrcasecmp(opt.name, key) != 0)
            continue;
        if (opt.is_range) {
            // Range options keep the number itself, cut to 16 bits; the listed options below keep
            // the position of the value's name.
            c.m->proto_opts[i] = static_cast<int16_t>(number(value));
            return 1;
        }
        // A value that is not in the list leaves the old choice in place, and the line still
        // counts as good.
        for (unsigned v = 0; v < opt.count; v++) {
            if (mapstrcasecmp(opt.values[v], value) == 0) {
                c.m->proto_opts[i] = static_cast<int16_t>(v);
                break;
            }
        }
        return 1;
    }
    return 0;
}

// "src" opens a slot and the keys after it go there, so it has to come first in each mixer
// section. The open slot lives in ReadCtx because every line is a separate call.
int read_mixer(ReadCtx &c, const char *key, const char *value)
{
    if (mapstrcasecmp(key, "src") == 0) {
        // Closed before the search, so that without a free slot the following keys do not change
        // the previous mixer.
        c.mixer = -1;
        c.mixers_full = true;
        for (unsigned i = 0; i < NUM_MIXERS; i++) {
            Mixer &mix = c.m->mixers[i];
            if (mix.src)
                continue;
            // What an earlier mixer section with no source left here must
            // not carry over.
            fresh_mixer(mix);
            // An unknown name stores source 0. The keys that follow still land in this slot, but
            // it stays free and the next "src" takes it over.
            mix.src = get_source(value);
            c.mixer = static_cast<int>(i);
            c.mixers_full = false;
            break;
        }
        return 1;
    }
    // Keys of a mixer that found no slot are dropped as good lines; keys ahead of any "src" are
    // errors.
    if (c.mixer < 0)
        return c.mixers_full ? 1 : 0;
    Mixer &mix = c.m->mixers[c.mixer];
    if (mapstrcasecmp(key, "dest") == 0) {
        // Only a plain channel: the destination indexes the channel values.
        uint8_t src;
        int ch = parse_source(value, &src) ? channel_index(src) : -1;
        if (ch < 0)
            return 0;
        // Kept as a channel index: Ch1 is 0 and Virt1 is 16. write_mixers adds SRC_FIRST_CHANNEL
        // again.
        mix.dest = static_cast<uint8_t>(ch);
        return 1;
    }
    if (mapstrcasecmp(key, "usetrim") == 0) {
        mix.flags = flag(value) ? mix.flags | MIXER_APPLY_TRIM : mix.flags & ~MIXER_APPLY_TRIM;
        return 1;
    }
    if (mapstrcasecmp(key, "muxtype") == 0) {
        // The position in mux_names replaces only the mux bits, and the trim flag beside them
        // stays. An unknown name changes nothing.
        int mux = CONFIG_FindName(mux_names, value);
        if (mux >= 0)
            mix.flags = static_cast<uint8_t>((mix.flags & ~MIXER_MUX_MASK) | mux);
        return 1;
    }
    if (mapstrcasecmp(key, "curvetype") == 0) {
        int type = CONFIG_FindNameOf(CURVE_TypeName, CURVE_NONE, CURVE_MAX, value);
        if (type >= 0)
            CURVE_SetType(&mix.curve, static_cast<unsigned>(type));
        return 1;
    }
    if (mapstrcasecmp(key, "points") == 0) {
        // A list shorter than 13 points leaves the remaining points as they were, which is 0 in a
        // slot just opened.
        parse_list(value, mix.curve.points, MAX_POINTS);
        return 1;
    }
    if (mapstrcasecmp(key, "smooth") == 0) {
        CURVE_SetSmoothing(&mix.curve, flag(value));
        return 1;
    }
    return read_key(mixer_keys, &mix, key, value);
}

int read_channel(ReadCtx &c, unsigned ch, const char *key, const char *value)
{
    Limit &l = c.m->limits[ch];
    if (mapstrcasecmp(key, "reverse") == 0) {
        l.flags = flag(value) ? l.flags | CH_REVERSE : l.flags & ~CH_REVERSE;
        return 1;
    }
    if (mapstrcasecmp(key, "failsafe") == 0) {
        // Any other text is taken as a number and enables failsafe, so "failsafe=0" is an enabled
        // position of 0 and not the same as "off".
        if (mapstrcasecmp(value, "off") == 0) {
            l.flags &= ~CH_FAILSAFE_EN;
        } else {
            l.failsafe = static_cast<int8_t>(number(value));
            l.flags |= CH_FAILSAFE_EN;
        }
        return 1;
    }
    // The file holds the lower limit with its sign and the record holds its size: "-150" becomes
    // 106 in 8 bits, and negating that gives 150.
    if (mapstrcasecmp(key, "min") == 0) {
        // Negated in 8 bits: a positive number gives 256 minus it.
        l.min = static_cast<uint8_t>(-static_cast<uint8_t>(number(value)));
        return 1;
    }
    if (mapstrcasecmp(key, "template") == 0) {
        int t = CONFIG_FindName(template_names, value);
        if (t >= 0)
            c.m->templates[ch] = static_cast<uint8_t>(t);
        return 1;
    }
    return read_key(limit_keys, &l, key, value);
}

int read_virtchan(ReadCtx &c, unsigned v, const char *key, const char *value)
{
    if (mapstrcasecmp(key, "template") == 0) {
        int t = CONFIG_FindName(template_names, value);
        // Output and virtual channels share one template array, so virtual channel 1 is entry 16.
        if (t >= 0)
            c.m->templates[NUM_OUT_CHANNELS + v] = static_cast<uint8_t>(t);
        return 1;
    }
    if (mapstrcasecmp(key, "name") == 0) {
        copy_text(c.m->virtname[v], value, VIRTNAME_MAX_CHARS);
        return 1;
    }
    return 0;
}

int read_trim(ReadCtx &c, unsigned t, const char *key, const char *value)
{
    Trim &trim = c.m->trims[t];
    if (mapstrcasecmp(key, "switch") == 0) {
        // An unknown switch name leaves trim.sw as it was, and the line still counts as good.
        parse_switch(value, &trim.sw);
        return 1;
    }
    if (mapstrcasecmp(key, "value") == 0) {
        parse_list(value, trim.value, NUM_TRIM_ELEMS);
        return 1;
    }
    return read_key(trim_keys, &trim, key, value);
}

int read_swash(ReadCtx &c, const char *key, const char *value)
{
    ModelRecord *m = c.m;
    if (mapstrcasecmp(key, "type") == 0) {
        int type = CONFIG_FindNameOf(MIXER_SwashType, 0, NUM_SWASH_TYPES - 1, value);
        if (type >= 0)
            m->swash_type = static_cast<unsigned>(type);
        return 1;
    }
    if (int bit = CONFIG_FindName(swash_inv_keys, key); bit >= 0) {
        // 0 leaves a bit set earlier.
        if (flag(value))
            m->swash_invert |= static_cast<uint8_t>(1u << bit);
        return 1;
    }
    // The number is cut to 8 bits, with no check of its range.
    if (int i = CONFIG_FindName(swash_mix_keys, key); i >= 0) {
        m->swashmix[i] = static_cast<uint8_t>(number(value));
        return 1;
    }
    return 0;
}

int read_timer(ReadCtx &c, unsigned t, const char *key, const char *value)
{
    Timer &timer = c.m->timer[t];
    if (mapstrcasecmp(key, "type") == 0) {
        int type = CONFIG_FindNameOf(TIMER_TypeName, 0, TIMER_LAST - 1, value);
        if (type >= 0)
            timer.type = static_cast<unsigned>(type);
        return 1;
    }
    return read_key(timer_keys, &timer, key, value);
}

int read_telemalarm(ReadCtx &c, unsigned a, const char *key, const char *value)
{
    ModelRecord *m = c.m;
    if (mapstrcasecmp(key, "source") == 0) {
        char name[TELEM_NAME_LEN + 1];
        // Only the names of the current telemetry layout can match, so the ids depend on the
        // protocol selected when this line is read.
        int count = TELEMETRY_GetNumTelemSrc();
        for (int id = 1; id <= count; id++) {
            const char *s = TELEMETRY_ShortName(name, static_cast<unsigned>(id));
            // Ids with an empty name are passed over, or an empty value in the file would match
            // the first of them.
            if (s[0] && mapstrcasecmp(s, value) == 0) {
                m->telem_alarm[a] = static_cast<uint8_t>(id);
                return 1;
            }
        }
        return 0;
    }
    if (mapstrcasecmp(key, "above") == 0) {
        // One bit per alarm: telemalarm3 has index 2 and uses 0x04.
        uint8_t bit = static_cast<uint8_t>(1u << a);
        m->telem_flags = flag(value) ? m->telem_flags | bit : m->telem_flags & ~bit;
        return 1;
    }
    if (mapstrcasecmp(key, "value") == 0) {
        m->telem_alarm_th[a] = static_cast<int32_t>(number(value));
        return 1;
    }
    return 0;
}

int read_safety(ReadCtx &c, const char *key, const char *value)
{
    unsigned entry = 0;
    // Entry 0 is reached only through "auto". A key that reads as source 0 is refused because it
    // would overwrite that entry, and an inverted source because its number lies beyond the array.
    if (mapstrcasecmp(key, "auto") != 0) {
        uint8_t src;
        if (!parse_source(key, &src) || src == 0 || INPUT_IsInverted(src))
            return 0;
        entry = src;
    }
    int req = CONFIG_FindName(safety_names, value);
    if (req < 0)
        return 0;
    c.m->safety[entry] = static_cast<uint8_t>(req);
    return 1;
}

int read_ppm_in(ReadCtx &c, const char *key, const char *value)
{
    ModelRecord *m = c.m;
    if (mapstrcasecmp(key, "num_channels") == 0) {
        // Replaces bits 0..5 and keeps the mode above them. Only the low six bits of the number
        // count, so 64 reads as 0.
        m->num_ppmin =
            static_cast<uint8_t>((m->num_ppmin & ~PPMIN_COUNT_MASK) | (number(value) & PPMIN_COUNT_MASK));
        return 1;
    }
    if (mapstrcasecmp(key, "mode") == 0) {
        // The mode is the name's position moved up by six bits: "extend" (3) with 8 channels gives
        // 3 * 64 + 8 = 200.
        int mode = CONFIG_FindName(ppm_mode_names, value);
        if (mode >= 0)
            m->num_ppmin = static_cast<uint8_t>((m->num_ppmin & PPMIN_COUNT_MASK) | mode << PPMIN_MODE_SHIFT);
        return 1;
    }
    // A pulse width of 0 is no setting (the writer leaves 0 out): the
    // default stays.
    if ((mapstrcasecmp(key, "centerpw") == 0 || mapstrcasecmp(key, "deltapw") == 0) &&
        static_cast<uint16_t>(number(value)) == 0)
        return 1;
    if (CONFIG_HasPrefix(key, "map")) {
        // The number follows the three letters of "map"; anything outside 1..8 is dropped as a
        // good line.
        unsigned i = section_number(key + 3);
        if (i < 1 || i > NUM_PPM_INPUTS)
            return 1;
        uint8_t src = get_source(value);
        // The entry's meaning depends on the mode, so "mode" has to be read before the maps. In
        // channel mode it is a channel index, where Ch1 is 0 and an input that is no channel
        // becomes unmapped; in the other modes it is the source number itself.
        if ((m->num_ppmin >> PPMIN_MODE_SHIFT) == PPM_IN_CHANNEL)
            m->ppm_map[i - 1] = src > INP_LAST ? static_cast<int8_t>(src - SRC_FIRST_CHANNEL) : PPM_UNMAPPED;
        else
            m->ppm_map[i - 1] = static_cast<int8_t>(src);
        return 1;
    }
    return read_key(ppm_keys, m, key, value);
}

// ----------------------------------------------------------- layout

// Up to five comma-separated whole numbers, then the rest as a name.
struct LayoutValue {
    // Entries of numbers from count onwards are not set and must not be read.
    unsigned count;
    long numbers[NUM_LAYOUT_NUMBERS];
    // Points into the parsed text, so it lives no longer than that text. It is empty when the text
    // ends with the last number.
    const char *name;
};

void parse_layout_value(const char *value, LayoutValue *out)
{
    constexpr long LIMIT = 100000;  // far above every valid number
    out->count = 0;
    const char *p = value;
    // p moves only past complete numbers. For "10,20,Ch1" it takes 10 and 20, then meets a letter
    // and leaves the name at "Ch1".
    while (out->count < NUM_LAYOUT_NUMBERS) {
        const char *q = p;
        bool negative = *q == '-';
        if (negative)
            q++;
        if (*q < '0' || *q > '9')
            break;
        long v = 0;
        // Growth stops above the limit, so v reaches at most 1000009, which fits a 32-bit long and
        // is still far too large for a coordinate.
        for (; *q >= '0' && *q <= '9'; q++)
            v = v > LIMIT ? v : v * 10 + (*q - '0');
        // Digits that run into other text belong to the name: in "10,20,3abc" p still stands
        // before the 3, so the name is "3abc".
        if (*q != ',' && *q != '\0')
            break;
        out->numbers[out->count++] = negative ? -v : v;
        p = *q ? q + 1 : q;
        if (!*q)
            break;
    }
    out->name = p;
}

// Box source number of a layout name: timer, telemetry value or channel.
unsigned box_source(const char *name)
{
    char buf[BOX_NAME_SIZE];
    // Timers are tried first, then telemetry, then channels, so a name known to several of them
    // goes to the earliest.
    for (unsigned t = 0; t < NUM_TIMERS; t++) {
        if (mapstrcasecmp(TIMER_Name(buf, t), name) == 0)
            return BOX_FIRST_TIMER + t;
    }
    // Ids 1..28 become box sources 5..32. Ids without a name are passed over, so an empty name in
    // the layout does not pick one of them.
    for (unsigned id = 1; id <= BOX_LAST_TELEMETRY - BOX_FIRST_TELEMETRY + 1; id++) {
        const char *s = TELEMETRY_Name(buf, id);
        if (s[0] && mapstrcasecmp(s, name) == 0)
            return BOX_FIRST_TELEMETRY + id - 1;
    }
    // Channels and virtual channels only: the main page cannot show PPM.
    int ch = channel_index(get_source(name));
    // Ch1 has index 0 and gives 0 + 26 + 7 = 33; Virt10 has index 25 and gives 58. An unknown name
    // gives 0, a box without a source.
    return ch < 0 ? 0 : static_cast<unsigned>(ch) + SRC_FIRST_CHANNEL + BOX_SOURCE_OFFSET;
}

// Serves both layout files and the "gui-" sections of model files. Every path returns 1: a line
// that cannot be used is dropped and does not mark the file in error.
int read_layout_line(ModelRecord *m, const char *section, const char *key, const char *value)
{
    // Restarted for each line, so that the time a whole file takes does not add up against the
    // watchdog.
    CLOCK_ResetWatchdog();
    if (CONFIG_HasPrefix(key, "quickpage")) {
        // "quickpage" has nine letters, so key[9] is the digit or, for a bare key, the terminator,
        // which the range test turns away.
        char q = key[9];
        if (q < '1' || q > '0' + NUM_QUICKPAGES)
            return 1;
        // "None" is the name of both id 0 and id 1; the search stops at the first, so 1 is not
        // stored from a file.
        for (unsigned id = 0; id < NUM_PAGE_NAMES; id++) {
            if (mapstrcasecmp(CONFIG_GetPageName(id), value) == 0) {
                m->pagecfg2_quickpage[q - '1'] = static_cast<uint8_t>(id);
                break;
            }
        }
        return 1;
    }
    if (mapstrcasecmp(section, "gui-24x12") != 0)
        return 1;
    unsigned kind = 0;
    while (kind < ELEM_LAST && mapstrcasecmp(GetElemName(kind), key) != 0)
        kind++;
    if (kind == ELEM_LAST)
        return 1;
    // New elements go to the first unused slot, which keeps the list without gaps. With all 27
    // slots taken, further elements are dropped.
    elem *slot = nullptr;
    for (elem &e : m->elements) {
        if (!ELEM_USED(e)) {
            slot = &e;
            break;
        }
    }
    if (!slot)
        return 1;
    LayoutValue v;
    parse_layout_value(value, &v);
    if (v.count < 2)
        return 1;
    long x = v.numbers[0], y = v.numbers[1];
    // An element at 0, 0 would read as the end of the list.
    if (x < 0 || y < 0 || x > static_cast<long>(ELEM_MAX_XY) || y > static_cast<long>(ELEM_MAX_XY) ||
        (x == 0 && y == 0))
        return 1;
    unsigned src = 0;
    uint8_t extra[3] = {};
    switch (kind) {
    case ELEM_SMALLBOX:
    case ELEM_BIGBOX:
        if (v.count != 2)
            return 1;
        src = box_source(v.name);
        break;
    case ELEM_BAR: {
        if (v.count != 2)
            return 1;
        int ch = channel_index(get_source(v.name));
        // Bars count channels from 1, so that 0 can mean none: Ch1 is 1 and Virt10 is 26.
        src = ch < 0 ? 0 : static_cast<unsigned>(ch) + 1;
        break;
    }
    case ELEM_TOGGLE: {
        // A toggle needs x, y and three more numbers ahead of its switch name; the three are cut
        // to 8 bits each.
        if (v.count != NUM_LAYOUT_NUMBERS)
            return 1;
        for (unsigned i = 0; i < 3; i++)
            extra[i] = static_cast<uint8_t>(v.numbers[2 + i]);
        // Set beforehand, because parse_switch does not touch it for an unknown name.
        uint8_t sw = 0;
        parse_switch(v.name, &sw);
        src = sw;
        break;
    }
    case ELEM_VTRIM:
    case ELEM_HTRIM:
        // The main page indexes the trims with this number; 0 is a trim
        // element without a trim, which the editor offers as "None".
        if (v.count < 3 || v.numbers[2] < 0 || v.numbers[2] > NUM_TRIMS)
            return 1;
        src = static_cast<unsigned>(v.numbers[2]);
        break;
    // The remaining kinds have only a position, so anything after x and y is ignored.
    default: break;
    }
    // The slot is filled only after all checks have passed, so a refused line leaves it free for
    // the next element.
    ELEM_SET(*slot, kind, static_cast<unsigned>(x), static_cast<unsigned>(y), src);
    memcpy(slot->extra, extra, sizeof extra);
    return 1;
}

int layout_handler(void *user, const char *section, const char *key, const char *value)
{
    return read_layout_line(static_cast<ModelRecord *>(user), section, key, value);
}

// Replaces the layout and quick pages of `m` with those of `path`; a file
// that cannot be opened leaves them as they were.
bool read_layout(ModelRecord *m, const char *path)
{
    elem elements[NUM_LAYOUT_ELEMS];
    uint8_t quickpages[NUM_QUICKPAGES];
    // The old layout has to be cleared before reading, as the line reader only adds to unused
    // slots. These copies bring it back if the file does not open.
    memcpy(elements, m->elements, sizeof elements);
    memcpy(quickpages, m->pagecfg2_quickpage, sizeof quickpages);
    memset(m->elements, 0, sizeof m->elements);
    memset(m->pagecfg2_quickpage, 0, sizeof m->pagecfg2_quickpage);
    int r = CONFIG_IniParse(path, layout_handler, m);
    if (r < 0) {
        memcpy(m->elements, elements, sizeof elements);
        memcpy(m->pagecfg2_quickpage, quickpages, sizeof quickpages);
    }
    // A file with a bad line also gives false, but what was read from it stays in the record.
    return r == 0;
}

// ------------------------------------------------------ model reader

// Sections whose name ends in a number 1..count.
struct NumberedSection {
    const char *word;
    // Higher numbers are dropped as good lines.
    unsigned count;
    // The index counts from 0: "channel1" calls read_channel with 0.
    int (*read)(ReadCtx &c, unsigned index, const char *key, const char *value);
};
// Matching is by prefix and the first match ends the search, so no word may be the beginning of
// another.
constexpr NumberedSection numbered_sections[] = {
    {"channel", NUM_OUT_CHANNELS, read_channel},
    {"virtchan", NUM_VIRT_CHANNELS, read_virtchan},
    {"trim", NUM_TRIMS, read_trim},
    {"timer", NUM_TIMERS, read_timer},
    {"telemalarm", NUM_TELEM_ALARMS, read_telemalarm},
};

int model_handler(void *user, const char *section, const char *key, const char *value)
{
    CLOCK_ResetWatchdog();
    ReadCtx &c = *static_cast<ReadCtx *>(user);
    if (section[0] == '\0')
        return read_top(c, key, value);
    if (mapstrcasecmp(section, "radio") == 0)
        return read_radio(c, key, value);
    if (mapstrcasecmp(section, "protocol_opts") == 0)
        return read_protocol_opts(c, key, value);
    // Only the prefix counts: a number after "mixer" is ignored, and slots are given out by the
    // "src" keys.
    if (CONFIG_HasPrefix(section, "mixer"))
        return read_mixer(c, key, value);
    for (const NumberedSection &s : numbered_sections) {
        size_t len = strlen(s.word);
        if (!CONFIG_HasPrefix(section, s.word))
            continue;
        unsigned n = section_number(section + len);
        // "channel" and "channel0" are errors, while "channel17" is accepted and dropped.
        if (n == 0)
            return 0;
        return n > s.count ? 1 : s.read(c, n - 1, key, value);
    }
    if (mapstrcasecmp(section, "swash") == 0)
        return read_swash(c, key, value);
    if (CONFIG_HasPrefix(section, "safety"))
        return read_safety(c, key, value);
    if (CONFIG_HasPrefix(section, "gui-"))
        return read_layout_line(c.m, section, key, value);
    if (mapstrcasecmp(section, "ppm-in") == 0)
        return read_ppm_in(c, key, value);
    return 0;
}

// ------------------------------------------------------------ writing

struct Writer {
    // Borrowed from the caller, which closes it. The methods do not report failed writes;
    // write_model_text asks the stream at the end.
    FILE *f;

    void header(const char *word) { tfp_fprintf(f, "[%s]\n", word); }
    void header(const char *word, unsigned n) { tfp_fprintf(f, "[%s%u]\n", word, n); }
    void text(const char *key, const char *value) { tfp_fprintf(f, "%s=%s\n", key, value); }
    void num(const char *key, int32_t value) { tfp_fprintf(f, "%s=%d\n", key, value); }
    void source(const char *key, unsigned src)
    {
        char name[INPUT_NAME_SIZE];
        text(key, INPUT_SourceNameReal(name, src));
    }
    void blank() { tfp_fprintf(f, "\n"); }
    // The keys of `table` whose value differs from the fresh one.
    template <size_t N>
    void keys(const FieldDesc (&table)[N], const void *record, unsigned count = N)
    {
        for (unsigned i = 0; i < count && i < N; i++) {
            const FieldDesc &k = table[i];
            // Loaded into 64 bits, so signed and full 32-bit unsigned fields compare correctly
            // with the fallback.
            int64_t v = CONFIG_LoadField(record, k);
            if (v == k.fallback)
                continue;
            if (k.kind == FIELD_SOURCE)
                source(k.key, static_cast<unsigned>(v));
            else if (k.kind == FIELD_BUTTON)
                text(k.key, INPUT_ButtonName(static_cast<unsigned>(v)));
            else
                // 32-bit fields above 2^31 are written as their signed
                // reading: the number reader gives back the same bits.
                num(k.key, static_cast<int32_t>(v));
        }
    }
};

// True when the file would hold nothing for the limit. The failsafe
// position is written only while failsafe is enabled, so a disabled one
// does not count: its header would come back without it.
bool fresh_limit(const Limit &l)
{
    Limit fresh = {};
    MIXER_SetDefaultLimit(&fresh);
    // Works on a copy, so that leaving out the unused failsafe position does not change the model.
    Limit written = l;
    if (!(written.flags & CH_FAILSAFE_EN))
        written.failsafe = 0;
    // Comparing bytes is valid because Limit has no hidden padding, which the assertion on
    // ModelRecord guarantees.
    return memcmp(&written, &fresh, sizeof written) == 0;
}

void write_top(Writer &w, const ModelRecord &m)
{
    // One byte longer than the field and zeroed, so the text ends even if the field has no
    // terminator of its own.
    char name[sizeof m.name + 1] = {};
    memcpy(name, m.name, sizeof m.name);
    w.text("name", name);
    if (m.permanent_timer)
        w.num("permanent_timer", static_cast<int32_t>(m.permanent_timer));
    // Any number other than MIXER_STANDARD is written as the advanced mode.
    w.text("mixermode", STDMIXER_ModeName(m.mixer_mode == MIXER_STANDARD));
    if (m.icon[0]) {
        char icon[sizeof m.icon + 1] = {};
        memcpy(icon, m.icon, sizeof m.icon);
        const char *file = icon;
        // The folder has to come off, because CONFIG_ParseIconName adds it and refuses names with
        // a '/'. "modelico/heli.bmp" is written as "heli.bmp".
        if (strncmp(file, MODEL_ICON_DIR, sizeof MODEL_ICON_DIR - 1) == 0)
            file += sizeof MODEL_ICON_DIR - 1;
        w.text("icon", file);
    }
    if (m.type != MODELTYPE_HELI && m.type < std::size(MODEL_TYPE_NAMES))
        w.text("type", MODEL_TYPE_NAMES[m.type]);
}

void write_radio(Writer &w, const ModelRecord &m)
{
    w.header("radio");
    // A number beyond the known protocols is written as protocol 0.
    w.text("protocol", m.protocol < PROTOCOL_COUNT ? PROTOCOL_GetName(m.protocol) : PROTOCOL_GetName(0));
    w.keys(radio_keys, &m);
    w.text("tx_power",
           RADIO_TX_POWER_VAL[m.tx_power < NUM_TX_POWERS ? m.tx_power : uint32_t{TX_POWER_150MW}]);
    w.blank();

    const char *const *table = option_table(m.protocol);
    if (!table)
        return;
    w.header("protocol_opts");
    ProtoOption opt;
    for (unsigned i = 0; i < PROTO_MAX_OPTIONS && PROTOCOL_ReadOption(table, i, &opt); i++) {
        // A choice outside the option's list has no name to write and is left out.
        int v = m.proto_opts[i];
        if (opt.is_range)
            w.num(opt.name, v);
        else if (v >= 0 && static_cast<unsigned>(v) < opt.count)
            w.text(opt.name, opt.values[v]);
    }
    w.blank();
}

// Writes the mixers of one channel in slot order. As the reader fills slots from the front, a
// reload groups the mixers by channel: slot numbers may change, but the order within a channel
// does not. *any is only ever set, so the caller has to initialise it.
void write_mixers(Writer &w, const ModelRecord &m, unsigned channel, bool *any)
{
    for (const Mixer &mix : m.mixers) {
        if (!mix.src || mix.dest != channel)
            continue;
        *any = true;
        w.header("mixer");
        w.source("src", mix.src);
        w.source("dest", mix.dest + SRC_FIRST_CHANNEL);
        w.keys(mixer_keys, &mix);
        // Written only when off, since fresh_mixer switches the trim on for each new slot.
        if (!(mix.flags & MIXER_APPLY_TRIM))
            w.num("usetrim", 0);
        unsigned mux = mix.flags & MIXER_MUX_MASK;
        if (mux != MUX_REPLACE && mux < MUX_LAST)
            w.text("muxtype", mux_names[mux]);
        unsigned type = CURVE_Type(&mix.curve);
        // Without a curve type there is nothing more to say, so points and smoothing are left out
        // too.
        if (type == CURVE_NONE || type > CURVE_MAX)
            continue;
        w.text("curvetype", CURVE_TypeName(type));
        unsigned points = CURVE_NumPoints(&mix.curve);
        if (points) {
            tfp_fprintf(w.f, "%s=", "points");
            for (unsigned i = 0; i < points && i < MAX_POINTS; i++)
                tfp_fprintf(w.f, i ? ",%d" : "%d", mix.curve.points[i]);
            // Ends the line of points; no empty line results.
            w.blank();
        }
        if (CURVE_Smoothing(&mix.curve))
            w.num("smooth", 1);
    }
}

void write_channels(Writer &w, const ModelRecord &m)
{
    for (unsigned c = 0; c < NUM_OUT_CHANNELS; c++) {
        const Limit &l = m.limits[c];
        bool any = false;
        // A channel gets its section only when something differs from a fresh one. Its mixers are
        // written either way.
        if (!fresh_limit(l) || m.templates[c] != MIXERTEMPLATE_NONE) {
            any = true;
            w.header("channel", c + 1);
            if (l.flags & CH_REVERSE)
                w.num("reverse", 1);
            w.keys(limit_keys, &l);
            if (l.flags & CH_FAILSAFE_EN)
                w.num("failsafe", l.failsafe);
            // The size in the record gets its sign back: 120 is written as "min=-120". 150 is left
            // out, so MIXER_SetDefaultLimit has to agree with this number.
            if (l.min != 150)
                w.num("min", -static_cast<int32_t>(l.min));
            if (m.templates[c] != MIXERTEMPLATE_NONE && m.templates[c] < MIXERTEMPLATE_MAX)
                w.text("template", template_names[m.templates[c]]);
        }
        write_mixers(w, m, c, &any);
        if (any)
            w.blank();
    }
    for (unsigned v = 0; v < NUM_VIRT_CHANNELS; v++) {
        unsigned ch = NUM_OUT_CHANNELS + v;
        char name[sizeof m.virtname[0] + 1] = {};
        memcpy(name, m.virtname[v], sizeof m.virtname[0]);
        unsigned tmpl = m.templates[ch];
        if (name[0] || tmpl != MIXERTEMPLATE_NONE) {
            w.header("virtchan", v + 1);
            if (name[0])
                w.text("name", name);
            if (tmpl != MIXERTEMPLATE_NONE && tmpl < MIXERTEMPLATE_MAX)
                w.text("template", template_names[tmpl]);
        }
        // Starts anew here: the empty line depends on the mixers alone and not on the virtchan
        // section above.
        bool any = false;
        write_mixers(w, m, ch, &any);
        if (any)
            w.blank();
    }
}

void write_ppm_in(Writer &w, const ModelRecord &m)
{
    unsigned mode = m.num_ppmin >> PPMIN_MODE_SHIFT;
    // With the mode "none" the whole section is left out, so the channel count, switch, widths and
    // maps are not kept in the file.
    if (mode == PPM_IN_NONE)
        return;
    w.header("ppm-in");
    w.text("mode", ppm_mode_names[mode]);
    w.num("num_channels", m.num_ppmin & PPMIN_COUNT_MASK);
    if (mode != PPM_IN_EXTEND)
        w.source("switch", m.train_sw);
    // The 2 stands for the pulse widths, the first entries of ppm_keys; "switch" has been dealt
    // with above.
    w.keys(ppm_keys, &m, 2);
    if (mode != PPM_IN_EXTEND) {
        char key[8];
        for (unsigned i = 0; i < NUM_PPM_INPUTS; i++) {
            // The reader starts from unmapped inputs, so a missing key says the same.
            if (m.ppm_map[i] == PPM_UNMAPPED)
                continue;
            int src = mode == PPM_IN_CHANNEL ? m.ppm_map[i] + SRC_FIRST_CHANNEL : m.ppm_map[i];
            tfp_snprintf(key, sizeof key, "%s%u", "map", i + 1);
            // The entry is a signed byte, and the cast restores the source number: -126 becomes
            // 130.
            w.source(key, static_cast<uint8_t>(src));
        }
    }
    w.blank();
}

void write_trims(Writer &w, const ModelRecord &m)
{
    for (unsigned t = 0; t < NUM_TRIMS; t++) {
        const Trim &trim = m.trims[t];
        // A trim without a source is left out whole, with its buttons, step, switch and values.
        if (!trim.src)
            continue;
        w.header("trim", t + 1);
        // Taken without the inverted flag, so that an inverted stick passes the range test as
        // well; the "!" is then put back by hand.
        unsigned num = INPUT_SourceNumber(trim.src);
        if (num >= INP_AILERON && num <= INP_RUDDER) {
            tfp_fprintf(w.f, "%s=%s%s\n", "src", INPUT_IsInverted(trim.src) ? "!" : "",
                        tx_stick_names[num - INP_AILERON]);
        } else {
            w.source("src", trim.src);
        }
        w.keys(trim_keys, &trim, NUM_TRIM_WRITTEN_KEYS);
        if (trim.sw) {
            char name[INPUT_NAME_SIZE];
            w.text("switch", INPUT_SourceNameAbbrevSwitchReal(name, trim.sw));
        }
        bool any = false;
        // The values are written all six together, or not at all when each is 0.
        for (int8_t v : trim.value)
            any |= v != 0;
        if (any) {
            const int8_t *v = trim.value;
            tfp_fprintf(w.f, "%s=%d,%d,%d,%d,%d,%d\n", "value", v[0], v[1], v[2], v[3], v[4], v[5]);
        }
    }
}

void write_swash(Writer &w, const ModelRecord &m)
{
    // Without a swash type the inversions and mixes are not kept in the file either.
    if (m.swash_type == SWASH_TYPE_NONE || m.swash_type >= NUM_SWASH_TYPES)
        return;
    w.header("swash");
    w.text("type", MIXER_SwashType(m.swash_type));
    for (unsigned bit = 0; bit < std::size(swash_inv_keys); bit++) {
        // Only set bits are written: the reader cannot clear a bit and relies on the record
        // starting at 0.
        if (m.swash_invert & (1u << bit))
            w.num(swash_inv_keys[bit], 1);
    }
    for (unsigned i = 0; i < std::size(swash_mix_keys); i++) {
        if (m.swashmix[i] != FRESH_SWASH_MIX)
            w.num(swash_mix_keys[i], m.swashmix[i]);
    }
}

void write_timers(Writer &w, const ModelRecord &m)
{
    for (unsigned t = 0; t < NUM_TIMERS; t++) {
        const Timer &timer = m.timer[t];
        // A stopwatch without a source is skipped whole, its reset source included.
        if (!timer.src && timer.type == TIMER_STOPWATCH)
            continue;
        w.header("timer", t + 1);
        if (timer.type != TIMER_STOPWATCH && TIMER_TypeName(timer.type))
            w.text("type", TIMER_TypeName(timer.type));
        w.keys(timer_keys, &timer, NUM_TIMER_WRITTEN_KEYS);
        bool countdown = timer.type == TIMER_COUNTDOWN || timer.type == TIMER_COUNTDOWN_PROP;
        if (countdown && timer.timer)
            w.num("time", timer.timer);
        if (timer.type == TIMER_PERMANENT && timer.val)
            w.num("val", timer.val);
    }
}

void write_telemalarms(Writer &w, const ModelRecord &m)
{
    for (unsigned a = 0; a < NUM_TELEM_ALARMS; a++) {
        if (!m.telem_alarm[a])
            continue;
        char name[TELEM_NAME_LEN + 1];
        w.header("telemalarm", a + 1);
        // The name comes from the current telemetry layout and not from m.protocol, so the model's
        // protocol has to be the selected one when saving.
        w.text("source", TELEMETRY_ShortName(name, m.telem_alarm[a]));
        if (m.telem_flags & (1u << a))
            w.num("above", 1);
        // Written even when it is 0, unlike most other numbers.
        w.num("value", m.telem_alarm_th[a]);
    }
}

void write_safety(Writer &w, const ModelRecord &m)
{
    w.header("safety");
    // The index is the source number itself, apart from entry 0, which is written as "Auto".
    for (unsigned s = 0; s < NUM_SAFETY; s++) {
        unsigned req = m.safety[s];
        if (req == SAFE_NONE || req >= std::size(safety_names))
            continue;
        char name[INPUT_NAME_SIZE];
        w.text(s == 0 ? "Auto" : INPUT_SourceNameReal(name, s), safety_names[req]);
    }
}

void write_layout(Writer &w, const ModelRecord &m)
{
    w.header("gui-24x12");
    char name[BOX_NAME_SIZE];
    for (const elem &e : m.elements) {
        // The list ends at the first unused slot, so elements behind a gap would not be saved.
        if (!ELEM_USED(e))
            break;
        unsigned kind = ELEM_TYPE(e);
        const char *key = GetElemName(kind);
        // The kind has 4 bits but only nine names exist; a number from 9 to 15 has no key to
        // write.
        if (!key)
            continue;
        unsigned x = ELEM_X(e), y = ELEM_Y(e), src = ELEM_SRC(e);
        // An element the layout editor left in its "Delete" state (a source
        // byte of 128 or more that names no source) is saved without a source,
        // so the file reads back to its own text.
        if (src >= 128 && !(kind == ELEM_TOGGLE && INPUT_SourceNumber(src) <= NUM_SOURCES))
            src = 0;
        switch (kind) {
        case ELEM_SMALLBOX:
        case ELEM_BIGBOX: tfp_fprintf(w.f, "%s=%u,%u,%s\n", key, x, y, GetBoxSourceReal(name, src)); break;
        case ELEM_TOGGLE: {
            // For a switch with two positions the third number is written as 0, whatever the
            // record holds.
            unsigned third = INPUT_NumSwitchPos(src) == 2 ? 0 : e.extra[2];
            tfp_fprintf(w.f, "%s=%u,%u,%u,%u,%u,%s\n", key, x, y, e.extra[0], e.extra[1], third,
                        INPUT_SourceNameAbbrevSwitchReal(name, src));
            break;
        }
        // Undoes the reader's count from 1: source 1 is the one right after INP_LAST, which is
        // Ch1.
        case ELEM_BAR:
            // Bar 0 shows no channel.
            tfp_fprintf(w.f, "%s=%u,%u,%s\n", key, x, y,
                        INPUT_SourceNameReal(name, src && src <= NUM_CHANNELS ? src + INP_LAST : 0));
            break;
        case ELEM_VTRIM:
        case ELEM_HTRIM: tfp_fprintf(w.f, "%s=%u,%u,%u\n", key, x, y, src); break;
        default: tfp_fprintf(w.f, "%s=%u,%u\n", key, x, y); break;
        }
    }
    for (unsigned q = 0; q < NUM_QUICKPAGES; q++) {
        unsigned page = m.pagecfg2_quickpage[q];
        // Ids 0 and 1 both mean no quick page: neither is written, so the
        // file reads back to its own text.
        if (page >= 2 && page < NUM_PAGE_NAMES)
            tfp_fprintf(w.f, "%s%u=%s\n", "quickpage", q + 1, CONFIG_GetPageName(page));
    }
}

// The whole text of model `m`, in the order the reader relies on
// ("protocol" before the options, the PPM "mode" before its "map" keys).
bool write_model_text(FILE *f, const ModelRecord &m)
{
    Writer w = {f};
    write_top(w, m);
    // This also has to come before the telemetry alarms and the layout, whose telemetry names
    // depend on the protocol selected while reading.
    write_radio(w, m);
    write_channels(w, m);
    write_ppm_in(w, m);
    write_trims(w, m);
    write_swash(w, m);
    write_timers(w, m);
    write_telemalarms(w, m);
    write_safety(w, m);
    write_layout(w, m);
    // The stream's error flag stays set once a write has failed, so one test covers all sections.
    // Text still in the buffer is checked later by the sync in CONFIG_WriteFileAtomically.
    return !ferror(f);
}

int write_body(FILE *f, void *ctx)
{
    // ctx is the snapshot; the const its callers cast away is restored here, and the record is
    // only read.
    return write_model_text(f, *static_cast<const ModelRecord *>(ctx));
}

// The first "name" or "template" of the file's top section.
struct NameCtx {
    char *name;
    size_t size;
    bool found;
};

int name_handler(void *user, const char *section, const char *key, const char *value)
{
    NameCtx &c = *static_cast<NameCtx *>(user);
    // Lines of other sections are accepted and passed over, so the name of a virtual channel is
    // not taken for the model's.
    if (section[0] != '\0' || (mapstrcasecmp(key, "name") != 0 && mapstrcasecmp(key, "template") != 0))
        return 1;
    strlcpy(c.name, value, c.size);
    c.found = true;
    // Stops the reader at once, so that listing names does not read whole files. The parser counts
    // this as a bad line, which is why CONFIG_ReadModelName goes by found and not by its result.
    return -1;
}

int model_file(ModelRecord *m, const char *path, ProtocolSelectedFn on_protocol, ModelFileInfo *info)
{
    // The mixer index starts at -1, because 0 is a valid slot. The info starts empty and is handed
    // over even when the file is missing.
    ReadCtx c = {m, -1, false, on_protocol, {}};
    int r = CONFIG_IniParse(path, model_handler, &c);
    *info = c.info;
    return r;
}

}  // namespace

// Sets only the defaults that are not 0 and leaves other fields alone, so the record has to be
// zeroed beforehand, as CONFIG_FreshModel does.
void CONFIG_ApplyFreshDefaults(ModelRecord *m)
{
    for (uint8_t &mix : m->swashmix)
        mix = FRESH_SWASH_MIX;
    for (Mixer &mix : m->mixers) {
        mix.scalar = FRESH_MIXER_SCALAR;
        mix.flags |= MIXER_APPLY_TRIM;
    }
    for (Limit &l : m->limits)
        MIXER_SetDefaultLimit(&l);
    for (Trim &t : m->trims)
        t.step = 1;
    // 0 cannot stand for unmapped, since in channel mode it means Ch1.
    for (int8_t &k : m->ppm_map)
        k = PPM_UNMAPPED;
    m->ppmin_centerpw = FRESH_PPM_CENTER;
    m->ppmin_deltapw = FRESH_PPM_DELTA;
}

void CONFIG_FreshModel(ModelRecord *m)
{
    // Has to come before the defaults, which it would wipe out.
    memset(m, 0, sizeof *m);
    CONFIG_ApplyFreshDefaults(m);
}

int CONFIG_ReadModelFile(ModelRecord *m, const char *path, ProtocolSelectedFn on_protocol,
                         ModelFileInfo *info)
{
    return model_file(m, path, on_protocol, info);
}

// Brings values that depend on the protocol back into range. It uses m->protocol for the options
// but the current telemetry layout for alarms and boxes, so the protocol has to be selected first.
void CONFIG_BoundProtocolValues(ModelRecord *m)
{
    const char *const *table = option_table(m->protocol);
    ProtoOption opt;
    for (unsigned i = 0; table && i < PROTO_MAX_OPTIONS && PROTOCOL_ReadOption(table, i, &opt); i++) {
        // A choice is used as an index into the option's values, so one outside the list falls
        // back to 0. Range options are left as they are.
        if (!opt.is_range && (m->proto_opts[i] < 0 || static_cast<unsigned>(m->proto_opts[i]) >= opt.count))
            m->proto_opts[i] = 0;
    }

    unsigned count = static_cast<unsigned>(TELEMETRY_GetNumTelemSrc());
    // Ids the current layout does not have become 0, which is an alarm without a source.
    for (uint8_t &id : m->telem_alarm) {
        if (id > count)
            id = 0;
    }
    char name[BOX_NAME_SIZE];
    for (elem &e : m->elements) {
        if (!ELEM_USED(e))
            break;
        unsigned src = ELEM_SRC(e);
        bool box = ELEM_TYPE(e) == ELEM_SMALLBOX || ELEM_TYPE(e) == ELEM_BIGBOX;
        // Only the source is cleared; the box keeps its place on the page and in the list.
        if (box && src >= BOX_FIRST_TELEMETRY && src <= BOX_LAST_TELEMETRY && !GetBoxSourceReal(name, src)[0])
            ELEM_SET_SRC(e, 0);
    }
}

void CONFIG_ModelPath(char *path, unsigned n)
{
    // path has to hold CONFIG_PATH_SIZE bytes. 0 gives "models/default.ini" and 3 gives
    // "models/model3.ini".
    if (n == 0)
        tfp_snprintf(path, CONFIG_PATH_SIZE, "%sdefault.ini", MODEL_DIR);
    else
        tfp_snprintf(path, CONFIG_PATH_SIZE, "%smodel%u.ini", MODEL_DIR, n);
}

const ModelRecord &CONFIG_SnapshotModel()
{
    // The interrupt is held off so that the copy cannot catch the record half changed. The result
    // refers to one shared buffer and is overwritten by the next call.
    HOST_MaskInterrupt();
    save_buf = Model;
    HOST_UnmaskInterrupt();
    return save_buf;
}

void CONFIG_ClearModelSaved()
{
    // Makes the model count as changed, unless its CRC happens to be 0.
    crc32_stored = 0;
}

void CONFIG_SetModelSaved()
{
    // Whatever Model holds now counts as saved, so changes that still have to reach the file must
    // come after this call.
    crc32_stored = Crc(&Model, sizeof Model);
}

bool CONFIG_ReadDefaultLayout(ModelRecord *m)
{
    return read_layout(m, DEFAULT_LAYOUT);
}

bool CONFIG_TemplatePath(char *path, const char *file_name)
{
    // The limit leaves room for the folder and the terminator. A refused name leaves path
    // untouched.
    if (!CONFIG_IsPlainFileName(file_name, CONFIG_PATH_SIZE - (sizeof TEMPLATE_DIR - 1)))
        return false;
    tfp_snprintf(path, CONFIG_PATH_SIZE, "%s%s", TEMPLATE_DIR, file_name);
    return true;
}

int CONFIG_WriteModel(int model_num)
{
    char path[CONFIG_PATH_SIZE];
    // Zero and negative numbers go to the default model's file. The stored CRC does not move here,
    // so the current model still counts as changed if it was.
    CONFIG_ModelPath(path, model_num > 0 ? static_cast<unsigned>(model_num) : 0);
    return CONFIG_WriteFileAtomically(path, write_body, const_cast<ModelRecord *>(&CONFIG_SnapshotModel()));
}

bool CONFIG_IsModelChanged()
{
    return Crc(&Model, sizeof Model) != crc32_stored;
}

int CONFIG_SaveModelIfNeeded()
{
    // The CRC and the file text come from the same snapshot. A change to Model during the write
    // therefore still differs from the stored CRC and is saved next time.
    const ModelRecord &m = CONFIG_SnapshotModel();
    uint32_t crc = Crc(&m, sizeof m);
    if (crc == crc32_stored)
        return 1;
    char path[CONFIG_PATH_SIZE];
    CONFIG_ModelPath(path, CONFIG_GetCurrentModel());
    // The checksum moves only once the file is safely written, so a failed
    // save is tried again at the next save point.
    if (!CONFIG_WriteFileAtomically(path, write_body, const_cast<ModelRecord *>(&m)))
        return 0;
    crc32_stored = crc;
    return 1;
}

int CONFIG_SaveIfNeeded()
{
    // Until the transmitter settings are loaded nothing is written, and that counts as success.
    if (!CONFIG_TxLoaded())
        return 1;
    // Both saves run before their results are joined; with the calls inside the "&&" a failed
    // model save would skip the transmitter's.
    int model_ok = CONFIG_SaveModelIfNeeded();
    int tx_ok = CONFIG_SaveTxIfNeeded();
    return model_ok && tx_ok;
}

int CONFIG_ReadLayout(const char *path)
{
    // Layouts come from the layout folder or from another model's file.
    const char *file = nullptr;
    if (strncmp(path, LAYOUT_DIR, sizeof LAYOUT_DIR - 1) == 0)
        file = path + sizeof LAYOUT_DIR - 1;
    else if (strncmp(path, MODEL_DIR, sizeof MODEL_DIR - 1) == 0)
        file = path + sizeof MODEL_DIR - 1;
    // The rest has to be a plain name, which keeps the path directly inside one of the two
    // folders. Otherwise Model is left untouched.
    if (!file || !CONFIG_IsPlainFileName(file, CONFIG_PATH_SIZE))
        return 0;
    return read_layout(&Model, path);
}

int CONFIG_ReadModelName(const char *path, char *name, size_t size)
{
    NameCtx c = {name, size, false};
    CONFIG_IniParse(path, name_handler, &c);
    // Without a match the caller's buffer is left as it was, so name may be used only when this
    // returns 1.
    return c.found;
}
