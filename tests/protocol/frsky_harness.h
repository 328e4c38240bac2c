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

// Chip-select frames of the CC2500 since the last call.
inline std::vector<std::vector<uint8_t>> take_spi()
{
    std::vector<std::vector<uint8_t>> out;
    for (SimSpiFrame &f : SIM_TakeSpiFrames())
        if (f.module == MODULE_CC2500)
            out.push_back(std::move(f.bytes));
    return out;
}

// True when `frames` hold a register write of `value` to `reg`.
inline bool writes(const std::vector<std::vector<uint8_t>> &frames, uint8_t reg, uint8_t value)
{
    for (const std::vector<uint8_t> &f : frames)
        if (f.size() == 2 && f[0] == reg && f[1] == value)
            return true;
    return false;
}

// A CC2500 with a packet waiting: the receive byte count (status register
// 0x3B, read as 0xFB) answers `count`, a burst read of the FIFO (0xFF)
// answers `fifo`; every FIFO burst's length is recorded.
struct FakeReceiver {
    static inline uint8_t count = 0;
    static inline std::vector<uint8_t> fifo;
    static inline std::vector<unsigned> fifo_reads;
    static inline uint8_t header = 0;
    static inline unsigned position = 0;

    static void select(int) { position = 0; }
    static uint8_t exchange(int module, uint8_t sent)
    {
        if (module != MODULE_CC2500)
            return sent;
        unsigned at = position++;
        if (at == 0) {
            header = sent;
            if (sent == 0xFF)
                fifo_reads.push_back(0);
            return 0;
        }
        if (header == 0xFB && at == 1)
            return count;
        if (header == 0xFF) {
            fifo_reads.back()++;
            return at - 1 < fifo.size() ? fifo[at - 1] : 0;
        }
        return 0;
    }
    static void deselect(int) {}

    static void install(uint8_t rx_count, std::vector<uint8_t> data)
    {
        count = rx_count;
        fifo = std::move(data);
        fifo_reads.clear();
        static const SimRadioModel model = {select, exchange, nullptr, deselect};
        SIM_SetRadioModel(&model);
    }
    static void remove() { SIM_SetRadioModel(nullptr); }
};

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
        FakeReceiver::remove();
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
        take_spi();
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
