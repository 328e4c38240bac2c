#include "tests/protocol/chips/chip_fixture.h"

#include <cstring>

namespace {

TestChip *current;
unsigned position;
uint8_t first_byte;

void model_select(int)
{
    position = 0;
    first_byte = 0;
}

uint8_t model_exchange(int module, uint8_t sent)
{
    if (position == 0)
        first_byte = sent;
    const unsigned pos = position++;
    return current && current->answer ? current->answer(module, pos, first_byte, sent) : sent;
}

uint8_t model_read3wire(int module)
{
    const unsigned pos = position++;
    return current && current->answer3wire ? current->answer3wire(module, pos, first_byte) : 0;
}

constexpr SimRadioModel MODEL = {model_select, model_exchange, model_read3wire, nullptr};

}  // namespace

void TestChip::install()
{
    current = this;
    SIM_SetRadioModel(&MODEL);
}

void TestChip::uninstall()
{
    current = nullptr;
    SIM_SetRadioModel(nullptr);
}

void ChipTest::SetUp()
{
    saved_tx_ = Transmitter;
    for (mcu_pin &p : Transmitter.module_enable)
        p = {0, 0};
    Transmitter.module_enable[0] = {0xBBBBBBBB, 1u << 12};
    memset(Transmitter.module_config, 0, sizeof(Transmitter.module_config));
    Transmitter.txid = 0;
    SIM_ClearRadioCapture();
}

void ChipTest::TearDown()
{
    TestChip::uninstall();
    Transmitter = saved_tx_;
    SIM_ClearRadioCapture();
}

Frames ChipTest::frames(int module)
{
    Frames out;
    uint64_t lost = 0;
    for (const SimSpiFrame &f : SIM_TakeSpiFrames(&lost)) {
        EXPECT_EQ(module, f.module) << "a frame of another module";
        out.push_back(f.bytes);
    }
    EXPECT_EQ(0u, lost);
    return out;
}

std::vector<SimAirEntry> ChipTest::air()
{
    return SIM_TakeAirEntries();
}

uint16_t ref_crc16_bits(uint16_t crc, uint8_t byte, int bits)
{
    for (int i = 0; i < bits; i++) {
        const bool in = (byte >> (7 - i)) & 1;
        const bool top = crc & 0x8000;
        crc = static_cast<uint16_t>(crc << 1);
        if (in != top)
            crc ^= 0x1021;
    }
    return crc;
}

uint16_t ref_crc16(uint16_t crc, const Bytes &bytes)
{
    for (uint8_t b : bytes)
        crc = ref_crc16_bits(crc, b, 8);
    return crc;
}

uint8_t ref_reverse(uint8_t b)
{
    uint8_t r = 0;
    for (int i = 0; i < 8; i++)
        if (b & (1 << i))
            r |= static_cast<uint8_t>(0x80 >> i);
    return r;
}
