#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "config/model.h"
#include "config/tx.h"
#include "platform/clock.h"
#include "platform/sim/sim.h"
#include "platform/sim/sound_capture.h"
#include "protocol/protocol.h"
#include "telemetry/telemetry.h"

namespace {

// Answer to PROTO_CMD_TELEMETRY_STATE: 0 freezes the alarm cycle, 1 and -1 let it run. SetUp puts
// it back to 1, because a test may leave another value here.
int telemetry_state = 1;

// Replaces the protocol's command handler. A handler gets no context argument, so its answer comes
// from the global above; other commands get 0.
intptr_t telemetry_cmds(ProtoCmds cmd)
{
    return cmd == PROTO_CMD_TELEMETRY_STATE ? telemetry_state : 0;
}

constexpr uint8_t ABOVE = 0, BELOW = 1;  // ">" and "<=" alarms

class AlarmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The copies must be taken first, since the lines below clear or overwrite all three
        // records.
        saved_model_ = Model;
        saved_tx_ = Transmitter;
        saved_telem_ = Telemetry;
        // Zeroed ids mean that no alarm slot is in use until a test calls set_alarm.
        memset(&Model, 0, sizeof(Model));
        // A loaded protocol whose telemetry state the test sets.
        Model.protocol = PROTOCOL_DOVE;
        Transmitter.module_enable[MODULE_CYRF6936] = {1, 0};
        PROTOCOL_Load();
        // Comes after PROTOCOL_Load so that the test's handler is the last one set.
        PROTOCOL_SetHandler(telemetry_cmds);
        memset(&Telemetry, 0, sizeof(Telemetry));
        // The layout is held in Telemetry, so it has to be set after the memset that would wipe
        // it.
        TELEMETRY_SetType(TELEM_DOVE);
        // The alarm cycle keeps its deadlines across tests: start each test
        // well beyond anything an earlier one left behind.
        static uint32_t base = 1000000000;
        // Leaves 1000 s between test starts. The clock wrap test ends with deadlines just past
        // zero, and a base near 1000000000 is still less than half the clock's range ahead of
        // those.
        base += 1000000;
        SIM_Reset(base);
        telemetry_state = 1;
        for (unsigned i = 0; i < NUM_TELEM_ALARMS; i++)
            TELEMETRY_ResetAlarm(i);
    }
    void TearDown() override
    {
        for (unsigned i = 0; i < NUM_TELEM_ALARMS; i++)
            TELEMETRY_ResetAlarm(i);
        Model = saved_model_;
        Transmitter = saved_tx_;
        Telemetry = saved_telem_;
        // Needs the restored Model and Transmitter, otherwise the test's protocol would be loaded
        // again.
        PROTOCOL_Load();
    }
    // Changes only the settings of slot i, not its running state, so a test that reuses a slot
    // also calls TELEMETRY_ResetAlarm. The direction must be 0 or 1: it is shifted into bit i
    // after that bit is cleared, so slot 4 with BELOW sets 0x10 and leaves the other bits alone.
    // An id of 0 switches the slot off.
    static void set_alarm(unsigned i, unsigned id, int32_t threshold, uint8_t direction)
    {
        Model.telem_alarm[i] = static_cast<uint8_t>(id);
        Model.telem_alarm_th[i] = threshold;
        Model.telem_flags = static_cast<uint8_t>((Model.telem_flags & ~(1u << i)) | (direction << i));
    }
    // A receiver's packet.
    static void receive(unsigned id, int32_t value)
    {
        Telemetry.value[id] = value;
        TELEMETRY_SetUpdated(id);
    }
    // One main-loop pass of the 100 ms group; `feed` is received first.
    static void step(unsigned feed_id = 0, int32_t value = 0)
    {
        for (int t = 0; t < 100; t++)
            SIM_Step();
        // The value arrives after the clock has moved and before the cycle runs, so this pass
        // already sees it. An id of 0 stands for a silent receiver.
        if (feed_id)
            receive(feed_id, value);
        TELEMETRY_Alarm();
    }
    // Steps until `id` sounds (or stops sounding when `sounding` is
    // false), feeding `value` on every step; the milliseconds that took,
    // or -1 after `limit_ms`.
    static int32_t until(bool sounding, unsigned id, int32_t value, int32_t limit_ms = 20000,
                         bool feed = true)
    {
        // The state is checked after a step, so a success is a multiple of 100 and at least 100;
        // callers test for > 0. With a limit of 3000, -1 means that five full turns passed without
        // the change.
        for (int32_t ms = 100; ms <= limit_ms; ms += 100) {
            step(feed ? id : 0, value);
            if ((TELEMETRY_HasAlarm(id) != 0) == sounding)
                return ms;
        }
        return -1;
    }

    ModelRecord saved_model_;
    TransmitterRecord saved_tx_;
    TelemetryRecord saved_telem_;
};

