// Shared by the chip driver tests: a fixture that starts every test with an
// empty radio capture, a known transmitter record and the air's chip models
// answering as the chips would, helpers that read the captured frames back,
// and a faulty chip laid over the models where a test needs one.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "config/tx.h"
#include "platform/sim/radio_capture.h"

using Bytes = std::vector<uint8_t>;
using Frames = std::vector<Bytes>;

// A chip that behaves wrongly or reads what the air's chip models do not
// make (a fault, a reading off the air): the model still sees every
// exchange, so its state follows the driver's, and `answer` gives the byte
// shifted out in place of the model's `chip`. It gets the module selected,
// the byte's position within its chip-select frame, the frame's first byte
// and the byte sent. `answer3wire` serves the A7105's data pin (position
// counts on from the frame's bytes). Either left null: the model answers.
// It stands in until uninstalled or destroyed.
struct TestChip {
    std::function<uint8_t(int module, unsigned pos, uint8_t command, uint8_t sent, uint8_t chip)> answer;
    std::function<uint8_t(int module, unsigned pos, uint8_t command, uint8_t chip)> answer3wire;

    TestChip() = default;
    TestChip(const TestChip &other) = default;
    ~TestChip();
    void install();
    static void uninstall();
};

// The presence checks of the chips, driven through the drivers: reset
// sequence, then the register whose reset value tells the chip is there.
// The firmware's resets are the platform's; these run against the air's
// chip models.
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
