#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/host.h"
#include "platform/sim/sim.h"

namespace {

std::vector<uint32_t> callback_times;
uint16_t callback_result;

void no_work() {}

uint16_t record_callback()
{
    callback_times.push_back(CLOCK_getms());
    return callback_result;
}

class ClockTest : public ::testing::Test {
protected:
    void start(uint32_t t0)
    {
        SIM_Reset(t0);
        CLOCK_Init();
        CLOCK_SetMediumPriorityWork(no_work);
        priority_ready = 0;
        callback_times.clear();
        callback_result = 0;
    }
    // Steps `ms` milliseconds and returns the times at which the medium
    // (mask 1) or low (mask 2) tick raised its flag.
    std::vector<uint32_t> ticks(uint32_t ms, uint8_t mask)
    {
        std::vector<uint32_t> at;
        for (uint32_t i = 0; i < ms; i++) {
            SIM_Step();
            if (priority_ready & mask) {
                at.push_back(CLOCK_getms());
                priority_ready.fetch_and(static_cast<uint8_t>(~mask));
            }
        }
        return at;
    }
    void TearDown() override { HOST_StopInterrupt(); }
};

TEST_F(ClockTest, NothingRunsBeforeTheFirstExpiry)
{
    start(1000);
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    std::vector<uint32_t> at = ticks(140, MEDIUM_PRIORITY_MSK);
    // The deadlines 1005, 1010, ... that passed before the first expiry at
    // 1100 are caught up one per millisecond (1100..1123); from the
    // deadline 1125 on the tick keeps its 5 ms schedule.
    std::vector<uint32_t> expected;
    for (uint32_t t = 1100; t <= 1123; t++)
        expected.push_back(t);
    for (uint32_t t = 1125; t <= 1140; t += 5)
        expected.push_back(t);
    EXPECT_EQ(expected, at);
}

TEST_F(ClockTest, LateTickCatchesUpOnePerMillisecond)
{
    start(5000);
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    ticks(200, MEDIUM_PRIORITY_MSK);
    // The main loop keeps the interrupt masked for 20 ms: the pending
    // expiry runs at the unmask, then the missed deadlines follow one per
    // millisecond until the schedule has caught up.
    HOST_MaskInterrupt();
    EXPECT_TRUE(ticks(20, MEDIUM_PRIORITY_MSK).empty());
    HOST_UnmaskInterrupt();
    std::vector<uint32_t> at = {CLOCK_getms()};
    priority_ready = 0;
    for (uint32_t t : ticks(12, MEDIUM_PRIORITY_MSK))
        at.push_back(t);
    EXPECT_EQ((std::vector<uint32_t>{5220, 5221, 5222, 5223, 5225, 5230}), at);
}

TEST_F(ClockTest, LowTickEveryHundredMilliseconds)
{
    start(0);
    CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
    std::vector<uint32_t> at = ticks(450, LOW_PRIORITY_MSK);
    EXPECT_EQ((std::vector<uint32_t>{100, 200, 300, 400}), at);
    CLOCK_ClearMsecCallback(LOW_PRIORITY);
    EXPECT_TRUE(ticks(300, LOW_PRIORITY_MSK).empty());
}

TEST_F(ClockTest, ProtocolCallbackIsReArmedFromItsDeadline)
{
    start(0);
    ticks(200, 0);
    callback_result = 7;
    CLOCK_StartTimer(10, record_callback);
    ticks(40, 0);
    EXPECT_EQ((std::vector<uint32_t>{210, 217, 224, 231, 238}), callback_times);
}

TEST_F(ClockTest, CallbackReturningZeroRunsEveryMillisecond)
{
    start(0);
    ticks(200, 0);
    CLOCK_StartTimer(3, record_callback);
    ticks(5, 0);
    EXPECT_EQ((std::vector<uint32_t>{203, 204, 205}), callback_times);
    CLOCK_StopTimer();
    ticks(10, 0);
    EXPECT_EQ(3u, callback_times.size()) << "stopped timer must not run";
}

TEST_F(ClockTest, DelaysAreMilliseconds)
{
    start(0);
    callback_result = 1000;
    CLOCK_StartTimer(2400, record_callback);
    ticks(2500, 0);
    EXPECT_EQ((std::vector<uint32_t>{2400}), callback_times);
}

TEST_F(ClockTest, TicksContinueAcrossTheWrap)
{
    start(0xFFFFFF00u);
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
    ticks(150, MEDIUM_PRIORITY_MSK);  // past the first expiry and the catch-up
    std::vector<uint32_t> medium = ticks(1000, MEDIUM_PRIORITY_MSK);
    ASSERT_EQ(200u, medium.size());
    for (size_t i = 1; i < medium.size(); i++)
        EXPECT_EQ(5u, medium[i] - medium[i - 1]);
    EXPECT_LT(medium.back(), 0x1000u) << "the count wrapped";
    callback_result = 50;
    CLOCK_StartTimer(100, record_callback);
    ticks(300, 0);
    EXPECT_EQ(5u, callback_times.size());
}

TEST_F(ClockTest, TicksKeepRunningHalfTheCountAfterStart)
{
    start(0);
    ticks(150, 0);  // the first expiry is long past
    // Half the 32-bit range later (about 25 days of running) the start-up
    // moment reads as lying in the future; the tick must still run.
    SIM_Reset(0x80000000u + 1000);
    HOST_StartInterrupt(ALARMhandler, CLOCK_getms() + 100);
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    EXPECT_EQ(80u, ticks(400, MEDIUM_PRIORITY_MSK).size());
}

TEST(ClockIsDue, ComparesAcrossTheWrap)
{
    EXPECT_TRUE(CLOCK_IsDue(10, 10));
    EXPECT_TRUE(CLOCK_IsDue(11, 10));
    EXPECT_FALSE(CLOCK_IsDue(9, 10));
    EXPECT_TRUE(CLOCK_IsDue(5, 0xFFFFFFF0u));
    EXPECT_FALSE(CLOCK_IsDue(0xFFFFFFF0u, 5));
}

}  // namespace

// The tests' firmware has its asserts on: a 5 ms tick whose work was never
// handed over stops the program instead of leaving the mixer still.
TEST(ClockDeathTest, ATickWithoutItsWorkStopsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            SIM_Reset(0);
            CLOCK_Init();
            CLOCK_SetMediumPriorityWork(nullptr);
            CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
            for (int ms = 0; ms < 200; ms++)
                SIM_Step();
        },
        "medium_priority_work");
}
