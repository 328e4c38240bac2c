// Every protocol id against the family table's answers, and the family
// engine's frame, timing and binding. Every expectation is written out from
// the table or derived here from the frame's description, not read from the
// modules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/misc.h"
#include "platform/air/air.h"
#include "platform/sim/radio_capture.h"
#include "platform/stubs.h"
#include "protocol/family.h"
#include "protocol/registry.h"
#include "tests/protocol/protocol_fixture.h"

namespace {

// ---- Conformance of every handler with the family table ----

constexpr int ENDLESS = -1;
constexpr int NONE = -1;  // telemetry state

struct Answers {
    unsigned id;
    int max_channels, default_channels;
    int autobind_free, autobind_fixed;  // without and with a fixed id
    int telemetry_state, telemetry_type;
    int32_t bind_window;
    bool answers_fixed_id;  // current id: the model's fixed id, else 0
    int reset;              // deinit and reset: 1 answered, 0 not handled
    unsigned num_options;
    const char *first_option;
};

// Options all 0. Telemetry type 0 for the modules without telemetry.
// clang-format off
const Answers table[] = {
    {1, 12, 8, 1, 0, 1, TELEM_DOVE, 12000, true, 1, 1, "Telemetry"},
    {2, 8, 8, 1, 0, NONE, 0, 8344, false, 0, 0, nullptr},
    {3, 7, 6, 1, 1, NONE, 0, 8344, false, 0, 3, "Chan mode"},
    {4, 4, 4, 1, 1, NONE, 0, 8344, false, 0, 0, nullptr},
    {5, 12, 7, 0, 0, 0, TELEM_DSM, 2000, true, 1, 4, "Telemetry"},
    {6, 12, 7, 0, 0, 0, TELEM_DSM, 2000, true, 1, 4, "Telemetry"},
    {7, 12, 6, 0, 0, NONE, 0, ENDLESS, false, 1, 0, nullptr},
    {8, 9, 9, 0, 0, NONE, 0, 1500000, true, 1, 0, nullptr},
    {9, 12, 8, 1, 0, NONE, 0, 3775, true, 1, 2, "WLToys ext."},
    {10, 14, 8, 0, 0, 1, TELEM_FRSKY, ENDLESS, true, 1, 6, "Outputs"},
    {11, 13, 13, 1, 1, 1, TELEM_DOVE, ENDLESS, false, 1, 4, "Format"},
    {12, 4, 4, 1, 1, NONE, 0, 0, true, 1, 1, "Freq Tune"},
    {13, 10, 10, 0, 0, 1, TELEM_FRSKY, ENDLESS, false, 1, 1, "Freq Tune"},
    {14, 8, 8, 0, 0, 1, TELEM_FRSKY, ENDLESS, true, 1, 5, "Telemetry"},
    {15, 8, 8, 0, 0, NONE, 0, ENDLESS, true, 1, 2, "Freq-Fine"},
    {16, 16, 8, 0, 0, 1, TELEM_FRSKY, ENDLESS, true, 1, 5, "Failsafe"},
    {17, 7, 7, 0, 0, NONE, 0, 0, true, 1, 0, nullptr},
    {18, 8, 8, 1, 1, NONE, 0, 0, true, 1, 2, "Freq-Fine"},
    {19, 8, 8, 0, 0, NONE, 0, 5000, true, 1, 2, "Format"},
    {20, 8, 8, 0, 0, 1, TELEM_FRSKY, ENDLESS, true, 1, 2, "Format"},
    {21, 8, 8, 1, 1, NONE, 0, 3, true, 1, 2, "Format"},
    {22, 12, 6, 0, 0, NONE, 0, 20, true, 1, 3, "Format"},
    {23, 13, 13, 1, 1, NONE, 0, 0, true, 1, 1, "Format"},
    {24, 7, 6, 0, 0, NONE, 0, 8000, true, 1, 1, "Format"},
    {25, 9, 5, 1, 1, NONE, 0, ENDLESS, true, 1, 2, "Format"},
    {26, 9, 6, 1, 1, NONE, 0, 17, true, 1, 1, "SymaX5C"},
    {27, 5, 5, 0, 0, 0, TELEM_DSM, ENDLESS, true, 1, 2, "Telemetry"},
    {28, 6, 6, 0, 0, NONE, 0, 8000, true, 1, 0, nullptr},
    {29, 5, 5, 1, 1, NONE, 0, ENDLESS, true, 1, 0, nullptr},
    {30, 11, 11, 0, 0, NONE, 0, 2000, true, 1, 4, "Re-bind"},
    {31, 7, 4, 0, 0, NONE, 0, 10, true, 1, 1, "Re-bind"},
    {32, 6, 6, 0, 0, NONE, 0, 3333, true, 0, 0, nullptr},
    {33, 6, 6, 0, 0, NONE, 0, 8000, true, 1, 0, nullptr},
    {34, 12, 5, 1, 1, NONE, 0, 5, true, 1, 1, "Format"},
    {35, 9, 9, 1, 1, NONE, 0, 164, true, 1, 2, "Format"},
    {36, 11, 11, 1, 1, NONE, 0, 3, true, 1, 1, "Format"},
    {37, 11, 11, 1, 1, NONE, 0, ENDLESS, true, 1, 2, "Format"},
    {38, 14, 14, 1, 1, 0, TELEM_DSM, 4, true, 1, 3, "Telemetry"},
    {39, 11, 11, 1, 1, NONE, 0, 18, true, 1, 1, "Format"},
    {40, 12, 12, 1, 1, NONE, 0, 3, true, 1, 1, "Format"},
    {41, 9, 9, 1, 1, NONE, 0, 52, true, 1, 1, "Format"},
    {42, 8, 8, 0, 0, NONE, 0, ENDLESS, true, 1, 0, nullptr},
    {43, 10, 10, 1, 1, NONE, 0, 40, true, 1, 1, "Format"},
    {44, 16, 16, 1, 1, 1, TELEM_DSM, 17, false, 1, 3, "Telemetry"},
    {45, 11, 11, 1, 1, NONE, 0, 6, true, 1, 1, "Format"},
    {46, 6, 6, 1, 1, NONE, 0, ENDLESS, true, 1, 0, nullptr},
    {47, 10, 10, 1, 1, NONE, 0, 0, true, 1, 0, nullptr},
    {48, 10, 10, 0, 0, 1, TELEM_FRSKY, ENDLESS, true, 1, 2, "Format"},
    {49, 10, 10, 1, 1, NONE, 0, 18, true, 1, 0, nullptr},
    {50, 10, 10, 1, 1, NONE, 0, 18, true, 1, 0, nullptr},
    {51, 5, 5, 1, 1, 1, TELEM_FRSKY, ENDLESS, true, 1, 0, nullptr},
    {52, 5, 5, 0, 0, NONE, 0, 22, true, 1, 0, nullptr},
    {53, 5, 5, 1, 1, NONE, 0, 2, true, 1, 0, nullptr},
    {54, 8, 8, 0, 0, 1, TELEM_FRSKY, ENDLESS, true, 1, 8, "Chan 1"},
    {55, 8, 8, 1, 1, NONE, 0, 16, true, 1, 0, nullptr},
    {56, 5, 5, 1, 1, NONE, 0, 28, true, 1, 0, nullptr},
    // "Center PW" 0: 10 channels until asking for the options fills in the defaults.
    {57, 10, 6, 1, 1, NONE, 0, 0, false, 0, 4, "Center PW"},
    {58, 12, 6, 1, 1, NONE, 0, 0, false, 0, 0, nullptr},
};
// clang-format on
static_assert(std::size(table) == 58);

void PrintTo(const Answers &a, std::ostream *os)
{
    *os << PROTOCOL_GetName(a.id);
}

class FamilyTest : public ProtocolClockTest {
protected:
    void SetUp() override
    {
        ProtocolClockTest::SetUp();
        SIM_ClearRadioCapture();
    }

