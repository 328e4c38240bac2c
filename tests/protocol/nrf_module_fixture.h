// A small driver for the NRF24L01 module tests: saves and restores the
// global records, starts a module through its command handler, steps its
// timer callback by hand collecting the delays, the packets handed to the
// chip and the SPI frames, and a chip model whose register reads, receive
// payload and dynamic payload width the test sets.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "config/model.h"
#include "config/tx.h"
#include "engine/misc.h"
#include "engine/mixer.h"
#include "platform/clock.h"
#include "platform/sim/radio_capture.h"
#include "protocol/protocol.h"
#include "telemetry/telemetry.h"
#include "tests/protocol/chips/chip_fixture.h"

namespace nrf_mod {

struct AirPacket {
    unsigned channel;
    Bytes bytes;
};

struct Step {
    unsigned delay;
    std::vector<AirPacket> air;
};

inline std::vector<AirPacket> take_air()
{
    std::vector<AirPacket> out;
    for (SimAirEntry &e : SIM_TakeAirEntries())
        if (e.kind == SIM_AIR_PACKET && e.module == MODULE_NRF24L01)
            out.push_back({e.channel, std::move(e.bytes)});
    return out;
}

inline Frames take_spi()
{
    Frames out;
    for (SimSpiFrame &f : SIM_TakeSpiFrames())
        if (f.module == MODULE_NRF24L01)
            out.push_back(std::move(f.bytes));
    return out;
}

// True when `frames` hold a write of `value` to register `reg`.
inline bool writes(const Frames &frames, uint8_t reg, uint8_t value)
{
    for (const Bytes &f : frames)
        if (f.size() == 2 && f[0] == (0x20 | reg) && f[1] == value)
            return true;
    return false;
}

// The bytes of the W_TX_PAYLOAD frames among `frames`.
inline std::vector<Bytes> tx_payloads(const Frames &frames)
{
    std::vector<Bytes> out;
    for (const Bytes &f : frames)
        if (!f.empty() && f[0] == 0xA0)
            out.emplace_back(f.begin() + 1, f.end());
    return out;
}

// An NRF24L01 answering reads: register reads from `regs` (the status
// register 0x07 is also the byte shifted out with every command, and a
// write to it clears the bits written), R_RX_PL_WID from `width`,
// R_RX_PAYLOAD from `payload`. Unset, it reads as an idle chip: status 0x0E.
struct FakeNrf {
    uint8_t regs[32] = {};
    uint8_t width = 0;
    Bytes payload;
    unsigned payload_reads = 0;  // R_RX_PAYLOAD frames seen
    unsigned payload_bytes = 0;  // bytes they read
    TestChip chip;

    FakeNrf()
    {
        regs[0x07] = 0x0E;
        chip.answer = [this](int module, unsigned pos, uint8_t cmd, uint8_t sent) -> uint8_t {
            if (module != MODULE_NRF24L01)
                return sent;
            if (pos == 0) {
                if (cmd == 0x61)
                    payload_reads++;
                return regs[0x07];
            }
            if (cmd == 0x27 && pos == 1) {
                regs[0x07] = static_cast<uint8_t>(regs[0x07] & ~(sent & 0x70));
                return 0;
            }
            if (cmd < 0x20)
                return regs[(cmd + pos - 1) & 0x1F];
            if (cmd == 0x60)
                return width;
            if (cmd == 0x61) {
                payload_bytes++;
                return pos - 1 < payload.size() ? payload[pos - 1] : 0;
            }
            return 0;
        };
        chip.install();
    }
    ~FakeNrf() { TestChip::uninstall(); }
};

class NrfModuleFixture : public ::testing::Test {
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
        Transmitter.module_enable[MODULE_MULTIMOD] = {0, 0};
        Model.tx_power = 7;
        SIM_ClearRadioCapture();
    }
    void TearDown() override
    {
        TestChip::uninstall();
        if (cmds_)
            cmds_(PROTO_CMD_DEINIT);
        CLOCK_StopTimer();
        PROTOCOL_SetBindState(0);
        Model = saved_model_;
        Transmitter = saved_tx_;
        Telemetry = saved_telem_;
        for (unsigned i = 0; i < NUM_OUT_CHANNELS; i++)
            Channels[i] = saved_channels_[i];
        SIM_ClearRadioCapture();
    }

    // Sends `cmd` and returns the first delay; the set-up's SPI frames go
    // to `setup` when given.
    unsigned start(ProtoCmdsFn cmds, ProtoCmds cmd, Frames *setup = nullptr)
    {
        cmds_ = cmds;
        SIM_ClearRadioCapture();
        const uint32_t now = CLOCK_getms();
        cmds(cmd);
        Frames f = take_spi();
        if (setup)
            *setup = f;
        take_air();
        EXPECT_TRUE(timer_enable & TIMER_ENABLE_MSK);
        EXPECT_NE(timer_callback, nullptr);
        return msec_cbtime[TIMER_SOON] - now;
    }
    // One call of the protocol callback.
    Step step()
    {
        const unsigned d = timer_callback();
        return {d, take_air()};
    }
    // One call, with its SPI frames.
    Step step(Frames *spi)
    {
        const unsigned d = timer_callback();
        *spi = take_spi();
        return {d, take_air()};
    }
    // Steps until `n` packets went out; every step's delay into `delays`.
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

    ProtoCmdsFn cmds_ = nullptr;

private:
    ModelRecord saved_model_;
    TransmitterRecord saved_tx_;
    TelemetryRecord saved_telem_;
    int32_t saved_channels_[NUM_OUT_CHANNELS];
};

// The generator state of a model id: from the shared generator's start
// value, the id's bytes (when not 0) and four zero bytes.
inline uint32_t fixed_id_state(uint32_t fixed_id)
{
    uint32_t s = 0xB2C54A2Fu;
    if (fixed_id)
        for (unsigned i = 0; i < 4; i++)
            rand32_r(&s, static_cast<uint8_t>(fixed_id >> (8 * i)));
    for (unsigned i = 0; i < 4; i++)
        rand32_r(&s, 0);
    return s;
}

}  // namespace nrf_mod
