// The page framework.
#pragma once

// Shared text buffer in which pages format the texts their labels show.
extern char tempstring[416];

void PAGE_Init();
void PAGE_Event();
// Ends a running range test.
void PAGE_Test();
void PAGE_ShowLowBattDialog();
// Brings up the telemetry monitor for a sounding alarm, unless it is shown.
void PAGE_ShowTelemetryAlarm();

constexpr unsigned PAGE_COUNT = 28;  // page ids 0..27
// The name of page `id` as model files store quick pages: "None" for the
// main page and the menu (0, 1), "" for an unknown id.
const char *PAGE_GetName(unsigned id);
