// The battery watch: the low-battery alarm and, at the critical level, one
// last save of everything with flash writes disabled.
#pragma once
#include <cstdint>

enum { BATTERY_CRITICAL = 0x01, BATTERY_LOW = 0x02 };

// Called every 100 ms and at power-off; returns the BATTERY_ state bits.
uint8_t BATTERY_Check();
// CLOCK_getms time of the next alarm tune while BATTERY_LOW is set.
uint32_t BATTERY_NextWarning();