TEST_F(AlarmTest, SoundsWithinOneCycleAndStopsWhenTheValueRecovers)
{
    set_alarm(0, TELEM_DOVE_VOLT1, 68, BELOW);
    set_alarm(4, TELEM_DOVE_RPM1, 1000, ABOVE);
    const int32_t start = until(true, TELEM_DOVE_VOLT1, 67);
    EXPECT_GT(start, 0);
    EXPECT_LE(start, 600) << "each alarm is examined every sixth step";
    EXPECT_FALSE(TELEMETRY_HasAlarm(TELEM_DOVE_RPM1)) << "never updated";

    // 3 s are five turns of the cycle, so the alarm is examined again several times while it
    // sounds.
    for (int i = 0; i < 30; i++)
        step(TELEM_DOVE_VOLT1, 67);
    EXPECT_TRUE(TELEMETRY_HasAlarm(TELEM_DOVE_VOLT1)) << "keeps sounding while the value stays low";

    const int32_t stop = until(false, TELEM_DOVE_VOLT1, 69);
    EXPECT_GT(stop, 0);
    EXPECT_LE(stop, 600);
    EXPECT_EQ(-1, until(true, TELEM_DOVE_VOLT1, 69, 3000)) << "69 is not <= 68";
    EXPECT_GT(until(true, TELEM_DOVE_VOLT1, 68), 0) << "68 is";
}

TEST_F(AlarmTest, ComparisonPerDirection)
{
    static constexpr struct {
        uint8_t direction;
        int32_t threshold, value;
        bool sounds;
    } cases[] = {
        {ABOVE, 70, 71, true},  {ABOVE, 70, 70, false}, {ABOVE, -5, -4, true},    {BELOW, 68, 68, true},
        {BELOW, 68, 69, false}, {BELOW, -5, -6, true},  {ABOVE, 0, 32767, false},  // all low 15 bits set
                                                                                   // reads as "no reading", 0
    };
    for (const auto &c : cases) {
        set_alarm(2, TELEM_DOVE_RPM2, c.threshold, c.direction);
        // All cases share slot 2, so the state left by the case before has to be dropped.
        TELEMETRY_ResetAlarm(2);
        // 1200 ms cover two turns of the cycle, enough for an alarm that is going to sound.
        const bool sounded = until(true, TELEM_DOVE_RPM2, c.value, 1200) > 0;
        EXPECT_EQ(c.sounds, sounded) << (c.direction ? "<= " : "> ") << c.threshold << " at " << c.value;
    }
}

TEST_F(AlarmTest, GoesIdleWhenTheValueStopsArriving)
{
    set_alarm(1, TELEM_DOVE_TEMP1, 100, ABOVE);
    ASSERT_GT(until(true, TELEM_DOVE_TEMP1, 120), 0);
    for (int i = 0; i < 37; i++)  // into the middle of an update window
        step(TELEM_DOVE_TEMP1, 120);
    // No packets arrive from here on. The upper bound is two 5 s windows plus one 600 ms turn in
    // which the alarm is examined.
    const int32_t idle = until(false, TELEM_DOVE_TEMP1, 120, 20000, false);
    EXPECT_GT(idle, 5000) << "updated in the current or the previous 5 s window";
    EXPECT_LE(idle, 10600);
}

