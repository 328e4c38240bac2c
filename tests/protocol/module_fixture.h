// The protocol module tests' fixture: the global records saved and put back
// (SavedRecords, the channels with them), a zeroed model with every radio
// module fitted, a module started through its command handler and its timer
// callback stepped by hand (the virtual clock moving on by each delay),
// collecting the delays, the packets handed to the chip and the SPI frames.
// The chips are the air's chip models, answering as the chips would with no
// receiver on the air: what a chip receives is what a test queues for it
// (AIR_QueueRx); a chip that behaves wrongly is a TestChip over the model.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "config/model.h"
#include "config/tx.h"
#include "engine/mixer.h"
#include "platform/air/air.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "platform/sim/radio_capture.h"
#include "platform/sim/sim.h"
#include "platform/stubs.h"
#include "protocol/protocol.h"
#include "telemetry/telemetry.h"
#include "tests/protocol/chips/chip_fixture.h"
#include "tests/protocol/frsky_reference.h"
#include "tests/support/saved_records.h"

namespace module_test {

using ::Bytes;
using ::Frames;

struct AirPacket {
    unsigned channel;
    Bytes bytes;
};

struct Step {
    unsigned delay;
    std::vector<AirPacket> air;
    Frames spi;  // only where the fixture's steps take the SPI frames
};

// Packets given to `module` for transmission since the last call.
inline std::vector<AirPacket> take_air(int module)
{
    std::vector<AirPacket> out;
    for (SimAirEntry &e : SIM_TakeAirEntries())
        if (e.kind == SIM_AIR_PACKET && e.module == module)
            out.push_back({e.channel, std::move(e.bytes)});
    return out;
}

// Chip-select frames of `module` since the last call (bytes sent only).
inline Frames take_spi(int module)
{
    Frames out;
    for (SimSpiFrame &f : SIM_TakeSpiFrames())
        if (f.module == module)
            out.push_back(std::move(f.bytes));
    return out;
}

// True when `frames` hold one frame `header` followed by `value`.
inline bool has_frame(const Frames &frames, uint8_t header, const Bytes &value)
{
    for (const Bytes &f : frames)
        if (f.size() == value.size() + 1 && f[0] == header && Bytes(f.begin() + 1, f.end()) == value)
            return true;
    return false;
}

inline Bytes bytes(std::initializer_list<unsigned> list)
{
    Bytes v;
    for (unsigned b : list)
        v.push_back(static_cast<uint8_t>(b));
    return v;
}

inline void put16(Bytes &p, unsigned at, unsigned v)
{
    p[at] = static_cast<uint8_t>(v);
    p[at + 1] = static_cast<uint8_t>(v >> 8);
}

// What the module fixtures of the chips set differently.
struct ModuleSetup {
    int module;            // the chip whose packets and frames are collected
    uint8_t num_channels;  // the model's channel count
    bool steps_take_spi;   // step() takes the SPI frames into Step::spi
};

class ModuleFixture : public ::testing::Test {
protected:
    using Step = module_test::Step;
    using AirPacket = module_test::AirPacket;

    explicit ModuleFixture(ModuleSetup setup) : setup_(setup) {}

    void SetUp() override
    {
        for (unsigned i = 0; i < NUM_OUT_CHANNELS; i++)
            saved_channels_[i] = Channels[i];
        memset(&Model, 0, sizeof(Model));
        memset(&Telemetry, 0, sizeof(Telemetry));
        for (unsigned i = 0; i < NUM_OUT_CHANNELS; i++)
            Channels[i] = 0;
        for (mcu_pin &p : Transmitter.module_enable)
            p = {1, 0};
        Transmitter.module_enable[MODULE_MULTIMOD] = {0, 0};
        Transmitter.txid = 0;
        Model.num_channels = setup_.num_channels;
        Model.tx_power = 7;
        MCU_SerialNumber(serial_, 12);
        // The clock moves only by the steps: no interrupt runs the callback.
        HOST_StopInterrupt();
        AIR_Reset();
        AIR_SetChipsAnswer(true);
        SIM_ClearRadioCapture();
    }
    void TearDown() override
    {
        TestChip::uninstall();
        if (cmds_)
            cmds_(PROTO_CMD_DEINIT);
        CLOCK_StopTimer();
        PROTOCOL_SetBindState(0);
        saved_.restore();
        for (unsigned i = 0; i < NUM_OUT_CHANNELS; i++)
            Channels[i] = saved_channels_[i];
        AIR_Reset();
        SIM_ClearRadioCapture();
    }

    std::vector<AirPacket> take_air() { return module_test::take_air(setup_.module); }
    Frames take_spi() { return module_test::take_spi(setup_.module); }

    // Sends `cmd` (init or bind) and returns the first delay; the set-up's
    // SPI frames land in `setup_spi` (and in `setup` when given), the time
    // it took in `setup_ms`.
    unsigned start(ProtoCmdsFn cmds, ProtoCmds cmd = PROTO_CMD_INIT, Frames *setup = nullptr)
    {
        cmds_ = cmds;
        SIM_ClearRadioCapture();
        const uint32_t before = CLOCK_getms();
        cmds(cmd);
        const uint32_t now = CLOCK_getms();
        setup_spi = take_spi();
        if (setup)
            *setup = setup_spi;
        take_air();
        EXPECT_TRUE(timer_enable & TIMER_ENABLE_MSK);
        EXPECT_NE(timer_callback, nullptr);
        setup_ms = now - before;
        return msec_cbtime[TIMER_SOON] - now;
    }
    // One call of the protocol callback; the clock then moves on by its delay.
    Step step()
    {
        const unsigned d = timer_callback();
        std::vector<AirPacket> air = take_air();
        Step s{d, std::move(air), setup_.steps_take_spi ? take_spi() : Frames{}};
        pass_us(d);
        return s;
    }
    // One call, with its SPI frames.
    Step step(Frames *spi)
    {
        const unsigned d = timer_callback();
        *spi = take_spi();
        Step s{d, take_air(), {}};
        pass_us(d);
        return s;
    }
    // The virtual clock moves on by `us` (its milliseconds once whole).
    void pass_us(unsigned us)
    {
        pending_us_ += us;
        for (; pending_us_ >= 1000; pending_us_ -= 1000)
            SIM_Step();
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
                out.push_back(std::move(p));
        }
        EXPECT_EQ(out.size(), n);
        return out;
    }
    static void set_channels(std::initializer_list<int32_t> values)
    {
        unsigned i = 0;
        for (int32_t v : values)
            Channels[i++] = v;
    }

