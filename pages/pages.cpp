#include "pages/pages.h"

#include "pages/demo_screen.h"
#include "pages/lists_demo.h"

char tempstring[416];

namespace {

constexpr const char *page_names[PAGE_COUNT] = {
    "Main page",
    "",
    "Reverse",
    "D/R & Exp",
    "Subtrim",
    "Travel adjust",
    "Throttle curves",
    "Pitch curves",
    "Throttle hold",
    "Gyro sense",
    "Swash",
    "Fail-safe",
    "Switch assignment",
    "Mixer",
    "Model setup",
    "Timers",
    "Telemetry config",
    "Video setup",
    "Trims",
    "Main page config",
    "Transmitter config",
    "Telemetry monitor",
    "Channel monitor",
    "Range Test",
    "About Tavrolin",
    "USB",
    "External OSD",
    "Welcome",
};

}  // namespace

const char *PAGE_GetName(unsigned id)
{
    if (id < 2)
        return "None";
    return id < PAGE_COUNT ? page_names[id] : "";
}

void PAGE_Init()
{
    PAGE_DemoInit();
    PAGE_ListsDemoRegister();
}
void PAGE_Event()
{
    PAGE_DemoEvent();
}
void PAGE_Test() {}
void PAGE_ShowLowBattDialog() {}
void PAGE_ShowTelemetryAlarm() {}
