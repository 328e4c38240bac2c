// What the layers below the pages ask of them: the system dialogs that the
// protocol layer, the battery check and the telemetry alarms bring up, and
// the end of a range test. The page framework registers its routines at
// PAGE_Init, so none of these callers includes the pages; each call reaches
// the page routine named beside it. With nothing registered a call does
// nothing and UI_DialogVisible reads 0.
#pragma once

struct UiHooks {
    int (*dialog_visible)();                               // PAGE_DialogVisible
    void (*show_safety_dialog)();                          // PAGE_ShowSafetyDialog
    void (*show_binding_dialog)(int update_only);          // PAGE_ShowBindingDialog
    void (*close_binding_dialog)();                        // PAGE_CloseBindingDialog
    void (*show_module_dialog)(const char *const *names);  // PAGE_ShowModuleDialog
    void (*end_range_test)();                              // PAGE_Test
    void (*show_low_batt_dialog)();                        // PAGE_ShowLowBattDialog
    void (*show_telemetry_alarm)();                        // PAGE_ShowTelemetryAlarm
};

// Registers the page routines (null: none). The record must outlive its use.
void UI_RegisterHooks(const UiHooks *hooks);

// True while a system dialog is open.
int UI_DialogVisible();
// Shows (or refreshes) the safety dialog while the protocol waits for safe inputs.
void UI_ShowSafetyDialog();
// Shows the binding dialog, or with `update_only` only refreshes an open one.
void UI_ShowBindingDialog(int update_only);
void UI_CloseBindingDialog();
// The missing-module warning; `names` holds one entry per module (null when present).
void UI_ShowModuleDialog(const char *const *names);
// Ends a running range test (before the power-off save, on a critical battery).
void UI_EndRangeTest();
void UI_ShowLowBattDialog();
// Brings up the telemetry monitor for a sounding alarm, unless it is shown.
void UI_ShowTelemetryAlarm();
