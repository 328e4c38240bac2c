// The protocol module tests' fixture: the global records saved and put back
// (SavedRecords, the channels with them), a zeroed model with every radio
// module fitted, a module started through its command handler and its timer
// callback stepped by hand, collecting the delays, the packets handed to the
// chip and the SPI frames; and the chip fakes the module tests answer reads
// with, each written once on TestChip.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "config/model.h"
#include "config/tx.h"
#include "engine/mixer.h"
#include "platform/clock.h"
#include "platform/sim/radio_capture.h"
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
    // One call of the protocol callback.
    Step step()
    {
        const unsigned d = timer_callback();
        std::vector<AirPacket> air = take_air();
        return {d, std::move(air), setup_.steps_take_spi ? take_spi() : Frames{}};
    }
    // One call, with its SPI frames.
    Step step(Frames *spi)
    {
        const unsigned d = timer_callback();
        *spi = take_spi();
        return {d, take_air(), {}};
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
    SavedRecords saved_;
    int32_t saved_channels_[NUM_OUT_CHANNELS];
};

// ---------------------------------------------------------------------------
// A7105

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
    static inline TestChip chip;

    static void install()
    {
        mode = 0;
        calib_busy = 0;
        if_flags = vco_flags = 0;
        fifo.clear();
        fifo_pos = fifo_reads = 0;
        chip.answer = [](int module, unsigned pos, uint8_t, uint8_t sent) -> uint8_t {
            if (module == MODULE_A7105 && pos == 0 && sent == 0xF0)
                fifo_pos = 0;
            return sent;
        };
        chip.answer3wire = [](int module, unsigned, uint8_t command) -> uint8_t {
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
        };
        chip.install();
    }
    static void remove() { TestChip::uninstall(); }
};

class A7105Fixture : public ModuleFixture {
protected:
    A7105Fixture() : ModuleFixture({MODULE_A7105, 8, false}) {}
    void SetUp() override
    {
        ModuleFixture::SetUp();
        FakeA7105::install();
    }
};

// ---------------------------------------------------------------------------
// CC2500

// A CC2500 with a packet waiting: the receive byte count (status register
// 0x3B, read as 0xFB) answers `count`, a burst read of the FIFO (0xFF)
// answers `fifo`; every FIFO burst's length is recorded.
struct FakeReceiver {
    static inline uint8_t count = 0;
    static inline Bytes fifo;
    static inline std::vector<unsigned> fifo_reads;
    static inline TestChip chip;

    static void install(uint8_t rx_count, Bytes data)
    {
        count = rx_count;
        fifo = std::move(data);
        fifo_reads.clear();
        chip.answer = [](int module, unsigned pos, uint8_t header, uint8_t sent) -> uint8_t {
            if (module != MODULE_CC2500)
                return sent;
            if (pos == 0) {
                if (sent == 0xFF)
                    fifo_reads.push_back(0);
                return 0;
            }
            if (header == 0xFB && pos == 1)
                return count;
            if (header == 0xFF) {
                fifo_reads.back()++;
                return pos - 1 < fifo.size() ? fifo[pos - 1] : 0;
            }
            return 0;
        };
        chip.install();
    }
    static void remove() { TestChip::uninstall(); }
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
