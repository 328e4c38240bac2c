// The mixer pass over small hand-built models: mux types, swash, limits,
// PPM input, list editing and the value helpers.
#include <gtest/gtest.h>

#include <cstring>

#include "config/model.h"
#include "config/tx.h"
#include "engine/curves.h"
#include "engine/main.h"
#include "engine/mixer.h"
#include "platform/clock.h"
#include "platform/emu_state.h"
#include "platform/host.h"
#include "platform/sim/sim.h"
#include "platform/sim/sound_capture.h"
#include "platform/sound.h"
#include "tests/engine/mixer_fixture.h"

namespace {

// These are indices into raw[]. ORed with SRC_INVERTED they become mixer sources that read the
// negated value.
constexpr unsigned THR = INP_THROTTLE, ELE = INP_ELEVATOR, HOLD1 = INP_HOLD1;
// CH1 + c is the raw slot of output channel c counted from 0, so CH1 + 1 is Ch2.
constexpr unsigned CH1 = SRC_FIRST_CHANNEL, VIRT1 = SRC_FIRST_VIRT, PPM1 = SRC_FIRST_PPM;

// Builds a mixer with no switch, which counts as on, and without apply-trim; tests OR that flag in
// afterwards. Scalar and offset are percent and must fit an int8_t. A source of 0 would make the
// slot free and end the list.
Mixer make_mixer(unsigned src, unsigned dest, unsigned mux = MUX_REPLACE, int scalar = 100, int offset = 0,
                 unsigned curve = CURVE_NONE)
{
    Mixer m{};
    m.src = static_cast<uint8_t>(src);
    m.dest = static_cast<uint8_t>(dest);
    m.flags = static_cast<uint8_t>(mux);
    m.scalar = static_cast<int8_t>(scalar);
    m.offset = static_cast<int8_t>(offset);
    m.curve.type = curve;
    return m;
}

class MixerTest : public MixerModelTest {
protected:
    // One pass of the mixer list over the inputs set in `raw`.
    static void eval() { MIXER_EvalMixers(raw); }
    // Reads the mixer result before channel trim and limits; the finished outputs are in
    // Channels[]. As eval() does not read the sticks, values put in raw by a test stay in force.
    static int32_t chan(unsigned c) { return raw[CH1 + c]; }
};

// ------------------------------------------------------------- mux types

struct MuxCase {
    const char *name;
    unsigned mux;
    // Reaches the channel in two ways: through an earlier mixer of the same pass in the first test
    // below, or as a leftover of the last pass in the second.
    int32_t dest_before;
    int32_t input;
    // Both are percent, with 10000 as 100 %: input 5000 at scalar 50 and offset 10 gives 2500 +
    // 1000 = 3500.
    int scalar, offset;
    int32_t expected;
};

TEST_F(MixerTest, MuxTypesCombineWithTheDestination)
{
    // Multiply treats 10000 as one: -5000 * 3333 / 10000 = -1666.5, cut to -1666. The add cases
    // pass the 16-bit range: 30000 + 10000 would be 40000 and stops at 32767; -30000 - 10000 -
    // 10000 stops at -32768.
    const MuxCase cases[] = {
        {"replace", MUX_REPLACE, 4000, 5000, 100, 0, 5000},
        {"replace scales and offsets", MUX_REPLACE, 0, 5000, 50, 10, 3500},
        {"scale truncates towards zero", MUX_REPLACE, 0, -333, 50, 0, -166},
        {"mult", MUX_MULTIPLY, 5000, 5000, 100, 0, 2500},
        {"mult negative", MUX_MULTIPLY, -5000, 3333, 100, 0, -1666},
        {"add", MUX_ADD, 3000, 2000, 100, 0, 5000},
        {"add clamps high", MUX_ADD, 30000, 10000, 100, 0, 32767},
        {"add clamps low", MUX_ADD, -30000, -10000, 100, -100, -32768},
        {"max keeps dest", MUX_MAX, 6000, 2000, 100, 0, 6000},
        {"max takes value", MUX_MAX, -6000, 2000, 100, 0, 2000},
        {"min keeps dest", MUX_MIN, -6000, 2000, 100, 0, -6000},
        {"min takes value", MUX_MIN, 6000, 2000, 100, 0, 2000},
        {"unassigned type acts as replace", 9, 4000, 1234, 100, 0, 1234},
    };
    for (const MuxCase &c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier mixer of the pass writes the destination.
        Model.mixers[0] = make_mixer(ELE, 0);
        // Same destination as slot 0, so it combines with what that mixer has just written.
        Model.mixers[1] = make_mixer(THR, 0, c.mux, c.scalar, c.offset);
        raw[ELE] = c.dest_before;
        raw[THR] = c.input;
        eval();
        EXPECT_EQ(chan(0), c.expected);
    }
}

// The channel still holds its last pass; a first combining mixer starts
// from 0 instead, so it never feeds on itself (an add would run to the
// clamp, a max or min would latch the extreme ever reached). An earlier
// mixer whose switch is off wrote nothing.
TEST_F(MixerTest, AChannelsFirstMixerHasNothingBeforeIt)
{
    const MuxCase cases[] = {
        {"add", MUX_ADD, 15000, 1000, 100, 0, 1000},
        {"mult", MUX_MULTIPLY, 15000, 5000, 100, 0, 0},
        {"max", MUX_MAX, 15000, -2000, 100, 0, 0},
        {"max takes value", MUX_MAX, 15000, 2000, 100, 0, 2000},
        {"min", MUX_MIN, -15000, 2000, 100, 0, 0},
        {"min takes value", MUX_MIN, -15000, -2000, 100, 0, -2000},
    };
    // Runs the table twice: with the combining mixer alone in the list, then behind a mixer whose
    // switch is off. Both must count as having nothing before them.
    for (bool switched_off_before : {false, true}) {
        for (const MuxCase &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (switched_off_before ? " after a mixer switched off" : ""));
            Model.mixers[0] = make_mixer(ELE, 0);
            Model.mixers[0].sw = HOLD1;
            Model.mixers[1] = make_mixer(THR, 0, c.mux, c.scalar, c.offset);
            // Moves the mixer under test to slot 0 and clears slot 1. Clearing slot 0 alone would
            // not do, as a free slot at the front ends the list.
            if (!switched_off_before)
                Model.mixers[0] = Model.mixers[1], Model.mixers[1] = Mixer{};
            raw[HOLD1] = -10000;
            raw[THR] = c.input;
            // A leftover from an earlier pass, which the first mixer must ignore.
            raw[CH1] = c.dest_before;
            // Several passes bring out feedback: an add of 1000 that read its own result would
            // reach 3000 after three passes from 0, not stay at 1000.
            for (int pass = 0; pass < 3; pass++)
                eval();
            EXPECT_EQ(chan(0), c.expected);
        }
    }
}