    // Loads `id` into a zeroed model with its default channel count.
    static void load(unsigned id, std::initializer_list<std::pair<int, int16_t>> opts = {})
    {
        Model.protocol = id;
        Model.num_channels = static_cast<uint8_t>(PROTOCOL_TableAnswer(id, PROTO_CMD_DEFAULT_CHANNELS));
        for (const auto &o : opts)
            Model.proto_opts[o.first] = o.second;
        PROTOCOL_Load();
    }
};

class FamilyConformance : public FamilyTest, public testing::WithParamInterface<Answers> {};

TEST_P(FamilyConformance, HandlerAnswersAsTheFamilyTable)
{
    const Answers &a = GetParam();
    const ProtoCmdsFn cmds = PROTOCOL_GetEntry(a.id)->cmds;
    if (!cmds)
        GTEST_SKIP() << PROTOCOL_GetName(a.id) << ": no module linked for this id yet";
    Model.protocol = a.id;
    Model.num_channels = static_cast<uint8_t>(a.default_channels);

    EXPECT_EQ(cmds(PROTO_CMD_AUTOBIND), a.autobind_free);
    // DOVE and Flysky answer the id in use, which is derived without a fixed id.
    if (a.id != PROTOCOL_DOVE && a.id != PROTOCOL_FLYSKY) {
        EXPECT_EQ(cmds(PROTO_CMD_CURRENT_ID), 0);
    }
    Model.fixed_id = 4321;
    EXPECT_EQ(cmds(PROTO_CMD_AUTOBIND), a.autobind_fixed);
    EXPECT_EQ(cmds(PROTO_CMD_CURRENT_ID), a.answers_fixed_id ? 4321 : 0);
    EXPECT_EQ(cmds(PROTO_CMD_NUM_CHANNELS), a.max_channels);
    EXPECT_EQ(cmds(PROTO_CMD_DEFAULT_CHANNELS), a.default_channels);
    EXPECT_EQ(cmds(PROTO_CMD_TELEMETRY_STATE), a.telemetry_state);
    EXPECT_EQ(cmds(PROTO_CMD_TELEMETRY_TYPE), a.telemetry_type);
    const auto *opts = reinterpret_cast<const char *const *>(cmds(PROTO_CMD_GET_OPTIONS));
    EXPECT_EQ(PROTOCOL_NumOptions(opts), a.num_options);
    if (a.first_option) {
        ASSERT_NE(opts, nullptr);
        EXPECT_STREQ(opts[0], a.first_option);
    } else {
        EXPECT_EQ(opts, nullptr);
    }
    EXPECT_EQ(cmds(PROTO_CMD_RESET_TELEMETRY), 0);

    // Binding opens the table's window: the bind command, or, for a module
    // that binds at every start and leaves the command alone, the start.
    cmds(PROTO_CMD_BIND);
    int32_t window = PROTOCOL_Binding();
    if (window == 0 && a.autobind_fixed) {
        cmds(PROTO_CMD_INIT);
        window = PROTOCOL_Binding();
    }
    EXPECT_EQ(window, a.bind_window);
    PROTOCOL_SetBindState(0);

    for (ProtoCmds cmd : {PROTO_CMD_DEINIT, PROTO_CMD_RESET}) {
        SCOPED_TRACE(testing::Message() << "command " << int(cmd));
        CLOCK_StartTimer(10, [] { return uint16_t{10}; });
        EXPECT_EQ(cmds(cmd), cmd == PROTO_CMD_RESET || a.reset ? a.reset : 0);
        if (a.reset) {
            EXPECT_FALSE(timer_running());
        }
        CLOCK_StopTimer();
    }
}

std::string answers_name(const testing::TestParamInfo<Answers> &info)
{
    std::string name = std::to_string(info.param.id) + "_";
    for (const char *c = PROTOCOL_GetName(info.param.id); *c; c++)
        name += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryId, FamilyConformance, testing::ValuesIn(table), answers_name);

TEST_F(FamilyTest, NoneAnswersTheDefaults)
{
    load(PROTOCOL_NONE);
    EXPECT_EQ(PROTOCOL_NumChannels(), 16);
    EXPECT_EQ(PROTOCOL_DefaultNumChannels(), 16);
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), -1);
    EXPECT_EQ(PROTOCOL_GetTelemetryType(), TELEM_DOVE);
    EXPECT_EQ(PROTOCOL_GetOptions(), nullptr);
    EXPECT_EQ(PROTOCOL_AutoBindEnabled(), 1);
    EXPECT_EQ(PROTOCOL_CurrentID(), 0u);
}