// Another model's protocol starts with nothing updated: what the last
// receiver sent in the previous window is not taken as this one's value.
TEST_F(AlarmTest, LoadingAnotherProtocolForgetsThePreviousWindow)
{
    const unsigned id = TELEM_DOVE_VOLT1;
    step(id, 67);  // the window an earlier test left ends here
    step(id, 67);
    for (int i = 0; i < 49; i++)  // the value's window ends 5 s after the first step
        step();
    ASSERT_EQ(0u, Telemetry.updated[0]);
    ASSERT_TRUE(TELEMETRY_IsUpdated(id)) << "still counts in the next window";
    Model.protocol = PROTOCOL_DSM2;
    PROTOCOL_Load();
    EXPECT_FALSE(TELEMETRY_IsUpdated(id));
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_UPDATE_ANY));
}

TEST_F(AlarmTest, MutedAlarmSoundsAgainOnlyPastTheMutedValue)
{
    set_alarm(3, TELEM_DOVE_VOLT2, 70, ABOVE);
    ASSERT_GT(until(true, TELEM_DOVE_VOLT2, 80), 0);
    TELEMETRY_MuteAlarm();
    EXPECT_FALSE(TELEMETRY_HasAlarm(TELEM_DOVE_VOLT2));
    EXPECT_EQ(-1, until(true, TELEM_DOVE_VOLT2, 80, 3000));
    EXPECT_EQ(-1, until(true, TELEM_DOVE_VOLT2, 150, 3000)) << "150 - 80 is not above 70";
    // The muted value 80 is subtracted before the comparison: 151 - 80 = 71 is above 70, while 80
    // - 80 = 0 was not.
    EXPECT_GT(until(true, TELEM_DOVE_VOLT2, 151), 0);

    // Muting again, then a reset (a change of direction on the
    // configuration page) drops the offset.
    TELEMETRY_MuteAlarm();
    EXPECT_EQ(-1, until(true, TELEM_DOVE_VOLT2, 151, 3000));
    TELEMETRY_ResetAlarm(3);
    // 80 is above 70 only when nothing is subtracted, so this shows that the offset is gone.
    EXPECT_GT(until(true, TELEM_DOVE_VOLT2, 80), 0);

    // An update gap resets it too.
    TELEMETRY_MuteAlarm();
    ASSERT_EQ(-1, until(true, TELEM_DOVE_VOLT2, 80, 3000));
    // 12 s without a packet, longer than the 10.6 s an alarm may take to go idle.
    for (int i = 0; i < 120; i++)
        step();
    EXPECT_GT(until(true, TELEM_DOVE_VOLT2, 80), 0);
}

TEST_F(AlarmTest, MutedLowAlarmComparesAgainstALoweredValue)
{
    set_alarm(0, TELEM_DOVE_VOLT1, 68, BELOW);
    ASSERT_GT(until(true, TELEM_DOVE_VOLT1, 67), 0);
    TELEMETRY_MuteAlarm();
    // value - (67 - 256) <= 68 only once the value is 256 below the muted one.
    EXPECT_EQ(-1, until(true, TELEM_DOVE_VOLT1, -120, 3000));
    // The offset is 67 - 256 = -189, so -120 gives 69 and stays quiet, while -121 gives 68 and
    // meets the threshold.
    EXPECT_GT(until(true, TELEM_DOVE_VOLT1, -121), 0);
}

TEST_F(AlarmTest, FirstAlarmOnAnIdDecidesHasAlarm)
{
    set_alarm(0, TELEM_DOVE_RPM1, 5000, ABOVE);  // not met
    set_alarm(1, TELEM_DOVE_RPM1, 100, ABOVE);   // met
    set_alarm(2, 0, 0, BELOW);                   // off: 0 <= 0 must not count
    for (int i = 0; i < 20; i++)
        step(TELEM_DOVE_RPM1, 1000);
    EXPECT_FALSE(TELEMETRY_HasAlarm(TELEM_DOVE_RPM1));
    EXPECT_FALSE(TELEMETRY_HasAlarm(0));
    // No step follows, so the next check reads the state that slot 1 had already reached behind
    // slot 0.
    set_alarm(0, TELEM_DOVE_RPM2, 5000, ABOVE);
    EXPECT_TRUE(TELEMETRY_HasAlarm(TELEM_DOVE_RPM1)) << "now alarm 2 is the first on RPM1";
}

