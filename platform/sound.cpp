#include "platform/sound.h"

void SOUND_Init() {}
void SOUND_Shutdown() {}
void SOUND_SetFrequency(unsigned, unsigned) {}
void SOUND_StartWithoutVibrating(unsigned, uint16_t (*)()) {}
