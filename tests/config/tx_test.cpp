/*
 * Loads and saves the transmitter settings through real tx.ini files and checks the text on disk
 * against the global Transmitter. Each test works in a directory of its own, calls CONFIG_LoadTx,
 * and then looks at the fields, the rewritten file or the stick inputs that follow from the mode.
 * Transmitter outlives a single test, so each one has to load before it checks or saves.
 */
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "config/tx.h"
#include "config/tx_file.h"
#include "engine/inputs.h"
#include "platform/clock.h"
#include "platform/emu_state.h"
#include "platform/stubs.h"
#include "tests/support/fixture_dir.h"

namespace {

// The comparison is byte for byte, so key order, section order, the indentation under the
// calibrate sections and the spelling celcius all count. brightness=7 is the one value that is not
// a default: a file without that key loads as 5, and the test sets 7 to have something to save.
constexpr char DEFAULT_TX_INI[] =
    "current_model=1\n"
    "language=0\n"
    "music_shutdown=0\n"
    "mode=2\n"
    "brightness=7\n"
    "contrast=5\n"
    "volume=10\n"
    "vibration=0\n"
    "power_alarm=0\n"
    "batt_alarm=6600\n"
    "batt_critical=3900\n"
    "batt_warning_interval=30\n"
    "splash_delay=35\n"
    "[calibrate1]\n  max=0\n  min=0\n  zero=0\n"
    "[calibrate2]\n  max=0\n  min=0\n  zero=0\n"
    "[calibrate3]\n  max=0\n  min=0\n  zero=0\n"
    "[calibrate4]\n  max=0\n  min=0\n  zero=0\n"
    "[calibrate5]\n  max=0\n  min=0\n  zero=0\n"
    "[autodimmer]\n"
    "timer=20000\n"
    "dimvalue=0\n"
    "[countdowntimersettings]\n"
    "prealerttime=30000\n"
    "prealertinterval=10000\n"
    "timeupinterval=10000\n"
    "[telemetry]\n"
    "temp=celcius\n"
    "length=meters\n";

// Every value differs from its default.
constexpr char CHANGED_TX_INI[] =
    "current_model=12\n"
    "language=3\n"
    "music_shutdown=1\n"
    "mode=4\n"
    "brightness=9\n"
    "contrast=2\n"
    "volume=0\n"
    "vibration=1\n"
    "power_alarm=10\n"
    "batt_alarm=6000\n"
    "batt_critical=3500\n"
    "batt_warning_interval=60\n"
    "splash_delay=0\n"
    "[calibrate1]\n  max=4000\n  min=100\n  zero=2048\n"
    "[calibrate2]\n  max=1\n  min=2\n  zero=3\n"
    "[calibrate3]\n  max=65535\n  min=0\n  zero=7\n"
    "[calibrate4]\n  max=4\n  min=5\n  zero=6\n"
    "[calibrate5]\n  max=9\n  min=8\n  zero=7\n"
    "[autodimmer]\n"
    "timer=4294967295\n"
    "dimvalue=3\n"
    "[countdowntimersettings]\n"
    "prealerttime=0\n"
    "prealertinterval=500\n"
    "timeupinterval=65535\n"
    "[telemetry]\n"
    "temp=farenheit\n"
    "length=feet\n";

class TxTest : public ::testing::Test {
protected:
    FixtureDir dir;
};

TEST_F(TxTest, DefaultsAndTheExactWrittenText)
{
    CONFIG_LoadTx();
    EXPECT_EQ(PORT_B, Transmitter.module_enable[0].port);
    // 0x3F00000 is 0x3F shifted left by 20, so bits 20 to 25 are set.
    EXPECT_EQ(0x3F00000u, Transmitter.ignore_src) << "no extra switches";
    EXPECT_TRUE(CONFIG_SaveTxIfNeeded());
    EXPECT_FALSE(FixtureDir::exists("tx.ini")) << "nothing changed, nothing written";

    Transmitter.brightness = 7;
    EXPECT_TRUE(CONFIG_SaveTxIfNeeded());
    EXPECT_EQ(DEFAULT_TX_INI, FixtureDir::read("tx.ini"));
    EXPECT_EQ("tx.ini ", dir.listing()) << "no temporary file left";
}

TEST_F(TxTest, WritingReproducesEveryKeyRead)
{
    FixtureDir::write("tx.ini", CHANGED_TX_INI);
    CONFIG_LoadTx();
    EXPECT_EQ(12, Transmitter.current_model);
    EXPECT_EQ(MODE_4, Transmitter.mode);
    EXPECT_EQ(2048, Transmitter.calibration[0].zero);
    EXPECT_EQ(0xFFFFFFFFu, Transmitter.auto_dimmer.timer);
    EXPECT_EQ(TELEMUNIT_FAREN | TELEMUNIT_FEET, Transmitter.telem);
    // Emptying the file makes the expected text come from Transmitter alone. Nothing has changed
    // since the load, so this has to be CONFIG_WriteTx; CONFIG_SaveTxIfNeeded would write nothing.
    FixtureDir::write("tx.ini", "");
    EXPECT_TRUE(CONFIG_WriteTx());
    EXPECT_EQ(CHANGED_TX_INI, FixtureDir::read("tx.ini"));
}

TEST_F(TxTest, ReadingOddLines)
{
    FixtureDir::write("tx.ini",
                      "\xEF\xBB\xBF"
                      "bogus=1\n"
                      "MODE=7\n"
                      "batt_alarm=70000\n"
                      "volume=12abc\n"
                      "contrast=x\n"
                      "[calibrate0]\nmax=11\n"
                      "[calibrate7]\nmax=12\nwhatever=1\n"
                      "[calibrate]\nmax=13\n"
                      "[Calibrate3]\nZero=2048\nmiddle=5\n"
                      "[calibrate257]\nmin=14\n"
                      "[autodimmer]\ntimer=-1\nbrightness=3\n"
                      "[telemetry]\ntemp=FaRenHeit\nlength=metres\n"
                      "[other]\nmode=1\n");
    CONFIG_LoadTx();
    EXPECT_EQ(7, Transmitter.mode) << "kept as read";
    // 70000 - 65536 leaves 4464.
    EXPECT_EQ(70000 & 0xFFFF, Transmitter.batt_alarm) << "cut to the field";
    EXPECT_EQ(12, Transmitter.volume);
    EXPECT_EQ(0, Transmitter.contrast);
    EXPECT_EQ(5, Transmitter.brightness);
    EXPECT_EQ(2048, Transmitter.calibration[2].zero);
    EXPECT_EQ(14, Transmitter.calibration[0].min) << "257 cut to 8 bits is entry 1";
    // Sections calibrate0 and calibrate, without a usable number, must not fall on the first
    // entry, or 11 or 13 would stand here.
    EXPECT_EQ(0, Transmitter.calibration[0].max);
    EXPECT_EQ(0xFFFFFFFFu, Transmitter.auto_dimmer.timer);
    EXPECT_EQ(TELEMUNIT_FAREN, Transmitter.telem);

    // Loading over the previous result also shows that a load starts from the defaults, since the
    // Fahrenheit flag set above has to be gone.
    FixtureDir::write("tx.ini", "[telemetry]\ntemp=fahrenheit\n");
    CONFIG_LoadTx();
    EXPECT_EQ(0, Transmitter.telem) << "only the stored spelling means Fahrenheit";
}

TEST_F(TxTest, SavesOnlyChangesAndRetriesAfterAFailure)
{
    // A file in a form of its own stays untouched while nothing changes.
    const char *own_form = "; my settings\nbrightness = 6\n";
    FixtureDir::write("tx.ini", own_form);
    CONFIG_LoadTx();
    EXPECT_TRUE(CONFIG_SaveTxIfNeeded());
    // A value changed and put back is no change, so the decision rests on comparing contents and
    // not on a mark set by an assignment.
    Transmitter.brightness = 3;
    Transmitter.brightness = 6;
    EXPECT_TRUE(CONFIG_SaveTxIfNeeded());
    EXPECT_EQ(own_form, FixtureDir::read("tx.ini"));

    // The target cannot be replaced: the failure is reported, nothing is
    // left behind, and the next save point writes.
    Transmitter.brightness = 2;
    // The old file moves aside and a directory takes its name, which a plain file cannot replace.
    ASSERT_EQ(0, rename("tx.ini", "kept"));
    ASSERT_EQ(0, mkdir("tx.ini", 0755));
    EXPECT_FALSE(CONFIG_SaveTxIfNeeded());
    EXPECT_EQ("kept tx.ini ", dir.listing());
    ASSERT_EQ(0, rmdir("tx.ini"));
    // Transmitter is the same as in the failed call, so a failure must not count the values as
    // saved.
    EXPECT_TRUE(CONFIG_SaveTxIfNeeded());
    EXPECT_NE(std::string::npos, FixtureDir::read("tx.ini").find("\nbrightness=2\n"));
}

TEST_F(TxTest, StickModePlacesTheSticksAtStartUp)
{
    // A mode outside 1..4 is kept as read but used as mode 2: the left
    // stick's vertical axis is the throttle, which the mixer reads.
    struct {
        const char *mode;
        int stored;
        // At rest, -10000 marks the axis that holds the throttle, and the other three sit at 0.
        // Modes 1 and 3 put it on RIGHT_V, modes 2 and 4 on LEFT_V.
        int32_t rest[4];  // RIGHT_H, LEFT_V, RIGHT_V, LEFT_H
        unsigned throttle_input;
    } const cases[] = {
        {"1", 1, {0, 0, -10000, 0}, INP_THROTTLE},   {"2", 2, {0, -10000, 0, 0}, INP_ELEVATOR},
        {"3", 3, {0, 0, -10000, 0}, INP_THROTTLE},   {"4", 4, {0, -10000, 0, 0}, INP_ELEVATOR},
        {"7", 7, {0, -10000, 0, 0}, INP_ELEVATOR},   {"0", 0, {0, -10000, 0, 0}, INP_ELEVATOR},
        {"5", 5, {0, -10000, 0, 0}, INP_ELEVATOR},   {"-1", -1, {0, -10000, 0, 0}, INP_ELEVATOR},
        {"abc", 0, {0, -10000, 0, 0}, INP_ELEVATOR},
    };
    for (const auto &c : cases) {
        FixtureDir::write("tx.ini", std::string("mode=") + c.mode + "\n");
        LCD_Init();
        CONFIG_LoadTx();
        CLOCK_ResetWatchdog();
        EXPECT_EQ(c.stored, Transmitter.mode) << "mode " << c.mode;
        // The inputs are numbered from 1 in the order of rest, hence i + 1.
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(c.rest[i], CHAN_ReadInput(i + 1)) << "mode " << c.mode << " " << tx_stick_names[i];
        EXPECT_EQ(c.throttle_input, MIXER_MapChannel(INP_THROTTLE)) << "mode " << c.mode;
    }
}

}  // namespace
