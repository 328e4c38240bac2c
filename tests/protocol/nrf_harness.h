// A small driver for the NRF24L01 module tests (SymaX, YD717, E012, GD00X):
// saves and restores the global records, starts a module through its
// command handler and steps its timer callback by hand, collecting the
// returned delays, the packets handed to the chip and the SPI frames. Also
// the test's own restatement of the id generator state these modules share.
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
#include "protocol/protocol.h"
#include "tests/protocol/frsky_reference.h"

namespace nrf_test {

using Bytes = std::vector<uint8_t>;

struct AirPacket {
    unsigned channel;
    Bytes bytes;
};

struct Step {
    unsigned delay;
    std::vector<AirPacket> air;
    std::vector<Bytes> spi;
};

// The generator state the modules start from: the shared generator's
// power-on state 0xB2C54A2F, the fixed id's four bytes (least significant
// first) when it is not 0, then four zero bytes.
inline uint32_t id_state(uint32_t fixed_id)
{
    uint32_t s = 0xB2C54A2Fu;
    if (fixed_id)
        for (int i = 0; i < 4; i++)
            s = frsky_ref::lfsr(s, static_cast<uint8_t>(fixed_id >> (8 * i)));
    for (int i = 0; i < 4; i++)
        s = frsky_ref::lfsr(s, 0);
    return s;
}

inline std::vector<AirPacket> take_air()
{
    std::vector<AirPacket> out;
    for (SimAirEntry &e : SIM_TakeAirEntries())
        if (e.kind == SIM_AIR_PACKET && e.module == MODULE_NRF24L01)
            out.push_back({e.channel, std::move(e.bytes)});
    return out;
}

inline std::vector<Bytes> take_spi()
{
    std::vector<Bytes> out;
    for (SimSpiFrame &f : SIM_TakeSpiFrames())
        if (f.module == MODULE_NRF24L01)
            out.push_back(std::move(f.bytes));
    return out;
}

// True when `frames` hold the write of `value` (one byte or more) to `reg`.
inline bool writes(const std::vector<Bytes> &frames, uint8_t reg, const Bytes &value)
{
    for (const Bytes &f : frames)
        if (f.size() == value.size() + 1 && f[0] == (0x20 | reg) && Bytes(f.begin() + 1, f.end()) == value)
            return true;
    return false;
}

// The frames that write the transmit FIFO (command 0xA0), without the command.
inline std::vector<Bytes> payload_writes(const std::vector<Bytes> &frames)
{
    std::vector<Bytes> out;
    for (const Bytes &f : frames)
        if (!f.empty() && f[0] == 0xA0)
            out.emplace_back(f.begin() + 1, f.end());
    return out;
}

class NrfFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_model_ = Model;
        saved_tx_ = Transmitter;
        for (unsigned i = 0; i < NUM_OUT_CHANNELS; i++)
            saved_channels_[i] = Channels[i];
        memset(&Model, 0, sizeof(Model));
        for (unsigned i = 0; i < NUM_OUT_CHANNELS; i++)
            Channels[i] = 0;
        for (mcu_pin &p : Transmitter.module_enable)
            p = {1, 0};
        Transmitter.module_enable[MODULE_MULTIMOD] = {0, 0};
        Model.num_channels = 9;
        Model.tx_power = 7;
        SIM_ClearRadioCapture();
    }
    void TearDown() override
    {
        SIM_SetRadioModel(nullptr);
        if (cmds_)
            cmds_(PROTO_CMD_DEINIT);
        CLOCK_StopTimer();
        PROTOCOL_SetBindState(0);
        Model = saved_model_;
        Transmitter = saved_tx_;
        for (unsigned i = 0; i < NUM_OUT_CHANNELS; i++)
            Channels[i] = saved_channels_[i];
        SIM_ClearRadioCapture();
    }

    // Sends `cmd` (init or bind) and returns the first delay; the set-up's
    // SPI frames are kept in `setup_spi_`.
    unsigned start(ProtoCmdsFn cmds, ProtoCmds cmd = PROTO_CMD_INIT)
    {
        cmds_ = cmds;
        SIM_ClearRadioCapture();
        const uint32_t now = CLOCK_getms();
        cmds(cmd);
        setup_spi_ = take_spi();
        take_air();
        EXPECT_TRUE(timer_enable & TIMER_ENABLE_MSK);
        EXPECT_NE(timer_callback, nullptr);
        return msec_cbtime[TIMER_SOON] - now;
    }
    // One call of the protocol callback.
    Step step()
    {
        const unsigned d = timer_callback();
        std::vector<AirPacket> air = take_air();
        return {d, std::move(air), take_spi()};
    }
    // Steps until `n` packets went out.
    std::vector<AirPacket> run_packets(unsigned n)
    {
        std::vector<AirPacket> out;
        for (unsigned guard = 0; out.size() < n && guard < 4 * n + 20; guard++)
            for (AirPacket &p : step().air)
                out.push_back(std::move(p));
        EXPECT_EQ(out.size(), n);
        return out;
    }
    static void set_channels(std::initializer_list<int32_t> values)
    {
        unsigned i = 0;
        for (int32_t v : values)
            Channels[i++] = v;
    }

    ProtoCmdsFn cmds_ = nullptr;
    std::vector<Bytes> setup_spi_;

private:
    ModelRecord saved_model_;
    TransmitterRecord saved_tx_;
    int32_t saved_channels_[NUM_OUT_CHANNELS];
};

}  // namespace nrf_test