TEST_F(MixerTest, InvertedSourceNegatesBeforeTheCurve)
{
    // Zero/Max at 0 %: on for the negated value of a negative input.
    Model.mixers[0] = make_mixer(THR | SRC_INVERTED, 0, MUX_REPLACE, 100, 0, CURVE_ZERO_MAX);
    // Negated first, the curve sees 2000, which is above 0, and gives 10000. With -2000 going into
    // the curve it would be off.
    raw[THR] = -2000;
    eval();
    EXPECT_EQ(chan(0), 10000);
}

TEST_F(MixerTest, ListOrderSwitchesAndFreeSlot)
{
    Model.mixers[0] = make_mixer(THR, 0);
    Model.mixers[1] = make_mixer(ELE, 0, MUX_ADD);
    Model.mixers[1].sw = HOLD1;  // off: leaves the channel alone
    Model.mixers[2] = make_mixer(ELE, 1);
    Model.mixers[3] = make_mixer(THR, 1, MUX_REPLACE, 50);  // overwrites mixer 2
    // A free slot ends the list.
    Model.mixers[5] = make_mixer(ELE, 2);
    raw[THR] = 4000;
    raw[ELE] = 1000;
    raw[HOLD1] = -10000;
    raw[CH1 + 2] = 777;
    eval();
    EXPECT_EQ(chan(0), 4000);
    // Mixer 3 replaces what mixer 2 wrote: 4000 at 50 % is 2000.
    EXPECT_EQ(chan(1), 2000);
    EXPECT_EQ(chan(2), 777);

    // With the switch on, the add in slot 1 joins in: 4000 + 1000.
    raw[HOLD1] = 10000;
    eval();
    EXPECT_EQ(chan(0), 5000);
}

TEST_F(MixerTest, ChannelSourceReadsEarlierMixerOrPreviousPass)
{
    Model.mixers[0] = make_mixer(CH1 + 1, 0);  // reads Ch2 before it is mixed
    Model.mixers[1] = make_mixer(THR, 1);
    Model.mixers[2] = make_mixer(CH1 + 1, 2);  // reads Ch2 after
    raw[THR] = 3000;
    eval();
    // Ch2 was still 0 when slot 0 read it; slot 2 runs after slot 1 and sees the new value at
    // once.
    EXPECT_EQ(chan(0), 0);
    EXPECT_EQ(chan(2), 3000);
    // The second pass finds the Ch2 value of the first, so a channel read before it is mixed lags
    // one pass behind.
    eval();
    EXPECT_EQ(chan(0), 3000);
}

TEST_F(MixerTest, DestinationOutsideTheChannelsIsSkipped)
{
    // No channel has this number. The mixer is passed over without ending the list, so slot 1
    // still runs.
    Model.mixers[0] = make_mixer(THR, 40);
    Model.mixers[1] = make_mixer(THR, 0);
    raw[THR] = 2500;
    eval();
    EXPECT_EQ(chan(0), 2500);
    // Looks at every slot after Ch1 for a stray write; Ch1 itself holds 2500.
    for (unsigned i = CH1 + 1; i < NUM_RAW; i++)
        EXPECT_EQ(raw[i], 0) << i;
}

TEST_F(MixerTest, ApplyTrimAddsTheSourcesTrimNegatedForInvertedSource)
{
    Model.trims[0].src = THR;
    Model.trims[0].step = 10;
    Model.trims[0].value[0] = 20;  // 2000
    Model.mixers[0] = make_mixer(THR, 0);
    // ORed in, so the mux type in the same byte is kept.
    Model.mixers[0].flags |= MIXER_APPLY_TRIM;
    Model.mixers[1] = make_mixer(THR | SRC_INVERTED, 1);
    Model.mixers[1].flags |= MIXER_APPLY_TRIM;
    Model.mixers[2] = make_mixer(THR, 2);  // no trim
    raw[THR] = 1000;
    eval();
    EXPECT_EQ(chan(0), 3000);
    // The trim is found by source number without the inverted bit and negated with the source:
    // -1000 - 2000 = -3000.
    EXPECT_EQ(chan(1), -3000);
    EXPECT_EQ(chan(2), 1000);
}

// Delay: a 10 % delay mixer lets its channel move 100 per pass.
TEST_F(MixerTest, DelayMovesAStepPerPass)
{
    Model.mixers[0] = make_mixer(THR, 0);
    // With a fixed curve the mixer's value comes from its scalar and not from THR: 10 % is 1000,
    // which sets the step. The delay then moves the channel towards the value slot 0 gave it in
    // this pass.
    Model.mixers[1] = make_mixer(THR, 0, MUX_DELAY, 10, 0, CURVE_FIXED);
    raw[THR] = -10000;
    eval();
    // A first pass from 0: the channel starts 100 towards -10000.
    EXPECT_EQ(chan(0), -100);
    // The delay continues from what the channel held after the last pass, so writing it here moves
    // the starting point.
    raw[CH1] = -10000;
    raw[THR] = 10000;
    // The way from -10000 to 10000 is 20000, at 100 a pass exactly 200 passes.
    for (int pass = 1; pass <= 200; pass++) {
        eval();
        ASSERT_EQ(chan(0), -10000 + 100 * pass) << pass;
    }
    // Once arrived, another pass neither overshoots nor drifts.
    eval();
    EXPECT_EQ(chan(0), 10000);
}

