#include "engine/timer.h"

void TIMER_Update() {}
