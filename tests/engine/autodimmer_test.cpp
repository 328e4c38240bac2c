#include <gtest/gtest.h>

#include "config/tx.h"
#include "engine/autodimmer.h"
#include "platform/sim/sim.h"
#include "platform/stubs.h"

namespace {

void wait(uint32_t ms)
{
    for (uint32_t i = 0; i < ms; i++)
        SIM_Step();
}

// Runs the dimmer's 100 ms update over `ms` milliseconds.
void idle(uint32_t ms)
{
    for (uint32_t t = 0; t < ms; t += 100) {
        wait(100);
        AUTODIMMER_Update();
    }
}

class DimmerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SIM_Reset(0xFFFFF000u);  // the idle time is measured across the clock's wrap
        Transmitter.brightness = 5;
        Transmitter.auto_dimmer.timer = 20000;
        Transmitter.auto_dimmer.backlight = 1;
        BACKLIGHT_Brightness(Transmitter.brightness);
        AUTODIMMER_Init();
    }
};

TEST_F(DimmerTest, DimsAfterTheIdleTimeAndRestoresOnActivity)
{
    idle(19900);
    EXPECT_EQ(5u, EMU_BacklightLevel());
    idle(100);
    EXPECT_EQ(1u, EMU_BacklightLevel());
    AUTODIMMER_Check();
    EXPECT_EQ(5u, EMU_BacklightLevel());

    idle(10000);
    AUTODIMMER_Check();  // activity restarts the idle time
    idle(19900);
    EXPECT_EQ(5u, EMU_BacklightLevel());
    idle(100);
    EXPECT_EQ(1u, EMU_BacklightLevel());

    // A level beyond the scale, as a hand-edited tx.ini may hold, lights
    // fully.
    Transmitter.brightness = 200;
    AUTODIMMER_Check();
    EXPECT_EQ(10u, EMU_BacklightLevel());
}

TEST_F(DimmerTest, NeverDimsWhenOffOrNotDarker)
{
    struct {
        uint32_t timer;
        uint8_t dimvalue;
    } const cases[] = {{0, 0}, {20000, 5}, {20000, 9}};
    for (const auto &c : cases) {
        Transmitter.auto_dimmer.timer = c.timer;
        Transmitter.auto_dimmer.backlight = c.dimvalue;
        AUTODIMMER_Init();
        idle(60000);
        EXPECT_EQ(5u, EMU_BacklightLevel()) << c.timer << " " << int(c.dimvalue);
    }
}

}  // namespace
