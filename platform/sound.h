// The buzzer: one audio stream that plays a tone table or silence.
#pragma once

void SOUND_Init();
// Stops the stream before the process ends.
void SOUND_Shutdown();
