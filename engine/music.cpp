#include "engine/music.h"

#include <atomic>
#include <type_traits>

#include "config/fields.h"
#include "config/ini.h"
#include "config/tx.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/printf.h"
#include "platform/sound.h"

// 440 Hz x 2^((k - 13) / 12) for entry k, rounded.
constexpr NoteName note_map[NUM_NOTES] = {
    {"xx", 0},    {"a", 220},    {"ax", 233},   {"b", 247},    {"c0", 262},   {"cx0", 277}, {"d0", 294},
    {"dx0", 311}, {"e0", 330},   {"f0", 349},   {"fx0", 370},  {"g0", 392},   {"gx0", 415}, {"a0", 440},
    {"ax0", 466}, {"b0", 494},   {"c1", 523},   {"cx1", 554},  {"d1", 587},   {"dx1", 622}, {"e1", 659},
    {"f1", 698},  {"fx1", 740},  {"g1", 784},   {"gx1", 831},  {"a1", 880},   {"ax1", 932}, {"b1", 988},
    {"c2", 1047}, {"cx2", 1109}, {"d2", 1175},  {"dx2", 1245}, {"e2", 1319},  {"f2", 1397}, {"fx2", 1480},
    {"g2", 1568}, {"gx2", 1661}, {"a2", 1760},  {"ax2", 1865}, {"b2", 1976},  {"c3", 2093}, {"cx3", 2217},
    {"d3", 2349}, {"dx3", 2489}, {"e3", 2637},  {"f3", 2794},  {"fx3", 2960}, {"g3", 3136}, {"gx3", 3322},
    {"a3", 3520}, {"ax3", 3729}, {"b3", 3951},  {"c4", 4186},  {"cx4", 4435}, {"d4", 4699}, {"dx4", 4978},
    {"e4", 5274}, {"f4", 5588},  {"fx4", 5920}, {"g4", 6272},  {"gx4", 6645}, {"a4", 7040}, {"ax4", 7459},
    {"b4", 7902}};

namespace {

constexpr const char *SOUND_FILE = "media/sound.ini";
constexpr unsigned MAX_TX_VOLUME = 10;
constexpr unsigned MAX_FILE_VOLUME = 100;
constexpr unsigned MS_PER_UNIT = 10;

constexpr const char *section_names[MUSIC_TOTAL] = {
    "startup",      "shutdown",     "volume",       "alarm1",       "alarm2",
    "alarm3",       "alarm4",       "batt_alarm",   "done_binding", "timer_warning",
    "key_pressing", "saving",       "max_len",      "telem_alarm1", "telem_alarm2",
    "telem_alarm3", "telem_alarm4", "telem_alarm5", "telem_alarm6",
};

struct Note {
    uint8_t note;      // index into note_map
    uint8_t duration;  // units of 10 ms; 0 ends the tune
};

struct Tune {
    Note notes[MUSIC_MAX_NOTES];
    uint8_t num_notes;
    uint8_t volume;  // percent
};
static_assert(std::is_trivially_copyable_v<Tune>);

// Three tunes handed between MUSIC_Play (main thread) and next_note_cb
// (audio side) without a lock: the writer fills its own, then swaps it
// with the published one; the reader swaps the published one for its own
// when it is fresh. Neither side ever touches the other's tune.
constexpr uint8_t TUNE_INDEX = 3, TUNE_FRESH = 4;
Tune tunes[3];
uint8_t back_tune = 0;                   // MUSIC_Play's
std::atomic<uint8_t> published_tune{1};  // index, plus TUNE_FRESH until taken
uint8_t front_tune = 2;                  // next_note_cb's
uint8_t next_note;                       // next_note_cb's position in its tune
static_assert(std::atomic<uint8_t>::is_always_lock_free);

struct Reading {
    const char *section;
    unsigned tx_volume;
    Tune *tune;
};

int note_index(const char *name)
{
    return CONFIG_FindNameOf([](unsigned i) { return note_map[i].name; }, 0, NUM_NOTES - 1, name);
}

unsigned leading_number(const char *value)
{
    long long n = ini_number(value, 10);
    return n < 0 ? 0 : n > 0xFFFF ? 0xFFFF : static_cast<unsigned>(n);
}

int read_line(void *user, const char *section, const char *name, const char *value)
{
    Reading *r = static_cast<Reading *>(user);
    if (mapstrcasecmp(section, r->section) != 0)
        return 1;
    if (mapstrcasecmp(name, "volume") == 0) {
        unsigned v = leading_number(value);
        r->tune->volume =
            static_cast<uint8_t>(r->tx_volume * (v < MAX_FILE_VOLUME ? v : MAX_FILE_VOLUME) / 10);
        return 1;
    }
    int note = note_index(name);
    if (note >= 0 && r->tune->num_notes < MUSIC_MAX_NOTES) {
        // One byte of 10 ms units: longer notes wrap modulo 2560 ms.
        r->tune->notes[r->tune->num_notes++] = {static_cast<uint8_t>(note),
                                                static_cast<uint8_t>(leading_number(value) / MS_PER_UNIT)};
    }
    return 1;
}

// A malformed line silences every tune; said once per line number, not at
// every tune.
void report_bad_line(int line)
{
    static int reported;
    if (line == reported)
        return;
    reported = line;
    char what[64];
    tfp_snprintf(what, sizeof what, "line %d not understood, every tune is silent", line);
    FS_Report(SOUND_FILE, what);
}

}  // namespace

const char *MUSIC_SectionName(unsigned music)
{
    return music < MUSIC_TOTAL ? section_names[music] : nullptr;
}

void MUSIC_Play(enum Music music)
{
    const char *section = MUSIC_SectionName(music);
    if (!section)
        return;
    HOST_SoundTuneStarted(section);
    const unsigned tx_volume = Transmitter.volume < MAX_TX_VOLUME ? Transmitter.volume : MAX_TX_VOLUME;
    Tune &tune = tunes[back_tune];
    tune.num_notes = 0;
    tune.volume = static_cast<uint8_t>(tx_volume * 10);
    Reading reading = {section, tx_volume, &tune};
    int result = CONFIG_IniParse(SOUND_FILE, read_line, &reading);
    if (result > 0)
        report_bad_line(result);
    if (result != 0 || tune.num_notes == 0)
        return;
    // The first note is started before the tune is published: until the
    // audio side takes up the start it may still ask for the old tune's
    // next note, and afterwards the first note lasts at least 10 ms, long
    // past the publication. The interrupt is held off meanwhile: a beep
    // between the tone and the start would lend the first note its tone.
    HOST_MaskInterrupt();
    SOUND_SetFrequency(note_map[tune.notes[0].note].frequency, tune.volume);
    SOUND_Start(tune.notes[0].duration * MS_PER_UNIT, next_note_cb);
    HOST_UnmaskInterrupt();
    back_tune = published_tune.exchange(static_cast<uint8_t>(back_tune | TUNE_FRESH)) & TUNE_INDEX;
}

uint16_t next_note_cb()
{
    if (published_tune.load() & TUNE_FRESH) {
        front_tune = published_tune.exchange(front_tune) & TUNE_INDEX;
        next_note = 1;
    }
    const Tune &tune = tunes[front_tune];
    if (next_note >= tune.num_notes)
        return 0;
    const Note &n = tune.notes[next_note++];
    SOUND_SetFrequency(note_map[n.note].frequency, tune.volume);
    return static_cast<uint16_t>(n.duration * MS_PER_UNIT);
}
