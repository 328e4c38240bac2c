/*
 * Runs the model's timers on virtual time and checks their values, how they are shown as text, and
 * the tunes they start. Tests configure a timer, set its source in `raw`, and let run() alternate
 * 100 ms of simulator steps with one TIMER_Update, so values and tune times move in steps of 100
 * ms. Long gaps are made by setting the clock forward instead of stepping it. The sound tests
 * build on the same fixture and read the tunes from the simulator's record, timed from the end of
 * their setup.
 */
#include "config/model_file.h"
#include "engine/model_load.h"
#include "engine/timer.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "config/model.h"
#include "config/tx.h"
#include "engine/inputs.h"
#include "engine/mixer.h"
#include "platform/clock.h"
#include "platform/emu_state.h"
#include "platform/sim/sim.h"
#include "platform/sim/sound_capture.h"
#include "protocol/protocol.h"
#include "tests/engine/mixer_fixture.h"
#include "tests/support/fixture_dir.h"

namespace {

// Full deflection either way; 10000 is 100 % for a proportional timer.
constexpr int32_t ON = 10000, OFF = -10000;

class TimerTest : public MixerModelTest {
protected:
    void SetUp() override
    {
        MixerModelTest::SetUp();
        // Zero turns the inactivity alarm off, so it cannot add tunes to the tests of other
        // alarms.
        Transmitter.power_alarm = 0;
        // In order: warnings begin at 30 s left, repeat every 10 s, and the alarm after zero
        // repeats every 10 s.
        Transmitter.countdown_timer_settings = {30000, 10000, 10000};
        // Starts at 1 because source number 0 means "no source".
        for (unsigned i = 1; i < NUM_RAW; i++)
            raw[i] = 0;
        TIMER_Init();
    }
    void TearDown() override
    {
        MixerModelTest::TearDown();
        // Initialises the timers once more after the base fixture's teardown, so this test's
        // counts are not carried into the next.
        TIMER_Init();
    }
    // `ms` milliseconds of the main loop, which updates the timers every
    // 100 ms.
    static void run(uint32_t ms)
    {
        // Whole steps only: a remainder under 100 ms is dropped, so run(250) would advance 200 ms.
        for (uint32_t step = 0; step < ms / 100; step++) {
            for (int t = 0; t < 100; t++)
                SIM_Step();
            TIMER_Update();
        }
    }
    static void set_timer(unsigned i, uint32_t type, uint8_t src, uint8_t resetsrc = 0, uint16_t seconds = 0)
    {
        Model.timer[i] = {src, resetsrc, seconds, 0, type};
        // The reset makes the new settings take effect: it stops the timer and loads its start
        // value, which for a countdown is `seconds` * 1000.
        TIMER_Reset(i);
    }
};

TEST(TimerString, FormatsMinutesOrHours)
{
    // Fractions of a second are cut off towards zero, and hours appear from 3600000 ms on.
    // INT32_MAX is 2147483 whole seconds: 596 hours take 2145600, and the remaining 1883 are
    // 31:23.
    static constexpr struct {
        int32_t ms;
        const char *text;
    } cases[] = {
        {0, "00:00"},
        {999, "00:00"},
        {-5500, "-00:05"},
        {-999, "-00:00"},  // negative but under a second: the sign still shows
        {59999, "00:59"},
        {3599999, "59:59"},
        {3600000, "01:00:00"},
        {3723000, "01:02:03"},
        {-3723000, "-01:02:03"},
        {TIMER_PERMANENT_MAX, "99:59:59"},
        {INT32_MAX, "596:31:23"},
        {INT32_MIN, "-596:31:23"},  // |INT32_MIN| does not fit in 32 bits
    };
    for (const auto &c : cases) {
        char buf[TIMER_STRING_SIZE];
        EXPECT_STREQ(c.text, TIMER_SetString(buf, c.ms)) << c.ms;
    }
}

TEST_F(TimerTest, StartStopRunsAnUnsourcedTimer)
{
    set_timer(0, TIMER_STOPWATCH, 0);
    set_timer(1, TIMER_COUNTDOWN, 0, 0, 10);
    run(1000);
    EXPECT_EQ(0, TIMER_GetValue(0)) << "starts stopped";
    EXPECT_EQ(10000, TIMER_GetValue(1));

    // A timer started this way counts from the call itself, so all 2500 ms below are counted.
    TIMER_StartStop(0);
    TIMER_StartStop(1);
    run(2500);
    EXPECT_EQ(2500, TIMER_GetValue(0));
    EXPECT_EQ(7500, TIMER_GetValue(1));

    TIMER_StartStop(0);
    run(3000);
    EXPECT_EQ(2500, TIMER_GetValue(0)) << "stopped";
    TIMER_StartStop(0);
    run(500);
    EXPECT_EQ(3000, TIMER_GetValue(0)) << "the stopped time is not counted";

    run(9000);
    // Timer 1 was not stopped along with timer 0: 7500 - 3000 - 500 - 9000 = -5000.
    EXPECT_EQ(-5000, TIMER_GetValue(1)) << "a countdown goes on below zero";

    TIMER_Reset(1);
    EXPECT_EQ(10000, TIMER_GetValue(1));
    run(1000);
    EXPECT_EQ(10000, TIMER_GetValue(1)) << "reset stops it";
}

TEST_F(TimerTest, SourceAndResetSourceControlTheTimer)
{
    // Runs while HOLD1 is selected; held at its start while GEAR1 is on.
    set_timer(0, TIMER_STOPWATCH, INP_HOLD1, INP_GEAR1);
    set_timer(1, TIMER_COUNTDOWN, INP_HOLD1 | SRC_INVERTED, 0, 60);
    raw[INP_HOLD1] = OFF;
    raw[INP_GEAR1] = OFF;
    // A timer that its source switches on starts counting from that step.
    run(1000);
    EXPECT_EQ(0, TIMER_GetValue(0));
    // Of the ten updates the first only notices that the source is on, so 900 ms are counted and
    // 60000 - 900 is left.
    EXPECT_EQ(59100, TIMER_GetValue(1)) << "inverted source: on while HOLD1 is off";

    raw[INP_HOLD1] = ON;
    run(1500);
    // Again the first step only starts the timer: 1500 - 100. Timer 1 stands still, as its
    // inverted source is now off.
    EXPECT_EQ(1400, TIMER_GetValue(0));
    EXPECT_EQ(59100, TIMER_GetValue(1));

    raw[INP_HOLD1] = -8999;  // above -9000 counts as on
    run(500);
    // The source stayed on from the last run, so there is no new starting step and the full 500 ms
    // count.
    EXPECT_EQ(1900, TIMER_GetValue(0));
    raw[INP_HOLD1] = -9000;
    run(500);
    EXPECT_EQ(1900, TIMER_GetValue(0));
    raw[INP_HOLD1] = ON;

    // Both sources are on now, and the reset source wins.
    raw[INP_GEAR1] = ON;
    run(1000);
    EXPECT_EQ(0, TIMER_GetValue(0)) << "held reset while the reset source is on";
    raw[INP_GEAR1] = OFF;
    run(1000);
    EXPECT_EQ(900, TIMER_GetValue(0)) << "the first step after the reset only restarts it";
}

TEST_F(TimerTest, ChannelAndPpmSources)
{
    set_timer(0, TIMER_STOPWATCH, SRC_FIRST_CHANNEL + 2);  // Ch3
    set_timer(1, TIMER_STOPWATCH, SRC_FIRST_PPM + 1);      // PPM2
    set_timer(2, TIMER_STOPWATCH, SRC_LAST);               // PPM8
    // Sources are switched off explicitly because the 0 left by SetUp is above -9000 and would
    // count as on.
    raw[SRC_FIRST_CHANNEL + 2] = OFF;
    raw[SRC_FIRST_PPM + 1] = OFF;
    raw[SRC_LAST] = OFF;
    run(1000);
    for (unsigned i = 0; i < 3; i++)
        EXPECT_EQ(0, TIMER_GetValue(i)) << "timer " << i << " off with its source";

    raw[SRC_FIRST_CHANNEL + 2] = ON;
    raw[SRC_FIRST_PPM + 1] = ON;
    raw[SRC_LAST] = ON;
    run(1000);
    // 900 and not 1000, for the step that only starts a source-driven timer.
    for (unsigned i = 0; i < 3; i++)
        EXPECT_EQ(900, TIMER_GetValue(i)) << "timer " << i << " on with its source";
}

TEST_F(TimerTest, ProportionalRates)
{
    // The rate is the size of the source value whatever its sign, with 10000 as full speed: 5000
    // and -5000 both count 5000 ms in 10 s. There is no starting step to lose, so full deflection
    // gives exactly 10000.
    static constexpr struct {
        uint32_t type;
        uint8_t src;
        int32_t value;
        int32_t after_10s;
    } cases[] = {
        {TIMER_STOPWATCH_PROP, INP_THROTTLE, 10000, 10000},
        {TIMER_STOPWATCH_PROP, INP_THROTTLE, -10000, 10000},
        {TIMER_STOPWATCH_PROP, INP_THROTTLE, 5000, 5000},
        {TIMER_STOPWATCH_PROP, INP_THROTTLE, -5000, 5000},
        {TIMER_STOPWATCH_PROP, INP_THROTTLE, 0, 0},
        {TIMER_STOPWATCH_PROP, INP_THROTTLE, 99, 0},  // under 1 %
        {TIMER_STOPWATCH_PROP, INP_THROTTLE | SRC_INVERTED, 2500, 2500},
        {TIMER_STOPWATCH_PROP, SRC_FIRST_CHANNEL, 15000, 10000},  // channels may exceed 100 %: capped
        {TIMER_STOPWATCH_PROP, 0, 10000, 0},                      // no source: stands still
        {TIMER_COUNTDOWN_PROP, INP_THROTTLE, 5000, 60000 - 5000},
        {TIMER_COUNTDOWN_PROP, 0, 10000, 60000},
    };
    for (const auto &c : cases) {
        // Throttle and channel get the same value, so a case picks its input through `src` alone.
        raw[INP_THROTTLE] = c.value;
        raw[SRC_FIRST_CHANNEL] = c.value;
        set_timer(0, c.type, c.src, 0, 60);
        run(10000);
        EXPECT_EQ(c.after_10s, TIMER_GetValue(0))
            << "type " << c.type << " src " << int{c.src} << " at " << c.value;
        TIMER_StartStop(0);  // ignored: a proportional timer always runs
        run(1000);
        const int32_t start = c.type == TIMER_COUNTDOWN_PROP ? 60000 : 0;
        // One more second adds a tenth of what ten seconds did. For the countdown at 5000 that is
        // 55000 + (55000 - 60000) / 10 = 54500; a timer stopped by the call would still read
        // 55000.
        EXPECT_EQ(c.after_10s + (c.after_10s - start) / 10, TIMER_GetValue(0))
            << "type " << c.type << " src " << int{c.src} << " at " << c.value << " after StartStop";
    }
}

TEST_F(TimerTest, PermanentTimerWrapsAndIsKeptInTheModel)
{
    set_timer(0, TIMER_PERMANENT, 0);
    // Set after set_timer and followed by a second reset, because a permanent timer's reset loads
    // the value stored in the model instead of 0.
    Model.timer[0].val = 1000;
    TIMER_Reset(0);
    EXPECT_EQ(1000, TIMER_GetValue(0));
    TIMER_StartStop(0);
    run(500);
    EXPECT_EQ(1500, TIMER_GetValue(0));
    EXPECT_EQ(1500, Model.timer[0].val) << "written into the model as it runs";

    Model.timer[0].val = TIMER_PERMANENT_MAX - 150;
    // The reset stops the running timer, so the StartStop after it starts it again and does not
    // stop it.
    TIMER_Reset(0);
    TIMER_StartStop(0);
    run(100);
    EXPECT_EQ(TIMER_PERMANENT_MAX - 50, TIMER_GetValue(0));
    run(100);
    // The step would reach 50 ms past the maximum; that excess is dropped and the value is exactly
    // 0.
    EXPECT_EQ(0, TIMER_GetValue(0)) << "passing 99:59:59.899 starts again from 0";
    EXPECT_EQ(0, Model.timer[0].val);
    run(100);
    EXPECT_EQ(100, TIMER_GetValue(0));

    TIMER_SetValue(0, 42000);
    EXPECT_EQ(42000, TIMER_GetValue(0));
    set_timer(1, TIMER_STOPWATCH, 0);
    TIMER_SetValue(1, 42000);
    EXPECT_EQ(0, TIMER_GetValue(1)) << "only a permanent timer takes a value";
}

TEST_F(TimerTest, PermanentTimerSurvivesAPowerCycle)
{
    FixtureDir dir;
    ASSERT_EQ(0, mkdir("models", 0755));
    // timer2 in the file is Model.timer[1]; file sections count from 1.
    FixtureDir::write("models/model1.ini", "name=Perm\n[timer2]\ntype=permanent\nsrc=HOLD1\nval=5000\n");
    ASSERT_EQ(1, CONFIG_ReadModel(1));
    EXPECT_EQ(5000, TIMER_GetValue(1)) << "loading the model starts from the stored value";
    raw[INP_HOLD1] = ON;
    run(2000);
    // 5000 + 2000 - 100, as the first step with HOLD1 on only starts the timer.
    EXPECT_EQ(6900, TIMER_GetValue(1));
    // The running timer alone marks the model as changed; without that the save below would have
    // nothing to write.
    EXPECT_TRUE(CONFIG_IsModelChanged());
    ASSERT_EQ(1, CONFIG_SaveModelIfNeeded());
    // The line breaks on both sides make the match a whole line, so val=69000 would not pass.
    EXPECT_NE(std::string::npos, FixtureDir::read("models/model1.ini").find("\nval=6900\n"))
        << FixtureDir::read("models/model1.ini");

    // Cleared in memory so that the 6900 below can only come from the file.
    Model.timer[1].val = 0;
    ASSERT_EQ(1, CONFIG_ReadModel(1));
    EXPECT_EQ(6900, TIMER_GetValue(1));
}

TEST_F(TimerTest, LongStepsUse64BitArithmetic)
{
    // A prop timer at 50 % left alone for 27 hours: elapsed × rate does
    // not fit in 32 bits.
    raw[INP_THROTTLE] = 5000;
    set_timer(0, TIMER_STOPWATCH_PROP, INP_THROTTLE);
    set_timer(1, TIMER_COUNTDOWN, 0, 0, 1);
    set_timer(2, TIMER_STOPWATCH, 0);
    TIMER_StartStop(1);
    TIMER_StartStop(2);
    // The clock is set forward without stepping, so a single TIMER_Update has to account for the
    // whole 100000000 ms. At 50 % timer 0 gains half of that, 50000000.
    const uint32_t start = CLOCK_getms();
    SIM_Reset(start + 100000000);
    TIMER_Update();
    EXPECT_EQ(50000000, TIMER_GetValue(0));
    EXPECT_EQ(1000 - 100000000, TIMER_GetValue(1));
    EXPECT_EQ(100000000, TIMER_GetValue(2));

    // Three billion more milliseconds: the counts stop at the ends of
    // their range instead of wrapping round to the other sign.
    SIM_Reset(start + 100000000 + 3000000000u);
    TIMER_Update();
    EXPECT_EQ(INT32_MIN, TIMER_GetValue(1));
    EXPECT_EQ(INT32_MAX, TIMER_GetValue(2));
}

TEST_F(TimerTest, SafetyWaitHoldsTheTimersWithoutAJumpAfterwards)
{
    set_timer(0, TIMER_STOPWATCH, 0);
    set_timer(1, TIMER_STOPWATCH_PROP, INP_THROTTLE);
    raw[INP_THROTTLE] = ON;
    TIMER_StartStop(0);
    run(1000);
    // The throttle must be at its minimum before the radio starts.
    Model.safety[INP_THROTTLE] = SAFE_MIN;
    // Init finds the throttle at full while its safe position is the minimum, so it waits. The
    // five seconds run below must not reach either timer.
    PROTOCOL_Init(0);
    ASSERT_TRUE(PROTOCOL_WaitingForSafe());
    run(5000);
    EXPECT_EQ(1000, TIMER_GetValue(0)) << "held while waiting";
    EXPECT_EQ(1000, TIMER_GetValue(1));

    raw[INP_THROTTLE] = OFF;
    // The throttle has to be low when Init is called for the wait to end. It goes back to full
    // afterwards so that the proportional timer counts at full rate.
    PROTOCOL_Init(0);
    ASSERT_FALSE(PROTOCOL_WaitingForSafe());
    raw[INP_THROTTLE] = ON;
    run(1000);
    // 1000 from before the wait plus 1000 after it; adding the wait itself would give 7000.
    EXPECT_EQ(2000, TIMER_GetValue(0)) << "counts on from the end of the wait";
    EXPECT_EQ(2000, TIMER_GetValue(1));
    PROTOCOL_DeInit();
}

TEST_F(TimerTest, CountsAcrossTheClockWrap)
{
    // 256 ms before the 32-bit clock returns to 0, so the third 100 ms step crosses the wrap. The
    // timers are set up after this, so they start from the new time.
    SIM_Reset(0xFFFFFF00u);
    set_timer(0, TIMER_STOPWATCH, 0);
    set_timer(1, TIMER_STOPWATCH_PROP, INP_THROTTLE);
    raw[INP_THROTTLE] = ON;
    TIMER_StartStop(0);
    run(1000);
    EXPECT_EQ(1000, TIMER_GetValue(0));
    EXPECT_EQ(1000, TIMER_GetValue(1));
}

// The tunes that timers play, as the headless buzzer records them.
struct Tune {
    uint32_t at;  // ms after the test's start
    std::string name;
    bool operator==(const Tune &) const = default;
};

// GoogleTest prints tunes through this when a comparison of lists fails.
std::ostream &operator<<(std::ostream &os, const Tune &t)
{
    return os << t.at << " " << t.name;
}

// Adds a list of started tunes to the timer tests, with times relative to `start_`, since the
// virtual clock need not be at 0 when a test begins.
class TimerSoundTest : public TimerTest {
protected:
    void SetUp() override
    {
        TimerTest::SetUp();
        TIMER_Update();  // "power_alarm" is 0: an earlier test's inactivity deadline goes
        tunes();         // and so do the tunes earlier tests played
        start_ = SIM_Elapsed();
    }
    // Tunes started since the last call.
    std::vector<Tune> tunes()
    {
        // The callback captures nothing and gets the fixture through `user`, collecting into
        // `taken_`. Events without a tune name are single tones and are skipped. The swap hands
        // the list over and leaves `taken_` empty for the next call.
        std::vector<Tune> out;
        SIM_SoundTakeEvents(
            [](const SimSoundEvent &ev, void *user) {
                auto *self = static_cast<TimerSoundTest *>(user);
                if (ev.tune)
                    self->taken_.push_back({ev.at_ms - self->start_, ev.tune});
            },
            this);
        out.swap(taken_);
        return out;
    }
    uint32_t start_ = 0;
    std::vector<Tune> taken_;
};

TEST_F(TimerSoundTest, CountdownWarnsInItsLastSecondsThenAlarmsAndRepeats)
{
    // Timer index 1 sounds alarm2: the alarm number is the index plus one.
    set_timer(1, TIMER_COUNTDOWN, 0, 0, 60);
    TIMER_StartStop(1);
    // Ends before the next repeat, which would be due at 100000.
    run(95000);
    const std::vector<Tune> expected = {
        {30000, "timer_warning"}, {40000, "timer_warning"}, {50000, "timer_warning"},  // 30, 20, 10 s left
        {60100, "alarm2"},                                                      // the step that passes zero
        {70000, "alarm2"},        {80000, "alarm2"},        {90000, "alarm2"},  // every 10 s after
    };
    EXPECT_EQ(expected, tunes());
}

TEST_F(TimerSoundTest, WithoutIntervalsOnlyTheTimeUpAlarmSounds)
{
    // The two zero intervals switch off the warnings and the repeats; the 30 s threshold alone
    // causes no sound.
    Transmitter.countdown_timer_settings = {30000, 0, 0};
    set_timer(3, TIMER_COUNTDOWN, 0, 0, 20);
    TIMER_StartStop(3);
    run(60000);
    EXPECT_EQ((std::vector<Tune>{{20100, "alarm4"}}), tunes());
}

TEST_F(TimerSoundTest, PropCountdownWarnsOnItsOwnTime)
{
    // At half rate the 20 s countdown's last 10 s take 20 s of clock.
    raw[INP_THROTTLE] = 5000;
    // Warnings from 10 s left, every 5 s, and no repeats. At half rate 10 s and 5 s are left at
    // 20000 and 30000 of clock time; zero is reached at 40000 and passed one step later.
    Transmitter.countdown_timer_settings = {10000, 5000, 0};
    set_timer(0, TIMER_COUNTDOWN_PROP, INP_THROTTLE, 0, 20);
    run(45000);
    const std::vector<Tune> expected = {
        {20000, "timer_warning"}, {30000, "timer_warning"}, {40100, "alarm1"}};
    EXPECT_EQ(expected, tunes());
}

TEST_F(TimerSoundTest, InactivityAlarmAfterTheLimitThenEveryTwoSeconds)
{
    // A stick held off centre counts as activity, except the throttle, which may rest anywhere.
    // Which analog is the throttle depends on the mode: index 0 in mode 1, index 2 in mode 2.
    static constexpr struct {
        const char *what;
        Mode mode;
        int analog;  // held at full deflection for the whole test, -1 none
        bool alarms;
    } cases[] = {
        {"sticks centred", MODE_1, -1, true},
        {"throttle held high (mode 1: input 3)", MODE_1, 0, true},
        {"throttle held high (mode 2: input 2)", MODE_2, 2, true},
        {"elevator held (mode 1: input 2)", MODE_1, 2, false},
        {"elevator held (mode 2: input 3)", MODE_2, 0, false},
        {"aileron held", MODE_1, 3, false},
        {"rudder held", MODE_2, 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Transmitter.mode = c.mode;
        Transmitter.power_alarm = 0;
        // 5 is the centre and 10 full deflection, each step being 2000: (10 - 5) * 2000 = 10000.
        for (int32_t &a : gui.analogs)
            a = 5;
        if (c.analog >= 0)
            gui.analogs[c.analog] = 10;
        // Run with the alarm still off, so that the throttle's jump from the last case is not
        // taken for a move and the old deadline is gone.
        run(100);  // the previous throttle reading
        Transmitter.power_alarm = 1;
        tunes();
        start_ = SIM_Elapsed();
        // The first update, at 100 ms, starts the 60 s limit, hence 60100. The run is just long
        // enough for two repeats.
        run(64200);
        const std::vector<Tune> alarm = {{60100, "shutdown"}, {62100, "shutdown"}, {64100, "shutdown"}};
        EXPECT_EQ(c.alarms ? alarm : std::vector<Tune>{}, tunes());
    }
}

TEST_F(TimerSoundTest, InactivityAlarmWaitsAgainAfterAMoveOrAButton)
{
    Transmitter.power_alarm = 1;
    // Stops before the repeat due at 62100, so exactly one alarm is in the list.
    run(61000);
    EXPECT_EQ((std::vector<Tune>{{60100, "shutdown"}}), tunes());
    gui.analogs[0]++;  // one step of the throttle: a change of 2000
    run(100);
    gui.buttons = 1u << 9;  // Right held
    run(30000);
    gui.buttons = 0;
    // The last update with the button held is at 61100 + 30000 = 91100, so the alarm is due at
    // 151100. The run ends at 152100, before its first repeat.
    run(61000);
    EXPECT_EQ((std::vector<Tune>{{61100 + 30000 + 60000, "shutdown"}}), tunes())
        << "the limit counts from the last activity";
}

}  // namespace
