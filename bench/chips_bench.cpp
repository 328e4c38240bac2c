// ns per packet built and framed on each chip layer (the step of
// bench/chip_steps.h), the radio capture recording as in tavrolin-sim.
#include <benchmark/benchmark.h>

#include "bench/chip_steps.h"
#include "platform/sim/radio_capture.h"

namespace {

void BM_ChipStep(benchmark::State &state)
{
    const chip_steps::Layer &layer = chip_steps::LAYERS[state.range(0)];
    state.SetLabel(layer.name);
    chip_steps::setup();
    for (auto _ : state)
        layer.step();
    SIM_ClearRadioCapture();
}
BENCHMARK(BM_ChipStep)->DenseRange(0, std::size(chip_steps::LAYERS) - 1);

// The framing alone: XN297 and HS6200 frames are built in software.
void BM_Xn297Frame(benchmark::State &state)
{
    chip_steps::setup();
    uint8_t p[15] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    for (auto _ : state) {
        XN297_WritePayload(p, 15);
        benchmark::ClobberMemory();
    }
    SIM_ClearRadioCapture();
}
BENCHMARK(BM_Xn297Frame);

}  // namespace
