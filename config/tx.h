// Transmitter-wide settings (tx.ini) and the hardware description.
#pragma once
#include <cstdint>

#include "platform/pins.h"

enum { NUM_TX_MODULES = 5 };  // CYRF6936, A7105, CC2500, NRF24L01, multi-module
enum { NUM_CALIBRATED_INPUTS = 5 };

enum Mode : int32_t { MODE_1 = 1, MODE_2 = 2, MODE_3 = 3, MODE_4 = 4 };

struct StickCalibrate {
    uint16_t max;
    uint16_t min;
    uint16_t zero;
};

struct AutoDimmer {
    uint32_t timer;     // ms of inactivity before dimming, 0 = never
    uint8_t backlight;  // level while dimmed
    uint8_t pad_[3];
};

struct CountDownTimerSettings {
    uint32_t prealert_time;
    uint16_t prealert_interval;
    uint16_t timeup_interval;
};

enum { TELEMUNIT_FAREN = 0x80, TELEMUNIT_FEET = 0x40 };
enum { FORCE_MODULES = 0x02 };

// Field order and widths are fixed; every byte (padding included) is
// determined so that the record's CRC is stable.
struct TransmitterRecord {
    uint8_t current_model;
    uint8_t language;
    uint8_t brightness;
    uint8_t contrast;
    uint8_t telem;
    uint8_t music_shutdown;
    uint8_t extra_hardware;
    uint8_t pad0_;
    Mode mode;
    uint16_t batt_alarm;
    uint16_t batt_critical;
    uint16_t batt_warning_interval;
    uint8_t power_alarm;
    uint8_t splash_delay;
    uint8_t volume;
    uint8_t module_poweramp;
    uint8_t vibration;
    uint8_t pad1_;
    uint32_t ignore_src;
    uint32_t ignore_buttons;
    mcu_pin module_enable[NUM_TX_MODULES];
    uint8_t module_config[NUM_TX_MODULES];
    uint8_t pad2_[3];
    uint32_t txid;
    StickCalibrate calibration[NUM_CALIBRATED_INPUTS];
    uint16_t pad3_;
    AutoDimmer auto_dimmer;
    CountDownTimerSettings countdown_timer_settings;
};
static_assert(sizeof(TransmitterRecord) == 132, "Transmitter layout must stay fixed");

extern TransmitterRecord Transmitter;

// The stick mode in use: the stored one when it is 1..4, else mode 2 (a
// tx.ini with another value keeps it, but no stick would be the throttle).
Mode CONFIG_StickMode();