TEST_F(FamilyTest, AnswersThatFollowAnOption)
{
    const struct {
        unsigned id;
        int slot;
        int16_t value;
        ProtoCmds cmd;  // PROTO_CMD_BIND: the window the bind command opens
        intptr_t answer;
    } cases[] = {
        {27, 1, 1, PROTO_CMD_NUM_CHANNELS, 12},    // CFlie "CRTP Mode" "CPPM"
        {27, 0, 1, PROTO_CMD_TELEMETRY_STATE, 1},  // CFlie "Telemetry" "ACKPKT"
        {27, 0, 2, PROTO_CMD_TELEMETRY_STATE, 1},  // "CRTPLOG"
        {19, 0, 1, PROTO_CMD_BIND, 10000},         // Corona "V2"
        {19, 0, 2, PROTO_CMD_BIND, 5000},          // "FDV3"
        {30, 2, 1, PROTO_CMD_BIND, 1200},          // KN "Feilun": its period
        {34, 0, 1, PROTO_CMD_BIND, ENDLESS},       // CX10 "Blue-A"
        {34, 0, 7, PROTO_CMD_BIND, 5},             // "Q242"
        {35, 0, 1, PROTO_CMD_BIND, 82},            // CG023 "YD-829": 4100 * 20 / 1000
        {41, 0, 2, PROTO_CMD_BIND, 62},            // MT99XX "YZ i6S": 3125 * 20 / 1000
        {41, 0, 4, PROTO_CMD_BIND, 49},            // "FY805": 2460 * 20 / 1000
        {41, 0, 3, PROTO_CMD_BIND, 52},            // "LS114": 2625 * 20 / 1000
        {45, 0, 1, PROTO_CMD_BIND, 12},            // Q303 "CX35": 3000 / 250
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << PROTOCOL_GetName(c.id) << " slot " << c.slot << " = " << c.value);
        const ProtoCmdsFn cmds = PROTOCOL_GetEntry(c.id)->cmds;
        if (!cmds)
            continue;
        memset(&Model, 0, sizeof Model);
        load(c.id, {{c.slot, c.value}});
        if (c.cmd == PROTO_CMD_BIND) {
            cmds(PROTO_CMD_BIND);
            EXPECT_EQ(PROTOCOL_Binding(), c.answer);
            cmds(PROTO_CMD_DEINIT);
            PROTOCOL_SetBindState(0);
        } else {
            EXPECT_EQ(cmds(c.cmd), c.answer);
        }
    }
}

// ---- Init and bind ----

TEST_F(FamilyTest, InitBindsOnlyWhereTheModuleBindsAtEveryStart)
{
    const struct {
        unsigned id;
        int slot;
        int16_t value;
        int32_t window_at_init;
    } cases[] = {
        {31, 0, 0, 0},         // ESky150 "Re-bind" "No"
        {31, 0, 1, 10},        // "Yes"
        {30, 0, 0, 0},         // KN "Re-bind" "No"
        {30, 0, 1, 2000},      // "Yes"
        {24, -1, 0, 0},        // HiSky: binding needs the bind command
        {42, -1, 0, 0},        // ASSAN
        {39, -1, 0, 18},       // H8-3D binds at every start
        {37, -1, 0, ENDLESS},  // FY326
        {23, -1, 0, 0},        // SLT binds without a window
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(PROTOCOL_GetName(c.id));
        memset(&Model, 0, sizeof Model);
        if (c.slot >= 0)
            load(c.id, {{c.slot, c.value}});
        else
            load(c.id);
        PROTOCOL_Init(1);
        EXPECT_EQ(PROTOCOL_Binding(), c.window_at_init);
        PROTOCOL_DeInit();
    }
}