// A delay or beep mixer with apply-trim on a trimmed channel: the value it
// works on already carries the trim of the channel's first mixer, so the
// channel settles where the same channel without it does (the trim once),
// whether the trim is larger than the delay's step or not.
TEST_F(MixerTest, TrimCountsOnceThroughDelayAndBeep)
{
    struct Case {
        unsigned mux;
        int8_t trim;  // percent
    };
    // The delay's step is 100, which is 1 %. A trim of 3 is larger than a step and a trim of 1
    // equals it. The beep case checks that the same rule holds without a delay.
    const Case cases[] = {{MUX_DELAY, 3}, {MUX_DELAY, 1}, {MUX_DELAY, -3}, {MUX_BEEP, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mux " << c.mux << " trim " << int{c.trim});
        Model.trims[0].src = THR;
        Model.trims[0].step = 10;
        Model.trims[0].value[0] = c.trim;
        Model.mixers[0] = make_mixer(THR, 0);
        Model.mixers[1] = make_mixer(THR, 0, c.mux, 10, 0, CURVE_FIXED);
        Model.mixers[2] = make_mixer(THR, 1);  // the same channel, undelayed
        for (int i = 0; i < 3; i++)
            Model.mixers[i].flags |= MIXER_APPLY_TRIM;
        raw[CH1] = 0;
        raw[CH1 + 1] = 0;
        raw[THR] = -10000;                      // throttle at idle
        // Ample for the longest way: with a trim of -3 the channel goes from 0 to -10300, which
        // takes 103 passes.
        for (int pass = 0; pass < 400; pass++)  // 2 s of 5 ms passes
            eval();
        // One trim, not two: with a trim of 3, -10000 + 300 = -9700. The undelayed Ch2 serves as
        // the reference for Ch1.
        EXPECT_EQ(chan(1), -10000 + c.trim * 100);
        EXPECT_EQ(chan(0), chan(1));
        for (int pass = 0; pass < 40; pass++)  // and it stays there
            eval();
        EXPECT_EQ(chan(0), chan(1));
    }
}

struct DelayCase {
    // The percent value of the delay mixer; the larger its magnitude, the smaller the step and the
    // slower the channel.
    int scalar;
    int32_t target;
    int32_t expected;
};

TEST_F(MixerTest, DelayStepDependsOnTheMixersValue)
{
    const DelayCase cases[] = {
        {0, 8000, 8000},    // value 0: no delay
        {1, 8000, 1000},    // 100: step 50000 / 50 = 1000
        {100, 8000, 10},    // 10000: step 10
        {-100, 8000, 10},   // the magnitude counts
        {100, 5, 5},        // within the step: arrives
        {100, -8000, -10},  // both directions
    };
    for (const DelayCase &c : cases) {
        SCOPED_TRACE(c.scalar);
        Model.mixers[0] = make_mixer(THR, 0);
        Model.mixers[1] = make_mixer(THR, 0, MUX_DELAY, c.scalar, 0, CURVE_FIXED);
        // Each case starts from 0 again; otherwise the delay would go on from where the case
        // before it ended.
        raw[CH1] = 0;
        raw[THR] = c.target;
        eval();
        EXPECT_EQ(chan(0), c.expected);
    }
}

TEST_F(MixerTest, DelayRunsOnTheFiveMillisecondTick)
{
    Model.mixers[0] = make_mixer(THR, 0);
    Model.mixers[1] = make_mixer(THR, 0, MUX_DELAY, 10, 0, CURVE_FIXED);
    // From here the simulated clock drives the mixer in place of direct calls, so the order of
    // setup matters: start the clock, let the interrupt come up, then install the work and its 5
    // ms period.
    CLOCK_Init();
    for (int ms = 0; ms < 100; ms++)  // the interrupt starts after 100 ms
        SIM_Step();
    // A stick runs from 0 to 10 with 5 as centre, 2000 a step, so 0 gives -10000.
    gui.analogs[0] = 0;  // throttle stick (input 3) fully down
    // Already at the target, so the delay has no way to travel and the first pass must give
    // -10000.
    raw[CH1] = -10000;
    CLOCK_SetMediumPriorityWork(medium_priority_cb);
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    for (int ms = 0; ms < 5; ms++)
        SIM_Step();
    EXPECT_EQ(Channels[0], -10000);
    gui.analogs[0] = 10;
    // 500 ms at one pass each 5 ms is 100 passes of 100, from -10000 up to 0.
    for (int ms = 0; ms < 500; ms++)  // 100 passes
        SIM_Step();
    EXPECT_EQ(Channels[0], 0);
    for (int ms = 0; ms < 500; ms++)
        SIM_Step();
    EXPECT_EQ(Channels[0], 10000);
    // Takes down the callback, the interrupt and the pending-work flag, so that no mixer pass
    // started by the clock runs into the tests that follow.
    CLOCK_ClearMsecCallback(MEDIUM_PRIORITY);
    HOST_StopInterrupt();
    priority_ready = 0;
}

// Beep with threshold 0: once per crossing, re-armed only after moving
// more than 1 % away.
TEST_F(MixerTest, BeepSoundsOncePerCrossing)
{
    SOUND_Init();  // the headless buzzer records the notes it starts
    Model.mixers[0] = make_mixer(THR, 0);
    Model.mixers[1] = make_mixer(THR, 0, MUX_BEEP, 0, 0, CURVE_FIXED);
    struct Step {
        int32_t value;
        bool beeps;
    };
    // Going to 500 and back to -500 passes the threshold from more than 100 away, and both sound.
    // At -50, 5 and -5 the beep is still locked. -150 is silent but re-arms it, so 8 sounds and -8
    // does not. After -200 has re-armed it again, -10 sounds although the value stays below 0:
    // coming close is enough.
    const Step steps[] = {
        {-500, false}, {500, true}, {-500, true}, {-50, false},  {5, false},  {-5, false},
        {-150, false}, {8, true},   {-8, false},  {-200, false}, {-10, true},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.value);
        // The count of started tones keeps growing, so a step is judged by the difference.
        unsigned before = SIM_LastTone().starts;
        raw[THR] = s.value;
        eval();
        EXPECT_EQ(chan(0), s.value);  // the destination is not changed
        EXPECT_EQ(SIM_LastTone().starts - before, s.beeps ? 1u : 0u);
    }
    EXPECT_EQ(SIM_LastTone().frequency, 3951u);
    EXPECT_EQ(SIM_LastTone().volume, 50u);
    EXPECT_EQ(SIM_LastTone().duration_ms, 100u);
}

