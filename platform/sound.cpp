#include "platform/sound.h"

void SOUND_Init() {}
void SOUND_Shutdown() {}