// The bind window ends after its time; the module closes it and flies on.
TEST_F(FamilyTest, ATimedBindWindowIsClosedByTheModule)
{
    load(PROTOCOL_HISKY);  // 8000 ms, frames every 100
    PROTOCOL_Init(1);
    PROTOCOL_Bind();
    EXPECT_EQ(PROTOCOL_Binding(), 8000);
    advance(1000 + 100 * 69);
    EXPECT_EQ(PROTOCOL_Binding(), 100);
    advance(100);
    EXPECT_EQ(PROTOCOL_Binding(), 0);
    SIM_TakeAirEntries();
    advance(100);
    const auto air = SIM_TakeAirEntries();
    ASSERT_EQ(air.size(), 1u);
    EXPECT_EQ(air[0].bytes[1] & FAMILY_FLAG_BIND, 0);
}

TEST_F(FamilyTest, AnEndlessWindowBindsUntilTheDialogClosesIt)
{
    load(PROTOCOL_FY326);  // endless; bind frames every 300, data every 1500
    PROTOCOL_Init(1);
    advance(500 + 300 * 10);
    EXPECT_EQ(PROTOCOL_Binding(), -1);
    auto air = SIM_TakeAirEntries();
    ASSERT_EQ(air.size(), 11u);
    for (const SimAirEntry &e : air)
        EXPECT_EQ(e.bytes[1] & FAMILY_FLAG_BIND, FAMILY_FLAG_BIND);
    PROTOCOL_SetBindState(0);  // the dialog's OK
    advance(300 + 1500);
    air = SIM_TakeAirEntries();
    ASSERT_EQ(air.size(), 2u);  // the last bind frame, then data
    EXPECT_EQ(air[1].ms - air[0].ms, 300u);
    EXPECT_EQ(air[1].bytes[1] & FAMILY_FLAG_BIND, 0);
}

// ---- Timing ----

std::vector<uint32_t> packet_times()
{
    std::vector<uint32_t> t;
    for (const SimAirEntry &e : SIM_TakeAirEntries())
        if (e.kind == SIM_AIR_PACKET)
            t.push_back(e.ms);
    return t;
}

// Delays between the start and each packet, then between packets.
std::vector<uint32_t> delays_from(uint32_t start, const std::vector<uint32_t> &times)
{
    std::vector<uint32_t> d;
    uint32_t last = start;
    for (uint32_t t : times) {
        d.push_back(t - last);
        last = t;
    }
    return d;
}

TEST_F(FamilyTest, DelaySequencesFollowTheFormat)
{
    const struct {
        unsigned id;
        int16_t format;
        bool bind;  // started with the bind command
        uint32_t run;
        std::vector<uint32_t> delays;
    } cases[] = {
        // CX10 "Green" binds for 5 ms, then one frame per 1316; "Blue-A" every 6000.
        {34, 0, false, 500 + 4 * 1316, {500, 1316, 1316, 1316, 1316}},
        {34, 1, false, 500 + 3 * 6000, {500, 6000, 6000, 6000}},
        // H8-3D "H8 3D" 1800, "H20H" 9340.
        {39, 0, false, 500 + 3 * 1800, {500, 1800, 1800, 1800}},
        {39, 1, false, 500 + 2 * 9340, {500, 9340, 9340}},
        // Corona "V1" 14000 and "V2" 7000 after a first delay of 10 (no binding at init).
        {19, 0, false, 10 + 2 * 14000, {10, 14000, 14000}},
        {19, 1, false, 10 + 3 * 7000, {10, 7000, 7000, 7000}},
        // MT99XX "MT9916" 2625, "FY805" 2460.
        {41, 0, false, 500 + 2 * 2625, {500, 2625, 2625}},
        {41, 4, false, 500 + 2 * 2460, {500, 2460, 2460}},
        // KN flies one frame per period of "Format" (slot 2) after 10000.
        {30, 0, false, 10000 + 2 * 2000, {10000, 2000, 2000}},
        {30, 1, false, 10000 + 2 * 1200, {10000, 1200, 1200}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << PROTOCOL_GetName(c.id) << " format " << c.format);
        memset(&Model, 0, sizeof Model);
        load(c.id, {{c.id == PROTOCOL_KN ? 2 : 0, c.format}});
        SIM_TakeAirEntries();
        const uint32_t start = SIM_Elapsed();
        PROTOCOL_Init(1);
        advance(c.run);
        EXPECT_EQ(delays_from(start, packet_times()), c.delays);
        PROTOCOL_DeInit();
        PROTOCOL_SetBindState(0);
    }
}

