// Conformance of the registry table with the protocol family's answers.
// Every expected answer is written out here, not read from the table.
#include "protocol/registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "config/model.h"
#include "telemetry/telemetry.h"
#include "tests/support/saved_records.h"

namespace {

// Starts each test from a zeroed Model, because the table's answers depend on its fixed id and
// protocol options.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { memset(&Model, 0, sizeof(Model)); }

    SavedRecords saved_;
};

std::vector<uint8_t> order_of(const uint8_t *map)
{
    // A null map becomes an empty vector, so it can be compared with NO_ORDER. Any other map must
    // hold at least five entries, as five are copied without a length check.
    return map ? std::vector<uint8_t>(map, map + 5) : std::vector<uint8_t>{};
}

// Position is the output channel and the value is the input it carries: in T_A_E_R_G the first
// entry is 3, so input 3 goes out on the first channel. The fifth entry is input 17 in all three
// orders.
const std::vector<uint8_t> E_A_T_R_G = {2, 1, 3, 4, 17};
const std::vector<uint8_t> T_A_E_R_G = {3, 1, 2, 4, 17};
const std::vector<uint8_t> A_E_T_R_G = {1, 2, 3, 4, 17};
const std::vector<uint8_t> NO_ORDER = {};

TEST_F(RegistryTest, NamesAllFiftyNineIds)
{
    // The position in this array is the protocol id, so a name put in the middle shifts the
    // expected id of every name after it.
    const char *const names[] = {
        "None",   "DOVE",     "WK2801",  "WK2601",    "WK2401",  "DSM2",   "DSMX",     "J6Pro",  "WFLY",
        "Flysky", "AFHDS-2A", "Hubsan4", "Joysway",   "Bugs3",   "Frsky",  "Frsky-V8", "FrskyX", "Skyartec",
        "S-FHSS", "Corona",   "Hitec",   "E010",      "V202",    "SLT",    "HiSky",    "YD717",  "SymaX",
        "CFlie",  "H377",     "HM830",   "KN",        "ESky150", "ESky",   "BlueFly",  "CX10",   "CG023",
        "HonTai", "FY326",    "Bayang",  "H8-3D",     "MJXq",    "MT99XX", "ASSAN",    "FQ777",  "iNAV",
        "Q303",   "GW008",    "DM002",   "Bugs3Mini", "E012",    "E015",   "NCC1701",  "V911S",  "GD00X",
        "LOLI",   "E016H",    "V761",    "PPM",       "USBHID",
    };
    // The loop below runs to a literal 59; this stops the build if the list and that bound drift
    // apart.
    static_assert(std::size(names) == 59);
    for (unsigned id = 0; id < 59; id++) {
        EXPECT_STREQ(PROTOCOL_GetName(id), names[id]) << id;
        EXPECT_STREQ(ProtocolNames[id], names[id]) << id;
        // The way back from name to id also proves the names distinct, since a repeated name could
        // not give both ids.
        EXPECT_EQ(PROTOCOL_FindByName(names[id]), static_cast<int>(id));
    }
    // One past the last id gives an empty string and not a null pointer.
    EXPECT_STREQ(PROTOCOL_GetName(59), "");
}

TEST_F(RegistryTest, FindsNamesRegardlessOfCaseOnly)
{
    EXPECT_EQ(PROTOCOL_FindByName("frskyx"), 16);
    EXPECT_EQ(PROTOCOL_FindByName("FRSKY"), 14);
    EXPECT_EQ(PROTOCOL_FindByName("frsky-v8"), 15);
    EXPECT_EQ(PROTOCOL_FindByName("usbhid"), 58);
    // A match needs the whole name. "Frsky" is itself the start of "Frsky-V8" and "FrskyX", so
    // accepting prefixes would make the result depend on table order.
    EXPECT_EQ(PROTOCOL_FindByName("Frsk"), -1);
    EXPECT_EQ(PROTOCOL_FindByName("FrskyXX"), -1);
    EXPECT_EQ(PROTOCOL_FindByName("Frsky V8"), -1);
    // Empty and null names give -1, not id 0, which is the valid protocol "None".
    EXPECT_EQ(PROTOCOL_FindByName(""), -1);
    EXPECT_EQ(PROTOCOL_FindByName(nullptr), -1);
}

