/*
 * Tests how input sources are named, stepped through and mapped to stick modes, and how a moved
 * control is detected. A source is a number whose 0x80 bit marks it as inverted, and most tests
 * run tables of sources through the INPUT_ functions under a chosen extra-switch configuration.
 * The detection tests instead write the emulated sticks and switches in gui and poll
 * INPUT_CheckChanges(), which remembers state between calls. Both fixtures put the global state
 * they change back afterwards.
 */
#include <cstring>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "config/model.h"
#include "config/tx.h"
#include "engine/inputs.h"
#include "platform/emu_state.h"
#include "tests/support/saved_records.h"

namespace {

// Keeps the global records each test changes.
class InputTest : public ::testing::Test {
protected:
    // Gives both extra switches three positions, so SW A0 to SW B2 are all selectable unless a
    // test sets another configuration.
    void SetUp() override { CHAN_SetSwitchCfg("3x2"); }
    void TearDown() override { saved.restore(); }
    SavedRecords saved;
};

TEST_F(InputTest, SourceNamesInAllFourForms)
{
    // Six bytes include the terminator. Virtual channel names are indexed from zero, so entry 2
    // belongs to Virt3, source 42 + 2 = 44.
    memcpy(Model.virtname[2], "Flaps", 6);
    memcpy(Model.virtname[9], "ABCDEFGHIJ", 10);  // fills the field: no terminator
    // A name read past its ten bytes would come out as "ABCDEFGHIJZ" and fail the row for source
    // 51.
    Model.templates[0] = 'Z';                     // the byte after it
    struct Row {
        unsigned src;
        const char *name, *real, *abbrev, *abbrev_real;
    };
    // The real forms ignore a user's virtual channel name, and the abbreviated forms drop a
    // switch's position digit. For example 140 is 0x80 + 12, so it reads "!FMODE2" in full and
    // "!FMODE" abbreviated. Zero stays "None" even with the inversion bit set.
    const Row rows[] = {
        {0, "None", "None", "None", "None"},
        {0x80, "None", "None", "None", "None"},
        {1, "AIL", "AIL", "AIL", "AIL"},
        {129, "!AIL", "!AIL", "!AIL", "!AIL"},
        {4, "RUD", "RUD", "RUD", "RUD"},
        {5, "AUX2", "AUX2", "AUX2", "AUX2"},
        {6, "HOLD0", "HOLD0", "HOLD", "HOLD"},
        {9, "TRN1", "TRN1", "TRN", "TRN"},
        {12, "FMODE2", "FMODE2", "FMODE", "FMODE"},
        {140, "!FMODE2", "!FMODE2", "!FMODE", "!FMODE"},
        {13, "MIX0", "MIX0", "MIX", "MIX"},
        {17, "GEAR1", "GEAR1", "GEAR", "GEAR"},
        {19, "AIL DR1", "AIL DR1", "AIL DR", "AIL DR"},
        {20, "SW A0", "SW A0", "SW A", "SW A"},
        {25, "SW B2", "SW B2", "SW B", "SW B"},
        {26, "Ch1", "Ch1", "Ch1", "Ch1"},
        {0x80 | 30, "!Ch5", "!Ch5", "!Ch5", "!Ch5"},
        {41, "Ch16", "Ch16", "Ch16", "Ch16"},
        {42, "Virt1", "Virt1", "Virt1", "Virt1"},
        {44, "Flaps", "Virt3", "Flaps", "Virt3"},
        {0x80 | 44, "!Flaps", "!Virt3", "!Flaps", "!Virt3"},
        {51, "ABCDEFGHIJ", "Virt10", "ABCDEFGHIJ", "Virt10"},
        {52, "PPM1", "PPM1", "PPM1", "PPM1"},
        {0x80 | 59, "!PPM8", "!PPM8", "!PPM8", "!PPM8"},
    };
    for (const Row &r : rows) {
        // All four calls share the buffer, so each result is compared before the next call can
        // overwrite it.
        char buf[INPUT_NAME_SIZE];
        EXPECT_EQ(std::string(r.name), INPUT_SourceName(buf, r.src)) << r.src;
        EXPECT_EQ(std::string(r.real), INPUT_SourceNameReal(buf, r.src)) << r.src;
        EXPECT_EQ(std::string(r.abbrev), INPUT_SourceNameAbbrevSwitch(buf, r.src)) << r.src;
        EXPECT_EQ(std::string(r.abbrev_real), INPUT_SourceNameAbbrevSwitchReal(buf, r.src)) << r.src;
    }
}

TEST_F(InputTest, AliasAndButtonNames)
{
    // The order matters, because each row is looked up by its index. Names without a position
    // number stand for position 1: "DR" gives 19, while "DR0" gives 18.
    const struct {
        const char *name;
        unsigned src;
    } aliases[] = {
        {"DR", 19},      {"RUD DR", 19},  {"ELE_DR", 19},  {"AIL_DR", 19}, {"GEAR", 17}, {"RUD DR0", 18},
        {"RUD DR1", 19}, {"ELE DR0", 18}, {"ELE DR1", 19}, {"DR0", 18},    {"DR1", 19},
    };
    unsigned idx = 0;
    for (const auto &a : aliases) {
        unsigned src = 0;
        const char *name = INPUT_MapSourceName(idx, &src);
        ASSERT_NE(nullptr, name) << idx;
        EXPECT_EQ(std::string(a.name), name) << idx;
        EXPECT_EQ(a.src, src) << idx;
        idx++;
    }
    // The value 77 is a sentinel: an index past the last alias must return null and leave the
    // output untouched.
    unsigned src = 77;
    EXPECT_EQ(nullptr, INPUT_MapSourceName(idx, &src));
    EXPECT_EQ(nullptr, INPUT_MapSourceName(1000, &src));
    EXPECT_EQ(77u, src);

    // Numbers past the last button, here 15 and 255, give an empty string rather than null.
    const char *buttons[] = {"None",    "TRIMLV-", "TRIMLV+", "TRIMRV-", "TRIMRV+", "TRIMLH-",
                             "TRIMLH+", "TRIMRH-", "TRIMRH+", "Left",    "Right",   "Down",
                             "Up",      "Enter",   "Exit",    "",        ""};
    const unsigned numbers[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 255};
    for (unsigned i = 0; i < std::size(numbers); i++)
        EXPECT_EQ(std::string(buttons[i]), INPUT_ButtonName(numbers[i])) << numbers[i];
}

TEST_F(InputTest, SwitchPositionsAndFirstPosition)
{
    // A source that is not a switch has position -1 and is its own first position. The inversion
    // bit survives the search for the first position: 140 is 0x80 + 12, and position 2 leads back
    // to 0x80 + 10 = 138.
    const struct {
        unsigned src;
        int pos;
        unsigned first;
    } rows[] = {
        {0, -1, 0},    {3, -1, 3},  {5, -1, 5},  {6, 0, 6},    {7, 1, 6},    {12, 2, 10},
        {140, 2, 138}, {19, 1, 18}, {25, 2, 23}, {26, -1, 26}, {59, -1, 59}, {0x80 | 3, -1, 0x83},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(r.pos, INPUT_SwitchPos(r.src)) << r.src;
        EXPECT_EQ(r.first, INPUT_GetFirstSwitch(r.src)) << r.src;
    }
}

TEST_F(InputTest, NumSwitchPosPerExtraSwitchConfiguration)
{
    // The count follows the configuration only for the extra switches. Even with none configured,
    // SW A still counts two positions, so a nonzero count does not mean that the switch can be
    // selected. The inversion bit is ignored, and sources that are not switches give 0.
    const struct {
        const char *cfg;
        unsigned src;
        int positions;
    } rows[] = {
        {"3x2", INP_SWA0, 3}, {"3x2", INP_SWB0, 3}, {"2x2", INP_SWA0, 2},       {"2x2", INP_SWB0, 2},
        {"3x1", INP_SWA0, 3}, {"3x1", INP_SWB0, 2}, {"", INP_SWA0, 2},          {"", INP_HOLD0, 2},
        {"", INP_FMOD0, 3},   {"", INP_MIX1, 3},    {"", INP_AILDR0, 2},        {"", 0x80 | INP_FMOD0, 3},
        {"", INP_AILERON, 0}, {"", INP_AUX2, 0},    {"", SRC_FIRST_CHANNEL, 0}, {"", INP_NONE, 0},
    };
    for (const auto &r : rows) {
        CHAN_SetSwitchCfg(r.cfg);
        EXPECT_EQ(r.positions, INPUT_NumSwitchPos(r.src)) << "'" << r.cfg << "' " << r.src;
    }
}

TEST_F(InputTest, SelectSourceSkipsIgnoredInputsAndKeepsTheFlag)
{
    // Positions the configuration lacks are stepped over: with "2x2", SW A1 goes straight to SW B0
    // because SW A2 does not exist. Stepping stops at either end instead of wrapping around.
    const struct {
        const char *cfg;
        unsigned src;
        int dir;
        unsigned expected;
        uint8_t changed;
    } rows[] = {
        {"2x2", INP_SWA1, 1, INP_SWB0, 1},
        {"2x2", INP_SWB1, 1, SRC_FIRST_CHANNEL, 1},
        {"2x2", SRC_FIRST_CHANNEL, -1, INP_SWB1, 1},
        {"2x2", INP_SWA2, 0, INP_SWA1, 0},  // no direction: leaves an ignored source downwards
        {"", INP_AILDR1, 1, SRC_FIRST_CHANNEL, 1},
        {"", SRC_FIRST_CHANNEL, -1, INP_AILDR1, 1},
        {"", 0x80 | INP_AILDR1, 1, 0x80 | SRC_FIRST_CHANNEL, 1},
        {"3x1", SRC_FIRST_CHANNEL, -1, INP_SWA2, 1},
        {"3x2", INP_SWA2, 1, INP_SWB0, 1},
        {"3x2", SRC_LAST, 1, SRC_LAST, 0},
        {"3x2", 0x80 | SRC_LAST, 1, 0x80 | SRC_LAST, 0},
        {"3x2", INP_NONE, -1, INP_NONE, 0},
    };
    for (const auto &r : rows) {
        CHAN_SetSwitchCfg(r.cfg);
        // Starting from 99 shows that the flag is written in every case, including with 0 when
        // nothing changed.
        uint8_t changed = 99;
        EXPECT_EQ(r.expected, INPUT_SelectSource(r.src, r.dir, &changed)) << "'" << r.cfg << "' " << r.src;
        EXPECT_EQ(r.changed, changed) << "'" << r.cfg << "' " << r.src;
        // The caller may pass null when it does not need the changed flag, and the selected source
        // must be the same.
        EXPECT_EQ(r.expected, INPUT_SelectSource(r.src, r.dir, nullptr));
    }
}

TEST_F(InputTest, AbbreviatedSelectionStepsWholeSwitches)
{
    // Each step lands on position 0 of the neighbouring switch, so going down from GEAR0 gives
    // MIX0 and not MIX2. With "3x1" the second extra switch is skipped altogether, and SW A0 leads
    // directly to the first channel.
    const struct {
        const char *cfg;
        unsigned src;
        int dir;
        unsigned expected;
    } rows[] = {
        {"3x2", INP_GEAR0, -1, INP_MIX0},
        {"3x2", INP_FMOD0, 1, INP_MIX0},
        {"3x2", INP_GEAR0, 1, INP_AILDR0},
        {"3x2", INP_AILDR0, 1, INP_SWA0},
        {"3x2", 0x80 | INP_FMOD0, 1, 0x80 | INP_MIX0},
        {"3x2", INP_HOLD0, -1, INP_AUX2},
        {"3x2", INP_AUX2, 1, INP_HOLD0},
        {"", INP_AILDR0, 1, SRC_FIRST_CHANNEL},
        {"", SRC_FIRST_CHANNEL, -1, INP_AILDR0},
        {"2x2", SRC_FIRST_CHANNEL, -1, INP_SWB0},
        {"2x2", INP_SWA0, 1, INP_SWB0},
        {"3x1", INP_SWA0, 1, SRC_FIRST_CHANNEL},
    };
    for (const auto &r : rows) {
        CHAN_SetSwitchCfg(r.cfg);
        EXPECT_EQ(r.expected, INPUT_SelectAbbrevSource(r.src, r.dir)) << "'" << r.cfg << "' " << r.src;
    }
}

TEST_F(InputTest, AbbrevSourceWithoutDirectionLeavesAnIgnoredSwitch)
{
    CHAN_SetSwitchCfg("");
    // SW A is ignored here, so the search moves down to the DR switch and returns its position 0,
    // not the AILDR1 passed as the first argument.
    EXPECT_EQ(static_cast<unsigned>(INP_AILDR0), INPUT_GetAbbrevSource(INP_AILDR1, INP_SWA2, 0));
    EXPECT_EQ(static_cast<unsigned>(INP_NONE), INPUT_GetAbbrevSource(INP_AILDR1, INP_NONE, 1));
    // When both sources are equal the value comes back unchanged, even though this switch is
    // ignored and a direction is given.
    EXPECT_EQ(static_cast<unsigned>(INP_SWA2), INPUT_GetAbbrevSource(INP_SWA2, INP_SWA2, 1));
}

TEST_F(InputTest, SelectInputTakesTheNumberAndKeepsTheFlag)
{
    uint8_t changed = 99;
    // The number comes from the second argument and the inversion bit from the first: 0x80 from
    // 0x83 combined with 7 gives 0x87.
    EXPECT_EQ(0x87u, INPUT_SelectInput(0x83, 7, &changed));
    EXPECT_EQ(1, changed);
    EXPECT_EQ(0x83u, INPUT_SelectInput(0x83, 0x03, &changed));
    EXPECT_EQ(0, changed);
    // An inversion bit in the new number is dropped, so 0x85 chosen over the plain source 0x01
    // becomes 0x05.
    EXPECT_EQ(0x05u, INPUT_SelectInput(0x01, 0x85, nullptr));
}

TEST_F(InputTest, StickModeMappingIsItsOwnInverse)
{
    // Mode 2 swaps inputs 2 and 3, mode 3 swaps 1 and 4, and mode 4 does both. Inputs 5 and 6 are
    // never moved.
    const struct {
        int32_t mode;
        unsigned map[6];  // inputs 1..6
    } rows[] = {
        // A mode outside 1..4 maps as mode 2.
        {0, {1, 3, 2, 4, 5, 6}}, {1, {1, 2, 3, 4, 5, 6}}, {2, {1, 3, 2, 4, 5, 6}},
        {3, {4, 2, 3, 1, 5, 6}}, {4, {4, 3, 2, 1, 5, 6}}, {5, {1, 3, 2, 4, 5, 6}},
    };
    for (const auto &r : rows) {
        Transmitter.mode = static_cast<Mode>(r.mode);
        for (unsigned in = 1; in <= 6; in++) {
            EXPECT_EQ(r.map[in - 1], MIXER_MapChannel(in)) << "mode " << r.mode << " input " << in;
            // Since the modes only swap pairs, the same function converts in both directions.
            EXPECT_EQ(in, MIXER_MapChannel(MIXER_MapChannel(in)));
        }
    }
}

// The detection memory is the module's own: each test first lets it catch up
// with the emulated hardware.
class InputDetectTest : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        // The emulated controls are globals shared with other tests, so TearDown() needs these
        // copies to put them back.
        memcpy(analogs, gui.analogs, sizeof(analogs));
        memcpy(switches, gui.switches, sizeof(switches));
        for (int32_t &a : gui.analogs)
            a = 5;
        for (int32_t &s : gui.switches)
            s = 0;
        Transmitter.mode = MODE_1;
        settle();
    }
    void TearDown() override
    {
        memcpy(gui.analogs, analogs, sizeof(analogs));
        memcpy(gui.switches, switches, sizeof(switches));
        InputTest::TearDown();
    }
    static void settle()
    {
        // Each call reports at most one change, so several may be needed before the memory matches
        // the hardware. The loop is bounded, and the assertion below fails if changes are still
        // being reported.
        for (int i = 0; i <= NUM_TX_INPUTS && INPUT_CheckChanges(); i++) {
        }
        ASSERT_EQ(0u, INPUT_CheckChanges());
    }
    int32_t analogs[NUM_EMU_ANALOGS];
    int32_t switches[NUM_EMU_SWITCHES];
};

