// Start, stop, safety, bind window, dialogs and the start-up probe of the
// protocol framework, on the virtual clock with test-side handlers.
#include <gtest/gtest.h>

#include <vector>

#include "engine/inputs.h"
#include "gui/gui_internal.h"
#include "pages/pages.h"
#include "protocol/chips/chip_select.h"
#include "protocol/modules.h"
#include "protocol/registry.h"
#include "tests/protocol/protocol_fixture.h"

namespace {

struct Call {
    unsigned id;
    ProtoCmds cmd;
    bool operator==(const Call &) const = default;
};

std::vector<Call> calls;
int callback_runs;
// The answer each protocol id gives to PROTO_CMD_RESET; 2 means "as the
// framework would" (the desktop chips answer 1).
int reset_answer[PROTOCOL_COUNT];

uint16_t recording_cb()
{
    callback_runs++;
    return 5;
}

bool is_life_cycle(ProtoCmds cmd)
{
    return cmd == PROTO_CMD_INIT || cmd == PROTO_CMD_DEINIT || cmd == PROTO_CMD_BIND ||
           cmd == PROTO_CMD_RESET;
}

// A module: the timer runs from init, and everything else is the
// framework's default answer. The life-cycle commands are recorded.
intptr_t recording_cmds(ProtoCmds cmd)
{
    const unsigned id = Model.protocol;
    if (is_life_cycle(cmd))
        calls.push_back({id, cmd});
    switch (cmd) {
    case PROTO_CMD_INIT:
        CLOCK_StopTimer();
        CLOCK_StartTimer(5, recording_cb);
        return 0;
    case PROTO_CMD_BIND: PROTOCOL_SetBindState(PROTOCOL_TableBindWindow(id)); return 0;
    case PROTO_CMD_RESET:
        if (reset_answer[id] != 2) {
            CLOCK_StopTimer();
            return reset_answer[id];
        }
        return PROTOCOL_DefaultAnswer(id, cmd);
    default: return PROTOCOL_DefaultAnswer(id, cmd);
    }
}

class LifeCycleTest : public ProtocolClockTest {
protected:
    void SetUp() override
    {
        ProtocolClockTest::SetUp();
        calls.clear();
        callback_runs = 0;
        for (int &a : reset_answer)
            a = 2;
    }