TEST_F(AlarmTest, TelemetrySwitchedOffFreezesTheAlarms)
{
    set_alarm(0, TELEM_DOVE_VOLT1, 68, BELOW);
    set_alarm(1, TELEM_DOVE_VOLT2, 68, BELOW);
    ASSERT_GT(until(true, TELEM_DOVE_VOLT1, 67), 0);
    telemetry_state = 0;
    // 15 s, well past the 10.6 s after which a running cycle would have silenced VOLT1.
    for (int i = 0; i < 150; i++)
        step(TELEM_DOVE_VOLT2, 50);
    EXPECT_TRUE(TELEMETRY_HasAlarm(TELEM_DOVE_VOLT1)) << "not even the update gap resets it";
    EXPECT_FALSE(TELEMETRY_HasAlarm(TELEM_DOVE_VOLT2));
    telemetry_state = -1;  // a protocol without telemetry does not stop the cycle
    EXPECT_GT(until(true, TELEM_DOVE_VOLT2, 50), 0);
}

TEST_F(AlarmTest, CycleWorksAcrossTheClockWrap)
{
    // Deadlines are compared within half the clock's range: get there in
    // two jumps, letting the cycle renew its deadlines after each.
    for (uint32_t to : {CLOCK_getms() + 1500000000u, 0xFFFFF000u}) {
        // One jump from about 1000000000 to 0xFFFFF000 would exceed half the range (2147483648)
        // and make old deadlines look as if they lay ahead. Split at 1500000000, both jumps stay
        // below it.
        SIM_Reset(to);
        for (int i = 0; i < NUM_TELEM_ALARMS + 1; i++)
            step();
    }
    set_alarm(5, TELEM_DOVE_VOLT3, 10, ABOVE);
    EXPECT_GT(until(true, TELEM_DOVE_VOLT3, 20), 0);
    // 0xFFFFF000 is 4096 ms before the wrap, so an idle time above 5000 ms has to cross it.
    EXPECT_GT(until(false, TELEM_DOVE_VOLT3, 20, 20000, false), 5000);
    EXPECT_LT(CLOCK_getms(), 0xFFFFF000u) << "the clock has wrapped";
}

// Alarm tunes as the headless buzzer records them: (ms since the test's
// start, section name).
std::vector<std::pair<uint32_t, std::string>> tunes_since(uint32_t start)
{
    // The callback captures nothing and reaches this struct through its user pointer. Events
    // without a tune name are skipped.
    struct Sink {
        uint32_t start;
        std::vector<std::pair<uint32_t, std::string>> got;
    } sink{start, {}};
    SIM_SoundTakeEvents(
        [](const SimSoundEvent &ev, void *user) {
            auto *s = static_cast<Sink *>(user);
            if (ev.tune)
                s->got.emplace_back(ev.at_ms - s->start, ev.tune);
        },
        &sink);
    return sink.got;
}

TEST_F(AlarmTest, TuneRepeatsAtTheAlarmsFirstTurnAfterTwoSeconds)
{
    set_alarm(0, TELEM_DOVE_VOLT1, 68, BELOW);
    // Taking the events also removes them, so this call throws away what was recorded before the
    // measurement.
    tunes_since(0);
    const uint32_t start = SIM_Elapsed();
    for (int i = 0; i < 100; i++)
        step(TELEM_DOVE_VOLT1, 67);
    const auto got = tunes_since(start);
    // 10 s hold at least four tunes: a first one at 600 ms is followed by 3000, 5400 and 7800.
    ASSERT_GE(got.size(), 4u);
    EXPECT_LE(got[0].first, 600u) << "within one turn of the cycle";
    for (unsigned i = 0; i < got.size(); i++) {
        EXPECT_EQ("telem_alarm1", got[i].second);
        if (i > 0) {
            // Three turns are 1800 ms, short of 2 s, so the fourth at 2400 ms is the first that
            // may play.
            EXPECT_EQ(2400u, got[i].first - got[i - 1].first) << "2 s rounded up to the alarm's next turn";
        }
    }
}

