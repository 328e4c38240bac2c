// CURVE_Evaluate per curve type: one evaluation per iteration, so the time
// per iteration is the time per evaluation.
#include <array>

#include <benchmark/benchmark.h>

#include "engine/curves.h"

namespace {

// Inputs spread over the whole travel and a little beyond it.
std::array<int32_t, 256> sweep()
{
    std::array<int32_t, 256> xs{};
    for (size_t i = 0; i < xs.size(); i++)
        xs[i] = static_cast<int32_t>(i * 24000 / (xs.size() - 1)) - 12000;
    return xs;
}

Curve bench_curve(uint32_t type)
{
    Curve c{};
    c.type = type;
    static constexpr int8_t points[MAX_POINTS] = {-100, -80, -45, -20, -5, 0, 10, 25, 40, 60, 75, 90, 100};
    for (int i = 0; i < MAX_POINTS; i++)
        c.points[i] = points[i];
    if ((type & CURVE_TYPE_MASK) <= CURVE_DEADBAND) {
        c.points[0] = 30;
        c.points[1] = -40;
    }
    return c;
}

void BM_CurveEvaluate(benchmark::State &state)
{
    const Curve curve = bench_curve(static_cast<uint32_t>(state.range(0)));
    const std::array<int32_t, 256> xs = sweep();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CURVE_Evaluate(xs[i], &curve));
        i = (i + 1) & (xs.size() - 1);
    }
    char name[CURVE_NAME_SIZE];
    state.SetLabel(std::string(CURVE_GetName(name, &curve)) + (CURVE_Smoothing(&curve) ? " smoothed" : ""));
}

void curve_types(benchmark::internal::Benchmark *b)
{
    for (uint32_t t = CURVE_NONE; t <= CURVE_MAX; t++)
        b->Arg(t);
    for (uint32_t t = CURVE_3POINT; t <= CURVE_MAX; t++)
        b->Arg(t | CURVE_SMOOTHING_FLAG);
}

BENCHMARK(BM_CurveEvaluate)->Apply(curve_types);

}  // namespace