// ------------------------------------------------------------------ swash

struct SwashCase {
    const char *name;
    uint32_t type;
    uint8_t invert;
    // Percent for virtual channels 1, 2 and 3 in that order, the same order as a, e and c.
    uint8_t mix[3];
    int32_t a, e, c;
    // Expected cyclic outputs 1 to 3; output n is out[n - 1].
    int32_t out[3];
};

TEST_F(MixerTest, SwashMixes)
{
    // For type 120 the outputs are c - e, c + e/2 + a and c + e/2 - a: with 2000, 1001 and 3000
    // that is 1999, 5500 and 1500. 120X swaps the parts of a and e, 140 uses the whole e in place
    // of its half, and 90 leaves e out of outputs 2 and 3. In "mix scales" the inputs first become
    // 600, 500 and 300. The none type ignores the invert bits, while an unknown type obeys them
    // but not the mix.
    const SwashCase cases[] = {
        {"none passes virtual 1..3", SWASH_TYPE_NONE, 7, {100, 100, 100}, 1, 2, 3, {1, 2, 3}},
        {"120", SWASH_TYPE_120, 0, {100, 100, 100}, 0, 1000, 0, {-1000, 500, 500}},
        {"120 halves truncate", SWASH_TYPE_120, 0, {100, 100, 100}, 0, -1001, 0, {1001, -500, -500}},
        {"120 all", SWASH_TYPE_120, 0, {100, 100, 100}, 2000, 1001, 3000, {1999, 5500, 1500}},
        {"120X", SWASH_TYPE_120X, 0, {100, 100, 100}, 1001, 2000, 3000, {1999, 5500, 1500}},
        {"140", SWASH_TYPE_140, 0, {100, 100, 100}, 2000, 1000, 3000, {2000, 6000, 2000}},
        {"90", SWASH_TYPE_90, 0, {100, 100, 100}, 2000, 1000, 3000, {2000, 5000, 1000}},
        {"mix scales", SWASH_TYPE_90, 0, {60, 50, 30}, 1001, 1000, 1001, {-200, 900, -300}},
        {"inverted elevator",
         SWASH_TYPE_120,
         SWASH_INV_ELEVATOR,
         {100, 100, 100},
         0,
         1000,
         0,
         {1000, -500, -500}},
        {"inverted aileron and collective",
         SWASH_TYPE_90,
         SWASH_INV_AILERON | SWASH_INV_COLLECTIVE,
         {100, 100, 100},
         2000,
         0,
         3000,
         {-3000, -5000, -1000}},
        {"unknown type: unscaled", 9, SWASH_INV_AILERON, {10, 10, 10}, 2000, 1000, 3000, {-2000, 1000, 3000}},
    };
    for (const SwashCase &c : cases) {
        SCOPED_TRACE(c.name);
        Model.swash_type = c.type;
        Model.swash_invert = c.invert;
        memcpy(Model.swashmix, c.mix, 3);
        raw[VIRT1] = c.a;
        raw[VIRT1 + 1] = c.e;
        raw[VIRT1 + 2] = c.c;
        // Cyclic outputs are numbered from 1.
        for (unsigned n = 1; n <= 3; n++)
            EXPECT_EQ(MIXER_CreateCyclicOutput(raw, n), c.out[n - 1]) << "cyclic " << n;
    }
}

TEST_F(MixerTest, CyclicTemplatesTakeTheSwashOutputs)
{
    Model.swash_type = SWASH_TYPE_120;
    memset(Model.swashmix, 100, 3);
    // The template decides which cyclic output a channel carries, not its position: Ch1 takes the
    // second and Ch6 the first.
    Model.templates[0] = MIXERTEMPLATE_CYC2;
    Model.templates[1] = MIXERTEMPLATE_SIMPLE;
    Model.templates[5] = MIXERTEMPLATE_CYC1;
    Model.mixers[0] = make_mixer(ELE, VIRT_CHANNEL + 1);  // elevator into Virt2
    gui.analogs[2] = 6;                                   // elevator stick +2000
    // A full pass, unlike eval(): it reads the sticks, runs the list and then fills Channels[].
    MIXER_CalcChannels();
    // Elevator 2000 reaches output 2 as half, 1000, and output 1 negated, -2000. Ch2 has no mixer
    // and stays at 0.
    EXPECT_EQ(Channels[0], 1000);
    EXPECT_EQ(Channels[1], 0);
    EXPECT_EQ(Channels[5], -2000);
}

// ----------------------------------------------------------------- limits

struct LimitCase {
    const char *name;
    int32_t value;     // mixer output of the channel
    int32_t previous;  // its previous output
    unsigned flags;
    Limit limit;  // fields left 0 take the fresh limit below
    bool safety_on;
    int32_t expected;
};

// Fills in the end points and scale that a case left at 0, so a true 0 % for these three cannot be
// tested through this table. servoscale_neg stays 0, which means that servoscale holds for both
// directions.
Limit fresh(Limit l)
{
    if (!l.max)
        l.max = 150;
    if (!l.min)
        l.min = 150;
    if (!l.servoscale)
        l.servoscale = 100;
    return l;
}

