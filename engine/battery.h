// The battery watch.
#pragma once
#include <cstdint>

enum { BATTERY_CRITICAL = 0x01, BATTERY_LOW = 0x02 };

uint8_t BATTERY_Check();