    // Unloads whatever runs, then makes `id` the model's protocol with the
    // recording handler.
    static void use(unsigned id)
    {
        Model.protocol = PROTOCOL_NONE;
        PROTOCOL_Load();
        PROTOCOL_ReplaceHandler(id, recording_cmds);
        Model.protocol = id;
    }
    static std::vector<ProtoCmds> commands_to(unsigned id)
    {
        std::vector<ProtoCmds> out;
        for (const Call &c : calls)
            if (c.id == id)
                out.push_back(c.cmd);
        return out;
    }
    // Every channel and input at `v`.
    static void set_all_sources(int32_t v)
    {
        for (unsigned s = 1; s < NUM_RAW; s++)
            raw[s] = v;
    }
};

TEST_F(LifeCycleTest, InitStartsTheModuleAndDeInitStopsIt)
{
    use(PROTOCOL_DSMX);
    PROTOCOL_Init(0);
    EXPECT_EQ(PROTOCOL_GetState(), PROTO_ST_STARTED | PROTO_ST_RUNNING);
    EXPECT_FALSE(PROTOCOL_WaitingForSafe());
    EXPECT_EQ(commands_to(PROTOCOL_DSMX), (std::vector<ProtoCmds>{PROTO_CMD_INIT}));
    advance(50);
    EXPECT_GE(callback_runs, 9);

    PROTOCOL_DeInit();
    const int runs = callback_runs;
    advance(50);
    EXPECT_EQ(callback_runs, runs);
    EXPECT_EQ(PROTOCOL_GetState(), 0);
    EXPECT_EQ(commands_to(PROTOCOL_DSMX), (std::vector<ProtoCmds>{PROTO_CMD_INIT, PROTO_CMD_DEINIT}));

    // A restart stops the running protocol first.
    PROTOCOL_Init(0);
    PROTOCOL_Init(0);
    EXPECT_EQ(commands_to(PROTOCOL_DSMX),
              (std::vector<ProtoCmds>{PROTO_CMD_INIT, PROTO_CMD_DEINIT, PROTO_CMD_DEINIT, PROTO_CMD_INIT,
                                      PROTO_CMD_DEINIT, PROTO_CMD_INIT}));
}

TEST_F(LifeCycleTest, NoProtocolStopsTheTimerAndRunsNothing)
{
    CLOCK_StartTimer(5, recording_cb);
    for (unsigned id : {0u, 59u}) {
        Model.protocol = id;
        PROTOCOL_Init(0);
        EXPECT_EQ(PROTOCOL_GetState(), PROTO_ST_STARTED | PROTO_ST_RUNNING);
        EXPECT_FALSE(timer_running());
    }
    // A protocol whose chip is missing runs nothing either.
    Transmitter.module_enable[MODULE_CYRF6936].port = 0;
    use(PROTOCOL_DSM2);
    CLOCK_StartTimer(5, recording_cb);
    PROTOCOL_Init(0);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(timer_running());
}

// Safety entry 0 watches the channel that carries the throttle: the
// protocol's channel order, the third channel without one.
TEST_F(LifeCycleTest, ThrottleSafetyWatchesTheThrottleChannel)
{
    const struct {
        unsigned id;
        unsigned throttle_source;
    } cases[] = {
        {PROTOCOL_DSMX, SRC_FIRST_CHANNEL + 0},    // TAERG
        {PROTOCOL_DOVE, SRC_FIRST_CHANNEL + 2},    // EATRG
        {PROTOCOL_BAYANG, SRC_FIRST_CHANNEL + 2},  // AETRG
        {PROTOCOL_PPM, SRC_FIRST_CHANNEL + 2},     // no order
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(PROTOCOL_GetName(c.id));
        calls.clear();
        use(c.id);
        Model.safety[0] = SAFE_MIN;
        EXPECT_EQ(PROTOCOL_SafetySource(0), c.throttle_source);

        // Everything else up, the throttle channel down: safe.
        set_all_sources(10000);
        raw[c.throttle_source] = -10000;
        EXPECT_EQ(PROTOCOL_CheckSafe(), 0u);
        PROTOCOL_Init(0);
        EXPECT_EQ(commands_to(c.id), (std::vector<ProtoCmds>{PROTO_CMD_INIT}));

        // Only the throttle channel up: held.
        set_all_sources(-10000);
        raw[c.throttle_source] = 0;
        EXPECT_EQ(PROTOCOL_CheckSafe(), 1u);
        calls.clear();
        PROTOCOL_Init(0);
        EXPECT_TRUE(PROTOCOL_WaitingForSafe());
        EXPECT_EQ(PROTOCOL_GetState(), PROTO_ST_STARTED);
        EXPECT_EQ(commands_to(c.id), (std::vector<ProtoCmds>{PROTO_CMD_DEINIT}));
        EXPECT_FALSE(timer_running());

        // The safety dialog's confirmation starts it regardless.
        PROTOCOL_Init(1);
        EXPECT_FALSE(PROTOCOL_WaitingForSafe());
        EXPECT_TRUE(timer_running());
        PROTOCOL_DeInit();
    }
}

TEST_F(LifeCycleTest, SafetyRulesAtTheirEdges)
{
    const struct {
        uint8_t rule;
        int32_t value;
        bool unsafe;
    } cases[] = {
        {SAFE_ZERO, 100, false},  {SAFE_ZERO, -100, false}, {SAFE_ZERO, -199, false},  // -1 %
        {SAFE_ZERO, -200, true},  {SAFE_ZERO, 200, true},   {SAFE_MIN, -9900, false},
        {SAFE_MIN, -9899, true},  // -98 %
        {SAFE_MIN, -9800, true},  {SAFE_MAX, 9900, false},  {SAFE_MAX, 9899, true},
        {SAFE_MAX, -10000, true}, {SAFE_NONE, 5000, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "rule " << int(c.rule) << " value " << c.value);
        Model.safety[INP_AUX2] = c.rule;
        raw[INP_AUX2] = c.value;
        EXPECT_EQ(PROTOCOL_CheckSafe(), c.unsafe ? uint64_t{1} << INP_AUX2 : 0u);
    }
}

// Inputs and PPM inputs are read raw, output and virtual channels with the
// limits' safety applied.
TEST_F(LifeCycleTest, SafetyReadsEachKindOfSource)
{
    const unsigned sources[] = {INP_THROTTLE, SRC_FIRST_CHANNEL + 4, SRC_FIRST_VIRT + 3, SRC_FIRST_PPM,
                                SRC_FIRST_PPM + 7};
    for (unsigned s : sources) {
        SCOPED_TRACE(s);
        memset(Model.safety, 0, sizeof Model.safety);
        set_all_sources(0);
        Model.safety[s] = SAFE_ZERO;
        EXPECT_EQ(PROTOCOL_CheckSafe(), 0u);
        raw[s] = 5000;
        EXPECT_EQ(PROTOCOL_CheckSafe(), uint64_t{1} << s);
        EXPECT_EQ(PROTOCOL_SafetySourceValue(s), 5000);
    }
    // A channel forced by its safety switch reads the safe value.
    memset(Model.safety, 0, sizeof Model.safety);
    set_all_sources(0);
    const unsigned ch = 4;
    Model.safety[SRC_FIRST_CHANNEL + ch] = SAFE_MIN;
    raw[SRC_FIRST_CHANNEL + ch] = 10000;
    raw[INP_GEAR1] = 10000;
    Model.limits[ch].safetysw = INP_GEAR1;
    Model.limits[ch].safetyval = -100;
    EXPECT_EQ(PROTOCOL_CheckSafe(), 0u);
}

TEST_F(LifeCycleTest, BindStartsAStoppedProtocolAndOnlyBindsARunningOne)
{
    use(PROTOCOL_DSMX);
    PROTOCOL_Bind();
    EXPECT_EQ(commands_to(PROTOCOL_DSMX), (std::vector<ProtoCmds>{PROTO_CMD_INIT, PROTO_CMD_BIND}));
    EXPECT_EQ(PROTOCOL_Binding(), 2000);

    // Held by the safety check: no bind command.
    PROTOCOL_DeInit();
    calls.clear();
    Model.safety[INP_AUX2] = SAFE_MAX;
    PROTOCOL_Bind();
    EXPECT_TRUE(PROTOCOL_WaitingForSafe());
    PROTOCOL_Bind();
    EXPECT_EQ(commands_to(PROTOCOL_DSMX), (std::vector<ProtoCmds>{PROTO_CMD_DEINIT}));
    EXPECT_EQ(PROTOCOL_Binding(), 0);
}

// ---- Bind window ----

TEST_F(LifeCycleTest, BindWindowCountsDownAndOverrunsReadOne)
{
    PROTOCOL_SetBindState(5000);
    EXPECT_EQ(PROTOCOL_GetState() & PROTO_ST_BINDING, PROTO_ST_BINDING);
    EXPECT_EQ(PROTOCOL_Binding(), 5000);
    advance(3000);
    EXPECT_EQ(PROTOCOL_Binding(), 2000);
    advance(1999);
    EXPECT_EQ(PROTOCOL_Binding(), 1);
    advance(1);
    EXPECT_EQ(PROTOCOL_Binding(), 1);  // ran out; the module has not closed it
    advance(4000);
    EXPECT_EQ(PROTOCOL_Binding(), 1);
    PROTOCOL_SetBindState(0);
    EXPECT_EQ(PROTOCOL_Binding(), 0);

    PROTOCOL_SetBindState(-1);
    EXPECT_EQ(PROTOCOL_Binding(), -1);
    advance(3000);
    EXPECT_EQ(PROTOCOL_Binding(), -1);
    // A timed window replaces an endless one.
    PROTOCOL_SetBindState(1000);
    EXPECT_EQ(PROTOCOL_Binding(), 1000);
}

TEST_F(LifeCycleTest, BindWindowAcrossTheClockWrap)
{
    const struct {
        uint32_t start;
        int32_t duration;
    } cases[] = {
        {0xFFFFF000u, 10000},         // ends after the wrap
        {0xFFFFFFFFu - 3000u, 3000},  // ends exactly at 0xFFFFFFFF: not an endless window
        {0x7FFFF000u, 10000},         // crosses the sign change of the clock
        {0xFFFFFFF0u, BIND_ENDLESS},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.start);
        start_clock(c.start - 100);  // the fixture's clock start runs 100 ms
        ASSERT_EQ(CLOCK_getms(), c.start);
        PROTOCOL_SetBindState(c.duration);
        EXPECT_EQ(PROTOCOL_Binding(), c.duration);
        advance(2000);
        EXPECT_EQ(PROTOCOL_Binding(), c.duration < 0 ? -1 : c.duration - 2000);
        advance(static_cast<uint32_t>(c.duration < 0 ? 20000 : c.duration));
        EXPECT_EQ(PROTOCOL_Binding(), c.duration < 0 ? -1 : 1);
        PROTOCOL_SetBindState(0);
    }
}