TEST_F(MixerTest, LimitStepsInOrder)
{
    // {flags, safetysw, safetyval, max, min, servoscale, servoscale_neg, failsafe, speed, subtrim}
    const LimitCase cases[] = {
        {"fresh limit passes", 5000, 0, APPLY_ALL, {}, false, 5000},
        {"scale 50 halves up", 8000, 0, APPLY_ALL, {0, 0, 0, 0, 0, 50, 0, 0, 0, 0}, false, 4000},
        {"scale 50 halves down", -8000, 0, APPLY_ALL, {0, 0, 0, 0, 0, 50, 0, 0, 0, 0}, false, -4000},
        {"negative scale only below 0", 4000, 0, APPLY_ALL, {0, 0, 0, 0, 0, 100, 200, 0, 0, 0}, false, 4000},
        {"negative scale doubles", -4000, 0, APPLY_ALL, {0, 0, 0, 0, 0, 100, 200, 0, 0, 0}, false, -8000},
        {"reverse", 3000, 0, APPLY_ALL, {CH_REVERSE, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false, -3000},
        {"reverse not asked for",
         3000,
         0,
         APPLY_ALL & ~APPLY_REVERSE,
         {CH_REVERSE, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         false,
         3000},
        {"subtrim 25 adds 2.5 %", 1000, 0, APPLY_ALL, {0, 0, 0, 0, 0, 0, 0, 0, 0, 25}, false, 1250},
        {"subtrim after reverse", 1000, 0, APPLY_ALL, {CH_REVERSE, 0, 0, 0, 0, 0, 0, 0, 0, 25}, false, -750},
        {"subtrim after scale", 1000, 0, APPLY_ALL, {0, 0, 0, 0, 0, 50, 0, 0, 0, -25}, false, 250},
        {"end points", 12000, 0, APPLY_ALL, {0, 0, 0, 100, 100, 0, 0, 0, 0, 0}, false, 10000},
        {"end points low", -12000, 0, APPLY_ALL, {0, 0, 0, 100, 80, 0, 0, 0, 0, 0}, false, -8000},
        {"end points after subtrim", 9900, 0, APPLY_ALL, {0, 0, 0, 100, 100, 0, 0, 0, 0, 500}, false, 10000},
        {"no end points: 16-bit clamp",
         20000,
         0,
         APPLY_ALL & ~APPLY_LIMITS,
         {0, 0, 0, 0, 0, 250, 0, 0, 0, 0},
         false,
         32767},
        {"speed 60: 500 a pass", 10000, 0, APPLY_ALL, {0, 0, 0, 0, 0, 0, 0, 0, 60, 0}, false, 500},
        {"speed down", -10000, 200, APPLY_ALL, {0, 0, 0, 0, 0, 0, 0, 0, 60, 0}, false, -300},
        {"speed within reach", 10000, 9800, APPLY_ALL, {0, 0, 0, 0, 0, 0, 0, 0, 60, 0}, false, 10000},
        {"speed not asked for",
         10000,
         0,
         APPLY_ALL & ~APPLY_SPEED,
         {0, 0, 0, 0, 0, 0, 0, 0, 60, 0},
         false,
         10000},
        {"safety off", 5000, 0, APPLY_ALL, {0, HOLD1, -100, 0, 0, 0, 0, 0, 0, 0}, false, 5000},
        {"safety on", 5000, 0, APPLY_ALL, {0, HOLD1, -100, 0, 0, 0, 0, 0, 0, 0}, true, -10000},
        {"safety not speed limited",
         5000,
         0,
         APPLY_ALL,
         {0, HOLD1, -100, 0, 0, 0, 0, 0, 60, 0},
         true,
         -10000},
        {"safety clamped to end points",
         5000,
         0,
         APPLY_ALL,
         {0, HOLD1, -100, 0, 50, 0, 0, 0, 0, 0},
         true,
         -5000},
        {"safety goes through scale, reverse, subtrim",
         5000,
         0,
         APPLY_ALL,
         {CH_REVERSE, HOLD1, -100, 0, 0, 50, 0, 0, 0, 10},
         true,
         5100},
        {"safety not asked for",
         5000,
         0,
         APPLY_ALL & ~APPLY_SAFETY,
         {0, HOLD1, -100, 0, 0, 0, 0, 0, 0, 0},
         true,
         5000},
        {"safety only",
         5000,
         0,
         APPLY_SAFETY,
         {CH_REVERSE, HOLD1, -100, 0, 0, 50, 0, 0, 0, 10},
         true,
         -10000},
    };
    for (const LimitCase &c : cases) {
        SCOPED_TRACE(c.name);
        Limit limit = fresh(c.limit);
        raw[CH1 + 3] = c.value;
        // Has an effect just in the cases that name HOLD1 as their safety switch.
        raw[HOLD1] = c.safety_on ? 10000 : -10000;
        int32_t previous[NUM_OUT_CHANNELS] = {};
        // The speed limit measures its step from this entry, the previous output of the channel
        // under test.
        previous[3] = c.previous;
        EXPECT_EQ(MIXER_ApplyLimits(3, &limit, raw, previous, c.flags), c.expected);
    }
}

TEST_F(MixerTest, ChannelTrimActsBeforeLimitsAndVirtualChannelsSkipThem)
{
    // A trim can have a channel as its source; it is then added to the mixer result when the
    // channel is read.
    Model.trims[0].src = CH1 + 2;
    Model.trims[0].step = 10;
    Model.trims[0].value[0] = 20;
    Model.trims[1].src = VIRT1;
    Model.trims[1].step = 10;
    Model.trims[1].value[0] = -30;
    Model.limits[2].flags = CH_REVERSE;
    Model.limits[2].min = 120;
    raw[CH1 + 2] = 11000;
    raw[VIRT1] = 32000;
    // 11000 + 2000 of trim is 13000, reversed to -13000, then held at the lower end point of 120
    // %, -12000.
    EXPECT_EQ(MIXER_GetChannel(2, APPLY_ALL), -12000);
    // The trim is added whatever the flags say; reverse and end points are not asked for here.
    EXPECT_EQ(MIXER_GetChannel(2, APPLY_SAFETY), 13000);
    // 32000 - 3000: well beyond 150 %, yet nothing clamps it, as a virtual channel has no limits.
    EXPECT_EQ(MIXER_GetChannel(VIRT_CHANNEL, APPLY_ALL), 29000);
    // A channel number past the last one reads as 0.
    EXPECT_EQ(MIXER_GetChannel(NUM_CHANNELS, APPLY_ALL), 0);
}

TEST_F(MixerTest, SpeedLimitsTravelPerPass)
{
    Model.mixers[0] = make_mixer(THR, 0);
    Model.limits[0].speed = 60;
    gui.analogs[0] = 10;  // throttle +10000 at once
    // Speed 60 allows 500 a pass, so the jump to 10000 takes 20 passes although the mixer result
    // is there at once.
    for (int pass = 1; pass <= 20; pass++) {
        MIXER_CalcChannels();
        ASSERT_EQ(Channels[0], 500 * pass) << pass;
    }
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], 10000);
}

// -------------------------------------------------------------- inputs

