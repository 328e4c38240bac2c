#include "platform/sound.h"

namespace {

volatile SoundRequest last_request;

}  // namespace

void SOUND_Init()
{
    last_request.frequency = 0;
    last_request.volume = 0;
    last_request.duration_ms = 0;
    last_request.starts = 0;
}

void SOUND_Shutdown() {}

void SOUND_SetFrequency(unsigned frequency, unsigned volume)
{
    // Volume is a percentage; callers scale settings that may be out of range.
    last_request.frequency = frequency;
    last_request.volume = volume < 100 ? volume : 100;
}

void SOUND_Start(unsigned duration_ms, SoundNextNote)
{
    last_request.duration_ms = duration_ms;
    last_request.starts = last_request.starts + 1;
}

void SOUND_StartWithoutVibrating(unsigned duration_ms, SoundNextNote next)
{
    SOUND_Start(duration_ms, next);
}

void SOUND_Stop() {}

const volatile SoundRequest &SOUND_LastRequest()
{
    return last_request;
}
