// Tunes of media/sound.ini, played on the headless buzzer: its record of
// tunes and notes on virtual time is what the tests read.
#include "engine/music.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/ini.h"
#include "config/tx.h"
#include "platform/sim/sim.h"
#include "platform/sim/sound_capture.h"
#include "platform/sound.h"
#include "tests/support/fixture_dir.h"
#include "tests/support/saved_records.h"

namespace {

// Plays tunes through the simulated buzzer and compares what it recorded, as text, with the
// expected tunes, tones and start times. A typical test writes a sound.ini into a temporary
// directory, sets the virtual clock to 0, starts a tune, steps the clock and turns the recorded
// events into lines. Taking the events empties the record, so leftovers must be drained before the
// tune under test starts. The last test plays nothing: it parses the shipped sound.ini and checks
// its contents.
void collect(const SimSoundEvent &ev, void *user)
{
    auto *text = static_cast<std::string *>(user);
    char line[80];
    if (ev.tune)
        snprintf(line, sizeof(line), "%u music %s\n", ev.at_ms, ev.tune);
    else
        snprintf(line, sizeof(line), "%u tone %u %u %u\n", ev.at_ms, ev.frequency, ev.volume, ev.duration_ms);
    *text += line;
}

// The record since the last call, one event a line as `sound` prints it.
std::string events()
{
    std::string text;
    SIM_SoundTakeEvents(collect, &text);
    return text;
}

// One SIM_Step is one millisecond of virtual time, so no real waiting is involved.
void run_ms(unsigned ms)
{
    for (unsigned i = 0; i < ms; i++)
        SIM_Step();
}

class MusicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // At transmitter volume 10 a tune's own volume comes out unchanged, so the expected tones
        // can quote the figure from the ini text.
        Transmitter.volume = 10;
        // The path is relative: `dir`, constructed before SetUp runs, has already provided the
        // directory it lands in.
        EXPECT_EQ(0, mkdir("media", 0755));
        SIM_Reset(0);
        SOUND_Init();
    }
    void TearDown() override
    {
        // The step after the stop runs the simulator once more while `saved` and `dir` still
        // exist; members are destroyed only after TearDown.
        SOUND_Stop();
        run_ms(1);
    }
    // Plays `music` from a sound.ini holding `text` for `ms` milliseconds,
    // from virtual time 0.
    std::string play(const std::string &text, Music music = MUSIC_STARTUP, unsigned ms = 3000)
    {
        // The file has to be in place before MUSIC_Play. The clock reset makes event times count
        // from 0, and the discarded events() call drops what was recorded earlier. A note that
        // would start after `ms` does not show in the result.
        FixtureDir::write("media/sound.ini", text);
        SIM_Reset(0);
        events();
        MUSIC_Play(music);
        run_ms(ms);
        return events();
    }
    SavedRecords saved;
    FixtureDir dir;
};

TEST_F(MusicTest, NoteMapIsFiveOctavesAboveThreeLowNotes)
{
    const char *const names[12] = {"c", "cx", "d", "dx", "e", "f", "fx", "g", "gx", "a", "ax", "b"};
    EXPECT_STREQ(note_map[0].name, "xx");
    EXPECT_EQ(note_map[0].frequency, 0);
    // Entries 1 to 3 are a, ax and b without an octave digit (names[9] to names[11]). From entry 4
    // on the digit counts octaves: k = 4 gives c0, and k = 63 gives 59 % 12 = 11 and 59 / 12 = 4,
    // so b4.
    for (int k = 1; k < NUM_NOTES; k++) {
        std::string name =
            k <= 3 ? std::string(names[k + 8]) : names[(k - 4) % 12] + std::to_string((k - 4) / 12);
        SCOPED_TRACE(name);
        EXPECT_EQ(note_map[k].name, name);
        // Equal temperament around entry 13 at 440 Hz: twelve entries up double the frequency. For
        // k = 4 this is 440 * 2^(-9/12) = 261.6, rounded to 262, the c0 tone the other tests
        // expect.
        EXPECT_EQ(note_map[k].frequency, std::lround(440 * std::pow(2.0, (k - 13) / 12.0)));
    }
    EXPECT_EQ(note_map[13].frequency, 440);   // a0
    EXPECT_EQ(note_map[63].frequency, 7902);  // b4
}