TEST_F(LifeCycleTest, InitAndDeInitCloseTheBindWindow)
{
    use(PROTOCOL_DSMX);
    PROTOCOL_Bind();
    ASSERT_NE(PROTOCOL_Binding(), 0);
    PROTOCOL_Init(0);
    EXPECT_EQ(PROTOCOL_Binding(), 0);
    PROTOCOL_Bind();
    ASSERT_NE(PROTOCOL_Binding(), 0);
    PROTOCOL_DeInit();
    EXPECT_EQ(PROTOCOL_Binding(), 0);
}

TEST_F(LifeCycleTest, SticksMovedSumsAileronAndElevator)
{
    // Mode 1: aileron is analog 3, elevator analog 2; mode 2 swaps
    // elevator and throttle (analog 0). One step is 20 % of the travel.
    const struct {
        Mode mode;
        int analog_a, steps_a, analog_b, steps_b;
        int moved;
    } cases[] = {
        {MODE_1, 3, 1, 2, 0, 0}, {MODE_1, 2, -1, 3, 0, 0}, {MODE_1, 3, 1, 2, -1, 1},
        {MODE_1, 3, 2, 2, 0, 1}, {MODE_1, 0, 3, 1, 3, 0},  // throttle and rudder do not count
        {MODE_2, 0, 1, 3, 1, 1}, {MODE_2, 2, 3, 3, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << c.mode << " analogs " << c.analog_a << "," << c.analog_b);
        Transmitter.mode = c.mode;
        for (int32_t &a : gui.analogs)
            a = 5;
        EXPECT_EQ(PROTOCOL_SticksMoved(1), 0);
        EXPECT_EQ(PROTOCOL_SticksMoved(0), 0);
        gui.analogs[c.analog_a] += c.steps_a;
        gui.analogs[c.analog_b] += c.steps_b;
        EXPECT_EQ(PROTOCOL_SticksMoved(0), c.moved);
    }
    // Opening a bind window takes a new sample.
    Transmitter.mode = MODE_1;
    gui.analogs[3] = 10;
    PROTOCOL_SetBindState(1000);
    EXPECT_EQ(PROTOCOL_SticksMoved(0), 0);
}

