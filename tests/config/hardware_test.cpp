/*
 * Feeds hardware.ini text to the loader and checks which fields of the global Transmitter change.
 * load_hardware puts the record back to a known start before each parse, so table cases stay
 * independent. The last test goes through CONFIG_LoadTx instead, which takes in hardware.ini along
 * with tx.ini, and then checks that a save keeps hardware settings out of tx.ini. A FixtureDir has
 * to exist before a load, as the files are written under relative names.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "config/hardware.h"
#include "config/tx.h"
#include "config/tx_file.h"
#include "platform/emu.h"
#include "platform/stubs.h"
#include "tests/support/fixture_dir.h"

namespace {

// Reads `text` as hardware.ini over the defaults CONFIG_LoadTx sets first.
int load_hardware(const std::string &text)
{
    // Cleared first because the record is global: a value parsed by the previous case could
    // otherwise pass for this one's.
    memset(&Transmitter, 0, sizeof(Transmitter));
    CHAN_SetSwitchCfg("");
    MCU_InitModules();
    FixtureDir::write("hardware.ini", text);
    return CONFIG_LoadHardware();
}

// Pin numbers become single-bit masks: A13 gives 1 << 13 = 0x2000, while A16 is refused with
// result 2 and leaves port 0. A result of 2 does not mean nothing was stored: F1f expects 2 and
// still a pin of 0x1F.
TEST(Hardware, LinesToRecords)
{
    FixtureDir dir;
    struct {
        const char *text;
        int result;
        void (*check)();
    } const cases[] = {
        {"txid=1a2b\n", 0, [] { EXPECT_EQ(0x1A2Bu, Transmitter.txid); }},
        {"TXID = 0xDEADBEEF\nother=1\n", 0, [] { EXPECT_EQ(0xDEADBEEFu, Transmitter.txid); }},
        {"extra-switches=3x2\n", 0, [] { EXPECT_EQ(0u, Transmitter.ignore_src); }},
        {"[modules]\nenable-a7105=A13\n", 0,
         [] {
             EXPECT_EQ(PORT_A, Transmitter.module_enable[1].port);
             EXPECT_EQ(0x2000u, Transmitter.module_enable[1].pin);
         }},
        {"[modules]\nenable-a7105=A16\n", 2, [] { EXPECT_EQ(0u, Transmitter.module_enable[1].port); }},
        {"[Modules]\nHAS_PA-CC2500=1\nhas_pa-CYRF6936=0\n", 0,
         [] { EXPECT_EQ(0x04, Transmitter.module_poweramp); }},
        {"[modules]\nconfig-NRF24L01=0x1F\n", 0, [] { EXPECT_EQ(31, Transmitter.module_config[3]); }},
        {"[modules]\nenable-xyz=A1\n", 2, [] {}},
        {"[modules]\nforce=0\n", 0, [] { EXPECT_EQ(0, Transmitter.extra_hardware); }},
        {"[modules]\nforce=1\n", 0, [] { EXPECT_EQ(FORCE_MODULES, Transmitter.extra_hardware); }},
        {"[modules]\nenable-multimod=F1f\n", 2, [] { EXPECT_EQ(0x1Fu, Transmitter.module_enable[4].pin); }},
        {"[modules]\nfoobar-cc2500=1\n", 2, [] {}},
        // Keys too short for a module name: the value after the key must
        // not be taken for one.
        {"[modules]\nhas_pa=cyrf6936\n", 2, [] { EXPECT_EQ(0x01, Transmitter.module_poweramp); }},
        {"[modules]\nenable\nenable-=A1\n", 2, [] {}},
        {"[radio]\ntxid=5\n", 2, [] { EXPECT_EQ(0u, Transmitter.txid); }},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.result, load_hardware(c.text)) << c.text;
        c.check();
    }
}

TEST(Hardware, ShippedFileEnablesEveryChip)
{
    std::string shipped = FixtureDir::read(FixtureDir::shipped("hardware.ini"));
    ASSERT_FALSE(shipped.empty());
    FixtureDir dir;
    EXPECT_EQ(0, load_hardware(shipped));
    for (int m = 0; m < 4; m++)
        EXPECT_NE(0u, Transmitter.module_enable[m].port) << "module " << m;
    // Slot 4 is the one enable-multimod fills in the table above; the shipped text leaves it off.
    EXPECT_EQ(0u, Transmitter.module_enable[4].port);
}

TEST(Hardware, LoadedAsPartOfTheSettingsAndNeverWritten)
{
    FixtureDir dir;
    FixtureDir::write("hardware.ini", "txid=77\n[modules]\nenable-cc2500=C3\n");
    FixtureDir::write("tx.ini", "brightness=4\n");
    CONFIG_LoadTx();
    // The id is read as hex even without a 0x prefix, so 77 means 0x77, which is 119.
    EXPECT_EQ(0x77u, Transmitter.txid);
    EXPECT_EQ(PORT_C, Transmitter.module_enable[2].port);
    EXPECT_EQ(4, Transmitter.brightness);
    // Makes the record differ from the file so that a save is due; without a write, the searches
    // below would pass on the text put there above.
    Transmitter.brightness = 5;
    ASSERT_TRUE(CONFIG_SaveTxIfNeeded());
    std::string written = FixtureDir::read("tx.ini");
    EXPECT_EQ(std::string::npos, written.find("txid"));
    EXPECT_EQ(std::string::npos, written.find("module"));
}

}  // namespace
