/*
 * Checks how telemetry values are read, formatted, named and limited in the DOVE, DSM and FrSky
 * layouts, largely by walking tables of cases. The same id means something else in another layout,
 * so a table row selects its layout with TELEMETRY_SetType before it asks for a result. Other
 * tests cover the GPS fields, the layout bits, the update bits and the reset command sent to the
 * protocol. All of them work on the global records, which the fixture clears before a test and
 * restores after it.
 */
#include "telemetry/telemetry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "config/model.h"
#include "config/tx.h"
#include "platform/sim/sound_capture.h"
#include "platform/sound.h"
#include "protocol/protocol.h"
#include "tests/support/saved_records.h"

namespace {

class TelemetryTest : public ::testing::Test {
protected:
    // Clearing Telemetry also clears its layout bits, so a test that selects no layout runs as
    // DOVE. Clearing telem selects metric units.
    void SetUp() override
    {
        memset(&Telemetry, 0, sizeof(Telemetry));
        Transmitter.telem = 0;
    }

    // Copied when the fixture is constructed, before SetUp changes anything, and put back when it
    // is destroyed. GoogleTest makes a new fixture for each test, so changes do not carry over.
    SavedRecords saved_;
};

constexpr uint8_t METRIC = 0;
// Temperature and length have a unit bit each; this sets both, and METRIC leaves both clear.
constexpr uint8_t IMPERIAL = TELEMUNIT_FAREN | TELEMUNIT_FEET;

// One raw value and the text it must give. DOVE temperature 45 is 45 - 20 = 25C, or 25 * 9 / 5 +
// 32 = 77F, but raw 0 shows as 0 in both units. DSM volts count hundredths and are cut, not
// rounded, to four characters: 1234 gives 12.3V and 12345 gives 123V. Latitude counts thousandths
// of an arc second: 33865143 is 9 * 3600 + 24 * 60 + 25.143 seconds, and the minus sign makes it
// S. The INT32_MIN rows cover the one value whose magnitude does not fit in int32_t.
struct FormatCase {
    int layout;
    uint8_t units;
    unsigned id;
    int32_t value;
    const char *text;
};

// Text of raw values by layout and unit system.
constexpr FormatCase format_cases[] = {
    // DOVE: volts with one decimal, temperatures offset by 20, RPM.
    {TELEM_DOVE, METRIC, 1, 123, "12.3V"},
    {TELEM_DOVE, METRIC, 1, 5, "0.5V"},
    {TELEM_DOVE, METRIC, 1, 0, "0V"},
    {TELEM_DOVE, METRIC, 3, -5, "-0.5V"},
    {TELEM_DOVE, METRIC, 3, 999, "99.9V"},
    {TELEM_DOVE, METRIC, 4, 45, "25C"},
    {TELEM_DOVE, IMPERIAL, 4, 45, "77F"},
    {TELEM_DOVE, METRIC, 4, 0, "0C"},
    {TELEM_DOVE, IMPERIAL, 4, 0, "0F"},
    {TELEM_DOVE, METRIC, 7, 10, "-10C"},
    {TELEM_DOVE, IMPERIAL, 7, 10, "14F"},
    {TELEM_DOVE, METRIC, 9, 30600, "30600"},
    {TELEM_DOVE, METRIC, 12, 123, ""},
    // DSM: the four-character cut, lengths, amps, g.
    {TELEM_DSM, METRIC, 8, 1234, "12.3V"},
    {TELEM_DSM, METRIC, 8, 512, "5.12V"},
    {TELEM_DSM, METRIC, 8, 6000, "60.0V"},
    {TELEM_DSM, METRIC, 7, 5, "0.05V"},
    {TELEM_DSM, METRIC, 7, 12345, "123V"},
    {TELEM_DSM, METRIC, 13, 1234, "123m"},
    {TELEM_DSM, METRIC, 13, 12345, "1234m"},
    {TELEM_DSM, METRIC, 14, -15, "-1.5m"},
    {TELEM_DSM, IMPERIAL, 13, 100, "32.8'"},
    {TELEM_DSM, IMPERIAL, 22, 0, "0'"},
    {TELEM_DSM, IMPERIAL, 28, -10, "-3.2'"},
    {TELEM_DSM, METRIC, 10, 25, "25C"},
    {TELEM_DSM, IMPERIAL, 10, 25, "77F"},
    {TELEM_DSM, IMPERIAL, 10, -40, "-40F"},
    {TELEM_DSM, IMPERIAL, 10, 538, "1000F"},
    {TELEM_DSM, METRIC, 11, 100, "19.6A"},
    {TELEM_DSM, METRIC, 11, -762, "-149A"},
    {TELEM_DSM, METRIC, 11, INT32_MIN, "-422605454A"},
    {TELEM_DSM, METRIC, 15, -4000, "-40.0g"},
    {TELEM_DSM, METRIC, 21, 150, "1.50g"},
    {TELEM_DSM, METRIC, 9, 65500, "65500"},
    {TELEM_DSM, METRIC, 1, 12, "12"},
    {TELEM_DSM, METRIC, 5, INT32_MIN, "-2147483648"},
    // FrSky.
    {TELEM_FRSKY, METRIC, 1, 45, "45d"},
    {TELEM_FRSKY, METRIC, 2, 1326, "13.2V"},
    {TELEM_FRSKY, METRIC, 3, 512, "5.12V"},
    {TELEM_FRSKY, METRIC, 4, 127, "127"},
    {TELEM_FRSKY, METRIC, 5, -70, "-70d"},
    {TELEM_FRSKY, METRIC, 7, 5, ""},
    // GPS, the same in every layout.
    {TELEM_DSM, METRIC, 29, -33865143, "S   9\xc2\xb0 24' 25.143\""},
    {TELEM_DOVE, METRIC, 29, 0, "N   0\xc2\xb0 00' 00.000\""},
    {TELEM_FRSKY, METRIC, 29, INT32_MIN, "S 596\xc2\xb0 31' 23.648\""},
    {TELEM_DSM, METRIC, 30, 648000000, "E 180\xc2\xb0 00' 00.000\""},
    {TELEM_DSM, METRIC, 30, -1, "W   0\xc2\xb0 00' 00.001\""},
    {TELEM_DSM, METRIC, 31, 1234567, " 1234.567m"},
    {TELEM_DSM, METRIC, 31, -500, "-0.500m"},
    {TELEM_DSM, IMPERIAL, 31, 1000, " 3.280ft"},
    {TELEM_DSM, IMPERIAL, 31, INT32_MIN, "-7043746.365ft"},
    {TELEM_DSM, METRIC, 32, 1000, "3.600km/h"},
    {TELEM_DSM, IMPERIAL, 32, 1000, "2.237mph"},
    {TELEM_DSM, METRIC, 32, -1000, "-3.600km/h"},
    {TELEM_DSM, METRIC, 32, INT32_MAX, "7730941.129km/h"},
    {TELEM_DSM, METRIC, 33, 56 | 34 << 6 | 12 << 12 | 7 << 17 | 3 << 22 | 24 << 26, "12:34:56 2024-03-07"},
    {TELEM_DSM, METRIC, 33, 0 | 5 << 6 | 9 << 12 | 31 << 17 | 12 << 22 | 1 << 26, " 9:05:00 2001-12-31"},
    {TELEM_DSM, METRIC, 34, 123, "12.3"},
    {TELEM_DSM, METRIC, 34, 3599, "359"},
    {TELEM_DSM, METRIC, 35, 7, "7"},
};

// The value goes straight to the formatter without passing through a telemetry slot, so the rules
// for reading slots play no part here. The packed time of id 33 holds seconds from bit 0, minutes
// from 6, hours from 12, day from 17, month from 22 and years since 2000 from 26.
TEST_F(TelemetryTest, FormatsValuesPerLayoutAndUnits)
{
    for (const FormatCase &c : format_cases) {
        TELEMETRY_SetType(c.layout);
        Transmitter.telem = c.units;
        char buf[TELEM_STR_LEN];
        // The units are cast to int in the message because a uint8_t would be printed as a
        // character.
        EXPECT_STREQ(TELEMETRY_GetValueStrByValue(buf, c.id, c.value), c.text)
            << "layout " << c.layout << " units " << int(c.units) << " id " << c.id << " value " << c.value;
    }
}

TEST_F(TelemetryTest, IdsWithoutDisplayGiveAConstantEmptyText)
{
    char buf[TELEM_STR_LEN];
    // The filler shows whether the formatter writes to the buffer at all.
    memset(buf, 'x', sizeof(buf));
    TELEMETRY_SetType(TELEM_DOVE);
    const char *text = TELEMETRY_GetValueStrByValue(buf, 12, 5);
    EXPECT_STREQ(text, "");
    // The text is not in the caller's buffer here, so callers must use the returned pointer and
    // not buf.
    EXPECT_NE(text, buf);
    // 35 is the last GPS id, so 36 lies just past the known ones, and 0 stands for no source.
    EXPECT_STREQ(TELEMETRY_GetValueStrByValue(buf, 36, 5), "");
    EXPECT_STREQ(TELEMETRY_GetValueStrByValue(buf, 0, 5), "");
    EXPECT_EQ(buf[0], 'x');
}

// What a slot holds and what reading it must give. A 16-bit slot drops the upper half and extends
// the sign: 0x1FFD8 becomes 0xFFD8, which is -40. The test for no reading looks at the low 15 bits
// only, so 0x17FFF and -1 both read 0, while 0x18000 has them clear and reads -32768.
struct ReadCase {
    int layout;
    unsigned id;
    int32_t slot;
    int32_t value;
};

constexpr ReadCase read_cases[] = {
    // DOVE temperatures: low 16 bits; 255 means no reading.
    {TELEM_DOVE, 4, 255, 0},
    {TELEM_DOVE, 4, 45, 45},
    {TELEM_DOVE, 5, 0x10020, 32},
    {TELEM_DOVE, 7, 0xFFF6, -10},
    {TELEM_DOVE, 1, 255, 255},
    {TELEM_DOVE, 1, 70000, 70000},
    // Any value with all low 15 bits set reads 0.
    {TELEM_DOVE, 1, 32767, 0},
    {TELEM_DOVE, 1, 65535, 0},
    {TELEM_DSM, 9, 0x17FFF, 0},
    {TELEM_FRSKY, 1, -1, 0},
    // DSM: 16-bit signed slots for 10, 11, 13..28, else 32-bit.
    {TELEM_DSM, 10, 0x1FFD8, -40},
    {TELEM_DSM, 11, 0x18000, -32768},
    {TELEM_DSM, 13, 0x12345, 0x2345},
    {TELEM_DSM, 28, 0xFF9C, -100},
    {TELEM_DSM, 9, 70000, 70000},
    {TELEM_DSM, 12, 0x12345, 0x12345},
    {TELEM_FRSKY, 1, 100000, 100000},
    {TELEM_FRSKY, 5, -70, -70},
};

TEST_F(TelemetryTest, ReadsSlotsByTheLayoutsRules)
{
    for (const ReadCase &c : read_cases) {
        // Must come before TELEMETRY_SetType, because the layout is part of the record being
        // cleared. The id indexes value[] directly, so the table has no GPS ids; those are read
        // from Telemetry.gps in the next test.
        memset(&Telemetry, 0, sizeof(Telemetry));
        TELEMETRY_SetType(c.layout);
        Telemetry.value[c.id] = c.slot;
        EXPECT_EQ(TELEMETRY_GetValue(c.id), c.value) << "layout " << c.layout << " id " << c.id;
    }
}

TEST_F(TelemetryTest, ReadsGpsFieldsAndIgnoresUnknownIds)
{
    Telemetry.gps.latitude = -33865143;
    Telemetry.gps.longitude = 0x7FFF;
    Telemetry.gps.altitude = 1234567;
    Telemetry.gps.velocity = 1000;
    Telemetry.gps.time = 0xC0000000u;
    Telemetry.gps.heading = 3599;
    Telemetry.gps.satcount = 9;
    EXPECT_EQ(TELEMETRY_GetValue(29), -33865143);
    // The rule about the low 15 bits holds for GPS fields too, so a longitude of 0x7FFF reads 0.
    EXPECT_EQ(TELEMETRY_GetValue(30), 0);
    EXPECT_EQ(TELEMETRY_GetValue(31), 1234567);
    EXPECT_EQ(TELEMETRY_GetValue(32), 1000);
    // The packed time comes back with its bits unchanged. Years from 2032 on set bit 31, so a
    // valid time can be a negative number.
    EXPECT_EQ(TELEMETRY_GetValue(33), static_cast<int32_t>(0xC0000000u));
    EXPECT_EQ(TELEMETRY_GetValue(34), 3599);
    EXPECT_EQ(TELEMETRY_GetValue(35), 9);
    // Slot 0 is filled to show that id 0 reads 0 whatever is stored there.
    Telemetry.value[0] = 5;
    EXPECT_EQ(TELEMETRY_GetValue(0), 0);
    EXPECT_EQ(TELEMETRY_GetValue(36), 0);
    EXPECT_EQ(TELEMETRY_GetValue(UINT_MAX), 0);

    char buf[TELEM_STR_LEN];
    EXPECT_STREQ(TELEMETRY_GetValueStr(buf, 29), "S   9\xc2\xb0 24' 25.143\"");
    TELEMETRY_SetType(TELEM_DOVE);
    Telemetry.value[4] = 255;
    // Unlike TELEMETRY_GetValueStrByValue, this reads the slot first. 255 therefore counts as no
    // reading and becomes 0C, where formatting it as a plain value would give 235C.
    EXPECT_STREQ(TELEMETRY_GetValueStr(buf, 4), "0C");
}

// The long and the short name may differ for one id: DSM 7 is Volt1 or RxV, and FrSky 29 is FrST29
// or Latitude. Id 0 has the short name None in all three layouts, but its long name is empty in
// DOVE and DSM.
struct NameCase {
    int layout;
    unsigned id;
    const char *name;
    const char *short_name;
};

constexpr NameCase name_cases[] = {
    {TELEM_DOVE, 0, "", "None"},
    {TELEM_DOVE, 1, "TelemV1", "Volt1"},
    {TELEM_DOVE, 3, "TelemV3", "Volt3"},
    {TELEM_DOVE, 7, "TelemT4", "Temp4"},
    {TELEM_DOVE, 9, "TelemRPM2", "RPM2"},
    {TELEM_DOVE, 12, "", ""},
    {TELEM_DOVE, 29, "Latitude", "Latitude"},
    {TELEM_DOVE, 35, "SatCount", "SatCount"},
    {TELEM_DSM, 0, "", "None"},
    {TELEM_DSM, 3, "FadesL", "FadesL"},
    {TELEM_DSM, 5, "Loss", "Loss"},
    {TELEM_DSM, 7, "Volt1", "RxV"},
    {TELEM_DSM, 8, "Volt2", "Bat"},
    {TELEM_DSM, 13, "Alt.", "Alt."},
    {TELEM_DSM, 15, "g -> X", "g -> X"},
    {TELEM_DSM, 21, "g min Z", "g min Z"},
    {TELEM_DSM, 28, "Var.CR6", "Var.CR6"},
    {TELEM_DSM, 30, "Longitude", "Longitude"},
    {TELEM_FRSKY, 0, "None", "None"},
    {TELEM_FRSKY, 1, "TelemRSSI", "RSSI"},
    {TELEM_FRSKY, 3, "TelemV2", "Volt2"},
    {TELEM_FRSKY, 5, "LRSSI", "LRSSI"},
    {TELEM_FRSKY, 7, "FrST7", "FrST7"},
    {TELEM_FRSKY, 28, "FrST28", "FrST28"},
    {TELEM_FRSKY, 29, "FrST29", "Latitude"},
    {TELEM_FRSKY, 36, "", ""},
};

TEST_F(TelemetryTest, NamesIdsPerLayout)
{
    for (const NameCase &c : name_cases) {
        TELEMETRY_SetType(c.layout);
        // Two buffers, so that neither call can overwrite the other's text.
        char name[TELEM_NAME_LEN];
        char short_name[TELEM_NAME_LEN];
        EXPECT_STREQ(TELEMETRY_Name(name, c.id), c.name) << "layout " << c.layout << " id " << c.id;
        EXPECT_STREQ(TELEMETRY_ShortName(short_name, c.id), c.short_name)
            << "layout " << c.layout << " id " << c.id;
    }
}

// Limits are on the scale of the layout's values, not of the text: the DSM maximum of 6000 for id
// 8 is the value that format_cases shows as 60.0V. An id that has no range of its own, such as 0
// or a GPS id, gives 0 for both.
struct LimitCase {
    int layout;
    unsigned id;
    int32_t min, max;
};

constexpr LimitCase limit_cases[] = {
    {TELEM_DOVE, 1, 2, 999},      {TELEM_DOVE, 4, -20, 220}, {TELEM_DOVE, 8, 120, 30600},
    {TELEM_DOVE, 12, 0, 0},       {TELEM_DSM, 7, 0, 800},    {TELEM_DSM, 8, 0, 6000},
    {TELEM_DSM, 9, 200, 65500},   {TELEM_DSM, 10, -40, 538}, {TELEM_DSM, 11, -762, 762},
    {TELEM_DSM, 17, -4000, 4000}, {TELEM_DSM, 23, 0, 25},    {TELEM_DSM, 28, 0, 250},
    {TELEM_FRSKY, 1, 0, 60000},   {TELEM_FRSKY, 3, 0, 8538}, {TELEM_FRSKY, 5, -200, -10},
    {TELEM_FRSKY, 6, 0, 0},       {TELEM_DSM, 29, 0, 0},     {TELEM_DSM, 0, 0, 0},
};

TEST_F(TelemetryTest, LimitsBoundTheAlarmEditor)
{
    for (const LimitCase &c : limit_cases) {
        TELEMETRY_SetType(c.layout);
        EXPECT_EQ(TELEMETRY_GetMinValue(c.id), c.min) << "layout " << c.layout << " id " << c.id;
        EXPECT_EQ(TELEMETRY_GetMaxValue(c.id), c.max) << "layout " << c.layout << " id " << c.id;
    }
}

TEST_F(TelemetryTest, SetTypeKeepsTheOtherLayoutBits)
{
    // 0x8000 is a bit outside the layout flags and must survive each change of type. With no
    // layout flag set the type is DOVE.
    Telemetry.layout = 0x8000;
    EXPECT_EQ(TELEMETRY_Type(), TELEM_DOVE);
    // The count leaves out the GPS ids, which start at 29: DSM has 28 sources.
    EXPECT_EQ(TELEMETRY_GetNumTelemSrc(), 9);
    TELEMETRY_SetType(TELEM_DSM);
    EXPECT_EQ(Telemetry.layout, 0x8001);
    EXPECT_EQ(TELEMETRY_GetNumTelemSrc(), 28);
    TELEMETRY_SetType(TELEM_FRSKY);
    // The DSM flag has to be cleared as the FrSky flag is set, or the result would be 0x8003.
    EXPECT_EQ(Telemetry.layout, 0x8002);
    EXPECT_EQ(TELEMETRY_Type(), TELEM_FRSKY);
    EXPECT_EQ(TELEMETRY_GetNumTelemSrc(), 5);
    TELEMETRY_SetType(TELEM_DOVE);
    EXPECT_EQ(Telemetry.layout, 0x8000);
    // With both flags set DSM wins, so the order in which the flags are tested matters.
    Telemetry.layout = TELEMFLAG_DSM | TELEMFLAG_FRSKY;
    EXPECT_EQ(TELEMETRY_Type(), TELEM_DSM);
}

TEST_F(TelemetryTest, UpdateBitsPerIdAndOutOfRangeIdsIgnored)
{
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_UPDATE_ANY));
    TELEMETRY_SetUpdated(5);
    TELEMETRY_SetUpdated(33);
    EXPECT_EQ(Telemetry.updated[0], 1u << 5);
    // Ids are spread over 32-bit words: 33 / 32 selects word 1 and 33 % 32 selects bit 1.
    EXPECT_EQ(Telemetry.updated[1], 1u << 1);
    EXPECT_TRUE(TELEMETRY_IsUpdated(5));
    EXPECT_TRUE(TELEMETRY_IsUpdated(33));
    EXPECT_FALSE(TELEMETRY_IsUpdated(6));
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_UPDATE_ANY));

    const TelemetryRecord before = Telemetry;
    // 64 is the first id past the two words. TELEM_UPDATE_ANY is meant for asking only, so setting
    // it must change nothing either. Comparing the whole record also catches a write to a
    // neighbouring field.
    TELEMETRY_SetUpdated(64);
    TELEMETRY_SetUpdated(TELEM_UPDATE_ANY);
    TELEMETRY_SetUpdated(UINT_MAX);
    EXPECT_EQ(memcmp(&before, &Telemetry, sizeof(Telemetry)), 0);
    EXPECT_FALSE(TELEMETRY_IsUpdated(64));
    EXPECT_FALSE(TELEMETRY_IsUpdated(UINT_MAX));
}