TEST_F(FamilyTest, MultiStepProgramsReturnTheirDelaysInTurn)
{
    const struct {
        unsigned id;
        uint32_t run;
        std::vector<uint32_t> delays;
    } cases[] = {
        // ASSAN: 50000, then frames 1000, 2000, 5000, 22520 apart.
        {42, 50000 + 1000 + 2000 + 5000 + 22520 + 1000, {50000, 1000, 2000, 5000, 22520, 1000}},
        // Hitec's set-up answers its first step's 462; the third step listens
        // 4636 for the reply, so two frames stand 2736 + 4636 apart.
        {20, 462 + 462 + 2736 + 4636 + 6458 + 462, {462, 462, 2736 + 4636, 6458, 462}},
        // WFLY: three frames per 3400 after 50000.
        {8, 50000 + 200 + 700 + 2500 + 200, {50000, 200, 700, 2500, 200}},
        // ESky: 150 and 3333 in turn after 50000.
        {32, 50000 + 150 + 3333 + 150, {50000, 150, 3333, 150}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(PROTOCOL_GetName(c.id));
        memset(&Model, 0, sizeof Model);
        load(c.id);
        SIM_TakeAirEntries();
        const uint32_t start = SIM_Elapsed();
        PROTOCOL_Init(1);
        advance(c.run);
        EXPECT_EQ(delays_from(start, packet_times()), c.delays);
        PROTOCOL_DeInit();
    }
}

// ---- The frame ----

// The transmitter id as the family derives it: rand32_r from the module's
// seed over the serial number and the fixed id bytes, one more step with 0.
uint32_t expected_txid(uint32_t seed, uint32_t fixed_id)
{
    uint8_t serial[12];
    MCU_SerialNumber(serial, sizeof serial);
    uint32_t state = seed;
    for (uint8_t b : serial)
        rand32_r(&state, b);
    for (int i = 0; i < 4; i++)
        rand32_r(&state, static_cast<uint8_t>(fixed_id >> (8 * i)));
    return rand32_r(&state, 0);
}

// The frame from its description: header, channels packed at `bits`, sum 0.
std::vector<uint8_t> expected_frame(unsigned id, uint8_t flags, uint32_t txid,
                                    const std::vector<uint32_t> &values, unsigned bits)
{
    std::vector<uint8_t> f = {static_cast<uint8_t>(id), flags, static_cast<uint8_t>(txid),
                              static_cast<uint8_t>(txid >> 8)};
    std::string bitstring;
    for (uint32_t v : values)
        for (unsigned b = bits; b-- > 0;)
            bitstring += (v >> b & 1) ? '1' : '0';
    while (bitstring.size() % 8)
        bitstring += '0';
    for (size_t i = 0; i < bitstring.size(); i += 8)
        f.push_back(static_cast<uint8_t>(std::stoi(bitstring.substr(i, 8), nullptr, 2)));
    unsigned sum = 0;
    for (uint8_t b : f)
        sum += b;
    f.push_back(static_cast<uint8_t>(-sum));
    return f;
}

TEST_F(FamilyTest, DataFramesCarryIdAndChannelsAtTheModulesResolution)
{
    // H377: plain NRF24L01, 6 channels of 10 bits, seed 0xABBF3B84.
    load(PROTOCOL_H377);
    Model.num_channels = 4;  // channels 5 and 6 go out at centre
    Model.fixed_id = 0x1234;
    Channels[0] = 10000;
    Channels[1] = -10000;
    Channels[2] = 5000;
    Channels[3] = 15000;  // limited to 100 %
    Channels[4] = 10000;  // not sent
    PROTOCOL_Init(1);
    advance(1000 + 100);
    const auto air = SIM_TakeAirEntries();
    ASSERT_EQ(air.size(), 2u);
    const uint32_t txid = expected_txid(0xABBF3B84, 0x1234);
    // 0..1023 over -100 % .. +100 %: lo + (v + 10000) * 1023 / 20000.
    const std::vector<uint32_t> values = {1023, 0, 767, 1023, 511, 511};
    EXPECT_EQ(air[0].module, MODULE_NRF24L01);
    EXPECT_EQ(air[0].bytes, expected_frame(28, 0x00, txid, values, 10));
    EXPECT_EQ(air[1].bytes, expected_frame(28, 0x01, txid, values, 10));  // the counter
    EXPECT_NE(air[0].channel, air[1].channel);                            // hopping
    EXPECT_EQ(PROTOCOL_CurrentID(), 0x1234u);
}

TEST_F(FamilyTest, EveryFrameFitsItsRadioLayer)
{
    for (unsigned id = 1; id < PROTOCOL_COUNT; id++) {
        if (!FAMILY_Has(id))
            continue;
        SCOPED_TRACE(PROTOCOL_GetName(id));
        const ProtocolEntry *e = PROTOCOL_GetEntry(id);
        ProtoOption opt{};
        // Every format's layer, at the largest channel count.
        for (int16_t format = 0; format < 8; format++) {
            memset(&Model, 0, sizeof Model);
            if (PROTOCOL_ReadOption(e->options, 0, &opt) && !opt.is_range && format < int(opt.count))
                Model.proto_opts[0] = format;
            else if (format > 0)
                break;
            Model.proto_opts[1] = 1;  // CFlie "CPPM": 12 channels
            const unsigned channels = static_cast<unsigned>(PROTOCOL_TableAnswer(id, PROTO_CMD_NUM_CHANNELS));
            EXPECT_LE(FAMILY_FrameLength(id, channels), FAMILY_MaxPayload(id)) << "format " << format;
        }
    }
}

// The chips of the family table: 8 CYRF6936, 13 A7105, 17..21 CC2500, the
// rest NRF24L01.
TEST_F(FamilyTest, EveryFamilyModuleSendsThroughItsChip)
{
    unsigned modules = 0;
    for (unsigned id = 1; id < PROTOCOL_COUNT; id++) {
        if (!FAMILY_Has(id))
            continue;
        SCOPED_TRACE(PROTOCOL_GetName(id));
        modules++;
        const Module chip = id == 8    ? MODULE_CYRF6936
                            : id == 13 ? MODULE_A7105
                            : id <= 21 ? MODULE_CC2500
                                       : MODULE_NRF24L01;
        memset(&Model, 0, sizeof Model);
        load(id);
        SIM_TakeAirEntries();
        PROTOCOL_GetEntry(id)->cmds(PROTO_CMD_BIND);
        std::vector<SimAirEntry> air;
        for (int i = 0; i < 60000 && air.empty(); i++) {
            SIM_Step();
            air = SIM_TakeAirEntries();
        }
        ASSERT_EQ(air.size(), 1u);
        EXPECT_EQ(air[0].module, chip);
        PROTOCOL_GetEntry(id)->cmds(PROTO_CMD_DEINIT);
        PROTOCOL_SetBindState(0);
    }
    EXPECT_EQ(modules, 35u);
}

TEST_F(FamilyTest, ACheckedFrameLeavesThroughEachLayer)
{
    const struct {
        unsigned id;
        Module module;
        unsigned min_len;  // what the layer puts around our frame
    } cases[] = {
        {PROTOCOL_WFLY, MODULE_CYRF6936, 0},   {PROTOCOL_BUGS3, MODULE_A7105, 0},
        {PROTOCOL_SKYARTEC, MODULE_CC2500, 0}, {PROTOCOL_E010, MODULE_CC2500, 5 + 2},
        {PROTOCOL_CX10, MODULE_NRF24L01, 0},   {PROTOCOL_E015, MODULE_NRF24L01, 0},
        {PROTOCOL_GW008, MODULE_NRF24L01, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(PROTOCOL_GetName(c.id));
        memset(&Model, 0, sizeof Model);
        load(c.id);
        PROTOCOL_Init(1);
        PROTOCOL_Bind();
        advance(50000 + 1);
        const auto air = SIM_TakeAirEntries();
        ASSERT_FALSE(air.empty());
        EXPECT_EQ(air[0].module, c.module);
        if (c.min_len) {  // XN297L: the whole air frame goes to the CC2500
            EXPECT_GT(air[0].bytes.size(), c.min_len);
            continue;
        }
        const std::vector<uint8_t> &f = air[0].bytes;
        EXPECT_EQ(f[0], c.id);
        EXPECT_EQ(f[1] & FAMILY_FLAG_BIND, FAMILY_FLAG_BIND);
        unsigned sum = 0;
        for (uint8_t b : f)
            sum += b;
        EXPECT_EQ(sum % 256, 0u);
        PROTOCOL_DeInit();
        PROTOCOL_SetBindState(0);
    }
}

// LOLI: a changed option makes the next four frames carry the receiver
// configuration (the eight option values) in place of the channels.
TEST_F(FamilyTest, LoliResendsItsReceiverConfigurationAfterAChange)
{
    load(PROTOCOL_LOLI);
    PROTOCOL_Init(1);
    advance(500 + 5000 * 4 + 1);  // frames at 500, 5500 .. 20500
    auto air = SIM_TakeAirEntries();
    ASSERT_EQ(air.size(), 5u);
    for (unsigned i = 0; i < 5; i++)  // the start sends the configuration too
        EXPECT_EQ(air[i].bytes[1] & FAMILY_FLAG_CONFIG, i < 4 ? FAMILY_FLAG_CONFIG : 0) << i;
    advance(5000 * 2);
    air = SIM_TakeAirEntries();
    ASSERT_EQ(air.size(), 2u);  // each frame is followed by a listening step
    EXPECT_EQ(air[0].bytes[1] & FAMILY_FLAG_CONFIG, 0);

    Model.proto_opts[0] = 3;  // "Chan 1" "PPM"
    Model.proto_opts[4] = 2;  // "Chan 5" "SBUS"
    PROTOCOL_SetOptions();
    advance(5000 * 5);
    air = SIM_TakeAirEntries();
    ASSERT_EQ(air.size(), 5u);
    const uint32_t txid = expected_txid(0x84533247, 0);
    for (unsigned i = 0; i < 4; i++) {
        const uint8_t flags = static_cast<uint8_t>(FAMILY_FLAG_CONFIG | ((air[i].bytes[1]) & 0x0F));
        EXPECT_EQ(air[i].bytes, expected_frame(54, flags, txid, {3, 0, 0, 0, 2, 0, 0, 0}, 10)) << i;
    }
    EXPECT_EQ(air[4].bytes[1] & FAMILY_FLAG_CONFIG, 0);
}

TEST_F(FamilyTest, TheIdFollowsTheSeedTheSerialAndTheFixedId)
{
    load(PROTOCOL_H377);
    PROTOCOL_Init(1);
    advance(1000);
    const uint8_t free_lo = SIM_TakeAirEntries().at(0).bytes[2];
    EXPECT_EQ(free_lo, static_cast<uint8_t>(expected_txid(0xABBF3B84, 0)));
    PROTOCOL_DeInit();

    load(PROTOCOL_BLUEFLY);  // another seed, the same serial
    PROTOCOL_Init(1);
    advance(1000);
    const auto f = SIM_TakeAirEntries().at(0).bytes;
    const uint32_t txid = expected_txid(0xFFADA062, 0);
    EXPECT_EQ(f[2], static_cast<uint8_t>(txid));
    EXPECT_EQ(f[3], static_cast<uint8_t>(txid >> 8));
}

// ---- Telemetry ----

TEST_F(FamilyTest, ARepliedValueAndSignalLandInTheTelemetry)
{
    load(PROTOCOL_NCC1701);  // frames every 2000 + 8333, listening between
    Model.fixed_id = 77;
    const uint32_t txid = expected_txid(0x1D978D8C, 77);
    std::vector<uint8_t> reply = {
        51, 0x80, static_cast<uint8_t>(txid), static_cast<uint8_t>(txid >> 8), 0x01, 0xF4, 87};
    unsigned sum = 0;
    for (uint8_t b : reply)
        sum += b;
    reply.push_back(static_cast<uint8_t>(-sum));
    const struct {
        std::vector<uint8_t> reply;
        bool taken;
    } cases[] = {
        {reply, true},
        {[&] {
             auto r = reply;
             r[7] ^= 1;
             return r;
         }(),
         false},  // checksum
        {[&] {
             auto r = reply;
             r[2] ^= 1;
             r[7] = static_cast<uint8_t>(r[7] - 1);
             return r;
         }(),
         false},  // id
        {[&] {
             auto r = reply;
             r[0] = 50;
             r[7] = static_cast<uint8_t>(r[7] + 1);
             return r;
         }(),
         false},
    };
    for (const auto &c : cases) {
        memset(&Telemetry, 0, sizeof Telemetry);
        // The chip model receives the reply when it next listens.
        AIR_Reset();
        AIR_SetChipsAnswer(true);
        ASSERT_TRUE(AIR_QueueRx(MODULE_NRF24L01, c.reply.data(), static_cast<unsigned>(c.reply.size())));
        PROTOCOL_Init(1);  // NCC1701 binds endlessly at start
        PROTOCOL_SetBindState(0);
        advance(500 + 10333 + 2000 + 8333 + 1);
        unsigned len = 0;
        EXPECT_EQ(AIR_PeekRx(MODULE_NRF24L01, &len), nullptr) << "received";
        AIR_Reset();
        EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], c.taken ? 500 : 0);
        EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RSSI], c.taken ? 87 : 0);
        PROTOCOL_DeInit();
    }
}