TEST_F(MusicTest, EventsNameTheirSections)
{
    // The order must follow the Music values, since the index is used as the event. The assertion
    // below stops the build when an event is added without its section here.
    const char *const sections[] = {
        "startup",      "shutdown",     "volume",       "alarm1",       "alarm2",
        "alarm3",       "alarm4",       "batt_alarm",   "done_binding", "timer_warning",
        "key_pressing", "saving",       "max_len",      "telem_alarm1", "telem_alarm2",
        "telem_alarm3", "telem_alarm4", "telem_alarm5", "telem_alarm6",
    };
    static_assert(std::size(sections) == MUSIC_TOTAL);
    for (unsigned i = 0; i < MUSIC_TOTAL; i++)
        EXPECT_STREQ(MUSIC_SectionName(i), sections[i]);
    EXPECT_EQ(MUSIC_SectionName(MUSIC_TOTAL), nullptr);
    // Each event reads its own section.
    std::string ini;
    // Every section gets a different volume, so a tune read from the wrong section shows up as a
    // wrong number in the tone line.
    for (unsigned i = 0; i < MUSIC_TOTAL; i++)
        ini += "[" + std::string(sections[i]) + "]\nvolume=" + std::to_string(i + 1) + "\nc0=10\n";
    for (unsigned i = 0; i < MUSIC_TOTAL; i++) {
        EXPECT_EQ(play(ini, static_cast<Music>(i), 20),
                  "0 music " + std::string(sections[i]) + "\n0 tone 262 " + std::to_string(i + 1) + " 10\n");
    }
}

TEST_F(MusicTest, TwoBeepsWithARestBetween)
{
    // The rest is recorded as a tone of frequency 0 and volume 0 and takes up its 50 ms, which
    // puts the second beep at 150. The repeated c2 key makes two notes; the later one does not
    // replace the earlier.
    EXPECT_EQ(play("[startup]\nc2=100\nxx=50\nc2=100\n"),
              "0 music startup\n0 tone 1047 100 100\n100 tone 0 0 50\n150 tone 1047 100 100\n");
}

TEST_F(MusicTest, VolumeIsTheTransmitterVolumeTimesTheTunes)
{
    struct Case {
        const char *volume_line;
        unsigned tx_volume;
        unsigned played;
    };
    // The played volume is tune volume * transmitter volume / 10, rounded down: 33 * 3 / 10 gives
    // 9. A missing volume line counts as 100, a transmitter volume above 10 as 10 (50 at 30 stays
    // 50), and results stay within 0 to 100.
    const Case cases[] = {
        {"volume=50\n", 10, 50},   {"volume=50\n", 5, 25},  {"volume=50\n", 0, 0}, {"", 7, 70},
        {"volume=250\n", 10, 100}, {"volume=50\n", 30, 50}, {"", 200, 100},        {"volume=-20\n", 10, 0},
        {"volume=33\n", 3, 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.volume_line << " tx " << c.tx_volume);
        Transmitter.volume = static_cast<uint8_t>(c.tx_volume);
        // Two notes show that the volume holds for the whole tune. At volume 0 the notes keep
        // their frequency and timing, unlike a rest.
        EXPECT_EQ(play(std::string("[startup]\n") + c.volume_line + "a0=20\nb0=20\n", MUSIC_STARTUP, 50),
                  "0 music startup\n0 tone 440 " + std::to_string(c.played) + " 20\n20 tone 494 " +
                      std::to_string(c.played) + " 20\n");
    }
}

// A length is kept as a count of tens in one byte: 3000 ms is 300 tens, 300 - 256 leaves 44, hence
// 440 ms. The longest length that survives is 2550 ms.
TEST_F(MusicTest, DurationsAreWholeTensOfMsInOneByte)
{
    // 1234 plays as 1230; 3000 wraps to 440; 5 is no time and ends the
    // tune, first note or later.
    EXPECT_EQ(play("[startup]\nc0=1234\nd0=3000\ne0=5\nf0=100\n"),
              "0 music startup\n0 tone 262 100 1230\n1230 tone 294 100 440\n");
    EXPECT_EQ(play("[startup]\nc0=5\nd0=100\n"), "0 music startup\n");
}

TEST_F(MusicTest, NamesMatchWithoutRegardToCase)
{
    EXPECT_EQ(play("[StartUp]\nVOLUME=40\nC2=100\nCx2=100\nXX=10\n", MUSIC_STARTUP, 300),
              "0 music startup\n0 tone 1047 40 100\n100 tone 1109 40 100\n200 tone 0 0 10\n");
}

TEST_F(MusicTest, OtherKeysAndSectionsAreIgnored)
{
    // The d0 tone starts at 0, so the unknown keys before it take no time, and notes of the
    // sections before and after do not leak in.
    EXPECT_EQ(
        play("[shutdown]\nc0=100\n[startup]\nh2=100\ntempo=3\nd0=20\n[alarm1]\ne0=100\n", MUSIC_STARTUP, 300),
        "0 music startup\n0 tone 294 100 20\n");
}