// ---- Dialogs ----

TEST_F(LifeCycleTest, BindDialogFollowsTheWindowOnePassLater)
{
    use(PROTOCOL_DSMX);
    PROTOCOL_Init(0);
    PROTOCOL_CheckDialogs();
    EXPECT_EQ(PROTOCOL_GetState() & PROTO_ST_BIND_DIALOG, 0);

    PROTOCOL_Bind();
    PROTOCOL_CheckDialogs();
    EXPECT_EQ(PROTOCOL_GetState() & PROTO_ST_BIND_DIALOG, PROTO_ST_BIND_DIALOG);
    advance(5000);  // overrun: the dialog stays
    PROTOCOL_CheckDialogs();
    EXPECT_EQ(PROTOCOL_GetState() & PROTO_ST_BIND_DIALOG, PROTO_ST_BIND_DIALOG);

    PROTOCOL_SetBindState(0);  // the module (or the dialog's OK) closes it
    EXPECT_EQ(PROTOCOL_GetState() & PROTO_ST_BIND_DIALOG, PROTO_ST_BIND_DIALOG);
    PROTOCOL_CheckDialogs();
    EXPECT_EQ(PROTOCOL_GetState(), PROTO_ST_STARTED | PROTO_ST_RUNNING);
}

TEST_F(LifeCycleTest, SafetyHoldComesFirstAndDialogCheckNeverStarts)
{
    use(PROTOCOL_DSMX);
    Model.safety[INP_AUX2] = SAFE_MAX;
    PROTOCOL_Init(0);
    PROTOCOL_SetBindState(-1);
    for (int i = 0; i < 3; i++)
        PROTOCOL_CheckDialogs();
    // The safety dialog is the one shown; the check itself never starts the
    // protocol.
    EXPECT_TRUE(PROTOCOL_WaitingForSafe());
    EXPECT_EQ(PROTOCOL_GetState() & PROTO_ST_BIND_DIALOG, 0);
    EXPECT_TRUE(commands_to(PROTOCOL_DSMX).empty());
}