// Global because the handler is a plain function with no context argument. It keeps only the
// latest command.
ProtoCmds last_cmd;
intptr_t recording_cmds(ProtoCmds cmd)
{
    last_cmd = cmd;
    return 0;
}

TEST_F(TelemetryTest, ResetValuesAsksTheProtocolAndBeeps)
{
    SOUND_Init();  // the headless buzzer records the notes it starts
    Transmitter.volume = 7;
    // SavedRecords restores the records when the fixture goes but does not load the protocol
    // again. The test keeps its own copy so that it can put Model back and reload before it ends.
    const ModelRecord saved_model = Model;
    Transmitter.module_enable[MODULE_CC2500].port = 1;
    Model.protocol = PROTOCOL_FRSKYX;
    PROTOCOL_Load();
    PROTOCOL_SetHandler(recording_cmds);
    // Set after the protocol is loaded, so that a command sent during loading cannot pass for the
    // one expected from TELEMETRY_ResetValues.
    last_cmd = PROTO_CMD_INIT;
    // The counter is compared with its earlier reading, since other notes may have been counted
    // before; exactly one more must start.
    const unsigned starts = SIM_LastTone().starts;
    TELEMETRY_ResetValues();
    EXPECT_EQ(last_cmd, PROTO_CMD_RESET_TELEMETRY);
    EXPECT_EQ(SIM_LastTone().starts, starts + 1);
    EXPECT_EQ(SIM_LastTone().frequency, 3951u);
    // Volume setting 7 reaches the buzzer as 70.
    EXPECT_EQ(SIM_LastTone().volume, 70u);
    EXPECT_EQ(SIM_LastTone().duration_ms, 100u);
    Model = saved_model;
    // Runs after Model is restored, so that the test's protocol and its recording handler do not
    // stay in use.
    PROTOCOL_Load();
}

}  // namespace
