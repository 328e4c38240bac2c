// A small driver for the A7105 module tests: saves and restores the global
// records, starts a module through its command handler, steps its timer
// callback by hand and collects the packets handed to the chip; a fake chip
// answers the register reads (mode register, calibration, FIFO).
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

namespace a7105_test {

using Bytes = std::vector<uint8_t>;

struct AirPacket {
    unsigned channel;
    Bytes bytes;
};

// Packets given to the A7105 for transmission since the last call.
inline std::vector<AirPacket> take_air()
{
    std::vector<AirPacket> out;
    for (SimAirEntry &e : SIM_TakeAirEntries())
        if (e.kind == SIM_AIR_PACKET && e.module == MODULE_A7105)
            out.push_back({e.channel, std::move(e.bytes)});
    return out;
}

// Chip-select frames of the A7105 since the last call (bytes sent only).
inline std::vector<Bytes> take_spi()
{
    std::vector<Bytes> out;
    for (SimSpiFrame &f : SIM_TakeSpiFrames())
        if (f.module == MODULE_A7105)
            out.push_back(std::move(f.bytes));
    return out;
}

// The A7105 as the tests need it: register 0x00 reads `mode`, the
// calibration register 0x02 reads busy for the next `calib_busy` reads, 0x22
// and 0x25 read their calibration flags, and the FIFO (0x05) reads `fifo`
// from the last read-pointer reset on (0 past its end).
struct FakeA7105 {
    static inline uint8_t mode = 0;
    static inline unsigned calib_busy = 0;
    static inline uint8_t if_flags = 0, vco_flags = 0;
    static inline Bytes fifo;
    static inline unsigned fifo_pos = 0;
    static inline unsigned fifo_reads = 0;
    static inline unsigned position = 0;
    static inline uint8_t command = 0;

    static void select(int) { position = 0; }
    static uint8_t exchange(int module, uint8_t sent)
    {
        if (module == MODULE_A7105 && position++ == 0) {
            command = sent;
            if (sent == 0xF0)
                fifo_pos = 0;
        }
        return sent;
    }
    static uint8_t read3wire(int module)
    {
        if (module != MODULE_A7105 || !(command & 0x40))
            return 0;
        switch (command & 0x3F) {
        case 0x00: return mode;
        case 0x02:
            if (calib_busy) {
                calib_busy--;
                return 0x01;
            }
            return 0;
        case 0x05: fifo_reads++; return fifo_pos < fifo.size() ? fifo[fifo_pos++] : 0;
        case 0x22: return if_flags;
        case 0x25: return vco_flags;
        default: return 0;
        }
    }
    static void install()
    {
        mode = 0;
        calib_busy = 0;
        if_flags = vco_flags = 0;
        fifo.clear();
        fifo_pos = fifo_reads = 0;
        static const SimRadioModel model = {select, exchange, read3wire, nullptr};
        SIM_SetRadioModel(&model);
    }
    static void remove() { SIM_SetRadioModel(nullptr); }
};

class A7105Fixture : public ::testing::Test {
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
        FakeA7105::install();
    }
    void TearDown() override
    {
        FakeA7105::remove();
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
        take_spi();
    }

    // Sends `cmd` (init or bind) and returns the first delay; the set-up's
    // SPI frames land in `setup_spi`.
    unsigned start(ProtoCmdsFn cmds, ProtoCmds cmd)
    {
        cmds_ = cmds;
        take_air();
        take_spi();
        const uint32_t before = CLOCK_getms();
        cmds(cmd);
        const uint32_t now = CLOCK_getms();
        setup_spi = take_spi();
        EXPECT_TRUE(timer_enable & TIMER_ENABLE_MSK);
        EXPECT_NE(timer_callback, nullptr);
        setup_ms = now - before;
        return msec_cbtime[TIMER_SOON] - now;
    }
    // One call of the protocol callback: its delay and what it sent.
    struct Step {
        unsigned delay;
        std::vector<AirPacket> air;
    };
    Step step()
    {
        const unsigned d = timer_callback();
        return {d, take_air()};
    }
    // Steps until `n` packets went out; every step's delay in `delays`.
    std::vector<AirPacket> run_packets(unsigned n, std::vector<unsigned> *delays = nullptr)
    {
        std::vector<AirPacket> out;
        for (unsigned guard = 0; out.size() < n && guard < 4 * n + 8; guard++) {
            Step s = step();
            if (delays)
                delays->push_back(s.delay);
            for (AirPacket &p : s.air)
                out.push_back(std::move(p));
        }
        EXPECT_EQ(out.size(), n);
        return out;
    }

    uint8_t serial_[12] = {};
    ProtoCmdsFn cmds_ = nullptr;
    std::vector<Bytes> setup_spi;
    uint32_t setup_ms = 0;

private:
    ModelRecord saved_model_;
    TransmitterRecord saved_tx_;
    TelemetryRecord saved_telem_;
    int32_t saved_channels_[NUM_OUT_CHANNELS];
};

inline void put16(Bytes &p, unsigned at, unsigned v)
{
    p[at] = static_cast<uint8_t>(v);
    p[at + 1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace a7105_test