// ---- Start-up probe ----

TEST_F(LifeCycleTest, ProbeResetsTheFirstProtocolOfEachEnabledChip)
{
    for (unsigned id = 1; id < PROTOCOL_COUNT; id++)
        PROTOCOL_ReplaceHandler(id, recording_cmds);
    Transmitter.module_enable[MODULE_A7105].port = 0;
    Model.protocol = PROTOCOL_NONE;
    PROTOCOL_InitModules();
    std::vector<Call> resets;
    for (const Call &c : calls)
        if (c.cmd == PROTO_CMD_RESET)
            resets.push_back(c);
    // DOVE, Frsky and V202 handle reset and answer 1.
    EXPECT_EQ(resets, (std::vector<Call>{{PROTOCOL_DOVE, PROTO_CMD_RESET},
                                         {PROTOCOL_FRSKY2WAY, PROTO_CMD_RESET},
                                         {PROTOCOL_V202, PROTO_CMD_RESET}}));
    EXPECT_EQ(PROTOCOL_GetState(), PROTO_ST_STARTED | PROTO_ST_RUNNING);
}

TEST_F(LifeCycleTest, ProbeWalksTheChipsProtocolsUntilOneAnswers)
{
    const struct {
        std::vector<int> answers;  // reset answers of CYRF ids 1, 2, ...
        std::vector<unsigned> asked;
        bool missing;
    } cases[] = {
        {{0, 0, 1}, {1, 2, 3}, false},
        {{0, -1, 1}, {1, 2}, true},
        {{0, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8}, false},  // nobody probes: present
        {{-1}, {1}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.answers));
        PROTOCOL_DeInit();
        calls.clear();
        Transmitter.module_enable[MODULE_CYRF6936].port = 1;
        for (unsigned id = 1; id <= 8; id++) {
            PROTOCOL_ReplaceHandler(id, recording_cmds);
            reset_answer[id] = id <= c.answers.size() ? c.answers[id - 1] : 0;
        }
        Model.protocol = PROTOCOL_FRSKYX;
        PROTOCOL_InitModules();
        std::vector<unsigned> asked;
        for (const Call &call : calls)
            if (call.cmd == PROTO_CMD_RESET)
                asked.push_back(call.id);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(Transmitter.module_enable[MODULE_CYRF6936].port, c.missing ? 0u : 1u);
        EXPECT_EQ((PROTOCOL_GetState() & PROTO_ST_MODULE_DIALOG) != 0, c.missing);
        EXPECT_EQ(Model.protocol, unsigned{PROTOCOL_FRSKYX});
    }
}

