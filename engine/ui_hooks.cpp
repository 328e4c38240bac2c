/*
 * Forwards each UI request through one shared pointer to the registered hook record, and does
 * nothing while that pointer is null.
 */
#include "engine/ui_hooks.h"

namespace {

const UiHooks *hooks;

}  // namespace

void UI_RegisterHooks(const UiHooks *registered)
{
    // Only the pointer is kept; a second registration replaces the first.
    hooks = registered;
}

int UI_DialogVisible()
{
    return hooks ? hooks->dialog_visible() : 0;
}

void UI_ShowSafetyDialog()
{
    if (hooks)
        hooks->show_safety_dialog();
}

void UI_ShowBindingDialog(int update_only)
{
    // Only the record is tested for null, so a registered one needs every hook that gets called
    // filled in.
    if (hooks)
        hooks->show_binding_dialog(update_only);
}

void UI_CloseBindingDialog()
{
    if (hooks)
        hooks->close_binding_dialog();
}

void UI_ShowModuleDialog(const char *const *names)
{
    if (hooks)
        hooks->show_module_dialog(names);
}

void UI_EndRangeTest()
{
    if (hooks)
        hooks->end_range_test();
}

void UI_ShowLowBattDialog()
{
    if (hooks)
        hooks->show_low_batt_dialog();
}

void UI_ShowTelemetryAlarm()
{
    if (hooks)
        hooks->show_telemetry_alarm();
}