TEST_F(RegistryTest, ModulesFollowTheChipRanges)
{
    // Goes past the last id, 58, up to 255: PPM, USBHID and all unknown ids must give MODULE_NONE,
    // just like id 0.
    for (unsigned id = 0; id < 256; id++) {
        Module expected = MODULE_NONE;
        if (id >= 1 && id <= 8)
            expected = MODULE_CYRF6936;
        else if (id >= 9 && id <= 13)
            expected = MODULE_A7105;
        else if (id >= 14 && id <= 21)
            expected = MODULE_CC2500;
        else if (id >= 22 && id <= 56)
            expected = MODULE_NRF24L01;
        EXPECT_EQ(get_module(id), expected) << id;
    }
    EXPECT_STREQ(MODULE_NAME[MODULE_CYRF6936], "CYRF6936");
    EXPECT_STREQ(MODULE_NAME[MODULE_A7105], "A7105");
    EXPECT_STREQ(MODULE_NAME[MODULE_CC2500], "CC2500");
    EXPECT_STREQ(MODULE_NAME[MODULE_NRF24L01], "NRF24l01");
    EXPECT_STREQ(MODULE_NAME[MODULE_MULTIMOD], "MultiMod");
}

// Answers with the model's options all 0 and a fixed id of 4321.
struct FamilyRow {
    unsigned id;
    // Empty for a protocol that has no channel map, as with PPM and USBHID.
    std::vector<uint8_t> order;
    int max_channels, default_channels;
    int autobind;
    // A state of -1 goes with type 0 in these rows. State 0 still comes with a real type, as for
    // DSMX, whose telemetry is supported but off.
    int telemetry_state, telemetry_type;
    // Signed, because some rows expect -1 as a value distinct from 0. It is read through
    // PROTOCOL_TableBindWindow, not through a command.
    int32_t bind_window;
    // 4321 where the protocol reports the fixed id, 0 where it does not use it in this answer.
    uint32_t current_id;
    unsigned num_options;
    // Null means the protocol has no option table at all, which is checked as a null pointer and
    // not as an empty table.
    const char *first_option;
    bool handles_reset;
};

