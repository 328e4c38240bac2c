#include "tests/protocol/chips/chip_fixture.h"

#include <cstring>

#include "platform/air/air.h"
#include "platform/stubs.h"
#include "protocol/chips/a7105.h"
#include "protocol/chips/cc2500.h"
#include "protocol/chips/cyrf6936.h"

namespace {

// Borrowed, not owned: an installed chip has to stay alive at the same address during SPI traffic.
// Its callbacks are looked up per byte, so they may change after install().
TestChip *current;
unsigned position;
uint8_t first_byte;

void model_select(int module)
{
    position = 0;
    first_byte = 0;
    AIR_Select(module);
}

uint8_t model_exchange(int module, uint8_t sent)
{
    if (position == 0)
        first_byte = sent;
    const unsigned pos = position++;
    const uint8_t chip = AIR_Exchange(module, sent);
    return current && current->answer ? current->answer(module, pos, first_byte, sent, chip) : chip;
}

uint8_t model_read3wire(int module)
{
    const unsigned pos = position++;
    const uint8_t chip = AIR_Read3Wire(module);
    return current && current->answer3wire ? current->answer3wire(module, pos, first_byte, chip) : chip;
}

void model_deselect(int module)
{
    AIR_Deselect(module);
}

constexpr SimRadioModel MODEL = {model_select, model_exchange, model_read3wire, model_deselect};

}  // namespace

void TestChip::install()
{
    current = this;
    SIM_SetRadioModel(&MODEL);
}

// Clears whichever chip is installed, not just one the caller installed.
void TestChip::uninstall()
{
    current = nullptr;
    SIM_SetRadioModel(nullptr);
}

TestChip::~TestChip()
{
    if (current == this)
        uninstall();
}

void ChipTest::SetUp()
{
    saved_tx_ = Transmitter;
    for (mcu_pin &p : Transmitter.module_enable)
        p = {0, 0};
    Transmitter.module_enable[0] = {0xBBBBBBBB, 1u << 12};
    memset(Transmitter.module_config, 0, sizeof(Transmitter.module_config));
    Transmitter.txid = 0;
    AIR_Reset();
    AIR_SetChipsAnswer(true);
    SIM_ClearRadioCapture();
}

void ChipTest::TearDown()
{
    TestChip::uninstall();
    AIR_Reset();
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

// Takes the top `bits` bits of the byte, so `bits` must be 0 to 8. From crc 0, byte 0x01 shifts in
// seven zeros and then a one, giving 0x1021.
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

// RegisterChip models no reset, so a test using it has to put 0xA5 in regs[0][0x10] itself, 0x9E
// in regs[1][0x10] for the A7105 and 0xC4 in regs[2][0x0E] for the CC2500. With `missing` set the
// reads give 0xFF and the checks return 0.
int cyrf_presence_check()
{
    CYRF_WriteRegister(0x1D, 0x01);  // mode override: reset
    _usleep(200);
    CYRF_WriteRegister(0x0C, 0xC0);  // crystal control
    CYRF_WriteRegister(0x0D, 0x04);  // I/O configuration
    CYRF_SetTxRxMode(TXRX_OFF);
    return CYRF_ReadRegister(0x10) == 0xA5;  // framing configuration reset value
}

int a7105_presence_check()
{
    A7105_WriteReg(0x00, 0x00);  // software reset
    _usleep(1000);
    A7105_SetTxRxMode(TXRX_OFF);
    const uint8_t value = A7105_ReadReg(0x10);
    A7105_Strobe(A7105_STANDBY);
    return value == 0x9E;
}

int cc2500_presence_check()
{
    CC2500_Strobe(CC2500_SRES);
    _usleep(1000);
    CC2500_SetTxRxMode(TXRX_OFF);
    return CC2500_ReadReg(0x0E) == 0xC4;
}
