// The chips' resets are the platform's: they answer 1 and touch nothing. The
// presence checks the chips themselves support run against the air's chip
// models here.
#include "platform/stubs.h"
#include "protocol/chips/a7105.h"
#include "protocol/chips/cc2500.h"
#include "protocol/chips/cyrf6936.h"
#include "tests/protocol/chips/chip_fixture.h"

namespace {

class PresenceTest : public ChipTest {
protected:
    // Takes the traffic of all chip selects together, where frames(n) looks at one chip.
    std::vector<SimSpiFrame> all_frames() { return SIM_TakeSpiFrames(); }
};

TEST_F(PresenceTest, PlatformResetsAnswerOneWithoutTraffic)
{
    EXPECT_EQ(1, CYRF_Reset());
    EXPECT_EQ(1, A7105_Reset());
    EXPECT_EQ(1, CC2500_Reset());
    EXPECT_TRUE(all_frames().empty());
}

TEST_F(PresenceTest, ChecksAreFramedExactly)
{
    cyrf_presence_check();
    EXPECT_EQ((Frames{{0x9D, 0x01}, {0x8C, 0xC0}, {0x8D, 0x04}, {0x8F, 0x24}, {0x8E, 0x00}, {0x10, 0x00}}),
              frames(0));
    a7105_presence_check();
    EXPECT_EQ((Frames{{0x00, 0x00}, {0x0B, 0x33}, {0x0C, 0x33}, {0x50}, {0xA0}}), frames(1));
    cc2500_presence_check();
    EXPECT_EQ((Frames{{0x30}, {0x02, 0x2F}, {0x00, 0x2F}, {0x8E, 0x00}}), frames(2));
}

// A chip that reads back another value than its reset value in the register
// the check reads, or none at all (nothing drives the data line: 0xFF).
TestChip chip_reading(uint8_t cyrf, uint8_t a7105, uint8_t cc2500)
{
    TestChip chip;
    chip.answer = [=](int module, unsigned pos, uint8_t cmd, uint8_t, uint8_t model) -> uint8_t {
        if (pos == 1 && module == 0 && cmd == 0x10)
            return cyrf;
        if (pos == 1 && module == 2 && cmd == 0x8E)
            return cc2500;
        return model;
    };
    chip.answer3wire = [=](int module, unsigned, uint8_t cmd, uint8_t model) -> uint8_t {
        return module == 1 && cmd == 0x50 ? a7105 : model;
    };
    return chip;
}

TEST_F(PresenceTest, PresentAndMissingChips)
{
    // The chips as they come out of their resets.
    EXPECT_EQ(1, cyrf_presence_check());
    EXPECT_EQ(1, a7105_presence_check());
    EXPECT_EQ(1, cc2500_presence_check());

    for (uint8_t wrong : {0x00, 0x44, 0xA4, 0xFF}) {
        SCOPED_TRACE(static_cast<int>(wrong));
        TestChip chip = chip_reading(wrong, wrong, wrong);
        chip.install();
        EXPECT_EQ(0, cyrf_presence_check());
        EXPECT_EQ(0, a7105_presence_check());
        EXPECT_EQ(0, cc2500_presence_check());
        TestChip::uninstall();
    }
}

TEST_F(PresenceTest, TheChipHoldsWhatTheDriverWrites)
{
    CYRF_WriteRegister(0x03, 0x28);
    CYRF_SetPower(6);
    EXPECT_EQ(0x2E, CYRF_ReadRegister(0x03)) << "read-modify-write of the PA field";
}

}  // namespace
