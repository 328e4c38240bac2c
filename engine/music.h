// Tunes of the sound events, read from media/sound.ini.
#pragma once
#include <cstdint>

enum Music {
    MUSIC_STARTUP = 0,
    MUSIC_SHUTDOWN,
    MUSIC_VOLUME,
    MUSIC_ALARM1,
    MUSIC_ALARM2,
    MUSIC_ALARM3,
    MUSIC_ALARM4,
    MUSIC_BATT_ALARM,
    MUSIC_DONE_BINDING,
    MUSIC_TIMER_WARNING,
    MUSIC_KEY_PRESSING,
    MUSIC_SAVING,
    MUSIC_MAXLEN,
    MUSIC_TELEMALARM1,
    MUSIC_TELEMALARM2,
    MUSIC_TELEMALARM3,
    MUSIC_TELEMALARM4,
    MUSIC_TELEMALARM5,
    MUSIC_TELEMALARM6,
    MUSIC_TOTAL,
};

constexpr int MUSIC_MAX_NOTES = 100;
constexpr int NUM_NOTES = 64;

// A note name of sound.ini ("x" marks a sharp, the digit the octave) and
// its frequency; entry 0, "xx", is a rest.
struct NoteName {
    char name[4];
    uint16_t frequency;
};
extern const NoteName note_map[NUM_NOTES];

// Reads the event's tune from media/sound.ini and starts it on the buzzer;
// it replaces the tune that plays. A missing file or section, a file with
// a line in error, or a section without notes stays silent.
void MUSIC_Play(enum Music music);
// The section of media/sound.ini that holds the event's tune; null for a
// number that is no event.
const char *MUSIC_SectionName(unsigned music);
// The buzzer's next-note function: sets the tone of the tune's next note
// and returns its length in ms, 0 when the tune has ended. Audio side.
uint16_t next_note_cb();
