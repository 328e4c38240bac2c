// The model's four timers.
#pragma once

void TIMER_Update();
