#include "engine/autodimmer.h"

void AUTODIMMER_Init() {}
void AUTODIMMER_Check() {}
void AUTODIMMER_Update() {}