// gui.analogs: index 3 is input 1, 2 is input 2, 0 is input 3; 5 is centre
// and each step is 20 %.
TEST_F(InputDetectTest, StickMustMoveMoreThanFortyFivePercent)
{
    gui.analogs[2] = 7;  // +40 %
    EXPECT_EQ(0u, INPUT_CheckChanges());
    // The move to 7 was not reported, so the reference is still the centre: three steps of 20 %
    // from 5 to 8 exceed the threshold.
    gui.analogs[2] = 8;  // +60 % from where it was last reported
    EXPECT_EQ(static_cast<unsigned>(INP_ELEVATOR), INPUT_CheckChanges());
    EXPECT_EQ(0u, INPUT_CheckChanges());
    // The report moved the reference to 8, so only the two steps from 8 to 6 count.
    gui.analogs[2] = 6;  // 40 % back
    EXPECT_EQ(0u, INPUT_CheckChanges());
}

TEST_F(InputDetectTest, StickModeNamesTheControl)
{
    Transmitter.mode = MODE_2;
    // Four steps make 80 %, enough for a report. Mode 2 maps input 2 to 3, so the throttle is
    // named instead of the elevator.
    gui.analogs[2] = 9;  // physical input 2
    EXPECT_EQ(static_cast<unsigned>(INP_THROTTLE), INPUT_CheckChanges());
}

