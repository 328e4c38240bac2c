// The protocol registry: one constant table, indexed by protocol id, that
// holds what the framework and the user see of every protocol: name, radio
// module, channel order, command handler, channel counts, autobind,
// telemetry, bind window, option table and its repairs, current-id rule.
//
// Until a protocol's module is built its handler stays null and the
// framework answers for it (PROTOCOL_DefaultAnswer: the table's answers plus
// the shared deinit/reset); the modules are tested against the same answers.
#pragma once
#include <cstdint>

#include "protocol/protocol.h"

// A test of one option slot: true when (proto_opts[slot] == value) == equal.
struct OptionTest {
    int8_t slot = -1;
    int16_t value = 0;
    bool equal = true;
};
// Whether the model's options pass `t` (false for no slot or one out of range).
bool PROTOCOL_OptionHolds(const OptionTest &t);

enum AutobindRule : uint8_t {
    AUTOBIND_NO,
    AUTOBIND_YES,
    AUTOBIND_WITHOUT_FIXED_ID,  // binds at start only while the model has no fixed id
    AUTOBIND_WHEN_OPTION,       // when `autobind_when` holds
};

enum TelemetryRule : int8_t {
    TELEMSTATE_NONE = -1,  // answers -1
    TELEMSTATE_OFF = 0,
    TELEMSTATE_ON = 1,
    TELEMSTATE_WHEN_OPTION = 2,  // 1 when `telemetry_when` holds, else 0
};

enum ChannelRule : uint8_t {
    CHANNELS_FIXED,  // max_channels, or alt_max_channels when `channels_when` holds
    CHANNELS_PPM,    // computed from the pulse-width options
};

enum CurrentIdRule : uint8_t {
    CURID_FIXED,   // the model's fixed_id
    CURID_IN_USE,  // the module's id in use (fixed or derived); the model's fixed_id until it runs
    CURID_ZERO,
};

// Bind window durations in ms, besides positive values.
enum : int32_t {
    BIND_NONE = 0,
    BIND_ENDLESS = -1,
    BIND_UNSPECIFIED = -2,  // derived by the module from its packet period
};

struct BindCase {
    OptionTest when = {};
    int32_t ms = 0;
};

// A value fixed up in Model.proto_opts whenever the options are asked for.
enum RepairTrigger : uint8_t { REPAIR_WHEN_ZERO, REPAIR_WHEN_OUTSIDE };
struct OptionRepair {
    int8_t slot = -1;  // -1: no repair
    RepairTrigger when = REPAIR_WHEN_ZERO;
    int16_t lo = 0, hi = 0;  // REPAIR_WHEN_OUTSIDE bounds
    uint8_t count = 0;       // slots slot .. slot + count - 1 receive fill[]
    int16_t fill[4] = {};
};

struct ProtocolEntry {
    uint8_t id = 0;
    const char *name = "";
    Module module = MODULE_NONE;
    const uint8_t *channel_map = nullptr;
    ProtoCmdsFn cmds = nullptr;  // the module's handler (protocol/modules.h); null until it is built
    ChannelRule channel_rule = CHANNELS_FIXED;
    uint8_t max_channels = 0;
    uint8_t default_channels = 0;
    OptionTest channels_when = {};
    uint8_t alt_max_channels = 0;
    AutobindRule autobind = AUTOBIND_NO;
    OptionTest autobind_when = {};
    TelemetryRule telemetry = TELEMSTATE_NONE;
    OptionTest telemetry_when = {};
    uint8_t telemetry_type = 0;  // TelemetryType; 0 is also what telemetry-less handlers answer
    int32_t bind_ms = BIND_NONE;
    BindCase bind_cases[2] = {};
    const char *const *options = nullptr;
    OptionRepair repair = {};
    CurrentIdRule current_id = CURID_FIXED;
    bool handles_reset = true;  // deinit/reset stop the timer and reset the chip
};

extern const ProtocolEntry ProtocolTable[PROTOCOL_COUNT];

// The entry of `id`, or null above 58.
const ProtocolEntry *PROTOCOL_GetEntry(unsigned id);
// The table's answer of protocol `id` to a query command, reading the
// model's fixed id and options: autobind, channel counts (uncapped),
// current id, options (after the repair, applied to Model.proto_opts),
// telemetry state and type. 0 for every other command and for id 0.
intptr_t PROTOCOL_TableAnswer(unsigned id, ProtoCmds cmd);
// The model's value of option `slot` of `id`, bounded by the option's range
// (a list option by its first and last index); 0 for a slot without option.
// Interrupt-safe.
int32_t PROTOCOL_OptionValue(unsigned id, unsigned slot);
// Bind window the module of `id` opens for the model's options, in ms
// (BIND_NONE, BIND_ENDLESS, BIND_UNSPECIFIED or a duration).
int32_t PROTOCOL_TableBindWindow(unsigned id);