    uint8_t serial_[12] = {};
    ProtoCmdsFn cmds_ = nullptr;
    Frames setup_spi;
    uint32_t setup_ms = 0;

private:
    ModuleSetup setup_;
    unsigned pending_us_ = 0;
    SavedRecords saved_;
    int32_t saved_channels_[NUM_OUT_CHANNELS];
};

// ---------------------------------------------------------------------------
// A7105

// An A7105 whose calibrations stay busy for the next `polls` reads of the
// calibration register (0x02), where the chip model's finish at once: a
// slow or stuck chip.
struct SlowCalibration {
    unsigned polls;
    TestChip chip;

    explicit SlowCalibration(unsigned n) : polls(n)
    {
        chip.answer3wire = [this](int module, unsigned, uint8_t command, uint8_t model) -> uint8_t {
            if (module == MODULE_A7105 && command == 0x42 && polls) {
                polls--;
                return 0x01;
            }
            return model;
        };
        chip.install();
    }
    ~SlowCalibration() { TestChip::uninstall(); }
};

class A7105Fixture : public ModuleFixture {
protected:
    A7105Fixture() : ModuleFixture({MODULE_A7105, 8, false}) {}
};

// ---------------------------------------------------------------------------
// CC2500

// The lengths of the CC2500 FIFO burst reads (header 0xFF) among `frames`.
inline std::vector<unsigned> fifo_reads(const Frames &frames)
{
    std::vector<unsigned> out;
    for (const Bytes &f : frames)
        if (!f.empty() && f[0] == 0xFF)
            out.push_back(static_cast<unsigned>(f.size() - 1));
    return out;
}

// A CC2500 whose receive byte count (status register 0x3B, read as 0xFB)
// reads `count` whatever its FIFO holds: an overflowed or garbled count
// the chip model never reports.
struct GarbledCount {
    uint8_t count;
    TestChip chip;

    explicit GarbledCount(uint8_t c) : count(c)
    {
        chip.answer = [this](int module, unsigned pos, uint8_t header, uint8_t, uint8_t model) -> uint8_t {
            return module == MODULE_CC2500 && header == 0xFB && pos == 1 ? count : model;
        };
        chip.install();
    }
    ~GarbledCount() { TestChip::uninstall(); }
};

// True when `frames` hold a register write of `value` to `reg`.
inline bool cc2500_writes(const Frames &frames, uint8_t reg, uint8_t value)
{
    return has_frame(frames, reg, {value});
}

class FrskyFixture : public ModuleFixture {
protected:
    FrskyFixture() : ModuleFixture({MODULE_CC2500, 8, false}) {}
};

// ---------------------------------------------------------------------------
// NRF24L01

// An NRF24L01 whose status (shifted out with every command and read as
// register 0x07) reads `status` whatever it did: a chip that never reports
// a packet sent, or the echo of one that is not there (0xFF).
struct StuckStatus {
    uint8_t status;
    TestChip chip;

    explicit StuckStatus(uint8_t s) : status(s)
    {
        chip.answer = [this](int module, unsigned pos, uint8_t cmd, uint8_t, uint8_t model) -> uint8_t {
            return module == MODULE_NRF24L01 && (pos == 0 || (cmd == 0x07 && pos == 1)) ? status : model;
        };
        chip.install();
    }
    ~StuckStatus() { TestChip::uninstall(); }
};

// True when `frames` hold the write of `value` (one byte or more) to `reg`.
inline bool nrf_writes(const Frames &frames, uint8_t reg, const Bytes &value)
{
    return has_frame(frames, static_cast<uint8_t>(0x20 | reg), value);
}

inline bool nrf_writes_byte(const Frames &frames, uint8_t reg, uint8_t value)
{
    return nrf_writes(frames, reg, Bytes{value});
}

// The bytes of the W_TX_PAYLOAD frames (command 0xA0) among `frames`.
inline std::vector<Bytes> tx_payloads(const Frames &frames)
{
    std::vector<Bytes> out;
    for (const Bytes &f : frames)
        if (!f.empty() && f[0] == 0xA0)
            out.emplace_back(f.begin() + 1, f.end());
    return out;
}

// The id generator state a model id gives: the shared generator's power-on
// state 0xB2C54A2F, the id's four bytes (least significant first) when it
// is not 0, then four zero bytes.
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

// The modules on the NRF24L01's packet engine and its emulations, whose
// steps keep their SPI frames (SymaX, YD717, E012, GD00X: nine channels),
// and those that read them with step(&frames) (Bayang, INAV, V202).
class NrfFixture : public ModuleFixture {
protected:
    NrfFixture() : ModuleFixture({MODULE_NRF24L01, 9, true}) {}
};
class NrfModuleFixture : public ModuleFixture {
protected:
    NrfModuleFixture() : ModuleFixture({MODULE_NRF24L01, 0, false}) {}
};

}  // namespace module_test
