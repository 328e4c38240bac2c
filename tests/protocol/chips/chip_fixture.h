// Shared by the chip driver tests: a fixture that starts every test with an
// empty radio capture and a known transmitter record, helpers that read the
// captured frames back, and a test-side chip model that answers SPI reads.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "config/tx.h"
#include "platform/sim/radio_capture.h"

using Bytes = std::vector<uint8_t>;
using Frames = std::vector<Bytes>;

// A chip answering the SPI: `answer` gets the module selected, the byte's
// position within its chip-select frame, the frame's first byte and the byte
// sent, and returns the byte the chip shifts out. `answer3wire` serves the
// A7105's data pin (position counts on from the frame's bytes).
struct TestChip {
    std::function<uint8_t(int module, unsigned pos, uint8_t command, uint8_t sent)> answer;
    std::function<uint8_t(int module, unsigned pos, uint8_t command)> answer3wire;

    void install();
    static void uninstall();
};

// A chip model holding a register file per module and answering reads from
// it as each chip's SPI framing says; writes land in it. `missing` makes
// every module answer 0xFF (nothing drives the data line).
class RegisterChip {
public:
    RegisterChip();
    ~RegisterChip();
    uint8_t regs[4][64] = {};
    bool missing = false;

private:
    TestChip chip_;
};

// The presence checks of the chips, driven through the drivers: reset
// sequence, then the register whose reset value tells the chip is there.
// The firmware's resets are the platform's; these run against chip models.
int cyrf_presence_check();
int a7105_presence_check();
int cc2500_presence_check();

class ChipTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The frames sent since the last call, bytes only; every frame must
    // belong to `module`.
    Frames frames(int module);
    // The air entries since the last call.
    std::vector<SimAirEntry> air();

    TransmitterRecord saved_tx_;
};

// Reference CRC-16 (polynomial 0x1021, most significant bit first), one bit
// at a time, written apart from the driver's.
uint16_t ref_crc16(uint16_t crc, const Bytes &bytes);
uint16_t ref_crc16_bits(uint16_t crc, uint8_t byte, int bits);
uint8_t ref_reverse(uint8_t b);
