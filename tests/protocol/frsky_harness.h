// A small driver for the CC2500 FrSky module tests: saves and restores the
// global records, starts a module through its command handler and steps
// its timer callback by hand, collecting the returned delays and the
// packets handed to the radio chip.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "config/model.h"
#include "config/tx.h"
#include "engine/mixer.h"
#include "platform/clock.h"
#include "platform/sim/radio_capture.h"
#include "platform/stubs.h"
#include "protocol/protocol.h"
#include "telemetry/telemetry.h"

namespace frsky_test {

struct AirPacket {
    unsigned channel;
    std::vector<uint8_t> bytes;
};

struct Step {
    unsigned delay;
    std::vector<AirPacket> air;
};

// Packets given to the CC2500 for transmission since the last call.
inline std::vector<AirPacket> take_air()
{
    std::vector<AirPacket> out;
    for (SimAirEntry &e : SIM_TakeAirEntries())
        if (e.kind == SIM_AIR_PACKET && e.module == MODULE_CC2500)
            out.push_back({e.channel, std::move(e.bytes)});
    return out;
}

class FrskyFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_model_ = Model;
        saved_tx_ = Transmitter;
        saved_telem_ = Telemetry;
        for (unsigned i = 0; i < NUM_OUT_CHANNELS; i++)
            saved_channels_[i] = Channels[i];
        memset(&Model, 0, sizeof(Model));
        memset(&Telemetry, 0, sizeof(Telemetry));
        for (unsigned i = 0; i < NUM_OUT_CHANNELS; i++)
            Channels[i] = 0;
        for (mcu_pin &p : Transmitter.module_enable)
            p = {1, 0};
        Transmitter.txid = 0;
        Model.num_channels = 8;
        Model.tx_power = 7;
        MCU_SerialNumber(serial_, 12);
    }
    void TearDown() override
    {
        if (cmds_)
            cmds_(PROTO_CMD_DEINIT);
        CLOCK_StopTimer();
        PROTOCOL_SetBindState(0);
        Model = saved_model_;
        Transmitter = saved_tx_;
        Telemetry = saved_telem_;
        for (unsigned i = 0; i < NUM_OUT_CHANNELS; i++)
            Channels[i] = saved_channels_[i];
        take_air();
    }

    // Sends `cmd` (init or bind) and returns the first delay.
    unsigned start(ProtoCmdsFn cmds, ProtoCmds cmd)
    {
        cmds_ = cmds;
        take_air();
        uint32_t now = CLOCK_getms();
        cmds(cmd);
        EXPECT_TRUE(timer_enable & TIMER_ENABLE_MSK);
        EXPECT_NE(timer_callback, nullptr);
        return msec_cbtime[TIMER_SOON] - now;
    }
    // One call of the protocol callback.
    Step step()
    {
        unsigned d = timer_callback();
        return {d, take_air()};
    }
    // Steps until `n` packets went out; the delays of every step in `delays`.
    std::vector<AirPacket> run_packets(unsigned n, std::vector<unsigned> *delays = nullptr)
    {
        std::vector<AirPacket> out;
        for (unsigned guard = 0; out.size() < n && guard < 20 * n + 20; guard++) {
            Step s = step();
            if (delays)
                delays->push_back(s.delay);
            for (AirPacket &p : s.air)
                out.push_back(p);
        }
        EXPECT_EQ(out.size(), n);
        return out;
    }

    uint8_t serial_[12] = {};
    ProtoCmdsFn cmds_ = nullptr;

private:
    ModelRecord saved_model_;
    TransmitterRecord saved_tx_;
    TelemetryRecord saved_telem_;
    int32_t saved_channels_[NUM_OUT_CHANNELS];
};

inline std::vector<uint8_t> bytes(std::initializer_list<unsigned> list)
{
    std::vector<uint8_t> v;
    for (unsigned b : list)
        v.push_back(static_cast<uint8_t>(b));
    return v;
}

}  // namespace frsky_test