TEST_F(AlarmTest, TwoSoundingAlarmsTakeTurns)
{
    // Alarm pairs by their place in the cycle: an alarm examined right
    // after the other must not lose every 2 s slot to it.
    static constexpr struct {
        unsigned a, b;
    } pairs[] = {{0, 1}, {1, 4}, {4, 5}, {5, 0}, {2, 3}};
    for (const auto &pr : pairs) {
        SCOPED_TRACE(testing::Message() << "alarms " << pr.a + 1 << " and " << pr.b + 1);
        for (unsigned i = 0; i < NUM_TELEM_ALARMS; i++) {
            set_alarm(i, 0, 0, ABOVE);
            TELEMETRY_ResetAlarm(i);
        }
        set_alarm(pr.a, TELEM_DOVE_VOLT1, 68, BELOW);
        set_alarm(pr.b, TELEM_DOVE_RPM1, 3000, ABOVE);
        for (int i = 0; i < 30; i++)  // past the last tune of the previous pair
            step();
        tunes_since(0);
        const uint32_t start = SIM_Elapsed();
        for (int i = 0; i < 150; i++) {
            // step() feeds a single id, so the second value is received separately.
            receive(TELEM_DOVE_RPM1, 3600);
            step(TELEM_DOVE_VOLT1, 60);
        }
        const auto got = tunes_since(start);
        ASSERT_GE(got.size(), 6u);
        const std::string names[2] = {"telem_alarm" + std::to_string(pr.a + 1),
                                      "telem_alarm" + std::to_string(pr.b + 1)};
        for (unsigned i = 0; i < got.size(); i++) {
            EXPECT_TRUE(got[i].second == names[0] || got[i].second == names[1]) << got[i].second;
            if (i == 0)
                continue;
            EXPECT_NE(got[i - 1].second, got[i].second) << "taking turns, tune " << i;
            const uint32_t gap = got[i].first - got[i - 1].first;
            // The slot is shared, so the next tune waits 2 s and then less than one more 600 ms
            // turn for the other alarm to be examined.
            EXPECT_GE(gap, 2000u) << "one tune per 2 s for all alarms together";
            EXPECT_LT(gap, 2600u);
        }
    }
}

TEST_F(AlarmTest, TunesStopWhenMutedOrWhenTheValueStopsArriving)
{
    set_alarm(2, TELEM_DOVE_TEMP2, 100, ABOVE);
    tunes_since(0);
    uint32_t start = SIM_Elapsed();
    for (int i = 0; i < 30; i++)
        step(TELEM_DOVE_TEMP2, 130);
    EXPECT_FALSE(tunes_since(start).empty());
    TELEMETRY_MuteAlarm();
    start = SIM_Elapsed();
    for (int i = 0; i < 50; i++)
        step(TELEM_DOVE_TEMP2, 130);
    EXPECT_TRUE(tunes_since(start).empty()) << "muted";

    TELEMETRY_ResetAlarm(2);
    for (int i = 0; i < 10; i++)
        step(TELEM_DOVE_TEMP2, 130);
    start = SIM_Elapsed();
    for (int i = 0; i < 200; i++)
        step();  // no more packets
    // Tunes from the ten steps before start may still be in the record, and their unsigned offsets
    // wrap to huge numbers. Only the last entry is therefore compared.
    const auto got = tunes_since(start);
    ASSERT_FALSE(got.empty());
    EXPECT_LT(got.back().first, 11000u) << "silent once the value is no longer updated";
}

}  // namespace
