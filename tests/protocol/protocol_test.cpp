/*
 * Checks what the protocol layer answers for the protocol that Model.protocol selects: defaults
 * for none, an unknown id or an unfitted module, the table's answers after a plain load, and a
 * handler's once one is installed. Tests edit Transmitter or Model first, then call load(), then
 * query. The records they change are global, so TearDown() puts them back.
 */
#include "protocol/protocol.h"

#include <gtest/gtest.h>

#include <cstring>

#include "config/model.h"
#include "config/tx.h"
#include "telemetry/telemetry.h"
#include "tests/support/saved_records.h"

namespace {

class ProtocolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        memset(&Model, 0, sizeof(Model));
        // A nonzero port makes a module count as fitted; one test sets a port back to 0 to take
        // its module out.
        for (mcu_pin &p : Transmitter.module_enable)
            p = {1, 0};
        Transmitter.module_poweramp = 0;
    }
    void TearDown() override
    {
        saved_.restore();
        // Comes after the restore, since it loads from Model and would otherwise keep the last
        // test's protocol.
        PROTOCOL_Load();
    }

    static void load(unsigned id)
    {
        Model.protocol = id;
        PROTOCOL_Load();
    }

    SavedRecords saved_;
};

void expect_no_protocol_answers()
{
    EXPECT_EQ(PROTOCOL_LoadedId(), 0u);
    EXPECT_EQ(PROTOCOL_NumChannels(), 16);
    EXPECT_EQ(PROTOCOL_DefaultNumChannels(), 16);
    EXPECT_EQ(PROTOCOL_AutoBindEnabled(), 1);
    EXPECT_EQ(PROTOCOL_CurrentID(), 0u);
    EXPECT_EQ(PROTOCOL_GetOptions(), nullptr);
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), -1);
    EXPECT_EQ(PROTOCOL_GetTelemetryType(), TELEM_DOVE);
}

TEST_F(ProtocolTest, NoneAndUnknownIdsAnswerTheDefaults)
{
    Model.fixed_id = 55;
    // 59 is the first id past the table, which runs from 0 to 58. An unknown id stays in
    // Model.protocol, and the fixed id of 55 does not show in PROTOCOL_CurrentID().
    for (unsigned id : {0u, 59u, 200u}) {
        SCOPED_TRACE(id);
        load(id);
        expect_no_protocol_answers();
        EXPECT_EQ(Model.protocol, id);
    }
}

TEST_F(ProtocolTest, AProtocolWithoutItsModuleStaysSelectedButAnswersTheDefaults)
{
    Transmitter.module_enable[MODULE_CC2500].port = 0;
    EXPECT_FALSE(PROTOCOL_HasModule(PROTOCOL_FRSKYX));
    EXPECT_TRUE(PROTOCOL_HasModule(PROTOCOL_DSMX));
    // PPM and none use no radio chip, so there is no module that could be absent.
    EXPECT_TRUE(PROTOCOL_HasModule(PROTOCOL_PPM));
    EXPECT_TRUE(PROTOCOL_HasModule(PROTOCOL_NONE));
    load(PROTOCOL_FRSKYX);
    expect_no_protocol_answers();
    EXPECT_EQ(Model.protocol, PROTOCOL_FRSKYX);
}

TEST_F(ProtocolTest, PowerAmpFollowsTheModuleBits)
{
    Transmitter.module_poweramp = 1u << MODULE_A7105;
    EXPECT_TRUE(PROTOCOL_HasPowerAmp(PROTOCOL_AFHDS2A));
    EXPECT_FALSE(PROTOCOL_HasPowerAmp(PROTOCOL_FRSKYX));
    // With the low eight bits all set, a false answer can come only from the protocol having no
    // module.
    Transmitter.module_poweramp = 0xFF;
    EXPECT_FALSE(PROTOCOL_HasPowerAmp(PROTOCOL_PPM));
    EXPECT_FALSE(PROTOCOL_HasPowerAmp(PROTOCOL_NONE));
    EXPECT_TRUE(PROTOCOL_HasPowerAmp(PROTOCOL_V761));
}

