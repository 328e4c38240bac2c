/*
 * Drives the battery check with emulated voltages and a simulated clock, and tests its flags, its
 * warning times and the settings save at the critical level. The alarm state outlives each test,
 * so the fixture clears it before and after with a check at a healthy voltage.
 */
#include <string>

#include <gtest/gtest.h>

#include "config/tx.h"
#include "config/tx_file.h"
#include "engine/battery.h"
#include "platform/clock.h"
#include "platform/sim/sim.h"
#include "platform/stubs.h"
#include "tests/support/fixture_dir.h"

namespace {

class BatteryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SIM_Reset(1000);
        CONFIG_LoadTx();
        EMU_SetBatteryVoltage(7600);
        ASSERT_EQ(0, BATTERY_Check()) << "a full battery clears any earlier state";
    }
    void TearDown() override
    {
        EMU_SetBatteryVoltage(7600);
        BATTERY_Check();
    }
    static void wait(uint32_t ms)
    {
        for (uint32_t i = 0; i < ms; i++)
            SIM_Step();
    }
    // Constructed before SetUp() runs, so it exists when CONFIG_LoadTx() is called and lasts until
    // after TearDown().
    FixtureDir dir;
};

TEST_F(BatteryTest, AlarmRepeatsWithHysteresis)
{
    EMU_SetBatteryVoltage(6500);
    EXPECT_EQ(BATTERY_LOW, BATTERY_Check());
    EXPECT_EQ(CLOCK_getms() + 30000, BATTERY_NextWarning()) << "played at once";
    uint32_t next = BATTERY_NextWarning();

    wait(29999);
    EMU_SetBatteryVoltage(6700);  // above the alarm level, within 200 mV
    EXPECT_EQ(BATTERY_LOW, BATTERY_Check());
    EXPECT_EQ(next, BATTERY_NextWarning()) << "not due yet";
    // The clock now equals the due time exactly: 1000 + 30000 = 31000, which already counts as
    // due.
    wait(1);
    BATTERY_Check();
    EXPECT_EQ(next + 30000, BATTERY_NextWarning()) << "played again after 30 s";

    EMU_SetBatteryVoltage(6800);
    EXPECT_EQ(BATTERY_LOW, BATTERY_Check());
    // One millivolt past the 200 mV band ends the alarm: 6600 + 200 = 6800 still holds it.
    EMU_SetBatteryVoltage(6801);
    EXPECT_EQ(0, BATTERY_Check());

    Transmitter.batt_warning_interval = 5;
    EMU_SetBatteryVoltage(6599);
    BATTERY_Check();
    EXPECT_EQ(CLOCK_getms() + 5000, BATTERY_NextWarning());
}

TEST_F(BatteryTest, CriticalLevelSavesOnce)
{
    Transmitter.brightness = 7;
    EMU_SetBatteryVoltage(3800);
    EXPECT_EQ(BATTERY_LOW | BATTERY_CRITICAL, BATTERY_Check());
    EXPECT_NE(std::string::npos, FixtureDir::read("tx.ini").find("\nbrightness=7\n"));

    // The changed brightness acts as a marker: tx.ini still holding 7 proves that no second save
    // took place.
    Transmitter.brightness = 8;
    EMU_SetBatteryVoltage(4100);
    EXPECT_EQ(BATTERY_LOW | BATTERY_CRITICAL, BATTERY_Check()) << "within 200 mV";
    EXPECT_NE(std::string::npos, FixtureDir::read("tx.ini").find("\nbrightness=7\n")) << "saved only once";

    // Leaving the critical state, even by 1 mV, makes the next entry save again.
    EMU_SetBatteryVoltage(4101);
    EXPECT_EQ(BATTERY_LOW, BATTERY_Check());
    EMU_SetBatteryVoltage(3000);
    EXPECT_EQ(BATTERY_LOW | BATTERY_CRITICAL, BATTERY_Check());
    EXPECT_NE(std::string::npos, FixtureDir::read("tx.ini").find("\nbrightness=8\n")) << "entered again";
}

}  // namespace
