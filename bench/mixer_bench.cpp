// One mixer pass on a light model and on the heaviest model the records
// allow.
#include <benchmark/benchmark.h>

#include <cstring>

#include "config/model.h"
#include "config/tx.h"
#include "engine/curves.h"
#include "engine/mixer.h"
#include "platform/emu_state.h"
#include "platform/sim/sim.h"
#include "tests/engine/mixer_model.h"

namespace {

// Both models start here with the same stick and switch positions, so the two benchmarks differ
// only in the model records that are filled in afterwards.
void reset_model()
{
    mixer_fresh_model(1000);
    Transmitter.mode = MODE_2;
    gui.analogs[0] = 7;
    gui.analogs[1] = 2;
    gui.analogs[2] = 9;
    gui.analogs[3] = 4;
    gui.switches[0] = 1;
}

// 8 output channels, one Simple mixer each.
void light_model()
{
    reset_model();
    for (unsigned c = 0; c < 8; c++) {
        Mixer m{};
        MIXER_InitMixer(&m, c);
        Model.templates[c] = MIXERTEMPLATE_SIMPLE;
        MIXER_SetMixers(&m, 1);
    }
}

// 104 mixers over 16 output and 10 virtual channels, every mixer with a
// switch, a smoothed 13-point curve and a trim; every limit step active.
void worst_model()
{
    reset_model();
    static constexpr int8_t points[MAX_POINTS] = {-100, -80, -55, -35, -20, -8, 0, 10, 25, 40, 60, 85, 100};
    static constexpr uint8_t muxes[] = {MUX_REPLACE, MUX_ADD, MUX_MULTIPLY, MUX_DELAY};
    // The first four trims take sources 1 to 4, the same range the mixers below read; the rest
    // take channel sources. The value 3 * t + 1 is never zero, so trim 2 holds 7 at each of its
    // positions.
    for (unsigned t = 0; t < NUM_TRIMS; t++) {
        Trim &trim = Model.trims[t];
        trim.src = static_cast<uint8_t>(t < 4 ? t + 1 : SRC_FIRST_CHANNEL + t);
        trim.step = 5;
        trim.sw = INP_FMOD0;
        for (int8_t &v : trim.value)
            v = static_cast<int8_t>(3 * t + 1);
    }
    for (unsigned c = 0; c < NUM_CHANNELS; c++) {
        Model.templates[c] = MIXERTEMPLATE_COMPLEX;
        Mixer list[4];
        for (unsigned i = 0; i < 4; i++) {
            Mixer &m = list[i];
            m = Mixer{};
            // Rotates the four sources so that a list never reads one twice: channel 2 gets 3, 4,
            // 1, 2.
            m.src = static_cast<uint8_t>(1 + (c + i) % 4);
            m.dest = static_cast<uint8_t>(c);
            // The first mixer of each list, the MUX_REPLACE one, has no switch; the other three
            // share INP_GEAR0.
            m.sw = i ? static_cast<uint8_t>(INP_GEAR0) : 0;  // on
            m.scalar = 90;
            m.offset = static_cast<int8_t>(i);
            m.flags = static_cast<uint8_t>(muxes[i] | MIXER_APPLY_TRIM);
            m.curve.type = CURVE_SMOOTHING_FLAG | CURVE_13POINT;
            memcpy(m.curve.points, points, sizeof points);
        }
        MIXER_SetMixers(list, 4);
    }
    for (unsigned c = 0; c < NUM_OUT_CHANNELS; c++) {
        Limit &l = Model.limits[c];
        l.flags = CH_REVERSE;
        l.safetysw = INP_HOLD0;  // off: every later step runs
        l.safetyval = -100;
        l.max = 120;
        l.min = 110;
        l.servoscale = 95;
        l.servoscale_neg = 105;
        l.speed = 30;
        l.subtrim = 15;
    }
}

void run_passes(benchmark::State &state)
{
    // The model is built before this loop, so its setup is not timed. Reading a channel back keeps
    // the result of the pass in use.
    for (auto _ : state) {
        MIXER_CalcChannels();
        benchmark::DoNotOptimize(Channels[0]);
    }
}

void BM_MixerPassLight(benchmark::State &state)
{
    light_model();
    run_passes(state);
}
BENCHMARK(BM_MixerPassLight);

void BM_MixerPassWorstCase(benchmark::State &state)
{
    worst_model();
    // A source of 0 marks an empty slot. Four mixers on each channel must reach the last slot, or
    // the figure would describe a lighter model than the name promises.
    if (Model.mixers[NUM_MIXERS - 1].src == 0)
        state.SkipWithError("the worst-case model does not fill every mixer slot");
    // After SkipWithError the timing loop inside ends without running a pass, so no early return
    // is needed.
    run_passes(state);
}
BENCHMARK(BM_MixerPassWorstCase);

}  // namespace