TEST_F(MixerTest, InputsFollowTheStickMode)
{
    gui.analogs[0] = 10;  // physical input 3 (right vertical in mode 1)
    gui.switches[0] = 1;  // HOLD in position 1
    Transmitter.mode = MODE_1;
    MIXER_UpdateRawInputs();
    EXPECT_EQ(raw[THR], 10000);
    EXPECT_EQ(raw[ELE], 0);
    EXPECT_EQ(raw[HOLD1], 10000);
    // The input before HOLD1 is the other position of the same switch; the position in use reads
    // 10000 and this one -10000.
    EXPECT_EQ(raw[HOLD1 - 1], -10000);
    // The stick has not moved: mode 2 assigns the same physical input to the elevator, and the
    // throttle now reads a centred stick.
    Transmitter.mode = MODE_2;
    MIXER_UpdateRawInputs();
    EXPECT_EQ(raw[THR], 0);
    EXPECT_EQ(raw[ELE], 10000);
}

TEST_F(MixerTest, PpmStickModeReplacesMappedInputsWhileSwitchOn)
{
    // The mode sits above bit 6 and the number of PPM channels in the low six bits.
    Model.num_ppmin = (PPM_IN_STICK << 6) | 4;
    Model.train_sw = HOLD1;
    // The index is the PPM channel and the value is the input it replaces; -1, as set by the fresh
    // model, replaces nothing.
    Model.ppm_map[2] = THR;
    ppmChannels[2] = 4321;
    gui.analogs[0] = 10;
    gui.switches[0] = 1;  // HOLD1 on
    // Both the emulated switch and its raw value are set, so it does not matter whether the train
    // switch is tested before or after the switches are read.
    raw[HOLD1] = 10000;

    MIXER_UpdateRawInputs();  // no frames yet: THR keeps its last value
    // Not 10000 either: while the switch is on, the mapped input does not fall back to the stick
    // when frames are absent.
    EXPECT_EQ(raw[THR], 0);
    ppmSync = 1;
    MIXER_UpdateRawInputs();
    EXPECT_EQ(raw[THR], 4321);
    EXPECT_EQ(raw[ELE], 0);
    gui.switches[0] = 0;
    raw[HOLD1] = -10000;
    MIXER_UpdateRawInputs();
    // With the train switch off the stick is read again.
    EXPECT_EQ(raw[THR], 10000);
}

TEST_F(MixerTest, PpmExtendModeFillsAtMostEightInputs)
{
    // Every PPM channel gets its own value, 100, 200 and so on, so a wrong index shows in the
    // result.
    for (unsigned k = 0; k < NUM_PPM_INPUTS; k++)
        ppmChannels[k] = 100 * (k + 1);
    Model.num_ppmin = (PPM_IN_EXTEND << 6) | 3;
    MIXER_UpdateRawInputs();
    EXPECT_EQ(raw[PPM1], 0);  // no frames
    ppmSync = 1;
    MIXER_UpdateRawInputs();
    EXPECT_EQ(raw[PPM1], 100);
    EXPECT_EQ(raw[PPM1 + 2], 300);
    EXPECT_EQ(raw[PPM1 + 3], 0);
    // 63 is the largest count the six bits can hold; just eight inputs exist.
    Model.num_ppmin = (PPM_IN_EXTEND << 6) | 63;
    MIXER_UpdateRawInputs();
    // The last raw slot holds the eighth PPM value, so filling must stop here to stay inside the
    // array.
    EXPECT_EQ(raw[NUM_RAW - 1], 800);
}

TEST_F(MixerTest, PpmChannelModeBypassesLimits)
{
    Model.num_ppmin = (PPM_IN_CHANNEL << 6) | 8;
    Model.train_sw = HOLD1;
    Model.ppm_map[0] = 4;
    // The mapping names the virtual channel as its target, which this mode leaves to its mixer
    // value of 500.
    Model.ppm_map[1] = VIRT_CHANNEL;  // not an output channel: ignored
    Model.limits[4].flags = CH_REVERSE;
    ppmChannels[0] = 20000;
    ppmChannels[1] = 1234;
    raw[HOLD1] = 10000;
    raw[CH1 + 4] = 3000;
    raw[VIRT1] = 500;
    // Marks the previous output, which must be held as long as no frames come in.
    Channels[4] = 77;
    EXPECT_EQ(MIXER_GetChannel(4, APPLY_ALL), 77);  // no frames: previous output
    ppmSync = 1;
    // Neither reversed nor clamped: the fresh end points of 150 % would have stopped it at 15000.
    EXPECT_EQ(MIXER_GetChannel(4, APPLY_ALL), 20000);
    EXPECT_EQ(MIXER_GetChannel(VIRT_CHANNEL, APPLY_ALL), 500);
    raw[HOLD1] = -10000;
    // Train switch off: the mixer value 3000 takes the normal way and is reversed.
    EXPECT_EQ(MIXER_GetChannel(4, APPLY_ALL), -3000);
}

// ------------------------------------------------------- value helpers

struct BoolCase {
    unsigned src;
    int32_t value;
    bool as_boolean;
    bool is_on;
};

TEST_F(MixerTest, SourceTests)
{
    // No source is off as a boolean but on as a switch, so a mixer without a switch runs. The
    // limit of the boolean is -9000 itself: -9000 is off, -8500 is on. At 0 the two readings
    // differ.
    const BoolCase cases[] = {
        {0, 0, false, true},
        {SRC_INVERTED, 0, false, true},  // inverted none is none
        {HOLD1, 10000, true, true},
        {HOLD1, -10000, false, false},
        {HOLD1 | SRC_INVERTED, 10000, false, false},
        {HOLD1 | SRC_INVERTED, -10000, true, true},
        {THR, -9500, false, false},
        {THR, -9000, false, false},
        {THR, -8500, true, false},
        {THR, 0, true, false},
        {THR, 1, true, true},
        {PPM1 + 7, 5000, true, true},
        {0x7F, 0, true, false},  // beyond the sources: reads 0
    };
    for (const BoolCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.src << " at " << c.value);
        // The last case has a number beyond raw[], so there is no slot to write.
        if (INPUT_SourceNumber(c.src) < NUM_RAW)
            raw[INPUT_SourceNumber(c.src)] = c.value;
        EXPECT_EQ(MIXER_SourceAsBoolean(c.src) != 0, c.as_boolean);
        EXPECT_EQ(switch_is_on(c.src, raw), c.is_on);
    }
}

