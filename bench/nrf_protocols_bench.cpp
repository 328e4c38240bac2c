// ns per timer callback of the NRF24L01 protocol modules in their data
// phase (Bayang through the XN297 layer, V202 on the chip's own packets,
// iNAV with its whitening and telemetry update), the radio capture
// recording as in tavrolin-sim. Bayang sends on every second call, V202 on
// every second (the desktop chip never reports a packet sent, so each
// packet waits one poll), iNAV on every call.
#include <benchmark/benchmark.h>

#include <cstring>

#include "config/model.h"
#include "engine/mixer.h"
#include "platform/clock.h"
#include "platform/sim/radio_capture.h"
#include "protocol/modules.h"

namespace {

struct Module {
    const char *name;
    ProtoCmdsFn cmds;
    uint8_t protocol;
};
const Module MODULES[] = {
    {"Bayang", Bayang_Cmds, PROTOCOL_BAYANG},
    {"V202", V202_Cmds, PROTOCOL_V202},
    {"iNAV", INAV_Cmds, PROTOCOL_INAV},
};

void BM_NrfProtocolCallback(benchmark::State &state)
{
    const Module &m = MODULES[state.range(0)];
    state.SetLabel(m.name);
    const ModelRecord saved = Model;
    memset(&Model, 0, sizeof Model);
    Model.protocol = m.protocol;
    Model.fixed_id = 4660;
    Model.num_channels = 12;
    Model.tx_power = 7;
    for (int i = 0; i < 12; i++)
        Channels[i] = i * 1700 - 10000;
    m.cmds(PROTO_CMD_BIND);
    // Past binding and into the data phase.
    for (int i = 0; i < 40; i++)
        timer_callback();
    SIM_ClearRadioCapture();
    for (auto _ : state)
        benchmark::DoNotOptimize(timer_callback());
    m.cmds(PROTO_CMD_DEINIT);
    PROTOCOL_SetBindState(0);
    SIM_ClearRadioCapture();
    Model = saved;
}
BENCHMARK(BM_NrfProtocolCallback)->DenseRange(0, std::size(MODULES) - 1);

}  // namespace
