// The backlight auto-dimmer: dims after the configured idle time, restores
// on activity.
#pragma once

// Last activity = now, not dimmed.
void AUTODIMMER_Init();
// Activity (a button press, the video receiver shown): restores the
// backlight if it was dimmed.
void AUTODIMMER_Check();
// Every 100 ms: dims once the idle time has passed.
void AUTODIMMER_Update();
