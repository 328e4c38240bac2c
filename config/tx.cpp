#include "config/tx.h"

#include <cstring>

#include "platform/emu.h"
#include "platform/stubs.h"

TransmitterRecord Transmitter;

void CONFIG_LoadTx()
{
    // Defaults only for now; reading tx.ini arrives with the INI reader.
    memset(&Transmitter, 0, sizeof(Transmitter));
    Transmitter.current_model = 1;
    Transmitter.brightness = 5;
    Transmitter.contrast = 5;
    Transmitter.mode = MODE_2;
    Transmitter.batt_alarm = 6600;
    Transmitter.batt_critical = 3900;
    Transmitter.batt_warning_interval = 30;
    Transmitter.splash_delay = 35;
    Transmitter.volume = 10;
    Transmitter.auto_dimmer.timer = 20000;
    Transmitter.countdown_timer_settings.prealert_time = 30000;
    Transmitter.countdown_timer_settings.prealert_interval = 10000;
    Transmitter.countdown_timer_settings.timeup_interval = 10000;
    MCU_InitModules();
    CHAN_SetSwitchCfg("");
}

void CONFIG_SaveTxIfNeeded() {}