// ---- Radio layers and bit rates ----

uint8_t reverse_bits(uint8_t b)
{
    uint8_t r = 0;
    for (int i = 0; i < 8; i++)
        if (b & (1 << i))
            r = static_cast<uint8_t>(r | (0x80 >> i));
    return r;
}

// The XN297's whitening sequence and the CRC xorout of scrambled standard
// frames (by address length - 3 + payload length).
constexpr uint8_t xn297_scramble[] = {0xE3, 0xB1, 0x4B, 0xEA, 0x85, 0xBC, 0xE5, 0x66, 0x0D, 0xAE, 0x8C, 0x88,
                                      0x12, 0x69, 0xEE, 0x1F, 0xC7, 0x62, 0x97, 0xD5, 0x0B, 0x79, 0xCA, 0xCC,
                                      0x1B, 0x5D, 0x19, 0x10, 0x24, 0xD3, 0xDC, 0x3F, 0x8E, 0xC5, 0x2F};
constexpr uint16_t xn297_xorout_scrambled[] = {0x0000, 0x3448, 0x9BA7, 0x8BBB, 0x85E1, 0x3E8C, 0x451E,
                                               0x18E6, 0x6B24, 0xE7AB, 0x3828, 0x814B, 0xD461, 0xF494,
                                               0x2503, 0x691D, 0xFE8B, 0x9BA7, 0x8B17, 0x2920, 0x8B5F,
                                               0x61B1, 0xD391, 0x7401, 0x2138, 0x129F, 0xB3A0, 0x2988};

