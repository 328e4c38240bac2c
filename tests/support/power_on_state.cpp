// Every test of the unit-test program starts from the state the firmware
// has at power-on, whatever ran before it in the same process: the global
// records and the battery as they were before the first test, the key
// chain empty, the telemetry's update windows and the pages' kept state
// clear. So a test passes in any order, as it
// does alone.
#include <gtest/gtest.h>

#include "config/display.h"
#include "config/model.h"
#include "config/tx.h"
#include "engine/buttons.h"
#include "engine/mixer_standard.h"
#include "pages/pages.h"
#include "platform/stubs.h"
#include "telemetry/telemetry.h"

namespace {

class PowerOnState : public ::testing::EmptyTestEventListener {
    void OnTestProgramStart(const ::testing::UnitTest &) override
    {
        model_ = Model;
        tx_ = Transmitter;
        display_ = Display;
        std_channels_ = mapped_std_channels;
        telemetry_type_ = TELEMETRY_Type();
        battery_mv_ = PWR_ReadVoltage();
    }
    void OnTestStart(const ::testing::TestInfo &) override
    {
        Model = model_;
        Transmitter = tx_;
        Display = display_;
        mapped_std_channels = std_channels_;
        TELEMETRY_Clear(telemetry_type_);
        for (unsigned i = 0; i < NUM_TELEM_ALARMS; i++)
            TELEMETRY_ResetAlarm(i);
        EMU_SetBatteryVoltage(battery_mv_);
        PAGE_ResetKeptState();
        // Registrations of an earlier test may live in its freed storage.
        BUTTON_Init();
    }

    ModelRecord model_;
    TransmitterRecord tx_;
    DisplayRecord display_;
    StdMixerChannels std_channels_;
    int telemetry_type_ = 0;
    uint32_t battery_mv_ = 0;
};

[[maybe_unused]] const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new PowerOnState);
    return true;
}();

}  // namespace
