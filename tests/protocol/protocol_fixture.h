// The protocol framework on the virtual clock: a zeroed model and output
// channels, every radio module fitted (no multi-module switch), mode 1
// sticks centred, and the records the framework touches restored
// afterwards.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "config/model.h"
#include "config/tx.h"
#include "engine/mixer.h"
#include "platform/clock.h"
#include "platform/emu_state.h"
#include "platform/host.h"
#include "platform/sim/sim.h"
#include "protocol/protocol.h"
#include "telemetry/telemetry.h"
#include "tests/support/saved_records.h"

class ProtocolClockTest : public ::testing::Test {
protected:
    static constexpr uint32_t START_MS = 10000;

    void SetUp() override
    {
        saved_gui_ = gui;
        for (unsigned i = 0; i < NUM_RAW; i++)
            saved_raw_[i] = raw[i];
        for (unsigned i = 0; i < NUM_OUT_CHANNELS; i++) {
            saved_channels_[i] = Channels[i];
            Channels[i] = 0;
        }
        start_clock(START_MS);
        memset(&Model, 0, sizeof(Model));
        for (mcu_pin &p : Transmitter.module_enable)
            p = {1, 0};
        Transmitter.module_enable[MODULE_MULTIMOD] = {0, 0};
        Transmitter.module_poweramp = 0;
        Transmitter.extra_hardware = 0;
        Transmitter.mode = MODE_1;
        for (int32_t &a : gui.analogs)
            a = 5;
        for (unsigned i = 0; i < NUM_RAW; i++)
            raw[i] = 0;
        PROTOCOL_Load();  // none
        PROTOCOL_DeInit();
    }

    void TearDown() override
    {
        PROTOCOL_DeInit();
        for (unsigned id = 0; id < PROTOCOL_COUNT; id++)
            PROTOCOL_ReplaceHandler(id, nullptr);
        CLOCK_StopTimer();
        HOST_StopInterrupt();
        saved_.restore();
        gui = saved_gui_;
        for (unsigned i = 0; i < NUM_RAW; i++)
            raw[i] = saved_raw_[i];
        for (unsigned i = 0; i < NUM_OUT_CHANNELS; i++)
            Channels[i] = saved_channels_[i];
        PROTOCOL_Load();
    }

    // Restarts the virtual clock at `t0` with only the protocol timer in use.
    static void start_clock(uint32_t t0)
    {
        SIM_Reset(t0);
        CLOCK_Init();
        // Past the scheduler's first expiry, so the protocol timer runs as
        // soon as it is due.
        for (int i = 0; i < 100; i++)
            SIM_Step();
    }

    static void advance(uint32_t ms)
    {
        for (uint32_t i = 0; i < ms; i++)
            SIM_Step();
    }

    static bool timer_running() { return (timer_enable & TIMER_ENABLE_MSK) != 0; }

    SavedRecords saved_;
    EmuState saved_gui_;
    int32_t saved_raw_[NUM_RAW];
    int32_t saved_channels_[NUM_OUT_CHANNELS];
};
