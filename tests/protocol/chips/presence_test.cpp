// The chips' resets are the platform's: they answer 1 and touch nothing. The
// presence checks the chips themselves support run against chip models here.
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
    // Declaring the model is enough to put it behind the drivers; there is no separate install
    // step.
    RegisterChip chip;
    cyrf_presence_check();
    // CYRF sets 0x80 to write, so the closing {0x10, 0x00} reads register 0x10. The CC2500 sets
    // 0x80 to read: 0x8E fetches register 0x0E.
    EXPECT_EQ((Frames{{0x9D, 0x01}, {0x8C, 0xC0}, {0x8D, 0x04}, {0x8F, 0x24}, {0x8E, 0x00}, {0x10, 0x00}}),
              frames(0));
    a7105_presence_check();
    EXPECT_EQ((Frames{{0x00, 0x00}, {0x0B, 0x33}, {0x0C, 0x33}, {0x50}, {0xA0}}), frames(1));
    cc2500_presence_check();
    EXPECT_EQ((Frames{{0x30}, {0x02, 0x2F}, {0x00, 0x2F}, {0x8E, 0x00}}), frames(2));
}

TEST_F(PresenceTest, PresentAndMissingChips)
{
    RegisterChip chip;
    chip.regs[0][0x10] = 0xA5;
    chip.regs[1][0x10] = 0x9E;
    chip.regs[2][0x0E] = 0xC4;
    EXPECT_EQ(1, cyrf_presence_check());
    EXPECT_EQ(1, a7105_presence_check());
    EXPECT_EQ(1, cc2500_presence_check());

    // Near misses: the first and third values differ from the accepted ones in a single bit (0xA5
    // and 0xA4, 0xC4 and 0x44), so a loose comparison would show.
    chip.regs[0][0x10] = 0xA4;
    chip.regs[1][0x10] = 0x00;
    chip.regs[2][0x0E] = 0x44;
    EXPECT_EQ(0, cyrf_presence_check());
    EXPECT_EQ(0, a7105_presence_check());
    EXPECT_EQ(0, cc2500_presence_check());

    chip.missing = true;
    EXPECT_EQ(0, cyrf_presence_check());
    EXPECT_EQ(0, a7105_presence_check());
    EXPECT_EQ(0, cc2500_presence_check());
}

TEST_F(PresenceTest, RegisterModelSeesTheDriversWrites)
{
    RegisterChip chip;
    chip.regs[0][0x03] = 0x28;
    // The low three bits take the 6 while 0x28 above them survives; a plain write would leave
    // 0x06.
    CYRF_SetPower(6);
    EXPECT_EQ(0x2E, chip.regs[0][0x03]) << "read-modify-write of the PA field";
}

}  // namespace
