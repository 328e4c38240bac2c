// A fresh model for the mixer's tests and benchmarks: no mixers, fresh
// limits, sticks centred, stick mode 1, virtual clock at `start_ms`.
#pragma once
#include <cstring>

#include "config/model.h"
#include "config/tx.h"
#include "engine/mixer.h"
#include "platform/emu_state.h"
#include "platform/sim/sim.h"

inline void mixer_fresh_model(uint32_t start_ms)
{
    SIM_Reset(start_ms);
    memset(&Model, 0, sizeof Model);
    for (Limit &l : Model.limits)
        MIXER_SetDefaultLimit(&l);
    for (int8_t &k : Model.ppm_map)
        k = -1;
    Transmitter.mode = MODE_1;
    Transmitter.volume = 5;
    EMU_Reset();
    for (int32_t &a : gui.analogs)
        a = 5;
    ppmSync = 0;
    for (auto &v : ppmChannels)
        v = 0;
    MIXER_Init();
}