// Covers a selection of the ids; 5 and 17, for example, have no row. The test loops over whatever
// is listed, so a new row needs no other change.
const FamilyRow family[] = {
    // CYRF6936
    {1, E_A_T_R_G, 12, 8, 0, 1, TELEM_DOVE, 12000, 4321, 1, "Telemetry", true},
    {2, E_A_T_R_G, 8, 8, 0, -1, 0, 8344, 0, 0, nullptr, false},
    {3, E_A_T_R_G, 7, 6, 1, -1, 0, 8344, 0, 3, "Chan mode", false},
    {4, E_A_T_R_G, 4, 4, 1, -1, 0, 8344, 0, 0, nullptr, false},
    {6, T_A_E_R_G, 12, 7, 0, 0, TELEM_DSM, 2000, 4321, 4, "Telemetry", true},
    {7, A_E_T_R_G, 12, 6, 0, -1, 0, -1, 0, 0, nullptr, true},
    {8, A_E_T_R_G, 9, 9, 0, -1, 0, 1500000, 4321, 0, nullptr, true},
    // A7105
    {9, A_E_T_R_G, 12, 8, 0, -1, 0, 3775, 4321, 2, "WLToys ext.", true},
    {10, A_E_T_R_G, 14, 8, 0, 1, TELEM_FRSKY, -1, 4321, 6, "Outputs", true},
    {11, A_E_T_R_G, 13, 13, 1, 1, TELEM_DOVE, -1, 0, 4, "Format", true},
    {12, A_E_T_R_G, 4, 4, 1, -1, 0, 0, 4321, 1, "Freq Tune", true},
    {13, A_E_T_R_G, 10, 10, 0, 1, TELEM_FRSKY, -1, 0, 1, "Freq Tune", true},
    // CC2500
    {14, A_E_T_R_G, 8, 8, 0, 1, TELEM_FRSKY, -1, 4321, 5, "Telemetry", true},
    {15, A_E_T_R_G, 8, 8, 0, -1, 0, -1, 4321, 2, "Freq-Fine", true},
    {16, A_E_T_R_G, 16, 8, 0, 1, TELEM_FRSKY, -1, 4321, 5, "Failsafe", true},
    {18, A_E_T_R_G, 8, 8, 1, -1, 0, 0, 4321, 2, "Freq-Fine", true},
    {19, A_E_T_R_G, 8, 8, 0, -1, 0, 5000, 4321, 2, "Format", true},
    {21, A_E_T_R_G, 8, 8, 1, -1, 0, 3, 4321, 2, "Format", true},
    // NRF24L01
    {22, A_E_T_R_G, 12, 6, 0, -1, 0, 20, 4321, 3, "Format", true},
    {25, A_E_T_R_G, 9, 5, 1, -1, 0, -1, 4321, 2, "Format", true},
    {26, A_E_T_R_G, 9, 6, 1, -1, 0, 17, 4321, 1, "SymaX5C", true},
    {27, A_E_T_R_G, 5, 5, 0, 0, TELEM_DSM, -1, 4321, 2, "Telemetry", true},
    {29, T_A_E_R_G, 5, 5, 1, -1, 0, -1, 4321, 0, nullptr, true},
    {30, T_A_E_R_G, 11, 11, 0, -1, 0, 2000, 4321, 4, "Re-bind", true},
    {31, T_A_E_R_G, 7, 4, 0, -1, 0, 10, 4321, 1, "Re-bind", true},
    {32, A_E_T_R_G, 6, 6, 0, -1, 0, 3333, 4321, 0, nullptr, false},
    {34, A_E_T_R_G, 12, 5, 1, -1, 0, 5, 4321, 1, "Format", true},
    {35, A_E_T_R_G, 9, 9, 1, -1, 0, 164, 4321, 2, "Format", true},
    {38, A_E_T_R_G, 14, 14, 1, 0, TELEM_DSM, 4, 4321, 3, "Telemetry", true},
    {41, A_E_T_R_G, 9, 9, 1, -1, 0, 52, 4321, 1, "Format", true},
    {44, A_E_T_R_G, 16, 16, 1, 1, TELEM_DSM, 17, 0, 3, "Telemetry", true},
    {45, A_E_T_R_G, 11, 11, 1, -1, 0, 6, 4321, 1, "Format", true},
    {47, A_E_T_R_G, 10, 10, 1, -1, 0, 0, 4321, 0, nullptr, true},
    {48, A_E_T_R_G, 10, 10, 0, 1, TELEM_FRSKY, -1, 4321, 2, "Format", true},
    {49, A_E_T_R_G, 10, 10, 1, -1, 0, 18, 4321, 0, nullptr, true},
    {51, A_E_T_R_G, 5, 5, 1, 1, TELEM_FRSKY, -1, 4321, 0, nullptr, true},
    {53, A_E_T_R_G, 5, 5, 1, -1, 0, 2, 4321, 0, nullptr, true},
    {54, A_E_T_R_G, 8, 8, 0, 1, TELEM_FRSKY, -1, 4321, 8, "Chan 1", true},
    {56, A_E_T_R_G, 5, 5, 1, -1, 0, 28, 4321, 0, nullptr, true},
    // No chip. PPM's count follows the options that asking for them filled in.
    {57, NO_ORDER, 11, 6, 1, -1, 0, 0, 0, 4, "Center PW", false},
    {58, NO_ORDER, 12, 6, 1, -1, 0, 0, 0, 0, nullptr, false},
};

