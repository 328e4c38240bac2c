/*
 * Activity stamps the clock and restores a dimmed backlight; the periodic update dims it once the
 * time since that stamp reaches the timer, in milliseconds. The dimmed flag limits each brightness
 * write to a change of state.
 */
#include "engine/autodimmer.h"

#include <cstdint>

#include "config/tx.h"
#include "platform/clock.h"
#include "platform/stubs.h"

namespace {

uint32_t last_time;
bool dimmed;

// Dimming is off with no idle time, or when dimming would not darken.
bool dimmer_enabled()
{
    return Transmitter.auto_dimmer.timer != 0 && Transmitter.brightness > Transmitter.auto_dimmer.backlight;
}

}  // namespace

void AUTODIMMER_Init()
{
    last_time = CLOCK_getms();
    dimmed = false;
}

void AUTODIMMER_Check()
{
    last_time = CLOCK_getms();
    if (dimmer_enabled() && dimmed) {
        BACKLIGHT_Brightness(Transmitter.brightness);
        dimmed = false;
    }
}

void AUTODIMMER_Update()
{
    uint32_t now = CLOCK_getms();
    // Unsigned subtraction keeps the elapsed time right when the clock wraps.
    if (dimmer_enabled() && !dimmed && now - last_time >= Transmitter.auto_dimmer.timer) {
        last_time = now;
        BACKLIGHT_Brightness(Transmitter.auto_dimmer.backlight);
        dimmed = true;
    }
}
