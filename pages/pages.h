// The page framework.
#pragma once

#include "pages/page_text.h"

void PAGE_Init();
void PAGE_Event();
// Ends a running range test.
void PAGE_Test();
void PAGE_ShowLowBattDialog();
// Brings up the telemetry monitor for a sounding alarm, unless it is shown.
void PAGE_ShowTelemetryAlarm();

// System dialogs the protocol framework drives from the main loop.
// Shows (or refreshes) the safety dialog while the protocol waits for safe inputs.
void PAGE_ShowSafetyDialog();
// Shows the binding dialog, or with `update_only` only refreshes an open one.
void PAGE_ShowBindingDialog(int update_only);
void PAGE_CloseBindingDialog();
// The missing-module warning; `names` holds one entry per module (null when present).
void PAGE_ShowModuleDialog(const char *const *names);
// True while a system dialog is open.
int PAGE_DialogVisible();

constexpr unsigned PAGE_COUNT = 28;  // page ids 0..27
// The name of page `id` as model files store quick pages: "None" for the
// main page and the menu (0, 1), "" for an unknown id.
const char *PAGE_GetName(unsigned id);