TEST_F(MixerTest, ChannelSourcesReadWithSafetyOnly)
{
    Model.limits[0].flags = CH_REVERSE;
    Model.limits[0].safetysw = HOLD1;
    Model.limits[0].safetyval = -100;
    raw[CH1] = 5000;
    raw[HOLD1] = -10000;
    // 5000 and not -5000: the reverse flag of the limit is left out.
    EXPECT_EQ(MIXER_GetSourceVal(CH1, APPLY_SAFETY), 5000);
    EXPECT_TRUE(MIXER_SourceAsBoolean(CH1));
    raw[HOLD1] = 10000;
    EXPECT_EQ(MIXER_GetSourceVal(CH1, APPLY_SAFETY), -10000);
    // The safety value counts for the boolean too: -10000 is below its limit, although the mixer
    // result is still 5000.
    EXPECT_FALSE(MIXER_SourceAsBoolean(CH1));
    raw[PPM1] = -9999;
    EXPECT_EQ(MIXER_GetSourceVal(PPM1, APPLY_ALL), -9999);
}

TEST_F(MixerTest, CachedInputsCopyOnlyChangesAboveThreshold)
{
    int32_t cached[INP_LAST + 1] = {};
    // A difference of exactly the threshold is not copied; one more is.
    raw[1] = 100;
    raw[2] = 101;
    raw[25] = -5000;
    EXPECT_TRUE(MIXER_GetCachedInputs(cached, 100));
    EXPECT_EQ(cached[1], 0);
    EXPECT_EQ(cached[2], 101);
    EXPECT_EQ(cached[25], -5000);
    // raw[1] still differs by 100, but nothing exceeds the threshold after the first copy, so no
    // change is reported.
    EXPECT_FALSE(MIXER_GetCachedInputs(cached, 100));
}

// -------------------------------------------------------- list editing

TEST_F(MixerTest, SetMixersReplacesCompactsAndOrders)
{
    for (unsigned c : {0u, 1u, 2u, 3u})
        Model.templates[c] = MIXERTEMPLATE_SIMPLE;
    Model.templates[4] = MIXERTEMPLATE_COMPLEX;
    Model.templates[5] = MIXERTEMPLATE_NONE;
    Model.templates[6] = MIXERTEMPLATE_CYC1;
    Model.mixers[0] = make_mixer(1, 3);
    Model.mixers[1] = make_mixer(2, 5);  // template None: dropped
    Model.mixers[2] = make_mixer(3, 1);
    Model.mixers[3] = make_mixer(4, 6);  // cyclic: dropped
    // slot 4 free
    Model.mixers[5] = make_mixer(5, 1);
    // Slots behind the free one are still collected, unlike in a mixer pass, which stops there.
    Model.mixers[6] = make_mixer(6, 0);
    Model.mixers[7] = make_mixer(7, 2);   // replaced below
    Model.mixers[8] = make_mixer(8, 40);  // no such channel: dropped

    // The list stands for Ch3 and Ch5 and replaces what they had. The entry without a source is
    // dropped, but the one with a fixed curve needs no real source, so it is kept and given source
    // 1 to keep its slot from reading as free.
    Mixer list[4] = {make_mixer(9, 2), make_mixer(0, 2), make_mixer(0, 4, MUX_ADD, 100, 0, CURVE_FIXED),
                     make_mixer(10, 4)};
    ASSERT_EQ(MIXER_SetMixers(list, 4), 1);

    struct Expected {
        unsigned src, dest;
        bool trim;
    };
    // Sorted by channel, with the old order kept inside a channel: source 3 before 5. The new
    // mixer of the simple channel gets apply-trim set; those of the complex channel and those
    // already in the model stay as they were.
    const Expected expected[] = {
        {6, 0, false}, {3, 1, false}, {5, 1, false},  {9, 2, true},
        {1, 3, false}, {1, 4, false}, {10, 4, false},
    };
    unsigned i = 0;
    for (const Expected &e : expected) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Model.mixers[i].src, e.src);
        EXPECT_EQ(Model.mixers[i].dest, e.dest);
        EXPECT_EQ((Model.mixers[i].flags & MIXER_APPLY_TRIM) != 0, e.trim);
        i++;
    }
    // Entry 5 is the one whose source was filled in; its mux type must survive that.
    EXPECT_EQ(Model.mixers[5].flags & MIXER_MUX_MASK, MUX_ADD);
    const Mixer zero{};
    // The slots behind the list must be zeroed, or old mixers would come back to life at its end.
    for (; i < NUM_MIXERS; i++)
        EXPECT_EQ(memcmp(&Model.mixers[i], &zero, sizeof zero), 0) << i;

    Mixer got[4];
    ASSERT_EQ(MIXER_GetMixers(1, got, 4), 2u);
    EXPECT_EQ(got[0].src, 3);
    EXPECT_EQ(got[1].src, 5);
    // Two mixers match, but the count stops at the room the caller gives.
    EXPECT_EQ(MIXER_GetMixers(1, got, 1), 1u);
}

TEST_F(MixerTest, SetMixersRefusesAListThatDoesNotFit)
{
    Model.templates[0] = MIXERTEMPLATE_COMPLEX;
    Model.templates[1] = MIXERTEMPLATE_COMPLEX;
    // Ch1 takes 100 slots and Ch2 three. Five new ones for Ch2 would need 105, one more than there
    // are.
    for (unsigned i = 0; i < 100; i++)
        Model.mixers[i] = make_mixer(THR, 0);
    for (unsigned i = 100; i < 103; i++)
        Model.mixers[i] = make_mixer(ELE, 1);
    Mixer list[5];
    for (Mixer &m : list)
        m = make_mixer(1, 1);
    ModelRecord before = Model;
    EXPECT_EQ(MIXER_SetMixers(list, 5), 0);
    // A refused list leaves the model byte for byte as it was, so the room must be counted before
    // anything is written.
    EXPECT_EQ(memcmp(&before, &Model, sizeof Model), 0);
    // The channel's own mixers make room: 100 + 4 fits.
    EXPECT_EQ(MIXER_SetMixers(list, 4), 1);
    EXPECT_EQ(Model.mixers[103].dest, 1);
    EXPECT_EQ(Model.mixers[103].src, 1);
}