TEST_F(LifeCycleTest, AMissingChipDefersTheStartBehindTheModuleDialog)
{
    PAGE_RegisterUiHooks();  // the module dialog is the pages'
    use(PROTOCOL_DSMX);
    PROTOCOL_ReplaceHandler(PROTOCOL_FRSKY2WAY, recording_cmds);
    reset_answer[PROTOCOL_FRSKY2WAY] = -1;
    PROTOCOL_InitModules();
    EXPECT_EQ(PROTOCOL_GetState(), PROTO_ST_MODULE_DIALOG);
    EXPECT_EQ(Transmitter.module_enable[MODULE_CC2500].port, 0u);
    EXPECT_FALSE(PROTOCOL_HasModule(PROTOCOL_FRSKYX));
    EXPECT_TRUE(commands_to(PROTOCOL_DSMX).empty());

    PROTOCOL_Init(0);  // held while the dialog is pending
    EXPECT_EQ(PROTOCOL_GetState(), PROTO_ST_MODULE_DIALOG);
    EXPECT_TRUE(commands_to(PROTOCOL_DSMX).empty());

    // Once the user has closed the warning the check starts the protocol.
    ASSERT_TRUE(PAGE_DialogVisible());
    DialogClose(objDIALOG, 1);
    EXPECT_FALSE(PAGE_DialogVisible());
    PROTOCOL_CheckDialogs();
    EXPECT_EQ(PROTOCOL_GetState(), PROTO_ST_STARTED | PROTO_ST_RUNNING);
    EXPECT_EQ(commands_to(PROTOCOL_DSMX), (std::vector<ProtoCmds>{PROTO_CMD_DEINIT, PROTO_CMD_INIT}));
}

TEST_F(LifeCycleTest, ForcedModulesStayEnabledWhenTheirProbeFails)
{
    Transmitter.extra_hardware = FORCE_MODULES;
    PROTOCOL_ReplaceHandler(PROTOCOL_V202, recording_cmds);
    reset_answer[PROTOCOL_V202] = -1;
    PROTOCOL_InitModules();
    EXPECT_EQ(PROTOCOL_GetState(), PROTO_ST_MODULE_DIALOG);
    EXPECT_EQ(Transmitter.module_enable[MODULE_NRF24L01].port, 1u);

    PROTOCOL_Init(1);  // forced start while the dialog is pending
    EXPECT_EQ(PROTOCOL_GetState(), PROTO_ST_STARTED | PROTO_ST_RUNNING);
}

// After the probe the model's own handler is loaded again: it is the one
// started and the one whose options the model reads and writes.
TEST_F(LifeCycleTest, ProbeEndsWithTheModelsProtocolLoaded)
{
    for (unsigned id = 1; id < PROTOCOL_COUNT; id++)
        PROTOCOL_ReplaceHandler(id, recording_cmds);
    Model.protocol = PROTOCOL_HUBSAN;
    PROTOCOL_InitModules();
    EXPECT_EQ(PROTOCOL_LoadedId(), unsigned{PROTOCOL_HUBSAN});
    EXPECT_EQ(commands_to(PROTOCOL_HUBSAN), (std::vector<ProtoCmds>{PROTO_CMD_DEINIT, PROTO_CMD_INIT}));
    ProtoOption opt{};
    ASSERT_TRUE(PROTOCOL_ReadOption(PROTOCOL_GetOptions(), 1, &opt));
    EXPECT_STREQ(opt.name, "vTX MHz");
    EXPECT_EQ(PROTOCOL_GetTelemetryType(), TELEM_DOVE);
    EXPECT_EQ(TELEMETRY_Type(), TELEM_DOVE);
}

TEST_F(LifeCycleTest, ThePlatformChipsAllAnswerTheProbe)
{
    Model.protocol = PROTOCOL_DSMX;
    PROTOCOL_InitModules();
    EXPECT_EQ(PROTOCOL_GetState(), PROTO_ST_STARTED | PROTO_ST_RUNNING);
    for (unsigned m = 0; m < MODULE_MULTIMOD; m++)
        EXPECT_EQ(Transmitter.module_enable[m].port, 1u) << MODULE_NAME[m];
}

TEST_F(LifeCycleTest, SwitchIsWrittenOnlyWhenFitted)
{
    EXPECT_EQ(PROTOCOL_SetSwitch(MODULE_CC2500), 0);
    EXPECT_EQ(PROTOCOL_SetSwitch(MODULE_NONE), 0);
    Transmitter.module_enable[MODULE_MULTIMOD] = {SWITCH_PORT, 0};
    EXPECT_EQ(PROTOCOL_SetSwitch(MODULE_CC2500), 1);
    EXPECT_EQ(PROTOCOL_SetSwitch(MODULE_NONE), 1);
    // The platform's switch answers: nothing is missing.
    PROTOCOL_InitModules();
    EXPECT_EQ(PROTOCOL_GetState() & PROTO_ST_MODULE_DIALOG, 0);
}

}  // namespace