TEST_F(RegistryTest, AnswersTheFamilyTable)
{
    for (const FamilyRow &r : family) {
        SCOPED_TRACE(PROTOCOL_GetName(r.id));
        // Cleared for every row, because asking for options can write repaired values into
        // Model.proto_opts, and the next protocol would then read them as its own.
        memset(&Model, 0, sizeof(Model));
        Model.fixed_id = 4321;
        const ProtocolEntry *e = PROTOCOL_GetEntry(r.id);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(order_of(ProtocolChannelMap[r.id]), r.order);
        EXPECT_EQ(e->handles_reset, r.handles_reset);
        // Must come before the channel count is asked. For PPM this query turns the zeroed options
        // into 1100, 400, 400 and 22500, and (22500 - 400) / (1100 + 400 + 400) = 11.6 gives the
        // 11 channels its row expects.
        const intptr_t answer = PROTOCOL_TableAnswer(r.id, PROTO_CMD_GET_OPTIONS);
        const auto *opts = reinterpret_cast<const char *const *>(answer);
        EXPECT_EQ(PROTOCOL_NumOptions(opts), r.num_options);
        ProtoOption first{};
        if (r.first_option) {
            // Fatal on failure, since first.name would not have been filled in for the comparison
            // that follows.
            ASSERT_TRUE(PROTOCOL_ReadOption(opts, 0, &first));
            EXPECT_STREQ(first.name, r.first_option);
        } else {
            EXPECT_EQ(opts, nullptr);
        }
        EXPECT_EQ(PROTOCOL_TableAnswer(r.id, PROTO_CMD_NUM_CHANNELS), r.max_channels);
        EXPECT_EQ(PROTOCOL_TableAnswer(r.id, PROTO_CMD_DEFAULT_CHANNELS), r.default_channels);
        EXPECT_EQ(PROTOCOL_TableAnswer(r.id, PROTO_CMD_AUTOBIND), r.autobind);
        EXPECT_EQ(PROTOCOL_TableAnswer(r.id, PROTO_CMD_TELEMETRY_STATE), r.telemetry_state);
        EXPECT_EQ(PROTOCOL_TableAnswer(r.id, PROTO_CMD_TELEMETRY_TYPE), r.telemetry_type);
        EXPECT_EQ(PROTOCOL_TableAnswer(r.id, PROTO_CMD_CURRENT_ID), static_cast<intptr_t>(r.current_id));
        EXPECT_EQ(PROTOCOL_TableBindWindow(r.id), r.bind_window);
        // The table answers 0 to commands that ask for an action. That includes PROTO_CMD_RESET,
        // even in rows where handles_reset is true: the flag is the only place that records it.
        for (ProtoCmds cmd : {PROTO_CMD_INIT, PROTO_CMD_DEINIT, PROTO_CMD_BIND, PROTO_CMD_SET_OPTIONS,
                              PROTO_CMD_RESET_TELEMETRY, PROTO_CMD_RESET})
            EXPECT_EQ(PROTOCOL_TableAnswer(r.id, cmd), 0);
    }
}

// Answers that depend on the fixed id or on one option.
struct DependentCase {
    unsigned id;
    uint32_t fixed_id;
    // Index into Model.proto_opts, or -1 to leave every option at 0 and vary the fixed id alone.
    int slot;
    int16_t value;
    ProtoCmds cmd;  // PROTO_CMD_BIND stands for the bind window here
    intptr_t answer;
};

// Most protocols listed here have a neighbouring case or a family row that shows the other answer.
// Protocol 1 autobinds with fixed id 0 but not with 77, while protocol 3 still answers 1 with id
// 9. For protocol 9, option value 4 gives a bind window of 9960 and value 3 stays at 3775.
const DependentCase dependent[] = {
    {1, 77, -1, 0, PROTO_CMD_AUTOBIND, 0},       {1, 0, -1, 0, PROTO_CMD_AUTOBIND, 1},
    {1, 0, 0, 1, PROTO_CMD_TELEMETRY_STATE, 1},  {1, 0, 0, 2, PROTO_CMD_TELEMETRY_STATE, 0},
    {2, 0, -1, 0, PROTO_CMD_AUTOBIND, 1},        {2, 9, -1, 0, PROTO_CMD_AUTOBIND, 0},
    {3, 9, -1, 0, PROTO_CMD_AUTOBIND, 1},        {5, 0, 0, 1, PROTO_CMD_TELEMETRY_STATE, 1},
    {9, 0, -1, 0, PROTO_CMD_AUTOBIND, 1},        {9, 0, 0, 4, PROTO_CMD_BIND, 9960},
    {9, 0, 0, 3, PROTO_CMD_BIND, 3775},          {11, 0, 0, 1, PROTO_CMD_AUTOBIND, 0},
    {11, 0, 2, 1, PROTO_CMD_TELEMETRY_STATE, 0}, {14, 0, 0, 1, PROTO_CMD_TELEMETRY_STATE, 0},
    {19, 0, 0, 1, PROTO_CMD_BIND, 10000},        {19, 0, 0, 2, PROTO_CMD_BIND, 5000},
    {27, 0, 1, 1, PROTO_CMD_NUM_CHANNELS, 12},   {27, 0, 0, 1, PROTO_CMD_TELEMETRY_STATE, 1},
    {27, 0, 0, 2, PROTO_CMD_TELEMETRY_STATE, 1}, {34, 0, 0, 1, PROTO_CMD_BIND, -1},
    {35, 0, 0, 1, PROTO_CMD_BIND, 82},           {38, 0, 0, 1, PROTO_CMD_TELEMETRY_STATE, 1},
    {41, 0, 0, 2, PROTO_CMD_BIND, 62},           {41, 0, 0, 4, PROTO_CMD_BIND, 49},
    {44, 0, 0, 1, PROTO_CMD_TELEMETRY_STATE, 0}, {45, 0, 0, 1, PROTO_CMD_BIND, 12},
};

