/*
 * Latches the low and critical states in one byte that persists between calls, so that polling
 * turns voltage levels into single events. The low state paces a repeating tune, while the
 * critical state guards the one-time save and dialog.
 */
#include "engine/battery.h"

#include "config/model.h"
#include "config/model_file.h"
#include "config/tx.h"
#include "engine/music.h"
#include "engine/ui_hooks.h"
#include "platform/clock.h"
#include "platform/stubs.h"

namespace {

constexpr uint32_t HYSTERESIS_MV = 200;

uint8_t warned;
uint32_t next_battery_warning;

}  // namespace

uint8_t BATTERY_Check()
{
    uint32_t voltage = PWR_ReadVoltage();
    uint32_t now = CLOCK_getms();

    // With an alarm level of 4000, 3999 sets the bit and only 4201 or more clears it. The deadline
    // set to now makes the first tune play in this same call.
    if (voltage < Transmitter.batt_alarm && !(warned & BATTERY_LOW)) {
        warned |= BATTERY_LOW;
        next_battery_warning = now;
    } else if (voltage > Transmitter.batt_alarm + HYSTERESIS_MV) {
        warned &= static_cast<uint8_t>(~BATTERY_LOW);
    }
    if ((warned & BATTERY_LOW) && CLOCK_IsDue(now, next_battery_warning)) {
        MUSIC_Play(MUSIC_BATT_ALARM);
        next_battery_warning = now + Transmitter.batt_warning_interval * 1000u;
    }

    if (voltage < Transmitter.batt_critical && !(warned & BATTERY_CRITICAL)) {
        UI_EndRangeTest();
        // The save has to come before flash writes are blocked.
        CONFIG_SaveIfNeeded();
        SPI_FlashBlockWriteEnable(0);
        warned |= BATTERY_CRITICAL;
        UI_ShowLowBattDialog();
    } else if (voltage > Transmitter.batt_critical + HYSTERESIS_MV && (warned & BATTERY_CRITICAL)) {
        warned &= static_cast<uint8_t>(~BATTERY_CRITICAL);
        SPI_FlashBlockWriteEnable(1);
    }
    return warned;
}

uint32_t BATTERY_NextWarning()
{
    return next_battery_warning;
}