TEST_F(MusicTest, SilentWithoutNotesFileOrWhenALineIsInError)
{
    EXPECT_EQ(play("[startup]\nvolume=100\n"), "0 music startup\n");
    EXPECT_EQ(play("[alarm1]\nc0=100\n"), "0 music startup\n");
    // The malformed line is named on standard error, once, not at every tune.
    testing::internal::CaptureStderr();
    // The bad line sits in another section, yet startup is silent too: one error silences the
    // whole file.
    EXPECT_EQ(play("[startup]\nc0=100\n[alarm1]\nnot a line\n"), "0 music startup\n");
    EXPECT_EQ(play("[startup]\nc0=100\n[alarm1]\nnot a line\n"), "0 music startup\n");
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("media/sound.ini: line 4 not understood, every tune is silent\n"), std::string::npos)
        << said;
    // Searches again from just past the first match, so a second report of the line would be
    // found.
    EXPECT_EQ(said.find("line 4", said.find("line 4") + 1), std::string::npos) << said;
    // play() would write the file again, so its steps are repeated here by hand without one.
    ASSERT_EQ(0, remove("media/sound.ini"));
    SIM_Reset(0);
    events();
    MUSIC_Play(MUSIC_STARTUP);
    run_ms(100);
    EXPECT_EQ(events(), "0 music startup\n");
}

TEST_F(MusicTest, AtMostAHundredNotes)
{
    std::string ini = "[startup]\n";
    // The five notes past the limit are d0, 294 Hz, so any that played would be recognisable. All
    // 105 would take 1050 ms, within the 1200 ms run.
    for (int i = 0; i < 105; i++)
        ini += i < 100 ? "c0=10\n" : "d0=10\n";
    std::string out = play(ini, MUSIC_STARTUP, 1200);
    // One line for the tune and a hundred for its notes. Start times here are multiples of 10, so
    // "294" could only come from a d0 tone.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 101);
    EXPECT_EQ(out.find("294"), std::string::npos);
}

TEST_F(MusicTest, ANewTuneReplacesThePlayingOne)
{
    FixtureDir::write("media/sound.ini",
                      "[startup]\nc0=100\nd0=100\ne0=100\n"
                      "[shutdown]\nc1=100\nd1=100\n[alarm1]\nc2=100\nd2=100\n");
    MUSIC_Play(MUSIC_STARTUP);
    run_ms(150);
    // Two tunes before the audio side runs again: the last one plays.
    MUSIC_Play(MUSIC_SHUTDOWN);
    // Both tunes are recorded at 150, the replaced one with its first note, but only alarm1 goes
    // on to a second note. The startup tune's e0, due at 200, does not appear either.
    MUSIC_Play(MUSIC_ALARM1);
    run_ms(500);
    // alarm1 ended at 350, so this one starts from silence at 650.
    MUSIC_Play(MUSIC_SHUTDOWN);
    run_ms(500);
    EXPECT_EQ(events(),
              "0 music startup\n0 tone 262 100 100\n100 tone 294 100 100\n"
              "150 music shutdown\n150 tone 523 100 100\n150 music alarm1\n150 tone 1047 100 100\n"
              "250 tone 1175 100 100\n"
              "650 music shutdown\n650 tone 523 100 100\n750 tone 587 100 100\n");
}

// The shipped tunes: every event has one, no line is in error, and the
// shutdown tune ends within the 700 ms the transmitter waits for it.
int check_shipped_line(void *user, const char *section, const char *name, const char *value)
{
    auto *totals = static_cast<std::vector<unsigned> *>(user);
    // MUSIC_TOTAL stands for "no such section" and keeps the addition below from indexing past the
    // end of the totals.
    unsigned event = MUSIC_TOTAL;
    for (unsigned i = 0; i < MUSIC_TOTAL; i++) {
        if (strcmp(section, MUSIC_SectionName(i)) == 0)
            event = i;
    }
    EXPECT_LT(event, MUSIC_TOTAL) << "unknown section " << section;
    long long n = ini_number(value, 10);
    if (strcmp(name, "volume") == 0) {
        EXPECT_TRUE(n > 0 && n <= 100) << section;
        return 1;
    }
    bool known = false;
    for (const NoteName &note : note_map)
        known = known || strcmp(note.name, name) == 0;
    EXPECT_TRUE(known) << section << ": " << name;
    // These bounds match the one-byte count of tens, so each shipped note lasts exactly as long as
    // its line says, with no rounding or wrap.
    EXPECT_TRUE(n >= 10 && n <= 2550 && n % 10 == 0) << section << ": " << name << "=" << value;
    if (event < MUSIC_TOTAL)
        (*totals)[event] += static_cast<unsigned>(n);
    // Returned whether or not the checks passed: they report through EXPECT, and the parse result
    // is left to speak for the file's syntax.
    return 1;
}

TEST(ShippedSounds, EveryEventHasATuneAndNoLineIsInError)
{
    std::vector<unsigned> totals(MUSIC_TOTAL);
    EXPECT_EQ(0, ini_parse(FixtureDir::shipped("media/sound.ini").c_str(), check_shipped_line, &totals));
    // A total above 0 means at least one note; a section with only a volume line would leave it at
    // 0.
    for (unsigned i = 0; i < MUSIC_TOTAL; i++)
        EXPECT_GT(totals[i], 0u) << MUSIC_SectionName(i);
    EXPECT_LE(totals[MUSIC_SHUTDOWN], 700u);
}

}  // namespace