TEST_F(RegistryTest, AnswersDependOnFixedIdAndOptions)
{
    for (const DependentCase &c : dependent) {
        memset(&Model, 0, sizeof(Model));
        Model.fixed_id = c.fixed_id;
        if (c.slot >= 0)
            Model.proto_opts[c.slot] = c.value;
        // The table's own answer to PROTO_CMD_BIND is just 0, so that command is free to select
        // the bind window query here.
        const intptr_t answer =
            c.cmd == PROTO_CMD_BIND ? PROTOCOL_TableBindWindow(c.id) : PROTOCOL_TableAnswer(c.id, c.cmd);
        EXPECT_EQ(answer, c.answer) << PROTOCOL_GetName(c.id) << " command " << c.cmd << " slot " << c.slot
                                    << " = " << c.value;
    }
}

// The first four option slots before and after the query; slots beyond them start at 0 and are not
// compared.
struct RepairCase {
    unsigned id;
    int16_t before[4];
    int16_t after[4];
};

// The repair differs by protocol. For 10 a value outside 50 to 400 becomes 50, so 401 does not
// turn into the nearer bound. For 16 only 0 is replaced and -5 stays. For 57 the first slot
// decides: 0 there replaces all four values, even valid ones, while 1000 leaves the zeros after it
// alone.
const RepairCase repairs[] = {
    {10, {0, 0, 0, 0}, {0, 50, 0, 0}},           {10, {0, 401, 0, 0}, {0, 50, 0, 0}},
    {10, {0, 49, 0, 0}, {0, 50, 0, 0}},          {10, {0, 400, 0, 0}, {0, 400, 0, 0}},
    {16, {0, 0, 0, 0}, {0, 100, 0, 0}},          {16, {0, -5, 0, 0}, {0, -5, 0, 0}},
    {11, {0, 0, 0, 0}, {0, 5885, 0, 0}},         {11, {0, 5650, 0, 0}, {0, 5650, 0, 0}},
    {57, {0, 0, 0, 0}, {1100, 400, 400, 22500}}, {57, {0, 100, 100, 10000}, {1100, 400, 400, 22500}},
    {57, {1000, 0, 0, 0}, {1000, 0, 0, 0}},      {14, {0, 0, 0, 0}, {0, 0, 0, 0}},
};

TEST_F(RegistryTest, AskingForOptionsRepairsThem)
{
    for (const RepairCase &c : repairs) {
        memset(&Model, 0, sizeof(Model));
        memcpy(Model.proto_opts, c.before, sizeof(c.before));
        // The returned table is ignored; what counts is the write to Model.proto_opts.
        PROTOCOL_TableAnswer(c.id, PROTO_CMD_GET_OPTIONS);
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(Model.proto_opts[k], c.after[k]) << PROTOCOL_GetName(c.id) << " slot " << k;
    }
}