// A scrambled standard XN297 frame for a 5-byte address.
std::vector<uint8_t> xn297_frame(const std::vector<uint8_t> &addr, const std::vector<uint8_t> &msg)
{
    std::vector<uint8_t> f;
    for (size_t i = 0; i < 5; i++)
        f.push_back(addr[4 - i] ^ xn297_scramble[i]);
    for (size_t i = 0; i < msg.size(); i++)
        f.push_back(reverse_bits(msg[i]) ^ xn297_scramble[5 + i]);
    uint16_t crc = 0xB5D2;
    for (uint8_t b : f) {
        crc ^= static_cast<uint16_t>(b << 8);
        for (int k = 0; k < 8; k++)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    crc ^= xn297_xorout_scrambled[2 + msg.size()];
    f.push_back(static_cast<uint8_t>(crc >> 8));
    f.push_back(static_cast<uint8_t>(crc));
    return f;
}

// E010 emulates the XN297L on the CC2500: the chip sends the whole XN297
// frame around our frame.
TEST_F(FamilyTest, E010SendsAnXn297FrameThroughTheCc2500)
{
    load(PROTOCOL_E010);  // binds for 3 ms: one bind frame, then data every 150
    PROTOCOL_Init(1);
    advance(500 + 150);
    const auto air = SIM_TakeAirEntries();
    ASSERT_EQ(air.size(), 2u);
    const uint32_t txid = expected_txid(0xFF8F735C, 0);
    const std::vector<uint8_t> bind_addr = {0xC3, 0x5A, 0x96, 0x2D, 21};
    const std::vector<uint8_t> addr = {static_cast<uint8_t>(txid), static_cast<uint8_t>(txid >> 8),
                                       static_cast<uint8_t>(txid >> 16), static_cast<uint8_t>(txid >> 24),
                                       21};
    const std::vector<uint32_t> centre(8, 511);
    EXPECT_EQ(air[0].module, MODULE_CC2500);
    EXPECT_EQ(air[0].channel, 1u);  // the band's first channel while binding
    EXPECT_EQ(air[0].bytes, xn297_frame(bind_addr, expected_frame(21, FAMILY_FLAG_BIND, txid, centre, 10)));
    EXPECT_EQ(air[1].bytes, xn297_frame(addr, expected_frame(21, 0x01, txid, centre, 10)));
}

// The last value written to NRF24L01 register `reg`, or -1.
int last_write(const std::vector<SimSpiFrame> &frames, uint8_t reg)
{
    int value = -1;
    for (const SimSpiFrame &f : frames)
        if (f.module == MODULE_NRF24L01 && f.bytes.size() == 2 && f.bytes[0] == (0x20 | reg))
            value = f.bytes[1];
    return value;
}

// The NRF24L01 rate as the last write of register 0x06 left it (bits 5 and 3).
int last_rate(const std::vector<SimSpiFrame> &frames)
{
    const int setup = last_write(frames, 0x06);
    return setup < 0 ? -1 : setup & 0x28;
}

bool writes_tx_address(const std::vector<SimSpiFrame> &frames, const std::vector<uint8_t> &addr)
{
    for (const SimSpiFrame &f : frames)
        if (f.module == MODULE_NRF24L01 && f.bytes.size() == 6 && f.bytes[0] == (0x20 | 0x10) &&
            std::vector<uint8_t>(f.bytes.begin() + 1, f.bytes.end()) == addr)
            return true;
    return false;
}

constexpr int RATE_1M = 0x00, RATE_2M = 0x08, RATE_250K = 0x20;

TEST_F(FamilyTest, HiSkyBindsAt1MbitAndFliesAt250k)
{
    load(PROTOCOL_HISKY);
    PROTOCOL_Init(1);
    EXPECT_EQ(last_rate(SIM_TakeSpiFrames()), RATE_250K);
    PROTOCOL_Bind();
    EXPECT_EQ(last_rate(SIM_TakeSpiFrames()), RATE_1M);
    advance(1000 + 8000);
    EXPECT_EQ(PROTOCOL_Binding(), 0);
    EXPECT_EQ(last_rate(SIM_TakeSpiFrames()), RATE_250K);
}

TEST_F(FamilyTest, LayerAndRateFollowTheFormat)
{
    const std::vector<uint8_t> xn297_preamble = {0x55, 0x0F, 0x71, 0x0C, 0x00};
    const struct {
        unsigned id;
        int16_t format;
        bool xn297;
        int rate;
    } cases[] = {
        {PROTOCOL_MJXQ, 0, false, RATE_1M},     // "WLH08": plain
        {PROTOCOL_MJXQ, 5, true, RATE_250K},    // "E010"
        {PROTOCOL_MJXQ, 6, true, RATE_250K},    // "Phoenix"
        {PROTOCOL_HONTAI, 0, false, RATE_1M},   // "Hontai"
        {PROTOCOL_HONTAI, 1, true, RATE_1M},    // "JJRCX1"
        {PROTOCOL_Q303, 0, true, RATE_250K},    // "Q303"
        {PROTOCOL_Q303, 1, true, RATE_1M},      // "CX35"
        {PROTOCOL_MT99XX, 4, true, RATE_250K},  // "FY805"
        {PROTOCOL_MT99XX, 0, true, RATE_1M},   {PROTOCOL_ESKY150, 0, false, RATE_2M},
        {PROTOCOL_CFLIE, 0, false, RATE_2M},   {PROTOCOL_SLT, 0, false, RATE_250K},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << PROTOCOL_GetName(c.id) << " format " << c.format);
        memset(&Model, 0, sizeof Model);
        load(c.id, {{0, c.format}});
        SIM_TakeSpiFrames();
        PROTOCOL_GetEntry(c.id)->cmds(PROTO_CMD_BIND);
        const auto frames = SIM_TakeSpiFrames();
        EXPECT_EQ(last_rate(frames), c.rate);
        EXPECT_EQ(writes_tx_address(frames, xn297_preamble), c.xn297);
        PROTOCOL_GetEntry(c.id)->cmds(PROTO_CMD_DEINIT);
        PROTOCOL_SetBindState(0);
    }
}

// Every NRF24L01 module of the family sends 5-byte addresses (or the
// XN297/HS6200 preambles of 5 bytes): the address width register says so
// (3), whatever layer the format picks; left at its reset value it is not
// a width the chip knows.
TEST_F(FamilyTest, EveryNrfLayerSetsAFiveByteAddressWidth)
{
    unsigned modules = 0;
    for (unsigned id = 1; id < PROTOCOL_COUNT; id++) {
        if (!FAMILY_Has(id) || PROTOCOL_GetEntry(id)->module != MODULE_NRF24L01)
            continue;
        SCOPED_TRACE(PROTOCOL_GetName(id));
        modules++;
        memset(&Model, 0, sizeof Model);
        load(id);
        SIM_TakeSpiFrames();
        PROTOCOL_GetEntry(id)->cmds(PROTO_CMD_BIND);
        EXPECT_EQ(last_write(SIM_TakeSpiFrames(), 0x03), 0x03);
        PROTOCOL_GetEntry(id)->cmds(PROTO_CMD_DEINIT);
        PROTOCOL_SetBindState(0);
    }
    EXPECT_GT(modules, 20u);
}

}  // namespace
