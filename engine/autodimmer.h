// The backlight auto-dimmer.
#pragma once

void AUTODIMMER_Init();
void AUTODIMMER_Check();
void AUTODIMMER_Update();