TEST_F(RegistryTest, PpmChannelCountFollowsThePulseWidths)
{
    // Options are, in order, the center width, a second width, a third width and the frame size.
    // The first row gives (22500 - 400) / (1100 + 400 + 400) = 11.6, so 11; the third gives (10000
    // - 500) / (1800 + 700 + 500) = 3.2, so 3.
    struct {
        int16_t opts[4];
        intptr_t channels;
    } cases[] = {
        {{1100, 400, 400, 22500}, 11},
        {{1000, 100, 100, 30000}, 16},
        {{1800, 700, 500, 10000}, 3},
        {{0, 400, 400, 22500}, 10},
        // Values outside the option ranges count as their nearest bound:
        // 1000/100/100/22500 gives 22400 / 1200 = 18, at most 16.
        {{-100, 100, 0, 22500}, 16},
        {{1000, 100, 500, 100}, 5},           // a frame of 10000: 9500 / 1600
        {{32767, 32767, 32767, 32767}, 9},    // 1800/700/500/30000: 29500 / 3000 = 9.8
        {{1000, -32768, -32768, -32768}, 8},  // 1000/100/100/10000: 9900 / 1200 = 8.25
    };
    for (const auto &c : cases) {
        memcpy(Model.proto_opts, c.opts, sizeof(c.opts));
        // Options are not asked for first, so nothing has repaired them: the count itself has to
        // cope with out-of-range values.
        EXPECT_EQ(PROTOCOL_TableAnswer(PROTOCOL_PPM, PROTO_CMD_NUM_CHANNELS), c.channels) << c.opts[0];
    }
}

TEST_F(RegistryTest, OptionTablesListValuesAndRanges)
{
    struct Expect {
        unsigned id, index;
        const char *name;
        bool is_range;
        // The texts as they stand in the table, including a range's optional third text, which
        // holds the steps.
        std::vector<std::string> values;
        // Compared for ranges only; in list rows these four numbers are fillers. The step text
        // packs two numbers, the small step in the low 16 bits and the large one above: 655361 =
        // 10 * 65536 + 1 means steps 1 and 10. A plain "5" has no upper part, and the large step
        // is then 5 too.
        int32_t min, max, small_step, large_step;
    };
    const Expect expects[] = {
        {1, 0, "Telemetry", false, {"On", "X350", "Off"}, 0, 0, 1, 1},
        {3, 0, "Chan mode", false, {"5+1", "Heli", "6+1"}, 0, 0, 1, 1},
        {3, 2, "COL Limit", true, {"-100", "100"}, -100, 100, 1, 1},
        {6, 3, "F.Log filter", false, {"Off", "On"}, 0, 0, 1, 1},
        {9, 1, "Freq Tune", true, {"-300", "300", "655361"}, -300, 300, 1, 10},
        {10, 1, "Servo Hz", true, {"50", "400", "5"}, 50, 400, 5, 5},
        {10,
         2,
         "LQI output",
         false,
         {"None", "Ch5", "Ch6", "Ch7", "Ch8", "Ch9", "Ch10", "Ch11", "Ch12", "Ch13", "Ch14"},
         0,
         0,
         1,
         1},
        {10, 5, "RX ID2", true, {"-32768", "32767"}, -32768, 32767, 1, 1},
        {11, 1, "vTX MHz", true, {"5645", "5945", "5"}, 5645, 5945, 5, 5},
        {14, 3, "AD2GAIN", true, {"1", "255"}, 1, 255, 1, 1},
        {16, 1, "AD2GAIN", true, {"0", "2000", "655361"}, 0, 2000, 1, 10},
        {16, 3, "Format", false, {"FCC", "EU"}, 0, 0, 1, 1},
        {34,
         0,
         "Format",
         false,
         {"Green", "Blue-A", "DM007", "Q282", "JC3015-1", "JC3015-2", "MK33041", "Q242"},
         0,
         0,
         1,
         1},
        {38, 1, "Format", false, {"regular", "X16-AH", "IRDRONE", "DHD D4", "H8S 3D"}, 0, 0, 1, 1},
        {43, 0, "Format", false, {"124 SSV"}, 0, 0, 1, 1},
        {44, 2, "RxTx Addr2", true, {"-32768", "32767"}, -32768, 32767, 1, 1},
        {48, 1, "RX Id", true, {"-32768", "32767"}, -32768, 32767, 1, 1},
        {54, 7, "Chan 8", false, {"Servo", "SW"}, 0, 0, 1, 1},
        {57, 0, "Center PW", true, {"1000", "1800", "3276810"}, 1000, 1800, 10, 50},
        {57, 3, "Frame Size", true, {"10000", "30000", "32768100"}, 10000, 30000, 100, 500},
    };
    for (const Expect &x : expects) {
        SCOPED_TRACE(std::string(PROTOCOL_GetName(x.id)) + " " + x.name);
        // Takes the table straight from the entry instead of sending PROTO_CMD_GET_OPTIONS, so no
        // option in Model gets repaired on the way.
        const char *const *table = PROTOCOL_GetEntry(x.id)->options;
        ProtoOption opt{};
        ASSERT_TRUE(PROTOCOL_ReadOption(table, x.index, &opt));
        EXPECT_STREQ(opt.name, x.name);
        EXPECT_EQ(opt.is_range, x.is_range);
        EXPECT_EQ(std::vector<std::string>(opt.values, opt.values + opt.count), x.values);
        if (x.is_range) {
            EXPECT_EQ(opt.min, x.min);
            EXPECT_EQ(opt.max, x.max);
            EXPECT_EQ(opt.small_step, x.small_step);
            EXPECT_EQ(opt.large_step, x.large_step);
        }
    }
}

