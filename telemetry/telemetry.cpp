#include "telemetry/telemetry.h"

void TELEMETRY_Alarm() {}