TEST_F(MixerTest, PreviewRunsOnAScratchCopyWithTheEditedMixersAndLimit)
{
    SOUND_Init();
    Model.mixers[0] = make_mixer(THR, 1);                                // Ch2 follows THR
    Model.mixers[1] = make_mixer(CH1 + 1, 0);                            // Ch1 reads Ch2
    Model.mixers[2] = make_mixer(THR, 0, MUX_BEEP, 0, 20, CURVE_FIXED);  // Ch1's beep at 20 %
    // A lock already set is state that a beep mixer may clear, so it shows whether the preview
    // writes to the model.
    Model.mixers[2].beep_lock = 1;
    raw[THR] = 3000;
    eval();
    // Ch2 gives 3000, halved to 1500. The beep threshold of 15 % is 1500 too, so in a real pass
    // this mixer could sound. The last one adds its fixed 1000, which makes 2500.
    Mixer edited[3] = {make_mixer(CH1 + 1, 0, MUX_REPLACE, 50),
                       make_mixer(THR, 0, MUX_BEEP, 0, 15, CURVE_FIXED),
                       make_mixer(THR, 0, MUX_ADD, 0, 10, CURVE_FIXED)};
    Limit limit{};
    MIXER_SetDefaultLimit(&limit);
    limit.flags = CH_REVERSE;
    // Snapshots of the model, the inputs and the outputs, compared after the previews to show that
    // they work on copies.
    ModelRecord before = Model;
    int32_t raw_before[NUM_RAW], channels_before[NUM_OUT_CHANNELS];
    for (unsigned i = 0; i < NUM_RAW; i++)
        raw_before[i] = raw[i];
    for (unsigned i = 0; i < NUM_OUT_CHANNELS; i++)
        channels_before[i] = Channels[i];
    unsigned tones = SIM_LastTone().starts;
    // Ch2's mixer first, then the edited list in place of Ch1's own, then
    // the edited limit: -(3000 / 2 + 1000).
    EXPECT_EQ(MIXER_PreviewChannel(0, edited, 3, &limit), -2500);
    limit.flags = 0;
    limit.subtrim = 500;  // +50 %
    limit.servoscale = 250;
    // 2500 * 250 % is 6250, plus 5000 of subtrim is 11250. The end points of 150 % let that pass;
    // the preview itself stops at 10000.
    EXPECT_EQ(MIXER_PreviewChannel(0, edited, 3, &limit), 10000) << "clamped to the bar's range";
    EXPECT_EQ(memcmp(&before, &Model, sizeof Model), 0) << "no beep lock or other state changes";
    for (unsigned i = 0; i < NUM_RAW; i++)
        EXPECT_EQ(raw[i], raw_before[i]) << i;
    for (unsigned i = 0; i < NUM_OUT_CHANNELS; i++)
        EXPECT_EQ(Channels[i], channels_before[i]) << i;
    EXPECT_EQ(SIM_LastTone().starts, tones) << "the preview never beeps";
    EXPECT_EQ(MIXER_PreviewChannel(NUM_CHANNELS, edited, 3, &limit), 0);

    // As in a pass, a first add starts from 0, not from the last pass.
    raw[CH1] = 7000;
    Mixer add_only[1] = {make_mixer(THR, 0, MUX_ADD)};
    Limit plain{};
    MIXER_SetDefaultLimit(&plain);
    // Taking up the 7000 would have given 10000 in place of 3000.
    EXPECT_EQ(MIXER_PreviewChannel(0, add_only, 1, &plain), 3000);
}

TEST_F(MixerTest, ModelHelpers)
{
    Limit limit;
    // A fill pattern makes the fields the helper does not write visible: speed keeps 0x5A, so a
    // caller with an uninitialised limit must clear it first.
    memset(&limit, 0x5A, sizeof limit);
    MIXER_SetDefaultLimit(&limit);
    EXPECT_EQ(limit.max, 150);
    EXPECT_EQ(limit.min, 150);
    EXPECT_EQ(limit.servoscale, 100);
    EXPECT_EQ(limit.servoscale_neg, 0);
    EXPECT_EQ(limit.speed, 0x5A);

    // 16 is one past the last output. Reading it clears the caller's limit, and writing to it
    // below does nothing.
    MIXER_GetLimit(16, &limit);
    const Limit zero{};
    EXPECT_EQ(memcmp(&limit, &zero, sizeof limit), 0);
    limit.speed = 9;
    MIXER_SetLimit(16, &limit);  // ignored
    MIXER_SetLimit(15, &limit);
    EXPECT_EQ(Model.limits[15].speed, 9);

    Mixer m;
    memset(&m, 0x33, sizeof m);
    m.curve.type = CURVE_SMOOTHING_FLAG | CURVE_5POINT;
    // Sets the mixer up for channel 20, with source 21 as its default. The flags are not touched,
    // and the curve goes back to expo with zero points but keeps its smoothing flag.
    MIXER_InitMixer(&m, 20);
    EXPECT_EQ(m.src, 21);
    EXPECT_EQ(m.dest, 20);
    EXPECT_EQ(m.sw, 0);
    EXPECT_EQ(m.scalar, 100);
    EXPECT_EQ(m.offset, 0);
    EXPECT_EQ(m.flags, 0x33);
    EXPECT_EQ(m.curve.type, CURVE_SMOOTHING_FLAG | CURVE_EXPO);
    for (int8_t p : m.curve.points)
        EXPECT_EQ(p, 0);

    EXPECT_STREQ(MIXER_TemplateName(MIXERTEMPLATE_EXPO_DR), "Expo&DR");
    // A number without a template gets a fixed text, so the result can be shown as it is.
    EXPECT_STREQ(MIXER_TemplateName(7), "Unknown");
    EXPECT_STREQ(MIXER_SwashType(SWASH_TYPE_120X), "120X");
    EXPECT_STREQ(MIXER_SwashType(5), "");
}

}  // namespace
