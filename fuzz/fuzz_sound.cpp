// media/sound.ini over arbitrary bytes: every event's tune plays through
// the buzzer's audio side with notes of the note map only, at most 100 of
// them, no louder than 100 %.
#include <sys/stat.h>

#include <cstdlib>

#include "config/tx.h"
#include "engine/music.h"
#include "fuzz/fuzz_common.h"
#include "platform/sim/sim.h"
#include "platform/sim/sound_capture.h"
#include "platform/sound.h"

namespace {

unsigned notes;

void check(const SimSoundEvent &ev, void *)
{
    if (ev.tune)
        return;
    notes++;
    bool known = false;
    for (const NoteName &n : note_map)
        known = known || n.frequency == ev.frequency;
    if (!known || ev.volume > 100 || ev.duration_ms == 0 || ev.duration_ms > 2550)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_enter_workdir();
    mkdir("media", 0755);
    fuzz_write_file("media/sound.ini", data, size);
    SIM_Reset(0);
    SOUND_Init();
    Transmitter.volume = static_cast<uint8_t>(size);  // out of range as often as not
    for (unsigned m = 0; m < MUSIC_TOTAL; m++) {
        MUSIC_Play(static_cast<Music>(m));
        notes = 0;
        // Long enough for 100 notes of 10 ms.
        for (int i = 0; i < 1100; i++)
            SIM_Step();
        SIM_SoundTakeEvents(check, nullptr);
        if (notes > MUSIC_MAX_NOTES)
            abort();
        SOUND_Stop();
        SIM_Step();
    }
    return 0;
}
