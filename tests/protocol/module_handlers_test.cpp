// The module shape: every handler linked into the registry answers as the
// registry table does; a module written in the shape runs through the
// framework; the helpers every module shares.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <climits>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>

#include "protocol/modules.h"
#include "protocol/registry.h"
#include "tests/protocol/protocol_fixture.h"

namespace {

// ---- A module written in the shape (for the HiSky id) ----

namespace example {

constexpr unsigned PACKET_LEN = 8;
// The tenth callback after a bind closes the window. With the first at 1000 and one each 100 after
// that, this is 1000 + 9 × 100 = 1900 after the bind command.
constexpr uint16_t BIND_PACKETS = 10;

// All that the module remembers between callbacks. initialize() clears it as a whole, so a new
// field starts at zero on each init and bind without code of its own.
struct State {
    uint8_t packet[PACKET_LEN];
    uint8_t num_channels;
    uint16_t bind_counter;
    uint32_t packets_sent;
};
// Refuses members such as std::string or std::vector, so the state stays plain bytes that can be
// copied or compared with memcpy and memcmp.
static_assert(std::is_trivially_copyable_v<State>);
State st;

// Runs from the timer; the returned value is the delay until the next call, so the module keeps
// running until something stops the timer.
uint16_t example_cb()
{
    // The second bound keeps the write inside the packet should the table ever allow more than
    // eight channels. With HiSky's seven, packet[7] keeps the zero it got in initialize().
    for (unsigned i = 0; i < st.num_channels && i < PACKET_LEN; i++)
        st.packet[i] = static_cast<uint8_t>(scale_channel(i, 0, 255));
    st.packets_sent++;
    // The counter is tested before it is decremented: outside a bind it is 0 and must stay there,
    // as a decrement would wrap it to 65535 and start a false countdown. The step from 1 to 0
    // closes the window exactly once.
    if (st.bind_counter && --st.bind_counter == 0)
        PROTOCOL_SetBindState(0);
    return 100;
}

// Shared by init and bind, which differ only in the countdown and the bind window. Either may
// arrive while the module runs, so everything is rebuilt from the start.
void initialize(bool bind)
{
    // Stopped before the state is cleared and started again as the last step, so the callback
    // cannot run on a half-filled state.
    CLOCK_StopTimer();
    st = {};
    // Takes the clamped count into the module's own state; Model.num_channels keeps what the user
    // set.
    st.num_channels = static_cast<uint8_t>(PROTOCOL_ChannelsToSend(PROTOCOL_HISKY));
    if (bind) {
        st.bind_counter = BIND_PACKETS;
        PROTOCOL_SetBindState(PROTOCOL_TableBindWindow(PROTOCOL_HISKY));
    }
    CLOCK_StartTimer(1000, example_cb);
}

// Only init and bind need code here. Deinit and reset fall to the default answer, which also stops
// the timer for this id, and the queries are answered from the table.
intptr_t EXAMPLE_Cmds(ProtoCmds cmd)
{
    switch (cmd) {
    case PROTO_CMD_INIT: initialize(false); return 0;
    case PROTO_CMD_BIND: initialize(true); return 0;
    default: return PROTOCOL_DefaultAnswer(PROTOCOL_HISKY, cmd);
    }
}

}  // namespace example

// ---- Conformance of a handler with the table ----

bool timer_running()
{
    return (timer_enable & TIMER_ENABLE_MSK) != 0;
}

// Gives CLOCK_StartTimer something to arm. The tests look only at whether the timer is still
// enabled and do not move the clock while it is armed.
uint16_t idle_cb()
{
    return 10;
}

// The option settings a handler is asked under: all zero, then each slot
// through its list values or its range ends, one slot at a time.
std::vector<std::array<int16_t, NUM_PROTO_OPTS>> option_settings(unsigned id)
{
    // Starts with one element, the all-zero setting, so a protocol without options is still
    // checked once.
    std::vector<std::array<int16_t, NUM_PROTO_OPTS>> out(1);
    const char *const *table = PROTOCOL_GetEntry(id)->options;
    ProtoOption opt{};
    for (unsigned slot = 0; slot < NUM_PROTO_OPTS && PROTOCOL_ReadOption(table, slot, &opt); slot++) {
        std::vector<int32_t> values;
        // A range gives its two ends. A list starts at 1 because the all-zero setting already
        // covers value 0: a list of three values followed by a range gives 1 + 2 + 2 = 5 settings.
        if (opt.is_range)
            values = {opt.min, opt.max};
        else
            for (unsigned v = 1; v < opt.count; v++)
                values.push_back(static_cast<int32_t>(v));
        for (int32_t v : values) {
            // A fresh zeroed array for each value keeps the other slots at 0, so the number of
            // settings grows with the sum of the slots' values and not with their product.
            std::array<int16_t, NUM_PROTO_OPTS> s{};
            s[slot] = static_cast<int16_t>(v);
            out.push_back(s);
        }
    }
    return out;
}

// Puts each query to the handler and to the table under the same model and expects equal answers,
// then checks how the handler stops. It overwrites the model's protocol, fixed id and options and
// leaves them changed, so a caller that needs a clean model must reset it.
void expect_matches_table(unsigned id, ProtoCmdsFn cmds)
{
    SCOPED_TRACE(PROTOCOL_GetName(id));
    const ProtocolEntry *e = PROTOCOL_GetEntry(id);
    ASSERT_NE(e, nullptr);
    Model.protocol = id;
    // Zero stands for a model without a fixed id, the other for one that has it; the current-id
    // answer can depend on which it is.
    for (uint32_t fixed_id : {0u, 4321u}) {
        for (const auto &opts : option_settings(id)) {
            SCOPED_TRACE(testing::Message()
                         << "fixed id " << fixed_id << " options " << testing::PrintToString(opts));
            Model.fixed_id = fixed_id;
            for (ProtoCmds cmd :
                 {PROTO_CMD_AUTOBIND, PROTO_CMD_NUM_CHANNELS, PROTO_CMD_DEFAULT_CHANNELS,
                  PROTO_CMD_CURRENT_ID, PROTO_CMD_TELEMETRY_STATE, PROTO_CMD_TELEMETRY_TYPE}) {
                // A module that derives its id answers the id in use once it
                // has run; only the table's other rules are fixed.
                if (cmd == PROTO_CMD_CURRENT_ID && e->current_id == CURID_IN_USE)
                    continue;
                // Copied in again for each command, since a command may change the options in
                // place and the next one would then be asked under another setting.
                memcpy(Model.proto_opts, opts.data(), sizeof Model.proto_opts);
                EXPECT_EQ(cmds(cmd), PROTOCOL_TableAnswer(id, cmd)) << "command " << int(cmd);
            }
            // Asking for the options repairs them as the table does.
            memcpy(Model.proto_opts, opts.data(), sizeof Model.proto_opts);
            const intptr_t table = cmds(PROTO_CMD_GET_OPTIONS);
            std::array<int16_t, NUM_PROTO_OPTS> repaired;
            // The handler's repaired options are kept aside and the unrepaired ones put back, so
            // that the table starts from the same input as the handler did. Without this the table
            // would work on the handler's result.
            memcpy(repaired.data(), Model.proto_opts, sizeof Model.proto_opts);
            memcpy(Model.proto_opts, opts.data(), sizeof Model.proto_opts);
            // This call also repairs Model.proto_opts, which the comparison below relies on; it
            // has to stay between the restore and the memcmp.
            EXPECT_EQ(table, PROTOCOL_TableAnswer(id, PROTO_CMD_GET_OPTIONS));
            EXPECT_EQ(0, memcmp(repaired.data(), Model.proto_opts, sizeof Model.proto_opts));
        }
    }
    // Deinit and reset: the shared stop where the table says so; the desktop
    // chips always answer.
    for (ProtoCmds cmd : {PROTO_CMD_DEINIT, PROTO_CMD_RESET}) {
        SCOPED_TRACE(testing::Message() << "command " << int(cmd));
        // Armed anew for each command, otherwise a handler that stops nothing would pass the check
        // below.
        CLOCK_StartTimer(10, idle_cb);
        const intptr_t answer = cmds(cmd);
        // Where the table sets handles_reset, both commands must answer 1 and leave the timer
        // stopped. Elsewhere only the reset answer is fixed, at 0; what such a handler answers to
        // deinit is its own affair.
        if (e->handles_reset) {
            EXPECT_EQ(answer, 1);
            EXPECT_FALSE(timer_running());
        } else if (cmd == PROTO_CMD_RESET) {
            EXPECT_EQ(answer, 0);
        }
        CLOCK_StopTimer();
    }
}

class ModuleHandlerTest : public ProtocolClockTest {};

TEST_F(ModuleHandlerTest, EveryLinkedHandlerAnswersAsTheTable)
{
    unsigned linked = 0;
    for (unsigned id = 0; id < PROTOCOL_COUNT; id++) {
        if (!ProtocolTable[id].cmds)
            continue;
        linked++;
        // The check leaves a fixed id and options behind; clearing the model keeps one handler's
        // settings out of the next one's run.
        memset(&Model, 0, sizeof Model);
        expect_matches_table(id, ProtocolTable[id].cmds);
    }
    RecordProperty("linked_handlers", static_cast<int>(linked));
}

TEST_F(ModuleHandlerTest, TheExampleModuleAnswersAsTheTable)
{
    expect_matches_table(PROTOCOL_HISKY, example::EXAMPLE_Cmds);
}

// Wrong in one answer only: 9 channels where HiSky has seven.
intptr_t wrong_channel_count(ProtoCmds cmd)
{
    return cmd == PROTO_CMD_NUM_CHANNELS ? 9 : PROTOCOL_DefaultAnswer(PROTOCOL_HISKY, cmd);
}

// Gives the right answer to reset but leaves the timer running, so only the timer check can notice
// it.
intptr_t reset_without_stop(ProtoCmds cmd)
{
    return cmd == PROTO_CMD_RESET ? 1 : PROTOCOL_DefaultAnswer(PROTOCOL_HISKY, cmd);
}

// Returns the right option table without repairing the model's options, so the pointer comparison
// passes and only the memcmp fails. This needs a protocol for which the table changes at least one
// of the tested settings.
intptr_t repair_forgotten(ProtoCmds cmd)
{
    if (cmd == PROTO_CMD_GET_OPTIONS)
        return reinterpret_cast<intptr_t>(PROTOCOL_GetEntry(PROTOCOL_AFHDS2A)->options);
    return PROTOCOL_DefaultAnswer(PROTOCOL_AFHDS2A, cmd);
}

// The failures the conformance check reports for `cmds`, intercepted.
std::string conformance_failures(unsigned id, ProtoCmdsFn cmds)
{
    testing::TestPartResultArray results;
    {
        // Failures go into `results` instead of failing the running test, but only until this
        // block ends; the caller's own expectations report as usual again.
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        expect_matches_table(id, cmds);
    }
    // An empty result means that the handler agreed with the table throughout.
    std::string all;
    for (int i = 0; i < results.size(); i++)
        all += results.GetTestPartResult(i).message();
    return all;
}

TEST_F(ModuleHandlerTest, ConformanceCatchesHandlersThatDisagree)
{
    // The searches rely on the text of the failure messages: the command's number from the
    // streamed message here, and the source text of the failed expressions in the next two.
    // Renumbering ProtoCmds or renaming timer_running breaks them.
    EXPECT_NE(conformance_failures(PROTOCOL_HISKY, wrong_channel_count).find("command 4"), std::string::npos);
    EXPECT_NE(conformance_failures(PROTOCOL_HISKY, reset_without_stop).find("timer_running"),
              std::string::npos);
    EXPECT_NE(conformance_failures(PROTOCOL_AFHDS2A, repair_forgotten).find("memcmp"), std::string::npos);
    // The counter-check: a conforming handler yields no message, so the failures found for HiSky
    // above come from the planted mistakes.
    EXPECT_EQ(conformance_failures(PROTOCOL_HISKY, example::EXAMPLE_Cmds), "");
}

// Handler names per protocol id, in id order.
const char *const handler_names[PROTOCOL_COUNT] = {
    nullptr,          "DOVE_Cmds",    "WK2x01_Cmds",    "WK2x01_Cmds",    "WK2x01_Cmds",  "DSM2_Cmds",
    "DSM2_Cmds",      "J6PRO_Cmds",   "WFLY_Cmds",      "FLYSKY_Cmds",    "AFHDS2A_Cmds", "HUBSAN_Cmds",
    "JOYSWAY_Cmds",   "BUGS3_Cmds",   "FRSKY2WAY_Cmds", "FRSKY1WAY_Cmds", "FRSKYX_Cmds",  "SKYARTEC_Cmds",
    "SFHSS_Cmds",     "Corona_Cmds",  "Hitec_Cmds",     "E010_Cmds",      "V202_Cmds",    "SLT_Cmds",
    "HiSky_Cmds",     "YD717_Cmds",   "SYMAX_Cmds",     "CFlie_Cmds",     "H377_Cmds",    "HM830_Cmds",
    "KN_Cmds",        "ESKY150_Cmds", "ESKY_Cmds",      "BlueFly_Cmds",   "CX10_Cmds",    "CG023_Cmds",
    "HonTai_Cmds",    "FY326_Cmds",   "Bayang_Cmds",    "H8_3D_Cmds",     "MJXq_Cmds",    "MT99XX_Cmds",
    "ASSAN_Cmds",     "FQ777_Cmds",   "INAV_Cmds",      "Q303_Cmds",      "GW008_Cmds",   "DM002_Cmds",
    "BUGS3MINI_Cmds", "E012_Cmds",    "E015_Cmds",      "NCC1701_Cmds",   "V911S_Cmds",   "GD00X_Cmds",
    "LOLI_Cmds",      "E016H_Cmds",   "V761_Cmds",      "PPMOUT_Cmds",    "USBHID_Cmds",
};

// A handler defined with another signature would leave the registry's
// entry null without a word from the linker: every handler a module file
// defines must be the one the registry holds.
// Handler definitions are matched by hand rather than with <regex>, whose
// inlined code trips the compiler's uninitialised-use warning in sanitizer
// builds.
bool is_word_char(char c)
{
    // The cast matters: isalnum is undefined for a negative value, which a plain char outside
    // ASCII can have.
    return isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Moves the caller's index and may leave it at s.size(), so callers test the bound before they
// read the next character.
void skip_blanks(const std::string &s, size_t &i)
{
    while (i < s.size() && isspace(static_cast<unsigned char>(s[i])))
        i++;
}

bool ends_with_cmds(const std::string &word)
{
    // Longer than the suffix itself, so a bare "_Cmds" without a name does not count.
    return word.size() > 5 && word.compare(word.size() - 5, 5, "_Cmds") == 0;
}

// The handler name of a line "intptr_t NAME_Cmds(ProtoCmds cmd)", else "".
std::string handler_definition(const std::string &line)
{
    // Walks the line once from left to right. In "intptr_t DOVE_Cmds(ProtoCmds cmd)" the name
    // takes positions 9 to 17, the parenthesis is at 18, the type ends before 28 and the closing
    // parenthesis at 32 is the last character.
    size_t i = 0;
    // Matches at the first column only, so an indented definition or one that begins with "static"
    // is not accepted.
    if (line.rfind("intptr_t", 0) != 0)
        return "";
    i = 8;
    const size_t gap = i;
    skip_blanks(line, i);
    if (i == gap)
        return "";
    const size_t name_start = i;
    while (i < line.size() && is_word_char(line[i]))
        i++;
    const std::string name = line.substr(name_start, i - name_start);
    skip_blanks(line, i);
    // The bound is tested before line[i++], which reads the character and steps past it in one go.
    if (!ends_with_cmds(name) || i >= line.size() || line[i++] != '(')
        return "";
    skip_blanks(line, i);
    // An index equal to the line's length is allowed here: compare then sees an empty piece and
    // reports a difference.
    if (line.compare(i, 9, "ProtoCmds") != 0)
        return "";
    i += 9;
    skip_blanks(line, i);
    // The parameter's name may be absent; the loop then takes nothing.
    while (i < line.size() && is_word_char(line[i]))
        i++;
    skip_blanks(line, i);
    if (i >= line.size() || line[i++] != ')')
        return "";
    skip_blanks(line, i);
    // Nothing but blanks may follow, so a prototype ending in ";" or a brace on the same line
    // gives "".
    return i == line.size() ? name : "";
}

// True when the line names some NAME_Cmds followed by "(".
bool mentions_handler_call(const std::string &line)
{
    for (size_t i = 0; i < line.size();) {
        if (!is_word_char(line[i])) {
            i++;
            continue;
        }
        const size_t start = i;
        while (i < line.size() && is_word_char(line[i]))
            i++;
        // A second index looks past the blanks, while the scan itself goes on from the end of the
        // word.
        size_t j = i;
        skip_blanks(line, j);
        if (ends_with_cmds(line.substr(start, i - start)) && j < line.size() && line[j] == '(')
            return true;
    }
    return false;
}

TEST_F(ModuleHandlerTest, EveryModuleFileIsLinkedIntoTheRegistry)
{
    namespace fs = std::filesystem;
    std::set<std::string> defined;
    // Reads the source tree when the test runs, and only the directory itself: files in its
    // subdirectories are not visited.
    for (const auto &entry : fs::directory_iterator(fs::path(TAVROLIN_SOURCE_DIR) / "protocol")) {
        const fs::path &p = entry.path();
        if (p.extension() != ".cpp" || p.filename() == "protocol.cpp" || p.filename() == "registry.cpp")
            continue;
        std::ifstream in(p);
        std::string line;
        while (std::getline(in, line)) {
            const std::string name = handler_definition(line);
            if (!name.empty())
                defined.insert(name);
            else if (!line.empty() && !isspace(static_cast<unsigned char>(line[0])) &&
                     line.rfind("//", 0) != 0 && mentions_handler_call(line))
                ADD_FAILURE() << p.filename() << ": handler not in the registry's form: " << line;
        }
    }
    // Starts at 1 because the name for id 0 is null, and the set's lookup would build a
    // std::string from it.
    for (unsigned id = 1; id < PROTOCOL_COUNT; id++) {
        const bool has_file = defined.count(handler_names[id]) != 0;
        // Fails both ways, for a file without a registry entry and for an entry without a file.
        // Ids that share a handler, such as the three with WK2x01_Cmds, are all satisfied by its
        // one definition.
        EXPECT_EQ(ProtocolTable[id].cmds != nullptr, has_file)
            << PROTOCOL_GetName(id) << " " << handler_names[id];
    }
}

// ---- The example module through the framework ----

TEST_F(ModuleHandlerTest, AModuleInTheShapeRunsBindsAndStops)
{
    PROTOCOL_ReplaceHandler(PROTOCOL_HISKY, example::EXAMPLE_Cmds);
    Model.protocol = PROTOCOL_HISKY;
    Model.num_channels = 16;
    Channels[0] = 10000;
    Channels[1] = -10000;
    Channels[7] = 10000;  // past HiSky's seven channels
    PROTOCOL_Init(0);
    EXPECT_EQ(example::st.num_channels, 7);
    EXPECT_EQ(Model.num_channels, 16);
    advance(999);
    EXPECT_EQ(example::st.packets_sent, 0u);
    advance(1);
    EXPECT_EQ(example::st.packets_sent, 1u);
    // Full travel gives 255 and 0, and a centred channel 127, the half of 127.5 being cut off. The
    // last byte is 0 although channel 7 is at full travel, because only seven channels are
    // written.
    const uint8_t expected[example::PACKET_LEN] = {255, 0, 127, 127, 127, 127, 127, 0};
    EXPECT_EQ(0, memcmp(example::st.packet, expected, sizeof expected));
    EXPECT_EQ(PROTOCOL_Binding(), 0);

    // Binding: the table's window opens and the module closes it after its
    // bind packets; the dialog follows one check later.
    PROTOCOL_Bind();
    EXPECT_EQ(PROTOCOL_Binding(), 8000);
    // Raises the bind dialog while the window is open; without this pass the flag checked after
    // the window closes would not be set.
    PROTOCOL_CheckDialogs();
    // Reaches the ninth packet, at 1000 + 8 × 100 = 1800, with the countdown at 1 and the window
    // still open. The next 100 bring the tenth packet, which closes it.
    advance(1000 + 100 * (example::BIND_PACKETS - 2));
    EXPECT_EQ(PROTOCOL_Binding(), 8000 - 1800);
    advance(100);
    EXPECT_EQ(PROTOCOL_Binding(), 0);
    EXPECT_EQ(PROTOCOL_GetState() & PROTO_ST_BIND_DIALOG, PROTO_ST_BIND_DIALOG);
    PROTOCOL_CheckDialogs();
    EXPECT_EQ(PROTOCOL_GetState(), PROTO_ST_STARTED | PROTO_ST_RUNNING);

    const uint32_t sent = example::st.packets_sent;
    PROTOCOL_DeInit();
    // Long enough for ten more packets if the timer were still running.
    advance(1000);
    EXPECT_EQ(example::st.packets_sent, sent);
}

// ---- Shared helpers ----

TEST_F(ModuleHandlerTest, ScaleChannelMapsTheFullTravel)
{
    // The rows agree with lo + (value + 10000) × (hi - lo) / 20000, the value limited to ±10000
    // first and the quotient cut towards zero. For 5000 onto 1023..0 this is 1023 - 767 = 256. The
    // rows over the whole int32 range need a wider intermediate.
    const struct {
        int32_t value, lo, hi, scaled;
    } cases[] = {
        {0, 0, 1023, 511},
        {10000, 0, 1023, 1023},
        {-10000, 0, 1023, 0},
        {15000, 0, 1023, 1023},  // limited to 100 %
        {-32768, 0, 1023, 0},
        {0, 1023, 0, 512},  // inverted
        {5000, 1023, 0, 256},
        {-5000, 1023, 0, 768},
        {1, 0, 255, 127},
        {-1, 0, 255, 127},
        {3333, -100, 100, 33},
        {10000, INT32_MIN, INT32_MAX, INT32_MAX},  // no overflow
        {-10000, INT32_MIN, INT32_MAX, INT32_MIN},
        {0, INT32_MIN, INT32_MAX, -1},
    };
    for (const auto &c : cases) {
        Channels[3] = c.value;
        EXPECT_EQ(scale_channel(3, c.lo, c.hi), c.scaled) << c.value << " onto " << c.lo << ".." << c.hi;
    }
    // Output 15 is still read, which shows that the centre given for 16 comes from the bound and
    // not from a channel at rest.
    Channels[15] = 10000;
    EXPECT_EQ(scale_channel(15, 0, 200), 200);
    EXPECT_EQ(scale_channel(16, 0, 200), 100);  // past the outputs: centre
    EXPECT_EQ(scale_channel(1000, 0, 200), 100);
}

// The scaling of the modules that send values beyond ±100 %: each row is one
// module's scale and centre, worked by hand; quotients truncate towards zero
// (-1 × 497 / 10000 is 0, not -1).
TEST_F(ModuleHandlerTest, ScaleChannelWideKeepsEachModulesTruncation)
{
    // Each result is value × scale / 10000 + center with no limit at 100 %: 15000 × 497 / 10000 is
    // 745, plus 1497 gives 2242. The cut comes before the centre is added, so -16 × 600 / 10000
    // gives 0 and -17 gives -1. Rows in pairs like these sit on either side of a step.
    const struct {
        const char *module;
        int32_t value, scale, center, scaled;
    } cases[] = {
        {"Flysky", 10000, 497, 1497, 1994},
        {"Flysky", -10000, 497, 1497, 1000},
        {"Flysky", -1, 497, 1497, 1497},
        {"Flysky", 15000, 497, 1497, 2242},
        {"AFHDS-2A", -30000, 500, 1500, 0},
        {"AFHDS-2A", 19, 500, 1500, 1500},
        {"AFHDS-2A", 20, 500, 1500, 1501},
        {"Frsky one-way/two-way", -17, 600, 2250, 2249},
        {"Frsky one-way/two-way", -16, 600, 2250, 2250},
        {"Frsky one-way/two-way", 12500, 600, 2250, 3000},
        {"Dove", 10000, 1600, 0, 1600},
        {"Dove", -7, 1600, 0, -1},
        {"Dove", -6, 1600, 0, 0},
        {"DSM (1024 steps)", 10000, 341, 512, 853},
        {"DSM (1024 steps)", -10000, 341, 512, 171},
        {"DSM (1024 steps)", -29, 341, 512, 512},
        {"Hubsan", -10000, 128, 128, 0},
        {"Hubsan", 79, 128, 128, 129},
        {"Hubsan", -79, 128, 128, 127},
        {"J6Pro", 15000, 512, 512, 1280},
        {"J6Pro", -19, 512, 512, 512},
        {"Joysway", -10001, 102, 0, -102},
        {"Joysway", 98, 102, 0, 0},
        {"WK2x01", 32767, 2048, 0, 6710},
        {"WK2x01", -4, 2048, 0, 0},
        {"WK2x01", -5, 2048, 0, -1},
        {"a product past 32 bits", 2000000000, 100, 0, 20000000},
    };
    for (const auto &c : cases) {
        Channels[3] = c.value;
        EXPECT_EQ(PROTOCOL_ScaleChannelWide(3, c.scale, c.center), c.scaled)
            << c.module << ": " << c.value << " x " << c.scale << " + " << c.center;
    }
    EXPECT_EQ(PROTOCOL_ScaleChannelWide(NUM_OUT_CHANNELS, 600, 2250), 2250);  // past the outputs: 0
}

TEST_F(ModuleHandlerTest, ChannelsToSendClampsACopyOfTheModelsCount)
{
    // A slot of -1 leaves all options at 0. The limit only lowers the count: HiSky turns 16 into 7
    // but keeps 4. No protocol and an id past the table both give 0.
    const struct {
        unsigned id;
        uint8_t num_channels;
        int slot;
        int16_t value;
        unsigned sent;
    } cases[] = {
        {PROTOCOL_HISKY, 16, -1, 0, 7}, {PROTOCOL_HISKY, 4, -1, 0, 4},  {PROTOCOL_FRSKYX, 16, -1, 0, 16},
        {PROTOCOL_CFLIE, 16, 1, 0, 5},  {PROTOCOL_CFLIE, 16, 1, 1, 12},  // "CRTP Mode" "CPPM"
        {PROTOCOL_PPM, 16, -1, 0, 10},  {PROTOCOL_WK2401, 8, -1, 0, 4}, {PROTOCOL_NONE, 8, -1, 0, 0},
        {PROTOCOL_COUNT, 8, -1, 0, 0},
    };
    for (const auto &c : cases) {
        // Clears the option that an earlier row set, since the count may depend on it.
        memset(Model.proto_opts, 0, sizeof Model.proto_opts);
        if (c.slot >= 0)
            Model.proto_opts[c.slot] = c.value;
        Model.num_channels = c.num_channels;
        EXPECT_EQ(PROTOCOL_ChannelsToSend(c.id), c.sent) << c.id;
        EXPECT_EQ(Model.num_channels, c.num_channels);
    }
}

TEST_F(ModuleHandlerTest, DefaultDeinitAndResetStopTheTimerWhereTheModuleHasThem)
{
    // The answer doubles as the expected effect: 1 means that the timer was stopped, 0 that it was
    // left alone. The last row is an id just past the table.
    const struct {
        unsigned id;
        intptr_t answer;
    } cases[] = {
        {PROTOCOL_DOVE, 1},  {PROTOCOL_DSMX, 1}, {PROTOCOL_FLYSKY, 1}, {PROTOCOL_FRSKYX, 1},
        {PROTOCOL_V202, 1},  {PROTOCOL_V761, 1}, {PROTOCOL_WK2801, 0}, {PROTOCOL_WK2401, 0},
        {PROTOCOL_ESKY, 0},  {PROTOCOL_PPM, 0},  {PROTOCOL_USBHID, 0}, {PROTOCOL_NONE, 0},
        {PROTOCOL_COUNT, 0},
    };
    for (const auto &c : cases) {
        for (ProtoCmds cmd : {PROTO_CMD_DEINIT, PROTO_CMD_RESET}) {
            SCOPED_TRACE(testing::Message() << c.id << " command " << int(cmd));
            CLOCK_StartTimer(10, idle_cb);
            EXPECT_EQ(PROTOCOL_DefaultAnswer(c.id, cmd), c.answer);
            EXPECT_EQ(timer_running(), c.answer == 0);
            // Rows that answer 0 leave the timer running, and it must not carry over into the next
            // case.
            CLOCK_StopTimer();
        }
        // The default does no work for these commands and answers 0 for each id here, so a module
        // has to handle init and bind itself to start its timer.
        for (ProtoCmds cmd :
             {PROTO_CMD_INIT, PROTO_CMD_BIND, PROTO_CMD_SET_OPTIONS, PROTO_CMD_RESET_TELEMETRY})
            EXPECT_EQ(PROTOCOL_DefaultAnswer(c.id, cmd), 0);
    }
}

}  // namespace