TEST(ProtocolOptionTest, ClassifiesRangesAndListsByTheirTexts)
{
    // Each option is a name, its value texts and a null; one more null where a name would stand
    // ends the table. Options differ in length, so finding one by index means walking past those
    // before it.
    const char *const table[] = {"A",    "-127", "127", nullptr,                    // range
                                 "B",    "0",    "0",   nullptr,                    // both zero: list
                                 "C",    "1",    "9",   "0",     nullptr,           // zero step: list
                                 "D",    "1",    "9",   "2",     "3",     nullptr,  // four values: list
                                 "E",    "12x",  "5",   nullptr,           // "12x" counts as 0: range 0..5
                                 "F",    "On",   "Off", nullptr,           // list
                                 "G",    "0",    "100", "65536", nullptr,  // small step 0 reads as 1, large 1
                                 "H",    "1",    "9",   "6+1",   nullptr,  // "6+1" is no integer: list
                                 nullptr};
    // Row i belongs to option i of the table above. In rows marked false the numbers are fillers
    // and are not compared.
    const struct {
        bool is_range;
        int32_t min, max, small_step, large_step;
    } expect[] = {
        {true, -127, 127, 1, 1}, {false, 0, 0, 1, 1}, {false, 0, 0, 1, 1},  {false, 0, 0, 1, 1},
        {true, 0, 5, 1, 1},      {false, 0, 0, 1, 1}, {true, 0, 100, 1, 1}, {false, 0, 0, 1, 1},
    };
    EXPECT_EQ(PROTOCOL_NumOptions(table), 8u);
    for (unsigned i = 0; i < 8; i++) {
        ProtoOption opt{};
        ASSERT_TRUE(PROTOCOL_ReadOption(table, i, &opt));
        EXPECT_EQ(opt.is_range, expect[i].is_range) << opt.name;
        if (opt.is_range) {
            EXPECT_EQ(opt.min, expect[i].min) << opt.name;
            EXPECT_EQ(opt.max, expect[i].max) << opt.name;
            EXPECT_EQ(opt.small_step, expect[i].small_step) << opt.name;
            EXPECT_EQ(opt.large_step, expect[i].large_step) << opt.name;
        }
    }
    ProtoOption opt{};
    // Index 8 is one past the last option and must fail instead of reading beyond the closing
    // null. A null table counts as having no options.
    EXPECT_FALSE(PROTOCOL_ReadOption(table, 8, &opt));
    EXPECT_FALSE(PROTOCOL_ReadOption(nullptr, 0, &opt));
    EXPECT_EQ(PROTOCOL_NumOptions(nullptr), 0u);
}

}  // namespace