TEST_F(InputDetectTest, OnePerPassInInputOrder)
{
    // Two sticks: the second is still pending in the next pass.
    gui.analogs[0] = 0;   // input 3
    gui.analogs[3] = 10;  // input 1
    // Both sticks moved 100 %. Input 1 is reported first although input 3 was written first, and
    // input 3 keeps its old reference until its own report.
    EXPECT_EQ(static_cast<unsigned>(INP_AILERON), INPUT_CheckChanges());
    EXPECT_EQ(static_cast<unsigned>(INP_THROTTLE), INPUT_CheckChanges());
    EXPECT_EQ(0u, INPUT_CheckChanges());

    // A switch flipped in the same pass as a reported stick is taken as the
    // new state without a report.
    gui.analogs[3] = 5;
    gui.switches[0] = 1;  // HOLD1 on, HOLD0 off
    // The stick's return from 10 to 5 wins this pass. Unlike a second stick, the switch does not
    // stay pending, so the next pass finds nothing.
    EXPECT_EQ(static_cast<unsigned>(INP_AILERON), INPUT_CheckChanges());
    EXPECT_EQ(0u, INPUT_CheckChanges());
}

TEST_F(InputDetectTest, SwitchReportedWhenAPositionTurnsOn)
{
    gui.switches[6] = 1;  // FMODE0 -> FMODE1
    EXPECT_EQ(static_cast<unsigned>(INP_FMOD1), INPUT_CheckChanges());
    EXPECT_EQ(0u, INPUT_CheckChanges());
    // This turns FMODE1 off and FMODE2 on, but only the position that turns on is reported.
    gui.switches[6] = 2;
    EXPECT_EQ(static_cast<unsigned>(INP_FMOD2), INPUT_CheckChanges());
    gui.switches[6] = 0;
    EXPECT_EQ(static_cast<unsigned>(INP_FMOD0), INPUT_CheckChanges());
}

}  // namespace
