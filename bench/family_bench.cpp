// ns per frame of the protocol family on each radio layer, and per PPM
// train and USB report: the module's timer callback called directly, the
// radio capture recording as in tavrolin-sim.
#include <benchmark/benchmark.h>

#include <cstring>

#include "config/model.h"
#include "platform/clock.h"
#include "platform/sim/radio_capture.h"
#include "platform/sim/sim.h"
#include "protocol/registry.h"

namespace {

struct Case {
    const char *layer;
    ProtocolId id;
};
constexpr Case cases[] = {
    {"CYRF6936", PROTOCOL_WFLY},      {"A7105", PROTOCOL_BUGS3},         {"CC2500", PROTOCOL_SKYARTEC},
    {"CC2500 XN297L", PROTOCOL_E010}, {"NRF24L01 plain", PROTOCOL_H377}, {"XN297", PROTOCOL_CX10},
    {"XN297 enh.", PROTOCOL_GW008},   {"HS6200", PROTOCOL_E015},         {"PPM", PROTOCOL_PPM},
    {"USB", PROTOCOL_USBHID},
};

void BM_FamilyFrame(benchmark::State &state)
{
    const Case &c = cases[state.range(0)];
    state.SetLabel(c.layer);
    SIM_Reset(0);
    CLOCK_Init();
    memset(&Model, 0, sizeof Model);
    Model.protocol = c.id;
    Model.num_channels = 16;
    PROTOCOL_GetEntry(c.id)->cmds(PROTO_CMD_INIT);  // data frames (no binding) where the module allows
    uint16_t (*const cb)() = timer_callback;
    CLOCK_StopTimer();
    for (auto _ : state) {
        benchmark::DoNotOptimize(cb());
        benchmark::ClobberMemory();
    }
    PROTOCOL_GetEntry(c.id)->cmds(PROTO_CMD_DEINIT);
    SIM_ClearRadioCapture();
}
BENCHMARK(BM_FamilyFrame)->DenseRange(0, std::size(cases) - 1);

}  // namespace