TEST_F(ProtocolTest, QueriesAnswerFromTheTableUntilAModuleIsPlugged)
{
    Model.fixed_id = 123456;
    load(PROTOCOL_DSMX);
    EXPECT_EQ(PROTOCOL_LoadedId(), unsigned{PROTOCOL_DSMX});
    EXPECT_EQ(PROTOCOL_NumChannels(), 12);
    EXPECT_EQ(PROTOCOL_DefaultNumChannels(), 7);
    EXPECT_EQ(PROTOCOL_AutoBindEnabled(), 0);
    EXPECT_EQ(PROTOCOL_CurrentID(), 123456u);
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), 0);
    EXPECT_EQ(PROTOCOL_GetTelemetryType(), TELEM_DSM);
    ProtoOption opt{};
    ASSERT_TRUE(PROTOCOL_ReadOption(PROTOCOL_GetOptions(), 1, &opt));
    EXPECT_STREQ(opt.name, "OrangeRx");
}

intptr_t greedy_cmds(ProtoCmds cmd)
{
    // 20 lies above the cap of 16. The 0 for other commands differs from the 1 the table gives for
    // FrskyX telemetry, which tells the two sources apart.
    return cmd == PROTO_CMD_NUM_CHANNELS || cmd == PROTO_CMD_DEFAULT_CHANNELS ? 20 : 0;
}

TEST_F(ProtocolTest, ChannelCountsAreCappedAtSixteen)
{
    load(PROTOCOL_FRSKYX);
    PROTOCOL_SetHandler(greedy_cmds);
    EXPECT_EQ(PROTOCOL_NumChannels(), 16);
    EXPECT_EQ(PROTOCOL_DefaultNumChannels(), 16);
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), 0);  // now the handler answers
}

TEST_F(ProtocolTest, LoadingATelemetryProtocolClearsTheRecordAndSetsItsLayout)
{
    Telemetry.value[3] = 99;
    Telemetry.updated[0] = 0xFF;
    load(PROTOCOL_V202);  // no telemetry: record kept
    EXPECT_EQ(Telemetry.value[3], 99);
    EXPECT_EQ(TELEMETRY_Type(), TELEM_DOVE);

    load(PROTOCOL_DSM2);  // telemetry off, but supported
    EXPECT_EQ(Telemetry.value[3], 0);
    EXPECT_EQ(Telemetry.updated[0], 0u);
    EXPECT_EQ(TELEMETRY_Type(), TELEM_DSM);

    load(PROTOCOL_AFHDS2A);
    EXPECT_EQ(TELEMETRY_Type(), TELEM_FRSKY);
    load(PROTOCOL_HUBSAN);
    EXPECT_EQ(TELEMETRY_Type(), TELEM_DOVE);
}

TEST_F(ProtocolTest, MapChannelGivesTheChannelCarryingAnInput)
{
    // The expected source is 26 plus the input's position in the protocol's order: DSMX runs 3, 1,
    // 2, 4, 17, so input 17 gives 30. An input outside the order, or a protocol without one,
    // returns the fallback 99.
    struct {
        unsigned protocol;
        int input;
        int source;
    } cases[] = {
        {PROTOCOL_DSMX, 3, 26},  // TAERG: throttle on Ch1
        {PROTOCOL_DSMX, 1, 27}, {PROTOCOL_DSMX, 17, 30},  {PROTOCOL_DSMX, 5, 99},
        {PROTOCOL_DOVE, 3, 28},                            // EATRG
        {PROTOCOL_DOVE, 2, 26}, {PROTOCOL_BAYANG, 4, 29},  // AETRG
        {PROTOCOL_NONE, 3, 99}, {PROTOCOL_PPM, 3, 99},    {200, 3, 99},
    };
    for (const auto &c : cases) {
        load(c.protocol);
        EXPECT_EQ(PROTOCOL_MapChannel(c.input, 99), c.source) << c.protocol << " input " << c.input;
    }
    load(PROTOCOL_DSM2);
    EXPECT_EQ(PROTOCOL_ChannelOrder(), TAERG);
}

}  // namespace
