/*
 * Checks the host build's replacements for the transmitter's hardware, clock and file system calls
 * against exact expected results. The tests work on shared globals, chiefly the Transmitter record
 * and the simulated clock, so those that depend on one set it first with an assignment or
 * SIM_Reset. Simulated time moves by SIM_Step, not by waiting. The file system test works in a
 * temporary directory, which it enters before mounting and leaves before deleting.
 */
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "config/tx.h"
#include "platform/host.h"
#include "platform/sim/sim.h"
#include "platform/stubs.h"

namespace {

TEST(TxName, CutsToTheBufferAndToTwelveBytes)
{
    // The name has 11 characters, so a length of 12 just holds it with its terminator, and 5
    // leaves room for four characters.
    struct {
        int len;
        const char *expected;
    } const cases[] = {{20, "KORAX-T5-QS"}, {12, "KORAX-T5-QS"}, {5, "KORA"}, {1, ""}};
    for (const auto &c : cases) {
        char buf[32];
        // The return value points at the terminator, so a caller can append there.
        char *end = TxName(buf, c.len);
        EXPECT_STREQ(c.expected, buf);
        EXPECT_EQ(buf + strlen(c.expected), end);
    }
    char untouched[4] = "abc";
    EXPECT_EQ(untouched, TxName(untouched, 0));
    EXPECT_STREQ("abc", untouched) << "length 0 writes nothing";
}

TEST(McuPins, ParseAndName)
{
    // Success needs a record inside Transmitter.module_enable, so the cases parse into entry 1 and
    // not into a local variable.
    mcu_pin *enable = &Transmitter.module_enable[1];
    // A letter with a decimal number from 0 to 15 gives one bit: B12 is 1 << 12 = 4096. After F or
    // s the digits are a hexadecimal mask of up to 32 bits, so F1f gives 0x1F and nine digits are
    // refused.
    struct {
        const char *text;
        int result;
        uint32_t port;
        uint32_t pin;
    } const cases[] = {
        {"B12", 1, PORT_B, 4096},
        {"a0", 1, PORT_A, 1},
        {"G15", 1, PORT_G, 0x8000},
        {"b16", 0, 0, 0},
        {"None", 1, 0, 0},
        {"NONE", 1, 0, 0},
        {"F1f", 1, PORT_F, 0x1F},
        {"s80000000", 1, PORT_F, 0x80000000u},
        {"F100000000", 0, 0, 0},
        {"H1", 0, 0, 0},
        {"B", 0, 0, 0},
        {"B-1", 0, 0, 0},
        {"B1x", 0, 0, 0},
        {"", 0, 0, 0},
    };
    for (const auto &c : cases) {
        *enable = {0x1234, 0x5678};
        // The record is preset to values that no case expects, so a leftover cannot pass for a
        // parsed result. After a refusal its content is not checked.
        EXPECT_EQ(c.result, MCU_SetPin(enable, c.text)) << c.text;
        if (c.result) {
            EXPECT_EQ(c.port, enable->port) << c.text;
            EXPECT_EQ(c.pin, enable->pin) << c.text;
        }
    }
    // The multi-module's record is filled but reported as a failure.
    mcu_pin *multi = &Transmitter.module_enable[4];
    EXPECT_EQ(0, MCU_SetPin(multi, "A3"));
    EXPECT_EQ(PORT_A, multi->port);
    // A record outside the Transmitter table is answered with 0 too.
    mcu_pin other;
    EXPECT_EQ(0, MCU_SetPin(&other, "A3"));

    char name[8];
    mcu_pin b12 = {PORT_B, 4096};
    EXPECT_STREQ("B12", MCU_GetPinName(name, &b12));
    mcu_pin a0 = {PORT_A, 1};
    EXPECT_STREQ("A0", MCU_GetPinName(name, &a0));
    mcu_pin none = {0, 0};
    EXPECT_STREQ("None", MCU_GetPinName(name, &none));
    // A name exists for a single pin only; mask 3 has two bits set and reads as None.
    mcu_pin two_bits = {PORT_C, 3};
    EXPECT_STREQ("None", MCU_GetPinName(name, &two_bits));
}

TEST(McuModules, InitialPins)
{
    MCU_InitModules();
    EXPECT_EQ(PORT_B, Transmitter.module_enable[0].port);
    EXPECT_EQ(4096u, Transmitter.module_enable[0].pin);
    EXPECT_EQ(0u, Transmitter.module_enable[1].port);
    EXPECT_EQ(1, Transmitter.module_poweramp);
}

TEST(SerialNumber, DefaultAndDerivedFromTxid)
{
    // A txid of 0 selects the fixed default number; any other value tested gives a derived one.
    uint8_t serial[12];
    Transmitter.txid = 0;
    EXPECT_EQ(12, MCU_SerialNumber(serial, 12));
    const uint8_t dflt[12] = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    EXPECT_EQ(0, memcmp(dflt, serial, 12));

    // The same txid always gives the same identifiers; different ones differ;
    // a shorter request is a prefix of the full number.
    std::set<std::string> seen;
    for (uint32_t txid : {1u, 2u, 0x12345678u, 0xFFFFFFFFu}) {
        Transmitter.txid = txid;
        uint8_t a[12], b[12], prefix[6];
        MCU_SerialNumber(a, 12);
        MCU_SerialNumber(b, 12);
        EXPECT_EQ(6, MCU_SerialNumber(prefix, 6));
        EXPECT_EQ(0, memcmp(a, b, 12));
        EXPECT_EQ(0, memcmp(a, prefix, 6));
        seen.insert(std::string(reinterpret_cast<char *>(a), 12));
    }
    // A set drops duplicates, so four entries prove that the four txids gave four different
    // numbers.
    EXPECT_EQ(4u, seen.size());
    uint8_t big[16];
    // A request for more than 12 bytes is cut to 12, and the return value tells how many were
    // written.
    EXPECT_EQ(12, MCU_SerialNumber(big, 16));
    Transmitter.txid = 0;
}

TEST(RealTimeClock, SetValueCountsFromNow)
{
    SIM_Reset(0);
    RTC_Init();
    EXPECT_GT(RTC_GetValue(), 400000000u) << "seconds since 2012";
    RTC_SetValue(0);
    EXPECT_EQ(0u, RTC_GetValue());
    // 3000 steps make 3 seconds, so one step is one millisecond of simulated time.
    for (int i = 0; i < 3000; i++)
        SIM_Step();
    EXPECT_EQ(3u, RTC_GetValue());
}

TEST(FileSystem, MountListAndTruncate)
{
    char saved[PATH_MAX];
    ASSERT_NE(nullptr, getcwd(saved, sizeof(saved)));
    char tmpl[] = "/tmp/tavrolin-fs-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    ASSERT_EQ(0, chdir(tmpl));

    EXPECT_EQ(0, FS_Mount(nullptr, "")) << "no root yet";
    ASSERT_EQ(0, system("mkdir -p filesystem/koraxt5-QS/models && touch "
                        "filesystem/koraxt5-QS/models/a_twenty_char_name.ini"));
    EXPECT_EQ(1, FS_Mount(nullptr, ""));

    EXPECT_EQ(0, FS_OpenDir("nowhere"));
    // Room for 12 characters and the terminator, which is why the long file name comes back as
    // a_twenty_cha.
    char name[13];
    EXPECT_EQ(0, FS_ReadDir(name));
    ASSERT_EQ(1, FS_OpenDir("models"));
    // Directory order is not fixed, so the names are compared as a set.
    std::set<std::string> names;
    while (FS_ReadDir(name))
        names.insert(name);
    FS_CloseDir();
    EXPECT_EQ((std::set<std::string>{".", "..", "a_twenty_cha"}), names);

    FILE *f = fopen("tx.ini", "w+");
    ASSERT_NE(nullptr, f);
    fputs("hello", f);
    // The file is not shortened: the position returns to 0 and the size stays 5, but the first
    // byte now reads as zero.
    fempty(f);
    EXPECT_EQ(0, ftell(f));
    fclose(f);
    struct stat st;
    ASSERT_EQ(0, stat("tx.ini", &st));
    EXPECT_EQ(5, st.st_size);
    f = fopen("tx.ini", "r");
    EXPECT_EQ(0, fgetc(f));
    fclose(f);

    // Go back first, so that the working directory is not the one being removed.
    ASSERT_EQ(0, chdir(saved));
    std::string cleanup = std::string("rm -rf ") + tmpl;
    EXPECT_EQ(0, system(cleanup.c_str()));
}

TEST(FixedStubs, Results)
{
    EXPECT_EQ(7600u, PWR_ReadVoltage());
    EXPECT_EQ(0x12345678u, SPIFlash_ReadID());
    EXPECT_STREQ("", BOOTLOADER_Read(1));
    EXPECT_STREQ("KORAX-T5-QS-Emu", BOOTLOADER_Read(0));
    EXPECT_EQ(254, VIDEO_GetStandard());
    EXPECT_EQ(3, VIDEO_SetStandard(3));
    EXPECT_EQ(9, HID_Write(nullptr, 9));
    EXPECT_EQ(0x5A, PROTOSPI_xfer(0x5A));
    EXPECT_EQ(0, PROTOSPI_read3wire());
    EXPECT_EQ(1, CYRF_Reset() && A7105_Reset() && CC2500_Reset());
    volatile uint16_t pulses[] = {1000, 1500, 2000, 0};
    // This call has no result to compare; it only has to return.
    PPM_Enable(400, pulses);
}

// The runner never waits in real time: a chip's settling time passes at
// once and leaves the virtual clock where it was, so what a run records is
// the same however fast it runs. (A wait in real time would hold this test
// for 71 minutes.)
TEST(MicrosecondSleep, ReturnsAtOnceOnTheRunnerWithoutMovingItsClock)
{
    // A start other than 0 also reveals a sleep that sets the clock back to zero.
    SIM_Reset(5000);
    _usleep(UINT32_MAX);
    EXPECT_EQ(5000u, HOST_Millis());
}

}  // namespace
