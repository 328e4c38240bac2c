// The C library's own strlcpy declaration (newer glibc): ours must be
// compatible with it when both are seen in one translation unit.
#include <cstddef>
// Stands before the project headers on purpose: a later declaration of strlcpy with other linkage
// or another exception specification then stops the build.
extern "C" size_t strlcpy(char *__restrict dst, const char *__restrict src, size_t n) noexcept
    __attribute__((__nonnull__(1, 2)));

#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "config/model_file.h"
#include "config/tx.h"
#include "config/tx_file.h"
#include "engine/battery.h"
#include "engine/misc.h"
#include "pages/pages.h"
#include "platform/clock.h"
#include "platform/emu_state.h"
#include "platform/sim/sim.h"
#include "platform/stubs.h"
#include "tests/support/fixture_dir.h"

namespace {

// Bit mask tested in gui.buttons; press_enter sets it and release_enter clears it.
constexpr uint32_t ENTER = 1u << 12;

TEST(Crc, KnownValues)
{
    EXPECT_EQ(0x352441C2u, Crc("abc", 3));
    // 0xCBF43926 is the standard check value of CRC-32 for these nine digits.
    EXPECT_EQ(0xCBF43926u, Crc("123456789", 9));
    EXPECT_EQ(0u, Crc("", 0));
}

TEST(Random, LfsrSequences)
{
    // From the initial shared seed; a caller's own state word does not
    // disturb the shared sequence.
    EXPECT_EQ(0x9DBF054Au, update_lfsr(0xB2C54A2Fu, 0));
    EXPECT_EQ(0x8A95BF05u, update_lfsr(0x9DBF054Au, 0));
    uint32_t own = 0;
    // This draw advances the shared state and returns it, so the later shared draws can be
    // predicted from it with update_lfsr.
    uint32_t shared = rand32();
    rand32_r(&own, 0x12);
    // The second argument is mixed into the step. The new state is both the return value and what
    // is stored back in own.
    EXPECT_EQ(0x7D0EE382u, rand32_r(&own, 0x34));
    EXPECT_EQ(0x7D0EE382u, own);
    EXPECT_EQ(update_lfsr(shared, 0), rand32());
    // A null state pointer selects the shared word, so this is the second step after `shared`,
    // following the rand32() above.
    EXPECT_EQ(update_lfsr(update_lfsr(shared, 0), 0), rand32_r(nullptr, 0));
}

TEST(Utf8, DecodesAndStopsAtTheEnd)
{
    struct {
        const char *text;
        uint32_t code;
        int advance;  // 0: invalid
    } const cases[] = {
        {"A", 0x41, 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xF8\x88\x80\x80\x80", 0x200000, 5},
        {"\xFC\x84\x80\x80\x80\x80", 0x4000000, 6},
        {"\xC3\x29", 0xE9, 2},  // continuation bytes are not checked
        {"\x80", 0, 0},
        {"\xFE", 0, 0},
        {"\xFF", 0, 0},
        {"\xC3", 0, 0},  // cut short by the end of the string
        {"\xE2\x82", 0, 0},
        {"\xFC\x84\x80\x80\x80", 0, 0},
    };
    for (const auto &c : cases) {
        // A marker value: after a failed decode it must still be there, since the decoder leaves
        // the output alone when it returns null.
        uint32_t code = 0x12345;
        const char *next = utf8_to_u32(c.text, &code);
        if (c.advance) {
            EXPECT_EQ(c.text + c.advance, next) << c.text;
            EXPECT_EQ(c.code, code) << c.text;
        } else {
            EXPECT_EQ(nullptr, next) << c.text;
            EXPECT_EQ(0x12345u, code) << c.text;
        }
    }
}

TEST(Strings, BoundedCopies)
{
    char buf[13];
    memset(buf, 'z', sizeof(buf));
    // Returns the full source length, 20, not the 12 characters that fit beside the terminator; a
    // result of sizeof(buf) or more tells the caller the text was cut.
    EXPECT_EQ(20u, strlcpy(buf, "ABCDEFGHIJKLMNOPQRST", sizeof(buf)));
    EXPECT_STREQ("ABCDEFGHIJKL", buf);
    EXPECT_EQ(3u, strlcpy(buf, "abc", sizeof(buf)));
    EXPECT_STREQ("abc", buf);
    EXPECT_EQ(5u, strlcpy(buf, "hello", 0));
    EXPECT_STREQ("abc", buf) << "size 0 writes nothing";

    std::string long_text(500, 'x');
    EXPECT_EQ(tempstring, tempstring_cpy(long_text.c_str()));
    EXPECT_EQ(399u, strlen(tempstring));
}

// The whole text must be a number that fits an int, with leading blanks and a sign allowed.
// Failure gives 0, so a caller cannot tell it from a real "0".
TEST(Strings, ExactAtoi)
{
    struct {
        const char *text;
        int value;
    } const cases[] = {
        {"12", 12},
        {"12a", 0},
        {"12 ", 0},
        {"  -7", -7},
        {"+3", 3},
        {"", 0},
        {"-", 0},
        {"x1", 0},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", 0},
        {"-2147483649", 0},
        {"99999999999999999999999", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.value, exact_atoi(c.text)) << c.text;
}

TEST(Files, Exists)
{
    FixtureDir dir;
    FixtureDir::write("here.ini", "");
    // An empty file counts as existing.
    EXPECT_EQ(1, fexists("here.ini"));
    EXPECT_EQ(0, fexists("gone.ini"));
}

// Enter pressed (and later released) from the emulated interrupt, as a key
// arrives while the firmware waits.
uint16_t press_enter()
{
    gui.buttons |= ENTER;
    // Stopping the timer here makes the callback a one-shot, so the button changes once per
    // CLOCK_StartTimer.
    CLOCK_StopTimer();
    return 0;
}

uint16_t release_enter()
{
    gui.buttons &= ~ENTER;
    CLOCK_StopTimer();
    return 0;
}

// Virtual time starts at 0 with a healthy battery. The fixture object, and with it the FixtureDir,
// is made anew for every test before SetUp runs.
class WaitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SIM_Reset(0);
        EMU_Reset();
        CLOCK_Init();
        EMU_SetBatteryVoltage(7600);
        // As at power-on: nothing saved yet, whatever an earlier test saved.
        CONFIG_ClearModelSaved();
    }
    void TearDown() override { EMU_Reset(); }
    FixtureDir dir;
};

TEST_F(WaitTest, WaitsSleepUntilEnterChanges)
{
    CLOCK_StartTimer(300, press_enter);
    wait_press();
    EXPECT_GE(SIM_Elapsed(), 300u);
    EXPECT_LE(SIM_Elapsed(), 400u) << "polls at least every 100 ms";
    // No timer is running now, so a wait for a new press instead of the held state would have
    // nothing to end it.
    wait_press();  // already held: returns at once
    EXPECT_LE(SIM_Elapsed(), 400u);

    // The clock runs on from the first half, so the bounds below are relative to this moment.
    uint32_t start = SIM_Elapsed();
    CLOCK_StartTimer(500, release_enter);
    wait_release();
    EXPECT_GE(SIM_Elapsed(), start + 500);
    EXPECT_LE(SIM_Elapsed(), start + 600);
}

TEST_F(WaitTest, PowerKeySavesAndPowersOff)
{
    ASSERT_EQ(0, mkdir("models", 0755));
    CONFIG_LoadTx();
    Transmitter.brightness = 9;
    // Set before the wait starts: Enter is never pressed here, so the power key is what ends the
    // loop.
    gui.powerdown = 1;
    try {
        wait_press();
        // Reached when wait_press returns normally. SimExit stands for the end of the program and
        // carries its exit status.
        FAIL() << "the power key must power off";
    } catch (const SimExit &e) {
        EXPECT_EQ(0, e.status);
    }
    EXPECT_NE(std::string::npos, FixtureDir::read("tx.ini").find("brightness=9\n"));
}

// The model cannot be saved (no models folder): the power-off says so in
// its exit status; tx.ini is saved all the same.
TEST_F(WaitTest, PowerKeyWithAFailedSaveEndsWithItsStatus)
{
    CONFIG_LoadTx();
    Transmitter.brightness = 9;
    gui.powerdown = 1;
    try {
        wait_press();
        FAIL() << "the power key must power off";
    } catch (const SimExit &e) {
        EXPECT_EQ(PWR_EXIT_SAVE_FAILED, e.status);
    }
    EXPECT_NE(std::string::npos, FixtureDir::read("tx.ini").find("brightness=9\n"));
}

TEST_F(WaitTest, PowerKeyAfterCriticalBatterySavesNothingMore)
{
    CONFIG_LoadTx();
    Transmitter.brightness = 8;
    EMU_SetBatteryVoltage(3000);
    // The critical voltage makes this check save tx.ini at once, with brightness 8, before any
    // power key.
    BATTERY_Check();
    ASSERT_NE(std::string::npos, FixtureDir::read("tx.ini").find("brightness=8\n"));
    // Changed after that save; finding 8 in the file at the end shows that the power-off did not
    // write again.
    Transmitter.brightness = 2;
    gui.powerdown = 1;
    EXPECT_THROW(wait_release(), SimExit);
    EXPECT_NE(std::string::npos, FixtureDir::read("tx.ini").find("brightness=8\n"));
    // Back to the voltage of SetUp and checked once more, so a critical reading is not the last
    // one seen before the next test.
    EMU_SetBatteryVoltage(7600);
    BATTERY_Check();
}

TEST_F(WaitTest, UsbModeEndsWithThePowerKey)
{
    // The key arrives from the timer while USB_Connect is already waiting; the exception is the
    // way out of that call.
    CLOCK_StartTimer(250, [] {
        gui.powerdown = 1;
        CLOCK_StopTimer();
        return uint16_t(0);
    });
    EXPECT_THROW(USB_Connect(), SimExit);
    EXPECT_GE(SIM_Elapsed(), 250u);
}

}  // namespace
