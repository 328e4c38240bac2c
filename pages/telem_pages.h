// What the telemetry config and monitor pages share.
#pragma once
#include <cstdint>

struct guiLabel;

// The steps of an alarm threshold of value `id` at `value`, stepped in
// direction `dir`: per short press and per held press.
struct TelemThresholdSteps {
    uint32_t small, large;
};
TelemThresholdSteps PAGE_TelemThresholdSteps(unsigned id, int32_t value, int dir);

// The "Telemetry ..." message of a protocol without telemetry in a label
// sized to its text at (x, y), moved left as far as its longest line needs
// to end on the screen.
void PAGE_ShowTelemetryMessage(guiLabel *label, int x, int y, const char *message);
